#pragma once
// Stored grid layouts: for each customizable column, in position order, the entries
// N (name), GI, I, SI, SO (visible columns only), V and W (resizable columns only) as
// KEY:VALUE items of a key-value list, each key behind an optional prefix ("G1", "G2" when
// one settings string holds two grids). Pure rules over GridColumns.

#include "grid_columns.h"

#include <QString>
#include <QStringList>

namespace vexlo {

// Appends the grid's entries, each key behind `prefix`, to `entries`.
void saveLayoutEntries(QStringList &entries, const QString &prefix, const GridColumns &columns);

// Applies, in order, the entries that carry `prefix` and removes them; every other entry, and
// an entry of a column the grid does not have, stays in the list in its order.
void loadLayoutEntries(QStringList &entries, const QString &prefix, GridColumns &columns);

// The grid layout string: the comma list of the entries with the empty prefix.
QString saveGridLayout(const GridColumns &columns);
void loadGridLayout(GridColumns &columns, const QString &text);

} // namespace vexlo
