#pragma once
// Where the main window opens: the bounds stored at the last close, moved back onto the screen
// when they reach past its right or bottom edge.

#include <QRect>

namespace vexlo {

// `saved`: left, top, width and height as stored (settings 1204, 1202, 1203, 1201);
// `screen`: the screen's geometry. A window that reaches below the screen's bottom is moved
// up so that its bottom edge meets it, one that reaches past the right edge is moved left.
// The window is never pushed above or left of the screen's origin, so its title bar stays
// reachable even when the saved size is larger than the screen.
QRect fitWindowBounds(const QRect &saved, const QRect &screen);

} // namespace vexlo
