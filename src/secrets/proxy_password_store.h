#pragma once
// Where the proxy password is kept: in the system keyring when one answers, in setting 1004
// otherwise. The password is never logged, and while the keyring takes it setting 1004 stays
// empty. Everything here runs on the user-interface thread.

#include <QHash>
#include <QString>

namespace vexlo {

class TDM;

// A store of secrets outside the database, addressed by a key.
class SecretKeyring {
public:
    enum class Result { Ok, NotFound, Failed };
    virtual ~SecretKeyring() = default;
    virtual Result readSecret(const QString &key, QString &secret) = 0;
    virtual Result writeSecret(const QString &key, const QString &secret) = 0;
    virtual Result deleteSecret(const QString &key) = 0;
};

// The system keyring through QtKeychain; each call waits at most `timeoutMs` for the
// answer, with user input held back meanwhile. What was read or written is remembered, and
// after a failed read later reads fail at once, so an absent keyring costs one wait rather
// than one per request; a write always tries again. Without QtKeychain in the build every
// call fails at once.
class SystemKeyring : public SecretKeyring {
public:
    static constexpr int kDefaultTimeoutMs = 5000;
    static constexpr const char16_t *kService = u"Morvane Vexlo";

    explicit SystemKeyring(int timeoutMs = kDefaultTimeoutMs) : m_timeoutMs(timeoutMs) {}
    // Whether the build can talk to a keyring at all.
    static bool available();

    Result readSecret(const QString &key, QString &secret) override;
    Result writeSecret(const QString &key, const QString &secret) override;
    Result deleteSecret(const QString &key) override;

private:
    int m_timeoutMs;
    bool m_readFailed = false;
    QHash<QString, QString> m_known; // key -> secret, empty for a known missing entry
};

// The keyring the program uses: the system one unless a test replaced it. The caller of
// setProxyKeyring keeps ownership; nullptr brings the system keyring back.
SecretKeyring &proxyKeyring();
void setProxyKeyring(SecretKeyring *keyring);

enum class ProxyPasswordPlace { Keyring, Setting };

// The keyring entry of a database's proxy password.
QString proxyPasswordKey(const TDM &dm);
// The password as stored now: setting 1004 when it holds one, else the keyring's entry
// (empty when there is none or the keyring does not answer).
QString readProxyPassword(const TDM &dm);
// Stores the password in the keyring and clears setting 1004 when the keyring takes it;
// otherwise stores it in setting 1004. An empty password removes the keyring entry and
// empties 1004. Errors of the settings store (DbError) reach the caller.
ProxyPasswordPlace writeProxyPassword(TDM &dm, const QString &password);
// Lets every network worker's proxy settings find a password kept in the keyring for the
// database of `dm` (the provider hook of ProxySettings::load).
void installProxyPasswordProvider(const TDM &dm);

} // namespace vexlo
