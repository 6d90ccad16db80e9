#include "status_panel.h"

#include <QPainter>

#include <cmath>

namespace vexlo {

namespace {
// Room on each side of the text inside the frame.
int padding(const QFontMetrics &metrics) {
    return metrics.averageCharWidth() / 2 + 1;
}
} // namespace

StatusPanel::StatusPanel(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // No wider than the text, narrower when the bar has to be.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

QSize StatusPanel::sizeHint() const {
    const QFontMetrics metrics(font());
    // Rounded up, with a pixel to spare: the shortening compares the exact width.
    const int width = text().isEmpty()
                          ? 2 * metrics.height()
                          : int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
    return {width + 2 * padding(metrics) + frameAllowance(), QLabel::sizeHint().height()};
}

QSize StatusPanel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")) + 2 * padding(metrics) +
                frameAllowance(),
            QLabel::minimumSizeHint().height()};
}

int StatusPanel::frameAllowance() const {
    // The frame and margins, whatever the style makes of them.
    return width() - contentsRect().width();
}

QRect StatusPanel::textRect() const {
    const int pad = padding(fontMetrics());
    return contentsRect().adjusted(pad, 0, -pad, 0);
}

QString StatusPanel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
}

void StatusPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    drawFrame(&painter);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(textRect(), int(Qt::AlignLeft | Qt::AlignVCenter), shownText());
}

} // namespace vexlo
