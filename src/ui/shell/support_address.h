#pragma once
// The addresses the "Поддержка" menu uses: the support e-mail address (zx.ini, section
// "Server", key "support") and the news page of the update server.

#include <QString>
#include <QUrl>

namespace vexlo {

struct LocationFolders;

inline constexpr auto kDefaultSupportAddress = u"support@localhost";

QString readSupportAddress(const LocationFolders &folders);
// "mailto:" + the address, the address taken as the link's path (a "?" in it stays part of
// the address instead of starting a header list).
QUrl supportMailUrl(const QString &address);
QString newsPageUrl(const QString &serverBaseUrl);

} // namespace vexlo
