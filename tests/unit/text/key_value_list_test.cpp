/*
 * Checks lists of KEY:value items stored as comma list text. Parsing splits the text into items
 * and then each item at its first colon; typed getters read the values with a fallback, and
 * setters write them back in a fixed form. The static boolean helpers must agree with what a whole
 * list does.
 */
#include "test_support.h"
#include "text/key_value_list.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using vexlo::KeyValueList;

TEST(KeyValueList, SplitsAtFirstColonAndSkipsItemsWithout) {
    // The quoted item keeps its comma since quotes are resolved before the colon is looked for.
    // The URL keeps its later colons.
    const auto kv = KeyValueList::parse(u"A:1,URL:http://x:8080/a,junk,\"C:с запятой, да\""_s);
    EXPECT_EQ(kv.value(u"A"), u"1"_s);
    EXPECT_EQ(kv.value(u"URL"), u"http://x:8080/a"_s);
    EXPECT_EQ(kv.value(u"C"), u"с запятой, да"_s);
    EXPECT_FALSE(kv.contains(u"junk"));
    EXPECT_FALSE(kv.contains(u"a")) << "keys compare exactly";
    EXPECT_EQ(kv.items().size(), 3u);
}

TEST(KeyValueList, TypedReads) {
    // An unquoted decimal comma splits the item: R gets 2, and the 5 has no colon and is dropped.
    // RR is quoted and so keeps 1,25. E is present with an empty value, which a typed read treats
    // as no number.
    const auto kv = KeyValueList::parse(u"T:-1,F:0,FIVE:5,X:x,R:2,5,\"RR:1,25\",E:"_s);
    EXPECT_TRUE(kv.boolValue(u"T", false));
    EXPECT_FALSE(kv.boolValue(u"F", true));
    EXPECT_TRUE(kv.boolValue(u"FIVE", false)) << "any integer but 0 is true";
    EXPECT_TRUE(kv.boolValue(u"X", true)) << "not an integer gives the default";
    EXPECT_FALSE(kv.boolValue(u"missing", false));
    EXPECT_EQ(kv.intValue(u"FIVE", 7), 5);
    EXPECT_EQ(kv.intValue(u"X", 7), 7);
    EXPECT_EQ(kv.intValue(u"E", 7), 7);
    EXPECT_DOUBLE_EQ(kv.floatValue(u"RR", 0), 1.25);
    EXPECT_DOUBLE_EQ(kv.floatValue(u"X", 3.5), 3.5);
    EXPECT_EQ(kv.stringValue(u"missing", u"def"_s), u"def"_s);
}

TEST(KeyValueList, WritesBooleansAsMinusOneAndZeroAndKeepsOrder) {
    KeyValueList kv = KeyValueList::parse(u"B:x,A:y"_s);
    // A is replaced in its old place, while the new keys go to the end in the order they are set.
    kv.setBool(u"A"_s, true);
    kv.setBool(u"C"_s, false);
    kv.setInt(u"N"_s, -42);
    kv.setFloat(u"F"_s, 0.1);
    kv.setValue(u"S"_s, u"Цена, \"руб\""_s);
    // The quotes enclose the whole item, key included, and inner quotes are doubled.
    EXPECT_EQ(kv.toString(), u"B:x,A:-1,C:0,N:-42,F:0.1,\"S:Цена, \"\"руб\"\"\""_s);
    const auto back = KeyValueList::parse(kv.toString());
    EXPECT_EQ(back.value(u"S"), u"Цена, \"руб\""_s);
    EXPECT_DOUBLE_EQ(back.floatValue(u"F", 0), 0.1);
    kv.remove(u"B");
    EXPECT_FALSE(kv.contains(u"B"));
}

TEST(KeyValueList, OneBooleanItemReadAndWrittenAsTheListDoes) {
    const struct {
        QString value;
        bool fallback;
        bool read;
    } cases[] = {
        {u"-1"_s, false, true}, {u"0"_s, true, false}, {u"7"_s, false, true},
        {u"yes"_s, true, true}, {u""_s, false, false},
    };
    // Each value goes through the static reader and through a parsed list, so the two cannot drift
    // apart.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(KeyValueList::readBool(c.value, c.fallback), c.read);
        EXPECT_EQ(KeyValueList::parse(u"K:"_s + c.value).boolValue(u"K", c.fallback), c.read);
    }
    KeyValueList list;
    list.setBool(u"WW"_s, true);
    list.setBool(u"ED"_s, false);
    EXPECT_EQ(list.toString(), KeyValueList::boolItem(u"WW"_s, true) + u","_s +
                                   KeyValueList::boolItem(u"ED"_s, false));
    EXPECT_EQ(KeyValueList::boolItem(u"WW"_s, true), u"WW:-1"_s);
    EXPECT_EQ(KeyValueList::boolItem(u"ED"_s, false), u"ED:0"_s);
}
