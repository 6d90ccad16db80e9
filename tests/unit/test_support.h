#pragma once
// Helpers shared by the unit tests: temporary folders, raw SQL on a file, and running a piece
// of a test as an unprivileged user (root may write any file, so read-only cases need one).

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

namespace vexlo::test {

// A temporary folder that others may enter, so an unprivileged child can use it.
class TempFolder {
public:
    TempFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Runs `body` in a child process under an unprivileged user id when this process runs as
// root, and in a child under the same user otherwise. `body` returns a text that the parent
// receives; a crash or exit in the child yields an empty optional-like "<child failed>".
QString runUnprivileged(const std::function<QString()> &body);

// Sends `signal` to the child that `process` runs, and only while it runs with a positive
// process id; returns whether the signal was sent. A QProcess that never started or has
// ended reports id 0, and kill() with 0 reaches this whole process group (the test runner and
// whatever started it); -1 reaches every process the user may signal.
bool signalRunningChild(QProcess &process, int signal);

// Starts `program` with `args`, its output and errors merged, and reads what it prints until
// `marker` appears or the program ends; returns what it printed. Whether it still runs is the
// caller's to see (process.state()).
QByteArray startAndReadUntil(QProcess &process, const QString &program, const QStringList &args,
                             QByteArrayView marker);

// Processes events until `done` holds or `timeoutMs` pass; returns whether it held.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// A port on 127.0.0.1 that nothing listens on.
int closedPort();
// Whether something accepts connections on 127.0.0.1:port.
bool portAccepts(int port);

// The first integer of a query on a file, through a connection of its own.
qint64 queryInt(const QString &dbFile, const QString &sql);
QString queryText(const QString &dbFile, const QString &sql);
// SQLite's file change counter (header bytes 24-27): it moves with every write transaction.
quint32 fileChangeCounter(const QString &dbFile);

} // namespace vexlo::test

// Readable QString values in assertion failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
