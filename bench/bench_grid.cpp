// The data grid's model with a million records: sorting by a price and by a description,
// filtering by an availability text and the window of cells a screen shows, each against a
// floor of the same work done on bare vectors (std::sort of the same keys, one pass of the same
// comparison).

#include "bench_common.h"

#include "grid/grid_column_kinds.h"
#include "grid/grid_model.h"

#include <QApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

enum Col { Id, Descr, Price, Msk, Vendor };

void declare(GridModel &model) {
    auto add = [&model](const QString &name, GridValueType type) {
        GridColumn column;
        column.name = name;
        column.caption = name;
        column.type = type;
        return model.columns().add(column);
    };
    add(u"lev1_Id"_s, GridValueType::Integer);
    add(u"lev1_Descr"_s, GridValueType::String);
    makeUnipriceColumn(model.columns()[add(u"lev1_Uniprice"_s, GridValueType::Float)]);
    makeStockColumn(model.columns()[add(u"lev1_Msk"_s, GridValueType::Word)]);
    add(u"lev1_Vendor"_s, GridValueType::String);
    model.resetDataColumns();
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = bench::dataSetArgs(app.arguments()).positions;

    GridModel model;
    declare(model);
    QRandomGenerator random(20240301);
    const QStringList words{u"Кабель"_s,     u"Монитор"_s, u"Память"_s, u"DDR4"_s,   u"USB"_s,
                            u"Клавиатура"_s, u"Мышь"_s,    u"SSD"_s,    u"Корпус"_s, u"черный"_s};
    GridData &data = model.data();
    data.setRecordCount(records);
    for (int r = 0; r < records; ++r) {
        data.setInteger(r, Id, r + 1);
        data.setText(r, Descr,
                     words[random.bounded(10)] + u' ' + words[random.bounded(10)] + u' ' +
                         QString::number(random.bounded(100000)));
        data.setNumber(r, Price, random.bounded(100000) / 100.0);
        data.setInteger(r, Msk, random.bounded(5));
        data.setText(r, Vendor, u"Vendor "_s + QString::number(random.bounded(200)));
    }

    bench::header();
    QElapsedTimer timer;

    // Price, descending.
    std::vector<std::pair<double, int>> priceKeys;
    timer.start();
    priceKeys.reserve(size_t(records));
    for (int r = 0; r < records; ++r)
        priceKeys.emplace_back(data.number(r, Price), r);
    std::stable_sort(priceKeys.begin(), priceKeys.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    const double priceFloor = bench::seconds(timer);
    model.columns().setSort(Price, GridSortOrder::Descending);
    timer.start();
    model.rebuild();
    bench::timeRow("grid: sort the records by price", bench::seconds(timer), priceFloor);

    // Description, by the collator.
    std::vector<QString> texts;
    timer.start();
    texts.reserve(size_t(records));
    for (int r = 0; r < records; ++r)
        texts.push_back(data.text(r, Descr));
    std::sort(texts.begin(), texts.end());
    const double textFloor = bench::seconds(timer);
    model.columns().setSort(Descr, GridSortOrder::Ascending);
    timer.start();
    model.rebuild();
    bench::timeRow("grid: sort the records by description", bench::seconds(timer), textFloor);

    // Filter by an availability text, unsorted.
    model.columns().clearSort();
    std::vector<int> kept;
    timer.start();
    kept.reserve(size_t(records));
    for (int r = 0; r < records; ++r) {
        if (data.integer(r, Msk) == 2)
            kept.push_back(r);
    }
    const double filterFloor = bench::seconds(timer);
    model.setColumnFilter(Msk, u"Склад"_s);
    timer.start();
    model.rebuild();
    bench::timeRow("grid: filter the records by a stock text", bench::seconds(timer), filterFloor);
    if (model.rowCount() != int(kept.size()))
        std::fprintf(stderr, "filter kept %d rows, expected %zu\n", model.rowCount(), kept.size());
    model.clearFilters();
    model.rebuild();

    // A screen of cells (40 rows) from the middle, a thousand times, against reading the same
    // values bare.
    const int first = records / 2;
    const int screen = std::min(40, records - first);
    timer.start();
    double sink = 0;
    for (int pass = 0; pass < 1000; ++pass) {
        for (int r = first; r < first + screen; ++r) {
            for (int c = 0; c < model.columnCount(); ++c)
                sink += data.plainText(r, c).size();
        }
    }
    const double screenFloor = bench::seconds(timer);
    timer.start();
    for (int pass = 0; pass < 1000; ++pass) {
        for (int r = first; r < first + screen; ++r) {
            for (int c = 0; c < model.columnCount(); ++c)
                sink += model.data(model.index(r, c)).toString().size();
        }
    }
    bench::timeRow("grid: 1000 screens of cell texts", bench::seconds(timer), screenFloor);
    return sink < 0 ? 1 : 0;
}
