#pragma once
// Cells of a highlighted column: the search words red on yellow inside the text, on a plain
// white (or grey) ground. The text stands 2 pixels inside the cell; a fixed-height row shows
// one line cut at the cell's right edge, a growing row the text broken at blanks.

#include <QColor>
#include <QStringList>

#include <functional>

class QFontMetrics;
class QPainter;
class QRect;

namespace vexlo {

// How wide a piece of text is drawn, in pixels.
using TextAdvance = std::function<int(QStringView)>;

// The lines of `text` broken at blanks so that each fits `width`: as many words per line as
// fit, a word wider than the width on a line of its own. Line breaks in the text end lines
// too. An empty text is one empty line.
QStringList breakAtSpaces(const QString &text, int width, const TextAdvance &advance);

constexpr int kHighlightInset = 2;
// The ground of an unselected highlighted cell whose row the row hook greys.
inline QColor highlightGreyGround() {
    return QColor(230, 230, 230);
}
inline QColor highlightMarkText() {
    return QColor(Qt::red);
}
inline QColor highlightMarkGround() {
    return QColor(Qt::yellow);
}

// Draws `text` inside `cell` (the inset is applied here) in `textColor`, the words marked;
// the ground is the caller's. `oneLine`: the fixed-height rule.
void drawHighlightedText(QPainter &painter, const QRect &cell, const QString &text,
                         const QStringList &words, bool oneLine, const QColor &textColor);
// The height a growing row needs for `text` in a cell `cellWidth` wide.
int highlightedTextHeight(const QString &text, int cellWidth, const QFontMetrics &metrics);

} // namespace vexlo
