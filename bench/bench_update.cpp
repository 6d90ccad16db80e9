// Update run benchmark at scale, on the generator's data set served by the update server on
// loopback. Each figure is set against a floor measured in the same run on the same data:
// - applying the full answer against raw prepared inserts of the rows it wrote into a new file
//   of the same schema;
// - the position and the item recalculation when nothing changed against a bare ordered scan
//   of the cursors they read;
// - the first index build against a bare FTS3 insert of the texts it wrote;
// - the index build after a 1 % day against the first build;
// - the peak memory of a real `vexlo-cli update` process (the high-water mark of its resident
//   memory) against twice the largest compressed block of the answer plus 150 MB.
// The client file is left in the work folder for the search benchmark.

#include "bench_common.h"

#include "day_publisher.h"
#include "generator.h"

#include "db/parameters.h"
#include "db/schema.h"
#include "db/settings_store.h"
#include "db/sqlite_connection.h"
#include "pricing/item_prices.h"
#include "pricing/position_prices.h"
#include "search/index_build.h"
#include "update/package_applier.h"
#include "update/update_request.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <signal.h>
#include <unistd.h>
#include <variant>
#include <vector>

extern char **environ;

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::bench;

namespace {

// The internal currency and its mark-up as a new database has them.
constexpr int kCurrencyIndex = int(Param::defaultNumber(Param::InternalCurrency));
constexpr double kCurrencyAddon = Param::defaultNumber(Param::InternalCurseAddon);

// The progress sink of the measured steps: as cheap as the run's own filter allows.
qint64 g_reports = 0;
const ProgressFn kReport = [](qint64, qint64, bool, const QString &) { ++g_reports; };

void createClient(const QString &file) {
    QFile::remove(file);
    SqliteConnection db(file);
    db.open(SqliteConnection::Access::ReadWriteCreate, SqliteConnection::Threading::SingleThread);
    createSchema(db);
    createFullTextTables(db);
}

QString updateQuery(SqliteConnection &db) {
    return u"/zx2/getupdates.php"_s + updateQueryFromDatabase(db, SettingsStore(db));
}

// The size of the largest zlib block of an answer, and the number of blocks.
qsizetype largestBlock(const QByteArray &answer, int *blocks) {
    qsizetype largest = 0;
    qsizetype at = 0;
    *blocks = 0;
    for (;;) {
        const qsizetype p = answer.indexOf("##END DESCR##", at);
        if (p < 0)
            break;
        const qsizetype start = p + 13 + 14;
        const qsizetype end = answer.indexOf("##END FILE##", start);
        if (end < 0)
            break;
        largest = std::max(largest, end - start);
        ++*blocks;
        at = end + 12;
    }
    return largest;
}

// Raw prepared inserts of every row the application wrote, read into memory first, into a new
// file of the same schema with the same connection settings, in one transaction.
double insertFloor(SqliteConnection &applied, const QString &scratch, qint64 *rowCount) {
    struct Table {
        QString name;
        int columns = 0;
        std::vector<Value> values; // row after row
    };
    std::vector<Table> tables;
    *rowCount = 0;
    for (const QString &name : listTables(applied)) {
        if (name.startsWith(u"sindex_"))
            continue;
        Table t;
        t.name = name;
        auto st = applied.prepare(u"SELECT * FROM "_s + name);
        t.columns = st.columnCount();
        while (st.step()) {
            ++*rowCount;
            for (int c = 0; c < t.columns; ++c) {
                switch (st.columnType(c)) {
                case 1:
                    t.values.emplace_back(st.columnInt64(c));
                    break;
                case 2:
                    t.values.emplace_back(st.columnDouble(c));
                    break;
                case 5:
                    t.values.emplace_back(std::monostate{});
                    break;
                default:
                    t.values.emplace_back(st.columnText(c));
                }
            }
        }
        if (!t.values.empty())
            tables.push_back(std::move(t));
    }
    createClient(scratch);
    SqliteConnection db(scratch);
    db.open(SqliteConnection::Access::ReadWrite, SqliteConnection::Threading::SingleThread);
    QElapsedTimer timer;
    timer.start();
    db.exec(u"BEGIN"_s);
    for (const Table &t : tables) {
        QStringList marks;
        for (int c = 0; c < t.columns; ++c)
            marks << u"?"_s;
        auto insert =
            db.prepare(u"INSERT INTO "_s + t.name + u" VALUES ("_s + marks.join(u',') + u')');
        for (std::size_t i = 0; i < t.values.size(); i += std::size_t(t.columns)) {
            for (int c = 0; c < t.columns; ++c)
                bindValue(insert, c + 1, t.values[i + std::size_t(c)]);
            insert.run();
            insert.reset();
        }
    }
    db.exec(u"COMMIT"_s);
    const double t = seconds(timer);
    db.close();
    QFile::remove(scratch);
    return t;
}

// Steps a statement to its end reading the given columns: integers, reals or both kinds.
void scan(SqliteConnection &db, const QString &sql, int columns, double *sink) {
    Statement st = db.prepare(sql);
    double sum = 0;
    while (st.step()) {
        for (int c = 0; c < columns; ++c)
            sum += st.columnDouble(c);
    }
    *sink += sum;
}

// The cursors of the position recalculation, stepped and read with nothing computed.
double positionScanFloor(SqliteConnection &db, double *sink) {
    QElapsedTimer timer;
    timer.start();
    db.exec(u"BEGIN"_s);
    scan(db, u"select count(*) from zx_pitem"_s, 1, sink);
    scan(db,
         u"select ID,ZXLISTID,IFNULL(UNIPRICE,-199),ORPRICE,STOCK,PRICETYPE,STATUSID from "
         "zx_pitem order by ZXLISTID"_s,
         7, sink);
    db.exec(u"COMMIT"_s);
    return seconds(timer);
}

// The cursors of the item recalculation, each stepped to its end and read.
double itemScanFloor(SqliteConnection &db, double *sink) {
    QElapsedTimer timer;
    timer.start();
    db.exec(u"BEGIN"_s);
    scan(db, u"select count(*) from zx_pitem where +ITEMID>0 and STATUSID<2 and STOCK>0"_s, 1,
         sink);
    scan(db, u"select ID,IFNULL(UNIPRICE,-2),IFNULL(STOCK,-2) from zx_item order by ID"_s, 3, sink);
    scan(db,
         u"select zx_pitem.ITEMID,zx_pitem.UNIPRICE,zx_pitem.STOCK from zx_pitem where "
         "(zx_pitem.ITEMID > 0) and (zx_pitem.STATUSID < 2) and (zx_pitem.stock > 0) and "
         "(zx_pitem.ITVERID in (select zx_itver.ID from zx_itver left join zx_prices on "
         "zx_prices.ID = zx_itver.PRICEID)) order by zx_pitem.ITEMID"_s,
         3, sink);
    db.exec(u"COMMIT"_s);
    return seconds(timer);
}

// A bare FTS3 insert of the texts the build wrote, read into memory first, into new full-text
// tables with the build's connection settings, in one transaction and in row-key order.
double ftsFloor(SqliteConnection &built, const QString &scratch, qint64 *rowCount) {
    struct Text {
        qint64 id;
        QString content;
    };
    std::vector<Text> positions, items;
    for (auto [table, out] :
         {std::pair{u"sindex_pitem"_s, &positions}, std::pair{u"sindex_item"_s, &items}}) {
        Statement st =
            built.prepare(u"select ROWID,CONTENT from "_s + table + u" order by ROWID"_s);
        while (st.step())
            out->push_back({st.columnInt64(0), st.columnText(1)});
    }
    *rowCount = qint64(positions.size() + items.size());
    createClient(scratch);
    SqliteConnection db(scratch);
    db.open(SqliteConnection::Access::ReadWrite, SqliteConnection::Threading::SingleThread);
    db.exec(u"PRAGMA synchronous=off; PRAGMA locking_mode=exclusive; PRAGMA cache_size=-32768;"_s);
    QElapsedTimer timer;
    timer.start();
    db.exec(u"BEGIN"_s);
    for (auto [table, in] :
         {std::pair{u"sindex_pitem"_s, &positions}, std::pair{u"sindex_item"_s, &items}}) {
        Statement insert =
            db.prepare(u"insert into "_s + table + u" (ROWID,CONTENT) Values(?,?)"_s);
        for (const Text &t : *in) {
            insert.bind(1, t.id).bind(2, QStringView(t.content));
            insert.run();
            insert.reset();
        }
    }
    db.exec(u"COMMIT"_s);
    const double t = seconds(timer);
    db.close();
    QFile::remove(scratch);
    return t;
}

template <typename Fn> double timed(Fn &&fn) {
    QElapsedTimer timer;
    timer.start();
    fn();
    return seconds(timer);
}

struct ChildRun {
    int exitCode = -1;
    double seconds = 0;
    qint64 maxRssKb = 0;
};

qint64 highWaterKb(pid_t pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = status.readAll();
    const qsizetype at = text.indexOf("VmHWM:");
    return at < 0 ? -1
                  : text.mid(at + 6, text.indexOf('\n', at) - at - 6)
                        .trimmed()
                        .split(' ')
                        .front()
                        .toLongLong();
}

// Runs a program to its end with its output discarded. Its peak memory is the high-water mark
// of its own address space, read while it runs: the kernel's rusage figure of a spawned child
// also counts the parent's memory at the moment of the spawn.
ChildRun runChild(const QStringList &args) {
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (done < 0)
                break;
            // The spawn returns once the program runs in its own address space.
            run.maxRssKb = std::max(run.maxRssKb, highWaterKb(pid));
            ::usleep(20000);
        }
    }
    run.seconds = seconds(timer);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const bench::DataSetArgs benchArgs = bench::dataSetArgs(app.arguments());
    const int positions = benchArgs.positions;
    const QString &work = benchArgs.work;
    const QDir dir(work);
    const QString data = dir.filePath(u"update-data"_s);
    const QString client = dir.filePath(u"client.db"_s);
    const QString scratch = dir.filePath(u"floor.db"_s);

    std::fprintf(stderr, "bench-update: generating %d positions\n", positions);
    server::GenerateOptions options;
    options.dataDir = data;
    options.positions = positions;
    options.seed = 1;
    options.date = QDate(2011, 4, 11);
    const server::GenerateSummary summary = server::generateDataSet(options);

    QProcess serverProcess;
    const int port = startServer(serverProcess, QStringLiteral(VEXLO_UPDATE_SERVER_BIN), data);
    if (port == 0) {
        std::fprintf(stderr, "bench-update: the server did not start\n");
        return 1;
    }
    const auto stopServer = [&serverProcess] {
        ::kill(pid_t(serverProcess.processId()), SIGTERM);
        serverProcess.waitForFinished(10000);
    };

    createClient(client);
    SqliteConnection db(client);
    db.open(SqliteConnection::Access::ReadWrite, SqliteConnection::Threading::SingleThread);

    std::fprintf(stderr, "bench-update: fetching the full answer\n");
    QByteArray answer = fetch(port, updateQuery(db));
    int blocks = 0;
    const qsizetype largest = largestBlock(answer, &blocks);
    const qsizetype answerBytes = answer.size();
    if (blocks == 0) {
        std::fprintf(stderr, "bench-update: the server sent no packages\n");
        stopServer();
        return 1;
    }

    std::fprintf(stderr, "bench-update: applying %d blocks\n", blocks);
    const double apply = timed([&] { applyUpdateAnswer(db, answer, kReport); });
    answer = QByteArray();
    std::fprintf(stderr, "bench-update: raw insert floor\n");
    qint64 appliedRows = 0;
    const double applyFloor = insertFloor(db, scratch, &appliedRows);

    std::fprintf(stderr, "bench-update: recalculations\n");
    const double firstPositions =
        timed([&] { ReculcPItem(db, kCurrencyIndex, kCurrencyAddon, kReport); });
    const double firstItems = timed([&] { ReculcItem(db, kReport); });
    double sink = 0;
    // Warm the cache the same way for both: the floor runs first, then the step, then the
    // floor again, and each keeps its better time.
    double positionFloor = positionScanFloor(db, &sink);
    double unchangedPositions =
        timed([&] { ReculcPItem(db, kCurrencyIndex, kCurrencyAddon, kReport); });
    positionFloor = std::min(positionFloor, positionScanFloor(db, &sink));
    unchangedPositions =
        std::min(unchangedPositions,
                 timed([&] { ReculcPItem(db, kCurrencyIndex, kCurrencyAddon, kReport); }));
    double itemFloor = itemScanFloor(db, &sink);
    double unchangedItems = timed([&] { ReculcItem(db, kReport); });
    itemFloor = std::min(itemFloor, itemScanFloor(db, &sink));
    unchangedItems = std::min(unchangedItems, timed([&] { ReculcItem(db, kReport); }));

    std::fprintf(stderr, "bench-update: first index build\n");
    const double firstBuild = timed([&] { buildSearchIndex(db, kReport); });
    std::fprintf(stderr, "bench-update: bare FTS3 insert floor\n");
    qint64 indexRows = 0;
    const double buildFloor = ftsFloor(db, scratch, &indexRows);

    std::fprintf(stderr, "bench-update: vexlo-cli update, a full run in its own process\n");
    const QString cliDb = dir.filePath(u"cli.db"_s);
    QFile::remove(cliDb);
    const ChildRun cli = runChild({QStringLiteral(VEXLO_CLI_BIN), u"--db"_s, cliDb, u"--server"_s,
                                   u"http://127.0.0.1:%1"_s.arg(port), u"update"_s});
    qint64 cliPositions = 0;
    try {
        SqliteConnection check(cliDb);
        check.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
        Statement st = check.prepare(u"select count(*) from sindex_pitem"_s);
        if (st.step())
            cliPositions = st.columnInt64(0);
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench-update: the run left no usable file: %s\n",
                     qPrintable(e.message()));
    }
    QFile::remove(cliDb);

    std::fprintf(stderr, "bench-update: publishing a day with 1 %% changes\n");
    server::PublishDayOptions day;
    day.dataDir = data;
    day.changesPercent = 1;
    const server::PublishDaySummary published = server::publishDay(day);
    QByteArray delta = fetch(port, updateQuery(db));
    stopServer();
    const double deltaApply = timed([&] { applyUpdateAnswer(db, delta, kReport); });
    delta = QByteArray();
    const double deltaPositions =
        timed([&] { ReculcPItem(db, kCurrencyIndex, kCurrencyAddon, kReport); });
    const double deltaItems = timed([&] { ReculcItem(db, kReport); });
    std::fprintf(stderr, "bench-update: index build after the change\n");
    const double deltaBuild = timed([&] { buildSearchIndex(db, kReport); });
    db.close();

    const double mb = 1024.0 * 1024.0;
    const double budgetMb = 2.0 * double(largest) / mb + 150.0;
    const double peakMb = double(cli.maxRssKb) / 1024.0;
    std::printf("\nupdate run, %d positions (%d price lists, %d items; answer %.1f MB in %d "
                "blocks, the largest %.1f MB)\n\n",
                summary.positions, summary.priceLists, summary.items, double(answerBytes) / mb,
                blocks, double(largest) / mb);
    header();
    timeRow("apply full answer vs raw prepared inserts", apply, applyFloor);
    timeRow("position recalc, unchanged vs bare scan", unchangedPositions, positionFloor);
    timeRow("item recalc, unchanged vs bare scan", unchangedItems, itemFloor);
    timeRow("first index build vs bare FTS3 insert", firstBuild, buildFloor);
    timeRow("index build after 1 % day vs first build", deltaBuild, firstBuild);
    row("cli update peak RSS vs 2 x block + 150 MB", QString::asprintf("%.0f MB", peakMb),
        QString::asprintf("%.0f MB", budgetMb), QString::asprintf("%.2f", peakMb / budgetMb));
    std::printf("\nrows applied %lld, index rows %lld; first recalc: positions %.2f s, items "
                "%.2f s\n",
                static_cast<long long>(appliedRows), static_cast<long long>(indexRows),
                firstPositions, firstItems);
    std::printf("cli update (full run): %.1f s, exit code %d, %lld positions indexed\n",
                cli.seconds, cli.exitCode, static_cast<long long>(cliPositions));
    std::printf("1 %% day (%d changed, %d added, %d removed positions): apply %.2f s, position "
                "recalc %.2f s, item recalc %.2f s, index build %.2f s\n",
                published.changedPositions, published.addedPositions, published.removedPositions,
                deltaApply, deltaPositions, deltaItems, deltaBuild);
    std::printf("targets: apply <= 1.3, recalcs <= 1.5, first build <= 1.5, build after the day "
                "<= 0.2, memory <= 1\n");
    return sink < 0 ? 2 : 0;
}
