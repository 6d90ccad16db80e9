/*
 * Passes a URL to platform::openWithSystem when its header is found at build time, and to
 * QDesktopServices otherwise.
 */
#include "open_link.h"

#if __has_include("open_with_system.h")
#include "open_with_system.h"
#define VEXLO_HAVE_OPEN_WITH_SYSTEM 1
#else
#include <QDesktopServices>
#endif

namespace vexlo {

void openLink(const QUrl &url) {
#ifdef VEXLO_HAVE_OPEN_WITH_SYSTEM
    platform::openWithSystem(url);
#else
    QDesktopServices::openUrl(url);
#endif
}

} // namespace vexlo
