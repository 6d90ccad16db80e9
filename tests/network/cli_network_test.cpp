/*
 * Runs network commands inside the test process and compares what they print, their exit code, the
 * rows they leave in the database and the number of requests that reached the server. Each test
 * installs a handler with the server's answer and then calls the fixture's cli helper, which adds
 * the database and server options. The database file stays between calls within one test, so a
 * later command sees what an earlier one stored.
 */
#include "test_http_server.h"
#include "test_support.h"

#include "catalog_builder.h"

#include "cli_commands.h"
#include "db/sqlite_connection.h"
#include "net/request_patterns.h"
#include "text/date_value.h"

#include <httplib.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using vexlo::test::TestHttpServer;

namespace {

struct CliRun {
    int code;
    QString out, err;
};

class CliNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { vexlo::setRequestTimingScale(0.001); }
    void TearDown() override { vexlo::setRequestTimingScale(1.0); }
    // Reads the db member at the time of the call, so a test can switch to another database simply
    // by assigning a new path. The two options come first and the command with its own arguments
    // follows.
    CliRun cli(const QStringList &command) {
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = vexlo::cli::run(
            QStringList{u"--db"_s, db, u"--server"_s, server.baseUrl()} + command, o, e);
        o.flush();
        e.flush();
        return {code, out, err};
    }
    vexlo::test::TempFolder dir;
    // Built from dir, so it has to stay declared after it: members are initialised in the order of
    // declaration.
    QString db = dir.file(u"db.dat"_s);
    TestHttpServer server;
};

} // namespace

TEST_F(CliNetworkTest, CheckPrintsOneHintLinePerWaitingPackage) {
    server.setHandler([](const httplib::Request &, httplib::Response &res, int) {
        // Beta comes first in the answer but Alpha, with the later date, is printed first. The
        // date also changes form, from 2026-12-02 to 02-12-2026.
        res.set_content("Response: successfully p,1,2,x,y,\"2026-12-01 10:00:00\",Beta|<br>"
                        "Response: successfully p,1,2,x,y,\"2026-12-02 11:00:00\",Alpha|<br>",
                        "text/html");
    });
    const CliRun r = cli({u"check"_s});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u"Alpha от 02-12-2026 11:00:00\nBeta от 01-12-2026 10:00:00\n"_s);

    server.setHandler([](const httplib::Request &, httplib::Response &res, int) {
        res.set_content("Response: successfully <br>", "text/html");
    });
    EXPECT_EQ(cli({u"check"_s}).out, QString()) << "nothing waiting prints nothing";
}

TEST_F(CliNetworkTest, RatesAreStoredOrReportedMissing) {
    server.setHandler([](const httplib::Request &, httplib::Response &res, int) {
        // One rate has a decimal comma and the other a point; both must be read, and both are
        // printed with a point.
        res.set_content("<USD>90,1</USD><EUR>97.5</EUR>", "text/xml");
    });
    CliRun r = cli({u"rates"_s});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, u"USD: 90.1 EUR: 97.5\n"_s);
    // The stored row is keyed by the day number of today, which is what the next run looks for.
    EXPECT_EQ(vexlo::test::queryInt(db, u"select DTE from mn_curse"_s),
              vexlo::dayNumber(QDate::currentDate()));

    // A second run finds today's row and asks nothing.
    server.reset();
    r = cli({u"rates"_s});
    EXPECT_EQ(r.out, u"USD: 90.1 EUR: 97.5\n"_s);
    EXPECT_EQ(server.requestCount(), 0u);

    vexlo::test::TempFolder other;
    server.setHandler(
        [](const httplib::Request &, httplib::Response &res, int) { res.status = 404; });
    // Moves to an empty folder, because today's row in the first database would answer the command
    // without any request.
    db = other.file(u"db.dat"_s);
    r = cli({u"rates"_s});
    EXPECT_EQ(r.code, 3) << "no try got the rates: the server never answered properly";
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(u"no exchange rates"_s)) << r.err.toStdString();
    EXPECT_EQ(vexlo::test::queryInt(db, u"select count(*) from mn_curse"_s), 0);
}

TEST_F(CliNetworkTest, SendReportsWaitsForTheAnswers) {
    server.setHandler([this](const httplib::Request &req, httplib::Response &res, int) {
        // The delay makes the answers come late, so a command that did not wait for them could not
        // report the right counts.
        server.pause(100);
        // User 1's report is confirmed and user 2's is not, which gives "sent 1 of 2" and code 3.
        res.set_content(req.get_file_value("USERID").content == "1" ? "saved" : "later",
                        "text/plain");
    });
    // Run only so that the database exists before the two reports are inserted directly.
    ASSERT_EQ(cli({u"info"_s}).code, 0);
    {
        vexlo::SqliteConnection c(db);
        c.open();
        vexlo::test::CatalogBuilder(c)
            .report({.userId = 1, .email = u""_s, .text = u"a"_s})
            .report({.userId = 2, .email = u""_s, .text = u"b"_s});
    }
    const CliRun r = cli({u"send-reports"_s});
    EXPECT_EQ(r.code, 3) << "one report was not confirmed";
    EXPECT_EQ(r.out, u"sent 1 of 2 reports; 1 left in the queue\n"_s);
    EXPECT_EQ(server.requestCount(), 2u);
}
