/*
 * Replays the lines of a package file against a database and compares two databases table by
 * table. The reader classifies each line; it then runs as it stands, becomes the prepared
 * template, replaces the type list, or is bound to the template as a row, so a data row depends on
 * the template and types lines before it. An authorizer is in force during the replay, and
 * packageTables supplies both its write list and the tables to compare. A line that raises a
 * database error is recorded and the replay goes on.
 */
#include "package_applier.h"

#include "package_reader.h"

#include "db/sqlite_connection.h"
#include "text/comma_list.h"
#include "text/date_value.h"
#include "text/lenient_number.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace vexlo::test {

namespace {

// SQLite calls this while it compiles a statement, so a denied statement fails at prepare and
// never starts to run.
int authorize(void *, int action, const char *arg1, const char *, const char *, const char *) {
    switch (action) {
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
        return SQLITE_OK;
    // For these three actions SQLite passes the table name as the first argument.
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return arg1 && packageTables().contains(QString::fromUtf8(arg1)) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY; // PRAGMA, ATTACH, transactions, schema changes ...
    }
}

// Binds one cell by its declared type. A type name other than these four binds nothing.
void bindTyped(Statement &st, int index, const QString &type, const QString &value) {
    if (type == QStringLiteral("int")) {
        bool ok = false;
        const int v = value.toInt(&ok);
        // Text that is not an int, including the empty string of a missing cell, is bound as 0.
        st.bind(index, ok ? v : 0);
    } else if (type == QStringLiteral("str")) {
        st.bind(index, QStringView(value));
    } else if (type == QStringLiteral("flt")) {
        // One leading quote is dropped before the number is read, so "3.5 is read as 3.5.
        QString v = value;
        if (v.startsWith(u'"'))
            v.remove(0, 1);
        st.bind(index, StrToFloatEnh(v));
    } else if (type == QStringLiteral("dte")) {
        // An unreadable date is raised as a database error so that the replay loop records it with
        // its line, as it does an SQL failure.
        const auto v = parseDateTimeByPosition(value);
        if (!v)
            throw DbError(SQLITE_MISMATCH, QStringLiteral("bad date ") + value);
        st.bind(index, *v);
    }
}

} // namespace

QStringList packageTables() {
    return {QStringLiteral("zx_supplier"), QStringLiteral("zx_prices"), QStringLiteral("zx_itver"),
            QStringLiteral("zx_pv"),       QStringLiteral("zx_list"),   QStringLiteral("zx_pitem"),
            QStringLiteral("zx_vendor"),   QStringLiteral("zx_tree"),   QStringLiteral("zx_item"),
            QStringLiteral("mn_curse")};
}

// Both counters go up after the call that may throw, so a failed line shows in errors and not in
// the counts.
ApplyResult applyPackageFile(SqliteConnection &db, const QByteArray &file) {
    ApplyResult result;
    sqlite3_set_authorizer(db.handle(), authorize, nullptr);
    // Gives rows that precede the first template a valid statement to bind to and run; a plain
    // select writes nothing.
    Statement templ = db.prepare(QStringLiteral("select ?,?,?,?,?,?,?,?,?,?"));
    QStringList types;
    bool templateOk = true;
    for (const PackageLine &line : packageLines(file)) {
        try {
            switch (line.kind) {
            case PackageLine::Comment:
            case PackageLine::Blank:
            case PackageLine::EndOf:
                break;
            case PackageLine::Exact:
                db.exec(line.text);
                ++result.statements;
                break;
            case PackageLine::Template: {
                QString sql = line.text;
                sql.replace(QRegularExpression(QStringLiteral("mhn_curse"),
                                               QRegularExpression::CaseInsensitiveOption),
                            QStringLiteral("mn_curse"));
                // If prepare throws, the flag stays false and the rows that follow are skipped.
                // Otherwise they would run into the previous template, which templ still holds.
                templateOk = false;
                templ = db.prepare(sql);
                templateOk = true;
                break;
            }
            case PackageLine::Types:
                types = parseCommaList(line.text);
                break;
            case PackageLine::Data: {
                if (!templateOk)
                    break;
                const QStringList values = parseCommaList(line.text);
                // The type list decides how many parameters are bound. With types int,str,flt and
                // the row 5,abc the third gets an empty string; cells beyond the types are
                // ignored. SQLite numbers parameters from 1, hence j + 1.
                for (qsizetype j = 0; j < types.size(); ++j)
                    bindTyped(templ, int(j + 1), types[j],
                              j < values.size() ? values[j] : QString());
                templ.run();
                // SQLite refuses new bindings on a statement that has been stepped and not reset.
                templ.reset();
                ++result.rows;
                break;
            }
            }
        } catch (const DbError &e) {
            result.errors << e.message() + QStringLiteral(" at: ") + line.text.left(200);
            if (templ.isValid())
                templ.reset();
        }
    }
    // Releases the last template while the authorizer it was prepared under is still set.
    templ = Statement();
    sqlite3_set_authorizer(db.handle(), nullptr, nullptr);
    return result;
}

QStringList tableDifferences(const QString &clientFile, const QString &referenceFile) {
    SqliteConnection db(clientFile);
    db.open(SqliteConnection::Access::ReadWrite, SqliteConnection::Threading::SingleThread);
    auto attach = db.prepare(QStringLiteral("ATTACH DATABASE ? AS ref"));
    attach.bind(1, QStringView(referenceFile));
    attach.run();
    QStringList out;
    for (const QString &t : packageTables()) {
        // EXCEPT works on sets and matches columns by position: a row held three times here and
        // once there counts as no difference.
        auto onlyHere = db.prepare(
            QStringLiteral(
                "SELECT COUNT(*) FROM (SELECT * FROM main.%1 EXCEPT SELECT * FROM ref.%1)")
                .arg(t));
        // EXCEPT looks one way only, so the reverse is asked too. Rows a, b against b, c give 1
        // and 1.
        auto onlyThere = db.prepare(
            QStringLiteral(
                "SELECT COUNT(*) FROM (SELECT * FROM ref.%1 EXCEPT SELECT * FROM main.%1)")
                .arg(t));
        onlyHere.step();
        onlyThere.step();
        if (onlyHere.columnInt(0) || onlyThere.columnInt(0))
            out << QStringLiteral("%1: %2 rows only in the client, %3 only in the reference")
                       .arg(t)
                       .arg(onlyHere.columnInt(0))
                       .arg(onlyThere.columnInt(0));
    }
    return out;
}

} // namespace vexlo::test
