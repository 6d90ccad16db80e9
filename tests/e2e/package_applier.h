#pragma once
// A small client for the tests: applies the package files of an answer to a database with
// the client's schema, line by line as the client does (statements, templates filled with
// typed rows, the mhn_curse alias), under an authorizer that allows writes to the catalogue
// and price tables only. And a comparison of two such databases.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vexlo {
class SqliteConnection;
}

namespace vexlo::test {

struct ApplyResult {
    int statements = 0; // query_exact lines run
    int rows = 0;       // data rows run
    QStringList errors; // every failure, with its line
};

// Applies one inflated package file; the caller owns the transaction.
ApplyResult applyPackageFile(SqliteConnection &db, const QByteArray &file);

// The tables update packages fill.
QStringList packageTables();

// "table: N rows only in the client, M only in the reference" for every table that differs;
// empty when the package tables of both files hold the same rows.
QStringList tableDifferences(const QString &clientFile, const QString &referenceFile);

} // namespace vexlo::test
