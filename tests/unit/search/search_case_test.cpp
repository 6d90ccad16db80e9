// Letter case in every search: the substring searches' LIKE, the full-text tables' tokenizer,
// and older files whose full-text tables are made anew when they are opened.

#include "test_support.h"

#include "catalog_builder.h"
#include "db/schema.h"
#include "db/schema_upgrade.h"
#include "db/sqlite_connection.h"
#include "db/tdm.h"
#include "search/index_build.h"
#include "search/search_query.h"
#include "search/unicode_like.h"
#include "search_worker_support.h"
#include "text/comma_list.h"

#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

using Ids = std::set<QString>;

// The tests both execute these strings and compare them with the definitions SQLite stores, so the
// two new ones must match the program's own statements to the letter. FTS3 without a tokenizer
// uses its simple one, which folds ASCII letters only.
const QString kOldPositions = u"CREATE VIRTUAL TABLE sindex_pitem USING FTS3()"_s;
const QString kOldItems = u"CREATE VIRTUAL TABLE sindex_item USING FTS3()"_s;
const QString kNewPositions = u"CREATE VIRTUAL TABLE sindex_pitem USING FTS3(tokenize=unicode61)"_s;
const QString kNewItems = u"CREATE VIRTUAL TABLE sindex_item USING FTS3(tokenize=unicode61)"_s;

// Hard disks written as users and the server write them: "Жесткий" in the descriptions (once
// all in capitals), lower case in the server's SEARCHSTR. "жесткой" is another word; the
// vendor "Ростех" is found by its name only.
void fillCatalogue(SqliteConnection &db) {
    // Positions 201 to 205 belong to items 11 to 15 in the same order, and the expected sets of
    // the tests rest on these numbers. Items 11 and 12 are the disks. Item 13 has "жесткой" in its
    // search string but not in its description, and no text of position 205 holds the name of its
    // vendor.
    test::CatalogBuilder(db)
        .vendor(1, u"Seagate"_s)
        .vendor(2, u"WD"_s)
        .vendor(3, u"Intel"_s)
        .vendor(4, u"Ростех"_s)
        .file({.id = 10, .formatId = 1, .date = 45000, .descr = u"Прайс"_s})
        .positions({
            {.id = 201,
             .itemId = 11,
             .fileId = 10,
             .pn = u"ST500"_s,
             .descr = u"Жесткий диск 500Gb SATA"_s,
             .price = 40,
             .stock = 2,
             .vendCode = u"S1"_s,
             .vendorId = 1},
            {.id = 202,
             .itemId = 12,
             .fileId = 10,
             .pn = u"WD10"_s,
             .descr = u"ЖЕСТКИЙ ДИСК 1Tb"_s,
             .price = 50,
             .stock = 2,
             .vendCode = u"W1"_s,
             .vendorId = 2},
            {.id = 203,
             .itemId = 13,
             .fileId = 10,
             .pn = u"MB1"_s,
             .descr = u"Плата жесткой конструкции"_s,
             .price = 90,
             .stock = 2,
             .vendCode = u"M1"_s,
             .vendorId = 3},
            {.id = 204,
             .itemId = 14,
             .fileId = 10,
             .pn = u"BX80"_s,
             .descr = u"Процессор"_s,
             .price = 150,
             .stock = 2,
             .vendCode = u"I1"_s,
             .vendorId = 3},
            {.id = 205,
             .itemId = 15,
             .fileId = 10,
             .pn = u"K1"_s,
             .descr = u"Кабель"_s,
             .price = 5,
             .stock = 2,
             .vendCode = u"R1"_s,
             .vendorId = 4},
        })
        .items({
            {.id = 11,
             .categoryId = 1,
             .vendorId = 1,
             .pn = u"ST500"_s,
             .descr = u"Жесткий диск 500Gb"_s,
             .price = 40,
             .searchStr = u"st500 жесткий диск 500gb"_s,
             .stock = 2},
            {.id = 12,
             .categoryId = 1,
             .vendorId = 2,
             .pn = u"WD10"_s,
             .descr = u"ЖЕСТКИЙ ДИСК 1Tb"_s,
             .price = 50,
             .searchStr = u"wd10 жесткий диск 1tb"_s,
             .stock = 2},
            {.id = 13,
             .categoryId = 1,
             .vendorId = 3,
             .pn = u"MB1"_s,
             .descr = u"Плата"_s,
             .price = 90,
             .searchStr = u"mb1 плата жесткой конструкции"_s,
             .stock = 2},
            {.id = 14,
             .categoryId = 1,
             .vendorId = 3,
             .pn = u"BX80"_s,
             .descr = u"Процессор"_s,
             .price = 150,
             .searchStr = u"bx80 процессор"_s,
             .stock = 2},
            {.id = 15,
             .categoryId = 1,
             .vendorId = 4,
             .pn = u"K1"_s,
             .descr = u"Кабель"_s,
             .price = 5,
             .searchStr = u"k1 кабель"_s,
             .stock = 2},
        });
}

// The progress callback does nothing. Callers create the schema and both full-text tables and add
// the rows first, because the build indexes what is there when it runs.
void build(SqliteConnection &db) {
    buildSearchIndex(db, [](qint64, qint64, bool, const QString &) {});
}

// A file as the program makes it now, its index built by the real build.
void makeCurrentFile(const QString &file) {
    // The connection ends with the function, so the tests open a finished file through connections
    // of their own.
    SqliteConnection db(file);
    db.open();
    createSchema(db);
    createFullTextTables(db);
    fillCatalogue(db);
    build(db);
}

// A file whose full-text tables have the definition files were given before the unicode61
// tokenizer, indexed by the real build, which leaves its marks beside them.
void makeOldFile(const QString &file) {
    // Differs from makeCurrentFile in creating the full-text tables from the old definitions. They
    // must exist before the build, which fills whichever tables it finds under these names.
    SqliteConnection db(file);
    db.open();
    createSchema(db);
    db.exec(kOldPositions);
    db.exec(kOldItems);
    fillCatalogue(db);
    build(db);
    // The settings the data module stores when it closes, as it stores them: closing writes
    // nothing then, which a locked or read-only file would refuse.
    test::CatalogBuilder(db).setting(1503, u"0"_s).setting(1506, u"1"_s);
}

// The worker's answer is a comma list of rows, each of which is a comma list again, with the ID as
// its first field. Collecting the IDs in a set makes the comparison independent of the order of
// rows and of repeated ones. A row without fields would give an empty ID.
Ids idsOf(const QString &commaList) {
    Ids ids;
    for (const QString &row : parseCommaList(commaList))
        ids.insert(parseCommaList(row).value(0));
    return ids;
}

// Takes a path and not a connection, so what a test has written must be committed before it
// searches.
Ids searchByWorker(const QString &file, TSearchReadData::Target target, int mode,
                   const QString &text) {
    return idsOf(test::runSearchWorker(file, text, mode, target));
}

// SQLite keeps the text of the CREATE statement in sqlite_master, which is how the tests tell
// which tokenizer a table has.
QString definition(const QString &file, const QString &table) {
    return test::queryText(file,
                           u"select sql from sqlite_master where name = '"_s + table + u"'"_s);
}

// A table name cannot be a bound parameter in SQL, so it is joined into the statement; the callers
// pass fixed names.
qint64 count(const QString &file, const QString &table) {
    return test::queryInt(file, u"select count(*) from "_s + table);
}

// The callback keeps a reference to messages, so the list has to outlive the TDM made from these
// options; the tests declare it before the block that holds the TDM. An empty list afterwards
// means that opening and closing reported nothing.
TDM::Options optionsFor(const QString &file, QStringList &messages) {
    TDM::Options o;
    const QString folder = QFileInfo(file).absolutePath();
    o.folders = {folder, folder + u"/user"_s};
    o.databasePathOverride = file;
    o.onMessage = [&messages](TDM::MessageKind, const QString &t) { messages.append(t); };
    return o;
}

constexpr auto Positions = TSearchReadData::Target::Positions;
constexpr auto Catalog = TSearchReadData::Target::Catalog;

} // namespace

// The four searches that found nothing, or only one spelling, and their neighbours: every
// spelling finds every hard disk, in both workers and both modes, on a file indexed by the
// real build and searched through the worker's own connection.
TEST(SearchCase, EverySpellingFindsTheSameRowsInEveryWorkerAndMode) {
    test::TempFolder dir;
    const QString file = dir.file(u"db.dat"_s);
    makeCurrentFile(file);
    const Ids disks{u"201"_s, u"202"_s};
    const Ids diskItems{u"11"_s, u"12"_s};
    // "Жесткой" differs from "жесткий" by one letter and must find 203 alone, just as "жесткий"
    // must leave 203 out. "РОСТЕХ" finds 205, described only as "Кабель", through its vendor. The
    // record number search matches part of a number: no item has ID 1, yet 1 finds 11 to 15.
    const struct {
        const char *name;
        TSearchReadData::Target target;
        int mode;
        QString text;
        Ids expected;
    } cases[] = {
        {"price, index, lower case", Positions, SearchRequest::Index, u"жесткий"_s, disks},
        {"price, substring, lower case", Positions, SearchRequest::Substring, u"жесткий"_s, disks},
        {"price, index, capital", Positions, SearchRequest::Index, u"Жесткий"_s, disks},
        {"price, substring, capital", Positions, SearchRequest::Substring, u"Жесткий"_s, disks},
        {"price, index, two words", Positions, SearchRequest::Index, u"ЖЕСТКИЙ диск"_s, disks},
        {"price, substring, two words", Positions, SearchRequest::Substring, u"Жесткий ДИСК"_s,
         disks},
        {"price, substring, vendor name", Positions, SearchRequest::Substring, u"РОСТЕХ"_s,
         Ids{u"205"_s}},
        {"price, substring, another word", Positions, SearchRequest::Substring, u"Жесткой"_s,
         Ids{u"203"_s}},
        {"catalogue, substring, two words", Catalog, SearchRequest::Substring, u"Жесткий диск"_s,
         diskItems},
        {"catalogue, substring, capital", Catalog, SearchRequest::Substring, u"Жесткий"_s,
         diskItems},
        {"catalogue, index, lower case", Catalog, SearchRequest::Index, u"жесткий"_s, diskItems},
        {"catalogue, index, two words", Catalog, SearchRequest::Index, u"Жесткий ДИСК"_s,
         diskItems},
        {"catalogue, record number", Catalog, SearchRequest::RecordNumber, u"1"_s,
         Ids{u"11"_s, u"12"_s, u"13"_s, u"14"_s, u"15"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(searchByWorker(file, c.target, c.mode, c.text), c.expected);
    }
}

namespace {

// LIKE on a connection of its own, with ours in place of SQLite's.
class UnicodeLikeTest : public ::testing::Test {
protected:
    // A function registered in SQLite belongs to one connection, so the connection must be open
    // before LIKE is replaced, and the replacement leaves plain with the built-in one. Each
    // ":memory:" connection is a separate database, so tables made in db do not exist in plain.
    void SetUp() override {
        db.open();
        installUnicodeLike(db);
        plain.open();
    }
    // 1, 0, or nothing for NULL.
    static std::optional<int> like(SqliteConnection &on, const std::optional<QString> &text,
                                   const std::optional<QString> &pattern) {
        // Parameters are numbered from 1 and result columns from 0. A SELECT without FROM gives
        // exactly one row, so the result of step needs no check. NULL has to be told apart from 0
        // before columnInt, which would turn it into a number.
        Statement st = on.prepare(u"select ? like ?"_s);
        text ? st.bind(1, QStringView(*text)) : st.bindNull(1);
        pattern ? st.bind(2, QStringView(*pattern)) : st.bindNull(2);
        st.step();
        if (st.isNull(0))
            return std::nullopt;
        return st.columnInt(0);
    }
    SqliteConnection db{u":memory:"_s};
    SqliteConnection plain{u":memory:"_s}; // SQLite's own LIKE
};

// The expected value is 1 for a match and 0 for none, as SQL returns it. NULL results have a test
// of their own.
struct LikeCase {
    const char *name;
    QString text;
    QString pattern;
    int expected;
};

} // namespace

// Matching works on characters while the texts are UTF-8, where one character takes one to four
// bytes. Folding can change that length: capital sharp s shrinks from three bytes to two and the
// Kelvin sign from three to one, so text and pattern may match with different byte counts.
TEST_F(UnicodeLikeTest, FoldsEveryScriptAndKeepsTheWildcards) {
    // "Ёж" against "__Ж" shows why _ must not count bytes: the two bytes of Ё would satisfy both
    // underscores and ж the rest, though the pattern needs three letters. In "жестк жесткий" the
    // first "жестк" fails, as _ takes the space and ж is not й, so the search must go on to the
    // second. In "ab" against "%a%b%b%" the only b is used up by the first b of the pattern. A
    // backslash is an ordinary character, and the _ after it still takes x.
    const LikeCase cases[] = {
        {"Cyrillic text in capitals", u"ЖЕСТКИЙ ДИСК"_s, u"%жесткий%"_s, 1},
        {"Cyrillic pattern in capitals", u"жесткий диск"_s, u"%ЖЕСТКИЙ%"_s, 1},
        {"Cyrillic, whole text without wildcards", u"Жесткий"_s, u"жесткий"_s, 1},
        {"no wildcard: the whole text", u"Жесткий диск"_s, u"жесткий"_s, 0},
        {"ё is not е", u"Жёсткий"_s, u"жесткий"_s, 0},
        {"% between words", u"Жесткий диск 500Gb"_s, u"ж%500GB"_s, 1},
        {"% at neither end: the end must match", u"Жесткий диск 500Gb"_s, u"ж%диск"_s, 0},
        {"% in order", u"диск жесткий"_s, u"%жесткий%диск%"_s, 0},
        {"% repeated", u"aXbXc"_s, u"%x%%x%"_s, 1},
        {"% more often than the text allows", u"ab"_s, u"%a%b%b%"_s, 0},
        {"_ takes one Cyrillic letter", u"Жук"_s, u"ж_К"_s, 1},
        {"_ takes one letter, not two bytes", u"Ёж"_s, u"__Ж"_s, 0},
        {"_ takes a three-byte character", u"€5"_s, u"_5"_s, 1},
        {"_ at the end", u"Ёжик"_s, u"%ИК_"_s, 0},
        {"_ at the end, one left", u"Ёжики"_s, u"%ИК_"_s, 1},
        {"_ in a middle segment", u"плата жесткой конструкции"_s, u"%ЖЕСТК_Й%"_s, 1},
        {"_ in a middle segment, the first place does not fit", u"жестк жесткий"_s, u"%ЖЕСТК_Й%"_s,
         1},
        {"_ as the whole pattern", u"Ж"_s, u"_"_s, 1},
        {"empty text, %", u""_s, u"%"_s, 1},
        {"empty text, _", u""_s, u"_"_s, 0},
        {"Latin accented", u"CAFÉ ÇA ÆRØ"_s, u"%café ça ærø%"_s, 1},
        {"accents are not removed", u"café"_s, u"cafe"_s, 0},
        {"Greek", u"ΣΟΦΊΑ"_s, u"σοφία"_s, 1},
        {"Greek final sigma", u"ΟΔΟΣ"_s, u"οδος"_s, 1},
        {"capital sharp s, three bytes to two", u"GROẞ"_s, u"%groß"_s, 1},
        {"Kelvin sign, three bytes to one", u"5 \u212A"_s, u"%5 k"_s, 1},
        {"no escape character", u"a\\xb"_s, u"a\\_b"_s, 1},
    };
    for (const LikeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs twice, through SQL with the installed function and by a direct call on
        // UTF-8 bytes. Mind the order of arguments: like takes the text first, unicodeLike the
        // pattern first.
        EXPECT_EQ(like(db, c.text, c.pattern), c.expected);
        EXPECT_EQ(unicodeLike(c.pattern.toUtf8(), c.text.toUtf8()), c.expected == 1);
    }
}

// ASCII texts give what SQLite's own LIKE gives, in the eight-byte path (long texts) as well
// as the single bytes; the characters next to A and Z stay what they are.
TEST_F(UnicodeLikeTest, AsciiTextsMatchAsBefore) {
    // In ASCII a capital and its small letter differ by 0x20, and so do @ and `, and [ and {,
    // which lie just outside the letters. A folding range one too wide would make them equal.
    // Twelve in a row are more than one group of eight, so both the long path and the single bytes
    // meet them.
    const LikeCase cases[] = {
        {"part number", u"P5K-E Motherboard"_s, u"%p5k-e%"_s, 1},
        {"capitals in the pattern", u"st3500418as"_s, u"%ST3500%"_s, 1},
        {"long text, both ends", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s, u"abcdefghijklmnopqrstuvwxyz"_s,
         1},
        {"@ is not `", u"@@@@@@@@@@@@"_s, u"%`%"_s, 0},
        {"[ is not {", u"[[[[[[[[[[[["_s, u"%{%"_s, 0},
        {"` and { stay", u"x`{`{`{`{`{`{"_s, u"%`{%"_s, 1},
        {"_ between", u"axb"_s, u"a_b"_s, 1},
        {"% inside", u"ST3500418AS"_s, u"st%as"_s, 1},
        {"% inside, wrong end", u"ST3500418AS"_s, u"st%a"_s, 0},
        {"not there", u"HDD 500Gb SATA-II"_s, u"%sata-iii%"_s, 0},
        {"numbers", u"1123"_s, u"%12%"_s, 1},
    };
    for (const LikeCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(like(db, c.text, c.pattern), c.expected);
        // Checks the table itself: where this fails, the expected value is not what SQLite does.
        // Only ASCII cases can be compared so, since the built-in LIKE does not fold other
        // letters.
        EXPECT_EQ(like(plain, c.text, c.pattern), c.expected) << "SQLite's own LIKE";
    }
}

TEST_F(UnicodeLikeTest, NullOnEitherSideIsNull) {
    EXPECT_EQ(like(db, std::nullopt, u"%a%"_s), std::nullopt);
    EXPECT_EQ(like(db, u"a"_s, std::nullopt), std::nullopt);
    EXPECT_EQ(like(db, std::nullopt, std::nullopt), std::nullopt);
    // Joining with || gives NULL when either side is NULL. Row 1 becomes "Жесткийдиск" and
    // matches; row 3 has the searched word in A, but its NULL in B makes the whole text NULL,
    // which WHERE does not accept.
    db.exec(
        u"create table t (ID INTEGER PRIMARY KEY, A, B);"
        "insert into t values (1, 'Жесткий', 'диск'), (2, NULL, 'диск'), (3, 'Жесткий', NULL)"_s);
    // An aggregate without GROUP BY returns one row even when nothing matches, so step succeeds
    // and a failure shows in the text.
    Statement st = db.prepare(u"select group_concat(ID) from t where A||B like '%ЖЕСТКИЙ%'"_s);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnText(0), u"1"_s) << "a NULL column makes the text NULL: no match";
}

// The pattern is folded once per statement only while it stays the same: a pattern from a
// column, or a parameter bound again after a reset, is read afresh.
TEST_F(UnicodeLikeTest, APatternThatChangesIsReadAfresh) {
    // Rows 1 and 2 share a pattern, then it changes twice. Row 2 fails "ж%", row 3 fits "д%" and
    // row 4 fits "%ЕЛЬ". A folded pattern kept from row 1 would find row 1 alone instead of 1,3,4.
    db.exec(u"create table t (ID INTEGER PRIMARY KEY, TXT, PAT);"
            "insert into t values (1, 'Жесткий', 'ж%'), (2, 'Диск', 'ж%'), (3, 'Диск', 'д%'),"
            "(4, 'Кабель', '%ЕЛЬ')"_s);
    Statement byColumn = db.prepare(u"select group_concat(ID) from t where TXT like PAT"_s);
    ASSERT_TRUE(byColumn.step());
    EXPECT_EQ(byColumn.columnText(0), u"1,3,4"_s);

    // Here the pattern is the same for all rows of one run and changes between runs of the same
    // prepared statement. The last word, "е", occurs in "Жесткий" and "Кабель" but not in "Диск",
    // which gives 1,4.
    Statement byParameter =
        db.prepare(u"select group_concat(ID) from t where TXT like '%' || ? || '%'"_s);
    const struct {
        QString word;
        QString ids;
    } runs[] = {{u"ЖЕСТ"_s, u"1"_s}, {u"диск"_s, u"2,3"_s}, {u"е"_s, u"1,4"_s}};
    for (const auto &r : runs) {
        SCOPED_TRACE(r.word.toStdString());
        // SQLite refuses to bind to a statement that has been stepped and not reset, so reset
        // comes first; on the first round it has nothing to undo.
        byParameter.reset();
        byParameter.bind(1, QStringView(r.word));
        ASSERT_TRUE(byParameter.step());
        EXPECT_EQ(byParameter.columnText(0), r.ids);
    }
}

// A file from before the unicode61 tokenizer: opening it makes both full-text tables anew and
// clears the build's marks; the next build inserts every row, and lower-case Cyrillic finds
// the hard disks in the index.
TEST(SearchIndexUpgrade, OldTablesAreMadeAnewWhenTheFileOpens) {
    test::TempFolder dir;
    const QString file = dir.file(u"db.dat"_s);
    makeOldFile(file);
    // These assertions give the later zeros their meaning: rows and marks are there before the
    // file is opened by the data module.
    ASSERT_EQ(count(file, u"sindex_pitem"_s), 5);
    ASSERT_GT(count(file, u"sindex_source_pitem"_s), 0);
    EXPECT_EQ(searchByWorker(file, Positions, SearchRequest::Index, u"жесткий"_s), Ids{})
        << "the old tokenizer folds only ASCII letters";

    QStringList messages;
    {
        // Opening does the upgrade. The block closes the data module before the file is examined,
        // and createdAtStart shows that the existing file was taken and not a new one made.
        TDM dm(optionsFor(file, messages));
        ASSERT_TRUE(dm.Connection.isOpen());
        EXPECT_FALSE(dm.createdAtStart());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(definition(file, u"sindex_pitem"_s), kNewPositions);
    EXPECT_EQ(definition(file, u"sindex_item"_s), kNewItems);
    // The marks have to go together with the indexed rows, because they record what the build has
    // already done. The build further down must put all five rows back into tables that are now
    // empty.
    for (const QString &table : {u"sindex_pitem"_s, u"sindex_item"_s, u"sindex_source_pitem"_s,
                                 u"sindex_source_item"_s, u"sindex_source_stamp"_s}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(count(file, table), 0);
    }
    EXPECT_EQ(count(file, u"zx_pitem"_s), 5) << "the user's data stays";

    {
        SqliteConnection db(file);
        db.open();
        build(db);
        // A second call finds both definitions new and has nothing to do, so the upgrade can run
        // at each opening without emptying a filled index.
        EXPECT_EQ(upgradeSearchIndexTables(db), IndexTablesState::Current);
    }
    EXPECT_EQ(count(file, u"sindex_pitem"_s), 5) << "every position inserted again";
    EXPECT_EQ(count(file, u"sindex_item"_s), 5);
    // GLOB respects letter case, unlike LIKE, so it shows the stored spelling: item 12 has the
    // word in capitals, item 11 does not. CONTENT is the name FTS3 gives the column of a table
    // declared without columns, and ROWID is the item's ID.
    EXPECT_EQ(test::queryText(file, u"select group_concat(ROWID) from sindex_item where "
                                    "CONTENT glob '*ЖЕСТКИЙ*'"_s),
              u"12"_s)
        << "the stored texts keep the case their words were met in";
    // The parentheses around the set are needed: the preprocessor does not treat braces as
    // grouping and would split the macro's arguments at the comma.
    EXPECT_EQ(searchByWorker(file, Positions, SearchRequest::Index, u"жесткий"_s),
              (Ids{u"201"_s, u"202"_s}));
    EXPECT_EQ(searchByWorker(file, Catalog, SearchRequest::Index, u"жесткий"_s),
              (Ids{u"11"_s, u"12"_s}));
}

// Only the table that is old is made anew; a file without the build's marks is upgraded all
// the same, and a current file is not written at all.
TEST(SearchIndexUpgrade, OnlyOldTablesChangeAndCurrentFilesAreNotWritten) {
    test::TempFolder dir;
    const QString file = dir.file(u"db.dat"_s);
    {
        // One table is old and the other new, each with one row written directly and not by the
        // build, so there are no marks. Recreated is returned although just one of the two was
        // made anew.
        SqliteConnection db(file);
        db.open();
        createSchema(db);
        db.exec(kOldPositions);
        db.exec(kNewItems);
        test::CatalogBuilder(db).positionWords(1, u"a"_s).itemWords(2, u"b"_s);
        EXPECT_EQ(upgradeSearchIndexTables(db), IndexTablesState::Recreated);
    }
    EXPECT_EQ(definition(file, u"sindex_pitem"_s), kNewPositions);
    EXPECT_EQ(count(file, u"sindex_pitem"_s), 0);
    EXPECT_EQ(count(file, u"sindex_item"_s), 1) << "the current table keeps its rows";

    // In rollback journal mode SQLite raises a counter in the file header with each transaction
    // that changes the file. An equal value after the second call therefore means that nothing was
    // written, which the returned state alone would not prove.
    const quint32 counter = test::fileChangeCounter(file);
    {
        SqliteConnection db(file);
        db.open();
        EXPECT_EQ(upgradeSearchIndexTables(db), IndexTablesState::Current);
    }
    EXPECT_EQ(test::fileChangeCounter(file), counter);
}

// Another program reading the file keeps the upgrade from committing: it is rolled back
// whole, and the file opens with its old tables, rows and marks.
TEST(SearchIndexUpgrade, ALockedFileKeepsEverythingAndStillOpens) {
    test::TempFolder dir;
    const QString file = dir.file(u"db.dat"_s);
    makeOldFile(file);
    const qint64 marks = count(file, u"sindex_source_pitem"_s);
    ASSERT_GT(marks, 0);
    SqliteConnection reader(file);
    reader.open();
    // A plain BEGIN takes no lock; the first step of the SELECT takes the shared one, and the open
    // transaction holds it until COMMIT. Other connections can still read, but none can get the
    // exclusive lock a commit needs.
    reader.exec(u"BEGIN"_s);
    Statement st = reader.prepare(u"select count(*) from zx_pitem"_s);
    ASSERT_TRUE(st.step());
    {
        SqliteConnection db(file);
        db.open();
        EXPECT_EQ(upgradeSearchIndexTables(db), IndexTablesState::Kept);
        // The connection must be out of its transaction after the failure, or it would keep its
        // own lock and block the data module opened next.
        EXPECT_FALSE(db.inTransaction());
    }
    QStringList messages;
    {
        // The data module meets the same lock, so its upgrade fails too, yet the file must open
        // and no message may reach the user.
        TDM dm(optionsFor(file, messages));
        EXPECT_TRUE(dm.Connection.isOpen());
        EXPECT_TRUE(dm.UseSearchIndex) << "the settings were read";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // Finalizes the SELECT before COMMIT. With a statement still reading, SQLite would keep the
    // shared lock even after the transaction ended.
    st = Statement();
    reader.exec(u"COMMIT"_s);
    // Definitions, rows and marks are checked together, since a partial rollback could bring back
    // the tables but lose the marks, or the reverse.
    EXPECT_EQ(definition(file, u"sindex_pitem"_s), kOldPositions);
    EXPECT_EQ(definition(file, u"sindex_item"_s), kOldItems);
    EXPECT_EQ(count(file, u"sindex_pitem"_s), 5);
    EXPECT_EQ(count(file, u"sindex_source_pitem"_s), marks);
}

// A read-only file keeps its old tables, opens, and its substring search folds letter case.
TEST(SearchIndexUpgrade, AReadOnlyFileKeepsItsTablesAndStillOpens) {
    test::TempFolder dir;
    const QString file = dir.file(u"db.dat"_s);
    makeOldFile(file);
    // Clears the write permission for everyone. A superuser may write in spite of it, which is why
    // the rest runs through runUnprivileged.
    ASSERT_TRUE(
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The body collects what it sees as lines of one text, and a single comparison outside checks
    // them all.
    const QString result = test::runUnprivileged([&] {
        QStringList messages;
        QStringList out;
        {
            TDM dm(optionsFor(file, messages));
            out << (dm.Connection.isOpen() ? u"open"_s : u"closed"_s);
            out << QString::number(dm.UseSearchIndex);
        }
        // Adds one line for each message, so any message at all would shift the lines below and
        // fail the comparison; an empty list adds nothing.
        out << messages;
        out << definition(file, u"sindex_pitem"_s) << definition(file, u"sindex_item"_s);
        out << QString::number(count(file, u"sindex_pitem"_s));
        SqliteConnection db(file);
        // Opened for reading only, so the search has to work without writing to the file.
        // Substring mode does not depend on the old index, which cannot find the lower-case word.
        db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
        const SearchResult found =
            searchPositions(db, {u"жесткий"_s, SearchRequest::Substring, false, 0});
        for (qsizetype r = 0; r < found.size(); ++r)
            out << found.cell(r, 0);
        return out.join(u'\n');
    });
    // The lines are the open state, UseSearchIndex as 1, no messages, both old definitions, five
    // indexed rows and the IDs found. Unlike the sets used elsewhere, this text also fixes the
    // order, 201 before 202.
    EXPECT_EQ(result, u"open\n1\n"_s + kOldPositions + u'\n' + kOldItems + u"\n5\n201\n202"_s);
}
