#pragma once
// The update server's base address: zx.ini, section "Server", key "url". Every request path
// is appended to it.

#include <QString>

namespace vexlo {

struct LocationFolders;

inline constexpr auto kDefaultServerUrl = u"http://127.0.0.1:8765";

QString readServerUrl(const LocationFolders &folders);
// The base address with the path appended ("http://host:8765" + "/news.php").
QString serverAddress(const QString &baseUrl, const QString &pathAndQuery);

} // namespace vexlo
