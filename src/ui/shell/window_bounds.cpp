#include "window_bounds.h"

#include <algorithm>

namespace vexlo {

QRect fitWindowBounds(const QRect &saved, const QRect &screen) {
    QRect r = saved;
    const int screenBottom = screen.y() + screen.height();
    const int screenRight = screen.x() + screen.width();
    if (r.y() + r.height() > screenBottom)
        r.moveTop(std::max(screen.y(), screenBottom - r.height()));
    if (r.x() + r.width() > screenRight)
        r.moveLeft(std::max(screen.x(), screenRight - r.width()));
    return r;
}

} // namespace vexlo
