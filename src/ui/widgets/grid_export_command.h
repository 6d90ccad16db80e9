#pragma once
// The "Экспортировать ..." command of every grid window: asks for a file, writes what the
// grid shows (all rows or the selected ones) and offers to open the file.

#include "grid_export.h"

namespace vexlo {

class DataGrid;

// Writes the grid's rows without asking anything; the grid is put into text mode meanwhile.
GridExportResult exportGridToFile(DataGrid &grid, bool allRecords, GridExportFormat format,
                                  const QString &fileName);

// The message for a file the export could not create.
QString gridExportBusyMessage(const QString &fileName);
// The question after a finished export.
QString gridExportDoneQuestion(const QString &fileName);

// The whole command with its dialogs. `AllRecs` false exports only the selected rows.
void ExportGrid(DataGrid *Grid, bool AllRecs);

} // namespace vexlo
