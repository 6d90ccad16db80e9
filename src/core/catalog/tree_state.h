#pragma once
// The tree state text of the catalogue window: the category tree as far as it was opened,
// saved with the open windows and rebuilt from the text without reading the database. Pure
// text work; the window turns its nodes into entries and the rebuilt nodes back into nodes.

#include <QString>
#include <QStringView>

#include <vector>

namespace vexlo {

// One node as written: its category id (0 for a placeholder), its parent's id (0 at the top
// level), whether it is expanded, and its text.
struct TreeStateEntry {
    int id = 0;
    int parentId = 0;
    bool expanded = false;
    QString text;
    bool operator==(const TreeStateEntry &) const = default;
};

// A node of the rebuilt tree.
struct TreeStateNode {
    TreeStateEntry entry;
    std::vector<TreeStateNode> children;
};

// GetTreeData: one comma-list item per entry, each the comma list of id, parent id, "-1" or
// "0", text. The entries come in tree order (depth first).
QString writeTreeState(const std::vector<TreeStateEntry> &entries);
// The entries of a tree state text in text order. An item that is no comma list of four
// fields is skipped; ids that are not integers read as 0.
std::vector<TreeStateEntry> parseTreeState(QStringView text);

// SetTreeData: the entries whose parent id is 0 become the top level, in text order; then
// every node that is a category takes, as its children in text order, the entries not yet
// placed whose parent id is its id, the tree being walked depth first. Entries whose parent is
// never placed are dropped. Placeholders (id 0) never take children.
std::vector<TreeStateNode> rebuildTree(const std::vector<TreeStateEntry> &entries);
// The nodes depth first, as GetTreeData enumerates them.
std::vector<TreeStateEntry> flattenTree(const std::vector<TreeStateNode> &nodes);

} // namespace vexlo
