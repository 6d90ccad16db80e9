/*
 * Builds the support mail link and news page address, leaving the settings lookup and the joining
 * of addresses to the helpers of net/server_address.h.
 */
#include "support_address.h"

#include "net/server_address.h"

using namespace Qt::StringLiterals;

namespace vexlo {

QString readSupportAddress(const LocationFolders &folders) {
    return readServerSetting(folders, u"support", kDefaultSupportAddress);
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
