#pragma once
// The copy commands' way to the clipboard.

#include <QString>

namespace vexlo::platform {

// Puts the text on the system clipboard as Unicode text. Programs on X11 and Wayland read the
// clipboard as UTF-8, so there is no keyboard-layout switching to do before the copy, as a
// desktop whose clipboard readers take single-byte text would need.
void SetTextToBuffer(const QString &text);

} // namespace vexlo::platform
