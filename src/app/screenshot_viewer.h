#pragma once
// The price-list viewer of scripts/screenshot: "viewer", a price search for `words`, then
// "Найти позицию в прайс листе" on the position in the middle of what it found, taken once the
// viewer shows that position's price file at its line.

#include <QString>

namespace vexlo {

class TVexloFormMain;

void scheduleViewerScreenshot(TVexloFormMain &window, const QString &path, const QString &words);

} // namespace vexlo
