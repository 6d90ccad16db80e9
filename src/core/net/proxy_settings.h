#pragma once
// The proxy settings a network worker copies in before it starts and keeps for its life.

#include <QString>

namespace vexlo {

class SettingsStore;

struct ProxySettings {
    bool ProxyEnabled = false;
    QString ProxyServer;
    int ProxyPort = 3128;
    QString ProxyUser;
    QString ProxyPassword;

    // Settings 1000 to 1004, read afresh.
    static ProxySettings load(const SettingsStore &settings);
};

} // namespace vexlo
