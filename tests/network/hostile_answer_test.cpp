// An update answer from whoever sits on the path between the client and the server, over real
// HTTP: price blocks whose headers aim their package numbers at the proxy settings. None of
// them may land, and the next request must not go through a proxy of the sender's choosing.

#include "test_http_server.h"
#include "test_support.h"

#include "cli_commands.h"
#include "net/request_patterns.h"

#include <httplib.h>

#include <QByteArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using vexlo::test::TestHttpServer;

namespace {

// One block: the header, then the file as a zlib stream (qCompress without its length prefix).
std::string block(const QByteArray &header, const QByteArray &file) {
    const QByteArray z = qCompress(file).mid(4);
    return ("##BEGIN DESCR##" + header + "##END DESCR##" + "##BEGIN FILE##" + z + "##END FILE##")
        .toStdString();
}

} // namespace

TEST(HostileAnswer, HeadersAimedAtTheProxySettingsWriteNothing) {
    vexlo::setRequestTimingScale(0.001);
    TestHttpServer server;
    vexlo::test::TempFolder dir;
    const QString db = dir.file(u"db.dat"_s);
    const QByteArray file = "query_exact: insert into zx_vendor (ID, NME) values (1, 'x')\n";
    const QByteArray date = ",0,0,\"2024-03-05 14:07:09\",P";
    // 50000 + n: 1000 (proxy on), 1001 (host), 1002 (port), 1003 and 1004 (the credentials),
    // 1102 (the catalogue number).
    const std::string answer =
        block("price,-49000,1" + date, file) + block("price,-48999,127" + date, file) +
        block("price,-48998," + QByteArray::number(server.port()) + date, file) +
        block("price,-48997,666" + date, file) + block("price,-48996,666" + date, file) +
        block("price,-48898,999999" + date, file) + block("price,0,5" + date, file) +
        block("price,2147483000,5" + date, file) + block("price,x,5" + date, file);
    server.setHandler([&answer](const httplib::Request &req, httplib::Response &res, int) {
        if (req.path == "/zx2/getupdates.php")
            res.set_content(answer, "text/html");
        else if (req.path == "/zx2/checkupdates.php")
            res.set_content("Response: successfully <br>", "text/html");
        else
            res.set_content("Response: ok", "text/html");
    });

    QString out, err;
    QTextStream o(&out), e(&err);
    vexlo::cli::run({u"--db"_s, db, u"--server"_s, server.baseUrl(), u"update"_s}, o, e);
    o.flush();
    EXPECT_EQ(out.count(u"1051: block "_s), 9) << out.toStdString();
    EXPECT_EQ(vexlo::test::queryInt(db, u"select count(*) from zx_params where ID in (1000, 1001, "
                                        "1002, 1003, 1004, 1102)"_s),
              0);
    EXPECT_EQ(vexlo::test::queryInt(db, u"select count(*) from zx_params where ID >= 50000"_s), 0);
    EXPECT_EQ(vexlo::test::queryInt(db, u"select count(*) from zx_vendor"_s), 0);

    // The next request goes straight to the server, with no credentials on it.
    server.reset();
    vexlo::cli::run({u"--db"_s, db, u"--server"_s, server.baseUrl(), u"check"_s}, o, e);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/zx2/checkupdates.php");
    EXPECT_EQ(requests[0].headers.count("Proxy-Authorization"), 0u);
    vexlo::setRequestTimingScale(1.0);
}
