#pragma once
// The kinds of column the price and catalogue grids share, with the texts, hints, filter texts
// and glyphs every window shows the same way: unified price, list price, the eight city
// availability columns, status, link and price file date; and the grey rows of positions
// without availability or with a special status.

#include "grid_column.h"

#include <functional>
#include <vector>

namespace vexlo {

// Thousands separators and two decimals on screen and in the filter list; two decimals
// without separators in text mode. Right-aligned.
void makeUnipriceColumn(GridColumn &column);
// As the unified price, followed by the currency suffix of the price type in `priceTypeColumn`.
void makeListPriceColumn(GridColumn &column, int priceTypeColumn);
// One availability digit: a glyph on screen, "Склад Транзит", "Склад", "Транзит" in text mode,
// "-" for digit 4 in the filter list, "Склад Москва" style hints. 22 pixels, fixed width.
void makeStockColumn(GridColumn &column);
// The status glyph on screen, its single-line description in text mode and filter list, the
// multi-line description as hint. `specWording` gives the specification window's code-4 text.
void makeStatusColumn(GridColumn &column, bool specWording = false);
// The link glyph on screen, the link in text mode and as hint; a click opens it.
void makeLinkColumn(GridColumn &column);
// "dd.mm.yyyy", or with the time when `extended()` says so.
void makeFileDateColumn(GridColumn &column, std::function<bool()> extended);

// Grey rows of supplier positions: no availability in any of `stockColumns` gives a grey
// background and grey text (unless the row is selected in the focused grid); a status above 1
// in `statusColumn` gives grey text to a row that is not selected.
GridRowStyleHook positionRowStyle(std::vector<int> stockColumns, int statusColumn);

} // namespace vexlo
