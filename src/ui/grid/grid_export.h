#pragma once
// Grid export to files: the rows a grid shows (a caption row, then text-mode cell texts) to an
// Excel 97-2003 workbook, an HTML page, an XML document or a comma-separated text. No widget:
// the rows come from gridExportRows and the bytes go to a device or a file.

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vexlo {

enum class GridExportFormat { Excel, Html, Xml, Text };

// The save dialog's filter, its entries in the order of GridExportFormat.
QString gridExportDialogFilter();
QString gridExportExtension(GridExportFormat format); // "xls", "html", "xml", "txt"
// The format a file name's extension names: "xls", "html" or "htm", "xml", "txt" or "csv" (the
// text kind is comma-separated), in any case; nothing for any other extension or none.
std::optional<GridExportFormat> gridExportFormatOfExtension(const QString &fileName);
// The format of a file name by its extension; Excel when it has none of ours.
GridExportFormat gridExportFormatOfFile(const QString &fileName);
// Adds the format's extension when the name does not end with it already.
QString gridExportFileName(const QString &fileName, GridExportFormat format);

// The file an export writes and its format, from the name typed in the save dialog and the
// filter entry chosen there (nothing when none matched). A typed extension of ours decides
// the format and the name stays ("x.html" under the Excel entry is an HTML page "x.html");
// otherwise the entry's format is used and its extension added ("x" -> "x.xls",
// "x.2024" -> "x.2024.xls"). Without an entry the format is Excel.
struct GridExportTarget {
    QString fileName;
    GridExportFormat format = GridExportFormat::Excel;
};
GridExportTarget gridExportTarget(const QString &typedName,
                                  std::optional<GridExportFormat> chosenFilter);

// `rows` holds the caption row first. `title` names the HTML page. Throws ExportWriteError
// (core's export writers) when the device refuses the data.
void writeGridExport(GridExportFormat format, const std::vector<QStringList> &rows,
                     const QString &title, QIODevice &out);

enum class GridExportResult { Ok, CannotCreate, Failed };
// Writes the file; a partly written file is removed when writing fails.
GridExportResult writeGridExportFile(GridExportFormat format, const std::vector<QStringList> &rows,
                                     const QString &fileName);

} // namespace vexlo
