/*
 * Checks how the remembered state of a tree is written as text, read back, nested and flattened
 * again. A flat list of entries goes through writeTreeState and parseTreeState, then rebuildTree
 * hangs each entry under the parent it names and flattenTree lists the nodes parent first. An
 * entry holds an id, a parent id, the expanded flag and a text. Parent 0 means a root, and id 0
 * marks a placeholder, so the two zeros must not be confused when entries are linked.
 */
#include "catalog/tree_state.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

using E = TreeStateEntry;

// Компьютеры (expanded) with Диски (collapsed, placeholder below) and Память (a leaf);
// Периферия collapsed with its placeholder.
const std::vector<E> kShape = {
    {1, 0, true, u"Компьютеры"_s}, {2, 1, false, u"Диски, \"SSD\""_s}, {0, 2, false, QString()},
    {3, 1, false, u"Память"_s},    {4, 0, false, u"Периферия"_s},      {0, 4, false, QString()},
};

} // namespace

TEST(TreeState, WrittenAsCommaListOfFourFieldLists) {
    const std::vector<E> entries = {
        {1, 0, true, u"Диски"_s}, {0, 1, false, QString()}, {7, 1, false, u"A, \"B\""_s}};
    // Each entry is a comma list; the outer list quotes each one because it holds commas. A
    // placeholder's empty text is the empty item after the last comma.
    EXPECT_EQ(writeTreeState(entries),
              u"\"1,0,-1,Диски\",\"0,1,0,\",\"7,1,0,\"\"A, \"\"\"\"B\"\"\"\"\"\"\""_s);
    EXPECT_EQ(writeTreeState({}), QString());
    // Commas and quotes inside a text must survive both levels of quoting.
    EXPECT_EQ(parseTreeState(writeTreeState(entries)), entries);
}

// Any non-zero number counts as expanded, so 3 reads as true, while an unreadable number reads as
// 0. An item with three or five fields is dropped whole.
TEST(TreeState, ReadsFlagsAndIdsLeniently) {
    const struct {
        QString item;
        std::vector<E> expected;
    } cases[] = {
        {u"\"5,1,-1,Имя\""_s, {{5, 1, true, u"Имя"_s}}},
        {u"\"5,1,0,Имя\""_s, {{5, 1, false, u"Имя"_s}}},
        {u"\"5,1,3,Имя\""_s, {{5, 1, true, u"Имя"_s}}},
        {u"\"5,1,x,Имя\""_s, {{5, 1, false, u"Имя"_s}}},
        {u"\"x,y,-1,Имя\""_s, {{0, 0, true, u"Имя"_s}}},
        {u"\"5,1,-1\""_s, {}},
        {u"\"5,1,-1,a,b\""_s, {}},
        {QString(), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseTreeState(c.item), c.expected) << c.item.toStdString();
}

// Children of a collapsed node must stay in the state, or its placeholder would be lost on the
// next write.
TEST(TreeState, RoundTripKeepsCollapsedChildrenAndPlaceholders) {
    const std::vector<TreeStateNode> tree = rebuildTree(parseTreeState(writeTreeState(kShape)));
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].entry, kShape[0]);
    ASSERT_EQ(tree[0].children.size(), 2u);
    EXPECT_FALSE(tree[0].children[0].entry.expanded);
    ASSERT_EQ(tree[0].children[0].children.size(), 1u) << "the placeholder under Диски";
    EXPECT_EQ(tree[0].children[0].children[0].entry.id, 0);
    EXPECT_TRUE(tree[0].children[1].children.empty());
    ASSERT_EQ(tree[1].children.size(), 1u);
    EXPECT_EQ(flattenTree(tree), kShape);
}

// Entry 3 names parent 2, which comes later, so linking cannot rely on order. Entry 9 names the
// absent 77 and is dropped, and 8 goes with it. Siblings keep their input order: 2 before 5.
TEST(TreeState, RebuildPlacesChildrenWrittenBeforeTheirParentAndDropsOrphans) {
    const std::vector<E> entries = {
        {3, 2, false, u"Внук"_s},        {2, 1, true, u"Сын"_s},   {9, 77, false, u"Сирота"_s},
        {1, 0, true, u"Корень"_s},       {5, 1, false, u"Дочь"_s}, {0, 0, false, QString()},
        {8, 9, false, u"Внук сироты"_s},
    };
    const std::vector<E> expected = {
        {1, 0, true, u"Корень"_s}, {2, 1, true, u"Сын"_s},   {3, 2, false, u"Внук"_s},
        {5, 1, false, u"Дочь"_s},  {0, 0, false, QString()},
    };
    EXPECT_EQ(flattenTree(rebuildTree(entries)), expected);
}

// B has parent 0 and the placeholder has id 0. Matching on the id alone would hang B under the
// placeholder instead of making it a root.
TEST(TreeState, APlaceholderTakesNoChildren) {
    const std::vector<E> entries = {
        {1, 0, true, u"A"_s}, {0, 1, false, QString()}, {6, 0, false, u"B"_s}};
    const std::vector<TreeStateNode> tree = rebuildTree(entries);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_TRUE(tree[0].children[0].children.empty());
    EXPECT_EQ(flattenTree(tree), entries);
}
