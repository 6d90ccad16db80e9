#include "test_support.h"

#include "catalog_builder.h"
#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "search/index_build.h"
#include "search/index_text.h"
#include "search/search_query.h"

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QStringList>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

using IndexRows = std::map<qint64, QString>;
// (index table, row key) of every index row written.
using Writes = std::set<std::pair<QString, qint64>>;

class IndexBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.setFileName(dir.file(u"db.dat"_s));
        db.open();
        // Fixtures are thrown away: no need to wait for the disk.
        db.exec(u"PRAGMA synchronous=OFF;"_s);
        createSchema(db);
        createFullTextTables(db);
    }

    IndexRows rows(const QString &table) {
        IndexRows result;
        Statement st = db.prepare(u"select rowid, CONTENT from "_s + table);
        while (st.step())
            result.emplace(st.columnInt64(0), st.columnText(1));
        return result;
    }
    IndexRows positions() { return rows(u"sindex_pitem"_s); }
    IndexRows items() { return rows(u"sindex_item"_s); }

    QString pragma(const QString &name) {
        Statement st = db.prepare(u"PRAGMA "_s + name);
        return st.step() ? st.columnText(0) : QString();
    }

    int tempTables() {
        Statement st = db.prepare(u"select count(*) from sqlite_temp_master"_s);
        return st.step() ? st.columnInt(0) : -1;
    }

    // Builds and returns the index rows the build wrote. The full-text module keeps each
    // row's text in its "_content" table under the same row key, so the update hook sees
    // every insert, update and delete of an index row there.
    Writes buildLoggingWrites() {
        Writes writes;
        sqlite3_update_hook(
            db.handle(),
            [](void *log, int, const char *, const char *table, sqlite3_int64 rowid) {
                const QString name = QString::fromUtf8(table);
                if (name.endsWith(u"_content"_s))
                    static_cast<Writes *>(log)->emplace(name.chopped(8), rowid);
            },
            &writes);
        buildSearchIndex(db, {});
        sqlite3_update_hook(db.handle(), nullptr, nullptr);
        return writes;
    }

    test::TempFolder dir;
    SqliteConnection db;
};

// ---- index contents --------------------------------------------------------------------

struct ContentCase {
    const char *name;
    const char *fixture;
    IndexRows positions;
    IndexRows items;
};

void PrintTo(const ContentCase &c, std::ostream *os) {
    *os << c.name;
}

class IndexContentTest : public IndexBuildTest,
                         public ::testing::WithParamInterface<ContentCase> {};

const ContentCase kContentCases[] = {
    {"PartNumberCodeDescriptionAndVendor",
     R"sql(
        insert into zx_vendor values (1, 'Seagate');
        insert into zx_item (ID, VENDORID, PN, DESCR) values (10, 1, 'ST3500418AS', 'Жёсткий диск 500Gb');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR, VENDORID)
            values (100, 10, 'ST3500418AS', '4532', 'HDD 500Gb SATA-II', 1);
     )sql",
     {{100, u" 4532 500Gb HDD II SATA Seagate ST3500418AS"_s}},
     {{10, u"4532 500Gb HDD II SATA Seagate ST3500418AS диск Жёсткий"_s}}},

    {"EighteenPositionSeparators",
     R"sql(
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR)
            values (100, NULL, 'a', 'b', 'c"d(e)f*g+h,i-j.k/l;m<n>o[p]q{r|s}t u');
     )sql",
     {{100, u" a b c d e f g h i j k l m n o p q r s t u"_s}},
     {}},

    // The item's text begins with its positions' words, then its own name: the position's
    // "A" is met before the item's "a".
    {"FifteenItemSeparatorsAndFirstMetAcrossSources",
     R"sql(
        insert into zx_item (ID, PN, DESCR) values (10, 'k+l;m|n', 'a"b(c)d*e,f-g.h/i<j>o[p]q{r}s t');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (100, 10, 'A+B;C|D', '', '');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (101, 10, 'x', NULL, 'y');
     )sql",
     {{100, u" A B C D"_s}},
     {{10, u"A B C D e f g h i j k+l;m|n o p q r s t"_s}}},

    {"FirstMetCase",
     R"sql(
        insert into zx_item (ID, PN, DESCR) values (10, 'sata', 'ДИСК X');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR)
            values (100, 10, 'x', '', 'SATA sata Sata Диск ДИСК диск');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (101, 10, 'x', '', 'sAtA NEW');
     )sql",
     {{100, u" SATA x Диск"_s}, {101, u" NEW sAtA x"_s}},
     {{10, u"NEW SATA x Диск"_s}}},

    {"NullPartsAndVendors",
     R"sql(
        insert into zx_vendor values (1, 'Intel');
        insert into zx_vendor values (2, '');
        insert into zx_vendor values (3, NULL);
        insert into zx_pitem (ID, PN, VENDCODE, DESCR, VENDORID) values (100, NULL, 'c', 'd', 1);
        insert into zx_pitem (ID, PN, VENDCODE, DESCR, VENDORID) values (101, 'p', NULL, 'd', 1);
        insert into zx_pitem (ID, PN, VENDCODE, DESCR, VENDORID) values (102, 'p', 'c', NULL, 1);
        insert into zx_pitem (ID, PN, VENDCODE, DESCR, VENDORID) values (103, 'p', 'c', 'd', NULL);
        insert into zx_pitem (ID, PN, VENDCODE, DESCR, VENDORID) values (104, 'p', 'c', 'd', 2);
        insert into zx_pitem (ID, PN, VENDCODE, DESCR, VENDORID) values (105, 'p', 'c', 'd', 3);
        insert into zx_pitem (ID, PN, VENDCODE, DESCR, VENDORID) values (106, 'p', 'c', 'd', 1);
        insert into zx_pitem (ID, PN, VENDCODE, DESCR, VENDORID) values (107, 'p', 'c', 'd', 99);
        insert into zx_item (ID, PN, DESCR) values (10, NULL, 'gone');
        insert into user_item (ID, PN, DESCR) values (10, 'R', NULL);
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (108, 10, 'q', '', '');
        insert into zx_item (ID, PN, DESCR) values (20, 'own', 'name');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (109, 20, NULL, '', '');
     )sql",
     {{103, u" c d p"_s},
      {104, u" c d p"_s},
      {105, u" c d p"_s},
      {106, u" c d Intel p"_s},
      {107, u" c d p"_s},
      {108, u" q"_s}},
     {{10, u"q"_s}, {20, u"name own"_s}}},

    // An item's vendor words: a name that is a number counts, an empty or NULL name, a vendor
    // that does not exist and a vendor id that is no whole number give none.
    {"ItemVendorWords",
     R"sql(
        insert into zx_vendor values (1, 'Intel'), (2, ''), (3, NULL), (4, 0);
        insert into zx_item (ID, PN, DESCR, VENDORID) values (30, 'a', 'b', 1), (31, 'a', 'b', 2),
            (32, 'a', 'b', 3), (33, 'a', 'b', 4), (34, 'a', 'b', 99), (35, 'a', 'b', 'x'),
            (36, 'a', 'b', 1.5), (37, NULL, 'b', 1);
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR)
            select 100 + ID - 30, ID, 'p', 'c', 'd' from zx_item;
     )sql",
     {{100, u" c d p"_s},
      {101, u" c d p"_s},
      {102, u" c d p"_s},
      {103, u" c d p"_s},
      {104, u" c d p"_s},
      {105, u" c d p"_s},
      {106, u" c d p"_s},
      {107, u" c d p"_s}},
     {{30, u"a b c d Intel p"_s},
      {31, u"a b c d p"_s},
      {32, u"a b c d p"_s},
      {33, u"0 a b c d p"_s},
      {34, u"a b c d p"_s},
      {35, u"a b c d p"_s},
      {36, u"a b c d p"_s},
      {37, u"c d p"_s}}},

    // Items and renames that no position points to are passed over; ids of no catalogue
    // row, 0 and negative ids give no item row.
    {"RenamesAndItemsWithoutPositions",
     R"sql(
        insert into zx_item (ID, PN, DESCR) values (10, 'P10', 'ten');
        insert into zx_item (ID, PN, DESCR) values (20, 'P20', 'Item twenty');
        insert into zx_item (ID, PN, DESCR) values (30, 'P30', 'thirty');
        insert into zx_item (ID, PN, DESCR) values (40, 'P40', 'y');
        insert into user_item (ID, PN, DESCR) values (15, 'R15', 'gone');
        insert into user_item (ID, PN, DESCR) values (20, 'R20', 'Новое имя');
        insert into user_item (ID, PN, DESCR) values (30, 'R30', 'unused');
        insert into user_item (ID, PN, DESCR) values (40, 'R40', 'z');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (100, 20, 'a', '', 'b');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (101, 40, 'c', '', '');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (102, 40, 'd', '', '');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (103, 0, 'e', '', '');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (104, -5, 'f', '', '');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (105, 77, 'g', '', '');
     )sql",
     {{100, u" a b"_s},
      {101, u" c"_s},
      {102, u" d"_s},
      {103, u" e"_s},
      {104, u" f"_s},
      {105, u" g"_s}},
     {{20, u"a b Item P20 R20 twenty имя Новое"_s}, {40, u"c d P40 R40 y z"_s}}},

    {"EmptyTables", "", {}, {}},
};

} // namespace

TEST_P(IndexContentTest, BuildsTheTextsOfPositionsAndItems) {
    db.exec(QString::fromUtf8(GetParam().fixture));
    buildSearchIndex(db, {});
    EXPECT_EQ(positions(), GetParam().positions);
    EXPECT_EQ(items(), GetParam().items);
    EXPECT_FALSE(db.inTransaction());
    // A second build over the same data finds nothing to write.
    EXPECT_EQ(buildLoggingWrites(), Writes{});
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexContentTest, ::testing::ValuesIn(kContentCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the order of an item's sources -----------------------------------------------------

namespace {

// An item's text is made from its first position's words (in row-key order), then its own,
// then its rename's, then the words of its other positions: a word's form is the one met
// first in that order. Each case is item 10; the expected text is written out.
struct ItemOrderCase {
    const char *name;
    const char *fixture;
    const char *text;
};

void PrintTo(const ItemOrderCase &c, std::ostream *os) {
    *os << c.name;
}

const ItemOrderCase kItemOrderCases[] = {
    {"NameBeforeALaterOffer",
     R"sql(
        insert into zx_item (ID, PN, DESCR) values (10, 'жёсткий', 'диск');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (100, 10, '', '', 'Ноутбук quoted 450');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (101, 10, '', '', 'процессор ДИСК intel');
     )sql",
     "450 intel quoted диск жёсткий Ноутбук процессор"},
    {"NameBeforeALaterOfferAscii",
     R"sql(
        insert into zx_item (ID, PN, DESCR) values (10, 'Drive', 'x');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (100, 10, 'y', '', '');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (101, 10, 'DRIVE', '', 'Z');
     )sql",
     "Drive x y Z"},
    {"FirstOfferBeforeTheName",
     R"sql(
        insert into zx_item (ID, PN, DESCR) values (10, 'sata', 'ДИСК');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (100, 10, 'SATA', '', 'диск');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (101, 10, 'Sata', '', 'Диск');
     )sql",
     "SATA диск"},
    {"RenameBeforeALaterOffer",
     R"sql(
        insert into zx_item (ID, PN, DESCR) values (10, 'hdd', '');
        insert into user_item (ID, PN, DESCR) values (10, 'Диск', 'Ssd');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (100, 10, 'x', '', '');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (101, 10, 'ДИСК', 'SSD', 'HDD');
     )sql",
     "hdd Ssd x Диск"},
    // The first offer wins over the rename; the name over a later offer of the same word.
    {"FirstOfferBeforeTheRename",
     R"sql(
        insert into zx_item (ID, PN, DESCR) values (10, 'Кабель', '');
        insert into user_item (ID, PN, DESCR) values (10, 'SSD', 'КАБЕЛЬ');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (100, 10, 'ssd', '', '');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (101, 10, 'кабель', '', 'SSD');
     )sql",
     "ssd Кабель"},
    // The first position is the one with the lowest row key, not the first inserted, and it
    // counts although it has no words: the name comes before every offer with words.
    {"FirstPositionByRowKeyWithoutWords",
     R"sql(
        insert into zx_item (ID, PN, DESCR) values (10, 'Память', 'ddr');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (300, 10, 'ПАМЯТЬ', '', 'DDR');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (200, 10, 'память', '', 'Ddr');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (150, 10, 'x', NULL, 'y');
     )sql",
     "ddr Память"},
    {"FirstPositionByRowKey",
     R"sql(
        insert into zx_item (ID, PN, DESCR) values (10, 'Память', 'ddr');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (300, 10, 'ПАМЯТЬ', '', 'DDR');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (200, 10, 'память', '', 'Ddr');
     )sql",
     "Ddr память"},
};

// Items with positions of their own beside item 10, so that a build which derives item 10
// alone looks its positions up one item at a time.
constexpr const char *kOtherItems = R"sql(
    insert into zx_item (ID, PN, DESCR) values (21, 'a', 'b'), (22, 'c', 'd'), (23, 'e', 'f'),
        (24, 'g', 'h'), (25, 'i', 'j');
    insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR)
        values (1021, 21, 'p', 'q', 'r'), (1022, 22, 'p', 'q', 'r'), (1023, 23, 'p', 'q', 'r'),
        (1024, 24, 'p', 'q', 'r'), (1025, 25, 'p', 'q', 'r');
)sql";

class ItemOrderTest : public IndexBuildTest, public ::testing::WithParamInterface<ItemOrderCase> {};

} // namespace

// The same text whichever way the build comes to it: a first build (the words gathered while
// the positions pass), a build that derives the one item (its positions looked up by item), and
// one that derives every item (one pass over the positions sorted by item).
TEST_P(ItemOrderTest, FormMetFirstAcrossPositionsNameAndRename) {
    db.exec(QString::fromUtf8(GetParam().fixture));
    db.exec(QString::fromUtf8(kOtherItems));
    const QString expected = QString::fromUtf8(GetParam().text);
    buildSearchIndex(db, {});
    EXPECT_EQ(items().at(10), expected) << "first build";

    const struct {
        const char *path;
        const char *stale;
    } rebuilds[] = {
        {"one item derived", "update sindex_source_item set SOURCE = SOURCE + 1 where ID = 10"},
        {"every item derived", "update sindex_source_item set SOURCE = SOURCE + 1"},
    };
    for (const auto &rebuild : rebuilds) {
        SCOPED_TRACE(rebuild.path);
        db.exec(u"update sindex_item set CONTENT = 'stale' where rowid = 10"_s);
        db.exec(QString::fromUtf8(rebuild.stale));
        buildSearchIndex(db, {});
        EXPECT_EQ(items().at(10), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemOrderTest, ::testing::ValuesIn(kItemOrderCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A file whose item texts an older rule made (all positions first, then the item's own words)
// is put right by the next build, although no source changed: the rule's version is kept with
// the build's record. Only the texts that differ are written. A catalogue search for the
// lower-case word then finds the item.
TEST_F(IndexBuildTest, TextsOfAnOlderItemRuleAreDerivedAgain) {
    const char *catalogue = R"sql(
        insert into zx_item (ID, PN, DESCR) values (10, 'жёсткий', 'диск'), (20, 'Cpu', 'x');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (100, 10, '', '', 'Ноутбук quoted 450');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (101, 10, '', '', 'процессор ДИСК intel');
        insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (102, 20, 'CPU', '', 'y');
    )sql";
    const QString oldText = u"450 intel quoted ДИСК жёсткий Ноутбук процессор"_s;
    const QString newText = u"450 intel quoted диск жёсткий Ноутбук процессор"_s;
    db.exec(QString::fromUtf8(catalogue));
    buildSearchIndex(db, {});
    ASSERT_EQ(items().at(10), newText);
    const QString version =
        test::queryText(db.fileName(), u"select STAMP from sindex_source_stamp where ID = 3"_s);
    ASSERT_FALSE(version.isEmpty());

    // What the older rule left behind: its text, and a record of it that vouches for the text
    // (the record of a file in which the rule gives that very text), without the version.
    SqliteConnection other(dir.file(u"other.dat"_s));
    other.open();
    createSchema(other);
    createFullTextTables(other);
    other.exec(u"insert into zx_item (ID, PN, DESCR) values (10, '', '');"
               u"insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values "
               u"(100, 10, '', '', 'Ноутбук quoted 450 процессор ДИСК intel жёсткий')"_s);
    buildSearchIndex(other, {});
    {
        Statement text = other.prepare(u"select CONTENT from sindex_item where rowid = 10"_s);
        ASSERT_TRUE(text.step());
        ASSERT_EQ(text.columnText(0), oldText);
    }
    Statement hash = other.prepare(u"select CONTENT from sindex_source_item where ID = 10"_s);
    ASSERT_TRUE(hash.step());
    const qint64 oldTextHash = hash.columnInt64(0);
    hash = Statement();
    other.close();

    const auto leaveOldRuleBehind = [&] {
        Statement st = db.prepare(u"update sindex_item set CONTENT = ? where rowid = 10"_s);
        st.bind(1, oldText).run();
        st = db.prepare(u"update sindex_source_item set CONTENT = ? where ID = 10"_s);
        st.bind(1, oldTextHash).run();
        db.exec(u"delete from sindex_source_stamp where ID = 3"_s);
    };

    // With today's version in place the record vouches for the text, which stays: so it is
    // the version that makes the next build derive the texts again.
    leaveOldRuleBehind();
    {
        Statement st = db.prepare(u"insert into sindex_source_stamp (ID, STAMP) values (3, ?)"_s);
        st.bind(1, version).run();
    }
    EXPECT_EQ(buildLoggingWrites(), Writes{});
    EXPECT_EQ(items().at(10), oldText);

    leaveOldRuleBehind();
    EXPECT_EQ(buildLoggingWrites(), (Writes{{u"sindex_item"_s, 10}}));
    EXPECT_EQ(items().at(10), newText);
    EXPECT_EQ(items().at(20), u"CPU x y"_s);
    EXPECT_EQ(
        test::queryText(db.fileName(), u"select STAMP from sindex_source_stamp where ID = 3"_s),
        version);
    EXPECT_EQ(buildLoggingWrites(), Writes{});

    SearchRequest request;
    request.SearchString = u"диск"_s;
    request.SearchMode = SearchRequest::Index;
    const SearchResult found = searchCatalog(db, request);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.cell(0, 0), u"10"_s);
}

// ---- incremental builds ----------------------------------------------------------------

namespace {

// Three items of two vendors, four positions offering them and a cable no item matches.
void fillCatalogue(SqliteConnection &db) {
    test::CatalogBuilder(db)
        .vendor(1, u"Seagate"_s)
        .vendor(2, u"WD"_s)
        .items({
            {.id = 10, .vendorId = 1, .pn = u"ST3500418AS"_s, .descr = u"Диск 500Gb"_s},
            {.id = 20, .vendorId = 2, .pn = u"WD5000AAKS"_s, .descr = u"Диск 500Gb"_s},
            {.id = 30, .vendorId = 2, .pn = u"WD10EARS"_s, .descr = u"Диск 1Tb"_s},
        })
        .positions({
            {.id = 100,
             .itemId = 10,
             .pn = u"ST3500418AS"_s,
             .descr = u"HDD 500Gb SATA-II"_s,
             .vendCode = u"4532"_s,
             .vendorId = 1},
            {.id = 101,
             .itemId = 10,
             .pn = u"ST3500418AS"_s,
             .descr = u"HDD 500GB SATA2 OEM"_s,
             .vendCode = u"77"_s,
             .vendorId = 1},
            {.id = 102,
             .itemId = 20,
             .pn = u"WD5000AAKS"_s,
             .descr = u"HDD 500Gb SATA"_s,
             .vendCode = u"9"_s,
             .vendorId = 2},
            {.id = 103,
             .itemId = 30,
             .pn = u"WD10EARS"_s,
             .descr = u"HDD 1Tb SATA"_s,
             .vendCode = u"12"_s,
             .vendorId = 2},
            {.id = 104, .pn = u"CBL-1"_s, .descr = u"Кабель SATA"_s, .vendCode = u"5"_s},
        });
}

struct StepCase {
    const char *change;
    Writes writes;
};

} // namespace

TEST_F(IndexBuildTest, RebuildWritesOnlyRowsWhoseTextChanged) {
    fillCatalogue(db);
    buildSearchIndex(db, {});
    const QString pitem = u"sindex_pitem"_s;
    const QString item = u"sindex_item"_s;
    const StepCase steps[] = {
        {"", {}},
        {"insert into user_item values (10, 'NEWPN', 'Переименован')", {{item, 10}}},
        {"update user_item set DESCR = 'again' where ID = 10", {{item, 10}}},
        {"update zx_pitem set DESCR = 'SSD 500Gb' where ID = 102", {{pitem, 102}, {item, 20}}},
        // Only the case of a word changes: the stored texts are compared exactly.
        {"update zx_pitem set DESCR = 'hdd 1Tb SATA' where ID = 103", {{pitem, 103}, {item, 30}}},
        // A NULL part empties the text: the old row stays as it was.
        {"update zx_pitem set PN = NULL where ID = 104", {}},
        {"update zx_vendor set NME = 'Acme' where ID = 2",
         {{pitem, 102}, {pitem, 103}, {item, 20}, {item, 30}}},
        {"insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (105, 30, 'N', '', 'new')",
         {{pitem, 105}, {item, 30}}},
        // An item's own name that brings only words already met leaves its text as it was,
        // while a word met first in the name shows its new case.
        {"update zx_item set DESCR = 'Диск 1TB' where ID = 30", {}},
        {"update zx_item set DESCR = 'диск 500GB' where ID = 20", {{item, 20}}},
    };
    for (const StepCase &step : steps) {
        SCOPED_TRACE(step.change);
        db.exec(QString::fromUtf8(step.change));
        EXPECT_EQ(buildLoggingWrites(), step.writes);
    }
    EXPECT_EQ(items().at(10), u"4532 500Gb 77 again HDD II NEWPN OEM SATA SATA2 Seagate "
                              u"ST3500418AS Диск"_s);
    EXPECT_EQ(positions().at(102), u" 500Gb 9 Acme SSD WD5000AAKS"_s);
    EXPECT_EQ(positions().at(103), u" 12 1Tb Acme hdd SATA WD10EARS"_s);
    EXPECT_EQ(positions().at(104), u" 1 5 CBL SATA Кабель"_s);
    EXPECT_EQ(items().at(30), u"12 1Tb Acme hdd N new SATA WD10EARS Диск"_s);
    EXPECT_EQ(items().at(20), u"500Gb 9 Acme SSD WD5000AAKS диск"_s);
}

TEST_F(IndexBuildTest, EmptiedTablesAreRebuiltWhole) {
    fillCatalogue(db);
    buildSearchIndex(db, {});
    const IndexRows firstPositions = positions();
    const IndexRows firstItems = items();
    ASSERT_EQ(firstPositions.size(), 5u);
    ASSERT_EQ(firstItems.size(), 3u);

    db.exec(u"delete from sindex_pitem; delete from sindex_item;");
    buildSearchIndex(db, {});
    EXPECT_EQ(positions(), firstPositions);
    EXPECT_EQ(items(), firstItems);
}

TEST_F(IndexBuildTest, RowsOfDeletedPositionsAndItemsLeaveTheIndex) {
    fillCatalogue(db);
    buildSearchIndex(db, {});
    const IndexRows before = items();
    // Position 100 goes (its item keeps position 101); item 20 goes while its position stays;
    // item 30 loses its only position but exists, so its row stays.
    db.exec(u"delete from zx_pitem where ID in (100, 103); delete from zx_item where ID = 20;"_s);
    const Writes writes = buildLoggingWrites();

    std::set<qint64> positionKeys;
    for (const auto &[key, text] : positions())
        positionKeys.insert(key);
    EXPECT_EQ(positionKeys, (std::set<qint64>{101, 102, 104}));
    EXPECT_EQ(items(), (IndexRows{{10, u"500GB 77 HDD OEM SATA2 Seagate ST3500418AS Диск"_s},
                                  {30, before.at(30)}}));
    const QString pitem = u"sindex_pitem"_s;
    const QString item = u"sindex_item"_s;
    EXPECT_EQ(writes, (Writes{{pitem, 100}, {pitem, 103}, {item, 10}, {item, 20}}));
}

TEST_F(IndexBuildTest, MatchFindsRowsByTheirWords) {
    fillCatalogue(db);
    buildSearchIndex(db, {});
    struct MatchCase {
        const char *table;
        const char *query;
        std::set<qint64> keys;
    };
    const MatchCase cases[] = {
        {"sindex_pitem", "sata", {100, 102, 103, 104}},
        {"sindex_pitem", "sata2", {101}},
        {"sindex_pitem", "SATA II", {100}},
        {"sindex_pitem", "500gb seagate", {100, 101}},
        {"sindex_pitem", "wd10ears", {103}},
        {"sindex_pitem", "Кабель", {104}},
        {"sindex_pitem", "Диск", {}},
        {"sindex_pitem", "missing", {}},
        {"sindex_item", "Диск", {10, 20, 30}},
        {"sindex_item", "oem", {10}},
        {"sindex_item", "1tb wd", {30}},
        {"sindex_item", "Кабель", {}},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " MATCH " + c.query);
        const QString table = QString::fromLatin1(c.table);
        Statement st =
            db.prepare(u"select rowid from "_s + table + u" where "_s + table + u" match ?"_s);
        st.bind(1, QString::fromUtf8(c.query));
        std::set<qint64> keys;
        while (st.step())
            keys.insert(st.columnInt64(0));
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(IndexBuildTest, AFailedRowWriteIsSkipped) {
    fillCatalogue(db);
    // A row under position 101's key whose text reads as empty: the build inserts, the insert
    // meets the existing key and fails, and the build goes on.
    db.exec(u"insert into sindex_pitem (rowid, CONTENT) values (101, NULL)"_s);
    EXPECT_NO_THROW(buildSearchIndex(db, {}));
    EXPECT_FALSE(db.inTransaction());
    const IndexRows rows = positions();
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.at(101), QString());
    EXPECT_EQ(rows.at(102), u" 500Gb 9 HDD SATA WD WD5000AAKS"_s);
    EXPECT_EQ(items().size(), 3u);
}

TEST_F(IndexBuildTest, ReportsEveryPositionAgainstAMillion) {
    fillCatalogue(db);
    std::vector<qint64> done;
    buildSearchIndex(db, [&](qint64 d, qint64 total, bool replace, const QString &comment) {
        done.push_back(d);
        EXPECT_EQ(total, 1'000'000);
        EXPECT_FALSE(replace);
        EXPECT_TRUE(comment.isEmpty());
    });
    EXPECT_EQ(done, (std::vector<qint64>{0, 1, 2, 3, 4}));
}

TEST_F(IndexBuildTest, RunsInExclusiveModeAndLeavesTheConnectionAsItWas) {
    fillCatalogue(db);
    db.exec(u"PRAGMA synchronous=NORMAL; PRAGMA cache_size=-2000;"_s);
    QString modeDuring;
    QString syncDuring;
    bool othersKeptOut = false;
    buildSearchIndex(db, [&](qint64 done, qint64, bool, const QString &) {
        if (done != 1)
            return;
        modeDuring = pragma(u"locking_mode"_s);
        syncDuring = pragma(u"synchronous"_s);
        SqliteConnection other(db.fileName());
        other.open();
        try {
            other.exec(u"insert into zx_params values (1, 'x')"_s);
        } catch (const DbError &e) {
            othersKeptOut = e.code() == SQLITE_BUSY;
        }
    });
    EXPECT_EQ(modeDuring, u"exclusive"_s);
    EXPECT_EQ(syncDuring, u"0"_s);
    EXPECT_TRUE(othersKeptOut);

    EXPECT_EQ(pragma(u"locking_mode"_s), u"normal"_s);
    EXPECT_EQ(pragma(u"synchronous"_s), u"1"_s);
    EXPECT_EQ(pragma(u"cache_size"_s), u"-2000"_s);
    EXPECT_EQ(tempTables(), 0);
    SqliteConnection other(db.fileName());
    other.open();
    EXPECT_NO_THROW(other.exec(u"insert into zx_params values (2, 'y')"_s));
    EXPECT_EQ(test::queryInt(db.fileName(), u"select count(*) from sindex_pitem"_s), 5);
}

// ---- failures ----------------------------------------------------------------------------

namespace {

struct FailureCase {
    const char *name;
    int code; // the primary result code the build fails with
    // Prepares the failure; returns the progress routine to build with.
    ProgressFn (*arrange)(SqliteConnection &db);
    const char16_t *undo; // puts the data right again afterwards
};

void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

class IndexFailureTest : public IndexBuildTest,
                         public ::testing::WithParamInterface<FailureCase> {};

const FailureCase kFailureCases[] = {
    {"StatementCannotBePrepared", SQLITE_ERROR,
     [](SqliteConnection &db) -> ProgressFn {
         db.exec(u"alter table zx_vendor rename to zx_vendor_away"_s);
         return {};
     },
     u"alter table zx_vendor_away rename to zx_vendor"},
    {"ReportThrowsInTheMiddle", SQLITE_ERROR,
     [](SqliteConnection &) -> ProgressFn {
         return [](qint64 done, qint64, bool, const QString &) {
             if (done == 3)
                 throw DbError(SQLITE_ERROR, u"stopped"_s);
         };
     },
     u""},
    // The engine rolls the transaction back when it interrupts a write; the build must not
    // go on writing outside it.
    {"EngineInterruptsAWrite", SQLITE_INTERRUPT,
     [](SqliteConnection &db) -> ProgressFn {
         sqlite3 *handle = db.handle();
         return [handle](qint64 done, qint64, bool, const QString &) {
             if (done != 3)
                 return;
             // Interrupts the next statement once (a write: position 102 and item 10 changed).
             static int calls;
             calls = 0;
             sqlite3_progress_handler(
                 handle, 1, [](void *n) { return ++*static_cast<int *>(n) == 1 ? 1 : 0; }, &calls);
         };
     },
     u""},
};

} // namespace

TEST_P(IndexFailureTest, RollsBackAndLeavesTheConnectionUsable) {
    fillCatalogue(db);
    buildSearchIndex(db, {});
    // Every position and item text changes, so the failing build writes before it fails.
    db.exec(u"update zx_pitem set DESCR = DESCR || ' changed'; "
            u"insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (1, NULL, 'n', '', '');"
            u"delete from zx_pitem where ID = 104;"_s);
    const IndexRows positionsBefore = positions();
    const IndexRows itemsBefore = items();
    const int syncBefore = pragma(u"synchronous"_s).toInt();

    const ProgressFn report = GetParam().arrange(db);
    try {
        buildSearchIndex(db, report);
        ADD_FAILURE() << "the build did not fail";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), GetParam().code) << e.message().toStdString();
    }

    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(pragma(u"locking_mode"_s), u"normal"_s);
    EXPECT_EQ(pragma(u"synchronous"_s).toInt(), syncBefore);
    EXPECT_EQ(tempTables(), 0);
    EXPECT_EQ(positions(), positionsBefore);
    EXPECT_EQ(items(), itemsBefore);

    SqliteConnection other(db.fileName());
    other.open();
    EXPECT_NO_THROW(other.exec(u"insert into zx_params values (1, 'x')"_s));
    other.close();

    // The same connection builds the index normally afterwards.
    db.exec(QStringView(GetParam().undo));
    buildSearchIndex(db, {});
    EXPECT_EQ(positions().count(1), 1u);
    EXPECT_EQ(positions().count(104), 0u);
    EXPECT_TRUE(positions().at(100).contains(u"changed"_s));
    EXPECT_TRUE(items().at(10).contains(u"changed"_s));
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- change detection --------------------------------------------------------------------
//
// A build after a change must leave the index exactly as a build that derives every text anew
// would, from the same index: each case changes the data of a built file, builds it (closing
// and reopening it first, as after a run that stopped between applying packages and building),
// and compares it with a copy where the build's record of what each text was made from was
// thrown away before the same build.

namespace {

// Five items of three vendors (one renamed by the user), a sixth without positions, and
// positions of each, of no item and of item 0.
void fillDetectionCatalogue(SqliteConnection &db) {
    test::CatalogBuilder(db)
        .vendor(1, u"Seagate"_s)
        .vendor(2, u"WD"_s)
        .vendor(3, u"Intel"_s)
        .items({
            {.id = 10, .vendorId = 1, .pn = u"ST3500418AS"_s, .descr = u"Диск 500Gb"_s},
            {.id = 20, .vendorId = 2, .pn = u"WD5000AAKS"_s, .descr = u"Диск 500Gb"_s},
            {.id = 30, .vendorId = 2, .pn = u"WD10EARS"_s, .descr = u"Диск 1Tb"_s},
            {.id = 40, .vendorId = 3, .pn = u"BX80646I54460"_s, .descr = u"CPU i5"_s},
            {.id = 50, .vendorId = 3, .pn = u"SSDSC2KW"_s, .descr = u"SSD 240Gb"_s},
            {.id = 60, .pn = u"NOPOS"_s, .descr = u"no positions"_s},
        })
        .itemName(40, u"i5-4460"_s, u"Процессор"_s)
        .positions({
            {.id = 100,
             .itemId = 10,
             .pn = u"ST3500418AS"_s,
             .descr = u"HDD 500Gb SATA-II"_s,
             .vendCode = u"4532"_s,
             .vendorId = 1},
            {.id = 101,
             .itemId = 10,
             .pn = u"ST3500418AS"_s,
             .descr = u"hdd 500GB sata2 OEM"_s,
             .vendCode = u"77"_s,
             .vendorId = 1},
            {.id = 102,
             .itemId = 20,
             .pn = u"WD5000AAKS"_s,
             .descr = u"HDD 500Gb SATA"_s,
             .vendCode = u"9"_s,
             .vendorId = 2},
            {.id = 103,
             .itemId = 30,
             .pn = u"WD10EARS"_s,
             .descr = u"HDD 1Tb SATA"_s,
             .vendCode = u"12"_s,
             .vendorId = 2},
            {.id = 104, .pn = u"CBL-1"_s, .descr = u"Кабель SATA"_s, .vendCode = u"5"_s},
            {.id = 105,
             .itemId = 40,
             .pn = u"BX80646I54460"_s,
             .descr = u"Intel Core i5-4460 BOX"_s,
             .vendCode = u"1"_s,
             .vendorId = 3},
            {.id = 106,
             .itemId = 50,
             .pn = u"SSDSC2KW"_s,
             .descr = u"SSD 240Gb SATA-III"_s,
             .vendCode = u"2"_s,
             .vendorId = 3},
            {.id = 107,
             .itemId = 40,
             .pn = u"BX80646I54460"_s,
             .descr = u"CPU i5 4460 3.2GHz"_s,
             .vendCode = u"3"_s,
             .vendorId = 3},
            {.id = 108,
             .itemId = 0,
             .pn = u"MISC"_s,
             .descr = u"No item"_s,
             .vendCode = u"4"_s,
             .vendorId = 3},
        });
}

struct DetectionCase {
    const char *name;
    const char *change;
};

void PrintTo(const DetectionCase &c, std::ostream *os) {
    *os << c.name;
}

const DetectionCase kDetectionCases[] = {
    {"NothingChanged", ""},
    {"ItemRenamed", "insert into user_item values (10, 'NEWPN', 'Переименован')"},
    {"RenameChanged", "update user_item set DESCR = 'CPU Haswell' where ID = 40"},
    {"RenameRemoved", "delete from user_item where ID = 40"},
    {"PositionTextChanged", "update zx_pitem set DESCR = 'SSD 500Gb NVMe' where ID = 102"},
    {"OnlyTheCaseOfAWordChanged", "update zx_pitem set DESCR = 'HDD 500gb SATA-II' where ID = 100"},
    {"PositionTextBecomesNull", "update zx_pitem set DESCR = NULL where ID = 103"},
    {"PositionDeleted", "delete from zx_pitem where ID = 100"},
    {"LastPositionOfAnItemDeleted", "delete from zx_pitem where ID = 106"},
    {"PositionAddedToAnItem", "insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR, VENDORID) "
                              "values (109, 30, 'WD10EARS', '13', 'HDD 1TB 64Mb', 2)"},
    {"PositionAddedBeforeTheOthersOfItsItem",
     "insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR, VENDORID) "
     "values (99, 10, 'st3500418as', '1', 'hdd', 1)"},
    {"PositionGivesAnItemWithoutPositionsItsFirst",
     "insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (110, 60, 'N', '', 'x')"},
    {"PositionWithoutItemAdded",
     "insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (111, NULL, 'A', 'B', 'C')"},
    {"PositionMovedToAnotherItem", "update zx_pitem set ITEMID = 20 where ID = 101"},
    {"PositionLeavesItsItem", "update zx_pitem set ITEMID = NULL where ID = 107"},
    {"ItemTextChanged", "update zx_item set DESCR = 'Жёсткий диск 2Tb' where ID = 30"},
    {"ItemDeleted", "delete from zx_item where ID = 20"},
    {"VendorRenamedAcrossMostItems", "update zx_vendor set NME = 'Acme' where ID in (1, 2, 3)"},
    {"VendorOfOnePositionChanged", "update zx_pitem set VENDORID = 3 where ID = 104"},
    {"ManyChangesAtOnce",
     "update zx_pitem set DESCR = DESCR || ' rev B' where ID % 2 = 0;"
     "delete from zx_pitem where ID = 105; delete from user_item;"
     "insert into zx_item (ID, VENDORID, PN, DESCR) values (70, 1, 'NEW', 'New item');"
     "insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (120, 70, 'NEW', '', 'x')"},
    // The index itself changed behind the build's back: it is put right as by a full build.
    {"IndexEmptied", "delete from sindex_pitem; delete from sindex_item"},
    {"IndexRowRewritten", "update sindex_pitem set CONTENT = ' foreign' where rowid = 102;"
                          "update sindex_item set CONTENT = 'foreign' where rowid = 40"},
    {"IndexRowDeleted", "delete from sindex_pitem where rowid = 101"},
    {"RecordOfSourcesDamaged", "update sindex_source_pitem set SOURCE = SOURCE + 1 where ID = 103;"
                               "update sindex_source_item set CONTENT = 7 where ID = 10;"
                               "delete from sindex_source_pitem where ID = 100"},
    // A file from before the record existed, then a change.
    {"FileWithoutTheRecord", "drop table sindex_source_pitem; drop table sindex_source_item;"
                             "drop table sindex_source_stamp;"
                             "update zx_pitem set DESCR = 'SSD 480Gb' where ID = 106"},
};

// The case, and whether the build may trust its stamp of the index (true) or must read the
// stored texts (false).
class IndexDetectionTest : public IndexBuildTest,
                           public ::testing::WithParamInterface<std::tuple<DetectionCase, bool>> {};

IndexRows rowsOf(SqliteConnection &db, const QString &table) {
    IndexRows result;
    Statement st = db.prepare(u"select rowid, CONTENT from "_s + table);
    while (st.step())
        result.emplace(st.columnInt64(0), st.columnText(1));
    return result;
}

} // namespace

TEST_P(IndexDetectionTest, BuildAfterAChangeEqualsAFullBuild) {
    const auto &[change, stamped] = GetParam();
    fillDetectionCatalogue(db);
    buildSearchIndex(db, {});
    db.exec(QString::fromUtf8(change.change));
    if (!stamped && test::queryInt(db.fileName(), u"select count(*) from sqlite_master where "
                                                  u"name = 'sindex_source_stamp'"_s) == 1)
        db.exec(u"delete from sindex_source_stamp"_s);
    db.close();

    // The reference: the same file, the build's record dropped, so every text is derived.
    const QString reference = dir.file(u"reference.dat"_s);
    ASSERT_TRUE(QFile::copy(db.fileName(), reference));
    SqliteConnection full(reference);
    full.open();
    full.exec(u"drop table if exists sindex_source_pitem; drop table if exists sindex_source_item;"
              u"drop table if exists sindex_source_stamp"_s);
    buildSearchIndex(full, {});

    db.open();
    buildSearchIndex(db, {});
    EXPECT_EQ(positions(), rowsOf(full, u"sindex_pitem"_s));
    EXPECT_EQ(items(), rowsOf(full, u"sindex_item"_s));
    // The record exists again and a build right after writes nothing.
    EXPECT_EQ(test::queryInt(db.fileName(), u"select count(*) from sqlite_master where name in "
                                            u"('sindex_source_pitem', 'sindex_source_item', "
                                            u"'sindex_source_stamp')"_s),
              3);
    EXPECT_EQ(buildLoggingWrites(), Writes{});
    // The same once the stored texts have to be read again.
    db.exec(u"delete from sindex_source_stamp"_s);
    EXPECT_EQ(buildLoggingWrites(), Writes{});
    EXPECT_EQ(positions(), rowsOf(full, u"sindex_pitem"_s));
    EXPECT_EQ(items(), rowsOf(full, u"sindex_item"_s));
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexDetectionTest,
                         ::testing::Combine(::testing::ValuesIn(kDetectionCases),
                                            ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Stamped" : "Unstamped");
                         });

// The texts depend on the collation of the user's locale: a build under another locale
// writes the texts that locale gives, although the data did not change.
TEST_F(IndexBuildTest, AnotherLocaleDerivesTheTextsAgain) {
    const QLocale saved;
    db.exec(u"insert into zx_item (ID, PN, DESCR) values (10, 'x', 'y');"
            u"insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (100, 10, 'zebra', "
            u"'äpple', 'apa')"_s);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    buildSearchIndex(db, {});
    const QString german = positions().at(100);
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    buildSearchIndex(db, {});
    const QString swedish = positions().at(100);
    QLocale::setDefault(saved);
    EXPECT_EQ(german, u" apa äpple zebra"_s);
    EXPECT_EQ(swedish, u" apa zebra äpple"_s);
}

// A first build gathers each item's words while it passes over the positions; a later build
// that must derive most items again reads them sorted by item. Both keep the form met first,
// in row-key order of the positions, and give the same texts.
TEST_F(IndexBuildTest, ItemTextsAreTheSameGatheredOrReadByItem) {
    db.exec(u"insert into zx_vendor values (1, 'Acme');"
            u"insert into zx_item (ID, VENDORID, PN, DESCR) values (10, 1, 'hdd', 'Диск SATA');"
            u"insert into zx_item (ID, PN, DESCR) values (20, 'cpu', 'x+y;z');"
            u"insert into user_item (ID, PN, DESCR) values (20, 'Cpu', 'ПРОЦЕССОР');"
            u"insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR, VENDORID) values (100, 10, "
            u"'HDD', '1', 'Sata sata диск', 1);"
            u"insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (101, 20, 'CPU', "
            u"'2', 'Процессор X+Y');"
            u"insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (102, 10, 'hdd', "
            u"'3', 'SATA ДИСК new');"
            u"insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (103, 20, 'cpu', "
            u"NULL, 'gone');"
            u"insert into zx_pitem (ID, ITEMID, PN, VENDCODE, DESCR) values (104, 20, 'cPu', "
            u"'4', 'процессор Z');"_s);
    buildSearchIndex(db, {});
    const IndexRows gathered = items();
    EXPECT_EQ(gathered, (IndexRows{{10, u"1 3 Acme HDD new Sata диск"_s},
                                   {20, u"2 4 CPU X x+y;z Y Z Процессор"_s}}));

    db.exec(u"update sindex_source_item set SOURCE = SOURCE + 1"_s);
    db.exec(u"delete from sindex_item"_s);
    buildSearchIndex(db, {});
    EXPECT_EQ(items(), gathered);
}

// Many positions, read and written in several batches while their words are made alongside:
// every text is the one the rule gives for its row, and each item's text holds its first
// position's words, its own, its rename's, then its other positions' in row-key order.
TEST_F(IndexBuildTest, ManyPositionsGiveTheTextsOfTheRule) {
    // No "+", ";" or "|": then an item's text is the item rule over all its raw texts.
    const QStringList vocabulary = {u"SATA"_s,  u"sata"_s,    u"Sata"_s,  u"Диск"_s, u"диск"_s,
                                    u"ДИСК"_s,  u"500Gb"_s,   u"500gb"_s, u"HDD"_s,  u"x-y"_s,
                                    u"a.b/c"_s, u"Жёсткий"_s, u"t°C"_s,   u"(1)"_s,  u"Ёж"_s};
    std::mt19937 rng(5);
    const auto text = [&](int words) {
        QStringList picked;
        for (int i = 0; i < words; ++i)
            picked << vocabulary[std::uniform_int_distribution<int>(0, vocabulary.size() - 1)(rng)];
        return picked.join(u' ');
    };
    constexpr int kItems = 700, kPositions = 6000;
    std::map<qint64, QString> itemRaw, renameRaw, positionRaw;
    // By item, positions in row-key order: the first one's raw text, and the others'.
    std::map<qint64, QString> firstPosition, otherPositions;
    db.exec(u"BEGIN"_s);
    test::CatalogBuilder catalog(db);
    catalog.vendor(1, u"Acme"_s).vendor(2, u""_s);
    for (qint64 id = 1; id <= kItems; ++id) {
        const QString pn = u"P%1"_s.arg(id), descr = text(3);
        catalog.item({.id = id, .vendorId = id % 3 == 0 ? 1 : 2, .pn = pn, .descr = descr});
        itemRaw[id] = pn + u' ' + descr + (id % 3 == 0 ? u" Acme"_s : QString());
    }
    for (qint64 id = 5; id <= kItems; id += 50) {
        const QString pn = u"R%1"_s.arg(id), descr = text(2);
        catalog.itemName(id, pn, descr);
        renameRaw[id] = pn + u' ' + descr;
    }
    for (qint64 id = 1; id <= kPositions; ++id) {
        const qint64 itemId = std::uniform_int_distribution<qint64>(1, kItems + 20)(rng);
        const QString pn = text(1), code = u"C%1"_s.arg(id % 97), descr = text(5);
        catalog.position({.id = id,
                          .itemId = itemId,
                          .pn = pn,
                          .descr = descr,
                          .vendCode = code,
                          .vendorId = id % 2 ? 1 : 2});
        positionRaw[id] = pn + u' ' + code + u' ' + descr + (id % 2 ? u" Acme"_s : QString());
        if (firstPosition.count(itemId))
            otherPositions[itemId] += u' ' + positionRaw[id];
        else
            firstPosition[itemId] = positionRaw[id];
    }
    db.exec(u"COMMIT"_s);

    buildSearchIndex(db, {});

    const QCollator collator = indexCollator();
    IndexRows expectedPositions, expectedItems;
    for (const auto &[id, raw] : positionRaw)
        expectedPositions[id] = positionIndexText(raw, collator);
    // The first position, the item's own text, its rename, the other positions.
    for (const auto &[id, first] : firstPosition) {
        if (id > kItems)
            continue; // no catalogue row: no index row
        QString all = first + u' ' + itemRaw[id];
        if (renameRaw.count(id))
            all += u' ' + renameRaw[id];
        all += otherPositions[id];
        expectedItems[id] = itemIndexText(all, collator);
    }
    EXPECT_EQ(positions(), expectedPositions);
    EXPECT_EQ(items(), expectedItems);

    // A few items change (their positions are looked up by item), then most of them (one
    // sorted pass): each time the texts equal those of a build that derives everything.
    for (const char *change : {"update zx_pitem set DESCR = DESCR || ' rev2' where ID % 500 = 7;"
                               "delete from zx_pitem where ID % 700 = 3;"
                               "update zx_pitem set ITEMID = ITEMID + 1 where ID % 900 = 5;"
                               "update zx_item set DESCR = 'Новый' where ID % 150 = 1",
                               "update zx_pitem set VENDCODE = VENDCODE || 'x' where ID % 3 = 0"}) {
        db.exec(QString::fromUtf8(change));
        buildSearchIndex(db, {});
        db.close();
        const QString reference = dir.file(u"reference.dat"_s);
        QFile::remove(reference);
        ASSERT_TRUE(QFile::copy(db.fileName(), reference));
        SqliteConnection full(reference);
        full.open();
        full.exec(u"drop table sindex_source_pitem; drop table sindex_source_item;"
                  u"drop table sindex_source_stamp"_s);
        buildSearchIndex(full, {});
        db.open();
        EXPECT_EQ(positions(), rowsOf(full, u"sindex_pitem"_s)) << change;
        EXPECT_EQ(items(), rowsOf(full, u"sindex_item"_s)) << change;
    }
}
