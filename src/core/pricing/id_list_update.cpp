#include "id_list_update.h"

#include "db/sqlite_connection.h"

#include <sqlite3.h>

#include <QString>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Enough to keep the number of statements low on a million rows, small enough that the
// statement text stays around 100 KB.
constexpr qsizetype kMaxIdsPerStatement = 5000;
// The longest decimal text of a 64-bit identifier, with its comma.
constexpr qsizetype kMaxIdTextLength = 21;

qsizetype idsPerStatement(SqliteConnection &db, qsizetype headLength) {
    const int limit = sqlite3_limit(db.handle(), SQLITE_LIMIT_SQL_LENGTH, -1);
    // The limit counts UTF-8 bytes; the head is plain ASCII.
    const qsizetype room = (qsizetype(limit) - headLength - 2) / kMaxIdTextLength;
    return std::clamp<qsizetype>(room, 1, kMaxIdsPerStatement);
}

} // namespace

void updateWhereIdIn(SqliteConnection &db, QStringView statementHead,
                     const std::vector<qint64> &ids) {
    if (ids.empty())
        return;
    const qsizetype chunk = idsPerStatement(db, statementHead.size());
    QString sql;
    sql.reserve(statementHead.size() + chunk * kMaxIdTextLength + 2);
    for (size_t start = 0; start < ids.size(); start += size_t(chunk)) {
        const size_t end = std::min(ids.size(), start + size_t(chunk));
        sql.resize(0); // keeps the capacity for the next chunk
        sql += statementHead;
        for (size_t i = start; i < end; ++i) {
            if (i != start)
                sql += u',';
            sql += QString::number(ids[i]);
        }
        sql += u')';
        db.exec(sql);
    }
}

} // namespace vexlo
