/*
 * Gives the pricing tests a private in-memory SQLite database with the schema in place. The add
 * functions fill it through the catalog() builder, the query functions read results back, and two
 * triggers can make updates fail or log them. The triggers and their tables have fixed names, so
 * each kind is installed once per database.
 */
#include "pricing_fixture.h"

#include "db/schema.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace vexlo::test {

PricingDb::PricingDb() {
    db.setFileName(u":memory:"_s);
    db.open();
    createSchema(db);
}

void PricingDb::addPriceList(qint64 priceId, qint64 pvId, std::optional<double> pvConvCurse) {
    catalog()
        .priceList({.id = priceId, .supplierId = 1, .name = u"list %1"_s.arg(priceId)})
        .format({.id = pvId, .priceListId = priceId, .convCurse = pvConvCurse});
}

void PricingDb::addFile(qint64 fileId, qint64 pvId, double priceDate) {
    catalog().file({.id = fileId, .formatId = pvId, .date = priceDate});
}

void PricingDb::addRates(int day, double usd, double eur) {
    catalog().rates(day, usd, eur);
}

void PricingDb::addRule(qint64 priceId, double addCost, double userConv,
                        std::optional<double> convCurse, int notVisible) {
    catalog().priceRule({.priceListId = priceId,
                         .minPrice = 0,
                         .addCost = addCost,
                         .userConv = userConv,
                         .convCurse = convCurse,
                         .notVisible = notVisible,
                         .notLoad = 0,
                         .columnId = 0});
}

// No row and a NULL value both give nullopt.
std::optional<double> PricingDb::value(const QString &sql) {
    Statement st = db.prepare(sql);
    if (!st.step() || st.isNull(0))
        return std::nullopt;
    return st.columnDouble(0);
}

// Returns -1 when the query yields no row.
qint64 PricingDb::intValue(const QString &sql) {
    Statement st = db.prepare(sql);
    return st.step() ? st.columnInt64(0) : -1;
}

std::vector<qint64> PricingDb::intColumn(const QString &sql) {
    std::vector<qint64> out;
    Statement st = db.prepare(sql);
    while (st.step())
        out.push_back(st.columnInt64(0));
    return out;
}

// Counts since the connection opened, trigger writes included, so only differences between two
// calls are meaningful.
qint64 PricingDb::totalChanges() const {
    return sqlite3_total_changes64(db.handle());
}

// The trigger runs per row, so a bulk statement counts once for each row it updates. With nth 2
// the first update raises n to 1 and passes; the second reaches 2 and aborts. The abort also
// undoes its own increment, so a retry fails again until the trigger is dropped.
void PricingDb::failOnUpdate(const QString &table, int nth) {
    exec(u"create table fail_counter (n integer); insert into fail_counter values (0);"
         "create trigger fail_nth before update on %1 begin "
         "update fail_counter set n = n + 1; "
         "select raise(abort, 'injected failure') where (select n from fail_counter) >= %2; "
         "end"_s.arg(table)
             .arg(nth));
}

// A row updated twice is logged twice; inserts are not logged.
void PricingDb::recordUpdates(const QString &table) {
    exec(u"create table written_ids (id integer);"
         "create trigger record_updates after update on %1 begin "
         "insert into written_ids values (new.ID); end"_s.arg(table));
}

std::vector<qint64> PricingDb::writtenIds() {
    return intColumn(u"select id from written_ids order by id"_s);
}

} // namespace vexlo::test
