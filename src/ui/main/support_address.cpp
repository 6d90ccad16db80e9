/*
 * Reads the support address from the configuration file and builds the mailto and news page URLs.
 */
#include "support_address.h"

#include "db/database_location.h"
#include "net/server_address.h"
#include "text/ini_file.h"

using namespace Qt::StringLiterals;

namespace vexlo {

QString readSupportAddress(const LocationFolders &folders) {
    IniFile ini;
    ini.load(configFilePath(folders));
    const QString address = ini.value(u"Server", u"support").trimmed();
    // An entry of nothing but spaces is empty after trimming, so it too gives the built-in
    // address.
    return address.isEmpty() ? QString::fromUtf16(kDefaultSupportAddress) : address;
}

QUrl supportMailUrl(const QString &address) {
    QUrl url;
    url.setScheme(u"mailto"_s);
    url.setPath(address);
    return url;
}

QString newsPageUrl(const QString &serverBaseUrl) {
    return serverAddress(serverBaseUrl, u"/news.php"_s);
}

} // namespace vexlo
