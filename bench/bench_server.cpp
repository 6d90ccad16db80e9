// Update server benchmark at scale. Each figure is set against a floor measured in the same
// run on the same data:
// - generation against raw prepared inserts of the rows it wrote;
// - serving the full answer (first request, packages built and compressed) against a bare
//   zlib compression of the same uncompressed package text;
// - the server's peak memory against the budget of twice the compressed answer plus 200 MB.

#include "bench_common.h"
#include "day_publisher.h"
#include "generator.h"
#include "publisher_db.h"

#include "db/sqlite_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <httplib.h>
#include <zlib.h>

#include <cstdio>
#include <signal.h>
#include <variant>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

using bench::Value;

double seconds(const QElapsedTimer &t) {
    return double(t.nsecsElapsed()) / 1e9;
}

// Raw prepared inserts of the rows the generator wrote, read into memory first.
double insertFloor(const QString &publisherDb, const QString &scratch) {
    // One source table held in memory. The values of a row stand in the order of SELECT *, which
    // the later INSERT without a column list depends on.
    struct Table {
        QString name;
        std::vector<std::vector<Value>> rows;
        int columns = 0;
    };
    // All rows are read before the timer starts, so the floor holds no reading of the source file.
    std::vector<Table> tables;
    {
        SqliteConnection db(publisherDb);
        db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
        for (const QString &name : {u"pub_item"_s, u"pub_position"_s, u"pub_fileline"_s}) {
            Table t;
            t.name = name;
            auto st = db.prepare(u"SELECT * FROM "_s + name);
            // The count comes from the prepared statement and not from a row, so it is known for
            // an empty table too.
            t.columns = st.columnCount();
            while (st.step()) {
                std::vector<Value> row;
                row.reserve(std::size_t(t.columns));
                for (int c = 0; c < t.columns; ++c) {
                    // These are SQLite's storage class codes: 1 integer, 2 float, 5 null. Whatever
                    // else comes up is read as text. Keeping the stored type lets the insert bind
                    // the value as the source table holds it.
                    switch (st.columnType(c)) {
                    case 1:
                        row.emplace_back(st.columnInt64(c));
                        break;
                    case 2:
                        row.emplace_back(st.columnDouble(c));
                        break;
                    case 5:
                        row.emplace_back(std::monostate{});
                        break;
                    default:
                        row.emplace_back(st.columnText(c));
                    }
                }
                t.rows.push_back(std::move(row));
            }
            tables.push_back(std::move(t));
        }
    }
    // A scratch file left by an interrupted run would bring its old tables and rows into this one.
    // When there is no such file the call just returns false.
    QFile::remove(scratch);
    SqliteConnection db(scratch);
    db.open(SqliteConnection::Access::ReadWriteCreate, SqliteConnection::Threading::SingleThread);
    // With no rollback journal and no syncing, the floor is close to the engine's bare insert
    // work. A negative cache_size is in KiB, so the page cache may grow to about 200 MB.
    db.exec(u"PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-200000;"_s);
    server::createPublisherTables(db);
    // The indexes exist before the first insert, so the cost of keeping them up to date is part of
    // the floor.
    server::createPublisherIndexes(db);
    QElapsedTimer timer;
    timer.start();
    // One transaction spans all the tables. Without it each insert would commit on its own, and
    // the commits would be measured too.
    db.exec(u"BEGIN"_s);
    for (const Table &t : tables) {
        // One mark for each column: three columns give VALUES (?,?,?).
        QStringList marks;
        for (int c = 0; c < t.columns; ++c)
            marks << u"?"_s;
        auto insert =
            db.prepare(u"INSERT INTO "_s + t.name + u" VALUES ("_s + marks.join(u',') + u')');
        for (const auto &row : t.rows) {
            // SQLite numbers parameters from 1, the row vector from 0.
            for (int c = 0; c < t.columns; ++c)
                bench::bindValue(insert, c + 1, row[std::size_t(c)]);
            insert.run();
            // A statement that has run must be reset before it takes new bindings.
            insert.reset();
        }
    }
    db.exec(u"COMMIT"_s);
    // Taken after COMMIT, so that the final writing out counts, but before the file is closed and
    // removed.
    const double t = seconds(timer);
    db.close();
    QFile::remove(scratch);
    return t;
}

// The uncompressed package text of every block of an answer.
QByteArray inflateBlocks(const QByteArray &answer, int *blocks) {
    QByteArray text;
    *blocks = 0;
    qsizetype at = 0;
    for (;;) {
        const qsizetype p = answer.indexOf("##END DESCR##", at);
        if (p < 0)
            break;
        // The marker is 13 characters long and 14 more bytes are skipped before the compressed
        // stream. With a marker at 100 the stream starts at 127; if "##END FILE##" is found at
        // 500, the input is 373 bytes and the next search begins at 512, behind that 12-character
        // marker.
        const qsizetype start = p + 13 + 14;
        const qsizetype end = answer.indexOf("##END FILE##", start);
        z_stream z{};
        // Each block is a zlib stream of its own, so the state is set up and released once per
        // block.
        inflateInit(&z);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(answer.constData() + start));
        z.avail_in = uInt(end - start);
        std::vector<char> out(1 << 20);
        int rc = Z_OK;
        // Z_OK means there is more to do. Z_STREAM_END ends the loop, and so does an error code,
        // in which case the text decoded so far stays in the result.
        while (rc == Z_OK) {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            // Only the filled part of the buffer is appended: its size less what zlib reports as
            // still free.
            text.append(out.data(), qsizetype(out.size() - z.avail_out));
        }
        inflateEnd(&z);
        ++*blocks;
        at = end + 12;
    }
    return text;
}

// Compresses the whole text as a single stream at level 6 and throws the output away, overwriting
// one 64 KiB buffer, so that neither storing nor sending is in the time.
double compressFloor(const QByteArray &text) {
    QElapsedTimer timer;
    timer.start();
    z_stream z{};
    deflateInit(&z, 6);
    std::vector<char> out(64 * 1024);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
    z.avail_in = uInt(text.size());
    int rc = Z_OK;
    // All input is there from the start, so Z_FINISH is passed on each call. deflate returns Z_OK
    // as long as the output buffer fills up first, and Z_STREAM_END once the last bytes are out.
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        rc = deflate(&z, Z_FINISH);
    }
    deflateEnd(&z);
    return seconds(timer);
}

// VmHWM is the highest resident size the process has had since it started, in kB. It is read from
// Linux's /proc, so the process must still be running. The result is -1 if the file can't be
// opened or has no such line.
qint64 peakMemoryKb(qint64 pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromUtf8(status.readAll());
    const auto m = QRegularExpression(u"VmHWM:\\s+(\\d+) kB"_s).match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

struct Fetch {
    double seconds = 0;
    QByteArray body;
};

Fetch fetch(int port, const std::string &query) {
    httplib::Client client("127.0.0.1", port);
    // Ten minutes, because the first full answer is built before it can be sent.
    client.set_read_timeout(600, 0);
    Fetch f;
    QElapsedTimer timer;
    timer.start();
    std::string body;
    // The body arrives in pieces; returning true asks for the next one, false would cancel the
    // transfer.
    client.Get(query.c_str(), [&body](const char *data, size_t len) {
        body.append(data, len);
        return true;
    });
    // Stopped before the copy into a QByteArray, so only the request and the receiving of its body
    // count.
    f.seconds = seconds(timer);
    f.body = QByteArray::fromStdString(body);
    return f;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const bench::DataSetArgs benchArgs = bench::dataSetArgs(app.arguments());
    const int positions = benchArgs.positions;
    const QString &work = benchArgs.work;
    const QString data = QDir(work).filePath(u"data"_s);

    std::fprintf(stderr, "bench: generating %d positions in %s\n", positions, qPrintable(data));
    server::GenerateOptions options;
    options.dataDir = data;
    options.positions = positions;
    // Seed and date are fixed, so runs with the same number of positions ask the generator for the
    // same data.
    options.seed = 1;
    options.date = QDate(2011, 4, 11);
    QElapsedTimer timer;
    timer.start();
    const server::GenerateSummary summary = server::generateDataSet(options);
    const double generation = seconds(timer);
    std::fprintf(stderr, "bench: raw insert floor\n");
    const double inserts =
        insertFloor(server::publisherDbPath(data), QDir(work).filePath(u"floor.db"_s));

    QProcess serverProcess;
    // Port 0 lets the system choose a free port, which is then read from the address the server
    // prints on its error output.
    serverProcess.start(QStringLiteral(VEXLO_UPDATE_SERVER_BIN),
                        {u"serve"_s, u"--data"_s, data, u"--port"_s, u"0"_s});
    serverProcess.waitForStarted();
    QString banner;
    QRegularExpressionMatch m;
    // At most 100 waits of 100 ms, about ten seconds. The output is collected in banner because
    // the address may come split over several reads.
    for (int i = 0; i < 100 && !m.hasMatch(); ++i) {
        serverProcess.waitForReadyRead(100);
        banner += QString::fromUtf8(serverProcess.readAllStandardError());
        m = QRegularExpression(u"http://127\\.0\\.0\\.1:(\\d+)"_s).match(banner);
    }
    // On this early return the QProcess destructor ends a server that is still running.
    if (!m.hasMatch()) {
        std::fprintf(stderr, "bench: the server did not start\n");
        return 1;
    }
    const int port = m.captured(1).toInt();
    const std::string fullQuery =
        "/zx2/getupdates.php?USERID=1&CATBKNO=0&BKNO=&PRICEID=&IGNORE=&ITVER=&OPKEY=b";
    std::fprintf(stderr, "bench: full answer, first request\n");
    // This must be the first request to the server, since the warm one repeats the same query to
    // time an answer already prepared. The peak is read between the two and thus covers start-up
    // and the first answer only.
    const Fetch cold = fetch(port, fullQuery);
    const qint64 peakKb = peakMemoryKb(serverProcess.processId());
    const Fetch warm = fetch(port, fullQuery);
    int blocks = 0;
    // The floor's input is taken from the answer itself, and inflating it is not timed.
    const QByteArray text = inflateBlocks(cold.body, &blocks);
    std::fprintf(stderr, "bench: bare compression floor of %lld bytes\n",
                 static_cast<long long>(text.size()));
    const double compression = compressFloor(text);

    std::fprintf(stderr, "bench: publishing the next day\n");
    server::PublishDayOptions day;
    day.dataDir = data;
    timer.restart();
    // The server keeps running on the same data directory meanwhile, and the incremental request
    // below goes to that same process.
    server::publishDay(day);
    const double publishing = seconds(timer);
    QStringList numbers, ids;
    // The two lists pair up by position, and ids are taken to run from 1 without gaps. Three price
    // lists give BKNO=1,1,1 and PRICEID=1,2,3.
    for (int id = 1; id <= summary.priceLists; ++id) {
        numbers << u"1"_s;
        ids << QString::number(id);
    }
    const std::string deltaQuery =
        "/zx2/getupdates.php?USERID=1&CATBKNO=1&BKNO=" + numbers.join(u',').toStdString() +
        "&PRICEID=" + ids.join(u',').toStdString() + "&IGNORE=&ITVER=&OPKEY=b";
    const Fetch delta = fetch(port, deltaQuery);
    ::kill(pid_t(serverProcess.processId()), SIGTERM);
    // Gives the server ten seconds to end after SIGTERM; if it is still running when main returns,
    // the QProcess destructor kills it.
    serverProcess.waitForFinished(10000);

    const double mb = 1024.0 * 1024.0;
    // A compressed answer of 50 MB gives a budget of 2 x 50 + 200 = 300 MB.
    const double budgetMb = 2.0 * double(cold.body.size()) / mb + 200.0;
    std::printf("\nupdate server, %d positions (%d price lists, %d items, %d answer blocks)\n\n",
                summary.positions, summary.priceLists, summary.items, blocks);
    bench::header();
    bench::row("generate vs raw prepared inserts of its rows",
               QString::asprintf("%.2f s", generation), QString::asprintf("%.2f s", inserts),
               QString::asprintf("%.2f", generation / inserts));
    bench::row("full answer, first request vs bare zlib", QString::asprintf("%.2f s", cold.seconds),
               QString::asprintf("%.2f s", compression),
               QString::asprintf("%.2f", cold.seconds / compression));
    bench::row("full answer, prepared vs bare zlib", QString::asprintf("%.2f s", warm.seconds),
               QString::asprintf("%.2f s", compression),
               QString::asprintf("%.3f", warm.seconds / compression));
    // VmHWM is in kB, so dividing by 1024 brings it to the unit of the budget. A ratio below 1 is
    // within it.
    bench::row("server peak memory vs 2 x answer + 200 MB",
               QString::asprintf("%.0f MB", double(peakKb) / 1024.0),
               QString::asprintf("%.0f MB", budgetMb),
               QString::asprintf("%.2f", double(peakKb) / 1024.0 / budgetMb));
    // From here on the second column is another figure of this run and not a bare floor, so the
    // ratios compare the server's operations with each other.
    bench::row("publish-day vs generate", QString::asprintf("%.2f s", publishing),
               QString::asprintf("%.2f s", generation),
               QString::asprintf("%.2f", publishing / generation));
    bench::row("incremental answer vs full answer (time)",
               QString::asprintf("%.2f s", delta.seconds),
               QString::asprintf("%.2f s", cold.seconds),
               QString::asprintf("%.2f", delta.seconds / cold.seconds));
    bench::row("incremental answer vs full answer (bytes)",
               QString::asprintf("%.1f MB", double(delta.body.size()) / mb),
               QString::asprintf("%.1f MB", double(cold.body.size()) / mb),
               QString::asprintf("%.3f", double(delta.body.size()) / double(cold.body.size())));
    std::printf("\nuncompressed answer %.1f MB; targets: generate < 180 s, full answer < 60 s, "
                "memory ratio < 1\n",
                double(text.size()) / mb);
    return 0;
}
