#pragma once
// The three output formats of a priced catalogue export: an Excel 97-2003 workbook, an HTML
// page and a semicolon-separated text file. Each writer takes the formatted rows, whose first
// string is the row tag ("h0" column headers, "i" items, "h1" ... "h6" category headers) and
// the rest the cells, and writes one file to a device it does not own.

#include <QDate>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <array>
#include <stdexcept>
#include <vector>

namespace vexlo {

// Font and fill of one row style: 0 item rows, 1 the column header row, 2 to 7 category
// headers of levels 1 to 6. Colours are Windows colour integers (0x00BBGGRR).
struct TExportRowStyle {
    QString Font = QStringLiteral("Arial");
    int FontSize = 10;
    qint64 FontColor = 0x000000;
    qint64 BgColor = 0xFFFFFF;
};

struct TExportLayout {
    std::array<TExportRowStyle, 8> Styles;
    // The colours of workbook palette entries 56 to 63 (the window passes the eight fills).
    std::array<qint64, 8> ExcelColorPalette{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                            0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    QStringList ColumnWidth; // characters per column, decimal text
    QStringList ColumnsAlignment; // "По левому краю", "По центру", "По правому краю" or other
    int ExportFormatIndex = 0; // header mode; 3 groups the workbook's rows under headers
    QDate SheetDate;           // names the sheet "dd-mm-yyyy"
    QString Title;             // the HTML title: the file name without its folder
};

using TFormattedRows = std::vector<QStringList>;

class ExportWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The columns of one workbook sheet. A wider export is refused rather than cut short.
inline constexpr int kExcelMaxColumns = 256;
// Why a workbook of `columns` columns is refused.
QString tooManyExcelColumnsText(int columns);

// Each throws ExportWriteError when the device refuses the data. The workbook writer also
// refuses rows of more than kExcelMaxColumns cells before writing anything, and starts a new
// sheet after every 65536 rows, each later sheet beginning with the column header row again
// when the first row is one ("h0").
void writeExcelExport(const TFormattedRows &rows, const TExportLayout &layout, QIODevice &out);
void writeHtmlExport(const TFormattedRows &rows, const TExportLayout &layout, QIODevice &out);
void writeCsvExport(const TFormattedRows &rows, QIODevice &out);

} // namespace vexlo
