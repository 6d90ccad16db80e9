// The workbook export read back by an independent reader (xlrd): values and cell types, row
// styles, palette, outline levels, widths, alignment, the sheet name and the shared strings.

#include "export/export_writers.h"
#include "test_support.h"
#include "xls_reader.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Returns a path inside the given folder, so the folder object must outlive every read of the
// file. The file is closed first, so that the reader, which opens it by path, finds all buffered
// bytes on disk. Opening is checked with EXPECT because a fatal gtest assertion cannot be used in
// a function that returns a value.
QString writeWorkbook(const test::TempFolder &folder, const TFormattedRows &rows,
                      const TExportLayout &layout) {
    const QString path = folder.file(u"export.xls"_s);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    writeExcelExport(rows, layout, file);
    file.close();
    return path;
}

// The date is fixed because the sheet name is made from it: 5 March 2024 gives 05-03-2024 whatever
// the day of the run.
TExportLayout plainLayout() {
    TExportLayout layout;
    layout.SheetDate = QDate(2024, 3, 5);
    return layout;
}

// An empty log is part of every check made through this helper: the reader must have had nothing
// to report about the workbook. Tests that call readXls directly do without this unless they look
// at the log themselves.
QJsonObject readBook(const QString &path) {
    QJsonObject book = test::readXls({path});
    EXPECT_EQ(book.value(u"log"_s).toString(), QString());
    return book;
}

// A missing sheet or key yields an empty array here, not a crash, so callers assert the row count
// before they trust single cells.
QJsonArray sheetRows(const QJsonObject &book, int sheet = 0) {
    return book[u"sheets"_s][sheet][u"rows"_s].toArray();
}

// Row and column count from 0 in the written sheet. The tag that opens each source row takes no
// column, so column 0 is the second string of that row.
QJsonObject cell(const QJsonArray &rows, int row, int column) {
    return rows[row][u"cells"_s][column].toObject();
}

struct TypedCase {
    QString text;
    QString type; // as xlrd names it
    double number;
};

TEST(ExcelExport, WritesNumbersAsNumbersAndEverythingElseAsText) {
    // 536870911 is 2^29 - 1 and -536870912 is -2^29, the ends of a signed 30-bit integer; the
    // neighbour just outside each end follows it. The 2147483647 group does the same for 32 bits.
    // A cut or wrapped integer would come back as a different number.
    const TypedCase cases[] = {
        {u"42"_s, u"number"_s, 42},
        {u"-7"_s, u"number"_s, -7},
        {u"1,5"_s, u"number"_s, 1.5},
        {u"1234,50"_s, u"number"_s, 1234.5},
        {u"0,1"_s, u"number"_s, 0.1},
        {u"3.141592653589793"_s, u"number"_s, 3.141592653589793},
        {u"1e3"_s, u"number"_s, 1000},
        {u"00123"_s, u"number"_s, 123},
        // Around the limits of the compact integer record and of 32-bit integers.
        {u"536870911"_s, u"number"_s, 536870911},
        {u"536870912"_s, u"number"_s, 536870912},
        {u"-536870912"_s, u"number"_s, -536870912},
        {u"-536870913"_s, u"number"_s, -536870913},
        {u"2147483647"_s, u"number"_s, 2147483647},
        {u"-2147483648"_s, u"number"_s, -2147483648.0},
        {u"2147483648"_s, u"number"_s, 2147483648.0},
        {u"12345678901"_s, u"number"_s, 12345678901.0},
        {u"-9876543210123"_s, u"number"_s, -9876543210123.0},
        {u"'00004522"_s, u"text"_s, 0},
        {u"12 шт"_s, u"text"_s, 0},
        {u"Ноутбук \"Про\""_s, u"text"_s, 0},
        {u"1.5 "_s, u"text"_s, 0},
        {u""_s, u"blank"_s, 0},
    };
    // The header row takes sheet row 0, so case i is read back from row i + 1.
    TFormattedRows rows = {{u"h0"_s, u"Значение"_s}};
    for (const TypedCase &c : cases)
        rows.push_back({u"i"_s, c.text});
    test::TempFolder folder;
    const QJsonObject book = readBook(writeWorkbook(folder, rows, plainLayout()));
    const QJsonArray read = sheetRows(book);
    ASSERT_EQ(read.size(), qsizetype(std::size(cases)) + 1);
    EXPECT_EQ(cell(read, 0, 0)[u"value"_s].toString(), u"Значение"_s);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TypedCase &c = cases[i];
        const QJsonObject readCell = cell(read, int(i) + 1, 0);
        EXPECT_EQ(readCell[u"type"_s].toString(), c.type) << c.text.toStdString();
        if (c.type == u"number"_s) {
            // Compared exactly and not within a tolerance: whichever record the writer picks for a
            // number, it must give back the same double, as 0.1 and 3.141592653589793 show.
            EXPECT_EQ(readCell[u"value"_s].toDouble(), c.number) << c.text.toStdString();
        } else {
            EXPECT_EQ(readCell[u"value"_s].toString(), c.text) << c.text.toStdString();
        }
    }
}

// Distinct fonts, sizes and colours per style; some colours the standard palette lacks.
TExportLayout styledLayout() {
    TExportLayout layout = plainLayout();
    const QString names[] = {u"Arial"_s,  u"Times New Roman"_s, u"Courier New"_s, u"Verdana"_s,
                             u"Tahoma"_s, u"Georgia"_s,         u"Шрифт"_s,       u"Calibri"_s};
    // Colours hold red in the lowest byte, so 0x0000FF is pure red and 0x123456 has red 0x56,
    // green 0x34 and blue 0x12.
    const qint64 fontColours[] = {0x000000, 0x0000FF, 0x123456, 0x00FF00,
                                  0xABCDEF, 0x654321, 0x112233, 0x102030};
    for (int s = 0; s < 8; ++s) {
        // Style s gets font size 8 + s, and the last value is the same for all eight. A mix-up of
        // two styles therefore shows in the font, and a wrong fill shows in the palette entry set
        // below.
        layout.Styles[size_t(s)] = {names[s], 8 + s, fontColours[s], 0xFFFFFF};
        // Each fill a different colour with distinct red, green and blue bytes.
        layout.ExcelColorPalette[size_t(s)] = 0x112233 + s * 0x010101;
    }
    return layout;
}

// Follows each cell through the tables of the workbook: the cell names a format, the format names
// a font and a fill colour, and both colours are indexes into the palette. Tags h0 to h6 select
// styles 1 to 7, h7 stays at the last style, and an item or an unknown tag gets style 0.
TEST(ExcelExport, RowStylesGiveFontsFillsAndPalette) {
    const TExportLayout layout = styledLayout();
    // Tag and the row style it stands for.
    const std::pair<QString, int> tags[] = {
        {u"h0"_s, 1}, {u"h1"_s, 2}, {u"h2"_s, 3}, {u"h3"_s, 4}, {u"h4"_s, 5},
        {u"h5"_s, 6}, {u"h6"_s, 7}, {u"i"_s, 0},  {u"h7"_s, 7}, {u"zz"_s, 0},
    };
    TFormattedRows rows;
    for (const auto &[tag, style] : tags) {
        // Only column headers and items fill all three columns. The other rows bring one cell, so
        // that the styling of the cells they leave out can be checked.
        if (tag == u"h0"_s || tag == u"i"_s)
            rows.push_back({tag, u"a"_s, u"1"_s, u"b"_s});
        else
            rows.push_back({tag, u"Категория"_s});
    }
    // The header has three cells, so the fourth one here lies outside the table.
    rows.push_back({u"i"_s, u"a"_s, u"1"_s, u"b"_s, u"beyond"_s});
    test::TempFolder folder;
    const QJsonObject book = readBook(writeWorkbook(folder, rows, layout));
    const QJsonArray fonts = book[u"fonts"_s].toArray();
    const QJsonArray xfs = book[u"xfs"_s].toArray();
    const QJsonObject palette = book[u"palette"_s].toObject();
    // Turns a palette index into the byte order of the layout, so colours are compared by value.
    // The test thus does not care which index the writer chose for a font colour. For example red
    // 0x56, green 0x34 and blue 0x12 give 0x123456.
    auto rgbOfIndex = [&palette](int index) {
        const QJsonArray rgb = palette[QString::number(index)].toArray();
        return (rgb[2].toInt() << 16) | (rgb[1].toInt() << 8) | rgb[0].toInt(); // 0x00BBGGRR
    };

    // The fills occupy the last eight palette entries, 56 to 63, one for each style in order. Font
    // colours must not overwrite them.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rgbOfIndex(56 + i), layout.ExcelColorPalette[size_t(i)]) << "entry " << 56 + i;

    const QJsonArray read = sheetRows(book);
    ASSERT_EQ(read.size(), qsizetype(std::size(tags)) + 1);
    for (size_t r = 0; r < std::size(tags); ++r) {
        const int style = tags[r].second;
        const TExportRowStyle &expected = layout.Styles[size_t(style)];
        for (int c = 0; c < 3; ++c) {
            const QJsonObject xf = xfs[cell(read, int(r), c)[u"xf"_s].toInt()].toObject();
            const QJsonObject font = fonts[xf[u"font"_s].toInt()].toObject();
            SCOPED_TRACE(tags[r].first.toStdString() + " column " + std::to_string(c));
            EXPECT_EQ(font[u"name"_s].toString(), expected.Font);
            // The format stores font height in twentieths of a point: size 8 reads back as 160.
            EXPECT_EQ(font[u"height"_s].toInt(), expected.FontSize * 20);
            EXPECT_EQ(rgbOfIndex(font[u"colour"_s].toInt()), expected.FontColor);
            EXPECT_EQ(xf[u"pattern"_s].toInt(), 1); // solid
            EXPECT_EQ(xf[u"patternColour"_s].toInt(), 56 + style);
        }
    }
    // Header rows have one cell; the rest of the row is blank but styled.
    EXPECT_EQ(cell(read, 1, 0)[u"value"_s].toString(), u"Категория"_s);
    // A blank cell record, not a missing cell, is what lets the fill of a header reach across the
    // table.
    EXPECT_EQ(cell(read, 1, 2)[u"type"_s].toString(), u"blank"_s);
    // A cell past the column count keeps no row style.
    const int last = int(std::size(tags));
    // The tag rows take indexes 0 to 9, so the count of tags, 10, is the index of the extra row.
    EXPECT_EQ(cell(read, last, 3)[u"value"_s].toString(), u"beyond"_s);
    EXPECT_EQ(xfs[cell(read, last, 3)[u"xf"_s].toInt()][u"pattern"_s].toInt(), 0);
}

TExportLayout groupingLayout(int headerMode) {
    TExportLayout layout = plainLayout();
    layout.ExportFormatIndex = headerMode;
    return layout;
}

// Both expectations hold for header mode 3 only; in mode 2 the same rows must come back flat and
// with no mark.
struct OutlineCase {
    QString tag;
    int level;      // outline level in header mode 3
    bool collapsed; // the group this header opens is marked collapsed
};

// The level of an item is one deeper than that of the nearest header above it: 1 under h1, 2 under
// h2 and 3 under h3. A higher header closes the deeper groups, so after h3 and its items at 3 the
// next h2 returns to 1 and its item to 2. The collapsed mark sits on the h2 and h3 rows, not on
// h0, h1 or items.
TEST(ExcelExport, HeaderModeThreeGroupsRowsUnderHeadersWithEveryRowShown) {
    const OutlineCase cases[] = {
        {u"h0"_s, 0, false}, {u"h1"_s, 0, false}, {u"h2"_s, 1, true},  {u"h3"_s, 2, true},
        {u"i"_s, 3, false},  {u"i"_s, 3, false},  {u"h3"_s, 2, true},  {u"i"_s, 3, false},
        {u"h2"_s, 1, true},  {u"i"_s, 2, false},  {u"h1"_s, 0, false}, {u"i"_s, 1, false},
        {u"h2"_s, 1, true},  {u"h3"_s, 2, true},  {u"i"_s, 3, false},  {u"i"_s, 3, false},
    };
    TFormattedRows rows;
    for (const OutlineCase &c : cases)
        rows.push_back({c.tag, c.tag == u"i"_s ? u"товар"_s : u"заголовок"_s, u"1"_s});

    // Mode 2 serves as the counter-check: the same rows without any grouping.
    for (const int mode : {3, 2}) {
        SCOPED_TRACE("header mode " + std::to_string(mode));
        test::TempFolder folder;
        const QJsonArray read =
            sheetRows(readBook(writeWorkbook(folder, rows, groupingLayout(mode))));
        ASSERT_EQ(read.size(), qsizetype(std::size(cases)));
        for (size_t r = 0; r < std::size(cases); ++r) {
            const QJsonObject row = read[qsizetype(r)].toObject();
            const OutlineCase &c = cases[r];
            EXPECT_EQ(row[u"level"_s].toInt(), mode == 3 ? c.level : 0) << "row " << r;
            EXPECT_EQ(row[u"collapsed"_s].toBool(), mode == 3 && c.collapsed) << "row " << r;
            // A collapsed mark alone does not hide anything; the rows below such a header must
            // still be shown in both modes.
            EXPECT_FALSE(row[u"hidden"_s].toBool()) << "row " << r;
        }
    }
}

TEST(ExcelExport, ColumnWidthsAlignmentAndSheetName) {
    TExportLayout layout = plainLayout();
    // Widths arrive as text. One that is no number or is negative gives 0, and one above 255 is
    // cut to 255.
    layout.ColumnWidth = {u"10"_s, u"abc"_s, u"300"_s, u"-5"_s, u"25"_s};
    // Four alignments for five columns: the last column has no entry and must fall back to the
    // general alignment, as the fourth does by its own text.
    layout.ColumnsAlignment = {u"По левому краю"_s, u"По центру"_s, u"По правому краю"_s,
                               u"Как есть"_s};
    const TFormattedRows rows = {
        {u"h0"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s},
        {u"h1"_s, u"Категория"_s},
        {u"i"_s, u"1"_s, u"x"_s, u"2,5"_s, u"y"_s, u"z"_s},
    };
    test::TempFolder folder;
    const QJsonObject book = readBook(writeWorkbook(folder, rows, layout));
    const QJsonObject sheet = book[u"sheets"_s][0].toObject();
    EXPECT_EQ(sheet[u"name"_s].toString(), u"05-03-2024"_s);

    const QJsonObject widths = sheet[u"widths"_s].toObject();
    // Widths are stored in 1/256 of a character, so 10 reads back as 2560.
    const int expectedWidths[] = {10 * 256, 0, 255 * 256, 0, 25 * 256};
    // The default of -1 keeps a column without a stored width apart from a column whose width is
    // 0.
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(widths[QString::number(c)].toInt(-1), expectedWidths[c]) << "column " << c;

    const QJsonArray xfs = book[u"xfs"_s].toArray();
    const int expectedAlignment[] = {1, 2, 3, 0, 0}; // left, centre, right, general, general
    const QJsonArray read = sheetRows(book);
    // The category row brings a single cell, yet all five columns are checked in it: the filler
    // cells must carry the alignment of their column too.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 5; ++c) {
            const int xf = cell(read, r, c)[u"xf"_s].toInt();
            EXPECT_EQ(xfs[xf][u"halign"_s].toInt(), expectedAlignment[c])
                << "row " << r << " column " << c;
        }
    }
}

// Without even a header row the workbook must still hold one sheet, since a workbook with none
// cannot be opened in Excel.
TEST(ExcelExport, NoRowsGiveOneEmptySheetNamedByTheDate) {
    TExportLayout layout = plainLayout();
    layout.SheetDate = QDate(2023, 12, 31);
    test::TempFolder folder;
    const QJsonObject book = test::readXls({u"--values"_s, writeWorkbook(folder, {}, layout)});
    const QJsonArray sheets = book[u"sheets"_s].toArray();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0][u"name"_s].toString(), u"31-12-2023"_s);
    EXPECT_TRUE(sheets[0][u"rows"_s].toArray().isEmpty());
}

// Texts of many lengths in one and two bytes per character, so record boundaries fall in
// string headers, between characters and inside both encodings.
QString sampleText(int i) {
    static const QString cyrillic = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙ"_s;
    static const QString latin = u"abcdefghijklmnopqrstuvwxyz0123456789 ,.-"_s;
    // Every third text is Cyrillic and needs two bytes per character; the others fit in one.
    const QString &alphabet = i % 3 == 0 ? cyrillic : latin;
    // Lengths run from 1 to 700. As 37 and 700 share no factor, any 700 successive values of i
    // give each length once: i = 3 gives 111 + 1 = 112, and i = 19 gives 703 % 700 + 1 = 4.
    const int length = (i * 37) % 700 + 1;
    QString text;
    // Starting at i shifts the alphabet from text to text, so characters lost or doubled at a
    // record boundary change the result.
    for (int k = 0; k < length; ++k)
        text.append(alphabet.at((i + k) % alphabet.size()));
    return text + u" #"_s + QString::number(i); // never a number, always distinct
}

TEST(ExcelExport, SharedStringsBeyondOneRecordReadBackExactly) {
    std::vector<QString> texts;
    // Every tenth text repeats one of the first seven, which exist by then because the first
    // repeat comes at i = 9. Equal texts may share one table entry, and each cell must still find
    // its own.
    for (int i = 0; i < 3000; ++i)
        texts.push_back(i % 10 == 9 ? texts[size_t(i % 7)] : sampleText(i)); // some repeats
    texts.push_back(QString(10000, u'Ж'));
    texts.push_back(QString(20000, u'z'));
    // 16000 + 16767 = 32767 characters; the row with 32768 below is the first length that no
    // longer fits. A single Cyrillic letter in a text is enough to require two bytes for its
    // characters.
    texts.push_back(QString(16000, u'q') + QString(16767, u'я')); // the longest cell text
    texts.push_back(u"€ and 中文 and 😀"_s);

    TFormattedRows rows = {{u"h0"_s, u"Текст"_s, u"Конец"_s}};
    for (const QString &text : texts)
        rows.push_back({u"i"_s, text, u"-"_s});
    rows.push_back({u"i"_s, QString(32768, u'x'), u"end"_s}); // too long for a cell: left empty
    test::TempFolder folder;
    const QString path = writeWorkbook(folder, rows, plainLayout());
    // With --values a row is a plain array of values, not an object with cells, so the texts are
    // indexed directly below.
    const QJsonObject book = test::readXls({u"--values"_s, path});
    EXPECT_EQ(book[u"log"_s].toString(), QString());
    const QJsonArray read = book[u"sheets"_s][0][u"rows"_s].toArray();
    // Two rows more than texts: the header before them and the row with the overlong text after
    // them.
    ASSERT_EQ(read.size(), qsizetype(texts.size()) + 2);
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(read[qsizetype(i) + 1][0].toString(), texts[i]) << "row " << i + 1;
    EXPECT_EQ(read[read.size() - 1][0].toString(), QString());
    // The neighbour cell proves that only the overlong text was dropped, not its whole row.
    EXPECT_EQ(read[read.size() - 1][1].toString(), u"end"_s);

    // No record body longer than the format allows; the table went on in CONTINUE records.
    const QJsonObject records = test::readXls({u"--records"_s, path});
    EXPECT_LE(records[u"longest"_s].toInt(), 8224);
    EXPECT_EQ(records[u"eofs"_s].toInt(), 2); // the globals and the sheet end properly
}

TEST(ExcelExport, RowsBeyondOneSheetGoOnInTheNextSheetUnderTheColumnHeaders) {
    TFormattedRows rows = {{u"h0"_s, u"N"_s, u"Имя"_s}};
    // A sheet holds 65536 rows and the header takes one, which leaves 65535 items. The total is
    // 131073, so the third sheet gets exactly three.
    const int items = 65535 + 65535 + 3; // two full sheets of items and three more
    for (int i = 1; i <= items; ++i)
        rows.push_back({u"i"_s, QString::number(i), u"товар %1"_s.arg(i)});
    test::TempFolder folder;
    const QJsonObject book =
        test::readXls({u"--values"_s, writeWorkbook(folder, rows, plainLayout())});
    const QJsonArray sheets = book[u"sheets"_s].toArray();
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(sheets[0][u"name"_s].toString(), u"05-03-2024"_s);
    EXPECT_EQ(sheets[1][u"name"_s].toString(), u"05-03-2024 (2)"_s);
    EXPECT_EQ(sheets[2][u"name"_s].toString(), u"05-03-2024 (3)"_s);
    const QJsonArray first = sheets[0][u"rows"_s].toArray();
    const QJsonArray second = sheets[1][u"rows"_s].toArray();
    const QJsonArray third = sheets[2][u"rows"_s].toArray();
    ASSERT_EQ(first.size(), 65536);
    ASSERT_EQ(second.size(), 65536);
    // The header and the three items left over.
    ASSERT_EQ(third.size(), 4);
    // Every sheet opens with the column header row, then goes on where the one before ended.
    for (const QJsonArray &sheet : {first, second, third}) {
        EXPECT_EQ(sheet[0][0].toString(), u"N"_s);
        EXPECT_EQ(sheet[0][1].toString(), u"Имя"_s);
    }
    // Checks the items on both sides of each break: the first sheet ends with 65535, the second
    // runs from 65536 to 131070, and the third goes on with 131071. None may be lost or written
    // twice.
    EXPECT_EQ(first[1][0].toDouble(), 1);
    EXPECT_EQ(first[65535][0].toDouble(), 65535);
    EXPECT_EQ(second[1][0].toDouble(), 65536);
    EXPECT_EQ(second[65535][1].toString(), u"товар 131070"_s);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(third[k][0].toDouble(), 131070 + k);
        EXPECT_EQ(third[k][1].toString(), u"товар %1"_s.arg(131070 + k));
    }
}

TEST(ExcelExport, LaterSheetsRepeatTheHeaderRowInItsStyleOutsideTheGroups) {
    // Header mode 3: the repeated header row carries the header style and no outline level,
    // while the items around it keep their groups.
    TFormattedRows rows = {{u"h0"_s, u"N"_s}, {u"h1"_s, u"Раздел"_s}};
    for (int i = 1; i <= 65536; ++i) // the first sheet holds 65534 of them
        rows.push_back({u"i"_s, QString::number(i)});
    // Only style 1 gets this font, so its name in a cell proves that the row was written in the
    // header style.
    TExportLayout layout = plainLayout();
    layout.ExportFormatIndex = 3;
    layout.Styles[1].Font = u"Verdana"_s;
    test::TempFolder folder;
    const QJsonObject book = readBook(writeWorkbook(folder, rows, layout));
    ASSERT_EQ(book[u"sheets"_s].toArray().size(), 2);
    const QJsonArray first = sheetRows(book, 0);
    const QJsonArray second = sheetRows(book, 1);
    // The repeated h0 row and the two remaining items. The h1 row is not repeated.
    ASSERT_EQ(second.size(), 3);
    const QJsonArray fonts = book[u"fonts"_s].toArray();
    const QJsonArray xfs = book[u"xfs"_s].toArray();
    // Follows a cell through its format to the name of its font.
    auto fontOf = [&](const QJsonArray &sheet, int row) {
        const int xf = cell(sheet, row, 0)[u"xf"_s].toInt();
        return fonts[xfs[xf][u"font"_s].toInt()][u"name"_s].toString();
    };
    EXPECT_EQ(cell(second, 0, 0)[u"value"_s].toString(), u"N"_s);
    EXPECT_EQ(fontOf(second, 0), u"Verdana"_s);
    EXPECT_EQ(fontOf(first, 0), u"Verdana"_s);
    EXPECT_EQ(second[0][u"level"_s].toInt(), 0);
    // The group opened by h1 on the first sheet still counts here, although its header row is not
    // on this sheet.
    EXPECT_EQ(second[1][u"level"_s].toInt(), 1);
    EXPECT_EQ(cell(first, 65535, 0)[u"value"_s].toDouble(), 65534);
    EXPECT_EQ(cell(second, 1, 0)[u"value"_s].toDouble(), 65535);
    EXPECT_EQ(cell(second, 2, 0)[u"value"_s].toDouble(), 65536);
    EXPECT_EQ(first[65535][u"level"_s].toInt(), 1);
}

TEST(ExcelExport, MoreColumnsThanASheetHoldsAreRefusedBeforeAnyByte) {
    // 257 is the first count past the limit of 256. The tag is not a column, so both rows have one
    // string more than this number.
    for (int columns : {257, 300}) {
        SCOPED_TRACE(columns);
        QStringList header{u"h0"_s};
        QStringList item{u"i"_s};
        for (int c = 0; c < columns; ++c) {
            header << u"C%1"_s.arg(c + 1);
            item << QString::number(c + 1);
        }
        // Writing to memory lets the end of the test see how many bytes went out before the
        // refusal.
        QBuffer buffer;
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        try {
            writeExcelExport({header, item}, plainLayout(), buffer);
            // Reached only if nothing was thrown; without it an export that went through would
            // skip the message check.
            ADD_FAILURE() << "written";
        } catch (const ExportWriteError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      u"an Excel 97-2003 sheet holds at most 256 columns; this export has "_s +
                          QString::number(columns));
        }
        // The columns must be checked before the first write, or the caller would be left with a
        // broken file.
        EXPECT_EQ(buffer.size(), 0);
    }
}

} // namespace
