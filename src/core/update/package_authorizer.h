#pragma once
// Keeps the SQL that arrives in update packages to what packages are for: reading and writing
// the catalogue and price tables and the rate table. Everything else a package could ask for
// (attaching files, pragmas, triggers, views, schema changes, extension loading, transaction
// control, writes to the user's own tables and to the settings) fails when it is prepared.

#include <thread>

struct sqlite3;

namespace vexlo {

class SqliteConnection;

// Installs an SQLite authorizer on the connection for its own lifetime and removes it when it
// is destroyed. Only statements prepared on the thread that created it are checked, so another
// thread sharing the connection is never refused; and only while it is enforced, so that the
// client's own bookkeeping statements run unchecked (see ClientStatementScope).
class PackageAuthorizer {
public:
    explicit PackageAuthorizer(SqliteConnection &db);
    ~PackageAuthorizer();
    PackageAuthorizer(const PackageAuthorizer &) = delete;
    PackageAuthorizer &operator=(const PackageAuthorizer &) = delete;

    bool isEnforced() const { return m_enforced; }
    void setEnforced(bool enforced) { m_enforced = enforced; }

    // The decision for one authorizer request (an SQLITE_* action code and its arguments):
    // SQLITE_OK or SQLITE_DENY. Pure; the callback applies it.
    static int decide(int action, const char *arg1, const char *arg2, const char *database);

private:
    static int callback(void *self, int action, const char *arg1, const char *arg2,
                        const char *database, const char *trigger);

    sqlite3 *m_db;
    std::thread::id m_owner;
    bool m_enforced = true;
};

// Switches the checks off for the client's own statements (transaction control, package
// numbers) and back on when it ends.
class ClientStatementScope {
public:
    explicit ClientStatementScope(PackageAuthorizer &authorizer)
        : m_authorizer(authorizer), m_was(authorizer.isEnforced()) {
        m_authorizer.setEnforced(false);
    }
    ~ClientStatementScope() { m_authorizer.setEnforced(m_was); }
    ClientStatementScope(const ClientStatementScope &) = delete;
    ClientStatementScope &operator=(const ClientStatementScope &) = delete;

private:
    PackageAuthorizer &m_authorizer;
    bool m_was;
};

} // namespace vexlo
