#include "catalog/category_tree.h"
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
        exec(uR"(
            insert into zx_tree (ID, PID, NME, DETAILLIST, ORDERID) values
              (1, 0, 'Комплектующие', '1,2,3,4,5,6,7', 1),
              (9, 0, 'Периферия', '9', 1),
              (8, 0, 'Архив', '8', 2),
              (10, 0, 'Без порядка', '10', NULL),
              (2, 1, 'Диски', '2,7', 5),
              (5, 1, 'Жесткие диски', '5', 5),
              (3, 1, 'Ёмкости', '3', 5),
              (4, 1, 'блоки', '4', 5),
              (6, 1, 'Аксессуары', '6', 9),
              (11, 1, 'Акустика', '11', 0),
              (7, 2, 'SSD', '7', 1);
            insert into zx_item (ID, TREEID, PN, DESCR) values
              (100, 7, 'MZ-76E', 'SSD 250Gb'), (101, 0, 'NOCAT', 'без категории'),
              (102, 55, 'LOST', 'в удаленной категории');
        )"_s);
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
    EXPECT_EQ(top[2].ID, 2);
    EXPECT_TRUE(top[2].hasChildren) << "Диски holds SSD";
    EXPECT_EQ(top[3].ID, 3);
    EXPECT_FALSE(top[3].hasChildren);

    // A category whose sub-categories an update removed: it had an expand button, opening it
    // now finds nothing, and its node no longer gets one.
    exec(u"insert into zx_tree (ID, PID, NME, ORDERID) values (20, 8, 'Старое', 1)"_s);
    EXPECT_TRUE(categoryChildren(db, 0)[3].hasChildren);
    exec(u"delete from zx_tree where PID = 8"_s);
    EXPECT_TRUE(categoryChildren(db, 8).empty());
    EXPECT_FALSE(categoryChildren(db, 0)[3].hasChildren);
}

TEST_F(CategoryTreeTest, PathOpensEveryAncestorTopLevelFirst) {
    exec(uR"(
        insert into zx_tree (ID, PID, NME) values (30, 31, 'Сирота'), (40, 41, 'Кольцо А'),
                                                  (41, 40, 'Кольцо Б');
    )"_s);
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

TEST_F(CategoryTreeTest, ItemCategory) {
    EXPECT_EQ(itemCategory(db, 100), 7);
    EXPECT_EQ(itemCategory(db, 101), 0);
    EXPECT_EQ(itemCategory(db, 999), 0);
}

TEST_F(CategoryTreeTest, PathTextJoinsTheNamesFromTheTop) {
    exec(uR"(
        insert into zx_tree (ID, PID, NME) values (30, 31, 'Сирота'), (40, 41, 'Кольцо А'),
                                                  (41, 40, 'Кольцо Б');
    )"_s);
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
