#pragma once
// The open windows written to state.ini and reopened from it, as one loop over the tabs and
// the window registry. Section "Common" holds ActivePageIndex and PagesCount; section
// "Form" + tab index holds one saved window: FormType first, then the window's own keys
// (TabWindow::saveState), then TabCaption for kinds whose caption is saved.

#include <functional>

namespace vexlo {

class IniFile;
class WindowTabs;

// After each tab or section: how many are done, of how many.
using WindowStateProgress = std::function<void(int done, int total)>;

// Writes "Common" and a "Form" + i section for every tab i whose window is of a saved kind,
// in tab order (the tabs between keep their numbers, so the sections may have gaps).
void saveWindowStates(const WindowTabs &windows, IniFile &ini,
                      const WindowStateProgress &progress = {});

// Reopens the windows of sections Form0 to Form(PagesCount - 1) in that order. A section
// whose FormType names no saved kind, or a kind not built, is skipped; a single kind already
// open is only brought forward; a window whose restoreState refuses is closed again. The
// tab saved as active becomes active when it is below the number of tabs now. A window that
// throws while it is restored ends the restoring (the windows reopened so far stay, and the
// active tab is still chosen). Returns the number of windows reopened.
int restoreWindowStates(WindowTabs &windows, const IniFile &ini,
                        const WindowStateProgress &progress = {});

} // namespace vexlo
