/*
 * Reads the category tree one level or one chain at a time. Children come from the query grouped
 * by ORDERID, and equal values are then reordered by Russian collation. The two path functions
 * climb PID from a category towards the top, reusing one prepared statement and keeping a set of
 * visited ids that ends a cycle.
 */
#include "category_rows.h"

#include "db/sqlite_connection.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Category names are Russian words; ICU's Russian order puts Ё with Е and ignores case until
// everything else is equal. The query still orders by ORDERID, NME so that the engine does
// the grouping; only names that share an ORDERID are reordered here.
void sortNamesWithinOrder(std::vector<CategoryNode> &nodes, const std::vector<double> &order) {
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    std::vector<std::size_t> index(nodes.size());
    for (std::size_t i = 0; i < index.size(); ++i)
        index[i] = i;
    // Positions are sorted instead of the nodes, because order is looked up by a node's original
    // position. The sort is stable, so names the collator finds equal stay as the query returned
    // them.
    std::stable_sort(index.begin(), index.end(), [&](std::size_t a, std::size_t b) {
        if (order[a] != order[b])
            return order[a] < order[b];
        return collator.compare(nodes[a].NME, nodes[b].NME) < 0;
    });
    std::vector<CategoryNode> sorted;
    sorted.reserve(nodes.size());
    for (std::size_t i : index)
        sorted.push_back(std::move(nodes[i]));
    nodes = std::move(sorted);
}

} // namespace

std::vector<CategoryNode> categoryChildren(SqliteConnection &db, int parentId) {
    Statement st = db.prepare(
        u"select ID, NME, (select count(*) from zx_tree as cpgt where cpgt.PID = zx_tree.ID), "
        "ORDERID from zx_tree WHERE PID =? order by ORDERID, NME");
    st.bind(1, parentId);
    std::vector<CategoryNode> nodes;
    std::vector<double> order;
    while (st.step()) {
        // Each node needs its entry in order, pushed in the same pass: sortNamesWithinOrder reads
        // both vectors with one index.
        nodes.push_back({st.columnInt(0), st.columnText(1), st.columnInt64(2) > 0});
        // A NULL ORDERID sorts first, as the engine sorts it.
        order.push_back(st.isNull(3) ? -std::numeric_limits<double>::infinity()
                                     : st.columnDouble(3));
    }
    sortNamesWithinOrder(nodes, order);
    return nodes;
}

int itemCategory(SqliteConnection &db, qint64 itemId) {
    Statement st = db.prepare(u"select TREEID from zx_item where ID = ?");
    st.bind(1, itemId);
    return st.step() ? st.columnInt(0) : 0;
}

std::vector<int> categoryPath(SqliteConnection &db, int id) {
    // A negative id stands for an item, so -57 looks up the category of item 57. Widening before
    // the negation keeps the lowest int from overflowing.
    const int category = id < 0 ? itemCategory(db, -qint64(id)) : id;
    if (category <= 0)
        return {};
    std::vector<int> path{category};
    std::unordered_set<int> seen{category};
    Statement parent = db.prepare(u"select PID from zx_tree where ID = ?");
    for (int current = category; current != 0;) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        parent.reset();
        parent.bind(1, current);
        if (!parent.step())
            break;
        current = parent.columnInt(0);
        // For category 12 under 5 at the top level, the path grows to 12, 5; the PID 0 of 5 ends
        // the climb and the reversal below gives 5, 12.
        if (current <= 0 || !seen.insert(current).second)
            break;
        path.push_back(current);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

QString categoryPathText(SqliteConnection &db, int id) {
    QStringList names;
    std::unordered_set<int> seen;
    Statement st = db.prepare(u"select PID, NME from zx_tree where ID = ?");
    // Negative ids are not taken as items here, unlike in categoryPath: the loop does not start
    // and the text is empty.
    for (int current = id; current > 0 && seen.insert(current).second;) {
        st.reset();
        st.bind(1, current);
        if (!st.step())
            break;
        names.prepend(st.columnText(1));
        current = st.columnInt(0);
    }
    return names.join(u" - "_s);
}

} // namespace vexlo
