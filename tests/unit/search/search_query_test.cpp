/*
 * Checks how a search text is split into words, then what the position and catalogue searches
 * return, and last the text a search worker delivers. The SearchTest cases share one set of rows,
 * built anew in memory for each test. Its helpers reduce a result to a set of ids where only the
 * matches matter, while the tests of row fields and batches call the search functions directly to
 * see columns and order. The worker test builds a database file instead, since an in-memory
 * database belongs to the one connection that opened it.
 */
#include "test_support.h"

#include "catalog_builder.h"
#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "search/search_query.h"
#include "search/split_space.h"
#include "search_worker_support.h"
#include "text/comma_list.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;
using namespace vexlo;

// Control characters and blanks at the ends are cut, and only the space separates words. So a text
// with tabs around one word gives that word in lower case, while "Диск \tSATA\t" has a space
// inside and gives two words with their case kept and the tabs trimmed off. A tab between letters
// stays part of the word.
TEST(SplitSpace, OneWordLowerCasedSeveralKeepTheirCase) {
    const struct {
        QString text;
        QStringList words;
    } cases[] = {
        {u"ASUS"_s, {u"asus"_s}},
        {u"ЖЁСТКИЙ"_s, {u"жёсткий"_s}},
        {u"  \t\x01Диск\r\n"_s, {u"диск"_s}},
        {u"ASUS P5K E"_s, {u"ASUS"_s, u"P5K"_s, u"E"_s}},
        {u"Жесткий   диск  500Gb "_s, {u"Жесткий"_s, u"диск"_s, u"500Gb"_s}},
        {u"a\tb c"_s, {u"a\tb"_s, u"c"_s}},
        // A tab is no space: a text without a space is one word, however many tabs it holds.
        {u"ASUS\tP5K"_s, {u"asus\tp5k"_s}},
        {u"Диск \tSATA\t"_s, {u"Диск"_s, u"SATA"_s}},
        {u""_s, {}},
        {u" \t "_s, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The list starts with an entry to show that SplitSpace appends and does not clear what
        // the caller already has.
        QStringList words{u"kept"_s};
        SplitSpace(c.text, words);
        EXPECT_EQ(words, QStringList{u"kept"_s} + c.words) << c.text.toStdString();
    }
    // searchWords also splits at punctuation: P5K-E becomes P5K and E, and brackets and slashes
    // leave no empty words behind.
    EXPECT_EQ(searchWords(u"ASUS P5K-E"_s), (QStringList{u"ASUS"_s, u"P5K"_s, u"E"_s}));
    EXPECT_EQ(searchWords(u"(HDD)/[SATA]"_s), (QStringList{u"HDD"_s, u"SATA"_s}));
}

namespace {

// The rows are chosen to tell near matches apart, so a changed text, vendor or stock can alter the
// expected ids of several tests.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.open();
        createSchema(db);
        createFullTextTables(db);
        // Position 102 is a Seagate part whose description mentions intel, and 101 belongs to
        // Intel without naming it there. Word row 999 has no position. Of the two Seagate
        // positions, 102 has stock 2 and 103 has none. Items 1123 and 3123 share the digits 123
        // but lie in categories 2 and 1, which lets the category tests separate them.
        test::CatalogBuilder(db)
            .vendor(1, u"Intel"_s)
            .vendor(2, u"ASUS"_s)
            .vendor(3, u"Seagate"_s)
            .file({.id = 10, .formatId = 1, .date = 40644.5, .descr = u"Прайс А"_s})
            .positions({
                {.id = 100,
                 .fileId = 10,
                 .pn = u"P5K-E"_s,
                 .descr = u"Материнская плата ASUS P5K-E"_s,
                 .orPrice = 3000,
                 .priceType = 1,
                 .price = 99.5,
                 .stock = 22000000,
                 .status = 0,
                 .vendCode = u"A1"_s,
                 .link = u""_s,
                 .vendorId = 2},
                {.id = 101,
                 .fileId = 10,
                 .pn = u"BX80"_s,
                 .descr = u"Процессор Core 2 Duo"_s,
                 .orPrice = 155,
                 .priceType = 2,
                 .price = 150.25,
                 .stock = 0,
                 .status = 4,
                 .vendCode = u"I1"_s,
                 .link = u"http://x"_s,
                 .vendorId = 1},
                {.id = 102,
                 .fileId = 10,
                 .pn = u"ST3500418AS"_s,
                 .descr = u"Жесткий диск 500Gb intel-совместимый"_s,
                 .orPrice = 41,
                 .priceType = 2,
                 .price = 40,
                 .stock = 2,
                 .status = 0,
                 .vendCode = u"S1"_s,
                 .link = u""_s,
                 .vendorId = 3},
                {.id = 103,
                 .fileId = 10,
                 .pn = u"ST1000"_s,
                 .descr = u"Дисковод 5'25\""_s,
                 .orPrice = 11,
                 .priceType = 3,
                 .price = 10,
                 .stock = 0,
                 .status = 2,
                 .vendCode = u"S2"_s,
                 .link = u""_s,
                 .vendorId = 3},
            })
            .positionWords(100, u"p5k-e материнская плата asus"_s)
            .positionWords(101, u"bx80 процессор core intel"_s)
            .positionWords(102, u"st3500418as жесткий диск 500gb seagate"_s)
            .positionWords(103, u"st1000 дисковод 5'25\" seagate"_s)
            .positionWords(999, u"asus orphan row of a deleted position"_s)
            .category({.id = 1, .parentId = 0, .name = u"Все"_s, .detailList = u"1,2,3"_s})
            .category({.id = 2, .parentId = 1, .name = u"Диски"_s, .detailList = u"2"_s})
            .category({.id = 3, .parentId = 1, .name = u"Пустая"_s, .detailList = u""_s})
            .category({.id = 4, .parentId = 1, .name = u"Чужая"_s, .detailList = u"2,3) or (1=1"_s})
            .items({
                {.id = 1123,
                 .categoryId = 2,
                 .vendorId = 3,
                 .pn = u"ST3500418AS"_s,
                 .descr = u"Жесткий диск 500Gb"_s,
                 .price = 40,
                 .searchStr = u"st3500418as жесткий диск"_s,
                 .link = u""_s,
                 .stock = 2},
                {.id = 2000,
                 .categoryId = 1,
                 .vendorId = 2,
                 .pn = u"P5K-E"_s,
                 .descr = u"Плата"_s,
                 .price = 99.5,
                 .searchStr = u"p5k-e плата asus"_s,
                 .link = u""_s,
                 .stock = 0},
                {.id = 3123,
                 .categoryId = 1,
                 .vendorId = 1,
                 .pn = u"BX80"_s,
                 .descr = u"Процессор"_s,
                 .price = 150,
                 .searchStr = u"bx80 процессор"_s,
                 .link = u"http://i"_s,
                 .stock = 22},
            })
            .itemName(2000, u"P5K-E/R"_s, u"Плата (моя)"_s)
            .itemWords(1123, u"st3500418as жесткий диск seagate"_s)
            .itemWords(2000, u"p5k-e плата asus"_s)
            .itemWords(3123, u"bx80 процессор intel"_s);
    }
    // Column 0 is the record id. A set ignores order and merges repeated ids, so tests that depend
    // on either must look at the rows themselves.
    std::set<QString> ids(const SearchResult &rows) {
        std::set<QString> out;
        for (qsizetype r = 0; r < rows.size(); ++r)
            out.insert(rows.cell(r, 0));
        return out;
    }
    // The braces fill SearchRequest by position: text, mode, the availability switch and the
    // category, which is 0 here because a position search is given none.
    std::set<QString> positions(const QString &text, int mode, bool blocked = false) {
        return ids(searchPositions(db, {text, mode, blocked, 0}));
    }
    // A tree of 0 searches without a category limit; another value is the id of a category whose
    // DETAILLIST names the categories to search.
    std::set<QString> items(const QString &text, int mode, int tree = 0, bool blocked = false) {
        return ids(searchCatalog(db, {text, mode, blocked, tree}));
    }
    // Private to this connection and gone with it, so no test sees the rows of another.
    SqliteConnection db{u":memory:"_s};
};

using S = std::set<QString>;

} // namespace

TEST_F(SearchTest, PositionSearchModes) {
    EXPECT_EQ(positions(u"ASUS P5K-E"_s, SearchRequest::Substring), S{u"100"_s});
    EXPECT_EQ(positions(u"asus"_s, SearchRequest::Index), S{u"100"_s})
        << "the index row of a deleted position is not returned";
    // The apostrophe belongs to the searched text and must end neither an SQL string nor the
    // full-text query.
    EXPECT_EQ(positions(u"5'25"_s, SearchRequest::Index), S{u"103"_s});
    EXPECT_EQ(positions(u"5'25\""_s, SearchRequest::Substring), S{u"103"_s});
    // 101 is found through its vendor Intel, 102 through "intel-совместимый" in its description
    // although its vendor is Seagate.
    EXPECT_EQ(positions(u"intel"_s, SearchRequest::Substring), (S{u"101"_s, u"102"_s}))
        << "the vendor's positions and those whose texts hold the word";
    EXPECT_EQ(positions(u"sea"_s, SearchRequest::Substring), (S{u"102"_s, u"103"_s}))
        << "part of a vendor's name finds that vendor's positions";
    EXPECT_EQ(positions(u"ST%AS"_s, SearchRequest::Substring), S{u"102"_s}) << "% is a wildcard";
    // Seagate alone matches 102 and 103. NOT takes away 103, whose words hold дисковод; 102 has
    // only диск, which is a different word.
    EXPECT_EQ(positions(u"seagate NOT дисковод"_s, SearchRequest::Index), S{u"102"_s})
        << "full-text operators act as such";
    EXPECT_EQ(positions(u"seagate"_s, SearchRequest::Index, true), S{u"102"_s})
        << "only positions with availability";
    // A blank text must find nothing. As an empty substring pattern it would match every row.
    for (int mode : {0, 1}) {
        EXPECT_TRUE(positions(u""_s, mode).empty());
        EXPECT_TRUE(positions(u"   "_s, mode).empty());
    }
    // Taken as plain text this matches no row; if it became part of the SQL, the condition 1=1
    // would let every position through.
    EXPECT_TRUE(positions(u"') or 1=1 --"_s, SearchRequest::Substring).empty());
}

TEST_F(SearchTest, PositionRowFields) {
    const auto rows = searchPositions(db, {u"p5k"_s, SearchRequest::Substring, false, 0});
    ASSERT_EQ(rows.size(), 1);
    // The order is id, file description, vendor code, part number, description, price, stock,
    // original price, price type, file date, status, link and vendor name. Code that picks fields
    // by index relies on it. Price and date are compared through resultReal, while whole numbers
    // appear as plain digits, as with 22000000.
    const SearchRow expected = {
        u"100"_s,         u"Прайс А"_s,  u"A1"_s,   u"P5K-E"_s, u"Материнская плата ASUS P5K-E"_s,
        resultReal(99.5), u"22000000"_s, u"3000"_s, u"1"_s,     resultReal(40644.5),
        u"0"_s,           u""_s,         u"ASUS"_s};
    EXPECT_EQ(rows.row(0), expected);
}

// Rows handed over in batches while the search reads are the rows of the same search without
// batches, in the same order: the batches first, then what the search returns.
TEST_F(SearchTest, RowsHandedOverInBatchesAreTheRowsOfTheSearch) {
    // Seagate finds 2 rows: size 1 gives two batches, size 2 gives one, and size 5 never fills, so
    // both rows are returned at the end. The letter s finds 3 rows (100, 102, 103): size 2 hands
    // over one batch and leaves one row to the return value.
    const struct {
        QString text;
        int mode;
        qsizetype batch;
        int batches; // full batches handed over
    } cases[] = {
        {u"seagate"_s, SearchRequest::Index, 1, 2}, {u"seagate"_s, SearchRequest::Index, 2, 1},
        {u"seagate"_s, SearchRequest::Index, 5, 0}, {u"s"_s, SearchRequest::Substring, 1, 3},
        {u"s"_s, SearchRequest::Substring, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " batch " + std::to_string(c.batch));
        const SearchRequest request{c.text, c.mode, false, 0};
        // The reference run has no sink, so all its rows come in the return value.
        const SearchResult whole = searchPositions(db, request);
        std::vector<SearchRow> handed;
        int batches = 0;
        RowBatches sink;
        sink.rows = c.batch;
        sink.take = [&](SearchResult &&rows) {
            // Only full batches reach the sink; a shorter remainder must come back from the call.
            EXPECT_EQ(rows.size(), c.batch);
            ++batches;
            for (qsizetype r = 0; r < rows.size(); ++r)
                handed.push_back(rows.row(r));
        };
        const SearchResult rest = searchPositions(db, request, {}, &sink);
        // Appended after the call, because the returned rows follow those already handed over. The
        // other way round would break the comparison by index.
        for (qsizetype r = 0; r < rest.size(); ++r)
            handed.push_back(rest.row(r));
        EXPECT_EQ(batches, c.batches);
        // Stops the test on a different count, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(qsizetype(handed.size()), whole.size());
        for (qsizetype r = 0; r < whole.size(); ++r)
            EXPECT_EQ(handed[size_t(r)], whole.row(r));
    }
}

TEST_F(SearchTest, MalformedFullTextQueryFails) {
    // The search function throws instead of returning no rows, which keeps a broken query distinct
    // from one without matches.
    EXPECT_THROW(searchPositions(db, {u"\"unterminated AND"_s, SearchRequest::Index, false, 0}),
                 DbError);
}

TEST_F(SearchTest, CatalogueSearchModesAndCategories) {
    EXPECT_EQ(items(u"плата"_s, SearchRequest::Index), S{u"2000"_s});
    EXPECT_EQ(items(u"жесткий диск"_s, SearchRequest::Substring), S{u"1123"_s});
    // Neither id equals 123, so a record number is matched by part of its digits.
    EXPECT_EQ(items(u"123"_s, SearchRequest::RecordNumber), (S{u"1123"_s, u"3123"_s}));
    // The DETAILLIST of category 2 is "2", which keeps 1123 and drops 3123, an item of category 1.
    EXPECT_EQ(items(u"123"_s, SearchRequest::RecordNumber, 2), S{u"1123"_s});
    EXPECT_EQ(items(u"123"_s, SearchRequest::RecordNumber, 3), (S{u"1123"_s, u"3123"_s}))
        << "an empty DETAILLIST searches every category";
    // The list text is "2,3) or (1=1". Its usable numbers admit category 2 and so 1123; if the
    // rest took effect as a condition, 3123 would appear as well.
    EXPECT_EQ(items(u"123"_s, SearchRequest::RecordNumber, 4), S{u"1123"_s})
        << "only the numbers of a DETAILLIST count";
    EXPECT_EQ(items(u"123"_s, SearchRequest::RecordNumber, 0, true), (S{u"1123"_s, u"3123"_s}));
    // Item 2000 matches p5k but has stock 0, whereas the two items of the check before have 2 and
    // 22 and stay.
    EXPECT_EQ(items(u"p5k"_s, SearchRequest::Substring, 0, true), S{}) << "no availability";

    const auto rows = searchCatalog(db, {u"плата"_s, SearchRequest::Index, false, 0});
    ASSERT_EQ(rows.size(), 1);
    // A catalogue row has seven fields: id, part number, description, price, stock, vendor name
    // and link. The names come from the itemName entry for 2000, not from the item's own P5K-E and
    // Плата.
    EXPECT_EQ(rows.row(0), (SearchRow{u"2000"_s, u"P5K-E/R"_s, u"Плата (моя)"_s, resultReal(99.5),
                                      u"0"_s, u"ASUS"_s, u""_s}))
        << "the user's own part number and description";
}

TEST(SearchWorker, ResultIsOneCommaListOfRowsAndEmptyOnFailure) {
    test::TempFolder dir;
    const QString file = dir.file(u"db.dat"_s);
    {
        // The inner scope ends this connection before the worker opens the file on its own.
        SqliteConnection db(file);
        db.open();
        createSchema(db);
        createFullTextTables(db);
        test::CatalogBuilder(db)
            .position({.id = 1, .pn = u"A, \"B\""_s, .descr = u"x y"_s, .vendCode = u"v"_s})
            .positionWords(1, u"x y"_s);
    }
    const auto run = [&](const QString &text) { return test::runSearchWorker(file, text); };
    // The text is a comma list of rows, and each row is again a comma list of fields, so it is
    // parsed twice.
    const QStringList rows = parseCommaList(run(u"x"_s));
    ASSERT_EQ(rows.size(), 1);
    const QStringList fields = parseCommaList(rows[0]);
    ASSERT_EQ(fields.size(), 13);
    // A comma and quotes inside a field are the hard case: they have to survive the quoting of the
    // field and then that of the whole row.
    EXPECT_EQ(fields[3], u"A, \"B\""_s);
    // A failed search and one without matches give the same empty text, so the text alone cannot
    // tell them apart. The comparison also treats a null and an empty QString as equal.
    EXPECT_EQ(run(u"\"broken AND"_s), QString());
    EXPECT_EQ(run(u"nothing"_s), QString());
}
