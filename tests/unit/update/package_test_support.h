#pragma once
// A small, independent writer of update answers for the tests, an in-memory database with the
// client's schema, and a recorder of progress reports.

#include "db/sqlite_connection.h"
#include "workers/progress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace vexlo::test {

// One block: the header items are written as they are given (quote them in the test), the
// file bytes are compressed with zlib.
QByteArray answerBlock(const QString &header, const QByteArray &fileBytes);
// A header in Windows-1251: kind, price-list id, package number, two unused fields, the
// date (quoted here) and the name (quoted when not empty).
QString header(const QString &kind, int priceListId, int number,
               const QString &date = QStringLiteral("2024-03-05 14:07:09"),
               const QString &name = QString());
// Package file text joined with LF and encoded in Windows-1251.
QByteArray packageFile(const QStringList &lines);
QByteArray zlibCompress(const QByteArray &data);

struct Report {
    qint64 done;
    qint64 total;
    bool replace;
    QString comment;
};

class ReportLog {
public:
    ProgressFn fn();
    const std::vector<Report> &all() const { return m_reports; }
    // The comments of reports that replace the top status line: the error reports.
    QStringList errors() const;
    // The comments that were inserted as new status lines.
    QStringList comments() const;

private:
    std::vector<Report> m_reports;
};

// ":memory:" with the schema and the full-text tables.
void openWithSchema(SqliteConnection &db);
qint64 scalarInt(SqliteConnection &db, const QString &sql);
QString scalarText(SqliteConnection &db, const QString &sql);
// Every row of a query, columns as SQL literals (quote()) joined by "|", rows by ";".
QString rowsOf(SqliteConnection &db, const QString &sql);

} // namespace vexlo::test
