// Catalogue window benchmark on the generator's data set (a million positions by default),
// written straight into a client file with prices and availability recomputed, or on a client
// file the update benchmark left (--db). Each figure is set against a floor measured in the
// same run on the same file:
// - selecting the category with the most items (its whole DETAILLIST) until its rows are shown
//   in the item grid: the loader on its own thread and connection, its result (the rows as
//   read, or their comma list) made into the grid's records on another thread and adopted, the
//   grid rebuilt; against the bare loader query stepped to its end with every column read;
// - expanding the item with the most offers (the offer rows read and put into a detail grid)
//   against the bare offers query;
// - the longest stretch in which the user-interface thread ran no event while the category
//   loads (a timer ticking every 2 ms tells), against the 100 ms a step may take;
// - the resident memory the item grid holds with every item of the catalogue loaded (250 000
//   at a million positions), before and after.
// Each time is the best of the runs, measured and floor alternated after a warm-up.

#include "bench_common.h"

#include "client_dump.h"
#include "generator.h"

#include "catalog/catalog_loader.h"
#include "catalog/offers.h"
#include "db/parameters.h"
#include "db/sqlite_connection.h"
#include "grid/data_grid.h"
#include "grid/grid_column_kinds.h"
#include "grid/grid_loader.h"
#include "grid/grid_model.h"
#include "pricing/item_prices.h"
#include "pricing/position_prices.h"
#include "search/search_query.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTimer>

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::bench;

namespace {

constexpr int kRuns = 3;

// The item grid's columns as the catalogue window declares them, in creation order.
enum ItemColumn : int {
    lev1_Id,
    lev1_DetailFilled,
    lev1_Vendcode,
    lev1_Descr,
    lev1_Uniprice,
    lev1_Msk,
    lev1_Spb,
    lev1_Ekb,
    lev1_Nvs,
    lev1_Rnd,
    lev1_Sam,
    lev1_Chl,
    lev1_Nnv,
    lev1_Vendor,
    lev1_Link,
};

void declareItems(DataGrid &grid) {
    grid.addColumn(u"lev1_Id"_s, u"ID"_s, GridValueType::Integer);
    grid.addColumn(u"lev1_DetailFilled"_s, u"DetailFilled"_s, GridValueType::Boolean);
    grid.addColumn(u"lev1_Vendcode"_s, u"Парт номер"_s, GridValueType::String);
    grid.addColumn(u"lev1_Descr"_s, u"Наименование"_s, GridValueType::String);
    makeUnipriceColumn(
        grid.column(grid.addColumn(u"lev1_Uniprice"_s, u"Цена"_s, GridValueType::Float)));
    for (const auto &[name, caption] :
         {std::pair{u"lev1_Msk"_s, u"Москва"_s}, std::pair{u"lev1_Spb"_s, u"С.Петербург"_s},
          std::pair{u"lev1_Ekb"_s, u"Екатеринбург"_s}, std::pair{u"lev1_Nvs"_s, u"Новосибирск"_s},
          std::pair{u"lev1_Rnd"_s, u"Ростов на Дону"_s}, std::pair{u"lev1_Sam"_s, u"Самара"_s},
          std::pair{u"lev1_Chl"_s, u"Челябинск"_s}, std::pair{u"lev1_Nnv"_s, u"Н.Новгород"_s}})
        makeStockColumn(grid.column(grid.addColumn(name, caption, GridValueType::Word)));
    grid.addColumn(u"lev1_Vendor"_s, u"Производитель"_s, GridValueType::String);
    makeLinkColumn(grid.column(grid.addColumn(u"lev1_Link"_s, u"Ссылка"_s, GridValueType::String)));
    grid.column(lev1_Id).visible = false;
    grid.column(lev1_DetailFilled).visible = false;
    grid.applyColumns();
}

// Digit k of the availability code belongs to the city of record field k: 4 Самара, 5 Ростов.
GridColumnMap itemMap() {
    GridColumnMap map{{ItemCell::Id, lev1_Id},         {ItemCell::Pn, lev1_Vendcode},
                      {ItemCell::Descr, lev1_Descr},   {ItemCell::UniPrice, lev1_Uniprice},
                      {ItemCell::Vendor, lev1_Vendor}, {ItemCell::Link, lev1_Link}};
    const int cityOfDigit[8] = {lev1_Msk, lev1_Spb, lev1_Ekb, lev1_Nvs,
                                lev1_Sam, lev1_Rnd, lev1_Chl, lev1_Nnv};
    for (int digit = 0; digit < 8; ++digit)
        map.push_back({ItemCell::Stock, cityOfDigit[digit], digit});
    return map;
}

// The offer grid's columns, filled from the offer rows as the window does.
void declareOffers(DataGrid &grid) {
    grid.addColumn(u"lev2_Id"_s, u"ID"_s, GridValueType::Integer);
    grid.addColumn(u"lev2_Supplier"_s, u"Поставщик"_s, GridValueType::String);
    grid.addColumn(u"lev2_Vendcode"_s, u"Код поставщика"_s, GridValueType::String);
    grid.addColumn(u"lev2_PN"_s, u"Парт номер"_s, GridValueType::String);
    grid.addColumn(u"lev2_Descr"_s, u"Наименование"_s, GridValueType::String);
    makeUnipriceColumn(
        grid.column(grid.addColumn(u"lev2_Uniprice"_s, u"Цена"_s, GridValueType::Float)));
    for (int k = 0; k < 8; ++k)
        makeStockColumn(grid.column(
            grid.addColumn(u"lev2_City%1"_s.arg(k), QString::number(k), GridValueType::Word)));
    grid.addColumn(u"lev2_Orprice"_s, u"Цена из прайса"_s, GridValueType::Float);
    grid.addColumn(u"lev2_Pricetype"_s, u"Валюта"_s, GridValueType::Integer);
    grid.addColumn(u"lev2_Pricedate"_s, u"Дата"_s, GridValueType::DateTime);
    grid.addColumn(u"lev2_Status"_s, u"Статус"_s, GridValueType::Integer);
    grid.addColumn(u"lev2_Link"_s, u"Ссылка"_s, GridValueType::String);
}

void fillOffers(DataGrid &grid, const std::vector<OfferRow> &rows) {
    grid.beginUpdate();
    grid.resetRecords(int(rows.size()));
    GridData &d = grid.data();
    for (int r = 0; r < int(rows.size()); ++r) {
        const OfferRow &o = rows[size_t(r)];
        d.setInteger(r, 0, o.ID);
        d.setText(r, 1, o.Supplier);
        d.setText(r, 2, o.Vendcode);
        d.setText(r, 3, o.PN);
        d.setText(r, 4, o.Descr);
        if (o.Uniprice)
            d.setNumber(r, 5, *o.Uniprice);
        qint64 code = o.Stock;
        for (int k = 0; k < 8; ++k, code /= 10)
            d.setInteger(r, 6 + k, code % 10);
        if (o.Orprice)
            d.setNumber(r, 14, *o.Orprice);
        d.setInteger(r, 15, o.Pricetype);
        if (o.Pricedate)
            d.setNumber(r, 16, *o.Pricedate);
        d.setInteger(r, 17, o.Status);
        d.setText(r, 18, o.Link);
    }
    grid.endUpdate();
}

// A statement through the engine's own calls, stepped to its end with each value read in its
// stored type; returns the rows.
qint64 bareQuery(SqliteConnection &db, const QString &sql, qint64 parameter = 0) {
    const QByteArray bytes = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), bytes.constData(), int(bytes.size()), &st, nullptr) !=
        SQLITE_OK)
        return -1;
    if (sqlite3_bind_parameter_count(st) > 0)
        sqlite3_bind_int64(st, 1, parameter);
    const int columns = sqlite3_column_count(st);
    qint64 rows = 0;
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sum += double(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                sum += sqlite3_column_double(st, c);
                break;
            case SQLITE_TEXT:
                sum += sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    return sum < 0 ? -2 : rows;
}

// The loader's statement for a category, as it runs it.
QString loaderSql(const QString &ids) {
    return u"select zx_item.ID,zx_item.PN,zx_item.DESCR,zx_item.UNIPRICE,zx_item.Stock,"
           "zx_vendor.NME,zx_item.Link,user_item.ID,user_item.PN,user_item.DESCR from zx_item "
           "left join zx_vendor on zx_vendor.ID=zx_item.VendorId left join user_item on "
           "user_item.ID=zx_item.ID where zx_item.TREEID IN ("_s +
           ids + u")"_s;
}

const QString kOffersSql =
    u"SELECT zx_pitem.ID, zx_list.DESCR,zx_pitem.VENDCODE,zx_pitem.PN, zx_pitem.DESCR, "
    "zx_pitem.UNIPRICE,STOCK,zx_pitem.ORPRICE,zx_pitem.PRICETYPE,zx_list.PRICEDTE,"
    "zx_pitem.STATUSID,zx_pitem.LINK FROM zx_pitem left join zx_list on zx_list.ID = "
    "zx_pitem.ZXLISTID where zx_pitem.ITEMID = ? order by zx_list.Descr"_s;

// The bare query on a connection of its own, opened as the loader opens its own.
double loaderFloor(const QString &file, const QString &ids, qint64 *rows) {
    QElapsedTimer timer;
    timer.start();
    SqliteConnection db(file);
    db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
    *rows = bareQuery(db, loaderSql(ids));
    return seconds(timer);
}

// The longest stretch without an event on this thread, from a timer ticking every 2 ms.
class UiWatch {
public:
    UiWatch() {
        m_tick.setInterval(2);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed());
            m_since.restart();
        });
    }
    void start() {
        m_longest = 0;
        m_since.start();
        m_tick.start();
    }
    double stop() {
        m_tick.stop();
        m_longest = std::max(m_longest, m_since.nsecsElapsed());
        return double(m_longest) / 1e9;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

struct Selection {
    double wall = 0;   // from the selection to the rows shown
    double loader = 0; // of which the loader's thread until its result was handed over
    double longestBlock = 0;
    int rows = 0;
};

// Selecting the category: the loader on its own thread, then its result into the grid on
// the user-interface thread once the loader's notification has run. With `keepRows` the loader
// hands over its rows as read, else their comma list.
Selection selectCategory(DataGrid &grid, const QString &file, int treeId, bool keepRows) {
    Selection out;
    UiWatch watch;
    QEventLoop loop;
    QElapsedTimer timer;
    auto *worker = new TCatalogReadData;
    worker->DatabaseLocation = file;
    worker->TreeId = treeId;
    worker->KeepRows = keepRows;
    QObject::connect(worker, &TCustomThreadClass::terminated, &loop, [&](TCustomThreadClass *done) {
        out.loader = seconds(timer);
        auto *loader = static_cast<TCatalogReadData *>(done);
        // The grid is filled after the notification, as a window does once its handler
        // has taken the result.
        auto rows = std::make_shared<SearchResult>(std::move(loader->Rows));
        const QString list = loader->CatalogDataList;
        QMetaObject::invokeMethod(
            &loop,
            [&, rows, list] {
                out.rows = keepRows ? loadGridRowsPrepared(grid, std::move(*rows), itemMap())
                                    : loadGridRowsPrepared(grid, list, itemMap());
                out.wall = seconds(timer);
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    watch.start();
    timer.start();
    worker->start();
    loop.exec();
    out.longestBlock = watch.stop();
    return out;
}

qint64 residentKb() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = status.readAll();
    const qsizetype at = text.indexOf("VmRSS:");
    return at < 0 ? -1
                  : text.mid(at + 6, text.indexOf('\n', at) - at - 6)
                        .trimmed()
                        .split(' ')
                        .front()
                        .toLongLong();
}

// Generates the data set and writes it into a client file with prices and availability made.
QString makeClient(const QString &work, int positions) {
    const QDir dir(work);
    const QString data = dir.filePath(u"catalog-data"_s);
    const QString client = dir.filePath(u"catalog-client.db"_s);
    std::fprintf(stderr, "bench-catalog: generating %d positions\n", positions);
    server::GenerateOptions options;
    options.dataDir = data;
    options.positions = positions;
    options.seed = 1;
    options.date = QDate(2011, 4, 11);
    server::generateDataSet(options);
    server::dumpClientTables(data, client);
    std::fprintf(stderr, "bench-catalog: recomputing prices and availability\n");
    SqliteConnection db(client);
    db.open(SqliteConnection::Access::ReadWrite, SqliteConnection::Threading::SingleThread);
    const ProgressFn quiet = [](qint64, qint64, bool, const QString &) {};
    ReculcPItem(db, int(Param::defaultNumber(Param::InternalCurrency)),
                Param::defaultNumber(Param::InternalCurseAddon), quiet);
    ReculcItem(db, quiet);
    return client;
}

// The category whose DETAILLIST holds the most items (the lowest id among equals), and its
// item count.
std::pair<int, qint64> largestCategory(SqliteConnection &db) {
    QHash<qint64, qint64> itemsOf;
    Statement counts = db.prepare(u"select TREEID, count(*) from zx_item group by TREEID"_s);
    while (counts.step())
        itemsOf.insert(counts.columnInt64(0), counts.columnInt64(1));
    std::pair<int, qint64> best{0, -1};
    Statement tree = db.prepare(u"select ID from zx_tree order by ID"_s);
    while (tree.step()) {
        const int id = tree.columnInt(0);
        qint64 items = 0;
        for (const QString &part : categoryDetailIds(db, id).split(u','))
            items += itemsOf.value(part.toLongLong());
        if (items > best.second)
            best = {id, items};
    }
    return best;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const DataSetArgs args = dataSetArgs(app.arguments());
    QString file;
    for (qsizetype i = 1; i + 1 < app.arguments().size(); i += 2) {
        if (app.arguments()[i] == u"--db"_s)
            file = app.arguments()[i + 1];
    }
    if (file.isEmpty())
        file = makeClient(args.work, args.positions);

    SqliteConnection db(file);
    db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
    const auto [treeId, treeItems] = largestCategory(db);
    const QString ids = categoryDetailIds(db, treeId);
    qint64 totalItems = 0;
    {
        Statement st = db.prepare(u"select count(*) from zx_item"_s);
        if (st.step())
            totalItems = st.columnInt64(0);
    }
    std::fprintf(stderr, "bench-catalog: category %d with %lld items\n", treeId,
                 static_cast<long long>(treeItems));

    // Selecting the category, into a grid that shows another category's rows already (as the
    // window does after its first selection).
    DataGrid grid;
    declareItems(grid);
    grid.resize(1000, 700);
    grid.show();
    qint64 floorRows = 0;
    double floor = loaderFloor(file, ids, &floorRows); // warm-up of the file's pages
    Selection best[2];
    double slowest = 0;
    for (int run = 0; run <= kRuns; ++run) {
        floor = std::min(floor, loaderFloor(file, ids, &floorRows));
        for (const bool keepRows : {false, true}) {
            const Selection s = selectCategory(grid, file, treeId, keepRows);
            std::fprintf(
                stderr, "bench-catalog: %s, run %d: %.2f s, loader %.2f s, block %.0f ms\n",
                keepRows ? "rows kept" : "comma list", run, s.wall, s.loader, s.longestBlock * 1e3);
            slowest = std::max(slowest, s.longestBlock);
            Selection &b = best[keepRows ? 1 : 0];
            if (run == 0 || s.wall < b.wall)
                b = s;
            if (s.rows != floorRows)
                std::fprintf(stderr, "bench-catalog: the grid shows %d rows, the query gave %lld\n",
                             s.rows, static_cast<long long>(floorRows));
        }
    }

    // Expanding the item with the most offers: the offers read on the main connection and put
    // into a detail grid, against the bare offers query; many times over, as one takes
    // little time.
    qint64 itemId = 0;
    {
        Statement st = db.prepare(u"select ITEMID from zx_pitem where ITEMID > 0 group by ITEMID "
                                  "order by count(*) desc, ITEMID limit 1"_s);
        if (st.step())
            itemId = st.columnInt64(0);
    }
    constexpr int kExpansions = 200;
    DataGrid offers;
    declareOffers(offers);
    qint64 offerRows = 0;
    double offersFloor = 1e9, offersTime = 1e9;
    for (int run = 0; run <= kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kExpansions; ++i)
            offerRows = bareQuery(db, kOffersSql, itemId);
        offersFloor = std::min(offersFloor, seconds(timer) / kExpansions);
        timer.start();
        for (int i = 0; i < kExpansions; ++i)
            fillOffers(offers, loadOffers(db, itemId, false));
        offersTime = std::min(offersTime, seconds(timer) / kExpansions);
    }
    if (offers.recordCount() != offerRows)
        std::fprintf(stderr, "bench-catalog: %d offers shown, the query gave %lld\n",
                     offers.recordCount(), static_cast<long long>(offerRows));

    // Memory: a new item grid, then every item of the catalogue loaded into it.
    QString everything;
    {
        QStringList parts;
        Statement top = db.prepare(u"select ID from zx_tree where PID = 0 order by ID"_s);
        std::vector<int> tops;
        while (top.step())
            tops.push_back(top.columnInt(0));
        for (int id : tops) {
            const QString part = loadCatalogItems(db, {id, false}).commaList();
            if (!part.isEmpty())
                parts << part;
        }
        everything = parts.join(u',');
    }
    // The result text stays alive across both readings, so the difference is the grid's.
    auto full = std::make_unique<DataGrid>();
    declareItems(*full);
    full->resize(1000, 700);
    full->show();
    QApplication::processEvents();
    malloc_trim(0);
    const qint64 before = residentKb();
    const int fullRows = loadGridRowsPrepared(*full, everything, itemMap());
    QApplication::processEvents();
    malloc_trim(0);
    const qint64 after = residentKb();
    everything = QString();

    std::printf("\ncatalogue window, %lld items; category %d with %lld items, item %lld with "
                "%lld offers\n\n",
                static_cast<long long>(totalItems), treeId, static_cast<long long>(treeItems),
                static_cast<long long>(itemId), static_cast<long long>(offerRows));
    header();
    timeRow("select largest category, rows kept", best[1].wall, floor);
    row("  of which the loader's thread", QString::asprintf("%.2f s", best[1].loader),
        QString::asprintf("%.2f s", floor), QString::asprintf("%.2f", best[1].loader / floor));
    timeRow("select largest category, comma list", best[0].wall, floor);
    row("  of which the loader's thread", QString::asprintf("%.2f s", best[0].loader),
        QString::asprintf("%.2f s", floor), QString::asprintf("%.2f", best[0].loader / floor));
    row("expand the item with most offers vs bare", QString::asprintf("%.2f ms", offersTime * 1e3),
        QString::asprintf("%.2f ms", offersFloor * 1e3),
        QString::asprintf("%.2f", offersTime / offersFloor));
    row("longest UI-thread block, category load", QString::asprintf("%.0f ms", slowest * 1e3),
        u"100 ms"_s, QString::asprintf("%.2f", slowest / 0.1));
    row("item grid memory, all items loaded",
        QString::asprintf("%.0f MB", double(after - before) / 1024.0),
        QString::asprintf("%d rows", fullRows),
        QString::asprintf("%.0f B/row", double(after - before) * 1024.0 / std::max(fullRows, 1)));
    std::printf("\ncatalogue: resident memory %.0f MB before the full load, %.0f MB after\n",
                double(before) / 1024.0, double(after) / 1024.0);
    std::printf("targets: category selection <= 1.5, longest UI-thread block <= 1 (100 ms)\n");
    return 0;
}
