/*
 * Turns positions into priced rows and writes rows into cfg_item. positionRows only reads; its
 * result can go to any of the three adding functions, which differ in where the first ORDERNO
 * comes from: the caller, the highest number stored, or 0 for a new specification. They share
 * insertRows, which opens no transaction and so must run inside theirs.
 */
#include "add_to_spec.h"

#include "db/sqlite_connection.h"
#include "db/step_transaction.h"
#include "spec_list.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

void insertRows(SqliteConnection &db, qint64 cfgId, int firstOrderNo,
                const std::vector<SpecAddRow> &rows) {
    Statement st =
        db.prepare(u"insert into cfg_item (PITEMID,COUNT,ORDERNO,CFGID,PRICE) VALUES(?,1,?,?,?)");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        st.bind(1, rows[i].pitemId)
            .bind(2, firstOrderNo + int(i))
            .bind(3, cfgId)
            .bind(4, rows[i].price)
            .run();
        st.reset();
    }
}

} // namespace

int firstOrderNoOf(SqliteConnection &db, qint64 cfgId) {
    Statement st = db.prepare(u"select Max(ORDERNO) from cfg_item where CFGID = ?");
    st.bind(1, cfgId);
    // An aggregate without GROUP BY gives one row even when nothing matches, so the result of
    // step() needs no check.
    st.step();
    return st.columnInt(0) + 1; // a NULL maximum counts as 0
}

void addToSpecification(SqliteConnection &db, qint64 cfgId, int firstOrderNo,
                        const std::vector<SpecAddRow> &rows) {
    StepTransaction transaction(db, u"BEGIN IMMEDIATE");
    insertRows(db, cfgId, firstOrderNo, rows);
    transaction.commit();
}

void appendToSpecification(SqliteConnection &db, qint64 cfgId,
                           const std::vector<SpecAddRow> &rows) {
    // The first number is read under the write lock, so two adds never share numbers.
    StepTransaction transaction(db, u"BEGIN IMMEDIATE");
    // With 4 as the highest ORDERNO, three rows get 5, 6 and 7.
    insertRows(db, cfgId, firstOrderNoOf(db, cfgId), rows);
    transaction.commit();
}

qint64 addToNewSpecification(SqliteConnection &db, const QString &name, double created,
                             const std::vector<SpecAddRow> &rows) {
    StepTransaction transaction(db, u"BEGIN IMMEDIATE");
    const qint64 id = InsertCfgList(db, name, created);
    insertRows(db, id, 0, rows);
    transaction.commit();
    return id;
}

std::vector<SpecAddRow> positionRows(SqliteConnection &db, const std::vector<qint64> &positionIds,
                                     PositionRowOrder order, int *skipped) {
    std::vector<qint64> ids = positionIds;
    if (order == PositionRowOrder::IdOrder) {
        // unique() drops only equal neighbours, so the sort must come first: 7, 3, 7 becomes 3, 7.
        // In SelectionOrder a repeated ID gives a repeated row.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    Statement st = db.prepare(u"select UNIPRICE from zx_pitem where ID = ?");
    std::vector<SpecAddRow> rows;
    int missing = 0;
    for (const qint64 id : ids) {
        st.bind(1, id);
        if (st.step())
            rows.push_back({-id, st.columnDouble(0)});
        else
            ++missing;
        // SQLite takes no new binding on a stepped statement until it is reset, whether or not a
        // row was found.
        st.reset();
    }
    if (skipped)
        *skipped = missing;
    return rows;
}

} // namespace vexlo
