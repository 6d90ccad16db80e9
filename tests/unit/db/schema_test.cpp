/*
 * Tests the database layer on real SQLite files and in-memory databases: the tables and indexes of
 * a new file, column types and keys, full-text search, the SqliteConnection and Statement
 * wrappers, and the optimizing step. Tests on SchemaTest start with a file that already holds the
 * ordinary and the full-text tables, all empty. Those on SqliteConnection open their own
 * databases, because they are about errors, locks and conversions and not about the schema.
 * Failures are expected as DbError, whose code is compared with SQLite's own result codes.
 */
#include "test_support.h"

#include "db/maintenance.h"
#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "search/index_build.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// createSchema and createFullTextTables together give the state a normal start leaves. The folder
// is declared before the connection, so the connection is destroyed first and no longer holds the
// file when the folder goes.
class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.setFileName(dir.file(u"db.dat"_s));
        db.open();
        createSchema(db);
        createFullTextTables(db);
    }
    test::TempFolder dir;
    SqliteConnection db;
};

} // namespace

TEST_F(SchemaTest, NewFileHasEveryTableAndIndexEmpty) {
    const QStringList tables = listTables(db);
    EXPECT_EQ(tables.size(), 19);
    EXPECT_EQ(tables.first(), u"cfg_item"_s);
    EXPECT_TRUE(tables.contains(u"sindex_pitem"_s));
    EXPECT_TRUE(tables.contains(u"sindex_item"_s));
    EXPECT_FALSE(tables.contains(u"sindex_pitem_content"_s)) << "shadow tables are not listed";
    EXPECT_EQ(listIndexes(db),
              (QStringList{u"Index_FPLISTID"_s, u"Index_FPPITEMID"_s, u"Index_ITEMID"_s,
                           u"Index_ITVERID"_s, u"Index_PID"_s, u"Index_PRICEID"_s, u"Index_PVID"_s,
                           u"Index_SUPPLIERID"_s, u"Index_TREEID"_s, u"Index_ZXLISTID"_s,
                           u"Index_itver_PRICEID"_s}));
    for (const auto &[table, count] : tableRowCounts(db))
        EXPECT_EQ(count, 0) << table.toStdString();
}

// Every table a file gains is named by the schema code: the index build adds its own three
// after the full-text tables, and nothing else; a file without them still counts as complete.
TEST_F(SchemaTest, TheIndexBuildAddsOnlyTheTablesTheSchemaNames) {
    // One item gives the index build exactly one source row, which the count of 1 below relies on.
    db.exec(u"insert into zx_vendor (ID, NME) values (1, 'Seagate');"
            "insert into zx_pitem (ID, PN, DESCR, VENDORID) values (5, 'ST1', 'Диск', 1)"_s);
    EXPECT_TRUE(missingSchemaObjects(db).isEmpty());
    // The callback reports progress and is left empty here.
    buildSearchIndex(db, [](qint64, qint64, bool, const QString &) {});
    const QStringList tables = listTables(db);
    ASSERT_EQ(tables.size(), 22);
    // Skips the 17 ordinary tables and leaves five: two full-text tables and the three of the
    // index build. The list is not sorted by name, since sindex_pitem comes before sindex_item.
    EXPECT_EQ(tables.mid(17),
              (QStringList{u"sindex_pitem"_s, u"sindex_item"_s, u"sindex_source_pitem"_s,
                           u"sindex_source_item"_s, u"sindex_source_stamp"_s}));
    EXPECT_EQ(test::queryInt(db.fileName(), u"select count(*) from sindex_source_pitem"_s), 1);
    // Creating them again keeps what they hold.
    createIndexBuildTables(db);
    EXPECT_EQ(test::queryInt(db.fileName(), u"select count(*) from sindex_source_pitem"_s), 1);
    EXPECT_TRUE(missingSchemaObjects(db).isEmpty());
}

TEST_F(SchemaTest, ColumnsHaveTheDeclaredAffinities) {
    // Most values are given in a type other than the column's, so that the conversion shows: the
    // text '12.50' becomes a real, the number 12345 a text and the text '44444444' an integer.
    db.exec(u"insert into zx_pitem (ID, ORPRICE, PN, STOCK, UNIPRICE) "
            "values (1, '12.50', 12345, '44444444', 3)");
    Statement st = db.prepare(u"select typeof(ORPRICE), typeof(PN), typeof(STOCK), "
                              "typeof(UNIPRICE) from zx_pitem");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnText(0), u"real"_s);    // decimal: numeric
    EXPECT_EQ(st.columnText(1), u"text"_s);    // varchar: text
    EXPECT_EQ(st.columnText(2), u"integer"_s); // int(11): integer
    EXPECT_EQ(st.columnText(3), u"integer"_s); // numeric keeps whole numbers integral
}

TEST_F(SchemaTest, KeysRefuseDuplicatesUnlessReplaced) {
    db.exec(u"insert into user_price_info (PRICEID, NOTLOAD) values (7, 0)");
    try {
        db.exec(u"insert into user_price_info (PRICEID, NOTLOAD) values (7, 1)");
        FAIL() << "a second rule for one price list was accepted";
    } catch (const DbError &e) {
        // The primary result code is compared; an extended code naming the kind of constraint
        // would not be equal to it.
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
    }
    db.exec(u"insert into mn_curse (DTE, USD, EUR) values (46370, 31.5, 44.1)");
    EXPECT_THROW(db.exec(u"insert into mn_curse (DTE, USD, EUR) values (46370, 32, 45)"), DbError);
    // Replacing removes the row with the same DTE before it inserts, so the count stays 1 and USD
    // goes from 31.5 to 32.
    db.exec(u"insert or replace into mn_curse (DTE, USD, EUR) values (46370, 32, 45)");
    Statement st = db.prepare(u"select count(*), max(USD) from mn_curse");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 1);
    EXPECT_DOUBLE_EQ(st.columnDouble(1), 32.0);
}

TEST_F(SchemaTest, ItemStockKeepsEightDigits) {
    db.exec(u"insert into zx_item (ID, STOCK) values (1, 12345678)");
    Statement st = db.prepare(u"select STOCK from zx_item where ID = ?");
    // Parameters are numbered from 1 but result columns from 0.
    st.bind(1, 1);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt64(0), 12345678);
}

TEST_F(SchemaTest, FullTextTablesMatchWordsByRowId) {
    // The rowid is the link back from a match to its row, so it must come out as it was put in.
    db.exec(u"insert into sindex_pitem (rowid, content) values (42, 'жесткий диск seagate')");
    Statement st = db.prepare(u"select rowid from sindex_pitem where content match ?");
    st.bind(1, u"seagate"_s);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 42);
}

// The full-text tables fold letter case in every script, not only in ASCII.
TEST_F(SchemaTest, FullTextTablesIgnoreLetterCaseInEveryScript) {
    db.exec(u"insert into sindex_pitem (rowid, content) values (7, ' Жесткий ДИСК ΣΟΦΊΑ Seagate');"
            "insert into sindex_item (rowid, content) values (8, 'Жесткий диск')"_s);
    const struct {
        const char *table;
        QString word;
        const char *rowids;
    } cases[] = {
        {"sindex_pitem", u"жесткий"_s, "7"}, {"sindex_pitem", u"диск"_s, "7"},
        {"sindex_pitem", u"σοφία"_s, "7"},   {"sindex_pitem", u"SEAGATE"_s, "7"},
        {"sindex_item", u"ЖЕСТКИЙ"_s, "8"},
    };
    // The searches go both ways: small letters find capitals, as with диск and ДИСК, and capitals
    // find small ones, as with ЖЕСТКИЙ.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        // A table name cannot be a bound parameter, so it is joined into the text. group_concat
        // returns one row even without a match, holding NULL, so a miss shows up as a wrong text
        // in the comparison and not as a missing row.
        Statement st = db.prepare(u"select group_concat(rowid) from "_s +
                                  QString::fromLatin1(c.table) + u" where content match ?"_s);
        st.bind(1, QStringView(c.word));
        st.step();
        EXPECT_EQ(st.columnText(0), QString::fromLatin1(c.rowids));
    }
}

TEST(SqliteConnection, BindsEveryTypeAndReadsWithSqliteConversions) {
    SqliteConnection db(u":memory:"_s);
    db.open();
    Statement st = db.prepare(u"select ?, ?, ?, ?, ?, '12abc', 'x'"_s);
    // The value 2 to the power 40 does not fit in 32 bits, so it fails if any step narrows it to
    // int. Parameter 5 is column 4, and the two literals follow as columns 5 and 6.
    st.bind(1, 7).bind(2, qint64(1) << 40).bind(3, 2.5).bind(4, u"Привет"_s).bindNull(5);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 7);
    EXPECT_EQ(st.columnInt64(1), qint64(1) << 40);
    EXPECT_DOUBLE_EQ(st.columnDouble(2), 2.5);
    EXPECT_EQ(st.columnText(3), u"Привет"_s);
    EXPECT_TRUE(st.isNull(4));
    EXPECT_EQ(st.columnInt(4), 0);
    EXPECT_EQ(st.columnInt(5), 12) << "the leading integer of a text";
    EXPECT_EQ(st.columnInt(6), 0);
    // A select without a table has exactly one row, so the second step reports the end.
    EXPECT_FALSE(st.step());
    // Reset rewinds the statement but keeps its bound values.
    st.reset();
    EXPECT_TRUE(st.step()) << "a reset statement runs again with its bindings";
}

TEST(SqliteConnection, ErrorsCarryCodeAndMessage) {
    SqliteConnection db(u":memory:"_s);
    EXPECT_THROW(db.exec(u"select 1"), DbError) << "closed connection";
    db.open();
    try {
        // SQLite looks names up while preparing, so the missing table is reported before any step.
        db.prepare(u"select * from no_such_table");
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), SQLITE_ERROR);
        EXPECT_TRUE(e.message().contains(u"no_such_table"_s));
    }
}

// A write that meets another connection's lock is retried a few times, then reported busy.
TEST(SqliteConnection, BusyIsRetriedThenReported) {
    test::TempFolder dir;
    const QString file = dir.file(u"busy.db"_s);
    SqliteConnection a(file), b(file);
    a.open();
    b.open();
    a.exec(u"create table t (x)");
    // The lock is held until the commit further down, so all of b's retries meet it.
    a.exec(u"begin exclusive");
    QElapsedTimer timer;
    timer.start();
    try {
        b.exec(u"insert into t values (1)");
        FAIL() << "write went through an exclusive lock";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), SQLITE_BUSY);
    }
    // Eight pauses come to 80 ms nominally; the limit of 70 leaves room for a coarse clock.
    EXPECT_GE(timer.elapsed(), 70) << "eight pauses of 10 ms before giving up";
    a.exec(u"commit");
    // The same connection and statement succeed once the lock is gone, so a busy error leaves b
    // usable.
    b.exec(u"insert into t values (1)");
    EXPECT_EQ(b.changes(), 1);
}

// A NUL byte ends the text the engine reads; the statements before it still run.
TEST(SqliteConnection, ExecStopsAtANulByte) {
    SqliteConnection db(u":memory:"_s);
    db.open();
    // The length is given because the text would otherwise end at its first NUL, and the second
    // insert would never reach exec. The 72 units are 45 before the NUL, the NUL itself and 26
    // after it.
    db.exec(QString::fromUtf16(
        u"create table t (x); insert into t values (1);\0 insert into t values (2);", 72));
    Statement st = db.prepare(u"select count(*) from t");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 1);
}

// "Оптимизация БД": the free pages left by deleted rows go, the rows that remain stay; with a
// transaction open on the connection it refuses and changes nothing.
TEST_F(SchemaTest, OptimizingDropsFreePagesAndKeepsEveryRow) {
    // 4000 rows with descriptions padded to 500 characters make about 2 MB of data; one
    // transaction keeps the filling fast.
    db.exec(u"BEGIN; insert into zx_vendor (ID, NME) values (1, 'Seagate');"
            u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
            u"insert into zx_pitem (ID, DESCR) select i, printf('%0500d', i) from n; COMMIT;"_s);
    // SQLite does not shrink the file on a delete. The pages of the 3990 removed rows go to its
    // free list.
    db.exec(u"delete from zx_pitem where ID > 10"_s);
    const auto pages = [this](const QString &pragma) {
        Statement st = db.prepare(u"PRAGMA "_s + pragma);
        return st.step() ? st.columnInt64(0) : -1;
    };
    const qint64 before = pages(u"page_count"_s);
    // Without free pages to drop, the checks after optimizing would prove nothing.
    ASSERT_GT(pages(u"freelist_count"_s), 100);

    db.exec(u"BEGIN"_s);
    EXPECT_THROW(optimizeDatabase(db), DbError);
    // Fails if no transaction is open, so it also shows that the refused call did not end the
    // caller's transaction.
    db.exec(u"ROLLBACK"_s);
    EXPECT_EQ(pages(u"page_count"_s), before);

    optimizeDatabase(db);
    EXPECT_EQ(pages(u"freelist_count"_s), 0);
    // Only 10 of 4000 rows are left, so half the old size is a generous limit.
    EXPECT_LT(pages(u"page_count"_s), before / 2);
    EXPECT_EQ(test::queryInt(db.fileName(), u"select count(*) from zx_pitem"_s), 10);
    EXPECT_EQ(test::queryText(db.fileName(), u"select NME from zx_vendor where ID = 1"_s),
              u"Seagate"_s);
}
