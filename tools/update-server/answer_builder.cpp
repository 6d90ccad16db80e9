/*
 * Works out which packages a client lacks and lays the answer out as a row of pieces. planAnswer
 * compares the package numbers in the request with the newest published ones; buildAnswer turns
 * each plan into a head, a cached file and an end marker. The file comes from
 * PackageCache::ensure, which on a miss sends the writer's text through the deflater into both the
 * file and MarkerWatch. Plan and answer must come from the same read transaction, or the package
 * may not match its header.
 */
#include "answer_builder.h"

#include "package_writer.h"
#include "publisher_db.h"
#include "zlib_deflater.h"

#include "db/sqlite_connection.h"
#include "text/comma_list.h"
#include "text/cp1251.h"
#include "text/date_value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

namespace vexlo::server {

namespace {

const QByteArray kBlockOpening = "##BEGIN DESCR##"; // 15 characters
const QByteArray kHeaderEnd = "##END DESCR##";      // 13
const QByteArray kFileOpening = "##BEGIN FILE##";   // 14
const QByteArray kFileEnd = "##END FILE##";         // 12

// The client finds a block's end by searching for the markers, so compressed data must not
// hold one. Watches a stream of bytes across the pieces it arrives in.
class MarkerWatch {
public:
    // The window keeps the last 16 bytes of what came before. The longest marker looked for has
    // 13, so one split between pieces has at most 12 in the earlier part and is still found.
    void feed(QByteArrayView piece) {
        m_window += piece;
        if (m_window.contains(kFileEnd) || m_window.contains(kHeaderEnd))
            m_found = true;
        if (m_window.size() > 16)
            m_window = m_window.right(16);
    }
    bool found() const { return m_found; }

private:
    QByteArray m_window;
    bool m_found = false;
};

} // namespace

std::vector<BlockPlan> planAnswer(SqliteConnection &db, const UpdateRequest &request) {
    std::vector<BlockPlan> plans;
    // A delta needs a held number below the latest: held 3 of 5 starts from 3, while 0 or 7 of 5
    // gives 0, a full snapshot.
    auto from = [](int held, int latest) { return held > 0 && held < latest ? held : 0; };

    const PackageInfo catalog = latestPackage(db, kCatalogScope);
    // Tests for a different number, not a smaller one, so a client that holds a number above the
    // latest gets a full snapshot.
    if (catalog.number > 0 && request.catalogPackage != catalog.number)
        plans.push_back({kCatalogScope, from(request.catalogPackage, catalog.number),
                         catalog.number, 0, catalog.created, catalog.name});

    QSet<int> ignored(request.ignored.begin(), request.ignored.end());
    auto lists = db.prepare(u"SELECT ID FROM pub_pricelist ORDER BY ID"_s);
    auto hasColumn = db.prepare(u"SELECT 1 FROM pub_pricecol WHERE PRICEID = ? AND ID = ?"_s);
    while (lists.step()) {
        const int id = lists.columnInt(0);
        const PackageInfo latest = latestPackage(db, id);
        if (latest.number == 0)
            continue;
        const WantedPriceList *wanted = nullptr;
        for (const WantedPriceList &w : request.wanted) {
            if (w.priceId == id) {
                wanted = &w;
                break;
            }
        }
        if (wanted) {
            if (wanted->packageNo == latest.number)
                continue;
            int itver = wanted->itver;
            if (itver > 0) {
                hasColumn.bind(1, id).bind(2, itver);
                if (!hasColumn.step())
                    itver = 0; // a column this list does not have: the client gets all of them
                // The statement serves the next price list too, and SQLite refuses new bindings
                // until it is reset.
                hasColumn.reset();
            }
            plans.push_back({id, from(wanted->packageNo, latest.number), latest.number, itver,
                             latest.created, latest.name});
        } else if (!ignored.contains(id)) {
            plans.push_back({id, 0, latest.number, 0, latest.created, latest.name});
        }
    }
    return plans;
}

QString headerRecord(const BlockPlan &plan) {
    const bool catalog = plan.scope == kCatalogScope;
    // Scope 12 from package 3 to 5 gives a record that begins with price, 12, 5, 3, delta.
    return writeCommaList({catalog ? u"catalog"_s : u"price"_s,
                           QString::number(catalog ? 0 : plan.scope), QString::number(plan.to),
                           QString::number(plan.from), plan.from == 0 ? u"full"_s : u"delta"_s,
                           formatDateTimeIso(plan.created), plan.name});
}

PackageCache::PackageCache(QString dir) : m_dir(std::move(dir)) {}

QString PackageCache::ensure(SqliteConnection &db, const BlockPlan &plan) {
    // The name holds the four values that decide the content, as in 12-3-5-0.z, so packages for
    // different columns do not share a file.
    const QString name =
        QString::asprintf("%d-%d-%d-%d.z", plan.scope, plan.from, plan.to, plan.itver);
    const QString path = QDir(m_dir).filePath(name);
    // Held from the look-up to the rename, since two builds of one package would write to the same
    // .part file.
    std::lock_guard lock(m_buildLock);
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(m_dir);
    // Built under another name because a file found under the final one is served without a check;
    // a build that breaks off must not leave half a package there.
    const QString temp = path + u".part"_s;
    // Another compression level gives other bytes: tried in the rare case the data holds a
    // block marker.
    for (int level : {6, 5, 7, 4, 8}) {
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the package cache");
        MarkerWatch watch;
        bool writeFailed = false;
        ZlibDeflater deflater(
            [&](QByteArrayView piece) {
                watch.feed(piece);
                if (out.write(piece.data(), piece.size()) != piece.size())
                    writeFailed = true;
            },
            level);
        PackageWriter writer(db, [&deflater](QByteArrayView text) { deflater.write(text); });
        if (plan.scope == kCatalogScope)
            writer.writeCatalog(plan.from, plan.to);
        else
            writer.writePriceList(plan.scope, plan.from, plan.to, plan.itver);
        // The order matters: text still in the writer has to reach the deflater before the stream
        // ends, and the last compressed bytes have to pass the watch and the file before either is
        // judged.
        writer.flush();
        deflater.finish();
        out.close();
        if (writeFailed)
            throw std::runtime_error("cannot write the package cache");
        if (watch.found())
            continue;
        // QFile::rename does not overwrite an existing file.
        QFile::remove(path);
        if (!QFile::rename(temp, path))
            throw std::runtime_error("cannot store the package");
        return path;
    }
    QFile::remove(temp);
    throw std::runtime_error("compressed package holds a block marker at every level");
}

std::vector<AnswerPiece> buildAnswer(SqliteConnection &db, PackageCache &cache,
                                     const std::vector<BlockPlan> &plans) {
    std::vector<AnswerPiece> pieces;
    for (const BlockPlan &plan : plans) {
        const QString file = cache.ensure(db, plan);
        AnswerPiece head;
        head.bytes = kBlockOpening + toCp1251(headerRecord(plan)) + kHeaderEnd + kFileOpening;
        // Sizes are filled in for the three pieces, so the length of the answer is known before a
        // package file is read.
        head.size = head.bytes.size();
        pieces.push_back(head);
        AnswerPiece data;
        data.file = file;
        data.size = QFileInfo(file).size();
        pieces.push_back(data);
        AnswerPiece tail;
        tail.bytes = kFileEnd;
        tail.size = tail.bytes.size();
        pieces.push_back(tail);
    }
    return pieces;
}

} // namespace vexlo::server
