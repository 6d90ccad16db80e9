#pragma once
// One running program per account. The first instance listens on a local socket whose name
// carries the account identifier; a later instance that reaches it is the second one: it tells
// its user, then asks the first to come to the front, and ends.
//
// The socket and its lock file live in a folder only this user can enter, so another local
// user can neither take the name first (and keep our program from starting) nor wake us.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace vexlo::platform {

// The folder for this user's sockets: `xdgRuntimeDir` when it is a real folder (not a link)
// owned by `uid` with mode 0700; else `<fallbackParent>/morvane-vexlo-<uid>`, created with mode
// 0700 when missing. A candidate owned by someone else or open to others is left alone and the
// next one (`...-<uid>-1`, `-2`, ...) is tried, in an order every instance repeats, so two
// starts of the same user still meet in one folder. Empty when nothing usable could be had.
QString privateRuntimeFolder(const QString &xdgRuntimeDir, const QString &fallbackParent, uint uid);
// The same for this process: XDG_RUNTIME_DIR, the temporary folder and the effective user.
QString privateRuntimeFolder();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` is the socket's name ("Morvane_Vexlo_" + the account identifier), placed in
    // privateRuntimeFolder(), or a full path, used as it is.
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
    // The socket's full path; its lock file is this path with ".lock" added.
    const QString &socketPath() const { return m_path; }

signals:
    // First instance: a second one asked us to come to the front.
    void wakeUpRequested();

private:
    void acceptConnections();

    QString m_name;
    QString m_path;
    bool m_primary = false;
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_peer = nullptr; // second instance: the connection to the first
};

} // namespace vexlo::platform
