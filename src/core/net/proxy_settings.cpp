#include "proxy_settings.h"

#include "db/parameters.h"
#include "db/settings_store.h"

namespace vexlo {

ProxySettings ProxySettings::load(const SettingsStore &s) {
    ProxySettings p;
    p.ProxyEnabled = s.GetBoolParamByID(Param::ProxyEnabled, false);
    p.ProxyServer = s.GetStrParamByID(Param::ProxyServer, {});
    p.ProxyPort = s.GetIntParamByID(Param::ProxyPort, 3128);
    p.ProxyUser = s.GetStrParamByID(Param::ProxyUser, {});
    p.ProxyPassword = s.GetStrParamByID(Param::ProxyPassword, {});
    return p;
}

} // namespace vexlo
