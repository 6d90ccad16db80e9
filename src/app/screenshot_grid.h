#pragma once
// The "grid" view of scripts/screenshot: a price search over the demo database run the way a
// window runs it (a search worker in a worker slot, its result loaded through a column map),
// shown in a data grid sorted by price and filtered by a vendor, so that the header's sort
// mark and filter buttons can be looked at.

#include <QString>

namespace vexlo {

class TDM;

// Starts the search; when its rows are shown, saves the grid as a PNG at `path` and quits.
void scheduleGridScreenshot(TDM &dm, const QString &path);

} // namespace vexlo
