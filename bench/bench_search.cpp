// Search benchmark on a client file the update benchmark filled and indexed. Every search of
// the price positions is set against its bare query on the same file: the same statement (the
// MATCH on the index or the LIKE on the positions, with the same joins and columns) stepped to
// its end with the raw column values read and nothing made of them. Each figure is the best of
// a few runs of both, alternated, after a warm-up run.

#include "bench_common.h"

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

constexpr int kRuns = 5;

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

// Letters and digits only, and no operator of the full-text query language.
bool plainWord(QStringView w, bool lettersOnly) {
    if (w.size() < 2 || w == u"OR" || w == u"AND" || w == u"NOT" || w.startsWith(u"NEAR"))
        return false;
    return std::all_of(w.begin(), w.end(), [lettersOnly](QChar c) {
        return c.unicode() < 128 && (c.isLetter() || (!lettersOnly && c.isDigit()));
    });
}

// The statement through the engine's own calls, each value read in its stored type.
qint64 bareQuery(SqliteConnection &db, const QString &sql, const QString &text) {
    const QByteArray sqlBytes = sql.toUtf8();
    const QByteArray textBytes = text.toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sqlBytes.constData(), int(sqlBytes.size()), &st, nullptr) !=
        SQLITE_OK)
        return -1;
    sqlite3_bind_text(st, 1, textBytes.constData(), int(textBytes.size()), SQLITE_TRANSIENT);
    qint64 rows = 0;
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < 13; ++c) {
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
    double measured = 1e9;
    double floor = 1e9;
};

Figure measure(SqliteConnection &db, int mode, const QString &text) {
    const QString &sql = mode == SearchRequest::Index ? kBareMatch : kBareLike;
    SearchRequest request;
    request.SearchString = text;
    request.SearchMode = mode;
    Figure f;
    searchPositions(db, request);
    bareQuery(db, sql, text);
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        f.rows = qint64(searchPositions(db, request).size());
        f.measured = std::min(f.measured, seconds(timer));
        timer.restart();
        bareQuery(db, sql, text);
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

    qint64 positions = 0;
    {
        Statement st = db.prepare(u"select count(*) from sindex_pitem"_s);
        if (st.step())
            positions = st.columnInt64(0);
    }
    // The texts: a part number from the middle of the file, two words of one position, and
    // the word most positions share among a sample of index texts.
    QString partNumber, twoWords, commonWord;
    {
        Statement st =
            db.prepare(u"select PN from zx_pitem where ID >= (select (min(ID)+max(ID))/2 "
                       "from zx_pitem) order by ID"_s);
        while (partNumber.isEmpty() && st.step()) {
            const QString pn = st.columnText(0);
            if (pn.size() >= 6 && plainWord(pn, false))
                partNumber = pn;
        }
    }
    {
        QHash<QString, int> counts;
        Statement st = db.prepare(u"select CONTENT from sindex_pitem where ROWID >= (select "
                                  "(min(ROWID)+max(ROWID))/3 from sindex_pitem) limit 5000"_s);
        while (st.step()) {
            const QStringList words = st.columnText(0).split(u' ', Qt::SkipEmptyParts);
            QStringList plain;
            for (const QString &w : words) {
                if (plainWord(w, true) && w.size() >= 3) {
                    plain << w;
                    ++counts[w.toLower()];
                }
            }
            if (twoWords.isEmpty() && plain.size() >= 2)
                twoWords = plain[0] + u' ' + plain[plain.size() - 1];
        }
        int best = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > best) {
                best = it.value();
                commonWord = it.key();
            }
        }
    }
    const QString substring = partNumber.left(5);

    struct Case {
        const char *what;
        int mode;
        QString text;
    };
    const std::vector<Case> cases = {
        {"index search, part number", SearchRequest::Index, partNumber},
        {"index search, two words", SearchRequest::Index, twoWords},
        {"index search, very common word", SearchRequest::Index, commonWord},
        {"substring search, part of a part number", SearchRequest::Substring, substring},
    };
    std::vector<Figure> figures;
    for (const Case &c : cases) {
        std::fprintf(stderr, "bench-search: %s \"%s\"\n", c.what, qPrintable(c.text));
        figures.push_back(measure(db, c.mode, c.text));
    }

    std::printf("\nsearch, %lld indexed positions; floor: the bare MATCH or LIKE statement with "
                "the same joins\n\n",
                static_cast<long long>(positions));
    header();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Figure &f = figures[i];
        const QString label = QString::fromLatin1(cases[i].what) + u" (%1 rows)"_s.arg(f.rows);
        row(qPrintable(label.left(44)), ms(f.measured), ms(f.floor),
            QString::asprintf("%.2f", f.measured / f.floor));
    }
    std::printf("\nsearch texts:");
    for (const Case &c : cases)
        std::printf(" \"%s\"", qPrintable(c.text));
    std::printf("\ntarget: index searches <= 1.3\n");
    return 0;
}
