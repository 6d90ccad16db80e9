#pragma once
// The catalogue window ("Каталог"): the category tree on the left, the items of the selected
// category with the supplier offers under each item on the right. A category's items are read
// by a loader on a connection of its own, so the window never waits for a large category.

#include "shell/tab_window.h"
#include "widgets/worker_slot.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QFrame;
class QMenu;
class QSplitter;

namespace vexlo {

class BusyPicture;
class CatalogGrid;
class CategoryTree;
class DataGrid;
class SpecMenus;
class TCatalogReadData;
class TDM;
class WindowServices;

class TFormCatalog2 : public QWidget, public TabWindow {
    Q_OBJECT
public:
    TFormCatalog2(TDM &dm, WindowServices &services, QWidget *parent = nullptr);
    ~TFormCatalog2() override;

    // The receiver of the catalogue search dialog's choice: remembers the item to focus and
    // opens its category.
    void SelectItem(qint64 SelectedId);
    // Opens the catalogue search dialog for this window, restricted to `TreeId` (0: all).
    void InitSearch(int TreeId);
    // Reloads the tree's top level, opens the selected category again and loads its items.
    void RefreshData();
    // Writes setting 2000.
    void SaveAllSettings();

    int TreeSelectedID() const;
    QString GetTreeData() const;
    void SetTreeData(const QString &DataString);
    // Set at creation; saved-window restoring clears it when it rebuilds the tree itself.
    bool InitTreeItems = true;

    // TabWindow
    bool canClose() override;
    void RefreshForm() override { RefreshData(); }
    QString formType() const override;
    void saveWindowSettings() override { SaveAllSettings(); }

    // Shows or hides the progress picture over the grid.
    void ProgressBarVisible(bool visible);
    bool progressBarVisible() const;

    // The item to focus after every load of a category that holds it; -1 at creation.
    qint64 FSelectItemId = -1;

    // Setting 2000 when none is stored: the window's keys, then the grid's default layout.
    static QString defaultSettings();

    CategoryTree *tree() const { return m_tree; }
    CatalogGrid *grid() const { return m_grid; }
    QSplitter *splitter() const { return m_splitter; }
    QWidget *progressPanel() const;
    // The three context menus, built once; their contents follow the state when they open.
    QMenu *treeMenu() const { return m_treeMenu; }
    QMenu *itemsMenu() const { return m_itemsMenu; }
    QMenu *offersMenu() const { return m_offersMenu; }
    // Brings the menus' enabled states, captions and check marks up to date for a menu
    // opened over `treePos` (tree coordinates; none: not over a node) or over `offerView`.
    void prepareTreeMenu(const QPoint &treePos);
    void prepareItemsMenu();
    void prepareOffersMenu(DataGrid *offerView);
    // Whether a category load is under way.
    bool isLoading() const { return m_loader.isRunning(); }

signals:
    // The rows of category `treeId` are shown (and its open offers opened again).
    void itemsLoaded(int treeId, int rows);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void applySettings();
    void loadCategory(int treeId);
    void takeLoaderResult(TCatalogReadData *loader);
    void placeProgressPanel();
    // The search dialog for this window: receiver, items option; then shown restricted to
    // `treeId`, or as it was left when `keepCategory`.
    void openSearch(int treeId, bool keepCategory);
    void renameFocusedItem();
    void findOfferInPriceList();
    DataGrid *menuOfferView() const;

    TDM &m_dm;
    WindowServices &m_services;
    QSplitter *m_splitter;
    CategoryTree *m_tree;
    CatalogGrid *m_grid;
    QFrame *m_progressPanel;
    BusyPicture *m_progressPicture = nullptr;
    WorkerSlot m_loader;
    int m_loadsStarted = 0;
    int m_treeWidth = 233;
    bool m_treeClosed = false;
    bool m_shownOnce = false;

    QMenu *m_treeMenu;
    QMenu *m_itemsMenu;
    QMenu *m_offersMenu;
    QAction *m_treeSearchBranch = nullptr;
    QPoint m_treeMenuPos;
    QAction *m_itemRename = nullptr;
    QAction *m_itemCopyRows = nullptr;
    QAction *m_itemCopyCell = nullptr;
    QAction *m_itemReport = nullptr;
    QAction *m_itemsShowBlocked = nullptr;
    QAction *m_itemsFixedHeight = nullptr;
    QAction *m_offerCopyRows = nullptr;
    QAction *m_offerCopyCell = nullptr;
    QAction *m_offerFind = nullptr;
    QAction *m_offerReport = nullptr;
    QAction *m_offersShowBlocked = nullptr;
    QAction *m_offersFixedHeight = nullptr;
    QAction *m_extendedDate = nullptr;
    SpecMenus *m_itemSpecMenus = nullptr;
    SpecMenus *m_offerSpecMenus = nullptr;
    QPointer<DataGrid> m_menuOfferView;
};

} // namespace vexlo
