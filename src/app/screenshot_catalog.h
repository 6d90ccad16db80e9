#pragma once
// The catalogue views of scripts/screenshot: "catalog" (the catalogue window at the item with
// the most offers, its offers open and the price hint of its price cell on screen) and
// "catalog-search" (the catalogue search dialog after a search, its words highlighted). Both are
// taken once the rows have arrived.

#include <QString>

namespace vexlo {

class TDM;
class TVexloFormMain;

void scheduleCatalogScreenshot(TVexloFormMain &window, TDM &dm, const QString &path);
// `words`: what is typed into the search box.
void scheduleCatalogSearchScreenshot(TVexloFormMain &window, TDM &dm, const QString &path,
                                     const QString &words);

} // namespace vexlo
