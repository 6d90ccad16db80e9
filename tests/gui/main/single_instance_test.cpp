// One instance per account: the second start is refused and wakes the first; a socket left
// by a crashed instance does not block the next start.

#include "single_instance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace Qt::StringLiterals;
using vexlo::platform::SingleInstance;

class SingleInstanceTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // A socket path of its own for every case, so cases and parallel runs never meet.
    QString socketName(const QString &account) {
        return m_dir.filePath(u"Morvane_Vexlo_"_s + account + u"_"_s + QString::number(++m_serial));
    }
    int m_serial = 0;

private slots:
    void secondInstanceIsRefusedAndWakesTheFirst() {
        const QString name = socketName(u"0"_s);
        SingleInstance first(name);
        QVERIFY(first.claim());
        QVERIFY(first.isPrimary());
        QVERIFY(first.isListening());
        QSignalSpy woken(&first, &SingleInstance::wakeUpRequested);

        SingleInstance second(name);
        QVERIFY(!second.claim());
        QVERIFY(!second.isPrimary());
        QVERIFY(!second.isListening());
        // While the second one's message box is up nothing reaches the first.
        QTest::qWait(50);
        QCOMPARE(woken.count(), 0);
        QVERIFY(second.wakeRunning());
        QVERIFY(woken.wait(3000));
        QCOMPARE(woken.count(), 1);
        // The first instance keeps its claim after the wake-up.
        SingleInstance third(name);
        QVERIFY(!third.claim());
    }

    void otherAccountsRunSideBySide() {
        SingleInstance five(socketName(u"5"_s));
        SingleInstance seven(socketName(u"7"_s));
        QVERIFY(five.claim());
        QVERIFY(seven.claim());
        QVERIFY(five.isListening());
        QVERIFY(seven.isListening());
    }

    void staleSocketDoesNotBlockTheNextStart() {
        const QString name = socketName(u"0"_s);
        // What a crashed instance leaves: a socket file that nobody accepts on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        QVERIFY(size_t(path.size()) < sizeof(addr.sun_path));
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
        ::close(fd);
        QVERIFY(QFile::exists(name));
        {
            // Plain listening fails on the leftover file: the case the claim has to handle.
            QLocalServer plain;
            QVERIFY(!plain.listen(name));
        }

        SingleInstance next(name);
        QVERIFY(next.claim());
        QVERIFY(next.isListening());
        QSignalSpy woken(&next, &SingleInstance::wakeUpRequested);
        SingleInstance second(name);
        QVERIFY(!second.claim());
        QVERIFY(second.wakeRunning());
        QVERIFY(woken.wait(3000));
    }

    void endedInstanceLeavesTheNameFree() {
        const QString name = socketName(u"0"_s);
        {
            SingleInstance first(name);
            QVERIFY(first.claim());
        }
        SingleInstance next(name);
        QVERIFY(next.claim());
        QVERIFY(next.isListening());
    }

    void wakeWithoutARunningInstanceFails() {
        SingleInstance lone(socketName(u"0"_s));
        QVERIFY(lone.claim());
        QVERIFY(!lone.wakeRunning());
    }

    void strayTextDoesNotWakeTheFirst() {
        const QString name = socketName(u"0"_s);
        SingleInstance first(name);
        QVERIFY(first.claim());
        QSignalSpy woken(&first, &SingleInstance::wakeUpRequested);
        QLocalSocket stray;
        stray.connectToServer(name);
        QVERIFY(stray.waitForConnected(2000));
        stray.write("hello\n");
        QVERIFY(stray.waitForBytesWritten(2000));
        stray.disconnectFromServer();
        QTest::qWait(200);
        QCOMPARE(woken.count(), 0);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
