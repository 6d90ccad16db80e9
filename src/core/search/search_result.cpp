#include "search_result.h"

#include "db/db_error.h"
#include "db/sqlite_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

namespace vexlo {

namespace {

bool startsWithByteOrderMark(const unsigned char *s, qsizetype n) {
    return n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF;
}

// Whether QString::fromUtf8 takes the bytes over unchanged: well-formed UTF-8 (no stray or
// missing continuation byte, no overlong form, no surrogate, nothing above U+10FFFF) that does
// not start with a byte-order mark, which the conversion drops.
bool plainUtf8(const unsigned char *s, qsizetype n) {
    if (startsWithByteOrderMark(s, n))
        return false;
    qsizetype i = 0;
    // Part numbers, codes and links are ASCII throughout: eight bytes at a time.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, s + i, 8);
        if (chunk & 0x8080808080808080ULL)
            break;
    }
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Cyrillic letters are two bytes: the case to keep short.
        if (c - 0xC2 <= 0xDF - 0xC2) {
            if (i + 1 >= n || (s[i + 1] & 0xC0) != 0x80)
                return false;
            i += 2;
            continue;
        }
        auto cont = [&](qsizetype k, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return i + k < n && s[i + k] >= lo && s[i + k] <= hi;
        };
        if (c >= 0xE0 && c <= 0xEF) {
            const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned hi = c == 0xED ? 0x9F : 0xBF;
            if (!cont(1, lo, hi) || !cont(2))
                return false;
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
            const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
            if (!cont(1, lo, hi) || !cont(2) || !cont(3))
                return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// What makes the comma list quote an item: a double quote, a comma or a code up to 32. All of
// them are single bytes in UTF-8, and no byte of a longer sequence looks like one.
bool needsQuotes(const char *s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c <= 32 || c == '"' || c == ',')
            return true;
    }
    return false;
}

// Appends one item of a comma list, quoted when it must be.
void appendItem(std::string &out, const char *item, std::size_t size) {
    if (!needsQuotes(item, size)) {
        out.append(item, size);
        return;
    }
    out += '"';
    const char *end = item + size;
    while (const void *quote = std::memchr(item, '"', std::size_t(end - item))) {
        const char *q = static_cast<const char *>(quote);
        out.append(item, q + 1);
        out += '"';
        item = q + 1;
    }
    out.append(item, end);
    out += '"';
}

// Appends the items between `start` and the ends [begin, end) of one buffer as a comma list.
void appendCommaList(std::string &out, const char *text, const qsizetype *begin,
                     const qsizetype *end, qsizetype start) {
    if (end - begin == 1 && *begin == start) {
        out += "\"\""; // one empty item
        return;
    }
    for (const qsizetype *e = begin; e != end; ++e) {
        if (e != begin)
            out += ',';
        appendItem(out, text + start, std::size_t(*e - start));
        start = *e;
    }
}

// Blocks of one size, kept for reuse after a result dies: writing a large result into pages
// the process has touched before is several times cheaper than into fresh ones, where every
// page is a fault. At most kPoolBlocks are kept; a result larger than that frees the rest.
constexpr std::size_t kBlockSize = std::size_t(1) << 20;
constexpr std::size_t kPoolBlocks = 64;
constexpr std::size_t kRowsPerIndexBlock = kBlockSize / sizeof(const char *);

class BlockPool {
public:
    char *take() {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                char *block = m_free.back();
                m_free.pop_back();
                return block;
            }
        }
        return allocateBlock(kBlockSize);
    }
    void give(char *block) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_free.size() < kPoolBlocks) {
                m_free.push_back(block);
                return;
            }
        }
        std::free(block);
    }
    static char *allocateBlock(std::size_t size) {
        auto *block = static_cast<char *>(std::malloc(size));
        if (!block)
            throw std::bad_alloc();
        return block;
    }

private:
    std::mutex m_mutex;
    std::vector<char *> m_free;
};

// Never destroyed, so that a result that outlives static destruction can still give back.
BlockPool &blockPool() {
    static auto *pool = new BlockPool;
    return *pool;
}

void giveBack(char *block, std::size_t size) {
    if (size == kBlockSize)
        blockPool().give(block);
    else
        std::free(block);
}

// UTF-16 of UTF-8 that is known to be well-formed; returns the end of what was written.
char16_t *decodeValidUtf8(const char *text, std::size_t size, char16_t *out) {
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    const auto *end = s + size;
    while (s < end) {
        const unsigned c = *s;
        if (c < 0x80) {
            *out++ = char16_t(c);
            ++s;
        } else if (c < 0xE0) {
            *out++ = char16_t(((c & 0x1F) << 6) | (s[1] & 0x3F));
            s += 2;
        } else if (c < 0xF0) {
            *out++ = char16_t(((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
            s += 3;
        } else {
            const unsigned cp = (((c & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) |
                                 (s[3] & 0x3F)) -
                                0x10000;
            *out++ = char16_t(0xD800 | (cp >> 10));
            *out++ = char16_t(0xDC00 | (cp & 0x3FF));
            s += 4;
        }
    }
    return out;
}

std::uint32_t readEnd(const char *record, int column) {
    std::uint32_t end;
    std::memcpy(&end, record + std::size_t(column) * sizeof end, sizeof end);
    return end;
}

} // namespace

QString decodeUtf8Exact(QByteArrayView utf8) {
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.data());
    if (!startsWithByteOrderMark(s, utf8.size()))
        return QString::fromUtf8(utf8);
    // The conversion drops a mark only at the very start: put one blank before it.
    QByteArray padded;
    padded.reserve(utf8.size() + 1);
    padded.append(' ');
    padded.append(utf8);
    return QString::fromUtf8(padded).mid(1);
}

SearchResult::SearchResult(int columns) : m_columns(columns) {}

SearchResult::~SearchResult() {
    release();
}

SearchResult::SearchResult(SearchResult &&other) noexcept {
    swap(other);
}

SearchResult &SearchResult::operator=(SearchResult &&other) noexcept {
    if (this != &other) {
        SearchResult old(std::move(other));
        swap(old);
    }
    return *this;
}

void SearchResult::swap(SearchResult &other) noexcept {
    std::swap(m_columns, other.m_columns);
    std::swap(m_rows, other.m_rows);
    m_blocks.swap(other.m_blocks);
    std::swap(m_free, other.m_free);
    std::swap(m_end, other.m_end);
    std::swap(m_used, other.m_used);
    std::swap(m_cell, other.m_cell);
    m_recentReals.swap(other.m_recentReals);
    m_index.swap(other.m_index);
}

void SearchResult::release() {
    for (const Block &b : m_blocks)
        giveBack(b.data, b.size);
    for (const char **index : m_index)
        giveBack(reinterpret_cast<char *>(index), kBlockSize);
    m_blocks.clear();
    m_index.clear();
    m_free = m_end = nullptr;
    m_used = 0;
    m_cell = 0;
    m_rows = 0;
}

// Moves the record being filled to a new block with room for `size` more bytes. A record
// larger than a quarter block gets a block of its own, twice its size, so that a huge row
// moves only a few times.
void SearchResult::grow(std::size_t size) {
    const std::size_t needed = m_used + size;
    m_blocks.reserve(m_blocks.size() + 1); // so that the push below cannot lose the block
    Block block{nullptr, kBlockSize};
    if (needed > kBlockSize / 4) {
        block.size = 2 * needed;
        block.data = BlockPool::allocateBlock(block.size);
    } else {
        block.data = blockPool().take();
    }
    if (m_used > 0)
        std::memcpy(block.data, m_free, m_used);
    m_blocks.push_back(block);
    m_free = block.data;
    m_end = block.data + block.size;
}

void SearchResult::startRow() {
    room(std::size_t(m_columns) * sizeof(std::uint32_t));
    m_used = std::size_t(m_columns) * sizeof(std::uint32_t);
}

void SearchResult::storeRow() {
    if (std::size_t(m_rows) % kRowsPerIndexBlock == 0) {
        m_index.reserve(m_index.size() + 1);
        m_index.push_back(reinterpret_cast<const char **>(blockPool().take()));
    }
    m_index.back()[std::size_t(m_rows) % kRowsPerIndexBlock] = m_free;
    ++m_rows;
    m_free += m_used;
    m_used = 0;
    m_cell = 0;
}

void SearchResult::tooLong() {
    throw std::length_error("search row longer than 4 GiB");
}

const char *SearchResult::record(qsizetype row) const {
    return m_index[std::size_t(row) / kRowsPerIndexBlock][std::size_t(row) % kRowsPerIndexBlock];
}

QByteArrayView SearchResult::cellUtf8(qsizetype row, int column) const {
    const char *r = record(row);
    const char *bytes = r + std::size_t(m_columns) * sizeof(std::uint32_t);
    const std::uint32_t begin = column == 0 ? 0 : readEnd(r, column - 1);
    return QByteArrayView(bytes + begin, qsizetype(readEnd(r, column) - begin));
}

QString SearchResult::cell(qsizetype row, int column) const {
    return decodeUtf8Exact(cellUtf8(row, column));
}

SearchRow SearchResult::row(qsizetype row) const {
    SearchRow out;
    out.reserve(std::size_t(m_columns));
    for (int c = 0; c < m_columns; ++c)
        out.push_back(cell(row, c));
    return out;
}

QString SearchResult::commaList() const {
    if (m_rows == 0)
        return {};
    // Each row's list is made in UTF-8 in two small buffers that stay in the cache, then
    // decoded into the text; every stored byte is well-formed UTF-8, and no mark is dropped.
    QString out;
    qsizetype length = 0;
    std::string rowText, item;
    std::vector<qsizetype> ends(static_cast<std::size_t>(m_columns));
    for (qsizetype r = 0; r < m_rows; ++r) {
        const char *rec = record(r);
        for (int c = 0; c < m_columns; ++c)
            ends[std::size_t(c)] = readEnd(rec, c);
        rowText.clear();
        appendCommaList(rowText, rec + ends.size() * sizeof(std::uint32_t), ends.data(),
                        ends.data() + ends.size(), 0);
        // The row's text is one item of the outer list.
        item.clear();
        if (r > 0)
            item += ',';
        if (m_rows == 1 && rowText.empty())
            item += "\"\"";
        else
            appendItem(item, rowText.data(), rowText.size());
        // UTF-16 never needs more units than UTF-8 has bytes. The text grows by doubling, as
        // resize alone would allocate exactly and copy the whole text for every row.
        const qsizetype needed = length + qsizetype(item.size());
        if (needed > out.capacity())
            out.reserve(std::max(needed, 2 * out.capacity()));
        out.resize(needed);
        auto *dst = reinterpret_cast<char16_t *>(out.data()) + length;
        length = decodeValidUtf8(item.data(), item.size(), dst) -
                 reinterpret_cast<char16_t *>(out.data());
    }
    out.resize(length);
    return out;
}

void SearchResult::appendText(const char *utf8, qsizetype size) {
    if (m_cell == 0)
        startRow();
    if (utf8 && size > 0) {
        if (plainUtf8(reinterpret_cast<const unsigned char *>(utf8), size)) {
            std::memcpy(room(std::size_t(size)), utf8, std::size_t(size));
            m_used += std::size_t(size);
        } else {
            const QByteArray fixed = QString::fromUtf8(utf8, size).toUtf8();
            std::memcpy(room(std::size_t(fixed.size())), fixed.constData(),
                        std::size_t(fixed.size()));
            m_used += std::size_t(fixed.size());
        }
    }
    endCell();
}

void SearchResult::appendInteger(qint64 value) {
    if (m_cell == 0)
        startRow();
    char *out = room(24);
    m_used += std::size_t(std::to_chars(out, out + 24, value).ptr - out);
    endCell();
}

void SearchResult::appendReal(double value, const ResultRealFormat &format) {
    if (m_cell == 0)
        startRow();
    // Rows found one after another often share a value in a place (the price date of one
    // file): the text made last time for this place is copied instead of made again.
    if (m_recentReals.size() < std::size_t(m_columns))
        m_recentReals.resize(std::size_t(m_columns));
    RecentReal &recent = m_recentReals[std::size_t(m_cell)];
    char *out = room(ResultRealFormat::kMaxFastSize);
    if (recent.size > 0 && std::memcmp(&recent.value, &value, sizeof value) == 0) {
        std::memcpy(out, recent.text, recent.size);
        m_used += recent.size;
    } else if (const std::size_t size = format.writeFast(out, value)) {
        m_used += size;
        recent.value = value;
        recent.size = size;
        std::memcpy(recent.text, out, size);
    } else {
        const QByteArray text = format.toString(value).toUtf8();
        std::memcpy(room(std::size_t(text.size())), text.constData(), std::size_t(text.size()));
        m_used += std::size_t(text.size());
    }
    endCell();
}

namespace {

void noteFailure(ReadFailure *failure, bool busy, const QString &reason) {
    if (!failure)
        return;
    failure->failed = true;
    failure->databaseBusy = busy;
    failure->reason = reason;
}

} // namespace

SearchResult readRowsOnOwnConnection(const QString &databaseLocation,
                                     const std::function<bool()> &stop,
                                     const std::function<SearchResult(SqliteConnection &)> &read,
                                     ReadFailure *failure) {
    if (failure)
        *failure = {};
    try {
        SqliteConnection db(databaseLocation);
        db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
        if (stop())
            return {};
        SearchResult rows = read(db);
        if (stop())
            return {};
        return rows;
    } catch (const DbError &error) {
        // A read that was asked to stop is over whatever went wrong after the request: nobody
        // waits for its reason.
        if (!stop())
            noteFailure(failure, error.code() == SQLITE_BUSY || error.code() == SQLITE_LOCKED,
                        error.message());
        return {};
    } catch (const std::exception &error) {
        if (!stop())
            noteFailure(failure, false, QString::fromLocal8Bit(error.what()));
        return {};
    }
}

QString readOnOwnConnection(const QString &databaseLocation, const std::function<bool()> &stop,
                            const std::function<SearchResult(SqliteConnection &)> &read,
                            ReadFailure *failure) {
    try {
        return readRowsOnOwnConnection(databaseLocation, stop, read, failure).commaList();
    } catch (const std::exception &error) {
        // A result too large for one text.
        noteFailure(failure, false, QString::fromLocal8Bit(error.what()));
        return {};
    }
}

} // namespace vexlo
