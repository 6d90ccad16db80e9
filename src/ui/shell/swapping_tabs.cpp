#include "swapping_tabs.h"

#include <QApplication>
#include <QMouseEvent>

namespace vexlo {

SwappingTabBar::SwappingTabBar(QWidget *parent) : QTabBar(parent) {
    // QTabBar's own moving shifts the tabs between; this bar exchanges two instead.
    setMovable(false);
}

void SwappingTabBar::swapTabs(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= count() || b >= count())
        return;
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    // Moving the lower tab to the higher place shifts the tabs between one place down; the
    // higher tab, now one place lower, then goes to the lower place and they shift back.
    moveTab(low, high);
    moveTab(high - 1, low);
    emit tabsSwapped(a, b);
}

void SwappingTabBar::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        m_pressedTab = tabAt(event->position().toPoint());
        m_pressPos = event->position().toPoint();
        m_dragging = false;
    }
    QTabBar::mousePressEvent(event);
}

void SwappingTabBar::mouseMoveEvent(QMouseEvent *event) {
    if (m_pressedTab >= 0 && (event->buttons() & Qt::LeftButton) && !m_dragging &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >=
            QApplication::startDragDistance()) {
        m_dragging = true;
        setCursor(Qt::DragMoveCursor);
    }
    QTabBar::mouseMoveEvent(event);
}

void SwappingTabBar::mouseReleaseEvent(QMouseEvent *event) {
    const bool dropped = event->button() == Qt::LeftButton && m_dragging;
    const int from = m_pressedTab;
    const int to = tabAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        endDrag();
    QTabBar::mouseReleaseEvent(event);
    if (dropped && to >= 0 && to != from)
        swapTabs(from, to);
}

void SwappingTabBar::endDrag() {
    if (m_dragging)
        unsetCursor();
    m_dragging = false;
    m_pressedTab = -1;
}

SwappingTabWidget::SwappingTabWidget(QWidget *parent)
    : QTabWidget(parent), m_bar(new SwappingTabBar(this)) {
    setTabBar(m_bar);
}

} // namespace vexlo
