#pragma once
// The working windows in the main window's tabs, handled through the window registry:
// opening a window of a kind (a single kind already open is brought forward instead),
// finding one by form type and key, closing a tab under the window's close query, and
// refreshing. Needs no data module, so the saved-windows loop and the tests use it on a bare
// tab widget.

#include "window_registry.h"

#include <QString>
#include <QVariant>

class QTabWidget;
class QWidget;

namespace vexlo {

class TabWindow;

class WindowTabs {
public:
    // `tabs` outlives this object.
    WindowTabs(QTabWidget &tabs, WindowRegistry registry);

    QTabWidget &tabs() const { return m_tabs; }
    const WindowRegistry &registry() const { return m_registry; }
    // Whether windows of the form type can be opened (a kind of the table that is built).
    bool canOpen(QStringView formType) const;

    // The working window in tab `index`, or null.
    TabWindow *windowAt(int index) const;
    // Scans the tabs from the last to the first for a window of the form type; with a key,
    // only one whose windowKey() equals it. Null when there is none.
    QWidget *find(QStringView formType, const QVariant &key = {}) const;
    // Makes the window's tab the active one; false when it is in no tab.
    bool activate(QWidget *window);

    // Opens a window of the kind with the hourglass cursor shown: builds it, docks it into a
    // new active tab under the kind's caption (or the window's own) and gives it the focus.
    // A single kind that is open already is activated and returned instead. Null when the
    // form type is unknown or its window is not built.
    QWidget *open(QStringView formType, const WindowArgs &args = {});
    // Docks a window into a new active tab with the caption and shows it; the tab owns it.
    int dock(QWidget *window, const QString &caption);
    // Asks the tab's window whether it may close; true when the tab was closed (and the
    // window deleted).
    bool closeTab(int index);

    // Every working window reloads its data.
    void refreshAll();

private:
    QTabWidget &m_tabs;
    WindowRegistry m_registry;
};

} // namespace vexlo
