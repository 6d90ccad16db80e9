#pragma once
// One running program per account. The first instance listens on a local socket whose name
// carries the account identifier; a later instance that reaches it is the second one: it tells
// its user, then asks the first to come to the front, and ends.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace vexlo::platform {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` is the socket's name ("Morvane_Vexlo_" + the account identifier), or a full path.
    explicit SingleInstance(QString name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance (it listens from now on); false when a
    // running instance answers under the name. A socket left behind by an instance that
    // crashed is removed and taken over. When listening fails for another reason the process
    // counts as the first one: a broken lock must not keep the program from starting.
    bool claim();
    bool isPrimary() const { return m_primary; }
    // Whether the socket is really served (false when claim() could not listen).
    bool isListening() const;

    // Second instance: asks the first one to restore itself and come to the front, over the
    // connection claim() made. Returns whether the request was delivered.
    bool wakeRunning();

    const QString &name() const { return m_name; }

signals:
    // First instance: a second one asked us to come to the front.
    void wakeUpRequested();

private:
    void acceptConnections();

    QString m_name;
    bool m_primary = false;
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_peer = nullptr; // second instance: the connection to the first
};

} // namespace vexlo::platform
