// Catalogue window benchmark on the generator's data set (a million positions by default),
// written straight into a client file with prices and availability recomputed, or on a client
// file the update benchmark left (--db). It drives the window's own item grid (CatalogGrid, on
// a data module opened on the file) and sets each figure against a floor measured in the same
// run on the same file:
// - selecting the category with the most items (its whole DETAILLIST) until its rows are shown
//   in the item grid: the loader on its own thread and connection, started through a worker
//   slot, its result (the rows as read, as the window takes them, or their comma list) given
//   to CatalogGrid::loadItems in the slot's handler, which makes the records on another thread,
//   adopts them and rebuilds the grid; against the bare loader query stepped to its end with
//   every column read;
// - expanding the item with the most offers (the offer view made and filled by the grid) and
//   refilling its offers (FillPItem), against the bare offers query;
// - the longest stretch in which the user-interface thread ran no event while the category
//   loads (a timer ticking every 2 ms tells), against the 100 ms a step may take;
// - the resident memory an item grid holds with every item of the catalogue loaded (250 000
//   at a million positions), before and after.
// Each time is the best of the runs, measured and floor alternated after a warm-up.

#include "bench_common.h"
#include "bench_ui_watch.h"

#include "client_dump.h"
#include "generator.h"

#include "catalog/catalog_grids.h"
#include "catalog/catalog_loader.h"
#include "catalog/offers.h"
#include "db/parameters.h"
#include "db/sqlite_connection.h"
#include "db/tdm.h"
#include "pricing/item_prices.h"
#include "pricing/position_prices.h"
#include "widgets/worker_slot.h"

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

struct Selection {
    double wall = 0;   // from the selection to the rows shown
    double loader = 0; // of which the loader's thread until its result was handed over
    double longestBlock = 0;
    int rows = 0;
};

// Selecting the category as the catalogue window does: the loader on its own thread through
// the window's worker slot, its result taken in by CatalogGrid::loadItems inside the slot's
// handler on the user-interface thread. With `keepRows` the loader hands over its rows as read
// (the window's way), else their comma list.
Selection selectCategory(CatalogGrid &grid, WorkerSlot &slot, const QString &file, int treeId,
                         bool keepRows) {
    Selection out;
    UiWatch watch;
    QEventLoop loop;
    QElapsedTimer timer;
    auto *worker = new TCatalogReadData;
    worker->DatabaseLocation = file;
    worker->TreeId = treeId;
    worker->ShowBlocked = grid.options().itemsShowBlocked;
    worker->KeepRows = keepRows;
    watch.start();
    timer.start();
    slot.start<TCatalogReadData>(worker, [&](TCatalogReadData *loader) {
        out.loader = seconds(timer);
        const auto stillCurrent = [&slot, loader] { return slot.isCurrent(loader); };
        out.rows = keepRows ? grid.loadItems(std::move(loader->Rows), stillCurrent)
                            : grid.loadItems(loader->CatalogDataList, stillCurrent);
        out.wall = seconds(timer);
        loop.quit();
    });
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

    // The data module on the same file, opened as the command-line program opens one: the
    // catalogue grid reads the offers on its connection. Its update check goes to a closed
    // port on this machine.
    TDM::Options options;
    options.databasePathOverride = file;
    options.serverUrlOverride = u"http://127.0.0.1:9"_s;
    options.onMessage = [](TDM::MessageKind, const QString &text) {
        std::fprintf(stderr, "bench-catalog: %s\n", qPrintable(text));
    };
    TDM dm(std::move(options));
    if (!dm.Connection.isOpen())
        return 1;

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
    // window does after its first selection), with every item (not only those in stock).
    CatalogGrid grid(dm);
    grid.setItemsShowBlocked(false);
    grid.resize(1000, 700);
    grid.show();
    WorkerSlot slot;
    qint64 floorRows = 0;
    double floor = loaderFloor(file, ids, &floorRows); // warm-up of the file's pages
    Selection best[2];
    double slowest = 0;
    for (int run = 0; run <= kRuns; ++run) {
        floor = std::min(floor, loaderFloor(file, ids, &floorRows));
        for (const bool keepRows : {false, true}) {
            const Selection s = selectCategory(grid, slot, file, treeId, keepRows);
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

    // Expanding the item with the most offers in a grid of its category's items, all of its
    // offers shown (not only those in stock): the first expanding (the offer view made and
    // filled, the category loaded anew before each), then FillPItem refilling the open view
    // many times over, as one takes little time; against the bare offers query on the same
    // connection.
    const qint64 itemId = itemWithMostOffers(db).value_or(0);
    int itemTree = 0;
    {
        Statement st = db.prepare(u"select TREEID from zx_item where ID = ?"_s);
        st.bind(1, itemId);
        if (st.step())
            itemTree = st.columnInt(0);
    }
    const QString itemCategory = loadCatalogItems(db, {itemTree, false}).commaList();
    CatalogGrid offersGrid(dm);
    offersGrid.setOffersShowBlocked(false);
    offersGrid.resize(1000, 700);
    offersGrid.show();
    const auto recordOfItem = [&offersGrid, itemId] {
        for (int r = 0; r < offersGrid.recordCount(); ++r) {
            if (offersGrid.data().integer(r, CatalogGrid::lev1_Id) == itemId)
                return r;
        }
        return -1;
    };
    constexpr int kExpansions = 50;
    constexpr int kRefills = 200;
    int itemRecord = -1;
    qint64 offerRows = 0;
    double offersFloor = 1e9, expandTime = 1e9, refillTime = 1e9;
    for (int run = 0; run <= kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRefills; ++i)
            offerRows = bareQuery(dm.Connection, kOffersSql, itemId);
        offersFloor = std::min(offersFloor, seconds(timer) / kRefills);
        for (int i = 0; i < kExpansions; ++i) {
            offersGrid.loadItems(itemCategory);
            itemRecord = recordOfItem();
            timer.start();
            offersGrid.setExpanded(itemRecord, true);
            expandTime = std::min(expandTime, seconds(timer));
        }
        timer.start();
        for (int i = 0; i < kRefills; ++i)
            offersGrid.FillPItem(itemRecord);
        refillTime = std::min(refillTime, seconds(timer) / kRefills);
    }
    const DataGrid *view = offersGrid.detailView(itemRecord);
    if (!view || view->recordCount() != offerRows)
        std::fprintf(stderr, "bench-catalog: %d offers shown, the query gave %lld\n",
                     view ? view->recordCount() : -1, static_cast<long long>(offerRows));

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
    auto full = std::make_unique<CatalogGrid>(dm);
    full->setItemsShowBlocked(false);
    full->resize(1000, 700);
    full->show();
    QApplication::processEvents();
    malloc_trim(0);
    const qint64 before = residentKb();
    const int fullRows = full->loadItems(everything);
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
    row("expand the item with most offers vs bare", QString::asprintf("%.2f ms", expandTime * 1e3),
        QString::asprintf("%.2f ms", offersFloor * 1e3),
        QString::asprintf("%.2f", expandTime / offersFloor));
    row("refill its offers (FillPItem) vs bare", QString::asprintf("%.2f ms", refillTime * 1e3),
        QString::asprintf("%.2f ms", offersFloor * 1e3),
        QString::asprintf("%.2f", refillTime / offersFloor));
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
