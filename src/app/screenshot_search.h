#pragma once
// The "search" view of scripts/screenshot: the price search window after a search for words
// common in the demo data, the words highlighted in its rows; the whole main window is saved
// once the rows have arrived.

#include <QString>

namespace vexlo {

class TVexloFormMain;

// `words`: what is typed into the search box.
void scheduleSearchScreenshot(TVexloFormMain &window, const QString &path, const QString &words);

} // namespace vexlo
