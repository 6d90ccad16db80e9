#include "index_build.h"

#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "search/index_text.h"

#include <QCollator>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// The nominal number of positions of a full data set; progress reaches 100 % only there.
constexpr qint64 kNominalPositions = 1'000'000;

// The raw texts: a position's PN||" "||VENDCODE||" "||DESCR, an item's PN||" "||DESCR, each
// followed by the vendor's words (case when NME<>"" then " "||NME else "" end). A NULL part
// number, code or description makes the raw text NULL; a position or item with no vendor, or a
// vendor with an empty name, has no vendor word. The raw texts are put together here
// (positionRawText, itemRawText), so that the database need not make a new string for every
// row, nor look its vendor up.

// Every position with the parts of its raw text and its item id, in row-key order.
constexpr auto kSelectPositions =
    u"select ID,PN,VENDCODE,DESCR,VENDORID,ITEMID from zx_pitem order by ID";
constexpr auto kSelectVendors = u"select ID,NME from zx_vendor";
// The positions of every item, by item, those of one item in row-key order (which decides the
// form a word keeps in the item's text); the same columns as kSelectPositions. "+ITEMID": the
// table is read once and sorted; walking the item index would fetch every row at random,
// several times slower.
constexpr auto kSelectItemPositions =
    u"select ITEMID,PN,VENDCODE,DESCR,VENDORID from zx_pitem where +ITEMID>0 order by +ITEMID,ID";
// The positions of one item, for a few items: through the item index.
constexpr auto kSelectPositionsOfItem =
    u"select ITEMID,PN,VENDCODE,DESCR,VENDORID from zx_pitem where ITEMID=? order by ID";
// Every item with the parts of its raw text, in row-key order; one item.
constexpr auto kSelectItems = u"select ID,PN,DESCR,VENDORID from zx_item order by ID";
constexpr auto kSelectItem = u"select PN,DESCR,VENDORID from zx_item where ID=?";
constexpr auto kSelectRenames = u"select ID,PN||\" \"||DESCR from user_item order by ID";
constexpr auto kSelectRename = u"select PN||\" \"||DESCR from user_item where ID=?";

// The stored texts, read alongside in row-key order instead of being looked up row by row.
constexpr auto kSelectStoredPositions = u"select ROWID,CONTENT from sindex_pitem order by ROWID";
constexpr auto kSelectStoredItems = u"select ROWID,CONTENT from sindex_item order by ROWID";
constexpr auto kSelectStoredPosition = u"select CONTENT from sindex_pitem where ROWID=?";
constexpr auto kSelectStoredItem = u"select CONTENT from sindex_item where ROWID=?";

constexpr auto kUpdatePosition = u"update sindex_pitem set CONTENT=? where ROWID=?";
constexpr auto kInsertPosition = u"insert into sindex_pitem (ROWID,CONTENT) Values(?,?)";
constexpr auto kUpdateItem = u"update sindex_item set CONTENT=? where ROWID=?";
constexpr auto kInsertItem = u"insert into sindex_item (ROWID,CONTENT) Values(?,?)";
// Index rows whose position or item is gone: searches would join them to nothing.
constexpr auto kDeletePosition = u"delete from sindex_pitem where ROWID=?";
constexpr auto kDeleteItem = u"delete from sindex_item where ROWID=?";

// What each index text was last made from. SOURCE is a hash of the raw texts the text derives
// from (for an item: its positions' raw texts in row-key order, its own and its rename's);
// CONTENT a hash of the text they gave, 0 when they gave none. A text is derived again only
// when its sources hash differently, or when the stored text does not hash to CONTENT. Every
// index row has a source row; one whose text is unknown (its write failed, or an older build
// wrote it) has SOURCE 0, which no sources hash to in practice.
//
// Reading the stored texts to compare them costs a pass over the whole index, which is needed
// only when something other than this build may have written it (the index was emptied, an
// older program ran). sindex_source_stamp keeps, for each full-text table (ID 1 positions, 2
// items), a hash of its segment directory as the last build left it: every write to a
// full-text table changes its segments, so while the hash agrees the stored texts are the ones
// the source rows describe and are not read.
//
// The tables are the client's own (schema.h, indexBuildStatements); packages may not write
// them. A file without them gets them at its next build, which then derives every text once.
constexpr auto kSelectStamp = u"select STAMP from sindex_source_stamp where ID=?";
constexpr auto kWriteStamp = u"insert or replace into sindex_source_stamp (ID,STAMP) values (?,?)";
constexpr qint64 kPositionStamp = 1;
constexpr qint64 kItemStamp = 2;
// Under ID 3: the version of the rule that puts an item's text together (kItemTextRules). It is
// written in the transaction of the texts; a build that finds another version, or none, derives
// every item text again and writes those that differ.
constexpr qint64 kItemRulesStamp = 3;
// 1: the words of all positions, then the item's own, then its rename's.
// 2: the words of the first position, then the item's own, its rename's, then those of the
// other positions: the form of a word met first in that order is the one kept.
constexpr qint64 kItemTextRules = 2;
constexpr auto kPositionSegments = u"select level,idx,start_block,leaves_end_block,end_block,root "
                                   u"from sindex_pitem_segdir order by level,idx";
constexpr auto kItemSegments = u"select level,idx,start_block,leaves_end_block,end_block,root "
                               u"from sindex_item_segdir order by level,idx";
constexpr auto kSelectPositionSources =
    u"select ID,SOURCE,CONTENT from sindex_source_pitem order by ID";
constexpr auto kSelectItemSources = u"select ID,SOURCE,CONTENT from sindex_source_item order by ID";
constexpr auto kAnyItemSource = u"select exists(select 1 from sindex_source_item)";
constexpr auto kWritePositionSource =
    u"insert or replace into sindex_source_pitem (ID,SOURCE,CONTENT) values (?,?,?)";
constexpr auto kWriteItemSource =
    u"insert or replace into sindex_source_item (ID,SOURCE,CONTENT) values (?,?,?)";
constexpr auto kDeletePositionSource = u"delete from sindex_source_pitem where ID=?";
constexpr auto kDeleteItemSource = u"delete from sindex_source_item where ID=?";

// Changes to the way texts are made change this, so that every text is derived anew once.
constexpr auto kTextRulesVersion = u"index texts 1";

// ---- hashes ---------------------------------------------------------------------------------

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;

std::uint64_t finalMix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    h ^= h >> 33;
    return h;
}

// A 64-bit hash of bytes, eight at a time. Stored in the database, so it must never depend on
// the process or the machine.
std::uint64_t hashBytes(QByteArrayView bytes, std::uint64_t seed) {
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    std::uint64_t h = seed ^ (std::uint64_t(n) * kMultiplier);
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ finalMix(w)) * kMultiplier;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, std::size_t(n));
        h = (h ^ finalMix(w ^ (std::uint64_t(n) << 59))) * kMultiplier;
    }
    return finalMix(h);
}

// Sources are hashed with a NULL told apart from any text.
std::uint64_t hashSource(const Statement &st, int column, std::uint64_t seed) {
    if (st.isNull(column))
        return finalMix(seed + 1);
    return hashBytes(st.columnUtf8(column), seed);
}

// Folds one more hash into a running one; the order counts.
std::uint64_t combine(std::uint64_t running, std::uint64_t next) {
    return finalMix((running ^ next) * kMultiplier + 0x632BE59BD9B4E019u);
}

// What CONTENT holds for a text; 0 is kept for "no text".
constexpr std::uint64_t kNoText = 0;
// The SOURCE of an index row whose text is not known.
constexpr std::uint64_t kUnknownSources = 0;
std::uint64_t textHash(QByteArrayView utf8, std::uint64_t seed) {
    const std::uint64_t h = hashBytes(utf8, seed);
    return h == kNoText ? 1 : h;
}

// SQLite stores 64-bit signed integers.
qint64 stored(std::uint64_t h) {
    return qint64(h);
}

// The seed of every hash: texts made under another collation, or by other rules, hash apart.
std::uint64_t hashSeed(const QCollator &collator) {
    const QString key =
        QString::fromUtf16(kTextRulesVersion) + u'/' + collator.locale().bcp47Name() + u'/' +
        QString::number(int(collator.caseSensitivity())) + u'/' +
        QString::number(int(collator.numericMode())) + u'/' +
        QString::number(int(collator.ignorePunctuation())) + u'/' + QString::fromLatin1(qVersion());
    return hashBytes(key.toUtf8(), 0x5EED);
}

// A hash of every row of the segment directory of a full-text table.
std::uint64_t segmentStamp(SqliteConnection &db, QStringView sql, std::uint64_t seed) {
    Statement st = db.prepare(sql);
    std::uint64_t h = finalMix(seed + 3);
    while (st.step()) {
        for (int c = 0; c < st.columnCount(); ++c) {
            h = combine(h, std::uint64_t(st.columnType(c))); // before the text converts it
            h = combine(h, hashBytes(st.columnUtf8(c), seed));
        }
    }
    return h;
}

// ---- raw texts ------------------------------------------------------------------------------

// The vendor words of the raw texts by vendor id: " " and the name, or nothing for a NULL or
// empty name ((case when NME<>"" then " "||NME else "" end); a name that is no text is never
// equal to "").
class VendorWords {
public:
    explicit VendorWords(SqliteConnection &db) {
        Statement st = db.prepare(kSelectVendors);
        while (st.step()) {
            // The type is read before the text: reading the text converts the value.
            const int type = st.columnType(1);
            if (type == SQLITE_NULL)
                continue;
            const QByteArrayView name = st.columnUtf8(1);
            if (type == SQLITE_TEXT && name.isEmpty())
                continue;
            m_words.emplace(st.columnInt64(0), QByteArray(" ").append(name));
        }
    }

    // The words of the vendor a row's column refers to. The join matches whole numbers only.
    QByteArrayView of(const Statement &row, int column) const {
        if (row.columnType(column) != SQLITE_INTEGER)
            return {};
        const auto it = m_words.find(row.columnInt64(column));
        return it == m_words.end() ? QByteArrayView() : QByteArrayView(it->second);
    }

private:
    std::unordered_map<qint64, QByteArray> m_words;
};

// A position's raw text from a row of kSelectPositions (PN, VENDCODE, DESCR, VENDORID in
// columns 1 to 4), as PN||" "||VENDCODE||" "||DESCR and the vendor words give it: false for a
// NULL text. Values that are no text read as the database turns them into text.
bool positionRawText(const Statement &row, const VendorWords &vendors, QByteArray &out) {
    out.resize(0);
    if (row.isNull(1) || row.isNull(2) || row.isNull(3))
        return false;
    out.append(row.columnUtf8(1));
    out.append(' ');
    out.append(row.columnUtf8(2));
    out.append(' ');
    out.append(row.columnUtf8(3));
    out.append(vendors.of(row, 4));
    return true;
}

// An item's raw text from a row with PN, DESCR and VENDORID from column `first` on: false for
// a NULL text.
bool itemRawText(const Statement &row, int first, const VendorWords &vendors, QByteArray &out) {
    out.resize(0);
    if (row.isNull(first) || row.isNull(first + 1))
        return false;
    out.append(row.columnUtf8(first));
    out.append(' ');
    out.append(row.columnUtf8(first + 1));
    out.append(vendors.of(row, first + 2));
    return true;
}

// ---- small helpers --------------------------------------------------------------------------

// The running hashes of the items' positions, keyed by item id (ids are positive). Open
// addressing: one flat array, no node per item.
class ItemSourceMap {
public:
    void add(qint64 itemId, std::uint64_t positionHash) {
        if ((m_used + 1) * 2 > qsizetype(m_slots.size()))
            grow();
        Slot &s = find(itemId);
        if (s.key == 0) {
            s.key = itemId;
            s.hash = positionHash;
            ++m_used;
        } else {
            s.hash = combine(s.hash, positionHash);
        }
    }
    // The running hash of an item that has positions.
    const std::uint64_t *get(qint64 itemId) const {
        if (m_slots.empty())
            return nullptr;
        const Slot &s = const_cast<ItemSourceMap *>(this)->find(itemId);
        return s.key == 0 ? nullptr : &s.hash;
    }
    qsizetype size() const { return m_used; }

private:
    struct Slot {
        qint64 key = 0;
        std::uint64_t hash = 0;
    };
    Slot &find(qint64 key) {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = std::size_t(finalMix(std::uint64_t(key))) & mask;
        while (m_slots[i].key != 0 && m_slots[i].key != key)
            i = (i + 1) & mask;
        return m_slots[i];
    }
    void grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<std::size_t>(1024, old.size() * 2), Slot{});
        for (const Slot &s : old) {
            if (s.key != 0)
                find(s.key) = s;
        }
    }
    std::vector<Slot> m_slots;
    qsizetype m_used = 0;
};

// A reading statement stepped row by row; `ended` once a step returns no row.
struct Cursor {
    Statement st;
    bool ended = false;

    void next() { ended = !st.step(); }
    qint64 id() const { return st.columnInt64(0); }
};

// Rows of a table in row-key order, taken one key at a time by a pass over ascending keys.
// Rows whose keys the pass never asks for are collected as left over. A row is read and the
// cursor moved past it before anything is written under its key, so a write never meets the
// row the cursor stands on.
class OrderedRows {
public:
    OrderedRows(SqliteConnection &db, QStringView sql, std::vector<qint64> *leftOver)
        : m_rows{db.prepare(sql)}, m_leftOver(leftOver) {
        m_rows.next();
    }

    // Hands the row under `id` to read(const Statement &) and moves on; false when there is
    // none.
    template <typename Read> bool take(qint64 id, Read &&read) {
        while (!m_rows.ended && m_rows.id() < id) {
            if (m_leftOver)
                m_leftOver->push_back(m_rows.id());
            m_rows.next();
        }
        if (m_rows.ended || m_rows.id() != id)
            return false;
        read(m_rows.st);
        m_rows.next();
        return true;
    }

    // Every row not asked for, up to the end.
    void finish() {
        for (; !m_rows.ended; m_rows.next()) {
            if (m_leftOver)
                m_leftOver->push_back(m_rows.id());
        }
    }

private:
    Cursor m_rows;
    std::vector<qint64> *m_leftOver;
};

// The text stored under a key (empty for none or NULL).
struct StoredText {
    bool present = false;
    QByteArray utf8;

    void take(OrderedRows &rows, qint64 id) {
        utf8.resize(0);
        present = rows.take(id, [this](const Statement &row) { utf8.append(row.columnUtf8(1)); });
    }
    // The text under `id` by a lookup of its own (`st` selects CONTENT by ROWID).
    void look(Statement &st, qint64 id) {
        utf8.resize(0);
        st.bind(1, id);
        present = st.step();
        if (present)
            utf8.append(st.columnUtf8(0));
        st.reset();
    }
};

// ---- two threads ---------------------------------------------------------------------------

// Rows are handled in batches: while a second thread makes the texts of one batch, the calling
// thread reads the next from the database; then it writes the texts made. Only the calling
// thread uses the database; the second thread alone uses what making texts needs (the word
// sets, the words gathered for the items) while it runs.
constexpr std::size_t kBatchRows = 2048;

// A piece of a batch's buffer; size -1 for none.
struct Span {
    qsizetype at = 0;
    qsizetype size = -1;

    QByteArrayView in(const QByteArray &bytes) const {
        return size < 0 ? QByteArrayView() : QByteArrayView(bytes.constData() + at, size);
    }
};

// Rows and the bytes of their texts.
template <typename Row> struct Batch {
    std::vector<Row> rows;
    QByteArray bytes;

    bool empty() const { return rows.empty(); }
    void clear() {
        rows.clear();
        bytes.resize(0);
    }
};

Span append(QByteArray &bytes, QByteArrayView text) {
    const Span span{bytes.size(), text.size()};
    bytes.append(text);
    return span;
}

// read(Batch &) fills a batch and returns false once there is nothing more to read; derive(Batch
// &) runs on the second thread; write(Batch &) takes the batch back. While one batch is made,
// the calling thread writes the one before and reads the one after.
template <typename Batch, typename Read, typename Derive, typename Write>
void overlapped(Read &read, Derive &derive, Write &write) {
    Batch batches[2];
    Batch *made = &batches[0];
    Batch *next = &batches[1];
    // Declared after the batches: should anything throw, the second thread has ended before
    // they go.
    std::future<void> making;
    const auto make = [&](Batch *batch) {
        const auto task = [&derive, batch] { derive(*batch); };
        try {
            making = std::async(std::launch::async, task);
        } catch (const std::system_error &) {
            // No thread to be had: the batch is made on this thread when it is waited for.
            making = std::async(std::launch::deferred, task);
        }
    };
    bool more = read(*made);
    if (made->empty())
        return;
    make(made);
    for (;;) {
        next->clear();
        if (more)
            more = read(*next);
        making.get();
        if (!next->empty())
            make(next);
        write(*made);
        if (next->empty())
            return;
        std::swap(made, next);
    }
}

// ---- the build ------------------------------------------------------------------------------

// The page cache of the build, in KiB: while it reads, and once it writes many texts (a build
// that derives every text from the start, others past kWritesForWriteCache texts). The cache
// is the full-text module's room for its writes; the sort of the item pass keeps up to as much
// again in memory before it spills, so the larger size also bounds the run's peak memory.
constexpr qint64 kReadingCacheKb = 2048;
constexpr qint64 kWritingCacheKb = 32768;
constexpr qint64 kWritesForWriteCache = 32768;

// Three passes in row-key order. Positions against their sources (and, unless the stamp
// vouches for the index, their stored texts): a text is derived only where its sources or its
// stored text changed, and written in ascending row-key order, which the full-text module
// appends to its pending terms without flushing a segment at every step back. Items against
// theirs, finding the items whose text must be derived. Then those items' texts, from their
// positions, their catalogue rows and their renames: by the item index when they are few, by
// one sorted pass over the positions when they are many, or, in a build without item source
// rows, from the words gathered for each item during the position pass.
class IndexMerge {
public:
    IndexMerge(SqliteConnection &db, const ProgressFn &report)
        : m_db(db), m_report(report), m_collator(indexCollator()), m_order(m_collator),
          m_words(m_order), m_itemScratch(m_order), m_seed(hashSeed(m_collator)), m_vendors(db),
          m_updatePosition(db.prepare(kUpdatePosition)),
          m_insertPosition(db.prepare(kInsertPosition)), m_updateItem(db.prepare(kUpdateItem)),
          m_insertItem(db.prepare(kInsertItem)),
          m_writePositionSource(db.prepare(kWritePositionSource)),
          m_writeItemSource(db.prepare(kWriteItemSource)) {}

    std::uint64_t seed() const { return m_seed; }

    // `positionsStamped` and `itemsStamped`: whether the stamp vouches for the stored texts.
    // `itemRulesCurrent`: whether the item source rows were written under today's item rule.
    void run(bool positionsStamped, bool itemsStamped, bool itemRulesCurrent) {
        m_itemRulesCurrent = itemRulesCurrent;
        // Without any item source rows every item with positions is derived: its position
        // words are gathered during the position pass, which spares reading all positions a
        // second time sorted by item.
        {
            Statement any = m_db.prepare(kAnyItemSource);
            m_gatherItemWords = !(any.step() && any.columnInt64(0) != 0);
        }
        if (m_gatherItemWords)
            widenCache(); // every text is to be written
        positions(positionsStamped);
        findItems(itemsStamped);
        deriveItems();
        purge(kDeletePosition, kDeletePositionSource, m_gonePositions, m_gonePositionSources);
        purge(kDeleteItem, kDeleteItemSource, m_goneItems, m_goneItemSources);
        if (!m_itemRulesCurrent) {
            Statement st = m_db.prepare(kWriteStamp);
            st.bind(1, kItemRulesStamp).bind(2, kItemTextRules).run();
        }
    }

private:
    // A row of a source table: what a text was last made from.
    struct Source {
        bool present = false;
        std::uint64_t source = 0;
        std::uint64_t content = 0;

        void take(OrderedRows &rows, qint64 id) {
            present = rows.take(id, [this](const Statement &row) {
                source = std::uint64_t(row.columnInt64(1));
                content = std::uint64_t(row.columnInt64(2));
            });
        }
        // Whether a text made from `sources` is the one stored, or none would be written.
        bool vouchesFor(std::uint64_t sources, const StoredText &text, std::uint64_t seed) const {
            return present && source == sources &&
                   (content == kNoText || textHash(text.utf8, seed) == content);
        }
        // The same when the stored text is known to be the one this row was written with.
        bool vouchesFor(std::uint64_t sources) const { return present && source == sources; }
    };

    // A position read and waiting for its text, in a batch. Its texts are spans of the batch's
    // buffer.
    struct PositionRow {
        qint64 id;
        qint64 gatherInto; // the item that takes this position's words, or 0
        std::uint64_t sources;
        Source known;
        bool needsText; // its index row and source row are to be made
        Span raw;       // none when the raw text is NULL
        Span old;       // the stored text, when the text is needed
        Span content;   // the text made, none when it has no words
        std::uint64_t contentHash;
    };
    using PositionBatch = Batch<PositionRow>;

    void positions(bool stamped) {
        Cursor rows{m_db.prepare(kSelectPositions)};
        // Without the stamp, the stored texts are read alongside, and those of positions that
        // are gone are found among them; with it, such rows are those of the source rows of
        // positions that are gone.
        std::optional<OrderedRows> storedRows;
        Statement storedRow;
        if (stamped)
            storedRow = m_db.prepare(kSelectStoredPosition);
        else
            storedRows.emplace(m_db, kSelectStoredPositions, &m_gonePositions);
        OrderedRows sourceRows(m_db, kSelectPositionSources, &m_gonePositionSources);
        StoredText old;
        Source known;
        qint64 i = 0;
        rows.next();

        // Reads positions into the batch up to its size; false at the end of the table.
        const auto readBatch = [&](PositionBatch &batch) {
            for (; !rows.ended; rows.next()) {
                if (batch.rows.size() == kBatchRows)
                    return true;
                if (m_report)
                    m_report(i, kNominalPositions, false, QString());
                ++i;
                const qint64 id = rows.id();
                const bool hasText = positionRawText(rows.st, m_vendors, m_rawUtf8);
                const std::uint64_t sources =
                    hasText ? hashBytes(m_rawUtf8, m_seed) : finalMix(m_seed + 1);
                qint64 itemId = 0;
                if (rows.st.columnType(5) == SQLITE_INTEGER) {
                    itemId = rows.st.columnInt64(5);
                    if (itemId > 0)
                        m_itemSources.add(itemId, sources);
                }
                // Every position of an item is gathered, one without words too: the first of
                // them decides where the item's own words go.
                const qint64 gatherInto = m_gatherItemWords && itemId > 0 ? itemId : 0;
                known.take(sourceRows, id);
                bool needsText;
                if (stamped) {
                    needsText = !known.vouchesFor(sources);
                    if (needsText)
                        old.look(storedRow, id);
                } else {
                    old.take(*storedRows, id);
                    needsText = !known.vouchesFor(sources, old, m_seed);
                }
                if (!needsText && gatherInto == 0)
                    continue;
                PositionRow row{id, gatherInto, sources, known, needsText, {}, {}, {}, 0};
                if (hasText)
                    row.raw = append(batch.bytes, m_rawUtf8);
                if (needsText)
                    row.old = append(batch.bytes, old.utf8);
                batch.rows.push_back(row);
            }
            return false;
        };
        // On the second thread: the words of each position, gathered into its item's and
        // written as its text where needed.
        const auto deriveBatch = [this](PositionBatch &batch) {
            for (PositionRow &row : batch.rows) {
                m_words.clear();
                if (row.raw.size >= 0)
                    m_words.addWords(validUtf8(row.raw.in(batch.bytes), m_valid),
                                     Separators::Position);
                if (row.gatherInto != 0)
                    gatherItemWords(row.gatherInto);
                if (row.needsText && m_words.size() > 0) {
                    m_words.writePositionText(m_content);
                    row.content = append(batch.bytes, m_content);
                    row.contentHash = textHash(m_content, m_seed);
                }
            }
        };
        const auto writeBatch = [this](PositionBatch &batch) {
            for (const PositionRow &row : batch.rows) {
                if (!row.needsText)
                    continue;
                if (row.content.size < 0) {
                    // A position without words keeps whatever row it had.
                    writeSource(m_writePositionSource, row.id, row.sources, kNoText, row.known);
                    continue;
                }
                const QByteArrayView content = row.content.in(batch.bytes);
                const QByteArrayView old = row.old.in(batch.bytes);
                bool written = true;
                // Without a stored text the new one always differs (it has words).
                if (content != old) {
                    wrote();
                    if (!old.isEmpty()) {
                        m_updatePosition.bindUtf8(1, content, false).bind(2, row.id);
                        written = write(m_updatePosition);
                    } else {
                        m_insertPosition.bind(1, row.id).bindUtf8(2, content, false);
                        written = write(m_insertPosition);
                    }
                }
                if (written)
                    writeSource(m_writePositionSource, row.id, row.sources, row.contentHash,
                                row.known);
                else
                    writeSource(m_writePositionSource, row.id, kUnknownSources, kNoText, row.known);
            }
        };
        overlapped<PositionBatch>(readBatch, deriveBatch, writeBatch);

        if (storedRows)
            storedRows->finish();
        sourceRows.finish();
        if (stamped)
            m_gonePositions = m_gonePositionSources;
    }

    // Items in row-key order: the index rows of items that are gone are collected for deletion;
    // items with positions whose sources or stored text changed wait for their text.
    void findItems(bool stamped) {
        Cursor items{m_db.prepare(kSelectItems)};
        Cursor renames{m_db.prepare(kSelectRenames)};
        std::optional<OrderedRows> storedRows;
        if (!stamped)
            storedRows.emplace(m_db, kSelectStoredItems, &m_goneItems);
        OrderedRows sourceRows(m_db, kSelectItemSources, &m_goneItemSources);
        StoredText old;
        Source known;
        renames.next();
        for (items.next(); !items.ended; items.next()) {
            const qint64 id = items.id();
            if (storedRows)
                old.take(*storedRows, id);
            known.take(sourceRows, id);
            // Items no position points to are not visited; their rows stay as they are, and
            // get a source row of their own so that a stamped build finds them when they go.
            const std::uint64_t *positions = m_itemSources.get(id);
            if (!positions) {
                if (!stamped && old.present && !known.present)
                    writeSource(m_writeItemSource, id, kUnknownSources, kNoText, known);
                continue;
            }
            while (!renames.ended && renames.id() < id)
                renames.next();
            const bool renamed = !renames.ended && renames.id() == id;
            const std::uint64_t own = itemRawText(items.st, 1, m_vendors, m_rawUtf8)
                                          ? hashBytes(m_rawUtf8, m_seed)
                                          : finalMix(m_seed + 1);
            std::uint64_t sources = combine(*positions, own);
            sources = combine(sources,
                              renamed ? hashSource(renames.st, 1, m_seed) : finalMix(m_seed + 2));
            const bool vouched =
                m_itemRulesCurrent &&
                (stamped ? known.vouchesFor(sources) : known.vouchesFor(sources, old, m_seed));
            if (!vouched)
                m_stale.push_back({id, sources});
        }
        if (storedRows)
            storedRows->finish();
        sourceRows.finish();
        if (stamped)
            m_goneItems = m_goneItemSources;
    }

    struct StaleItem {
        qint64 id;
        std::uint64_t sources;
    };

    // Takes the words in m_words, those of a position of the item, into what is gathered for
    // the item. The item's text begins with its first position's words (positions come in
    // row-key order) and goes on with its own and its rename's, and only then with the words of
    // its other positions: so the first position's words are kept apart from the others'.
    // Each part keeps its words in order, one space before each, as a position text is
    // written; forms met earlier win, as they do when the positions are added one after
    // another. Words of a position text hold no space.
    void gatherItemWords(qint64 itemId) {
        // The item's first position is the one that makes its entry.
        const auto [entry, first] = m_itemWords.try_emplace(itemId);
        GatheredWords &gathered = entry->second;
        if (first) {
            m_words.writePositionText(m_gathering);
            gathered.keep(m_gathering, {});
            return;
        }
        if (m_words.size() == 0)
            return;
        const QByteArrayView others = gathered.others();
        if (others.isEmpty()) {
            m_words.writePositionText(m_gathering);
        } else {
            m_itemScratch.clear();
            m_itemScratch.addOrderedWords(others);
            if (!m_itemScratch.merge(m_words))
                return;
            m_itemScratch.writePositionText(m_gathering);
        }
        gathered.keep(gathered.first(), m_gathering);
    }

    void deriveItems() {
        if (m_stale.empty())
            return;
        if (m_gatherItemWords) {
            deriveItemsFromGathered();
            return;
        }
        // Each item on its own costs a few lookups; many of them, one sorted pass.
        if (qsizetype(m_stale.size()) * 4 > m_itemSources.size()) {
            widenCache(); // room for the sort
            deriveItemsInOnePass();
        } else {
            deriveItemsOneByOne();
        }
    }

    void deriveItemsOneByOne() {
        Statement positions = m_db.prepare(kSelectPositionsOfItem);
        Statement item = m_db.prepare(kSelectItem);
        Statement rename = m_db.prepare(kSelectRename);
        Statement stored = m_db.prepare(kSelectStoredItem);
        for (const StaleItem &stale : m_stale) {
            m_words.clear();
            // The first position, the item's own words and its rename's, the other positions.
            positions.bind(1, stale.id);
            bool more = positions.step();
            if (more) {
                addPositionWords(positions);
                more = positions.step();
            }
            item.bind(1, stale.id);
            if (item.step())
                addItemWords(item, 0);
            item.reset();
            rename.bind(1, stale.id);
            if (rename.step())
                addWords(rename, 0, Separators::Item);
            rename.reset();
            for (; more; more = positions.step())
                addPositionWords(positions);
            positions.reset();
            stored.bind(1, stale.id);
            m_old.resize(0);
            if (stored.step())
                m_old.append(stored.columnUtf8(0));
            stored.reset();
            finishItem(stale);
        }
    }

    // The same merge as one pass over every position with an item, sorted by item: the
    // items and renames passed over belong to no position, and item ids with no catalogue
    // row get no index row.
    void deriveItemsInOnePass() {
        Cursor positions{m_db.prepare(kSelectItemPositions)};
        Cursor items{m_db.prepare(kSelectItems)};
        Cursor renames{m_db.prepare(kSelectRenames)};
        OrderedRows storedRows(m_db, kSelectStoredItems, nullptr);
        positions.next();
        items.next();
        renames.next();
        auto stale = m_stale.cbegin();
        while (!positions.ended && stale != m_stale.cend()) {
            // Item ids that are not whole numbers belong to no item. (The type is read before
            // the value, whose reading may convert it.)
            const bool wanted = positions.st.columnType(0) == SQLITE_INTEGER;
            const qint64 itemId = positions.id();
            while (stale != m_stale.cend() && stale->id < itemId)
                ++stale;
            if (!wanted || stale == m_stale.cend() || stale->id != itemId) {
                for (; !positions.ended && positions.id() == itemId; positions.next()) {
                }
                continue;
            }
            // The first position, the item's own words and its rename's, the other positions.
            m_words.clear();
            addPositionWords(positions.st);
            positions.next();
            addOwnWords(items, renames, itemId);
            for (; !positions.ended && positions.st.columnType(0) == SQLITE_INTEGER &&
                   positions.id() == itemId;
                 positions.next())
                addPositionWords(positions.st);
            m_old.resize(0);
            storedRows.take(itemId,
                            [this](const Statement &row) { m_old.append(row.columnUtf8(1)); });
            finishItem(*stale);
            ++stale;
        }
    }

    // The same texts from the words gathered during the position pass.
    // An item waiting for its text, in a batch: its own raw text and its rename's (none when
    // it has no catalogue row or no rename), the text stored for it and the text made.
    struct ItemRow {
        qint64 id;
        std::uint64_t sources;
        Span own, rename, old, content;
    };
    using ItemBatch = Batch<ItemRow>;

    void deriveItemsFromGathered() {
        Cursor items{m_db.prepare(kSelectItems)};
        Cursor renames{m_db.prepare(kSelectRenames)};
        OrderedRows storedRows(m_db, kSelectStoredItems, nullptr);
        items.next();
        renames.next();
        auto stale = m_stale.cbegin();
        const auto readBatch = [&](ItemBatch &batch) {
            for (; stale != m_stale.cend(); ++stale) {
                if (batch.rows.size() == kBatchRows)
                    return true;
                const qint64 itemId = stale->id;
                ItemRow row{itemId, stale->sources, {}, {}, {}, {}};
                while (!items.ended && items.id() < itemId)
                    items.next();
                while (!renames.ended && renames.id() < itemId)
                    renames.next();
                if (!items.ended && items.id() == itemId &&
                    itemRawText(items.st, 1, m_vendors, m_rawUtf8))
                    row.own = append(batch.bytes, m_rawUtf8);
                if (!renames.ended && renames.id() == itemId)
                    row.rename = append(batch.bytes, renames.st.columnUtf8(1));
                row.old = append(batch.bytes, {});
                storedRows.take(itemId, [&](const Statement &stored) {
                    row.old = append(batch.bytes, stored.columnUtf8(1));
                });
                batch.rows.push_back(row);
            }
            return false;
        };
        // On the second thread: the words of the item's first position, its own and its
        // rename's, then those gathered from its other positions.
        const auto deriveBatch = [this](ItemBatch &batch) {
            for (ItemRow &row : batch.rows) {
                m_words.clear();
                GatheredWords gathered;
                if (const auto it = m_itemWords.find(row.id); it != m_itemWords.end())
                    gathered = std::exchange(it->second, GatheredWords());
                m_words.addOrderedWords(gathered.first());
                for (const Span &text : {row.own, row.rename}) {
                    if (text.size >= 0)
                        m_words.addWords(validUtf8(text.in(batch.bytes), m_valid),
                                         Separators::Item);
                }
                if (!gathered.others().isEmpty()) {
                    m_itemScratch.clear();
                    m_itemScratch.addOrderedWords(gathered.others());
                    m_words.merge(m_itemScratch);
                }
                m_words.writeItemText(m_content);
                row.content = append(batch.bytes, m_content);
            }
        };
        const auto writeBatch = [this](ItemBatch &batch) {
            for (const ItemRow &row : batch.rows)
                writeItem(row.id, row.sources, row.content.in(batch.bytes),
                          row.old.in(batch.bytes));
        };
        overlapped<ItemBatch>(readBatch, deriveBatch, writeBatch);
        m_itemWords.clear();
    }

    // The words of a position's raw text, from a row with the columns of kSelectPositions.
    void addPositionWords(const Statement &row) {
        if (!positionRawText(row, m_vendors, m_rawUtf8))
            return;
        m_words.addWords(validUtf8(m_rawUtf8, m_valid), Separators::Position);
    }

    // The words of an item's raw text, from a row with the columns of kSelectItem from
    // `first` on.
    void addItemWords(const Statement &row, int first) {
        if (itemRawText(row, first, m_vendors, m_rawUtf8))
            m_words.addWords(validUtf8(m_rawUtf8, m_valid), Separators::Item);
    }

    void addWords(const Statement &st, int column, Separators separators) {
        m_words.addWords(validUtf8(st.columnUtf8(column), m_valid), separators);
    }

    // Adds the item's own words and its rename's to m_words. The cursors run in item order.
    void addOwnWords(Cursor &items, Cursor &renames, qint64 itemId) {
        while (!items.ended && items.id() < itemId)
            items.next();
        while (!renames.ended && renames.id() < itemId)
            renames.next();
        if (!items.ended && items.id() == itemId)
            addItemWords(items.st, 1);
        if (!renames.ended && renames.id() == itemId)
            addWords(renames.st, 1, Separators::Item);
    }

    // Writes the item text gathered in m_words against the stored one in m_old.
    void finishItem(const StaleItem &stale) {
        m_words.writeItemText(m_content);
        writeItem(stale.id, stale.sources, m_content, m_old);
    }

    // Writes an item's text made from `sources` against the one stored; an empty text is none.
    void writeItem(qint64 id, std::uint64_t sources, QByteArrayView content, QByteArrayView old) {
        if (content.isEmpty()) {
            writeSource(m_writeItemSource, id, sources, kNoText, Source{});
            return;
        }
        bool written = true;
        if (content != old) {
            wrote();
            if (!old.isEmpty()) {
                m_updateItem.bindUtf8(1, content, false).bind(2, id);
                written = write(m_updateItem);
            } else {
                m_insertItem.bind(1, id).bindUtf8(2, content, false);
                written = write(m_insertItem);
            }
        }
        if (written)
            writeSource(m_writeItemSource, id, sources, textHash(content, m_seed), Source{});
        else
            writeSource(m_writeItemSource, id, kUnknownSources, kNoText, Source{});
    }

    // Counts a text about to be written; past kWritesForWriteCache of them, the cache grows to
    // its writing size.
    void wrote() {
        if (++m_textWrites == kWritesForWriteCache)
            widenCache();
    }

    void widenCache() {
        if (m_cacheWidened)
            return;
        m_db.exec(u"PRAGMA cache_size="_s + QString::number(-kWritingCacheKb) + u';');
        m_cacheWidened = true;
    }

    void writeSource(Statement &st, qint64 id, std::uint64_t sources, std::uint64_t content,
                     const Source &known) {
        if (known.present && known.source == sources && known.content == content)
            return;
        st.bind(1, id).bind(2, stored(sources)).bind(3, stored(content));
        write(st);
    }

    void purge(QStringView deleteRow, QStringView deleteSource, const std::vector<qint64> &rows,
               const std::vector<qint64> &sources) {
        if (!rows.empty()) {
            Statement st = m_db.prepare(deleteRow);
            for (const qint64 id : rows) {
                st.bind(1, id);
                write(st);
            }
        }
        if (!sources.empty()) {
            Statement st = m_db.prepare(deleteSource);
            for (const qint64 id : sources) {
                st.bind(1, id);
                write(st);
            }
        }
    }

    // A single row that cannot be written (an insert that meets an existing row key) is
    // skipped. When the engine has rolled the whole transaction back, though, going on would
    // write the rest outside it: that ends the step.
    bool write(Statement &st) {
        try {
            st.run();
        } catch (const DbError &) {
            st.reset();
            if (!m_db.inTransaction())
                throw;
            return false;
        }
        st.reset();
        return true;
    }

    SqliteConnection &m_db;
    const ProgressFn &m_report;
    QCollator m_collator;
    WordOrder m_order;
    WordSet m_words;
    WordSet m_itemScratch;
    const std::uint64_t m_seed;
    const VendorWords m_vendors;
    Statement m_updatePosition;
    Statement m_insertPosition;
    Statement m_updateItem;
    Statement m_insertItem;
    Statement m_writePositionSource;
    Statement m_writeItemSource;

    qint64 m_textWrites = 0;
    bool m_cacheWidened = false;
    ItemSourceMap m_itemSources;
    // Set for a build without item source rows: see gatherItemWords.
    bool m_gatherItemWords = false;
    // The words of the item's first position, then those of its others, in one array.
    struct GatheredWords {
        QByteArray words;
        qint32 firstSize = 0;

        QByteArrayView first() const { return QByteArrayView(words).first(firstSize); }
        QByteArrayView others() const { return QByteArrayView(words).sliced(firstSize); }
        // Replaces the words, in an array of their exact size: a quarter of a million items
        // keep theirs until the item pass, and a growing array's spare room would add a third.
        void keep(QByteArrayView firstWords, QByteArrayView otherWords) {
            const qsizetype size = firstWords.size() + otherWords.size();
            QByteArray kept;
            if (size > 0) {
                kept = QByteArray(size, Qt::Uninitialized);
                if (!firstWords.isEmpty())
                    std::memcpy(kept.data(), firstWords.data(), std::size_t(firstWords.size()));
                if (!otherWords.isEmpty())
                    std::memcpy(kept.data() + firstWords.size(), otherWords.data(),
                                std::size_t(otherWords.size()));
            }
            firstSize = qint32(firstWords.size());
            words = std::move(kept);
        }
    };
    std::unordered_map<qint64, GatheredWords> m_itemWords;
    bool m_itemRulesCurrent = true;
    std::vector<StaleItem> m_stale; // in row-key order
    std::vector<qint64> m_gonePositions;
    std::vector<qint64> m_gonePositionSources;
    std::vector<qint64> m_goneItems;
    std::vector<qint64> m_goneItemSources;

    // Kept from row to row so their storage is re-used.
    QByteArray m_rawUtf8;
    QByteArray m_valid;
    QByteArray m_content;
    QByteArray m_old;
    QByteArray m_gathering; // on the second thread
};

qint64 pragmaValue(SqliteConnection &db, QStringView name) {
    Statement st = db.prepare(u"PRAGMA "_s + name.toString());
    return st.step() ? st.columnInt64(0) : 0;
}

// What the build changes on the connection for its duration, and puts back afterwards.
struct ConnectionSettings {
    qint64 synchronous = 0;
    qint64 cacheSize = 0;

    static ConnectionSettings read(SqliteConnection &db) {
        return {pragmaValue(db, u"synchronous"), pragmaValue(db, u"cache_size")};
    }
    void restore(SqliteConnection &db) const {
        db.exec(u"PRAGMA synchronous="_s + QString::number(synchronous) + u";PRAGMA cache_size="_s +
                QString::number(cacheSize) + u';');
    }
};

// Leaves exclusive locking mode; the engine gives the lock up at the next read.
void releaseExclusiveLock(SqliteConnection &db) {
    db.exec(u"PRAGMA locking_mode=normal;");
    db.exec(u"SELECT 0 FROM sqlite_master;");
}

bool stampAgrees(SqliteConnection &db, qint64 id, QStringView segments, std::uint64_t seed) {
    Statement st = db.prepare(kSelectStamp);
    st.bind(1, id);
    return st.step() && std::uint64_t(st.columnInt64(0)) == segmentStamp(db, segments, seed);
}

bool itemRulesCurrent(SqliteConnection &db) {
    Statement st = db.prepare(kSelectStamp);
    st.bind(1, kItemRulesStamp);
    return st.step() && st.columnInt64(0) == kItemTextRules;
}

void stamp(SqliteConnection &db, std::uint64_t seed) {
    db.exec(u"BEGIN;");
    Statement st = db.prepare(kWriteStamp);
    st.bind(1, kPositionStamp).bind(2, stored(segmentStamp(db, kPositionSegments, seed))).run();
    st.reset();
    st.bind(1, kItemStamp).bind(2, stored(segmentStamp(db, kItemSegments, seed))).run();
    st = Statement();
    db.exec(u"COMMIT;");
}

} // namespace

void buildSearchIndex(SqliteConnection &db, const ProgressFn &report) {
    const ConnectionSettings settings = ConnectionSettings::read(db);
    bool began = false;
    try {
        db.exec(u"PRAGMA synchronous=off;");
        db.exec(u"PRAGMA locking_mode=exclusive;");
        // A small cache while the build only reads: the pages of a pass over the tables are not
        // read twice, and every page a large cache takes in costs a fresh allocation. The build
        // widens it once it writes many texts (see IndexMerge::wrote).
        db.exec(u"PRAGMA cache_size="_s + QString::number(-kReadingCacheKb) + u';');
        db.exec(u"BEGIN;");
        began = true;
        createIndexBuildTables(db);
        std::uint64_t seed = 0;
        {
            // The statements are finalized before the commit or the rollback.
            IndexMerge merge(db, report);
            seed = merge.seed();
            merge.run(stampAgrees(db, kPositionStamp, kPositionSegments, seed),
                      stampAgrees(db, kItemStamp, kItemSegments, seed), itemRulesCurrent(db));
        }
        db.exec(u"COMMIT;");
        began = false;
        // The full-text module writes its last segments at the commit: the stamps follow in a
        // transaction of their own, still under the exclusive lock. Should they fail, they no
        // longer agree, and the next build reads the stored texts.
        try {
            stamp(db, seed);
        } catch (const DbError &) {
            if (db.inTransaction())
                db.exec(u"ROLLBACK;");
        }
    } catch (...) {
        // Clean up without letting a second failure hide the first.
        if (began && db.inTransaction()) {
            try {
                db.exec(u"ROLLBACK;");
            } catch (const DbError &) {
            }
        }
        try {
            releaseExclusiveLock(db);
        } catch (const DbError &) {
        }
        try {
            settings.restore(db);
        } catch (const DbError &) {
        }
        throw;
    }
    releaseExclusiveLock(db);
    settings.restore(db);
}

} // namespace vexlo
