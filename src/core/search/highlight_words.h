#pragma once
// The search words a result window draws red on yellow in its text columns, and where they
// fall in a line of text. Pure text rules: the grid's drawing and the tests share them.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace vexlo {

// The highlight words of a search text: trimmed; , ( ) < > { } [ ] become blanks; / and -
// become underscores and then every underscore a blank (so "P5K_E" is two words as well);
// the rest is split by SplitSpace.
QStringList highlightWords(const QString &searchText);

// A piece of a line: `length` characters from `start`, drawn marked or plain.
struct HighlightSegment {
    qsizetype start = 0;
    qsizetype length = 0;
    bool marked = false;
    bool operator==(const HighlightSegment &) const = default;
};

// The line cut into plain and marked pieces, in order, covering it exactly. From the start,
// the earliest occurrence of any word (letter case aside) is marked, on equal positions the
// word earlier in the list; the search goes on after the marked piece, so a word met twice
// is marked twice and of two overlapping occurrences only the earlier one. Empty words are
// ignored; an empty line gives no pieces.
std::vector<HighlightSegment> highlightSegments(QStringView line, const QStringList &words);

// Lower case by the simple (one to one) mapping of each character, so that positions in the
// result are positions in the text: "İ" stays one character where full lower-casing makes
// it two.
QString lowerKeepingLength(QStringView text);

} // namespace vexlo
