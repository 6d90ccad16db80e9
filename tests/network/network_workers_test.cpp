/*
 * Drives the data module and its worker threads over real HTTP, against a server inside the test
 * or a port nobody listens on. A data module test connects to the signal that ends a job before
 * starting it, so the signal cannot be missed, and then waits for a local flag. Afterwards it
 * compares the requests that arrived, the database rows and the panel texts. Other tests create a
 * worker directly and watch its callbacks or its end. The fixture shortens request timing, and two
 * tests set it back to normal where real time-outs matter.
 */
#include "test_http_server.h"
#include "test_support.h"

#include "catalog_builder.h"

#include "db/parameters.h"
#include "db/tdm.h"
#include "net/request_patterns.h"
#include "text/date_value.h"
#include "update/network_workers.h"

#include <httplib.h>

#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::TestHttpServer;

namespace {

// The most a test waits for a worker's event. Each wait ends as soon as the event is there;
// the ceiling only decides when a worker that never reports counts as a failure, so it leaves
// room for a machine busy with other builds and tests.
constexpr int kEventCeilingMs = 60'000;

// The fixture holds what the data module's callbacks write to. Tests keep the module in a local
// variable, so it is destroyed before these members are.
class NetworkWorkersTest : public ::testing::Test {
protected:
    void SetUp() override { setRequestTimingScale(0.001); }
    void TearDown() override { setRequestTimingScale(1.0); }

    // Builds a data module on the temporary folder with its requests sent to the given address.
    // Its question for manual rates and its panel texts are both routed into the fixture's
    // members.
    std::unique_ptr<TDM> makeDataModule(const QString &serverUrl) {
        TDM::Options o;
        o.folders = {dir.path(), dir.path() + u"/u"_s};
        o.serverUrlOverride = serverUrl;
        // Takes the place of the user who is asked to type the rates. Returning false means the
        // user cancelled, which is the default here; the counter tells a test how often the
        // question came up.
        o.onAskRates = [this](double &usd, double &eur) {
            ++asked;
            usd = manualUsd;
            eur = manualEur;
            return manualOk;
        };
        auto dm = std::make_unique<TDM>(std::move(o));
        // Keeps only the latest text of each panel, so a test compares the final state and not the
        // steps on the way.
        QObject::connect(dm.get(), &TDM::statusPanelChanged,
                         [this](int p, const QString &t) { panels[p] = t; });
        return dm;
    }
    // Counts the days that have stored rates. A count query yields one row even for an empty
    // table, so the result of step needs no check.
    int storedDays(TDM &dm) {
        Statement st = dm.Connection.prepare(u"select count(*) from mn_curse");
        st.step();
        return st.columnInt(0);
    }

    test::TempFolder dir;
    TestHttpServer server;
    int asked = 0;
    bool manualOk = false;
    double manualUsd = 0, manualEur = 0;
    std::map<int, QString> panels;
};

} // namespace

TEST_F(NetworkWorkersTest, UpdateCheckAsksWithTheDatabaseStateAndSetsTheHint) {
    server.setHandler([](const httplib::Request &, httplib::Response &res, int) {
        // The name is given as raw Windows-1251 bytes. Read in any other encoding it would not
        // come out as the Cyrillic word expected in the hint.
        res.set_content(
            "Response: successfully full catalog,0,15,x,y,\"2011-04-11 08:31:36\",\xca\xe0\xf2\xe0"
            "\xeb\xee\xe3|<br>",
            "text/html; charset=windows-1251");
    });
    // The server answers at once and the test counts requests: real time-outs, so that a
    // machine busy with other work cannot turn a slow answer into a second try.
    setRequestTimingScale(1.0);
    auto dm = makeDataModule(server.baseUrl());
    test::CatalogBuilder(dm->Connection).priceList({.id = 5});
    // Price list 5 is recorded as having package 9, and these two numbers must come back as
    // PRICEID and BKNO in the request.
    dm->SetIntParamByID(Param::priceListPackageNo(5), 9);
    bool finished = false;
    QObject::connect(dm.get(), &TDM::updateCheckFinished, [&] { finished = true; });
    dm->startUpdateCheck();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }, kEventCeilingMs));
    EXPECT_TRUE(dm->FUpdatesAvalaible);
    // The hint is the package name with its date turned from 2011-04-11 into 11-04-2011, one line
    // per package.
    EXPECT_EQ(dm->UpdateHint, u"Каталог от 11-04-2011 08:31:36\n"_s) << "read as Windows-1251";
    EXPECT_EQ(panels[TDM::PanelUpdates], u"Доступны обновления"_s);
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/zx2/checkupdates.php");
    EXPECT_EQ(reqs[0].params.at("BKNO"), "9");
    EXPECT_EQ(reqs[0].params.at("PRICEID"), "5");
    // Only the length of the key is compared here, not its content.
    EXPECT_EQ(reqs[0].params.at("OPKEY").size(), 51u);
}

TEST_F(NetworkWorkersTest, UnreachableUpdateCheckClearsTheHint) {
    auto dm = makeDataModule(u"http://127.0.0.1:"_s + QString::number(test::closedPort()));
    // Leftovers of an earlier successful check are put in place, so that the test can see a failed
    // check remove them.
    dm->FUpdatesAvalaible = true;
    dm->UpdateHint = u"old\n"_s;
    bool finished = false;
    QObject::connect(dm.get(), &TDM::updateCheckFinished, [&] { finished = true; });
    dm->startUpdateCheck();
    // The finishing signal must come after a failure too, or the wait would run to its ceiling.
    ASSERT_TRUE(test::waitUntil([&] { return finished; }, kEventCeilingMs));
    EXPECT_FALSE(dm->FUpdatesAvalaible);
    EXPECT_TRUE(dm->UpdateHint.isEmpty());
    EXPECT_EQ(panels[TDM::PanelUpdates], QString());
}

TEST_F(NetworkWorkersTest, StoppedUpdateCheckDeliversNothing) {
    server.setHandler([this](const httplib::Request &, httplib::Response &res, int) {
        // The answer is held back so that the stop request, made right after the start, comes
        // before it.
        server.pause(300);
        res.set_content("Response: successfully a,1,2,3,4,\"2011-04-11 08:31:36\",X|<br>",
                        "text/html");
    });
    auto *worker = new TCheckUpdatesThread;
    worker->Request = server.baseUrl() + u"/zx2/checkupdates.php"_s;
    bool called = false;
    worker->OnFileLoadFinished = [&](const QString &) { called = true; };
    // The worker deletes itself when it ends, and the guarded pointer then turns null. Waiting for
    // that also makes sure that the callback can no longer touch the local flag after the test
    // returns.
    QPointer<TCustomThreadClass> alive(worker);
    worker->start();
    worker->requestStop();
    ASSERT_TRUE(test::waitUntil([&] { return alive.isNull(); }, kEventCeilingMs));
    EXPECT_FALSE(called);
}

TEST_F(NetworkWorkersTest, TodaysStoredRatesNeedNoRequest) {
    auto dm = makeDataModule(server.baseUrl());
    test::CatalogBuilder(dm->Connection).rates(dayNumber(QDate::currentDate()), 31.5, 44.25);
    // False means that nothing had to be fetched: the row for today was found and its values were
    // taken over.
    EXPECT_FALSE(dm->RatesCheck());
    EXPECT_DOUBLE_EQ(dm->TodayUSDCurse, 31.5);
    EXPECT_EQ(panels[TDM::PanelRates], u"USD: 31.5 EUR: 44.25"_s);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(NetworkWorkersTest, RatesAreFetchedForTodayAndStored) {
    server.setHandler([](const httplib::Request &, httplib::Response &res, int) {
        // The dollar rate has a decimal comma and the euro rate a point; they must be stored as
        // 31.2574 and 44.1.
        res.set_content("<ValCurs><USD>31,2574</USD><EUR>44.1</EUR></ValCurs>", "text/xml");
    });
    auto dm = makeDataModule(server.baseUrl());
    bool settled = false;
    QObject::connect(dm.get(), &TDM::ratesSettled, [&] { settled = true; });
    // True means that a fetch was started. Its result comes later, with the ratesSettled signal.
    ASSERT_TRUE(dm->RatesCheck());
    ASSERT_TRUE(test::waitUntil([&] { return settled; }, kEventCeilingMs));
    const QDate today = QDate::currentDate();
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/1/currencies.php");
    // Day, month and year go as separate numbers without leading zeros, as to_string writes them.
    EXPECT_EQ(reqs[0].params.at("d"), std::to_string(today.day()));
    EXPECT_EQ(reqs[0].params.at("m"), std::to_string(today.month()));
    EXPECT_EQ(reqs[0].params.at("y"), std::to_string(today.year()));
    Statement st = dm->Connection.prepare(u"select DTE, USD, EUR from mn_curse");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), dayNumber(today));
    EXPECT_DOUBLE_EQ(st.columnDouble(1), 31.2574);
    EXPECT_DOUBLE_EQ(st.columnDouble(2), 44.1);
    EXPECT_EQ(panels[TDM::PanelRates], u"USD: 31.2574 EUR: 44.1"_s);
    // The server's rates were good enough, so the user must not have been asked.
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(dm->RatesCheck()) << "the next check finds them held";
}

TEST_F(NetworkWorkersTest, SmallRatesAreAskedElevenTimesThenKept) {
    server.setHandler([](const httplib::Request &, httplib::Response &res, int) {
        // A dollar rate of 3 is a valid number but suspiciously small, so the request is repeated.
        // When all eleven answers agree, the value is accepted and stored after all.
        res.set_content("<USD>3</USD><EUR>40</EUR>", "text/xml");
    });
    auto dm = makeDataModule(server.baseUrl());
    bool settled = false;
    QObject::connect(dm.get(), &TDM::ratesSettled, [&] { settled = true; });
    dm->RatesCheck();
    ASSERT_TRUE(test::waitUntil([&] { return settled; }, kEventCeilingMs));
    EXPECT_EQ(server.requestCount(), 11u) << "one series, no second pass";
    EXPECT_DOUBLE_EQ(dm->TodayUSDCurse, 3);
    EXPECT_EQ(storedDays(*dm), 1);
}

TEST_F(NetworkWorkersTest, UnavailableRatesAreAskedForAndCancelStoresNothing) {
    server.setHandler(
        [](const httplib::Request &, httplib::Response &res, int) { res.status = 500; });
    auto dm = makeDataModule(server.baseUrl());
    bool settled = false;
    QObject::connect(dm.get(), &TDM::ratesSettled, [&] { settled = true; });
    dm->RatesCheck();
    ASSERT_TRUE(test::waitUntil([&] { return settled; }, kEventCeilingMs));
    EXPECT_EQ(server.requestCount(), 5u * 11u * 4u) << "five passes of eleven four-try requests";
    EXPECT_EQ(asked, 1);
    // The manual answer was refused, so there is neither a row for today nor a text in the panel.
    EXPECT_EQ(storedDays(*dm), 0);
    EXPECT_EQ(panels[TDM::PanelRates], QString());

    // The next check fetches again; this time the user types the rates in.
    manualOk = true;
    // The server still answers with 500, so these values can only come from the manual question,
    // which is asked a second time.
    manualUsd = 30.5;
    manualEur = 40.25;
    settled = false;
    EXPECT_TRUE(dm->RatesCheck());
    ASSERT_TRUE(test::waitUntil([&] { return settled; }, kEventCeilingMs));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(storedDays(*dm), 1);
    EXPECT_EQ(panels[TDM::PanelRates], u"USD: 30.5 EUR: 40.25"_s);
}

TEST_F(NetworkWorkersTest, ReportsLeaveTheQueueOnlyWhenSaved) {
    // Atomic because the uploads run at the same time and the handler counts them from several
    // server threads.
    std::atomic<int> arrived{0};
    server.setHandler([&](const httplib::Request &req, httplib::Response &res, int) {
        ++arrived;
        // All three uploads run at once: each waits until every one has arrived.
        for (int i = 0; i < 400 && arrived < 3; ++i)
            server.pause(5);
        // Each character arrives as # and its decimal code: 1054 is "О", 1096 is "ш", and so on
        // for "Ошибка". Reports 1 and 3 are therefore saved, and report 2, with another text, is
        // not.
        const std::string report = req.get_file_value("REPORT").content;
        res.set_content(report == "#1054#1096#1080#1073#1082#1072" ? "saved" : "not saved",
                        "text/plain");
    });
    auto dm = makeDataModule(server.baseUrl());
    test::CatalogBuilder(dm->Connection)
        .report({.id = 1, .userId = 7, .email = u"a@b.ru"_s, .text = u"Ошибка"_s})
        .report({.id = 2, .userId = 7, .email = u""_s, .text = u"Другое"_s})
        .report({.id = 3, .userId = 8, .email = u"x@y.ru"_s, .text = u"Ошибка"_s});
    bool settled = false;
    QObject::connect(dm.get(), &TDM::reportsSettled, [&] { settled = true; });
    // The result is the number of uploads started, not of reports saved; the outcome is known only
    // at reportsSettled.
    EXPECT_EQ(dm->SyncReport(), 3);
    EXPECT_EQ(dm->SyncReport(), 0) << "uploads in flight are not started again";
    ASSERT_TRUE(test::waitUntil([&] { return settled; }, kEventCeilingMs));
    EXPECT_EQ(arrived.load(), 3);
    Statement st = dm->Connection.prepare(u"select group_concat(ID) from zx_report");
    ASSERT_TRUE(st.step());
    // Rows 1 and 3 were confirmed and deleted, and the refused row 2 stays in the queue.
    EXPECT_EQ(st.columnText(0), u"2"_s);
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 3u);
    // A set, because uploads that run at once can arrive in any order.
    std::set<std::string> emails;
    for (const auto &r : reqs) {
        EXPECT_EQ(r.path, "/it_zx/report.php");
        emails.insert(r.params.at("EMAIL"));
    }
    EXPECT_TRUE(emails.count("")) << "an empty address is an empty field";
    EXPECT_TRUE(emails.count("#97#64#98#46#114#117"));

    settled = false;
    EXPECT_EQ(dm->SyncReport(), 1) << "the unsaved row goes again";
    ASSERT_TRUE(test::waitUntil([&] { return settled; }, kEventCeilingMs));
}

TEST_F(NetworkWorkersTest, PriceFileArrivesWhole) {
    std::string body;
    // Steps of 7 run through all 256 byte values, zero and line ends included, so any treatment of
    // the file as text would change it.
    for (int i = 0; i < 200000; ++i)
        body += char(i * 7);
    server.setHandler([&](const httplib::Request &, httplib::Response &res, int n) {
        // The handler's last argument is the number of the request, counted from 0, so the first
        // try gets an error and the second the file.
        if (n == 0) {
            res.status = 502; // the first try fails
            return;
        }
        res.set_content(body, "application/octet-stream");
    });
    auto *worker = new TServicePriceListDownloadThread;
    worker->ServerUrl = server.baseUrl();
    worker->UserId = 12;
    worker->FileId = 3456;
    std::vector<int> percents;
    worker->OnSyncStatus = [&](int p, const QString &c, bool) {
        EXPECT_TRUE(c.isEmpty());
        percents.push_back(p);
    };
    QByteArray received;
    // Success leaves an empty error, so the starting value has to be something else for the wait
    // to tell "finished well" from "not finished yet".
    QString error = u"<none>"_s;
    QObject::connect(worker, &TCustomThreadClass::terminated, [&](TCustomThreadClass *w) {
        auto *d = static_cast<TServicePriceListDownloadThread *>(w);
        // The results are copied out while the worker still exists; the test does not touch the
        // worker again after starting it.
        received = d->Outp;
        error = d->ErrorOccured;
    });
    worker->start();
    ASSERT_TRUE(test::waitUntil([&] { return error != u"<none>"_s; }, kEventCeilingMs));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(received, QByteArray::fromStdString(body));
    ASSERT_EQ(server.requestCount(), 2u);
    // Index 1 is the second try, which must repeat the full request with both numbers.
    EXPECT_EQ(server.requests()[1].path, "/zx3/getprice.php");
    EXPECT_EQ(server.requests()[1].params.at("USERID"), "12");
    EXPECT_EQ(server.requests()[1].params.at("FILEID"), "3456");
    ASSERT_FALSE(percents.empty());
    // Progress starts at 0 and ends at 100, even though the first try failed.
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
}

TEST_F(NetworkWorkersTest, PriceFileFailureSaysWhy) {
    // Both tries answered with an error status, and a port nobody listens on: the reason names
    // what the client saw, for the viewer to show.
    server.setHandler([](const httplib::Request &, httplib::Response &res, int) {
        res.status = 500;
        res.set_content("broken", "text/plain");
    });
    // Both cases must give the same short error text and differ only in the reason: the status
    // number for the first, the failed connection for the second.
    const struct {
        const char *name;
        QString url;
        QString reasonPart;
    } cases[] = {
        {"an error status", server.baseUrl(), u"500"_s},
        {"a closed port", u"http://127.0.0.1:"_s + QString::number(test::closedPort()),
         u"onnect"_s},
    };
    for (const auto &c : cases) {
        auto *worker = new TServicePriceListDownloadThread;
        worker->ServerUrl = c.url;
        QString error = u"<none>"_s;
        QString reason;
        QByteArray outp;
        QObject::connect(worker, &TCustomThreadClass::terminated, [&](TCustomThreadClass *w) {
            // The signal hands over the base class, so the cast is needed to reach the results of
            // the download worker.
            auto *d = static_cast<TServicePriceListDownloadThread *>(w);
            error = d->ErrorOccured;
            reason = d->ErrorReason;
            outp = d->Outp;
        });
        worker->start();
        ASSERT_TRUE(test::waitUntil([&] { return error != u"<none>"_s; }, kEventCeilingMs))
            << c.name;
        EXPECT_EQ(error, u"Связи нет"_s) << c.name;
        EXPECT_TRUE(reason.contains(c.reasonPart)) << c.name << ": " << reason.toStdString();
        EXPECT_TRUE(outp.isEmpty()) << c.name << ": an error page is no price file";
    }
    EXPECT_EQ(server.requestCount(), 2u) << "two tries at the answering server";
}

TEST_F(NetworkWorkersTest, PriceFileFailuresAndStop) {
    // Starts a worker, optionally asks it to stop, and returns its error and its data. The helper
    // does not return normally before the worker has reported or the ceiling has passed, since the
    // slot writes into its local variables.
    auto run = [](TServicePriceListDownloadThread *worker, bool stopAfterStart) {
        QString error = u"<none>"_s;
        QByteArray outp;
        QObject::connect(worker, &TCustomThreadClass::terminated, [&](TCustomThreadClass *w) {
            error = static_cast<TServicePriceListDownloadThread *>(w)->ErrorOccured;
            outp = static_cast<TServicePriceListDownloadThread *>(w)->Outp;
        });
        worker->start();
        if (stopAfterStart) {
            // Gives the transfer time to get going, so that the stop meets a running download and
            // not one that has yet to start.
            QThread::msleep(150);
            worker->requestStop();
        }
        EXPECT_TRUE(test::waitUntil([&] { return error != u"<none>"_s; }, kEventCeilingMs));
        return std::make_pair(error, outp);
    };

    auto *unreachable = new TServicePriceListDownloadThread;
    unreachable->ServerUrl = u"http://127.0.0.1:"_s + QString::number(test::closedPort());
    EXPECT_EQ(run(unreachable, false).first, u"Связи нет"_s);

    // A slow transfer is aborted as soon as the worker is asked to stop (at the real time-out,
    // so that only the stop can end it early).
    setRequestTimingScale(1.0);
    server.setHandler([this](const httplib::Request &, httplib::Response &res, int) {
        // The provider never marks the stream as complete, so it goes on sending 1024 bytes after
        // each short pause until the client closes the connection and write fails.
        res.set_chunked_content_provider("application/octet-stream",
                                         [this](size_t, httplib::DataSink &sink) {
                                             server.pause(20);
                                             return sink.write(std::string(1024, 'x').data(), 1024);
                                         });
    });
    auto *slow = new TServicePriceListDownloadThread;
    slow->ServerUrl = server.baseUrl();
    QElapsedTimer timer;
    timer.start();
    // The stop is reported as an error text of its own, different from the one for a lost
    // connection.
    const auto [error, outp] = run(slow, true);
    EXPECT_EQ(error, u"Terminated"_s);
    EXPECT_TRUE(outp.isEmpty()) << "the stream is released after a stop";
    // Far below the 60 s time-out that alone would end the transfer without the stop.
    EXPECT_LT(timer.elapsed(), 30000);
    // The first worker went to the closed port, so this count holds only the requests of the
    // stopped one.
    EXPECT_EQ(server.requestCount(), 1u) << "no second try after a stop";
}
