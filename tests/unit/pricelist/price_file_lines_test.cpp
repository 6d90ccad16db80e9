/*
 * Checks how a downloaded price file turns into rows: inflate, decode to text, split into cells.
 * The first tests take parsing and decoding apart, and the last one sends a compressed body
 * through readPriceFile, then looks rows up by position id. Expected rows are written as L values,
 * and plain() brings the parsed rows to that type for comparison.
 */
#include "pricelist/price_file_lines.h"

#include "test_support.h"
#include "text/cp1251.h"
#include "update/decompress.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// A comparable copy of the three PriceFileLine members under test; the defaulted operator== lets
// gtest compare whole vectors.
struct L {
    qint64 lineNo;
    qint64 positionId;
    QStringList cells;
    bool operator==(const L &) const = default;
};

std::vector<L> plain(const std::vector<PriceFileLine> &lines) {
    std::vector<L> out;
    for (const PriceFileLine &l : lines)
        out.push_back({l.LineNo, l.PositionId, l.Cells});
    return out;
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of L. Without
// it a failed comparison would print raw bytes.
void PrintTo(const L &l, std::ostream *os) {
    *os << "{" << l.lineNo << ", " << l.positionId << ", [" << l.cells.join(u'|').toStdString()
        << "]}";
}

// A zlib stream (RFC 1950): qCompress puts the inflated size in front of one.
QByteArray zlibStream(const QByteArray &data) {
    // The size in front is four bytes long and is not part of the zlib format.
    return qCompress(data).mid(4);
}

} // namespace

// The first two fields of a line are its number and position id, and the rest are cells. A number
// must be readable as a whole: "2x" gives 0, not 2. An empty line still makes a row, but the line
// feed that ends the text adds none.
TEST(PriceFileLines, LinesBecomeRowsOfTheFormatsColumns) {
    const struct {
        const char *name;
        QString text;
        std::vector<L> expected;
    } cases[] = {
        {"a position and a section title",
         u"1,501,ST1000,\"Диск, 1Tb\",100\r\n2,0,Диски,,\n"_s,
         {{1, 501, {u"ST1000"_s, u"Диск, 1Tb"_s, u"100"_s}}, {2, 0, {u"Диски"_s, {}, {}}}}},
        {"a ##### line is skipped",
         u"1,5,a,b,c\n##### служебная строка, 1, 2\n3,6,d,e,f"_s,
         {{1, 5, {u"a"_s, u"b"_s, u"c"_s}}, {3, 6, {u"d"_s, u"e"_s, u"f"_s}}}},
        {"only the start counts: #### and a later ##### stay (an unquoted blank ends a cell)",
         u"####,1\n4,7,x #####"_s,
         {{0, 1, {{}, {}, {}}}, {4, 7, {u"x"_s, u"#####"_s, {}}}}},
        {"a short line has empty cells, a long one loses the extra cells",
         u"1,2,a\n3,4,a,b,c,d,e"_s,
         {{1, 2, {u"a"_s, {}, {}}}, {3, 4, {u"a"_s, u"b"_s, u"c"_s}}}},
        // A position that cannot be read is no position: the line is shown greyed and never
        // stands for some other position in a specification.
        {"missing and unreadable numbers are 0",
         u"\nx,y,a,b,c\n7\n8,2x,d"_s,
         {{0, 0, {{}, {}, {}}},
          {0, 0, {u"a"_s, u"b"_s, u"c"_s}},
          {7, 0, {{}, {}, {}}},
          {8, 0, {u"d"_s, {}, {}}}}},
        {"a negative position id is no position either",
         u"9,-3,a,b,c"_s,
         {{9, -3, {u"a"_s, u"b"_s, u"c"_s}}}},
        {"nothing", QString(), {}},
    };
    // With three columns, "1,2,a" gets two empty cells and "3,4,a,b,c,d,e" keeps a, b and c.
    for (const auto &c : cases)
        EXPECT_EQ(plain(parsePriceFileText(c.text, 3)), c.expected) << c.name;
    EXPECT_EQ(parsePriceFileText(u"1,2,a,b"_s, 0)[0].Cells, QStringList{})
        << "a format without columns";
}

TEST(PriceFileLines, TextEncodings) {
    const QString text = u"1,2,Жёсткий диск €"_s;
    QByteArray utf16le("\xFF\xFE", 2);
    QByteArray utf16be("\xFE\xFF", 2);
    // The bytes are put together by hand, low or high byte first, so the result does not depend on
    // the byte order of the machine.
    for (QChar c : text) {
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"Windows-1251 without a mark", toCp1251(text)},
        {"UTF-8 after its mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-16 little-endian after its mark", utf16le},
        {"UTF-16 big-endian after its mark", utf16be},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodePriceFileText(c.bytes), text) << c.name;
    // UTF-8 without a mark is read as the single-byte code page.
    EXPECT_NE(decodePriceFileText(text.toUtf8()), text);
}

// The line starting with ##### leaves no row behind, so the indexes found below count parsed rows,
// not lines of the file.
TEST(PriceFileLines, ReadsADownloadedBody) {
    const QByteArray file = toCp1251(u"##### Прайс лист Альфа\r\n1,0,Память\r\n2,77,\"DDR4 8Gb\","
                                     "\"1 500,00\"\r\n3,78,DDR4 16Gb\r\n"_s);
    const std::vector<PriceFileLine> lines = readPriceFile(zlibStream(file), 2);
    EXPECT_EQ(plain(lines), (std::vector<L>{{1, 0, {u"Память"_s, {}}},
                                            {2, 77, {u"DDR4 8Gb"_s, u"1 500,00"_s}},
                                            {3, 78, {u"DDR4"_s, u"16Gb"_s}}}))
        << "an unquoted blank ends a cell, as in every comma list";
    // Position 78 stands on the fourth line of the file but is row 2, counted from 0.
    EXPECT_EQ(findPositionLine(lines, 78), 2);
    EXPECT_EQ(findPositionLine(lines, 0), 0) << "the first line that is no position";
    EXPECT_EQ(findPositionLine(lines, 404), -1);

    EXPECT_THROW(readPriceFile(QByteArray("not zlib at all"), 2), DecompressError);
    // The last four bytes of a zlib stream are its checksum, so cutting six also takes the end of
    // the compressed data.
    EXPECT_THROW(readPriceFile(zlibStream(file).chopped(6), 2), DecompressError);
}
