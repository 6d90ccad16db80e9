/*
 * Draws a horizontal grid header whose sections can show a sort arrow and a filter button, and
 * reports clicks on that button. The m_state callback supplies the sort and filter state of a
 * section each time it is painted or hit-tested; nothing is cached here, so the header must be
 * repainted when that state changes. Painting and mouse handling both take the button's place from
 * buttonRect, which keeps the clickable area where the button is drawn. Presses elsewhere go on to
 * QHeaderView.
 */
#include "grid_header.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>

namespace vexlo {

namespace {
constexpr int ButtonWidth = 14;
constexpr int SortMarkWidth = 9;
// Narrow columns (the 22-pixel city columns) still get their button.
constexpr int ButtonMinSection = ButtonWidth + 8;
} // namespace

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    // The built-in indicator stays off because paintSection draws its own mark.
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A right click arrives as the customContextMenuRequested signal instead of opening a menu
    // here.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

// The result is in viewport coordinates, as mouse positions are, and moves with scrolling. It is
// empty for a hidden section, for one without a button, and while no state callback is set.
QRect GridHeader::filterButtonRect(int logicalIndex) const {
    if (!m_state || isSectionHidden(logicalIndex))
        return QRect();
    const QRect section(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex),
                        height());
    return buttonRect(section, m_state(logicalIndex));
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
    const SectionState state = m_state ? m_state(logicalIndex) : SectionState{};
    // Space is handed out from the right: button, sort mark, then caption. For a section from 0 to
    // 99 with both marks the button covers 85 to 98, the arrow 75 to 83, and the caption 4 to 73.
    const QRect button = buttonRect(rect, state);
    const bool sorted = state.sortOrder == 1 || state.sortOrder == 2;
    // The caption keeps clear of the marks: it is elided in what is left of the section.
    QRect textRect = rect.adjusted(4, 0, -3, 0);
    if (button.isValid())
        textRect.setRight(button.left() - 2);
    QRect sortRect;
    if (sorted) {
        sortRect =
            QRect(textRect.right() - SortMarkWidth + 1, rect.top(), SortMarkWidth, rect.height());
        textRect.setRight(sortRect.left() - 2);
    }

    painter->save();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.state |= QStyle::State_Enabled;
    opt.position = QStyleOptionHeader::Middle;
    opt.sortIndicator = QStyleOptionHeader::None;
    // This control element paints only the section's background and frame. The caption is drawn
    // separately below, since the style's own label would not know about the narrowed text area.
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    const QString caption =
        model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    if (textRect.width() > 0) {
        painter->setClipRect(rect);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(textRect, int(defaultAlignment()),
                          fontMetrics().elidedText(caption, Qt::ElideRight, textRect.width()));
    }
    painter->restore();

    painter->save();
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing);
    if (sorted) {
        // An arrow with a shaft, pointing up for ascending and down for descending: unlike the
        // filter button, it has no frame and stands on its own.
        const qreal cx = sortRect.left() + sortRect.width() / 2.0;
        const qreal cy = sortRect.top() + sortRect.height() / 2.0;
        // Screen y grows downwards, so -1 points up. For ascending order the shaft runs from cy +
        // 5 to cy - 1 and the head from cy - 0.5 to its tip at cy - 5; the half-pixel overlap
        // leaves no gap between them.
        const qreal dir = state.sortOrder == 1 ? -1 : 1; // where the head points
        const QColor ink = palette().color(QPalette::ButtonText);
        painter->setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::FlatCap));
        painter->drawLine(QPointF(cx, cy - dir * 5), QPointF(cx, cy + dir * 1));
        QPainterPath head;
        head.moveTo(cx - 3.5, cy + dir * 0.5);
        head.lineTo(cx + 3.5, cy + dir * 0.5);
        head.lineTo(cx, cy + dir * 5);
        head.closeSubpath();
        painter->fillPath(head, ink);
    }
    if (button.isValid()) {
        // A drop-down button with a funnel in it, filled while a filter is set.
        const QRectF frame = QRectF(button).adjusted(0.5, 2.5, -0.5, -2.5);
        const QColor border = palette().color(QPalette::Mid);
        QColor funnelColour = palette().color(QPalette::ButtonText);
        if (state.filtered) {
            painter->setPen(QPen(palette().color(QPalette::Highlight).darker(120), 1));
            painter->setBrush(palette().color(QPalette::Highlight));
            funnelColour = palette().color(QPalette::HighlightedText);
        } else {
            painter->setPen(QPen(border, 1));
            painter->setBrush(palette().color(QPalette::Base));
        }
        painter->drawRoundedRect(frame, 2, 2);
        const QPointF c = frame.center();
        QPainterPath funnel;
        funnel.moveTo(c.x() - 3.5, c.y() - 3);
        funnel.lineTo(c.x() + 3.5, c.y() - 3);
        funnel.lineTo(c.x() + 1, c.y());
        funnel.lineTo(c.x() + 1, c.y() + 3.5);
        funnel.lineTo(c.x() - 1, c.y() + 2.5);
        funnel.lineTo(c.x() - 1, c.y());
        funnel.closeSubpath();
        painter->fillPath(funnel, funnelColour);
    }
    painter->restore();
}

QRect GridHeader::buttonRect(const QRect &section, const SectionState &state) {
    // A section exactly 22 pixels wide (14 + 8) still gets its button; at 21 there is none, and
    // neither painting nor clicking finds one.
    if (!state.filterable || section.width() < ButtonMinSection)
        return QRect();
    // QRect::right() is the last pixel inside the section, so the button stops one pixel short of
    // the edge: in a section from 0 to 21 it covers 7 to 20.
    return QRect(section.right() - ButtonWidth, section.top() + 1, ButtonWidth,
                 section.height() - 2);
}

void GridHeader::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        const int logical = logicalIndexAt(event->position().toPoint());
        // logicalIndexAt gives -1 past the last section, so that is ruled out first.
        if (logical >= 0 && filterButtonRect(logical).contains(event->position().toPoint())) {
            emit filterButtonClicked(logical, event->globalPosition().toPoint());
            // The base class never sees this press, so the filter button neither sorts the column
            // nor starts moving or resizing it. The global position lets the receiver place a
            // popup at the pointer.
            event->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Both widths (23 pixels together) are added whatever the section's state, so the suggested
    // width does not change when a column is sorted or gets a filter.
    size.rwidth() += ButtonWidth + SortMarkWidth;
    return size;
}

} // namespace vexlo
