#pragma once
// The one transaction of a step that writes several statements (a recalculation step, an edit
// of a specification, the price rules' "Применить"). The step begins it, commits it when every
// write went through, and otherwise leaves it to the destructor, which rolls back whatever the
// step wrote, so that a failure in the middle never leaves half a step in the file or a
// transaction open on the shared connection.

#include <QStringView>

namespace vexlo {

class SqliteConnection;

class StepTransaction {
public:
    // Runs `beginSql` ("BEGIN", "BEGIN TRANSACTION"); throws DbError when it fails, in which
    // case nothing is owned and nothing will be rolled back.
    StepTransaction(SqliteConnection &db, QStringView beginSql);
    // Rolls back when the transaction was begun here and not committed.
    ~StepTransaction();
    StepTransaction(const StepTransaction &) = delete;
    StepTransaction &operator=(const StepTransaction &) = delete;

    // Runs "COMMIT"; a failed commit throws DbError and stays owned, so it is rolled back.
    void commit();

private:
    SqliteConnection &m_db;
    bool m_open = false;
};

} // namespace vexlo
