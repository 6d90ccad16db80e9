#pragma once
// The price-list viewer of scripts/screenshot: "viewer", a price file opened at a position in
// its middle as the catalogue's "Найти позицию в прайс листе" opens it, taken once its lines
// have arrived.

#include <QString>

namespace vexlo {

class TDM;
class TVexloFormMain;

void scheduleViewerScreenshot(TVexloFormMain &window, TDM &dm, const QString &path);

} // namespace vexlo
