#pragma once
// The price-list viewer ("Прайсы"): suppliers, their price lists and the dated files of each in
// a tree on the left, and the chosen file on the right as its supplier published it, with the
// columns of its format. Files are not kept in the database: each one is downloaded from the
// update server when it is chosen, inflated and split into lines away from the user-interface
// thread, and shown with the column widths the user left for that format.

#include "shell/tab_window.h"
#include "widgets/worker_slot.h"

#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexlo {

class DataGrid;
class SpecMenus;
class TDM;
class TServicePriceListDownloadThread;
class WindowServices;

class TFormPrices : public QWidget, public TabWindow {
    Q_OBJECT
public:
    // `openFileId`: the price file the main window opens this viewer for (0: none); the
    // position in it comes through locate().
    TFormPrices(TDM &dm, WindowServices &services, int openFileId = 0, QWidget *parent = nullptr);
    ~TFormPrices() override;

    // Tree node data: the node's kind (a PriceTreeNode::Kind) and its ID.
    static constexpr int KindRole = Qt::UserRole;
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int FilledRole = Qt::UserRole + 2;

    // Shows position `PitemId` of price file `PriceID`: another file is selected in the tree
    // (which downloads it) and the line is focused when it has arrived; in the file shown, the
    // focus moves to the line at once.
    void FindAndSelectItem(int PriceID, int PitemId);
    // Opens the path to a price file in the tree and selects it, which downloads it. Nothing
    // is selected when the file or its supplier is not in the tree.
    void SelectPriceList(int FPListId);
    // "W:" + the tree's width, "WW:" + the fixed row height flag; stored in setting 2600 when
    // `SaveData`.
    QString SaveAllSettings(bool SaveData);
    // For each data column its caption and then its name, as a comma list; setting it builds
    // the columns anew (ID and PST first, hidden).
    QString GetColumnsList() const;
    void SetColumnsList(const QString &list);
    // The IDs of the expanded supplier and price-list nodes, as comma lists; setting them
    // expands the nodes found (at the first showing, when the tree is not filled yet).
    QString GetExpandedSupplierTreeList() const;
    void SetExpandedSupplierTreeList(const QString &list);
    QString GetExpandedPricesTreeList() const;
    void SetExpandedPricesTreeList(const QString &list);
    // The data does not change under a shown file: nothing to reload.
    void RefreshData() {}

    // Applied at the first showing: the node of that kind and ID is selected (silently).
    int SelectedTreeItemId = 0;
    int SelectedTreeItemType = 0;
    QString ExpandedSuppliersTreeList;
    QString ExpandedPricesTreeList;

    // TabWindow
    bool canClose() override;
    void RefreshForm() override { RefreshData(); }
    QString formType() const override;
    QVariant windowKey() const override;
    void locate(const QVariant &target) override;
    bool stampsActivation() const override { return true; }
    void saveWindowSettings() override { SaveAllSettings(true); }
    void saveState(IniSection &section) const override;
    bool restoreState(const IniSection &section) override;

    QTreeWidget *tree() const { return m_tree; }
    DataGrid *grid() const { return m_grid; }
    QLabel *statusLine() const { return m_status; }
    QProgressBar *progressBar() const { return m_progress; }
    QSplitter *splitter() const { return m_splitter; }
    QMenu *gridMenu() const { return m_gridMenu; }
    SpecMenus *specMenus() const { return m_specMenus; }
    QAction *fixedHeightAction() const { return m_fixedHeight; }
    // The file whose lines are shown or on their way (0: none), and its format.
    int shownFileId() const { return m_shownFile; }
    qint64 shownFormatId() const { return m_shownFormat; }
    bool isDownloading() const { return m_download.isRunning(); }
    // The node of a kind and ID among the loaded ones, or null.
    QTreeWidgetItem *findNode(int kind, qint64 id) const;
    // Brings the context menu's enabled states up to date (done when it opens).
    void prepareGridMenu();
    // The focused line's visible cells, tab-separated ("Копировать строчку").
    QString focusedLineText() const;
    void copyFocusedLine();

    // The grid's columns: ID (the line number) and PST (the position), then f0, f1, ...
    static constexpr int col_ID = 0;
    static constexpr int col_PST = 1;
    static constexpr int FirstDataColumn = 2;

signals:
    // The lines of a downloaded file are in the grid.
    void fileShown(int fileId, int lines);
    // A download failed, or its data could not be read; `reason` is what the status line says.
    void fileFailed(int fileId, const QString &reason);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct DataColumn {
        QString name;
        QString caption;
        std::optional<int> width;
    };
    void buildMenu();
    void applySettings();
    void ensureTreeFilled();
    // Expands the nodes of the two lists and selects SelectedTreeItemType/Id, silently; only
    // once the tree is filled.
    void applyTreeState();
    void fillNode(QTreeWidgetItem *node);
    void expandNode(QTreeWidgetItem *node);
    void onCurrentNodeChanged(QTreeWidgetItem *node);
    void loadFile(int fileId);
    void downloadFinished(TServicePriceListDownloadThread *worker);
    void showFailure(int fileId, const QString &reason);
    void rebuildColumns(const std::vector<DataColumn> &columns);
    QList<int> dataColumnWidths() const;
    void focusPosition(qint64 positionId);
    void hideProgress();
    void setStatus(const QString &text);

    TDM &m_dm;
    WindowServices &m_services;
    QSplitter *m_splitter;
    QTreeWidget *m_tree;
    DataGrid *m_grid;
    QLabel *m_status;
    QProgressBar *m_progress;
    QMenu *m_gridMenu = nullptr;
    QAction *m_copyLine = nullptr;
    QAction *m_copyCell = nullptr;
    QAction *m_fixedHeight = nullptr;
    SpecMenus *m_specMenus = nullptr;
    WorkerSlot m_download;

    int m_openFileId = 0;
    int m_shownFile = 0;        // the file shown or being downloaded
    qint64 m_shownFormat = 0;   // the format whose columns the grid has
    qint64 m_focusPosition = 0; // the position to focus when the lines arrive
    quint64 m_loads = 0;        // files asked for: a later one makes an earlier result stale
    int m_treeWidth = 250;
    bool m_treeFilled = false;
    bool m_shownOnce = false;
    bool m_selectionAttached = true;
};

} // namespace vexlo
