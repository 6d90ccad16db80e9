// The network commands of vexlo-cli end with 0 when their work is done (also when the server
// said that nothing waits), 1 when the database or a step failed, and 3 when the server could
// not be reached or gave no proper answer; the reason goes to stderr.

#include "test_http_server.h"
#include "test_support.h"

#include "catalog_builder.h"

#include "cli_commands.h"
#include "db/sqlite_connection.h"
#include "net/request_patterns.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using vexlo::test::TestHttpServer;

namespace {

// The ways the server can behave in a row of the table. Closed is different from the rest: the
// command is sent to a port nobody listens on, so no handler runs.
enum class Answer { Closed, Always503, Garbage, Nothing, Empty, Saved, Later, BrokenPackage };

// Fills in one answer from the kind alone, plus the request path where a command's different
// questions need different replies. It keeps no state, so every retry gets the same answer.
void answer(Answer kind, const httplib::Request &req, httplib::Response &res) {
    switch (kind) {
    case Answer::Closed:
        // Nothing to fill in, since requests of this kind never reach the test server.
        break;
    case Answer::Always503:
        res.status = 503;
        break;
    case Answer::Garbage:
        res.set_content("<html>gateway says hello</html>", "text/html");
        break;
    case Answer::Nothing:
        // Each question has its own way of saying that nothing waits, so the path decides the
        // wording. Paths not named here get a successful answer with an empty list.
        if (req.path == "/zx2/check_client_ver3.php")
            res.set_content("Response: current", "text/plain");
        else if (req.path == "/zx2/getupdates.php")
            res.set_content("Response: no updates", "text/plain");
        else
            res.set_content("Response: successfully <br>", "text/plain");
        break;
    case Answer::Empty:
        // What the reference server answers when no package waits: an empty body.
        if (req.path == "/zx2/check_client_ver3.php")
            res.set_content("Response: current", "text/plain");
        else
            res.set_content("", "text/html");
        break;
    case Answer::Saved:
        // This is the word that confirms a report; the "later" of the next case arrives just as
        // properly but does not confirm it.
        res.set_content("saved", "text/plain");
        break;
    case Answer::Later:
        res.set_content("later", "text/plain");
        break;
    case Answer::BrokenPackage:
        // The markers and the header are well formed and only the file content is not a zlib
        // stream. The command therefore gets past the download and fails while applying, which
        // gives code 1 and not 3.
        if (req.path == "/zx2/getupdates.php")
            res.set_content("##BEGIN DESCR##catalog,0,2,0,0,\"2024-01-01 00:00:00\",C"
                            "##END DESCR####BEGIN FILE##not zlib##END FILE##",
                            "application/octet-stream");
        else
            res.set_content("Response: current", "text/plain");
        break;
    }
}

// The timing scale lives outside the fixture, so SetUp shortens it to a thousandth to keep the
// rows with retries quick, and TearDown puts it back for the tests that follow.
class CliExitCodeTest : public ::testing::Test {
protected:
    void SetUp() override { vexlo::setRequestTimingScale(0.001); }
    void TearDown() override { vexlo::setRequestTimingScale(1.0); }
    vexlo::test::TempFolder dir;
    TestHttpServer server;
};

} // namespace

TEST_F(CliExitCodeTest, EachCommandAndServerStateHasItsExitCode) {
    // One row per command and server state. The closed port of the recalc row shows that this
    // command succeeds with no server to talk to.
    const struct {
        const char *name;
        const char *command;
        Answer server;
        int code;
        const char *stderrHas;
    } cases[] = {
        {"check, closed port", "check", Answer::Closed, 3, "no answer from the server"},
        {"check, every try 503", "check", Answer::Always503, 3, "no answer from the server"},
        {"check, an answer of another form", "check", Answer::Garbage, 3, "unknown form"},
        {"check, nothing waiting", "check", Answer::Nothing, 0, ""},
        {"check, an empty answer", "check", Answer::Empty, 0, ""},
        {"rates, closed port", "rates", Answer::Closed, 3, "no exchange rates"},
        {"rates, every try 503", "rates", Answer::Always503, 3, "no exchange rates"},
        {"send-reports, closed port", "send-reports", Answer::Closed, 3, "did not confirm 1"},
        {"send-reports, not saved", "send-reports", Answer::Later, 3, "did not confirm 1"},
        {"send-reports, saved", "send-reports", Answer::Saved, 0, ""},
        {"update, closed port", "update", Answer::Closed, 3, "no answer to the package request"},
        {"update, every try 503", "update", Answer::Always503, 3, "no answer to the package"},
        {"update, an answer of another form", "update", Answer::Garbage, 3, "unknown form"},
        {"update, nothing waiting", "update", Answer::Nothing, 0, ""},
        {"update, an empty answer", "update", Answer::Empty, 0, ""},
        {"update, a package that cannot be applied", "update", Answer::BrokenPackage, 1,
         "package application failed"},
        {"recalc", "recalc", Answer::Closed, 0, ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new file name for each row, db1.dat, db2.dat and so on, so that nothing stored or sent
        // by one row affects the next.
        const QString db = dir.file(u"db%1.dat"_s.arg(++n));
        {
            // A fresh database with one queued report.
            QString o, e;
            QTextStream os(&o), es(&e);
            // The info command runs first, on a path that has no file yet, so that the database
            // exists before a row is written into it directly.
            ASSERT_EQ(vexlo::cli::run({u"--db"_s, db, u"info"_s}, os, es), 0);
            vexlo::SqliteConnection conn(db);
            conn.open();
            // This single report is the "1" in the "did not confirm 1" messages. The connection
            // closes at the end of the block, before the tested command opens the file.
            vexlo::test::CatalogBuilder(conn).report({.userId = 1, .email = u""_s, .text = u"a"_s});
        }
        // The handler keeps its own copy of the kind, because the server calls it later and from
        // its own side.
        const Answer kind = c.server;
        server.setHandler([kind](const httplib::Request &req, httplib::Response &res, int) {
            answer(kind, req, res);
        });
        const QString base =
            c.server == Answer::Closed
                ? u"http://127.0.0.1:"_s + QString::number(vexlo::test::closedPort())
                : server.baseUrl();
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = vexlo::cli::run(
            {u"--db"_s, db, u"--server"_s, base, QString::fromLatin1(c.command)}, o, e);
        o.flush();
        e.flush();
        EXPECT_EQ(code, c.code) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.stderrHas))) << err.toStdString();
        // A successful command may write to stderr but must not put a message there under the
        // program's own name.
        if (c.code == 0) {
            EXPECT_FALSE(err.contains(u"vexlo-cli"_s)) << err.toStdString();
        }
    }
}

TEST_F(CliExitCodeTest, TheOverallTimeoutEndsAHangingCommandWithExitThree) {
    // The server takes the connection and never answers within the client's own time-outs.
    server.setHandler([this](const httplib::Request &, httplib::Response &res, int) {
        // The three limits are ordered: the command's own 2 seconds end first, then the 25'000
        // given to waitForFinished, then this pause of 30'000. A command that ignored its limit
        // would fail the wait and not slip through with a late answer.
        server.pause(30'000);
        res.set_content("late", "text/plain");
    });
    // The real program is started as a separate process, so it must have been built into the same
    // folder as this test.
    const QString cli = QCoreApplication::applicationDirPath() + u"/vexlo-cli"_s;
    ASSERT_TRUE(QFile::exists(cli)) << cli.toStdString();
    QProcess p;
    p.setProgram(cli);
    p.setArguments({u"--db"_s, dir.file(u"t.dat"_s), u"--server"_s, server.baseUrl(),
                    u"--timeout"_s, u"2"_s, u"check"_s});
    QElapsedTimer clock;
    clock.start();
    p.start();
    ASSERT_TRUE(p.waitForFinished(25'000));
    // The program has to end by itself with a code; a crash would also finish the process, but not
    // as a normal exit.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(u"--timeout"_s));
    // Ending earlier than 2 seconds would mean that something other than the time limit stopped
    // the command, since code 3 is also used when a server cannot be reached.
    EXPECT_GE(clock.elapsed(), 2000);
}
