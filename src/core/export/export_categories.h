#pragma once
// The category tree of the export: every category with its check and mark-ups as an export
// profile sets them, the walk that writes those states back into a profile, and the category
// rows an export worker groups its items under.

#include "export_profile.h"
#include "export_request.h"

#include <QString>

#include <vector>

namespace vexlo {

class SqliteConnection;

struct TExportCategoryNode {
    int ID = 0;
    int PID = 0;
    QString Value;         // name
    QString LEAF_SYN;      // English name
    bool HasItems = false; // holds catalogue items directly
    // A partly checked category (some subcategories unchecked) is checked itself.
    bool Checked = true;
    double AddFixed = 0;
    double AddPercent = 0;
    std::vector<int> Children; // indexes into Nodes, in tree order
};

class TExportCategoryTree {
public:
    // Categories with PID 0 are the top level, in the order of parent, order number and name;
    // each other category goes under its parent in the same order. Categories whose parent
    // chain does not reach the top level are left out.
    static TExportCategoryTree load(SqliteConnection &db);

    // Gives each category found among the states its check and mark-ups (the last of
    // repeated IDs wins); unknown IDs are ignored, the others stay checked without mark-ups.
    void applyStates(const std::vector<TCategoryState> &states);
    // Depth first: each category whose check differs from its parent's (the top level
    // compares with checked) or that carries a mark-up.
    std::vector<TCategoryState> states() const;
    // Depth first, one row per checked category reachable through checked ancestors: level,
    // names of the path, own mark-ups or, when both are 0, the parent row's.
    std::vector<TPriceExpItem> exportRows() const;

    std::vector<TExportCategoryNode> Nodes;
    std::vector<int> Roots;

    // The node of a category ID, or null.
    TExportCategoryNode *find(int id);
};

} // namespace vexlo
