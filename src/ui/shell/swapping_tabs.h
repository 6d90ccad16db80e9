#pragma once
// The main window's tab row, where dragging a tab onto another exchanges the two: the tabs
// between them stay where they are. Dropping a tab on itself, or beside the tabs, changes
// nothing.

#include <QTabBar>
#include <QTabWidget>

namespace vexlo {

class SwappingTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit SwappingTabBar(QWidget *parent = nullptr);

    // Exchanges the places of tabs `a` and `b`; the current tab stays the current one.
    void swapTabs(int a, int b);
    // The tab being dragged, or -1.
    int draggedTab() const { return m_dragging ? m_pressedTab : -1; }

signals:
    void tabsSwapped(int from, int to);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void endDrag();

    int m_pressedTab = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
};

// A tab widget with the swapping tab row.
class SwappingTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit SwappingTabWidget(QWidget *parent = nullptr);
    SwappingTabBar *swappingTabBar() const { return m_bar; }

private:
    SwappingTabBar *m_bar;
};

} // namespace vexlo
