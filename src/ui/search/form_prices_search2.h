#pragma once
// "Поиск в прайс листах": a tab in which the user types words and gets every supplier price
// position that matches, across all price lists, in one flat grid. The search runs on the
// price search worker on a connection of its own; its rows are turned into the grid's records
// away from the user-interface thread, and the search words are drawn red on yellow in the
// supplier code, part number and description.

#include "shell/tab_window.h"
#include "widgets/worker_slot.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;

namespace vexlo {

class CentredBusyPicture;
class DataGrid;
class GridRowBatches;
class NoticeStrip;
class SpecMenus;
class TDM;
class TSearchReadData;
class WindowServices;

class TFormPricesSearch2 : public QWidget, public TabWindow {
    Q_OBJECT
public:
    // Grid columns, in creation order.
    enum Column : int {
        col_Id,
        col_Supplier,
        col_Vendcode,
        col_Pn,
        col_Descr,
        col_Uniprice,
        col_Msk,
        col_Spb,
        col_Ekb,
        col_Nvs,
        col_Rnd,
        col_Sam,
        col_Chl,
        col_Nnv,
        col_Orprice,
        col_Pricetype,
        col_Pricedate,
        col_Status,
        col_Link,
        ColumnCount
    };
    enum SearchMode { IndexMode = 0, SubstringMode = 1 };

    TFormPricesSearch2(TDM &dm, WindowServices &services, QWidget *parent = nullptr);
    ~TFormPricesSearch2() override;

    // The settings string when setting 2001 holds none.
    static QString defaultSettings();
    // Applies `DataString` when `UseData`, else setting 2001 (or the default): ST the mode,
    // WW fixed row height, SB "Только позиции из последних прайс листов", ED the extended
    // date; the other entries are the grid's layout.
    void SetAllSettings(bool UseData, const QString &DataString = {});
    // The settings string; stored in setting 2001 too when `SaveData`.
    QString SaveAllSettings(bool SaveData);
    // The settings string as SaveAllSettings gives it, storing nothing.
    QString settingsString() const;
    // Searches again, as "Поиск" does.
    void RefreshData();
    // Called once after each search whose result reached the window, with or without rows
    // (a replaced search never calls it); searchFinished() is emitted with it.
    std::function<void(TFormPricesSearch2 *)> OnSearchFinished;

    // "Поиск": searches with the text, mode and option as they stand.
    void startSearch();
    // A search has been started and its result has not arrived yet.
    bool searchRunning() const { return m_worker.isRunning(); }

    QComboBox *searchBox() const { return m_searchBox; }
    QComboBox *modeList() const { return m_modeList; }
    QPushButton *searchButton() const { return m_searchButton; }
    DataGrid *grid() const { return m_grid; }
    NoticeStrip *statusPanel() const { return m_status; }
    bool progressVisible() const;
    QMenu *gridMenu() const { return m_menu; }
    SpecMenus *specMenus() const { return m_specMenus; }
    QAction *findInPriceListAction() const { return m_findInList; }
    QAction *showBlockedAction() const { return m_showBlocked; }
    QAction *fixedRowsAction() const { return m_fixedRows; }
    QAction *extendedDateAction() const { return m_extendedDate; }
    // The words drawn red on yellow, from the last search's text.
    const QStringList &highlightWordList() const { return m_highlightWords; }
    // Brings the menu's enabled states and captions up to date (the menu does it on opening).
    void prepareMenu();
    // "Найти позицию в прайс листе" for the focused row.
    void findPositionInPriceList();

    // TabWindow
    bool canClose() override;
    void RefreshForm() override { RefreshData(); }
    QString formType() const override;
    bool stampsActivation() const override { return true; }
    void saveWindowSettings() override { SaveAllSettings(true); }
    // Saved open windows: Grid_Layout (the settings string), Grid_Data (the rows shown),
    // Search_String (the search box's text).
    void saveState(IniSection &section) const override;
    bool restoreState(const IniSection &section) override;

signals:
    void searchFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void declareColumns();
    void buildMenu();
    void loadResult(TSearchReadData *worker, const std::shared_ptr<GridRowBatches> &batches);
    QString failureText(const TSearchReadData &worker) const;

    TDM &m_dm;
    WindowServices &m_services;
    QComboBox *m_searchBox;
    QComboBox *m_modeList;
    QPushButton *m_searchButton;
    NoticeStrip *m_status;
    DataGrid *m_grid;
    CentredBusyPicture *m_progress;
    WorkerSlot m_worker;
    QStringList m_highlightWords;
    bool m_extendedDateOn = false;

    QMenu *m_menu = nullptr;
    QAction *m_copyRows = nullptr;
    QAction *m_copyCell = nullptr;
    QAction *m_findInList = nullptr;
    QAction *m_showBlocked = nullptr;
    QAction *m_fixedRows = nullptr;
    QAction *m_extendedDate = nullptr;
    SpecMenus *m_specMenus = nullptr;
};

} // namespace vexlo
