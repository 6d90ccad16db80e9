#include "grid_loader.h"

#include "data_grid.h"
#include "text/comma_list.h"

#include <memory>

namespace vexlo {

namespace {

// One mapped cell of record `r` from its text, converted to the column's type.
void setCell(GridData &data, int r, const GridCellTarget &target, const QString &text) {
    if (target.column < 0 || target.column >= data.columnCount())
        return;
    if (target.digit < 0) {
        data.setText(r, target.column, text);
        return;
    }
    qint64 code = text.trimmed().toLongLong();
    for (int k = 0; k < target.digit; ++k)
        code /= 10;
    data.setInteger(r, target.column, code % 10);
}

} // namespace

void addStockDigits(GridColumnMap &map, int cell, int firstColumn) {
    for (int digit = 0; digit < 8; ++digit)
        map.push_back({cell, firstColumn + digit, digit});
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
    for (int r = 0; r < int(rows.size()); ++r) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            break;
        for (const GridCellTarget &target : map) {
            if (target.cell < 0 || target.cell >= rows.columnCount())
                continue;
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
