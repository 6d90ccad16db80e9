/*
 * Defines the schema of the publisher database and the small queries on its package history and
 * key-value store. A new database gets its tables first, then the bulk rows, then the indexes.
 * addPackage appends to pub_package, and latestPackage reads the highest number back together with
 * a display name. The functions that take a connection open no transaction of their own, so
 * grouping several calls into one is up to the caller.
 */
#include "publisher_db.h"

#include "db/sqlite_connection.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace vexlo::server {

QString publisherDbPath(const QString &dataDir) {
    return QDir(dataDir).filePath(u"publisher.db"_s);
}

QString packageCacheDir(const QString &dataDir) {
    return QDir(dataDir).filePath(u"packages"_s);
}

// The statements have no IF NOT EXISTS, so a table that is already there makes the script fail.
// pub_fileline is WITHOUT ROWID, which stores its rows by (FILEID, LINENO): the lines of one file
// lie together and are read in order without a sort.
void createPublisherTables(SqliteConnection &db) {
    db.exec(uR"(
CREATE TABLE pub_meta (KEY TEXT PRIMARY KEY, VALUE TEXT);
CREATE TABLE pub_tree (ID INTEGER PRIMARY KEY, PID INTEGER, NME TEXT, DETAILLIST TEXT,
    LEAF_SYN TEXT, ORDERID INTEGER, PKG INTEGER);
CREATE TABLE pub_vendor (ID INTEGER PRIMARY KEY, NME TEXT, PKG INTEGER);
CREATE TABLE pub_item (ID INTEGER PRIMARY KEY, TREEID INTEGER, VENDORID INTEGER, PN TEXT,
    DESCR TEXT, SEARCHSTR TEXT, LINK TEXT, BASEUSD REAL, KIND INTEGER, PKG INTEGER);
CREATE TABLE pub_supplier (ID INTEGER PRIMARY KEY, NME TEXT, CITYMASK INTEGER);
CREATE TABLE pub_pricelist (ID INTEGER PRIMARY KEY, SUPPLIERID INTEGER, INCATALOG INTEGER,
    NME TEXT, PRICETYPE INTEGER, PKG INTEGER);
CREATE TABLE pub_pricecol (ID INTEGER PRIMARY KEY, PRICEID INTEGER, DEFLT INTEGER, NME TEXT,
    PKG INTEGER);
CREATE TABLE pub_format (ID INTEGER PRIMARY KEY, PRICEID INTEGER, NME TEXT, HEADER TEXT,
    COLCOUNT INTEGER, FIELDWIDTH TEXT, CONVCURSE REAL, PKG INTEGER);
CREATE TABLE pub_pricefile (ID INTEGER PRIMARY KEY, FORMATID INTEGER, PRICEID INTEGER,
    PRICEDTE REAL, DESCR TEXT, CURRENT INTEGER, PKG INTEGER);
CREATE TABLE pub_position (ID INTEGER PRIMARY KEY, PRICEID INTEGER, FILEID INTEGER,
    ITEMID INTEGER, ITVERID INTEGER, PN TEXT, DESCR TEXT, ORPRICE REAL, PRICETYPE INTEGER,
    STOCK INTEGER, STATUSID INTEGER, VENDCODE TEXT, LINK TEXT, VENDORID INTEGER, LINEKEY INTEGER,
    SECTION INTEGER,
    PKG INTEGER);
CREATE TABLE pub_fileline (FILEID INTEGER, LINENO INTEGER, PITEMID INTEGER, CELLS TEXT,
    PRIMARY KEY (FILEID, LINENO)) WITHOUT ROWID;
CREATE TABLE pub_rate (DTE INTEGER PRIMARY KEY, USD REAL, EUR REAL, PKG INTEGER);
CREATE TABLE pub_removal (SCOPE INTEGER, PKG INTEGER, TBL TEXT, ROWID_ INTEGER);
CREATE TABLE pub_package (SCOPE INTEGER, NO INTEGER, CREATED REAL, PRIMARY KEY (SCOPE, NO));
CREATE TABLE pub_report (ID INTEGER PRIMARY KEY, RECEIVED REAL, PEER TEXT, USERID INTEGER,
    EMAIL TEXT, REPORT TEXT);
)"_s);
}

// Can be repeated, since existing indexes are left alone. Filling the tables first saves updating
// the indexes for every inserted row. The (PRICEID, PKG) index lets a search for one price list's
// rows above a package number run as a single index range.
void createPublisherIndexes(SqliteConnection &db) {
    db.exec(uR"(
CREATE INDEX IF NOT EXISTS pub_position_price ON pub_position (PRICEID, PKG);
CREATE INDEX IF NOT EXISTS pub_item_pkg ON pub_item (PKG);
CREATE INDEX IF NOT EXISTS pub_position_line ON pub_position (LINEKEY);
CREATE INDEX IF NOT EXISTS pub_removal_scope ON pub_removal (SCOPE, PKG);
CREATE INDEX IF NOT EXISTS pub_pricefile_price ON pub_pricefile (PRICEID, CURRENT);
)"_s);
}

PackageInfo latestPackage(SqliteConnection &db, int scope) {
    PackageInfo info;
    info.scope = scope;
    // The primary key (SCOPE, NO) already gives this order, so only the scope's last entry is
    // read. Without a row, number and created stay 0.
    auto st = db.prepare(
        u"SELECT NO, CREATED FROM pub_package WHERE SCOPE = ? ORDER BY NO DESC LIMIT 1"_s);
    st.bind(1, scope);
    if (st.step()) {
        info.number = st.columnInt(0);
        info.created = st.columnDouble(1);
    }
    if (scope == kCatalogScope) {
        info.name = u"Каталог"_s;
    } else {
        // A scope other than the catalogue is a price list's ID; an unknown ID leaves the name
        // empty.
        auto name = db.prepare(u"SELECT NME FROM pub_pricelist WHERE ID = ?"_s);
        name.bind(1, scope);
        if (name.step())
            info.name = name.columnText(0);
    }
    return info;
}

void addPackage(SqliteConnection &db, int scope, int number, double created) {
    // With a plain INSERT the primary key refuses a number the scope already has, so recorded
    // history is not overwritten.
    auto st = db.prepare(u"INSERT INTO pub_package (SCOPE, NO, CREATED) VALUES (?, ?, ?)"_s);
    st.bind(1, scope).bind(2, number).bind(3, created);
    st.run();
}

QString metaValue(SqliteConnection &db, const QString &key, const QString &defaultValue) {
    auto st = db.prepare(u"SELECT VALUE FROM pub_meta WHERE KEY = ?"_s);
    st.bind(1, QStringView(key));
    // The default stands in only for a missing key; a stored empty value does not bring it up.
    return st.step() ? st.columnText(0) : defaultValue;
}

void setMetaValue(SqliteConnection &db, const QString &key, const QString &value) {
    // KEY is the primary key, so REPLACE drops the old row and a key has one value at a time.
    auto st = db.prepare(u"REPLACE INTO pub_meta (KEY, VALUE) VALUES (?, ?)"_s);
    st.bind(1, QStringView(key)).bind(2, QStringView(value));
    st.run();
}

} // namespace vexlo::server
