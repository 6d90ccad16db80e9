/*
 * Picks a screen for a stored window rectangle by overlap, and shifts a rectangle onto a given
 * screen without changing its size.
 */
#include "window_bounds.h"

#include <algorithm>

namespace vexlo {

QRect fitWindowBounds(const QRect &saved, const QRect &screen) {
    QRect r = saved;
    // Computed from top plus height because QRect::bottom() is one less. On a 1920x1080 screen at
    // 0,0, a saved 800x600 at 1500,900 ends at 2300,1500 and is moved to 1120,480.
    const int screenBottom = screen.y() + screen.height();
    const int screenRight = screen.x() + screen.width();
    if (r.y() + r.height() > screenBottom)
        r.moveTop(screenBottom - r.height());
    if (r.x() + r.width() > screenRight)
        r.moveLeft(screenRight - r.width());
    // Last, so that a window larger than the screen keeps its top-left corner on it.
    if (r.y() < screen.y())
        r.moveTop(screen.y());
    if (r.x() < screen.x())
        r.moveLeft(screen.x());
    return r;
}

int screenForBounds(const QRect &saved, const QList<QRect> &screens) {
    if (screens.isEmpty())
        return -1;
    int best = 0;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect common = screens[i].intersected(saved);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        // Strictly greater, so equal overlaps keep the earlier screen and no overlap at all keeps
        // index 0.
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

} // namespace vexlo
