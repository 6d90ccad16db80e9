#pragma once
// The application's frame: the menu with every command, the tabs that hold the working
// windows, the status bar with its four panels, and update mode, in which the tabs give way
// to the update panel while a run works. It also carries the first-showing steps that finish
// start-up and the closing steps that save window settings.

#include "window_registry.h"
#include "window_services.h"

#include <QDateTime>
#include <QMainWindow>
#include <QTimer>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;

namespace vexlo {

class TDM;
class TDlgConfigChoose;
class TFormNews;
class TUpdatePanel;
class SavedWindows;
class StatusPanel;
class SwappingTabWidget;
class WindowTabs;

class TVexloFormMain : public QMainWindow, public WindowServices {
    Q_OBJECT
public:
    // Reads the window bounds (settings 1200 to 1204) and connects to the data module's
    // update-mode signals. `dm` outlives the window. The tabs hold the program's windows
    // (programWindowKinds), or those of `kinds`.
    explicit TVexloFormMain(TDM &dm, QWidget *parent = nullptr);
    TVexloFormMain(TDM &dm, WindowRegistry kinds, QWidget *parent = nullptr);
    // Stores the window bounds (settings 1200 to 1204) as they are now.
    ~TVexloFormMain() override;

    TDM &dm() const { return m_dm; }
    void setSavedWindows(SavedWindows *saved) { m_savedWindows = saved; }
    void setSupportAddress(const QString &address) { m_supportAddress = address; }
    const QString &supportAddress() const { return m_supportAddress; }
    // Replaces how "Задать вопрос" opens the mail program (tests); it returns whether a mail
    // program took the message. By default the system's is asked.
    void setMailOpener(std::function<bool(const QUrl &)> opener) { m_openMail = std::move(opener); }

    // Tabs ----------------------------------------------------------------------------------
    QTabWidget *tabs() const;
    // The working windows in the tabs and the table of their kinds.
    WindowTabs &windows() const { return *m_windows; }
    // Docks a window into a new active tab with the caption and shows it; the tab owns it.
    int addTabWindow(QWidget *window, const QString &caption);
    // Asks the tab's window whether it may close; true when the tab was closed.
    bool closeTab(int index);

    // Window-opening operations: each builds its window into a new active tab and returns
    // it; null while that window is not part of the program.
    QWidget *NewCatalogForm();
    QWidget *NewPricesForm();
    QWidget *NewSearchForm();
    // The export tab exists once: an open one is brought forward and returned.
    QWidget *NewExportPriceForm();
    // The specification window for `ID`: an open one is refreshed and brought forward (and
    // null returned); otherwise a new one is opened and returned.
    QWidget *ShowConfig(int ID) override;
    // The price-list viewer of price file `FPListID` (an open one, or a new one), which then
    // finds and selects position `PitemId`.
    QWidget *OpenPriceForm(int FPListID, int PitemId) override;
    // The news tab, activated or opened ("Новости проекта").
    TFormNews *ShowNews();

    // Finding operations: the last tab holding such a window is brought forward; false when
    // there is none. The specification window is refreshed first.
    bool FindConfigForm(int ID);
    bool FindExportPriceForm();
    bool FindPriceRulesForm();

    // Every window that can reload its data does so.
    void RefreshAllForms();
    // The specification window for `ID`, if open, reloads its positions.
    void RefreshConfigForm(int ID) override;
    bool isConfigFormOpen(int ID) override;
    bool CloseConfigForm(int ID) override;
    // The specification chooser, made by the first "Выбор спецификации"; null before.
    TDlgConfigChoose *DlgConfigChoose() const { return m_dlgConfigChoose; }
    // The catalogue search dialog, made on first use; it lives as long as the main window.
    TDlgSearchItemForm2 *searchItemDialog() override;
    // Whether the dialog has been made (tests, the closing steps).
    TDlgSearchItemForm2 *searchItemDialogIfMade() const { return m_searchItemDialog; }
    QWidget *dialogParent() override { return this; }
    // Into the first status panel.
    void showStatusNote(const QString &text) override;
    QWidget *openCatalogAt(qint64 itemId) override;

    // Update mode -----------------------------------------------------------------------------
    void EnableUpdateMode();
    void DisableUpdateMode(bool RefreshData);
    bool inUpdateMode() const { return m_inUpdateMode; }
    // The progress sink of an update run.
    void UpdateStatus(int CompletePercent, const QString &Comment, bool ReplaceComment);
    TUpdatePanel *updatePanel() const { return m_updatePanel; }
    // The menus that update mode disables, in menu order.
    const std::array<QMenu *, 7> &dataMenus() const { return m_dataMenus; }
    QMenu *diagnosticsMenu() const { return m_menuDiagnostics; }
    // The "Диагностика" menu is hidden unless the program was started for diagnostics.
    void setDiagnosticsVisible(bool visible);

    // Status bar ------------------------------------------------------------------------------
    enum { StatusPanelCount = 4 };
    StatusPanel *statusPanel(int panel) const { return m_panels[size_t(panel)]; }
    QString statusPanelText(int panel) const;
    void setStatusPanelText(int panel, const QString &text);

    // Hint for waiting updates over the fourth panel --------------------------------------------
    // The pointer moved over the status bar at `pos` (status bar coordinates).
    void statusBarMouseMove(const QPoint &pos);
    // Every 500 ms while the hint shows: hides it once the pointer has left it and panel 3.
    void hintTimerTick();
    QFrame *hintPanel() const { return m_hintPanel; }
    QLabel *hintLabel() const { return m_hintLabel; }
    QTimer &hintTimer() { return m_hintTimer; }

    // The name typed into the input box of "Новая спецификация"; empty or cancelled: none.
    std::optional<QString> NewSpecificationName();

    // A second instance asked for us: restore when minimised, then come to the front.
    void wakeUp();

    // Closing while an update run works: the window waits for the run it asked to stop.
    bool closingAfterRun() const { return m_closeAfterRun; }

signals:
    // The first-showing steps have run (the question, if any, has been answered).
    void firstShowingDone();
    // The user agreed to stop the update run in order to close; the window closes when the
    // run has ended.
    void closeDeferredForRun();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Where the pointer is, in global coordinates.
    virtual QPoint pointerPosition() const;

private:
    void createMenus();
    // A menu command that opens a window of `formType`: enabled only when that window is
    // part of the program.
    QAction *addWindowCommand(QMenu *menu, const QString &text, const char *objectName,
                              const char16_t *formType, std::function<void()> handler);
    // Asks whether to stop the running update in order to close; true for "Да".
    bool askStopRunToClose();
    void createStatusBar();
    void createHintPanel();
    void readBounds();
    void storeBounds();
    void firstShowing();
    void fitStatusPanels();
    void tabChanged(int index);
    void fillTabListMenu();

    // Commands
    void cmdUpdate();
    void cmdRecalc();
    void cmdOptimize();
    void cmdAskQuestion();
    void cmdExportPrice();
    void cmdPriceRules();
    void cmdToggleOpenSavedWindows();
    void cmdUseSearchIndex(bool checked);
    void cmdProxy();
    void cmdAutoUpdate();
    void cmdInternalCurse();
    void cmdPriceHint();
    void cmdCatalogSearch();
    void cmdNewSpecification();
    void cmdChooseSpecification();

    TDM &m_dm;
    TDlgSearchItemForm2 *m_searchItemDialog = nullptr;
    TDlgConfigChoose *m_dlgConfigChoose = nullptr;
    SavedWindows *m_savedWindows = nullptr;
    QString m_supportAddress;
    std::function<bool(const QUrl &)> m_openMail;

    SwappingTabWidget *m_tabs = nullptr;
    std::unique_ptr<WindowTabs> m_windows;
    QToolButton *m_tabListButton = nullptr;
    TUpdatePanel *m_updatePanel = nullptr;
    std::array<StatusPanel *, StatusPanelCount> m_panels{};
    QFrame *m_hintPanel = nullptr;
    QLabel *m_hintLabel = nullptr;
    QTimer m_hintTimer;

    std::array<QMenu *, 7> m_dataMenus{};
    QMenu *m_menuDiagnostics = nullptr;
    QAction *m_actOpenSavedWindows = nullptr;
    QAction *m_actUseSearchIndex = nullptr;

    bool m_inUpdateMode = false;
    bool m_shownOnce = false;
    bool m_reactToTabChanges = true;
    bool m_closeAfterRun = false;
};

} // namespace vexlo
