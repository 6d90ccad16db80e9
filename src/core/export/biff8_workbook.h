#pragma once
// An Excel 97-2003 (BIFF8) workbook built row by row and saved into its compound-file
// container: fonts, cell formats with a solid fill from the palette, column widths, number
// and shared-string text cells, rows with outline levels. Cells become records as they
// arrive; only those records and each distinct text once stay in memory until the save.

#include "biff8_shared_strings.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <array>
#include <map>
#include <vector>

namespace vexlo {

class Biff8Workbook {
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767;

    enum class HorizontalAlignment { General = 0, Left = 1, Centre = 2, Right = 3 };

    struct RowOptions {
        int outlineLevel = 0; // 0 to 7
        bool hidden = false;
        bool collapsed = false; // the group next to this row is shown collapsed
        int heightTwips = 255;
    };

    Biff8Workbook();

    // Palette entries 8 to 63; `windowsColour` is 0x00BBGGRR.
    void setPaletteColour(int index, quint32 windowsColour);
    // Returns the font index cell formats refer to (readers skip index 4, and so do we).
    int addFont(const QString &name, int sizePoints, quint32 windowsColour);
    // Returns the XF index of a cell format; `fillColour` is a palette index, or -1 for no
    // fill. Equal formats share one XF.
    int cellFormat(int font, HorizontalAlignment alignment, int fillColour);
    int defaultCellFormat() const { return DefaultCellXf; }

    // Rows and cells go to the sheet added last.
    void addSheet(const QString &name);
    // Width in 1/256 of a character.
    void setColumnWidth(int column, int width);
    // Cleared: a group's summary row stands above its detail rows.
    void setSummaryRowsBelow(bool below);

    // Starts row `row` of the current sheet; rows come in increasing order.
    void beginRow(int row, const RowOptions &options);
    // Cells of the current row, in increasing column order. Return false for a cell the
    // format cannot hold (a column past the last, a text too long); nothing is written then.
    bool writeBlank(int column, int xf);
    bool writeNumber(int column, double value, int xf);
    // Whole numbers; ones that a 32-bit integer cannot hold are written as real numbers.
    bool writeInteger(int column, qint64 value, int xf);
    bool writeText(int column, const QString &text, int xf);

    // Writes the container to `out`. Throws ExportWriteError when the device refuses data.
    void save(QIODevice &out);

private:
    static constexpr int DefaultCellXf = 15;

    struct Font {
        QString name;
        int sizePoints;
        quint32 colour;
    };
    struct Xf {
        int font;
        HorizontalAlignment alignment;
        int fill;
        auto operator<=>(const Xf &) const = default;
    };
    struct Sheet {
        QString name;
        std::map<int, int> columnWidths;
        bool summaryRowsBelow = true;
        QByteArray body;       // finished row blocks
        QByteArray blockRows;  // ROW records of the open block
        QByteArray blockCells; // cell records of the open block
        int firstRow = -1;
        int lastRow = -1;
        int firstColumn = -1;
        int lastColumn = -1;
        int maxOutlineLevel = 0;
        // The open row: its record is finished once its cells are known.
        int row = -1;
        RowOptions rowOptions;
        int rowFirstColumn = -1;
        int rowLastColumn = -1;
        QByteArray head; // BOF to DIMENSIONS, made at save time
        QByteArray tail; // WINDOW2 and EOF
    };

    Sheet &sheet();
    bool acceptCell(int column);
    void appendCellHeader(quint16 type, quint16 length, int column, int xf);
    void finishRow(Sheet &sheet);
    void finishBlock(Sheet &sheet);
    int fontColourIndex(quint32 colour, std::array<quint32, 64> &palette, int &nextFreeSlot) const;
    QByteArray globalsRecords(std::vector<qsizetype> &sheetOffsetPositions) const;
    void makeSheetHeadAndTail(Sheet &sheet, bool first) const;

    std::array<quint32, 64> m_palette{}; // 0x00BBGGRR per index; 8 to 63 are used
    std::vector<Font> m_fonts;
    std::vector<Xf> m_xfs;
    std::map<Xf, int> m_xfIndex;
    std::vector<Sheet> m_sheets;
    Biff8SharedStrings m_strings;
};

} // namespace vexlo
