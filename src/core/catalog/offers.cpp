/*
 * Reads the price positions of an item together with their price files and turns each into an
 * OfferRow, keeping NULL prices and dates as empty optionals and deriving the shown status from
 * the stored one and the stock. Two further lookups find the price file of a position and the item
 * with the most positions.
 */
#include "offers.h"

#include "db/sqlite_connection.h"

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

std::optional<double> optionalReal(const Statement &st, int column) {
    if (st.isNull(column))
        return std::nullopt;
    return st.columnDouble(column);
}

} // namespace

int offerDisplayStatus(int statusId, qint64 stock) {
    if (stock != 0)
        return statusId;
    // With stock 0, status 2 becomes 4 and status 6 becomes 11; with stock 3 both stay as stored.
    return statusId <= 4 ? 4 : statusId + 5;
}

std::vector<OfferRow> loadOffers(SqliteConnection &db, qint64 itemId, bool ShowBlocked) {
    // ShowBlocked drops rows whose STOCK is 0, negative or NULL, so the rows left keep their
    // stored status.
    Statement st = db.prepare(
        u"SELECT zx_pitem.ID, zx_list.DESCR,zx_pitem.VENDCODE,zx_pitem.PN, zx_pitem.DESCR, "
        "zx_pitem.UNIPRICE,STOCK,zx_pitem.ORPRICE,zx_pitem.PRICETYPE,zx_list.PRICEDTE,"
        "zx_pitem.STATUSID,zx_pitem.LINK FROM zx_pitem left join zx_list on zx_list.ID = "
        "zx_pitem.ZXLISTID where zx_pitem.ITEMID = ?"_s +
        (ShowBlocked ? u" and zx_pitem.STOCK > 0"_s : QString()) + u" order by zx_list.Descr"_s);
    st.bind(1, itemId);
    std::vector<OfferRow> rows;
    while (st.step()) {
        OfferRow r;
        r.ID = st.columnInt64(0);
        r.Supplier = st.columnText(1);
        r.Vendcode = st.columnText(2);
        r.PN = st.columnText(3);
        r.Descr = st.columnText(4);
        r.Uniprice = optionalReal(st, 5);
        r.Stock = st.columnInt64(6);
        r.Orprice = optionalReal(st, 7);
        r.Pricetype = st.columnInt(8);
        r.Pricedate = optionalReal(st, 9);
        // Needs r.Stock, so it must come after column 6 is read.
        r.Status = offerDisplayStatus(st.columnInt(10), r.Stock);
        r.Link = st.columnText(11);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<qint64> positionPriceFile(SqliteConnection &db, qint64 positionId) {
    Statement st = db.prepare(u"select ZXLISTID from zx_pitem where ID = ?");
    st.bind(1, positionId);
    if (!st.step())
        return std::nullopt;
    return st.columnInt64(0);
}

std::optional<qint64> itemWithMostOffers(SqliteConnection &db) {
    // The condition leaves out positions with a zero, negative or NULL ITEMID, which would
    // otherwise form groups of their own.
    Statement st = db.prepare(u"select ITEMID from zx_pitem where ITEMID > 0 group by ITEMID "
                              "order by count(*) desc, ITEMID limit 1");
    if (!st.step())
        return std::nullopt;
    return st.columnInt64(0);
}

} // namespace vexlo
