#include "open_with_system.h"

#include <QDesktopServices>

namespace vexlo::platform {

bool isOpenableUrl(const QUrl &url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1StringView("mailto"))
        return !url.path().isEmpty();
    if (scheme == QLatin1StringView("file"))
        return url.isLocalFile() && url.host().isEmpty() && !url.toLocalFile().isEmpty();
    return false;
}

bool openWithSystem(const QUrl &url) {
    if (!isOpenableUrl(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace vexlo::platform
