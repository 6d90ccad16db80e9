/*
 * Shows supplier price lists: a tree of suppliers, price lists and files on the left, filled node
 * by node, and the lines of the chosen file in a grid on the right. Choosing a file leads through
 * onCurrentNodeChanged to loadFile, which starts a download; downloadFinished then sets the
 * columns from the stored format and has the body parsed into the grid. m_loads numbers the loads,
 * so that callbacks of an older one can be told apart and dropped. m_selectionAttached is false
 * while code changes the tree, so that such changes load nothing.
 */
#include "form_prices.h"

#include "clipboard.h"
#include "db/db_error.h"
#include "db/parameters.h"
#include "db/tdm.h"
#include "grid/data_grid.h"
#include "grid/grid_export_command.h"
#include "grid/grid_model.h"
#include "grid/grid_text.h"
#include "pricelist/price_file_lines.h"
#include "pricelist/price_format.h"
#include "pricelist/price_list_tree.h"
#include "shell/ini_section.h"
#include "specs/add_to_spec.h"
#include "specs/spec_menus.h"
#include "text/comma_list.h"
#include "text/key_value_list.h"
#include "update/decompress.h"
#include "update/network_workers.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Used by rebuildColumns for a data column that comes without a width.
constexpr int kDefaultColumnWidth = 80;

// The find dialog is placed as one of 374 x 127 pixels centred on the grid.
constexpr QSize kFindDialogSize(374, 127);

QString failureText(const QString &reason) {
    return u"Не удалось загрузить прайс лист: "_s + reason;
}

QString fileDateText(const PriceFileFacts &facts) {
    return facts.PriceDate ? priceFileDateText(*facts.PriceDate) : QString();
}

// Items that are not whole numbers are dropped rather than read as 0, so a list such as 12,x,7
// still gives 12 and 7.
QList<qint64> idList(const QString &text) {
    QList<qint64> ids;
    for (const QString &item : parseCommaList(text)) {
        bool ok = false;
        const qint64 id = item.toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

// A null node and a node without a kind, such as the empty placeholder child, both give -1;
// saveState tests for this to write no selection when there is none.
int nodeKind(const QTreeWidgetItem *node) {
    const QVariant kind = node ? node->data(0, TFormPrices::KindRole) : QVariant();
    return kind.isValid() ? kind.toInt() : -1;
}

qint64 nodeId(const QTreeWidgetItem *node) {
    return node ? node->data(0, TFormPrices::IdRole).toLongLong() : 0;
}

QTreeWidgetItem *makeNode(const PriceTreeNode &row) {
    auto *node = new QTreeWidgetItem(QStringList{row.caption});
    node->setData(0, TFormPrices::KindRole, int(row.kind));
    node->setData(0, TFormPrices::IdRole, row.ID);
    // The empty child makes the node expandable before its rows are read, and fillNode swaps it
    // for the real ones. A node without children counts as filled at once, so fillNode runs no
    // query for it.
    if (row.hasChildren)
        node->addChild(new QTreeWidgetItem(QStringList{QString()})); // placeholder
    else
        node->setData(0, TFormPrices::FilledRole, true);
    return node;
}

// Searches direct children only, so the parent has to be filled first. A null parent gives null,
// which lets SelectPriceList pass on a price list it did not find.
QTreeWidgetItem *childNode(QTreeWidgetItem *parent, int kind, qint64 id) {
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        if (nodeKind(child) == kind && nodeId(child) == id)
            return child;
    }
    return nullptr;
}

} // namespace

TFormPrices::TFormPrices(TDM &dm, WindowServices &services, int openFileId, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_services(services), m_openFileId(openFileId) {
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new QTreeWidget(m_splitter);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);

    auto *right = new QWidget(m_splitter);
    m_grid = new DataGrid(right);
    m_status = new QLabel(right);
    // The strip below the grid takes the colours of hints: it is information, not an alarm.
    m_status->setAutoFillBackground(true);
    m_status->setBackgroundRole(QPalette::ToolTipBase);
    m_status->setForegroundRole(QPalette::ToolTipText);
    m_status->setWordWrap(true);
    m_status->hide();
    m_progress = new QProgressBar(right);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(16);
    m_progress->hide();
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(m_grid, 1);
    rightLayout->addWidget(m_status);
    rightLayout->addWidget(m_progress);

    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(right);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setCollapsible(1, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // Even an empty list adds the ID and PST columns; the style hook and the menu read col_PST, so
    // it has to exist before a file is shown.
    rebuildColumns({});
    // Lines that are no position (section titles, notes) stand back in grey.
    m_grid->setRowStyleHook([](const GridRowState &state) {
        GridRowStyle style;
        // Selected rows keep the grid's own colours, so that a selection can still be seen on grey
        // lines.
        if (!state.selected && state.data.integer(state.record, col_PST) <= 0) {
            style.background = QColor(230, 230, 230);
            style.foreground = QColor(128, 128, 128);
        }
        return style;
    });
    m_grid->installEventFilter(this);

    // The menu has to exist before the settings are applied, because applySettings sets the check
    // mark of m_fixedHeight, which buildMenu creates.
    buildMenu();
    applySettings();

    connect(m_tree, &QTreeWidget::itemExpanded, this, &TFormPrices::expandNode);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { onCurrentNodeChanged(current); });
    // A click on the file that failed (no longer the shown one) asks for it again.
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { onCurrentNodeChanged(item); });
}

TFormPrices::~TFormPrices() {
    // The callback given to m_download holds a bare this, so the download has to be detached
    // before the form's members are gone.
    m_download.detach();
}

QString TFormPrices::formType() const {
    return u"TFormPrices"_s;
}

QVariant TFormPrices::windowKey() const {
    // onCurrentNodeChanged sets m_shownFile before the download starts, so the window has its file
    // as key while the lines are still on their way.
    return m_shownFile > 0 ? QVariant(m_shownFile) : QVariant();
}

void TFormPrices::locate(const QVariant &target) {
    // A viewer just opened for a file asks for it here; an open one is asked for its own.
    const int file = m_openFileId > 0 ? m_openFileId : m_shownFile;
    // The file given at construction serves one call only; later calls look for their position in
    // the shown file.
    m_openFileId = 0;
    FindAndSelectItem(file, target.toInt());
}

bool TFormPrices::canClose() {
    m_download.detach();
    return true;
}

// ---- settings ----------------------------------------------------------------------------

void TFormPrices::applySettings() {
    const KeyValueList settings =
        KeyValueList::parse(m_dm.GetStrParamByID(Param::PriceListViewerSettings, QString()));
    m_treeWidth = int(settings.intValue(u"W", m_treeWidth));
    const bool fixed = settings.boolValue(u"WW", true);
    m_fixedHeight->setChecked(fixed);
    // Needed besides setChecked, which emits toggled only on a change: the action starts out
    // checked, so a saved value of true would otherwise never reach the grid.
    m_grid->setFixedRowHeight(fixed);
}

QString TFormPrices::SaveAllSettings(bool SaveData) {
    // Until the first show the splitter has not been given its sizes, so the width read from the
    // settings is written back unchanged.
    const int width = m_shownOnce ? m_splitter->sizes().value(0) : m_treeWidth;
    // A tree 250 pixels wide with fixed row height on is written as the items W:250 and WW:-1.
    const QString text =
        writeCommaList({u"W:"_s + QString::number(width),
                        u"WW:"_s + (m_fixedHeight->isChecked() ? u"-1"_s : u"0"_s)});
    if (SaveData)
        m_dm.SetStrParamByID(Param::PriceListViewerSettings, text);
    return text;
}

// ---- tree --------------------------------------------------------------------------------

void TFormPrices::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The lower bound of 2 keeps the range given to std::clamp valid and leaves the grid at least
    // one pixel. With 995 pixels to share, a saved width of 300 gives 300 and 695, and one of 2000
    // gives 994 and 1.
    const int total = std::max(m_splitter->width() - m_splitter->handleWidth(), 2);
    const int treeWidth = std::clamp(m_treeWidth, 0, total - 1);
    m_splitter->setSizes({treeWidth, total - treeWidth});
    ensureTreeFilled();
}

void TFormPrices::ensureTreeFilled() {
    if (m_treeFilled)
        return;
    // Set before the read, so that a failed read is not repeated at each call; applyTreeState also
    // does nothing until this is true.
    m_treeFilled = true;
    m_selectionAttached = false;
    try {
        for (const PriceTreeNode &row : supplierNodes(m_dm.Connection))
            m_tree->addTopLevelItem(makeNode(row));
    } catch (const DbError &) {
        // An unreadable database shows an empty tree.
    }
    m_selectionAttached = true;
    applyTreeState();
}

void TFormPrices::applyTreeState() {
    if (!m_treeFilled)
        return;
    m_selectionAttached = false;
    // Suppliers have to be expanded first: price list nodes exist only once their supplier is
    // filled, and findNode would miss them. The selection comes last, because expanding a node can
    // replace its children and with them the current item.
    SetExpandedSupplierTreeList(ExpandedSuppliersTreeList);
    SetExpandedPricesTreeList(ExpandedPricesTreeList);
    if (SelectedTreeItemId > 0) {
        if (QTreeWidgetItem *node = findNode(SelectedTreeItemType, SelectedTreeItemId))
            m_tree->setCurrentItem(node);
    }
    m_selectionAttached = true;
}

void TFormPrices::fillNode(QTreeWidgetItem *node) {
    if (!node || node->data(0, FilledRole).toBool())
        return;
    const int kind = nodeKind(node);
    if (kind != PriceTreeNode::Supplier && kind != PriceTreeNode::PriceList)
        return;
    std::vector<PriceTreeNode> rows;
    // The rows are read before any child is removed, so a failed read leaves the node's children
    // and its unfilled mark as they were.
    try {
        rows = kind == PriceTreeNode::Supplier ? supplierChildren(m_dm.Connection, nodeId(node))
                                               : priceListFiles(m_dm.Connection, nodeId(node));
    } catch (const DbError &) {
        return; // the placeholder stays: the next expanding tries again
    }
    // Deleting children can move the current item to another node, which must not load a file. The
    // former value is put back instead of true, because callers such as SetExpandedPricesTreeList
    // have already switched loading off for a longer stretch.
    const bool attached = m_selectionAttached;
    m_selectionAttached = false;
    node->setData(0, FilledRole, true);
    qDeleteAll(node->takeChildren());
    for (const PriceTreeNode &row : rows)
        node->addChild(makeNode(row));
    m_selectionAttached = attached;
}

void TFormPrices::expandNode(QTreeWidgetItem *node) {
    if (!node || !node->data(0, FilledRole).toBool()) {
        fillNode(node);
        return;
    }
    // Opening a node again reads its children anew, so that the files an update brought show
    // up. The node chosen under it stays chosen when it is still there; nothing is loaded.
    QTreeWidgetItem *current = m_tree->currentItem();
    bool under = false;
    for (QTreeWidgetItem *p = current ? current->parent() : nullptr; p && !under; p = p->parent())
        under = p == node;
    // Kind and id are copied out now, because fillNode deletes the old children and current may be
    // among them; the pointer must not be used after that.
    const int kind = under ? nodeKind(current) : -1;
    const qint64 id = under ? nodeId(current) : 0;
    const bool attached = m_selectionAttached;
    m_selectionAttached = false;
    node->setData(0, FilledRole, false);
    fillNode(node);
    if (under) {
        for (int i = 0; i < node->childCount(); ++i) {
            if (nodeKind(node->child(i)) == kind && nodeId(node->child(i)) == id)
                m_tree->setCurrentItem(node->child(i));
        }
    }
    m_selectionAttached = attached;
}

// Finds only nodes that have been read already; whatever lies below an unfilled node is not in the
// tree yet, so callers fill from the top down.
QTreeWidgetItem *TFormPrices::findNode(int kind, qint64 id) const {
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (nodeKind(*it) == kind && nodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

QString TFormPrices::GetExpandedSupplierTreeList() const {
    QStringList ids;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *node = m_tree->topLevelItem(i);
        if (node->isExpanded() && nodeKind(node) == PriceTreeNode::Supplier)
            ids << QString::number(nodeId(node));
    }
    return writeCommaList(ids);
}

QString TFormPrices::GetExpandedPricesTreeList() const {
    QStringList ids;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->isExpanded() && nodeKind(*it) == PriceTreeNode::PriceList)
            ids << QString::number(nodeId(*it));
    }
    return writeCommaList(ids);
}

void TFormPrices::SetExpandedSupplierTreeList(const QString &list) {
    // Kept even when the tree is still empty: ensureTreeFilled ends in applyTreeState, which
    // passes the stored list in again.
    ExpandedSuppliersTreeList = list;
    if (!m_treeFilled)
        return;
    const bool attached = m_selectionAttached;
    m_selectionAttached = false;
    for (qint64 id : idList(list)) {
        if (QTreeWidgetItem *node = findNode(PriceTreeNode::Supplier, id)) {
            fillNode(node);
            node->setExpanded(true);
        }
    }
    m_selectionAttached = attached;
}

void TFormPrices::SetExpandedPricesTreeList(const QString &list) {
    ExpandedPricesTreeList = list;
    if (!m_treeFilled)
        return;
    const bool attached = m_selectionAttached;
    m_selectionAttached = false;
    for (qint64 id : idList(list)) {
        if (QTreeWidgetItem *node = findNode(PriceTreeNode::PriceList, id)) {
            fillNode(node);
            node->setExpanded(true);
        }
    }
    m_selectionAttached = attached;
}

void TFormPrices::onCurrentNodeChanged(QTreeWidgetItem *node) {
    if (!m_selectionAttached || nodeKind(node) != PriceTreeNode::PriceFile)
        return;
    const int id = int(nodeId(node));
    // One click on a new node can arrive twice, as currentItemChanged and as itemClicked.
    // m_shownFile is set before loadFile runs, so the second call stops here and the file is not
    // downloaded twice.
    if (id == m_shownFile)
        return;
    m_shownFile = id;
    loadFile(id);
}

// Asks the database where the file belongs and opens the path to it: supplier, price list if there
// is one, file. A step that is not found ends the search without a message. Nothing is loaded here
// directly; making the file's node current does that through onCurrentNodeChanged.
void TFormPrices::SelectPriceList(int FPListId) {
    ensureTreeFilled();
    std::optional<PriceFilePlace> place;
    try {
        place = priceFilePlace(m_dm.Connection, FPListId);
    } catch (const DbError &) {
        return;
    }
    if (!place)
        return;
    QTreeWidgetItem *parent = findNode(PriceTreeNode::Supplier, place->supplierId);
    if (!parent)
        return;
    m_selectionAttached = false;
    fillNode(parent);
    parent->setExpanded(true);
    // A file may hang directly below its supplier, and parent then stays the supplier node. The
    // child is looked up only after setExpanded, because that signals expandNode, which can read
    // the children anew and delete the ones found earlier.
    if (place->priceListId > 0) {
        parent = childNode(parent, PriceTreeNode::PriceList, place->priceListId);
        if (parent) {
            fillNode(parent);
            parent->setExpanded(true);
        }
    }
    QTreeWidgetItem *file = childNode(parent, PriceTreeNode::PriceFile, FPListId);
    // Loading is switched on again before the file's node is made current, since this selection,
    // unlike the expanding above, is meant to load.
    m_selectionAttached = true;
    if (!file)
        return;
    m_tree->scrollToItem(file);
    if (m_tree->currentItem() == file)
        onCurrentNodeChanged(file); // no change to announce, yet the file is wanted again
    else
        m_tree->setCurrentItem(file);
}

// For another file the position is stored first and the file selected after, so that
// downloadFinished finds it when the lines have arrived. For the shown file the line is focused at
// once, unless its download is still running.
void TFormPrices::FindAndSelectItem(int PriceID, int PitemId) {
    if (PriceID != m_shownFile) {
        m_focusPosition = PitemId;
        SelectPriceList(PriceID);
        return;
    }
    if (m_download.isRunning()) {
        // The file is on its way: its line is focused when it has arrived.
        m_focusPosition = PitemId;
        return;
    }
    focusPosition(PitemId);
    m_grid->setFocus();
    m_focusPosition = 0;
}

// Walks the records from the top and takes the first with this position; when none has it, the
// focus stays where it was.
void TFormPrices::focusPosition(qint64 positionId) {
    const GridData &data = m_grid->data();
    for (int r = 0; r < data.recordCount(); ++r) {
        if (data.integer(r, col_PST) == positionId) {
            m_grid->setFocusedRecord(r, true);
            return;
        }
    }
}

// ---- columns -----------------------------------------------------------------------------

void TFormPrices::rebuildColumns(const std::vector<DataColumn> &columns) {
    // ID and PST have to be added first, in this order: col_ID, col_PST and FirstDataColumn are
    // fixed column indices, and the code that fills and reads the records relies on them.
    m_grid->clearColumns();
    // The line number and the position: hidden, never offered to the user.
    for (const auto &[name, type] : {std::pair{u"ID"_s, GridValueType::Integer},
                                     std::pair{u"PST"_s, GridValueType::Integer}}) {
        GridColumn &c = m_grid->column(m_grid->addColumn(name, name, type));
        c.visible = false;
        c.customizable = false;
    }
    for (const DataColumn &dc : columns) {
        GridColumn &c =
            m_grid->column(m_grid->addColumn(dc.name, dc.caption, GridValueType::String));
        c.width = dc.width.value_or(kDefaultColumnWidth);
        c.displayFollowsValue = true;
        c.filterFollowsValue = true;
    }
    m_grid->applyColumns();
}

QString TFormPrices::GetColumnsList() const {
    std::vector<PriceColumn> columns;
    const GridColumns &all = m_grid->columns();
    // Starts after ID and PST, which rebuildColumns adds by itself; writing them too would double
    // them on restoring. No width goes into the list.
    for (int c = FirstDataColumn; c < all.count(); ++c)
        columns.push_back({all[c].name, all[c].caption, std::nullopt});
    return writeColumnsList(columns);
}

void TFormPrices::SetColumnsList(const QString &list) {
    std::vector<DataColumn> columns;
    for (const PriceColumn &c : parseColumnsList(list))
        columns.push_back({c.name, c.caption, c.width});
    rebuildColumns(columns);
}

// The widths come in column order without ID and PST, so entry 0 belongs to the first data column;
// downloadFinished hands them to storeFieldWidths and priceColumns in this form.
QList<int> TFormPrices::dataColumnWidths() const {
    QList<int> widths;
    const GridColumns &all = m_grid->columns();
    for (int c = FirstDataColumn; c < all.count(); ++c)
        widths.append(all[c].width);
    return widths;
}

// ---- download ----------------------------------------------------------------------------

void TFormPrices::setStatus(const QString &text) {
    m_status->setText(text);
    m_status->show();
}

void TFormPrices::hideProgress() {
    m_status->hide();
    m_status->clear();
    m_progress->hide();
}

void TFormPrices::loadFile(int fileId) {
    // The new number makes callbacks that still carry an older one recognisable as out of date. It
    // has to change before the new worker is started.
    const quint64 load = ++m_loads;
    m_download.detach();
    std::optional<PriceFileFacts> facts;
    try {
        // The facts only serve the status text here. When they cannot be read, the download goes
        // on with a blank name and date, and downloadFinished asks for them again.
        facts = priceFileFacts(m_dm.Connection, fileId);
    } catch (const DbError &) {
    }
    setTabCaption(this, u"Прайс: загрузка..."_s);
    const QString descr = facts ? facts->Descr : QString();
    setStatus(u" Загрузка прайс листа "_s + descr + u" от "_s +
              (facts ? fileDateText(*facts) : QString()));
    m_progress->setValue(0);
    m_progress->show();
    m_grid->resetRecords(0);

    auto *worker = new TServicePriceListDownloadThread;
    worker->ServerUrl = m_dm.ServerUrl();
    worker->UserId = m_dm.GetIntParamByID(Param::AccountId);
    worker->FileId = fileId;
    worker->Proxy = m_dm.proxySettings();
    const QPointer<TFormPrices> self(this);
    worker->OnSyncStatus = [self, load](int percent, const QString &, bool) {
        // The form may have been closed or another file chosen since this worker started, so a
        // late percentage must not move the bar of a newer load.
        if (self && self->m_loads == load)
            self->m_progress->setValue(percent);
    };
    m_download.start<TServicePriceListDownloadThread>(
        worker, [this](TServicePriceListDownloadThread *done) { downloadFinished(done); });
}

void TFormPrices::showFailure(int fileId, const QString &reason) {
    // The strip stays to say why nothing is shown.
    m_progress->hide();
    setStatus(failureText(reason));
    emit fileFailed(fileId, failureText(reason));
}

// Takes the worker's result. Stored widths, facts and format are dealt with first, because the
// number of columns has to be known before the body can be parsed. The records then go to the
// grid, and one of the signals fileShown or fileFailed tells the outcome, unless the load was
// stopped or overtaken.
void TFormPrices::downloadFinished(TServicePriceListDownloadThread *worker) {
    const int fileId = worker->FileId;
    if (!worker->ErrorOccured.isEmpty()) {
        if (worker->ErrorOccured == u"Terminated") {
            // A stop asked for says nothing.
            hideProgress();
            return;
        }
        // The waiting position is dropped so that it is not looked for in the next file, and
        // m_shownFile goes to 0 so that a click on the same node gets past the check in
        // onCurrentNodeChanged.
        m_focusPosition = 0;
        m_shownFile = 0;
        m_grid->resetRecords(0);
        setTabCaption(this, u"Прайсы"_s);
        QString reason = worker->ErrorOccured;
        if (!worker->ErrorReason.isEmpty())
            reason += u" ("_s + worker->ErrorReason + u')';
        showFailure(fileId, reason);
        return;
    }
    const quint64 load = m_loads;
    // The bytes are moved out of the worker and shared with the parsing function below, which
    // therefore needs neither the worker nor this form.
    auto body = std::make_shared<QByteArray>(std::move(worker->Outp));
    m_grid->resetRecords(0);

    std::optional<PriceFileFacts> facts;
    std::optional<PriceFormat> format;
    // The widths the user left for the format shown so far go back to its record; a file of
    // the same format keeps them on screen. A database that takes no writes just now (an
    // update run holds it) loses them, not the file.
    if (m_shownFormat != 0) {
        try {
            storeFieldWidths(m_dm.Connection, m_shownFormat, dataColumnWidths());
        } catch (const DbError &) {
        }
    }
    try {
        facts = priceFileFacts(m_dm.Connection, fileId);
        if (facts)
            format = priceFormat(m_dm.Connection, facts->PVID);
    } catch (const DbError &e) {
        m_shownFile = 0;
        setTabCaption(this, u"Прайсы"_s);
        showFailure(fileId, QString::fromUtf8(e.what()));
        return;
    }
    if (facts)
        setTabCaption(this, u"Прайс: "_s + facts->Descr + u" от "_s + fileDateText(*facts));
    if (format && format->ColCount > 0) {
        // Has to be read before rebuildColumns clears the columns. For an unchanged format these
        // widths are used instead of the record's, which may be older when storing them above has
        // failed.
        const QList<int> onScreen = dataColumnWidths();
        const bool sameFormat = format->ID == m_shownFormat;
        std::vector<DataColumn> columns;
        for (const PriceColumn &c : priceColumns(*format, sameFormat ? &onScreen : nullptr))
            columns.push_back({c.name, c.caption, c.width});
        rebuildColumns(columns);
        m_shownFormat = format->ID;
    } else {
        // The columns stay as they are, and belong to no format whose widths they could keep.
        m_shownFormat = 0;
    }

    // ID and PST are not part of the price file, so the parser is told the number of data columns
    // only.
    const int columns = m_grid->columns().count() - FirstDataColumn;
    // The parsing function can return nothing but grid data, so it reports damaged data through
    // this shared text, which is read once the records are in.
    auto failure = std::make_shared<QString>();
    const QPointer<TFormPrices> self(this);
    const int records = m_grid->adoptPrepared(
        [types = m_grid->columns().types(), body, columns,
         failure](const std::atomic<bool> &cancelled) {
            GridData data;
            data.setColumnTypes(types);
            std::vector<PriceFileLine> lines;
            try {
                lines = readPriceFile(*body, columns);
            } catch (const DecompressError &) {
                *failure = u"данные прайс листа повреждены"_s;
                return data;
            }
            body->clear();
            data.setRecordCount(int(lines.size()));
            for (int r = 0; r < int(lines.size()); ++r) {
                // Cancelling is looked at once per 1024 lines, at records 0, 1024, 2048 and so on,
                // which keeps the check cheap and still ends a long file soon. The partly filled
                // data is thrown away.
                if ((r & 0x3FF) == 0 && cancelled.load())
                    return GridData();
                const PriceFileLine &line = lines[size_t(r)];
                data.setInteger(r, col_ID, line.LineNo);
                data.setInteger(r, col_PST, line.PositionId);
                // Each line must have at least as many cells as there are data columns, the number
                // handed to readPriceFile above. Empty cells are not written and stay as
                // setRecordCount left them.
                for (int c = 0; c < columns; ++c) {
                    if (!line.Cells[c].isEmpty())
                        data.setText(r, FirstDataColumn + c, line.Cells[c]);
                }
            }
            return data;
        },
        [self, load] { return self && self->m_loads == load; });
    // self is tested first, because m_loads may not be read once the form is gone. When a newer
    // load has begun, the grid, strip and tab belong to it, so nothing of this one may be shown.
    if (!self || m_loads != load || records < 0)
        return;
    if (!failure->isEmpty()) {
        m_focusPosition = 0;
        m_shownFile = fileId;
        showFailure(fileId, *failure);
        return;
    }
    if (records > 0) {
        // The first line gets the focus before the wanted position is sought, so a position that
        // is not in this file leaves the focus on the first line.
        m_grid->setFocusedRecord(0, true);
        if (m_focusPosition > 0)
            focusPosition(m_focusPosition);
    }
    m_focusPosition = 0;
    hideProgress();
    m_shownFile = fileId;
    m_grid->setFocus();
    emit fileShown(fileId, records);
}

// ---- menu --------------------------------------------------------------------------------

void TFormPrices::buildMenu() {
    m_gridMenu = new QMenu(this);
    m_copyLine = m_gridMenu->addAction(u"Копировать строчку"_s);
    // This shows the key beside the menu entry; the key press itself is taken in eventFilter.
    m_copyLine->setShortcut(QKeySequence::Copy);
    connect(m_copyLine, &QAction::triggered, this, &TFormPrices::copyFocusedLine);
    m_copyCell = m_gridMenu->addAction(u"Копировать значение ячейки"_s);
    connect(m_copyCell, &QAction::triggered, m_grid, &DataGrid::copyCell);
    m_gridMenu->addSeparator();
    QAction *find = m_gridMenu->addAction(u"Поиск"_s);
    find->setShortcut(QKeySequence(u"Ctrl+F"_s));
    // Together with adding the action to the grid, this lets Ctrl+F work while the focus is in the
    // grid or one of its children, without the menu being open.
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_grid->addAction(find);
    connect(find, &QAction::triggered, this, [this] {
        m_grid->showFindDialog();
        if (QWidget *dialog = m_grid->findDialog()) {
            const QPoint centre = m_grid->mapToGlobal(m_grid->rect().center());
            // Half the size is taken off the centre to get the top left corner: with the centre at
            // 800, 500 the dialog goes to 613, 437, as 127 / 2 is cut to 63.
            dialog->move(centre -
                         QPoint(kFindDialogSize.width() / 2, kFindDialogSize.height() / 2));
        }
    });
    m_gridMenu->addSeparator();
    QMenu *exportMenu = m_gridMenu->addMenu(u"Экспортировать ..."_s);
    connect(exportMenu->addAction(u"Все позиции"_s), &QAction::triggered, this,
            [this] { ExportGrid(m_grid, true); });
    connect(exportMenu->addAction(u"Выделенные позиции"_s), &QAction::triggered, this,
            [this] { ExportGrid(m_grid, false); });
    m_gridMenu->addSeparator();
    m_fixedHeight = m_gridMenu->addAction(u"Фиксированная высота строчек"_s);
    m_fixedHeight->setCheckable(true);
    m_fixedHeight->setChecked(true);
    connect(m_fixedHeight, &QAction::toggled, m_grid, &DataGrid::setFixedRowHeight);
    m_gridMenu->addSeparator();
    m_specMenus = new SpecMenus(m_dm, m_services, m_gridMenu, [this](int *skipped) {
        std::vector<qint64> ids;
        for (int r : m_grid->selectedRecords()) {
            const qint64 id = m_grid->data().integer(r, col_PST);
            // Section titles and notes carry no positive position and are left out, so selected
            // lines with PST 12, 0 and 15 hand on 12 and 15.
            if (id > 0)
                ids.push_back(id);
        }
        return positionRows(m_dm.Connection, ids, PositionRowOrder::IdOrder, skipped);
    });
    connect(m_gridMenu, &QMenu::aboutToShow, this, &TFormPrices::prepareGridMenu);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_gridMenu->popup(m_grid->viewport()->mapToGlobal(pos)); });
}

void TFormPrices::prepareGridMenu() {
    const int focused = m_grid->focusedRecord();
    m_copyLine->setEnabled(focused >= 0);
    m_copyCell->setEnabled(m_grid->hasClickedCell());
    // The focus is tested first, because without a focused line there is no record to read. A
    // title or note has no position for a specification, so the menus stay disabled on it.
    m_specMenus->setEnabled(focused >= 0 && m_grid->data().integer(focused, col_PST) > 0);
}

QString TFormPrices::focusedLineText() const {
    const int focused = m_grid->focusedRecord();
    if (focused < 0)
        return QString();
    return gridCopyText(m_grid->columns(), m_grid->data(), {focused});
}

void TFormPrices::copyFocusedLine() {
    // Without a focused line the text would be empty, and copying it would wipe what the clipboard
    // holds.
    if (m_grid->focusedRecord() >= 0)
        platform::SetTextToBuffer(focusedLineText());
}

bool TFormPrices::eventFilter(QObject *watched, QEvent *event) {
    // Ctrl+C copies the focused line only, whatever is selected.
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        copyFocusedLine();
        // Returning true ends the event here, so the grid does not go on to handle the same key
        // press.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- saved windows -----------------------------------------------------------------------

void TFormPrices::saveState(IniSection &section) const {
    section.setValue(u"Tree_ExpandedSuppliers"_s, GetExpandedSupplierTreeList());
    section.setValue(u"Tree_ExpandedPrices"_s, GetExpandedPricesTreeList());
    section.setValue(u"FormTag"_s, qint64(m_shownFile));
    // Without a current node the kind is -1 and neither key is written.
    if (const QTreeWidgetItem *node = m_tree->currentItem(); nodeKind(node) >= 0) {
        section.setValue(u"SelectedTreeType"_s, qint64(nodeKind(node)));
        section.setValue(u"SelectedTreeId"_s, nodeId(node));
    }
    section.setValue(u"Grid_Cols"_s, GetColumnsList());
    section.setValue(u"Grid_Layout"_s, m_grid->saveLayout());
    section.setValue(u"Grid_Data"_s, m_grid->saveData());
    // Despite the key's name this is the record's index in the grid, not a position id, as are the
    // numbers in Grid_SelectedId. They fit only the records saved beside them in Grid_Data.
    section.setValue(u"Grid_FocusedId"_s, qint64(m_grid->focusedRecord()));
    const std::vector<int> selected = m_grid->selectedRecords();
    if (!selected.empty()) {
        QStringList ids;
        for (int r : selected)
            ids << QString::number(r);
        section.setValue(u"Grid_SelectedId"_s, writeCommaList(ids));
    }
}

bool TFormPrices::restoreState(const IniSection &section) {
    // The tree takes these at its first filling; the shown file is the one saved, so that
    // selecting its node does not download it again.
    ExpandedSuppliersTreeList = section.value(u"Tree_ExpandedSuppliers");
    ExpandedPricesTreeList = section.value(u"Tree_ExpandedPrices");
    SelectedTreeItemType = int(section.intValue(u"SelectedTreeType", 0));
    SelectedTreeItemId = int(section.intValue(u"SelectedTreeId", 0));
    m_shownFile = int(section.intValue(u"FormTag", 0));
    applyTreeState(); // a tree filled already (the tab was shown) takes them now
    // The order matters: the columns have to exist before layout and data are loaded into them,
    // and focus and selection are record indices that mean nothing until the data is there.
    SetColumnsList(section.value(u"Grid_Cols"));
    m_grid->loadLayout(section.value(u"Grid_Layout"));
    m_grid->loadData(section.value(u"Grid_Data"));
    // The default of -1 stands for no focused line, since 0 is the index of the first record.
    const int focused = int(section.intValue(u"Grid_FocusedId", -1));
    if (focused >= 0)
        m_grid->setFocusedRecord(focused, false);
    std::vector<int> selected;
    for (qint64 r : idList(section.value(u"Grid_SelectedId")))
        selected.push_back(int(r));
    if (!selected.empty())
        m_grid->selectRecords(selected);
    return true;
}

} // namespace vexlo
