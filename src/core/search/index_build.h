#pragma once
// The full-text index step of an update run: brings sindex_pitem (one row per price position,
// row key = zx_pitem.ID) and sindex_item (one row per catalogue item that has positions, row
// key = zx_item.ID) up to date with the positions, vendors, items and the user's renames.
// Runs on the update worker's thread with the worker's connection.

#include "workers/progress.h"

namespace vexlo {

class SqliteConnection;

// Ordered passes over positions, items and renames, each merged with the stored texts: new
// texts are inserted, changed texts updated, unchanged rows left alone, every table written
// in row-key order; afterwards index rows of positions and items that no longer exist are
// deleted. Everything happens in one transaction, with the connection in exclusive locking
// mode, synchronous writes off and a larger page cache while it runs.
//
// A text is derived only when the raw texts it is made from, or the stored text, changed
// since the build that wrote it: the tables sindex_source_pitem and sindex_source_item (made
// by the build, in the same transaction as the index rows) keep a hash of both for each row,
// and sindex_source_stamp a hash of each full-text table's segments as the build left them,
// so that the stored texts are read only when something else wrote the index since. The
// result is the one a build deriving every text would give; a file without those tables gets
// them, and every text derived, at its next build.
//
// Progress: report(i, 1'000'000, false, {}) before position i (counted from 0, positions in
// row-key order).
//
// A failing insert or update of a single index row is skipped. Any other failure (a read, the
// commit, an exception out of `report`) rolls the whole step back and is rethrown; in every
// case the connection is back in normal locking mode, with its previous synchronous and cache
// settings, and holds no lock when this returns.
void buildSearchIndex(SqliteConnection &db, const ProgressFn &report);

} // namespace vexlo
