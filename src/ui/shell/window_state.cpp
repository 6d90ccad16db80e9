/*
 * Saving walks the tabs and restoring walks the numbered sections; both ask the registry whether a
 * kind takes part. On restoring, a window is first opened through WindowTabs::open(), so it
 * already sits in a tab when restoreState() fills it, and a refusal or an exception has to take it
 * out again. The active tab is chosen last, because opening a window makes its own tab current.
 */
#include "window_state.h"

#include "ini_section.h"
#include "tab_window.h"
#include "window_tabs.h"

#include "text/ini_file.h"

#include <QTabWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

const QString kCommon = u"Common"_s;
const QString kActivePageIndex = u"ActivePageIndex"_s;
const QString kPagesCount = u"PagesCount"_s;
const QString kFormType = u"FormType"_s;
const QString kTabCaption = u"TabCaption"_s;

QString formSection(int index) {
    return u"Form"_s + QString::number(index);
}

// Takes a window that could not be restored out of its tab again.
void discard(QTabWidget &tabs, QWidget *window) {
    // removeTab() only detaches the page and does not delete it, hence the separate delete.
    tabs.removeTab(tabs.indexOf(window));
    delete window;
}

} // namespace

void saveWindowStates(const WindowTabs &windows, IniFile &ini,
                      const WindowStateProgress &progress) {
    const QTabWidget &tabs = windows.tabs();
    const int count = tabs.count();
    IniSection common(ini, kCommon);
    common.setValue(kActivePageIndex, tabs.currentIndex());
    common.setValue(kPagesCount, count);
    for (int i = 0; i < count; ++i) {
        const TabWindow *window = windows.windowAt(i);
        const WindowKind *kind = window ? windows.registry().find(window->formType()) : nullptr;
        if (kind && kind->saved) {
            // The section number is the tab index, not a running count: if the middle one of three
            // tabs is of an unsaved kind, Form0 and Form2 are written and PagesCount is 3.
            IniSection section(ini, formSection(i));
            section.setValue(kFormType, kind->formType);
            window->saveState(section);
            if (kind->captionSaved)
                section.setValue(kTabCaption, tabs.tabText(i));
        }
        if (progress)
            progress(i + 1, count);
    }
}

int restoreWindowStates(WindowTabs &windows, const IniFile &ini,
                        const WindowStateProgress &progress) {
    const IniSection common(ini, kCommon);
    const qint64 active = common.intValue(kActivePageIndex, -1);
    // Limits the loop whatever number the file holds: -5 becomes 0 and 50000 becomes 10000.
    const int count = int(std::clamp<qint64>(common.intValue(kPagesCount, 0), 0, 10'000));
    QTabWidget &tabs = windows.tabs();
    int reopened = 0;
    try {
        for (int i = 0; i < count; ++i) {
            const IniSection section(ini, formSection(i));
            const WindowKind *kind = windows.registry().find(section.value(kFormType));
            if (kind && kind->saved && kind->available()) {
                if (kind->single && windows.find(kind->formType)) {
                    windows.activate(windows.find(kind->formType));
                } else if (QWidget *window =
                               windows.open(kind->formType, WindowArgs::forRestoring())) {
                    TabWindow *tab = tabWindowOf(window);
                    bool restored = false;
                    try {
                        // A window that is not a TabWindow has no state to read and counts as
                        // restored.
                        restored = !tab || tab->restoreState(section);
                    } catch (...) {
                        // The partly filled window is removed before the exception goes on to the
                        // outer handler, which no longer knows which window it was.
                        discard(tabs, window);
                        throw;
                    }
                    if (!restored) {
                        discard(tabs, window);
                    } else {
                        // Set after restoreState(), so the saved text has the last word; without
                        // the key the tab keeps the caption it has.
                        if (kind->captionSaved && section.contains(kTabCaption))
                            tabs.setTabText(tabs.indexOf(window), section.value(kTabCaption));
                        ++reopened;
                    }
                }
            }
            if (progress)
                progress(i + 1, count);
        }
    } catch (...) {
        // The windows reopened so far stay; the rest of the file is given up.
    }
    // Checked against the tabs that exist now: a saved index of 2 with only two tabs open changes
    // nothing, and the tab that is current after the loop stays in front.
    if (active >= 0 && active < tabs.count())
        tabs.setCurrentIndex(int(active));
    return reopened;
}

} // namespace vexlo
