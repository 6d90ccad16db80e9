#include "tab_window.h"

#include <QTabWidget>
#include <QWidget>

namespace vexlo {

TabWindow *tabWindowOf(QWidget *widget) {
    return dynamic_cast<TabWindow *>(widget);
}

void setTabCaption(QWidget *window, const QString &caption) {
    // A tab's page sits in the tab widget's page stack.
    for (QWidget *w = window ? window->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            const int index = tabs->indexOf(window);
            if (index >= 0)
                tabs->setTabText(index, caption);
            return;
        }
    }
}

} // namespace vexlo
