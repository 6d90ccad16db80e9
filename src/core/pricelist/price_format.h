#pragma once
// The format record of a price list's files (zx_pv) as the price-list viewer uses it: the
// captions and widths of the file's columns, the widths the user left being written back, and
// the facts of the file the viewer shows in its caption and status line.

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vexlo {

class SqliteConnection;

struct PriceFormat {
    qint64 ID = 0;
    QStringList Header; // column captions (HEADER, a comma list)
    int ColCount = 0;   // data columns of the file
    QString Name;       // NME
    // FIELDWIDTH, a comma list of pixel widths; an entry that is no positive integer is none.
    QList<std::optional<int>> FieldWidth;
};

// The file's row: its format record, date and label.
struct PriceFileFacts {
    qint64 PVID = 0;
    std::optional<double> PriceDate;
    QString Descr;
};

std::optional<PriceFileFacts> priceFileFacts(SqliteConnection &db, qint64 fileId);
std::optional<PriceFormat> priceFormat(SqliteConnection &db, qint64 formatId);

// Writes the widths of a format's data columns (in column order) into FIELDWIDTH, for the
// next file of that price list to open with.
void storeFieldWidths(SqliteConnection &db, qint64 formatId, const QList<int> &widths);

// One data column of the viewer's grid, rebuilt for every file shown: named "f0", "f1", ...
struct PriceColumn {
    QString name;
    QString caption; // HEADER's entry; an empty entry is " "; none beyond HEADER's entries
    std::optional<int> width;
};
// ColCount columns; widths from `widths` when given (the widths on screen, when the new file
// has the format shown before), else from the record's FIELDWIDTH.
std::vector<PriceColumn> priceColumns(const PriceFormat &format,
                                      const QList<int> *widths = nullptr);

// The column list of a saved viewer (Grid_Cols): for each data column in order, its caption
// and then its name. Reading it back gives columns without widths; a caption without its name
// at the end of the text is dropped.
QString writeColumnsList(const std::vector<PriceColumn> &columns);
std::vector<PriceColumn> parseColumnsList(QStringView text);

// The date of a file in the viewer's status line and caption: the date in the locale's short
// format and the time as hh:mm:ss, the time left out at midnight.
QString priceFileDateText(double dateValue, const QLocale &locale = QLocale());

} // namespace vexlo
