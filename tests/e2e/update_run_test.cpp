// The whole update run against the reference server over loopback: a fresh database receives
// the published data set and then each next day, and ends equal to the publisher's tables.

#include "server_fixture.h"
#include "test_support.h"

#include "catalog_builder.h"

#include "client_dump.h"
#include "day_publisher.h"

#include "db/parameters.h"
#include "db/sqlite_connection.h"
#include "db/tdm.h"
#include "net/request_patterns.h"
#include "workers/status_list.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::ServedDataSet;

namespace {

// Columns compared between the client and the publisher; the client computes prices, stock
// marks and statuses itself.
const std::vector<std::pair<QString, QString>> kCompared = {
    {u"zx_supplier"_s, u"ID, NME"_s},
    {u"zx_prices"_s, u"ID, SUPPLIERID, INCATALOG, NME"_s},
    {u"zx_itver"_s, u"ID, PRICEID, DEFLT, NME"_s},
    {u"zx_pv"_s, u"ID, PRICEID, NME, HEADER, COLCOUNT, FIELDWIDTH, CONVCURSE"_s},
    {u"zx_list"_s, u"ID, PVID, PRICEDTE, DESCR"_s},
    {u"zx_pitem"_s,
     u"ID, ITEMID, ZXLISTID, ITVERID, PN, DESCR, ORPRICE, PRICETYPE, VENDCODE, LINK, VENDORID"_s},
    {u"zx_vendor"_s, u"ID, NME"_s},
    {u"zx_tree"_s, u"ID, PID, NME, DETAILLIST, LEAF_SYN, ORDERID"_s},
    {u"zx_item"_s, u"ID, TREEID, VENDORID, PN, DESCR, SEARCHSTR, LINK"_s},
    {u"mn_curse"_s, u"DTE, USD, EUR"_s},
};

class UpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override { setRequestTimingScale(0.01); }
    void TearDown() override { setRequestTimingScale(1.0); }

    std::unique_ptr<TDM> dataModule(const QString &serverUrl) {
        TDM::Options o;
        o.folders = {folder.path(), folder.path() + u"/u"_s};
        o.databasePathOverride = db;
        o.serverUrlOverride = serverUrl;
        auto dm = std::make_unique<TDM>(std::move(o));
        QObject::connect(dm.get(), &TDM::updateStatus,
                         [this](int p, const QString &c, bool r) { status.apply(p, c, r); });
        return dm;
    }
    // Runs one update to its end and returns the status lines, oldest first.
    QStringList run(TDM &dm, bool receive = true) {
        status.clear();
        bool ended = false;
        auto c = QObject::connect(&dm, &TDM::updateRunEnded, [&] { ended = true; });
        EXPECT_TRUE(dm.UpdateDB2(receive, true, true, true));
        EXPECT_FALSE(dm.UpdateDB2(true, true, true, true)) << "a second run never overlaps";
        EXPECT_TRUE(test::waitUntil([&] { return ended; }, 120'000));
        QObject::disconnect(c);
        QStringList lines = status.lines();
        std::reverse(lines.begin(), lines.end());
        return lines;
    }
    // `withRates` false: the update check that follows the end of update mode has added
    // today's rates, which the publisher does not have.
    void expectEqualToPublisher(const ServedDataSet &data, bool withRates = true) {
        const QString reference = folder.file(u"reference.db"_s);
        server::dumpClientTables(data.dataDir(), reference);
        for (const auto &[table, columns] : kCompared) {
            if (withRates || table != u"mn_curse") {
                EXPECT_EQ(test::differingRows(db, reference, table, columns), 0)
                    << table.toStdString();
            }
        }
        EXPECT_GT(test::queryInt(db, u"select count(*) from zx_pitem"_s), 0);
    }

    test::TempFolder folder;
    QString db = folder.file(u"db.dat"_s);
    StatusList status;
};

QString url(const ServedDataSet &data) {
    return u"http://127.0.0.1:"_s + QString::number(data.port());
}

} // namespace

TEST_F(UpdateRunTest, FreshDatabaseReceivesTheDataSetAndThenEachNextDay) {
    ServedDataSet data(2000);
    auto dm = dataModule(url(data));
    const QStringList lines = run(*dm);
    ASSERT_GE(lines.size(), 8) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], u"Клиентское приложение ... последняя версия"_s);
    EXPECT_EQ(lines[1], u"Получение списка обновлений ... установка обновлений"_s);
    EXPECT_TRUE(lines.contains(u"Удаление устаревших данных"_s));
    EXPECT_TRUE(lines.contains(u"Пересчет цен позиций из прайс листов"_s));
    EXPECT_TRUE(lines.contains(u"Пересчет цен в каталоге"_s));
    EXPECT_TRUE(lines.contains(u"Обновление поискового индекса"_s));
    EXPECT_EQ(lines[lines.size() - 2], QString(74, u'-'));
    EXPECT_TRUE(QRegularExpression(u"^Завершено, \\d+c$"_s).match(lines.back()).hasMatch())
        << lines.back().toStdString();
    expectEqualToPublisher(data);
    const int catalogPackage = dm->GetIntParamByID(Param::CatalogPackageNo, 0);
    EXPECT_GT(catalogPackage, 0);
    EXPECT_GT(test::queryInt(db, u"select count(*) from sindex_pitem"_s), 0);
    EXPECT_EQ(test::queryInt(db, u"select count(*) from zx_pitem where UNIPRICE is null"_s), 0);

    // The next day: only the new packages travel, and the tables agree again.
    server::publishDay({data.dataDir(), 10});
    run(*dm);
    expectEqualToPublisher(data);
    EXPECT_GT(dm->GetIntParamByID(Param::CatalogPackageNo, 0), catalogPackage);
    const QStringList log = data.logLines().filter(u"getupdates"_s);
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].contains(u"CATBKNO="_s + QString::number(catalogPackage)))
        << log[1].toStdString();
}

TEST_F(UpdateRunTest, UnwantedListsAndColumnsLeaveTheDatabase) {
    ServedDataSet data(2000);
    auto dm = dataModule(url(data));
    run(*dm);
    // A list with several columns is restricted to one; another list is not loaded at all.
    // (Statements are finished before the run: the run needs the connection to itself.)
    int multi = 0, keep = 0, dropped = 0;
    {
        Statement pick = dm->Connection.prepare(u"select PRICEID, min(ID) from zx_itver group by "
                                                "PRICEID having count(*) > 1 limit 1"_s);
        ASSERT_TRUE(pick.step()) << "the data set has a list with several price columns";
        multi = pick.columnInt(0);
        keep = pick.columnInt(1);
        Statement other = dm->Connection.prepare(u"select ID from zx_prices where ID <> ? limit 1");
        other.bind(1, multi);
        ASSERT_TRUE(other.step());
        dropped = other.columnInt(0);
        test::CatalogBuilder(dm->Connection)
            .priceRule({.priceListId = multi, .notLoad = 0, .columnId = keep})
            .priceRule({.priceListId = dropped, .notLoad = 1, .columnId = 0});
    }

    const QStringList lines = run(*dm, false);
    EXPECT_EQ(lines.first(), u"Удаление устаревших данных"_s) << "no server contact";
    EXPECT_EQ(test::queryInt(db, u"select count(*) from zx_pitem where ITVERID in (select ID from "
                                 "zx_itver where PRICEID = "_s +
                                     QString::number(dropped) + u")"_s),
              0);
    EXPECT_EQ(test::queryInt(db, u"select count(*) from zx_pitem where ITVERID in (select ID from "
                                 "zx_itver where PRICEID = "_s +
                                     QString::number(multi) + u") and ITVERID <> "_s +
                                     QString::number(keep)),
              0);
    EXPECT_GT(test::queryInt(db, u"select count(*) from zx_pitem where ITVERID = "_s +
                                     QString::number(keep)),
              0);

    // The next request leaves the dropped list out and names the kept column.
    run(*dm);
    const QString last = data.logLines().filter(u"getupdates"_s).last();
    EXPECT_FALSE(
        QRegularExpression(u"PRICEID=([0-9,]*,)?"_s + QString::number(dropped) + u"(,|&)"_s)
            .match(last)
            .hasMatch())
        << last.toStdString();
}

TEST_F(UpdateRunTest, NewerClientVersionStopsTheRun) {
    server::ServerOptions options;
    options.latestClientVersion = 4;
    ServedDataSet data(1000, options);
    auto dm = dataModule(url(data));
    const QStringList lines = run(*dm);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], u"Клиентское приложение ... проверка обновлений"_s);
    EXPECT_EQ(test::queryInt(db, u"select count(*) from zx_pitem"_s), 0);
    EXPECT_TRUE(data.logLines().filter(u"getupdates"_s).isEmpty());
}

TEST_F(UpdateRunTest, ServerDownFindsNoUpdates) {
    auto dm = dataModule(u"http://127.0.0.1:"_s + QString::number(test::closedPort()));
    const QStringList lines = run(*dm);
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[1], u"Получение списка обновлений ... обновлений не найдено"_s);
}

// A process killed in the middle of applying an answer leaves a sound file that asks for the
// same packages again.
TEST_F(UpdateRunTest, KilledWhileApplyingLeavesASoundDatabase) {
    ServedDataSet data(20000);
    QProcess cli;
    const QByteArrayView marker = "Установка прайса";
    const QByteArray output =
        test::startAndReadUntil(cli, QStringLiteral(VEXLO_CLI_BIN),
                                {u"--db"_s, db, u"--server"_s, url(data), u"update"_s}, marker);
    const bool applying = output.contains(marker);
    if (qEnvironmentVariableIsSet("VEXLO_TEST_VERBOSE"))
        qInfo().noquote() << QString::fromUtf8(output);
    ASSERT_TRUE(applying) << "the CLI ended before it applied a price list:\n"
                          << output.toStdString();
    // The price lists, the recalculation and the index build still lie ahead: the CLI runs.
    ASSERT_TRUE(test::signalRunningChild(cli, SIGKILL)) << "the CLI had ended";
    ASSERT_TRUE(cli.waitForFinished(60'000));
    EXPECT_EQ(cli.exitStatus(), QProcess::CrashExit) << "killed in the middle, not finished";

    EXPECT_EQ(test::queryText(db, u"pragma integrity_check"_s), u"ok"_s);
    const qint64 catalogNo =
        test::queryInt(db, u"select count(*) from zx_params where ID = 1102"_s);
    const qint64 positions = test::queryInt(db, u"select count(*) from zx_pitem"_s);
    EXPECT_TRUE((catalogNo == 0 && positions == 0) || (catalogNo == 1 && positions > 0))
        << "package numbers and rows agree";

    auto dm = dataModule(url(data));
    run(*dm);
    expectEqualToPublisher(data);
}

namespace {

// Asks the run to stop as soon as it reports `line`; returns the connection to undo.
QMetaObject::Connection stopAt(TDM &dm, const QString &line) {
    return QObject::connect(&dm, &TDM::updateStatus, [&dm, line](int, const QString &c, bool) {
        if (c == line)
            dm.stopUpdateRun();
    });
}

// Runs the pending recomputation the next update check would start, to its end, once the
// update mode of the last run is over.
bool finishPending(TDM &dm) {
    EXPECT_TRUE(test::waitUntil([&] { return !dm.inUpdateMode(); }, 30'000));
    bool ended = false;
    auto c = QObject::connect(&dm, &TDM::updateRunEnded, [&] { ended = true; });
    const bool started = dm.FinishPendingRecomputation();
    if (started) {
        EXPECT_TRUE(test::waitUntil([&] { return ended; }, 120'000));
    }
    QObject::disconnect(c);
    return started;
}

const QString kStopped = u"Обновление остановлено по просьбе пользователя"_s;
const QString kPendingMark = u"select count(*) from zx_params where ID = 1104 and PVAL = 1"_s;

} // namespace

// Stopped before the answer came: no request goes out, nothing changes, and the next run
// receives everything.
TEST_F(UpdateRunTest, StoppedBeforeTheAnswerNothingIsApplied) {
    ServedDataSet data(2000);
    auto dm = dataModule(url(data));
    auto c = stopAt(*dm, u"Получение списка обновлений ..."_s);
    const QStringList lines = run(*dm);
    QObject::disconnect(c);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 3], kStopped) << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.contains(u"Удаление устаревших данных"_s));
    EXPECT_EQ(dm->LastRunResult, TDM::RunResult::Done) << "a stop is not a server failure";
    EXPECT_TRUE(data.logLines().filter(u"getupdates"_s).isEmpty());
    EXPECT_EQ(test::queryInt(db, u"select count(*) from zx_pitem"_s), 0);
    EXPECT_EQ(dm->GetIntParamByID(Param::CatalogPackageNo, 0), 0);
    EXPECT_EQ(test::queryInt(db, kPendingMark), 0);
    EXPECT_FALSE(finishPending(*dm)) << "nothing is owed";

    run(*dm);
    expectEqualToPublisher(data, false);
}

// Stopped once the answer is applied: the answer stays (it was committed as a whole), the
// recomputation steps after the stop are left out and owed, and the next check finishes them.
TEST_F(UpdateRunTest, StoppedAfterTheApplyTheRecomputationStaysOwed) {
    ServedDataSet data(2000);
    auto dm = dataModule(url(data));
    auto c = stopAt(*dm, u"Удаление устаревших данных"_s);
    const QStringList lines = run(*dm);
    QObject::disconnect(c);
    EXPECT_TRUE(lines.contains(kStopped)) << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.contains(u"Пересчет цен позиций из прайс листов"_s));
    EXPECT_GT(dm->GetIntParamByID(Param::CatalogPackageNo, 0), 0);
    EXPECT_GT(test::queryInt(db, u"select count(*) from zx_pitem where UNIPRICE is null"_s), 0);
    EXPECT_EQ(test::queryInt(db, kPendingMark), 1);

    ASSERT_TRUE(finishPending(*dm));
    EXPECT_EQ(test::queryInt(db, u"select count(*) from zx_pitem where UNIPRICE is null"_s), 0);
    EXPECT_GT(test::queryInt(db, u"select count(*) from sindex_pitem"_s), 0);
    EXPECT_EQ(test::queryInt(db, kPendingMark), 0);
    expectEqualToPublisher(data, false);
}

// A recomputation run (no server contact) stopped between its steps leaves its remaining
// steps owed too, though no answer was applied.
TEST_F(UpdateRunTest, StoppedRecomputationIsOwed) {
    ServedDataSet data(1000);
    auto dm = dataModule(url(data));
    run(*dm);
    ASSERT_EQ(test::queryInt(db, kPendingMark), 0);
    auto c = stopAt(*dm, u"Удаление устаревших данных"_s);
    const QStringList lines = run(*dm, false);
    QObject::disconnect(c);
    EXPECT_TRUE(lines.contains(kStopped)) << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.contains(u"Пересчет цен в каталоге"_s));
    EXPECT_EQ(test::queryInt(db, kPendingMark), 1);
    ASSERT_TRUE(finishPending(*dm));
    EXPECT_EQ(test::queryInt(db, kPendingMark), 0);
}
