/*
 * Gives the unit tests their child process, event loop, socket and database file helpers. The
 * process helpers fork, or drive a QProcess passed in, and hand back text or a flag. The port
 * helpers use short-lived loopback sockets, and the database helpers open a fresh connection per
 * call or read the file's header bytes directly. The functions share no state, so nothing carries
 * over between calls except what the caller's own QProcess or file holds.
 */
#include "test_support.h"

#include "db/sqlite_connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace vexlo::test {

// QTemporaryDir creates its folder for the owner alone. This widens it to 0755: others may list
// and enter it, while write access stays with the owner.
TempFolder::TempFolder() {
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
}

// The result travels as UTF-8 through a pipe. Test assertions made inside `body` are recorded in
// the child's copy of memory and cannot fail the parent's test, so whatever matters has to be in
// the returned text.
QString runUnprivileged(const std::function<QString()> &body) {
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("<pipe failed>");
    const pid_t pid = fork();
    if (pid < 0) {
        // Without a child, waitpid(-1) below would reap any child of this process instead.
        close(fds[0]);
        close(fds[1]);
        return QStringLiteral("<fork failed>");
    }
    // The child leaves through _exit on each path, so it neither returns into the test runner nor
    // runs the exit handlers and stream flushes inherited from the parent.
    if (pid == 0) {
        close(fds[0]);
        if (geteuid() == 0) {
            constexpr gid_t kNogroup = 65534;
            constexpr uid_t kNobody = 65534;
            // The groups go first: once setuid has given up root, the process may no longer change
            // them.
            if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0)
                _exit(3);
        }
        const QByteArray out = body().toUtf8();
        qsizetype written = 0;
        // A pipe may take only part of a long text per write, so the loop continues from the first
        // unsent byte.
        while (written < out.size()) {
            const ssize_t n =
                write(fds[1], out.constData() + written, size_t(out.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        close(fds[1]);
        _exit(0);
    }
    // While the parent holds this write end open, read() below would not see the end of the data.
    close(fds[1]);
    QByteArray received;
    char buf[4096];
    ssize_t n;
    // Reading comes before waitpid: a child with more output than the pipe holds would block in
    // write while the parent waited for it.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        received.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("<child failed>");
    return QString::fromUtf8(received);
}

bool signalRunningChild(QProcess &process, int signal) {
    if (process.state() != QProcess::Running)
        return false;
    const qint64 pid = process.processId();
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), signal) == 0;
}

QByteArray startAndReadUntil(QProcess &process, const QString &program, const QStringList &args,
                             QByteArrayView marker) {
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    QByteArray output;
    if (!process.waitForStarted())
        return output;
    // The wait is cut into 100 ms slices so that a program which ends without printing the marker
    // also ends the loop.
    while (!output.contains(marker) && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        output += process.readAll();
    }
    return output;
}

// `done` is tested before the clock, so a condition that already holds returns true without
// processing events, even with a timeout of 0.
bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Outside a running event loop processEvents leaves deleteLater() objects alone, so their
        // deletion is requested explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads back the number. The
    // socket never listens, and is closed before the return.
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

bool portAccepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// Opened for writing: a file left by a killed process may hold a hot journal, and only a
// connection that may write can roll it back before the first read.
qint64 queryInt(const QString &dbFile, const QString &sql) {
    SqliteConnection db(dbFile);
    db.open(SqliteConnection::Access::ReadWrite, SqliteConnection::Threading::SingleThread);
    Statement st = db.prepare(sql);
    // A query without rows gives 0, the same as a stored 0.
    return st.step() ? st.columnInt64(0) : 0;
}

QString queryText(const QString &dbFile, const QString &sql) {
    SqliteConnection db(dbFile);
    db.open(SqliteConnection::Access::ReadWrite, SqliteConnection::Threading::SingleThread);
    Statement st = db.prepare(sql);
    return st.step() ? st.columnText(0) : QString();
}

// Reads the file without SQLite, so no connection is opened. A missing file or one shorter than 28
// bytes gives 0.
quint32 fileChangeCounter(const QString &dbFile) {
    QFile f(dbFile);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = f.read(28);
    if (header.size() < 28)
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(header.constData()) + 24;
    // The counter is big-endian: bytes 00 00 01 02 give 258.
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

} // namespace vexlo::test
