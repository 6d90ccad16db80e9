/*
 * Loads the proxy settings and, where needed, gets the password from a replaceable provider
 * function that is shared by the whole process and guarded by a mutex.
 */
#include "proxy_settings.h"

#include "db/parameters.h"
#include "db/settings_store.h"

#include <mutex>

namespace vexlo {

namespace {

std::mutex providerMutex;
// Callers hold providerMutex for as long as they use the returned reference.
ProxyPasswordProvider &passwordProvider() {
    static ProxyPasswordProvider provider;
    return provider;
}

} // namespace

void setProxyPasswordProvider(ProxyPasswordProvider provider) {
    std::lock_guard lock(providerMutex);
    passwordProvider() = std::move(provider);
}

ProxySettings ProxySettings::load(const SettingsStore &s) {
    ProxySettings p;
    p.ProxyEnabled = s.GetBoolParamByID(Param::ProxyEnabled);
    p.ProxyServer = s.GetStrParamByID(Param::ProxyServer);
    p.ProxyPort = s.GetIntParamByID(Param::ProxyPort);
    p.ProxyUser = s.GetStrParamByID(Param::ProxyUser);
    p.ProxyPassword = s.GetStrParamByID(Param::ProxyPassword);
    // The keyring is asked only when a request will use the password; a direct connection
    // never touches it.
    if (p.ProxyEnabled && p.ProxyPassword.isEmpty()) {
        ProxyPasswordProvider provider;
        {
            std::lock_guard lock(providerMutex);
            // Copied under the lock and called after its release, so a slow provider does not
            // block setProxyPasswordProvider, and one that calls it does not deadlock.
            provider = passwordProvider();
        }
        if (provider)
            p.ProxyPassword = provider();
    }
    return p;
}

} // namespace vexlo
