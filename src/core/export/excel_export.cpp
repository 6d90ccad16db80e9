// The workbook export: formatted rows to one sheet of an Excel 97-2003 workbook, styled per
// row tag, aligned per column and, in header mode 3, grouped under the category headers.

#include "biff8_workbook.h"
#include "excel_cell_value.h"
#include "export_writers.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

using Alignment = Biff8Workbook::HorizontalAlignment;

constexpr int FirstFillEntry = 56;
constexpr int GroupingHeaderMode = 3;

// Row style of a tag: 0 items, 1 the column header row, 2 to 7 category levels 1 to 6. A
// category deeper than level 6 looks like level 6; an unknown tag like an item row.
int styleOfTag(const QString &tag) {
    if (tag.size() >= 2 && tag.at(0) == u'h') {
        bool ok = false;
        const int level = QStringView(tag).mid(1).toInt(&ok);
        if (ok && level >= 0)
            return std::min(level, 6) + 1;
    }
    return 0;
}

// Category level 1 to 6 of a header row, or 0 for any other row (deeper headers open no
// group: the sheet's outline has room for six nested groups under the column header row).
int groupLevelOfTag(const QString &tag) {
    if (tag.size() == 2 && tag.at(0) == u'h' && tag.at(1) >= u'1' && tag.at(1) <= u'6')
        return tag.at(1).digitValue();
    return 0;
}

Alignment alignmentOf(const QString &text) {
    if (text == u"По левому краю"_s)
        return Alignment::Left;
    if (text == u"По центру"_s)
        return Alignment::Centre;
    if (text == u"По правому краю"_s)
        return Alignment::Right;
    return Alignment::General;
}

// Row height for the style's font: the standard 12.75 points for 10-point text and below,
// proportionally taller above.
int rowHeightTwips(int fontSize) {
    return std::max(255, int(std::lround(fontSize * 20 * 1.275)));
}

QString sheetName(const QDate &date, int sheetNumber) {
    const QDate day = date.isValid() ? date : QDate::currentDate();
    QString name = day.toString(u"dd-MM-yyyy"_s);
    if (sheetNumber > 0)
        name += u" (%1)"_s.arg(sheetNumber + 1);
    return name;
}

// Outline state of each row for header mode 3: the number of groups around it, and whether
// the group a header row opens is written collapsed.
struct RowOutline {
    int level = 0;
    bool collapsed = false;
};

std::vector<RowOutline> outlineOfRows(const TFormattedRows &rows) {
    std::vector<RowOutline> outline(rows.size());
    std::vector<int> open; // category levels of the groups around the current row
    for (size_t r = 0; r < rows.size(); ++r) {
        const int level = groupLevelOfTag(rows[r].value(0));
        if (level == 0) {
            outline[r].level = int(open.size());
            continue;
        }
        // A header closes the groups of its own level and deeper, then opens its own.
        while (!open.empty() && open.back() >= level)
            open.pop_back();
        outline[r].level = int(open.size());
        open.push_back(level);
        // The group holds rows when the next row is not a header of this level or above.
        const bool hasRows = r + 1 < rows.size() && [&] {
            const int next = groupLevelOfTag(rows[r + 1].value(0));
            return next == 0 || next > level;
        }();
        // Groups of levels 2 to 6 are marked collapsed; the level-1 group around them is
        // expanded, which leaves every row of the sheet shown.
        outline[r].collapsed = hasRows && level >= 2;
    }
    return outline;
}

} // namespace

QString tooManyExcelColumnsText(int columns) {
    return u"an Excel 97-2003 sheet holds at most %1 columns; this export has %2"_s
        .arg(kExcelMaxColumns)
        .arg(columns);
}

void writeExcelExport(const TFormattedRows &rows, const TExportLayout &layout, QIODevice &out) {
    static_assert(kExcelMaxColumns == Biff8Workbook::MaxColumns);
    const int columns = rows.empty() ? 0 : int(std::max<qsizetype>(rows.front().size() - 1, 0));
    int widestRow = columns;
    for (const QStringList &row : rows)
        widestRow = std::max(widestRow, int(row.size()) - 1);
    // Cutting the columns off would report a success for a price list without its prices.
    if (widestRow > kExcelMaxColumns)
        throw ExportWriteError(tooManyExcelColumnsText(widestRow).toStdString());

    Biff8Workbook book;
    for (int i = 0; i < 8; ++i)
        book.setPaletteColour(FirstFillEntry + i, quint32(layout.ExcelColorPalette[size_t(i)]));

    std::array<int, 8> fonts{};
    for (size_t s = 0; s < fonts.size(); ++s) {
        const TExportRowStyle &style = layout.Styles[s];
        fonts[s] = book.addFont(style.Font, style.FontSize, quint32(style.FontColor));
    }

    std::vector<Alignment> alignments(size_t(widestRow), Alignment::General);
    for (int c = 0; c < widestRow && c < layout.ColumnsAlignment.size(); ++c)
        alignments[size_t(c)] = alignmentOf(layout.ColumnsAlignment.at(c));

    // XF of each (row style, column) inside the first `columns` columns, and of the plain
    // cells a longer row has beyond them.
    std::array<std::vector<int>, 8> styledXf;
    for (size_t s = 0; s < styledXf.size(); ++s) {
        for (int c = 0; c < columns; ++c)
            styledXf[s].push_back(
                book.cellFormat(fonts[s], alignments[size_t(c)], FirstFillEntry + int(s)));
    }
    std::vector<int> plainXf;
    for (int c = 0; c < widestRow; ++c)
        plainXf.push_back(alignments[size_t(c)] == Alignment::General
                              ? book.defaultCellFormat()
                              : book.cellFormat(0, alignments[size_t(c)], -1));

    const std::vector<RowOutline> outline = layout.ExportFormatIndex == GroupingHeaderMode
                                                ? outlineOfRows(rows)
                                                : std::vector<RowOutline>(rows.size());

    auto startSheet = [&book, &layout](int number) {
        book.addSheet(sheetName(layout.SheetDate, number));
        book.setSummaryRowsBelow(false);
        for (int c = 0; c < layout.ColumnWidth.size() && c < Biff8Workbook::MaxColumns; ++c) {
            bool ok = false;
            const int characters = layout.ColumnWidth.at(c).toInt(&ok);
            book.setColumnWidth(c, ok ? std::clamp(characters, 0, 255) * 256 : 0);
        }
    };

    auto writeRow = [&](size_t r, int sheetRow) {
        const QStringList &row = rows[r];
        const int style = styleOfTag(row.value(0));
        Biff8Workbook::RowOptions options;
        options.outlineLevel = outline[r].level;
        options.collapsed = outline[r].collapsed;
        options.heightTwips = rowHeightTwips(layout.Styles[size_t(style)].FontSize);
        book.beginRow(sheetRow, options);

        const int cells = int(row.size()) - 1;
        const int last = std::max(cells, columns);
        for (int c = 0; c < last; ++c) {
            const bool styled = c < columns;
            const int xf = styled ? styledXf[size_t(style)][size_t(c)] : plainXf[size_t(c)];
            const QString text = c < cells ? row.at(c + 1) : QString();
            bool written = false;
            if (!text.isEmpty()) {
                const ExcelCellValue value = excelCellValue(text);
                switch (value.kind) {
                case ExcelCellValue::Kind::Integer:
                    if (std::abs(value.number) <= double(std::numeric_limits<qint32>::max()))
                        written = book.writeInteger(c, qint64(value.number), xf);
                    else
                        written = book.writeNumber(c, value.number, xf);
                    break;
                case ExcelCellValue::Kind::Real:
                    written = book.writeNumber(c, value.number, xf);
                    break;
                case ExcelCellValue::Kind::Text:
                    written = book.writeText(c, text, xf);
                    break;
                }
            }
            // An empty or refused cell keeps the row's font and fill.
            if (!written && styled)
                book.writeBlank(c, xf);
        }
    };

    if (rows.empty())
        startSheet(0);
    // A sheet holds 65536 rows; a longer export goes on in further sheets, each opening with
    // the column header row again so that its columns can be read on their own.
    const bool repeatHeader = !rows.empty() && rows.front().value(0) == u"h0";
    int sheet = -1;
    int sheetRow = Biff8Workbook::MaxRows;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (sheetRow == Biff8Workbook::MaxRows) {
            startSheet(++sheet);
            sheetRow = 0;
            if (sheet > 0 && repeatHeader)
                writeRow(0, sheetRow++);
        }
        writeRow(r, sheetRow++);
    }
    book.save(out);
}

} // namespace vexlo
