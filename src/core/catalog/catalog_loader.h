#pragma once
// The catalogue window's loader: the items of one category, read on a connection of its own
// and handed back as the same rows the catalogue search returns (search_query.h), so that
// one grid loader fills the item grid from either.

#include "search/search_result.h"
#include "workers/worker.h"

#include <QString>

#include <functional>

namespace vexlo {

class SqliteConnection;

// The ids of a category's DETAILLIST as we write them ourselves ("12,13,14"): the text comes
// from the update server and is never pasted into SQL as it stands. Parts that are not
// integers are dropped; "0" when nothing is left, when the list is empty or NULL, and when the
// category has no row, so that the items query finds nothing.
QString categoryDetailIds(SqliteConnection &db, int treeId);

struct CatalogLoadRequest {
    int TreeId = 0;
    // The items menu's "Только позиции из последних прайс листов": only items with
    // availability (STOCK > 0).
    bool ShowBlocked = false;
};

// The items of the categories in the DETAILLIST of request.TreeId, ItemCell::Count cells a row, as
// searchCatalog writes them: ID, part number, description, unified price (in the internal
// currency, as stored), availability code, vendor name, link. Part number and description are
// the user's correction when the item has one. No order is imposed (the grid sorts). `stop`
// is asked before each row; once it says yes the result is empty. Throws DbError when the
// database cannot be read (a locked file during an update run, say).
SearchResult loadCatalogItems(SqliteConnection &db, const CatalogLoadRequest &request,
                              const std::function<bool()> &stop = {});

// The loader of the catalogue window. It opens DatabaseLocation read-only on its own thread;
// CatalogDataList holds the rows as one comma list of row comma lists, empty on any failure
// and when the loader was asked to stop. ExpandedList and StartExecutionDate are carried for
// the window, which re-opens the offers of those items when the rows arrive.
class TCatalogReadData : public TCustomThreadClass {
    Q_OBJECT
public:
    using TCustomThreadClass::TCustomThreadClass;

    QString DatabaseLocation;
    int TreeId = 0;
    bool ShowBlocked = false;
    QString ExpandedList;
    double StartExecutionDate = 0;
    QString CatalogDataList;
    // Set before the start: the rows stay in Rows as they were read and CatalogDataList stays
    // empty, so that the window makes its records from them without a comma list between.
    // Rows has no rows in every case where CatalogDataList would be empty.
    bool KeepRows = false;
    SearchResult Rows;

protected:
    void execute() override;
};

} // namespace vexlo
