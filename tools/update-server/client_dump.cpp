/*
 * Builds a client database directly from the publisher's current tables, without going through
 * packages. A first connection creates the empty schema and is closed; a second one attaches the
 * publisher's file and copies table by table with SQL in one transaction.
 */
#include "client_dump.h"

#include "publisher_db.h"

#include "db/schema.h"
#include "db/sqlite_connection.h"

#include <QFile>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vexlo::server {

void dumpClientTables(const QString &dataDir, const QString &outFile) {
    const QString source = publisherDbPath(dataDir);
    // Checked before the old output is removed, so a missing source leaves the earlier dump in
    // place.
    if (!QFile::exists(source))
        throw std::runtime_error("no publisher database in the data folder");
    QFile::remove(outFile);
    {
        SqliteConnection out(outFile);
        out.open(SqliteConnection::Access::ReadWriteCreate,
                 SqliteConnection::Threading::SingleThread);
        createSchema(out);
        createFullTextTables(out);
    }
    SqliteConnection db(outFile);
    db.open(SqliteConnection::Access::ReadWrite, SqliteConnection::Threading::SingleThread);
    // The publisher's file is attached by its path, bound as a parameter; only read here.
    auto attach = db.prepare(u"ATTACH DATABASE ? AS pub"_s);
    attach.bind(1, QStringView(source));
    attach.run();
    // A failure on the way leaves no copied rows, because the transaction is not committed.
    // Suppliers without a price list and files that are no longer current are left out; FORMATID
    // and FILEID become the client's PVID and ZXLISTID.
    db.exec(uR"(
BEGIN;
INSERT INTO zx_tree (ID, PID, NME, DETAILLIST, LEAF_SYN, ORDERID)
    SELECT ID, PID, NME, DETAILLIST, LEAF_SYN, ORDERID FROM pub.pub_tree;
INSERT INTO zx_vendor (ID, NME) SELECT ID, NME FROM pub.pub_vendor;
INSERT INTO zx_item (ID, TREEID, VENDORID, PN, DESCR, SEARCHSTR, LINK)
    SELECT ID, TREEID, VENDORID, PN, DESCR, SEARCHSTR, LINK FROM pub.pub_item;
INSERT INTO mn_curse (DTE, USD, EUR) SELECT DTE, USD, EUR FROM pub.pub_rate;
INSERT INTO zx_supplier (ID, NME)
    SELECT ID, NME FROM pub.pub_supplier WHERE ID IN (SELECT SUPPLIERID FROM pub.pub_pricelist);
INSERT INTO zx_prices (ID, SUPPLIERID, INCATALOG, NME) SELECT ID, SUPPLIERID, INCATALOG, NME FROM pub.pub_pricelist;
INSERT INTO zx_itver (ID, PRICEID, DEFLT, NME) SELECT ID, PRICEID, DEFLT, NME FROM pub.pub_pricecol;
INSERT INTO zx_pv (ID, PRICEID, NME, HEADER, COLCOUNT, FIELDWIDTH, CONVCURSE)
    SELECT ID, PRICEID, NME, HEADER, COLCOUNT, FIELDWIDTH, CONVCURSE FROM pub.pub_format;
INSERT INTO zx_list (ID, PVID, PRICEDTE, DESCR)
    SELECT ID, FORMATID, PRICEDTE, DESCR FROM pub.pub_pricefile WHERE CURRENT = 1;
INSERT INTO zx_pitem (ID, ITEMID, ZXLISTID, ITVERID, PN, DESCR, ORPRICE, PRICETYPE, STOCK, STATUSID,
        VENDCODE, LINK, VENDORID)
    SELECT ID, ITEMID, FILEID, ITVERID, PN, DESCR, ORPRICE, PRICETYPE, STOCK, STATUSID, VENDCODE, LINK,
        VENDORID FROM pub.pub_position;
COMMIT;
)"_s);
    // Comes after the commit because SQLite does not detach a database that is in use by an open
    // transaction.
    db.exec(u"DETACH DATABASE pub"_s);
}

} // namespace vexlo::server
