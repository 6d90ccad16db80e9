/*
 * Draws a ring of spokes on a dark rounded square and turns its bright end by timer. Each timeout
 * moves m_frame on by one, wrapping at kSpokes, then schedules a repaint and emits frameChanged.
 * paintEvent derives every shade from m_frame alone.
 */
#include "busy_picture.h"

#include <QPainter>
#include <QPainterPath>

namespace vexlo {

BusyPicture::BusyPicture(QWidget *parent) : QWidget(parent) {
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &BusyPicture::advance);
}

void BusyPicture::start() {
    m_timer.start();
}

// Keeps m_frame, so the next start() goes on from the same spoke.
void BusyPicture::stop() {
    m_timer.stop();
}

void BusyPicture::advance() {
    m_frame = (m_frame + 1) % kSpokes;
    update();
    emit frameChanged(m_frame);
}

void BusyPicture::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(32, 32, 32, 220));
    p.drawRoundedRect(box, 10, 10);

    p.translate(box.center());
    const qreal outer = box.width() * 0.36;
    const qreal inner = outer * 0.5;
    QPen pen(Qt::white);
    pen.setWidthF(box.width() * 0.07);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke of the current frame is brightest; those behind it fade out.
        const int behind = (m_frame - i + kSpokes) % kSpokes;
        QColor c = Qt::white;
        // Opacity runs from 1.0 down to 0.2: at frame 2, spoke 2 has behind 0 and spoke 3 has (2 -
        // 3 + 12) % 12 = 11.
        c.setAlphaF(1.0 - 0.8 * behind / (kSpokes - 1));
        pen.setColor(c);
        p.setPen(pen);
        // Without save and restore the rotations would add up from spoke to spoke.
        p.save();
        p.rotate(360.0 * i / kSpokes);
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        p.restore();
    }
}

} // namespace vexlo
