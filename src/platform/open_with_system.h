#pragma once
// Opening links and files with the desktop's default application.

#include <QUrl>

namespace vexlo::platform {

// Only http, https and mailto links and local files are handed to the desktop; any other
// scheme (a link from the database may carry anything) is refused. Returns whether the
// desktop accepted it.
bool isOpenableUrl(const QUrl &url);
bool openWithSystem(const QUrl &url);

} // namespace vexlo::platform
