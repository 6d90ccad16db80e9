/*
 * Checks how a search text is split into words, which rows the position and catalogue searches
 * return, and how the worker hands a result over as text. The fixture fills an in-memory database,
 * and its full-text tables get rows of their own, so an index row can differ from the record it
 * stands for. The mode tests compare sets of IDs and so ignore the order of the rows, while
 * separate tests compare a whole row field by field. The worker is given a file name instead of a
 * connection, so its test writes a database to disk first.
 */
#include "test_support.h"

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

TEST(SplitSpace, OneWordLowerCasedSeveralKeepTheirCase) {
    // Control characters are trimmed at the ends of a word, but only a space separates words:
    // "Диск \tSATA\t" gives "Диск" and "SATA", while "a\tb c" keeps its inner tab.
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
        // The list is not empty at the start, so the comparison also proves that SplitSpace
        // appends and leaves the caller's earlier entries in place.
        QStringList words{u"kept"_s};
        SplitSpace(c.text, words);
        EXPECT_EQ(words, QStringList{u"kept"_s} + c.words) << c.text.toStdString();
    }
    // searchWords also breaks at punctuation and keeps the case. The three marks ")/[" in a row
    // leave no empty words between "HDD" and "SATA".
    EXPECT_EQ(searchWords(u"ASUS P5K-E"_s), (QStringList{u"ASUS"_s, u"P5K"_s, u"E"_s}));
    EXPECT_EQ(searchWords(u"(HDD)/[SATA]"_s), (QStringList{u"HDD"_s, u"SATA"_s}));
}

namespace {

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tables must exist before the inserts below, and the full-text tables have a creation
        // step of their own.
        db.open();
        createSchema(db);
        createFullTextTables(db);
        // The rows are chosen to tell the ways of matching apart. Position 101 has the vendor
        // Intel but no such word in its description, and 102 is a Seagate part whose description
        // mentions intel. Index row 999 has no position behind it, and category 4 has a DETAILLIST
        // that is not a plain list of numbers.
        db.exec(uR"(
            insert into zx_vendor (ID, NME) values (1, 'Intel'), (2, 'ASUS'), (3, 'Seagate');
            insert into zx_list (ID, PVID, PRICEDTE, DESCR) values (10, 1, 40644.5, 'Прайс А');
            insert into zx_pitem (ID, ZXLISTID, VENDORID, PN, DESCR, VENDCODE, UNIPRICE, STOCK,
                                  ORPRICE, PRICETYPE, STATUSID, LINK) values
              (100, 10, 2, 'P5K-E', 'Материнская плата ASUS P5K-E', 'A1', 99.5, 22000000, 3000, 1, 0, ''),
              (101, 10, 1, 'BX80', 'Процессор Core 2 Duo', 'I1', 150.25, 0, 155, 2, 4, 'http://x'),
              (102, 10, 3, 'ST3500418AS', 'Жесткий диск 500Gb intel-совместимый', 'S1', 40, 2, 41, 2, 0, ''),
              (103, 10, 3, 'ST1000', 'Дисковод 5''25"', 'S2', 10, 0, 11, 3, 2, '');
            insert into sindex_pitem (rowid, content) values
              (100, 'p5k-e материнская плата asus'), (101, 'bx80 процессор core intel'),
              (102, 'st3500418as жесткий диск 500gb seagate'), (103, 'st1000 дисковод 5''25" seagate'),
              (999, 'asus orphan row of a deleted position');
            insert into zx_tree (ID, PID, NME, DETAILLIST) values
              (1, 0, 'Все', '1,2,3'), (2, 1, 'Диски', '2'), (3, 1, 'Пустая', ''),
              (4, 1, 'Чужая', '2,3) or (1=1');
            insert into zx_item (ID, TREEID, VENDORID, PN, DESCR, UNIPRICE, SEARCHSTR, LINK, STOCK) values
              (1123, 2, 3, 'ST3500418AS', 'Жесткий диск 500Gb', 40, 'st3500418as жесткий диск', '', 2),
              (2000, 1, 2, 'P5K-E', 'Плата', 99.5, 'p5k-e плата asus', '', 0),
              (3123, 1, 1, 'BX80', 'Процессор', 150, 'bx80 процессор', 'http://i', 22);
            insert into user_item (ID, PN, DESCR) values (2000, 'P5K-E/R', 'Плата (моя)');
            insert into sindex_item (rowid, content) values
              (1123, 'st3500418as жесткий диск seagate'), (2000, 'p5k-e плата asus'),
              (3123, 'bx80 процессор intel');
        )"_s);
    }
    // Cell 0 of a row is the record's ID. A set drops the order and would also hide a row returned
    // twice.
    std::set<QString> ids(const SearchResult &rows) {
        std::set<QString> out;
        for (qsizetype r = 0; r < rows.size(); ++r)
            out.insert(rows.cell(r, 0));
        return out;
    }
    std::set<QString> positions(const QString &text, int mode, bool blocked = false) {
        return ids(searchPositions(db, {text, mode, blocked, 0}));
    }
    // A tree of 0 sets no limit by category: "123" then finds items of both category 1 and
    // category 2.
    std::set<QString> items(const QString &text, int mode, int tree = 0, bool blocked = false) {
        return ids(searchCatalog(db, {text, mode, blocked, tree}));
    }
    SqliteConnection db{u":memory:"_s};
};

using S = std::set<QString>;

} // namespace

TEST_F(SearchTest, PositionSearchModes) {
    EXPECT_EQ(positions(u"ASUS P5K-E"_s, SearchRequest::Substring), S{u"100"_s});
    EXPECT_EQ(positions(u"asus"_s, SearchRequest::Index), S{u"100"_s})
        << "the index row of a deleted position is not returned";
    // The apostrophe must reach the full-text engine as part of the text, without ending a literal
    // on the way.
    EXPECT_EQ(positions(u"5'25"_s, SearchRequest::Index), S{u"103"_s});
    EXPECT_EQ(positions(u"5'25\""_s, SearchRequest::Substring), S{u"103"_s});
    EXPECT_EQ(positions(u"intel"_s, SearchRequest::Substring), (S{u"101"_s, u"102"_s}))
        << "the vendor's positions and those whose texts hold the word";
    EXPECT_EQ(positions(u"sea"_s, SearchRequest::Substring), (S{u"102"_s, u"103"_s}))
        << "part of a vendor's name finds that vendor's positions";
    EXPECT_EQ(positions(u"ST%AS"_s, SearchRequest::Substring), S{u"102"_s}) << "% is a wildcard";
    // Both Seagate positions match the first word in the index; 103 also holds "дисковод" and is
    // taken out by NOT.
    EXPECT_EQ(positions(u"seagate NOT дисковод"_s, SearchRequest::Index), S{u"102"_s})
        << "full-text operators act as such";
    // Position 102 has a STOCK of 2 and stays, 103 has 0 and drops out.
    EXPECT_EQ(positions(u"seagate"_s, SearchRequest::Index, true), S{u"102"_s})
        << "only positions with availability";
    // A text without words finds nothing in either mode, instead of matching the whole table.
    for (int mode : {0, 1}) {
        EXPECT_TRUE(positions(u""_s, mode).empty());
        EXPECT_TRUE(positions(u"   "_s, mode).empty());
    }
    // If the quote and the bracket ended the literal, "or 1=1" would bring back positions; as
    // plain text they match none.
    EXPECT_TRUE(positions(u"') or 1=1 --"_s, SearchRequest::Substring).empty());
}

TEST_F(SearchTest, PositionRowFields) {
    const auto rows = searchPositions(db, {u"p5k"_s, SearchRequest::Substring, false, 0});
    ASSERT_EQ(rows.size(), 1);
    // The file's description and date come from price list 10 through ZXLISTID, the vendor's name
    // from VENDORID. Real numbers are compared through resultReal, so the expected text follows
    // the same formatting as the result.
    const SearchRow expected = {
        u"100"_s,         u"Прайс А"_s,  u"A1"_s,   u"P5K-E"_s, u"Материнская плата ASUS P5K-E"_s,
        resultReal(99.5), u"22000000"_s, u"3000"_s, u"1"_s,     resultReal(40644.5),
        u"0"_s,           u""_s,         u"ASUS"_s};
    EXPECT_EQ(rows.row(0), expected);
}

TEST_F(SearchTest, MalformedFullTextQueryFails) {
    EXPECT_THROW(searchPositions(db, {u"\"unterminated AND"_s, SearchRequest::Index, false, 0}),
                 DbError);
}

TEST_F(SearchTest, CatalogueSearchModesAndCategories) {
    EXPECT_EQ(items(u"плата"_s, SearchRequest::Index), S{u"2000"_s});
    EXPECT_EQ(items(u"жесткий диск"_s, SearchRequest::Substring), S{u"1123"_s});
    EXPECT_EQ(items(u"123"_s, SearchRequest::RecordNumber), (S{u"1123"_s, u"3123"_s}));
    // Category 2 lists just itself, so 3123, which lies in category 1, is left out.
    EXPECT_EQ(items(u"123"_s, SearchRequest::RecordNumber, 2), S{u"1123"_s});
    EXPECT_EQ(items(u"123"_s, SearchRequest::RecordNumber, 3), (S{u"1123"_s, u"3123"_s}))
        << "an empty DETAILLIST searches every category";
    // Were this DETAILLIST pasted into the statement as it stands, its "or (1=1" would let 3123
    // through as well.
    EXPECT_EQ(items(u"123"_s, SearchRequest::RecordNumber, 4), S{u"1123"_s})
        << "only the numbers of a DETAILLIST count";
    // Items 1123 and 3123 have a STOCK of 2 and 22, whereas item 2000 in the next check has 0.
    EXPECT_EQ(items(u"123"_s, SearchRequest::RecordNumber, 0, true), (S{u"1123"_s, u"3123"_s}));
    EXPECT_EQ(items(u"p5k"_s, SearchRequest::Substring, 0, true), S{}) << "no availability";

    const auto rows = searchCatalog(db, {u"плата"_s, SearchRequest::Index, false, 0});
    ASSERT_EQ(rows.size(), 1);
    // The match comes from the index text, but the part number and description shown are those of
    // user_item.
    EXPECT_EQ(rows.row(0), (SearchRow{u"2000"_s, u"P5K-E/R"_s, u"Плата (моя)"_s, resultReal(99.5),
                                      u"0"_s, u"ASUS"_s, u""_s}))
        << "the user's own part number and description";
}

TEST(SearchWorker, ResultIsOneCommaListOfRowsAndEmptyOnFailure) {
    test::TempFolder dir;
    const QString file = dir.file(u"db.dat"_s);
    {
        // The inner block ends this connection's life before the worker opens the same file.
        SqliteConnection db(file);
        db.open();
        createSchema(db);
        createFullTextTables(db);
        // The part number holds a comma and quotes, the characters a comma list has to escape. The
        // position has no vendor or price list, and must be returned all the same.
        db.exec(
            u"insert into zx_pitem (ID, PN, DESCR, VENDCODE) values (1, 'A, \"B\"', 'x y', 'v');"
            "insert into sindex_pitem (rowid, content) values (1, 'x y')"_s);
    }
    const auto run = [&](const QString &text) { return test::runSearchWorker(file, text); };
    // The text is nested: the outer list holds one entry per row, and that entry is itself a comma
    // list of fields, so it is parsed twice.
    const QStringList rows = parseCommaList(run(u"x"_s));
    ASSERT_EQ(rows.size(), 1);
    const QStringList fields = parseCommaList(rows[0]);
    ASSERT_EQ(fields.size(), 13);
    EXPECT_EQ(fields[3], u"A, \"B\""_s);
    // A malformed query and a query without hits give the same empty text, so the receiver can't
    // tell them apart.
    EXPECT_EQ(run(u"\"broken AND"_s), QString());
    EXPECT_EQ(run(u"nothing"_s), QString());
}
