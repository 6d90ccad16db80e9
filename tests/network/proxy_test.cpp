/*
 * Sends requests with performRequest to a local HTTP server, directly or through a real tinyproxy
 * process, and checks that the stored proxy settings decide the route. The fixture starts the
 * proxy while it is being constructed, and SetUp shortens the request timing until TearDown
 * restores it. Tests write settings into a TDM, read them back as ProxySettings and pass them to a
 * request; the requests recorded by the server then show whether and how it arrived. The log test
 * also swaps Qt's message handler for the time of its requests.
 */
#include "test_http_server.h"
#include "test_support.h"

#include "db/parameters.h"
#include "db/tdm.h"
#include "net/request_patterns.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <mutex>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::TestHttpServer;

namespace {

// A real tinyproxy on loopback that wants BasicAuth.
class Tinyproxy {
public:
    Tinyproxy(const QString &folder, const QString &user, const QString &password) {
        // Picked before the start because the configuration file, the readiness probe and the
        // stored settings must all name the same port.
        m_port = test::closedPort();
        const QString conf = folder + u"/tinyproxy.conf"_s;
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            return;
        // The port goes in first, then user and password in a single arg() call, so a "%" sequence
        // inside the user name is not taken for a placeholder.
        f.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\n"
                               "BasicAuth %2 %3\nLogLevel Error\nMaxClients 20\n")
                    .arg(m_port)
                    .arg(user, password)
                    .toUtf8());
        // Closing flushes the text to disk before the child process reads it.
        f.close();
        const QString exe =
            QStandardPaths::findExecutable(u"tinyproxy"_s, {u"/usr/bin"_s, u"/usr/sbin"_s});
        // With -d tinyproxy stays in the foreground, so m_process remains the proxy itself and the
        // destructor can signal it.
        m_process.start(exe, {u"-d"_s, u"-c"_s, conf});
        if (!m_process.waitForStarted(30000))
            return;
        // Generous on a busy machine: the loop ends as soon as the proxy listens.
        QElapsedTimer waited;
        waited.start();
        // A proxy that exits early, for instance because it cannot bind its port, ends the wait at
        // once and leaves m_ready false, which SetUp reports.
        while (m_process.state() == QProcess::Running && waited.elapsed() < 30000) {
            if (test::portAccepts(m_port)) {
                m_ready = true;
                break;
            }
            QThread::msleep(10);
        }
    }
    ~Tinyproxy() {
        test::signalRunningChild(m_process, SIGTERM);
        m_process.waitForFinished(30000);
    }
    bool ready() const { return m_ready; }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
    bool m_ready = false;
};

class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        setRequestTimingScale(0.001);
        ASSERT_TRUE(proxy.ready()) << "tinyproxy did not start";
        server.setHandler([](const httplib::Request &, httplib::Response &res, int) {
            res.set_content("Response: successfully <br>", "text/html");
        });
    }
    void TearDown() override { setRequestTimingScale(1.0); }

    ProxySettings stored(bool enabled, const QString &user, const QString &password) {
        TDM::Options o;
        o.folders = {dir.path(), dir.path() + u"/u"_s};
        TDM dm(std::move(o));
        dm.SetBoolParamByID(Param::ProxyEnabled, enabled);
        dm.SetStrParamByID(Param::ProxyServer, u"127.0.0.1"_s);
        dm.SetIntParamByID(Param::ProxyPort, proxy.port());
        dm.SetStrParamByID(Param::ProxyUser, user);
        dm.SetStrParamByID(Param::ProxyPassword, password);
        return dm.proxySettings();
    }
    RequestOutcome get(const ProxySettings &p) {
        return performRequest(RequestKind::UpdateCheck,
                              server.baseUrl() + u"/zx2/checkupdates.php"_s, p);
    }
    // Looks at the newest request only, and is false when none arrived. A proxy announces itself
    // in the Via header, which a direct request lacks.
    bool lastRequestWentThroughTheProxy() {
        const auto reqs = server.requests();
        if (reqs.empty())
            return false;
        const auto via = reqs.back().headers.find("Via");
        return via != reqs.back().headers.end() &&
               via->second.find("tinyproxy") != std::string::npos;
    }

    // The order matters: proxy takes its folder from dir, and reverse destruction stops the
    // process before the folder object goes.
    test::TempFolder dir;
    TestHttpServer server;
    Tinyproxy proxy{dir.path(), u"alice"_s, u"s3cr3t"_s};
};

} // namespace

TEST_F(ProxyTest, RightCredentialsPassThroughTheProxy) {
    const ProxySettings p = stored(true, u"alice"_s, u"s3cr3t"_s);
    EXPECT_EQ(p.ProxyPort, proxy.port());
    const RequestOutcome r = get(p);
    ASSERT_TRUE(r.ok) << r.lastError.toStdString();
    EXPECT_EQ(r.body, QByteArray("Response: successfully <br>"));
    EXPECT_TRUE(lastRequestWentThroughTheProxy());
}

TEST_F(ProxyTest, WrongOrMissingCredentialsFail) {
    RequestOutcome r = get(stored(true, u"alice"_s, u"wrong"_s));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.tries, 3);
    r = get(stored(true, u""_s, u""_s));
    EXPECT_FALSE(r.ok) << "an empty user sends no credentials";
    // The count covers both requests above, so a refusal by the proxy must not lead to a direct
    // attempt.
    EXPECT_EQ(server.requestCount(), 0u) << "nothing reached the server";
}

TEST_F(ProxyTest, DisabledProxyGoesDirectEvenWithAServerStored) {
    // Points the environment at a port where nobody listens, so a client that picked up this
    // variable would fail instead of going direct.
    qputenv("http_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(test::closedPort()));
    const RequestOutcome r = get(stored(false, u"alice"_s, u"s3cr3t"_s));
    // Unset before the ASSERT, which would leave the test early on failure and let the variable
    // leak into later tests.
    qunsetenv("http_proxy");
    ASSERT_TRUE(r.ok) << r.lastError.toStdString();
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_FALSE(lastRequestWentThroughTheProxy());
}

namespace {
std::mutex g_logMutex;
QString g_log;
void captureLog(QtMsgType, const QMessageLogContext &ctx, const QString &msg) {
    std::lock_guard lock(g_logMutex);
    g_log += QString::fromUtf8(ctx.category ? ctx.category : "") + u' ' + msg + u'\n';
}
} // namespace

TEST_F(ProxyTest, ThePasswordNeverReachesTheLog) {
    QLoggingCategory::setFilterRules(u"vexlo.*=true"_s);
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    get(stored(true, u"alice"_s, u"wrong-Секрет-1"_s));
    get(stored(true, u"alice"_s, u"s3cr3t"_s));
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    std::lock_guard lock(g_logMutex);
    // Without this check an empty log would pass the three below.
    EXPECT_TRUE(g_log.contains(u"vexlo.net"_s)) << "the failed tries were logged";
    EXPECT_FALSE(g_log.contains(u"Секрет"_s)) << g_log.toStdString();
    EXPECT_FALSE(g_log.contains(u"s3cr3t"_s)) << g_log.toStdString();
    EXPECT_FALSE(g_log.contains(u"wrong"_s)) << g_log.toStdString();
}
