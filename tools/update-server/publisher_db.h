#pragma once
// The publisher database: the server's own SQLite file in the data folder. It holds the
// catalogue, the suppliers and their price lists with columns and file formats, every dated
// price file with its published lines, the current positions, the daily rates, received
// reports and the package history.
//
// Every published row carries PKG, the number of the package that last changed it, within its
// scope: scope 0 is the catalogue (tree, vendors, items, rates), scope P the price list P.
// Rows removed from a scope leave a tombstone in pub_removal with the package that removed
// them, so a package from number b to the latest one is "every row with PKG > b, and every
// tombstone with PKG > b".

#include <QString>

#include <optional>

namespace vexlo {
class SqliteConnection;
}

namespace vexlo::server {

// The file name of the publisher database inside a data folder.
QString publisherDbPath(const QString &dataDir);
// The folder of prepared compressed package files inside a data folder.
QString packageCacheDir(const QString &dataDir);

// Creates the publisher tables (without their secondary indexes, which the generator adds
// after its bulk inserts) in an empty database.
void createPublisherTables(SqliteConnection &db);
void createPublisherIndexes(SqliteConnection &db);

// Scope 0 is the catalogue.
constexpr int kCatalogScope = 0;

struct PackageInfo {
    int scope = 0;
    int number = 0;     // 0: nothing published in the scope yet
    double created = 0; // date value
    QString name;       // "Каталог" or the price list's name
};

// The newest package of a scope; number 0 when the scope has none.
PackageInfo latestPackage(SqliteConnection &db, int scope);
// Records package `number` of a scope.
void addPackage(SqliteConnection &db, int scope, int number, double created);

// Small key-value store of the data set (seed, positions asked for, current day).
QString metaValue(SqliteConnection &db, const QString &key, const QString &defaultValue = {});
void setMetaValue(SqliteConnection &db, const QString &key, const QString &value);

} // namespace vexlo::server
