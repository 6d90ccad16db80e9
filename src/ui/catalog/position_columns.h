#pragma once
// The columns of a grid of supplier positions, as the offers under a catalogue item and the
// price search window both show them: the same nineteen columns in the same order, with the
// same texts, hints, glyphs and highlighted text columns. Only their names' prefix differs
// ("lev2_" and "col_"), and what the window adds after them (sorting, row colours).

#include <QString>

#include <functional>

namespace vexlo {

class DataGrid;
class GridData;
class TDM;

struct PositionColumn {
    enum : int {
        Id,
        Supplier,
        Vendcode,
        Pn,
        Descr,
        Uniprice,
        Msk, // the eight cities, in the grids' order (Ростов на Дону before Самара)
        Spb,
        Ekb,
        Nvs,
        Rnd,
        Sam,
        Chl,
        Nnv,
        Orprice,
        Pricetype,
        Pricedate,
        Status,
        Link,
        Count
    };
};

struct PositionColumnsSetup {
    QString prefix; // of every column name: "lev2_", "col_"
    QString pnName; // the part number column's own part: "PN", "Pn"
    // Whether the list price column is hidden in the grid whose records are `data` (the price
    // hint then adds the list price).
    std::function<bool(const GridData &data)> listPriceHidden;
    // Dates with their time ("Расширенный формат даты").
    std::function<bool()> extendedDate;
};

// Declares the columns on an empty grid (or detail level) and applies them.
void declarePositionColumns(DataGrid &grid, TDM &dm, const PositionColumnsSetup &setup);

} // namespace vexlo
