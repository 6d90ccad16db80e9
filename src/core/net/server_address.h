#pragma once
// The update server's base address: zx.ini, section "Server", key "url". Every request path
// is appended to it.

#include <QString>

namespace vexlo {

struct LocationFolders;

inline constexpr auto kDefaultServerUrl = u"http://127.0.0.1:8765";

QString readServerUrl(const LocationFolders &folders);
// A key of zx.ini's section "Server", trimmed; `fallback` when it is missing or blank.
QString readServerSetting(const LocationFolders &folders, QStringView key, QStringView fallback);
// The base address with the path appended ("http://host:8765" + "/news.php").
QString serverAddress(const QString &baseUrl, const QString &pathAndQuery);

} // namespace vexlo
