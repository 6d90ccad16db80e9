#pragma once
// The grid data string: a comma list of "RECCOUNT:" + the record count, the comma list of
// the columns' value type names, then one comma list of cell texts per record, all in
// column position order and record (data) order. Numbers use the locale's decimal mark.

#include "grid_columns.h"
#include "grid_data.h"

#include <QString>

#include <functional>

namespace vexlo {

// `unknownType` is called with "Неизвестный тип " + the type name once per record for each
// column whose type is none of the six; such a cell is written empty.
QString saveGridData(const GridColumns &columns, const GridData &data,
                     const std::function<void(const QString &)> &unknownType = {});

// Empties `data` (which must have one column per grid column) and fills it from the text.
// Unreadable numbers give 0, unreadable booleans false; records beyond the count are ignored.
void loadGridData(const GridColumns &columns, GridData &data, const QString &text);

} // namespace vexlo
