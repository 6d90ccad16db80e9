#pragma once
// The specification window of scripts/screenshot: "spec", a specification made of the demo
// data (the item with the most offers, its offers open, one of those offers as a position row,
// a comment row) with its totals below the rows.

#include <QString>

namespace vexlo {

class TDM;
class TVexloFormMain;

void scheduleSpecScreenshot(TVexloFormMain &window, TDM &dm, const QString &path);

} // namespace vexlo
