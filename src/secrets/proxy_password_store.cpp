/*
 * Keeps the proxy password in the system keyring, with the database setting as the fallback. Reads
 * look at the setting first, so a write clears it once the keyring has taken the password. Keyring
 * calls are asynchronous jobs that runJob() turns into blocking ones with a time limit, and
 * SystemKeyring remembers their outcomes. The password functions reach the keyring through
 * proxyKeyring(), which can hand out a replacement; builds without the keychain library get stubs
 * that report failure.
 */
#include "proxy_password_store.h"

#include "db/parameters.h"
#include "db/tdm.h"
#include "net/proxy_settings.h"

#include <QEventLoop>
#include <QTimer>

#if defined(VEXLO_HAVE_KEYCHAIN)
#include <qt6keychain/keychain.h>
#endif

using namespace Qt::StringLiterals;

namespace vexlo {

#if defined(VEXLO_HAVE_KEYCHAIN)

namespace {

// Runs a keyring job and waits for its end, at most timeoutMs. A job that outlives the wait
// keeps running and deletes itself when it ends; its answer is then ignored.
SecretKeyring::Result runJob(QKeychain::Job *job, int timeoutMs, QString *secret) {
    // Stays false when the timer ends the loop first; the result is then Failed, whatever the job
    // does later.
    bool finished = false;
    SecretKeyring::Result result = SecretKeyring::Result::Failed;
    QEventLoop loop;
    {
        // The connection dies with `context` at the end of this function, so a late answer
        // never touches the locals above.
        QObject context;
        QObject::connect(job, &QKeychain::Job::finished, &context, [&](QKeychain::Job *j) {
            finished = true;
            if (j->error() == QKeychain::NoError) {
                result = SecretKeyring::Result::Ok;
                if (secret)
                    if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(j))
                        *secret = read->textData();
            } else if (j->error() == QKeychain::EntryNotFound) {
                result = SecretKeyring::Result::NotFound;
            }
            loop.quit();
        });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // The job deletes itself after finishing, so `job` must not be used once the wait is over.
        job->setAutoDelete(true);
        job->start();
        // A job may finish inside start(). Calling quit() on a loop that is not yet running has no
        // effect, so entering the loop then would wait out the whole timeout.
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return finished ? result : SecretKeyring::Result::Failed;
}

QString service() {
    return QString::fromUtf16(SystemKeyring::kService);
}

} // namespace

bool SystemKeyring::available() {
    return true;
}

SecretKeyring::Result SystemKeyring::readSecret(const QString &key, QString &secret) {
    // Looked up before the failure flag, so a key already known is answered even after a read of
    // another key has failed.
    if (const auto known = m_known.constFind(key); known != m_known.cend()) {
        secret = *known;
        return secret.isEmpty() ? Result::NotFound : Result::Ok;
    }
    if (m_readFailed)
        return Result::Failed;
    auto *job = new QKeychain::ReadPasswordJob(service());
    job->setInsecureFallback(false);
    job->setKey(key);
    QString value;
    const Result r = runJob(job, m_timeoutMs, &value);
    if (r == Result::Failed) {
        m_readFailed = true;
        return r;
    }
    // A missing entry is cached as an empty string. A stored but empty secret looks the same, so
    // the first and the later reads both report NotFound.
    m_known.insert(key, r == Result::Ok ? value : QString());
    secret = r == Result::Ok ? value : QString();
    return secret.isEmpty() ? Result::NotFound : Result::Ok;
}

SecretKeyring::Result SystemKeyring::writeSecret(const QString &key, const QString &secret) {
    auto *job = new QKeychain::WritePasswordJob(service());
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(secret);
    const Result r = runJob(job, m_timeoutMs, nullptr);
    if (r == Result::Ok) {
        m_known.insert(key, secret);
        // The keyring has answered, so keys not yet known may be read from it again.
        m_readFailed = false;
    } else {
        m_known.remove(key); // what the keyring holds now is not known
    }
    return r == Result::Ok ? Result::Ok : Result::Failed;
}

SecretKeyring::Result SystemKeyring::deleteSecret(const QString &key) {
    auto *job = new QKeychain::DeletePasswordJob(service());
    job->setInsecureFallback(false);
    job->setKey(key);
    const Result r = runJob(job, m_timeoutMs, nullptr);
    // Ok and NotFound both mean that the entry is gone, which is worth caching; after a failure
    // its state is unknown.
    if (r == Result::Failed)
        m_known.remove(key);
    else
        m_known.insert(key, QString());
    return r;
}

#else

bool SystemKeyring::available() {
    return false;
}

SecretKeyring::Result SystemKeyring::readSecret(const QString &, QString &) {
    return Result::Failed;
}

SecretKeyring::Result SystemKeyring::writeSecret(const QString &, const QString &) {
    return Result::Failed;
}

SecretKeyring::Result SystemKeyring::deleteSecret(const QString &) {
    return Result::Failed;
}

#endif

namespace {

// Not owned: whoever sets it must reset it before destroying that keyring.
SecretKeyring *replacedKeyring = nullptr;

} // namespace

SecretKeyring &proxyKeyring() {
    static SystemKeyring system;
    return replacedKeyring ? *replacedKeyring : system;
}

void setProxyKeyring(SecretKeyring *keyring) {
    replacedKeyring = keyring;
}

QString proxyPasswordKey(const TDM &dm) {
    return u"proxy-password:"_s + dm.FDatabaseLocation;
}

namespace {

QString keyringPassword(const QString &key) {
    QString secret;
    return proxyKeyring().readSecret(key, secret) == SecretKeyring::Result::Ok ? secret : QString();
}

} // namespace

QString readProxyPassword(const TDM &dm) {
    const QString stored = dm.GetStrParamByID(Param::ProxyPassword);
    if (!stored.isEmpty())
        return stored;
    return keyringPassword(proxyPasswordKey(dm));
}

ProxyPasswordPlace writeProxyPassword(TDM &dm, const QString &password) {
    const QString key = proxyPasswordKey(dm);
    if (password.isEmpty()) {
        proxyKeyring().deleteSecret(key);
        dm.SetStrParamByID(Param::ProxyPassword, QString());
        return ProxyPasswordPlace::Setting;
    }
    // The setting is cleared only after a successful keyring write, so a failure loses nothing. It
    // has to be cleared, since readProxyPassword() would otherwise return the old setting instead
    // of the new entry.
    if (proxyKeyring().writeSecret(key, password) == SecretKeyring::Result::Ok) {
        dm.SetStrParamByID(Param::ProxyPassword, QString());
        return ProxyPasswordPlace::Keyring;
    }
    // No keyring: the password stays where it always was. An older keyring entry is
    // shadowed by the setting, which readers look at first.
    dm.SetStrParamByID(Param::ProxyPassword, password);
    return ProxyPasswordPlace::Setting;
}

void installProxyPasswordProvider(const TDM &dm) {
    // Captures the key and not `dm`, so the provider does not depend on the lifetime of `dm`; the
    // keyring is looked up anew at each call.
    setProxyPasswordProvider([key = proxyPasswordKey(dm)] { return keyringPassword(key); });
}

} // namespace vexlo
