/*
 * Runs the catalogue search dialog: it takes a text, a mode and a category, hands them to a worker
 * and puts the worker's rows in the two-level grid. A search goes from startSearch() through the
 * worker slot to loadResult(), which ends with searchFinished(). A chosen item goes through
 * m_selId and accept() to done(), which saves the settings, closes the dialog and then calls the
 * receiver. The category tree is a plain child widget laid over the grid, so the dialog places,
 * shows and hides it by hand. Menu checks, the grid's options and the stored settings entry
 * describe the same options and are kept in step here.
 */
#include "dlg_search_item_form2.h"

#include "catalog/catalog_grids.h"
#include "catalog/category_rows.h"
#include "catalog/category_tree.h"
#include "db/db_error.h"
#include "db/parameters.h"
#include "db/tdm.h"
#include "grid/grid_export_command.h"
#include "grid/grid_glyphs.h"
#include "reports/item_report_dialogs.h"
#include "search/highlight_words.h"
#include "search/search_query.h"
#include "shell/window_services.h"
#include "specs/spec_menus.h"
#include "text/comma_list.h"
#include "widgets/busy_picture.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

// The category box: one entry, the chosen category's path text; opening its drop-down shows
// the category tree instead of a list.
class CategoryBox : public QComboBox {
public:
    explicit CategoryBox(QWidget *parent) : QComboBox(parent) {}
    // Called each time the drop-down would open; while it is unset the box does nothing on a
    // click.
    std::function<void()> onPopup;
    void showPopup() override {
        if (onPopup)
            onPopup();
    }
    // There is no list to close, since showPopup() does not call the base class; the tree is
    // hidden by setCategoryTreeShown().
    void hidePopup() override {}
};

namespace {

// Shown in the category box together with category id 0, which means no limit.
const QString kAllCategories = u"Поиск с учетом всех категорий"_s;

// Used when nothing is stored yet, joined with the grid's default layout entries, so the trailing
// comma is needed. ST:1 selects the second search mode; the other entries are not handled by the
// dialog and are passed to the grid.
const QString kDefaultOwnEntries = u"ST:1,IWW:-1,ISB:-1,PWW:-1,PSB:-1,PE:0,"_s;

bool isEnterKey(const QKeyEvent *event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A widget counts as inside itself. A null widget is inside nothing, which covers the case when no
// widget has the focus.
bool isInside(const QWidget *widget, const QWidget *ancestor) {
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

} // namespace

// Members are initialised in the order the header declares them, so m_grid must stay declared
// before m_progress, which is built on it.
TDlgSearchItemForm2::TDlgSearchItemForm2(TDM &dm, WindowServices &services, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_services(services), m_searchBox(new QComboBox(this)),
      m_modeList(new QComboBox(this)), m_searchButton(new QPushButton(u"Поиск"_s, this)),
      m_categoryBox(new CategoryBox(this)), m_tree(new CategoryTree(dm.Connection, this)),
      m_status(new NoticeStrip(this)), m_grid(new CatalogGrid(dm, this)),
      m_progress(new CentredBusyPicture(m_grid)) {
    setWindowTitle(u"Поиск по каталогу"_s);
    setModal(false);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    m_searchBox->setEditable(true);
    m_searchBox->setInsertPolicy(QComboBox::NoInsert);
    m_searchBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_searchBox->setMinimumWidth(240);
    // The position in this list is the mode number: startSearch() passes the index to the worker
    // and the settings store it as ST. Reordering the entries would change the meaning of stored
    // settings.
    m_modeList->addItems(
        {u"Поиск по индексу (быстрый)"_s, u"Поиск по вхождению"_s, u"По номеру записи"_s});
    m_searchButton->setDefault(true);
    m_categoryBox->addItem(kAllCategories);
    m_categoryBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_categoryBox->setMinimumWidth(200);
    // A second click on the box closes the tree again. This works because the focus handler below
    // leaves the tree open when the focus moves to the box.
    m_categoryBox->onPopup = [this] { setCategoryTreeShown(!categoryTreeShown()); };

    auto *top = new QHBoxLayout;
    top->addWidget(m_searchBox, 3);
    top->addWidget(m_modeList);
    top->addWidget(m_searchButton);
    top->addWidget(m_categoryBox, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(m_status);
    layout->addWidget(m_grid, 1);

    // The tree lies over the grid, under the category box, while it is shown.
    m_tree->hide();
    // Mouse tracking makes moves arrive with no button pressed, which the hover selection in
    // eventFilter() needs. The filter is installed twice because keys go to the tree and mouse
    // moves to its viewport.
    m_tree->setHeaderHidden(true);
    m_tree->setMouseTracking(true);
    m_tree->setFrameShape(QFrame::Box);
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    connect(m_tree, &CategoryTree::nodeActivated, this,
            [this](int id) { chooseCategoryNode(m_tree->findNode(id)); });
    // When the whole application loses the focus, `now` is null, which also counts as leaving and
    // hides the tree.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Leaving the tree hides it, unless for the category box (whose button toggles it).
        if (categoryTreeShown() && isInside(old, m_tree) && !isInside(now, m_tree) &&
            now != m_categoryBox)
            setCategoryTreeShown(false);
    });

    m_grid->installEventFilter(this);
    connect(m_searchButton, &QPushButton::clicked, this, &TDlgSearchItemForm2::startSearch);
    // The record is focused first because chooseFocusedItem() takes the item from the focused
    // record, not from an argument.
    connect(m_grid, &DataGrid::recordDoubleClicked, this, [this](int record) {
        m_grid->setFocusedRecord(record);
        chooseFocusedItem();
    });
    connect(m_grid, &CatalogGrid::offerMenuRequested, this,
            [this](DataGrid *, const QPoint &globalPos) { m_offersMenu->popup(globalPos); });
    // A correction reported by the data module is written into the loaded rows, so the grid shows
    // it without a new search.
    connect(&m_dm, &TDM::itemCorrected, this,
            [this](qint64 id, const QString &pn, const QString &descr) {
                m_grid->updateItemTexts(id, pn, descr);
            });

    // The menus must exist before the settings are applied: SetAllSettings() sets the checks of
    // actions that buildMenus() creates, and their pointers are null until then.
    buildMenus();
    SetAllSettings();
    m_tree->TreeRefreshNodeChild(nullptr);
}

TDlgSearchItemForm2::~TDlgSearchItemForm2() = default;

CatalogGrid *TDlgSearchItemForm2::grid() const {
    return m_grid;
}

// Defined here and not in the header, where CategoryBox is only declared: turning its pointer into
// a QComboBox pointer needs the full class.
QComboBox *TDlgSearchItemForm2::categoryBox() const {
    return m_categoryBox;
}

// Builds both context menus once. What depends on the focus or the selection is worked out each
// time a menu is about to show, and the check marks are set later by SetAllSettings().
void TDlgSearchItemForm2::buildMenus() {
    // Items.
    m_itemsMenu = new QMenu(this);
    // The action is added to the grid as well as to the menu, so that F2 works while the grid
    // itself has the focus and the menu is closed. The widget context keeps the key from acting
    // elsewhere in the dialog.
    QAction *rename = m_itemsMenu->addAction(u"Изменить наименование позиции"_s);
    rename->setShortcut(Qt::Key_F2);
    rename->setShortcutContext(Qt::WidgetShortcut);
    m_grid->addAction(rename);
    connect(rename, &QAction::triggered, this, &TDlgSearchItemForm2::renameFocusedItem);
    m_itemsMenu->addSeparator();
    m_copyItemRows = m_itemsMenu->addAction(u"Копировать строчку"_s);
    m_copyItemRows->setShortcut(QKeySequence::Copy);
    connect(m_copyItemRows, &QAction::triggered, m_grid, &DataGrid::copyRows);
    m_copyItemCell = m_itemsMenu->addAction(u"Копировать ячейку"_s);
    connect(m_copyItemCell, &QAction::triggered, m_grid, &DataGrid::copyCell);
    QAction *find = m_itemsMenu->addAction(u"Поиск по таблице"_s);
    connect(find, &QAction::triggered, m_grid, &DataGrid::showFindDialog);
    m_itemsMenu->addSeparator();
    m_itemsShowBlockedAction =
        m_itemsMenu->addAction(u"Только позиции из последних прайс листов"_s);
    m_itemsShowBlockedAction->setCheckable(true);
    m_itemsShowBlockedAction->setChecked(true);
    m_itemsShowBlockedAction->setVisible(false);
    // Connected to triggered(), which setChecked() does not emit, so setting the check from code
    // starts no search. The same holds for the other checkable actions of both menus.
    connect(m_itemsShowBlockedAction, &QAction::triggered, this, [this](bool on) {
        setItemsShowBlocked(on);
        startSearch();
    });
    m_itemsFixedRows = m_itemsMenu->addAction(u"Фиксированная высота строчек"_s);
    m_itemsFixedRows->setCheckable(true);
    connect(m_itemsFixedRows, &QAction::triggered, m_grid, &CatalogGrid::setItemsFixedRowHeight);
    QMenu *exportMenu = m_itemsMenu->addMenu(u"Экспортировать ..."_s);
    connect(exportMenu->addAction(u"Все позиции"_s), &QAction::triggered, this,
            [this] { ExportGrid(m_grid, true); });
    connect(exportMenu->addAction(u"Выделенные позиции"_s), &QAction::triggered, this,
            [this] { ExportGrid(m_grid, false); });
    m_itemsMenu->addSeparator();
    auto *itemSpecs = new SpecMenus(m_dm, m_services, m_itemsMenu,
                                    [this](int *) { return m_grid->selectedItemRows(); });
    // The dialog adds without opening: only "Добавить в спецификацию ..." is offered.
    itemSpecs->addAndOpenMenu()->menuAction()->setVisible(false);
    m_itemsMenu->addSeparator();
    QAction *reportItem = m_itemsMenu->addAction(
        gridGlyphIcon(GlyphReport),
        u"Сообщить об ошибке (в наименование, парт номере, производителе, категории ...)"_s);
    connect(reportItem, &QAction::triggered, this,
            [this] { ReportErrorItem(m_dm, this, m_grid->focusedItemId()); });
    // Refreshed at every opening, since the focused record, the clicked cell and the selection
    // change in between. Renaming and reporting need an item id above zero, while copying rows
    // needs just a focused record.
    connect(m_itemsMenu, &QMenu::aboutToShow, this, [this, itemSpecs, rename, reportItem] {
        const bool hasItem = m_grid->focusedItemId() > 0;
        m_copyItemRows->setText(m_grid->copyRowsCaption());
        m_copyItemRows->setEnabled(m_grid->focusedRecord() >= 0);
        m_copyItemCell->setEnabled(m_grid->hasClickedCell());
        rename->setEnabled(hasItem);
        reportItem->setEnabled(hasItem);
        itemSpecs->setEnabled(!m_grid->selectedRecords().empty());
    });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        m_itemsMenu->popup(m_grid->viewport()->mapToGlobal(pos));
    });

    // Offers.
    m_offersMenu = new QMenu(this);
    m_copyOfferRows = m_offersMenu->addAction(u"Копировать строчку"_s);
    m_copyOfferRows->setShortcut(QKeySequence::Copy);
    // The offer view is looked up when the action runs, not when the menu is built, because it
    // depends on where the focus is. It can be null, and then nothing is copied.
    connect(m_copyOfferRows, &QAction::triggered, this, [this] {
        if (DataGrid *view = m_grid->focusedOfferView())
            view->copyRows();
    });
    m_copyOfferCell = m_offersMenu->addAction(u"Копировать ячейку"_s);
    connect(m_copyOfferCell, &QAction::triggered, this, [this] {
        if (DataGrid *view = m_grid->focusedOfferView())
            view->copyCell();
    });
    QAction *findInList = m_offersMenu->addAction(u"Найти позицию в прайс листе"_s);
    findInList->setVisible(false);
    m_offersMenu->addSeparator();
    m_offersShowBlocked = m_offersMenu->addAction(u"Только позиции из последних прайс листов"_s);
    m_offersShowBlocked->setCheckable(true);
    connect(m_offersShowBlocked, &QAction::triggered, m_grid, &CatalogGrid::setOffersShowBlocked);
    m_offersFixedRows = m_offersMenu->addAction(u"Фиксированная высота строчек"_s);
    m_offersFixedRows->setCheckable(true);
    connect(m_offersFixedRows, &QAction::triggered, m_grid, &CatalogGrid::setOffersFixedRowHeight);
    m_extendedDate = m_offersMenu->addAction(u"Расширенный формат даты"_s);
    m_extendedDate->setCheckable(true);
    // The new format is set before the search is repeated. As startSearch() reads the search box
    // again, an empty box empties the grid here.
    connect(m_extendedDate, &QAction::triggered, this, [this](bool on) {
        m_grid->setExtendedDate(on);
        startSearch();
    });
    m_offersMenu->addSeparator();
    // The rows are read from the database by the selected offer ids when the specification menu
    // asks for them, in the order of selection. `skipped` is passed straight through to
    // positionRows().
    auto *offerSpecs = new SpecMenus(m_dm, m_services, m_offersMenu, [this](int *skipped) {
        return positionRows(m_dm.Connection, m_grid->selectedOfferIds(),
                            PositionRowOrder::SelectionOrder, skipped);
    });
    offerSpecs->addAndOpenMenu()->menuAction()->setVisible(false);
    m_offersMenu->addSeparator();
    QAction *reportOffer = m_offersMenu->addAction(
        gridGlyphIcon(GlyphReport),
        u"Сообщить об ошибке (неверная цена, наличие,неверно прикреплена ...)"_s);
    connect(reportOffer, &QAction::triggered, this,
            [this] { ReportErrorPItem(m_dm, this, m_grid->focusedOfferId()); });
    // Each condition tests `view` first, because the menu may open while no offer view is focused;
    // copying and the specification items are then disabled.
    connect(m_offersMenu, &QMenu::aboutToShow, this, [this, offerSpecs, reportOffer] {
        DataGrid *view = m_grid->focusedOfferView();
        m_copyOfferRows->setText(view ? view->copyRowsCaption() : u"Копировать строчку"_s);
        m_copyOfferRows->setEnabled(view && view->focusedRecord() >= 0);
        m_copyOfferCell->setEnabled(view && view->hasClickedCell());
        reportOffer->setEnabled(m_grid->focusedOfferId() > 0);
        offerSpecs->setEnabled(view && !view->selectedRecords().empty());
    });
}

int TDlgSearchItemForm2::ShowSearchForm(int TreeId) {
    if (TreeId <= 0) {
        setCategory(0, kAllCategories);
    } else {
        QString path;
        try {
            path = categoryPathText(m_dm.Connection, TreeId);
        } catch (const DbError &) {
            // An unreadable path shows no text; the searches still keep to the category.
        }
        setCategory(TreeId, path);
    }
    setCategoryTreeShown(false);
    // With the old text selected, typing replaces it at once. No search starts here: the grid
    // keeps the rows of the last one until the user searches, even if the category has just
    // changed.
    m_searchBox->lineEdit()->selectAll();
    show();
    raise();
    activateWindow();
    m_searchBox->setFocus();
    return 0;
}

// The option lives in three places that must agree: the member read by startSearch(), the check
// mark and the grid's own option. No search is started, so loaded rows change at the next one at
// the latest.
void TDlgSearchItemForm2::setItemsShowBlocked(bool on) {
    m_itemsShowBlocked = on;
    m_itemsShowBlockedAction->setChecked(on);
    m_grid->setItemsShowBlocked(on);
}

// The id limits the searches and the text is for display, so an empty text with a valid id still
// searches in that category. The text replaces the box's single entry at index 0.
void TDlgSearchItemForm2::setCategory(int id, const QString &pathText) {
    m_categoryId = id;
    m_categoryBox->setItemText(0, pathText);
    m_categoryBox->setCurrentIndex(0);
}

// Splits the stored list into the dialog's own entries and the rest, which goes to the grid. In
// "DW:900" the key is DW and the number 900; an entry without a colon is all key with an empty
// value, which does not parse as a number.
void TDlgSearchItemForm2::SetAllSettings() {
    QString stored = m_dm.GetStrParamByID(Param::CatalogSearchDialogSettings);
    if (stored.isEmpty())
        stored = kDefaultOwnEntries + CatalogGrid::defaultLayoutEntries();
    QStringList entries = parseCommaList(stored);
    QStringList rest;
    // The width and height start at -1, so a stored list that lacks either one fails the size test
    // at the end and the default size is used.
    QRect bounds(-1, -1, -1, -1);
    bool hasBounds = false;
    for (const QString &entry : std::as_const(entries)) {
        const qsizetype colon = entry.indexOf(u':');
        const QString key = colon < 0 ? entry : entry.left(colon);
        const QString value = colon < 0 ? QString() : entry.mid(colon + 1);
        bool ok = false;
        const int number = value.toInt(&ok);
        // A mode that is no number or lies outside the list is dropped, leaving the current
        // choice.
        if (key == u"ST") {
            if (ok && number >= 0 && number < m_modeList->count())
                m_modeList->setCurrentIndex(number);
        } else if (key == u"DL" || key == u"DT" || key == u"DW" || key == u"DH") {
            if (!ok)
                continue;
            hasBounds = true;
            // moveLeft() and moveTop() keep the size, and setWidth() and setHeight() keep the
            // corner, so these four entries may come in whatever order.
            if (key == u"DL")
                bounds.moveLeft(number);
            else if (key == u"DT")
                bounds.moveTop(number);
            else if (key == u"DW")
                bounds.setWidth(number);
            else
                bounds.setHeight(number);
        } else {
            // Unknown keys are kept whole and in their order, so the grid can read its own entries
            // without the dialog knowing them.
            rest.append(entry);
        }
    }
    // The grid reads its entries first; the check marks and m_itemsShowBlocked are then taken from
    // the options it ended up with, not from the stored text.
    m_grid->applySettings(rest);
    const CatalogGridOptions &o = m_grid->options();
    m_itemsFixedRows->setChecked(o.itemsFixedRowHeight);
    m_itemsShowBlocked = o.itemsShowBlocked;
    m_itemsShowBlockedAction->setChecked(o.itemsShowBlocked);
    m_offersFixedRows->setChecked(o.offersFixedRowHeight);
    m_offersShowBlocked->setChecked(o.offersShowBlocked);
    m_extendedDate->setChecked(o.extendedDate);
    if (hasBounds && bounds.width() > 0 && bounds.height() > 0) {
        resize(bounds.size());
        move(bounds.topLeft());
    } else {
        resize(900, 560);
    }
}

// Writes the keys that SetAllSettings() reads, followed by the grid's entries. pos() includes the
// window frame as move() does, and width() and height() leave it out as resize() does, so the
// window does not creep between sessions.
void TDlgSearchItemForm2::SaveAllSettings() {
    QStringList entries{u"ST:"_s + QString::number(m_modeList->currentIndex()),
                        u"DL:"_s + QString::number(pos().x()),
                        u"DT:"_s + QString::number(pos().y()), u"DW:"_s + QString::number(width()),
                        u"DH:"_s + QString::number(height())};
    entries += m_grid->settingsEntries();
    m_dm.SetStrParamByID(Param::CatalogSearchDialogSettings, writeCommaList(entries));
}

// Starts a search from the controls as they stand. An empty text is not searched for: it clears
// the highlighting and the rows and returns before a worker is made.
void TDlgSearchItemForm2::startSearch() {
    setCategoryTreeShown(false);
    m_highlightWords.clear();
    const QString text = m_searchBox->currentText();
    if (text.isEmpty()) {
        m_grid->setHighlightWords({});
        m_grid->resetRecords(0);
        return;
    }
    m_highlightWords = highlightWords(text);
    m_grid->setHighlightWords(m_highlightWords);
    // The words reach the grid before the rows do, so the new rows are drawn with the new
    // highlighting.
    m_progress->setShown(true);
    // The offers open now are opened again in the new result, as the catalogue window does
    // after a load.
    const QString expanded = m_grid->expandedItemIds();
    // The order matters: the expanded ids are read above, before resetRecords() drops the records
    // they come from, and the earlier search is let go before the next one takes the slot.
    m_worker.detach();
    m_grid->resetRecords(0);

    // The worker gets the inputs as values, with the database's location in place of the dialog's
    // open connection. Later changes to the text, mode or category therefore do not affect a
    // search already under way.
    auto *worker = new TSearchReadData;
    worker->target = TSearchReadData::Target::Catalog;
    worker->DatabaseLocation = m_dm.GetDatabaseLocation();
    worker->SearchString = text;
    worker->SearchMode = m_modeList->currentIndex();
    worker->TreeId = m_categoryId;
    worker->ShowBlocked = m_itemsShowBlocked;
    worker->ExpandedList = expanded;
    m_worker.start<TSearchReadData>(worker, [this](TSearchReadData *ended) { loadResult(ended); });

    // Reached with a non-empty text only, so empty searches are not remembered.
    rememberSearchText(m_searchBox, text);
}

// Takes over a finished search. The grid is also given a test that tells whether this worker is
// still the slot's current one, so that loading can notice when another search has replaced it.
void TDlgSearchItemForm2::loadResult(TSearchReadData *worker) {
    const int rows = m_grid->loadItems(worker->CatalogDataList,
                                       [this, worker] { return m_worker.isCurrent(worker); });
    if (rows > 0) {
        m_status->hideNotice();
    } else {
        // The text comes from the worker, not from the box, which the user may have edited while
        // the search ran.
        m_status->showNotice(u"  По запросу: \""_s + worker->SearchString +
                             u"\" ничего не надено"_s);
        m_searchBox->lineEdit()->selectAll();
        if (m_searchBox->isVisible() && m_searchBox->isEnabled())
            m_searchBox->setFocus();
    }
    // Items can be expanded only once their rows are loaded. The signal comes last, so its
    // receivers find the rows, the notice and the progress picture in their final state.
    m_grid->expandItems(worker->ExpandedList);
    m_progress->setShown(false);
    emit searchFinished();
}

// The box and the tree are both children of the dialog, so the box's geometry can be used
// unconverted. QRect::bottom() is the last row inside the box: with top 4 and height 24 it is 27,
// and the tree starts at 28.
void TDlgSearchItemForm2::placeTree() {
    const QRect box = m_categoryBox->geometry();
    m_tree->setGeometry(box.left(), box.bottom() + 1, box.width(), m_grid->height());
}

// isVisible() is also false while the dialog itself is hidden, so the tree has to be hidden before
// the dialog closes.
bool TDlgSearchItemForm2::categoryTreeShown() const {
    return m_tree->isVisible();
}

void TDlgSearchItemForm2::setCategoryTreeShown(bool shown) {
    if (shown == categoryTreeShown())
        return;
    if (shown) {
        placeTree();
        m_tree->show();
        m_tree->raise();
        // The focus is needed for more than the keyboard: the handler that hides the tree reacts
        // to the focus moving out of it.
        m_tree->setFocus();
    } else {
        m_tree->hide();
    }
}

// A node without a positive id is ignored and the tree stays open. If the path cannot be read, the
// box shows an empty text but the category is still applied.
void TDlgSearchItemForm2::chooseCategoryNode(QTreeWidgetItem *node) {
    const int id = CategoryTree::nodeId(node);
    if (id <= 0)
        return;
    setCategoryTreeShown(false);
    QString path;
    try {
        path = categoryPathText(m_dm.Connection, id);
    } catch (const DbError &) {
    }
    // Compared before setCategory() overwrites m_categoryId. Choosing 12 while 12 is set just
    // closes the tree; choosing 15 searches again with the text in the box.
    const bool changed = id != m_categoryId;
    setCategory(id, path);
    m_categoryBox->setFocus();
    if (changed)
        startSearch();
}

// Leaves the id in m_selId for done(), which accept() calls. With no item focused the dialog stays
// open.
void TDlgSearchItemForm2::chooseFocusedItem() {
    const qint64 id = m_grid->focusedItemId();
    m_selId = id;
    if (id > 0)
        accept();
}

// The part number is taken from the lev1_Vendcode column. The row is updated only when
// EditItemNamePn() returns true, so a cancelled edit leaves it unchanged.
void TDlgSearchItemForm2::renameFocusedItem() {
    const int record = m_grid->focusedRecord();
    const qint64 id = m_grid->focusedItemId();
    if (record < 0 || id <= 0)
        return;
    QString pn = m_grid->displayText(record, CatalogGrid::lev1_Vendcode, true);
    QString descr = m_grid->displayText(record, CatalogGrid::lev1_Descr, true);
    if (EditItemNamePn(m_dm, this, id, pn, descr))
        m_grid->updateItemTexts(id, pn, descr);
}

// Every way of closing ends here. The tree is hidden first: once the dialog is hidden
// categoryTreeShown() is false, setCategoryTreeShown(false) would do nothing, and the tree would
// reappear with the next showing.
void TDlgSearchItemForm2::done(int result) {
    setCategoryTreeShown(false);
    m_progress->setShown(false);
    m_worker.detach();
    if (m_dm.Connection.isOpen())
        SaveAllSettings();
    // The id is copied and cleared before the dialog closes, so it cannot be delivered again at a
    // later closing. The receiver is called last, with the dialog already closed, and may show it
    // again.
    const qint64 chosen = m_selId;
    m_selId = 0;
    QDialog::done(result);
    if (chosen > 0 && OnCatalogItemSelected)
        OnCatalogItemSelected(chosen);
}

bool TDlgSearchItemForm2::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_tree || watched == m_tree->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            // The node under the pointer is the tree's selection, as in a drop-down list.
            const auto *move = static_cast<QMouseEvent *>(event);
            // The position is in viewport coordinates, as itemAt() expects. Over the empty part
            // below the nodes there is no item and the current one stays.
            if (QTreeWidgetItem *node = m_tree->itemAt(move->position().toPoint())) {
                m_tree->setFocus();
                m_tree->setCurrentItem(node);
            }
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Consumed here, because an Escape that reached QDialog would close the whole dialog
            // and not just the tree.
            if (key->key() == Qt::Key_Escape) {
                setCategoryTreeShown(false);
                m_categoryBox->setFocus();
                return true;
            }
        }
    } else if (watched == m_grid) {
        // Seen only when the grid itself gets the key. Consuming it keeps it from keyPressEvent();
        // Enter in an offer view inside the grid does arrive there.
        if (event->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent *>(event))) {
            chooseFocusedItem();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Decides what Enter means by where the focus is. Without the grid branch QDialog would press the
// default button, and Enter in an offer view would start a search.
void TDlgSearchItemForm2::keyPressEvent(QKeyEvent *event) {
    if (isEnterKey(event)) {
        QWidget *focus = QApplication::focusWidget();
        if (isInside(focus, m_grid)) {
            // Enter in an offer view chooses nothing and searches nothing.
            event->accept();
            return;
        }
        // While the mode list is dropped down, Enter belongs to the choice of an entry, so it
        // starts a search only when the list is closed.
        if (isInside(focus, m_searchBox) ||
            (focus == m_modeList && !m_modeList->view()->isVisible())) {
            startSearch();
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// The tree is in no layout, so an open one has to be moved and resized along with the box and the
// grid.
void TDlgSearchItemForm2::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    if (categoryTreeShown())
        placeTree();
}

} // namespace vexlo
