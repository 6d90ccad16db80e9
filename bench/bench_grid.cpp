// The data grid at 250 000 records and at the data set's size (a million by default): filling
// it from a worker's comma-list result, find without a match, opening filter lists, sorting by
// a description and by a price, filtering, and the window of cells a screen shows. Each step
// that runs on the user-interface thread is measured on data it has not seen yet (what it
// costs the first time, after a load), and is printed in milliseconds next to a floor measured
// in the same run: the same texts or numbers read in a plain loop, or sorted bare. The target
// is 100 ms per step at 250 000 records.

#include "bench_common.h"

#include "grid/data_grid.h"
#include "grid/grid_column_kinds.h"
#include "grid/grid_loader.h"
#include "grid/grid_model.h"
#include "search/search_query.h"
#include "text/comma_list.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

enum Col { Id, Descr, Price, Msk, Vendor };

void declare(DataGrid &grid) {
    grid.addColumn(u"lev1_Id"_s, u"#"_s, GridValueType::Integer);
    grid.addColumn(u"lev1_Descr"_s, u"Наименование"_s, GridValueType::String);
    makeUnipriceColumn(
        grid.column(grid.addColumn(u"lev1_Uniprice"_s, u"Цена"_s, GridValueType::Float)));
    makeStockColumn(grid.column(grid.addColumn(u"lev1_Msk"_s, u"Москва"_s, GridValueType::Word)));
    grid.addColumn(u"lev1_Vendor"_s, u"Производитель"_s, GridValueType::String);
    grid.column(Id).visible = false;
    grid.applyColumns();
}

// A catalogue result of `records` rows as the search worker hands it over: descriptions of a
// few words and a model number, prices with cents, one of 200 vendors.
QString generateResult(int records) {
    QRandomGenerator random(20240301);
    const QStringList words{u"Кабель"_s,     u"Монитор"_s, u"Память"_s, u"DDR4"_s,   u"USB"_s,
                            u"Клавиатура"_s, u"Мышь"_s,    u"SSD"_s,    u"Корпус"_s, u"черный"_s,
                            u"Ноутбук"_s,    u"HDMI"_s,    u"белый"_s,  u"Блок"_s,   u"питания"_s};
    QStringList rows;
    rows.reserve(records);
    for (int r = 0; r < records; ++r) {
        const QString descr = words[random.bounded(15)] + u' ' + words[random.bounded(15)] + u' ' +
                              words[random.bounded(15)] + u" X-"_s +
                              QString::number(random.bounded(1000000));
        const QString stock = QString::number(random.bounded(5));
        rows << writeCommaList({QString::number(r + 1), u"PN"_s + QString::number(r), descr,
                                QString::number(random.bounded(10000000) / 100.0), stock,
                                u"Vendor "_s + QString::number(random.bounded(200)), QString()});
    }
    return writeCommaList(rows);
}

// Something in the data changes, so the next step works the way it does after a load.
void touch(DataGrid &grid) {
    grid.data().setInteger(0, Id, grid.data().integer(0, Id));
}

void msRow(const QString &what, double measured, double floor) {
    bench::row(qPrintable(what), QString::asprintf("%.0f ms", measured * 1000),
               QString::asprintf("%.0f ms", floor * 1000),
               QString::asprintf("%.1f", measured / std::max(floor, 1e-6)));
}

double slowest = 0; // the longest the user-interface thread was blocked at 250 000 records

// How long a step took, and the longest stretch of it in which the user-interface thread ran
// no event (a timer ticking every 2 ms tells): a step that waits for another thread keeps the
// thread free while it waits.
struct Step {
    double wall = 0;
    double block = 0;
};

template <typename F> Step measure(F &&step) {
    QElapsedTimer wall;
    QElapsedTimer since;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since.nsecsElapsed());
        since.restart();
    });
    tick.start();
    wall.start();
    since.start();
    step();
    longest = std::max(longest, since.nsecsElapsed());
    return {bench::seconds(wall), double(longest) / 1e9};
}

void runAt(int records, bool target) {
    const QString size = records >= 1000000 && records % 1000000 == 0
                             ? QString::number(records / 1000000) + u"M"_s
                             : QString::number(records / 1000) + u"k"_s;
    auto label = [&size](const char *what) {
        return u"grid %1: "_s.arg(size) + QLatin1StringView(what);
    };
    // A user-interface step: its longest block of the thread, and its whole time when it
    // waited for another thread.
    auto uiRow = [&label, target](const char *what, Step step, double floor) {
        if (target)
            slowest = std::max(slowest, step.block);
        msRow(label(what), step.block, floor);
        if (step.wall - step.block > 0.005)
            msRow(label(what) + u", done"_s, step.wall, floor);
    };
    QElapsedTimer timer;
    const QString result = generateResult(records);

    DataGrid grid;
    declare(grid);
    GridColumnMap map{{ItemCell::Id, Id},
                      {ItemCell::Descr, Descr},
                      {ItemCell::UniPrice, Price},
                      {ItemCell::Stock, Msk, 0},
                      {ItemCell::Vendor, Vendor}};

    // Loading: the floor parses the same text into rows and cells.
    timer.start();
    qsizetype cells = 0;
    for (const QString &row : parseCommaList(result))
        cells += parseCommaList(row).size();
    const double parseFloor = bench::seconds(timer);
    timer.start();
    loadGridRows(grid, result, map);
    msRow(label("load a result into the grid"), bench::seconds(timer), parseFloor);
    if (grid.recordCount() != records)
        std::fprintf(stderr, "loaded %d records of %d\n", grid.recordCount(), records);
    // The same result read on another thread and adopted by a grid that already shows rows
    // (as a window loading its next category): its longest block of the user-interface thread,
    // and the whole time until the rows are shown.
    {
        DataGrid next;
        declare(next);
        loadGridRows(next, generateResult(1000), map);
        int adopted = 0;
        uiRow("load a result, read on another thread",
              measure([&] { adopted = loadGridRowsPrepared(next, result, map); }), parseFloor);
        if (adopted != records)
            std::fprintf(stderr, "adopted %d records of %d\n", adopted, records);
        // Replacing a large set of rows frees the old ones away from this thread too.
        uiRow("load it again over the rows shown",
              measure([&] { adopted = loadGridRowsPrepared(next, result, map); }), parseFloor);
    }
    const GridData &data = grid.data();

    // Find without a match: the floor looks for the text in the same description and vendor
    // texts in a plain loop.
    GridFindOptions options;
    options.text = u"Принтер"_s;
    timer.start();
    int plainHits = 0;
    for (int r = 0; r < records; ++r) {
        if (data.text(r, Descr).contains(options.text, Qt::CaseInsensitive) ||
            data.text(r, Vendor).contains(options.text, Qt::CaseInsensitive))
            ++plainHits;
    }
    const double findFloor = bench::seconds(timer);
    touch(grid);
    bool found = false;
    uiRow("find, no match (first)", measure([&] { found = grid.findNext(options); }), findFloor);
    uiRow("find, no match (again)", measure([&] { found = grid.findNext(options) || found; }),
          findFloor);
    GridFindOptions across = options;
    across.text = u"Принтер черный"_s; // a blank: row texts are put together
    uiRow("find across cells, no match", measure([&] { found = grid.findNext(across) || found; }),
          findFloor);
    if (found || plainHits > 0)
        std::fprintf(stderr, "find found a row that is not there\n");

    // Filter lists: the floor reads the same cells in a plain loop.
    timer.start();
    qsizetype chars = 0;
    for (int r = 0; r < records; ++r)
        chars += data.text(r, Vendor).size();
    const double vendorFloor = bench::seconds(timer);
    touch(grid);
    qsizetype vendors = 0;
    uiRow("filter list of a text column",
          measure([&] { vendors = grid.filterTexts(Vendor).size(); }), vendorFloor);
    timer.start();
    double sum = 0;
    for (int r = 0; r < records; ++r)
        sum += data.number(r, Price);
    const double priceFloor = bench::seconds(timer);
    qsizetype prices = 0;
    uiRow("filter list of the price column",
          measure([&] { prices = grid.filterTexts(Price).size(); }), priceFloor);
    qsizetype stocks = 0;
    uiRow("filter list of a city column", measure([&] { stocks = grid.filterTexts(Msk).size(); }),
          priceFloor);

    // Filtering by a vendor and a stock text.
    uiRow("filter by a vendor and a stock text", measure([&] {
              grid.setColumnFilter(Vendor, u"Vendor 7"_s);
              grid.setColumnFilter(Msk, u"Склад"_s);
          }),
          vendorFloor);
    grid.clearColumnFilter(Vendor);
    grid.clearColumnFilter(Msk);

    // Sorting by the description: the floor sorts the same texts bare.
    std::vector<QString> texts;
    timer.start();
    texts.reserve(size_t(records));
    for (int r = 0; r < records; ++r)
        texts.push_back(data.text(r, Descr));
    std::sort(texts.begin(), texts.end());
    const double textFloor = bench::seconds(timer);
    touch(grid);
    grid.columns().setSort(Descr, GridSortOrder::Ascending);
    uiRow("sort by description (first)", measure([&] { grid.refresh(); }), textFloor);
    grid.columns().setSort(Descr, GridSortOrder::Descending);
    uiRow("sort by description (again)", measure([&] { grid.refresh(); }), textFloor);

    // Sorting by the price: the floor sorts the same keys bare.
    std::vector<std::pair<double, int>> priceKeys;
    timer.start();
    priceKeys.reserve(size_t(records));
    for (int r = 0; r < records; ++r)
        priceKeys.emplace_back(data.number(r, Price), r);
    std::stable_sort(priceKeys.begin(), priceKeys.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    const double sortFloor = bench::seconds(timer);
    touch(grid);
    grid.columns().setSort(Price, GridSortOrder::Descending);
    uiRow("sort by price", measure([&] { grid.refresh(); }), sortFloor);

    // A screen of cells (40 rows) from the middle, a thousand times, against reading the same
    // values bare.
    GridModel *model = grid.gridModel();
    const int first = records / 2;
    const int screen = std::min(40, records - first);
    timer.start();
    double sink = 0;
    for (int pass = 0; pass < 1000; ++pass) {
        for (int r = first; r < first + screen; ++r) {
            for (int c = 0; c < model->columnCount(); ++c)
                sink += data.plainText(r, c).size();
        }
    }
    const double screenFloor = bench::seconds(timer);
    timer.start();
    for (int pass = 0; pass < 1000; ++pass) {
        for (int r = first; r < first + screen; ++r) {
            for (int c = 0; c < model->columnCount(); ++c)
                sink += model->data(model->index(r, c)).toString().size();
        }
    }
    msRow(label("1000 screens of cell texts"), bench::seconds(timer), screenFloor);
    if (sink < 0 || cells + chars + vendors + prices + stocks < 0 || sum < 0)
        std::fprintf(stderr, "unreachable\n");
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = bench::dataSetArgs(app.arguments()).positions;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    bench::header();
    constexpr int kTargetRecords = 250'000;
    runAt(std::min(records, kTargetRecords), true);
    if (records > kTargetRecords)
        runAt(records, false);
    std::printf("\ngrid: the longest block of the user-interface thread at %d records was %.0f ms "
                "(target 100 ms)\n",
                std::min(records, kTargetRecords), slowest * 1000);
    return 0;
}
