/*
 * Writes a caption row and its text rows as an Excel, HTML, XML or comma-separated file, and works
 * out which file name and format an export gets. Naming comes first and touches no file:
 * gridExportTarget settles the name and format from the typed name and the chosen filter.
 * writeGridExportFile then opens the file and passes it to writeGridExport, which picks one writer
 * by format. The writers share no state. The XML and text writers report a refused write by
 * throwing ExportWriteError, which writeGridExportFile turns into a result code.
 */
#include "grid_export.h"

#include "export/biff8_workbook.h"
#include "export/export_writers.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Indexed by the numeric value of GridExportFormat, so the order must follow the enum: Text is 3
// and gives "txt". A new format needs its entry here at the same position.
const char *const Extensions[] = {"xls", "html", "xml", "txt"};

void writeExcel(const std::vector<QStringList> &rows, QIODevice &out) {
    Biff8Workbook book;
    // The palette entry is redefined below and then named as the caption row's fill, so both calls
    // must use the same index.
    constexpr int HeaderFill = 56;
    book.setPaletteColour(HeaderFill, 0xE0E0E0);
    const int font = book.addFont(u"Arial"_s, 10, 0x000000);
    const int headerXf =
        book.cellFormat(font, Biff8Workbook::HorizontalAlignment::General, HeaderFill);
    const int cellXf = book.defaultCellFormat();

    // Without rows the loop below never runs and would add no sheet, and Excel expects a workbook
    // to have at least one.
    if (rows.empty())
        book.addSheet(u"Лист1"_s);
    // A sheet holds 65536 rows; a longer grid goes on in further sheets, each starting with
    // the caption row again.
    auto writeRow = [&book](int sheetRow, const QStringList &row, int xf, bool header) {
        book.beginRow(sheetRow, {});
        // Columns past the limit are dropped and long texts are cut. An empty caption cell is
        // still written as a blank, because only a written cell carries the grey fill; an empty
        // data cell needs no record.
        for (int c = 0; c < row.size() && c < Biff8Workbook::MaxColumns; ++c) {
            const QString &text = row.at(c);
            if (!text.isEmpty())
                book.writeText(c, text.left(Biff8Workbook::MaxTextLength), xf);
            else if (header)
                book.writeBlank(c, xf);
        }
    };
    // Starting at the limit makes the first row open the first sheet through the same branch that
    // later handles a full sheet.
    int sheetRow = Biff8Workbook::MaxRows;
    int sheets = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (sheetRow == Biff8Workbook::MaxRows) {
            book.addSheet(u"Лист"_s + QString::number(++sheets));
            sheetRow = 0;
            // With 65536 rows to a sheet, r = 65536 opens the second one: rows[0] goes to sheet
            // row 0 and rows[65536] to row 1. On the first sheet r is 0 and the line below writes
            // the captions, so repeating them here would give them twice.
            if (r > 0)
                writeRow(sheetRow++, rows[0], headerXf, true);
        }
        writeRow(sheetRow++, rows[r], r == 0 ? headerXf : cellXf, r == 0);
    }
    book.save(out);
}
void writeHtml(const std::vector<QStringList> &rows, const QString &title, QIODevice &out) {
    // Each row gets a tag as its first entry, so the captions "A", "B" become "h0", "A", "B" and a
    // data row starts with "i". Cell texts therefore sit one place further right than in `rows`.
    TFormattedRows tagged;
    tagged.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        tagged.push_back(QStringList{r == 0 ? u"h0"_s : u"i"_s} + rows[r]);
    TExportLayout layout;
    layout.Styles[1].BgColor = 0xE0E0E0;
    layout.Title = title;
    writeHtmlExport(tagged, layout, out);
}

// Characters XML 1.0 cannot carry (control characters other than tab, LF and CR, lone
// surrogates) are dropped.
QString xmlSafe(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const char16_t u = ch.unicode();
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue;
        // These two code units are also outside the XML 1.0 character range, though they are
        // neither control characters nor surrogates.
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        if (ch.isHighSurrogate()) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                result += ch;
                // Stepping over the low half here keeps a valid pair together; a low surrogate
                // that reaches the test below is therefore a lone one.
                result += text.at(++i);
            }
            continue;
        }
        if (ch.isLowSurrogate())
            continue;
        result += ch;
    }
    return result;
}

void writeXml(const std::vector<QStringList> &rows, QIODevice &out) {
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(u"grid"_s);
    // With no rows at all the result is still a complete document, holding just an empty grid
    // element.
    if (!rows.empty()) {
        xml.writeStartElement(u"columns"_s);
        for (const QString &caption : rows[0])
            xml.writeTextElement(u"column"_s, xmlSafe(caption));
        xml.writeEndElement();
    }
    for (size_t r = 1; r < rows.size(); ++r) {
        xml.writeStartElement(u"row"_s);
        for (const QString &cell : rows[r])
            xml.writeTextElement(u"cell"_s, xmlSafe(cell));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // QXmlStreamWriter remembers a device failure instead of throwing, so one test after the last
    // element covers the whole document.
    if (xml.hasError())
        throw ExportWriteError("the XML document could not be written");
}

// A cell is written as it is, unless it holds a comma, a double quote or a line break: then
// it is quoted with inner quotes doubled, so the columns of every line still line up.
QString textCell(const QString &cell) {
    if (!cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\n') &&
        !cell.contains(u'\r'))
        return cell;
    // For example, the cell 5" pipe becomes "5"" pipe".
    QString quoted = cell;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

void writeText(const std::vector<QStringList> &rows, QIODevice &out) {
    // Lines are gathered and written in blocks of a little over 1 MiB, which avoids a device call
    // per line and keeps memory bounded for long grids.
    QByteArray buffer;
    auto flush = [&] {
        // A short write counts as a failure just like -1 does.
        if (out.write(buffer) != buffer.size())
            throw ExportWriteError("the text file could not be written");
        buffer.clear();
    };
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                line += u',';
            line += textCell(row.at(c));
        }
        line += u"\r\n"_s;
        buffer += line.toUtf8();
        if (buffer.size() > (1 << 20))
            flush();
    }
    // Writes the last partial block, which the size test in the loop leaves behind.
    flush();
}

} // namespace

QString gridExportDialogFilter() {
    return u"Excel (*.xls);;Html (*.html);;Xml (*.xml);;Text (*.txt)"_s;
}

QString gridExportExtension(GridExportFormat format) {
    return QString::fromLatin1(Extensions[int(format)]);
}

std::optional<GridExportFormat> gridExportFormatOfExtension(const QString &fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"xls"_s)
        return GridExportFormat::Excel;
    if (suffix == u"html"_s || suffix == u"htm"_s)
        return GridExportFormat::Html;
    if (suffix == u"xml"_s)
        return GridExportFormat::Xml;
    if (suffix == u"txt"_s || suffix == u"csv"_s)
        return GridExportFormat::Text;
    return std::nullopt;
}

GridExportFormat gridExportFormatOfFile(const QString &fileName) {
    return gridExportFormatOfExtension(fileName).value_or(GridExportFormat::Excel);
}

QString gridExportFileName(const QString &fileName, GridExportFormat format) {
    const QString extension = gridExportExtension(format);
    // Only the format's own extension counts, in any case: "a.XLS" stays for Excel, but "a.htm"
    // would become "a.htm.html" for Html. gridExportTarget recognises "htm" and "csv" before it
    // gets here, so such typed names stay as they are.
    if (QFileInfo(fileName).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return fileName;
    return fileName + u'.' + extension;
}

GridExportTarget gridExportTarget(const QString &typedName,
                                  std::optional<GridExportFormat> chosenFilter) {
    if (const std::optional<GridExportFormat> typed = gridExportFormatOfExtension(typedName))
        return {typedName, *typed};
    const GridExportFormat format = chosenFilter.value_or(GridExportFormat::Excel);
    return {gridExportFileName(typedName, format), format};
}

void writeGridExport(GridExportFormat format, const std::vector<QStringList> &rows,
                     const QString &title, QIODevice &out) {
    switch (format) {
    case GridExportFormat::Excel:
        writeExcel(rows, out);
        return;
    case GridExportFormat::Html:
        writeHtml(rows, title, out);
        return;
    case GridExportFormat::Xml:
        writeXml(rows, out);
        return;
    case GridExportFormat::Text:
        writeText(rows, out);
        return;
    }
}

GridExportResult writeGridExportFile(GridExportFormat format, const std::vector<QStringList> &rows,
                                     const QString &fileName) {
    QFile file(fileName);
    // Opening truncates, so an existing file loses its old content here, even if the export fails
    // later.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return GridExportResult::CannotCreate;
    try {
        writeGridExport(format, rows, QFileInfo(fileName).fileName(), file);
        // Buffered data may be refused only when it reaches the disk, so flushing and closing are
        // each checked before the export counts as done.
        if (!file.flush())
            throw ExportWriteError("flush failed");
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw ExportWriteError("close failed");
    } catch (const std::exception &) {
        // Any standard exception ends here, running out of memory included, not just
        // ExportWriteError.
        file.close();
        file.remove();
        return GridExportResult::Failed;
    }
    return GridExportResult::Ok;
}

} // namespace vexlo
