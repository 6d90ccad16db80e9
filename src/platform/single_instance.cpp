#include "single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vexlo::platform {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 2000;
const QByteArray kWakeMessage = QByteArrayLiteral("wake\n");

// Candidates in the shared temporary folder tried after the first one was found taken.
constexpr int kFallbackAttempts = 8;

// A folder (not a link to one) owned by `uid` that nobody else may enter or list.
bool isPrivateFolder(const QString &path, uint uid) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 0777) == 0700;
}

// Makes `path` a private folder when nothing is there yet. An existing entry is never
// changed: whoever made it may already hold it open.
bool createPrivateFolder(const QString &path, uint uid) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0)
        return false;
    // The umask may have taken bits away; the folder is ours, so set the mode outright.
    ::chmod(native.constData(), 0700);
    return isPrivateFolder(path, uid);
}

// When every shared candidate is taken: a folder with a random name. Only this process
// will find it, so the start goes on as the first instance rather than not at all.
QString uniquePrivateFolder(uint uid) {
    QByteArray pattern = QFile::encodeName(
        QDir(QDir::tempPath()).filePath(QStringLiteral("morvane-vexlo-%1-XXXXXX").arg(uid)));
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

// The socket's full path: a plain name goes into the user's private folder.
QString socketPathFor(const QString &name) {
    if (QDir::isAbsolutePath(name))
        return name;
    QString folder = privateRuntimeFolder();
    if (folder.isEmpty())
        folder = uniquePrivateFolder(uint(::geteuid()));
    if (folder.isEmpty())
        folder = QDir::tempPath(); // the claim still works; the name is merely guessable
    return QDir(folder).filePath(name);
}

// The lock that keeps two instances starting at the same moment from both deciding they are
// the first: checking for a live socket and starting to listen happen under it.
QString claimLockPath(const QString &socketPath) {
    return socketPath + QStringLiteral(".lock");
}

} // namespace

QString privateRuntimeFolder(const QString &xdgRuntimeDir, const QString &fallbackParent,
                             uint uid) {
    if (!xdgRuntimeDir.isEmpty() && QDir::isAbsolutePath(xdgRuntimeDir) &&
        isPrivateFolder(xdgRuntimeDir, uid))
        return QDir::cleanPath(xdgRuntimeDir);
    const QString base = QDir(fallbackParent).filePath(QStringLiteral("morvane-vexlo-%1").arg(uid));
    for (int attempt = 0; attempt <= kFallbackAttempts; ++attempt) {
        const QString candidate =
            attempt == 0 ? base : base + QLatin1Char('-') + QString::number(attempt);
        if (isPrivateFolder(candidate, uid) || createPrivateFolder(candidate, uid))
            return candidate;
    }
    return {};
}

QString privateRuntimeFolder() {
    return privateRuntimeFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(),
                                uint(::geteuid()));
}

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_path(socketPathFor(m_name)) {}

SingleInstance::~SingleInstance() {
    if (m_peer)
        m_peer->abort();
}

bool SingleInstance::claim() {
    QLockFile claimLock(claimLockPath(m_path));
    claimLock.setStaleLockTime(10'000);
    // A lock that cannot be had within a few seconds does not stop the start.
    const bool locked = claimLock.tryLock(3000);

    auto *peer = new QLocalSocket(this);
    peer->connectToServer(m_path);
    if (peer->waitForConnected(kConnectTimeoutMs)) {
        m_peer = peer;
        m_primary = false;
        return false;
    }
    delete peer;

    // Nobody answers: whatever socket file is there was left by an instance that ended
    // without closing it.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(m_path)) {
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    } else {
        delete m_server;
        m_server = nullptr;
    }
    if (locked)
        claimLock.unlock();
    m_primary = true;
    return true;
}

bool SingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

bool SingleInstance::wakeRunning() {
    if (!m_peer || m_peer->state() != QLocalSocket::ConnectedState)
        return false;
    m_peer->write(kWakeMessage);
    const bool sent = m_peer->waitForBytesWritten(kWriteTimeoutMs);
    m_peer->disconnectFromServer();
    if (m_peer->state() != QLocalSocket::UnconnectedState)
        m_peer->waitForDisconnected(kWriteTimeoutMs);
    m_peer->deleteLater();
    m_peer = nullptr;
    return sent;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A second instance holds its connection open while its message box is up and
            // writes one line afterwards; anything else on the socket is ignored.
            while (socket->canReadLine()) {
                if (socket->readLine() == kWakeMessage)
                    emit wakeUpRequested();
            }
            if (socket->bytesAvailable() > 1024)
                socket->abort();
        });
    }
}

} // namespace vexlo::platform
