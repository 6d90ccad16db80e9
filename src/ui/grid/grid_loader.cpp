#include "grid_loader.h"

#include "display/display_texts.h"

#include "data_grid.h"
#include "text/comma_list.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <thread>

namespace vexlo {

namespace {

// A plain decimal as the workers write numbers: an optional minus, digits, and an optional
// decimal mark with digits after it, the mark being a point or the comma that the Russian
// locale writes. StrToFloatEnh reads such a text as the same value (it takes a comma for a
// point, and both round correctly), so it is read here straight from its characters, without
// the text's own way through a copy and QLocale; anything else takes that way.
template <typename Char> bool plainDecimal(const Char *begin, const Char *end, double &value) {
    // Longer texts are rare enough to take the text's way.
    char buffer[64];
    if (end - begin > qsizetype(sizeof buffer))
        return false;
    char *out = buffer;
    const Char *p = begin;
    const auto digits = [&p, &out, end] {
        const Char *start = p;
        for (; p < end && *p >= Char('0') && *p <= Char('9'); ++p)
            *out++ = char(*p);
        return p > start;
    };
    if (p < end && *p == Char('-')) {
        *out++ = '-';
        ++p;
    }
    if (!digits())
        return false;
    if (p < end && (*p == Char('.') || *p == Char(','))) {
        *out++ = '.';
        ++p;
        if (!digits())
            return false;
    }
    if (p != end)
        return false;
    const auto [last, error] = std::from_chars(buffer, out, value);
    return error == std::errc() && last == out && std::isfinite(value);
}

bool plainDecimal(QByteArrayView bytes, double &value) {
    return plainDecimal(bytes.data(), bytes.data() + bytes.size(), value);
}

// Whether a column keeps its cells as numbers read from texts (not texts, not booleans).
bool numberColumn(const GridData &data, int column) {
    return column >= 0 && column < data.columnCount() &&
           data.columnType(column) != GridValueType::Boolean &&
           GridData::storageOf(data.columnType(column)) != GridData::Storage::Text;
}

// One mapped cell of record `r` from its text, converted to the column's type.
void setCell(GridData &data, int r, const GridCellTarget &target, const QString &text) {
    if (target.column < 0 || target.column >= data.columnCount())
        return;
    if (target.digit < 0) {
        double number = 0;
        if (numberColumn(data, target.column) &&
            plainDecimal(text.utf16(), text.utf16() + text.size(), number))
            data.setNumber(r, target.column, number);
        else
            data.setText(r, target.column, text);
        return;
    }
    qint64 code = text.trimmed().toLongLong();
    for (int k = 0; k < target.digit; ++k)
        code /= 10;
    data.setInteger(r, target.column, code % 10);
}

// An optional minus and digits that fit, read as QString::toLongLong reads them.
bool plainInteger(QByteArrayView bytes, qint64 &value) {
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    const char *p = begin < end && *begin == '-' ? begin + 1 : begin;
    if (p == end)
        return false;
    for (const char *q = p; q < end; ++q) {
        if (*q < '0' || *q > '9')
            return false;
    }
    const auto [last, error] = std::from_chars(begin, end, value);
    return error == std::errc() && last == end;
}

} // namespace

void addStockDigits(GridColumnMap &map, int cell, int firstColumn) {
    for (int column = 0; column < 8; ++column)
        map.push_back({cell, firstColumn + column, cityColumnPosition(column)});
}

int loadGridRows(GridData &data, const QString &commaList, const GridColumnMap &map,
                 const std::function<bool()> &stillCurrent) {
    const QStringList rows = parseCommaList(commaList);
    data.setRecordCount(0);
    data.setRecordCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        if (stillCurrent && !stillCurrent())
            break;
        const QStringList cells = parseCommaList(rows[r]);
        for (const GridCellTarget &target : map) {
            if (target.cell < 0 || target.cell >= cells.size())
                continue;
            setCell(data, r, target, cells[target.cell]);
        }
    }
    return int(rows.size());
}

int loadGridRows(DataGrid &grid, const QString &commaList, const GridColumnMap &map,
                 const std::function<bool()> &stillCurrent) {
    grid.beginUpdate();
    grid.resetRecords(0);
    const int rows = loadGridRows(grid.data(), commaList, map, stillCurrent);
    grid.endUpdate();
    return rows;
}

GridData prepareGridRows(const std::vector<GridValueType> &types, const QString &commaList,
                         const GridColumnMap &map, const std::atomic<bool> *cancelled) {
    GridData data;
    data.setColumnTypes(types);
    std::function<bool()> going;
    if (cancelled)
        going = [cancelled] { return !cancelled->load(std::memory_order_relaxed); };
    loadGridRows(data, commaList, map, going);
    return data;
}

namespace {

// Rows [from, to) of `rows` into records 0 onwards of `data`. A text met in the row before in
// the same place (the price file's name of every offer of one file, an empty link) shares that
// row's string instead of being decoded again.
void fillRecords(GridData &data, const SearchResult &rows, int from, int to,
                 const GridColumnMap &map, const std::atomic<bool> *cancelled) {
    // Numbers are read from the cells' bytes when they are plain, and an availability code once
    // for its eight city digits; the rest goes through the texts, as loadGridRows reads them.
    std::vector<bool> plainNumber(map.size());
    for (size_t i = 0; i < map.size(); ++i)
        plainNumber[i] = numberColumn(data, map[i].column);
    std::vector<QByteArrayView> lastBytes(map.size());
    std::vector<QString> lastText(map.size());
    std::vector<bool> hasLast(map.size(), false);
    for (int r = from; r < to; ++r) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            break;
        const int record = r - from;
        int codeCell = -1;
        qint64 code = 0;
        for (size_t i = 0; i < map.size(); ++i) {
            const GridCellTarget &target = map[i];
            if (target.cell < 0 || target.cell >= rows.columnCount() || target.column < 0 ||
                target.column >= data.columnCount())
                continue;
            const QByteArrayView bytes = rows.cellUtf8(r, target.cell);
            if (target.digit >= 0) {
                if (codeCell != target.cell) {
                    codeCell = target.cell;
                    if (!plainInteger(bytes, code))
                        code = rows.cell(r, target.cell).trimmed().toLongLong();
                }
                qint64 digits = code;
                for (int k = 0; k < target.digit; ++k)
                    digits /= 10;
                data.setInteger(record, target.column, digits % 10);
                continue;
            }
            double number = 0;
            if (plainNumber[i] && plainDecimal(bytes, number)) {
                data.setNumber(record, target.column, number);
                continue;
            }
            if (!hasLast[i] || lastBytes[i] != bytes) {
                lastText[i] = rows.cell(r, target.cell);
                lastBytes[i] = bytes;
                hasLast[i] = true;
            }
            setCell(data, record, target, lastText[i]);
        }
    }
}

} // namespace

GridData prepareGridRows(const std::vector<GridValueType> &types, const SearchResult &rows,
                         const GridColumnMap &map, const std::atomic<bool> *cancelled) {
    const int count = int(rows.size());
    const auto part = [&](int from, int to) {
        GridData data;
        data.setColumnTypes(types);
        data.setRecordCount(to - from);
        fillRecords(data, rows, from, to, map, cancelled);
        return data;
    };
    if (count < kSplitRows)
        return part(0, count);
    // Both halves read the result, which nobody changes meanwhile, and write data of their own.
    const int middle = count / 2;
    GridData second;
    std::thread other([&] { second = part(middle, count); });
    GridData data = part(0, middle);
    other.join();
    data.appendRecords(std::move(second));
    return data;
}

int loadGridRowsPrepared(DataGrid &grid, const QString &commaList, const GridColumnMap &map,
                         const std::function<bool()> &stillCurrent) {
    if (stillCurrent && !stillCurrent())
        return -1;
    if (commaList.size() < kPreparedTextSize)
        return loadGridRows(grid, commaList, map);
    return grid.adoptPrepared(
        [types = grid.columns().types(), commaList, map](const std::atomic<bool> &cancelled) {
            return prepareGridRows(types, commaList, map, &cancelled);
        },
        stillCurrent);
}

int loadGridRowsPrepared(DataGrid &grid, SearchResult rows, const GridColumnMap &map,
                         const std::function<bool()> &stillCurrent) {
    if (stillCurrent && !stillCurrent())
        return -1;
    // The result moves to the thread that reads it; nothing else touches it meanwhile.
    auto shared = std::make_shared<SearchResult>(std::move(rows));
    if (shared->size() < kPreparedRows) {
        const int records = int(shared->size());
        if (!grid.adoptData(prepareGridRows(grid.columns().types(), *shared, map)))
            return -1;
        return records;
    }
    return grid.adoptPrepared(
        [types = grid.columns().types(), shared, map](const std::atomic<bool> &cancelled) {
            return prepareGridRows(types, *shared, map, &cancelled);
        },
        stillCurrent);
}

namespace {

// From this many rows on, the rest after the last batch is made by two threads.
constexpr int kSplitRestRows = 2'000;

} // namespace

GridRowBatches::GridRowBatches(std::vector<GridValueType> types, GridColumnMap map)
    : m_types(std::move(types)), m_map(std::move(map)) {}

GridRowBatches::~GridRowBatches() {
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_closed = true;
    }
    m_wake.notify_all();
    if (m_converter.joinable())
        m_converter.join();
}

void GridRowBatches::add(SearchResult &&rows) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        const int count = int(rows.size());
        m_queue.push_back(
            {m_batches++, std::make_shared<const SearchResult>(std::move(rows)), 0, count});
        if (!m_converter.joinable())
            m_converter = std::thread([this] { drain(true, nullptr); });
    }
    m_wake.notify_one();
}

bool GridRowBatches::hasBatches() const {
    const std::lock_guard lock(m_mutex);
    return m_batches > 0;
}

void GridRowBatches::drain(bool waitForMore, const std::atomic<bool> *cancelled) {
    std::unique_lock lock(m_mutex);
    while (true) {
        if (cancelled && cancelled->load())
            m_cancelled = true;
        if (m_cancelled)
            return;
        if (m_queue.empty()) {
            if (!waitForMore || m_closed)
                return;
            m_wake.wait(lock);
            continue;
        }
        Batch batch = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        GridData data;
        data.setColumnTypes(m_types);
        data.setRecordCount(batch.to - batch.from);
        fillRecords(data, *batch.rows, batch.from, batch.to, m_map, &m_cancelled);
        batch.rows.reset();
        lock.lock();
        if (m_made.size() <= size_t(batch.index))
            m_made.resize(size_t(batch.index) + 1);
        m_made[size_t(batch.index)] = std::move(data);
    }
}

GridData GridRowBatches::take(SearchResult rest, const std::atomic<bool> *cancelled) {
    {
        // The rest is what the search read last: it waits for nothing, so both threads share
        // it when it is large enough to share.
        const auto rows = std::make_shared<const SearchResult>(std::move(rest));
        const int count = int(rows->size());
        const int middle = count >= kSplitRestRows ? count / 2 : count;
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_queue.push_back({m_batches++, rows, 0, middle});
        if (middle < count)
            m_queue.push_back({m_batches++, rows, middle, count});
    }
    m_wake.notify_all();
    // Both threads make what is left; the converter ends when the queue is empty.
    drain(false, cancelled);
    if (m_converter.joinable())
        m_converter.join();
    GridData all;
    all.setColumnTypes(m_types);
    if (m_cancelled)
        return all;
    for (GridData &part : m_made)
        all.appendRecords(std::move(part));
    m_made.clear();
    return all;
}

int loadGridRowsPrepared(DataGrid &grid, std::shared_ptr<GridRowBatches> batches, SearchResult rest,
                         const std::function<bool()> &stillCurrent) {
    if (!batches->hasBatches())
        return loadGridRowsPrepared(grid, std::move(rest), batches->map(), stillCurrent);
    if (stillCurrent && !stillCurrent())
        return -1;
    auto shared = std::make_shared<SearchResult>(std::move(rest));
    return grid.adoptPrepared(
        [batches, shared](const std::atomic<bool> &cancelled) {
            return batches->take(std::move(*shared), &cancelled);
        },
        stillCurrent);
}

} // namespace vexlo
