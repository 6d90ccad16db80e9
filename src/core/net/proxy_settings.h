#pragma once
// The proxy settings a network worker copies in before it starts and keeps for its life.

#include "db/parameters.h"

#include <QString>

#include <functional>

namespace vexlo {

class SettingsStore;

struct ProxySettings {
    bool ProxyEnabled = false;
    QString ProxyServer;
    int ProxyPort = int(Param::defaultNumber(Param::ProxyPort));
    QString ProxyUser;
    QString ProxyPassword;

    // Settings 1000 to 1004, read afresh. When the proxy is on and setting 1004 is empty, the
    // password comes from the installed password provider (if any).
    static ProxySettings load(const SettingsStore &settings);
};

// Where the proxy password lives when it is kept outside the database: the desktop program
// keeps it in the system keyring and installs a provider that reads it from there. Called
// by ProxySettings::load on the thread that loads (the user-interface thread). An empty
// function removes the provider.
using ProxyPasswordProvider = std::function<QString()>;
void setProxyPasswordProvider(ProxyPasswordProvider provider);

} // namespace vexlo
