/*
 * Runs one export on the worker thread and records the outcome in its result fields. Cheap
 * refusals come first, then all rows are built in memory, and only then is the file written. A
 * failing stage sets Failure and ErrorText and leaves Succeeded false.
 */
#include "export_thread.h"

#include "db/sqlite_connection.h"
#include "export_file.h"
#include "export_rows.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vexlo {

TExportPriceThread::TExportPriceThread(QObject *parent) : TCustomThreadClass(parent) {}

void TExportPriceThread::execute() {
    // Refusals come before the selection, which reads the whole catalogue.
    if (exportTargetIsDatabase(FileSaveName, DatabaseLocation)) {
        Failure = TExportFailure::TargetIsDatabase;
        ErrorText = FileSaveName + u" is the database file itself"_s;
        return;
    }
    if (ExportFileFormat == effExcel && qsizetype(ColList.size()) > kExcelMaxColumns) {
        Failure = TExportFailure::TooManyColumns;
        ErrorText = tooManyExcelColumnsText(int(ColList.size()));
        return;
    }
    TFormattedRows rows;
    try {
        // The connection lives only in this block, so it is gone before writing starts; the rows
        // are declared outside to outlive it.
        SqliteConnection db(DatabaseLocation);
        db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
        rows = buildExportRows(db, *this);
    } catch (const DbError &e) {
        Failure = TExportFailure::Selection;
        ErrorText = e.message();
        return; // no file is written
    } catch (const std::exception &e) {
        Failure = TExportFailure::Selection;
        ErrorText = QString::fromUtf8(e.what());
        return;
    }
    // Both counts are set before the write, so they are filled in even when writing fails.
    FormattedRowCount = int(rows.size());
    ExportedItemCount = int(std::count_if(
        rows.begin(), rows.end(), [](const QStringList &row) { return row.value(0) == u"i"; }));
    try {
        writeExportFile(rows, exportLayout(*this, QDate::currentDate()), ExportFileFormat,
                        FileSaveName);
        Succeeded = true;
    } catch (const std::exception &e) {
        Failure = TExportFailure::Write;
        ErrorText = QString::fromUtf8(e.what());
    }
}

} // namespace vexlo
