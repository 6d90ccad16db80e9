/*
 * Opens, finds, closes and refreshes the pages of a tab widget that belongs to the caller. The tab
 * widget itself is the only list of open windows, so searches walk its pages, and an index is good
 * only until a tab is removed or moved. open() looks up the kind, reuses an open window of a
 * single kind, and otherwise builds one and hands it to dock().
 */
#include "window_tabs.h"

#include "tab_window.h"
#include "wait_cursor.h"

#include <QTabWidget>
#include <QWidget>

namespace vexlo {

WindowTabs::WindowTabs(QTabWidget &tabs, WindowRegistry registry)
    : m_tabs(tabs), m_registry(std::move(registry)) {}

bool WindowTabs::canOpen(QStringView formType) const {
    const WindowKind *kind = m_registry.find(formType);
    return kind && kind->available();
}

TabWindow *WindowTabs::windowAt(int index) const {
    return tabWindowOf(m_tabs.widget(index));
}

QWidget *WindowTabs::find(QStringView formType, const QVariant &key) const {
    // dock() appends, so going backwards meets the most recently docked match first, as long as
    // the tabs have not been reordered.
    for (int i = m_tabs.count() - 1; i >= 0; --i) {
        const TabWindow *window = windowAt(i);
        if (!window || window->formType() != formType)
            continue;
        // A null key skips this test, so the form type alone decides.
        if (!key.isNull() && window->windowKey() != key)
            continue;
        return m_tabs.widget(i);
    }
    return nullptr;
}

bool WindowTabs::activate(QWidget *window) {
    const int index = window ? m_tabs.indexOf(window) : -1;
    if (index < 0)
        return false;
    m_tabs.setCurrentIndex(index);
    return true;
}

QWidget *WindowTabs::open(QStringView formType, const WindowArgs &args) {
    const WindowKind *kind = m_registry.find(formType);
    if (!kind || !kind->available())
        return nullptr;
    if (kind->single) {
        if (QWidget *open = find(formType)) {
            activate(open);
            return open;
        }
    }
    // Shown only once a window is really to be built; the destructor restores the cursor on each
    // return below and also when create() throws.
    WaitCursor wait;
    QWidget *window = kind->create(args);
    if (!window)
        return nullptr;
    QString caption = kind->caption;
    if (caption.isEmpty()) {
        if (const TabWindow *tab = tabWindowOf(window))
            caption = tab->tabCaption();
    }
    dock(window, caption);
    if (TabWindow *tab = tabWindowOf(window))
        tab->LastOpenDate = QDateTime::currentDateTime();
    window->setFocus();
    return window;
}

int WindowTabs::dock(QWidget *window, const QString &caption) {
    const int index = m_tabs.addTab(window, caption);
    m_tabs.setCurrentIndex(index);
    window->show();
    return index;
}

bool WindowTabs::closeTab(int index) {
    QWidget *widget = m_tabs.widget(index);
    if (!widget)
        return false;
    // A page that is not a TabWindow is closed without being asked.
    if (TabWindow *window = tabWindowOf(widget); window && !window->canClose())
        return false;
    m_tabs.removeTab(index);
    // The tab widget does not delete a removed page. The canClose() check has to come before this,
    // since the window cannot be brought back.
    delete widget;
    return true;
}

void WindowTabs::refreshAll() {
    for (int i = 0; i < m_tabs.count(); ++i) {
        if (TabWindow *window = windowAt(i))
            window->RefreshForm();
    }
}

} // namespace vexlo
