#pragma once
// The export worker: selects, prices, groups and formats the catalogue rows of a request on
// its own thread over a read-only connection of its own, then writes the file. Created on
// the user-interface thread, given its request, started and never waited for; it frees
// itself after its terminated() notification, which comes whatever the outcome.

#include "export_request.h"
#include "workers/worker.h"

#include <QDate>

namespace vexlo {

// Why an export wrote no file, so that a window can word its own message.
enum class TExportFailure {
    None,
    TargetIsDatabase, // the file name leads to the database file itself
    TooManyColumns,   // a workbook with more columns than a sheet holds
    Selection,        // reading or formatting the rows failed
    Write,            // the file could not be created, written or renamed into place
};

class TExportPriceThread : public TCustomThreadClass, public TExportRequest {
    Q_OBJECT
public:
    explicit TExportPriceThread(QObject *parent = nullptr);

    // Results, to be read in the terminated() handler.
    // The file was written in full and is in place.
    bool Succeeded = false;
    TExportFailure Failure = TExportFailure::None;
    // Why not, with the system's reason for a failed write. A failed export leaves any
    // previous file under the name as it was.
    QString ErrorText;
    int ExportedItemCount = 0; // item rows
    int FormattedRowCount = 0; // every line, the column header row included

protected:
    void execute() override;
};

} // namespace vexlo
