/*
 * Compares the stored definition of each full-text table with the current statement and, where
 * they differ, drops and recreates the table in one write transaction that also empties the index
 * build's tables. The catalogue is read to its end before anything changes. A database error at
 * any step ends as a log line and the Kept result.
 */
#include "schema_upgrade.h"

#include "schema.h"
#include "sqlite_connection.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

Q_LOGGING_CATEGORY(lcIndexSchema, "vexlo.search", QtWarningMsg)

// Definitions compared as SQLite keeps them, without regard to letter case or blanks.
QString normalized(const QString &sql) {
    QString out;
    out.reserve(sql.size());
    for (const QChar c : sql) {
        // Blanks are dropped rather than collapsed, so "FTS3(tokenize = unicode61)" equals
        // "fts3(tokenize=unicode61)".
        if (!c.isSpace())
            out.append(c.toLower());
    }
    return out;
}

} // namespace

IndexTablesState upgradeSearchIndexTables(SqliteConnection &db) {
    // sindex_pitem first, then sindex_item, as the schema lists them.
    const QStringList tables = {u"sindex_pitem"_s, u"sindex_item"_s};
    // Shares its order with the names above: index 1 is sindex_item in both.
    const auto statements = fullTextStatements();
    try {
        QStringList stale;
        QStringList staleStatements;
        const QStringList buildMarks = indexBuildTables();
        QStringList marks;
        {
            // Has its own scope because SQLite refuses DROP TABLE while a select on the connection
            // is still running.
            Statement st = db.prepare(u"select name, sql from sqlite_master where type = 'table'");
            while (st.step()) {
                const QString name = st.columnText(0);
                const qsizetype i = tables.indexOf(name);
                if (i >= 0) {
                    const QString current = QString::fromUtf8(statements[std::size_t(i)]);
                    if (normalized(st.columnText(1)) != normalized(current)) {
                        stale.append(name);
                        staleStatements.append(current);
                    }
                } else if (buildMarks.contains(name)) {
                    marks.append(name);
                }
            }
        }
        if (stale.isEmpty())
            return IndexTablesState::Current;
        if (sqlite3_db_readonly(db.handle(), "main") == 1) {
            qCInfo(lcIndexSchema) << "read-only file: older full-text tables kept";
            return IndexTablesState::Kept;
        }
        // IMMEDIATE takes the write lock before the first drop, so a file locked elsewhere fails
        // here with nothing changed.
        db.exec(u"BEGIN IMMEDIATE"_s);
        try {
            for (qsizetype i = 0; i < stale.size(); ++i) {
                db.exec(u"DROP TABLE "_s + stale[i]);
                db.exec(staleStatements[i]);
            }
            // Cleared even if only one table was stale; marks that outlived the drop would
            // describe index rows that no longer exist.
            for (const QString &table : marks)
                db.exec(u"DELETE FROM "_s + table);
            db.exec(u"COMMIT"_s);
        } catch (const DbError &) {
            // A failed COMMIT (another connection still reads) leaves the transaction open.
            if (db.inTransaction())
                db.exec(u"ROLLBACK"_s);
            // Goes to the outer handler, which turns it into Kept.
            throw;
        }
        qCInfo(lcIndexSchema).noquote() << "full-text tables made anew:" << stale.join(u", "_s);
        return IndexTablesState::Recreated;
    } catch (const DbError &e) {
        qCInfo(lcIndexSchema).noquote() << "older full-text tables kept:" << e.message();
        return IndexTablesState::Kept;
    }
}

} // namespace vexlo
