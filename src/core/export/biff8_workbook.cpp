#include "biff8_workbook.h"

#include "compound_file.h"
#include "export_writers.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

enum : quint16 {
    RecordEof = 0x000A,
    RecordCodepage = 0x0042,
    RecordWindow1 = 0x003D,
    RecordDateMode = 0x0022,
    RecordFont = 0x0031,
    RecordXf = 0x00E0,
    RecordStyle = 0x0293,
    RecordPalette = 0x0092,
    RecordBoundSheet = 0x0085,
    RecordBof = 0x0809,
    RecordGuts = 0x0080,
    RecordWsBool = 0x0081,
    RecordColInfo = 0x007D,
    RecordDimensions = 0x0200,
    RecordRow = 0x0208,
    RecordBlank = 0x0201,
    RecordNumber = 0x0203,
    RecordRk = 0x027E,
    RecordLabelSst = 0x00FD,
    RecordWindow2 = 0x023E,
};

constexpr int RowsPerBlock = 32;
constexpr int StyleXfCount = 15;
constexpr quint16 UnicodeCodepage = 1200;
constexpr quint16 SystemWindowText = 0x7FFF;
constexpr int SystemForeground = 64;
constexpr int SystemBackground = 65;

// The standard palette of entries 8 to 63, as 0xRRGGBB.
constexpr std::array<quint32, 56> DefaultPaletteRgb = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

quint32 windowsColourFromRgb(quint32 rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// A record body of known, small size, filled field by field and appended in one piece.
class Record {
public:
    Record(quint16 type, quint16 length) : m_length(length) {
        u16(type);
        u16(length);
    }
    Record &u8(quint8 value) {
        m_bytes[m_size++] = char(value);
        return *this;
    }
    Record &u16(quint16 value) {
        qToLittleEndian(value, m_bytes.data() + m_size);
        m_size += 2;
        return *this;
    }
    Record &u32(quint32 value) {
        qToLittleEndian(value, m_bytes.data() + m_size);
        m_size += 4;
        return *this;
    }
    Record &f64(double value) {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian(bits, m_bytes.data() + m_size);
        m_size += 8;
        return *this;
    }
    Record &zeros(int count) {
        for (int i = 0; i < count; ++i)
            m_bytes[m_size++] = 0;
        return *this;
    }
    void appendTo(QByteArray &out) const {
        Q_ASSERT(m_size == m_length + 4);
        out.append(m_bytes.data(), m_size);
    }
    // Only the body, for a record whose variable-length tail the caller adds.
    void appendBodyTo(QByteArray &out) const {
        Q_ASSERT(m_size == m_length + 4);
        out.append(m_bytes.data() + 4, m_size - 4);
    }

private:
    std::array<char, 32> m_bytes; // the longest fixed record here is 24 bytes
    int m_size = 0;
    int m_length;
};

// A record of any length whose body is assembled first.
void appendRecord(QByteArray &out, quint16 type, const QByteArray &body) {
    char header[4];
    qToLittleEndian(type, header);
    qToLittleEndian(quint16(body.size()), header + 2);
    out.append(header, 4);
    out.append(body);
}

void appendU16(QByteArray &bytes, quint16 value) {
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

// A string with an 8-bit length and its option byte; always stored as UTF-16.
void appendShortString(QByteArray &bytes, const QString &text) {
    const QString kept = text.left(255);
    bytes.append(char(kept.size()));
    bytes.append(char(0x01));
    for (const QChar ch : kept)
        appendU16(bytes, ch.unicode());
}

void appendBof(QByteArray &out, quint16 kind) {
    Record(RecordBof, 16)
        .u16(0x0600) // BIFF8
        .u16(kind)
        .u16(0x0DBB) // build
        .u16(0x07CC) // year
        .u32(0)      // file history
        .u32(0x06)   // lowest version that can read every record
        .appendTo(out);
}

void appendEof(QByteArray &out) {
    Record(RecordEof, 0).appendTo(out);
}

void appendXf(QByteArray &out, int font, bool style, int alignment, int fill) {
    const quint16 typeAndParent = style ? 0xFFF5 : 0x0001; // locked; style XFs have no parent
    const quint8 usedAttributes =
        style ? (font == 0 && alignment == 0 && fill < 0 ? 0x00 : 0xF4) : 0xF8;
    const quint32 fillPattern = fill >= 0 ? 1u : 0u; // 1: solid
    const quint16 colours = fill >= 0 ? quint16(fill | (SystemForeground << 7))
                                      : quint16(SystemForeground | (SystemBackground << 7));
    Record(RecordXf, 20)
        .u16(quint16(font))
        .u16(0) // number format: General
        .u16(typeAndParent)
        .u8(quint8(alignment | 0x20)) // vertical: bottom
        .u8(0)                        // rotation
        .u8(0)                        // indent, shrink, reading order
        .u8(usedAttributes)
        .u32(0)                 // borders: none
        .u32(fillPattern << 26) // border colours none, fill pattern
        .u16(colours)           // pattern colour, pattern background colour
        .appendTo(out);
}

} // namespace

Biff8Workbook::Biff8Workbook() {
    for (size_t i = 0; i < DefaultPaletteRgb.size(); ++i)
        m_palette[8 + i] = windowsColourFromRgb(DefaultPaletteRgb[i]);
}

void Biff8Workbook::setPaletteColour(int index, quint32 windowsColour) {
    if (index >= 8 && index < 64)
        m_palette[size_t(index)] = windowsColour & 0xFFFFFF;
}

int Biff8Workbook::addFont(const QString &name, int sizePoints, quint32 windowsColour) {
    m_fonts.push_back({name, sizePoints, windowsColour & 0xFFFFFF});
    // Fonts 0 to 3 are the defaults; the fifth font record has index 5.
    return int(m_fonts.size()) + 4;
}

int Biff8Workbook::cellFormat(int font, HorizontalAlignment alignment, int fillColour) {
    const Xf xf{font, alignment, fillColour};
    const auto found = m_xfIndex.find(xf);
    if (found != m_xfIndex.end())
        return found->second;
    const int index = DefaultCellXf + 1 + int(m_xfs.size());
    m_xfs.push_back(xf);
    m_xfIndex.emplace(xf, index);
    return index;
}

void Biff8Workbook::addSheet(const QString &name) {
    if (!m_sheets.empty())
        finishBlock(m_sheets.back());
    m_sheets.emplace_back();
    m_sheets.back().name = name;
}

Biff8Workbook::Sheet &Biff8Workbook::sheet() {
    if (m_sheets.empty())
        addSheet(u"Sheet1"_s);
    return m_sheets.back();
}

void Biff8Workbook::setColumnWidth(int column, int width) {
    if (column >= 0 && column < MaxColumns)
        sheet().columnWidths[column] = std::clamp(width, 0, 0xFFFF);
}

void Biff8Workbook::setSummaryRowsBelow(bool below) {
    sheet().summaryRowsBelow = below;
}

void Biff8Workbook::beginRow(int row, const RowOptions &options) {
    Sheet &s = sheet();
    Q_ASSERT(row > s.row && row < MaxRows);
    if (s.row >= 0) {
        finishRow(s);
        if (row / RowsPerBlock != s.row / RowsPerBlock)
            finishBlock(s);
    }
    s.row = row;
    s.rowOptions = options;
    s.rowOptions.outlineLevel = std::clamp(options.outlineLevel, 0, 7);
    s.rowFirstColumn = -1;
    s.rowLastColumn = -1;
    if (s.firstRow < 0)
        s.firstRow = row;
    s.lastRow = row;
    s.maxOutlineLevel = std::max(s.maxOutlineLevel, s.rowOptions.outlineLevel);
}

void Biff8Workbook::finishRow(Sheet &s) {
    const RowOptions &o = s.rowOptions;
    const quint32 flags = quint32(o.outlineLevel) | (o.collapsed ? 0x10u : 0u) |
                          (o.hidden ? 0x20u : 0u) | 0x100u | (quint32(DefaultCellXf) << 16);
    Record(RecordRow, 16)
        .u16(quint16(s.row))
        .u16(quint16(std::max(s.rowFirstColumn, 0)))
        .u16(quint16(s.rowLastColumn + 1))
        .u16(quint16(std::clamp(o.heightTwips, 2, 8192)))
        .u16(0)
        .u16(0)
        .u32(flags)
        .appendTo(s.blockRows);
    s.row = -1;
}

void Biff8Workbook::finishBlock(Sheet &s) {
    if (s.row >= 0)
        finishRow(s);
    s.body.append(s.blockRows);
    s.body.append(s.blockCells);
    s.blockRows.resize(0);
    s.blockCells.resize(0);
}

bool Biff8Workbook::acceptCell(int column) {
    Sheet &s = sheet();
    if (s.row < 0 || column < 0 || column >= MaxColumns || column <= s.rowLastColumn)
        return false;
    if (s.rowFirstColumn < 0)
        s.rowFirstColumn = column;
    s.rowLastColumn = column;
    if (s.firstColumn < 0 || column < s.firstColumn)
        s.firstColumn = column;
    s.lastColumn = std::max(s.lastColumn, column);
    return true;
}

bool Biff8Workbook::writeBlank(int column, int xf) {
    if (!acceptCell(column))
        return false;
    Sheet &s = m_sheets.back();
    Record(RecordBlank, 6)
        .u16(quint16(s.row))
        .u16(quint16(column))
        .u16(quint16(xf))
        .appendTo(s.blockCells);
    return true;
}

bool Biff8Workbook::writeNumber(int column, double value, int xf) {
    if (!acceptCell(column))
        return false;
    Sheet &s = m_sheets.back();
    Record(RecordNumber, 14)
        .u16(quint16(s.row))
        .u16(quint16(column))
        .u16(quint16(xf))
        .f64(value)
        .appendTo(s.blockCells);
    return true;
}

bool Biff8Workbook::writeInteger(int column, qint64 value, int xf) {
    // An RK value keeps 30 bits of a signed integer; larger ones take a NUMBER record, which
    // holds every 32-bit value exactly, and beyond that the nearest real number.
    constexpr qint64 RkMin = -(qint64(1) << 29);
    constexpr qint64 RkMax = (qint64(1) << 29) - 1;
    if (value < RkMin || value > RkMax)
        return writeNumber(column, double(value), xf);
    if (!acceptCell(column))
        return false;
    Sheet &s = m_sheets.back();
    const quint32 rk = (quint32(qint32(value)) << 2) | 0x02; // integer, not scaled by 100
    Record(RecordRk, 10)
        .u16(quint16(s.row))
        .u16(quint16(column))
        .u16(quint16(xf))
        .u32(rk)
        .appendTo(s.blockCells);
    return true;
}

bool Biff8Workbook::writeText(int column, const QString &text, int xf) {
    if (text.size() > MaxTextLength || !acceptCell(column))
        return false;
    Sheet &s = m_sheets.back();
    Record(RecordLabelSst, 10)
        .u16(quint16(s.row))
        .u16(quint16(column))
        .u16(quint16(xf))
        .u32(m_strings.add(text))
        .appendTo(s.blockCells);
    return true;
}

int Biff8Workbook::fontColourIndex(quint32 colour, std::array<quint32, 64> &palette,
                                   int &nextFreeSlot) const {
    for (int i = 8; i < 64; ++i) {
        if (palette[size_t(i)] == colour)
            return i;
    }
    // A colour the palette lacks takes over one of the standard entries no cell uses,
    // from 55 downwards; 56 to 63 hold the fills.
    if (nextFreeSlot < 8)
        return 8; // cannot happen with fewer than 48 fonts
    palette[size_t(nextFreeSlot)] = colour;
    return nextFreeSlot--;
}

QByteArray Biff8Workbook::globalsRecords(std::vector<qsizetype> &sheetOffsetPositions) const {
    QByteArray out;
    appendBof(out, 0x0005);
    Record(RecordCodepage, 2).u16(UnicodeCodepage).appendTo(out);
    Record(RecordWindow1, 18)
        .u16(0x0168) // position and size in twips
        .u16(0x001E)
        .u16(0x3A98)
        .u16(0x2328)
        .u16(0x0038) // horizontal and vertical scroll bars, sheet tabs
        .u16(0)      // active sheet
        .u16(0)      // first visible tab
        .u16(1)      // selected tabs
        .u16(0x0258) // tab bar width ratio
        .appendTo(out);
    Record(RecordDateMode, 2).u16(0).appendTo(out);

    // Font colours are placed in the palette first, so PALETTE carries them too.
    std::array<quint32, 64> palette = m_palette;
    int nextFreeSlot = 55;
    std::vector<int> fontColours;
    for (const Font &font : m_fonts)
        fontColours.push_back(fontColourIndex(font.colour, palette, nextFreeSlot));

    auto appendFont = [&out](const QString &name, int sizePoints, quint16 colour) {
        QByteArray body;
        Record(RecordFont, 14)
            .u16(quint16(std::clamp(sizePoints, 1, 409) * 20))
            .u16(0)      // not italic, not struck out
            .u16(colour) // palette index
            .u16(400)    // normal weight
            .u16(0)      // no super- or subscript
            .u8(0)       // no underline
            .u8(0)       // family: unknown
            .u8(1)       // character set: the system default
            .u8(0)
            .appendBodyTo(body);
        appendShortString(body, name);
        appendRecord(out, RecordFont, body);
    };
    for (int i = 0; i < 4; ++i)
        appendFont(u"Arial"_s, 10, SystemWindowText);
    for (size_t i = 0; i < m_fonts.size(); ++i)
        appendFont(m_fonts[i].name, m_fonts[i].sizePoints, quint16(fontColours[i]));

    // Style XFs 0 to 14 and the default cell XF 15, then the cell formats.
    for (int i = 0; i < StyleXfCount; ++i)
        appendXf(out, 0, true, 0, -1);
    appendXf(out, 0, false, 0, -1);
    for (const Xf &xf : m_xfs)
        appendXf(out, xf.font, false, int(xf.alignment), xf.fill);

    Record(RecordStyle, 4).u16(0x8000).u8(0).u8(0xFF).appendTo(out); // "Normal", built in

    QByteArray paletteBody;
    appendU16(paletteBody, 56);
    for (int i = 8; i < 64; ++i) {
        const quint32 colour = palette[size_t(i)];
        paletteBody.append(char(colour & 0xFF));         // red
        paletteBody.append(char((colour >> 8) & 0xFF));  // green
        paletteBody.append(char((colour >> 16) & 0xFF)); // blue
        paletteBody.append(char(0));
    }
    appendRecord(out, RecordPalette, paletteBody);

    for (const Sheet &s : m_sheets) {
        QByteArray body;
        sheetOffsetPositions.push_back(out.size() + 4);
        body.append(4, '\0'); // stream offset of the sheet's BOF, set by save()
        body.append(char(0)); // visible
        body.append(char(0)); // worksheet
        appendShortString(body, s.name.left(31));
        appendRecord(out, RecordBoundSheet, body);
    }

    m_strings.appendRecords(out);
    appendEof(out);
    return out;
}

void Biff8Workbook::makeSheetHeadAndTail(Sheet &s, bool first) const {
    QByteArray &head = s.head;
    head.clear();
    appendBof(head, 0x0010);
    const int levels = s.maxOutlineLevel > 0 ? s.maxOutlineLevel + 1 : 0;
    Record(RecordGuts, 8)
        .u16(quint16(levels > 0 ? 5 + 12 * levels : 0)) // width of the row outline area
        .u16(0)
        .u16(quint16(levels))
        .u16(0)
        .appendTo(head);
    // Automatic page breaks, outline symbols shown, summary columns right of detail.
    const quint16 wsBool = 0x0001 | 0x0080 | 0x0400 | (s.summaryRowsBelow ? 0x0040 : 0);
    Record(RecordWsBool, 2).u16(wsBool).appendTo(head);
    for (const auto &[column, width] : s.columnWidths) {
        Record(RecordColInfo, 12)
            .u16(quint16(column))
            .u16(quint16(column))
            .u16(quint16(width))
            .u16(quint16(DefaultCellXf))
            .u16(0) // visible, no outline
            .u16(0)
            .appendTo(head);
    }
    const bool empty = s.firstRow < 0 || s.firstColumn < 0;
    Record(RecordDimensions, 14)
        .u32(empty ? 0 : quint32(s.firstRow))
        .u32(empty ? 0 : quint32(s.lastRow + 1))
        .u16(empty ? 0 : quint16(s.firstColumn))
        .u16(empty ? 0 : quint16(s.lastColumn + 1))
        .u16(0)
        .appendTo(head);

    QByteArray &tail = s.tail;
    tail.clear();
    // Grid lines, headings, zeros, default grid colour, outline symbols; the first sheet
    // is the selected and shown one.
    const quint16 window2 = 0x0002 | 0x0004 | 0x0010 | 0x0020 | 0x0080 | (first ? 0x0600 : 0);
    Record(RecordWindow2, 18)
        .u16(window2)
        .u16(0) // top row
        .u16(0) // left column
        .u32(SystemForeground)
        .u16(0) // page-break preview zoom: default
        .u16(0) // normal zoom: default
        .u32(0)
        .appendTo(tail);
    appendEof(tail);
}

void Biff8Workbook::save(QIODevice &out) {
    sheet(); // a workbook has at least one sheet
    finishBlock(m_sheets.back());

    std::vector<qsizetype> offsetPositions;
    QByteArray globals = globalsRecords(offsetPositions);
    qsizetype position = globals.size();
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        Sheet &s = m_sheets[i];
        makeSheetHeadAndTail(s, i == 0);
        qToLittleEndian(quint32(position), globals.data() + offsetPositions[i]);
        position += s.head.size() + s.body.size() + s.tail.size();
    }
    std::vector<QByteArrayView> parts{globals};
    for (const Sheet &s : m_sheets) {
        parts.push_back(s.head);
        parts.push_back(s.body);
        parts.push_back(s.tail);
    }
    writeCompoundFile(out, u"Workbook"_s, parts);
}

} // namespace vexlo
