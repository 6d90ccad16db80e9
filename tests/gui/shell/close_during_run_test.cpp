// Closing the main window while an update run works: the user is asked whether to stop the
// run; "Нет" keeps everything as it was, "Да" asks the run to stop and the window closes once
// the run has ended, without the user interface waiting in between.

#include "main_test_support.h"

#include "db/parameters.h"
#include "shell/main_window.h"
#include "shell/update_panel.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::DataModuleFixture;

namespace {

// An update server that never answers the run's first request (the client version check), so
// a run stays in its first step until it is stopped; every other request (the update check,
// the rates) gets an empty answer at once.
class StallingServer : public QTcpServer {
public:
    StallingServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    QByteArray &request = m_requests[s];
                    request += s->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    if (request.contains("check_client_ver")) {
                        ++stalled;
                        return; // held open, never answered
                    }
                    s->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return u"http://127.0.0.1:"_s + QString::number(serverPort()); }
    int stalled = 0;

private:
    QHash<QTcpSocket *, QByteArray> m_requests;
};

// A data module whose update server is `server`.
std::unique_ptr<TDM> dataModuleFor(DataModuleFixture &f, const StallingServer &server) {
    TDM::Options o = f.options();
    o.serverUrlOverride = server.url();
    return std::make_unique<TDM>(std::move(o));
}

const QString kQuestion =
    u"Идет обновление базы данных. Остановить обновление и закрыть программу?"_s;

} // namespace

class CloseDuringRunTest : public QObject {
    Q_OBJECT
private slots:
    void answeringNoKeepsTheWindowAndTheRun() {
        StallingServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        DataModuleFixture f;
        auto dm = dataModuleFor(f, server);
        TVexloFormMain w(*dm);
        w.show();
        QVERIFY(dm->UpdateDB2(true, true, true, true));
        QTRY_COMPARE_WITH_TIMEOUT(server.stalled, 1, 10000);

        QObject owner;
        QString text;
        bool seen = false;
        test::answerNextMessageBox(&owner, QMessageBox::No, &text, &seen);
        QVERIFY(!w.close());
        QVERIFY(seen);
        QCOMPARE(text, kQuestion);
        QVERIFY(w.isVisible());
        QVERIFY(!w.closingAfterRun());
        // The run goes on: a moment later it still works.
        QTest::qWait(300);
        QVERIFY(dm->updateRunActive());
        QVERIFY(w.isVisible());

        // Ended here, so the data module does not wait for the stalled request.
        QSignalSpy ended(dm.get(), &TDM::updateRunEnded);
        QVERIFY(dm->stopUpdateRun());
        QVERIFY(ended.wait(30000));
        QVERIFY(w.isVisible());
    }

    void answeringYesStopsTheRunAndThenCloses() {
        StallingServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        DataModuleFixture f;
        auto dm = dataModuleFor(f, server);
        TVexloFormMain w(*dm);
        w.show();
        QVERIFY(dm->UpdateDB2(true, true, true, true));
        QTRY_COMPARE_WITH_TIMEOUT(server.stalled, 1, 10000);

        QObject owner;
        QString text;
        test::answerNextMessageBox(&owner, QMessageBox::Yes, &text);
        QSignalSpy deferred(&w, &TVexloFormMain::closeDeferredForRun);
        QSignalSpy ended(dm.get(), &TDM::updateRunEnded);
        // The close is deferred: the event loop runs on while the run stops.
        QVERIFY(!w.close());
        QCOMPARE(text, kQuestion);
        QCOMPARE(deferred.count(), 1);
        QVERIFY(w.closingAfterRun());
        QVERIFY(w.isVisible());
        QVERIFY(w.updatePanel()->statusLines().contains(u"Остановка обновления ..."_s));

        // Closing again meanwhile asks nothing more.
        bool askedAgain = false;
        test::answerNextMessageBox(&owner, QMessageBox::Yes, nullptr, &askedAgain);
        QVERIFY(!w.close());
        QVERIFY(!askedAgain);

        QVERIFY(ended.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
        QVERIFY(!dm->updateRunActive());
        const QStringList lines = w.updatePanel()->statusLines();
        QVERIFY2(lines.contains(u"Обновление остановлено по просьбе пользователя"_s),
                 qPrintable(lines.join(u'|')));
        // Nothing was received, so nothing was applied.
        QCOMPARE(dm->GetIntParamByID(Param::CatalogPackageNo, -1), -1);
    }

    void closingWithoutARunAsksNothing() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        w.show();
        QObject owner;
        bool asked = false;
        test::answerNextMessageBox(&owner, QMessageBox::No, nullptr, &asked);
        QVERIFY(w.close());
        QVERIFY(!asked);
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(CloseDuringRunTest)
#include "close_during_run_test.moc"
