#pragma once
// A database file with the client's schema, a few catalogue rows to refer to, and reads of
// the specification tables through a connection of their own, so that what a test checks is
// what the file holds.

#include "db/sqlite_connection.h"
#include "test_support.h"

#include <QString>
#include <QStringList>

namespace vexlo::test {

class SpecDb {
public:
    SpecDb();

    // Items 10 (with positions 100 and 101) and 20 (no positions, corrected by the user),
    // position 102 without an item; vendors, a price file.
    void addCatalogue();
    // A specification with rows given as (PITEMID, ORDERNO); returns its ID.
    qint64 addSpec(const QString &name, double created, const QList<QPair<qint64, int>> &rows);
    // A trigger that makes the `nth` statement of `kind` ("update", "delete", "insert") on
    // `table` fail, and every one after it.
    void failOn(const QString &kind, const QString &table, int nth);

    // "ID:ORDERNO" of the specification's rows in ORDERNO order, read from the file.
    QString orderOf(qint64 cfgId) const;
    qint64 fileInt(const QString &sql) const { return queryInt(file, sql); }
    QString fileText(const QString &sql) const { return queryText(file, sql); }

    TempFolder dir;
    QString file;
    SqliteConnection db;
};

} // namespace vexlo::test
