/*
 * Supplies the nodes of a tree of suppliers, price lists and price files, one level per call,
 * straight from the database. A supplier with exactly one price list shows its files directly,
 * without a price list level between. supplierChildren and priceFilePlace both apply this rule and
 * must stay in agreement, or a file would be looked for in the wrong branch.
 */
#include "price_list_tree.h"

#include "db/sqlite_connection.h"
#include "text/date_value.h"

using namespace Qt::StringLiterals;

namespace vexlo {

std::vector<PriceTreeNode> supplierNodes(SqliteConnection &db) {
    Statement st = db.prepare(u"select ID, NME, (select COUNT(*) from zx_prices where "
                              "zx_prices.SUPPLIERID = zx_supplier.ID) from zx_supplier order by "
                              "zx_supplier.NME");
    std::vector<PriceTreeNode> nodes;
    while (st.step()) {
        // The flag depends on price lists, not on files: a supplier whose several lists are all
        // without files gets true, though supplierChildren returns nothing for it.
        nodes.push_back({PriceTreeNode::Supplier, st.columnInt64(0), st.columnText(1),
                         st.columnInt64(2) > 0, std::nullopt});
    }
    return nodes;
}

std::vector<PriceTreeNode> priceListFiles(SqliteConnection &db, qint64 priceListId) {
    // The condition on zx_pv.PRICEID drops files without a format record despite the left join.
    // Newest files come first, and those without a date last, as SQLite sorts NULL lowest.
    Statement st = db.prepare(u"select zx_list.ID, zx_list.PRICEDTE  from zx_list left join zx_pv "
                              "on zx_pv.ID = zx_list.PVID where zx_pv.PRICEID = ? order by "
                              "zx_list.PRICEDTE desc");
    st.bind(1, priceListId);
    std::vector<PriceTreeNode> nodes;
    while (st.step()) {
        PriceTreeNode node{PriceTreeNode::PriceFile, st.columnInt64(0), QString(), false,
                           std::nullopt};
        // A file without a date is still listed, with an empty caption.
        if (!st.isNull(1)) {
            node.date = st.columnDouble(1);
            node.caption = priceFileCaption(*node.date);
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::vector<PriceTreeNode> supplierChildren(SqliteConnection &db, qint64 supplierId) {
    qint64 lists = 0;
    qint64 onlyList = 0;
    {
        // The count makes this a single row even when nothing matches. SQLite takes the plain ID
        // from one of the counted rows, so it is meaningful only when the count is 1.
        Statement st = db.prepare(u"select count(*),ID from zx_prices where supplierid = ?");
        st.bind(1, supplierId);
        if (st.step()) {
            lists = st.columnInt64(0);
            onlyList = st.columnInt64(1);
        }
    }
    if (lists == 1)
        return priceListFiles(db, onlyList);
    std::vector<PriceTreeNode> nodes;
    if (lists == 0)
        return nodes;
    Statement st = db.prepare(
        u"select zx_prices.ID, zx_prices.NME, (select COUNT(*) from zx_list left join  zx_pv on "
        "zx_pv.ID = zx_list.PVID where zx_pv.PRICEID = zx_prices.ID) from zx_prices where "
        "zx_prices.SUPPLIERID = ? order by zx_prices.NME");
    st.bind(1, supplierId);
    while (st.step()) {
        // Lists without files are left out here but were counted above. With two lists, one of
        // them empty, the other still appears as a price list node rather than being replaced by
        // its files.
        if (st.columnInt64(2) > 0)
            nodes.push_back({PriceTreeNode::PriceList, st.columnInt64(0), st.columnText(1), true,
                             std::nullopt});
    }
    return nodes;
}

QString priceFileCaption(double dateValue) {
    // Date and time apart: a wall-clock time that the local zone skips must still read as
    // stored.
    return dateOfValue(dateValue).toString(u"dd.MM.yyyy"_s) + u' ' +
           timeOfValue(dateValue).toString(u"hh:mm:ss"_s);
}

std::optional<PriceFilePlace> priceFilePlace(SqliteConnection &db, qint64 fileId) {
    // Inner joins: a file whose chain to its supplier is broken has no place in the tree.
    Statement st = db.prepare(
        u"select zx_supplier.ID, zx_prices.ID from zx_list join zx_pv as pgp on pgp.ID = "
        "zx_list.PVID join zx_prices on zx_prices.ID = pgp.PRICEID join zx_supplier on "
        "zx_supplier.ID = zx_prices.SUPPLIERID where zx_list.ID = ?");
    st.bind(1, fileId);
    if (!st.step())
        return std::nullopt;
    PriceFilePlace place{st.columnInt64(0), st.columnInt64(1)};
    // Counts all of the supplier's lists, empty ones included, just as supplierChildren does. A
    // priceListId of 0 then means that the file hangs directly under the supplier.
    Statement count = db.prepare(u"select count(*) from zx_prices where supplierid = ?");
    count.bind(1, place.supplierId);
    if (count.step() && count.columnInt64(0) == 1)
        place.priceListId = 0;
    return place;
}

} // namespace vexlo
