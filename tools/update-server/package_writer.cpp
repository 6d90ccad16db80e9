/*
 * Writes the text packages that bring a client's tables from package `from` up to package `to`,
 * where `from` 0 means a full package. Rows of the pub_ tables whose PKG lies in that range become
 * comma lists inside statement templates, preceded by the deletes that make room for them.
 * Everything passes through line(), which encodes to CP1251 and collects bytes for the sink.
 * writeCatalog() and writePriceList() do not flush at their end, so flush() has to follow for the
 * last part to reach the sink.
 */
#include "package_writer.h"

#include "publisher_db.h"

#include "db/sqlite_connection.h"
#include "text/comma_list.h"
#include "text/cp1251.h"
#include "text/date_value.h"
#include "text/lenient_number.h"

using namespace Qt::StringLiterals;

namespace vexlo::server {

namespace {

constexpr qsizetype kFlushAt = 256 * 1024;
constexpr int kIdsPerDelete = 500;

// Package lines end at CR or LF, so a value must never hold one.
QString oneLine(QString text) {
    for (QChar &c : text) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text;
}

QString num(qint64 v) {
    return QString::number(v);
}

// The tables a tombstone may name, and the client table each stands for.
QString clientTable(const QString &tbl) {
    // The name is spliced into a delete statement, so just these names pass. Another name gives an
    // empty string, which makes deleteTombstones() drop its IDs.
    static const QStringList known = {u"zx_tree"_s,  u"zx_vendor"_s, u"zx_item"_s, u"zx_list"_s,
                                      u"zx_pitem"_s, u"zx_itver"_s,  u"zx_pv"_s};
    return known.contains(tbl) ? tbl : QString();
}

} // namespace

PackageWriter::PackageWriter(SqliteConnection &db, Sink sink) : m_db(db), m_sink(std::move(sink)) {
    m_buffer.reserve(kFlushAt + 4096);
}

void PackageWriter::flush() {
    if (!m_buffer.isEmpty()) {
        m_sink(m_buffer);
        m_buffer.clear();
    }
}

void PackageWriter::line(const QString &text) {
    // The size is tested after a whole line has been appended, so a chunk sent from here ends at a
    // line break and may run past kFlushAt by part of a line.
    m_buffer += toCp1251(text);
    m_buffer += "\r\n";
    if (m_buffer.size() >= kFlushAt)
        flush();
}

void PackageWriter::exact(const QString &sql) {
    line(u"query_exact: "_s + sql);
}

// Types are listed in the order of the placeholders, and each row() that follows must give its
// values in that same order. endTemplate() has to close the block, also when the query found no
// rows.
void PackageWriter::beginTemplate(const QString &sql, const QString &types) {
    line(u"query_templ: "_s + sql);
    line(u"query_types: "_s + types);
}

void PackageWriter::row(const QStringList &values) {
    QStringList clean;
    clean.reserve(values.size());
    // Values are cleaned one by one before they are joined, so a break inside a field cannot split
    // the row: CR LF within a text turns into two spaces.
    for (const QString &v : values)
        clean << oneLine(v);
    line(writeCommaList(clean));
    ++m_dataRows;
}

void PackageWriter::endTemplate() {
    line(u"query_endof"_s);
}

void PackageWriter::deleteTombstones(int scope, int from, int to) {
    auto st = m_db.prepare(
        u"SELECT TBL, ROWID_ FROM pub_removal WHERE SCOPE = ? AND PKG > ? AND PKG <= ? "
        "ORDER BY TBL, ROWID_"_s);
    st.bind(1, scope).bind(2, from).bind(3, to);
    QString table;
    QStringList ids;
    // Sends the collected IDs as one delete and starts a new batch. The IDs are cleared even when
    // the table name is empty, which is how tombstones of unknown tables vanish instead of joining
    // the next table's batch.
    auto emitDelete = [&] {
        if (!ids.isEmpty() && !table.isEmpty())
            exact(u"delete from "_s + table + u" where ID in ("_s + ids.join(u',') + u')');
        ids.clear();
    };
    while (st.step()) {
        const QString t = clientTable(st.columnText(0));
        // Relies on the ORDER BY TBL above to keep a table's IDs together. For 1200 tombstones of
        // one table, the 501st and 1001st rows each send 500 IDs first, and the call after the
        // loop sends the last 200.
        if (t != table || ids.size() >= kIdsPerDelete) {
            emitDelete();
            table = t;
        }
        ids << num(st.columnInt64(1));
    }
    emitDelete();
}

void PackageWriter::writeCatalog(int from, int to) {
    line(u"#### Каталог: пакет "_s + num(to) +
         (from == 0 ? u", полный"_s : u" после "_s + num(from)));
    // Deletes come before the replaces in both cases. In an update, an ID that has a tombstone in
    // the range and also a live row in it is thus removed first and then written again, and ends
    // up present.
    if (from == 0) {
        exact(u"delete from zx_tree"_s);
        exact(u"delete from zx_vendor"_s);
        exact(u"delete from zx_item"_s);
    } else {
        deleteTombstones(kCatalogScope, from, to);
    }

    beginTemplate(
        u"replace into zx_tree (ID,PID,NME,DETAILLIST,LEAF_SYN,ORDERID) values (?,?,?,?,?,?)"_s,
        u"int,int,str,str,str,int"_s);
    auto tree = m_db.prepare(u"SELECT ID, PID, NME, DETAILLIST, LEAF_SYN, ORDERID FROM pub_tree "
                             "WHERE PKG > ? AND PKG <= ? ORDER BY ID"_s);
    // The lower bound is exclusive and the upper one inclusive: from 3 to 5 sends packages 4 and
    // 5, so a client already at 3 gets nothing twice.
    tree.bind(1, from).bind(2, to);
    while (tree.step())
        row({num(tree.columnInt64(0)), num(tree.columnInt64(1)), tree.columnText(2),
             tree.columnText(3), tree.columnText(4), num(tree.columnInt64(5))});
    endTemplate();

    beginTemplate(u"replace into zx_vendor (ID,NME) values (?,?)"_s, u"int,str"_s);
    auto vendor =
        m_db.prepare(u"SELECT ID, NME FROM pub_vendor WHERE PKG > ? AND PKG <= ? ORDER BY ID"_s);
    vendor.bind(1, from).bind(2, to);
    while (vendor.step())
        row({num(vendor.columnInt64(0)), vendor.columnText(1)});
    endTemplate();

    beginTemplate(
        u"replace into zx_item (ID,TREEID,VENDORID,PN,DESCR,SEARCHSTR,LINK) values (?,?,?,?,?,?,?)"_s,
        u"int,int,int,str,str,str,str"_s);
    auto item =
        m_db.prepare(u"SELECT ID, TREEID, VENDORID, PN, DESCR, SEARCHSTR, LINK FROM pub_item "
                     "WHERE PKG > ? AND PKG <= ? ORDER BY ID"_s);
    item.bind(1, from).bind(2, to);
    while (item.step())
        row({num(item.columnInt64(0)), num(item.columnInt64(1)), num(item.columnInt64(2)),
             item.columnText(3), item.columnText(4), item.columnText(5), item.columnText(6)});
    endTemplate();

    // The client's rates table is named through the template alias the client maps.
    beginTemplate(u"replace into mhn_curse (DTE,USD,EUR) values (?,?,?)"_s, u"int,flt,flt"_s);
    // Rates are merged, not rebuilt: even a full package sends no delete for this table.
    auto rate = m_db.prepare(
        u"SELECT DTE, USD, EUR FROM pub_rate WHERE PKG > ? AND PKG <= ? ORDER BY DTE"_s);
    rate.bind(1, from).bind(2, to);
    while (rate.step())
        row({num(rate.columnInt64(0)), formatFloat(rate.columnDouble(1)),
             formatFloat(rate.columnDouble(2))});
    endTemplate();
}

void PackageWriter::writePriceList(int priceId, int from, int to, int itver) {
    const QString id = num(priceId);
    const QString filesOfList =
        u"select zx_list.ID from zx_list inner join zx_pv on zx_pv.ID = zx_list.PVID where zx_pv.PRICEID = "_s +
        id;
    line(u"#### Прайс-лист "_s + id + u": пакет "_s + num(to) +
         (from == 0 ? u", полный"_s : u" после "_s + num(from)) +
         (itver > 0 ? u", колонка "_s + num(itver) : QString()));

    int currentFile = 0;
    {
        // Takes the highest ID if several files are marked current. With none, currentFile stays 0
        // and the update below is left out, so no position is moved to a file that does not exist.
        auto st = m_db.prepare(
            u"SELECT ID FROM pub_pricefile WHERE PRICEID = ? AND CURRENT = 1 ORDER BY ID DESC LIMIT 1"_s);
        st.bind(1, priceId);
        if (st.step())
            currentFile = st.columnInt(0);
    }

    if (from == 0) {
        // The order matters: positions are found through zx_list and zx_pv, and files through
        // zx_pv. Deleting zx_pv first would leave these subqueries empty and the old positions and
        // files in place.
        exact(u"delete from zx_pitem where ZXLISTID in ("_s + filesOfList + u')');
        exact(u"delete from zx_list where PVID in (select ID from zx_pv where PRICEID = "_s + id +
              u')');
        exact(u"delete from zx_pv where PRICEID = "_s + id);
        exact(u"delete from zx_itver where PRICEID = "_s + id);
    } else {
        // Positions that did not change stay; they now belong to the newest file.
        if (currentFile > 0)
            exact(u"update zx_pitem set ZXLISTID = "_s + num(currentFile) +
                  u" where ZXLISTID in ("_s + filesOfList + u") and ZXLISTID <> "_s +
                  num(currentFile));
        // For a price list the scope is its own ID, where the catalogue uses kCatalogScope. As
        // there, the deletes must precede the templates, or they could remove rows just written.
        deleteTombstones(priceId, from, to);
    }

    beginTemplate(u"replace into zx_supplier (ID,NME) values (?,?)"_s, u"int,str"_s);
    // Has no PKG condition, unlike the queries below, so each package of the list carries its
    // supplier even when nothing about it changed.
    auto supplier =
        m_db.prepare(u"SELECT s.ID, s.NME FROM pub_supplier s "
                     "INNER JOIN pub_pricelist p ON p.SUPPLIERID = s.ID WHERE p.ID = ?"_s);
    supplier.bind(1, priceId);
    while (supplier.step())
        row({num(supplier.columnInt64(0)), supplier.columnText(1)});
    endTemplate();

    beginTemplate(u"replace into zx_prices (ID,SUPPLIERID,INCATALOG,NME) values (?,?,?,?)"_s,
                  u"int,int,int,str"_s);
    auto list = m_db.prepare(u"SELECT ID, SUPPLIERID, INCATALOG, NME FROM pub_pricelist "
                             "WHERE ID = ? AND PKG > ? AND PKG <= ?"_s);
    list.bind(1, priceId).bind(2, from).bind(3, to);
    while (list.step())
        row({num(list.columnInt64(0)), num(list.columnInt64(1)), num(list.columnInt64(2)),
             list.columnText(3)});
    endTemplate();

    beginTemplate(u"replace into zx_itver (ID,PRICEID,DEFLT,NME) values (?,?,?,?)"_s,
                  u"int,int,int,str"_s);
    auto column = m_db.prepare(u"SELECT ID, PRICEID, DEFLT, NME FROM pub_pricecol "
                               "WHERE PRICEID = ? AND PKG > ? AND PKG <= ? ORDER BY ID"_s);
    column.bind(1, priceId).bind(2, from).bind(3, to);
    while (column.step())
        row({num(column.columnInt64(0)), num(column.columnInt64(1)), num(column.columnInt64(2)),
             column.columnText(3)});
    endTemplate();

    beginTemplate(
        u"replace into zx_pv (ID,PRICEID,NME,HEADER,COLCOUNT,FIELDWIDTH,CONVCURSE) values (?,?,?,?,?,?,?)"_s,
        u"int,int,str,str,int,str,flt"_s);
    auto format = m_db.prepare(
        u"SELECT ID, PRICEID, NME, HEADER, COLCOUNT, FIELDWIDTH, CONVCURSE FROM pub_format "
        "WHERE PRICEID = ? AND PKG > ? AND PKG <= ? ORDER BY ID"_s);
    format.bind(1, priceId).bind(2, from).bind(3, to);
    while (format.step())
        row({num(format.columnInt64(0)), num(format.columnInt64(1)), format.columnText(2),
             format.columnText(3), num(format.columnInt64(4)), format.columnText(5),
             formatFloat(format.columnDouble(6))});
    endTemplate();

    beginTemplate(u"replace into zx_list (ID,PVID,PRICEDTE,DESCR) values (?,?,?,?)"_s,
                  u"int,int,dte,str"_s);
    // Files no longer marked current are left out, even when their PKG lies in the range.
    auto file =
        m_db.prepare(u"SELECT ID, FORMATID, PRICEDTE, DESCR FROM pub_pricefile "
                     "WHERE PRICEID = ? AND CURRENT = 1 AND PKG > ? AND PKG <= ? ORDER BY ID"_s);
    file.bind(1, priceId).bind(2, from).bind(3, to);
    while (file.step())
        row({num(file.columnInt64(0)), num(file.columnInt64(1)),
             formatDateTimeIso(file.columnDouble(2)), file.columnText(3)});
    endTemplate();

    beginTemplate(u"replace into zx_pitem "
                  u"(ID,ITEMID,ZXLISTID,ITVERID,PN,DESCR,ORPRICE,PRICETYPE,STOCK,STATUSID,"
                  "VENDCODE,LINK,VENDORID) values (?,?,?,?,?,?,?,?,?,?,?,?,?)"_s,
                  u"int,int,int,int,str,str,flt,int,int,int,str,str,int"_s);
    // A positive itver limits the positions to one price column; the templates above still send
    // all columns, formats and files in the range. Both statements must select the same fields in
    // the same order, because the loop below reads them by index. Only the first has a fourth
    // placeholder, hence the conditional bind.
    auto position = m_db.prepare(
        itver > 0
            ? u"SELECT ID, ITEMID, FILEID, ITVERID, PN, DESCR, ORPRICE, PRICETYPE, STOCK, "
              u"STATUSID, VENDCODE, "
              "LINK, VENDORID FROM pub_position WHERE PRICEID = ? AND PKG > ? AND PKG <= ? AND "
              "ITVERID = ? "
              "ORDER BY ID"_s
            : u"SELECT ID, ITEMID, FILEID, ITVERID, PN, DESCR, ORPRICE, PRICETYPE, STOCK, "
              u"STATUSID, VENDCODE, "
              "LINK, VENDORID FROM pub_position WHERE PRICEID = ? AND PKG > ? AND PKG <= ? ORDER BY ID"_s);
    position.bind(1, priceId).bind(2, from).bind(3, to);
    if (itver > 0)
        position.bind(4, itver);
    while (position.step())
        row({num(position.columnInt64(0)), num(position.columnInt64(1)),
             num(position.columnInt64(2)), num(position.columnInt64(3)), position.columnText(4),
             position.columnText(5), formatFloat(position.columnDouble(6)),
             num(position.columnInt64(7)), num(position.columnInt64(8)),
             num(position.columnInt64(9)), position.columnText(10), position.columnText(11),
             num(position.columnInt64(12))});
    endTemplate();
}

} // namespace vexlo::server
