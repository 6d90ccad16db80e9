/*
 * Converts the category tree between nested nodes, a flat list of entries and text. Saving goes
 * through flattenTree and writeTreeState, restoring through parseTreeState and rebuildTree. The
 * nesting is not written as such: it is recovered from the parent ids, and the order of siblings
 * from the order of the entries.
 */
#include "tree_state.h"

#include "text/comma_list.h"

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// An unreadable parent id thus puts its entry at the top level in rebuildTree, and an unreadable
// own id makes a node that takes no children.
int readId(const QString &text) {
    bool ok = false;
    const int id = text.toInt(&ok);
    return ok ? id : 0;
}

void attachChildren(TreeStateNode &node, const std::vector<TreeStateEntry> &entries,
                    std::vector<bool> &placed) {
    if (node.entry.id == 0)
        return;
    // An entry is placed once at most, which ends the recursion even when ids repeat. For (id,
    // parent) pairs (5,0), (7,5), (5,7), the first 5 takes 7, 7 takes the second 5, and that one
    // finds nothing left.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!placed[i] && entries[i].parentId == node.entry.id) {
            placed[i] = true;
            node.children.push_back({entries[i], {}});
        }
    }
    for (TreeStateNode &child : node.children)
        attachChildren(child, entries, placed);
}

void flattenInto(const std::vector<TreeStateNode> &nodes, std::vector<TreeStateEntry> &out) {
    for (const TreeStateNode &node : nodes) {
        out.push_back(node.entry);
        flattenInto(node.children, out);
    }
}

} // namespace

QString writeTreeState(const std::vector<TreeStateEntry> &entries) {
    QStringList items;
    items.reserve(qsizetype(entries.size()));
    for (const TreeStateEntry &e : entries) {
        // Two levels of comma list: each entry is a list of its own and then one item of the outer
        // list. parseTreeState takes them apart from the outside in.
        items.append(writeCommaList({QString::number(e.id), QString::number(e.parentId),
                                     e.expanded ? u"-1"_s : u"0"_s, e.text}));
    }
    return writeCommaList(items);
}

std::vector<TreeStateEntry> parseTreeState(QStringView text) {
    std::vector<TreeStateEntry> entries;
    for (const QString &item : parseCommaList(text)) {
        const QStringList fields = parseCommaList(item);
        if (fields.size() != 4)
            continue;
        // The flag is written "-1" or "0"; any other integer reads as true, as in every
        // key-value list.
        bool ok = false;
        const int flag = fields[2].toInt(&ok);
        // A flag that is not an integer reads as collapsed.
        entries.push_back({readId(fields[0]), readId(fields[1]), ok && flag != 0, fields[3]});
    }
    return entries;
}

std::vector<TreeStateNode> rebuildTree(const std::vector<TreeStateEntry> &entries) {
    std::vector<bool> placed(entries.size(), false);
    std::vector<TreeStateNode> top;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Only these entries start a tree, so 3 under 4 and 4 under 3 are both left out.
        if (entries[i].parentId == 0) {
            placed[i] = true;
            top.push_back({entries[i], {}});
        }
    }
    // Depth first, each node claiming its children before its first child claims its own:
    // the order the passes over the tree's nodes would place them in.
    for (TreeStateNode &node : top)
        attachChildren(node, entries, placed);
    return top;
}

std::vector<TreeStateEntry> flattenTree(const std::vector<TreeStateNode> &nodes) {
    std::vector<TreeStateEntry> out;
    flattenInto(nodes, out);
    return out;
}

} // namespace vexlo
