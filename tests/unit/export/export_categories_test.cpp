/*
 * Checks how a category tree read from the database is flattened into export rows, and how stored
 * check marks and mark-ups change those rows. Each test loads the tree from the fixture's
 * database, in some cases applies states to it, and compares the row IDs with the expected order.
 * The expectations rest on the seven categories that SetUp inserts, so another category there
 * would shift row positions and ID lists in several tests.
 */
#include "export/export_categories.h"
#include "export_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vexlo {
namespace {

// 1 Компьютеры            (order 2)
//   11 Ноутбуки
//     111 Игровые
//   12 Планшеты
// 2 Аксессуары            (order 1: comes first)
//   21 Сумки
// 30 orphan under the missing 99
class CategoryTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx.addCategory(1, 0, u"Компьютеры"_s, u"computers"_s, 2);
        fx.addCategory(2, 0, u"Аксессуары"_s, u"accessories"_s, 1);
        // 12 goes in before 11 but has the higher order, 2 against 1, so rows listed in insertion
        // order would fail the tests.
        fx.addCategory(12, 1, u"Планшеты"_s, u"tablets"_s, 2);
        fx.addCategory(11, 1, u"Ноутбуки"_s, u"notebooks"_s, 1);
        fx.addCategory(111, 11, u"Игровые"_s, u"gaming"_s);
        fx.addCategory(21, 2, u"Сумки"_s, u"bags"_s);
        fx.addCategory(30, 99, u"Сирота"_s);
        // The only item belongs to 111, which makes its row the one with HasItems set.
        fx.addItem(1, 111, u"PN1"_s, u"Item"_s);
    }

    std::vector<int> rowIds(const std::vector<TPriceExpItem> &rows) {
        std::vector<int> ids;
        for (const auto &r : rows)
            ids.push_back(r.ID);
        return ids;
    }

    test::ExportDb fx;
};

TEST_F(CategoryTreeTest, RowsDepthFirstWithLevelsAndPathNames) {
    const TExportCategoryTree tree = TExportCategoryTree::load(fx.db);
    const auto rows = tree.exportRows();
    // Root 2 precedes root 1 because its order is lower, and a subtree is finished before the next
    // sibling starts. 30 is absent: with no parent 99 it cannot be reached from the top.
    EXPECT_EQ(rowIds(rows), (std::vector<int>{2, 21, 1, 11, 111, 12}));
    const TPriceExpItem &gaming = rows[4];
    EXPECT_EQ(gaming.Level, 3);
    EXPECT_EQ(gaming.Header, u"Игровые"_s);
    EXPECT_EQ(gaming.LeafSyn, u"gaming"_s);
    EXPECT_EQ(gaming.lev[0], u"Компьютеры"_s);
    EXPECT_EQ(gaming.lev[1], u"Ноутбуки"_s);
    EXPECT_EQ(gaming.lev[2], u"Игровые"_s);
    // A row at level 3 fills lev[0] to lev[2] with the path from the root down to itself; the
    // slots after that stay empty.
    EXPECT_TRUE(gaming.lev[3].isEmpty());
    EXPECT_EQ(gaming.lev_eng[1], u"notebooks"_s);
    EXPECT_TRUE(gaming.HasItems);
    // rows[3] is 11. Its child 111 has the item, so the flag speaks of a category's own items, not
    // of those further down.
    EXPECT_FALSE(rows[3].HasItems);
    // Parent is a position in the row list, not a category ID: here 3, the index of 11. Top-level
    // rows have -1.
    EXPECT_EQ(rows[size_t(gaming.Parent)].ID, 11);
    EXPECT_EQ(rows[0].Parent, -1);
}

TEST_F(CategoryTreeTest, InheritedMarkupsAndUncheckedSubtrees) {
    // A state with a mark-up replaces both inherited numbers. With 100 and 5 on 1 and 0 and 3 on
    // 11, category 111 gets 0 and 3 from 11, while 12 still gets 100 and 5 from 1.
    struct Case {
        const char *name;
        std::vector<TCategoryState> states;
        std::vector<int> ids;
        // Fixed and percent of the rows of 11, 111 and 12 when present.
        std::vector<std::pair<double, double>> markups;
    } cases[] = {
        {"parent mark-ups inherited",
         {{1, true, 100, 5}},
         {2, 21, 1, 11, 111, 12},
         {{100, 5}, {100, 5}, {100, 5}}},
        {"own percent only keeps its zero fixed",
         {{1, true, 100, 5}, {11, true, 0, 3}},
         {2, 21, 1, 11, 111, 12},
         {{0, 3}, {0, 3}, {100, 5}}},
        {"unchecked parent drops checked children",
         {{11, false, 0, 0}, {111, true, 0, 0}},
         {2, 21, 1, 12},
         {{0, 0}}},
        {"partly checked keeps its checked children",
         {{12, false, 0, 0}},
         {2, 21, 1, 11, 111},
         {{0, 0}, {0, 0}}},
        {"unknown IDs ignored, last repeat wins",
         {{77, false, 0, 0}, {2, false, 0, 0}, {2, true, 0, 0}},
         {2, 21, 1, 11, 111, 12},
         {{0, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case &c : cases) {
        // Loaded afresh for each case, because applyStates changes the tree and one case would
        // leak into the next.
        TExportCategoryTree tree = TExportCategoryTree::load(fx.db);
        tree.applyStates(c.states);
        const auto rows = tree.exportRows();
        EXPECT_EQ(rowIds(rows), c.ids) << c.name;
        // Counts only the rows of 11, 111 and 12, so a category that was dropped takes no place in
        // the mark-up list.
        size_t m = 0;
        for (const auto &r : rows) {
            if (r.ID != 11 && r.ID != 111 && r.ID != 12)
                continue;
            ASSERT_LT(m, c.markups.size()) << c.name;
            EXPECT_EQ(r.FixedAddon, c.markups[m].first) << c.name << " " << r.ID;
            EXPECT_EQ(r.PercentAddon, c.markups[m].second) << c.name << " " << r.ID;
            ++m;
        }
    }
}

TEST_F(CategoryTreeTest, StatesWalkWritesOnlyDifferences) {
    TExportCategoryTree tree = TExportCategoryTree::load(fx.db);
    tree.applyStates({{1, false, 0, 0},
                      {11, false, 0, 0},
                      {12, true, 0, 0},
                      {21, true, 0, 2.5},
                      {2, true, 0, 0}});
    // 1 differs from "checked"; 11 equals its parent (both off); 12 differs from its parent;
    // 21 has a mark-up; 2 equals "checked" without mark-ups; 111 stays checked under 11.
    const auto states = tree.states();
    std::vector<int> ids;
    for (const auto &s : states)
        ids.push_back(s.Id);
    // The states come in the order of the rows, with 2 and 11 left out because they say nothing
    // new.
    EXPECT_EQ(ids, (std::vector<int>{21, 1, 111, 12}));
    EXPECT_FALSE(states[1].Checked);
    EXPECT_EQ(states[0].Percent, 2.5);
    // What the walk writes gives the same rows again.
    TExportCategoryTree again = TExportCategoryTree::load(fx.db);
    // 11 has no state of its own here, yet the rows agree: 1 is unchecked and takes its whole
    // subtree out.
    again.applyStates(states);
    EXPECT_EQ(rowIds(again.exportRows()), rowIds(tree.exportRows()));
}

TEST_F(CategoryTreeTest, LevelsBeyondSixKeepTheFirstSixNames) {
    // Builds a chain in which each category is the child of the one before: 200 is "L1" at the top
    // and 206 is "L7" at the bottom.
    for (int id = 200; id < 207; ++id)
        fx.addCategory(id, id == 200 ? 0 : id - 1, u"L"_s + QString::number(id - 199));
    const auto rows = TExportCategoryTree::load(fx.db).exportRows();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [](const TPriceExpItem &r) { return r.ID == 206; });
    ASSERT_NE(found, rows.end());
    const TPriceExpItem &deepest = *found;
    // Level goes on counting to 7, while the sixth name slot still holds "L6" and is not
    // overwritten by "L7".
    EXPECT_EQ(deepest.Level, 7);
    EXPECT_EQ(deepest.lev[5], u"L6"_s);
}

} // namespace
} // namespace vexlo
