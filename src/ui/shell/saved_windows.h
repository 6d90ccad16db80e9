#pragma once
// The saved open windows (state.ini): written when the main window closes with the option
// "Сохранять открытые окна при закрытии приложения" on, reopened at the next start. The main
// window calls these at its first showing and at its closing; without an implementation set
// nothing is saved or reopened.

namespace vexlo {

class TVexloFormMain;

class SavedWindows {
public:
    virtual ~SavedWindows() = default;
    virtual void SaveOpenWindows(TVexloFormMain &window) = 0;
    virtual void OpenSavedWindows(TVexloFormMain &window) = 0;
};

} // namespace vexlo
