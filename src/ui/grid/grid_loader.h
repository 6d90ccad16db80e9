#pragma once
// Filling a grid from a worker's result: the rows come as one comma list of row comma lists
// (the search workers' and the catalogue loader's CatalogDataList), and a column map says
// which grid column each result cell fills. The windows name the cells with the enums of
// search_query.h (PositionCell, ItemCell).

#include "grid_data.h"
#include "search/search_result.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vexlo {

class DataGrid;

// One result cell into one grid column. An availability code fills one city column per
// digit: `digit` k (0 to 7) takes code / 10^k mod 10; -1 takes the cell as it is.
struct GridCellTarget {
    int cell = 0;
    int column = 0;
    int digit = -1;
};
using GridColumnMap = std::vector<GridCellTarget>;

// The eight city columns of an availability code, `firstColumn` onwards, in the grids' column
// order (Москва ... Новосибирск, Ростов на Дону, Самара, Челябинск, Н.Новгород); each column
// takes the digit of its city's code position (cityColumnPosition): Ростов на Дону digit 5,
// Самара digit 4.
void addStockDigits(GridColumnMap &map, int cell, int firstColumn);

// Makes the records of `data` the rows of `commaList`, one record per row, each mapped cell
// converted to its column's type (an unreadable number gives 0); columns the map leaves out,
// and cells a row lacks, stay null. `stillCurrent`, when given, is asked before each row:
// once it says no, the rest of the records stay null. Returns the number of rows.
int loadGridRows(GridData &data, const QString &commaList, const GridColumnMap &map,
                 const std::function<bool()> &stillCurrent = {});

// The same into a grid, inside one update: the grid drops its records, details and filters'
// stale texts and shows the rows once, sorted and filtered as it stands.
int loadGridRows(DataGrid &grid, const QString &commaList, const GridColumnMap &map,
                 const std::function<bool()> &stillCurrent = {});

// The records of `commaList` as loadGridRows makes them, in data of their own with the column
// types given. Touches nothing else, so it runs on any thread; `cancelled`, when given, is read
// before each row, and once it is set the rest of the records stay null.
GridData prepareGridRows(const std::vector<GridValueType> &types, const QString &commaList,
                         const GridColumnMap &map, const std::atomic<bool> *cancelled = nullptr);

// A result from this many characters on is read on another thread by loadGridRowsPrepared.
constexpr qsizetype kPreparedTextSize = 256 * 1024;

// The same rows as loadGridRows into a grid, for results of any size: a large one is read on
// another thread and adopted at once (DataGrid::adoptPrepared), so the user-interface thread
// is never held for long. A load that is no longer current (`stillCurrent` says no, asked on
// this thread) leaves the grid as it was and returns -1; -1 also when the grid was deleted
// while it waited.
int loadGridRowsPrepared(DataGrid &grid, const QString &commaList, const GridColumnMap &map,
                         const std::function<bool()> &stillCurrent = {});

// The records of a worker's rows kept as they were read (no comma list between): the same
// records loadGridRows makes from the rows' comma list.
GridData prepareGridRows(const std::vector<GridValueType> &types, const SearchResult &rows,
                         const GridColumnMap &map, const std::atomic<bool> *cancelled = nullptr);
// From this many rows on, prepareGridRows makes the second half of a worker's rows on a
// thread of its own while it makes the first.
constexpr int kSplitRows = 20'000;
// From this many rows on, loadGridRowsPrepared reads a worker's rows on another thread.
constexpr qsizetype kPreparedRows = 2'000;
// As loadGridRowsPrepared above, from the rows themselves.
int loadGridRowsPrepared(DataGrid &grid, SearchResult rows, const GridColumnMap &map,
                         const std::function<bool()> &stillCurrent = {});

// Records made from a worker's rows while the worker still reads them: every batch the worker
// hands over (RowBatches::take, on its thread) is made into records on a thread of this
// object's own, and take() gives every record in order as one set. The worker and the window
// share it; whichever lets go last ends it, and a batch not yet made is then dropped.
class GridRowBatches {
public:
    GridRowBatches(std::vector<GridValueType> types, GridColumnMap map);
    ~GridRowBatches();
    GridRowBatches(const GridRowBatches &) = delete;
    GridRowBatches &operator=(const GridRowBatches &) = delete;

    // The worker's thread: queues `rows` behind the batches before them.
    void add(SearchResult &&rows);
    // Whether any batch was queued.
    bool hasBatches() const;
    const GridColumnMap &map() const { return m_map; }
    // Any thread, once: the records of every batch, then those of `rest` (the rows after the
    // last batch), in order; the calling thread makes batches too while any wait. Once
    // `cancelled` is set, the batches not yet made stay out and the records are incomplete.
    GridData take(SearchResult rest, const std::atomic<bool> *cancelled = nullptr);

private:
    // Rows [from, to) of a result, made into the records of place `index`.
    struct Batch {
        int index;
        std::shared_ptr<const SearchResult> rows;
        int from;
        int to;
    };
    // Makes queued batches until none is left; the converter thread also waits for more while
    // the queue is open.
    void drain(bool waitForMore, const std::atomic<bool> *cancelled);

    const std::vector<GridValueType> m_types;
    const GridColumnMap m_map;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Batch> m_queue;
    std::vector<GridData> m_made; // by batch index
    int m_batches = 0;
    bool m_closed = false;
    std::atomic<bool> m_cancelled{false};
    std::thread m_converter;
};

// The records of a search whose rows came partly in batches (`batches`, not null) and partly as
// its result (`rest`), into the grid as loadGridRowsPrepared puts them.
int loadGridRowsPrepared(DataGrid &grid, std::shared_ptr<GridRowBatches> batches, SearchResult rest,
                         const std::function<bool()> &stillCurrent = {});

} // namespace vexlo
