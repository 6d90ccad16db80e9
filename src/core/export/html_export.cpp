// The HTML export: a page with one table, its row classes styled from the layout, encoded
// in Windows-1251.

#include "chunked_output.h"
#include "export_cell_text.h"
#include "export_writers.h"
#include "text/cp1251.h"

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Row styles 0 to 7 as page classes.
const std::array<QString, 8> StyleClasses = {u"i"_s,  u"s0"_s, u"s1"_s, u"s2"_s,
                                             u"s3"_s, u"s4"_s, u"s5"_s, u"s6"_s};

// "i" items, "h0" the column header row, "h1" ... "h6" category headers; anything else is
// drawn as an item row.
QString classOfTag(const QString &tag) {
    if (tag.size() == 2 && tag.at(0) == u'h' && tag.at(1) >= u'0' && tag.at(1) <= u'6')
        return u"s"_s + tag.at(1);
    return u"i"_s;
}

QString rgbText(qint64 colour) {
    return u"rgb(%1,%2,%3)"_s.arg(colour & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg((colour >> 16) & 0xFF);
}

QString styleLine(const QString &className, const TExportRowStyle &style) {
    return u"."_s + className + u" { font-family: '"_s + style.Font +
           u"'; mso-font-charset: 1; font-size: "_s + QString::number(style.FontSize) +
           u"pt; color: "_s + rgbText(style.FontColor) + u"; background-color: "_s +
           rgbText(style.BgColor) + u"}"_s;
}

} // namespace

void writeHtmlExport(const TFormattedRows &rows, const TExportLayout &layout, QIODevice &out) {
    ChunkedOutput output(out);
    auto writeLine = [&output](const QString &line) {
        output.append(toCp1251(line));
        output.append("\r\n");
    };

    writeLine(u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"_s);
    writeLine(u"<HTML>"_s);
    writeLine(u"<HEAD>"_s);
    writeLine(u"<TITLE>"_s + layout.Title + u"</TITLE>"_s);
    writeLine(
        u"<META http-equiv=\"content-type\" content=\"text/html\" charset=\"windows-1251\">"_s);
    writeLine(u"<STYLE TYPE=\"text/css\"><!--"_s);
    for (size_t s = 0; s < StyleClasses.size(); ++s)
        writeLine(styleLine(StyleClasses[s], layout.Styles[s]));
    writeLine(u"--></STYLE>"_s);
    writeLine(u"</HEAD>"_s);
    writeLine(u"<BODY>"_s);
    writeLine(u"<TABLE BORDER=\"0\" CELLPADDING=\"2\" CELLSPACING=\"1\" WIDTH=\"100%\">"_s);

    // The column count is the first row's cell count (the row after its tag).
    const qsizetype columns = rows.empty() ? 0 : std::max<qsizetype>(rows.front().size() - 1, 0);
    const QString columnsText = QString::number(columns);
    QString line;
    for (const QStringList &row : rows) {
        const QString className = classOfTag(row.value(0));
        line = u"<TR class="_s + className + u">"_s;
        if (className == u"i"_s || className == u"s0"_s) {
            for (qsizetype c = 1; c <= columns; ++c)
                line += u"<TD>"_s + escapeHtmlCell(row.value(c)) + u"</TD>"_s;
        } else {
            line += u"<TD colspan="_s + columnsText + u" class="_s + className + u">"_s +
                    escapeHtmlCell(row.value(1)) + u"</TD>"_s;
        }
        line += u"</TR>"_s;
        writeLine(line);
    }

    writeLine(u"</TABLE>"_s);
    writeLine(u"</BODY>"_s);
    writeLine(u"</HTML>"_s);
    output.flush();
}

} // namespace vexlo
