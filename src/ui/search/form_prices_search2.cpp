/*
 * Runs a price search from the text, mode and option of one tab and shows the matching positions
 * in a grid. startSearch() lets go of the previous search, empties the grid and gives a new worker
 * its inputs; the row batches gather in a shared GridRowBatches, and loadResult() puts them into
 * the grid when the worker ends. m_worker decides which search is current, and loadResult() asks
 * it again after loading, as another may have begun meanwhile. Columns and menu must exist before
 * SetAllSettings() runs, since it writes to both. One settings string serves the stored parameter
 * and the saved window state.
 */
#include "form_prices_search2.h"

#include "catalog/offers.h"
#include "catalog/position_columns.h"
#include "db/db_error.h"
#include "db/parameters.h"
#include "db/tdm.h"
#include "grid/data_grid.h"
#include "grid/grid_column_kinds.h"
#include "grid/grid_export_command.h"
#include "grid/grid_loader.h"
#include "search/highlight_words.h"
#include "search/search_query.h"
#include "shell/ini_section.h"
#include "shell/window_services.h"
#include "specs/add_to_spec.h"
#include "specs/spec_menus.h"
#include "text/comma_list.h"
#include "text/date_value.h"
#include "text/key_value_list.h"
#include "widgets/search_box_parts.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

using F = TFormPricesSearch2;

// Rows a search hands over at a time while it goes on.
constexpr qsizetype kSearchBatchRows = 4096;

// The stock columns that the row style looks at together with col_Status. A new city column has to
// be added here as well as to the enum.
const std::vector<int> kCityColumns{F::col_Msk, F::col_Spb, F::col_Ekb, F::col_Nvs,
                                    F::col_Rnd, F::col_Sam, F::col_Chl, F::col_Nnv};

// The worker's position rows into the columns; the vendor name (the last cell) is not shown.
const GridColumnMap &columnMap() {
    // Built on the first call and shared by later searches, so it must hold nothing that belongs
    // to one window.
    static const GridColumnMap map = [] {
        GridColumnMap m{{PositionCell::Id, F::col_Id},
                        {PositionCell::File, F::col_Supplier},
                        {PositionCell::VendCode, F::col_Vendcode},
                        {PositionCell::Pn, F::col_Pn},
                        {PositionCell::Descr, F::col_Descr},
                        {PositionCell::UniPrice, F::col_Uniprice},
                        {PositionCell::OrPrice, F::col_Orprice},
                        {PositionCell::PriceType, F::col_Pricetype},
                        {PositionCell::PriceDate, F::col_Pricedate},
                        {PositionCell::Status, F::col_Status},
                        {PositionCell::Link, F::col_Link}};
        // Just the first stock column is passed, so the city columns have to stay next to each
        // other in the enum, starting at col_Msk.
        addStockDigits(m, PositionCell::Stock, F::col_Msk);
        return m;
    }();
    return map;
}

bool isEnterKey(const QKeyEvent *event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QAction *addOption(QMenu *menu, const QString &caption) {
    QAction *action = menu->addAction(caption);
    action->setCheckable(true);
    return action;
}

} // namespace

// The N entries name the columns as declareColumns() names them, with the prefix col_, so renaming
// a column there means changing this text too. ST:1 makes SubstringMode the starting mode.
QString TFormPricesSearch2::defaultSettings() {
    return QStringLiteral(
        "ST:1,WW:-1,SB:-1,ED:0,N:col_Supplier,GI:-1,I:1,SI:-1,SO:0,V:-1,W:115,N:col_Vendcode,GI:-1,"
        "I:2,SI:-1,SO:0,V:-1,W:32,N:col_Pn,GI:-1,I:3,SI:-1,SO:0,V:-1,W:32,N:col_Descr,GI:-1,I:4,"
        "SI:-1,SO:0,V:-1,W:767,N:col_Uniprice,GI:-1,I:5,SI:0,SO:2,V:-1,W:63,N:col_Msk,GI:-1,I:6,"
        "SI:-1,SO:0,V:-1,N:col_Spb,GI:-1,I:7,SI:-1,SO:0,V:-1,N:col_Ekb,GI:-1,I:8,SI:-1,SO:0,V:-1,"
        "N:col_Nvs,GI:-1,I:9,SI:-1,SO:0,V:-1,N:col_Rnd,GI:-1,I:10,SI:-1,SO:0,V:-1,N:col_Sam,GI:-1,"
        "I:11,SI:-1,SO:0,V:-1,N:col_Chl,GI:-1,I:12,SI:-1,SO:0,V:-1,N:col_Nnv,GI:-1,I:13,SI:-1,SO:0,"
        "V:-1,N:col_Orprice,V:0,W:62,N:col_Pricedate,GI:-1,I:16,SI:-1,SO:0,V:-1,W:62,N:col_Status,"
        "GI:-1,I:17,SI:-1,SO:0,V:-1,N:col_Link,GI:-1,I:18,SI:-1,SO:0,V:-1");
}

// m_progress is built on m_grid, so m_grid must stay declared before it in the class: members are
// initialised in declaration order.
TFormPricesSearch2::TFormPricesSearch2(TDM &dm, WindowServices &services, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_services(services), m_searchBox(new QComboBox(this)),
      m_modeList(new QComboBox(this)), m_searchButton(new QPushButton(u"Поиск"_s, this)),
      m_status(new NoticeStrip(this)), m_grid(new DataGrid(this)),
      m_progress(new CentredBusyPicture(m_grid)) {
    m_searchBox->setEditable(true);
    m_searchBox->setInsertPolicy(QComboBox::NoInsert);
    m_searchBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_searchBox->setMinimumWidth(240);
    m_modeList->addItems({u"Поиск по индексу (быстрый)"_s, u"Поиск по вхождению"_s});
    m_searchButton->setDefault(true);
    // A window just opened (or brought forward) is typed into.
    setFocusProxy(m_searchBox);

    auto *top = new QHBoxLayout;
    top->addWidget(m_searchBox, 1);
    top->addWidget(m_modeList);
    top->addWidget(m_searchButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(m_status);
    layout->addWidget(m_grid, 1);

    for (QWidget *w : {static_cast<QWidget *>(m_searchBox), static_cast<QWidget *>(m_modeList),
                       static_cast<QWidget *>(m_searchButton)})
        w->installEventFilter(this);
    // The line edit inside the editable box is an object of its own, and a filter on the box does
    // not see events sent to it.
    m_searchBox->lineEdit()->installEventFilter(this);
    m_grid->installEventFilter(this);
    connect(m_searchButton, &QPushButton::clicked, this, &TFormPricesSearch2::startSearch);

    declareColumns();
    buildMenu();
    // Comes after declareColumns() and buildMenu(), because it sets the check marks of the menu's
    // actions and loads the layout into the declared columns.
    SetAllSettings(false);
    // Without the index only the substring search can find anything.
    if (!m_dm.UseSearchIndex) {
        // Done after the settings are applied, as a stored ST:0 would otherwise put the list back
        // to the index mode.
        m_modeList->setCurrentIndex(SubstringMode);
        m_modeList->hide();
    }
}

// A search may still be running when the window goes. Its end handler captures this, so it must be
// let go before the members are destroyed.
TFormPricesSearch2::~TFormPricesSearch2() {
    m_worker.detach();
}

void TFormPricesSearch2::declareColumns() {
    // The shared column setup works with PositionColumn numbers while this window uses its own
    // enum. A column added or moved in one of them stops the build here instead of shifting values
    // into wrong columns.
    static_assert(int(col_Link) == PositionColumn::Link && int(col_Msk) == PositionColumn::Msk &&
                  int(ColumnCount) == PositionColumn::Count);
    PositionColumnsSetup setup;
    setup.prefix = u"col_"_s;
    setup.pnName = u"Pn"_s;
    // Passed as a function, so it reads the column's visibility at the time of the call and
    // follows a column the user shows or hides later.
    setup.listPriceHidden = [this](const GridData &) {
        return !m_grid->columns()[col_Orprice].visible;
    };
    setup.extendedDate = [this] { return m_extendedDateOn; };
    declarePositionColumns(*m_grid, m_dm, setup);
    GridColumn &price = m_grid->column(col_Uniprice);
    // The starting order, dearest first. It is set before applyColumns(), and a layout loaded
    // afterwards through SetAllSettings() may replace it.
    price.sortIndex = 0;
    price.sortOrder = GridSortOrder::Descending;
    m_grid->applyColumns();
    m_grid->setRowStyleHook(positionRowStyle(kCityColumns, col_Status));
}

void TFormPricesSearch2::buildMenu() {
    m_menu = new QMenu(this);
    // Ctrl+C itself is the grid's own key; the menu shows it.
    m_copyRows = m_menu->addAction(u"Копировать строчку"_s);
    m_copyRows->setShortcut(QKeySequence::Copy);
    connect(m_copyRows, &QAction::triggered, m_grid, &DataGrid::copyRows);
    m_copyCell = m_menu->addAction(u"Копировать ячейку"_s);
    connect(m_copyCell, &QAction::triggered, m_grid, &DataGrid::copyCell);
    m_menu->addSeparator();
    QAction *find = m_menu->addAction(u"Поиск по таблице"_s);
    find->setShortcut(QKeySequence(u"Ctrl+F"_s));
    // The action is added to the grid as well as to the menu, and this context limits Ctrl+F to
    // times when the focus is in the grid or its children.
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_grid->addAction(find);
    connect(find, &QAction::triggered, m_grid, &DataGrid::showFindDialog);
    m_findInList = m_menu->addAction(u"Найти позицию в прайс листе"_s);
    connect(m_findInList, &QAction::triggered, this, &TFormPricesSearch2::findPositionInPriceList);
    m_menu->addSeparator();
    m_showBlocked = addOption(m_menu, u"Только позиции из последних прайс листов"_s);
    // Connected to triggered, which setChecked() does not emit: a click searches again, while
    // SetAllSettings() can restore the mark without starting a search.
    connect(m_showBlocked, &QAction::triggered, this, [this] { startSearch(); });
    m_fixedRows = addOption(m_menu, u"Фиксированная высота строчек"_s);
    // Connected to toggled, unlike the option above, so a mark restored by SetAllSettings() takes
    // effect in the same way as a click.
    connect(m_fixedRows, &QAction::toggled, m_grid, &DataGrid::setFixedRowHeight);
    m_extendedDate = addOption(m_menu, u"Расширенный формат даты"_s);
    connect(m_extendedDate, &QAction::toggled, this, [this](bool on) {
        if (on == m_extendedDateOn)
            return;
        // Only the texts change: the dates are the same values.
        m_extendedDateOn = on;
        m_grid->refreshTexts();
    });
    m_menu->addSeparator();
    QMenu *exportMenu = m_menu->addMenu(u"Экспортировать ..."_s);
    // The flag passed to ExportGrid is true for all positions and false for the selected ones.
    connect(exportMenu->addAction(u"Все позиции"_s), &QAction::triggered, this,
            [this] { ExportGrid(m_grid, true); });
    connect(exportMenu->addAction(u"Выделенные позиции"_s), &QAction::triggered, this,
            [this] { ExportGrid(m_grid, false); });
    m_menu->addSeparator();
    // Each position goes in with its unified price as the file holds it now.
    m_specMenus = new SpecMenus(m_dm, m_services, m_menu, [this](int *skipped) {
        std::vector<int> records = m_grid->selectedRecords();
        // With nothing selected the focused row stands in for the selection. With neither, the
        // list of ids stays empty.
        if (records.empty() && m_grid->focusedRecord() >= 0)
            records.push_back(m_grid->focusedRecord());
        std::vector<qint64> ids;
        ids.reserve(records.size());
        for (int record : records)
            ids.push_back(m_grid->data().integer(record, col_Id));
        // Just the ids come from the grid; the rows are read again through the connection, in the
        // order of the selection, and skipped is handed on for the reader to fill.
        return positionRows(m_dm.Connection, ids, PositionRowOrder::SelectionOrder, skipped);
    });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The states are worked out right before opening, since focus, clicked cell and row count
        // change without the menu being told.
        prepareMenu();
        m_menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
}

// Row commands need a focused row and copying a cell needs a clicked one, while the specification
// menus need no more than a grid with rows.
void TFormPricesSearch2::prepareMenu() {
    const bool hasRow = m_grid->focusedRecord() >= 0;
    m_copyRows->setText(m_grid->copyRowsCaption());
    m_copyRows->setEnabled(hasRow);
    m_copyCell->setEnabled(m_grid->hasClickedCell());
    m_findInList->setEnabled(hasRow);
    m_specMenus->setEnabled(m_grid->recordCount() > 0);
}

// Walks through the comma list once: the four keys of this window are applied at once and the
// remaining entries are collected, in their order, for the grid. With UseData the given string is
// taken as it is, without falling back to the stored setting.
void TFormPricesSearch2::SetAllSettings(bool UseData, const QString &DataString) {
    const QString text =
        UseData ? DataString
                : m_dm.GetStrParamByID(Param::PriceSearchWindowSettings, defaultSettings());
    QStringList layout;
    m_grid->beginUpdate();
    for (const QString &entry : parseCommaList(text)) {
        // The split is at the first colon: ST:1 gives key ST and value 1, and N:col_Pn gives key N
        // and goes to the layout. An entry without a colon is all key with an empty value. Both
        // views point into entry, so they must not outlive this pass of the loop.
        const qsizetype colon = entry.indexOf(u':');
        const QStringView key = colon < 0 ? QStringView(entry) : QStringView(entry).left(colon);
        const QStringView value = colon < 0 ? QStringView() : QStringView(entry).mid(colon + 1);
        if (key == u"ST") {
            bool ok = false;
            const int mode = value.trimmed().toInt(&ok);
            // A mode that is not a number or lies outside the list leaves the current one. With
            // the two modes of this window 0 and 1 are taken, while 2 or -1 is ignored.
            if (ok && mode >= 0 && mode < m_modeList->count())
                m_modeList->setCurrentIndex(mode);
        } else if (key == u"WW") {
            // The present state is passed as the fallback value for the reading.
            m_fixedRows->setChecked(KeyValueList::readBool(value, m_fixedRows->isChecked()));
        } else if (key == u"SB") {
            m_showBlocked->setChecked(KeyValueList::readBool(value, m_showBlocked->isChecked()));
        } else if (key == u"ED") {
            m_extendedDate->setChecked(KeyValueList::readBool(value, m_extendedDate->isChecked()));
        } else {
            layout << entry;
        }
    }
    m_grid->loadLayoutEntries(layout, QString());
    // Set explicitly because toggled is not emitted when the mark already had the wanted state,
    // and the grid would then not hear of it.
    m_grid->setFixedRowHeight(m_fixedRows->isChecked());
    m_grid->endUpdate();
}

QString TFormPricesSearch2::SaveAllSettings(bool SaveData) {
    const QString text = settingsString();
    if (SaveData)
        m_dm.SetStrParamByID(Param::PriceSearchWindowSettings, text);
    return text;
}

// Writes the four keys that SetAllSettings() picks out and then the grid's layout entries into the
// same list. A new option has to be added in both places; a key unknown to SetAllSettings() would
// be handed to the grid as layout.
QString TFormPricesSearch2::settingsString() const {
    QStringList entries{u"ST:"_s + QString::number(m_modeList->currentIndex()),
                        KeyValueList::boolItem(u"WW"_s, m_fixedRows->isChecked()),
                        KeyValueList::boolItem(u"SB"_s, m_showBlocked->isChecked()),
                        KeyValueList::boolItem(u"ED"_s, m_extendedDate->isChecked())};
    m_grid->saveLayoutEntries(entries, QString());
    return writeCommaList(entries);
}

void TFormPricesSearch2::RefreshData() {
    startSearch();
}

// Takes the text once at the top, so the search, the highlighted words and the remembered text
// agree even if the box changes later. It returns as soon as the worker is started; the result
// comes through loadResult().
void TFormPricesSearch2::startSearch() {
    const QString text = m_searchBox->currentText();
    m_progress->setShown(true);
    // The previous search is let go before the grid is emptied, so that its rows cannot arrive in
    // the grid prepared for this one.
    m_worker.detach();
    // The rows of the last search (there may be a hundred thousand of them) are freed on
    // another thread.
    m_grid->resetRecords(0);
    m_highlightWords = highlightWords(text);
    m_grid->setHighlightWords(m_highlightWords);

    // All inputs are set before start(), so the running worker need not read the window's
    // controls.
    auto *worker = new TSearchReadData;
    worker->target = TSearchReadData::Target::Positions;
    worker->DatabaseLocation = m_dm.GetDatabaseLocation();
    worker->SearchString = text;
    worker->SearchMode = m_modeList->currentIndex();
    worker->ShowBlocked = m_showBlocked->isChecked();
    worker->StartExecutionDate = toDateValue(QDateTime::currentDateTime());
    // The rows come as read, without a comma list between, and in batches while the search
    // goes on: their records are made meanwhile.
    worker->KeepRows = true;
    // Shared between the batch handler and the end handler below, so the collected rows live until
    // both are gone. The column types and the map are handed over here, before the worker starts.
    auto batches = std::make_shared<GridRowBatches>(m_grid->columns().types(), columnMap());
    worker->Batches.rows = kSearchBatchRows;
    // Captures the batches and not the window, so a search that has been let go can still deliver
    // rows after the window is closed.
    worker->Batches.take = [batches](SearchResult &&rows) { batches->add(std::move(rows)); };
    m_worker.start<TSearchReadData>(
        worker, [this, batches](TSearchReadData *ended) { loadResult(ended, batches); });

    rememberSearchText(m_searchBox, text);
}

// A busy database gets a sentence of its own, and other failures show the reason the worker
// recorded.
QString TFormPricesSearch2::failureText(const TSearchReadData &worker) const {
    if (worker.Failure.databaseBusy)
        return u"Поиск не выполнен: база данных занята обновлением"_s;
    return u"Поиск не выполнен: "_s + worker.Failure.reason;
}

void TFormPricesSearch2::loadResult(TSearchReadData *worker,
                                    const std::shared_ptr<GridRowBatches> &batches) {
    // A large result is read on another thread while painting and timers go on; a search
    // started meanwhile wins, and this one then ends unseen. Rows a failed search handed over
    // before it failed do not count.
    const QPointer<TFormPricesSearch2> self(this);
    // The check passed in lets the loading ask whether its result is still wanted. It tests self
    // before touching m_worker, because the window may be destroyed while events are handled
    // during the load.
    const int rows =
        worker->Failure.failed
            ? 0
            : loadGridRowsPrepared(*m_grid, batches, std::move(worker->Rows), [this, self, worker] {
                  return self && m_worker.isCurrent(worker);
              });
    // The order matters: self comes first, as the other tests read members. A negative count or a
    // newer search ends the function with the busy picture left on, since the newer search is
    // using it.
    if (!self || rows < 0 || !m_worker.isCurrent(worker))
        return;
    if (rows > 0) {
        m_status->hideNotice();
    } else {
        // A search that could not run says so; an empty result says nothing was found.
        m_status->showNotice(worker->Failure.failed ? failureText(*worker)
                                                    : u"  По запросу: \""_s + worker->SearchString +
                                                          u"\" ничего не надено"_s);
        // The text is selected so that typing replaces it with the next query.
        m_searchBox->lineEdit()->selectAll();
        // The focus moves just when the box can be used, so a search ending in a hidden tab does
        // not ask for it.
        if (m_searchBox->isVisible() && m_searchBox->isEnabled())
            m_searchBox->setFocus();
    }
    m_progress->setShown(false);
    // The busy picture is turned off before this call because the callback may start the next
    // search at once, as the performance test does, and that search turns it on again. The
    // callback must not delete the window: the signal below is still emitted from it.
    if (OnSearchFinished)
        OnSearchFinished(this);
    emit searchFinished();
}

bool TFormPricesSearch2::progressVisible() const {
    return m_progress->shown();
}

// Looks up the price list of the focused position at the time of the call. If no file is found,
// nothing is opened, the same as after a database error.
void TFormPricesSearch2::findPositionInPriceList() {
    const int record = m_grid->focusedRecord();
    if (record < 0)
        return;
    const qint64 id = m_grid->data().integer(record, col_Id);
    try {
        if (const std::optional<qint64> file = positionPriceFile(m_dm.Connection, id))
            m_services.OpenPriceForm(int(*file), int(id));
    } catch (const DbError &) {
        // The position went with an update: there is nothing to open.
    }
}

// Sees keys before the watched controls do; returning true keeps the key from them. What is not
// handled here goes on to the base class.
bool TFormPricesSearch2::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_grid) {
            if (key->key() == Qt::Key_F3 && key->modifiers() == Qt::NoModifier) {
                // F3 repeats the last find of the grid's dialog. Before the dialog has been used,
                // or with an empty text in it, the key is swallowed without effect.
                if (const FindDialog *dialog = m_grid->findDialog();
                    dialog && !dialog->options().text.isEmpty())
                    m_grid->find(dialog->options());
                return true;
            }
        } else if (key->key() == Qt::Key_Down && !(key->modifiers() & Qt::AltModifier) &&
                   !(watched == m_modeList && m_modeList->view()->isVisible())) {
            // Down leaves the search controls for the results. Alt+Down is let through because it
            // opens a combo box's list, and so is Down in the open mode list, where it moves
            // between the modes.
            m_grid->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormPricesSearch2::keyPressEvent(QKeyEvent *event) {
    // Enter anywhere in the window searches; the controls leave it to the window.
    if (isEnterKey(event) && !m_modeList->view()->isVisible()) {
        startSearch();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closing is not refused. A running search is let go, so its result no longer reaches the window
// and OnSearchFinished is not called for it.
bool TFormPricesSearch2::canClose() {
    m_progress->setShown(false);
    m_worker.detach();
    return true;
}

// Keeps the rows themselves along with the layout and the text, so reopening can show the old
// result without a new search.
void TFormPricesSearch2::saveState(IniSection &section) const {
    section.setValue(u"Grid_Layout"_s, settingsString());
    section.setValue(u"Grid_Data"_s, m_grid->saveData());
    section.setValue(u"Search_String"_s, m_searchBox->currentText());
}

bool TFormPricesSearch2::restoreState(const IniSection &section) {
    // The layout goes first, so the rows are loaded into columns that are already arranged. None
    // of the three steps starts a search: setting the marks does not emit triggered, and the text
    // is merely put in the box.
    SetAllSettings(true, section.value(u"Grid_Layout"_s));
    m_grid->loadData(section.value(u"Grid_Data"_s));
    m_searchBox->setEditText(section.value(u"Search_String"_s));
    return true;
}

// The name lacks the 2 of the class name, so code that looks windows up by type has to compare
// with this text.
QString TFormPricesSearch2::formType() const {
    return u"TFormPricesSearch"_s;
}

} // namespace vexlo
