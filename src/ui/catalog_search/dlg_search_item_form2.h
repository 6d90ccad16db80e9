#pragma once
// "Поиск по каталогу": the catalogue search dialog. One instance, owned by the main window and
// made on first use; hiding it keeps the results, the history and the chosen category. It
// searches catalogue items by words, by substring or by record number, optionally within a
// category picked from a drop-down category tree, and shows the items with their offers in
// the catalogue's two-level grid. The item chosen (double click, Enter) goes to the receiver
// when the dialog closes.

#include "widgets/search_box_parts.h"
#include "widgets/worker_slot.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidgetItem;

namespace vexlo {

class BusyPicture;
class CatalogGrid;
class CategoryBox;
class CategoryTree;
class DataGrid;
class TDM;
class TSearchReadData;
class WindowServices;

class TDlgSearchItemForm2 : public QDialog {
    Q_OBJECT
public:
    TDlgSearchItemForm2(TDM &dm, WindowServices &services, QWidget *parent = nullptr);
    ~TDlgSearchItemForm2() override;

    // Sets the category box (all categories for TreeId <= 0, else that category and its path
    // text), selects the search text and shows the dialog, not modal. Always 0.
    int ShowSearchForm(int TreeId);
    // The receiver of the chosen item, set by the opener before showing.
    std::function<void(qint64)> OnCatalogItemSelected;
    // The opener's items option "Только позиции из последних прайс листов".
    void setItemsShowBlocked(bool on);

    // Setting 2002.
    void SetAllSettings();
    void SaveAllSettings();

    CatalogGrid *grid() const;

    // The controls, for the main window's tests and screenshots.
    QComboBox *searchBox() const { return m_searchBox; }
    QComboBox *modeList() const { return m_modeList; }
    QPushButton *searchButton() const { return m_searchButton; }
    QComboBox *categoryBox() const;
    CategoryTree *categoryTree() const { return m_tree; }
    QLabel *statusPanel() const { return m_status; }
    QTimer &statusTimer() { return m_status->timer(); }
    BusyPicture *progressPicture() const { return m_progress; }
    QMenu *itemsMenu() const { return m_itemsMenu; }
    QMenu *offersMenu() const { return m_offersMenu; }
    // The category the searches are limited to (the box's tag); 0 for all categories.
    int categoryId() const { return m_categoryId; }
    // The words drawn red on yellow, from the last search's text.
    const QStringList &highlightWordList() const { return m_highlightWords; }
    // A search has been started and its result has not arrived yet.
    bool searchRunning() const { return m_worker.isRunning(); }
    // The item chosen during this showing; 0 when none.
    qint64 chosenItemId() const { return m_selId; }

    // "Поиск": starts a search with the text, mode and category as they stand.
    void startSearch();
    // Shows or hides the category tree under the category box.
    void setCategoryTreeShown(bool shown);
    bool categoryTreeShown() const;
    // What a double click or Enter on a tree node does: the node's category becomes the one
    // searched in (a search starts when it differs from the current one).
    void chooseCategoryNode(QTreeWidgetItem *node);

signals:
    // A search's result has been put in the grid (with or without rows).
    void searchFinished();

public:
    // Closing by any way: Escape, the window's close button, the choice of an item.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenus();
    void loadResult(TSearchReadData *worker);
    void placeTree();
    void setCategory(int id, const QString &pathText);
    void chooseFocusedItem();
    void renameFocusedItem();

    TDM &m_dm;
    WindowServices &m_services;
    QComboBox *m_searchBox;
    QComboBox *m_modeList;
    QPushButton *m_searchButton;
    CategoryBox *m_categoryBox;
    CategoryTree *m_tree;
    NoticeStrip *m_status;
    CatalogGrid *m_grid;
    CentredBusyPicture *m_progress;
    WorkerSlot m_worker;
    QStringList m_highlightWords;
    int m_categoryId = 0;
    qint64 m_selId = 0;
    bool m_itemsShowBlocked = true;

    QMenu *m_itemsMenu = nullptr;
    QMenu *m_offersMenu = nullptr;
    QAction *m_copyItemRows = nullptr;
    QAction *m_copyItemCell = nullptr;
    QAction *m_itemsFixedRows = nullptr;
    QAction *m_itemsShowBlockedAction = nullptr;
    QAction *m_copyOfferRows = nullptr;
    QAction *m_copyOfferCell = nullptr;
    QAction *m_offersShowBlocked = nullptr;
    QAction *m_offersFixedRows = nullptr;
    QAction *m_extendedDate = nullptr;
};

} // namespace vexlo
