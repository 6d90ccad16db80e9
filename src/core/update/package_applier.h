#pragma once
// Applying the answer to an update package request: blocks of a text header and a zlib-packed
// package file, each file a list of SQL statements, templates, type lists and data rows. The
// whole answer is one transaction, the package numbers included, so the database and the
// numbers it reports to the server always agree.

#include "workers/progress.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <stdexcept>

namespace vexlo {

class SqliteConnection;

// The answer could not be applied to its end (a short header, a header date that is not a
// date, damaged or truncated compressed data, a block without its end marker); nothing of it
// was kept.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Applies every block of the answer (the HTTP body's bytes as received) inside one deferred
// transaction and commits it. Statements from the packages run under PackageAuthorizer.
// Failed statements and rows are reported through `report` (codes 1051, 1052, 1054) and the
// application goes on. When it ends early everything is rolled back and PackageError is
// thrown; other errors of the database are rolled back too and passed on. No transaction is
// left open either way. Runs on the update worker's thread; `report` may be empty.
//
// A "price" block must name, in its header, a price list the request asked for
// (`requestedPriceLists`) or one the same answer creates (a zx_prices row that was not there
// when the answer began); its identifier must be a positive whole number. A block that does
// not is refused whole: its statements are undone, it records no package number, and it is
// reported as a failed statement (1051). So an answer never writes a setting below 50000 + 1.
//
// Committing the answer also marks the recomputation as owed (recomputationPending), in the
// same transaction as the package numbers.
void applyUpdateAnswer(SqliteConnection &db, QByteArrayView answer, const ProgressFn &report,
                       const QSet<int> &requestedPriceLists);
// The same, asking for the price lists a request built from the database now would name.
void applyUpdateAnswer(SqliteConnection &db, QByteArrayView answer, const ProgressFn &report);

// The price lists the package request names: every price list the user has not marked as
// not to be loaded.
QSet<int> wantedPriceLists(SqliteConnection &db);

// A date value in the user's short date and long time format, the time left out at exactly
// midnight: the date of a package in its progress comment.
QString packageDateText(double dateValue);

} // namespace vexlo
