/*
 * Checks the list of specifications: creating, captioning, listing, renaming and deleting them.
 * Changes go through the library functions on the fixture's connection, and most results are then
 * read from the file by SQL, so a test does not depend on a second function of the same library.
 * The catalogue stays empty throughout, which shows that names and totals need nothing but the
 * specification tables.
 */
#include "spec_fixture.h"

#include "specs/spec_list.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::test;

namespace {

// 5 March 2024 14:07:09 (day 45356) and 4 March 2024 09:00.
constexpr double kMarch5 = 45356 + (14 * 3600 + 7 * 60 + 9) / 86400.0;
// Day 0 is 30 December 1899 and the fraction is the time of day: 0.375 × 24 = 9 hours.
constexpr double kMarch4 = 45355.375;

} // namespace

TEST(SpecList, NamesAreStoredAsTypedAndCaptionedWithDateAndTime) {
    SpecDb s;
    const struct {
        const char *name;
        QString typed;
    } cases[] = {
        {"quotes", u"Сервер \"Альфа\" для 'ООО'"_s},
        {"commas and percent", u"a,b; 100% -- x"_s},
        {"empty", u""_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = InsertCfgList(s.db, c.typed, kMarch5);
        EXPECT_EQ(s.fileText(u"select CFGNAME from cfg_list where ID = %1"_s.arg(id)), c.typed);
        // The date is added when the caption is made, not stored with the name. With an empty name
        // the caption still starts with the space before "от".
        EXPECT_EQ(SelectCfgListName(s.db, id), c.typed + u" от 05.03.2024 14:07:09"_s);
    }
    EXPECT_EQ(SelectCfgListName(s.db, 999), QString()) << "no such specification";
}

TEST(SpecList, ListsNewestFirstWithTotalsOfEveryRow) {
    SpecDb s;
    const qint64 older = s.addSpec(u"старая"_s, kMarch4, {{10, 1}, {-100, 2}});
    // Half a day before kMarch5 is 02:07:09 on the same date, so this entry belongs between the
    // other two.
    const qint64 empty = s.addSpec(u"пустая"_s, kMarch5 - 0.5, {});
    const qint64 newer = s.addSpec(u"новая"_s, kMarch5, {{-999, 1}});
    // Rows of removed positions count in the total; prices 10 × count 1 each, one row × 3.
    s.db.exec(u"update cfg_item set COUNT = 3 where PITEMID = 10"_s);

    const std::vector<SpecListEntry> list = listSpecifications(s.db);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, newer);
    EXPECT_EQ(list[1].id, empty);
    EXPECT_EQ(list[2].id, older);
    EXPECT_EQ(list[0].name, u"новая"_s);
    EXPECT_DOUBLE_EQ(list[0].created, kMarch5);
    ASSERT_TRUE(list[0].total.has_value());
    // The row refers to position -999, which does not exist, and still adds its 10 × 1.
    EXPECT_DOUBLE_EQ(*list[0].total, 10);
    EXPECT_FALSE(list[1].total.has_value()) << "a specification without rows has no total";
    ASSERT_TRUE(list[2].total.has_value());
    // 10 × 3 for the item plus 10 × 1 for the position.
    EXPECT_DOUBLE_EQ(*list[2].total, 40);
}

TEST(SpecList, RenameChangesOnlyThatSpecification) {
    SpecDb s;
    const qint64 a = s.addSpec(u"a"_s, kMarch4, {});
    const qint64 b = s.addSpec(u"b"_s, kMarch5, {});
    EXPECT_TRUE(renameSpecification(s.db, a, u"Новое \"имя\""_s));
    // The result tells whether a specification with that ID was there to rename.
    EXPECT_FALSE(renameSpecification(s.db, 999, u"x"_s));
    EXPECT_EQ(s.fileText(u"select CFGNAME from cfg_list where ID = %1"_s.arg(a)),
              u"Новое \"имя\""_s);
    EXPECT_EQ(s.fileText(u"select CFGNAME from cfg_list where ID = %1"_s.arg(b)), u"b"_s);
}

TEST(SpecList, DeleteRemovesTheRowsAndTheSpecificationOnly) {
    SpecDb s;
    const qint64 gone = s.addSpec(u"a"_s, kMarch4, {{10, 1}, {0, 2}, {-100, 3}});
    const qint64 kept = s.addSpec(u"b"_s, kMarch5, {{20, 1}});
    deleteSpecification(s.db, gone);
    EXPECT_EQ(s.fileInt(u"select count(*) from cfg_list where ID = %1"_s.arg(gone)), 0);
    EXPECT_EQ(s.fileInt(u"select count(*) from cfg_item where CFGID = %1"_s.arg(gone)), 0);
    EXPECT_EQ(s.fileInt(u"select count(*) from cfg_list"_s), 1);
    // The first specification used the row IDs 1 to 3, so the surviving row is 4, still with its
    // order number 1.
    EXPECT_EQ(s.orderOf(kept), u"4:1"_s);
}

// The two deletes are one transaction: a failure of the second leaves the rows as well.
TEST(SpecList, AFailedDeleteLeavesTheSpecificationWhole) {
    SpecDb s;
    const qint64 id = s.addSpec(u"a"_s, kMarch4, {{10, 1}, {0, 2}});
    // By the time this delete fails the rows in cfg_item are already gone, so they reappear only
    // if the whole transaction is rolled back.
    s.failOn(u"delete"_s, u"cfg_list"_s, 1);
    EXPECT_THROW(deleteSpecification(s.db, id), DbError);
    EXPECT_FALSE(s.db.inTransaction());
    EXPECT_EQ(s.fileInt(u"select count(*) from cfg_list where ID = %1"_s.arg(id)), 1);
    EXPECT_EQ(s.orderOf(id), u"1:1 2:2"_s);
}
