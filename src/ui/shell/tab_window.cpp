#include "tab_window.h"

#include <QWidget>

namespace vexlo {

TabWindow *tabWindowOf(QWidget *widget) {
    return dynamic_cast<TabWindow *>(widget);
}

} // namespace vexlo
