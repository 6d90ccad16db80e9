#pragma once
// What the main window needs from a window it holds in a tab: the close query, the reload
// after the data changed, its kind and when it was last opened. Working windows derive from
// QWidget and from this interface.

#include <QDateTime>
#include <QString>

class QWidget;

namespace vexlo {

class TabWindow {
public:
    virtual ~TabWindow() = default;

    // The close query: false keeps the tab open. A window may ask its user before answering.
    virtual bool canClose() { return true; }
    // Reloads what the window shows after an update run or another change of the data.
    virtual void RefreshForm() {}
    // The kind of window ("TFormNews", "TFormCatalog", ...), the name saved windows carry.
    virtual QString formType() const = 0;
    // Whether becoming the active tab counts as opening the window (price search windows,
    // price-list viewers and specification windows).
    virtual bool stampsActivation() const { return false; }
    // Stores the window's own settings; at closing, only the most recently opened window of
    // each kind is asked to.
    virtual void saveWindowSettings() {}

    // When the window was created, or last made the active tab (see stampsActivation).
    QDateTime LastOpenDate = QDateTime::currentDateTime();
};

// The tab window interface of a tab's widget, or null for any other widget.
TabWindow *tabWindowOf(QWidget *widget);

} // namespace vexlo
