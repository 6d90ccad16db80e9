/*
 * Builds update answers in memory and turns query results into plain values that tests can
 * compare. Lines become Windows-1251 text, which is compressed and framed with its header as one
 * block; concatenated blocks form an answer. Progress calls are recorded through a callback and
 * later split by their replace flag. The query helpers need an open connection, which
 * openWithSchema prepares.
 */
#include "package_test_support.h"

#include "db/schema.h"
#include "text/cp1251.h"

#include <zlib.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vexlo::test {

// compressBound gives the worst-case size for the buffer; compress2 then overwrites size with the
// real length, to which the result is cut.
QByteArray zlibCompress(const QByteArray &data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.truncate(qsizetype(size));
    return out;
}

QByteArray answerBlock(const QString &header, const QByteArray &fileBytes) {
    QByteArray block = "##BEGIN DESCR##"; // 15 characters, not examined
    block += toCp1251(header);
    block += "##END DESCR##";
    block += "##BEGIN FILE##"; // 14 characters, not examined
    block += zlibCompress(fileBytes);
    block += "##END FILE##";
    return block;
}

QString header(const QString &kind, int priceListId, int number, const QString &date,
               const QString &name) {
    // For example, price, 4, 9 and name P give: price,4,9,0,0,"2024-03-05 14:07:09","P". Quotes
    // inside the date or name are not doubled.
    QString h = kind + u',' + QString::number(priceListId) + u',' + QString::number(number) +
                u",0,0,\""_s + date + u'"';
    if (!name.isEmpty())
        h += u",\""_s + name + u'"';
    return h;
}

QByteArray packageFile(const QStringList &lines) {
    return toCp1251(lines.join(u'\n'));
}

ProgressFn ReportLog::fn() {
    // The callback holds a pointer to this log, so the log must outlive it and stay in place.
    return [this](qint64 done, qint64 total, bool replace, const QString &comment) {
        m_reports.push_back({done, total, replace, comment});
    };
}

QStringList ReportLog::errors() const {
    QStringList out;
    for (const Report &r : m_reports) {
        if (r.replace)
            out.append(r.comment);
    }
    return out;
}

QStringList ReportLog::comments() const {
    QStringList out;
    for (const Report &r : m_reports) {
        // Reports with an empty comment only move the progress counters and are left out.
        if (!r.replace && !r.comment.isEmpty())
            out.append(r.comment);
    }
    return out;
}

void openWithSchema(SqliteConnection &db) {
    db.setFileName(u":memory:"_s);
    db.open();
    createSchema(db);
    createFullTextTables(db);
}

// Returns -1 when there is no row, so a stored -1 looks the same.
qint64 scalarInt(SqliteConnection &db, const QString &sql) {
    Statement st = db.prepare(sql);
    return st.step() ? st.columnInt64(0) : -1;
}

QString scalarText(SqliteConnection &db, const QString &sql) {
    Statement st = db.prepare(sql);
    return st.step() ? st.columnText(0) : u"<no row>"_s;
}

// Cells are not escaped, so values containing a separator become ambiguous; no rows give an empty
// string.
QString rowsOf(SqliteConnection &db, const QString &sql) {
    Statement st = db.prepare(sql);
    QStringList rows;
    while (st.step()) {
        QStringList cells;
        for (int c = 0; c < st.columnCount(); ++c)
            cells.append(st.columnText(c));
        rows.append(cells.join(u'|'));
    }
    return rows.join(u';');
}

} // namespace vexlo::test
