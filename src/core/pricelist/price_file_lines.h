#pragma once
// The lines of a downloaded price file as the viewer shows them. The body is a zlib stream;
// inflated, it is text (UTF-8 or UTF-16 after a byte-order mark, else Windows-1251) whose
// lines are comma lists: line number, position ID, then the cells of the data columns. Pure
// work on bytes, callable from any thread.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

namespace vexlo {

struct PriceFileLine {
    qint64 LineNo = 0;
    // The position the line became (zx_pitem.ID); 0 or less: a line that is no position (a
    // section title, a note), shown greyed and never added to a specification.
    qint64 PositionId = 0;
    QStringList Cells; // exactly the format's column count; missing cells are empty
};

// The text of an inflated file: UTF-8 or UTF-16 (either byte order) when it starts with that
// byte-order mark (the mark is not part of the text), Windows-1251 otherwise.
QString decodePriceFileText(QByteArrayView bytes);

// The lines of the text, a line break being LF or CR LF; lines starting with "#####" are
// skipped, and a text that ends with a line break has no empty line after it. A missing or
// unreadable line number or position ID is 0 (a position ID of 0: the line is no position);
// cells beyond `columns` are dropped.
std::vector<PriceFileLine> parsePriceFileText(QStringView text, int columns);

// Inflates, decodes and splits a downloaded body. Throws DecompressError when the body is no
// complete zlib stream (the viewer then shows no lines).
std::vector<PriceFileLine> readPriceFile(QByteArrayView body, int columns);

// The index of the first line of that position, or -1.
qsizetype findPositionLine(const std::vector<PriceFileLine> &lines, qint64 positionId);

} // namespace vexlo
