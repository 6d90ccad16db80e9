#include "grid_loader.h"

#include "display/display_texts.h"

#include "data_grid.h"
#include "text/comma_list.h"

#include <charconv>
#include <cmath>
#include <memory>

namespace vexlo {

namespace {

// A plain decimal as the workers write numbers: an optional minus, digits, and an optional
// decimal mark with digits after it, the mark being a point or the comma that the Russian
// locale writes. StrToFloatEnh reads such a text as the same value (it takes a comma for a
// point, and both round correctly), so it is read here straight from its characters, without
// the text's own way through a copy and QLocale; anything else takes that way.
template <typename Char> bool plainDecimal(const Char *begin, const Char *end, double &value) {
    // Longer texts are rare enough to take the text's way.
    char buffer[64];
    if (end - begin > qsizetype(sizeof buffer))
        return false;
    char *out = buffer;
    const Char *p = begin;
    const auto digits = [&p, &out, end] {
        const Char *start = p;
        for (; p < end && *p >= Char('0') && *p <= Char('9'); ++p)
            *out++ = char(*p);
        return p > start;
    };
    if (p < end && *p == Char('-')) {
        *out++ = '-';
        ++p;
    }
    if (!digits())
        return false;
    if (p < end && (*p == Char('.') || *p == Char(','))) {
        *out++ = '.';
        ++p;
        if (!digits())
            return false;
    }
    if (p != end)
        return false;
    const auto [last, error] = std::from_chars(buffer, out, value);
    return error == std::errc() && last == out && std::isfinite(value);
}

bool plainDecimal(QByteArrayView bytes, double &value) {
    return plainDecimal(bytes.data(), bytes.data() + bytes.size(), value);
}

// Whether a column keeps its cells as numbers read from texts (not texts, not booleans).
bool numberColumn(const GridData &data, int column) {
    return column >= 0 && column < data.columnCount() &&
           data.columnType(column) != GridValueType::Boolean &&
           GridData::storageOf(data.columnType(column)) != GridData::Storage::Text;
}

// One mapped cell of record `r` from its text, converted to the column's type.
void setCell(GridData &data, int r, const GridCellTarget &target, const QString &text) {
    if (target.column < 0 || target.column >= data.columnCount())
        return;
    if (target.digit < 0) {
        double number = 0;
        if (numberColumn(data, target.column) &&
            plainDecimal(text.utf16(), text.utf16() + text.size(), number))
            data.setNumber(r, target.column, number);
        else
            data.setText(r, target.column, text);
        return;
    }
    qint64 code = text.trimmed().toLongLong();
    for (int k = 0; k < target.digit; ++k)
        code /= 10;
    data.setInteger(r, target.column, code % 10);
}

// An optional minus and digits that fit, read as QString::toLongLong reads them.
bool plainInteger(QByteArrayView bytes, qint64 &value) {
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    const char *p = begin < end && *begin == '-' ? begin + 1 : begin;
    if (p == end)
        return false;
    for (const char *q = p; q < end; ++q) {
        if (*q < '0' || *q > '9')
            return false;
    }
    const auto [last, error] = std::from_chars(begin, end, value);
    return error == std::errc() && last == end;
}

} // namespace

void addStockDigits(GridColumnMap &map, int cell, int firstColumn) {
    for (int column = 0; column < 8; ++column)
        map.push_back({cell, firstColumn + column, cityColumnPosition(column)});
}

int loadGridRows(GridData &data, const QString &commaList, const GridColumnMap &map,
                 const std::function<bool()> &stillCurrent) {
    const QStringList rows = parseCommaList(commaList);
    data.setRecordCount(0);
    data.setRecordCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        if (stillCurrent && !stillCurrent())
            break;
        const QStringList cells = parseCommaList(rows[r]);
        for (const GridCellTarget &target : map) {
            if (target.cell < 0 || target.cell >= cells.size())
                continue;
            setCell(data, r, target, cells[target.cell]);
        }
    }
    return int(rows.size());
}

int loadGridRows(DataGrid &grid, const QString &commaList, const GridColumnMap &map,
                 const std::function<bool()> &stillCurrent) {
    grid.beginUpdate();
    grid.resetRecords(0);
    const int rows = loadGridRows(grid.data(), commaList, map, stillCurrent);
    grid.endUpdate();
    return rows;
}

GridData prepareGridRows(const std::vector<GridValueType> &types, const QString &commaList,
                         const GridColumnMap &map, const std::atomic<bool> *cancelled) {
    GridData data;
    data.setColumnTypes(types);
    std::function<bool()> going;
    if (cancelled)
        going = [cancelled] { return !cancelled->load(std::memory_order_relaxed); };
    loadGridRows(data, commaList, map, going);
    return data;
}

GridData prepareGridRows(const std::vector<GridValueType> &types, const SearchResult &rows,
                         const GridColumnMap &map, const std::atomic<bool> *cancelled) {
    GridData data;
    data.setColumnTypes(types);
    data.setRecordCount(int(rows.size()));
    // Numbers are read from the cells' bytes when they are plain, and an availability code once
    // for its eight city digits; the rest goes through the texts, as loadGridRows reads them.
    std::vector<bool> plainNumber(map.size());
    for (size_t i = 0; i < map.size(); ++i)
        plainNumber[i] = numberColumn(data, map[i].column);
    for (int r = 0; r < int(rows.size()); ++r) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            break;
        int codeCell = -1;
        qint64 code = 0;
        for (size_t i = 0; i < map.size(); ++i) {
            const GridCellTarget &target = map[i];
            if (target.cell < 0 || target.cell >= rows.columnCount() || target.column < 0 ||
                target.column >= data.columnCount())
                continue;
            const QByteArrayView bytes = rows.cellUtf8(r, target.cell);
            if (target.digit >= 0) {
                if (codeCell != target.cell) {
                    codeCell = target.cell;
                    if (!plainInteger(bytes, code))
                        code = rows.cell(r, target.cell).trimmed().toLongLong();
                }
                qint64 digits = code;
                for (int k = 0; k < target.digit; ++k)
                    digits /= 10;
                data.setInteger(r, target.column, digits % 10);
                continue;
            }
            double number = 0;
            if (plainNumber[i] && plainDecimal(bytes, number))
                data.setNumber(r, target.column, number);
            else
                setCell(data, r, target, rows.cell(r, target.cell));
        }
    }
    return data;
}

int loadGridRowsPrepared(DataGrid &grid, const QString &commaList, const GridColumnMap &map,
                         const std::function<bool()> &stillCurrent) {
    if (stillCurrent && !stillCurrent())
        return -1;
    if (commaList.size() < kPreparedTextSize)
        return loadGridRows(grid, commaList, map);
    return grid.adoptPrepared(
        [types = grid.columns().types(), commaList, map](const std::atomic<bool> &cancelled) {
            return prepareGridRows(types, commaList, map, &cancelled);
        },
        stillCurrent);
}

int loadGridRowsPrepared(DataGrid &grid, SearchResult rows, const GridColumnMap &map,
                         const std::function<bool()> &stillCurrent) {
    if (stillCurrent && !stillCurrent())
        return -1;
    // The result moves to the thread that reads it; nothing else touches it meanwhile.
    auto shared = std::make_shared<SearchResult>(std::move(rows));
    if (shared->size() < kPreparedRows) {
        const int records = int(shared->size());
        if (!grid.adoptData(prepareGridRows(grid.columns().types(), *shared, map)))
            return -1;
        return records;
    }
    return grid.adoptPrepared(
        [types = grid.columns().types(), shared, map](const std::atomic<bool> &cancelled) {
            return prepareGridRows(types, *shared, map, &cancelled);
        },
        stillCurrent);
}

} // namespace vexlo
