#pragma once
// What a working window asks of the main window: the one catalogue search dialog, the
// price-list viewer at a position, and the specification windows. The main window provides
// it; tests hand a window a stand-in that records the calls.

#include <QtGlobal>

class QString;
class QWidget;

namespace vexlo {

class TDlgSearchItemForm2;

class WindowServices {
public:
    virtual ~WindowServices() = default;
    // The program's one catalogue search dialog, created on first use and kept until the
    // main window closes.
    virtual TDlgSearchItemForm2 *searchItemDialog() = 0;
    // The price-list viewer of price file `FPListID` (an open one or a new one), at position
    // `PitemId`; null while the viewer is not part of the program.
    virtual QWidget *OpenPriceForm(int FPListID, int PitemId) = 0;
    // The specification window of `ID`: an open one is refreshed and brought forward, else one
    // is opened; null when none was opened (also while that window is not part of the program).
    virtual QWidget *ShowConfig(int ID) = 0;
    // The open window of specification `ID`, if any, reloads its rows.
    virtual void RefreshConfigForm(int ID) = 0;
    // Whether a window of specification `ID` is open in a tab; it is left as it is. None by
    // default (a window shown without the main window has no tabs).
    virtual bool isConfigFormOpen(int ID) {
        (void)ID;
        return false;
    }
    // Closes the window of specification `ID` and removes its tab; false when it is still
    // open (the window refused). True when there was none.
    virtual bool CloseConfigForm(int ID) {
        (void)ID;
        return true;
    }
    // A new catalogue window with item `itemId` selected in it; null when none was opened.
    virtual QWidget *openCatalogAt(qint64 itemId) {
        Q_UNUSED(itemId);
        return nullptr;
    }
    // The window dialogs are centred on and owned by.
    virtual QWidget *dialogParent() = 0;
    // A short note for the user in the status bar (rows that could not be added, say).
    virtual void showStatusNote(const QString &text) = 0;
};

// The services of a window shown without the main window (a benchmark, a test of the window
// alone): no dialog, no other window, no status bar.
class NoWindowServices : public WindowServices {
public:
    TDlgSearchItemForm2 *searchItemDialog() override { return nullptr; }
    QWidget *OpenPriceForm(int, int) override { return nullptr; }
    QWidget *ShowConfig(int) override { return nullptr; }
    void RefreshConfigForm(int) override {}
    QWidget *dialogParent() override { return nullptr; }
    void showStatusNote(const QString &) override {}
};

} // namespace vexlo
