#include "index_build.h"

#include "db/sqlite_connection.h"
#include "search/index_text.h"

#include <QCollator>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// The nominal number of positions of a full data set; progress reaches 100 % only there.
constexpr qint64 kNominalPositions = 1'000'000;

// Positions by item (positions without an item first), with the raw text of each and its
// stored index text. A NULL part number, code or description makes the raw text NULL.
constexpr auto kSelectPositions =
    u"select zx_pitem.ID,zx_pitem.ITEMID,"
    u"zx_pitem.PN||\" \"||zx_pitem.VENDCODE||\" \"||zx_pitem.DESCR||"
    u"(case when NME<>\"\" then \" \"||NME else \"\" end) ,"
    u"(select CONTENT from sindex_pitem where ROWID=zx_pitem.ID) "
    u"from zx_pitem left join zx_vendor on zx_vendor.ID=zx_pitem.VENDORID order by itemid";
constexpr auto kSelectItems =
    u"select zx_item.ID,zx_item.PN||\" \"||zx_item.DESCR||"
    u"(case when NME<>\"\" then \" \"||NME else \"\" end),"
    u"(select CONTENT from sindex_item where ROWID=zx_item.ID) "
    u"from zx_item left join zx_vendor on zx_vendor.ID=zx_item.VENDORID order by zx_item.ID";
constexpr auto kSelectRenames = u"select ID,PN||\" \"||DESCR from user_item order by ID";

// Position texts to write, kept until the pass ends. Positions arrive ordered by item, so
// their row keys jump about; the full-text module flushes its pending terms to a new segment
// whenever a row key is lower than the one before, so the rows are written afterwards in
// ascending key order instead: appended during the pass, sorted once when read back.
// STORED tells an update (1) from an insert (0).
constexpr auto kCreatePending = u"CREATE TEMP TABLE vexlo_sindex_pending "
                                u"(ID INTEGER, CONTENT TEXT, STORED INTEGER)";
constexpr auto kDropPending = u"DROP TABLE IF EXISTS temp.vexlo_sindex_pending";
constexpr auto kStagePosition = u"insert into temp.vexlo_sindex_pending values (?,?,?)";
constexpr auto kSelectPending =
    u"select ID, CONTENT, STORED from temp.vexlo_sindex_pending order by ID";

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

class IndexMerge {
public:
    IndexMerge(SqliteConnection &db, const ProgressFn &report)
        : m_db(db), m_report(report),
          m_collator(indexCollator()), m_positions{db.prepare(kSelectPositions)},
          m_items{db.prepare(kSelectItems)}, m_renames{db.prepare(kSelectRenames)},
          m_updatePosition(db.prepare(kUpdatePosition)),
          m_insertPosition(db.prepare(kInsertPosition)), m_updateItem(db.prepare(kUpdateItem)),
          m_insertItem(db.prepare(kInsertItem)), m_stagePosition(db.prepare(kStagePosition)) {}

    void run() {
        m_positions.next();
        m_items.next();
        m_renames.next();
        qint64 i = 0;
        while (!m_positions.ended) {
            if (m_report)
                m_report(i, kNominalPositions, false, QString());
            ++i;
            visitPosition();
            m_positions.next();
        }
        flushItem();
        m_positions.st.reset();
        m_items.st.reset();
        m_renames.st.reset();
        writeStagedPositions();
    }

private:
    void visitPosition() {
        const Statement &row = m_positions.st;
        const qint64 id = row.columnInt64(0);
        const qint64 itemId = row.columnInt64(1); // NULL reads as 0: no item
        const QString content = positionIndexText(row.columnText(2), m_collator);
        if (!content.isEmpty()) {
            const QString stored = row.columnText(3);
            if (content != stored) {
                m_stagePosition.bind(1, id).bind(2, content).bind(3, stored.isEmpty() ? 0 : 1);
                m_stagePosition.run();
                m_stagePosition.reset();
            }
        }
        if (itemId > 0)
            feedItem(itemId, content);
    }

    // Positions arrive ordered by item id, so the items and renames cursors only ever move
    // forward; whatever they pass over has no position and gets no index row here.
    void feedItem(qint64 itemId, const QString &positionContent) {
        if (m_hasItem && itemId == m_itemId) {
            m_text += QLatin1Char(' ');
            m_text += positionContent;
            return;
        }
        flushItem();
        m_hasItem = true;
        m_itemId = itemId;
        m_text = positionContent;
        m_stored.clear();
        m_itemExists = false;
        while (!m_items.ended && m_items.id() < itemId)
            m_items.next();
        while (!m_renames.ended && m_renames.id() < itemId)
            m_renames.next();
        if (!m_items.ended && m_items.id() == itemId) {
            m_itemExists = true;
            m_stored = m_items.st.columnText(2);
            m_text += QLatin1Char(' ');
            m_text += m_items.st.columnText(1);
            m_items.next();
        }
        if (!m_renames.ended && m_renames.id() == itemId) {
            m_text += QLatin1Char(' ');
            m_text += m_renames.st.columnText(1);
            m_renames.next();
        }
    }

    void flushItem() {
        if (!m_hasItem)
            return;
        m_hasItem = false;
        // An item id with no catalogue row gets no index row: nothing could show it, and the
        // purge after the build would only delete it again.
        if (!m_itemExists)
            return;
        const QString content = itemIndexText(m_text, m_collator);
        if (content.isEmpty() || content == m_stored)
            return;
        if (!m_stored.isEmpty()) {
            m_updateItem.bind(1, content).bind(2, m_itemId);
            write(m_updateItem);
        } else {
            m_insertItem.bind(1, m_itemId).bind(2, content);
            write(m_insertItem);
        }
    }

    void writeStagedPositions() {
        Statement pending = m_db.prepare(kSelectPending);
        while (pending.step()) {
            const qint64 id = pending.columnInt64(0);
            const QString content = pending.columnText(1);
            if (pending.columnInt(2) != 0) {
                m_updatePosition.bind(1, content).bind(2, id);
                write(m_updatePosition);
            } else {
                m_insertPosition.bind(1, id).bind(2, content);
                write(m_insertPosition);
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
    Cursor m_positions;
    Cursor m_items;
    Cursor m_renames;
    Statement m_updatePosition;
    Statement m_insertPosition;
    Statement m_updateItem;
    Statement m_insertItem;
    Statement m_stagePosition;

    // The item in progress: its id, the text gathered so far and its stored index text.
    bool m_hasItem = false;
    bool m_itemExists = false;
    qint64 m_itemId = 0;
    QString m_text;
    QString m_stored;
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
        // Looking up stored texts in position order touches index pages all over the file.
        db.exec(u"PRAGMA cache_size=-65536;");
        db.exec(u"BEGIN;");
        began = true;
        db.exec(kCreatePending);
        {
            // The statements are finalized before the commit or the rollback.
            IndexMerge merge(db, report);
            merge.run();
        }
        db.exec(kDropPending);
        db.exec(kPurgePositions);
        db.exec(kPurgeItems);
        db.exec(u"COMMIT;");
        began = false;
    } catch (...) {
        // Clean up without letting a second failure hide the first. The rollback also takes
        // the staging table away.
        if (began && db.inTransaction()) {
            try {
                db.exec(u"ROLLBACK;");
            } catch (const DbError &) {
            }
        }
        try {
            db.exec(kDropPending);
        } catch (const DbError &) {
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
