#pragma once
// Catalogue item recalculation: for every catalogue item (zx_item) its availability code, the
// best digit per city over the positions that count, and its unified price, the lowest price
// among the positions of the best availability class. Items without counted positions get 0
// and 0. Reads the prices and codes the position recalculation wrote.

#include "workers/progress.h"

namespace vexlo {

class SqliteConnection;

// Runs on the update worker's thread, on the run's connection, as one transaction: one merge
// of two cursors ordered by item ID; an item is written only when its code or price changes.
// Reports (counted positions read, total counted positions) once per position, without a
// comment. On failure the step's writes are rolled back and the DbError is rethrown; no
// transaction is left open.
void ReculcItem(SqliteConnection &db, const ProgressFn &report);

} // namespace vexlo
