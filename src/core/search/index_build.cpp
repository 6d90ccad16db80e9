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
          m_insertItem(db.prepare(kInsertItem)) {}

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
                if (!stored.isEmpty()) {
                    m_updatePosition.bind(1, content).bind(2, id);
                    write(m_updatePosition);
                } else {
                    m_insertPosition.bind(1, id).bind(2, content);
                    write(m_insertPosition);
                }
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

    // The item in progress: its id, the text gathered so far and its stored index text.
    bool m_hasItem = false;
    bool m_itemExists = false;
    qint64 m_itemId = 0;
    QString m_text;
    QString m_stored;
};

int synchronousSetting(SqliteConnection &db) {
    Statement st = db.prepare(u"PRAGMA synchronous");
    return st.step() ? st.columnInt(0) : 2;
}

// Leaves exclusive locking mode; the engine gives the lock up at the next read.
void releaseExclusiveLock(SqliteConnection &db) {
    db.exec(u"PRAGMA locking_mode=normal;");
    db.exec(u"SELECT 0 FROM sqlite_master;");
}

void restoreSynchronous(SqliteConnection &db, int setting) {
    db.exec(u"PRAGMA synchronous="_s + QString::number(setting) + u';');
}

} // namespace

void buildSearchIndex(SqliteConnection &db, const ProgressFn &report) {
    const int synchronous = synchronousSetting(db);
    bool began = false;
    try {
        db.exec(u"PRAGMA synchronous=off;");
        db.exec(u"PRAGMA locking_mode=exclusive;");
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
            restoreSynchronous(db, synchronous);
        } catch (const DbError &) {
        }
        throw;
    }
    releaseExclusiveLock(db);
    restoreSynchronous(db, synchronous);
}

} // namespace vexlo
