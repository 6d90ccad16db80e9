/*
 * Takes an update answer apart and reads the package text inside it. Blocks are found by walking
 * from marker to marker, and each compressed part is inflated on the way; an inflated file can
 * then be decoded into classified lines, and those grouped into rows per template. The functions
 * share no state beyond the two marker constants. A malformed answer stops the split with an error
 * and keeps the blocks already read, while a part that does not inflate only leaves its block's
 * flag false.
 */
#include "package_reader.h"

#include "text/comma_list.h"
#include "text/cp1251.h"

#include <zlib.h>

namespace vexlo::test {

namespace {
const QByteArray kHeaderEnd("##END DESCR##");
const QByteArray kFileEnd("##END FILE##");
} // namespace

// Positions are byte offsets. For a block at 0 with a 40-byte header, the header marker is found
// at 55 and the compressed data starts at 55 + 13 + 14 = 82.
SplitAnswer splitAnswer(const QByteArray &answer) {
    SplitAnswer out;
    if (!answer.startsWith("##")) {
        out.error = QStringLiteral("answer does not start with ##");
        return out;
    }
    qsizetype at = 0;
    for (;;) {
        const qsizetype p = answer.indexOf(kHeaderEnd, at);
        if (p < 0)
            break;
        AnswerBlock block;
        // Also keeps the length passed to sliced below from going negative, which it does not
        // allow.
        if (p - at < 15) {
            out.error = QStringLiteral("block opening shorter than 15 characters");
            return out;
        }
        block.opening = answer.mid(at, 15);
        block.header = fromCp1251(QByteArrayView(answer).sliced(at + 15, p - at - 15));
        block.fields = parseCommaList(block.header);
        const qsizetype fileStart = p + kHeaderEnd.size() + 14;
        if (fileStart > answer.size()) {
            out.error = QStringLiteral("answer ends inside a block");
            return out;
        }
        block.fileOpening = answer.mid(p + kHeaderEnd.size(), 14);
        const qsizetype end = answer.indexOf(kFileEnd, fileStart);
        if (end < 0) {
            out.error = QStringLiteral("no ##END FILE## after a header");
            return out;
        }
        block.compressed = answer.mid(fileStart, end - fileStart);
        block.inflated = inflateZlib(block.compressed, block.text);
        out.blocks.push_back(block);
        at = end + kFileEnd.size();
    }
    // An answer that starts with ## but holds no header marker ends up here whole, with no blocks
    // and no error.
    out.trailing = answer.mid(at);
    return out;
}

// On failure out keeps whatever was decoded before the stream broke off.
bool inflateZlib(const QByteArray &data, QByteArray &out) {
    out.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    char buffer[1024];
    int rc = Z_OK;
    // Truncated input ends the loop as well: with no input left and nothing more to write, inflate
    // returns Z_BUF_ERROR.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        // Only the filled part of the buffer is taken: 2500 bytes arrive as 1024, 1024 and 452.
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    // Input left over after the end of the stream counts as failure too.
    const bool complete = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return complete;
}

std::vector<PackageLine> packageLines(const QByteArray &file) {
    QString text;
    if (file.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(file.mid(3));
    else
        text = fromCp1251(file);
    std::vector<PackageLine> out;
    qsizetype start = 0;
    // A line end at the very end of the text adds no blank line: a, CR LF, b, LF gives two lines.
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = text.mid(start, end - start);
        // CR LF is one line end.
        start =
            end + ((end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') ? 2 : 1);
        // A line is data unless a test below matches. The end keyword must be the whole line,
        // while the other three are prefixes of 11 characters, and 2 separators more make the 13
        // that are cut off.
        PackageLine l{PackageLine::Data, line};
        if (line.startsWith(QStringLiteral("####")))
            l.kind = PackageLine::Comment;
        else if (line.trimmed().isEmpty())
            l.kind = PackageLine::Blank;
        else if (line == QStringLiteral("query_endof"))
            l.kind = PackageLine::EndOf;
        else if (line.startsWith(QStringLiteral("query_exact")))
            l = {PackageLine::Exact, line.mid(13)};
        else if (line.startsWith(QStringLiteral("query_templ")))
            l = {PackageLine::Template, line.mid(13)};
        else if (line.startsWith(QStringLiteral("query_types")))
            l = {PackageLine::Types, line.mid(13)};
        out.push_back(l);
    }
    return out;
}

// Rows and types go to the latest template, and those before the first one are dropped. The same
// SQL appearing twice gives two entries, and a second types line replaces the first.
std::vector<TemplateRows> templateRows(const std::vector<PackageLine> &lines) {
    std::vector<TemplateRows> out;
    for (const PackageLine &l : lines) {
        if (l.kind == PackageLine::Template)
            out.push_back({l.text, QString(), {}});
        else if (l.kind == PackageLine::Types && !out.empty())
            out.back().types = l.text;
        else if (l.kind == PackageLine::Data && !out.empty())
            out.back().rows.push_back(parseCommaList(l.text));
    }
    return out;
}

} // namespace vexlo::test
