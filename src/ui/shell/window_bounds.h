#pragma once
// Where the main window opens: the bounds stored at the last close, on the screen they were
// on, moved back onto that screen when they reach past any of its edges (a monitor that has
// gone, a screen that became smaller).

#include <QList>
#include <QRect>

namespace vexlo {

// `saved`: left, top, width and height as stored (settings 1204, 1202, 1203, 1201);
// `screen`: the geometry of the screen the window opens on. A window that reaches below the
// screen's bottom is moved up so that its bottom edge meets it, one that reaches past the
// right edge is moved left; one that starts above or left of the screen is moved down or
// right onto it. The top-left corner always ends on the screen, so the title bar stays
// reachable even when the saved size is larger than the screen.
QRect fitWindowBounds(const QRect &saved, const QRect &screen);

// Which of `screens` (their geometries) a window with the saved bounds opens on: the one
// that holds the largest part of it; the first one (the primary screen) when it lies on
// none of them. -1 when there are no screens.
int screenForBounds(const QRect &saved, const QList<QRect> &screens);

} // namespace vexlo
