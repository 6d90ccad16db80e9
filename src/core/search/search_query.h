#pragma once
// Word searches over price positions and catalogue items, each on a connection of its own.
// The user's words and the full-text query are bound as parameters, never pasted into SQL:
// "%" and "_" typed by the user still act as LIKE wildcards and full-text operators still act
// as such, but nothing typed can change the statement itself. Letter case never matters: the
// full-text tables fold it with their tokenizer, and the substring searches put our LIKE
// (unicode_like.h) on the connection they are given in place of SQLite's ASCII-only one.

#include "search_result.h"
#include "workers/worker.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vexlo {

class SqliteConnection;
class Statement;

struct SearchRequest {
    enum Mode { Index = 0, Substring = 1, RecordNumber = 2 };
    QString SearchString;
    int SearchMode = Index;
    bool ShowBlocked = false; // only positions or items with availability (STOCK > 0)
    int TreeId = 0;           // catalogue search: category whose DETAILLIST limits the items
};

// The cells of a position row, in result order. Windows, the CLI and the grid loader name
// cells by these, never by bare numbers.
struct PositionCell {
    enum Cell : int {
        Id,        // zx_pitem.ID
        File,      // zx_list.DESCR: the price file's name
        VendCode,  // supplier code
        Pn,        // part number
        Descr,     // description
        UniPrice,  // unified price (real)
        Stock,     // availability code, one decimal digit per city
        OrPrice,   // list price (real) in the currency of PriceType
        PriceType, // 1 roubles, 2 US dollars, 3 euros
        PriceDate, // the price file's date (real day value)
        Status,    // STATUSID
        Link,
        Vendor, // zx_vendor.NME
        Count
    };
};

// The cells of a catalogue item row, in result order.
struct ItemCell {
    enum Cell : int {
        Id,       // zx_item.ID
        Pn,       // part number, the user's own when the item was renamed
        Descr,    // description, likewise
        UniPrice, // unified price (real)
        Stock,    // availability code
        Vendor,   // zx_vendor.NME
        Link,
        Count
    };
};

// The words of a search text: separators , ( ) / < > { } - [ ] become blanks, then SplitSpace.
QStringList searchWords(const QString &text);

// Rows handed over while a search goes on: every time `rows` rows have been read, they are
// moved to `take` (on the searching thread, in order) and the search goes on with an empty
// result, so that a reader can work on them meanwhile. What the search returns is the rows after
// the last hand-over. A search that stops or fails after a hand-over has still handed those rows
// over: whoever takes them learns from the search's end whether they count.
struct RowBatches {
    qsizetype rows = 0;
    std::function<void(SearchResult &&rows)> take;
};

// The rows found: PositionCell::Count cells for a position, ItemCell::Count for an item, in
// the order of those enums. Integers are written in decimal, reals as resultReal writes them, texts
// as read; a NULL is an empty cell (0 in a number's place). Rows whose position or item no longer
// exists are never returned. `stop` is asked before each row; once it says yes the result is empty.
// A query that cannot run (a malformed full-text query, a locked file) throws DbError.
SearchResult searchPositions(SqliteConnection &db, const SearchRequest &request,
                             const std::function<bool()> &stop = {},
                             const RowBatches *batches = nullptr);
SearchResult searchCatalog(SqliteConnection &db, const SearchRequest &request,
                           const std::function<bool()> &stop = {});

// The item rows of a statement that selects the catalogue search's item columns (zx_item's ID,
// PN, DESCR, UNIPRICE, Stock, zx_vendor's NME, zx_item's Link, then user_item's ID, PN, DESCR),
// written as searchCatalog writes them. Other readers of items (the catalogue loader) share it.
SearchResult collectItemRows(Statement &st, const std::function<bool()> &stop = {});

// The search worker of both windows. CatalogDataList holds the rows as one comma list of
// row comma lists; empty on any failure and when the worker was asked to stop. Failure tells
// the two apart: set when the search could not run (the file locked by an update run, a
// full-text query the engine cannot read), clear for an empty result and for a stopped worker.
class TSearchReadData : public TCustomThreadClass {
    Q_OBJECT
public:
    enum class Target { Positions, Catalog };
    using TCustomThreadClass::TCustomThreadClass;

    Target target = Target::Positions;
    QString DatabaseLocation;
    QString SearchString;
    int SearchMode = 0;
    bool ShowBlocked = false;
    int TreeId = 0;
    QString ExpandedList;
    double StartExecutionDate = 0;
    QString CatalogDataList;
    // Set before the start: the rows stay in Rows as they were read and CatalogDataList stays
    // empty (a window that makes its grid's records from the rows themselves). Rows has no
    // rows in every case where CatalogDataList would be empty.
    bool KeepRows = false;
    SearchResult Rows;
    // With KeepRows, a price search hands its rows over in batches as it reads them (see
    // RowBatches); Rows then holds the rows after the last batch. Set before the start; `take`
    // runs on the worker's thread.
    RowBatches Batches;
    ReadFailure Failure;

protected:
    void execute() override;
};

} // namespace vexlo
