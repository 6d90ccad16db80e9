#pragma once
// Pictures of the program for a look by eye (scripts/screenshot): VEXLO_SCREENSHOT=NAME:PATH
// opens the view NAME names, waits until it has something to show, saves the main window as
// a PNG at PATH and quits. Names: "main" (the window with the news tab), "update" (an update
// run, taken when the run has ended and its status list is complete), "grid" (a price search
// in a data grid, sorted and filtered, saved alone), "viewer" (a price file opened at a
// position), and the dialogs of the
// menu commands, saved alone: "proxy", "internal-rate", "price-hint", "optimize" (the message
// after optimizing the database).

#include <QString>

namespace vexlo {

class TDM;
class TVexloFormMain;

// Returns false (and says why on stderr) when the value names no known view.
bool scheduleScreenshot(const QString &request, TVexloFormMain &window, TDM &dm);

} // namespace vexlo
