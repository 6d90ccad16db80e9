/*
 * Checks how a stored price format becomes the columns of a price table, and how widths and column
 * lists are written back. The fixture fills an in-memory database with one full format, one bare
 * format and a file for each. The tests read the records, derive columns from them, store new
 * widths and read them again. The date text and the column list are tested without a database.
 */
#include "pricelist/price_format.h"

#include "catalog_builder.h"
#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

class PriceFormatTest : public ::testing::Test {
protected:
    // The schema has to exist before the builder can insert rows. Format 1 is uneven on purpose:
    // four columns, three captions with an empty one in the middle, and five widths of which two
    // are unusable. Format 2 leaves everything optional out.
    void SetUp() override {
        db.open();
        createSchemaInOneTransaction(db);
        test::CatalogBuilder(db)
            .format({.id = 1,
                     .priceListId = 10,
                     .name = u"Основной"_s,
                     .header = u"\"Парт номер\",,Цена"_s,
                     .colCount = 4,
                     .fieldWidth = u"120,x,-5,80,33"_s})
            .format({.id = 2, .priceListId = 10, .name = u"Пустой"_s})
            .file({.id = 100, .formatId = 1, .date = 46000.5, .descr = u"Прайс Альфа"_s})
            .file({.id = 101, .formatId = 2});
    }
    // gtest makes a new fixture object for each test, so the widths one test stores do not reach
    // another.
    SqliteConnection db{u":memory:"_s};
};

} // namespace

TEST_F(PriceFormatTest, FormatRecordAndFileFacts) {
    const auto format = priceFormat(db, 1);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->ID, 1);
    EXPECT_EQ(format->Header, (QStringList{u"Парт номер"_s, QString(), u"Цена"_s}));
    EXPECT_EQ(format->ColCount, 4);
    EXPECT_EQ(format->Name, u"Основной"_s);
    // Widths keep their places: "x" and "-5" become empty entries rather than being dropped, so 80
    // still belongs to the fourth column. The fifth width stays in the record although there are
    // just four columns.
    EXPECT_EQ(format->FieldWidth,
              (QList<std::optional<int>>{120, std::nullopt, std::nullopt, 80, 33}));

    const auto empty = priceFormat(db, 2);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->ColCount, 0);
    EXPECT_TRUE(empty->Header.isEmpty());
    EXPECT_FALSE(priceFormat(db, 404));

    const auto facts = priceFileFacts(db, 100);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->PVID, 1);
    EXPECT_EQ(facts->PriceDate, 46000.5);
    EXPECT_EQ(facts->Descr, u"Прайс Альфа"_s);
    // A file stored without a date has an empty PriceDate, which differs from a date of 0.
    EXPECT_EQ(priceFileFacts(db, 101)->PriceDate, std::nullopt);
    EXPECT_FALSE(priceFileFacts(db, 404));
}

// Column i is named "f" plus its index and takes caption and width i. The number of columns comes
// from ColCount, so the fifth stored width is not used.
TEST_F(PriceFormatTest, ColumnsTakeCaptionsAndWidths) {
    const PriceFormat format = *priceFormat(db, 1);
    const std::vector<PriceColumn> stored = priceColumns(format);
    ASSERT_EQ(stored.size(), 4u);
    const struct {
        QString name, caption;
        std::optional<int> width;
    } expected[] = {
        {u"f0"_s, u"Парт номер"_s, 120},
        {u"f1"_s, u" "_s, std::nullopt}, // an empty caption is one space
        {u"f2"_s, u"Цена"_s, std::nullopt},
        {u"f3"_s, QString(), 80}, // beyond the header: no caption
    };
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].name, expected[i].name) << i;
        // A null QString equals an empty one, so this tells "no caption" from one space but not
        // null from empty.
        EXPECT_EQ(stored[i].caption, expected[i].caption) << i;
        EXPECT_EQ(stored[i].width, expected[i].width) << i;
    }
    // The widths on screen, for a file of the format shown before; fewer than the columns.
    const QList<int> onScreen{50, 60};
    // Widths passed in replace the stored ones altogether. The fourth column has none on screen
    // and stays empty instead of falling back to the stored 80.
    const std::vector<PriceColumn> kept = priceColumns(format, &onScreen);
    EXPECT_EQ(kept[0].width, 50);
    EXPECT_EQ(kept[1].width, 60);
    EXPECT_EQ(kept[3].width, std::nullopt);
    EXPECT_TRUE(priceColumns(*priceFormat(db, 2)).empty());
}

TEST_F(PriceFormatTest, WidthsWrittenBackAreReadByTheNextFile) {
    storeFieldWidths(db, 1, {90, 100, 110, 7});
    // Read with plain SQL to pin the stored text itself, which a round trip through priceFormat
    // would not show.
    Statement st = db.prepare(u"select FIELDWIDTH from zx_pv where ID = 1");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnText(0), u"90,100,110,7"_s);
    EXPECT_EQ(priceColumns(*priceFormat(db, 1))[2].width, 110);
    EXPECT_EQ(priceFormat(db, 2)->FieldWidth, QList<std::optional<int>>{})
        << "the other format record is untouched";
}

TEST(PriceFileDateText, TimeLeftOutAtMidnight) {
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    EXPECT_EQ(priceFileDateText(46000.5, ru), u"09.12.2025 12:00:00"_s);
    EXPECT_EQ(priceFileDateText(46000, ru), u"09.12.2025"_s);
    EXPECT_EQ(priceFileDateText(46000.75, ru), u"09.12.2025 18:00:00"_s);
}

// The list holds caption and name in turn. A caption of one space is quoted so that it survives
// reading, and an empty caption leaves nothing between the commas. Widths are not part of the
// list, so they come back empty.
TEST(PriceColumnsList, CaptionThenNameForEveryColumn) {
    const std::vector<PriceColumn> columns = {
        {u"f0"_s, u"Парт номер"_s, 120}, {u"f1"_s, u" "_s, 40}, {u"f2"_s, QString(), {}}};
    const QString text = writeColumnsList(columns);
    EXPECT_EQ(text, u"\"Парт номер\",f0,\" \",f1,,f2"_s);
    const std::vector<PriceColumn> back = parseColumnsList(text);
    // An ASSERT, because the loop below indexes expected by the size of this list.
    ASSERT_EQ(back.size(), 3u);
    const struct {
        QString name, caption;
    } expected[] = {{u"f0"_s, u"Парт номер"_s}, {u"f1"_s, u" "_s}, {u"f2"_s, QString()}};
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].name, expected[i].name) << i;
        EXPECT_EQ(back[i].caption, expected[i].caption) << i;
        EXPECT_EQ(back[i].width, std::nullopt) << i;
    }
    // The last caption has no name to pair with, so only the first pair makes a column.
    EXPECT_EQ(parseColumnsList(u"Цена,f0,Остаток"_s).size(), 1u) << "a caption without a name";
    EXPECT_TRUE(parseColumnsList(QString()).empty());
}
