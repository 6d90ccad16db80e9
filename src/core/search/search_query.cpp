/*
 * Runs the word searches over price positions and catalogue items and copies the rows found into a
 * SearchResult. A request becomes one SQL text per mode, with a "?" for each typed word or for the
 * full-text query, and the words are bound in the order of the placeholders. Each statement then
 * goes to collect, which steps it and writes cells in the order of a constexpr source table; those
 * tables index the select lists by number, so the two must change together. The worker's execute
 * copies its fields into a request and lets the helpers from search_result.h open the connection
 * and turn exceptions into a ReadFailure.
 */
#include "search_query.h"

#include "db/sqlite_connection.h"
#include "split_space.h"
#include "unicode_like.h"

#include <sqlite3.h>

#include <array>
#include <exception>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// positionSources refers to these columns by index, so a new one belongs at the end or shifts the
// numbers there. The closing blank is needed: callers append "from ..." directly.
const QString kPositionColumns =
    u"select p.ID,zx_list.DESCR,p.VENDCODE,p.PN,p.DESCR,zx_vendor.NME,p.UNIPRICE,p.STOCK,"
    "p.ORPRICE,p.PRICETYPE,zx_list.PRICEDTE,p.STATUSID,p.LINK "_s;

// The full-text query as the index receives it: double quotes escaped with a backslash.
QString matchText(const QString &trimmed) {
    QString t = trimmed;
    t.replace(u'"', u"\\\""_s);
    return t;
}

// "?" placeholders joined by `glue`, one per word, around `condition` (which holds one "?").
QString perWord(const QString &condition, qsizetype words, const QString &glue) {
    // Two words and " and " give "C and C" for a condition C. No words give an empty text, which
    // would leave the SQL unfinished after "where", so callers return before that.
    QStringList parts;
    for (qsizetype i = 0; i < words; ++i)
        parts.append(condition);
    return parts.join(glue);
}

// A DETAILLIST from the server becomes a list of numbers we write ourselves.
QString detailIds(SqliteConnection &db, int treeId) {
    Statement st = db.prepare(u"select DETAILLIST from zx_tree where ID = ?");
    st.bind(1, treeId);
    if (!st.step())
        return {};
    QStringList ids;
    for (const QString &part : st.columnText(0).split(u',')) {
        bool ok = false;
        // A part that is not a whole number is dropped: "12, 7x,,30" comes back as "12,30". An
        // unknown category or a list without numbers gives an empty text.
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids.append(QString::number(id));
    }
    return ids.join(u',');
}

// Cell readers straight from the engine's values: text as its UTF-8 bytes, numbers as
// SQLite converts them (a NULL reads as 0, as Statement::columnInt64 and columnDouble give).
class RowReader {
public:
    RowReader(const Statement &st, SearchResult &out, const ResultRealFormat &real)
        : m_st(st.handle()), m_out(out), m_real(real) {}
    void text(int column) {
        // The text is asked for before its size, since sqlite3_column_bytes then counts the UTF-8
        // form just made. The pointer lasts only until the statement moves on, and appendText
        // copies the bytes at once. A NULL comes as a null pointer, which appendText turns into an
        // empty cell.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, column));
        m_out.appendText(p, sqlite3_column_bytes(m_st, column));
    }
    void integer(int column) { m_out.appendInteger(sqlite3_column_int64(m_st, column)); }
    void real(int column) { m_out.appendReal(sqlite3_column_double(m_st, column), m_real); }
    qint64 int64(int column) const { return sqlite3_column_int64(m_st, column); }

private:
    sqlite3_stmt *m_st;
    SearchResult &m_out;
    const ResultRealFormat &m_real;
};

// Where a result cell comes from: a column of the statement, read as text, integer or real.
// An item cell may have a second column, the user's rename, used when the item has one.
struct CellSource {
    enum Kind { Text, Integer, Real };
    int column = 0;
    Kind kind = Text;
    // -1 means the cell has no renamed column.
    int renamed = -1;
};

// kPositionColumns, by result cell.
constexpr auto positionSources() {
    // The index is the result cell, the number the select column. They part at the vendor: its
    // name is column 5 but the last cell, so the cells from UniPrice on read one column further. A
    // cell left out here would silently read column 0 as text.
    std::array<CellSource, PositionCell::Count> s{};
    s[PositionCell::Id] = {0, CellSource::Integer};
    s[PositionCell::File] = {1, CellSource::Text};
    s[PositionCell::VendCode] = {2, CellSource::Text};
    s[PositionCell::Pn] = {3, CellSource::Text};
    s[PositionCell::Descr] = {4, CellSource::Text};
    s[PositionCell::Vendor] = {5, CellSource::Text};
    s[PositionCell::UniPrice] = {6, CellSource::Real};
    s[PositionCell::Stock] = {7, CellSource::Integer};
    s[PositionCell::OrPrice] = {8, CellSource::Real};
    s[PositionCell::PriceType] = {9, CellSource::Integer};
    s[PositionCell::PriceDate] = {10, CellSource::Real};
    s[PositionCell::Status] = {11, CellSource::Integer};
    s[PositionCell::Link] = {12, CellSource::Text};
    return s;
}

// The item statements' columns (ID, PN, DESCR, UNIPRICE, Stock, NME, Link, then user_item's
// ID, PN, DESCR), by result cell.
constexpr auto itemSources() {
    std::array<CellSource, ItemCell::Count> s{};
    s[ItemCell::Id] = {0, CellSource::Integer};
    s[ItemCell::Pn] = {1, CellSource::Text, 8};
    s[ItemCell::Descr] = {2, CellSource::Text, 9};
    s[ItemCell::UniPrice] = {3, CellSource::Real};
    s[ItemCell::Stock] = {4, CellSource::Integer};
    s[ItemCell::Vendor] = {5, CellSource::Text};
    s[ItemCell::Link] = {6, CellSource::Text};
    return s;
}

// user_item is left-joined, so its ID is NULL for an item without a user row; that reads as 0 and
// the row counts as not renamed.
constexpr int kItemRenameId = 7;

// The rows of `st`, one cell per source; `renameId` is the column whose positive value says
// the row takes its renamed columns (-1: none).
template <std::size_t N>
SearchResult collect(Statement &st, const std::array<CellSource, N> &sources,
                     const std::function<bool()> &stop, int renameId = -1,
                     const RowBatches *batches = nullptr) {
    // Made once for the whole statement, because its constructor probes the locale.
    const ResultRealFormat real;
    SearchResult rows(static_cast<int>(N));
    RowReader reader(st, rows, real);
    const bool handOver = batches && batches->take && batches->rows > 0;
    while (true) {
        if (stop && stop())
            return SearchResult(static_cast<int>(N));
        // Checked before the next step, so full batches leave at once. With a batch size of 100,
        // 250 rows make two hand-overs and 50 returned rows; 200 rows make two and return none.
        if (handOver && rows.size() >= batches->rows) {
            batches->take(std::move(rows));
            // The reader holds a reference to this variable, so the fresh result is assigned into
            // it rather than kept in a new one.
            rows = SearchResult(static_cast<int>(N));
        }
        if (!st.step())
            break;
        // Decided for the row as a whole: once renamed, a NULL in the user's columns gives an
        // empty cell, not the original text.
        const bool renamed = renameId >= 0 && reader.int64(renameId) > 0;
        for (const CellSource &source : sources) {
            const int column = renamed && source.renamed >= 0 ? source.renamed : source.column;
            switch (source.kind) {
            case CellSource::Text:
                reader.text(column);
                break;
            case CellSource::Integer:
                reader.integer(column);
                break;
            case CellSource::Real:
                reader.real(column);
                break;
            }
        }
    }
    return rows;
}

constexpr auto kPositionSources = positionSources();
constexpr auto kItemSources = itemSources();
constexpr int kPositionCells = PositionCell::Count;
constexpr int kItemCells = ItemCell::Count;

} // namespace

SearchResult collectItemRows(Statement &st, const std::function<bool()> &stop) {
    return collect(st, kItemSources, stop, kItemRenameId);
}

QStringList searchWords(const QString &text) {
    QString s = text.trimmed();
    // "RJ45/(cat5)" becomes "RJ45  cat5 " here; SplitSpace does the rest.
    for (QChar c : u",()/<>{}-[]"_s)
        s.replace(c, u' ');
    QStringList words;
    SplitSpace(s, words);
    return words;
}

SearchResult searchPositions(SqliteConnection &db, const SearchRequest &request,
                             const std::function<bool()> &stop, const RowBatches *batches) {
    const QString t = request.SearchString.trimmed();
    // Starts with " and " because it is appended to a finished condition, unlike the catalogue's
    // filter, whose parts come first and end in "and ".
    const QString blocked = request.ShowBlocked ? u" and p.STOCK>0"_s : QString();
    if (request.SearchMode == SearchRequest::Index) {
        if (t.isEmpty())
            return SearchResult(kPositionCells);
        // The index drives the join, so an entry whose position is gone yields a NULL p.ID and is
        // dropped by the last test.
        Statement st = db.prepare(
            kPositionColumns +
            u"from sindex_pitem left join zx_pitem as p on p.ID=sindex_pitem.ROWID left join "
            "zx_list on zx_list.ID=p.ZXLISTID left join zx_vendor on zx_vendor.ID=p.VENDORID "
            "where sindex_pitem match ? and p.ID is not null"_s +
            blocked);
        st.bind(1, matchText(t));
        return collect(st, kPositionSources, stop, -1, batches);
    }

    // Every mode other than Index lands here, RecordNumber included.
    const QStringList words = searchWords(request.SearchString);
    if (words.isEmpty())
        return SearchResult(kPositionCells);
    installUnicodeLike(db);
    QStringList vendorIds;
    {
        // Finds the vendors whose name contains all the words, in any order.
        Statement st =
            db.prepare(u"select ID from zx_vendor where "_s +
                       perWord(u"(NME LIKE '%' || ? || '%')"_s, words.size(), u" and "_s));
        for (int i = 0; i < words.size(); ++i)
            st.bind(i + 1, words[i]);
        while (st.step())
            vendorIds.append(QString::number(st.columnInt64(0)));
    }
    const QString like = u"(p.PN||p.DESCR||p.VENDCODE LIKE '%' || ? || '%')"_s;
    // With vendors 3 and 8 each word's condition is "((p.VENDORID in (3,8)) or (...))": their
    // positions pass on the vendor alone, while others need the word in the joined text. Either
    // form holds one "?", so word i still binds at i + 1.
    const QString condition = vendorIds.isEmpty() ? like
                                                  : u"((p.VENDORID in ("_s + vendorIds.join(u',') +
                                                        u")) or ("_s + like + u"))"_s;
    Statement st = db.prepare(
        kPositionColumns +
        u"from zx_pitem as p left join zx_list on zx_list.ID=p.ZXLISTID left join zx_vendor on "
        "zx_vendor.ID=p.VENDORID where "_s +
        perWord(condition, words.size(), u" and "_s) + blocked);
    for (int i = 0; i < words.size(); ++i)
        st.bind(i + 1, words[i]);
    return collect(st, kPositionSources, stop, -1, batches);
}

SearchResult searchCatalog(SqliteConnection &db, const SearchRequest &request,
                           const std::function<bool()> &stop) {
    const QString t = request.SearchString.trimmed();
    // Each part added ends in "and ", so a search condition must follow. Stock filter plus
    // category ids 12 and 30 give "where zx_item.STOCK>0 and  (zx_item.TREEID in (12,30)) and ".
    QString filter = u"where "_s;
    if (request.ShowBlocked)
        filter += u"zx_item.STOCK>0 and "_s;
    if (request.TreeId > 0) {
        const QString ids = detailIds(db, request.TreeId);
        // Without ids no category condition is added, and the search covers all categories.
        if (!ids.isEmpty())
            filter += u" (zx_item.TREEID in ("_s + ids + u")) and "_s;
    }
    if (request.SearchMode == SearchRequest::Index) {
        if (t.isEmpty())
            return SearchResult(kItemCells);
        Statement st = db.prepare(
            u"select zx_item.ID,zx_item.PN,zx_item.DESCR,zx_item.UNIPRICE,zx_item.Stock,"
            "zx_vendor.NME,zx_item.Link,user_item.ID,user_item.PN,user_item.DESCR from "
            "sindex_item left join zx_item on zx_item.ID=sindex_item.ROWID left join user_item "
            "on user_item.ID=zx_item.ID left join zx_vendor on zx_vendor.ID=zx_item.VendorId "_s +
            filter + u" sindex_item match ? and zx_item.ID is not null"_s);
        st.bind(1, matchText(t));
        return collect(st, kItemSources, stop, kItemRenameId);
    }
    const QStringList words = searchWords(request.SearchString);
    if (words.isEmpty())
        return SearchResult(kItemCells);
    installUnicodeLike(db);
    // A record number is matched as a substring too: 12 also finds 112 and 1205.
    const QString condition = request.SearchMode == SearchRequest::RecordNumber
                                  ? u"(zx_item.ID LIKE '%' || ? || '%')"_s
                                  : u"(SEARCHSTR LIKE '%' || ? || '%')"_s;
    Statement st = db.prepare(
        u"select zx_item.ID,zx_item.PN,zx_item.DESCR,zx_item.UNIPRICE,zx_item.Stock,"
        "zx_vendor.NME,zx_item.Link,user_item.ID,user_item.PN,user_item.DESCR from zx_item left "
        "join zx_vendor on zx_vendor.ID=zx_item.VendorId left join user_item on "
        "user_item.ID=zx_item.ID "_s +
        filter + perWord(condition, words.size(), u" and "_s));
    for (int i = 0; i < words.size(); ++i)
        st.bind(i + 1, words[i]);
    return collect(st, kItemSources, stop, kItemRenameId);
}

void TSearchReadData::execute() {
    // Filled by position, so the order must follow the fields of SearchRequest.
    const SearchRequest request{SearchString, SearchMode, ShowBlocked, TreeId};
    const auto stop = [this] { return stopRequested(); };
    const auto read = [&](SqliteConnection &db) {
        // Batches are passed only with KeepRows: the comma list is made from the returned rows
        // alone and would lack any handed over earlier.
        return target == Target::Positions
                   ? searchPositions(db, request, stop, KeepRows ? &Batches : nullptr)
                   : searchCatalog(db, request, stop);
    };
    if (KeepRows)
        Rows = readRowsOnOwnConnection(DatabaseLocation, stop, read, &Failure);
    else
        CatalogDataList = readOnOwnConnection(DatabaseLocation, stop, read, &Failure);
}

} // namespace vexlo
