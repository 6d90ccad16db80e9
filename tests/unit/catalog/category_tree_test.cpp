/*
 * Checks reading the category tree in both directions: downwards, one level of children at a time,
 * and upwards from a category or an item, as a list of ids or as joined names. For the id path a
 * negative number means an item, so -100 is item 100. The base fixture opens the database and
 * creates the schema before this one adds its rows. The data includes equal orders, parents
 * without a row and a cycle, which the climb has to survive.
 */
#include "catalog/category_rows.h"
#include "catalog_fixture.h"

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::CatalogTest;

namespace {

class CategoryTreeTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // 1 Комплектующие (2 Диски, 5 Жесткие диски, 3 Ёмкости, 4 блоки, 6 Аксессуары);
        // 2 Диски has 7 SSD; 8 is a category whose sub-categories were all removed.
        catalog()
            .categories({
                {.id = 1,
                 .parentId = 0,
                 .name = u"Комплектующие"_s,
                 .detailList = u"1,2,3,4,5,6,7"_s,
                 .order = 1},
                {.id = 9, .parentId = 0, .name = u"Периферия"_s, .detailList = u"9"_s, .order = 1},
                {.id = 8, .parentId = 0, .name = u"Архив"_s, .detailList = u"8"_s, .order = 2},
                {.id = 10, .parentId = 0, .name = u"Без порядка"_s, .detailList = u"10"_s},
                {.id = 2, .parentId = 1, .name = u"Диски"_s, .detailList = u"2,7"_s, .order = 5},
                {.id = 5,
                 .parentId = 1,
                 .name = u"Жесткие диски"_s,
                 .detailList = u"5"_s,
                 .order = 5},
                {.id = 3, .parentId = 1, .name = u"Ёмкости"_s, .detailList = u"3"_s, .order = 5},
                {.id = 4, .parentId = 1, .name = u"блоки"_s, .detailList = u"4"_s, .order = 5},
                {.id = 6, .parentId = 1, .name = u"Аксессуары"_s, .detailList = u"6"_s, .order = 9},
                {.id = 11, .parentId = 1, .name = u"Акустика"_s, .detailList = u"11"_s, .order = 0},
                {.id = 7, .parentId = 2, .name = u"SSD"_s, .detailList = u"7"_s, .order = 1},
            })
            .items({
                {.id = 100, .categoryId = 7, .pn = u"MZ-76E"_s, .descr = u"SSD 250Gb"_s},
                {.id = 101, .categoryId = 0, .pn = u"NOCAT"_s, .descr = u"без категории"_s},
                {.id = 102, .categoryId = 55, .pn = u"LOST"_s, .descr = u"в удаленной категории"_s},
            });
    }
    // Categories whose parent has no row (31) and two that are each other's parent.
    void addBrokenParents() {
        // A climb that stopped only at parent 0 would not end for 40 or 41.
        catalog().categories({
            {.id = 30, .parentId = 31, .name = u"Сирота"_s},
            {.id = 40, .parentId = 41, .name = u"Кольцо А"_s},
            {.id = 41, .parentId = 40, .name = u"Кольцо Б"_s},
        });
    }
    std::vector<QString> names(int parent) {
        std::vector<QString> out;
        for (const CategoryNode &n : categoryChildren(db, parent))
            out.push_back(n.NME);
        return out;
    }
};

} // namespace

TEST_F(CategoryTreeTest, ChildrenComeByOrderThenByRussianName) {
    // A leaf and an unknown parent both give an empty list, so the result alone does not tell them
    // apart.
    const struct {
        const char *name;
        int parent;
        std::vector<QString> expected;
    } cases[] = {
        // A NULL ORDERID sorts first; 1 before 2; within ORDERID 1 by name.
        {"top level", 0, {u"Без порядка"_s, u"Комплектующие"_s, u"Периферия"_s, u"Архив"_s}},
        // Within ORDERID 5: б before Д (case only breaks ties), Ё between Д and Ж.
        {"siblings sharing an order",
         1,
         {u"Акустика"_s, u"блоки"_s, u"Диски"_s, u"Ёмкости"_s, u"Жесткие диски"_s,
          u"Аксессуары"_s}},
        {"one child", 2, {u"SSD"_s}},
        {"a leaf", 7, {}},
        {"a category that does not exist", 404, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names(c.parent), c.expected) << c.name;
}

TEST_F(CategoryTreeTest, NodesCarryIdAndWhetherTheyHaveChildren) {
    const std::vector<CategoryNode> top = categoryChildren(db, 1);
    ASSERT_EQ(top.size(), 6u);
    // By order and then name, index 2 is Диски, after Акустика and блоки, and index 3 is Ёмкости,
    // which has no children.
    EXPECT_EQ(top[2].ID, 2);
    EXPECT_TRUE(top[2].hasChildren) << "Диски holds SSD";
    EXPECT_EQ(top[3].ID, 3);
    EXPECT_FALSE(top[3].hasChildren);

    // A category whose sub-categories an update removed: it had an expand button, opening it
    // now finds nothing, and its node no longer gets one.
    catalog().category({.id = 20, .parentId = 8, .name = u"Старое"_s, .order = 1});
    // Index 3 of the top level is category 8, which has the highest order there, 2. The flag
    // follows the rows present at the time of the call: true while the child exists, false after
    // the delete.
    EXPECT_TRUE(categoryChildren(db, 0)[3].hasChildren);
    exec(u"delete from zx_tree where PID = 8"_s);
    EXPECT_TRUE(categoryChildren(db, 8).empty());
    EXPECT_FALSE(categoryChildren(db, 0)[3].hasChildren);
}

// The climb follows PID and puts each parent in front: 7 has parent 2 and 2 has parent 1, which
// gives {1, 2, 7}. It ends at parent 0, at an id without a row, which is still included, or at an
// id already seen: 40 leads to 41, whose parent is 40 again. For an item the climb starts at its
// category.
TEST_F(CategoryTreeTest, PathOpensEveryAncestorTopLevelFirst) {
    addBrokenParents();
    const struct {
        const char *name;
        int id;
        std::vector<int> expected;
    } cases[] = {
        {"top-level category", 1, {1}},
        {"deep category", 7, {1, 2, 7}},
        {"an item: the path to its category", -100, {1, 2, 7}},
        {"an item without a category", -101, {}},
        {"an item whose category is gone: the walk finds nothing", -102, {55}},
        {"an item that does not exist", -999, {}},
        {"nothing selected", 0, {}},
        {"the parent has no row: the path starts with it", 30, {31, 30}},
        {"a cycle in PID ends the climb", 40, {41, 40}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(categoryPath(db, c.id), c.expected) << c.name;
}

// Zero stands both for an item without a category and for an item that does not exist.
TEST_F(CategoryTreeTest, ItemCategory) {
    EXPECT_EQ(itemCategory(db, 100), 7);
    EXPECT_EQ(itemCategory(db, 101), 0);
    EXPECT_EQ(itemCategory(db, 999), 0);
}

// An id without a row adds no name here: category 30 gives just its own name, although its id path
// starts with 31. An unknown category therefore gives an empty text.
TEST_F(CategoryTreeTest, PathTextJoinsTheNamesFromTheTop) {
    addBrokenParents();
    const struct {
        int id;
        QString expected;
    } cases[] = {
        {7, u"Комплектующие - Диски - SSD"_s}, {1, u"Комплектующие"_s}, {30, u"Сирота"_s},
        {40, u"Кольцо Б - Кольцо А"_s},        {404, QString()},        {0, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(categoryPathText(db, c.id), c.expected) << "category " << c.id;
}
