#include "export_fixture.h"

#include "db/schema.h"

using namespace Qt::StringLiterals;

namespace vexlo::test {

ExportDb::ExportDb() : m_file(m_folder.file(u"db.dat"_s)) {
    db.setFileName(m_file);
    db.open();
    db.exec(u"PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;");
    createSchema(db);
}

void ExportDb::addCategory(int id, int pid, const QString &name, const QString &syn, int order) {
    db.prepare(u"insert into zx_tree (ID,PID,NME,LEAF_SYN,ORDERID) values (?,?,?,?,?)")
        .bind(1, id)
        .bind(2, pid)
        .bind(3, name)
        .bind(4, syn)
        .bind(5, order)
        .run();
}

void ExportDb::addVendor(int id, const QString &name) {
    db.prepare(u"insert into zx_vendor (ID,NME) values (?,?)").bind(1, id).bind(2, name).run();
}

void ExportDb::addItem(int id, int treeId, const QString &pn, const QString &descr, int vendorId) {
    db.prepare(u"insert into zx_item (ID,TREEID,VENDORID,PN,DESCR,STOCK) values (?,?,?,?,?,1)")
        .bind(1, id)
        .bind(2, treeId)
        .bind(3, vendorId)
        .bind(4, pn)
        .bind(5, descr)
        .run();
}

void ExportDb::addPriceList(int priceId, int fileId, const QString &fileName, double priceDate) {
    db.prepare(u"insert into zx_prices (ID,NME) values (?,?)")
        .bind(1, priceId)
        .bind(2, fileName)
        .run();
    db.prepare(u"insert into zx_pv (ID,PRICEID) values (?,?)")
        .bind(1, priceId)
        .bind(2, priceId)
        .run();
    db.prepare(u"insert into zx_list (ID,PVID,PRICEDTE,DESCR) values (?,?,?,?)")
        .bind(1, fileId)
        .bind(2, priceId)
        .bind(3, priceDate)
        .bind(4, fileName)
        .run();
}

void ExportDb::addPosition(int itemId, int fileId, double price, qint64 stock, int status) {
    db.prepare(u"insert into zx_pitem (ITEMID,ZXLISTID,UNIPRICE,STOCK,STATUSID) values (?,?,?,?,?)")
        .bind(1, itemId)
        .bind(2, fileId)
        .bind(3, price)
        .bind(4, stock)
        .bind(5, status)
        .run();
}

} // namespace vexlo::test
