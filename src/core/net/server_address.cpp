#include "server_address.h"

#include "db/database_location.h"
#include "text/ini_file.h"

namespace vexlo {

QString readServerUrl(const LocationFolders &folders) {
    IniFile ini;
    ini.load(configFilePath(folders));
    const QString url = ini.value(u"Server", u"url").trimmed();
    return url.isEmpty() ? QString::fromUtf16(kDefaultServerUrl) : url;
}

QString serverAddress(const QString &baseUrl, const QString &pathAndQuery) {
    QString base = baseUrl;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + pathAndQuery;
}

} // namespace vexlo
