#pragma once
// Position price recalculation: the unified price of every price position (zx_pitem.UNIPRICE)
// in the internal currency, from its list price, the rates of its price file's day and the
// user's rule for its price list. The same pass keeps two marks that depend on the file: the
// stock code of positions of the newest file of a price list (0 becomes 44444444, positions of
// older files lose their code) and the +5 status shift of positions of hidden price lists.

#include "workers/progress.h"

namespace vexlo {

class SqliteConnection;

// Runs on the update worker's thread, on the run's connection, as one transaction. Writes a
// value only when it changes. Reports (positions done, total positions) once per position,
// without a comment. CurrencyIndex: 0 US dollars, 1 roubles, 2 euros; CurrencyIndexAddon:
// the mark-up in percent on the rate when converting into dollars or euros.
// On failure the step's writes are rolled back and the DbError is rethrown; no transaction
// is left open.
void ReculcPItem(SqliteConnection &db, int CurrencyIndex, double CurrencyIndexAddon,
                 const ProgressFn &report);

} // namespace vexlo
