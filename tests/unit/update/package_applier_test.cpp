// Applying package files: the kinds of line, the four parameter types and their binding rules,
// the error reports, the encodings, the progress reports and the package numbers.

#include "package_test_support.h"

#include "text/cp1251.h"
#include "update/package_applier.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::test;

namespace {

// Gives each test a connection with the schema, an empty log and the Russian default locale, which
// the expected date texts rely on. Table-driven tests open a connection of their own per case, so
// rows and settings of one case cannot reach the next.
class PackageApplierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the change, so that TearDown can restore the default for later tests in
        // this process.
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        openWithSchema(db);
    }
    void TearDown() override { QLocale::setDefault(m_savedLocale); }

    // Wraps the lines as the file of a single catalog block with package number 1, applies it to
    // the fixture's connection and collects the reports in `log`.
    void applyFile(const QStringList &lines) {
        applyUpdateAnswer(db, answerBlock(header(u"catalog"_s, 0, 1), packageFile(lines)),
                          log.fn());
    }

    SqliteConnection db;
    ReportLog log;
    QLocale m_savedLocale;
};

// The text of an error report: code and message, the row, the template and the types.
QString errorText(const QString &codeAndMessage, const QString &row, const QString &sql,
                  const QString &types) {
    // The gaps of three, six and five blanks are part of the expected text. An empty row or
    // template leaves its gap in place.
    return codeAndMessage + u"   "_s + row + u"      "_s + sql + u"     "_s + types;
}

// A catalog block stores its number under setting 1102, a price block under 50000 plus the price
// list id: list 12 gives 50012. The block's comment leaves out a time of midnight, as the 00:00:00
// case shows.
TEST_F(PackageApplierTest, CatalogAndPriceBlocksRecordTheirPackageNumbers) {
    struct Case {
        QString header;
        // 0 marks a case in which no setting may change and no comment is expected.
        int settingId;
        QString number;
        QString comment;
    } cases[] = {
        {header(u"catalog"_s, 0, 25), 1102, u"25"_s,
         u"Установка общих данных от 05.03.2024 14:07:09"_s},
        {header(u"price"_s, 12, 31, u"2024-03-05 14:07:09"_s, u"Прайс Альфа"_s), 50012, u"31"_s,
         u"Установка прайса Прайс Альфа от 05.03.2024 14:07:09"_s},
        {header(u"price"_s, 7, 3, u"2024-03-05 00:00:00"_s, u"Бета, склад"_s), 50007, u"3"_s,
         u"Установка прайса Бета, склад от 05.03.2024"_s},
        // Other kinds are applied but record nothing.
        {header(u"extra"_s, 5, 9), 0, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        SqliteConnection fresh;
        openWithSchema(fresh);
        // With these rows present, the catalog case and price list 12 have to replace an older
        // number, while price list 7 has none yet and needs a new row.
        fresh.exec(u"insert into zx_params (ID, PVAL) values (1102, '4'), (50012, '30')");
        // The price lists of the cases are ones the request names.
        fresh.exec(u"insert into zx_prices (ID, NME) values (7, 'b'), (12, 'a')");
        ReportLog reports;
        // The same file goes into each case, so the vendor row proves that the content was applied
        // even where no number is recorded.
        const QByteArray file = packageFile({
            u"query_types: int,str"_s,
            u"query_templ: insert into zx_vendor (ID, NME) values (?,?)"_s,
            u"7,\"ACME Corp\""_s,
        });
        applyUpdateAnswer(fresh, answerBlock(c.header, file), reports.fn());

        EXPECT_EQ(scalarText(fresh, u"select NME from zx_vendor where ID = 7"_s), u"ACME Corp"_s);
        if (c.settingId != 0) {
            EXPECT_EQ(scalarText(fresh, u"select PVAL from zx_params where ID = "_s +
                                            QString::number(c.settingId)),
                      c.number);
            EXPECT_EQ(reports.comments(), QStringList{c.comment});
        } else {
            // The stored numbers 4 and 30 must survive a block of another kind.
            EXPECT_EQ(rowsOf(fresh, u"select ID, PVAL from zx_params order by ID"_s),
                      u"1102|4;1104|1;50012|30"_s);
            EXPECT_TRUE(reports.comments().isEmpty());
        }
        EXPECT_TRUE(reports.errors().isEmpty());
        // No transaction may stay open after the call, or later work on the connection would land
        // inside it.
        EXPECT_FALSE(fresh.inTransaction());
    }
}

TEST_F(PackageApplierTest, BlocksApplyInOrderAndEachRecordsItsNumber) {
    // The second block updates the row that the first one inserts, so the name "b" comes out only
    // if they run in this order. The bytes after the last block must cause neither an error nor a
    // third comment.
    const QByteArray answer =
        answerBlock(
            header(u"catalog"_s, 0, 40),
            packageFile({u"query_exact: insert into zx_vendor (ID, NME) values (1, 'a')"_s})) +
        answerBlock(
            header(u"price"_s, 3, 8, u"2024-03-06 10:00:00"_s, u"P3"_s),
            packageFile({u"query_exact: update zx_vendor set NME = 'b' where ID = 1"_s,
                         u"query_exact: insert into zx_prices (ID, NME) values (3, 'P3')"_s})) +
        "trailing bytes without a further block";
    applyUpdateAnswer(db, answer, log.fn());
    EXPECT_EQ(scalarText(db, u"select NME from zx_vendor where ID = 1"_s), u"b"_s);
    // Each block leaves its own number: 40 for the catalog and 8 for price list 3, under 50003.
    EXPECT_EQ(rowsOf(db, u"select ID, PVAL from zx_params order by ID"_s),
              u"1102|40;1104|1;50003|8"_s);
    EXPECT_EQ(log.comments(), (QStringList{u"Установка общих данных от 05.03.2024 14:07:09"_s,
                                           u"Установка прайса P3 от 06.03.2024 10:00:00"_s}));
}

TEST_F(PackageApplierTest, ReportsEveryLineAsProgressAfterTheBlockComment) {
    applyFile({u"query_types: int,str"_s,
               u"query_templ: insert into zx_vendor (ID, NME) values (?,?)"_s, u"1,a"_s});
    const auto &r = log.all();
    // One report for the block's comment and one for each of the three lines.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].comment, u"Установка общих данных от 05.03.2024 14:07:09"_s);
    EXPECT_EQ(r[0].done, 0);
    EXPECT_EQ(r[0].total, 1);
    EXPECT_FALSE(r[0].replace);
    // `done` counts the lines before the current one, so the three reports read 0, 1 and 2 of 3,
    // and the last does not reach the total. The index is shifted by one to pass over the block
    // comment.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[size_t(i) + 1].done, i);
        EXPECT_EQ(r[size_t(i) + 1].total, 3);
        EXPECT_FALSE(r[size_t(i) + 1].replace);
        EXPECT_TRUE(r[size_t(i) + 1].comment.isEmpty());
    }
}

// Each case is a whole package file with the rows it must leave and the errors it must report.
// Types, template and bound values are state that runs from line to line, so the order of lines
// within a case matters.
TEST_F(PackageApplierTest, LinesAndBindings) {
    const QString vendorTemplate = u"query_templ: insert into zx_vendor (ID, NME) values (?,?)"_s;
    // The template without its prefix, as error reports quote it. It has to stay in step with
    // vendorTemplate.
    const QString vendorSql = u"insert into zx_vendor (ID, NME) values (?,?)"_s;
    // quote() shows the stored type: NULL, '' and 0 come out differently, where a plain read as
    // text would blur them.
    const QString vendors = u"select ID, quote(NME) from zx_vendor order by ID"_s;
    struct Case {
        const char *name;
        // A types line holds until the next one, and so does a template. In the case with Alpha,
        // the later "query_types: int" stops binding the second parameter, which then keeps Alpha
        // for row 2. The new template starts with fresh parameters, so Gamma's row gets NULL.
        QStringList lines;
        QString query;
        // Columns are joined by "|" and rows by ";". In the date case row 2 shows 45293.5, noon of
        // 2 January 2024, because 30 February could not be bound and the value of row 1 stayed in
        // the statement.
        QString rows;
        // Code 1054 reports a value that could not be bound, and the row still runs; code 1051
        // reports a statement that failed. The report quotes the row and template in force at that
        // moment: a failing query_exact names the data row before it, and a first template that
        // fails leaves both empty. A repeated primary key gives no report.
        QStringList errors;
    } cases[] = {
        {"short row binds 0, empty text and 0; a missing date is reported",
         {u"query_types: int,int,str,flt,dte"_s,
          u"query_templ: insert into zx_pitem (ID, ITEMID, PN, ORPRICE, UNIPRICE) "
          "values (?,?,?,?,?)"_s,
          u"5"_s},
         u"select ID, quote(ITEMID), quote(PN), quote(ORPRICE), quote(UNIPRICE) from zx_pitem"_s,
         u"5|0|''|0|NULL"_s,
         {errorText(
             u"1054: '' is not a valid date and time"_s, u"5"_s,
             u"insert into zx_pitem (ID, ITEMID, PN, ORPRICE, UNIPRICE) values (?,?,?,?,?)"_s,
             u"int,int,str,flt,dte"_s)}},
        {"a value that cannot be bound keeps the previous row's value",
         {u"query_types: int,dte"_s,
          u"query_templ: insert into zx_list (ID, PRICEDTE) values (?,?)"_s,
          u"1,\"2024-01-02 12:00:00\""_s, u"2,\"2024-02-30 12:00:00\""_s,
          u"3,\"2024-01-03 00:00:00\""_s},
         u"select ID, quote(PRICEDTE) from zx_list order by ID"_s,
         u"1|45293.5;2|45293.5;3|45294.0"_s,
         {errorText(u"1054: '2024-02-30 12:00:00' is not a valid date and time"_s,
                    u"2,\"2024-02-30 12:00:00\""_s,
                    u"insert into zx_list (ID, PRICEDTE) values (?,?)"_s, u"int,dte"_s)}},
        {"parameters beyond the types keep their value; a new template starts with NULLs",
         {u"query_types: int,str"_s, vendorTemplate, u"1,Alpha"_s, u"query_types: int"_s,
          u"2,Beta"_s, u"query_templ: insert into zx_supplier (ID, NME) values (?,?)"_s,
          u"3,Gamma"_s},
         u"select 'v', ID, quote(NME) from zx_vendor union all "
         "select 's', ID, quote(NME) from zx_supplier"_s,
         u"v|1|'Alpha';v|2|'Alpha';s|3|NULL"_s,
         {}},
        {"flt takes both decimal marks and drops a leading quote; other text binds 0",
         {u"query_types: int,flt"_s,
          u"query_templ: insert into zx_list (ID, PRICEDTE) values (?,?)"_s, u"1,\"1,5\""_s,
          u"2,1.5"_s, u"3,\"\"\"2,25\""_s, u"4,abc"_s, u"5,"_s},
         u"select ID, quote(PRICEDTE) from zx_list order by ID"_s,
         u"1|1.5;2|1.5;3|2.25;4|0.0;5|0.0"_s,
         {}},
        {"int binds 0 for what is not a 32-bit integer",
         {u"query_types: int,int"_s, u"query_templ: insert into zx_tree (ID, PID) values (?,?)"_s,
          u"1,-7"_s, u"2,12abc"_s, u"3,99999999999"_s, u"4,+8"_s, u"5,\"\""_s, u"6,2.5"_s},
         u"select ID, quote(PID) from zx_tree order by ID"_s,
         u"1|-7;2|0;3|0;4|8;5|0;6|0"_s,
         {}},
        {"an unknown type name binds nothing",
         {u"query_types: int,bool,str"_s,
          u"query_templ: insert into zx_tree (ID, PID, NME) values (?,?,?)"_s, u"1,5,A"_s},
         u"select ID, quote(PID), NME from zx_tree"_s,
         u"1|NULL|A"_s,
         {}},
        {"mhn_curse in any letter case means mn_curse",
         {u"query_types: int,flt,flt"_s,
          u"query_templ: insert into MHN_CURSE (DTE, USD, EUR) values (?,?,?)"_s,
          u"45000,92.5,99.25"_s,
          u"query_templ: insert into Mhn_Curse (DTE, USD, EUR) values (?,?,?)"_s,
          u"45001,93,100"_s},
         u"select DTE, USD, EUR from mn_curse order by DTE"_s,
         u"45000|92.5|99.25;45001|93|100"_s,
         {}},
        {"comments, blank lines and query_endof do nothing",
         {u"query_types: int,str"_s, vendorTemplate, u"1,a"_s, u"query_endof"_s, u"#### 9,ghost"_s,
          u"   \t "_s, u""_s, u"2,b"_s},
         vendors,
         u"1|'a';2|'b'"_s,
         {}},
        {"query_exact after a blank is a data row",
         {u"query_types: int,str"_s, vendorTemplate,
          u" query_exact: insert into zx_vendor (ID, NME) values (5, 'x')"_s},
         vendors,
         u"0|'insert'"_s,
         {}},
        {"a row before any template runs the placeholder and changes nothing",
         {u"query_types: int,str,flt"_s, u"1,x,2.5"_s, u"2"_s},
         u"select (select count(*) from zx_vendor) + (select count(*) from zx_tree) + "
         "(select count(*) from zx_pitem) + (select count(*) from zx_list)"_s,
         u"0"_s,
         {}},
        {"a primary-key violation is skipped silently",
         {u"query_types: int,str"_s, vendorTemplate, u"1,A"_s, u"2,B"_s, u"1,Again"_s, u"3,C"_s},
         vendors,
         u"1|'A';2|'B';3|'C'"_s,
         {}},
        {"a type list longer than the template reports each extra position",
         {u"query_types: int,str,int"_s, vendorTemplate, u"1,A,9"_s, u"2,B"_s},
         vendors,
         u"1|'A';2|'B'"_s,
         {errorText(u"1054: column index out of range"_s, u"1,A,9"_s, vendorSql, u"int,str,int"_s),
          errorText(u"1054: column index out of range"_s, u"2,B"_s, vendorSql, u"int,str,int"_s)}},
        {"query_exact runs at once; a failing one is reported and the file goes on",
         {u"query_types: int,str"_s, vendorTemplate, u"1,\"A b\""_s,
          u"query_exact: insert into zx_nothing values (1)"_s,
          u"query_exact: insert into zx_vendor (ID, NME) values (4, 'Four')"_s},
         vendors,
         u"1|'A b';4|'Four'"_s,
         {errorText(u"1051: no such table: zx_nothing"_s, u"1,\"A b\""_s, vendorSql,
                    u"int,str"_s)}},
        {"a statement ends at a NUL character",
         {u"query_exact: insert into zx_vendor (ID, NME) values (8, 'n')"_s + QChar(0) +
          u" garbage"_s},
         vendors,
         u"8|'n'"_s,
         {}},
        {"rows after a template that fails are skipped up to the next template",
         {u"query_types: int,str"_s, u"query_templ: insert into zx_nothing values (?,?)"_s,
          u"1,lost"_s, vendorTemplate, u"2,kept"_s},
         vendors,
         u"2|'kept'"_s,
         {errorText(u"1051: no such table: zx_nothing"_s, QString(), QString(), u"int,str"_s)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SqliteConnection fresh;
        openWithSchema(fresh);
        ReportLog reports;
        applyUpdateAnswer(fresh, answerBlock(header(u"catalog"_s, 0, 1), packageFile(c.lines)),
                          reports.fn());
        EXPECT_EQ(rowsOf(fresh, c.query), c.rows);
        // The whole list is compared, so an unexpected report fails the case just as a missing one
        // does, and the order counts.
        EXPECT_EQ(reports.errors(), c.errors);
        for (const Report &r : reports.all()) {
            // Reports with the replace flag carry a fixed 1 of 1 and not a line position. A case
            // without such reports skips this check.
            if (r.replace) {
                EXPECT_EQ(r.done, 1);
                EXPECT_EQ(r.total, 1);
            }
        }
    }
}

// The same three lines are sent in several encodings and with different line ends. A byte order
// mark selects UTF-8 or UTF-16; without one the bytes are read as Windows-1251.
TEST_F(PackageApplierTest, EncodingsAndLineEnds) {
    // The name uses Cyrillic letters and the number sign, which Windows-1251 also has, so all the
    // encodings can carry it.
    const QString name = u"Поставщик №1"_s;
    const QString text = u"query_types: int,str\nquery_templ: insert into zx_vendor (ID, NME) "
                         "values (?,?)\n1,\""_s +
                         name + u"\"\n"_s;
    // Writes the byte order mark and then each unit as two bytes: U+041F becomes 04 1F in
    // big-endian order and 1F 04 in little-endian order.
    auto utf16 = [](const QString &s, bool bigEndian) {
        QByteArray out = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        for (QChar c : s) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xff);
            out += bigEndian ? hi : lo;
            out += bigEndian ? lo : hi;
        }
        return out;
    };
    QString crlf = text;
    crlf.replace(u"\n"_s, u"\r\n"_s);
    QString cr = text;
    cr.replace(u'\n', u'\r');
    struct Case {
        const char *name;
        QByteArray bytes;
        // Differs from the name in one case: UTF-8 without a mark, where each byte is read as a
        // character of its own.
        QString expected;
    } cases[] = {
        {"Windows-1251 without a mark", toCp1251(text), name},
        {"UTF-8 mark", "\xEF\xBB\xBF" + text.toUtf8(), name},
        {"UTF-8 without a mark is read as Windows-1251", text.toUtf8(), fromCp1251(name.toUtf8())},
        {"UTF-16 LE mark, CR LF", utf16(crlf, false), name},
        {"UTF-16 BE mark, CR", utf16(cr, true), name},
        {"Windows-1251, CR LF", toCp1251(crlf), name},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SqliteConnection fresh;
        openWithSchema(fresh);
        ReportLog reports;
        applyUpdateAnswer(fresh, answerBlock(header(u"catalog"_s, 0, 1), c.bytes), reports.fn());
        EXPECT_EQ(scalarText(fresh, u"select NME from zx_vendor where ID = 1"_s), c.expected);
        EXPECT_TRUE(reports.errors().isEmpty());
        // Three lines, whatever ends them.
        EXPECT_GE(reports.all().size(), 2u);
        // back() must not be called on an empty list; the check above records a failure but lets
        // the test go on.
        if (!reports.all().empty()) {
            // CR LF has to count as one line end, and the line end that closes the text must not
            // add a fourth line.
            EXPECT_EQ(reports.all().back().total, 3);
        }
    }
}

TEST_F(PackageApplierTest, CrLfSplitAcrossInflatedChunksEndsOneLine) {
    // A first line of 1023 characters puts its CR last in the first 1024-byte chunk of
    // inflated data and its LF first in the next one.
    QByteArray file = "####" + QByteArray(1019, 'x') + "\r\n";
    // The first line begins with #### and is therefore a comment: it fills the chunk without
    // touching the database.
    file += "query_types: int,str\r\nquery_templ: insert into zx_vendor (ID, NME) values (?,?)\r\n";
    // The rows carry on well past the first chunk, so a line lost or doubled at a later chunk
    // border would show in the counts too.
    for (int i = 1; i <= 300; ++i)
        file += QByteArray::number(i) + ",v" + QByteArray::number(i) + "\r\n";
    applyUpdateAnswer(db, answerBlock(header(u"catalog"_s, 0, 1), file), log.fn());
    EXPECT_EQ(scalarInt(db, u"select count(*) from zx_vendor"_s), 300);
    // One comment, two query lines and 300 rows make 303. Had the split CR LF ended two lines, an
    // extra blank line would make it 304, while the row count above would stay the same.
    EXPECT_EQ(log.all().back().total, 303);
    EXPECT_EQ(log.all().back().done, 302);
}

TEST_F(PackageApplierTest, EmptyAnswerAndEmptyFileChangeNothingButNumbers) {
    // An answer without blocks is valid input and gives no report at all, not even a comment.
    applyUpdateAnswer(db, QByteArrayView(), log.fn());
    EXPECT_TRUE(log.all().empty());
    // A block whose file has no lines still counts as applied, so its number 6 is stored.
    applyUpdateAnswer(db, answerBlock(header(u"catalog"_s, 0, 6), QByteArray()), log.fn());
    EXPECT_EQ(scalarText(db, u"select PVAL from zx_params where ID = 1102"_s), u"6"_s);
    EXPECT_FALSE(db.inTransaction());
}

// 45356 is 5 March 2024, and the fraction .5 adds noon. A whole number is shown as the date alone.
TEST(PackageDateText, LeavesOutMidnight) {
    // This test does not use the fixture, so it saves and restores the default locale itself.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(packageDateText(45356.5), u"05.03.2024 12:00:00"_s);
    EXPECT_EQ(packageDateText(45356.0), u"05.03.2024"_s);
    QLocale::setDefault(saved);
}

} // namespace
