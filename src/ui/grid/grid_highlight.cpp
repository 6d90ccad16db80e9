/*
 * Breaks, draws and measures cell text in which the search words are marked. Drawing and measuring
 * both go through breakAtSpaces with the same inset and the same way of measuring, so a row sized
 * by highlightedTextHeight holds the lines that drawHighlightedText paints, provided both get the
 * same font. Each line is then cut into marked and plain pieces that are painted from left to
 * right.
 */
#include "grid_highlight.h"

#include "search/highlight_words.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>

using namespace Qt::StringLiterals;

namespace vexlo {

QStringList breakAtSpaces(const QString &text, int width, const TextAdvance &advance) {
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        QString line;
        bool started = false;
        // Splitting at each single blank keeps empty parts, so double blanks inside a line
        // survive. At 10 pixels a character and a width of 50, "ab cd ef" gives "ab cd" (50 fits)
        // and then "ef", since the whole would need 80; the blank at the break is dropped.
        for (const QString &word : paragraph.split(u' ')) {
            // A flag rather than a test for an empty line, because a paragraph that starts with a
            // blank has an empty first word.
            if (!started) {
                line = word;
                started = true;
                continue;
            }
            const QString longer = line + u' ' + word;
            if (advance(longer) <= width) {
                line = longer;
            } else {
                lines.append(line);
                line = word;
            }
        }
        lines.append(line);
    }
    return lines;
}

namespace {

// One line from `x` on the baseline `baseline`, in pieces, stopping at the clip's edge.
void drawLine(QPainter &painter, const QFontMetrics &metrics, int x, int top, int baseline,
              const QString &line, const QStringList &words, const QColor &textColor) {
    for (const HighlightSegment &piece : highlightSegments(line, words)) {
        const QString part = line.mid(piece.start, piece.length);
        const int width = metrics.horizontalAdvance(part);
        if (piece.marked) {
            // The ground goes down before the text, which would otherwise be painted over.
            painter.fillRect(QRect(x, top, width, metrics.height()), highlightMarkGround());
            painter.setPen(highlightMarkText());
        } else {
            painter.setPen(textColor);
        }
        painter.drawText(QPoint(x, baseline), part);
        x += width;
        // Pieces beyond the clip would not show, so a long text costs no more than its visible
        // part.
        if (x > painter.clipBoundingRect().right() + 1)
            break;
    }
}

} // namespace

void drawHighlightedText(QPainter &painter, const QRect &cell, const QString &text,
                         const QStringList &words, bool oneLine, const QColor &textColor) {
    const QRect area =
        cell.adjusted(kHighlightInset, kHighlightInset, -kHighlightInset, -kHighlightInset);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    painter.save();
    // The clip is the whole cell, not the inset area, so a long line runs on to the cell's edge;
    // intersecting keeps any clip the caller has set.
    painter.setClipRect(cell, Qt::IntersectClip);
    const QFontMetrics metrics = painter.fontMetrics();
    if (oneLine) {
        QString line = text;
        line.replace(u'\n', u' ');
        // Centres the line: an area 16 high and a font 12 high leave 2 pixels above. A font taller
        // than the area gives a negative offset, and the clip cuts both ends.
        const int top = area.top() + (area.height() - metrics.height()) / 2;
        drawLine(painter, metrics, area.left(), top, top + metrics.ascent(), line, words,
                 textColor);
    } else {
        const QStringList lines = breakAtSpaces(text, area.width(), [&metrics](QStringView s) {
            return metrics.horizontalAdvance(s.toString());
        });
        int top = area.top();
        for (const QString &line : lines) {
            // A line that starts inside the area is still drawn, even if the clip cuts its lower
            // part.
            if (top > area.bottom())
                break;
            drawLine(painter, metrics, area.left(), top, top + metrics.ascent(), line, words,
                     textColor);
            top += metrics.lineSpacing();
        }
    }
    painter.restore();
}

int highlightedTextHeight(const QString &text, int cellWidth, const QFontMetrics &metrics) {
    const QStringList lines =
        breakAtSpaces(text, cellWidth - 2 * kHighlightInset, [&metrics](QStringView s) {
            return metrics.horizontalAdvance(s.toString());
        });
    // Three lines at a spacing of 15 need 3 * 15 + 2 * 2 = 49 pixels.
    return int(lines.size()) * metrics.lineSpacing() + 2 * kHighlightInset;
}

} // namespace vexlo
