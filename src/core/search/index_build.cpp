#include "index_build.h"

#include "db/sqlite_connection.h"
#include "search/index_text.h"

#include <QCollator>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// The nominal number of positions of a full data set; progress reaches 100 % only there.
constexpr qint64 kNominalPositions = 1'000'000;

// The raw texts. A NULL part number, code or description makes the raw text NULL; a position
// or item with no vendor, or a vendor with an empty name, has no vendor word.
#define VEXLO_POSITION_RAW_TEXT                                                                    \
    u"zx_pitem.PN||\" \"||zx_pitem.VENDCODE||\" \"||zx_pitem.DESCR||"                              \
    u"(case when NME<>\"\" then \" \"||NME else \"\" end)"

// Every position with its raw text, in row-key order.
constexpr auto kSelectPositions =
    u"select zx_pitem.ID," VEXLO_POSITION_RAW_TEXT u" from zx_pitem left join zx_vendor on "
    u"zx_vendor.ID=zx_pitem.VENDORID order by "
    u"zx_pitem.ID";
// The positions that belong to an item, by item, those of one item in row-key order (which
// decides the form a word keeps in the item's text). "+ITEMID": the table is read once and
// sorted; walking the item index would fetch every row at random, several times slower.
constexpr auto kSelectItemPositions =
    u"select "
    u"zx_pitem."
    u"ITEMID"
    u"," VEXLO_POSITION_RAW_TEXT u" from zx_pitem left join zx_vendor on "
    u"zx_vendor.ID=zx_pitem.VENDORID "
    u"where +zx_pitem.ITEMID>0 order by +zx_pitem.ITEMID,zx_pitem.ID";
constexpr auto kSelectItems =
    u"select zx_item.ID,zx_item.PN||\" \"||zx_item.DESCR||"
    u"(case when NME<>\"\" then \" \"||NME else \"\" end) "
    u"from zx_item left join zx_vendor on zx_vendor.ID=zx_item.VENDORID order by zx_item.ID";
constexpr auto kSelectRenames = u"select ID,PN||\" \"||DESCR from user_item order by ID";
#undef VEXLO_POSITION_RAW_TEXT

// The stored texts, read alongside in row-key order instead of being looked up row by row.
constexpr auto kSelectStoredPositions = u"select ROWID,CONTENT from sindex_pitem order by ROWID";
constexpr auto kSelectStoredItems = u"select ROWID,CONTENT from sindex_item order by ROWID";

constexpr auto kUpdatePosition = u"update sindex_pitem set CONTENT=? where ROWID=?";
constexpr auto kInsertPosition = u"insert into sindex_pitem (ROWID,CONTENT) Values(?,?)";
constexpr auto kUpdateItem = u"update sindex_item set CONTENT=? where ROWID=?";
constexpr auto kInsertItem = u"insert into sindex_item (ROWID,CONTENT) Values(?,?)";

// Index rows whose position or item is gone: searches would join them to nothing.
constexpr auto kPurgePositions =
    u"delete from sindex_pitem where rowid not in (select ID from zx_pitem)";
constexpr auto kPurgeItems = u"delete from sindex_item where rowid not in (select ID from zx_item)";

// A reading statement stepped row by row; `ended` once a step returns no row.
struct Cursor {
    Statement st;
    bool ended = false;

    void next() { ended = !st.step(); }
    qint64 id() const { return st.columnInt64(0); }
};

// The stored texts of one full-text table in row-key order.
class StoredTexts {
public:
    StoredTexts(SqliteConnection &db, QStringView sql) : m_rows{db.prepare(sql)} { m_rows.next(); }

    // The stored text of `id` (empty when it has none). The cursor is moved past `id` before
    // the row is written, so a write never meets the row the cursor stands on.
    const QString &take(qint64 id) {
        m_text.resize(0);
        while (!m_rows.ended && m_rows.id() < id)
            m_rows.next();
        if (!m_rows.ended && m_rows.id() == id) {
            m_text = m_rows.st.columnText(1);
            m_rows.next();
        }
        return m_text;
    }

private:
    Cursor m_rows;
    QString m_text;
};

// Two ordered passes. Positions in row-key order against their stored texts: their rows are
// written in ascending row-key order, which the full-text module appends to its pending terms
// without flushing a segment at every step back. Then items in row-key order, each gathered
// from its positions, its catalogue row and its rename, against the stored item texts.
class IndexMerge {
public:
    IndexMerge(SqliteConnection &db, const ProgressFn &report)
        : m_db(db), m_report(report), m_collator(indexCollator()), m_order(m_collator),
          m_words(m_order), m_updatePosition(db.prepare(kUpdatePosition)),
          m_insertPosition(db.prepare(kInsertPosition)), m_updateItem(db.prepare(kUpdateItem)),
          m_insertItem(db.prepare(kInsertItem)) {}

    void run() {
        positions();
        items();
    }

private:
    void positions() {
        Cursor rows{m_db.prepare(kSelectPositions)};
        StoredTexts stored(m_db, kSelectStoredPositions);
        qint64 i = 0;
        for (rows.next(); !rows.ended; rows.next()) {
            if (m_report)
                m_report(i, kNominalPositions, false, QString());
            ++i;
            const qint64 id = rows.id();
            m_raw = rows.st.columnText(1);
            m_words.clear();
            m_words.addWords(m_raw, &isPositionSeparator);
            if (m_words.size() == 0)
                continue; // a position without words keeps whatever row it had
            m_words.writePositionText(m_content);
            const QString &old = stored.take(id);
            if (m_content == old)
                continue;
            if (!old.isEmpty()) {
                m_updatePosition.bind(1, m_content).bind(2, id);
                write(m_updatePosition);
            } else {
                m_insertPosition.bind(1, id).bind(2, m_content);
                write(m_insertPosition);
            }
        }
    }

    // An item's text is its positions' words, then its own, then its rename's. A position's
    // words enter in the order of its raw text rather than of its index text: either way each
    // word keeps the form the position met first, so the item's set comes out the same.
    void items() {
        Cursor positions{m_db.prepare(kSelectItemPositions)};
        Cursor items{m_db.prepare(kSelectItems)};
        Cursor renames{m_db.prepare(kSelectRenames)};
        StoredTexts stored(m_db, kSelectStoredItems);
        positions.next();
        items.next();
        renames.next();
        while (!positions.ended) {
            const qint64 itemId = positions.id();
            m_words.clear();
            for (; !positions.ended && positions.id() == itemId; positions.next()) {
                m_raw = positions.st.columnText(1);
                m_words.addWords(m_raw, &isPositionSeparator);
            }
            // Items and renames passed over belong to no position and get no row here.
            while (!items.ended && items.id() < itemId)
                items.next();
            while (!renames.ended && renames.id() < itemId)
                renames.next();
            // An item id with no catalogue row gets no index row: nothing could show it, and
            // the purge after the build would only delete it again.
            if (items.ended || items.id() != itemId)
                continue;
            m_raw = items.st.columnText(1);
            m_words.addWords(m_raw, &isItemSeparator);
            items.next();
            if (!renames.ended && renames.id() == itemId) {
                m_raw = renames.st.columnText(1);
                m_words.addWords(m_raw, &isItemSeparator);
                renames.next();
            }
            m_words.writeItemText(m_content);
            const QString &old = stored.take(itemId);
            if (m_content.isEmpty() || m_content == old)
                continue;
            if (!old.isEmpty()) {
                m_updateItem.bind(1, m_content).bind(2, itemId);
                write(m_updateItem);
            } else {
                m_insertItem.bind(1, itemId).bind(2, m_content);
                write(m_insertItem);
            }
        }
    }

    // A single index row that cannot be written (an insert that meets an existing row key)
    // is skipped. When the engine has rolled the whole transaction back, though, going on
    // would write the rest outside it: that ends the step.
    void write(Statement &st) {
        try {
            st.run();
        } catch (const DbError &) {
            st.reset();
            if (!m_db.inTransaction())
                throw;
        }
        st.reset();
    }

    SqliteConnection &m_db;
    const ProgressFn &m_report;
    QCollator m_collator;
    WordOrder m_order;
    WordSet m_words;
    Statement m_updatePosition;
    Statement m_insertPosition;
    Statement m_updateItem;
    Statement m_insertItem;
    // Kept from row to row so their storage is re-used.
    QString m_raw;
    QString m_content;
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

} // namespace

void buildSearchIndex(SqliteConnection &db, const ProgressFn &report) {
    const ConnectionSettings settings = ConnectionSettings::read(db);
    bool began = false;
    try {
        db.exec(u"PRAGMA synchronous=off;");
        db.exec(u"PRAGMA locking_mode=exclusive;");
        // Room for the full-text module's writes. The sort of the item pass keeps up to as much
        // again in memory before it spills, so this also bounds the run's peak memory.
        db.exec(u"PRAGMA cache_size=-32768;");
        db.exec(u"BEGIN;");
        began = true;
        {
            // The statements are finalized before the commit or the rollback.
            IndexMerge merge(db, report);
            merge.run();
        }
        db.exec(kPurgePositions);
        db.exec(kPurgeItems);
        db.exec(u"COMMIT;");
        began = false;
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
