/*
 * Implements a table widget whose rows are a sorted and filtered view of numbered records, with an
 * optional detail row under a record that holds a child grid of the same class. Most changes to
 * data, columns, sorting or filters end in refresh(), which notes focus and selection by record,
 * prepares the text indexes, rebuilds the model's rows and hands over to afterRebuild() to restore
 * heights, focus and selection. Between beginUpdate() and endUpdate() that work is held back until
 * the outermost pair closes. Long jobs run on a second thread while a nested event loop keeps the
 * window painting, so code after such a wait first checks that the grid still exists. Child grids
 * copy their set-up from a hidden prototype and are laid over their rows by placeDetailViews().
 */
#include "data_grid.h"

#include "clipboard.h"
#include "filter_popup.h"
#include "find_dialog.h"
#include "grid_data_string.h"
#include "grid_glyphs.h"
#include "grid_header.h"
#include "grid_highlight.h"
#include "grid_layout.h"
#include "grid_model.h"
#include "open_with_system.h"
#include "widgets/busy_picture.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Left gap of a detail view inside its row. placeDetailViews takes it off the view's width as
// well, so the view still ends at the right edge of the viewport.
constexpr int DetailIndent = 18;
constexpr int DetailMaxRows = 10;
// The strip at the left of the expander column: 3 pixels, the 9 pixel button of expanderRect, 3
// pixels more. Painting, size hints and the hit test in mousePressEvent all use it, so they must
// change together.
constexpr int ExpanderWidth = 15;

// Draws a cell: the row hook's colours under the text, then the glyph in the middle. A
// detail row draws nothing: its view lies over it.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Works in layers, where a later one overrides an earlier one: the row hook's colours, then
    // the column's look, then the expander, the text and the glyph. Cells with search words leave
    // early for paintHighlighted, so the column's look has no say in them.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const GridModel *model = m_grid->gridModel();
        const int record = model->recordOfRow(index.row());
        if (record < 0)
            return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        GridRowStyle rowStyle;
        if (m_grid->rowStyleHook()) {
            const GridRowState state{model->data(), record, selected,
                                     m_grid->currentIndex().row() == index.row(),
                                     m_grid->hasFocus()};
            rowStyle = m_grid->rowStyleHook()(state);
        }
        // Without search words a flagged column draws as any other.
        const bool highlighted = !m_grid->highlightWords().isEmpty() &&
                                 index.column() < model->columns().count() &&
                                 model->columns()[index.column()].highlighted;
        if (highlighted) {
            paintHighlighted(painter, opt, index, record, selected, rowStyle);
            return;
        }
        if (rowStyle.background && !selected)
            painter->fillRect(opt.rect, *rowStyle.background);
        // Both palette roles are set so that the row hook's text colour also holds in a selected
        // row. The column's look further down replaces it in unselected rows only, as it sets the
        // Text role alone.
        if (rowStyle.foreground) {
            opt.palette.setColor(QPalette::Text, *rowStyle.foreground);
            opt.palette.setColor(QPalette::HighlightedText, *rowStyle.foreground);
        }
        if (index.column() < model->columns().count() && model->columns()[index.column()].look) {
            const GridCellLook look = model->columns()[index.column()].look(
                GridCell{model->data(), record, index.column(), false});
            if (look.foreground && !selected)
                opt.palette.setColor(QPalette::Text, *look.foreground);
            if (look.underline)
                opt.font.setUnderline(true);
        }
        opt.textElideMode = m_grid->fixedRowHeight() ? Qt::ElideRight : Qt::ElideNone;
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        const bool expander = index.column() == m_grid->expanderColumn();
        if (expander && m_grid->hasDetail(record)) {
            // The button lies left of the text, on the row's own background.
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
            drawExpander(painter, option.rect, record,
                         opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            // The text starts right of the button, and drawGlyph centres in what is left: in a
            // cell 100 wide the glyph sits in the middle of the remaining 85. The button is drawn
            // from option.rect, which this shift does not touch.
            opt.rect.setLeft(opt.rect.left() + ExpanderWidth);
        }
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        drawGlyph(painter, opt, index);
    }

    // The search words red on yellow, on the row's ground: white unless the row hook gives
    // one (grey for rows without availability, the best-price colour of an offer); a selected
    // row's ground is the selection's colour with white text.
    void paintHighlighted(QPainter *painter, QStyleOptionViewItem &opt, const QModelIndex &index,
                          int record, bool selected, const GridRowStyle &rowStyle) const {
        QColor ground = Qt::white;
        QColor text = rowStyle.foreground.value_or(opt.palette.color(QPalette::Text));
        if (selected) {
            // The Active group is named outright, so the ground of a selected cell keeps the same
            // colour when the window loses the focus.
            ground = opt.palette.color(QPalette::Active, QPalette::Highlight);
            text = Qt::white;
        } else if (rowStyle.background) {
            ground = *rowStyle.background;
        }
        painter->fillRect(opt.rect, ground);
        if (index.column() == m_grid->expanderColumn() && m_grid->hasDetail(record)) {
            drawExpander(painter, opt.rect, record, text);
            opt.rect.setLeft(opt.rect.left() + ExpanderWidth);
        }
        painter->save();
        painter->setFont(opt.font);
        drawHighlightedText(*painter, opt.rect, index.data(Qt::DisplayRole).toString(),
                            m_grid->highlightWords(), m_grid->fixedRowHeight(), text);
        painter->restore();
        drawGlyph(painter, opt, index);
    }

    // Draws a minus in a box, and a second stroke makes it a plus while the record is collapsed.
    // In a 9 pixel box starting at 0 the strokes run from 2 to 6 through the middle at 4. The
    // frame is drawn one pixel smaller because drawRect with a one pixel pen covers a pixel beyond
    // the rectangle's size.
    void drawExpander(QPainter *painter, const QRect &cell, int record, const QColor &pen) const {
        const QRect button = DataGrid::expanderRect(cell);
        painter->save();
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(button.adjusted(0, 0, -1, -1));
        const int mid = button.top() + button.height() / 2;
        painter->drawLine(button.left() + 2, mid, button.right() - 2, mid);
        if (!m_grid->isExpanded(record)) {
            const int centre = button.left() + button.width() / 2;
            painter->drawLine(centre, button.top() + 2, centre, button.bottom() - 2);
        }
        painter->restore();
    }

    void drawGlyph(QPainter *painter, const QStyleOptionViewItem &opt,
                   const QModelIndex &index) const {
        // A cell without a glyph must yield a negative number here: an empty QVariant converts to
        // 0, which would count as a glyph.
        const int glyph = index.data(GridModel::GlyphRole).toInt();
        if (glyph >= 0) {
            const QImage &image = gridGlyph(glyph);
            const QPoint at(opt.rect.center().x() - image.width() / 2 + 1,
                            opt.rect.center().y() - image.height() / 2 + 1);
            painter->drawImage(at, image);
        }
    }

    // Detail rows report the height of their view and no width, so they do not widen a column
    // fitted to its contents. When a growing grid measures a detail row through
    // resizeRowToContents, it gets the view's height from here instead of a text's. Ordinary rows
    // are at least as high as a glyph plus 4 pixels.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        if (m_grid->gridModel()->detailRecordOfRow(index.row()) >= 0)
            return QSize(0, m_grid->detailRowHeight(index.row()));
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const GridColumns &columns = m_grid->gridModel()->columns();
        if (!m_grid->fixedRowHeight() && index.column() < columns.count() &&
            columns[index.column()].highlighted) {
            // Growing rows break highlighted texts at blanks themselves, not as the style does.
            int width = m_grid->columnWidth(index.column());
            if (index.column() == m_grid->expanderColumn())
                width -= ExpanderWidth;
            // The width has to follow what paintHighlighted leaves for the text, or the measured
            // line breaks differ from the drawn ones. In the expander column the strip is taken
            // off whether or not the record has detail: 120 pixels are measured as 105.
            size.setHeight(highlightedTextHeight(index.data(Qt::DisplayRole).toString(), width,
                                                 QFontMetrics(option.font)));
        }
        size.setHeight(std::max(size.height(), GridGlyphSize + 4));
        if (index.column() == m_grid->expanderColumn())
            size.rwidth() += ExpanderWidth;
        return size;
    }

private:
    DataGrid *m_grid;
};

} // namespace

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent), m_model(new GridModel(this)), m_header(new GridHeader(this)) {
    // setModel creates the selection model that the currentRowChanged connection below attaches
    // to, so it has to come first. Likewise the header is installed before its signals are
    // connected.
    setModel(m_model);
    setHorizontalHeader(m_header);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the cells of editable columns ever open an editor.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    m_model->setEditHandler([this](int record, int column, const QString &text) {
        // Delivered once the editor has closed. Records replaced meanwhile (a reload) are other
        // rows under the same numbers: the edit is dropped rather than given to one of them.
        const quint64 revision = m_model->data().revision();
        // The grid is the context object of the queued call, so an edit still waiting in the queue
        // is discarded when the grid is destroyed. The revision is taken at the time of the edit
        // and compared on delivery.
        QMetaObject::invokeMethod(
            this,
            [this, record, column, text, revision] {
                if (m_model->data().revision() == revision)
                    emit cellEdited(record, column, text);
            },
            Qt::QueuedConnection);
    });
    // Scrolling goes by pixels because a detail row can be many times as high as an ordinary one:
    // scrolling by whole rows would jump over it in one step.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The uniform height that afterRebuild returns to. A font 13 pixels high would give 19 and is
    // raised to 20; one 18 pixels high gives 24.
    m_rowHeight = std::max(fontMetrics().height() + 6, 20);
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    m_model->setFullTextHints(true);

    // Sort and filter marks are read from the model at the moment of the call. A section that no
    // column stands behind gets the default state, and a column that takes no part in the sort
    // reports 0 even if its sortOrder still holds a direction.
    m_header->setStateProvider([this](int logical) {
        GridHeader::SectionState state;
        if (logical < 0 || logical >= m_model->columns().count())
            return state;
        const GridColumn &column = m_model->columns()[logical];
        state.sortOrder = column.sortIndex >= 0 ? int(column.sortOrder) : 0;
        state.filterable = column.filterable;
        state.filtered = m_model->columnFilter(logical).has_value();
        return state;
    });
    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::onHeaderClicked);
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        if (!m_syncingHeader)
            readHeaderOrder();
    });
    // Takes over widths that the user drags. Sizes set by applyColumns or propagateDetailWidth are
    // shut out by m_syncingHeader, and a hidden section is passed over so that its column keeps
    // the width it will be shown with again.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_syncingHeader || logical >= m_model->columns().count() ||
            m_header->isSectionHidden(logical))
            return;
        m_model->columns()[logical].width = size;
        placeDetailViews();
        emit columnWidthChanged(logical, size);
    });
    connect(m_header, &QWidget::customContextMenuRequested, this, &DataGrid::onHeaderMenu);
    connect(m_header, &GridHeader::filterButtonClicked, this, &DataGrid::showFilterMenu);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                emit focusedRecordChanged(m_model->recordOfRow(current.row()));
            });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sizeVisibleRows(); });
    // A detail row comes and goes without a rebuild; its height is set on its own.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                // The new row is entered as already measured, so sizeVisibleRows leaves alone the
                // height that setExpanded gives it. The marks behind it move along: after an
                // insertion at row 5 the mark of the old row 5 belongs to row 6. Without this,
                // marks would describe the wrong rows.
                if (size_t(first) <= m_sizedRows.size())
                    m_sizedRows.insert(m_sizedRows.begin() + first, size_t(last - first + 1), 1);
            });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                if (size_t(last) < m_sizedRows.size())
                    m_sizedRows.erase(m_sizedRows.begin() + first, m_sizedRows.begin() + last + 1);
            });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this] { placeDetailViews(); });
}

DataGrid::~DataGrid() = default;

// Returns the index of the new column. The data's columns are brought into line with the column
// list before applyColumns, since that ends in a refresh that reads both. When adding several
// columns, wrap the calls in beginUpdate and endUpdate to refresh once.
int DataGrid::addColumn(const QString &name, const QString &caption, GridValueType type) {
    GridColumn column;
    column.name = name;
    column.caption = caption;
    column.type = type;
    column.alignment = (type == GridValueType::Float || type == GridValueType::Integer)
                           ? Qt::AlignRight | Qt::AlignVCenter
                           : Qt::AlignLeft | Qt::AlignVCenter;
    const int index = m_model->columns().add(std::move(column));
    m_model->resetDataColumns();
    applyColumns();
    return index;
}

// The records go first, while the old columns still describe them: resetRecords takes the column
// types from the list that is emptied next.
void DataGrid::clearColumns() {
    resetRecords(0);
    m_model->columns() = GridColumns();
    m_model->resetDataColumns();
    applyColumns();
}

GridColumns &DataGrid::columns() {
    return m_model->columns();
}
const GridColumns &DataGrid::columns() const {
    return m_model->columns();
}
GridColumn &DataGrid::column(int index) {
    return m_model->columns()[index];
}
int DataGrid::columnIndex(QStringView name) const {
    return m_model->columns().indexOf(name);
}

// Carries the column list over to the header, then refreshes. m_syncingHeader stays set meanwhile;
// otherwise the first moveSection would make readHeaderOrder write a half-applied order back into
// the columns.
void DataGrid::applyColumns() {
    // The columns' callbacks may have changed with them.
    m_model->dropTextIndexes();
    GridColumns &cols = m_model->columns();
    m_syncingHeader = true;
    for (int c = 0; c < cols.count() && c < m_header->count(); ++c) {
        const GridColumn &column = cols[c];
        m_header->setSectionResizeMode(c, column.resizable ? QHeaderView::Interactive
                                                           : QHeaderView::Fixed);
        m_header->resizeSection(c, column.width);
        m_header->setSectionHidden(c, !column.visible);
    }
    // Settles the positions from left to right, so a section once placed is not disturbed by later
    // moves. For the wanted order 2, 0, 1 and a header showing 0, 1, 2, moving section 2 to the
    // front already gives the whole order, and the next positions need no move.
    for (int position = 0; position < cols.count() && position < m_header->count(); ++position) {
        const int logical = cols.columnAt(position);
        const int visual = m_header->visualIndex(logical);
        if (visual != position)
            m_header->moveSection(visual, position);
    }
    m_syncingHeader = false;
    refresh();
}

// The opposite direction of applyColumns: after the user has dragged a section, the order is read
// back from the header. The array maps position to column, so dragging the third of three columns
// to the front gives 2, 0, 1.
void DataGrid::readHeaderOrder() {
    GridColumns &cols = m_model->columns();
    std::vector<int> order(size_t(cols.count()));
    for (int visual = 0; visual < cols.count(); ++visual)
        order[size_t(visual)] = m_header->logicalIndex(visual);
    cols.setOrder(order);
    placeDetailViews();
}

GridData &DataGrid::data() {
    return m_model->data();
}
const GridData &DataGrid::data() const {
    return m_model->data();
}

void DataGrid::beginUpdate() {
    ++m_updateDepth;
}

// Only the outermost call refreshes: at depth 2 the first endUpdate leaves 1 and does nothing, the
// second reaches 0. A surplus call at depth 0 is ignored, so the depth cannot go negative and
// unbalance later pairs.
void DataGrid::endUpdate() {
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        refresh();
}

// Makes sure that the wanted text indexes exist before they are read, on another thread when the
// grid is large. False means that the grid was destroyed during the wait, and the caller must
// return without touching a member. True does not promise that indexes were built here: the model
// then makes what it lacks when reading.
bool DataGrid::prepareTexts(const std::vector<GridTextRequest> &wanted, bool dataChanged) {
    const std::vector<GridTextRequest> missing = m_model->missingTextIndexes(wanted);
    // A small grid makes its indexes when they are read; so does a grid that is waiting for
    // indexes already (a refresh that arrives meanwhile).
    if (missing.empty() || recordCount() < kBackgroundRecords || m_busy)
        return true;
    // The other thread works on copies: nothing the user-interface thread does meanwhile
    // can touch them.
    const quint64 revision = m_model->data().revision();
    // Shared ownership lets the thread's function and this method hold the copies independently of
    // each other. The results are appended in the order of the requests, which is what pairs them
    // by position when they are installed below.
    auto columns = std::make_shared<const GridColumns>(m_model->columns());
    auto data = std::make_shared<const GridData>(m_model->data());
    auto built = std::make_shared<std::vector<GridTextIndex>>();
    std::unique_ptr<QThread> thread(QThread::create([columns, data, missing, built] {
        for (const GridTextRequest &request : missing) {
            built->push_back(
                buildGridTextIndex(*columns, *data, request.column, request.source, request.order));
        }
    }));
    // Rows whose records are being replaced are not shown while the grid waits.
    if (dataChanged)
        m_model->showNothing();
    setBusy(true);
    // Events handled in the nested loop may destroy this grid. The guarded pointer lives on the
    // stack and can still be asked afterwards, whereas a member could not.
    QPointer<DataGrid> self(this);
    QEventLoop loop;
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // Paint and timers go on (the busy picture turns); the user's input waits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The finished signal arrives while the thread may still be winding up. Waiting for its real
    // end is required before the QThread object is destroyed, and before the results are read.
    thread->wait();
    if (!self)
        return false;
    setBusy(false);
    for (size_t i = 0; i < missing.size() && i < built->size(); ++i)
        m_model->installTextIndex(missing[i], std::move((*built)[i]), revision);
    return true;
}

// Does nothing when the state is unchanged, so busyChanged reports real changes only. The picture
// is made at the first use, centred in the viewport as it is at that moment, and kept for later
// waits.
void DataGrid::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy) {
        if (!m_busyPicture)
            m_busyPicture = new BusyPicture(viewport());
        const QSize size = m_busyPicture->sizeHint();
        m_busyPicture->setGeometry(
            QRect(viewport()->rect().center() - QPoint(size.width() / 2, size.height() / 2), size));
        m_busyPicture->show();
        m_busyPicture->raise();
        m_busyPicture->start();
    } else if (m_busyPicture) {
        m_busyPicture->stop();
        m_busyPicture->hide();
    }
    emit busyChanged(busy);
}

void DataGrid::refresh() {
    if (m_updateDepth > 0)
        return;
    // Both are noted as records and before anything else: prepareTexts may empty the shown rows,
    // and the rebuild gives records new row numbers, so neither could be read from the rows
    // afterwards.
    const int focused = focusedRecord();
    const std::vector<int> selected = selectedRecords();
    if (!prepareTexts(m_model->rebuildTextRequests(), true))
        return;
    m_model->rebuild();
    afterRebuild(focused, selected);
}

void DataGrid::refreshTexts() {
    m_model->dropTextIndexes();
    refresh();
}

int DataGrid::recordCount() const {
    return m_model->data().recordCount();
}

// Replaces the contents by the given number of records. Detail views, expanded flags and the
// clicked record are all kept under record numbers, so they are cleared first; left in place, they
// would attach themselves to the new records. The refresh follows at endUpdate, or later if the
// caller has an update open.
void DataGrid::resetRecords(int count) {
    for (auto &[record, view] : m_detailViews)
        delete view;
    m_detailViews.clear();
    m_clickedRecord = -1;
    for (int r : m_model->expandedRecords())
        m_model->setExpandedFlag(r, false);
    beginUpdate();
    if (m_model->data().recordCount() >= kBackgroundRecords) {
        // The records go to another thread to be freed, as adoptData lets them go.
        GridData fresh;
        // The swap brings in a data object that knows no columns yet, so it is given the types of
        // the current ones before it takes the old one's place.
        fresh.setColumnTypes(columns().types());
        freeInBackground(m_model->swapData(std::move(fresh)));
    } else {
        m_model->data().setRecordCount(0);
    }
    m_model->data().setRecordCount(count);
    endUpdate();
}

void DataGrid::freeInBackground(GridData old) {
    // A quarter of a million records are three quarters of a million texts to free: not here,
    // and not while anything else wants the processor (the search that replaces them, say).
    if (old.recordCount() < kBackgroundRecords)
        return;
    // The records are emptied inside the thread's function. Left as a mere capture, they would die
    // with the thread object, which deleteLater destroys on the user-interface thread, and that is
    // the cost to be avoided. The thread has no parent, so it does not depend on the grid's
    // lifetime.
    QThread *thread = QThread::create([old = std::move(old)]() mutable { old = GridData(); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::IdlePriority);
}

// Takes over a finished set of records in one swap. The number and the types of its columns must
// match the grid's own, column by column; otherwise it returns false with the grid unchanged. The
// checks therefore come before the first view is deleted.
bool DataGrid::adoptData(GridData data) {
    const GridData &own = m_model->data();
    if (data.columnCount() != own.columnCount())
        return false;
    for (int c = 0; c < own.columnCount(); ++c) {
        if (data.columnType(c) != own.columnType(c))
            return false;
    }
    for (auto &[record, view] : m_detailViews)
        delete view;
    m_detailViews.clear();
    m_clickedRecord = -1;
    for (int r : m_model->expandedRecords())
        m_model->setExpandedFlag(r, false);
    freeInBackground(m_model->swapData(std::move(data)));
    refresh();
    return true;
}

// Runs prepare on another thread and adopts its result, returning the number of records. It
// returns -1 when the grid was destroyed, a newer load began, stillCurrent said no, or the columns
// do not match. prepare must keep off widgets and should look at the flag it is given: the wait
// ends only when it returns.
int DataGrid::adoptPrepared(DataPreparer prepare, const std::function<bool()> &stillCurrent) {
    // Each load takes a number so that the latest wins. If load 2 starts from an event while load
    // 1 waits, the counter stands at 2 when load 1 comes back, and its result is dropped.
    const quint64 load = ++m_preparedLoads;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<GridData>();
    std::unique_ptr<QThread> thread(QThread::create(
        [prepare = std::move(prepare), cancelled, result] { *result = prepare(*cancelled); }));
    ++m_preparing;
    setBusy(true);
    QPointer<DataGrid> self(this);
    QEventLoop loop;
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer ask;
    if (stillCurrent) {
        ask.setInterval(10);
        // stillCurrent is asked here on the user-interface thread, about every 10 milliseconds, so
        // it need not be thread-safe; only the atomic flag crosses over. Once set, the flag is not
        // cleared again. It does not end the loop, it only tells prepare that its result is no
        // longer wanted.
        connect(&ask, &QTimer::timeout, &loop, [&stillCurrent, cancelled] {
            if (!stillCurrent())
                cancelled->store(true);
        });
        ask.start();
    }
    thread->start();
    // Paint and timers go on (the busy picture turns); the user's input waits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    if (!self)
        return -1;
    // Loads can nest, and the inner one finishes first, so the picture goes only with the last.
    // Busy also has to be off before adoptData: prepareTexts takes a busy grid for one that is
    // already waiting and would leave the indexes to be made on this thread.
    if (--m_preparing == 0)
        setBusy(false);
    if (load != m_preparedLoads || cancelled->load() || (stillCurrent && !stillCurrent()))
        return -1;
    // The count is read before the move, since the moved-from object can no longer be relied on
    // for it.
    const int records = result->recordCount();
    return adoptData(std::move(*result)) ? records : -1;
}

// Removes one record and moves everything kept by record number down with it. Removing record 3
// while 2, 3 and 5 have views keeps the view of 2, deletes that of 3 and files that of 5 under 4.
// A number out of range is ignored.
void DataGrid::removeRecord(int record) {
    if (record < 0 || record >= recordCount())
        return;
    std::map<int, DataGrid *> views;
    for (const auto &[r, view] : m_detailViews) {
        if (r == record)
            delete view;
        else
            views[r > record ? r - 1 : r] = view;
    }
    m_detailViews = std::move(views);
    if (m_clickedRecord == record)
        m_clickedRecord = -1;
    else if (m_clickedRecord > record)
        --m_clickedRecord;
    // Focus and selection are kept by record, so they are moved along before the rebuild.
    int focused = focusedRecord();
    // The same shift as for the views: with 1, 3 and 6 selected, removing 3 leaves 1 and 5. A
    // focus on the removed record becomes -1, and afterRebuild then sets none.
    std::vector<int> selected;
    for (int r : selectedRecords()) {
        if (r != record)
            selected.push_back(r > record ? r - 1 : r);
    }
    focused = focused == record ? -1 : (focused > record ? focused - 1 : focused);
    m_model->removeRecord(record);
    if (m_updateDepth > 0)
        return;
    // The steps of refresh are taken directly, because refresh would read focus and selection anew
    // instead of using the renumbered ones from above.
    m_model->rebuild();
    afterRebuild(focused, selected);
}

void DataGrid::afterRebuild(int focused, const std::vector<int> &selected) {
    // Row heights belong to row numbers, not records: after a rebuild every row starts at the
    // uniform height again, detail rows get theirs, and growing rows are measured anew.
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    m_sizedRows.assign(size_t(m_model->rowCount()), 0);
    applyRowHeights();
    selectRecords(selected);
    // The selection is already restored at this point, so the current cell is set with NoUpdate,
    // which leaves it alone. A focused record that a filter now hides has no row and is passed
    // over.
    const int row = m_model->rowOfRecord(focused);
    if (row >= 0)
        selectionModel()->setCurrentIndex(
            m_model->index(row, currentIndex().column() < 0 ? 0 : currentIndex().column()),
            QItemSelectionModel::NoUpdate);
    m_header->viewport()->update();
    sizeVisibleRows();
    placeDetailViews();
}

void DataGrid::applyRowHeights() {
    for (const auto &[record, view] : m_detailViews) {
        const int row = m_model->detailRowOfRecord(record);
        if (row >= 0)
            setRowHeight(row, detailRowHeight(row));
    }
    placeDetailViews();
}

// The expander sits in the first visible column in display order, so it moves when the user drags
// or hides columns. The -1 returned without a detail level or visible columns matches no cell.
int DataGrid::expanderColumn() const {
    if (!hasDetailLevel())
        return -1;
    const std::vector<int> visible = m_model->columns().visibleInOrder();
    return visible.empty() ? -1 : visible.front();
}

QRect DataGrid::expanderRect(const QRect &cell) {
    return QRect(cell.left() + 3, cell.top() + (cell.height() - 9) / 2, 9, 9);
}

// Header, rows, frame and 4 pixels to spare. With a header of 22, rows of 20 and a frame of 1,
// three rows give 22 + 60 + 2 + 4 = 88; 25 rows count as 10 and give 228, the rest being reached
// by scrolling; an empty view keeps room for one row. A row without a detail view gets the default
// height.
int DataGrid::detailRowHeight(int row) const {
    const int record = m_model->detailRecordOfRow(row);
    const DataGrid *view = detailView(record);
    if (!view)
        return verticalHeader()->defaultSectionSize();
    const int rows = std::clamp(view->m_model->rowCount(), 1, DetailMaxRows);
    const int rowHeight = view->verticalHeader()->defaultSectionSize();
    int height = view->horizontalHeader()->sizeHint().height() + rows * rowHeight +
                 2 * view->frameWidth() + 4;
    if (view->horizontalScrollBar()->isVisible())
        height += view->horizontalScrollBar()->sizeHint().height();
    return height;
}

void DataGrid::sizeVisibleRows() {
    if (m_fixedRowHeight || m_model->rowCount() == 0)
        return;
    // Rows that grow are measured as they come into sight, so a long grid costs what the
    // window shows rather than what it holds.
    for (int pass = 0; pass < 4; ++pass) {
        // rowAt gives -1 where no row lies, for instance below the last row of a short grid; the
        // range then runs to the end. Measuring changes heights and so which rows are in sight,
        // which is why the range is taken anew in each pass, up to four times.
        int first = rowAt(0);
        int last = rowAt(viewport()->height() - 1);
        if (first < 0)
            first = 0;
        if (last < 0)
            last = m_model->rowCount() - 1;
        bool changed = false;
        for (int row = first; row <= last; ++row) {
            if (size_t(row) >= m_sizedRows.size() || m_sizedRows[size_t(row)])
                continue;
            // Marked before measuring: the resize can move the scroll bar, whose signal calls this
            // method again, and the inner call must not start on the same row. The mark stays
            // until afterRebuild or setFixedRowHeight clears it.
            m_sizedRows[size_t(row)] = 1;
            resizeRowToContents(row);
            changed = true;
        }
        if (!changed)
            break;
    }
    placeDetailViews();
}

// Lays each detail view over its row, in viewport coordinates. It depends only on the current
// geometry, so it may be called as often as wanted and has to be called after whatever moves or
// resizes a row. Views of collapsed or filtered-out records have no row and are hidden.
void DataGrid::placeDetailViews() {
    const int width = std::max(viewport()->width() - DetailIndent, 50);
    for (const auto &[record, view] : m_detailViews) {
        const int row = m_model->detailRowOfRecord(record);
        if (row < 0) {
            view->hide();
            continue;
        }
        const int y = rowViewportPosition(row);
        const int height = rowHeight(row);
        // A view is hidden once its row is wholly out of sight. At a height of 200, a row starting
        // at -250 ends at -50 and is hidden, while one starting at -150 still shows its lower 50
        // pixels.
        if (y + height < 0 || y > viewport()->height()) {
            view->hide();
            continue;
        }
        view->setGeometry(DetailIndent, y, width, height);
        view->show();
    }
}

void DataGrid::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    sizeVisibleRows();
    // Needed besides sizeVisibleRows, which returns early when row heights are fixed, while the
    // width of the views still follows the viewport.
    placeDetailViews();
}

void DataGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    placeDetailViews();
}

int DataGrid::focusedRecord() const {
    return m_model->recordOfRow(currentIndex().row());
}

// Makes the record's row current and scrolls to it, keeping the current column if it is shown. A
// record that has no row at present, such as a filtered one, leaves everything as it was. Without
// selectIt the selection is not changed.
void DataGrid::setFocusedRecord(int record, bool selectIt) {
    const int row = m_model->rowOfRecord(record);
    if (row < 0)
        return;
    // A hidden column's cell cannot be scrolled to: the first shown column serves then.
    int column = currentIndex().column();
    if (column < 0 || isColumnHidden(column)) {
        const std::vector<int> visible = m_model->columns().visibleInOrder();
        column = visible.empty() ? 0 : visible.front();
    }
    const QModelIndex index = m_model->index(row, column);
    selectionModel()->setCurrentIndex(index, selectIt ? QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows
                                                      : QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

// Returns the records in display order, whatever order they were picked in: ranges 7 to 8 and then
// 2 to 3 come out as rows 2, 3, 7, 8. Overlapping ranges count once, and detail rows are dropped
// because they stand for no record.
std::vector<int> DataGrid::selectedRecords() const {
    std::vector<int> rows;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<int> records;
    records.reserve(rows.size());
    for (int row : rows) {
        const int record = m_model->recordOfRow(row);
        if (record >= 0)
            records.push_back(record);
    }
    return records;
}

void DataGrid::selectRecords(const std::vector<int> &records) {
    std::vector<int> rows;
    rows.reserve(records.size());
    for (int record : records) {
        const int row = m_model->rowOfRecord(record);
        if (row >= 0)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int lastColumn = m_model->columnCount() - 1;
    // Neighbouring rows are joined into one range, so rows 2, 3, 4 and 8 make two ranges instead
    // of four; a large selection would otherwise cost a range per row. A detail row between two
    // records breaks the run and stays unselected.
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(m_model->index(rows[i], 0), m_model->index(rows[j], lastColumn));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

std::vector<int> DataGrid::shownRecords() const {
    return m_model->shownRecords();
}

// Switches between uniform rows and rows that grow with their text. Turning it on goes through
// refresh, where afterRebuild returns to the uniform height; turning it off only clears the marks,
// and rows are measured as they come into sight.
void DataGrid::setFixedRowHeight(bool on) {
    m_fixedRowHeight = on;
    setWordWrap(!on);
    setTextElideMode(on ? Qt::ElideRight : Qt::ElideNone);
    m_model->setFullTextHints(on);
    if (on) {
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        refresh();
    } else {
        verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        m_sizedRows.assign(size_t(m_model->rowCount()), 0);
        sizeVisibleRows();
    }
    // m_detailOwner is set on the prototype that detailLevel creates, so a change made there
    // reaches the views already open. Views from createDetailView are not given an owner and pass
    // nothing further.
    if (m_detailOwner) {
        for (DataGrid *view : m_detailOwner->detailViews())
            view->setFixedRowHeight(on);
    }
    viewport()->update();
}

// A call on the main grid travels to the prototype and from there to the open views. Repainting is
// enough: the height that sizeHint gives a highlighted column depends on text, width and font, not
// on the words.
void DataGrid::setHighlightWords(const QStringList &words) {
    m_highlightWords = words;
    viewport()->update();
    if (m_detailPrototype)
        m_detailPrototype->setHighlightWords(words);
    if (m_detailOwner) {
        for (DataGrid *view : m_detailOwner->detailViews()) {
            view->m_highlightWords = words;
            view->viewport()->update();
        }
    }
}

bool DataGrid::textMode() const {
    return m_model->textMode();
}
void DataGrid::setTextMode(bool on) {
    m_model->setTextMode(on);
}

QString DataGrid::displayText(int record, int column, bool textMode) const {
    return gridDisplayText(m_model->columns(), m_model->data(), record, column, textMode);
}

// With fewer than two selected records the focused one is copied, even if another is selected.
// copyRowsCaption uses the same limit of two, and both must change together or the caption would
// announce something else than is copied.
QString DataGrid::rowsCopyText() const {
    std::vector<int> records = selectedRecords();
    if (records.size() < 2) {
        records.clear();
        if (focusedRecord() >= 0)
            records.push_back(focusedRecord());
    }
    return gridCopyText(m_model->columns(), m_model->data(), records);
}

QString DataGrid::copyRowsCaption() const {
    return selectedRecords().size() >= 2 ? u"Копировать выделение"_s : u"Копировать строчку"_s;
}

void DataGrid::copyRows() {
    if (focusedRecord() < 0 && selectedRecords().empty())
        return;
    platform::SetTextToBuffer(rowsCopyText());
}

QString DataGrid::clickedCellText() const {
    if (m_clickedRecord < 0 || m_clickedRecord >= recordCount() || m_clickedColumn < 0)
        return QString();
    return displayText(m_clickedRecord, m_clickedColumn, true);
}

void DataGrid::copyCell() {
    if (hasClickedCell())
        platform::SetTextToBuffer(clickedCellText());
}

// Searches on from the focused record and selects the hit, so that the next call starts from
// there. The start is a position among the shown records, not a record number, and -1 stands for
// no focus. The list is fetched after prepareTexts, since events during its wait may change it.
bool DataGrid::findNext(const GridFindOptions &options) {
    if (!prepareTexts(m_model->findTextRequests(), false))
        return false;
    const std::vector<int> &shown = m_model->shownRecords();
    const int focused = focusedRecord();
    int from = -1;
    if (focused >= 0) {
        const auto it = std::find(shown.begin(), shown.end(), focused);
        if (it != shown.end())
            from = int(it - shown.begin());
    }
    const int found = m_model->findRow(from, options);
    if (found < 0)
        return false;
    setFocusedRecord(shown[size_t(found)], true);
    return true;
}

void DataGrid::find(const GridFindOptions &options) {
    if (!findNext(options)) {
        QMessageBox::information(m_findDialog ? static_cast<QWidget *>(m_findDialog) : this,
                                 u"Morvane Vexlo"_s,
                                 u"Не удается найти \""_s + options.text + u"\""_s);
    }
}

void DataGrid::showFindDialog() {
    // The dialog is made once and kept. The connection belongs in this branch: made at each
    // showing, it would run the search several times for one press.
    if (!m_findDialog) {
        m_findDialog = new FindDialog(this);
        connect(m_findDialog, &FindDialog::findNext, this, &DataGrid::find);
    }
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

std::vector<QStringList> DataGrid::exportRows(bool allRecords) const {
    return gridExportRows(m_model->columns(), m_model->data(),
                          allRecords ? m_model->shownRecords() : selectedRecords());
}

void DataGrid::saveLayoutEntries(QStringList &entries, const QString &prefix) const {
    // The qualified name is needed because the member function of the same name hides the free
    // function inside the class.
    vexlo::saveLayoutEntries(entries, prefix, m_model->columns());
}

void DataGrid::loadLayoutEntries(QStringList &entries, const QString &prefix) {
    vexlo::loadLayoutEntries(entries, prefix, m_model->columns());
    applyColumns();
}

QString DataGrid::saveLayout() const {
    return saveGridLayout(m_model->columns());
}

void DataGrid::loadLayout(const QString &text) {
    loadGridLayout(m_model->columns(), text);
    applyColumns();
}

QString DataGrid::saveData() const {
    return saveGridData(m_model->columns(), m_model->data(), [this](const QString &message) {
        // Signals are non-const member functions, hence the cast in a const method.
        emit const_cast<DataGrid *>(this)->unknownColumnType(message);
    });
}

// The outer pair holds back the refresh that resetRecords would do by itself: its own pair only
// goes from depth 2 back to 1. The rows are thus rebuilt once, after the text has been read in.
void DataGrid::loadData(const QString &text) {
    beginUpdate();
    resetRecords(0);
    vexlo::loadGridData(m_model->columns(), m_model->data(), text);
    endUpdate();
}

QStringList DataGrid::filterTexts(int column) {
    if (column < 0 || column >= m_model->columns().count() ||
        !prepareTexts({m_model->filterListRequest(column)}, false))
        return {};
    return m_model->filterTexts(column);
}

void DataGrid::setColumnFilter(int column, const QString &text) {
    m_model->setColumnFilter(column, text);
    refresh();
}

void DataGrid::clearColumnFilter(int column) {
    m_model->clearColumnFilter(column);
    refresh();
}

void DataGrid::showFilterMenu(int column, const QPoint &globalPos) {
    if (column < 0 || column >= m_model->columns().count())
        return;
    // filterTexts may wait for an index, and the grid may be destroyed meanwhile. An empty list
    // does not tell this apart from a column without texts, so the pointer is checked separately.
    const QPointer<DataGrid> self(this);
    const QStringList texts = filterTexts(column);
    if (!self)
        return;
    auto *popup = new FilterPopup(texts, m_model->columnFilter(column), this);
    connect(popup, &FilterPopup::chosen, this, [this, column](const std::optional<QString> &text) {
        if (text)
            setColumnFilter(column, *text);
        else
            clearColumnFilter(column);
    });
    // Under the column's header when it is in sight, else where the user clicked.
    QPoint at = globalPos;
    // A section scrolled out of the header has a position left of 0 or beyond the viewport's
    // width. The popup would then open away from the grid, so the given point is used instead.
    const int x = m_header->sectionViewportPosition(column);
    if (!m_header->isSectionHidden(column) && x >= 0 && x < m_header->viewport()->width())
        at = m_header->viewport()->mapToGlobal(QPoint(x, m_header->height()));
    popup->popup(at, m_header->sectionSize(column));
}

// A plain or Shift click sorts ascending first and then turns the direction at each further click;
// it does not lead back to unsorted. That is what Ctrl is for. The next direction is worked out
// before setSort, because column refers to the very entry that setSort changes.
void DataGrid::onHeaderClicked(int logical) {
    if (m_syncingHeader || logical < 0 || logical >= m_model->columns().count())
        return;
    GridColumns &cols = m_model->columns();
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    const GridColumn &column = cols[logical];
    const bool sorted = column.sortIndex >= 0 && column.sortOrder != GridSortOrder::None;
    if (modifiers & Qt::ControlModifier) {
        cols.setSort(logical, GridSortOrder::None, true);
    } else {
        const GridSortOrder next = sorted && column.sortOrder == GridSortOrder::Ascending
                                       ? GridSortOrder::Descending
                                       : GridSortOrder::Ascending;
        cols.setSort(logical, next, modifiers & Qt::ShiftModifier);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    refresh();
    QApplication::restoreOverrideCursor();
}

void DataGrid::onHeaderMenu(const QPoint &pos) {
    QMenu menu(this);
    GridColumns &cols = m_model->columns();
    for (int position = 0; position < cols.count(); ++position) {
        const int c = cols.columnAt(position);
        if (!cols[c].customizable)
            continue;
        QAction *action =
            menu.addAction(cols[c].caption.isEmpty() ? cols[c].name : cols[c].caption);
        action->setCheckable(true);
        action->setChecked(cols[c].visible);
        // Connected after setChecked, so filling the menu does not itself count as a toggle and
        // refresh the grid for each visible column.
        connect(action, &QAction::toggled, this, [this, c](bool on) {
            // The last visible column stays: a grid without columns cannot be brought back.
            if (!on && m_model->columns().visibleInOrder().size() <= 1)
                return;
            m_model->columns()[c].visible = on;
            applyColumns();
        });
    }
    if (!menu.isEmpty())
        menu.exec(m_header->mapToGlobal(pos));
}

QString DataGrid::linkAt(const QPoint &pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return QString();
    return index.data(GridModel::LinkRole).toString();
}

// mouseMoveEvent asks this whenever the cell under the pointer has no link, so a column's look
// callback runs on mouse moves as well as on painting and should be quick.
bool DataGrid::handCursorAt(const QPoint &pos) const {
    const QModelIndex index = indexAt(pos);
    const int record = index.isValid() ? m_model->recordOfRow(index.row()) : -1;
    if (record < 0 || index.column() >= columns().count() || !columns()[index.column()].look)
        return false;
    return columns()[index.column()]
        .look(GridCell{data(), record, index.column(), false})
        .handCursor;
}

void DataGrid::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && hasDetailLevel()) {
        const int record = focusedRecord();
        if (record >= 0) {
            toggleExpanded(record);
            event->accept();
            return;
        }
    }
    // Taken before the base class sees it, as Qt's own handling would copy the text of the current
    // cell only.
    if (event->matches(QKeySequence::Copy)) {
        copyRows();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::mousePressEvent(QMouseEvent *event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressPos = event->position().toPoint();
    if (index.isValid()) {
        const int record = m_model->recordOfRow(index.row());
        if (record >= 0) {
            // Remembered for any mouse button, so that copyCell works on the cell under a right
            // click too. Presses on detail rows leave the last cell in place.
            m_clickedRecord = record;
            m_clickedColumn = index.column();
        }
        const QRect cell = visualRect(index);
        // The whole strip responds, not just the drawn button: with the cell starting at 40, x
        // from 40 to 54 counts. The base class does not see such a press, so it starts no
        // selection or editor. For a record without detail the press is still used up, though
        // setExpanded then does nothing.
        if (record >= 0 && event->button() == Qt::LeftButton &&
            index.column() == expanderColumn() && m_pressPos.x() < cell.left() + ExpanderWidth) {
            setFocusedRecord(record);
            toggleExpanded(record);
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

// A release far from the press is the end of a drag and not a click. recordClicked is sent with
// modifiers too, but links open on a plain click only, so that extending a selection with Shift or
// Ctrl does not start a browser.
void DataGrid::mouseReleaseEvent(QMouseEvent *event) {
    QTableView::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || event->button() != Qt::LeftButton ||
        (pos - m_pressPos).manhattanLength() > QApplication::startDragDistance())
        return;
    const int record = m_model->recordOfRow(index.row());
    if (record < 0)
        return;
    emit recordClicked(record, index.column());
    if (event->modifiers() != Qt::NoModifier)
        return;
    const QString link = linkAt(pos);
    if (!link.isEmpty()) {
        // Links come from price lists: only web and mail addresses are opened.
        const QUrl url = QUrl::fromUserInput(link);
        // fromUserInput supplies http for a bare host name, so links written without a scheme pass
        // the test below as well.
        const QString scheme = url.scheme().toLower();
        if (scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s)
            platform::openWithSystem(url);
    }
}

// Relies on the mouse tracking switched on in the constructor; without it, move events would come
// only while a button is held.
void DataGrid::mouseMoveEvent(QMouseEvent *event) {
    QTableView::mouseMoveEvent(event);
    if (!linkAt(event->position().toPoint()).isEmpty() || handCursorAt(event->position().toPoint()))
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    const int record = index.isValid() ? m_model->recordOfRow(index.row()) : -1;
    if (record >= 0)
        emit recordDoubleClicked(record, index.column());
}

// Returns the prototype for detail views, a hidden grid that holds their columns, hooks and modes;
// the first call also switches the detail level on. Set it up before expanding records, because
// createDetailView copies the settings at that moment. An open view does not follow later changes
// by itself, only those that are passed on expressly, as row height mode, search words and widths
// are.
DataGrid *DataGrid::detailLevel() {
    if (!m_detailPrototype) {
        m_detailPrototype = new DataGrid(this);
        m_detailPrototype->m_detailOwner = this;
        m_detailPrototype->hide();
        m_model->setHasDetailLevel(true);
    }
    return m_detailPrototype;
}

bool DataGrid::isExpanded(int record) const {
    return m_model->isExpanded(record);
}

// Without a hook each record counts as having detail, so an expander is drawn for all of them.
bool DataGrid::hasDetail(int record) const {
    return !m_hasDetail || m_hasDetail(data(), record);
}

void DataGrid::setExpanded(int record, bool expanded) {
    if (!hasDetailLevel() || record < 0 || record >= recordCount() ||
        isExpanded(record) == expanded || (expanded && !hasDetail(record)))
        return;
    if (expanded) {
        DataGrid *view = detailView(record);
        if (!view) {
            view = createDetailView();
            m_detailViews[record] = view;
        }
        // Sent before the flag is set, so that the receiver can fill the view and the row is given
        // a height that fits its contents. The view survives collapsing, and the signal comes
        // again at each expansion, so a receiver must expect a view that is already filled.
        emit detailExpanding(record, view);
    }
    m_model->setExpandedFlag(record, expanded);
    if (expanded) {
        const int row = m_model->detailRowOfRecord(record);
        if (row >= 0)
            setRowHeight(row, detailRowHeight(row));
    } else if (DataGrid *view = detailView(record)) {
        view->hide();
    }
    placeDetailViews();
}

void DataGrid::toggleExpanded(int record) {
    setExpanded(record, !isExpanded(record));
}

std::vector<int> DataGrid::expandedRecords() const {
    return m_model->expandedRecords();
}

DataGrid *DataGrid::detailView(int record) const {
    const auto it = m_detailViews.find(record);
    return it == m_detailViews.end() ? nullptr : it->second;
}

std::vector<DataGrid *> DataGrid::detailViews() const {
    std::vector<DataGrid *> views;
    for (const auto &[record, view] : m_detailViews)
        views.push_back(view);
    return views;
}

DataGrid *DataGrid::createDetailView() {
    // The viewport is the parent, so the view is clipped to the cell area and placed in the same
    // coordinates that rowViewportPosition returns.
    auto *view = new DataGrid(viewport());
    view->m_model->columns() = m_detailPrototype->m_model->columns();
    view->m_model->resetDataColumns();
    view->applyColumns();
    view->setFixedRowHeight(m_detailPrototype->fixedRowHeight());
    view->setRowStyleHook(m_detailPrototype->rowStyleHook());
    view->setTextMode(m_detailPrototype->textMode());
    view->m_highlightWords = m_detailPrototype->m_highlightWords;
    connect(view, &DataGrid::columnWidthChanged, this,
            [this, view](int column, int width) { propagateDetailWidth(view, column, width); });
    // New contents in a view change the height of the row it lies in. The call is queued so that
    // the view is through with its own update before it is measured.
    connect(view->m_model, &QAbstractItemModel::modelReset, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { applyRowHeights(); }, Qt::QueuedConnection);
    });
    return view;
}

// Carries a width dragged in one view to the others: 140 set in one becomes 140 in all, and
// through the prototype also in views created later. The source already has it and is skipped.
void DataGrid::propagateDetailWidth(DataGrid *source, int column, int width) {
    if (m_propagatingWidth)
        return;
    m_propagatingWidth = true;
    // A width set in one offer view holds for the detail level and every other view.
    m_detailPrototype->column(column).width = width;
    m_detailPrototype->applyColumns();
    for (const auto &[record, view] : m_detailViews) {
        if (view != source && column < view->columns().count()) {
            view->column(column).width = width;
            // Keeps the view's own handler from announcing this size as a user's change, which
            // would bring it back here once per view.
            view->m_syncingHeader = true;
            view->m_header->resizeSection(column, width);
            view->m_syncingHeader = false;
        }
    }
    m_propagatingWidth = false;
}

} // namespace vexlo
