#pragma once
// Writing the formatted rows of an export to its file in the chosen format, and the check
// that keeps an export from landing on the database it reads.

#include "export_request.h"
#include "export_writers.h"

namespace vexlo {

// Whether the two names lead to one and the same existing file: the same path spelt another
// way, a symbolic link to it or a hard link to it. Files are compared by identity (device and
// inode), not by name; a name that leads to no existing file is never the same.
bool isSameExistingFile(const QString &a, const QString &b);

// Whether writing an export to `fileName` would overwrite the database file. The export
// window's save step and the command line refuse such a name before starting; the worker
// checks it again before it writes.
bool exportTargetIsDatabase(const QString &fileName, const QString &databaseLocation);

// Writes the whole file under a temporary name in the target's folder and renames it over
// the target only when everything was written and flushed, so a reader never sees a
// half-written price list and a failure leaves any previous file as it was. Throws
// ExportWriteError with the system's reason ("No space left on device") when the file cannot
// be created, written or renamed.
void writeExportFile(const TFormattedRows &rows, const TExportLayout &layout,
                     TExportFileFormat format, const QString &fileName);

} // namespace vexlo
