/*
 * Paints the small grid pictures in code and maps availability digits and status codes to them.
 * gridGlyph has draw paint every picture on its first call and keeps them for the rest of the
 * program; gridGlyphIcon wraps one as an icon. stockGlyph and statusGlyph only translate codes to
 * indices, and their -1 can go straight to gridGlyph, which answers it with an empty image. The
 * shape helpers each set the pen and brush they need, so they can be combined in any order.
 */
#include "grid_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace vexlo {

namespace {

const QColor Green(46, 160, 67);
const QColor Blue(33, 110, 210);
const QColor Orange(230, 130, 20);
const QColor Red(205, 40, 40);
const QColor Purple(130, 70, 180);
const QColor Grey(120, 120, 120);

void box(QPainter &p, const QColor &colour, const QRectF &rect) {
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    p.drawRoundedRect(rect, 2, 2);
}

// The point (x, y) is the middle of the tail and `length` includes the 4-pixel head, so it must be
// more than 4. With x = 1 and length 14 the shaft runs from 1 to 11 and the tip is at 15.
void arrow(QPainter &p, const QColor &colour, qreal x, qreal y, qreal length) {
    QPainterPath path;
    path.moveTo(x, y - 1.5);
    path.lineTo(x + length - 4, y - 1.5);
    path.lineTo(x + length - 4, y - 4);
    path.lineTo(x + length, y);
    path.lineTo(x + length - 4, y + 4);
    path.lineTo(x + length - 4, y + 1.5);
    path.lineTo(x, y + 1.5);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

// The three status pictures, each in the whole cell or shrunk into its upper left part when
// the hidden-list mark goes beside it.
void damaged(QPainter &p, const QRectF &r) {
    box(p, Orange, r);
    p.setPen(QPen(Qt::white, 1.4));
    // The crack's points are fractions of the width in both directions, which suits the square
    // areas draw passes and lets the same shape fit 13 or 10 pixels.
    const qreal w = r.width();
    p.drawPolyline(QPolygonF{QPointF(r.left() + w * 0.2, r.top() + w * 0.2),
                             QPointF(r.left() + w * 0.55, r.top() + w * 0.45),
                             QPointF(r.left() + w * 0.35, r.top() + w * 0.6),
                             QPointF(r.left() + w * 0.8, r.top() + w * 0.85)});
}

void missing(QPainter &p, const QRectF &r) {
    p.setPen(QPen(Grey, 1));
    p.setBrush(Qt::white);
    p.drawRect(r.adjusted(r.width() * 0.12, 0, -r.width() * 0.12, 0));
    // The bar's thickness scales with the picture: about 2 pixels at width 13 and 1.6 at width 10.
    p.setPen(QPen(Red, r.width() * 0.16, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(r.left() + r.width() * 0.25, r.center().y()),
               QPointF(r.right() - r.width() * 0.25, r.center().y()));
}

void demo(QPainter &p, const QRectF &r) {
    p.setPen(QPen(Purple.darker(130), 1));
    p.setBrush(Purple);
    p.drawEllipse(r);
    QFont font;
    font.setBold(true);
    // A pixel size keeps the letter in proportion whatever the screen resolution: height 13 gives
    // 9 and height 10 gives 7, as the fraction is cut off.
    font.setPixelSize(int(r.height() * 0.75));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("D"));
}

// Crossed eye: the price list takes no part in the catalogue's prices.
void hiddenMark(QPainter &p, const QRectF &r) {
    p.setPen(QPen(Grey.darker(120), 1.2));
    p.setBrush(Qt::white);
    QPainterPath eye;
    eye.moveTo(r.left(), r.center().y());
    // A quadratic curve gets only halfway to its control point, so the control point lies outside
    // the rectangle while the lid stays inside. For top 4 and height 8 the control point is at
    // 2.4, the corners are at 8 and the lid peaks at 5.2.
    eye.quadTo(r.center().x(), r.top() - r.height() * 0.2, r.right(), r.center().y());
    eye.quadTo(r.center().x(), r.bottom() + r.height() * 0.2, r.left(), r.center().y());
    p.drawPath(eye);
    p.setBrush(Grey.darker(120));
    const qreal radius = r.height() * 0.18;
    p.drawEllipse(r.center(), radius, radius);
    p.setPen(QPen(Red, 1.6));
    p.drawLine(r.bottomLeft(), r.topRight());
}

QImage draw(int index) {
    QImage image(GridGlyphSize, GridGlyphSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates ending in .5 put a one-pixel pen on pixel centres, which keeps straight edges
    // sharp under antialiasing.
    const QRectF whole(1.5, 1.5, 13, 13);
    const QRectF small(0.5, 0.5, 10, 10);
    // This area overlaps the lower right of `small`, so in the combined pictures the eye is
    // painted after the status and covers that corner.
    const QRectF corner(7.5, 8.5, 8, 7);
    switch (index) {
    case GlyphStockTransit:
        box(p, Green, QRectF(1.5, 1.5, 8, 8));
        arrow(p, Blue, 2, 12.5, 13);
        break;
    case GlyphStock:
        box(p, Green, QRectF(3.5, 3.5, 9, 9));
        break;
    case GlyphTransit:
        arrow(p, Blue, 1, 8, 14);
        break;
    case GlyphLink: {
        p.setPen(QPen(Blue, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1.5, 5.5, 8, 5), 2.5, 2.5);
        p.drawRoundedRect(QRectF(6.5, 5.5, 8, 5), 2.5, 2.5);
        break;
    }
    case GlyphDamaged:
        damaged(p, whole);
        break;
    case GlyphMissing:
        missing(p, whole);
        break;
    case GlyphDemo:
        demo(p, whole);
        break;
    case GlyphHiddenList:
        hiddenMark(p, QRectF(1, 4, 14, 8));
        break;
    case GlyphHiddenDamaged:
        damaged(p, small);
        hiddenMark(p, corner);
        break;
    case GlyphHiddenMissing:
        missing(p, small);
        hiddenMark(p, corner);
        break;
    case GlyphHiddenDemo:
        demo(p, small);
        hiddenMark(p, corner);
        break;
    case GlyphReport: {
        QPainterPath triangle;
        triangle.moveTo(8, 1);
        triangle.lineTo(15, 14.5);
        triangle.lineTo(1, 14.5);
        triangle.closeSubpath();
        p.setPen(QPen(Orange.darker(130), 1));
        p.setBrush(QColor(250, 200, 40));
        p.drawPath(triangle);
        p.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(8, 5), QPointF(8, 10));
        p.drawPoint(QPointF(8, 12.5));
        break;
    }
    default:
        break;
    }
    return image;
}

} // namespace

const QImage &gridGlyph(int index) {
    // Built once, and C++ makes this initialisation thread-safe. The first call needs a running
    // QGuiApplication, because the demo picture draws a letter with a font.
    static const std::array<QImage, GlyphCount> glyphs = [] {
        std::array<QImage, GlyphCount> images;
        for (int i = 0; i < GlyphCount; ++i)
            images[size_t(i)] = draw(i);
        return images;
    }();
    // Both results are static, so the returned reference stays valid until the program ends.
    static const QImage none;
    if (index < 0 || index >= GlyphCount)
        return none;
    return glyphs[size_t(index)];
}

QIcon gridGlyphIcon(int index) {
    // An index out of range gives a null icon, since the empty image becomes a null pixmap.
    return QIcon(QPixmap::fromImage(gridGlyph(index)));
}

int stockGlyph(int digit) {
    switch (digit) {
    case 1:
        return GlyphStockTransit;
    case 2:
        return GlyphStock;
    case 3:
        return GlyphTransit;
    default:
        return -1;
    }
}

// Codes 7, 8 and 9 are codes 2, 3 and 4 with the crossed eye added. The enum orders the pictures
// differently (status 3 is glyph 6, status 4 is glyph 5), so the index cannot be computed from the
// code.
int statusGlyph(int status) {
    switch (status) {
    case 2:
        return GlyphDamaged;
    case 3:
        return GlyphDemo;
    case 4:
        return GlyphMissing;
    case 5:
    case 6:
        return GlyphHiddenList;
    case 7:
        return GlyphHiddenDamaged;
    case 8:
        return GlyphHiddenDemo;
    case 9:
        return GlyphHiddenMissing;
    default:
        return -1;
    }
}

} // namespace vexlo
