#pragma once
// The rows of one search, kept as the UTF-8 of their cells: reading a row costs a copy of its
// bytes, not a QString per cell. A cell becomes a QString only when a caller asks for it, and
// the worker's comma-list text is written straight from the bytes.

#include "result_real.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vexlo {

// One row as QStrings, for callers that want them all (tests, small results).
using SearchRow = std::vector<QString>;

// Rows are filled on the search's thread and read wherever the result is moved to; one result
// is not meant for two threads at once. A row is stored as one record (the ends of its cells,
// then their bytes), written in place into blocks of memory that go back to a shared pool when
// the result dies, so that the next search writes into pages the process already has instead
// of fresh ones (a fault on every fresh page costs more than the search itself).
class SearchResult {
public:
    SearchResult() = default;
    explicit SearchResult(int columns);
    ~SearchResult();
    SearchResult(SearchResult &&other) noexcept;
    SearchResult &operator=(SearchResult &&other) noexcept;
    SearchResult(const SearchResult &) = delete;
    SearchResult &operator=(const SearchResult &) = delete;

    int columnCount() const { return m_columns; }
    qsizetype size() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }

    // The cell's text: UTF-8 bytes as stored (valid while the result lives), or converted on
    // each call.
    QByteArrayView cellUtf8(qsizetype row, int column) const;
    QString cell(qsizetype row, int column) const;
    SearchRow row(qsizetype row) const;

    // The rows as one comma list whose items are the comma lists of the rows' cells: the same
    // text as writeCommaList over writeCommaList of every row, made without a QString per cell.
    QString commaList() const;

    // Filling: cells one after another; a row is complete after columnCount() cells. A null
    // `utf8` is an empty cell. Text that QString::fromUtf8 would alter (malformed UTF-8, a
    // leading byte-order mark) is kept as that conversion gives it, so that every reading of
    // the cell matches it.
    void appendText(const char *utf8, qsizetype size);
    void appendInteger(qint64 value);
    void appendReal(double value, const ResultRealFormat &format);

private:
    struct Block {
        char *data;
        std::size_t size;
    };
    void swap(SearchResult &other) noexcept;
    void startRow();
    // Room for `size` more bytes of the record being filled.
    char *room(std::size_t size) {
        if (std::size_t(m_end - m_free) < m_used + size)
            grow(size);
        return m_free + m_used;
    }
    void grow(std::size_t size);
    // Notes where the cell just written ends; the last cell of a row stores the row.
    void endCell() {
        const std::size_t bytes = m_used - std::size_t(m_columns) * sizeof(std::uint32_t);
        if (bytes > 0xFFFFFFFFu)
            tooLong();
        const auto end = std::uint32_t(bytes);
        std::memcpy(m_free + std::size_t(m_cell) * sizeof end, &end, sizeof end);
        if (++m_cell == m_columns)
            storeRow();
    }
    void storeRow();
    [[noreturn]] static void tooLong();
    const char *record(qsizetype row) const;
    void release();

    int m_columns = 0;
    qsizetype m_rows = 0;
    std::vector<Block> m_blocks;        // the row records
    char *m_free = nullptr;             // where the next record starts (the one being filled)
    char *m_end = nullptr;              // the end of the block it is in
    std::size_t m_used = 0;             // bytes of the record being filled so far
    int m_cell = 0;                     // cells of it so far
    std::vector<const char **> m_index; // where each row's record starts, in whole blocks
    struct RecentReal {
        double value = 0;
        std::size_t size = 0; // 0: none yet
        char text[ResultRealFormat::kMaxFastSize];
    };
    std::vector<RecentReal> m_recentReals; // the last real written in each place of a row
};

// Decodes UTF-8 as QString::fromUtf8 does, except that a leading byte-order mark is kept as a
// character instead of being dropped.
QString decodeUtf8Exact(QByteArrayView utf8);

class SqliteConnection;

// Why a read gave no rows when it could not run. A read that found nothing, or that was asked
// to stop, is no failure.
struct ReadFailure {
    bool failed = false;
    // The file was busy or locked (SQLITE_BUSY, SQLITE_LOCKED): an update run is writing it,
    // and the same read may well succeed a little later.
    bool databaseBusy = false;
    // The engine's or the library's own words, as they came.
    QString reason;
};

// What a reading worker does on its thread: opens `databaseLocation` read-only on a connection
// of its own, runs `read` (which asks `stop` between rows) and returns the rows as one comma
// list of row comma lists. Empty when `stop` says yes before or after the read, and on any
// failure (a database error, a result too large for memory): an exception must not leave the
// worker's thread. `failure`, when given, tells a failure from an empty result.
QString readOnOwnConnection(const QString &databaseLocation, const std::function<bool()> &stop,
                            const std::function<SearchResult(SqliteConnection &)> &read,
                            ReadFailure *failure = nullptr);
// The same, keeping the rows as they were read (no comma list is written): for a window that
// turns them into its grid's records itself. No rows in the cases the text above is empty.
SearchResult readRowsOnOwnConnection(const QString &databaseLocation,
                                     const std::function<bool()> &stop,
                                     const std::function<SearchResult(SqliteConnection &)> &read,
                                     ReadFailure *failure = nullptr);

} // namespace vexlo
