#pragma once
// A fresh in-memory database with the client's schema, small helpers to fill the price tables,
// and reads of single values.

#include "catalog_builder.h"
#include "db/sqlite_connection.h"

#include <QString>

#include <optional>
#include <vector>

namespace vexlo::test {

class PricingDb {
public:
    PricingDb();

    void exec(const QString &sql) { db.exec(sql); }
    CatalogBuilder catalog() { return CatalogBuilder(db); }

    // A price list with one file format record; `pvConvCurse` is zx_pv.CONVCURSE.
    void addPriceList(qint64 priceId, qint64 pvId, std::optional<double> pvConvCurse = {});
    void addFile(qint64 fileId, qint64 pvId, double priceDate);
    void addRates(int day, double usd, double eur);
    void addRule(qint64 priceId, double addCost, double userConv, std::optional<double> convCurse,
                 int notVisible = 0);

    // NULL reads as an empty optional.
    std::optional<double> value(const QString &sql);
    qint64 intValue(const QString &sql);
    std::vector<qint64> intColumn(const QString &sql);

    // Changes made through the connection so far, triggers' own writes included.
    qint64 totalChanges() const;

    // A trigger that makes the `nth` update of `table` fail (and every one after it).
    void failOnUpdate(const QString &table, int nth);
    // A trigger that records the ID of every updated row of `table` into written_ids.
    void recordUpdates(const QString &table);
    std::vector<qint64> writtenIds();

    SqliteConnection db;
};

} // namespace vexlo::test
