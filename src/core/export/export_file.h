#pragma once
// Writing the formatted rows of an export to its file in the chosen format.

#include "export_request.h"
#include "export_writers.h"

namespace vexlo {

// Creates or truncates the file and writes it; throws ExportWriteError when the file cannot
// be opened or written (what was written stays).
void writeExportFile(const TFormattedRows &rows, const TExportLayout &layout,
                     TExportFileFormat format, const QString &fileName);

} // namespace vexlo
