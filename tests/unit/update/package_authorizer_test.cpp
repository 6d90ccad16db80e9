// Package SQL runs under the authorizer: ordinary catalogue and price writes apply, anything
// that reaches the user's tables, the settings, the schema, other files or the transaction is
// refused when it is prepared, reported as 1051, and the package goes on.

#include "package_test_support.h"

#include "search/index_build.h"
#include "update/package_applier.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::test;

namespace {

class PackageAuthorizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        openWithSchema(db);
        db.exec(u"insert into cfg_list (ID, CFGNAME, CREATIONDATE) values (1, 'Смета', 45000);"
                "insert into cfg_item (ID, PITEMID, PRICE, COUNT, CFGID) values (1, 10, 5, 2, 1);"
                "insert into user_item (ID, PN, DESCR) values (1, 'pn', 'mine');"
                "insert into user_price_info (PRICEID, NOTLOAD) values (3, 1);"
                "insert into zx_report (ID, REPORT) values (1, 'queued');"
                "insert into zx_params (ID, PVAL) values (1501, '1');"
                "insert into sindex_item (docid, content) values (1, 'word');"
                "insert into zx_vendor (ID, NME) values (1, 'Old');"
                "insert into zx_pitem (ID, ZXLISTID, PN) values (1, 3, 'x');");
        // The index build keeps its own record of what each index text was made from.
        buildSearchIndex(db, {});
        m_userTables = userTables();
    }

    // Everything a package must not touch, as one text.
    QString userTables() {
        return rowsOf(db, u"select * from cfg_list"_s) + u'#' +
               rowsOf(db, u"select * from cfg_item"_s) + u'#' +
               rowsOf(db, u"select * from user_item"_s) + u'#' +
               rowsOf(db, u"select * from user_price_info"_s) + u'#' +
               rowsOf(db, u"select * from zx_report"_s) + u'#' +
               rowsOf(db, u"select ID, PVAL from zx_params where ID not in (1102, 1104)"_s) + u'#' +
               rowsOf(db, u"select docid, content from sindex_item"_s) + u'#' +
               rowsOf(db, u"select * from sindex_source_pitem"_s) + u'#' +
               rowsOf(db, u"select * from sindex_source_item"_s) + u'#' +
               rowsOf(db, u"select * from sindex_source_stamp"_s) + u'#' +
               rowsOf(db, u"select type, name, tbl_name, sql from sqlite_master order by name"_s);
    }

    SqliteConnection db;
    QString m_userTables;
};

TEST_F(PackageAuthorizerTest, RefusesWhatPackagesAreNotForAndAppliesTheRest) {
    const QStringList refused = {
        u"ATTACH DATABASE ':memory:' AS other"_s,
        u"DETACH DATABASE main"_s,
        u"DROP TABLE cfg_item"_s,
        u"delete from user_item"_s,
        u"CREATE TRIGGER t AFTER INSERT ON zx_vendor BEGIN DELETE FROM cfg_item; END"_s,
        u"CREATE TEMP TRIGGER t2 AFTER INSERT ON zx_vendor BEGIN SELECT 1; END"_s,
        u"PRAGMA writable_schema = 1"_s,
        u"PRAGMA user_version"_s,
        u"insert into zx_params (ID, PVAL) values (1102, 999)"_s,
        u"COMMIT"_s,
        u"ROLLBACK"_s,
        u"BEGIN"_s,
        u"SAVEPOINT s"_s,
        u"CREATE VIEW v AS SELECT * FROM zx_vendor"_s,
        u"CREATE VIRTUAL TABLE f USING FTS3()"_s,
        u"select load_extension('/tmp/nothing.so')"_s,
        // The one-argument form reads a tokenizer's address; the two-argument form installs
        // whatever address it is given, here the one just read.
        u"select fts3_tokenizer('simple')"_s,
        u"select fts3_tokenizer('mine', fts3_tokenizer('simple'))"_s,
        u"insert into zx_vendor (ID, NME) values (8, hex(FTS3_TOKENIZER('simple')))"_s,
        u"CREATE TABLE zx_new (ID integer)"_s,
        u"CREATE TEMP TABLE t (ID integer)"_s,
        u"ALTER TABLE zx_vendor ADD COLUMN X int"_s,
        u"CREATE INDEX i ON zx_vendor (NME)"_s,
        u"DROP INDEX Index_PID"_s,
        u"update cfg_list set CFGNAME = 'x'"_s,
        u"insert into cfg_item (ID, PITEMID) values (2, 2)"_s,
        u"delete from zx_report"_s,
        u"update user_price_info set NOTLOAD = 0"_s,
        u"delete from sindex_item"_s,
        u"insert into sindex_pitem (content) values ('x')"_s,
        u"delete from sindex_source_pitem"_s,
        u"update sindex_source_item set SOURCE = 0"_s,
        u"insert into sindex_source_pitem (ID, SOURCE, CONTENT) values (5, 1, 1)"_s,
        u"drop table sindex_source_item"_s,
        u"update sindex_source_stamp set STAMP = 0"_s,
        u"insert into zx_vendor (ID, NME) select ID, CFGNAME from cfg_list"_s,
        u"update zx_vendor set NME = (select PVAL from zx_params where ID = 1501)"_s,
        u"select * from sqlite_master"_s,
    };
    QStringList lines = {u"query_types: int,str"_s,
                         u"query_templ: insert into zx_vendor (ID, NME) values (?,?)"_s,
                         u"2,first"_s};
    for (const QString &sql : refused)
        lines.append(u"query_exact: "_s + sql);
    lines += {
        u"3,second"_s,
        // A refused template skips its rows, and the next one works again.
        u"query_templ: insert into user_item (ID, PN) values (?,?)"_s,
        u"9,stolen"_s,
        // Bound arguments make SQLite take the two-argument form even where it is switched
        // off for literal ones: a row would hand it an address of the package's choosing.
        u"query_templ: select fts3_tokenizer(?, ?)"_s,
        u"1,x"_s,
        u"query_templ: replace into zx_vendor (ID, NME) values (?,?)"_s,
        u"1,New"_s,
        // What packages are for: the catalogue and price tables, mn_curse and functions.
        u"query_exact: update zx_pitem set PN = upper(PN) || '-' || (select count(*) from zx_vendor) where ZXLISTID in (select 3)"_s,
        u"query_exact: insert into mn_curse (DTE, USD, EUR) values (45000, 90, 99)"_s,
        u"query_exact: delete from zx_tree"_s,
        u"query_exact: with recursive n(x) as (select 1 union all select x + 1 from n where x < 3) insert into zx_supplier (ID, NME) select x, 's' || x from n"_s,
        u"query_exact: insert into zx_item (ID, PN) values (1, 'x') on conflict (ID) do update set PN = 'y'"_s,
    };
    ReportLog reports;
    applyUpdateAnswer(db, answerBlock(header(u"catalog"_s, 0, 77), packageFile(lines)),
                      reports.fn());

    EXPECT_EQ(userTables(), m_userTables);
    EXPECT_EQ(scalarInt(db, u"select count(*) from sqlite_master where name = 'cfg_item'"_s), 1);
    EXPECT_EQ(rowsOf(db, u"select ID, NME from zx_vendor order by ID"_s),
              u"1|New;2|first;3|second"_s);
    EXPECT_EQ(scalarText(db, u"select PN from zx_pitem where ID = 1"_s), u"X-3"_s);
    EXPECT_EQ(scalarInt(db, u"select count(*) from mn_curse"_s), 1);
    EXPECT_EQ(rowsOf(db, u"select ID, NME from zx_supplier order by ID"_s), u"1|s1;2|s2;3|s3"_s);
    // The client's own statement records the number although packages may not write it.
    EXPECT_EQ(scalarText(db, u"select PVAL from zx_params where ID = 1102"_s), u"77"_s);
    // And marks the recomputation the answer calls for as owed.
    EXPECT_EQ(scalarText(db, u"select PVAL from zx_params where ID = 1104"_s), u"1"_s);

    EXPECT_EQ(scalarText(db, u"select PN from zx_item where ID = 1"_s), u"x"_s);

    // One report per refused statement and one for each refused template. SQLite words a
    // refused read of a column its own way.
    const QStringList errors = reports.errors();
    ASSERT_EQ(errors.size(), refused.size() + 2);
    for (qsizetype i = 0; i < errors.size(); ++i) {
        SCOPED_TRACE(i < refused.size() ? refused[i].toStdString() : "template");
        const bool refusal = errors[i].startsWith(u"1051: not authorized"_s) ||
                             (errors[i].startsWith(u"1051: access to "_s) &&
                              errors[i].contains(u" is prohibited   "_s));
        EXPECT_TRUE(refusal) << errors[i].toStdString();
    }

    // The authorizer is gone and the transaction ended: the user's own statements work.
    EXPECT_FALSE(db.inTransaction());
    EXPECT_NO_THROW(db.exec(u"PRAGMA user_version = 3; CREATE TABLE t (x); DROP TABLE t;"
                            "delete from user_item; BEGIN; COMMIT;"));
}

TEST_F(PackageAuthorizerTest, TheAuthorizerIsRemovedWhenTheAnswerFails) {
    const QByteArray answer = answerBlock(header(u"catalog"_s, 0, 1),
                                          packageFile({u"query_exact: PRAGMA user_version"_s})) +
                              answerBlock(u"catalog,0,2"_s, QByteArray());
    EXPECT_THROW(applyUpdateAnswer(db, answer, {}), PackageError);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_NO_THROW(db.exec(u"PRAGMA user_version = 3; CREATE TABLE t (x); DROP TABLE t;"));
}

} // namespace
