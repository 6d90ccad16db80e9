/*
 * Turns grid cells into text for display, hints, filters, the clipboard, find and export.
 * Everything goes through gridDisplayText, which prefers the column's own callback and otherwise
 * formats by value type. Filtering and find read the screen form of a cell, while copying and
 * export ask for the text-mode form. Nothing is cached or kept between calls, so the texts follow
 * the columns and data passed in.
 */
#include "grid_text.h"

#include "text/date_value.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

QString defaultText(const GridColumn &column, const GridData &data, int record, int c) {
    // Tested before the type switch, so a null Boolean shows as empty rather than as "Нет".
    if (data.isNull(record, c))
        return QString();
    switch (column.type) {
    case GridValueType::DateTime: {
        const double value = data.number(record, c);
        const QDateTime moment(dateOfValue(value), timeOfValue(value));
        // The fraction of the value is its time of day: 45000.5 prints with a time, 45000.0 as a
        // bare date. The small tolerance keeps rounding noise just above a whole number from
        // printing a midnight time.
        const bool hasTime = std::abs(value - std::floor(value)) > 1e-9;
        return moment.toString(hasTime ? u"dd.MM.yyyy hh:mm:ss"_s : u"dd.MM.yyyy"_s);
    }
    case GridValueType::Boolean:
        return data.boolean(record, c) ? u"Да"_s : u"Нет"_s;
    default:
        return data.plainText(record, c);
    }
}

} // namespace

QString gridDisplayText(const GridColumns &columns, const GridData &data, int record, int column,
                        bool textMode) {
    const GridColumn &col = columns[column];
    if (col.displayText)
        return col.displayText(GridCell{data, record, column, textMode});
    return defaultText(col, data, record, column);
}

QString gridHintText(const GridColumns &columns, const GridData &data, int record, int column) {
    const GridColumn &col = columns[column];
    if (col.hint)
        return col.hint(GridCell{data, record, column, false});
    return QString();
}

QString gridFilterText(const GridColumns &columns, const GridData &data, int record, int column) {
    const GridColumn &col = columns[column];
    if (col.filterText)
        return col.filterText(GridCell{data, record, column, false});
    return gridDisplayText(columns, data, record, column, false);
}

QString gridCopyText(const GridColumns &columns, const GridData &data,
                     const std::vector<int> &records) {
    const std::vector<int> visible = columns.visibleInOrder();
    QString text;
    bool firstRow = true;
    for (int record : records) {
        // A flag rather than a test for empty text: a first record whose only visible cell is
        // empty adds nothing, yet still needs its line break.
        if (!firstRow)
            text += u"\r\n"_s;
        firstRow = false;
        for (size_t i = 0; i < visible.size(); ++i) {
            if (i > 0)
                text += u'\t';
            text += gridDisplayText(columns, data, record, visible[i], true);
        }
    }
    return text;
}

QString gridFindRowText(const GridColumns &columns, const GridData &data, int record) {
    QString text = u" "_s;
    for (int c : columns.visibleInOrder())
        text += u' ' + gridDisplayText(columns, data, record, c, false);
    text += u' ';
    return text;
}

bool gridFindMatches(const QString &rowText, const GridFindOptions &options) {
    // QString::contains finds an empty string in any text, so without this every row would match.
    if (options.text.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Words are bounded by spaces alone: "ab" is found in "  ab cd " but not in "  abc cd ". Cells
    // are joined by one space, so "ab cd" can also match across two neighbouring columns.
    if (options.wholeWord)
        return rowText.contains(u' ' + options.text + u' ', cs);
    return rowText.contains(options.text, cs);
}

int gridFindRow(const GridColumns &columns, const GridData &data, const std::vector<int> &rows,
                int from, const GridFindOptions &options) {
    const int n = int(rows.size());
    if (n == 0 || options.text.isEmpty())
        return -1;
    if (from < 0 || from >= n)
        from = options.down ? n - 1 : 0; // the first step lands on the first or last row
    const int step = options.down ? 1 : -1;
    for (int i = 1; i <= n; ++i) {
        // The remainder of a negative number is negative in C++, hence the added n and second
        // remainder: with n = 5, from = 1, going up, i = 3 gives -2, then 3. At i = n the position
        // is from itself.
        const int position = ((from + i * step) % n + n) % n;
        if (gridFindMatches(gridFindRowText(columns, data, rows[size_t(position)]), options))
            return position;
    }
    return -1;
}

std::vector<QStringList> gridExportRows(const GridColumns &columns, const GridData &data,
                                        const std::vector<int> &records) {
    const std::vector<int> visible = columns.visibleInOrder();
    std::vector<QStringList> rows;
    // One more than the records, for the caption row, which is present even when there are no
    // records.
    rows.reserve(records.size() + 1);
    QStringList header;
    for (int c : visible)
        header << columns[c].caption;
    rows.push_back(header);
    for (int record : records) {
        QStringList cells;
        cells.reserve(qsizetype(visible.size()));
        for (int c : visible)
            cells << gridDisplayText(columns, data, record, c, true);
        rows.push_back(std::move(cells));
    }
    return rows;
}

} // namespace vexlo
