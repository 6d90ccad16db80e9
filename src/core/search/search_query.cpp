#include "search_query.h"

#include "db/sqlite_connection.h"
#include "split_space.h"
#include "text/comma_list.h"

#include <QLocale>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

const QString kPositionColumns =
    u"select p.ID,zx_list.DESCR,p.VENDCODE,p.PN,p.DESCR,zx_vendor.NME,p.UNIPRICE,p.STOCK,"
    "p.ORPRICE,p.PRICETYPE,zx_list.PRICEDTE,p.STATUSID,p.LINK "_s;

QString intField(const Statement &st, int column) {
    return QString::number(st.columnInt64(column));
}

// The locale a search writes its reals with, set up once per search rather than per value.
QLocale resultLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString realField(const Statement &st, int column, const QLocale &locale) {
    return locale.toString(st.columnDouble(column), 'g', 15);
}

// The full-text query as the index receives it: double quotes escaped with a backslash.
QString matchText(const QString &trimmed) {
    QString t = trimmed;
    t.replace(u'"', u"\\\""_s);
    return t;
}

// "?" placeholders joined by `glue`, one per word, around `condition` (which holds one "?").
QString perWord(const QString &condition, qsizetype words, const QString &glue) {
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
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids.append(QString::number(id));
    }
    return ids.join(u',');
}

template <typename MakeRow>
std::vector<SearchRow> collect(Statement &st, const std::function<bool()> &stop, MakeRow makeRow) {
    const QLocale locale = resultLocale();
    std::vector<SearchRow> rows;
    while (true) {
        if (stop && stop())
            return {};
        if (!st.step())
            break;
        rows.push_back(makeRow(st, locale));
    }
    return rows;
}

SearchRow positionRow(const Statement &st, const QLocale &locale) {
    return {intField(st, 0),  st.columnText(1),          st.columnText(2), st.columnText(3),
            st.columnText(4), realField(st, 6, locale),  intField(st, 7),  realField(st, 8, locale),
            intField(st, 9),  realField(st, 10, locale), intField(st, 11), st.columnText(12),
            st.columnText(5)};
}

SearchRow itemRow(const Statement &st, const QLocale &locale) {
    const bool renamed = st.columnInt64(7) > 0;
    return {intField(st, 0),
            renamed ? st.columnText(8) : st.columnText(1),
            renamed ? st.columnText(9) : st.columnText(2),
            realField(st, 3, locale),
            intField(st, 4),
            st.columnText(5),
            st.columnText(6)};
}

} // namespace

QString resultReal(double value) {
    return resultLocale().toString(value, 'g', 15);
}

QStringList searchWords(const QString &text) {
    QString s = text.trimmed();
    for (QChar c : u",()/<>{}-[]"_s)
        s.replace(c, u' ');
    QStringList words;
    SplitSpace(s, words);
    return words;
}

std::vector<SearchRow> searchPositions(SqliteConnection &db, const SearchRequest &request,
                                       const std::function<bool()> &stop) {
    const QString t = request.SearchString.trimmed();
    const QString blocked = request.ShowBlocked ? u" and p.STOCK>0"_s : QString();
    if (request.SearchMode == SearchRequest::Index) {
        if (t.isEmpty())
            return {};
        Statement st = db.prepare(
            kPositionColumns +
            u"from sindex_pitem left join zx_pitem as p on p.ID=sindex_pitem.ROWID left join "
            "zx_list on zx_list.ID=p.ZXLISTID left join zx_vendor on zx_vendor.ID=p.VENDORID "
            "where sindex_pitem match ? and p.ID is not null"_s +
            blocked);
        st.bind(1, matchText(t));
        return collect(st, stop, positionRow);
    }

    const QStringList words = searchWords(request.SearchString);
    if (words.isEmpty())
        return {};
    QStringList vendorIds;
    {
        Statement st =
            db.prepare(u"select ID from zx_vendor where "_s +
                       perWord(u"(NME LIKE '%' || ? || '%')"_s, words.size(), u" and "_s));
        for (int i = 0; i < words.size(); ++i)
            st.bind(i + 1, words[i]);
        while (st.step())
            vendorIds.append(QString::number(st.columnInt64(0)));
    }
    const QString like = u"(p.PN||p.DESCR||p.VENDCODE LIKE '%' || ? || '%')"_s;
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
    return collect(st, stop, positionRow);
}

std::vector<SearchRow> searchCatalog(SqliteConnection &db, const SearchRequest &request,
                                     const std::function<bool()> &stop) {
    const QString t = request.SearchString.trimmed();
    QString filter = u"where "_s;
    if (request.ShowBlocked)
        filter += u"zx_item.STOCK>0 and "_s;
    if (request.TreeId > 0) {
        const QString ids = detailIds(db, request.TreeId);
        if (!ids.isEmpty())
            filter += u" (zx_item.TREEID in ("_s + ids + u")) and "_s;
    }
    if (request.SearchMode == SearchRequest::Index) {
        if (t.isEmpty())
            return {};
        Statement st = db.prepare(
            u"select zx_item.ID,zx_item.PN,zx_item.DESCR,zx_item.UNIPRICE,zx_item.Stock,"
            "zx_vendor.NME,zx_item.Link,user_item.ID,user_item.PN,user_item.DESCR from "
            "sindex_item left join zx_item on zx_item.ID=sindex_item.ROWID left join user_item "
            "on user_item.ID=zx_item.ID left join zx_vendor on zx_vendor.ID=zx_item.VendorId "_s +
            filter + u" sindex_item match ? and zx_item.ID is not null"_s);
        st.bind(1, matchText(t));
        return collect(st, stop, itemRow);
    }
    const QStringList words = searchWords(request.SearchString);
    if (words.isEmpty())
        return {};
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
    return collect(st, stop, itemRow);
}

void TSearchReadData::execute() {
    CatalogDataList.clear();
    try {
        SqliteConnection db(DatabaseLocation);
        db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
        if (stopRequested())
            return;
        const SearchRequest request{SearchString, SearchMode, ShowBlocked, TreeId};
        const auto stop = [this] { return stopRequested(); };
        const std::vector<SearchRow> rows = target == Target::Positions
                                                ? searchPositions(db, request, stop)
                                                : searchCatalog(db, request, stop);
        if (stopRequested())
            return;
        QStringList list;
        list.reserve(qsizetype(rows.size()));
        for (const SearchRow &row : rows)
            list.append(writeCommaList(QStringList(row.begin(), row.end())));
        CatalogDataList = writeCommaList(list);
    } catch (const DbError &) {
        CatalogDataList.clear(); // nothing found, as far as the window is concerned
    }
}

} // namespace vexlo
