/*
 * Stores a user's correction of an item and queues error reports for upload. The subject functions
 * read what a dialog shows, the item-list functions turn the answers into an ordered list of
 * fields, and queueReport writes that list as one zx_report row. Where a report goes together with
 * another write, both happen inside a Savepoint, which undoes them unless commit is reached.
 */
#include "item_reports.h"

#include "db/parameters.h"
#include "db/settings_store.h"
#include "db/sqlite_connection.h"
#include "text/comma_list.h"

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// A savepoint rather than BEGIN: a correction or a submitted report is atomic whether or not
// the connection is already inside a transaction. Rolled back and released unless committed.
class Savepoint {
public:
    explicit Savepoint(SqliteConnection &db) : m_db(db) { m_db.exec(u"SAVEPOINT item_report"); }
    ~Savepoint() {
        if (m_done)
            return;
        try {
            // ROLLBACK TO undoes the writes but leaves the savepoint open. RELEASE then removes
            // it, which also ends the transaction if the savepoint had started one.
            m_db.exec(u"ROLLBACK TO item_report; RELEASE item_report");
        } catch (const DbError &) {
            // The error that unwinds us is the one the caller sees.
        }
    }
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
    void commit() {
        m_db.exec(u"RELEASE item_report");
        // Set only after RELEASE has gone through: if that throws, the destructor still rolls
        // back.
        m_done = true;
    }

private:
    SqliteConnection &m_db;
    bool m_done = false;
};

} // namespace

QueuedReport queueReport(SqliteConnection &db, int userId, const QString &email,
                         const QStringList &items) {
    // The list is built once, so the returned row carries the same text that is bound to the
    // insert; RecId stays 0 until the row exists.
    QueuedReport row{0, userId, email, writeCommaList(items)};
    Statement st = db.prepare(u"insert into zx_report (USERID,EMAIL,REPORT) Values(?,?,?)");
    st.bind(1, userId).bind(2, email).bind(3, row.Report);
    st.run();
    // The id is that of the connection's latest insert, so it must be read before anything else is
    // inserted.
    row.RecId = db.lastInsertRowId();
    return row;
}

QStringList correctionReportItems(qint64 itemId, const QString &pn, const QString &descr) {
    return {QString::number(itemId), pn, descr};
}

ItemCorrection storeItemCorrection(SqliteConnection &db, qint64 itemId, const QString &shownPn,
                                   const QString &shownDescr, const QString &pn,
                                   const QString &descr, int userId) {
    ItemCorrection result;
    result.PN = pn.trimmed();
    result.Descr = descr.trimmed();
    // Shown "AB-1 " and entered " AB-1" both trim to "AB-1" and count as equal, while a change of
    // letter case does not. The result then has the trimmed texts, stored false and an empty
    // report.
    if (result.PN == shownPn.trimmed() && result.Descr == shownDescr.trimmed())
        return result;

    // Declared before the statements, so that on an exception they are destroyed first and the
    // rollback comes last.
    Savepoint transaction(db);
    // Deleting first covers both cases: an earlier correction is replaced, and without one the
    // delete removes nothing.
    Statement remove = db.prepare(u"delete from user_item where ID=?");
    remove.bind(1, itemId);
    remove.run();
    Statement insert = db.prepare(u"insert into user_item (ID,PN,DESCR) Values(?,?,?)");
    insert.bind(1, itemId).bind(2, result.PN).bind(3, result.Descr);
    insert.run();
    result.report =
        queueReport(db, userId, u"#NR"_s, correctionReportItems(itemId, result.PN, result.Descr));
    transaction.commit();
    result.stored = true;
    return result;
}

std::optional<ItemReportSubject> itemReportSubject(SqliteConnection &db, qint64 itemId) {
    // The left join keeps an item whose vendor has no row; nothing is returned only when the item
    // itself is missing.
    Statement st = db.prepare(
        u"select zx_item.PN,zx_item.DESCR,zx_vendor.NME,zx_item.TREEID from zx_item left join "
        "zx_vendor on zx_vendor.ID=zx_item.VENDORID where zx_item.ID=?");
    st.bind(1, itemId);
    if (!st.step())
        return std::nullopt;
    return ItemReportSubject{st.columnText(0), st.columnText(1), st.columnText(2), st.columnInt(3)};
}

std::optional<PositionReportSubject> positionReportSubject(SqliteConnection &db,
                                                           qint64 positionId) {
    Statement st = db.prepare(
        u"select zx_pitem.PN,zx_pitem.VENDCODE,zx_pitem.DESCR,zx_list.DESCR from zx_pitem left "
        "join zx_list on zx_list.ID=zx_pitem.ZXLISTID where zx_pitem.ID=?");
    st.bind(1, positionId);
    if (!st.step())
        return std::nullopt;
    return PositionReportSubject{st.columnText(0), st.columnText(1), st.columnText(2),
                                 st.columnText(3)};
}

QStringList itemErrorReportItems(const ItemErrorReport &report) {
    QStringList items{u"#ITEMERRREP#"_s, QString::number(report.ItemId),
                      QString::number(report.ErrorType)};
    // Category reports have seven fields, all others five. Type 1 for item 57 with value "AB-2"
    // and comment "typo" gives #ITEMERRREP#, 57, 1, AB-2, typo; the comment comes last in both
    // forms.
    if (report.ErrorType == ItemErrorReport::Category) {
        items << (report.NewLeaf ? u"NewLeaf"_s : u"ExistLeaf"_s) << report.NewLeafName
              << QString::number(report.LeafId);
    } else {
        items << report.ProposedValue;
    }
    items << report.Comment;
    return items;
}

QStringList positionErrorReportItems(const PositionErrorReport &report) {
    return {u"#PITEMERRREP#"_s, QString::number(report.PositionId),
            QString::number(report.ErrorType), report.Comment};
}

QueuedReport submitErrorReport(SqliteConnection &db, SettingsStore &settings, const QString &email,
                               const QStringList &items) {
    Savepoint transaction(db);
    const QueuedReport row =
        queueReport(db, settings.GetIntParamByID(Param::AccountId), email, items);
    // An empty address is queued as it is but leaves the kept one alone. The savepoint covers this
    // write only when settings works on the same connection as db.
    if (!email.isEmpty())
        settings.SetStrParamByID(Param::ReportEmail, email);
    transaction.commit();
    return row;
}

} // namespace vexlo
