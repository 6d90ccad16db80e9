/*
 * Reads and edits the rows of a specification in cfg_item, where ORDERNO sets their order and ID
 * breaks ties. Loading joins the rows with the catalogue tables and derives the kind of a row from
 * the sign of PITEMID; the totals are then summed from the loaded list without touching the
 * database. Inserting and moving first find a place with orderNoOf or maxOrderNo, and open a gap
 * with shiftOrderNos when that place is not the end. Edits made of several statements run inside
 * one transaction whose commit is the last database step.
 */
#include "spec_rows.h"

#include "db/sqlite_connection.h"
#include "db/step_transaction.h"

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// The rows with what their items and positions hold, in one pass. A row whose item or
// position is gone reads NULL in the key of the joined table (columns 6 and 19).
constexpr auto kSelectRows =
    u"select c.ID, c.PITEMID, c.PRICE, c.COUNT, c.COMMENT, c.ORDERNO, "
    u"p.ID, p.VENDCODE, p.PN, p.DESCR, p.UNIPRICE, p.STOCK, pv.NME, p.LINK, p.STATUSID, "
    u"p.ORPRICE, p.PRICETYPE, l.PRICEDTE, l.DESCR, "
    u"i.ID, i.PN, i.DESCR, i.UNIPRICE, i.STOCK, iv.NME, "
    u"(select 1 from zx_pitem where zx_pitem.ITEMID = i.ID limit 1), u.ID, u.PN, u.DESCR, i.LINK "
    u"from cfg_item as c "
    u"left join zx_pitem as p on c.PITEMID < 0 and p.ID = -c.PITEMID "
    u"left join zx_list as l on l.ID = p.ZXLISTID "
    u"left join zx_vendor as pv on pv.ID = p.VENDORID "
    u"left join zx_item as i on c.PITEMID > 0 and i.ID = c.PITEMID "
    u"left join zx_vendor as iv on iv.ID = i.VENDORID "
    u"left join user_item as u on u.ID = i.ID "
    u"where c.CFGID = ? order by c.ORDERNO, c.ID";

// The ORDERNO of a row of the specification, if it is one of its rows.
std::optional<int> orderNoOf(SqliteConnection &db, qint64 cfgId, qint64 rowId) {
    // The CFGID condition keeps a row of another specification from lending its number here; it
    // gives no value, just as a missing row does.
    Statement st = db.prepare(u"select ORDERNO from cfg_item where ID = ? and CFGID = ?");
    st.bind(1, rowId).bind(2, cfgId);
    if (!st.step())
        return std::nullopt;
    return st.columnInt(0);
}

int maxOrderNo(SqliteConnection &db, qint64 cfgId) {
    Statement st = db.prepare(u"select MAX(ORDERNO) from cfg_item where CFGID = ?");
    st.bind(1, cfgId);
    // MAX without GROUP BY yields one row even when nothing matches, so the result of step needs
    // no test.
    st.step();
    return st.columnInt(0); // NULL for an empty specification reads 0
}

// The row at `from` moves too, which frees `by` numbers starting there: rows 1, 2, 3 shifted from
// 2 by 2 become 1, 4, 5.
void shiftOrderNos(SqliteConnection &db, qint64 cfgId, int from, int by) {
    Statement st =
        db.prepare(u"update cfg_item set ORDERNO = ORDERNO + ? where CFGID = ? and ORDERNO >= ?");
    st.bind(1, by).bind(2, cfgId).bind(3, from).run();
}

} // namespace

// The signs tested here must agree with the join conditions in kSelectRows, or a row would be
// filled from the columns of a table that was not joined for it.
SpecRowKind specRowKind(qint64 pitemId) {
    if (pitemId > 0)
        return SpecRowKind::Item;
    if (pitemId < 0)
        return SpecRowKind::Position;
    return SpecRowKind::Comment;
}

std::vector<SpecRow> loadSpecRows(SqliteConnection &db, qint64 cfgId) {
    Statement st = db.prepare(kSelectRows);
    st.bind(1, cfgId);
    std::vector<SpecRow> rows;
    int number = 0;
    while (st.step()) {
        ++number;
        SpecRow r;
        r.id = st.columnInt64(0);
        r.pitemId = st.columnInt64(1);
        r.kind = specRowKind(r.pitemId);
        r.number = number;
        r.price = st.columnDouble(2);
        r.count = st.columnDouble(3);
        r.orderNo = st.columnInt(5);
        // A continue inside this switch acts on the while loop and skips the push_back, while a
        // break leads to it. The number is already counted by then, so three rows with the second
        // one gone come back numbered 1 and 3.
        switch (r.kind) {
        case SpecRowKind::Comment:
            r.comment = st.columnText(4);
            break;
        case SpecRowKind::Position:
            if (st.isNull(6))
                continue; // the position is gone: its number stays used
            r.vendCode = st.columnText(7);
            r.pn = st.columnText(8);
            r.descr = st.columnText(9);
            r.uniPrice = st.columnDouble(10);
            r.stock = st.columnInt64(11);
            r.vendor = st.columnText(12);
            r.link = st.columnText(13);
            r.statusId = st.columnInt(14);
            r.orPrice = st.columnDouble(15);
            r.priceType = st.columnInt(16);
            r.priceDate = st.columnDouble(17);
            r.fileDescr = st.columnText(18);
            break;
        case SpecRowKind::Item: {
            if (st.isNull(19))
                continue; // the item is gone
            // A user_item row replaces part number and name together, even where one of them is
            // empty. Without such a row column 26 is NULL, reads 0, and the delivered texts are
            // taken.
            const bool corrected = st.columnInt64(26) >= 1;
            r.pn = st.columnText(corrected ? 27 : 20);
            r.descr = st.columnText(corrected ? 28 : 21);
            r.uniPrice = st.columnDouble(22);
            r.stock = st.columnInt64(23);
            r.vendor = st.columnText(24);
            // The subquery gives 1 when the item has a position and NULL when it has none.
            r.hasPositions = st.columnInt(25) == 1;
            r.link = st.columnText(29);
            break;
        }
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

// A row with price 120, unified price 100 and count 2 adds 240 to the document total and 200 to
// the cost. Rows that loadSpecRows left out add nothing.
SpecTotals specTotals(const std::vector<SpecRow> &rows) {
    SpecTotals t;
    for (const SpecRow &r : rows) {
        if (r.kind == SpecRowKind::Comment)
            continue;
        t.documentTotal += r.price * r.count;
        t.selfCost += r.uniPrice * r.count;
    }
    return t;
}

void setSpecRowPrice(SqliteConnection &db, qint64 rowId, double price) {
    setSpecRowPrices(db, {{rowId, price}});
}

void setSpecRowPrices(SqliteConnection &db, const std::vector<SpecRowPrice> &prices) {
    StepTransaction transaction(db, u"BEGIN IMMEDIATE");
    {
        Statement st = db.prepare(u"update cfg_item set PRICE = ? where ID = ?");
        for (const SpecRowPrice &p : prices) {
            st.bind(1, p.price).bind(2, p.rowId).run();
            // SQLite refuses new bindings on a stepped statement until it is reset, so the next
            // round depends on this.
            st.reset();
        }
    }
    transaction.commit();
}

// A single statement is atomic in SQLite by itself, so no transaction is opened here.
void setSpecRowCount(SqliteConnection &db, qint64 rowId, double count) {
    Statement st = db.prepare(u"update cfg_item set COUNT = ? where ID = ?");
    st.bind(1, count).bind(2, rowId).run();
}

void setSpecComment(SqliteConnection &db, qint64 rowId, const QString &text) {
    Statement st = db.prepare(u"update cfg_item set COMMENT = ? where ID = ?");
    st.bind(1, QStringView(text)).bind(2, rowId).run();
}

qint64 addSpecComment(SqliteConnection &db, qint64 cfgId, std::optional<qint64> beforeRowId,
                      const QString &text) {
    // BEGIN IMMEDIATE takes the write lock before the order numbers are read, so no other
    // connection can change them between the reading and the insert.
    StepTransaction transaction(db, u"BEGIN IMMEDIATE");
    qint64 id = 0;
    {
        const std::optional<int> before =
            beforeRowId ? orderNoOf(db, cfgId, *beforeRowId) : std::nullopt;
        int orderNo = 0;
        // With rows 1, 2, 3 and the second as `beforeRowId`, rows 2 and 3 become 3 and 4 and the
        // comment takes 2. A `beforeRowId` that is not in this specification leaves `before` empty
        // and the comment goes to the end.
        if (before) {
            orderNo = *before;
            shiftOrderNos(db, cfgId, orderNo, 1);
        } else {
            orderNo = maxOrderNo(db, cfgId) + 1;
        }
        Statement st =
            db.prepare(u"insert into cfg_item (PITEMID,COMMENT,ORDERNO,CFGID) Values(0,?,?,?)");
        st.bind(1, QStringView(text)).bind(2, orderNo).bind(3, cfgId).run();
        // Must be read before any other insert on this connection, which would replace the value.
        id = db.lastInsertRowId();
    }
    transaction.commit();
    return id;
}

// The remaining rows keep their ORDERNO. The gap does no harm, because loadSpecRows counts the
// shown numbers itself.
void deleteSpecRows(SqliteConnection &db, const std::vector<qint64> &rowIds) {
    StepTransaction transaction(db, u"BEGIN IMMEDIATE");
    {
        Statement st = db.prepare(u"delete from cfg_item where ID = ?");
        for (const qint64 id : rowIds) {
            st.bind(1, id).run();
            st.reset();
        }
    }
    transaction.commit();
}

void moveSpecRows(SqliteConnection &db, qint64 cfgId, const std::vector<qint64> &rowIds,
                  std::optional<qint64> targetRowId) {
    if (rowIds.empty())
        return;
    StepTransaction transaction(db, u"BEGIN IMMEDIATE");
    {
        int first = 0;
        if (targetRowId) {
            const std::optional<int> target = orderNoOf(db, cfgId, *targetRowId);
            if (!target)
                return; // not a row of this specification: nothing moves
            first = *target;
            // The gap is as wide as the list, and moved rows standing below the target are shifted
            // along before they get their final number. Moving D and A above B in A1 B2 C3 D4
            // first gives A1 B4 C5 D6, then D2 A3 B4 C5.
            shiftOrderNos(db, cfgId, first, int(rowIds.size()));
        } else {
            first = maxOrderNo(db, cfgId) + 1;
        }
        Statement st = db.prepare(u"update cfg_item set ORDERNO = ? where ID = ? and CFGID = ?");
        for (std::size_t i = 0; i < rowIds.size(); ++i) {
            st.bind(1, first + int(i)).bind(2, rowIds[i]).bind(3, cfgId).run();
            st.reset();
        }
    }
    transaction.commit();
}

} // namespace vexlo
