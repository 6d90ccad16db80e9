// Search benchmark on a client file the update benchmark filled and indexed. Every search is
// set against its bare query on the same file: the same statement (the MATCH on the index or
// the LIKE scan, with the same joins and columns) stepped to its end with the raw column values
// read and nothing made of them. The bare LIKE runs on a second connection, which keeps
// SQLite's own LIKE (ASCII case folding only): the searches replace it on theirs by one that
// folds every script, and the floor is what the engine's LIKE costs. Its word is spelled as
// the texts spell it, so that it finds the same rows. Each figure is the best of nine runs of
// both, alternated, after a warm-up run.

#include "bench_common.h"
#include "bench_search_texts.h"

#include "db/sqlite_connection.h"
#include "search/search_query.h"

#include <QCoreApplication>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::bench;

namespace {

constexpr int kRuns = 9;

const QString kColumns =
    u"select p.ID,zx_list.DESCR,p.VENDCODE,p.PN,p.DESCR,zx_vendor.NME,p.UNIPRICE,p.STOCK,"
    "p.ORPRICE,p.PRICETYPE,zx_list.PRICEDTE,p.STATUSID,p.LINK "_s;
const QString kBareMatch =
    kColumns + u"from sindex_pitem left join zx_pitem as p on p.ID=sindex_pitem.ROWID left join "
               "zx_list on zx_list.ID=p.ZXLISTID left join zx_vendor on zx_vendor.ID=p.VENDORID "
               "where sindex_pitem match ? and p.ID is not null"_s;
// One word without a vendor of that name: the search adds no vendor condition either.
const QString kBareLike =
    kColumns + u"from zx_pitem as p left join zx_list on zx_list.ID=p.ZXLISTID left join "
               "zx_vendor on zx_vendor.ID=p.VENDORID where "
               "(p.PN||p.DESCR||p.VENDCODE LIKE '%' || ? || '%')"_s;
// The catalogue search of two words in all categories.
const QString kBareCatalogLike =
    u"select zx_item.ID,zx_item.PN,zx_item.DESCR,zx_item.UNIPRICE,zx_item.Stock,zx_vendor.NME,"
    "zx_item.Link,user_item.ID,user_item.PN,user_item.DESCR from zx_item left join zx_vendor on "
    "zx_vendor.ID=zx_item.VendorId left join user_item on user_item.ID=zx_item.ID where "
    "(SEARCHSTR LIKE '%' || ? || '%') and (SEARCHSTR LIKE '%' || ? || '%')"_s;

// The statement through the engine's own calls, each value read in its stored type; one
// parameter per word.
qint64 bareQuery(SqliteConnection &db, const QString &sql, const QStringList &words) {
    const QByteArray sqlBytes = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sqlBytes.constData(), int(sqlBytes.size()), &st, nullptr) !=
        SQLITE_OK)
        return -1;
    for (int i = 0; i < words.size(); ++i) {
        const QByteArray bytes = words[i].toUtf8();
        sqlite3_bind_text(st, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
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
            case SQLITE_NULL:
                break;
            default:
                sum += double(*sqlite3_column_text(st, c)) + sqlite3_column_bytes(st, c);
            }
        }
    }
    sqlite3_finalize(st);
    return sum < 0 ? -rows : rows;
}

struct Figure {
    qint64 rows = 0;
    qint64 floorRows = 0;
    double measured = 1e9;
    double floor = 1e9;
};

struct Case {
    const char *what;
    bool catalog;
    int mode;
    QString text;        // as the user types it
    const QString *bare; // the floor's statement
    QStringList floorWords;
};

// `db` is the searches' connection, `floorDb` the floor's.
Figure measure(SqliteConnection &db, SqliteConnection &floorDb, const Case &c) {
    SearchRequest request;
    request.SearchString = c.text;
    request.SearchMode = c.mode;
    const auto search = [&] {
        return c.catalog ? searchCatalog(db, request) : searchPositions(db, request);
    };
    Figure f;
    search();
    bareQuery(floorDb, *c.bare, c.floorWords);
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        f.rows = qint64(search().size());
        f.measured = std::min(f.measured, seconds(timer));
        timer.restart();
        f.floorRows = bareQuery(floorDb, *c.bare, c.floorWords);
        f.floor = std::min(f.floor, seconds(timer));
    }
    return f;
}

QString ms(double s) {
    return QString::asprintf("%.2f ms", s * 1000);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QString file;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--db"_s)
            file = args[i + 1];
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: vexlo-bench-search --db FILE (a client file with an index)\n");
        return 1;
    }
    // As the search worker opens its connection.
    SqliteConnection db(file);
    db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
    SqliteConnection floorDb(file);
    floorDb.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);

    qint64 positions = 0;
    {
        Statement st = db.prepare(u"select count(*) from sindex_pitem"_s);
        if (st.step())
            positions = st.columnInt64(0);
    }
    const auto [partNumber, twoWords, commonWord] = pickSearchTexts(db);
    const QString substring = partNumber.left(5);
    // A Russian word as the descriptions write it (capital first) and the same word as a user
    // types it; the server's catalogue search texts are in lower case.
    QString russianWord, russianPhrase;
    {
        Statement st =
            floorDb.prepare(u"select DESCR from zx_pitem where DESCR like 'Ж%' limit 1"_s);
        if (st.step()) {
            const QStringList words = st.columnText(0).split(u' ', Qt::SkipEmptyParts);
            russianWord = words.value(0);
            russianPhrase = words.mid(0, 2).join(u' ');
        }
    }
    QStringList phraseLower;
    for (const QString &w : russianPhrase.split(u' ', Qt::SkipEmptyParts))
        phraseLower << w.toLower();
    const QString typed = russianWord.toLower();

    std::vector<Case> all;
    const auto add = [&all](const char *what, bool catalog, int mode, const QString &text,
                            const QString &bare, const QStringList &floorWords) {
        all.push_back({what, catalog, mode, text, &bare, floorWords});
    };
    constexpr int Index = SearchRequest::Index;
    constexpr int Substring = SearchRequest::Substring;
    add("index search, part number", false, Index, partNumber, kBareMatch, {partNumber});
    add("index search, two words", false, Index, twoWords, kBareMatch, {twoWords});
    add("index search, very common word", false, Index, commonWord, kBareMatch, {commonWord});
    add("index search, Russian word, lower case", false, Index, typed, kBareMatch, {typed});
    add("substring search, part of a part number", false, Substring, substring, kBareLike,
        {substring});
    add("substring, Russian word, lower case", false, Substring, typed, kBareLike, {russianWord});
    // Two words keep their case as typed; the floor's are spelled as SEARCHSTR has them.
    add("substring catalogue, two Russian words", true, Substring, russianPhrase, kBareCatalogLike,
        phraseLower);
    std::vector<Figure> figures;
    for (const Case &c : all) {
        std::fprintf(stderr, "bench-search: %s \"%s\"\n", c.what, qPrintable(c.text));
        figures.push_back(measure(db, floorDb, c));
    }

    std::printf("\nsearch, %lld indexed positions; floor: the bare MATCH or LIKE statement with "
                "the same joins (the LIKE as SQLite has it)\n\n",
                static_cast<long long>(positions));
    header();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Figure &f = figures[i];
        const QString label = QString::fromLatin1(all[i].what) + u" (%1 rows)"_s.arg(f.rows);
        row(qPrintable(label.left(44)), ms(f.measured), ms(f.floor),
            QString::asprintf("%.2f", f.measured / f.floor));
    }
    std::printf("\nsearch texts (floor's words, rows the floor found):");
    for (std::size_t i = 0; i < all.size(); ++i)
        std::printf(" \"%s\" (\"%s\", %lld)", qPrintable(all[i].text),
                    qPrintable(all[i].floorWords.join(u' ')),
                    static_cast<long long>(figures[i].floorRows));
    std::printf("\ntarget: index searches <= 1.3, substring searches <= 1.5\n");
    return 0;
}
