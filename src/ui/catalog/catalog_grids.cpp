/*
 * Shows catalogue items in a grid whose rows open into detail views with the offers for that item.
 * Item rows are prepared as a separate GridData, on another thread when there are many, and then
 * taken in whole. Offers are read from the database when a row is first expanded, and a hidden
 * flag column records that this has happened. The offer level acts as the pattern for the single
 * offer views, so options and texts are changed on it and, where needed, on the open views too.
 * The column enums index the data directly and must match the order in which columns are declared.
 */
#include "catalog_grids.h"

#include "catalog/offers.h"
#include "catalog/position_columns.h"
#include "db/db_error.h"
#include "db/tdm.h"
#include "display/display_texts.h"
#include "grid/grid_column_kinds.h"
#include "grid/grid_loader.h"
#include "search/search_query.h"
#include "text/key_value_list.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QSet>

#include <array>
#include <atomic>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// The column of each digit of an availability code (k = 0 to 7), from the one city mapping:
// the grid's k-th city column (in its stored order) shows code position cityColumnPosition(k).
std::array<int, 8> cityColumnsByDigit(int firstCityColumn) {
    std::array<int, 8> columns{};
    // Inverts the mapping: the index is the code position, the value the grid column. If
    // cityColumnPosition(2) were 5, columns[5] would become firstCityColumn + 2. The mapping must
    // yield each of 0 to 7 exactly once, or some digit would be left pointing at column 0.
    for (int c = 0; c < 8; ++c)
        columns[size_t(cityColumnPosition(c))] = firstCityColumn + c;
    return columns;
}

// Relies on the eight city columns standing next to each other from lev1_Msk on, and likewise from
// lev2_Msk on for the offers. Iterating over these arrays visits the columns in code order, which
// need not be the order in the grid.
const std::array<int, 8> kItemCities = cityColumnsByDigit(CatalogGrid::lev1_Msk);
const std::array<int, 8> kOfferCities = cityColumnsByDigit(CatalogGrid::lev2_Msk);

std::vector<int> cityColumns(const std::array<int, 8> &cities) {
    return {cities.begin(), cities.end()};
}

// The item rows of a loader's or a search's result (ItemCell) into the item columns.
const GridColumnMap &itemColumnMap() {
    // Built once, at the first call. That call may come from the thread preparing the rows, which
    // is fine because initialising a local static is synchronised and the map is only read
    // afterwards.
    static const GridColumnMap map = [] {
        GridColumnMap m{{ItemCell::Id, CatalogGrid::lev1_Id},
                        {ItemCell::Pn, CatalogGrid::lev1_Vendcode},
                        {ItemCell::Descr, CatalogGrid::lev1_Descr},
                        {ItemCell::UniPrice, CatalogGrid::lev1_Uniprice},
                        {ItemCell::Vendor, CatalogGrid::lev1_Vendor},
                        {ItemCell::Link, CatalogGrid::lev1_Link}};
        // One stock cell of the source feeds all eight city columns, which is why it is added
        // apart from the one-to-one pairs above. lev1_DetailFilled has no source cell;
        // adoptItems() fills it.
        addStockDigits(m, ItemCell::Stock, CatalogGrid::lev1_Msk);
        return m;
    }();
    return map;
}

// Offer rows at the item's own price (it comes from one of them) stand out in the tooltip
// colour, on top of the grey rules of positions.
GridRowStyleHook offerRowStyle(double itemPrice) {
    // The grey rules are created once and captured together with the price, so the returned hook
    // keeps the price it was made with. A different item price needs a new hook, which FillPItem()
    // installs.
    const GridRowStyleHook grey =
        positionRowStyle(cityColumns(kOfferCities), CatalogGrid::lev2_Status);
    return [grey, itemPrice](const GridRowState &row) {
        GridRowStyle style = grey(row);
        // A selected row in the focused grid keeps the basic style, so the price colour does not
        // cover the selection.
        if (row.selected && row.gridFocused)
            return style;
        // An item price of 0 or less switches the highlighting off, and an offer without a price
        // is never highlighted.
        if (itemPrice <= 0 || row.data.isNull(row.record, CatalogGrid::lev2_Uniprice))
            return style;
        // Compares with a tolerance because the prices are floating-point numbers: for an item
        // price of 10.00, an offer at 10.004 differs by 0.004 and matches, while one at 10.02 does
        // not.
        if (std::abs(row.data.number(row.record, CatalogGrid::lev2_Uniprice) - itemPrice) >= 0.01)
            return style;
        // The colour is given only when at least one city has a non-zero stock digit; the first
        // one found settles it.
        for (int c : kOfferCities) {
            if (row.data.integer(row.record, c) != 0) {
                style.background = QGuiApplication::palette().color(QPalette::ToolTipBase);
                break;
            }
        }
        return style;
    };
}

} // namespace

QString CatalogGrid::defaultLayoutEntries() {
    // One comma-separated list for both levels: loadLayoutEntries() reads the items' part under
    // the prefix G1 and the offers' part under G2. Each column's group starts with its name, which
    // must stay equal to the name given when the column was declared. The internal columns lev1_Id
    // and lev1_DetailFilled have no group here.
    return QStringLiteral("G1N:lev1_Vendcode,G1GI:-1,G1I:2,G1SI:-1,G1SO:0,G1V:-1,G1W:55,"
                          "G1N:lev1_Descr,G1GI:-1,G1I:3,G1SI:-1,G1SO:0,G1V:-1,G1W:644,"
                          "G1N:lev1_Uniprice,G1GI:-1,G1I:4,G1SI:0,G1SO:2,G1V:-1,G1W:76,"
                          "G1N:lev1_Msk,G1GI:-1,G1I:5,G1SI:-1,G1SO:0,G1V:-1,"
                          "G1N:lev1_Spb,G1GI:-1,G1I:6,G1SI:-1,G1SO:0,G1V:-1,"
                          "G1N:lev1_Ekb,G1GI:-1,G1I:7,G1SI:-1,G1SO:0,G1V:-1,"
                          "G1N:lev1_Nvs,G1GI:-1,G1I:8,G1SI:-1,G1SO:0,G1V:-1,"
                          "G1N:lev1_Rnd,G1GI:-1,G1I:9,G1SI:-1,G1SO:0,G1V:-1,"
                          "G1N:lev1_Sam,G1GI:-1,G1I:10,G1SI:-1,G1SO:0,G1V:-1,"
                          "G1N:lev1_Chl,G1GI:-1,G1I:11,G1SI:-1,G1SO:0,G1V:-1,"
                          "G1N:lev1_Nnv,G1GI:-1,G1I:12,G1SI:-1,G1SO:0,G1V:-1,"
                          "G1N:lev1_Vendor,G1GI:-1,G1I:13,G1SI:-1,G1SO:0,G1V:-1,G1W:35,"
                          "G1N:lev1_Link,G1GI:-1,G1I:14,G1SI:-1,G1SO:0,G1V:-1,"
                          "G2N:lev2_Supplier,G2GI:-1,G2I:1,G2SI:-1,G2SO:0,G2V:-1,G2W:50,"
                          "G2N:lev2_Vendcode,G2GI:-1,G2I:2,G2SI:-1,G2SO:0,G2V:-1,G2W:53,"
                          "G2N:lev2_PN,G2GI:-1,G2I:3,G2SI:-1,G2SO:0,G2V:-1,G2W:50,"
                          "G2N:lev2_Descr,G2GI:-1,G2I:4,G2SI:-1,G2SO:0,G2V:-1,G2W:406,"
                          "G2N:lev2_Uniprice,G2GI:-1,G2I:5,G2SI:-1,G2SO:0,G2V:-1,G2W:60,"
                          "G2N:lev2_Msk,G2GI:-1,G2I:6,G2SI:-1,G2SO:0,G2V:-1,"
                          "G2N:lev2_Spb,G2GI:-1,G2I:7,G2SI:-1,G2SO:0,G2V:-1,"
                          "G2N:lev2_Ekb,G2GI:-1,G2I:8,G2SI:-1,G2SO:0,G2V:-1,"
                          "G2N:lev2_Nvs,G2GI:-1,G2I:9,G2SI:-1,G2SO:0,G2V:-1,"
                          "G2N:lev2_Rnd,G2GI:-1,G2I:10,G2SI:-1,G2SO:0,G2V:-1,"
                          "G2N:lev2_Sam,G2GI:-1,G2I:11,G2SI:-1,G2SO:0,G2V:-1,"
                          "G2N:lev2_Chl,G2GI:-1,G2I:12,G2SI:-1,G2SO:0,G2V:-1,"
                          "G2N:lev2_Nnv,G2GI:-1,G2I:13,G2SI:-1,G2SO:0,G2V:-1,"
                          "G2N:lev2_Orprice,G2GI:-1,G2I:14,G2SI:-1,G2SO:0,G2V:-1,G2W:96,"
                          "G2N:lev2_Pricedate,G2GI:-1,G2I:16,G2SI:-1,G2SO:0,G2V:-1,G2W:62,"
                          "G2N:lev2_Status,G2GI:-1,G2I:17,G2SI:-1,G2SO:0,G2V:-1,"
                          "G2N:lev2_Link,G2GI:-1,G2I:18,G2SI:-1,G2SO:0,G2V:-1");
}

// `digit` is the position in the availability code, not the city's place in the grid. Anything
// outside 0 to 7 gives -1 instead of a column.
int CatalogGrid::itemCityColumn(int digit) {
    return digit >= 0 && digit < 8 ? kItemCities[size_t(digit)] : -1;
}

int CatalogGrid::offerCityColumn(int digit) {
    return digit >= 0 && digit < 8 ? kOfferCities[size_t(digit)] : -1;
}

std::vector<int> CatalogGrid::itemHighlightColumns() {
    return {lev1_Vendcode, lev1_Descr, lev1_Vendor};
}

std::vector<int> CatalogGrid::offerHighlightColumns() {
    return {lev2_PN, lev2_Descr, lev2_Vendcode};
}

CatalogGrid::CatalogGrid(TDM &dm, QWidget *parent) : DataGrid(parent), m_dm(dm) {
    declareItemColumns();
    declareOfferColumns();
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &DataGrid::detailExpanding, this, [this](int record, DataGrid *view) {
        // Done at every expansion, before the early return, because the view may be a new one;
        // adoptOfferView() itself skips a view it has already seen.
        adoptOfferView(view);
        if (data().boolean(record, lev1_DetailFilled))
            return;
        // From here on the row counts as filled: opening it again runs no query, and
        // setOffersShowBlocked() includes it when it reloads offers.
        data().setBoolean(record, lev1_DetailFilled, true);
        FillPItem(record);
    });
}

void CatalogGrid::declareItemColumns() {
    // The order of these calls gives the columns their indexes and must follow the lev1_
    // constants, with the eight cities in an unbroken run. The internal names also appear in saved
    // layouts, so renaming one detaches it from its stored settings.
    addColumn(u"lev1_Id"_s, u"#"_s, GridValueType::Integer);
    addColumn(u"lev1_DetailFilled"_s, u"DetailFilled"_s, GridValueType::Boolean);
    addColumn(u"lev1_Vendcode"_s, u"Парт номер"_s, GridValueType::String);
    addColumn(u"lev1_Descr"_s, u"Наименование"_s, GridValueType::String);
    addColumn(u"lev1_Uniprice"_s, u"Цена"_s, GridValueType::Float);
    addColumn(u"lev1_Msk"_s, u"Москва"_s, GridValueType::Word);
    addColumn(u"lev1_Spb"_s, u"С.Петербург"_s, GridValueType::Word);
    addColumn(u"lev1_Ekb"_s, u"Екатеринбург"_s, GridValueType::Word);
    addColumn(u"lev1_Nvs"_s, u"Новосибирск"_s, GridValueType::Word);
    addColumn(u"lev1_Rnd"_s, u"Ростов на Дону"_s, GridValueType::Word);
    addColumn(u"lev1_Sam"_s, u"Самара"_s, GridValueType::Word);
    addColumn(u"lev1_Chl"_s, u"Челябинск"_s, GridValueType::Word);
    addColumn(u"lev1_Nnv"_s, u"Н.Новгород"_s, GridValueType::Word);
    addColumn(u"lev1_Vendor"_s, u"Производитель"_s, GridValueType::String);
    addColumn(u"lev1_Link"_s, u"Ссылка"_s, GridValueType::String);

    // Hidden but needed: expanding, focusing and updating items, as well as loading their offers,
    // all find the item through this column.
    column(lev1_Id).visible = false;
    GridColumn &filled = column(lev1_DetailFilled);
    filled.visible = false;
    // Internal state, so it is also kept out of the columns a user can choose from.
    filled.customizable = false;

    GridColumn &price = column(lev1_Uniprice);
    makeUnipriceColumn(price);
    price.sortIndex = 0;
    price.sortOrder = GridSortOrder::Descending;
    // An item's hint is its unified price alone: it has no list price of its own.
    price.hint = [this](const GridCell &cell) {
        // An item without a price gets no hint, rather than one worked out from a missing number.
        if (cell.data.isNull(cell.record, cell.column))
            return QString();
        return m_dm.GetUniPriceHint(cell.data.number(cell.record, cell.column), 0, 0, false);
    };
    for (int c : kItemCities)
        makeStockColumn(column(c));
    makeLinkColumn(column(lev1_Link));
    for (int c : itemHighlightColumns())
        column(c).highlighted = true;
    applyColumns();
    // The -1 stands where the offers pass their status column; items have none.
    setRowStyleHook(positionRowStyle(cityColumns(kItemCities), -1));
}

void CatalogGrid::declareOfferColumns() {
    // declarePositionColumns() creates the columns in PositionColumn order, while this class
    // addresses them through the lev2_ constants. The assertion compares the first city, the link
    // and the count; the columns in between have to be kept in step by hand.
    static_assert(int(lev2_Link) == PositionColumn::Link && int(lev2_Msk) == PositionColumn::Msk &&
                  int(OfferColumnCount) == PositionColumn::Count);
    DataGrid *offers = detailLevel();
    PositionColumnsSetup setup;
    setup.prefix = u"lev2_"_s;
    setup.pnName = u"PN"_s;
    // An offer's hint adds its list price when the list-price column of its view is hidden.
    setup.listPriceHidden = [this](const GridData &data) {
        // Looked up when the hint is asked for, so it follows the column being shown or hidden in
        // that particular view. Data that belongs to no offer grid counts as having the list price
        // visible.
        const DataGrid *view = offerGridOf(data);
        return view && !view->columns()[lev2_Orprice].visible;
    };
    // Reads the option at each use, so setExtendedDate() needs only to refresh the texts and not
    // to declare the columns again.
    setup.extendedDate = [this] { return m_options.extendedDate; };
    declarePositionColumns(*offers, m_dm, setup);
    // With a price of 0 nothing is highlighted; FillPItem() gives each view a hook with its own
    // item's price.
    offers->setRowStyleHook(offerRowStyle(0));
}

// Finds the grid by comparing the address of its data, since a hint callback receives only the
// data. The open views are tried first, then the offer level itself; null means that the data
// belongs to neither.
const DataGrid *CatalogGrid::offerGridOf(const GridData &data) const {
    for (const DataGrid *view : detailViews()) {
        if (&view->data() == &data)
            return view;
    }
    const DataGrid *level = const_cast<CatalogGrid *>(this)->detailLevel();
    return &level->data() == &data ? level : nullptr;
}

void CatalogGrid::adoptOfferView(DataGrid *view) {
    // The property marks a view that is already set up. Without it, each further expansion would
    // connect the signals again, and one right-click would ask for the menu several times.
    if (view->property("vexloOfferView").toBool())
        return;
    view->setProperty("vexloOfferView", true);
    view->installEventFilter(this);
    // Both objects are watched because mouse presses arrive at the viewport while keyboard focus
    // goes to the view.
    view->viewport()->installEventFilter(this);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
        // Set before the signal goes out, so a menu handler that asks for the focused offer view
        // or the selected offers gets the view that was clicked.
        setFocusedOfferView(view);
        emit offerMenuRequested(view, view->viewport()->mapToGlobal(pos));
    });
    connect(view, &DataGrid::focusedRecordChanged, this,
            [this, view] { setFocusedOfferView(view); });
}

bool CatalogGrid::eventFilter(QObject *watched, QEvent *event) {
    // Only takes note of which offer view the user turned to. The event is then passed to the base
    // class in every case, so its normal handling goes on.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        for (DataGrid *view : detailViews()) {
            if (watched == view || watched == view->viewport()) {
                setFocusedOfferView(view);
                break;
            }
        }
    }
    return DataGrid::eventFilter(watched, event);
}

void CatalogGrid::setFocusedOfferView(DataGrid *view) {
    // Focus, mouse and record changes can all report the same view in a row; the signal is sent
    // only when the view really changes.
    if (m_focusedOfferView == view)
        return;
    m_focusedOfferView = view;
    emit offerViewFocused(view);
}

void CatalogGrid::setItemsFixedRowHeight(bool on) {
    m_options.itemsFixedRowHeight = on;
    setFixedRowHeight(on);
}

void CatalogGrid::setOffersFixedRowHeight(bool on) {
    m_options.offersFixedRowHeight = on;
    // The offer level hands it on to every offer view.
    detailLevel()->setFixedRowHeight(on);
}

void CatalogGrid::setItemsShowBlocked(bool on) {
    // Only remembered here and written out by settingsEntries(); rows already loaded stay as they
    // are.
    m_options.itemsShowBlocked = on;
}

void CatalogGrid::setOffersShowBlocked(bool on) {
    // Leaving early matters, because a change costs one database query for each filled row.
    if (m_options.offersShowBlocked == on)
        return;
    m_options.offersShowBlocked = on;
    for (int record = 0; record < recordCount(); ++record) {
        // Rows never opened are skipped; they read the new option when they are first expanded.
        if (data().boolean(record, lev1_DetailFilled))
            FillPItem(record);
    }
}

void CatalogGrid::setExtendedDate(bool on) {
    if (m_options.extendedDate == on)
        return;
    m_options.extendedDate = on;
    // The dates themselves do not change, only their text, so nothing is loaded again. The level
    // and the existing views are refreshed separately.
    detailLevel()->refreshTexts();
    for (DataGrid *view : detailViews())
        view->refreshTexts();
}

// Takes the five option entries out of the list and gathers the others, from which both column
// layouts are then read. An option that is absent keeps its present value.
QStringList CatalogGrid::applySettings(const QStringList &entries) {
    QStringList rest;
    beginUpdate();
    for (const QString &entry : entries) {
        // Splits at the first colon only: `G1N:lev1_Descr` gives the key G1N and the value
        // lev1_Descr. An entry without a colon is a key with an empty value.
        const qsizetype colon = entry.indexOf(u':');
        const QStringView key = colon < 0 ? QStringView(entry) : QStringView(entry).left(colon);
        const QStringView value = colon < 0 ? QStringView() : QStringView(entry).mid(colon + 1);
        if (key == u"IWW")
            setItemsFixedRowHeight(KeyValueList::readBool(value, m_options.itemsFixedRowHeight));
        else if (key == u"ISB")
            setItemsShowBlocked(KeyValueList::readBool(value, m_options.itemsShowBlocked));
        else if (key == u"PWW")
            setOffersFixedRowHeight(KeyValueList::readBool(value, m_options.offersFixedRowHeight));
        else if (key == u"PSB")
            setOffersShowBlocked(KeyValueList::readBool(value, m_options.offersShowBlocked));
        else if (key == u"PE")
            setExtendedDate(KeyValueList::readBool(value, m_options.extendedDate));
        else
            rest << entry;
    }
    loadLayoutEntries(rest, u"G1"_s);
    detailLevel()->loadLayoutEntries(rest, u"G2"_s);
    endUpdate();
    return rest;
}

QStringList CatalogGrid::settingsEntries() const {
    // The keys must match those applySettings() compares with, or an option would be saved but not
    // restored.
    QStringList entries{KeyValueList::boolItem(u"IWW"_s, m_options.itemsFixedRowHeight),
                        KeyValueList::boolItem(u"ISB"_s, m_options.itemsShowBlocked),
                        KeyValueList::boolItem(u"PWW"_s, m_options.offersFixedRowHeight),
                        KeyValueList::boolItem(u"PSB"_s, m_options.offersShowBlocked),
                        KeyValueList::boolItem(u"PE"_s, m_options.extendedDate)};
    saveLayoutEntries(entries, u"G1"_s);
    // The cast is needed because detailLevel() is not const; the call only reads the layout of
    // that level.
    const_cast<CatalogGrid *>(this)->detailLevel()->saveLayoutEntries(entries, u"G2"_s);
    return entries;
}

// Made apart from the grid, on another thread for a large result, and taken in at once: the
// rows of a quarter of a million items never hold the user-interface thread.
int CatalogGrid::adoptItems(const DataPreparer &rows, bool large,
                            const std::function<bool()> &stillCurrent) {
    // Holds its own copy of `rows` and does not touch the grid, since it may run on another thread
    // and after this function's arguments are gone.
    DataPreparer prepare = [rows](const std::atomic<bool> &cancelled) {
        GridData data = rows(cancelled);
        // New rows have no offers yet, so every flag starts as false and the first expansion loads
        // them.
        for (int record = 0; record < data.recordCount(); ++record)
            data.setBoolean(record, lev1_DetailFilled, false);
        return data;
    };
    if (large)
        return adoptPrepared(std::move(prepare), stillCurrent);
    // A small result is prepared right here on the calling thread, so one check before the work is
    // enough. A result that is out of date, like one the grid does not accept, gives -1; otherwise
    // the number of records is returned.
    if (stillCurrent && !stillCurrent())
        return -1;
    // Never set: nobody can cancel this direct call, but the preparer expects a flag.
    const std::atomic<bool> cancelled(false);
    return adoptData(prepare(cancelled)) ? recordCount() : -1;
}

int CatalogGrid::loadItems(const QString &commaList, const std::function<bool()> &stillCurrent) {
    // The column types are copied into the lambda here, on the calling thread, so the preparing
    // thread need not look at the grid's columns. The length of the text decides whether the
    // result counts as large.
    return adoptItems(
        [types = columns().types(), commaList](const std::atomic<bool> &cancelled) {
            return prepareGridRows(types, commaList, itemColumnMap(), &cancelled);
        },
        commaList.size() >= kPreparedTextSize, stillCurrent);
}

int CatalogGrid::loadItems(SearchResult rows, const std::function<bool()> &stillCurrent) {
    // The rows move to the thread that reads them; nothing else touches them meanwhile.
    auto shared = std::make_shared<const SearchResult>(std::move(rows));
    // The shared pointer keeps copies of the lambda cheap, as they all refer to the same rows, and
    // keeps those rows alive until the last copy is gone.
    return adoptItems(
        [types = columns().types(), shared](const std::atomic<bool> &cancelled) {
            return prepareGridRows(types, *shared, itemColumnMap(), &cancelled);
        },
        shared->size() >= kPreparedRows, stillCurrent);
}

// Gives item numbers and not record indexes, because indexes need not survive a reload. With items
// 12 and 57 open the result is `12,57`, which expandItems() accepts.
QString CatalogGrid::expandedItemIds() const {
    QStringList ids;
    for (int record : expandedRecords())
        ids << QString::number(data().integer(record, lev1_Id));
    return ids.join(u',');
}

void CatalogGrid::expandItems(const QString &expandedList) {
    QSet<qint64> ids;
    for (const QStringView part : QStringView(expandedList).split(u',')) {
        bool ok = false;
        // Parts that are not numbers are passed over, so `12, x,57` opens items 12 and 57; an
        // empty list opens nothing.
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids.insert(id);
    }
    if (ids.isEmpty())
        return;
    // Goes through the loaded rows instead of the list, so an item that is no longer there is
    // simply left out.
    for (int record = 0; record < recordCount(); ++record) {
        if (ids.contains(data().integer(record, lev1_Id)))
            setExpanded(record, true);
    }
}

// Replaces all offers in the view of one item row with what the database holds now. It serves both
// the first expansion and the reload after the blocked-offers option changes, and does nothing for
// a row without a detail view.
void CatalogGrid::FillPItem(int record) {
    DataGrid *view = detailView(record);
    if (!view || record < 0 || record >= recordCount())
        return;
    const qint64 itemId = data().integer(record, lev1_Id);
    std::vector<OfferRow> offers;
    QString failure;
    // The query runs before beginUpdate(), so an exception cannot leave the view in the middle of
    // an update. After an error `offers` is empty and the view is emptied too, so no old rows
    // remain that could be taken for current ones.
    try {
        offers = loadOffers(m_dm.Connection, itemId, m_options.offersShowBlocked);
    } catch (const DbError &error) {
        failure = error.message();
    }
    view->beginUpdate();
    view->resetRecords(int(offers.size()));
    GridData &d = view->data();
    for (int k = 0; k < int(offers.size()); ++k) {
        const OfferRow &o = offers[size_t(k)];
        d.setInteger(k, lev2_Id, o.ID);
        d.setText(k, lev2_Supplier, o.Supplier);
        d.setText(k, lev2_Vendcode, o.Vendcode);
        d.setText(k, lev2_PN, o.PN);
        d.setText(k, lev2_Descr, o.Descr);
        // A missing price is left unset instead of being written as 0, so offerRowStyle() can tell
        // it from a real price. The list price and the price date are treated the same way.
        if (o.Uniprice)
            d.setNumber(k, lev2_Uniprice, *o.Uniprice);
        // Takes the code apart digit by digit: digit 3, for instance, goes into column
        // kOfferCities[3], whatever place that city has in the grid.
        for (int digit = 0; digit < 8; ++digit)
            d.setInteger(k, kOfferCities[size_t(digit)], stockDigit(o.Stock, digit));
        if (o.Orprice)
            d.setNumber(k, lev2_Orprice, *o.Orprice);
        d.setInteger(k, lev2_Pricetype, o.Pricetype);
        if (o.Pricedate)
            d.setNumber(k, lev2_Pricedate, *o.Pricedate);
        d.setInteger(k, lev2_Status, o.Status);
        d.setText(k, lev2_Link, o.Link);
    }
    // Installed anew at each filling, because the hook carries the item price as it was when it
    // was made.
    view->setRowStyleHook(offerRowStyle(data().number(record, lev1_Uniprice)));
    view->endUpdate();
    // Reported last, when the view is complete again, so a handler may show a message or use the
    // grid.
    if (!failure.isEmpty())
        emit offersFailed(failure);
}

bool CatalogGrid::focusItem(qint64 itemId) {
    // Searches only the rows now shown, so an item that is loaded but not shown gives false and
    // leaves focus and selection alone.
    for (int record : shownRecords()) {
        if (data().integer(record, lev1_Id) != itemId)
            continue;
        // Cleared first, so rows selected earlier are not acted upon together with the item just
        // found.
        clearSelection();
        setFocusedRecord(record, true);
        setFocus();
        return true;
    }
    return false;
}

// Changes only the texts in the grid; nothing is written to the database. The loop does not stop
// at the first match, so every row with this number is updated.
void CatalogGrid::updateItemTexts(qint64 itemId, const QString &pn, const QString &descr) {
    beginUpdate();
    for (int record = 0; record < recordCount(); ++record) {
        if (data().integer(record, lev1_Id) != itemId)
            continue;
        data().setText(record, lev1_Vendcode, pn);
        data().setText(record, lev1_Descr, descr);
    }
    endUpdate();
}

void CatalogGrid::setHighlightWords(const QStringList &words) {
    // The offer level hands them on to its views.
    DataGrid::setHighlightWords(words);
}

qint64 CatalogGrid::focusedItemId() const {
    const int record = focusedRecord();
    // 0 stands for no focused item.
    return record < 0 ? 0 : data().integer(record, lev1_Id);
}

DataGrid *CatalogGrid::focusedOfferView() const {
    DataGrid *view = m_focusedOfferView.data();
    // The remembered view may be gone, or still exist without being one of the grid's present
    // detail views. It is returned only if it is found among those, so callers must be ready for
    // null.
    if (!view)
        return nullptr;
    for (DataGrid *own : detailViews()) {
        if (own == view)
            return view;
    }
    return nullptr;
}

qint64 CatalogGrid::focusedOfferId() const {
    const DataGrid *view = focusedOfferView();
    // No view and no focused row both end up as -1, which becomes the offer number 0.
    const int record = view ? view->focusedRecord() : -1;
    return record < 0 ? 0 : view->data().integer(record, lev2_Id);
}

std::vector<SpecAddRow> CatalogGrid::selectedItemRows() const {
    std::vector<int> records = selectedRecords();
    // Without a selection the focused row stands in for it, so a command works on the row the user
    // is at. The result is empty only when there is neither.
    if (records.empty() && focusedRecord() >= 0)
        records.push_back(focusedRecord());
    std::vector<SpecAddRow> rows;
    rows.reserve(records.size());
    for (int record : records)
        rows.push_back({data().integer(record, lev1_Id), data().number(record, lev1_Uniprice)});
    return rows;
}

std::vector<qint64> CatalogGrid::selectedOfferIds() const {
    // Only the offer view used last counts; rows selected in the views of other items are left
    // out.
    const DataGrid *view = focusedOfferView();
    if (!view)
        return {};
    std::vector<int> records = view->selectedRecords();
    // The same fallback to the focused row as in selectedItemRows(), here within this one view.
    if (records.empty() && view->focusedRecord() >= 0)
        records.push_back(view->focusedRecord());
    std::vector<qint64> ids;
    ids.reserve(records.size());
    for (int record : records)
        ids.push_back(view->data().integer(record, lev2_Id));
    return ids;
}

} // namespace vexlo
