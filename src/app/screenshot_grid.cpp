/*
 * Builds a data grid outside the main window, fills it through a search worker and saves it sorted
 * and filtered. The Col values tie the parts together: they are the column indices for the set-up,
 * the column map, the sort and the filter, so they must follow the order of the addColumn calls.
 * Loading, sorting and filtering happen in the worker's completion callback, as the vendor to
 * filter by is taken from the loaded rows.
 */
#include "screenshot_grid.h"

#include "db/tdm.h"
#include "grid/data_grid.h"
#include "grid/grid_column_kinds.h"
#include "grid/grid_loader.h"
#include "search/search_query.h"
#include "widgets/worker_slot.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

constexpr int kSettleMs = 800;

// The cities take 4 to 11, so Orprice is 12 and Vendor 16. A column added in another place shifts
// the later ones, and both lists have to change together.
enum Col {
    Supplier,
    Pn,
    Descr,
    Uniprice,
    Msk, // the eight cities follow
    Orprice = Msk + 8,
    Pricetype,
    Pricedate,
    Status,
    Vendor,
};

void declareColumns(DataGrid &grid) {
    grid.addColumn(u"col_Supplier"_s, u"Поставщик"_s, GridValueType::String);
    grid.addColumn(u"col_Pn"_s, u"Парт номер"_s, GridValueType::String);
    grid.addColumn(u"col_Descr"_s, u"Наименование"_s, GridValueType::String);
    // addColumn returns the new column's index, which column() turns into the object that the
    // helper adjusts.
    makeUnipriceColumn(
        grid.column(grid.addColumn(u"col_Uniprice"_s, u"Цена"_s, GridValueType::Float)));
    // There must be exactly eight names, as Orprice is set to Msk + 8. They share one column name
    // and differ in the caption alone.
    for (const QString &city : {u"Москва"_s, u"С.Петербург"_s, u"Екатеринбург"_s, u"Новосибирск"_s,
                                u"Ростов на Дону"_s, u"Самара"_s, u"Челябинск"_s, u"Н.Новгород"_s})
        makeStockColumn(grid.column(grid.addColumn(u"col_City"_s, city, GridValueType::Word)));
    // Pricetype is passed as 13 although that column is added just after this one; the enum fixes
    // its index beforehand.
    makeListPriceColumn(
        grid.column(grid.addColumn(u"col_Orprice"_s, u"Цена из прайса"_s, GridValueType::Float)),
        Pricetype);
    grid.addColumn(u"col_Pricetype"_s, u"PRICETYPE"_s, GridValueType::Word);
    makeFileDateColumn(
        grid.column(grid.addColumn(u"col_Pricedate"_s, u"Дата"_s, GridValueType::DateTime)),
        [] { return false; });
    makeStatusColumn(
        grid.column(grid.addColumn(u"col_Status"_s, u"Статус"_s, GridValueType::Word)));
    grid.addColumn(u"col_Vendor"_s, u"Производитель"_s, GridValueType::String);
    grid.column(Supplier).width = 90;
    grid.column(Pn).width = 60; // a narrow caption beside its marks
    grid.column(Descr).width = 420;
    grid.column(Uniprice).width = 80;
    grid.column(Orprice).width = 100;
    // Hidden but still filled through columnMap, since the list price column refers to it.
    grid.column(Pricetype).visible = false;
    grid.column(Vendor).width = 110;
    // Comes after the widths and the hidden flag, so that it works on the finished column
    // settings.
    grid.applyColumns();
    grid.setRowStyleHook(positionRowStyle(
        {Msk, Msk + 1, Msk + 2, Msk + 3, Msk + 4, Msk + 5, Msk + 6, Msk + 7}, Status));
}

// Says which grid column receives which cell of a found position; loadGridRows is given this map
// along with the rows.
GridColumnMap columnMap() {
    GridColumnMap map{{PositionCell::File, Supplier},       {PositionCell::Pn, Pn},
                      {PositionCell::Descr, Descr},         {PositionCell::UniPrice, Uniprice},
                      {PositionCell::OrPrice, Orprice},     {PositionCell::PriceType, Pricetype},
                      {PositionCell::PriceDate, Pricedate}, {PositionCell::Status, Status},
                      {PositionCell::Vendor, Vendor}};
    // The stock cell has no entry of its own above, as it concerns several columns: the helper is
    // told just the first city's.
    addStockDigits(map, PositionCell::Stock, Msk);
    return map;
}

} // namespace

void scheduleGridScreenshot(TDM &dm, const QString &path) {
    // The grid has no parent; the attribute above all matters for freeing it, which happens when
    // it is closed after the save.
    auto *grid = new DataGrid;
    grid->setAttribute(Qt::WA_DeleteOnClose);
    grid->setWindowTitle(u"Morvane Vexlo"_s);
    declareColumns(*grid);
    grid->resize(1240, 560);
    grid->show();

    // A child of the grid, so the slot goes away together with it.
    auto *slot = new WorkerSlot(grid);
    auto *worker = new TSearchReadData;
    // The worker's inputs are all set before start(), because afterwards it may already be reading
    // them.
    worker->target = TSearchReadData::Target::Positions;
    worker->DatabaseLocation = dm.FDatabaseLocation;
    worker->SearchString = u"диск"_s;
    worker->SearchMode = SearchRequest::Substring;
    slot->start<TSearchReadData>(worker, [grid, slot, path](TSearchReadData *done) {
        // The loader gets a way to ask whether this worker is still the slot's current one, so
        // that an outdated result can be recognised.
        loadGridRows(*grid, done->CatalogDataList, columnMap(),
                     [slot, done] { return slot->isCurrent(done); });
        grid->columns().setSort(Uniprice, GridSortOrder::Descending);
        // Read after the loading, as the texts come from the rows. The preferred vendor is used if
        // it is among them, otherwise the first one; with no vendors no filter is set.
        const QStringList vendors = grid->filterTexts(Vendor);
        if (!vendors.isEmpty())
            grid->setColumnFilter(Vendor, vendors.contains(u"Seagate"_s) ? u"Seagate"_s
                                                                         : vendors.constFirst());
        grid->refresh();
        // An empty result is reported but still saved; the exit code depends on the writing of the
        // file alone.
        if (grid->recordCount() == 0)
            std::fprintf(stderr, "screenshot: the search found nothing to show\n");
        QTimer::singleShot(kSettleMs, grid, [grid, path] {
            const bool saved = grid->grab().save(path, "PNG");
            if (!saved)
                std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(path));
            // Closing also schedules the grid's deletion, so the picture is taken before it and
            // the result is kept in a local variable.
            grid->close();
            QApplication::exit(saved ? 0 : 1);
        });
    });
}

} // namespace vexlo
