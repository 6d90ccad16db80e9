#pragma once
// Hands a link (a news link, the support address) to the desktop's default program.

#include <QUrl>

namespace vexlo {

void openLink(const QUrl &url);

} // namespace vexlo
