#include "export_thread.h"

#include "db/sqlite_connection.h"
#include "export_file.h"
#include "export_rows.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vexlo {

TExportPriceThread::TExportPriceThread(QObject *parent) : TCustomThreadClass(parent) {}

void TExportPriceThread::execute() {
    TFormattedRows rows;
    try {
        SqliteConnection db(DatabaseLocation);
        db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
        rows = buildExportRows(db, *this);
    } catch (const DbError &e) {
        ErrorText = e.message();
        return; // no file is written
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
        return;
    }
    FormattedRowCount = int(rows.size());
    ExportedItemCount = int(std::count_if(
        rows.begin(), rows.end(), [](const QStringList &row) { return row.value(0) == u"i"; }));
    // A failure while writing (the file open in another program, say) ends the export with
    // no file or a partial one; it is kept here for a caller that reports it.
    try {
        writeExportFile(rows, exportLayout(*this, QDate::currentDate()), ExportFileFormat,
                        FileSaveName);
        Succeeded = true;
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
    }
}

} // namespace vexlo
