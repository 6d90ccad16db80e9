// The search result as UTF-8 records: its comma list and cells must be exactly what the
// row-by-row QString writer made (QString::fromUtf8 of every text, QString::number of every
// integer, resultReal of every real, writeCommaList over writeCommaList), for any bytes the
// database may hold and in any locale.

#include "test_support.h"

#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "search/result_real.h"
#include "search/search_query.h"
#include "search_worker_support.h"
#include "text/comma_list.h"

#include <QByteArray>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ios>
#include <limits>
#include <random>
#include <variant>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Sets the default locale for one test and puts the C locale back afterwards.
class LocaleGuard {
public:
    // Only QLocale objects default-constructed after this call see the new default, so a test
    // declares its guard before it creates a ResultRealFormat or a result.
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    // Goes back to the C locale, not to the one that was set before, so guards must not be nested:
    // the end of an inner one would leave the outer scope in the C locale.
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

// A cell as the search meets it: a NULL text, text bytes, an integer or a real.
struct Null {};
using Cell = std::variant<Null, QByteArray, qint64, double>;

// What the row-by-row writer made of a cell.
QString reference(const Cell &c) {
    // The explicit size keeps bytes after an embedded NUL. The conversion puts U+FFFD in place of
    // malformed sequences and drops a leading byte order mark, and the result must do the same.
    if (const auto *t = std::get_if<QByteArray>(&c))
        return QString::fromUtf8(t->constData(), t->size());
    if (const auto *i = std::get_if<qint64>(&c))
        return QString::number(*i);
    if (const auto *d = std::get_if<double>(&c))
        return resultReal(*d);
    // A null QString equals an empty one, so in these comparisons a NULL cell and an empty text
    // are the same.
    return QString();
}

// Cells go in row after row with no call to end a row; the result finds the row ends from the
// column count. A short group at the end of the cells therefore stays an incomplete row.
SearchResult build(int columns, const std::vector<Cell> &cells) {
    // Created here, within the caller's locale guard, and shared by all the reals of the result.
    const ResultRealFormat real;
    SearchResult r(columns);
    for (const Cell &c : cells) {
        if (const auto *t = std::get_if<QByteArray>(&c))
            r.appendText(t->constData(), t->size());
        else if (const auto *i = std::get_if<qint64>(&c))
            r.appendInteger(*i);
        else if (const auto *d = std::get_if<double>(&c))
            r.appendReal(*d, real);
        else
            r.appendText(nullptr, 0);
    }
    return r;
}

// Cuts the flat cells into rows and drops an incomplete last one, as the result must. With 5 cells
// and 3 columns, i = 0 passes (3 <= 5) and i = 3 fails (6 <= 5), which leaves one row.
std::vector<QStringList> referenceRows(int columns, const std::vector<Cell> &cells) {
    std::vector<QStringList> rows;
    for (std::size_t i = 0; i + std::size_t(columns) <= cells.size(); i += std::size_t(columns)) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row.append(reference(cells[i + std::size_t(c)]));
        rows.push_back(row);
    }
    return rows;
}

// Each row is written as a comma list and that whole text becomes one item of the outer list, so
// quotes made for a cell are themselves subject to the quoting of the outer list.
QString referenceCommaList(const std::vector<QStringList> &rows) {
    QStringList list;
    for (const QStringList &row : rows)
        list.append(writeCommaList(row));
    return writeCommaList(list);
}

// Every reading of a result against the reference rows.
void expectSame(const SearchResult &r, const std::vector<QStringList> &rows) {
    EXPECT_EQ(r.size(), qsizetype(rows.size()));
    // A wrong row count is reported above without ending the function, so the loop is limited to
    // the rows both sides have and cannot read past either.
    const std::size_t common = std::min(std::size_t(r.size()), rows.size());
    for (std::size_t i = 0; i < common; ++i) {
        const SearchRow row = r.row(qsizetype(i));
        EXPECT_EQ(QStringList(row.begin(), row.end()), rows[i]) << "row " << i;
        // The column limit is the smaller of the two counts for the same reason. The cells are
        // read twice, through the row's iterators and by index, as these are separate ways into
        // the result.
        for (int c = 0; c < std::min(r.columnCount(), int(rows[i].size())); ++c)
            EXPECT_EQ(r.cell(qsizetype(i), c), rows[i][c]) << "row " << i << " cell " << c;
    }
    EXPECT_EQ(r.commaList(), referenceCommaList(rows));
}

// Without a length the text ends at its first NUL. A text that holds a NUL has to give its length,
// as "nul\0inside" does with 10.
QByteArray bytes(const char *s, qsizetype n = -1) {
    return n < 0 ? QByteArray(s) : QByteArray(s, n);
}

} // namespace

// ---- reals -------------------------------------------------------------------------------

class ResultRealTest : public ::testing::TestWithParam<const char *> {};

TEST_P(ResultRealTest, SameTextAsQLocale) {
    const LocaleGuard guard{QLocale(QString::fromLatin1(GetParam()))};
    const ResultRealFormat format;
    // Locales with ASCII digits take the fast writer; the test is pointless unless it does.
    EXPECT_EQ(format.isFast(), std::strcmp(GetParam(), "ar_EG") != 0);

    // Grouping is switched off because the result's reals carry no thousands separators; with it,
    // 40644.5 could read 40,644.5.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // An ASSERT in a lambda leaves only the lambda, so the caller has to look for the failure
    // itself. Appending after "x" shows that append adds to the text it is given and does not
    // replace it.
    auto check = [&](double v) {
        const QString expected = locale.toString(v, 'g', 15);
        ASSERT_EQ(resultReal(v), expected);
        std::string text = "x";
        format.append(text, v);
        ASSERT_EQ(QString::fromStdString(text), u"x"_s + expected) << std::hexfloat << v;
        ASSERT_EQ(format.toString(v), expected) << std::hexfloat << v;
    };
    // The values sit where the 'g' format with 15 digits changes form: 1e14 stays in plain digits
    // and 1e15 takes an exponent, as 0.0001 stays plain and 0.00001 does not. Others are exact
    // ties: 2 to the power -22 is 2.384185791015625e-07, which has 16 digits and ends in 5.
    const double cases[] = {
        0.0,
        -0.0,
        1,
        -1.5,
        99.5,
        40644.5,
        171.44792523899514,
        40645.404861111114,
        0.1,
        1.0 / 3,
        -2.0 / 3,
        0.3 + 0.0000000000000001,
        1234.5,
        5481.71,
        1e14,
        99999999999999.99,
        999999999999999.9, // rounds up to 1e+15
        999999999999999.4, // stays below
        1e15,
        1.5e15,
        1e20,
        1e300,
        0.0001,
        0.00001,
        0.000099999999999999999,
        1e-5,
        9.5e-6,
        1e-300,
        123456789012345.5,  // an exact tie at the 16th digit: rounded away from zero
        -123456789012344.5, // and for a negative value
        33110032036284.25,
        std::ldexp(1.0, -22),
        1234567890123445.0,
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        -1.6414512359191209e-310,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()};
    for (double v : cases)
        check(v);

    // Prices, dates and rates of every size, values near ties, and random bit patterns.
    std::mt19937_64 random(20110411);
    // The seed is fixed, so each run tests the same values and a failure can be repeated.
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = random();
        double v;
        // Copying the bits rather than converting the number reaches the whole range of a double,
        // with NaNs, infinities and denormals among the possible values.
        std::memcpy(&v, &bits, sizeof v);
        check(v);
        check(double(random() % 100000000) / 100.0);
        check(double(random() % 1000000) * 0.0137 / 3.0);
        // An integer below 2^53 is exact in a double, and scaling by a power of two keeps it
        // exact, so long binary fractions come out with no rounding before the check.
        check(std::ldexp(double(random() % (std::uint64_t(1) << 53)), -int(random() % 80)));
        // Dividing by 1, 2, 4 or 8 gives large numbers that may end in .5, .25 or .125, where a
        // tie at the 16th digit is likely.
        check(double(random() % 10000000000000000ULL) / double(1 << (random() % 4)));
        // Stops at the first bad value; otherwise the loop would go on and report up to 100000
        // failures.
        if (HasFatalFailure())
            return;
    }
}

// The first four locales must take the fast writer and ar_EG must not, so both paths are compared
// with QLocale.
INSTANTIATE_TEST_SUITE_P(Locales, ResultRealTest,
                         ::testing::Values("C", "en_US", "ru_RU", "de_DE", "ar_EG"));

// ---- records and the comma list ------------------------------------------------------------

TEST(SearchResult, CommaListAndCellsAsTheRowByRowWriterMadeThem) {
    // Russian writes a decimal comma, so 99.5 becomes 99,5 and the reals also bring commas into
    // the list.
    const LocaleGuard guard{QLocale(QLocale::Russian, QLocale::Russia)};
    const Cell awkward[] = {
        bytes("plain"),
        bytes(""),
        Null{},
        bytes("a,b"),
        bytes("say \"hi\""),
        bytes("\"\""),
        bytes(" lead and trail "),
        bytes("tab\there"),
        bytes("\x01"),
        bytes("nul\0inside", 10),
        bytes("Жесткий диск 500Gb, \"черный\""),
        bytes("\xF0\x9F\x96\xA5 4-byte"),
        bytes("\xEF\xBB\xBF"
              "bom"),
        bytes("\xEF\xBB\xBF\xEF\xBB\xBF"
              "two marks"),
        bytes("mid\xEF\xBB\xBF"
              "mark"),
        bytes("\xD0"),             // cut short at the end
        bytes("\xE2\x82,x"),       // cut short before a comma
        bytes("\xC0\xAF"),         // overlong
        bytes("\xED\xA0\x80"),     // surrogate
        bytes("\xF4\x90\x80\x80"), // above U+10FFFF
        bytes("\xFF\xFE"),
        bytes("\x80lone"),
        qint64(0),
        qint64(-42),
        qint64(22000000),
        std::numeric_limits<qint64>::min(),
        0.0,
        -1.5,
        99.5,
        171.44792523899514,
        1e-7,
        123456789012345.5,
        std::numeric_limits<double>::quiet_NaN(),
    };
    constexpr int n = int(std::size(awkward));
    // Every awkward cell in every place of rows of 1, 2, 7 and 13 cells, and the one-cell
    // rows that need the comma list's special forms.
    for (int columns : {1, 2, 7, 13}) {
        std::vector<Cell> cells;
        // With 33 awkward cells, a step of 7 shares no factor with n, so each run of n indexes
        // takes every cell once. Adding i / n starts the next run one cell further: i = 0 takes
        // cell 0, i = 1 takes cell 7 and i = 33 takes cell 1. Keep n free of the factor 7 when
        // adding cells.
        for (int i = 0; i < n * columns; ++i)
            cells.push_back(awkward[(i * 7 + i / n) % n]);
        SCOPED_TRACE(columns);
        expectSame(build(columns, cells), referenceRows(columns, cells));
    }
    const std::vector<std::vector<Cell>> special = {
        {bytes("")}, {Null{}}, {bytes("\"")}, {bytes("")}, {Null{}, bytes("")}, {bytes("x")}};
    // With one column each cell is a whole row, so {Null{}, bytes("")} is two rows of one empty
    // cell each.
    for (const auto &cells : special)
        expectSame(build(1, cells), referenceRows(1, cells));
    expectSame(build(13, {}), {});
    // Checked against a literal empty string as well, so that this case does not rest on what
    // writeCommaList makes of an empty list.
    EXPECT_EQ(build(13, {}).commaList(), QString());
}

TEST(SearchResult, LazyCellsReadWithoutConversionAndPartialRowsDoNotCount) {
    const LocaleGuard guard{QLocale::c()};
    const std::vector<Cell> cells = {qint64(7), bytes("Плата"), 99.5, qint64(8), bytes("x")};
    // Five cells in three columns make one full row and two cells left over.
    SearchResult r = build(3, cells);
    EXPECT_EQ(r.size(), 1) << "the second row is not complete";
    EXPECT_EQ(r.columnCount(), 3);
    EXPECT_EQ(r.cellUtf8(0, 1), QByteArrayView("Плата"));
    // The real is already held as text, written when it was appended, with the decimal point of
    // the C locale.
    EXPECT_EQ(r.cellUtf8(0, 2), QByteArrayView("99.5"));
    EXPECT_EQ(r.cell(0, 1), u"Плата"_s);
    // The bytes stored for a malformed text are those of its conversion.
    SearchResult fixed = build(1, {bytes("\xD0"
                                         "a")});
    // The lone lead byte D0 becomes EF BF BD, the UTF-8 form of U+FFFD, and the letter after it
    // survives. The literals are split because an "a" directly after the escape would be read as
    // one more hex digit.
    EXPECT_EQ(fixed.cellUtf8(0, 0), QByteArrayView("\xEF\xBF\xBD"
                                                   "a"));
}

TEST(SearchResult, ManyRowsHugeCellsMovesAndReusedMemory) {
    // More rows than one index block holds and more bytes than many blocks, then cells far
    // larger than a block, in a fresh result that takes the blocks the first one gave back.
    auto cellsOf = [](int rows, const QByteArray &filler) {
        std::vector<Cell> cells;
        for (int i = 0; i < rows; ++i) {
            cells.push_back(qint64(i));
            // The row number at the end makes each text different, so a cell read from the wrong
            // row shows up.
            cells.push_back(filler + QByteArray::number(i));
        }
        return cells;
    };
    {
        // The braces end this result's life before the next one is built; without them its memory
        // could not have been given back for reuse.
        const auto cells = cellsOf(140000, QByteArray(20, 'a'));
        const SearchResult r = build(2, cells);
        ASSERT_EQ(r.size(), 140000);
        // The first and last rows, and the two neighbours on either side of 2^17 = 131072.
        for (qsizetype i :
             {qsizetype(0), qsizetype(131071), qsizetype(131072), qsizetype(139999)}) {
            EXPECT_EQ(r.cell(i, 0), QString::number(i));
            EXPECT_EQ(r.cell(i, 1), QString(20, u'a') + QString::number(i));
        }
    }
    {
        // Rows of a few hundred kilobytes in cells of varied size: many rows reach past the
        // end of their block part-way and must move before the cell that does not fit.
        std::vector<Cell> cells;
        for (int i = 0; i < 40; ++i) {
            // Sizes run from 60000 to 199999 bytes: i = 4 gives 151724 % 140000 = 11724, so 71724
            // bytes. The changing letter shows bytes that end up in the wrong cell after a move.
            cells.push_back(QByteArray(60000 + (i * 37931) % 140000, char('A' + i % 26)));
            cells.push_back(QByteArray(60000 + (i * 51487) % 140000, char('a' + i % 26)));
        }
        expectSame(build(2, cells), referenceRows(2, cells));
    }
    const QByteArray huge(3 << 20, 'z');
    std::vector<Cell> cells = cellsOf(3, QByteArray(10, 'b'));
    cells.insert(cells.begin() + 3, huge); // row 1 holds 3 MiB
    // The pair of insertions keeps the cells even in number. The rows become (0, b…0), (1, huge),
    // (-1, b…1) and (2, b…2), so small rows stand on both sides of the huge one.
    cells.insert(cells.begin() + 4, qint64(-1));
    SearchResult r = build(2, cells);
    const auto rows = referenceRows(2, cells);
    expectSame(r, rows);

    SearchResult moved(std::move(r));
    // A result that was moved from must still be readable, and must read as empty.
    EXPECT_EQ(r.size(), 0);
    EXPECT_EQ(r.commaList(), QString());
    EXPECT_EQ(moved.cell(1, 1).size(), huge.size());
    SearchResult other = build(2, cellsOf(1, "c"));
    // The target already holds a row, which must be gone afterwards. The reference rows were made
    // before the moves and do not depend on either result.
    other = std::move(moved);
    expectSame(other, rows);
}

// ---- through the database ----------------------------------------------------------------

namespace {

// Positions and items with every kind of awkward value the files may hold, and the row-by-row
// reference: the old reading of each found row through QString conversions.
class SearchResultDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.file(u"db.dat"_s);
        SqliteConnection db(file);
        db.open();
        createSchema(db);
        createFullTextTables(db);
        // Position 3 names a list and a vendor that do not exist, so its joined cells are NULL.
        // CAST of a blob to TEXT stores malformed bytes unchecked. Texts and fractions in number
        // columns test SQLite's conversions: '12abc' read as a real is 12, and 12.9 read as an
        // integer is 12.
        db.exec(uR"(
            insert into zx_vendor (ID, NME) values (1, 'Vendor "One", Inc'), (2, 'Поставщик');
            insert into zx_list (ID, PVID, PRICEDTE, DESCR) values
              (10, 1, 40645.404861111114, 'Прайс, А'), (11, 1, NULL, NULL);
            insert into zx_pitem (ID, ZXLISTID, VENDORID, PN, DESCR, VENDCODE, UNIPRICE, STOCK,
                                  ORPRICE, PRICETYPE, STATUSID, LINK) values
              (1, 10, 1, 'A,"B"', 'Жесткий диск word 500Gb', ' v 1 ', 171.44792523899514,
               22000000, 5481.71, 2, 0, 'http://x/?a=1,2'),
              (2, 11, 2, NULL, 'word', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
              (3, 99, 99, 'tab	in', 'word ''quoted''', '', -0.5, -1, 0, 3, 9, ''),
              (4, 10, 1, CAST(X'D0' AS TEXT), CAST(X'E2822C78' AS TEXT) || ' word', X'EFBBBF41', '12abc',
               '7x', 12.75, 1.9, '', CAST(X'FF' AS TEXT)),
              (5, 10, 2, 123456, 'word ' || char(1) || char(0) || 'end', 'Ёж', 1e-7,
               12.9, 123456789012345.5, 1, 4, 'ссылка');
            insert into sindex_pitem (rowid, content) values
              (1, 'word a b'), (2, 'word'), (3, 'word tab'), (4, 'word broken'), (5, 'word nul');
            insert into zx_item (ID, TREEID, VENDORID, PN, DESCR, UNIPRICE, SEARCHSTR, LINK, STOCK)
              values (20, 1, 1, 'P,1', 'Плата "X"', 99.5, 'word plata', NULL, 2),
                     (21, 1, 5, NULL, NULL, NULL, 'word none', 'l', NULL);
            insert into user_item (ID, PN, DESCR) values (20, 'Моя, плата', NULL);
            insert into sindex_item (rowid, content) values (20, 'word plata'), (21, 'word none');
        )"_s);
    }

    // The rows of the search, read the old way by their ids.
    QString positionsReference(const SearchResult &found) {
        // The ids come from the result under test, so this checks the contents of the found rows
        // but not whether the right rows were found; the caller has to check their number
        // separately.
        SqliteConnection db(file);
        db.open(SqliteConnection::Access::ReadOnly);
        QStringList rows;
        for (qsizetype r = 0; r < found.size(); ++r) {
            Statement st = db.prepare(
                u"select p.ID,zx_list.DESCR,p.VENDCODE,p.PN,p.DESCR,p.UNIPRICE,p.STOCK,p.ORPRICE,"
                "p.PRICETYPE,zx_list.PRICEDTE,p.STATUSID,p.LINK,zx_vendor.NME from zx_pitem p "
                "left join zx_list on zx_list.ID=p.ZXLISTID left join zx_vendor on "
                "zx_vendor.ID=p.VENDORID where p.ID = ?"_s);
            st.bind(1, found.cell(r, 0).toLongLong());
            EXPECT_TRUE(st.step());
            QStringList row;
            for (int c = 0; c < 13; ++c) {
                // The column number decides the type that is asked for, whatever is stored: ID,
                // STOCK, PRICETYPE and STATUSID as integers, the two prices and PRICEDTE as reals.
                // A NULL number therefore reads 0, while a NULL text reads empty. These numbers
                // must follow the order of the select above.
                if (c == 0 || c == 6 || c == 8 || c == 10)
                    row << QString::number(st.columnInt64(c));
                else if (c == 5 || c == 7 || c == 9)
                    row << resultReal(st.columnDouble(c));
                else
                    row << st.columnText(c);
            }
            rows << writeCommaList(row);
        }
        return writeCommaList(rows);
    }

    QString runWorker(TSearchReadData::Target target, const QString &text, int mode) {
        return test::runSearchWorker(file, text, mode, target);
    }

    test::TempFolder dir;
    QString file;
};

} // namespace

TEST_F(SearchResultDbTest, PositionRowsAreTheRowByRowTextInEveryMode) {
    for (const char *locale : {"C", "ru_RU"}) {
        const LocaleGuard guard{QLocale(QString::fromLatin1(locale))};
        SqliteConnection db(file);
        db.open(SqliteConnection::Access::ReadOnly);
        for (int mode : {int(SearchRequest::Index), int(SearchRequest::Substring)}) {
            SCOPED_TRACE(std::string(locale) + " mode " + std::to_string(mode));
            const SearchResult found = searchPositions(db, {u"word"_s, mode, false, 0});
            // Position 2 has a NULL PN and VENDCODE, and joining text with NULL in SQL gives NULL,
            // so it is the one the substring search leaves out. The count is asserted first
            // because the reference is built from the found rows.
            ASSERT_EQ(found.size(), mode == SearchRequest::Index ? 5 : 4)
                << "the substring search needs a part number, description and code to join";
            const QString expected = positionsReference(found);
            EXPECT_EQ(found.commaList(), expected);
            if (mode == SearchRequest::Index) {
                // The same search through the worker thread, while the guard still holds the
                // locale, since the default locale is shared by all threads.
                EXPECT_EQ(runWorker(TSearchReadData::Target::Positions, u"word"_s, mode), expected);
            }
        }
    }
}

TEST_F(SearchResultDbTest, CatalogueRowsTakeTheUsersNamesAndKeepTheirText) {
    SqliteConnection db(file);
    db.open(SqliteConnection::Access::ReadOnly);
    const SearchResult found = searchCatalog(db, {u"word"_s, SearchRequest::Index, false, 0});
    ASSERT_EQ(found.size(), 2);
    // Item 20 takes its name from user_item, and the NULL description there gives an empty cell,
    // not the item's own text. Item 21 has a vendor that does not exist and no price or stock, so
    // the vendor is empty and both numbers are 0.
    const QString expected = writeCommaList(
        {writeCommaList({u"20"_s, u"Моя, плата"_s, QString(), resultReal(99.5), u"2"_s,
                         u"Vendor \"One\", Inc"_s, QString()}),
         writeCommaList({u"21"_s, QString(), QString(), u"0"_s, u"0"_s, QString(), u"l"_s})});
    EXPECT_EQ(found.commaList(), expected);
    EXPECT_EQ(runWorker(TSearchReadData::Target::Catalog, u"word"_s, SearchRequest::Index),
              expected);
}

TEST_F(SearchResultDbTest, StopIsAskedBeforeEveryRowAndEmptiesTheResult) {
    SqliteConnection db(file);
    db.open(SqliteConnection::Access::ReadOnly);
    const SearchRequest request{u"word"_s, SearchRequest::Index, false, 0};
    int asked = 0;
    // The limit of 1000 is out of reach here, so this callback only counts how often the search
    // asks.
    const SearchResult all = searchPositions(db, request, [&] { return ++asked > 1000; });
    EXPECT_EQ(all.size(), 5);
    EXPECT_EQ(asked, 6) << "before each of the five rows and before the step that ends";

    // Stops before the first row, part-way, and before the last step. At 6 all five rows have been
    // read, yet the result must still come back empty.
    for (int stopAt : {1, 3, 6}) {
        asked = 0;
        const SearchResult stopped =
            searchPositions(db, request, [&] { return ++asked >= stopAt; });
        EXPECT_EQ(asked, stopAt) << "no step after the stop";
        EXPECT_TRUE(stopped.isEmpty());
        EXPECT_EQ(stopped.commaList(), QString());
    }
    asked = 0;
    // The catalogue search finds two rows, so stopping at the second question comes after one row
    // was read, and that row must be dropped too.
    EXPECT_TRUE(searchCatalog(db, request, [&] { return ++asked >= 2; }).isEmpty());
    EXPECT_EQ(asked, 2);
}
