/*
 * Reads the update server's settings from the configuration file, loading it again on each call,
 * and joins the base address with request paths.
 */
#include "server_address.h"

#include "db/database_location.h"
#include "text/ini_file.h"

namespace vexlo {

QString readServerSetting(const LocationFolders &folders, QStringView key, QStringView fallback) {
    IniFile ini;
    ini.load(configFilePath(folders));
    const QString value = ini.value(u"Server", key).trimmed();
    return value.isEmpty() ? fallback.toString() : value;
}

QString readServerUrl(const LocationFolders &folders) {
    return readServerSetting(folders, u"url", kDefaultServerUrl);
}

QString serverAddress(const QString &baseUrl, const QString &pathAndQuery) {
    QString base = baseUrl;
    // Strips every trailing slash, so the path has to bring its own.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + pathAndQuery;
}

} // namespace vexlo
