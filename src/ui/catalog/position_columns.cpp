/*
 * Builds the column set of a supplier position grid from one table, then gives single columns
 * their look and behaviour by index. A column's index is its PositionColumn value, so the table
 * and the enum must run in the same order and the grid must be empty at the start. The callbacks
 * from the setup outlive the call: the grid's columns keep them.
 */
#include "position_columns.h"

#include "db/tdm.h"
#include "grid/data_grid.h"
#include "grid/grid_column_kinds.h"

using namespace Qt::StringLiterals;

namespace vexlo {

void declarePositionColumns(DataGrid &grid, TDM &dm, const PositionColumnsSetup &setup) {
    using C = PositionColumn;
    const struct {
        QString name;
        QString caption;
        GridValueType type;
    } columns[] = {
        {u"Id"_s, u"ID"_s, GridValueType::Integer},
        {u"Supplier"_s, u"Поставщик"_s, GridValueType::String},
        {u"Vendcode"_s, u"Код поставщика"_s, GridValueType::String},
        {setup.pnName, u"Парт номер"_s, GridValueType::String},
        {u"Descr"_s, u"Наименование"_s, GridValueType::String},
        {u"Uniprice"_s, u"Цена"_s, GridValueType::Float},
        {u"Msk"_s, u"Москва"_s, GridValueType::Word},
        {u"Spb"_s, u"С.Петербург"_s, GridValueType::Word},
        {u"Ekb"_s, u"Екатеринбург"_s, GridValueType::Word},
        {u"Nvs"_s, u"Новосибирск"_s, GridValueType::Word},
        {u"Rnd"_s, u"Ростов на Дону"_s, GridValueType::Word},
        {u"Sam"_s, u"Самара"_s, GridValueType::Word},
        {u"Chl"_s, u"Челябинск"_s, GridValueType::Word},
        {u"Nnv"_s, u"Н.Новгород"_s, GridValueType::Word},
        {u"Orprice"_s, u"Цена из прайса"_s, GridValueType::Float},
        {u"Pricetype"_s, u"PRICETYPE"_s, GridValueType::Word},
        {u"Pricedate"_s, u"Дата"_s, GridValueType::DateTime},
        {u"Status"_s, u"Статус"_s, GridValueType::Word},
        {u"Link"_s, u"Ссылка"_s, GridValueType::String},
    };
    // Checks the number of rows, not their order: two swapped rows would still compile and put
    // formats and hints on the wrong columns.
    static_assert(std::size(columns) == C::Count);
    for (const auto &c : columns)
        grid.addColumn(setup.prefix + c.name, c.caption, c.type);

    // Both stay in the grid although hidden, because other columns depend on them: the price hint
    // and the list price column read Pricetype.
    for (int c : {int(C::Id), int(C::Pricetype)}) {
        grid.column(c).visible = false;
        grid.column(c).customizable = false;
    }
    GridColumn &price = grid.column(C::Uniprice);
    makeUnipriceColumn(price);
    // `dm` is held by reference and must outlive the grid, while `listPriceHidden` is copied
    // because `setup` may be gone when a hint is asked for. Without that callback the list price
    // counts as not hidden.
    price.hint = [&dm, hidden = setup.listPriceHidden](const GridCell &cell) {
        if (cell.data.isNull(cell.record, cell.column))
            return QString();
        return dm.GetUniPriceHint(
            cell.data.number(cell.record, cell.column), cell.data.number(cell.record, C::Orprice),
            int(cell.data.integer(cell.record, C::Pricetype)), hidden && hidden(cell.data));
    };
    // Runs over indexes 6 to 13, so the eight cities must stay adjacent in the enum.
    for (int c = C::Msk; c <= C::Nnv; ++c)
        makeStockColumn(grid.column(c));
    makeListPriceColumn(grid.column(C::Orprice), C::Pricetype);
    makeFileDateColumn(grid.column(C::Pricedate), setup.extendedDate);
    makeStatusColumn(grid.column(C::Status));
    makeLinkColumn(grid.column(C::Link));
    for (int c : {int(C::Pn), int(C::Descr), int(C::Vendcode)})
        grid.column(c).highlighted = true;
    grid.applyColumns();
}

} // namespace vexlo
