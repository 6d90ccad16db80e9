#pragma once
// The export worker: selects, prices, groups and formats the catalogue rows of a request on
// its own thread over a read-only connection of its own, then writes the file. Created on
// the user-interface thread, given its request, started and never waited for; it frees
// itself after its terminated() notification, which comes whatever the outcome.

#include "export_request.h"
#include "workers/worker.h"

#include <QDate>

namespace vexlo {

class TExportPriceThread : public TCustomThreadClass, public TExportRequest {
    Q_OBJECT
public:
    explicit TExportPriceThread(QObject *parent = nullptr);

    // Results, to be read in the terminated() handler.
    // The file was written in full.
    bool Succeeded = false;
    // Why not: a failed selection (nothing written) or a failed write (the error is
    // otherwise swallowed, the file may be partial or missing).
    QString ErrorText;
    int ExportedItemCount = 0; // item rows
    int FormattedRowCount = 0; // every line, the column header row included

protected:
    void execute() override;
};

} // namespace vexlo
