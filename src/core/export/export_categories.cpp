/*
 * Loads the category table into one flat vector of nodes, lays a profile's checks and mark-ups
 * over it, and derives from it either the states to store or the rows to export. Roots and
 * Children hold indexes into Nodes, not pointers, so the vector may grow during loading, but
 * reordering or removing nodes afterwards breaks the tree. The tree has to be loaded before states
 * are applied, and both depth-first walks read whatever checks and mark-ups the nodes hold at that
 * moment.
 */
#include "export_categories.h"

#include "db/sqlite_connection.h"
#include "pair_lists.h"

#include <QHash>

#include <cmath>
#include <deque>

using namespace Qt::StringLiterals;

namespace vexlo {

TExportCategoryTree TExportCategoryTree::load(SqliteConnection &db) {
    TExportCategoryTree tree;
    Statement st = db.prepare(
        u"select zx_tree.ID,zx_tree.PID,zx_tree.NME,zx_tree.LEAF_SYN,(select count(*) from "
        "zx_item where zx_item.TREEID=zx_tree.ID limit 1) from zx_tree order by PID, ORDERID, "
        "NME");
    std::vector<TExportCategoryNode> all;
    while (st.step()) {
        TExportCategoryNode n;
        n.ID = st.columnInt(0);
        n.PID = st.columnInt(1);
        n.Value = st.columnText(2);
        n.LEAF_SYN = st.columnText(3);
        n.HasItems = st.columnInt64(4) > 0;
        all.push_back(std::move(n));
    }
    // Children in query order per parent; a category of PID 0 is never anyone's child.
    QHash<int, std::vector<size_t>> byParent;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].PID != 0)
            byParent[all[i].PID].push_back(i);
    }
    // Holds indexes of nodes already placed in the tree whose children are still to be attached.
    // Only the top level seeds it, so categories in a parent cycle or under an unknown parent
    // never enter and are dropped.
    std::deque<int> queue;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].PID == 0) {
            tree.Nodes.push_back(all[i]);
            tree.Roots.push_back(int(tree.Nodes.size() - 1));
            queue.push_back(int(tree.Nodes.size() - 1));
        }
    }
    // Breadth first; each category has one parent, so none is reached twice.
    while (!queue.empty()) {
        const int at = queue.front();
        queue.pop_front();
        const auto kids = byParent.constFind(tree.Nodes[size_t(at)].ID);
        if (kids == byParent.constEnd())
            continue;
        for (size_t k : *kids) {
            tree.Nodes.push_back(all[k]);
            const int child = int(tree.Nodes.size() - 1);
            // The parent is looked up again by index because the push_back above may have moved
            // Nodes.
            tree.Nodes[size_t(at)].Children.push_back(child);
            queue.push_back(child);
        }
    }
    return tree;
}

// Linear scan; the returned pointer is valid only until Nodes grows or is replaced.
TExportCategoryNode *TExportCategoryTree::find(int id) {
    for (TExportCategoryNode &n : Nodes) {
        if (n.ID == id)
            return &n;
    }
    return nullptr;
}

void TExportCategoryTree::applyStates(const std::vector<TCategoryState> &states) {
    TTreePairList pairs;
    for (const TCategoryState &s : states)
        pairs.ItemAdd(s.Id, s.Checked, s.Percent, s.Fixed);
    for (TExportCategoryNode &n : Nodes) {
        bool checked = true;
        double percent = 0;
        double fixed = 0;
        if (pairs.FindItemById(n.ID, checked, percent, fixed)) {
            n.Checked = checked;
            n.AddPercent = percent;
            n.AddFixed = fixed;
        }
    }
}

std::vector<TCategoryState> TExportCategoryTree::states() const {
    std::vector<TCategoryState> out;
    auto walk = [&](auto &&self, int at, bool parentChecked) -> void {
        const TExportCategoryNode &n = Nodes[size_t(at)];
        // Mark-ups of 1e-8 or less in size count as none. Under a checked root, an unchecked child
        // with an unchecked grandchild and no mark-ups gives one entry, for the child.
        if (std::fabs(n.AddFixed) > 1e-8 || std::fabs(n.AddPercent) > 1e-8 ||
            n.Checked != parentChecked)
            out.push_back({n.ID, n.Checked, n.AddFixed, n.AddPercent});
        for (int child : n.Children)
            self(self, child, n.Checked);
    };
    for (int root : Roots)
        walk(walk, root, true);
    return out;
}

std::vector<TPriceExpItem> TExportCategoryTree::exportRows() const {
    std::vector<TPriceExpItem> rows;
    auto add = [&](auto &&self, int at, int parentRow) -> void {
        const TExportCategoryNode &n = Nodes[size_t(at)];
        if (!n.Checked)
            return; // the whole subtree stays out
        TPriceExpItem row;
        row.ID = n.ID;
        row.Header = n.Value;
        row.LeafSyn = n.LEAF_SYN;
        row.HasItems = n.HasItems;
        row.Parent = parentRow;
        row.FixedAddon = n.AddFixed;
        row.PercentAddon = n.AddPercent;
        if (parentRow >= 0) {
            // This reference into rows must not be used after the push_back below, which may
            // reallocate.
            const TPriceExpItem &parent = rows[size_t(parentRow)];
            row.Level = parent.Level + 1;
            row.lev = parent.lev;
            row.lev_eng = parent.lev_eng;
            // Inheritance is all or nothing: under a parent row with fixed 10, a category with
            // percent 5 and fixed 0 gets 5 and 0, not the 10. The parent row may itself have
            // inherited, so a mark-up passes down through several levels.
            if (n.AddFixed == 0 && n.AddPercent == 0) {
                row.FixedAddon = parent.FixedAddon;
                row.PercentAddon = parent.PercentAddon;
            }
        } else {
            row.Level = 1;
        }
        // Slots 0 to 5 hold the path names of levels 1 to 6. A level 7 row keeps the six names
        // copied from its parent and has its own name only in Header.
        if (row.Level <= 6) {
            row.lev[size_t(row.Level - 1)] = n.Value;
            row.lev_eng[size_t(row.Level - 1)] = n.LEAF_SYN;
        }
        rows.push_back(std::move(row));
        // Taken after the push, so it is this row's own index; a parent row therefore precedes its
        // children.
        const int self_ = int(rows.size() - 1);
        for (int child : n.Children)
            self(self, child, self_);
    };
    for (int root : Roots) {
        if (Nodes[size_t(root)].ID > 0)
            add(add, root, -1);
    }
    return rows;
}

} // namespace vexlo
