#pragma once
// The one operation that adds rows to a specification, from every window that lists items or
// positions. A row is a pair (PITEMID, sale price): an item's ID with the price the grid shows,
// or a position's ID negated with its unified price. The rows get COUNT 1 and consecutive
// ORDERNO values from the first number on. Every call is one transaction: the specification
// gets all its rows or none, and a new specification exists only with them.
// Runs on the thread that owns the connection; failures throw DbError.

#include <QString>

#include <vector>

namespace vexlo {

class SqliteConnection;

struct SpecAddRow {
    qint64 pitemId = 0;
    double price = 0;
};

// The first order number for rows added to an existing specification: one more than its
// highest ORDERNO (1 for an empty one).
int firstOrderNoOf(SqliteConnection &db, qint64 cfgId);

// Inserts the rows with ORDERNO firstOrderNo, firstOrderNo + 1, ...
void addToSpecification(SqliteConnection &db, qint64 cfgId, int firstOrderNo,
                        const std::vector<SpecAddRow> &rows);

// Adds the rows after the last row of an existing specification.
void appendToSpecification(SqliteConnection &db, qint64 cfgId, const std::vector<SpecAddRow> &rows);
// Creates a specification (InsertCfgList) and adds the rows from order number 0; returns its
// ID.
qint64 addToNewSpecification(SqliteConnection &db, const QString &name, double created,
                             const std::vector<SpecAddRow> &rows);

// Supplier positions as rows, priced with their stored unified price. Positions that no longer
// exist are left out and counted in `skipped`. In SelectionOrder the rows follow `positionIds`;
// in IdOrder (the price-list viewer) they follow the position IDs, ascending.
enum class PositionRowOrder { SelectionOrder, IdOrder };
std::vector<SpecAddRow> positionRows(SqliteConnection &db, const std::vector<qint64> &positionIds,
                                     PositionRowOrder order, int *skipped = nullptr);

} // namespace vexlo
