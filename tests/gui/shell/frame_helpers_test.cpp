// The main window's helpers: where the window opens, which news links open, the support
// link, the news page fetched without blocking the window, and Qt's own texts in Russian.

#include "main_test_support.h"

#include "shell/news_view.h"
#include "shell/qt_translations.h"
#include "shell/support_address.h"
#include "shell/window_bounds.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Answers every request with one fixed HTTP response, on the test's own event loop; the
// first `dropped` connections are closed without an answer.
class OneAnswerServer : public QTcpServer {
public:
    // The body is sent byte for byte with its own length, so callers pass text already encoded as
    // UTF-8. With `dropped` left at 0 no connection is refused.
    explicit OneAnswerServer(QByteArray body, int dropped = 0)
        : m_body(std::move(body)), m_dropped(dropped) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *s = nextPendingConnection()) {
                // The counter is compared first and raised afterwards, for dropped connections
                // too. With `dropped` 1 the first connection compares 0 < 1 and is aborted; the
                // second compares 1 < 1 and is answered.
                if (m_connections++ < m_dropped) {
                    s->abort();
                    // The `disconnected` handler that deletes a socket is attached only further
                    // down, so a dropped socket has to be released here.
                    s->deleteLater();
                    continue;
                }
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in pieces. They are collected until the blank line that
                    // ends the HTTP headers, and nothing is sent before that.
                    m_request += s->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                             "Connection: close\r\nContent-Length: " +
                             QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    // Qt sends what is still buffered before it closes the connection, so the
                    // answer written above is not cut off.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // The bytes of all answered connections in order of arrival, so the text starts with the first
    // request.
    QByteArray request() const { return m_request; }
    // Counts dropped connections as well as answered ones.
    int connections() const { return m_connections; }

private:
    QByteArray m_body;
    int m_dropped;
    int m_connections = 0;
    QByteArray m_request;
};

// The link targets in the view's page, in document order.
QStringList anchorsOf(const QTextBrowser &view) {
    // Walks the text fragments of each block, because a link's target is part of a fragment's
    // character format. A link split into several fragments, or a target used twice, gives one
    // entry, so the list's size is the number of different targets.
    QStringList out;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            if (!href.isEmpty() && !out.contains(href))
                out.append(href);
        }
    }
    return out;
}

} // namespace

// QtTest calls each `_data` slot first and then runs the slot of the same name once per row. The
// news tests start their own server or use the fixture's dead address, so they need no network
// beyond the loopback interface.
class FrameHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void windowBounds_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        // The rows give x, y, width and height. A window past the right or bottom edge is moved
        // back by the excess, then the left and top edges win if it still does not fit.
        const QRect fullHd(0, 0, 1920, 1080);
        // The bottom would be at 400 + 900 = 1300, so the top moves to 1080 - 900 = 180.
        QTest::newRow("900 high at 400 on 1080")
            << QRect(100, 400, 800, 900) << fullHd << QRect(100, 180, 800, 900);
        QTest::newRow("fits as it is")
            << QRect(100, 100, 800, 600) << fullHd << QRect(100, 100, 800, 600);
        // 480 + 600 = 1080 touches the edge without passing it, so nothing moves.
        QTest::newRow("bottom edge exactly on the screen's")
            << QRect(0, 480, 800, 600) << fullHd << QRect(0, 480, 800, 600);
        QTest::newRow("past the right edge")
            << QRect(1500, 100, 800, 600) << fullHd << QRect(1120, 100, 800, 600);
        // Both axes are corrected independently: 1920 - 800 = 1120 and 1080 - 600 = 480.
        QTest::newRow("past both edges")
            << QRect(1500, 700, 800, 600) << fullHd << QRect(1120, 480, 800, 600);
        // Aligning the bottom would give 1080 - 1200 = -120, which would hide the title bar; the
        // top edge limits it to 0.
        QTest::newRow("taller than the screen stays at its top")
            << QRect(0, 300, 800, 1200) << fullHd << QRect(0, 0, 800, 1200);
        // The limits are the screen's own edges, not zero: 2000 + 800 stays below 3840, so only
        // the top changes.
        QTest::newRow("second screen to the right")
            << QRect(2000, 400, 800, 900) << QRect(1920, 0, 1920, 1080)
            << QRect(2000, 180, 800, 900);
        QTest::newRow("left of the screen")
            << QRect(-700, 100, 800, 600) << fullHd << QRect(0, 100, 800, 600);
        QTest::newRow("above the screen")
            << QRect(100, -50, 800, 600) << fullHd << QRect(100, 0, 800, 600);
        QTest::newRow("above and left, on a monitor that is gone")
            << QRect(-1900, -900, 800, 600) << fullHd << QRect(0, 0, 800, 600);
        QTest::newRow("wider and taller than the screen keeps its corner on it")
            << QRect(-100, -100, 2500, 1500) << fullHd << QRect(0, 0, 2500, 1500);
        QTest::newRow("screen left of the primary, window further left")
            << QRect(-2500, 100, 800, 600) << QRect(-1920, 0, 1920, 1080)
            << QRect(-1920, 100, 800, 600);
        // This screen ends at 1080 + 1080 = 2160, so the top becomes 2160 - 600 = 1560.
        QTest::newRow("screen below the primary, window past its bottom")
            << QRect(100, 1900, 800, 600) << QRect(0, 1080, 1920, 1080)
            << QRect(100, 1560, 800, 600);
    }
    void windowBounds() {
        QFETCH(QRect, saved);
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        // The whole rectangle is compared, so a changed size fails as well: a window too large for
        // the screen keeps its size.
        QCOMPARE(fitWindowBounds(saved, screen), expected);
    }

    // The expected number is an index into the screen list of the test below: 0 the primary, 1 to
    // its right, 2 above it.
    void screenForBounds_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<int>("expected");
        QTest::newRow("on the primary") << QRect(100, 100, 800, 600) << 0;
        QTest::newRow("on the right screen") << QRect(2000, 100, 800, 600) << 1;
        // The window spans x 1600 to 2400: 320 pixels lie on the primary and 480 on the right
        // screen, so the larger share picks screen 1.
        QTest::newRow("mostly on the right screen") << QRect(1600, 100, 800, 600) << 1;
        // Here 620 pixels are on the primary and 180 on the right screen.
        QTest::newRow("mostly on the primary") << QRect(1300, 100, 800, 600) << 0;
        QTest::newRow("on the screen above") << QRect(100, -700, 800, 600) << 2;
        QTest::newRow("on a monitor that is gone: the primary") << QRect(-3000, 100, 800, 600) << 0;
    }
    void screenForBounds() {
        QFETCH(QRect, saved);
        QFETCH(int, expected);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080),
                                   QRect(0, -1080, 1920, 1080)};
        // The namespace is spelled out because this slot has the same name and would hide the free
        // function.
        QCOMPARE(vexlo::screenForBounds(saved, screens), expected);
        // With no screens there is no index to return, not even the primary's, so the result is
        // -1.
        QCOMPARE(vexlo::screenForBounds(saved, {}), -1);
    }

    void openableLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << u"http://example.org/a"_s << true;
        // QUrl turns the scheme into lower case when it parses, so a link in capitals is judged
        // like any other.
        QTest::newRow("https") << u"HTTPS://example.org/"_s << true;
        QTest::newRow("mailto") << u"mailto:someone@example.org"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
        QTest::newRow("ftp") << u"ftp://example.org/"_s << false;
        // A relative address has an empty scheme and is refused like an unknown one.
        QTest::newRow("no scheme") << u"relative/page"_s << false;
    }
    void openableLinks() {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QCOMPARE(NewsView::isOpenableLink(QUrl(url)), opens);
    }

    void supportAddressFromIni_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("expected");
        // A null string means that no file is written at all; an empty string would create an
        // empty file.
        QTest::newRow("no file") << QString() << QString::fromUtf16(kDefaultSupportAddress);
        QTest::newRow("key set") << u"[Server]\nsupport=help@example.org\n"_s
                                 << u"help@example.org"_s;
        QTest::newRow("empty key")
            << u"[Server]\nsupport=\n"_s << QString::fromUtf16(kDefaultSupportAddress);
    }
    void supportAddressFromIni() {
        QFETCH(QString, ini);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        if (!ini.isNull()) {
            QFile f(dir.filePath(u"zx.ini"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini.toUtf8());
        }
        // Two folders are passed, and the file, if there is one, lies in the first. The second is
        // never created, so a missing folder must be tolerated.
        const QString address = readSupportAddress({dir.path(), dir.path() + u"/user"_s});
        QCOMPARE(address, expected);
        const QUrl url = supportMailUrl(address);
        QCOMPARE(url.scheme(), u"mailto"_s);
        // In a mailto URL the address is the path, so this shows that it went in unchanged.
        QCOMPARE(url.path(), expected);
    }

    void newsPageLoadsWithoutBlockingAndOpensOnlySafeLinks() {
        OneAnswerServer server(u"<html><body><p>Свежие новости</p>"
                               u"<a href=\"file:///etc/passwd\">f</a></body></html>"_s.toUtf8());
        // Port 0 lets the system choose a free port. The server must listen before its port is put
        // into the URL below.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        test::DataModuleFixture f;
        TDM::Options o = f.options();
        o.serverUrlOverride = u"http://127.0.0.1:"_s + QString::number(server.serverPort());
        TDM dm(std::move(o));
        NewsView view(dm);
        QList<QUrl> opened;
        // Takes the place of the real opener, so that the test records links instead of starting a
        // browser.
        view.setLinkOpener([&opened](const QUrl &url) { opened.append(url); });
        QSignalSpy loaded(&view, &NewsView::newsLoaded);
        view.loadNews();
        // The server answers on this thread's event loop: the fetch cannot have waited for
        // it here, so the page arrives only while events run.
        QVERIFY(view.isLoading());
        QVERIFY(loaded.wait(10000));
        // The signal's first argument tells whether the page was fetched.
        QCOMPARE(loaded.first().first().toBool(), true);
        QVERIFY(view.toPlainText().contains(u"Свежие новости"_s));
        QVERIFY(server.request().startsWith("GET /news.php "));

        // The signals are emitted by hand, as a click would do. Only the second link may reach the
        // opener, so the list below holds one entry.
        emit view.anchorClicked(QUrl(u"file:///etc/passwd"_s));
        emit view.anchorClicked(QUrl(u"https://example.org/x"_s));
        QCOMPARE(opened, QList<QUrl>{QUrl(u"https://example.org/x"_s)});
    }

    void newsPageFailureIsShownAsText() {
        test::DataModuleFixture f;
        NewsView view(*f.dm);
        QSignalSpy loaded(&view, &NewsView::newsLoaded);
        view.loadNews();
        // The fixture's server address has no listener, so the fetch fails without any server
        // being set up here.
        QVERIFY(loaded.wait(30000));
        QCOMPARE(loaded.first().first().toBool(), false);
        // The library's reason is quoted inside our own sentence, whatever it says.
        // Below it, the link that fetches the page again.
        static const QRegularExpression sentence(
            u"^Не удалось загрузить новости с сервера обновлений\\. Сетевая библиотека "
            u"сообщила причину: «[^»]+»\\. Проверьте подключение к интернету и настройки "
            u"прокси-сервера\\.\n+Загрузить новости ещё раз$"_s);
        QVERIFY2(sentence.match(view.toPlainText()).hasMatch(), qPrintable(view.toPlainText()));
        QCOMPARE(anchorsOf(view), QStringList{NewsView::reloadLink().toString()});
    }

    void failedNewsCanBeFetchedAgain() {
        // The first request is dropped without an answer, the next ones are answered.
        OneAnswerServer server(u"<p>Свежие новости</p>"_s.toUtf8(), 1);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        test::DataModuleFixture f;
        TDM::Options o = f.options();
        o.serverUrlOverride = u"http://127.0.0.1:"_s + QString::number(server.serverPort());
        TDM dm(std::move(o));
        NewsView view(dm);
        QSignalSpy loaded(&view, &NewsView::newsLoaded);
        view.loadNews();
        QVERIFY(loaded.wait(10000));
        // Taking the entry out leaves the spy empty, so the next check reads the result of the
        // second fetch and not this one.
        QCOMPARE(loaded.takeFirst().first().toBool(), false);
        const QStringList anchors = anchorsOf(view);
        QCOMPARE(anchors.size(), 1);

        // The failure page's link: the page is fetched again and shown.
        emit view.anchorClicked(QUrl(anchors.first()));
        QVERIFY(view.isLoading());
        // The loading text replaces the failure text at once, before any answer has arrived.
        QCOMPARE(view.toPlainText(), u"Загрузка новостей ..."_s);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.takeFirst().first().toBool(), true);
        QVERIFY(view.toPlainText().contains(u"Свежие новости"_s));

        // F5 fetches it again at any time.
        QTest::keyClick(&view, Qt::Key_F5);
        QVERIFY(view.isLoading());
        QVERIFY(loaded.wait(10000));
        // One dropped, one from the link and one from F5. The exact number also shows that no
        // fetch was repeated unasked.
        QCOMPARE(server.connections(), 3);
    }

    void newsFailureTextQuotesTheReason() {
        // The function returns the sentence alone; the link for trying again is added by the page
        // and is not part of this text.
        QCOMPARE(NewsView::failureText(u"Couldn't connect to server"_s),
                 u"Не удалось загрузить новости с сервера обновлений. Сетевая библиотека "
                 u"сообщила причину: «Couldn't connect to server». Проверьте подключение к "
                 u"интернету и настройки прокси-сервера."_s);
        // A reason that looks like a placeholder is shown as it is.
        QVERIFY(NewsView::failureText(u"%1 %2"_s).contains(u"«%1 %2»"_s));
    }

    void onlyTheNewestFetchIsShown() {
        OneAnswerServer server("<p>page</p>");
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        test::DataModuleFixture f;
        TDM::Options o = f.options();
        o.serverUrlOverride = u"http://127.0.0.1:"_s + QString::number(server.serverPort());
        TDM dm(std::move(o));
        NewsView view(dm);
        QSignalSpy loaded(&view, &NewsView::newsLoaded);
        view.loadNews();
        // The second call is made while the first fetch is still open and takes its place.
        view.loadNews();
        QVERIFY(loaded.wait(10000));
        // Gives a late result of the first fetch time to be reported; without the pause the count
        // below could be 1 merely because it was read too early.
        QTest::qWait(300);
        QCOMPARE(loaded.count(), 1);
        QVERIFY(!view.isLoading());
    }

    // Last in this file: the translation stays installed in the test application afterwards.
    void qtStandardButtonsSpeakRussian() {
        const QString file =
            QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(u"qtbase_ru.qm"_s);
        if (!QFile::exists(file))
            QSKIP(qPrintable(u"Qt's Russian translation is not installed ("_s + file +
                             u"); install qt6-translations-l10n"_s));
        {
            // Shows that the text is English beforehand, so the Russian texts below come from the
            // call under test.
            QMessageBox before(QMessageBox::Question, u"t"_s, u"q"_s,
                               QMessageBox::Ok | QMessageBox::Cancel);
            QCOMPARE(before.button(QMessageBox::Cancel)->text(), u"Cancel"_s);
        }
        QVERIFY(installQtRussianTranslation());
        // A new box is made after the installation, so its buttons take their texts with the
        // translation in place.
        QMessageBox box(QMessageBox::Question, u"t"_s, u"q"_s,
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), u"Отмена"_s);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), u"&Да"_s); // with its keyboard accelerator
        QCOMPARE(box.button(QMessageBox::No)->text(), u"&Нет"_s);
    }
};

// Creates the application object and runs the slots in the order they are declared. The moc file
// is included below because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(FrameHelpersTest)
#include "frame_helpers_test.moc"
