// The built executable: generate, dump, serve on a free port, answer, log to stderr, end on
// SIGTERM.

#include "package_reader.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <httplib.h>

#include <gtest/gtest.h>

#include <csignal>

using namespace vexlo::test;

namespace {

// A crash reads as -1, which matches neither the 0 nor the 2 that the test expects. The binary's
// path is a string literal supplied by the build.
int run(const QStringList &args, QString *stderrText = nullptr) {
    QProcess p;
    p.start(QStringLiteral(VEXLO_UPDATE_SERVER_BIN), args);
    p.waitForFinished(120000);
    if (stderrText)
        *stderrText = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

// The steps share one folder and build on each other. ASSERT guards those whose result a later
// step needs; EXPECT lets the test go on.
TEST(ServerProcess, CommandsRunAndServeEndsOnSigterm) {
    TempFolder folder;
    const QString data = folder.file(QStringLiteral("data"));
    QString err;
    ASSERT_EQ(run({QStringLiteral("generate"), QStringLiteral("--out"), data,
                   QStringLiteral("--positions"), QStringLiteral("1000"), QStringLiteral("--seed"),
                   QStringLiteral("3")},
                  &err),
              0)
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("1000 positions")));
    // Adds a day to the generated data; the number of its package is checked in the served answer
    // further down.
    ASSERT_EQ(run({QStringLiteral("publish-day"), QStringLiteral("--data"), data,
                   QStringLiteral("--changes"), QStringLiteral("10")}),
              0);
    ASSERT_EQ(run({QStringLiteral("dump"), QStringLiteral("--data"), data, QStringLiteral("--out"),
                   folder.file(QStringLiteral("dump.db"))}),
              0);
    // A lower bound for the 1000 positions asked for, so the exact number of rows is left open.
    EXPECT_GT(queryInt(folder.file(QStringLiteral("dump.db")),
                       QStringLiteral("SELECT COUNT(*) FROM zx_pitem")),
              900);
    // Refused: options it does not know, counts out of range.
    EXPECT_EQ(run({QStringLiteral("generate"), QStringLiteral("--out"), data,
                   QStringLiteral("--positions"), QStringLiteral("10")}),
              2);
    // The unknown option has to end the process. A server that started anyway would keep run
    // waiting for its full two minutes.
    EXPECT_EQ(run({QStringLiteral("serve"), QStringLiteral("--data"), data,
                   QStringLiteral("--bogus"), QStringLiteral("1")}),
              2);

    QProcess server;
    // With port 0 the system picks a free port, which the test can learn only from the banner.
    server.start(QStringLiteral(VEXLO_UPDATE_SERVER_BIN),
                 {QStringLiteral("serve"), QStringLiteral("--data"), data, QStringLiteral("--port"),
                  QStringLiteral("0")});
    ASSERT_TRUE(server.waitForStarted());
    QString banner;
    const QRegularExpression portText(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch m;
    // Generous on a busy machine: the loop ends as soon as the banner is there.
    QElapsedTimer waited;
    waited.start();
    // Ends on a match, on the server's exit or after a minute, so a server that dies at once does
    // not cost the whole wait.
    while (!m.hasMatch() && server.state() == QProcess::Running && waited.elapsed() < 60000) {
        // Short waits let the loop look at the process state and the clock again about every 100
        // ms.
        server.waitForReadyRead(100);
        // Output may arrive in pieces, so it is collected and the pattern is tried on all of it.
        // Reading also empties the buffer, which is why the log check at the end puts this text in
        // front of the rest.
        banner += QString::fromUtf8(server.readAllStandardError());
        m = portText.match(banner);
    }
    ASSERT_TRUE(m.hasMatch()) << banner.toStdString();
    httplib::Client client("127.0.0.1", m.captured(1).toInt());
    const auto res =
        client.Get("/zx2/getupdates.php?USERID=1&CATBKNO=0&BKNO=&PRICEID=&IGNORE=&ITVER=&OPKEY=x");
    ASSERT_TRUE(res);
    const SplitAnswer answer = splitAnswer(QByteArray::fromStdString(res->body));
    EXPECT_TRUE(answer.error.isEmpty());
    // Has to stop the test when it fails, since the next line reads the first block.
    ASSERT_FALSE(answer.blocks.empty());
    EXPECT_EQ(answer.blocks[0].fields.value(2), QStringLiteral("2")); // the published day's package

    ASSERT_TRUE(signalRunningChild(server, SIGTERM)) << "the server had ended";
    ASSERT_TRUE(server.waitForFinished(60000));
    // A process that SIGTERM kills by its default action is reported as a crash, so a normal exit
    // with code 0 shows that the server caught the signal and shut down by itself.
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
    const QString log = banner + QString::fromUtf8(server.readAllStandardError());
    EXPECT_EQ(log.count(QStringLiteral(" GET /zx2/getupdates.php?")), 1) << log.toStdString();
}
