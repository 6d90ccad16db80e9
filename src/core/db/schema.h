#pragma once
// Every table and index a database file holds or may gain, and nothing else creates one.
// Table and column names are shared with the update server, whose packages address them by
// name, so they never change. A file gains its objects in three groups:
// - the tables and indexes of schemaStatements(), when the file is created;
// - the two full-text tables of fullTextStatements(), once the new file has been opened;
// - the index build's own bookkeeping tables of indexBuildStatements(), at the file's first
//   index build (a file from before them gets them then).
// Opening a file adds whatever of the first two groups it lacks (a creation cut short), and
// makes an older file's full-text tables anew (schema_upgrade.h): they hold derived data only.
// No column of a table is ever changed.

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
// The index build's record of what each index row was made from (search/index_build.h):
// sindex_source_pitem, sindex_source_item and sindex_source_stamp, each "create table if not
// exists". They are the client's own: update packages may not write them.
std::span<const char *const> indexBuildStatements();
// Their names, in that order.
QStringList indexBuildTables();

// Runs every statement of schemaStatements() on its own, outside any transaction.
void createSchema(SqliteConnection &db);
void createFullTextTables(SqliteConnection &db);
// Creates those of the index build's tables the file lacks, inside the caller's transaction
// when one is open.
void createIndexBuildTables(SqliteConnection &db);

// Creation that a kill or a full disk cannot leave half done: every table and index of
// schemaStatements() in one transaction.
void createSchemaInOneTransaction(SqliteConnection &db);
// The tables and indexes of schemaStatements() and fullTextStatements() the file lacks, by
// name, in schema order. The index build's tables are not among them: a file is complete
// without them.
QStringList missingSchemaObjects(SqliteConnection &db);
// Creates the missing ones (a file whose creation was cut short, or a new file's full-text
// tables) in one transaction; throws DbError when they cannot be created.
void createMissingSchemaObjects(SqliteConnection &db);

// Confirms that the FTS3 module and its unicode61 tokenizer are available on the connection
// (throws DbError otherwise).
void confirmFullTextModule(SqliteConnection &db);

// The ordinary and full-text tables of the file, in schema order, the index build's tables
// after the full-text ones (tables the file holds beyond these follow by name); the full-text
// module's own shadow tables are left out.
QStringList listTables(SqliteConnection &db);
// Index names, without SQLite's automatic ones.
QStringList listIndexes(SqliteConnection &db);
std::vector<std::pair<QString, qint64>> tableRowCounts(SqliteConnection &db);

} // namespace vexlo
