#include "spec_fixture.h"

#include "db/schema.h"

using namespace Qt::StringLiterals;

namespace vexlo::test {

SpecDb::SpecDb() : file(dir.file(u"db.dat"_s)) {
    db.setFileName(file);
    db.open();
    db.exec(u"PRAGMA synchronous=off"_s);
    createSchemaInOneTransaction(db);
}

void SpecDb::addCatalogue() {
    db.exec(
        u"insert into zx_vendor (ID, NME) values (1, 'Seagate'), (2, 'Intel');"
        "insert into zx_list (ID, PVID, PRICEDTE, DESCR) values (5, 1, 45356.5, 'Поставщик А');"
        "insert into zx_item (ID, VENDORID, PN, DESCR, UNIPRICE, STOCK, LINK) values "
        "(10, 1, 'ST1000', 'Диск 1 ТБ', 50, 22222222, 'http://item/10'),"
        "(20, 2, 'I7', 'Процессор', 300, 44444444, '');"
        "insert into user_item (ID, PN, DESCR) values (20, 'I7-X', 'Процессор исправленный');"
        "insert into zx_pitem (ID, ITEMID, ZXLISTID, PN, DESCR, ORPRICE, PRICETYPE, UNIPRICE, "
        "STOCK, STATUSID, VENDCODE, LINK, VENDORID) values "
        "(100, 10, 5, 'ST1000-A', 'Диск у А', 1550, 1, 51.5, 21000000, 1, 'A-100', 'http://a', 1),"
        "(101, 10, 5, 'ST1000-B', 'Диск у Б', 52, 2, 52, 2, 6, 'B-101', '', 1),"
        "(102, 0, 5, 'X', 'Кабель', 3, 3, 4.25, 0, 0, 'C', '', 2);"_s);
}

qint64 SpecDb::addSpec(const QString &name, double created, const QList<QPair<qint64, int>> &rows) {
    Statement st = db.prepare(u"insert into cfg_list (CFGNAME, CREATIONDATE) values (?, ?)"_s);
    st.bind(1, QStringView(name)).bind(2, created).run();
    const qint64 id = db.lastInsertRowId();
    Statement row = db.prepare(u"insert into cfg_item (PITEMID, PRICE, COUNT, COMMENT, ORDERNO, "
                               "CFGID) values (?, 10, 1, ?, ?, ?)"_s);
    for (const auto &[pitemId, orderNo] : rows) {
        row.bind(1, pitemId)
            .bind(2, pitemId == 0 ? u"комментарий %1"_s.arg(orderNo) : QString())
            .bind(3, orderNo)
            .bind(4, id)
            .run();
        row.reset();
    }
    return id;
}

void SpecDb::failOn(const QString &kind, const QString &table, int nth) {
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
