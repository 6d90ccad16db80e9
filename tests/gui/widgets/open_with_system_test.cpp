// Which addresses the desktop is asked to open: web and mail links and local files only.

#include "open_with_system.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each row of schemes_data runs schemes once. The predicate isOpenableUrl judges every row, and
// the refused rows are also handed to openWithSystem.
class OpenWithSystemTest : public QObject {
    Q_OBJECT
private slots:
    void schemes_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("http") << QUrl(u"http://example.com/item?id=1"_s) << true;
        // QUrl lower-cases the scheme while parsing, so HTTPS must be accepted like https.
        QTest::newRow("https upper case") << QUrl(u"HTTPS://example.com/"_s) << true;
        QTest::newRow("mailto") << QUrl(u"mailto:sales@example.com"_s) << true;
        QTest::newRow("local file") << QUrl::fromLocalFile(u"/tmp/prices.xls"_s) << true;
        // The scheme is allowed, but three slashes leave the host empty and make /etc/passwd the
        // path.
        QTest::newRow("http without host") << QUrl(u"http:///etc/passwd"_s) << false;
        QTest::newRow("empty mailto") << QUrl(u"mailto:"_s) << false;
        QTest::newRow("javascript") << QUrl(u"javascript:alert(1)"_s) << false;
        QTest::newRow("ftp") << QUrl(u"ftp://example.com/file"_s) << false;
        QTest::newRow("smb") << QUrl(u"smb://server/share"_s) << false;
        // Here "server" is the host of a file address, while fromLocalFile above gives a path with
        // no host.
        QTest::newRow("remote file") << QUrl(u"file://server/share/a.xls"_s) << false;
        QTest::newRow("no scheme") << QUrl(u"www.example.com"_s) << false;
        QTest::newRow("empty") << QUrl() << false;
    }
    void schemes() {
        QFETCH(QUrl, url);
        QFETCH(bool, openable);
        QCOMPARE(vexlo::platform::isOpenableUrl(url), openable);
        // Only refused addresses are passed on, because an accepted one would start a real browser
        // or mail program during the test.
        if (!openable)
            QVERIFY(!vexlo::platform::openWithSystem(url));
    }
};

QTEST_GUILESS_MAIN(OpenWithSystemTest)
#include "open_with_system_test.moc"
