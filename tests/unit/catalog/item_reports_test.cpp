/*
 * Checks how a user's correction of an item, and error reports about items or price positions, are
 * stored and queued. A correction goes to user_item and puts a report into zx_report. An error
 * report is first built as a list of fields and then queued as comma-list text, while a given
 * address is saved in the settings. Both operations write to two places, so the tests make one
 * write fail with an SQL trigger and check that the other is undone. The last test covers the
 * texts that the dialogs read.
 */
#include "catalog/item_reports.h"
#include "catalog_fixture.h"
#include "db/settings_store.h"
#include "text/comma_list.h"

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::CatalogTest;

namespace {

class ItemReportsTest : public CatalogTest {
protected:
    // Item 8 refers to vendor 99 and position 71 to file 404, neither of which has a row, so that
    // lookups can be checked for missing names. The value of setting 1100, 5123, is the user id
    // that submitted reports are expected to carry.
    void SetUp() override {
        CatalogTest::SetUp();
        catalog()
            .vendor(1, u"Seagate"_s)
            .items({
                {.id = 7,
                 .categoryId = 12,
                 .vendorId = 1,
                 .pn = u"ST1000"_s,
                 .descr = u"Жесткий диск"_s},
                {.id = 8,
                 .categoryId = 13,
                 .vendorId = 99,
                 .pn = u"NOVENDOR"_s,
                 .descr = u"Без производителя"_s},
            })
            .file({.id = 3, .formatId = 1, .date = 46000, .descr = u"Прайс Бета"_s})
            .positions({
                {.id = 70,
                 .itemId = 7,
                 .fileId = 3,
                 .pn = u"ST1000DM"_s,
                 .descr = u"Диск 1Tb"_s,
                 .vendCode = u"B-1"_s},
                {.id = 71,
                 .itemId = 7,
                 .fileId = 404,
                 .pn = u"ORPHAN"_s,
                 .descr = u"Без файла"_s,
                 .vendCode = u"O"_s},
            })
            .setting(1100, u"5123"_s);
    }
    struct Queued {
        int userId;
        QString email;
        QStringList items;
    };
    // Ordered by ID, so that q[0] is the report queued first.
    std::vector<Queued> queue() {
        std::vector<Queued> out;
        Statement st = db.prepare(u"select USERID, EMAIL, REPORT from zx_report order by ID");
        while (st.step())
            out.push_back({st.columnInt(0), st.columnText(1), parseCommaList(st.columnText(2))});
        return out;
    }
    std::pair<QString, QString> userItem(qint64 id) {
        Statement st = db.prepare(u"select PN, DESCR from user_item where ID = ?");
        st.bind(1, id);
        return st.step() ? std::pair{st.columnText(0), st.columnText(1)}
                         : std::pair{u"<none>"_s, u"<none>"_s};
    }
    // Built on the base class's db, which is constructed earlier but opened only in SetUp(), so
    // settings can be used from then on.
    SettingsStore settings{db};
};

} // namespace

// The call takes the old texts first and then the new ones. New texts are trimmed before they are
// compared, so spaces or a tab at the ends count as no change, and neither a correction nor a
// report is written.
TEST_F(ItemReportsTest, UnchangedCorrectionStoresNothing) {
    const struct {
        const char *name;
        QString pn, descr;
    } cases[] = {
        {"same texts", u"ST1000"_s, u"Жесткий диск"_s},
        {"only surrounding spaces", u"  ST1000\t"_s, u" Жесткий диск  "_s},
    };
    for (const auto &c : cases) {
        const ItemCorrection r =
            storeItemCorrection(db, 7, u"ST1000"_s, u"Жесткий диск"_s, c.pn, c.descr, 5123);
        EXPECT_FALSE(r.stored) << c.name;
    }
    EXPECT_EQ(count(u"select count(*) from user_item"_s), 0);
    EXPECT_EQ(count(u"select count(*) from zx_report"_s), 0);
}

TEST_F(ItemReportsTest, CorrectionStoresTheNamesAndQueuesItsReport) {
    const ItemCorrection first = storeItemCorrection(
        db, 7, u"ST1000"_s, u"Жесткий диск"_s, u" ST1000DM "_s, u"Жесткий диск, 1Tb \"Б\""_s, 5123);
    EXPECT_TRUE(first.stored);
    // The returned PN is the trimmed text, the same that is stored and queued.
    EXPECT_EQ(first.PN, u"ST1000DM"_s);
    EXPECT_EQ(userItem(7), (std::pair{u"ST1000DM"_s, u"Жесткий диск, 1Tb \"Б\""_s}));
    EXPECT_GT(first.report.RecId, 0);
    // The caller passes no address for a correction; its report carries the fixed text #NR in that
    // place.
    EXPECT_EQ(first.report.Email, u"#NR"_s);

    // A second correction of the same item replaces the first and queues a second report;
    // changing only the name counts.
    const ItemCorrection second = storeItemCorrection(
        db, 7, u"ST1000DM"_s, u"Жесткий диск, 1Tb \"Б\""_s, u"ST1000DM"_s, u"Диск"_s, 5123);
    EXPECT_TRUE(second.stored);
    EXPECT_EQ(userItem(7), (std::pair{u"ST1000DM"_s, u"Диск"_s}));
    EXPECT_EQ(count(u"select count(*) from user_item"_s), 1);

    const std::vector<Queued> q = queue();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].userId, 5123);
    EXPECT_EQ(q[0].email, u"#NR"_s);
    EXPECT_EQ(q[0].items, (QStringList{u"7"_s, u"ST1000DM"_s, u"Жесткий диск, 1Tb \"Б\""_s}));
    EXPECT_EQ(q[1].items, (QStringList{u"7"_s, u"ST1000DM"_s, u"Диск"_s}));
    // RecId is the ID of the row just inserted, which is the highest in the table.
    EXPECT_EQ(second.report.RecId, count(u"select max(ID) from zx_report"_s));
}

TEST_F(ItemReportsTest, AFailedQueueLeavesTheCorrectionUnwritten) {
    // Puts an earlier correction in place, so that the test can tell a write that was rolled back
    // from one that lost the old row.
    storeItemCorrection(db, 7, u"ST1000"_s, u"Жесткий диск"_s, u"OLD"_s, u"Старое"_s, 1);
    // The queue refuses every report: a trigger of the test's own, written as SQL.
    exec(u"create trigger no_reports before insert on zx_report begin "
         "select raise(abort, 'queue refused'); end"_s);
    EXPECT_THROW(storeItemCorrection(db, 7, u"OLD"_s, u"Старое"_s, u"NEW"_s, u"Новое"_s, 1),
                 DbError);
    EXPECT_EQ(userItem(7), (std::pair{u"OLD"_s, u"Старое"_s})) << "the earlier correction stays";
    EXPECT_FALSE(db.inTransaction());

    // Inside a transaction of the caller's, the failure leaves the caller's writes alone.
    exec(u"BEGIN"_s);
    catalog().setting(1020, u"kept"_s);
    // The call may undo just its own writes: a full ROLLBACK would end the caller's transaction
    // and lose setting 1020. Item 8 has no earlier correction, so it must have no row afterwards.
    EXPECT_THROW(storeItemCorrection(db, 8, u"A"_s, u"B"_s, u"C"_s, u"D"_s, 1), DbError);
    EXPECT_TRUE(db.inTransaction());
    exec(u"COMMIT"_s);
    EXPECT_EQ(count(u"select count(*) from zx_params where ID = 1020"_s), 1);
    EXPECT_EQ(userItem(8).first, u"<none>"_s);
}

// An item report holds the marker, the item id, the kind as a number, the text and the comment.
// For a category the text gives way to ExistLeaf or NewLeaf, the category name and the category
// id, which makes seven entries instead of five. A position report has four: marker, id, kind and
// comment. Empty fields stay in the list as empty strings, because an entry's meaning depends on
// its place.
TEST_F(ItemReportsTest, ReportItemsOfEveryKind) {
    const QString comment = u"Цена, \"как у всех\"\r\nвторая строка"_s;
    const struct {
        const char *name;
        QStringList items;
        QStringList expected;
    } cases[] = {
        {"item, name",
         itemErrorReportItems({7, ItemErrorReport::Name, u"Диск 1Tb"_s, false, {}, 0, comment}),
         {u"#ITEMERRREP#"_s, u"7"_s, u"0"_s, u"Диск 1Tb"_s, comment}},
        {"item, part number",
         itemErrorReportItems({7, ItemErrorReport::PartNumber, u"ST1000DM"_s, false, {}, 0, {}}),
         {u"#ITEMERRREP#"_s, u"7"_s, u"1"_s, u"ST1000DM"_s, QString()}},
        {"item, vendor",
         itemErrorReportItems({7, ItemErrorReport::Vendor, u"Seagate"_s, false, {}, 0, u"x"_s}),
         {u"#ITEMERRREP#"_s, u"7"_s, u"2"_s, u"Seagate"_s, u"x"_s}},
        {"item, existing category: the disabled name box is sent as it is",
         itemErrorReportItems(
             {7, ItemErrorReport::Category, u"ignored"_s, false, u"Набрано"_s, 12, u"c"_s}),
         {u"#ITEMERRREP#"_s, u"7"_s, u"3"_s, u"ExistLeaf"_s, u"Набрано"_s, u"12"_s, u"c"_s}},
        {"item, new category",
         itemErrorReportItems({7, ItemErrorReport::Category, {}, true, u"SSD, M.2"_s, 0, {}}),
         {u"#ITEMERRREP#"_s, u"7"_s, u"3"_s, u"NewLeaf"_s, u"SSD, M.2"_s, u"0"_s, QString()}},
        {"position, price",
         positionErrorReportItems({70, PositionErrorReport::Price, comment}),
         {u"#PITEMERRREP#"_s, u"70"_s, u"0"_s, comment}},
        {"position, wrong item",
         positionErrorReportItems({70, PositionErrorReport::WrongItem, {}}),
         {u"#PITEMERRREP#"_s, u"70"_s, u"2"_s, QString()}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.items, c.expected) << c.name;
        // Commas, quotes and line breaks come back intact from the queued text.
        EXPECT_EQ(parseCommaList(writeCommaList(c.items)), c.expected) << c.name;
    }
}

TEST_F(ItemReportsTest, SubmittedReportIsQueuedAndTheAddressKept) {
    const QStringList items =
        positionErrorReportItems({70, PositionErrorReport::Availability, u"a, \"b\""_s});
    const QueuedReport row = submitErrorReport(db, settings, u"me@example.org"_s, items);
    // No user id is passed in; 5123 comes from setting 1100 of the fixture.
    EXPECT_EQ(row.UserId, 5123);
    EXPECT_EQ(row.Email, u"me@example.org"_s);
    EXPECT_EQ(row.RecId, count(u"select max(ID) from zx_report"_s));
    EXPECT_EQ(parseCommaList(row.Report), items);
    EXPECT_EQ(settings.GetStrParamByID(1020, {}), u"me@example.org"_s);

    // An empty address is queued empty and leaves the stored one alone.
    submitErrorReport(db, settings, QString(), items);
    EXPECT_EQ(settings.GetStrParamByID(1020, {}), u"me@example.org"_s);

    const std::vector<Queued> q = queue();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].email, u"me@example.org"_s);
    EXPECT_EQ(q[0].items, items);
    EXPECT_EQ(q[1].email, QString());
    EXPECT_EQ(q[1].userId, 5123);
}

TEST_F(ItemReportsTest, AReportWhoseAddressCannotBeKeptIsNotQueued) {
    // The setting has to exist beforehand, because the trigger fires on an update and not on an
    // insert.
    catalog().setting(1020, u"old@example.org"_s);
    // The settings refuse the new address: a trigger of the test's own, written as SQL.
    exec(u"create trigger no_address before update on zx_params begin "
         "select raise(abort, 'settings refused'); end"_s);
    const QStringList items = positionErrorReportItems({70, PositionErrorReport::Price, u"c"_s});
    EXPECT_THROW(submitErrorReport(db, settings, u"new@example.org"_s, items), DbError);
    EXPECT_EQ(count(u"select count(*) from zx_report"_s), 0) << "the queued row is rolled back";
    EXPECT_FALSE(db.inTransaction());
    // The old address is still read back, so the refused write leaves no new value behind in the
    // store.
    EXPECT_EQ(settings.GetStrParamByID(1020, {}), u"old@example.org"_s);

    // Without a new address nothing touches the settings, and the report is queued.
    submitErrorReport(db, settings, QString(), items);
    EXPECT_EQ(count(u"select count(*) from zx_report"_s), 1);
}

TEST_F(ItemReportsTest, WhatTheDialogsShow) {
    const auto item = itemReportSubject(db, 7);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->PN, u"ST1000"_s);
    EXPECT_EQ(item->Descr, u"Жесткий диск"_s);
    EXPECT_EQ(item->Vendor, u"Seagate"_s);
    EXPECT_EQ(item->TreeId, 12);
    // The dialog shows the delivered texts even after the user corrected them.
    storeItemCorrection(db, 7, u"ST1000"_s, u"Жесткий диск"_s, u"MY"_s, u"Моё"_s, 1);
    EXPECT_EQ(itemReportSubject(db, 7)->PN, u"ST1000"_s);
    // A vendor without a row gives an empty name, while an item without a row gives no subject at
    // all.
    EXPECT_EQ(itemReportSubject(db, 8)->Vendor, QString());
    EXPECT_FALSE(itemReportSubject(db, 404));

    const auto position = positionReportSubject(db, 70);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->PN, u"ST1000DM"_s);
    EXPECT_EQ(position->Vendcode, u"B-1"_s);
    EXPECT_EQ(position->Descr, u"Диск 1Tb"_s);
    EXPECT_EQ(position->PriceFile, u"Прайс Бета"_s);
    // Position 71 is still found although its price file has no row; just the file's name is
    // empty.
    EXPECT_EQ(positionReportSubject(db, 71)->PriceFile, QString());
    EXPECT_FALSE(positionReportSubject(db, 404));
}
