#include "grid_loader.h"

#include "data_grid.h"
#include "text/comma_list.h"

namespace vexlo {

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
            if (target.cell < 0 || target.cell >= cells.size() || target.column < 0 ||
                target.column >= data.columnCount())
                continue;
            const QString &text = cells[target.cell];
            if (target.digit < 0) {
                data.setText(r, target.column, text);
                continue;
            }
            qint64 code = text.trimmed().toLongLong();
            for (int k = 0; k < target.digit; ++k)
                code /= 10;
            data.setInteger(r, target.column, code % 10);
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

} // namespace vexlo
