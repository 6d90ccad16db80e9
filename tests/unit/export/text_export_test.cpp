// The HTML page and the semicolon-separated text: cell escaping and whole files byte by byte.

#include "export/export_cell_text.h"
#include "export/export_writers.h"
#include "test_support.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Each row pairs one cell with the results of both escapers, so a row also shows where HTML and
// CSV treat the same text differently.
struct EscapeCase {
    QString cell;
    QString html;
    QString csv;
};

// The order of the steps shows in the results. A CR LF pair turns into a blank before runs of
// blanks shrink to one, so "a\r\n\r\nb" ends as "a b" and not with two blanks. In HTML the
// ampersand is replaced before the other signs, otherwise the "&" of a fresh "&lt;" would be
// escaped again.
TEST(ExportCellText, EscapesInTheFixedOrder) {
    // In CSV a quote is doubled wherever it stands, but the cell is wrapped in quotes only when it
    // holds a semicolon. That is why "&lt;" gets wrapped and the Jerry cell does not. An empty
    // cell becomes "&nbsp;" in HTML, while a cell of three blanks stays a single blank.
    const EscapeCase cases[] = {
        {u""_s, u"&nbsp;"_s, u""_s},
        {u"   "_s, u" "_s, u" "_s},
        {u"\r\n"_s, u" "_s, u" "_s},
        {u"a\r\nb<c"_s, u"a b&lt;c"_s, u"a b<c"_s},
        {u"a\n\rb"_s, u"a b"_s, u"a b"_s},
        {u"a\r\n\r\nb"_s, u"a b"_s, u"a b"_s},
        {u"x\ny"_s, u"x\ny"_s, u"x\ny"_s}, // a lone line feed is no pair
        {u"Tom & \"Jerry\" > 2"_s, u"Tom &amp; &quot;Jerry&quot; &gt; 2"_s,
         u"Tom & \"\"Jerry\"\" > 2"_s},
        {u"&lt;"_s, u"&amp;lt;"_s, u"\"&lt;\""_s},
        {u"a    b  c "_s, u"a b c "_s, u"a b c "_s},
        {u"a;b"_s, u"a;b"_s, u"\"a;b\""_s},
        {u"x\"y;z"_s, u"x&quot;y;z"_s, u"\"x\"\"y;z\""_s},
        {u"a\r\n;"_s, u"a ;"_s, u"\"a ;\""_s},
        {u"Цена  \"люкс\""_s, u"Цена &quot;люкс&quot;"_s, u"Цена \"\"люкс\"\""_s},
    };
    for (const EscapeCase &c : cases) {
        EXPECT_EQ(escapeHtmlCell(c.cell), c.html) << c.cell.toStdString();
        EXPECT_EQ(escapeCsvCell(c.cell), c.csv) << c.cell.toStdString();
    }
}

// Collects what a writer sends to a device. The buffer is opened without QIODevice::Text, so line
// ends arrive as the writer made them and can be compared byte by byte.
QByteArray written(const std::function<void(QIODevice &)> &write) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return buffer.data();
}

// The first string of a row is its tag and is not written, so a row holding just a tag gives an
// empty line. A character outside Windows-1251 becomes one question mark: "中😀" gives two, although
// the second character takes two UTF-16 units.
TEST(CsvExport, WritesCellsWithoutTagsInWindows1251) {
    const TFormattedRows rows = {
        {u"h0"_s, u"Код"_s, u"Цена"_s},
        {u"i"_s, u"1"_s, u"a;b"_s, u"say \"hi\""_s},
        {u"h1"_s, u"Cat  A"_s},
        {u"i"_s},
        {u"i"_s, u"x"_s, u"中😀"_s, u"x\r\ny"_s},
    };
    // A hex escape takes in any hex digits that follow it, so text starting with 0-9 or a-f right
    // after one needs a new string literal.
    const QByteArray expected = "\xCA\xEE\xE4;\xD6\xE5\xED\xE0\r\n"
                                "1;\"a;b\";say \"\"hi\"\"\r\n"
                                "Cat A\r\n"
                                "\r\n"
                                "x;??;x y\r\n";
    EXPECT_EQ(written([&](QIODevice &out) { writeCsvExport(rows, out); }), expected);
}

// An export without rows has neither a byte order mark nor a closing line end.
TEST(CsvExport, NoRowsGiveAnEmptyFile) {
    EXPECT_TRUE(written([](QIODevice &out) { writeCsvExport({}, out); }).isEmpty());
}

// Only two styles differ from the defaults, to show which index feeds which CSS class: 1 becomes
// .s0 and 7 becomes .s6, while 0 is left for .i. The lowest byte of a colour is red, so 0x0000FF
// prints as rgb(255,0,0) and 0x123456 as rgb(86,52,18).
TExportLayout htmlLayout() {
    TExportLayout layout;
    layout.Title = u"a&b прайс.htm"_s;
    layout.Styles[1] = {u"Times New Roman"_s, 12, 0x0000FF, 0x123456};
    layout.Styles[7] = {u"Verdana"_s, 8, 0xFF0000, 0x00FF00};
    return layout;
}

// The three cells after the h0 tag fix the width of the table. Rows h1 to h6 put their first cell
// across all three columns and drop the rest; other rows are filled up with "&nbsp;" or cut to
// three cells.
TEST(HtmlExport, WritesThePageByteForByte) {
    const TFormattedRows rows = {
        {u"h0"_s, u"Код"_s, u"Name"_s, u"Price"_s},
        {u"h1"_s, u"Cat A"_s},
        {u"h6"_s, u"Sub <6>"_s, u"ignored"_s},
        {u"i"_s, u"1"_s, u"A & B\r\n<x>"_s},         // missing third cell
        {u"i"_s, u"2"_s, u""_s, u"3"_s, u"extra"_s}, // fourth cell beyond the columns
        {u"x"_s, u"9"_s, u"中"_s, u"😀"_s},           // unknown tag: an item row
        {u"h7"_s, u"Deep"_s},
    };
    const QByteArray expected =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
        "<HTML>\r\n"
        "<HEAD>\r\n"
        "<TITLE>a&b \xEF\xF0\xE0\xE9\xF1.htm</TITLE>\r\n"
        "<META http-equiv=\"content-type\" content=\"text/html\" charset=\"windows-1251\">\r\n"
        "<STYLE TYPE=\"text/css\"><!--\r\n"
        ".i { font-family: 'Arial'; mso-font-charset: 1; font-size: 10pt; color: rgb(0,0,0); "
        "background-color: rgb(255,255,255)}\r\n"
        ".s0 { font-family: 'Times New Roman'; mso-font-charset: 1; font-size: 12pt; color: "
        "rgb(255,0,0); background-color: rgb(86,52,18)}\r\n"
        ".s1 { font-family: 'Arial'; mso-font-charset: 1; font-size: 10pt; color: rgb(0,0,0); "
        "background-color: rgb(255,255,255)}\r\n"
        ".s2 { font-family: 'Arial'; mso-font-charset: 1; font-size: 10pt; color: rgb(0,0,0); "
        "background-color: rgb(255,255,255)}\r\n"
        ".s3 { font-family: 'Arial'; mso-font-charset: 1; font-size: 10pt; color: rgb(0,0,0); "
        "background-color: rgb(255,255,255)}\r\n"
        ".s4 { font-family: 'Arial'; mso-font-charset: 1; font-size: 10pt; color: rgb(0,0,0); "
        "background-color: rgb(255,255,255)}\r\n"
        ".s5 { font-family: 'Arial'; mso-font-charset: 1; font-size: 10pt; color: rgb(0,0,0); "
        "background-color: rgb(255,255,255)}\r\n"
        ".s6 { font-family: 'Verdana'; mso-font-charset: 1; font-size: 8pt; color: rgb(0,0,255); "
        "background-color: rgb(0,255,0)}\r\n"
        "--></STYLE>\r\n"
        "</HEAD>\r\n"
        "<BODY>\r\n"
        "<TABLE BORDER=\"0\" CELLPADDING=\"2\" CELLSPACING=\"1\" WIDTH=\"100%\">\r\n"
        "<TR class=s0><TD>\xCA\xEE\xE4</TD><TD>Name</TD><TD>Price</TD></TR>\r\n"
        "<TR class=s1><TD colspan=3 class=s1>Cat A</TD></TR>\r\n"
        "<TR class=s6><TD colspan=3 class=s6>Sub &lt;6&gt;</TD></TR>\r\n"
        "<TR class=i><TD>1</TD><TD>A &amp; B &lt;x&gt;</TD><TD>&nbsp;</TD></TR>\r\n"
        "<TR class=i><TD>2</TD><TD>&nbsp;</TD><TD>3</TD></TR>\r\n"
        "<TR class=i><TD>9</TD><TD>?</TD><TD>?</TD></TR>\r\n"
        "<TR class=i><TD>Deep</TD><TD>&nbsp;</TD><TD>&nbsp;</TD></TR>\r\n"
        "</TABLE>\r\n"
        "</BODY>\r\n"
        "</HTML>\r\n";
    const QByteArray actual =
        written([&](QIODevice &out) { writeHtmlExport(rows, htmlLayout(), out); });
    // Compared as std::string so that gtest prints readable text, with a line diff, when the pages
    // differ.
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
}

// Accepts `room` bytes, then refuses every write.
class RefusingDevice : public QIODevice {
public:
    // Opened here because QIODevice::write fails on a closed device, which would make the tests
    // pass for the wrong reason.
    explicit RefusingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // A block is taken whole or refused whole. With room for 1000 bytes, a block of 600 leaves
    // 400, and a block of 500 after it returns -1 and leaves those 400 in place.
    qint64 writeData(const char *, qint64 size) override {
        if (size > m_room)
            return -1;
        m_room -= size;
        return size;
    }

private:
    qint64 m_room;
};

// The three limits stop a writer at its first byte, near the start and far into the output, so an
// error has to surface wherever it happens.
TEST(ExportWriters, ThrowWhenTheDeviceRefusesData) {
    TFormattedRows rows = {{u"h0"_s, u"A"_s, u"B"_s}};
    // The row count must keep each export above the largest limit. The CSV text is the tightest
    // case worth checking: these rows make 357785 bytes, against a limit of 300000.
    for (int i = 0; i < 20000; ++i)
        rows.push_back({u"i"_s, QString::number(i), u"Товар %1"_s.arg(i)});
    const TExportLayout layout;
    for (const qint64 room : {qint64(0), qint64(1000), qint64(300000)}) {
        // Each writer gets its own device, since the bytes one writer uses up are gone from the
        // limit.
        RefusingDevice csv(room);
        EXPECT_THROW(writeCsvExport(rows, csv), ExportWriteError) << room;
        RefusingDevice html(room);
        EXPECT_THROW(writeHtmlExport(rows, layout, html), ExportWriteError) << room;
        RefusingDevice xls(room);
        EXPECT_THROW(writeExcelExport(rows, layout, xls), ExportWriteError) << room;
    }
}

} // namespace
