#pragma once
// Bulk updates by lists of row identifiers that the recalculation itself collected: the
// identifiers are written into the statement text as decimal numbers inside "in (" and ")",
// in chunks small enough for SQLite's statement length limit.

#include <QStringView>
#include <QtGlobal>

#include <vector>

namespace vexlo {

class SqliteConnection;

// Runs `statementHead` + IDs joined by commas + ")" for every chunk of `ids`, in order; does
// nothing for an empty list. `statementHead` ends with "in (". Throws DbError on failure.
void updateWhereIdIn(SqliteConnection &db, QStringView statementHead,
                     const std::vector<qint64> &ids);

} // namespace vexlo
