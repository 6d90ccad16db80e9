/*
 * Builds the database file that the specification tests work on, fills it with known rows, and can
 * make a chosen write fail. A test creates its catalogue and specifications first and installs the
 * failure last, because the trigger counts whatever is written after it. Writing uses the
 * fixture's open connection, while the reading helpers take the file name and so see what has been
 * committed.
 */
#include "spec_fixture.h"

#include "catalog_builder.h"
#include "db/schema.h"

using namespace Qt::StringLiterals;

namespace vexlo::test {

// Members are initialised in the order of their declaration, so dir has to stand before file in
// the class. As db is declared last, it is destroyed before the folder.
SpecDb::SpecDb() : file(dir.file(u"db.dat"_s)) {
    db.setFileName(file);
    db.open();
    // SQLite then does not wait for the disk at a commit. That could cost data at a power cut,
    // which does not matter for a temporary file.
    db.exec(u"PRAGMA synchronous=off"_s);
    createSchemaInOneTransaction(db);
}

// Tests repeat these values, so a change here has to be followed there. For example, the cost
// 105.75 expected for three rows is 51.5 + 4.25 + 50. Position 100 has different orPrice and price
// values, so swapping the two columns would be noticed.
void SpecDb::addCatalogue() {
    CatalogBuilder(db)
        .vendor(1, u"Seagate"_s)
        .vendor(2, u"Intel"_s)
        .file({.id = 5, .formatId = 1, .date = 45356.5, .descr = u"Поставщик А"_s})
        .items({
            {.id = 10,
             .vendorId = 1,
             .pn = u"ST1000"_s,
             .descr = u"Диск 1 ТБ"_s,
             .price = 50,
             .link = u"http://item/10"_s,
             .stock = 22222222},
            {.id = 20,
             .vendorId = 2,
             .pn = u"I7"_s,
             .descr = u"Процессор"_s,
             .price = 300,
             .link = u""_s,
             .stock = 44444444},
        })
        .itemName(20, u"I7-X"_s, u"Процессор исправленный"_s)
        .positions({
            {.id = 100,
             .itemId = 10,
             .fileId = 5,
             .pn = u"ST1000-A"_s,
             .descr = u"Диск у А"_s,
             .orPrice = 1550,
             .priceType = 1,
             .price = 51.5,
             .stock = 21000000,
             .status = 1,
             .vendCode = u"A-100"_s,
             .link = u"http://a"_s,
             .vendorId = 1},
            {.id = 101,
             .itemId = 10,
             .fileId = 5,
             .pn = u"ST1000-B"_s,
             .descr = u"Диск у Б"_s,
             .orPrice = 52,
             .priceType = 2,
             .price = 52,
             .stock = 2,
             .status = 6,
             .vendCode = u"B-101"_s,
             .link = u""_s,
             .vendorId = 1},
            {.id = 102,
             .itemId = 0,
             .fileId = 5,
             .pn = u"X"_s,
             .descr = u"Кабель"_s,
             .orPrice = 3,
             .priceType = 3,
             .price = 4.25,
             .stock = 0,
             .status = 0,
             .vendCode = u"C"_s,
             .link = u""_s,
             .vendorId = 2},
        });
}

// Each row gets price 10 and count 1. In a new file the rows take the IDs 1, 2, 3 and so on in the
// order given, running on across specifications, and tests address them by these numbers.
qint64 SpecDb::addSpec(const QString &name, double created, const QList<QPair<qint64, int>> &rows) {
    CatalogBuilder catalog(db);
    catalog.spec({.name = name, .created = created});
    // Has to be read before the rows are inserted, since after that it would be the ID of a row.
    const qint64 id = db.lastInsertRowId();
    for (const auto &[pitemId, orderNo] : rows) {
        // Item and position rows get an empty comment rather than NULL, so that a test may read
        // the columns joined into one text with ||.
        catalog.specItem({.pitemId = pitemId,
                          .price = 10,
                          .count = 1,
                          .comment = pitemId == 0 ? u"комментарий %1"_s.arg(orderNo) : u""_s,
                          .orderNo = orderNo,
                          .specId = id});
    }
    return id;
}

// With nth = 2 the first write raises the counter to 1 and passes; the second reaches 2 and
// aborts. The abort also undoes that increase, so the counter stays at 1 and the next write fails
// too. SQLite fires the trigger once per affected row, so a statement that changes three rows
// counts three times. The trigger's name is made from kind and table, so a pair can be used once
// per database.
void SpecDb::failOn(const QString &kind, const QString &table, int nth) {
    // A counter table and a trigger of the test's own: the failure a real file meets when the
    // disk fills or the file is locked halfway through.
    db.exec(u"create table if not exists fail_counter (n integer);"
            "delete from fail_counter; insert into fail_counter values (0);"
            "create trigger fail_%1_%2 before %1 on %2 begin "
            "update fail_counter set n = n + 1; "
            "select raise(abort, 'injected failure') where (select n from fail_counter) >= %3; "
            "end"_s.arg(kind, table)
                .arg(nth));
}

QString SpecDb::orderOf(qint64 cfgId) const {
    return queryText(file,
                     u"select group_concat(ID || ':' || ORDERNO, ' ') from (select ID, "
                     "ORDERNO from cfg_item where CFGID = %1 order by ORDERNO, ID)"_s.arg(cfgId));
}

} // namespace vexlo::test
