#include "single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace vexlo::platform {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 2000;
const QByteArray kWakeMessage = QByteArrayLiteral("wake\n");

// The lock that keeps two instances starting at the same moment from both deciding they are
// the first: checking for a live socket and starting to listen happen under it.
QString claimLockPath(const QString &name) {
    if (QDir::isAbsolutePath(name))
        return name + QStringLiteral(".lock");
    return QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock"));
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent), m_name(std::move(name)) {}

SingleInstance::~SingleInstance() {
    if (m_peer)
        m_peer->abort();
}

bool SingleInstance::claim() {
    QLockFile claimLock(claimLockPath(m_name));
    claimLock.setStaleLockTime(10'000);
    // A lock that cannot be had within a few seconds does not stop the start.
    const bool locked = claimLock.tryLock(3000);

    auto *peer = new QLocalSocket(this);
    peer->connectToServer(m_name);
    if (peer->waitForConnected(kConnectTimeoutMs)) {
        m_peer = peer;
        m_primary = false;
        return false;
    }
    delete peer;

    // Nobody answers: whatever socket file is there was left by an instance that ended
    // without closing it.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(m_name)) {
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
