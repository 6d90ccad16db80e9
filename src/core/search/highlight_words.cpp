/*
 * Splits a search text into words and cuts a line into plain and marked pieces around them.
 * highlightSegments searches a lower-cased copy of the line, and its offsets hold for the original
 * because lowerKeepingLength never changes the length. No state is kept between calls.
 */
#include "highlight_words.h"

#include "split_space.h"

using namespace Qt::StringLiterals;

namespace vexlo {

QStringList highlightWords(const QString &searchText) {
    QString s = searchText.trimmed();
    for (QChar &c : s) {
        switch (c.unicode()) {
        case u',':
        case u'(':
        case u')':
        case u'<':
        case u'>':
        case u'{':
        case u'}':
        case u'[':
        case u']':
            c = u' ';
            break;
        case u'/':
        case u'-':
            c = u'_';
            break;
        default:
            break;
        }
    }
    s.replace(u'_', u' ');
    QStringList words;
    SplitSpace(s, words);
    return words;
}

QString lowerKeepingLength(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // The bound check comes before the read of the second half; a lone surrogate falls through
        // to the single-unit path.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t lowered = QChar::toLower(QChar::surrogateToUcs4(c, text[i + 1]));
            if (QChar::requiresSurrogates(lowered)) {
                out[i] = QChar(QChar::highSurrogate(lowered));
                out[i + 1] = QChar(QChar::lowSurrogate(lowered));
            } else {
                // A one-unit result would leave the second position of the uninitialized buffer
                // unfilled, so the pair stays as it was.
                out[i] = text[i];
                out[i + 1] = text[i + 1];
            }
            i += 2;
            continue;
        }
        out[i] = c.toLower();
        ++i;
    }
    return out;
}

std::vector<HighlightSegment> highlightSegments(QStringView line, const QStringList &words) {
    std::vector<HighlightSegment> segments;
    if (line.isEmpty())
        return segments;
    const QString lowered = lowerKeepingLength(line);
    QStringList needles;
    for (const QString &w : words) {
        // An empty needle would match at pos with length 0, and the loop below would never
        // advance.
        if (!w.isEmpty())
            needles.append(lowerKeepingLength(w));
    }
    // For "abcab" with words "b", "bc": both match at 1 and "b" wins, giving plain 0-0, marked 1,
    // plain 2-3, marked 4.
    qsizetype pos = 0;
    while (pos < lowered.size()) {
        qsizetype best = -1;
        qsizetype bestLength = 0;
        for (const QString &needle : needles) {
            const qsizetype at = lowered.indexOf(needle, pos);
            // Strictly earlier only: on a tie the word met first in the list keeps its place.
            if (at >= 0 && (best < 0 || at < best)) {
                best = at;
                bestLength = needle.size();
            }
        }
        if (best < 0)
            break;
        if (best > pos)
            segments.push_back({pos, best - pos, false});
        segments.push_back({best, bestLength, true});
        pos = best + bestLength;
    }
    if (pos < lowered.size())
        segments.push_back({pos, lowered.size() - pos, false});
    return segments;
}

} // namespace vexlo
