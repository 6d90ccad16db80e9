#include "package_authorizer.h"

#include "db/sqlite_connection.h"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <strings.h>

namespace vexlo {

namespace {

// The tables a package may read and write: the catalogue, the price lists and the rates.
constexpr std::array kPackageTables = {
    "zx_supplier", "zx_prices", "zx_itver", "zx_pv", "zx_list",  "zx_pitem",
    "zx_vendor",   "zx_tree",   "zx_item",  "zx_fp", "mn_curse",
};

bool isPackageTable(const char *table) {
    if (!table)
        return false;
    for (const char *name : kPackageTables) {
        if (strcasecmp(table, name) == 0)
            return true;
    }
    return false;
}

bool isMainDatabase(const char *database) {
    return !database || strcasecmp(database, "main") == 0;
}

} // namespace

PackageAuthorizer::PackageAuthorizer(SqliteConnection &db)
    : m_db(db.handle()), m_owner(std::this_thread::get_id()) {
    if (!m_db)
        throw DbError(SQLITE_MISUSE, QStringLiteral("database connection is not open"));
    sqlite3_set_authorizer(m_db, &PackageAuthorizer::callback, this);
}

PackageAuthorizer::~PackageAuthorizer() {
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
}

int PackageAuthorizer::callback(void *self, int action, const char *arg1, const char *arg2,
                                const char *database, const char * /*trigger*/) {
    const auto *authorizer = static_cast<const PackageAuthorizer *>(self);
    if (!authorizer->m_enforced || std::this_thread::get_id() != authorizer->m_owner)
        return SQLITE_OK;
    return decide(action, arg1, arg2, database);
}

int PackageAuthorizer::decide(int action, const char *arg1, const char *arg2,
                              const char *database) {
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
    case SQLITE_INSERT: // "replace into" and upserts arrive here too
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return isPackageTable(arg1) && isMainDatabase(database) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        // load_extension would run native code from a file; the two-argument
        // fts3_tokenizer hands the full-text module a raw pointer.
        if (arg2 &&
            (strcasecmp(arg2, "load_extension") == 0 || strcasecmp(arg2, "fts3_tokenizer") == 0))
            return SQLITE_DENY;
        return SQLITE_OK;
    default:
        // ATTACH, DETACH, PRAGMA, CREATE/DROP of tables, indexes, triggers, views and virtual
        // tables, ALTER, REINDEX, ANALYZE, BEGIN/COMMIT/ROLLBACK and savepoints.
        return SQLITE_DENY;
    }
}

} // namespace vexlo
