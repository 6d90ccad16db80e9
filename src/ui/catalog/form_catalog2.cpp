/*
 * Joins a category tree and a grid of items with their offers in one window. A category chosen in
 * the tree goes to loadCategory, which hands a loader to m_loader; the rows come back through
 * takeLoaderResult into the grid, and a result that is no longer current is dropped. An item
 * picked in the search dialog takes the same path: FSelectItemId remembers it until the rows are
 * there to focus. Menus are built once and adjusted before each popup. Tree width and closed state
 * are kept apart from the splitter until the first show gives it a real size.
 */
#include "form_catalog2.h"

#include "catalog/catalog_loader.h"
#include "catalog/offers.h"
#include "catalog_grids.h"
#include "catalog_search/dlg_search_item_form2.h"
#include "category_tree.h"
#include "db/db_error.h"
#include "db/parameters.h"
#include "db/tdm.h"
#include "grid/grid_export_command.h"
#include "grid/grid_glyphs.h"
#include "reports/item_report_dialogs.h"
#include "shell/window_services.h"
#include "specs/add_to_spec.h"
#include "specs/spec_menus.h"
#include "text/comma_list.h"
#include "text/date_value.h"
#include "widgets/busy_picture.h"

#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Counted on both sides of the picture, so the panel is 16 pixels wider and higher than the
// picture itself.
constexpr int ProgressMargin = 8;

// The shortcut starts with Qt's window-wide context; callers that also add the action to a widget
// narrow the context themselves.
QAction *addShortcutAction(QMenu *menu, const QString &caption, const QKeySequence &key) {
    QAction *action = menu->addAction(caption);
    action->setShortcut(key);
    return action;
}

// The check mark is set later by applySettings, so an option starts unchecked here whatever the
// stored value is.
QAction *addOption(QMenu *menu, const QString &caption) {
    QAction *action = menu->addAction(caption);
    action->setCheckable(true);
    return action;
}

} // namespace

// A comma list of key:value entries. Of the keys written out here applySettings reads only TW and
// TE itself, and only after the grid has gone through the whole list; TW:233 matches the initial
// m_treeWidth.
QString TFormCatalog2::defaultSettings() {
    return u"TW:233,TE:0,IWW:-1,ISB:-1,PWW:-1,PSB:-1,PE:0,"_s + CatalogGrid::defaultLayoutEntries();
}

TFormCatalog2::TFormCatalog2(TDM &dm, WindowServices &services, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_services(services) {
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new CategoryTree(dm.Connection, m_splitter);
    m_grid = new CatalogGrid(dm, m_splitter);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_grid);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Dragging the tree down to zero width is what counts as closed when the settings are saved;
    // the grid can't be collapsed.
    m_splitter->setCollapsible(0, true);
    m_splitter->setCollapsible(1, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // The progress picture lies over the grid, centred, in a small panel of its own.
    m_progressPanel = new QFrame(m_grid);
    m_progressPanel->setFrameShape(QFrame::StyledPanel);
    // A child widget paints no background of its own by default, so the grid would show through
    // around the picture.
    m_progressPanel->setAutoFillBackground(true);
    auto *panelLayout = new QHBoxLayout(m_progressPanel);
    panelLayout->setContentsMargins(ProgressMargin, ProgressMargin, ProgressMargin, ProgressMargin);
    m_progressPanel->resize(BusyPicture::kSide + 2 * ProgressMargin,
                            BusyPicture::kSide + 2 * ProgressMargin);
    m_progressPanel->hide();
    // The panel is in no layout of the grid, so eventFilter has to centre it again whenever the
    // grid is resized.
    m_grid->installEventFilter(this);

    // The menus must exist before the settings are applied, because applySettings sets the check
    // marks of their actions.
    buildMenus();
    applySettings();

    connect(m_tree, &CategoryTree::categorySelected, this, &TFormCatalog2::loadCategory);
    // A correction made anywhere shows at once in the rows of this window too.
    connect(&dm, &TDM::itemCorrected, m_grid, &CatalogGrid::updateItemTexts);
    connect(m_grid, &CatalogGrid::offersFailed, this, [this](const QString &message) {
        QMessageBox::critical(this, u"Morvane Vexlo"_s,
                              u"Не удалось прочитать предложения поставщиков: "_s + message);
    });
}

// The callback given to m_loader holds a bare this, so the load is let go before the members are
// destroyed.
TFormCatalog2::~TFormCatalog2() {
    m_loader.detach();
}

// The grid takes its entries first and returns the others. With "TW:300,TE:1" left over,
// m_treeWidth becomes 300 and m_treeClosed true. An entry without a colon or without a whole
// number is skipped, and its field keeps the value it had.
void TFormCatalog2::applySettings() {
    const QString text = m_dm.GetStrParamByID(Param::CatalogWindowSettings, defaultSettings());
    const QStringList own = m_grid->applySettings(parseCommaList(text));
    for (const QString &entry : own) {
        const qsizetype colon = entry.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView key = QStringView(entry).left(colon);
        bool ok = false;
        const int value = QStringView(entry).mid(colon + 1).trimmed().toInt(&ok);
        if (!ok)
            continue;
        if (key == u"TW")
            m_treeWidth = value;
        else if (key == u"TE")
            m_treeClosed = value != 0;
    }
    // Only a first guess, as the window may not have its final width yet; showEvent sets the sizes
    // again. The grid's share is kept at 1 or more when the window is narrower than the tree.
    m_splitter->setSizes({m_treeClosed ? 0 : m_treeWidth, std::max(width() - m_treeWidth, 1)});
    const CatalogGridOptions &o = m_grid->options();
    // A changed check mark emits toggled. The handlers that would reload the category compare with
    // the grid's option first, so restoring the settings starts no load.
    m_itemsShowBlocked->setChecked(o.itemsShowBlocked);
    m_itemsFixedHeight->setChecked(o.itemsFixedRowHeight);
    m_offersShowBlocked->setChecked(o.offersShowBlocked);
    m_offersFixedHeight->setChecked(o.offersFixedRowHeight);
    m_extendedDate->setChecked(o.extendedDate);
}

// Before the first show the splitter's sizes mean nothing yet, so the values read by applySettings
// are written back instead. A closed tree is stored as TE:1 without TW, and the next window then
// falls back to the initial width of 233.
void TFormCatalog2::SaveAllSettings() {
    QStringList entries;
    const QList<int> sizes = m_splitter->sizes();
    const bool closed = m_shownOnce ? sizes.value(0) == 0 : m_treeClosed;
    // The width of a closed tree is not known: the entry is left out.
    if (!closed)
        entries << u"TW:"_s + QString::number(m_shownOnce ? sizes.value(0) : m_treeWidth);
    entries << (closed ? u"TE:1"_s : u"TE:0"_s);
    entries << m_grid->settingsEntries();
    m_dm.SetStrParamByID(Param::CatalogWindowSettings, writeCommaList(entries));
}

// The actions kept in members are the ones that the prepare methods or applySettings change later;
// the others are fixed once built.
void TFormCatalog2::buildMenus() {
    // The tree.
    m_treeMenu = new QMenu(this);
    QAction *treeSearch =
        addShortcutAction(m_treeMenu, u"Поиск по каталогу"_s, QKeySequence(u"Ctrl+F"_s));
    // Ctrl+F exists twice, on the tree and on the grid. Each is bound to its own widget, because
    // two window-wide shortcuts with one key would be ambiguous and Qt would trigger neither.
    treeSearch->setShortcutContext(Qt::WidgetShortcut);
    m_tree->addAction(treeSearch);
    // With keepCategory the dialog opens as it was left, and the 0 is not used.
    connect(treeSearch, &QAction::triggered, this, [this] { openSearch(0, true); });
    m_treeSearchBranch = m_treeMenu->addAction(u"Поиск в выбранной ветке"_s);
    connect(m_treeSearchBranch, &QAction::triggered, this, [this] {
        // The node is the one under the point where the menu opened, which need not be the
        // selected one. An empty spot or a placeholder gives 0 and starts no search.
        const int id = CategoryTree::nodeId(m_tree->itemAt(m_treeMenuPos));
        if (id >= 1)
            InitSearch(id);
    });
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        prepareTreeMenu(pos);
        m_treeMenu->popup(m_tree->viewport()->mapToGlobal(pos));
    });

    // The items.
    m_itemsMenu = new QMenu(this);
    m_itemRename = addShortcutAction(m_itemsMenu, u"Изменить наименование позиции"_s,
                                     QKeySequence(Qt::Key_F2));
    // F2 works only while the grid itself has the focus, not one of its child widgets; the search
    // shortcut below covers the children too.
    m_itemRename->setShortcutContext(Qt::WidgetShortcut);
    m_grid->addAction(m_itemRename);
    connect(m_itemRename, &QAction::triggered, this, &TFormCatalog2::renameFocusedItem);
    m_itemsMenu->addSeparator();
    // Ctrl+C itself is the grid's own key; the menu shows it.
    m_itemCopyRows = addShortcutAction(m_itemsMenu, u"Копировать строчку"_s, QKeySequence::Copy);
    connect(m_itemCopyRows, &QAction::triggered, m_grid, &DataGrid::copyRows);
    m_itemCopyCell = m_itemsMenu->addAction(u"Копировать ячейку"_s);
    connect(m_itemCopyCell, &QAction::triggered, m_grid, &DataGrid::copyCell);
    m_itemsMenu->addSeparator();
    QAction *findInGrid = m_itemsMenu->addAction(u"Поиск по таблице"_s);
    connect(findInGrid, &QAction::triggered, m_grid, &DataGrid::showFindDialog);
    QAction *itemsSearch =
        addShortcutAction(m_itemsMenu, u"Поиск по каталогу"_s, QKeySequence(u"Ctrl+F"_s));
    itemsSearch->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_grid->addAction(itemsSearch);
    connect(itemsSearch, &QAction::triggered, this, [this] { openSearch(0, false); });
    m_itemsMenu->addSeparator();
    m_itemsShowBlocked = addOption(m_itemsMenu, u"Только позиции из последних прайс листов"_s);
    // The filter is applied while reading, so a change needs a new load. The option is set first
    // because loadCategory takes ShowBlocked from the grid's options.
    connect(m_itemsShowBlocked, &QAction::toggled, this, [this](bool on) {
        if (on == m_grid->options().itemsShowBlocked)
            return;
        m_grid->setItemsShowBlocked(on);
        if (m_tree->SelectedID() > 0)
            loadCategory(m_tree->SelectedID());
    });
    m_itemsFixedHeight = addOption(m_itemsMenu, u"Фиксированная высота строчек"_s);
    connect(m_itemsFixedHeight, &QAction::toggled, m_grid, &CatalogGrid::setItemsFixedRowHeight);
    m_itemsMenu->addSeparator();
    QMenu *exportMenu = m_itemsMenu->addMenu(u"Экспортировать ..."_s);
    connect(exportMenu->addAction(u"Все позиции"_s), &QAction::triggered, this,
            [this] { ExportGrid(m_grid, true); });
    connect(exportMenu->addAction(u"Выделенные позиции"_s), &QAction::triggered, this,
            [this] { ExportGrid(m_grid, false); });
    m_itemsMenu->addSeparator();
    // Called for the rows when the menus need them, so it follows the current selection. No item
    // is left out here, hence a skipped count of 0; the pointer may be null.
    m_itemSpecMenus = new SpecMenus(m_dm, m_services, m_itemsMenu, [this](int *skipped) {
        if (skipped)
            *skipped = 0;
        return m_grid->selectedItemRows();
    });
    m_itemsMenu->addSeparator();
    m_itemReport = m_itemsMenu->addAction(
        gridGlyphIcon(GlyphReport),
        u"Сообщить об ошибке (в наименование, парт номере, производителе, категории ...)"_s);
    connect(m_itemReport, &QAction::triggered, this,
            [this] { ReportErrorItem(m_dm, this, m_grid->focusedItemId()); });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        prepareItemsMenu();
        m_itemsMenu->popup(m_grid->viewport()->mapToGlobal(pos));
    });

    // The offers.
    m_offersMenu = new QMenu(this);
    m_offerCopyRows = addShortcutAction(m_offersMenu, u"Копировать строчку"_s, QKeySequence::Copy);
    // The view is looked up when the action runs, as the grid can hold more than one offer view.
    connect(m_offerCopyRows, &QAction::triggered, this, [this] {
        if (DataGrid *view = menuOfferView())
            view->copyRows();
    });
    m_offerCopyCell = m_offersMenu->addAction(u"Копировать ячейку"_s);
    connect(m_offerCopyCell, &QAction::triggered, this, [this] {
        if (DataGrid *view = menuOfferView())
            view->copyCell();
    });
    m_offersMenu->addSeparator();
    m_offerFind = m_offersMenu->addAction(u"Найти позицию в прайс листе"_s);
    connect(m_offerFind, &QAction::triggered, this, &TFormCatalog2::findOfferInPriceList);
    m_offersMenu->addSeparator();
    m_offersShowBlocked = addOption(m_offersMenu, u"Только позиции из последних прайс листов"_s);
    connect(m_offersShowBlocked, &QAction::toggled, m_grid, &CatalogGrid::setOffersShowBlocked);
    m_offersFixedHeight = addOption(m_offersMenu, u"Фиксированная высота строчек"_s);
    connect(m_offersFixedHeight, &QAction::toggled, m_grid, &CatalogGrid::setOffersFixedRowHeight);
    m_extendedDate = addOption(m_offersMenu, u"Расширенный формат даты"_s);
    // Unlike the row height option, a new date format loads the category again. The comparison
    // keeps applySettings from causing that load.
    connect(m_extendedDate, &QAction::toggled, this, [this](bool on) {
        if (on == m_grid->options().extendedDate)
            return;
        m_grid->setExtendedDate(on);
        if (m_tree->SelectedID() > 0)
            loadCategory(m_tree->SelectedID());
    });
    m_offersMenu->addSeparator();
    // Here the rows are fetched from the database by offer id, in the order of selection, and the
    // skipped count is left to positionRows.
    m_offerSpecMenus = new SpecMenus(m_dm, m_services, m_offersMenu, [this](int *skipped) {
        return positionRows(m_dm.Connection, m_grid->selectedOfferIds(),
                            PositionRowOrder::SelectionOrder, skipped);
    });
    m_offersMenu->addSeparator();
    m_offerReport = m_offersMenu->addAction(
        gridGlyphIcon(GlyphReport),
        u"Сообщить об ошибке (неверная цена, наличие,неверно прикреплена ...)"_s);
    connect(m_offerReport, &QAction::triggered, this,
            [this] { ReportErrorPItem(m_dm, this, m_grid->focusedOfferId()); });
    connect(m_grid, &CatalogGrid::offerMenuRequested, this,
            [this](DataGrid *view, const QPoint &globalPos) {
                prepareOffersMenu(view);
                m_offersMenu->popup(globalPos);
            });
}

void TFormCatalog2::prepareTreeMenu(const QPoint &treePos) {
    m_treeMenuPos = treePos;
    m_treeSearchBranch->setEnabled(m_tree->itemAt(treePos) != nullptr);
}

// Most entries act on the focused item and need one. Copying a cell needs a clicked cell instead,
// and the specification menus only need the grid to have rows.
void TFormCatalog2::prepareItemsMenu() {
    const bool hasItem = m_grid->focusedItemId() > 0;
    m_itemCopyRows->setText(m_grid->copyRowsCaption());
    m_itemCopyRows->setEnabled(hasItem);
    m_itemCopyCell->setEnabled(m_grid->hasClickedCell());
    m_itemRename->setEnabled(hasItem);
    m_itemReport->setEnabled(hasItem);
    m_itemSpecMenus->setEnabled(m_grid->recordCount() > 0);
}

// A null view is allowed: the entries that need an offer are disabled and the copy entry gets its
// plain caption. The view is remembered because popup returns at once and the copy actions run
// later.
void TFormCatalog2::prepareOffersMenu(DataGrid *offerView) {
    m_menuOfferView = offerView;
    const bool hasOffer = offerView && offerView->focusedRecord() >= 0;
    m_offerCopyRows->setText(offerView ? offerView->copyRowsCaption() : u"Копировать строчку"_s);
    m_offerCopyRows->setEnabled(hasOffer);
    m_offerCopyCell->setEnabled(offerView && offerView->hasClickedCell());
    m_offerFind->setEnabled(hasOffer);
    m_offerReport->setEnabled(hasOffer);
    m_offerSpecMenus->setEnabled(offerView && offerView->recordCount() > 0);
}

// The QPointer turns null when the remembered view is destroyed, for instance before a menu was
// ever opened on another one; then the focused view is used. That may be null too, so callers test
// the result.
DataGrid *TFormCatalog2::menuOfferView() const {
    return m_menuOfferView ? m_menuOfferView.data() : m_grid->focusedOfferView();
}

// The shown part number and name are passed in as starting texts. Only when EditItemNamePn returns
// true are the two strings written back to the item's rows, without a reload.
void TFormCatalog2::renameFocusedItem() {
    const int record = m_grid->focusedRecord();
    const qint64 id = m_grid->focusedItemId();
    if (record < 0 || id <= 0)
        return;
    QString pn = m_grid->data().text(record, CatalogGrid::lev1_Vendcode);
    QString descr = m_grid->data().text(record, CatalogGrid::lev1_Descr);
    if (EditItemNamePn(m_dm, this, id, pn, descr))
        m_grid->updateItemTexts(id, pn, descr);
}

// Looks up which price list holds the focused offer and opens it at that offer. When no file is
// found, nothing opens.
void TFormCatalog2::findOfferInPriceList() {
    const qint64 id = m_grid->focusedOfferId();
    if (id <= 0)
        return;
    try {
        if (const std::optional<qint64> file = positionPriceFile(m_dm.Connection, id))
            m_services.OpenPriceForm(int(*file), int(id));
    } catch (const DbError &) {
        // The position went with an update: there is nothing to open.
    }
}

void TFormCatalog2::openSearch(int treeId, bool keepCategory) {
    TDlgSearchItemForm2 *dialog = m_services.searchItemDialog();
    if (!dialog)
        return;
    // The dialog may outlive this window, so the callback checks the pointer and ignores a choice
    // made after the window is gone.
    const QPointer<TFormCatalog2> self(this);
    dialog->OnCatalogItemSelected = [self](qint64 id) {
        if (self)
            self->SelectItem(id);
    };
    dialog->setItemsShowBlocked(m_grid->options().itemsShowBlocked);
    if (keepCategory) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    } else {
        dialog->ShowSearchForm(treeId);
    }
}

void TFormCatalog2::InitSearch(int TreeId) {
    openSearch(TreeId, false);
}

// Item 57 is passed to the tree as -57, which opens the path to its category. The announced
// selection runs loadCategory, and takeLoaderResult focuses the item once the rows are in.
// FSelectItemId is therefore set before the tree is touched.
void TFormCatalog2::SelectItem(qint64 SelectedId) {
    if (SelectedId <= 0)
        return;
    FSelectItemId = SelectedId;
    // The choice comes from the search dialog as it closes: the keyboard comes back here, to
    // the grid that will show the item.
    if (isVisible())
        window()->activateWindow();
    // categorySelected reaches loadCategory before TreeSelectID returns, so an unchanged count
    // means no load was started. Then the item is focused among the rows already shown, and the
    // category is loaded only if it isn't found there.
    const int started = m_loadsStarted;
    try {
        m_tree->TreeSelectID(int(-SelectedId), true);
    } catch (const DbError &) {
        // FSelectItemId stays set, so a later load that contains the item still focuses it.
        return;
    }
    // The item's category was selected already: no selection change, no load. Its rows are
    // shown (or on their way) and only the focus moves.
    if (m_loadsStarted == started && m_tree->SelectedID() > 0 && !m_loader.isRunning() &&
        !m_grid->focusItem(SelectedId))
        loadCategory(m_tree->SelectedID());
}

// The tree restores its selection without announcing it, so the load has to be started here. If
// the tree can't be read, the rows on show stay as they are.
void TFormCatalog2::RefreshData() {
    try {
        m_tree->RefreshData();
    } catch (const DbError &) {
        return;
    }
    if (m_tree->SelectedID() > 0)
        loadCategory(m_tree->SelectedID());
}

int TFormCatalog2::TreeSelectedID() const {
    return m_tree->TreeSelectedID();
}

QString TFormCatalog2::GetTreeData() const {
    return m_tree->GetTreeData();
}

// InitTreeItems has to be cleared before the call queued by showEvent runs, or the top level would
// be read again over the rebuilt tree.
void TFormCatalog2::SetTreeData(const QString &DataString) {
    m_tree->SetTreeData(DataString);
}

// Each load of items starts here. The loader gets the database location rather than the window's
// connection, plus copies of the options it needs, so later changes in the window don't reach a
// running load.
void TFormCatalog2::loadCategory(int treeId) {
    if (treeId <= 0)
        return;
    ++m_loadsStarted;
    ProgressBarVisible(true);
    auto *loader = new TCatalogReadData;
    loader->DatabaseLocation = m_dm.FDatabaseLocation;
    loader->TreeId = treeId;
    loader->ShowBlocked = m_grid->options().itemsShowBlocked;
    // The offers open now are opened again when the rows arrive.
    loader->ExpandedList = m_grid->expandedItemIds();
    loader->StartExecutionDate = toDateValue(QDateTime::currentDateTime());
    // The rows come as read, without a comma list between.
    loader->KeepRows = true;
    m_loader.start<TCatalogReadData>(loader,
                                     [this](TCatalogReadData *done) { takeLoaderResult(done); });
}

// Runs when a loader has finished, but loadItems lets events through, so the window may be
// destroyed or another load started before it returns. The lambda lets it give up in that case.
void TFormCatalog2::takeLoaderResult(TCatalogReadData *loader) {
    // A large result is read on another thread while timers and painting go on; a newer
    // category chosen meanwhile (a refresh after an update run) wins.
    const QPointer<TFormCatalog2> self(this);
    const int rows = m_grid->loadItems(std::move(loader->Rows), [this, self, loader] {
        return self && m_loader.isCurrent(loader);
    });
    // self is tested first, since m_loader is gone along with the window. The progress picture is
    // left on when a newer load has taken over, because that load hides it at its own end.
    if (!self || rows < 0 || !m_loader.isCurrent(loader))
        return;
    m_grid->expandItems(loader->ExpandedList);
    if (FSelectItemId > 0)
        m_grid->focusItem(FSelectItemId);
    ProgressBarVisible(false);
    // Emitted last, so listeners find the rows, open offers and focus in place and the picture
    // gone.
    emit itemsLoaded(loader->TreeId, rows);
}

// Repeated calls are harmless: showing again reuses the existing picture, and hiding again deletes
// a null pointer.
void TFormCatalog2::ProgressBarVisible(bool visible) {
    if (visible) {
        if (!m_progressPicture) {
            m_progressPicture = new BusyPicture(m_progressPanel);
            m_progressPanel->layout()->addWidget(m_progressPicture);
        }
        placeProgressPanel();
        m_progressPanel->show();
        // Keeps the panel above the grid's other child widgets.
        m_progressPanel->raise();
        m_progressPicture->start();
    } else {
        m_progressPanel->hide();
        // Hiding frees the picture and its timer.
        delete m_progressPicture;
        m_progressPicture = nullptr;
    }
}

// Asks relative to the grid, so the answer is also right while the window itself is hidden, as in
// a tab at the back.
bool TFormCatalog2::progressBarVisible() const {
    return m_progressPanel->isVisibleTo(m_grid);
}

QWidget *TFormCatalog2::progressPanel() const {
    return m_progressPanel;
}

// In a grid 600 wide a panel 100 wide starts at 300 - 50 = 250. In a grid narrower than the panel
// the position turns negative and both sides are cut off evenly.
void TFormCatalog2::placeProgressPanel() {
    const QSize size = m_progressPanel->size();
    m_progressPanel->move(m_grid->width() / 2 - size.width() / 2,
                          m_grid->height() / 2 - size.height() / 2);
}

bool TFormCatalog2::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grid && event->type() == QEvent::Resize)
        placeProgressPanel();
    // The resize is only observed; returning true here would keep it from the grid.
    return QWidget::eventFilter(watched, event);
}

// The work below is done on the first show only, so a width the user has dragged survives hiding
// and showing the window.
void TFormCatalog2::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The splitter has its real width now: the tree gets the stored one, the grid the rest.
    const int total = std::max(m_splitter->width() - m_splitter->handleWidth(), 2);
    // Leaves the grid at least one pixel. With 200 available and 233 stored, the tree gets 199 and
    // the grid 1.
    const int treeWidth = m_treeClosed ? 0 : std::min(m_treeWidth, total - 1);
    m_splitter->setSizes({treeWidth, total - treeWidth});
    // The first level of the tree is read once the window is on screen, unless the saved
    // windows gave the tree already.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Tested when the queued call runs, not when the window is shown, so restoring code
            // may still clear the flag in between.
            if (!InitTreeItems)
                return;
            try {
                m_tree->TreeRefreshNodeChild(nullptr);
            } catch (const DbError &) {
                // An unreadable file shows an empty tree.
            }
        },
        Qt::QueuedConnection);
}

// Closing is never refused. A running load is let go, so its rows don't arrive in a window that is
// closing.
bool TFormCatalog2::canClose() {
    ProgressBarVisible(false);
    m_loader.detach();
    return true;
}

// The text lacks the 2 of the class name; code that matches window types has to compare with this
// spelling.
QString TFormCatalog2::formType() const {
    return u"TFormCatalog"_s;
}

} // namespace vexlo
