// One instance per account: the second start is refused and wakes the first; a socket left
// by a crashed instance does not block the next start. The socket lives in a folder only its
// user can enter, so a name taken by someone else elsewhere neither blocks nor wakes us.

#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace Qt::StringLiterals;
using vexlo::platform::SingleInstance;

namespace {

// The entry's permission bits, or -1 when there is nothing (or only a link) at `path`.
int modeOf(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return -1;
    return int(st.st_mode & 0777);
}

bool makeFolder(const QString &path, int mode) {
    const QByteArray native = QFile::encodeName(path);
    return ::mkdir(native.constData(), 0700) == 0 && ::chmod(native.constData(), mode_t(mode)) == 0;
}

// Sets XDG_RUNTIME_DIR for one case and puts the old value back afterwards.
class RuntimeDirOverride {
public:
    explicit RuntimeDirOverride(const QString &value)
        : m_had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")), m_old(qgetenv("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(value));
    }
    ~RuntimeDirOverride() {
        if (m_had)
            qputenv("XDG_RUNTIME_DIR", m_old);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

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

    // Which folder is chosen. Every row works in a fresh folder `root` holding "xdg" (prepared
    // per row) and "tmp", the shared temporary folder.
    void runtimeFolderIsPrivate_data() {
        QTest::addColumn<QString>("xdgSetup");
        QTest::addColumn<QString>("fallbackSetup");
        QTest::addColumn<QString>("expected"); // relative to root, "tmp/u" stands for
                                               // tmp/morvane-vexlo-<uid>
        // xdg setups: "private", "open" (0755), "group" (0750), "foreign" (0700 of another
        // user), "link" (a link to a private folder), "unset", "relative".
        // fallback setups: "" (nothing there), "open", "foreign", "file" (a plain file).
        QTest::newRow("private runtime folder") << u"private"_s << u""_s << u"xdg"_s;
        QTest::newRow("runtime folder open to all") << u"open"_s << u""_s << u"tmp/u"_s;
        QTest::newRow("runtime folder open to the group") << u"group"_s << u""_s << u"tmp/u"_s;
        QTest::newRow("runtime folder of another user") << u"foreign"_s << u""_s << u"tmp/u"_s;
        QTest::newRow("runtime folder is a link") << u"link"_s << u""_s << u"tmp/u"_s;
        QTest::newRow("no runtime folder") << u"unset"_s << u""_s << u"tmp/u"_s;
        QTest::newRow("relative runtime folder") << u"relative"_s << u""_s << u"tmp/u"_s;
        QTest::newRow("fallback open to all") << u"unset"_s << u"open"_s << u"tmp/u-1"_s;
        QTest::newRow("fallback of another user") << u"unset"_s << u"foreign"_s << u"tmp/u-1"_s;
        QTest::newRow("fallback name is a file") << u"open"_s << u"file"_s << u"tmp/u-1"_s;
    }

    void runtimeFolderIsPrivate() {
        QFETCH(QString, xdgSetup);
        QFETCH(QString, fallbackSetup);
        QFETCH(QString, expected);
        const uint uid = uint(::geteuid());
        if ((xdgSetup == u"foreign" || fallbackSetup == u"foreign") && uid != 0)
            QSKIP("giving a folder to another user needs root; the owner check is not run");

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString xdg = root.filePath(u"xdg"_s);
        const QString tmp = root.filePath(u"tmp"_s);
        QVERIFY(QDir().mkpath(tmp));
        const QString fallback = tmp + u"/morvane-vexlo-"_s + QString::number(uid);

        QString xdgValue = xdg;
        if (xdgSetup == u"private") {
            QVERIFY(makeFolder(xdg, 0700));
        } else if (xdgSetup == u"open") {
            QVERIFY(makeFolder(xdg, 0755));
        } else if (xdgSetup == u"group") {
            QVERIFY(makeFolder(xdg, 0750));
        } else if (xdgSetup == u"foreign") {
            QVERIFY(makeFolder(xdg, 0700));
            QCOMPARE(::chown(QFile::encodeName(xdg).constData(), 65534, 65534), 0);
        } else if (xdgSetup == u"link") {
            QVERIFY(makeFolder(root.filePath(u"real"_s), 0700));
            QVERIFY(QFile::link(root.filePath(u"real"_s), xdg));
        } else if (xdgSetup == u"unset") {
            xdgValue.clear();
        } else if (xdgSetup == u"relative") {
            xdgValue = u"xdg"_s;
        }

        if (fallbackSetup == u"open") {
            QVERIFY(makeFolder(fallback, 0755));
        } else if (fallbackSetup == u"foreign") {
            QVERIFY(makeFolder(fallback, 0700));
            QCOMPARE(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
        } else if (fallbackSetup == u"file") {
            QFile file(fallback);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        const QString chosen = vexlo::platform::privateRuntimeFolder(xdgValue, tmp, uid);
        QString want = root.filePath(expected);
        want.replace(u"tmp/u"_s, u"tmp/morvane-vexlo-"_s + QString::number(uid));
        QCOMPARE(chosen, want);
        // Whatever was chosen is a folder of ours that nobody else may enter.
        QCOMPARE(modeOf(chosen), 0700);
        QCOMPARE(QFileInfo(chosen).ownerId(), uid);
        // A folder that was refused keeps the permissions it had.
        if (fallbackSetup == u"open")
            QCOMPARE(modeOf(fallback), 0755);
        if (xdgSetup == u"open")
            QCOMPARE(modeOf(xdg), 0755);
    }

    void socketLivesInTheRuntimeFolder() {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
        RuntimeDirOverride env(runtime.path());
        const QString name = u"Morvane_Vexlo_"_s + QString::number(4200 + ++m_serial);

        // Someone else got to the shared temporary folder first and waits there under our
        // name. That socket neither blocks our start nor hears our wake-ups.
        QLocalServer squatter;
        QLocalServer::removeServer(name);
        QVERIFY(squatter.listen(name));
        QVERIFY(squatter.fullServerName().startsWith(QDir::tempPath()));

        SingleInstance first(name);
        QCOMPARE(first.socketPath(), runtime.path() + u"/"_s + name);
        QVERIFY(first.claim());
        QVERIFY(first.isListening());
        QVERIFY(QFileInfo(first.socketPath()).exists());
        QSignalSpy woken(&first, &SingleInstance::wakeUpRequested);

        SingleInstance second(name);
        QCOMPARE(second.socketPath(), first.socketPath());
        QVERIFY(!second.claim());
        QVERIFY(second.wakeRunning());
        QVERIFY(woken.wait(3000));
        QVERIFY(!squatter.hasPendingConnections());
        QVERIFY(!squatter.waitForNewConnection(100));
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
