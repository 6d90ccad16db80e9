#include "step_transaction.h"

#include "sqlite_connection.h"

using namespace Qt::StringLiterals;

namespace vexlo {

StepTransaction::StepTransaction(SqliteConnection &db, QStringView beginSql) : m_db(db) {
    m_db.exec(beginSql);
    m_open = true;
}

StepTransaction::~StepTransaction() {
    if (!m_open || !m_db.inTransaction())
        return;
    try {
        m_db.exec(u"ROLLBACK");
    } catch (const DbError &) {
        // Runs while an error unwinds the step; that error is the one the caller sees.
    }
}

void StepTransaction::commit() {
    m_db.exec(u"COMMIT");
    m_open = false;
}

} // namespace vexlo
