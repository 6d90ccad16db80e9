#include "schema.h"

#include "sqlite_connection.h"

#include <QSet>

#include <array>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

constexpr std::array kSchema = {
    "CREATE TABLE `cfg_item` ( `ID` INTEGER PRIMARY KEY, `PITEMID` int(10), `PRICE` "
    "decimal(12,2), `COUNT` decimal(12,2), `COMMENT` varchar(200), `ORDERNO` smallint(5), "
    "`CFGID` int(10));",
    "CREATE TABLE `cfg_list` ( `ID`  INTEGER PRIMARY KEY, `CFGNAME` varchar(300), "
    "`CREATIONDATE` float);",
    "CREATE TABLE `user_price_info` ( `PRICEID` int(10), `MINPRICE` decimal(8,2), `ADDCOST` "
    "decimal(5,2), `USERCONV` decimal(8,2), `CONVCURSE` decimal(8,2), `NOTVISIBLE` tinyint(3), "
    "`NOTLOAD` tinyint(3), `ITVERID` int(10), PRIMARY KEY (`PRICEID`));",
    "CREATE TABLE `user_item` ( `ID`  INTEGER PRIMARY KEY, `PN` varchar(70), `DESCR` "
    "varchar(870));",
    "CREATE TABLE `zx_params` ( `ID`  INTEGER PRIMARY KEY, `PVAL` varchar(100));",
    "CREATE TABLE `zx_report` ( `ID`  INTEGER PRIMARY KEY, `USERID` int(10), `EMAIL` "
    "varchar(100), `REPORT` varchar(200));",
    "CREATE TABLE `mn_curse` ( `DTE` int(10), `USD` decimal(8,4), `EUR` decimal(8,4), PRIMARY "
    "KEY (`DTE`));",
    "CREATE TABLE `zx_fp` ( `ID`  INTEGER PRIMARY KEY, `FPLISTID` int(10), `PITEMID` int(11),  "
    "`CELL1` varchar(800), `CELL2` varchar(800), `CELL3` varchar(800), `CELL4` varchar(800), "
    "`CELL5` varchar(800), `CELL6` varchar(800), `CELL7` varchar(800), `CELL8` varchar(800), "
    "`CELL9` varchar(800), `CELL10` varchar(800), `CELL11` varchar(800), `CELL12` "
    "varchar(800), `CELL13` varchar(800), `CELL14` varchar(800), `CELL15` varchar(800), "
    "`CELL16` varchar(800), `CELL17` varchar(800), `CELL18` varchar(800), `CELL19` "
    "varchar(800), `CELL20` varchar(800), `CELL21` varchar(800), `CELL22` varchar(800), "
    "`CELL23` varchar(800), `CELL24` varchar(800), `CELL25` varchar(800));",
    "CREATE INDEX Index_FPPITEMID ON zx_fp (PITEMID);",
    "CREATE INDEX Index_FPLISTID ON zx_fp (FPLISTID);",
    "CREATE TABLE `zx_list` ( `ID`  INTEGER PRIMARY KEY, `PVID` int(10), `PRICEDTE` float, "
    "`DESCR` varchar(100));",
    "CREATE INDEX Index_PVID ON zx_list (PVID);",
    "CREATE TABLE `zx_pitem` ( `ID`  INTEGER PRIMARY KEY, `ITEMID` int(10), `ZXLISTID` "
    "int(10), `ITVERID` int(10), `PN` varchar(70), `DESCR` varchar(870), `ORPRICE` "
    "decimal(12,2), `PRICETYPE` tinyint(3), `UNIPRICE` decimal(12,2), `STOCK` int(11), "
    "`STATUSID` int(11), `VENDCODE` varchar(300), `LINK` varchar(300), `VENDORID` int(10));",
    "CREATE INDEX Index_ITEMID ON zx_pitem (ITEMID);",
    "CREATE INDEX Index_ZXLISTID ON zx_pitem (ZXLISTID);",
    "CREATE INDEX Index_ITVERID ON zx_pitem (ITVERID);",
    "CREATE TABLE `zx_prices` ( `ID`  INTEGER PRIMARY KEY, `SUPPLIERID` int(10), `INCATALOG` "
    "int(10), `NME` varchar(50));",
    "CREATE INDEX Index_SUPPLIERID ON zx_prices (SUPPLIERID);",
    "CREATE TABLE `zx_pv` ( `ID`  INTEGER PRIMARY KEY, `PRICEID` int(10), `NME` varchar(20), "
    "`HEADER` varchar(500), `COLCOUNT` tinyint(3), `FIELDWIDTH` varchar(200), `CONVCURSE` "
    "decimal(8,2));",
    "CREATE INDEX Index_PRICEID ON zx_pv (PRICEID);",
    "CREATE TABLE `zx_supplier` ( `ID`  INTEGER PRIMARY KEY, `NME` varchar(20));",
    "CREATE TABLE `zx_itver` ( `ID`  INTEGER PRIMARY KEY, `PRICEID` integer, `DEFLT` integer, "
    "`NME` varchar(45));",
    "CREATE INDEX Index_itver_PRICEID ON zx_itver (PRICEID);",
    "CREATE TABLE `zx_item` ( `ID`  INTEGER PRIMARY KEY, `TREEID` int(10), `VENDORID` "
    "int(10), `PN` varchar(70), `DESCR` varchar(870), `UNIPRICE` decimal(12,2), `SEARCHSTR` "
    "varchar(300), `LINK` varchar(300), `STOCK` tinyint(3));",
    "CREATE INDEX Index_TREEID ON zx_item (TREEID);",
    "CREATE TABLE `zx_tree` ( `ID`  INTEGER PRIMARY KEY, `PID` int(10), `NME` varchar(60), "
    "`DETAILLIST` varchar(60), `LEAF_SYN` varchar(60), `ORDERID` smallint(5));",
    "CREATE INDEX Index_PID ON zx_tree (PID);",
    "CREATE TABLE `zx_vendor` ( `ID`  INTEGER PRIMARY KEY, `NME` varchar(200));",
};

// The unicode61 tokenizer folds letter case in every script (the default one folds only ASCII
// letters), so a word finds its texts whatever case either is written in.
constexpr std::array kFullText = {
    "CREATE VIRTUAL TABLE sindex_pitem USING FTS3(tokenize=unicode61)",
    "CREATE VIRTUAL TABLE sindex_item USING FTS3(tokenize=unicode61)",
};

// The index build's record of its sources. For each index row: SOURCE a hash of the raw texts
// it was derived from, CONTENT a hash of the text they gave; sindex_source_stamp keeps, per
// full-text table and for the item text rules, a stamp of the state the last build left.
constexpr std::array kIndexBuild = {
    "create table if not exists sindex_source_pitem (ID INTEGER PRIMARY KEY, SOURCE INTEGER NOT "
    "NULL, CONTENT INTEGER NOT NULL);",
    "create table if not exists sindex_source_item (ID INTEGER PRIMARY KEY, SOURCE INTEGER NOT "
    "NULL, CONTENT INTEGER NOT NULL);",
    "create table if not exists sindex_source_stamp (ID INTEGER PRIMARY KEY, STAMP INTEGER NOT "
    "NULL);",
};

// Table names in the order the schema creates them.
const QStringList &schemaTableOrder() {
    static const QStringList order =
        QStringList{
            u"cfg_item"_s,  u"cfg_list"_s,  u"user_price_info"_s, u"user_item"_s,   u"zx_params"_s,
            u"zx_report"_s, u"mn_curse"_s,  u"zx_fp"_s,           u"zx_list"_s,     u"zx_pitem"_s,
            u"zx_prices"_s, u"zx_pv"_s,     u"zx_supplier"_s,     u"zx_itver"_s,    u"zx_item"_s,
            u"zx_tree"_s,   u"zx_vendor"_s, u"sindex_pitem"_s,    u"sindex_item"_s,
        } +
        indexBuildTables();
    return order;
}

} // namespace

std::span<const char *const> schemaStatements() {
    return kSchema;
}

std::span<const char *const> fullTextStatements() {
    return kFullText;
}

std::span<const char *const> indexBuildStatements() {
    return kIndexBuild;
}

QStringList indexBuildTables() {
    return {u"sindex_source_pitem"_s, u"sindex_source_item"_s, u"sindex_source_stamp"_s};
}

void createSchema(SqliteConnection &db) {
    for (const char *sql : kSchema)
        db.exec(QString::fromUtf8(sql));
}

void createFullTextTables(SqliteConnection &db) {
    for (const char *sql : kFullText)
        db.exec(QString::fromUtf8(sql));
}

void createIndexBuildTables(SqliteConnection &db) {
    for (const char *sql : kIndexBuild)
        db.exec(QString::fromUtf8(sql));
}

void confirmFullTextModule(SqliteConnection &db) {
    // A real FTS3 table, with the tokenizer the index tables use, in the connection's
    // temporary schema: it works on a read-only file too and leaves nothing behind.
    db.exec(u"CREATE VIRTUAL TABLE temp.vexlo_fts3_probe USING FTS3(tokenize=unicode61); "
            "DROP TABLE temp.vexlo_fts3_probe;");
}

QStringList listTables(SqliteConnection &db) {
    Statement st =
        db.prepare(u"select name, sql from sqlite_master where type = 'table' order by name");
    QStringList names;
    QStringList virtualTables;
    while (st.step()) {
        const QString name = st.columnText(0);
        names.append(name);
        if (st.columnText(1).startsWith(u"CREATE VIRTUAL TABLE", Qt::CaseInsensitive))
            virtualTables.append(name);
    }
    // Leave out the shadow tables the full-text module keeps for each of its tables.
    QStringList tables;
    for (const QString &name : names) {
        bool shadow = false;
        for (const QString &vt : virtualTables) {
            if (name.size() > vt.size() + 1 && name.startsWith(vt + u'_')) {
                shadow = true;
                break;
            }
        }
        if (!shadow && !name.startsWith(u"sqlite_"))
            tables.append(name);
    }
    const QStringList &order = schemaTableOrder();
    std::stable_sort(tables.begin(), tables.end(), [&order](const QString &a, const QString &b) {
        const qsizetype ia = order.indexOf(a), ib = order.indexOf(b);
        return (ia < 0 ? order.size() : ia) < (ib < 0 ? order.size() : ib);
    });
    return tables;
}

QStringList listIndexes(SqliteConnection &db) {
    Statement st = db.prepare(u"select name from sqlite_master where type = 'index' and name "
                              "not like 'sqlite\\_%' escape '\\' order by name");
    QStringList names;
    while (st.step())
        names.append(st.columnText(0));
    return names;
}

std::vector<std::pair<QString, qint64>> tableRowCounts(SqliteConnection &db) {
    std::vector<std::pair<QString, qint64>> counts;
    for (const QString &table : listTables(db)) {
        // Names come from sqlite_master itself; quoted as identifiers all the same.
        QString quoted = table;
        quoted.replace(u'"', u"\"\""_s);
        Statement st = db.prepare(u"select count(*) from \""_s + quoted + u'"');
        st.step();
        counts.emplace_back(table, st.columnInt64(0));
    }
    return counts;
}

} // namespace vexlo

namespace vexlo {

namespace {

// The kind and name a schema statement creates: "CREATE TABLE `name` ...",
// "CREATE INDEX name ON ..." or "CREATE VIRTUAL TABLE name USING ...".
std::pair<QString, QString> createdObject(const char *statement) {
    const QStringList words =
        QString::fromUtf8(statement).split(u' ', Qt::SkipEmptyParts).mid(0, 4);
    const bool isVirtual = words.value(1).compare(u"VIRTUAL", Qt::CaseInsensitive) == 0;
    const QString kind = isVirtual ? u"table"_s : words.value(1).toLower();
    QString name = words.value(isVirtual ? 3 : 2);
    name.remove(u'`');
    return {kind, name};
}

// Runs `work` in one write transaction, taken at once: committed when it ends normally,
// rolled back (the first error kept) when it throws.
template <typename Work> void inOneTransaction(SqliteConnection &db, Work &&work) {
    db.exec(u"begin immediate");
    try {
        work();
        db.exec(u"commit");
    } catch (...) {
        if (db.inTransaction()) {
            try {
                db.exec(u"rollback");
            } catch (const DbError &) {
                // The first error says more.
            }
        }
        throw;
    }
}

} // namespace

QStringList missingSchemaObjects(SqliteConnection &db) {
    QSet<QString> present;
    Statement st = db.prepare(u"select type, name from sqlite_master");
    while (st.step())
        present.insert(st.columnText(0) + u' ' + st.columnText(1).toLower());
    QStringList missing;
    for (auto statements : {schemaStatements(), fullTextStatements()}) {
        for (const char *sql : statements) {
            const auto [kind, name] = createdObject(sql);
            if (!present.contains(kind + u' ' + name.toLower()))
                missing.append(name);
        }
    }
    return missing;
}

void createMissingSchemaObjects(SqliteConnection &db) {
    if (missingSchemaObjects(db).isEmpty())
        return;
    inOneTransaction(db, [&db] {
        // Read again under the write lock: another program may have completed the file.
        QSet<QString> missing;
        for (const QString &name : missingSchemaObjects(db))
            missing.insert(name);
        for (auto statements : {schemaStatements(), fullTextStatements()}) {
            for (const char *sql : statements) {
                if (missing.contains(createdObject(sql).second))
                    db.exec(QString::fromUtf8(sql));
            }
        }
    });
}

void createSchemaInOneTransaction(SqliteConnection &db) {
    inOneTransaction(db, [&db] { createSchema(db); });
}

} // namespace vexlo
