#pragma once
// What the main window needs from a window it holds in a tab: the close query, the reload
// after the data changed, its kind, which object it shows, when it was last opened, and its
// part of the saved open windows. Working windows derive from QWidget and from this interface.

#include <QDateTime>
#include <QString>
#include <QVariant>

class QWidget;

namespace vexlo {

class IniSection;

class TabWindow {
public:
    virtual ~TabWindow() = default;

    // The close query: false keeps the tab open. A window may ask its user before answering.
    virtual bool canClose() { return true; }
    // Reloads what the window shows after an update run or another change of the data.
    virtual void RefreshForm() {}
    // Reloads only its rows (a specification's positions after some were added to it).
    virtual void refreshRows() { RefreshForm(); }
    // The kind of window ("TFormNews", "TFormCatalog", ...), the name saved windows carry.
    virtual QString formType() const = 0;
    // Which object the window shows when its kind can be open for several (the specification's
    // ID, the price-list viewer's price file); null otherwise. Finding a window by key
    // compares this.
    virtual QVariant windowKey() const { return {}; }
    // Brings a record into view and selects it (the viewer: a position of its price file).
    virtual void locate(const QVariant &target) { Q_UNUSED(target); }
    // The caption the window gives its tab when its kind has none of its own; empty otherwise.
    virtual QString tabCaption() const { return {}; }
    // Whether becoming the active tab counts as opening the window (price search windows,
    // price-list viewers and specification windows).
    virtual bool stampsActivation() const { return false; }
    // Stores the window's own settings; at closing, only the most recently opened window of
    // each kind is asked to.
    virtual void saveWindowSettings() {}

    // Saved open windows: the window writes its keys into its section (the form type is
    // written before them, the tab caption after them) ...
    virtual void saveState(IniSection &section) const { Q_UNUSED(section); }
    // ... and reads them back into a window just built for restoring. False: the window has
    // nothing to show (a specification that no longer exists) and is not reopened.
    virtual bool restoreState(const IniSection &section) {
        Q_UNUSED(section);
        return true;
    }

    // When the window was created, or last made the active tab (see stampsActivation).
    QDateTime LastOpenDate = QDateTime::currentDateTime();
};

// The tab window interface of a tab's widget, or null for any other widget.
TabWindow *tabWindowOf(QWidget *widget);
// Sets the caption of the tab that holds `window`; nothing when it is not in a tab.
void setTabCaption(QWidget *window, const QString &caption);

} // namespace vexlo
