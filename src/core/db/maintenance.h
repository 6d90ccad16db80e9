#pragma once
// Upkeep of the database file that the user starts by hand.

namespace vexlo {

class SqliteConnection;

// Rebuilds the file without its free pages ("Оптимизация БД"): the file shrinks to what its
// data needs, every row stays. Throws DbError when it cannot run (another connection reads
// or writes the file, a transaction is open on this one, the disk is full).
void optimizeDatabase(SqliteConnection &db);

} // namespace vexlo
