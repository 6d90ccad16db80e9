/*
 * Lists the stored specifications in a grid and lets the user open or delete the focused one.
 * reload() reads the whole list again and rebuilds the rows; execFresh() calls it before showing
 * the dialog, and a deletion calls it afterwards. Double click, Enter and the context menu all act
 * on the grid's focused record, which focusedId() turns into an ID. Opening a specification and
 * closing its tab go through WindowServices, while reading and deleting use the database
 * connection directly.
 */
#include "dlg_config_choose.h"

#include "db/db_error.h"
#include "grid/data_grid.h"
#include "grid/grid_column_kinds.h"
#include "shell/window_services.h"
#include "specs/spec_list.h"
#include "text/date_value.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

const QString kCaption = u"Спецификации"_s;

QString dateText(const GridCell &cell) {
    // A null date gives an empty text instead of being converted as if it were a number.
    if (cell.data.isNull(cell.record, cell.column))
        return QString();
    return dateTimeOfValue(cell.data.number(cell.record, cell.column))
        .toString(u"dd.MM.yyyy hh:mm:ss"_s);
}

} // namespace

TDlgConfigChoose::TDlgConfigChoose(SqliteConnection &db, WindowServices &services, QWidget *parent)
    : QDialog(parent), m_db(db), m_services(services) {
    setObjectName(u"DlgConfigChoose"_s);
    setWindowTitle(kCaption);
    resize(640, 420);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(u"grid"_s);
    m_grid->addColumn(u"ID"_s, u"ID"_s, GridValueType::Integer);
    m_grid->addColumn(u"CFGNAME"_s, u"Наименование"_s, GridValueType::String);
    m_grid->addColumn(u"Total"_s, u"Сумма по спецификации"_s, GridValueType::Float);
    m_grid->addColumn(u"CREATIONDATE"_s, u"Дата создания"_s, GridValueType::Float);
    GridColumn &id = m_grid->column(ColId);
    // The user does not see the ID and cannot bring the column back, but it must stay in the grid:
    // focusedId() reads the row's identity from it.
    id.visible = false;
    id.customizable = false;
    m_grid->column(ColName).width = 260;
    GridColumn &total = m_grid->column(ColTotal);
    makeUnipriceColumn(total);
    total.width = 190;
    GridColumn &created = m_grid->column(ColCreated);
    created.displayText = dateText;
    created.filterText = dateText;
    created.displayFollowsValue = true;
    created.filterFollowsValue = true;
    created.width = 150;
    // Newest first by default; reload() relies on this order when it gives the focus to the first
    // row shown.
    created.sortIndex = 0;
    created.sortOrder = GridSortOrder::Descending;
    m_grid->applyColumns();
    m_grid->installEventFilter(this);

    // Shown over the rows while there are none.
    m_noData = new QLabel(u"<Нет данных>"_s, m_grid->viewport());
    m_noData->setObjectName(u"noData"_s);
    m_noData->setTextFormat(Qt::PlainText);
    m_noData->setAlignment(Qt::AlignCenter);
    // The layout belongs to the viewport, so the label stays centred over the rows when the grid
    // is resized.
    auto *overlay = new QVBoxLayout(m_grid->viewport());
    overlay->addWidget(m_noData, 0, Qt::AlignCenter);
    m_noData->hide();

    m_delete = new QAction(u"Удалить"_s, this);
    m_delete->setObjectName(u"actDelete"_s);
    connect(m_delete, &QAction::triggered, this, &TDlgConfigChoose::deleteFocused);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->addAction(m_delete);

    connect(m_grid, &DataGrid::recordDoubleClicked, this, [this](int record, int) {
        // openFocused() works on the focused record, so the clicked one is made the focused one
        // first.
        m_grid->setFocusedRecord(record);
        openFocused();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}

void TDlgConfigChoose::reload() {
    // Read before resetRecords() replaces the rows. It is kept as an ID because the record number
    // of a specification can differ after the list is read again.
    const qint64 keep = focusedId();
    std::vector<SpecListEntry> list;
    try {
        list = listSpecifications(m_db);
    } catch (const DbError &e) {
        // After a failed read the list is still empty, so the code below clears the grid, shows
        // the no-data label and disables deleting.
        QMessageBox::critical(this, kCaption,
                              u"Не удалось прочитать спецификации: "_s + e.message());
    }
    m_grid->beginUpdate();
    m_grid->resetRecords(int(list.size()));
    GridData &data = m_grid->data();
    int kept = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        const int r = int(i);
        const SpecListEntry &e = list[i];
        data.setInteger(r, ColId, e.id);
        data.setText(r, ColName, e.name);
        // Without a total the cell is not written at all, which keeps a missing sum apart from a
        // sum of zero.
        if (e.total)
            data.setNumber(r, ColTotal, *e.total);
        data.setNumber(r, ColCreated, e.created);
        if (e.id == keep)
            kept = r;
    }
    m_grid->endUpdate();
    // The row that had the focus keeps it; otherwise the first one shown (the newest) gets it.
    if (kept < 0 && !list.empty()) {
        // Record numbers follow the order of the list read, not the order on screen, so the top
        // row comes from shownRecords(). It can be empty although the list is not, and then no
        // focus is set.
        const std::vector<int> shown = m_grid->shownRecords();
        if (!shown.empty())
            kept = shown.front();
    }
    if (kept >= 0)
        m_grid->setFocusedRecord(kept);
    m_noData->setVisible(list.empty());
    m_delete->setEnabled(!list.empty());
}

int TDlgConfigChoose::execFresh() {
    reload();
    m_grid->setFocus();
    return exec();
}

qint64 TDlgConfigChoose::focusedId() const {
    const int record = m_grid->focusedRecord();
    // The focused record can be absent or out of range, for example in an empty grid; 0 then means
    // "none", and both callers stop on an ID that is not positive.
    if (record < 0 || record >= m_grid->recordCount())
        return 0;
    return m_grid->data().integer(record, ColId);
}

void TDlgConfigChoose::openFocused() {
    const qint64 id = focusedId();
    if (id <= 0)
        return;
    // Closes the modal dialog before the specification window appears, so that the new window is
    // not blocked by it. The ID was read beforehand and no longer depends on the grid.
    accept();
    m_services.ShowConfig(int(id));
}

void TDlgConfigChoose::deleteFocused() {
    const qint64 id = focusedId();
    if (id <= 0)
        return;
    // An open window is closed before the rows are deleted, so no tab is left showing a
    // specification that is gone. Cancelling, or a window that refuses, returns with the database
    // untouched.
    if (m_services.isConfigFormOpen(int(id))) {
        QMessageBox box(QMessageBox::Question, kCaption,
                        u"Конфигурация открыта в закладке, закрыть закладку и удалить?"_s,
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setObjectName(u"deleteOpenQuestion"_s);
        if (box.exec() != QMessageBox::Ok)
            return;
        // A window that refuses to close keeps its specification.
        if (!m_services.CloseConfigForm(int(id)))
            return;
    }
    try {
        deleteSpecification(m_db, id);
    } catch (const DbError &e) {
        QMessageBox::critical(this, kCaption, u"Не удалось удалить спецификацию: "_s + e.message());
    }
    // Runs after a failed deletion too, so the grid shows what the database really holds. After a
    // successful one the old ID is not found and the focus goes to the top row.
    reload();
}

bool TDlgConfigChoose::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openFocused();
            // Consumes the key, so neither the grid nor the dialog's own Enter handling acts on it
            // a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vexlo
