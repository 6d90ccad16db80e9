/*
 * Checks three lists that keep their entries sorted while they are being filled, so that lookups
 * work after any insertion. They differ in key and in handling repeats: one replaces the entry of
 * a known id, one keeps repeated ids and finds the newest, and one sorts by value with the newest
 * of equal values first. Lookups that find nothing return -1 or false.
 */
#include "export/pair_lists.h"

#include <gtest/gtest.h>

namespace vexlo {
namespace {

// ItemAdd returns the index where the entry ends up, and later insertions may shift it: 50 starts
// at 0 and is at 2 once 10 and 30 stand before it.
TEST(DoublePairList, KeepsIdsSortedAndOneEntryPerId) {
    TDoublePairList list;
    EXPECT_EQ(list.GetValueById(5), -1.0); // empty
    EXPECT_EQ(list.ItemAdd(50, 1.5), 0);
    EXPECT_EQ(list.ItemAdd(10, 2.5), 0); // before the first
    EXPECT_EQ(list.ItemAdd(90, 3.5), 2); // after the last
    EXPECT_EQ(list.ItemAdd(30, 4.5), 1); // in between
    EXPECT_EQ(list.ItemAdd(50, 9.0), 2); // present: replaced, same index
    ASSERT_EQ(list.Count(), 4);
    const int ids[] = {10, 30, 50, 90};
    const double values[] = {2.5, 4.5, 9.0, 3.5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.IdAt(i), ids[i]);
        EXPECT_EQ(list.ValueAt(i), values[i]);
        EXPECT_EQ(list.GetIndexById(ids[i]), i);
    }
    // Covers ids below the first, in the gaps and above the last.
    for (int missing : {0, 9, 20, 60, 91}) {
        EXPECT_EQ(list.GetIndexById(missing), -1) << missing;
        EXPECT_EQ(list.GetValueById(missing), -1.0) << missing;
    }
    list.DeleteItemById(30);
    list.DeleteItemById(31); // absent: nothing
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetValueById(30), -1.0);
    EXPECT_EQ(list.GetValueById(90), 3.5);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(DoublePairList, ManyKeysInAnyOrder) {
    TDoublePairList list;
    for (int i = 0; i < 200; ++i) {
        // 37 and 200 share no factor, so no id repeats; the order begins 0, 37, 74.
        const int id = (i * 37) % 200; // a permutation of 0..199
        list.ItemAdd(id, id * 0.5);
    }
    ASSERT_EQ(list.Count(), 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(list.IdAt(i), i);
        EXPECT_EQ(list.GetValueById(i), i * 0.5);
    }
}

TEST(TreePairList, RepeatedIdFindsTheOneAddedLast) {
    TTreePairList list;
    bool checked = true;
    double percent = 0, fixed = 0;
    EXPECT_FALSE(list.FindItemById(1, checked, percent, fixed));
    list.ItemAdd(20, true, 1, 2);
    list.ItemAdd(10, false, 3, 4);
    list.ItemAdd(20, false, 5, 6);
    list.ItemAdd(30, true, 7, 8);
    EXPECT_EQ(list.Count(), 4);
    // The list is now 10, 20, 20, 30, and the outputs must come from the third call, not the
    // first.
    ASSERT_TRUE(list.FindItemById(20, checked, percent, fixed));
    EXPECT_FALSE(checked);
    EXPECT_EQ(percent, 5);
    EXPECT_EQ(fixed, 6);
    ASSERT_TRUE(list.FindItemById(10, checked, percent, fixed));
    EXPECT_EQ(fixed, 4);
    EXPECT_FALSE(list.FindItemById(15, checked, percent, fixed));
    EXPECT_FALSE(list.FindItemById(31, checked, percent, fixed));
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LE(list.At(i - 1).Id, list.At(i).Id);
}

// The ids go from 1 to 2, 1, then 2, 3, 1, and finally 2, 4, 3, 1.
TEST(IntegerPairList, SortedByValueWithEqualValuesNewestFirst) {
    TIntegerPairList list;
    list.ItemAdd(1, 50);
    list.ItemAdd(2, 10);
    list.ItemAdd(3, 50); // equal value: goes before id 1
    list.ItemAdd(4, 30);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.At(0).Id, 2);
    EXPECT_EQ(list.At(1).Id, 4);
    EXPECT_EQ(list.At(2).Id, 3);
    EXPECT_EQ(list.At(3).Id, 1);
    EXPECT_EQ(list.GetIdByValue(50), 3);
    EXPECT_EQ(list.GetIdByValue(10), 2);
    for (int missing : {5, 20, 40, 51})
        EXPECT_EQ(list.GetIdByValue(missing), -1) << missing;
    // Takes an index, not an id: index 2 holds id 3, so value 50 then finds id 1.
    list.ItemDelete(2);
    list.ItemDelete(7); // outside: nothing
    list.ItemDelete(-1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetIdByValue(50), 1);
    EXPECT_EQ(TIntegerPairList().GetIdByValue(0), -1);
}

} // namespace
} // namespace vexlo
