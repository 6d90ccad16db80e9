#include "grid_header.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vexlo {

namespace {
constexpr int ButtonWidth = 12;
constexpr int SortMarkWidth = 9;
// Narrow columns (the 22-pixel city columns) still get their button.
constexpr int ButtonMinSection = ButtonWidth + 8;
} // namespace

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

QRect GridHeader::filterButtonRect(int logicalIndex) const {
    if (!m_state || !m_state(logicalIndex).filterable)
        return QRect();
    const int x = sectionViewportPosition(logicalIndex);
    const int width = sectionSize(logicalIndex);
    if (width < ButtonMinSection)
        return QRect();
    return QRect(x + width - ButtonWidth - 1, 1, ButtonWidth, height() - 2);
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
    // The base class leaves an empty clip region behind when the painter had none, which would
    // swallow the marks drawn after it; its state is kept apart.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!m_state)
        return;
    const SectionState state = m_state(logicalIndex);
    painter->save();
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing);
    int right = rect.right() - 2;
    if (state.filterable && rect.width() >= ButtonMinSection) {
        const QRect button(rect.right() - ButtonWidth, rect.top() + 1, ButtonWidth,
                           rect.height() - 2);
        const QColor colour =
            state.filtered ? QColor(33, 110, 210) : palette().color(QPalette::Mid);
        QPainterPath arrow;
        const QPointF c = button.center();
        arrow.moveTo(c.x() - 3.5, c.y() - 1.5);
        arrow.lineTo(c.x() + 3.5, c.y() - 1.5);
        arrow.lineTo(c.x(), c.y() + 2.5);
        arrow.closeSubpath();
        painter->fillPath(arrow, colour);
        right = button.left() - 1;
    }
    if (state.sortOrder == 1 || state.sortOrder == 2) {
        const qreal cx = right - SortMarkWidth / 2.0;
        const qreal cy = rect.center().y();
        QPainterPath mark;
        if (state.sortOrder == 1) {
            mark.moveTo(cx - 3.5, cy + 2);
            mark.lineTo(cx + 3.5, cy + 2);
            mark.lineTo(cx, cy - 2.5);
        } else {
            mark.moveTo(cx - 3.5, cy - 2);
            mark.lineTo(cx + 3.5, cy - 2);
            mark.lineTo(cx, cy + 2.5);
        }
        mark.closeSubpath();
        painter->fillPath(mark, palette().color(QPalette::ButtonText));
    }
    painter->restore();
}

void GridHeader::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        const int logical = logicalIndexAt(event->position().toPoint());
        if (logical >= 0 && filterButtonRect(logical).contains(event->position().toPoint())) {
            emit filterButtonClicked(logical, event->globalPosition().toPoint());
            event->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    size.rwidth() += ButtonWidth + SortMarkWidth;
    return size;
}

} // namespace vexlo
