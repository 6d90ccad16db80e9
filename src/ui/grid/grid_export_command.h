#pragma once
// The "Экспортировать ..." command of every grid window: asks for a file, writes what the
// grid shows (all rows or the selected ones) and offers to open the file.

#include "grid_export.h"

#include <optional>

class QWidget;

namespace vexlo {

class DataGrid;

// Writes the grid's rows without asking anything; the grid is put into text mode meanwhile.
GridExportResult exportGridToFile(DataGrid &grid, bool allRecords, GridExportFormat format,
                                  const QString &fileName);

// The message for a file the export could not create.
QString gridExportBusyMessage(const QString &fileName);
// The question after a finished export.
QString gridExportDoneQuestion(const QString &fileName);
// The question before an existing file is replaced.
QString gridExportOverwriteQuestion(const QString &fileName);

// The save dialog: the file to write, with its extension, and its format; nothing when the
// user cancels. An existing file is replaced only after the user says so; "No" shows the
// dialog again.
std::optional<GridExportTarget> askGridExportTarget(QWidget *parent);

// The whole command with its dialogs. `AllRecs` false exports only the selected rows.
void ExportGrid(DataGrid *Grid, bool AllRecs);

} // namespace vexlo
