/*
 * Reads the items of one category in two steps: the category's id list is rebuilt from parsed
 * integers, then placed in the IN clause of the items query. The worker's execute runs both on a
 * connection opened for it, passes its stop check down to the row reader, and leaves the result in
 * Rows or in CatalogDataList, as KeepRows says.
 */
#include "catalog_loader.h"

#include "db/sqlite_connection.h"
#include "search/search_query.h"

using namespace Qt::StringLiterals;

namespace vexlo {

QString categoryDetailIds(SqliteConnection &db, int treeId) {
    Statement st = db.prepare(u"select DETAILLIST from zx_tree where ID = ?");
    st.bind(1, treeId);
    QStringList ids;
    if (st.step()) {
        for (const QString &part : st.columnText(0).split(u',')) {
            bool ok = false;
            // Each part is parsed and printed afresh, so "12, x,014" comes out as "12,14" and only
            // digits, minus signs and commas reach the SQL text.
            const qint64 id = part.trimmed().toLongLong(&ok);
            if (ok)
                ids.append(QString::number(id));
        }
    }
    return ids.isEmpty() ? u"0"_s : ids.join(u',');
}

SearchResult loadCatalogItems(SqliteConnection &db, const CatalogLoadRequest &request,
                              const std::function<bool()> &stop) {
    const QString ids = categoryDetailIds(db, request.TreeId);
    Statement st = db.prepare(
        u"select zx_item.ID,zx_item.PN,zx_item.DESCR,zx_item.UNIPRICE,zx_item.Stock,"
        "zx_vendor.NME,zx_item.Link,user_item.ID,user_item.PN,user_item.DESCR from zx_item "
        "left join zx_vendor on zx_vendor.ID=zx_item.VendorId left join user_item on "
        "user_item.ID=zx_item.ID where zx_item.TREEID IN ("_s +
        ids + u")"_s + (request.ShowBlocked ? u" and zx_item.STOCK>0"_s : QString()));

    return collectItemRows(st, stop);
}

void TCatalogReadData::execute() {
    const auto stop = [this] { return stopRequested(); };
    const auto read = [&](SqliteConnection &db) {
        return loadCatalogItems(db, {TreeId, ShowBlocked}, stop);
    };
    if (KeepRows)
        Rows = readRowsOnOwnConnection(DatabaseLocation, stop, read);
    else
        CatalogDataList = readOnOwnConnection(DatabaseLocation, stop, read);
}

} // namespace vexlo
