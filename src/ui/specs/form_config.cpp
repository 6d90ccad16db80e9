/*
 * Shows one stored specification as an editable grid, with a catalogue item's offers as a detail
 * grid under its row and the document totals below. ShowConfig picks the specification and Refresh
 * reads its rows; an edit goes to the database first and then reaches the grid, either by patching
 * the touched cells or by another Refresh. Grid records are just positions that a Refresh
 * renumbers, so expansion, focus and drag and drop carry row IDs across it. The sign of the
 * PItemId cell steers most decisions: positive for a catalogue item, negative for a price list
 * position, zero for a comment. Column layout and menu options travel as one comma list between
 * settingsString and applySettings, and the columns and menus have to exist before that list is
 * applied.
 */
#include "form_config.h"

#include "catalog/offers.h"
#include "catalog/position_columns.h"
#include "db/db_error.h"
#include "db/parameters.h"
#include "db/tdm.h"
#include "display/display_texts.h"
#include "grid/data_grid.h"
#include "grid/grid_column_kinds.h"
#include "grid/grid_export_command.h"
#include "grid/grid_model.h"
#include "shell/ini_section.h"
#include "shell/window_services.h"
#include "specs/spec_list.h"
#include "specs/spec_margins.h"
#include "specs/spec_rows.h"
#include "text/comma_list.h"
#include "text/key_value_list.h"
#include "text/lenient_number.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDrag>
#include <QDropEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

using F = TFormConfig;

// The drag object of rows moved within a window (TPItemDragObject): the specification's ID, a
// semicolon, then RecordIndexList, the row IDs as a comma list in selection order.
const QString kRowsMime = u"application/x-vexlo-TPItemDragObject"_s;

// The dragged row IDs, when the drag object carries rows of specification `cfgId`.
std::optional<std::vector<qint64>> draggedRows(const QMimeData *mime, qint64 cfgId) {
    // For specification 7 the text "7;12,15" yields the rows 12 and 15, while the window of
    // specification 8 gets nothing from it. This one check serves hovering as well as dropping, so
    // both accept the same drags.
    if (!mime->hasFormat(kRowsMime))
        return std::nullopt;
    const QString text = QString::fromUtf8(mime->data(kRowsMime));
    const qsizetype semicolon = text.indexOf(u';');
    if (semicolon < 0 || QStringView(text).left(semicolon).toLongLong() != cfgId)
        return std::nullopt;
    std::vector<qint64> ids;
    // Items that are no numbers are skipped; if none is left, the result is nullopt and not an
    // empty list, so a caller holding a value has at least one row.
    for (const QString &item : parseCommaList(QStringView(text).mid(semicolon + 1))) {
        bool ok = false;
        const qint64 id = item.toLongLong(&ok);
        if (ok)
            ids.push_back(id);
    }
    if (ids.empty())
        return std::nullopt;
    return ids;
}

// Digit k of an availability code is shown by the offer column of that city; digit 4 is
// Самара, which stands after Ростов на Дону.
int offerCityColumn(int digit) {
    // Indexed by the digit without a bounds check, so callers must stay within 0 to 7. The main
    // grid needs no such table, because its city columns are declared in digit order.
    static constexpr int columns[8] = {
        PositionColumn::Msk, PositionColumn::Spb, PositionColumn::Ekb, PositionColumn::Nvs,
        PositionColumn::Sam, PositionColumn::Rnd, PositionColumn::Chl, PositionColumn::Nnv};
    return columns[digit];
}

// A comment row is the one kind with a zero PItemId. Editing rules, totals, row colours and the
// markup commands all rely on this test to leave comments out.
bool isDataRow(const GridData &data, int record) {
    return data.integer(record, F::col_PItemId) != 0;
}

// The state is set before the caller connects to toggled, so creating an option runs no handler.
QAction *addOption(QMenu *menu, const QString &caption, bool on) {
    QAction *action = menu->addAction(caption);
    action->setCheckable(true);
    action->setChecked(on);
    return action;
}

// Returns nullopt on cancel, which keeps it apart from an entered 0. Of the format, just a
// trailing percent sign is looked at; the digits come from the spin box, which rounds the initial
// value to two decimals.
std::optional<double> numberDialog(QWidget *parent, const QString &caption, const QString &label,
                                   const QString &format, double initial) {
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    auto *value = new QDoubleSpinBox(&dialog);
    value->setDecimals(2);
    value->setRange(-1e12, 1e12);
    value->setGroupSeparatorShown(true);
    value->setValue(initial);
    // The percent format shows its sign after the number.
    if (format.endsWith(u'%'))
        value->setSuffix(u" %"_s);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    // The buttons are made with roles and own captions, and it is the role that decides whether
    // accepted or rejected is emitted.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QFormLayout(&dialog);
    layout->addRow(label, value);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return value->value();
}

} // namespace

TFormConfig::TFormConfig(TDM &dm, WindowServices &services, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_services(services), m_grid(new DataGrid(this)),
      m_totals(new QLabel(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_totals);
    m_totals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusProxy(m_grid);

    // An accepted empty text is returned as an empty string and so still adds a comment; only a
    // cancelled dialog gives nullopt.
    askComment = [this]() -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(
            m_services.dialogParent() ? m_services.dialogParent() : this, u"Комментарии"_s,
            u"Новый комментарий"_s, QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return text;
    };
    // The dialogs sit behind callable members, and the methods below go through them without
    // opening a dialog themselves.
    askNumber = [this](const QString &caption, const QString &label, const QString &format,
                       double initial) {
        return numberDialog(this, caption, label, format, initial);
    };

    showError = [this](const QString &message) {
        QMessageBox::critical(this, u"Morvane Vexlo"_s, message);
    };

    // The order matters: applySettings looks columns up by name and sets the check boxes of the
    // menus, so it needs both declareColumns and buildMenus to have run.
    declareColumns();
    buildMenus();
    applySettings(m_dm.GetStrParamByID(Param::SpecWindowSettings, QString()));

    connect(m_grid, &DataGrid::cellEdited, this, &TFormConfig::editCell);
    // Offers are read when a row is first expanded. The flag is set before the read, so a read
    // that fails is not repeated on the next expansion; Refresh clears the flag and thereby allows
    // a new one.
    connect(m_grid, &DataGrid::detailExpanding, this, [this](int record, DataGrid *view) {
        if (m_grid->data().boolean(record, col_DetailFilled))
            return;
        m_grid->data().setBoolean(record, col_DetailFilled, true);
        fillOffers(record, view);
    });
    // A click in the source cell acts only for catalogue items; on a position the cell names its
    // price list, and on a comment it is empty.
    connect(m_grid, &DataGrid::recordClicked, this, [this](int record, int column) {
        if (column == col_Source && m_grid->data().integer(record, col_PItemId) > 0)
            openCatalogAt(record);
    });

    // The grid's own dragging stays off because eventFilter starts the drag itself. Mouse and drop
    // events of a scroll area arrive at its viewport, which is why the filter and the drop flag
    // are set there.
    m_grid->setDragEnabled(false);
    m_grid->setAcceptDrops(true);
    m_grid->viewport()->setAcceptDrops(true);
    m_grid->viewport()->installEventFilter(this);
}

TFormConfig::~TFormConfig() = default;

void TFormConfig::declareColumns() {
    struct ColumnDecl {
        const char16_t *name;
        const char16_t *caption;
        GridValueType type;
    };
    // The entries must follow the order of the col_ constants, since the rest of the code
    // addresses columns by index. An entry too many does not compile, but one too few would leave
    // the last column without a name and caption.
    static const ColumnDecl columns[ColumnCount] = {
        {u"Id", u"ID", GridValueType::Integer},
        {u"Num", u"#", GridValueType::Integer},
        {u"PItemId", u"PITEMID", GridValueType::Integer},
        {u"Source", u"Источник", GridValueType::String},
        {u"Vendcode", u"Код поставщика", GridValueType::String},
        {u"PN", u"Парт номер", GridValueType::String},
        {u"Descr", u"Наименование", GridValueType::String},
        {u"Price", u"Цена пользователя", GridValueType::Float},
        {u"Count", u"Количество", GridValueType::Integer},
        {u"Markup", u"Наценка", GridValueType::Float},
        {u"Sum", u"Сумма", GridValueType::Float},
        {u"Uniprice", u"Цена", GridValueType::Float},
        {u"Msk", u"Москва", GridValueType::Word},
        {u"Spb", u"С Петербург", GridValueType::Word},
        {u"Ekb", u"Екатеринбург", GridValueType::Word},
        {u"Nvs", u"Новосибирск", GridValueType::Word},
        {u"Sam", u"Самара", GridValueType::Word},
        {u"Rnd", u"Ростов на Дону", GridValueType::Word},
        {u"Chl", u"Челябинск", GridValueType::Word},
        {u"Nnv", u"Н Новгород", GridValueType::Word},
        {u"Orprice", u"Цена из прайс листа", GridValueType::Float},
        {u"Pricetype", u"PRICETYPE", GridValueType::Integer},
        {u"Pricedate", u"Дата", GridValueType::DateTime},
        {u"Vendor", u"Производитель", GridValueType::String},
        {u"Status", u"Статус", GridValueType::Integer},
        {u"Link", u"Ссылка", GridValueType::String},
        {u"HasPositions", u"HasPositions", GridValueType::Boolean},
        {u"DetailFilled", u"DetailFilled", GridValueType::Boolean},
    };
    // The prefixed name is also the key under which the saved settings refer to a column, so
    // renaming one makes applySettings skip its stored layout.
    for (const ColumnDecl &c : columns)
        m_grid->addColumn(u"lev1_"_s + QString::fromUtf16(c.name), QString::fromUtf16(c.caption),
                          c.type);
    // These columns carry state for the code. Being not customizable also shields them from
    // applySettings, which ignores a stored visibility for such columns.
    for (int hidden : {col_Id, col_PItemId, col_Pricetype, col_HasPositions, col_DetailFilled}) {
        GridColumn &c = m_grid->column(hidden);
        c.visible = false;
        c.customizable = false;
    }
    // By default the rows stand in the order of their numbers. Stored settings are applied later
    // and may replace this sorting.
    GridColumn &number = m_grid->column(col_Number);
    number.sortIndex = 0;
    number.sortOrder = GridSortOrder::Ascending;
    number.width = 32;
    m_grid->column(col_Descr).width = 300;

    // "Каталог" reads as a link to the catalogue.
    m_grid->column(col_Source).look = [](const GridCell &cell) {
        GridCellLook look;
        // The same condition as in the recordClicked handler, so that a cell looks like a link
        // exactly when a click on it opens the catalogue.
        if (cell.data.integer(cell.record, col_PItemId) > 0) {
            look.foreground = QColor(Qt::blue);
            look.underline = true;
            look.handCursor = true;
        }
        return look;
    };

    const auto dataRow = [](const GridCell &cell) { return isDataRow(cell.data, cell.record); };
    // A null cell gives an empty text and not a zero price, and text mode takes its own price
    // format.
    const auto money = [](const GridCell &cell) -> QString {
        if (cell.data.isNull(cell.record, cell.column))
            return {};
        const double value = cell.data.number(cell.record, cell.column);
        return cell.textMode ? formatPriceText(value) : formatPrice(value);
    };
    for (int c : {col_Price, col_Sum}) {
        GridColumn &column = m_grid->column(c);
        column.displayText = money;
        column.alignment = Qt::AlignRight | Qt::AlignVCenter;
        column.editable = dataRow;
    }
    GridColumn &count = m_grid->column(col_Count);
    count.alignment = Qt::AlignRight | Qt::AlignVCenter;
    count.editable = dataRow;
    GridColumn &markup = m_grid->column(col_Markup);
    markup.alignment = Qt::AlignRight | Qt::AlignVCenter;
    markup.editable = dataRow;
    // The sign is added only to a number, so an empty cell does not turn into a lone percent sign.
    markup.displayText = [money](const GridCell &cell) -> QString {
        const QString number = money(cell);
        return number.isEmpty() ? number : number + u" %"_s;
    };
    // Markups below kSpecNegativeMarkup are red. The null test comes first, so a cell without a
    // markup is not compared at all.
    markup.look = [](const GridCell &cell) {
        GridCellLook look;
        if (!cell.data.isNull(cell.record, cell.column) &&
            cell.data.number(cell.record, cell.column) < kSpecNegativeMarkup)
            look.foreground = QColor(Qt::red);
        return look;
    };
    // The description column holds the comment's text in comment rows and the article's name in
    // the others, and only the former may be changed. editCell applies the same split when the
    // text arrives.
    m_grid->column(col_Descr).editable = [](const GridCell &cell) {
        return !isDataRow(cell.data, cell.record);
    };

    GridColumn &price = m_grid->column(col_Uniprice);
    makeUnipriceColumn(price);
    // A position row's hint adds its list price while that column is hidden.
    price.hint = [this](const GridCell &cell) {
        if (cell.data.isNull(cell.record, cell.column))
            return QString();
        // Visibility is looked up each time a hint is asked for, so showing or hiding the list
        // price column takes effect without declaring anything again.
        const bool position = cell.data.integer(cell.record, col_PItemId) < 0;
        return m_dm.GetUniPriceHint(cell.data.number(cell.record, cell.column),
                                    cell.data.number(cell.record, col_Orprice),
                                    int(cell.data.integer(cell.record, col_Pricetype)),
                                    position && !m_grid->columns()[col_Orprice].visible);
    };
    // Relies on the eight city columns being adjacent and in the digit order of the availability
    // code; Refresh and the row style below count on the same.
    for (int digit = 0; digit < 8; ++digit)
        makeStockColumn(m_grid->column(col_Msk + digit));
    makeListPriceColumn(m_grid->column(col_Orprice), col_Pricetype);
    // The format flag is read through the lambda when it is needed, so a switch of the option has
    // to change m_extendedDateOn and reload, but not rebuild the column.
    makeFileDateColumn(m_grid->column(col_Pricedate), [this] { return m_extendedDateOn; });
    makeStatusColumn(m_grid->column(col_Status), true);
    makeLinkColumn(m_grid->column(col_Link));
    m_grid->applyColumns();

    std::vector<int> cities;
    for (int digit = 0; digit < 8; ++digit)
        cities.push_back(col_Msk + digit);
    // Comment rows keep the plain colours: they have no availability to grey out.
    m_grid->setRowStyleHook(
        [positionStyle = positionRowStyle(cities, col_Status)](const GridRowState &row) {
            return isDataRow(row.data, row.record) ? positionStyle(row) : GridRowStyle();
        });
    // Only rows flagged HasPositions can be expanded; Refresh sets the flag to false for comments.
    m_grid->setDetailHook(
        [](const GridData &data, int record) { return data.boolean(record, col_HasPositions); });

    // The columns of the offers are declared once on the detail level. Its column state is also
    // what the settings save and restore, and what decides whether the list price counts as
    // hidden.
    DataGrid *offers = m_grid->detailLevel();
    PositionColumnsSetup setup;
    setup.prefix = u"lev2_"_s;
    setup.pnName = u"PN"_s;
    setup.listPriceHidden = [offers](const GridData &) {
        return !offers->columns()[PositionColumn::Orprice].visible;
    };
    setup.extendedDate = [this] { return m_offersExtendedDateOn; };
    declarePositionColumns(*offers, m_dm, setup);
    // The cities are listed in digit order through offerCityColumn, because the detail grid's
    // columns stand in a different order from the code's digits.
    std::vector<int> offerCities;
    for (int digit = 0; digit < 8; ++digit)
        offerCities.push_back(offerCityColumn(digit));
    offers->setRowStyleHook(positionRowStyle(offerCities, PositionColumn::Status));
}

void TFormConfig::buildMenus() {
    m_menu = new QMenu(this);
    connect(m_menu->addAction(u"Добавить комментарий"_s), &QAction::triggered, this,
            &TFormConfig::addComment);
    QAction *remove = m_menu->addAction(u"Удалить"_s);
    remove->setShortcut(QKeySequence(u"Ctrl+Del"_s));
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // An action that sits only in a popup menu does not react to its shortcut. Adding it to the
    // grid makes Ctrl+Del work while the grid or one of its children has the focus.
    m_grid->addAction(remove);
    connect(remove, &QAction::triggered, this, &TFormConfig::deleteSelected);
    m_findInList = m_menu->addAction(u"Найти позицию в прайс листе"_s);
    connect(m_findInList, &QAction::triggered, this, &TFormConfig::findPositionInPriceList);
    m_menu->addSeparator();
    m_setMarkup = m_menu->addAction(u"Задать наценку выделенным позициям"_s);
    connect(m_setMarkup, &QAction::triggered, this, &TFormConfig::setMarkupOfSelected);
    m_fitMarkup =
        m_menu->addAction(u"Подогнать наценку выделенных позиций под заданную стоимость"_s);
    connect(m_fitMarkup, &QAction::triggered, this, &TFormConfig::fitMarkupOfSelected);
    m_menu->addSeparator();
    m_copyRows = m_menu->addAction(u"Копировать строчку"_s);
    m_copyRows->setShortcut(QKeySequence::Copy);
    connect(m_copyRows, &QAction::triggered, m_grid, &DataGrid::copyRows);
    connect(m_menu->addAction(u"Копировать значение ячейки"_s), &QAction::triggered, m_grid,
            &DataGrid::copyCell);
    m_menu->addSeparator();
    m_fixedRows = addOption(m_menu, u"Фиксированная высота строчек"_s, true);
    connect(m_fixedRows, &QAction::toggled, m_grid, &DataGrid::setFixedRowHeight);
    m_extendedDate = addOption(m_menu, u"Расширенный формат даты"_s, false);
    // The flag must change before Refresh, because the date column's format asks for it while the
    // rows are shown again. Rows that were expanded stay so.
    connect(m_extendedDate, &QAction::toggled, this, [this](bool on) {
        m_extendedDateOn = on;
        Refresh(std::nullopt, true);
    });
    m_menu->addSeparator();
    QMenu *exportMenu = m_menu->addMenu(u"Экспортировать ..."_s);
    connect(exportMenu->addAction(u"Все позиции"_s), &QAction::triggered, this,
            [this] { ExportGrid(m_grid, true); });
    connect(exportMenu->addAction(u"Выделенные позиции"_s), &QAction::triggered, this,
            [this] { ExportGrid(m_grid, false); });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The texts and enabled states depend on the current selection, so they are set just before
    // the menu appears. For a scroll area the position comes in viewport coordinates, hence the
    // mapping through the viewport.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        prepareMenu();
        m_menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });

    m_detailMenu = new QMenu(this);
    m_offersShowBlocked =
        addOption(m_detailMenu, u"Только позиции из последних прайс листов"_s, true);
    // The offers already shown were read with the former setting. Refresh clears their filled
    // flags, so expanded rows read their offers again with the new one.
    connect(m_offersShowBlocked, &QAction::toggled, this, [this] { Refresh(std::nullopt, true); });
    m_offersFixedRows = addOption(m_detailMenu, u"Фиксированная высота строчек"_s, true);
    // Open detail views are set one by one besides the detail level; a view filled later takes the
    // option from the check box in fillOffers.
    connect(m_offersFixedRows, &QAction::toggled, this, [this](bool on) {
        m_grid->detailLevel()->setFixedRowHeight(on);
        for (DataGrid *view : m_grid->detailViews())
            view->setFixedRowHeight(on);
    });
    m_offersExtendedDate = addOption(m_detailMenu, u"Расширенный формат даты"_s, true);
    connect(m_offersExtendedDate, &QAction::toggled, this, [this](bool on) {
        m_offersExtendedDateOn = on;
        Refresh(std::nullopt, true);
    });
}

// Search looks at the focused row alone and needs a price list position, that is a negative
// PItemId. The markup commands look at the selection: setting a markup needs at least two rows,
// fitting one needs a single row, which may be just the focused one.
void TFormConfig::prepareMenu() {
    const std::vector<int> selected = selectedOrFocused();
    const bool several = selected.size() > 1;
    m_copyRows->setText(several ? u"Копировать выделенные строчки"_s : u"Копировать строчку"_s);
    const int focused = m_grid->focusedRecord();
    m_findInList->setEnabled(focused >= 0 && m_grid->data().integer(focused, col_PItemId) < 0);
    m_setMarkup->setEnabled(several);
    m_fitMarkup->setText(several ? u"Подогнать наценку выделенных позиций под общую стоимость"_s
                                 : u"Подогнать наценку под общую стоимость"_s);
    m_fitMarkup->setEnabled(!selected.empty());
}

QString TFormConfig::formType() const {
    return u"TFormConfig"_s;
}

// Returns false when the name cannot be read or is empty, which counts as a missing specification;
// the caption and rows then stay as they were, though m_id already holds the new ID. A failure to
// read the rows is reported by Refresh and still returns true.
bool TFormConfig::ShowConfig(qint64 id) {
    m_id = id;
    QString name;
    try {
        name = SelectCfgListName(m_dm.Connection, id);
    } catch (const DbError &error) {
        reportFailure(error.message(), true);
        return false;
    }
    if (name.isEmpty())
        return false;
    m_caption = u"Спецификация: "_s + name;
    setTabCaption(this, m_caption);
    setWindowTitle(m_caption);
    Refresh(std::nullopt, false);
    return true;
}

// Replaces all records by what the database holds now, then puts expansion and focus back by row
// ID. Everything worth keeping is collected before resetRecords, after which the old record
// numbers mean nothing.
void TFormConfig::Refresh(std::optional<qint64> focusRowId, bool keepExpanded) {
    std::vector<qint64> expanded;
    if (keepExpanded) {
        for (int record : m_grid->expandedRecords())
            expanded.push_back(m_grid->data().integer(record, col_Id));
    }
    // A row asked for by the caller wins; otherwise the row focused so far is kept. A row that no
    // longer exists is simply not focused.
    if (!focusRowId) {
        const int focused = m_grid->focusedRecord();
        if (focused >= 0)
            focusRowId = m_grid->data().integer(focused, col_Id);
    }
    std::vector<SpecRow> rows;
    try {
        // When the read fails the list stays empty, so the grid is cleared and the totals fall to
        // zero; rows that may no longer match the database are not left open for editing.
        rows = loadSpecRows(m_dm.Connection, m_id);
    } catch (const DbError &error) {
        reportFailure(error.message(), true);
    }
    m_grid->beginUpdate();
    m_grid->resetRecords(int(rows.size()));
    GridData &d = m_grid->data();
    for (int k = 0; k < int(rows.size()); ++k) {
        const SpecRow &r = rows[size_t(k)];
        d.setInteger(k, col_Id, r.id);
        d.setInteger(k, col_Number, r.number);
        d.setInteger(k, col_PItemId, r.pitemId);
        // Clearing the flag makes the next expansion of this row read its offers anew.
        d.setBoolean(k, col_DetailFilled, false);
        // For a comment only these few cells are written. Skipping the rest also skips
        // recomputeRow, so a comment gets no markup and no sum.
        if (r.kind == SpecRowKind::Comment) {
            d.setText(k, col_Descr, r.comment);
            d.setBoolean(k, col_HasPositions, false);
            continue;
        }
        const bool item = r.kind == SpecRowKind::Item;
        d.setText(k, col_Source, item ? u"Каталог"_s : r.fileDescr);
        d.setText(k, col_Vendcode, r.vendCode);
        d.setText(k, col_Pn, r.pn);
        d.setText(k, col_Descr, r.descr);
        d.setNumber(k, col_Price, r.price);
        // The grid keeps whole quantities and rounds halves away from zero: a stored 2.5 appears
        // as 3, and the sum is computed from that 3.
        d.setInteger(k, col_Count, qint64(std::llround(r.count)));
        d.setNumber(k, col_Uniprice, r.uniPrice);
        for (int digit = 0; digit < 8; ++digit)
            d.setInteger(k, col_Msk + digit, stockDigit(r.stock, digit));
        d.setText(k, col_Vendor, r.vendor);
        d.setInteger(k, col_Status, item ? 0 : r.statusId);
        d.setText(k, col_Link, r.link);
        d.setBoolean(k, col_HasPositions, r.hasPositions);
        d.setInteger(k, col_Pricetype, item ? 0 : r.priceType);
        // A catalogue item belongs to no single price list, so its list price and date are left
        // unwritten, and its status and price type are set to 0 above.
        if (!item) {
            d.setNumber(k, col_Orprice, r.orPrice);
            d.setNumber(k, col_Pricedate, r.priceDate);
        }
        // Must come after price, count and Uniprice are written, since it reads all three.
        recomputeRow(k);
    }
    m_grid->endUpdate();
    // Rows are found again by ID. One that has vanished, or has no offers any more, is passed
    // over.
    for (const qint64 id : expanded) {
        const int record = recordOfRow(id);
        if (record >= 0 && d.boolean(record, col_HasPositions))
            m_grid->setExpanded(record, true);
    }
    if (focusRowId) {
        const int record = recordOfRow(*focusRowId);
        if (record >= 0)
            m_grid->setFocusedRecord(record);
    }
    showTotals();
}

// Fills the detail view of one catalogue item. A failed read goes to the status note and not to
// the error dialog, and the view is then shown without offers.
void TFormConfig::fillOffers(int record, DataGrid *view) {
    const qint64 itemId = m_grid->data().integer(record, col_PItemId);
    std::vector<OfferRow> offers;
    try {
        offers = loadOffers(m_dm.Connection, itemId, m_offersShowBlocked->isChecked());
    } catch (const DbError &error) {
        m_services.showStatusNote(error.message());
    }
    view->setFixedRowHeight(m_offersFixedRows->isChecked());
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
        // The one detail menu serves all offer views, so the view it was opened on is remembered
        // in this property, where findOfferInPriceList picks it up.
        m_detailMenu->setProperty("view", QVariant::fromValue(static_cast<QObject *>(view)));
        m_detailMenu->clear();
        QAction *copyRows = m_detailMenu->addAction(u"Копировать строчку"_s);
        copyRows->setShortcut(QKeySequence::Copy);
        connect(copyRows, &QAction::triggered, view, &DataGrid::copyRows);
        connect(m_detailMenu->addAction(u"Копировать ячейку"_s), &QAction::triggered, view,
                &DataGrid::copyCell);
        connect(m_detailMenu->addAction(u"Найти позицию в прайс листе"_s), &QAction::triggered,
                this, &TFormConfig::findOfferInPriceList);
        m_detailMenu->addSeparator();
        m_detailMenu->addAction(m_offersShowBlocked);
        m_detailMenu->addAction(m_offersFixedRows);
        m_detailMenu->addAction(m_offersExtendedDate);
        m_detailMenu->popup(view->viewport()->mapToGlobal(pos));
    });
    view->beginUpdate();
    view->resetRecords(int(offers.size()));
    GridData &d = view->data();
    for (int k = 0; k < int(offers.size()); ++k) {
        const OfferRow &o = offers[size_t(k)];
        d.setInteger(k, PositionColumn::Id, o.ID);
        d.setText(k, PositionColumn::Supplier, o.Supplier);
        d.setText(k, PositionColumn::Vendcode, o.Vendcode);
        d.setText(k, PositionColumn::Pn, o.PN);
        d.setText(k, PositionColumn::Descr, o.Descr);
        // Optional values are written only when present, so an offer without a price does not show
        // up as one priced at zero.
        if (o.Uniprice)
            d.setNumber(k, PositionColumn::Uniprice, *o.Uniprice);
        for (int digit = 0; digit < 8; ++digit)
            d.setInteger(k, offerCityColumn(digit), stockDigit(o.Stock, digit));
        if (o.Orprice)
            d.setNumber(k, PositionColumn::Orprice, *o.Orprice);
        d.setInteger(k, PositionColumn::Pricetype, o.Pricetype);
        if (o.Pricedate)
            d.setNumber(k, PositionColumn::Pricedate, *o.Pricedate);
        d.setInteger(k, PositionColumn::Status, o.Status);
        d.setText(k, PositionColumn::Link, o.Link);
    }
    view->endUpdate();
}

// Derives markup and sum from price, count and Uniprice; call it after changing any of these. A
// price of 150 with a count of 3 gives a sum of 450. It does not touch the totals, which callers
// renew through showTotals.
void TFormConfig::recomputeRow(int record) {
    GridData &d = m_grid->data();
    const double price = d.number(record, col_Price);
    const double count = double(d.integer(record, col_Count));
    d.setNumber(record, col_Markup, specMarkup(price, d.number(record, col_Uniprice)));
    d.setNumber(record, col_Sum, price * count);
}

// Adds up the whole grid again instead of adjusting the old totals, so it can be called after any
// change. Two pieces at a price of 100 and a Uniprice of 80 add 200 to the total and 160 to the
// self cost.
void TFormConfig::showTotals() {
    FDocumentTotal = 0;
    FDocumentSelfCost = 0;
    const GridData &d = m_grid->data();
    for (int record = 0; record < d.recordCount(); ++record) {
        if (!isDataRow(d, record))
            continue;
        const double count = double(d.integer(record, col_Count));
        FDocumentTotal += d.number(record, col_Price) * count;
        FDocumentSelfCost += d.number(record, col_Uniprice) * count;
    }
    m_totals->setText(totalsLines().join(u'\n'));
}

// Uses the totals as showTotals last left them and does not compute them itself.
QStringList TFormConfig::totalsLines() const {
    return specTotalsLines(FDocumentTotal, FDocumentSelfCost);
}

// A linear search through the records; -1 means that the row is not in the grid, and callers have
// to test for it.
int TFormConfig::recordOfRow(qint64 rowId) const {
    const GridData &d = m_grid->data();
    for (int record = 0; record < d.recordCount(); ++record) {
        if (d.integer(record, col_Id) == rowId)
            return record;
    }
    return -1;
}

// The flag chooses between the text for a failed read and the one for a failed save. With no
// showError callable set, the failure passes without a message.
void TFormConfig::reportFailure(const QString &message, bool reading) {
    if (showError)
        showError((reading ? u"Не удалось прочитать спецификацию: "_s
                           : u"Не удалось сохранить изменения спецификации: "_s) +
                  message);
}

// The common way for price changes, whether typed or computed. The database is written first and
// the grid only after that succeeds; on failure the grid is read again, so it shows what is really
// stored. The record numbers must belong to the current grid, with no Refresh since they were
// taken.
bool TFormConfig::storePrices(const std::vector<std::pair<int, double>> &recordPrices) {
    std::vector<SpecRowPrice> prices;
    for (const auto &[record, price] : recordPrices)
        prices.push_back({m_grid->data().integer(record, col_Id), price});
    try {
        setSpecRowPrices(m_dm.Connection, prices);
    } catch (const DbError &error) {
        reportFailure(error.message());
        Refresh(std::nullopt, true);
        return false;
    }
    m_grid->beginUpdate();
    for (const auto &[record, price] : recordPrices) {
        m_grid->data().setNumber(record, col_Price, price);
        recomputeRow(record);
    }
    m_grid->endUpdate();
    showTotals();
    return true;
}

// Takes the text typed into a cell and stores it if it means a change. Comment rows accept only
// their description; in the other rows the value must be a number.
void TFormConfig::editCell(int record, int column, const QString &text) {
    if (record < 0 || record >= m_grid->recordCount())
        return;
    GridData &d = m_grid->data();
    const qint64 rowId = d.integer(record, col_Id);
    if (!isDataRow(d, record)) {
        // In a comment row an unchanged text ends here as well, which saves a pointless write.
        if (column != col_Descr || text == d.text(record, col_Descr))
            return;
        try {
            setSpecComment(m_dm.Connection, rowId, text);
        } catch (const DbError &error) {
            // The rejected text is discarded by reading the rows again, with the focus kept on the
            // edited one.
            reportFailure(error.message());
            Refresh(rowId, true);
            return;
        }
        m_grid->beginUpdate();
        d.setText(record, col_Descr, text);
        m_grid->endUpdate();
        return;
    }
    // An empty value counts as 0; a text that is no number changes nothing.
    double value = 0;
    if (!text.trimmed().isEmpty()) {
        if (!tryStrToFloatEnh(text.trimmed(), value))
            return;
    }
    const double uniPrice = d.number(record, col_Uniprice);
    // Price, markup and sum are three ways to enter the same thing: each is turned into a price,
    // and only that is stored. The other two cells then follow through recomputeRow. The count is
    // stored by itself.
    switch (column) {
    case col_Price:
        if (value != d.number(record, col_Price))
            storePrices({{record, value}});
        return;
    case col_Markup:
        if (value != d.number(record, col_Markup))
            storePrices({{record, specPriceForMarkup(value, uniPrice)}});
        return;
    case col_Sum: {
        if (value == d.number(record, col_Sum))
            return;
        // When no price can be found for the wanted sum and the row's count, the edit is dropped
        // and the cells keep their values.
        const std::optional<double> price =
            specPriceForSum(value, double(d.integer(record, col_Count)));
        if (price)
            storePrices({{record, *price}});
        return;
    }
    case col_Count: {
        // Rounded before the comparison: with a count of 2, an entered 2.4 changes nothing, while
        // 2.6 is stored as 3.
        const qint64 count = qint64(std::llround(value));
        if (count == d.integer(record, col_Count))
            return;
        try {
            setSpecRowCount(m_dm.Connection, rowId, double(count));
        } catch (const DbError &error) {
            reportFailure(error.message());
            Refresh(rowId, true);
            return;
        }
        m_grid->beginUpdate();
        d.setInteger(record, col_Count, count);
        recomputeRow(record);
        m_grid->endUpdate();
        showTotals();
        return;
    }
    default:
        return;
    }
}

// The selection takes precedence, and the focused row stands in only when nothing is selected. The
// result is empty when there is neither, so callers must allow for that.
std::vector<int> TFormConfig::selectedOrFocused() const {
    std::vector<int> records = m_grid->selectedRecords();
    if (records.empty() && m_grid->focusedRecord() >= 0)
        records.push_back(m_grid->focusedRecord());
    return records;
}

// Keeps the order of the records given, which a drag passes on as the order of the moved rows.
std::vector<qint64> TFormConfig::rowIdsOf(const std::vector<int> &records) const {
    std::vector<qint64> ids;
    for (int record : records)
        ids.push_back(m_grid->data().integer(record, col_Id));
    return ids;
}

void TFormConfig::addComment() {
    const std::optional<QString> text = askComment();
    if (!text)
        return;
    // The focus is read after the dialog has closed. The focused row's ID tells addSpecComment
    // where the comment belongs; without a focus it gets nullopt.
    const int focused = m_grid->focusedRecord();
    std::optional<qint64> before;
    if (focused >= 0)
        before = m_grid->data().integer(focused, col_Id);
    try {
        addSpecComment(m_dm.Connection, m_id, before, *text);
    } catch (const DbError &error) {
        reportFailure(error.message());
    }
    // Runs after a failure too, so the grid matches the database either way, and the focus goes
    // back to the row it was on.
    Refresh(before, true);
}

// Deletes without asking, comment rows included. The IDs are taken before the deletion, and the
// final Refresh runs whether it succeeded or not.
void TFormConfig::deleteSelected() {
    const std::vector<qint64> ids = rowIdsOf(selectedOrFocused());
    if (ids.empty())
        return;
    try {
        deleteSpecRows(m_dm.Connection, ids);
    } catch (const DbError &error) {
        reportFailure(error.message());
    }
    Refresh(std::nullopt, true);
}

void TFormConfig::setMarkupOfSelected() {
    const std::optional<double> percent = askNumber(
        u"Наценка для группы позиций"_s, u"Наценка в процентах:"_s, u",0.00%;-,0.00%"_s, 0);
    if (!percent)
        return;
    std::vector<std::pair<int, double>> prices;
    // Each price is computed from the row's own Uniprice, so one percentage leads to different
    // prices. Comment rows within the selection are passed over.
    for (int record : selectedOrFocused()) {
        if (isDataRow(m_grid->data(), record))
            prices.emplace_back(
                record, specPriceForMarkup(*percent, m_grid->data().number(record, col_Uniprice)));
    }
    if (!prices.empty())
        storePrices(prices);
}

// Finds one markup for all chosen rows that brings them to the wanted sum, then turns it into a
// price per row. The present sum is offered as the starting value: rows of 2 at 100 and 1 at 50
// propose 250.
void TFormConfig::fitMarkupOfSelected() {
    const GridData &d = m_grid->data();
    std::vector<int> records;
    std::vector<SpecFitRow> fit;
    double total = 0;
    for (int record : selectedOrFocused()) {
        if (!isDataRow(d, record))
            continue;
        records.push_back(record);
        const double count = double(d.integer(record, col_Count));
        // What is fitted is Uniprice and count; the present prices enter only into the proposed
        // sum and have no influence on the markup found.
        fit.push_back({d.number(record, col_Uniprice), count});
        total += d.number(record, col_Price) * count;
    }
    const std::optional<double> wanted =
        askNumber(u"Рассчет наценки"_s, u"Сумма пор выделенным"_s, u",0.00;-,0.00"_s, total);
    if (!wanted || records.empty())
        return;
    const double markup = specFitMarkup(fit, *wanted);
    std::vector<std::pair<int, double>> prices;
    for (int record : records)
        prices.emplace_back(record, specPriceForMarkup(markup, d.number(record, col_Uniprice)));
    storePrices(prices);
}

void TFormConfig::findPositionInPriceList() {
    const int record = m_grid->focusedRecord();
    if (record < 0 || m_grid->data().integer(record, col_PItemId) >= 0)
        return;
    // Position IDs are kept negated in this column to tell them from catalogue items: a cell of
    // -345 means position 345.
    const qint64 id = -m_grid->data().integer(record, col_PItemId);
    try {
        // A position for which no price list is found opens nothing.
        if (const std::optional<qint64> file = positionPriceFile(m_dm.Connection, id))
            m_services.OpenPriceForm(int(*file), int(id));
    } catch (const DbError &) {
        // The position went with an update: there is nothing to open.
    }
}

void TFormConfig::findOfferInPriceList() {
    auto *view = qobject_cast<DataGrid *>(m_detailMenu->property("view").value<QObject *>());
    if (!view || view->focusedRecord() < 0)
        return;
    // The offers grid holds position IDs as they are, so unlike in the main grid no sign is turned
    // here.
    const qint64 id = view->data().integer(view->focusedRecord(), PositionColumn::Id);
    try {
        if (const std::optional<qint64> file = positionPriceFile(m_dm.Connection, id))
            m_services.OpenPriceForm(int(*file), int(id));
    } catch (const DbError &) {
    }
}

// Passes the cell on unchecked; the click handler calls it only for rows with a positive PItemId.
void TFormConfig::openCatalogAt(int record) {
    m_services.openCatalogAt(m_grid->data().integer(record, col_PItemId));
}

// Moves rows to the place of the target row, in the order given; without a target moveSpecRows
// gets nullopt. With rows 12 and 15 dragged, a drop on 15 does nothing, as the target is itself
// being moved.
void TFormConfig::dropRows(const std::vector<qint64> &rowIds, std::optional<qint64> targetRowId) {
    if (rowIds.empty())
        return;
    if (targetRowId && std::find(rowIds.begin(), rowIds.end(), *targetRowId) != rowIds.end())
        return; // a row is not dropped onto itself
    try {
        moveSpecRows(m_dm.Connection, m_id, rowIds, targetRowId);
    } catch (const DbError &error) {
        reportFailure(error.message());
    }
    // Moved or not, the rows are read again, and the focus goes to the first of the dragged ones.
    Refresh(rowIds.front(), true);
}

void TFormConfig::startDrag() {
    const std::vector<qint64> ids = rowIdsOf(selectedOrFocused());
    if (ids.empty())
        return;
    // Writes the form that draggedRows reads; the two must be changed together. The leading
    // specification ID is what keeps the rows from being dropped into another specification's
    // window.
    QStringList list;
    for (const qint64 id : ids)
        list << QString::number(id);
    auto *mime = new QMimeData;
    mime->setData(kRowsMime, (QString::number(m_id) + u';' + writeCommaList(list)).toUtf8());
    auto *drag = new QDrag(m_grid);
    // The drag takes over the mime data, and Qt disposes of the drag object once it is finished,
    // so neither is deleted here.
    drag->setMimeData(mime);
    // Does not return before the drag ends; the drop event on this same grid arrives while this
    // call is still running.
    drag->exec(Qt::MoveAction);
}

// Starts row drags and answers drops on the grid's viewport. Events of other objects, and the
// mouse events that start no drag, go on to the base class, so that selecting and editing work as
// usual.
bool TFormConfig::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_grid->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // Only remembers where a possible drag began; the press itself is not consumed, so the grid
    // still selects the row.
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_dragStart = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A drag begins once the button is held and the pointer has moved far enough from a press
        // on a row: with a start distance of 10, going from 20,20 to 26,25 is 11 and suffices.
        // Requiring no modifier keys leaves Ctrl and Shift to the selection.
        if ((mouse->buttons() & Qt::LeftButton) && !m_dragStart.isNull() &&
            (mouse->position().toPoint() - m_dragStart).manhattanLength() >=
                QApplication::startDragDistance() &&
            m_grid->indexAt(m_dragStart).isValid() && mouse->modifiers() == Qt::NoModifier) {
            // Reset before the drag starts, so that further mouse moves of the same press do not
            // start a second one.
            m_dragStart = QPoint();
            startDrag();
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    // Both events derive from QDropEvent, so one cast serves them. Checking the data on each move
    // makes the cursor refuse foreign data and rows of other specifications.
    case QEvent::DragMove: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (draggedRows(drop->mimeData(), m_id))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    case QEvent::Drop: {

        auto *drop = static_cast<QDropEvent *>(event);
        const std::optional<std::vector<qint64>> dragged = draggedRows(drop->mimeData(), m_id);
        if (!dragged)
            return true;
        const std::vector<qint64> ids = *dragged;
        const QModelIndex index = m_grid->indexAt(drop->position().toPoint());
        // An invalid index means the empty area, which is a drop without a target row; a valid
        // index with a negative record is part of an expanded detail.
        const int record = index.isValid() ? index.data(GridModel::RecordRole).toInt() : -1;
        if (index.isValid() && record < 0)
            return true; // a detail row takes no drop
        drop->acceptProposedAction();
        // Run after the drag's own event loop has ended.
        const std::optional<qint64> target =
            record >= 0 ? std::optional<qint64>(m_grid->data().integer(record, col_Id))
                        : std::nullopt;
        // IDs and target are copied into the call, since the event is gone by the time it runs.
        // The target is kept as a row ID because record numbers may have changed by then. With the
        // window as context, the call is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, ids, target] { dropRows(ids, target); }, Qt::QueuedConnection);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Writes the options and both grids' columns as key:value items in one comma list. The order
// within a column counts: its FieldName item comes first, and applySettings relates the Field_
// items that follow to that name.
QString TFormConfig::settingsString() const {
    QStringList items{
        KeyValueList::boolItem(u"Item_WordWrap"_s, m_fixedRows->isChecked()),
        KeyValueList::boolItem(u"Item_ExtendedDate"_s, m_extendedDate->isChecked()),
        KeyValueList::boolItem(u"PItem_WordWrap"_s, m_offersFixedRows->isChecked()),
        KeyValueList::boolItem(u"PItem_ShowBlocked"_s, m_offersShowBlocked->isChecked()),
        KeyValueList::boolItem(u"PItem_ExtendedDate"_s, m_offersExtendedDate->isChecked())};
    const auto writeGrid = [&items](const DataGrid &grid, const QString &nameKey) {
        const GridColumns &columns = grid.columns();
        int visibleWidth = 0;
        // Widths are stored as parts of 10000 of the visible total, so they can be fitted to
        // another total on reading: 300 out of 1200 is written as 2500.
        for (int c : columns.visibleInOrder())
            visibleWidth += columns[c].width;
        for (int c = 0; c < columns.count(); ++c) {
            const GridColumn &col = columns[c];
            items << nameKey + u':' + col.name;
            // Sorting, grouping and place are written for visible columns only, so a hidden column
            // keeps whatever the reading window has for it.
            if (col.visible) {
                items << u"Field_GroupIndex:"_s + QString::number(col.groupIndex)
                      << u"Field_Index:"_s + QString::number(columns.position(c))
                      << u"Field_SortIndex:"_s + QString::number(col.sortIndex)
                      << u"Field_SortOrder:"_s + QString::number(int(col.sortOrder));
            }
            items << KeyValueList::boolItem(u"Field_Visible"_s, col.visible);
            // The test for a positive total also prevents a division by zero when no column is
            // visible.
            if (col.resizable && visibleWidth > 0)
                items << u"Field_Width:"_s +
                             QString::number(std::llround(col.width * 10000.0 / visibleWidth));
        }
    };
    writeGrid(*m_grid, u"Item_FieldName"_s);
    // detailLevel cannot be called on a const grid; the cast serves that call only, as writeGrid
    // takes the grid by const reference.
    writeGrid(*const_cast<DataGrid *>(m_grid)->detailLevel(), u"PItem_FieldName"_s);
    return writeCommaList(items);
}

// Reads the list written by settingsString. It walks the items in order and remembers the grid and
// column named last, to which the Field_ items belong. Unknown keys are ignored, and whatever the
// text does not mention keeps its current value, so an empty text leaves the defaults.
void TFormConfig::applySettings(const QString &text) {
    DataGrid *grid = nullptr;
    int column = -1;
    int visibleWidth = 0;
    const auto widthOf = [](const DataGrid &g) {
        int sum = 0;
        for (int c : g.columns().visibleInOrder())
            sum += g.columns()[c].width;
        return sum;
    };
    // A text that is no number gives the fallback, mostly the value the column already has.
    const auto toInt = [](QStringView value, int fallback) {
        bool ok = false;
        const int n = value.trimmed().toInt(&ok);
        return ok ? n : fallback;
    };
    std::vector<std::pair<int, int>> positions;
    DataGrid *positionsGrid = nullptr;
    // Column places are gathered first and applied in ascending order, from left to right. Moving
    // each column as soon as its item is read would let later moves shift the ones already placed.
    const auto placeColumns = [&] {
        if (!positionsGrid)
            return;
        std::sort(positions.begin(), positions.end());
        for (const auto &[position, c] : positions)
            positionsGrid->columns().moveColumn(c, position);
        positions.clear();
    };
    m_grid->beginUpdate();
    for (const QString &entry : parseCommaList(text)) {
        // The first colon divides key and value, so a value may contain colons itself; an item
        // without one is skipped.
        const qsizetype colon = entry.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView key = QStringView(entry).left(colon);
        const QStringView value = QStringView(entry).mid(colon + 1);
        if (key == u"Item_WordWrap") {
            m_fixedRows->setChecked(KeyValueList::readBool(value, m_fixedRows->isChecked()));
        } else if (key == u"Item_ExtendedDate") {
            m_extendedDate->setChecked(KeyValueList::readBool(value, m_extendedDate->isChecked()));
        } else if (key == u"PItem_WordWrap") {
            m_offersFixedRows->setChecked(
                KeyValueList::readBool(value, m_offersFixedRows->isChecked()));
        } else if (key == u"PItem_ShowBlocked") {
            m_offersShowBlocked->setChecked(
                KeyValueList::readBool(value, m_offersShowBlocked->isChecked()));
        } else if (key == u"PItem_ExtendedDate") {
            m_offersExtendedDate->setChecked(
                KeyValueList::readBool(value, m_offersExtendedDate->isChecked()));
        } else if (key == u"Item_FieldName" || key == u"PItem_FieldName") {
            DataGrid *target = key == u"Item_FieldName" ? m_grid : m_grid->detailLevel();
            if (target != grid) {
                // The places gathered so far belong to the former grid and must be applied before
                // positionsGrid is switched; otherwise they would move columns of the wrong grid.
                placeColumns();
                grid = target;
                positionsGrid = target;
                // Widths are shares of the visible widths as they stand now.
                visibleWidth = widthOf(*grid);
            }
            // A name that is not found gives a negative index, which makes the following Field_
            // items pass unused until the next name.
            column = grid->columnIndex(value);
        } else if (grid && column >= 0 && key.startsWith(u"Field_")) {
            GridColumn &col = grid->column(column);
            // Visibility applies only to customizable columns and width only to resizable ones,
            // and the sort order is clamped to the range 0 to 2. A share of 2500 with 800 visible
            // gives a width of 200; a share of 50 would give 4 and is raised to the minimum of 8.
            if (key == u"Field_GroupIndex")
                col.groupIndex = toInt(value, col.groupIndex);
            else if (key == u"Field_Index")
                positions.emplace_back(toInt(value, grid->columns().position(column)), column);
            else if (key == u"Field_SortIndex")
                col.sortIndex = toInt(value, col.sortIndex);
            else if (key == u"Field_SortOrder")
                col.sortOrder = GridSortOrder(std::clamp(toInt(value, int(col.sortOrder)), 0, 2));
            else if (key == u"Field_Visible" && col.customizable)
                col.visible = KeyValueList::readBool(value, col.visible);
            else if (key == u"Field_Width" && col.resizable && visibleWidth > 0)
                col.width = std::max(8, int(std::lround(toInt(value, 0) * visibleWidth / 10000.0)));
        }
    }
    // The last grid named has no successor to trigger its placement, so it is done here.
    placeColumns();
    // The check boxes emit toggled only when their state changes. Copying the states here makes
    // flags and row heights agree with the boxes even where a stored value equalled the default.
    m_extendedDateOn = m_extendedDate->isChecked();
    m_offersExtendedDateOn = m_offersExtendedDate->isChecked();
    m_grid->setFixedRowHeight(m_fixedRows->isChecked());
    m_grid->detailLevel()->setFixedRowHeight(m_offersFixedRows->isChecked());
    // Widths, order, sorting and visibility were changed only in the column descriptions so far;
    // both levels have to be applied for the grids to follow.
    m_grid->applyColumns();
    m_grid->detailLevel()->applyColumns();
    m_grid->endUpdate();
}

// Stores under the same parameter that the constructor reads, so the layout is shared: the next
// specification window opened starts with the one saved last.
void TFormConfig::saveWindowSettings() {
    m_dm.SetStrParamByID(Param::SpecWindowSettings, settingsString());
}

// Only the specification's ID is kept for the session; the layout is stored separately by
// saveWindowSettings.
void TFormConfig::saveState(IniSection &section) const {
    section.setValue(u"ID"_s, QString::number(m_id));
}

// The rows are read afresh for the saved ID, with a missing entry counting as 0. The result is
// false when that ID yields no name, as for a specification deleted in the meantime.
bool TFormConfig::restoreState(const IniSection &section) {
    return ShowConfig(section.intValue(u"ID"_s, 0));
}

} // namespace vexlo
