/*
 * Leaves the whole rebuild to SQLite's VACUUM on the caller's connection.
 */
#include "maintenance.h"

#include "sqlite_connection.h"

namespace vexlo {

void optimizeDatabase(SqliteConnection &db) {
    db.exec(u"VACUUM");
}

} // namespace vexlo
