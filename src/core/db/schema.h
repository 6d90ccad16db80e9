#pragma once
// The local database schema. Table and column names are shared with the update server, whose
// packages address them by name, so they never change; a file is given this schema once, when
// it is created, and it is never altered afterwards. The two full-text tables are the one
// exception: they hold derived data only, and an older file's are replaced when it is opened
// (search/index_schema.h).

#include <QString>
#include <QStringList>

#include <span>
#include <utility>
#include <vector>

namespace vexlo {

class SqliteConnection;

// The tables and indexes of a new file, in the order they are created.
std::span<const char *const> schemaStatements();
// The two full-text tables, created after the file has been opened: sindex_pitem, then
// sindex_item.
std::span<const char *const> fullTextStatements();

// Runs every statement of schemaStatements() on its own, outside any transaction.
void createSchema(SqliteConnection &db);
void createFullTextTables(SqliteConnection &db);

// Creation that a kill or a full disk cannot leave half done: every table and index of
// schemaStatements() in one transaction.
void createSchemaInOneTransaction(SqliteConnection &db);
// The tables and indexes of schemaStatements() and fullTextStatements() the file lacks, by
// name, in schema order.
QStringList missingSchemaObjects(SqliteConnection &db);
// Creates the missing ones (a file whose creation was cut short, or a new file's full-text
// tables) in one transaction; throws DbError when they cannot be created.
void createMissingSchemaObjects(SqliteConnection &db);

// Confirms that the FTS3 module and its unicode61 tokenizer are available on the connection
// (throws DbError otherwise).
void confirmFullTextModule(SqliteConnection &db);

// The ordinary and full-text tables of the file, in schema order (tables the file holds
// beyond the schema follow by name); the full-text module's own shadow tables are left out.
QStringList listTables(SqliteConnection &db);
// Index names, without SQLite's automatic ones.
QStringList listIndexes(SqliteConnection &db);
std::vector<std::pair<QString, qint64>> tableRowCounts(SqliteConnection &db);

} // namespace vexlo
