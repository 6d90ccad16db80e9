#pragma once
// The distinct texts of one grid column and, for every record, which of them it shows. Sorting
// by a text, the filter list, filtering and find read these instead of asking the column's
// callbacks once per record every time: with a quarter of a million records a callback per
// cell is seconds, an index lookup per record is milliseconds. The grid model keeps one per
// column and source until the data changes.

#include "grid_columns.h"
#include "grid_data.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vexlo {

// Which text of a cell an index holds: the stored value's text (what a text column sorts
// by), the screen display text (what find looks in), or the filter text.
enum class GridTextSource { Value, Display, Filter };

// The order of an index's texts: case-folded text order, the cells' values (numbers, dates,
// codes: a text comes where its smallest value would), or first appearance (cheapest; for
// find, which needs no order).
enum class GridTextOrder { Text, Value, Appearance };

// One index of one column.
struct GridTextRequest {
    int column = 0;
    GridTextSource source = GridTextSource::Display;
    GridTextOrder order = GridTextOrder::Appearance;
};

struct GridTextIndex {
    std::vector<int> ids; // per record in data order: the place of its text in `texts`
    QStringList texts;    // distinct texts, in the index's order
};

// The text order of the grid: letter case folded and "ё" taken as "е", then the exact text,
// so that equal texts, and only they, compare equal.
bool gridTextLess(QStringView a, QStringView b);

GridTextIndex buildGridTextIndex(const GridColumns &columns, const GridData &data, int column,
                                 GridTextSource source, GridTextOrder order);

// Whether a source's texts depend on nothing but the cell's own value (no callback, or one the
// column declares so): then they are made once per distinct value.
bool gridTextFollowsValue(const GridColumn &column, GridTextSource source);

} // namespace vexlo
