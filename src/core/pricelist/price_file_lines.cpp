/*
 * Turns a downloaded price file into rows for the viewer. The body passes through inflating,
 * decoding and splitting in that order, each step working on the whole result of the one before,
 * with no state kept between calls.
 */
#include "price_file_lines.h"

#include "text/comma_list.h"
#include "text/cp1251.h"
#include "update/decompress.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// A missing or unreadable field is 0. For the position ID that means no position: a line whose
// position cannot be read is shown as a note and can never add another position (whatever has
// ID 1, say) to a specification.
qint64 readNumber(const QStringList &fields, qsizetype index) {
    if (index >= fields.size())
        return 0;
    bool ok = false;
    const qint64 value = fields[index].toLongLong(&ok);
    return ok ? value : 0;
}

QString decodeWith(QStringDecoder::Encoding encoding, QByteArrayView bytes) {
    // The whole text comes in one call, so a character cut off at its end is not held back for a
    // next one.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

QString decodePriceFileText(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringDecoder::Utf8, bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringDecoder::Utf16LE, bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringDecoder::Utf16BE, bytes.sliced(2));
    return fromCp1251(bytes);
}

std::vector<PriceFileLine> parsePriceFileText(QStringView text, int columns) {
    std::vector<PriceFileLine> lines;
    // A negative column count would not be a valid size for the resize below.
    columns = qMax(0, columns);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QStringView line = text.sliced(start, end - start);
        // Steps over the line break. For "a" and LF, start becomes 2, the text's length, and the
        // loop ends without an extra row; an empty line in the middle still gives a row with both
        // numbers 0.
        start = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u"#####"))
            continue;
        const QStringList fields = parseCommaList(line);
        PriceFileLine out{readNumber(fields, 0), readNumber(fields, 1),
                          fields.size() > 2 ? fields.sliced(2) : QStringList()};
        // Pads and cuts alike: with three columns, the fields 7, 42 and "a" give the cells "a", ""
        // and "".
        out.Cells.resize(columns);
        lines.push_back(std::move(out));
    }
    return lines;
}

std::vector<PriceFileLine> readPriceFile(QByteArrayView body, int columns) {
    return parsePriceFileText(decodePriceFileText(inflateZlib(body)), columns);
}

// Lines that are no position may share the ID 0, so searching for 0 finds the first such line.
qsizetype findPositionLine(const std::vector<PriceFileLine> &lines, qint64 positionId) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].PositionId == positionId)
            return qsizetype(i);
    }
    return -1;
}

} // namespace vexlo
