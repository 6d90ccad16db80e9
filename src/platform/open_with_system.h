#pragma once
// Opening links and files with the desktop's default application.

#include <QUrl>

namespace vexlo::platform {

// Only http, https and mailto links and local files are handed to the desktop; any other
// scheme (a link from the database may carry anything) is refused. Returns whether the
// desktop accepted it.
bool isOpenableUrl(const QUrl &url);
bool openWithSystem(const QUrl &url);
// A new message in the desktop's mail program for a mailto link. False when no mail program
// is set up: on desktops that keep their handlers in the XDG way, a mailto link without a
// handler would otherwise be "opened" by a launcher that then fails where nobody sees it.
bool openMailWithSystem(const QUrl &url);

} // namespace vexlo::platform
