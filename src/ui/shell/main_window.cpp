/*
 * Runs the main window: menus, a tab area for the work windows, a status bar, and a panel that
 * takes the place of the tabs during an update. Commands go either to m_windows, which opens,
 * finds and activates tabs, or to the data module, whose signals come back to switch update mode,
 * show progress and set status texts. The constructor builds the widgets before it reads the
 * bounds, and firstShowing asks its question once the window is up. Closing waits for a running
 * update, then saves state before it closes the tabs.
 */
#include "main_window.h"

#include "form_news.h"
#include "news_view.h"
#include "saved_windows.h"
#include "status_panel.h"
#include "support_address.h"
#include "swapping_tabs.h"
#include "tab_window.h"
#include "update_panel.h"
#include "wait_cursor.h"
#include "window_bounds.h"
#include "window_tabs.h"

#include "catalog/form_catalog2.h"
#include "catalog_search/dlg_search_item_form2.h"
#include "db/db_error.h"
#include "db/maintenance.h"
#include "db/parameters.h"
#include "db/tdm.h"

#include "settings/dialog_common.h"
#include "settings/dlg_auto_update.h"
#include "settings/dlg_internal_curse.h"
#include "settings/dlg_price_hint.h"
#include "settings/dlg_proxy.h"
#include "specs/dlg_config_choose.h"
#include "specs/spec_list.h"
#include "text/date_value.h"

#include "open_with_system.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// Size used when no bounds are stored, and in place of a stored width or height that is not
// positive.
constexpr int kDesignWidth = 814;
constexpr int kDesignHeight = 617;
// How often the visible hint checks whether the pointer has left it.
constexpr int kHintTimerMs = 500;
// Total for both sides, so the label sits half of it, 9 pixels, from each edge.
constexpr int kHintPadding = 18;

const QString kAppTitle = u"Morvane Vexlo"_s;

QAction *addCommand(QMenu *menu, const QString &text, const char *objectName) {
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1StringView(objectName));
    return action;
}

// A command whose window is not part of the program yet: visible, but it cannot be chosen.
QAction *addPendingCommand(QMenu *menu, const QString &text, const char *objectName) {
    QAction *action = addCommand(menu, text, objectName);
    action->setEnabled(false);
    return action;
}

// Kept in the menu under its object name, but neither seen nor chosen.
QAction *addHiddenCommand(QMenu *menu, const QString &text, const char *objectName) {
    QAction *action = addCommand(menu, text, objectName);
    action->setVisible(false);
    action->setEnabled(false);
    return action;
}

} // namespace

// The registry is built before any part of this object exists, so programWindowKinds may keep the
// pointer for later but must not call the window through it.
TVexloFormMain::TVexloFormMain(TDM &dm, QWidget *parent)
    : TVexloFormMain(dm, programWindowKinds(dm, this), parent) {}

// The data module is kept by reference and used up to the destructor, so it must outlive the
// window.
TVexloFormMain::TVexloFormMain(TDM &dm, WindowRegistry kinds, QWidget *parent)
    : QMainWindow(parent), m_dm(dm), m_supportAddress(QString::fromUtf16(kDefaultSupportAddress)),
      m_openMail(platform::openMailWithSystem) {
    setObjectName(u"TVexloFormMain"_s);
    setWindowTitle(u"Morvane Vexlo 1.7.7.5: База прайс листов поставщиков компьютерных "
                   u"комплектующих"_s);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new SwappingTabWidget(central);
    // Must exist before createMenus, which asks it which window kinds can be opened.
    m_windows = std::make_unique<WindowTabs>(*m_tabs, std::move(kinds));
    m_tabs->setObjectName(u"tabs"_s);
    m_tabs->setTabsClosable(true);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->tabBar()->setMouseTracking(true);
    m_tabListButton = new QToolButton(m_tabs);
    m_tabListButton->setObjectName(u"tabListButton"_s);
    m_tabListButton->setArrowType(Qt::DownArrow);
    m_tabListButton->setAutoRaise(true);
    m_tabListButton->setPopupMode(QToolButton::InstantPopup);
    auto *tabListMenu = new QMenu(m_tabListButton);
    m_tabListButton->setMenu(tabListMenu);
    // The list is filled each time it drops down, so tabs opened, closed or renamed since then
    // need no bookkeeping here.
    connect(tabListMenu, &QMenu::aboutToShow, this, &TVexloFormMain::fillTabListMenu);
    m_tabs->setCornerWidget(m_tabListButton, Qt::TopRightCorner);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int index) { closeTab(index); });
    connect(m_tabs, &QTabWidget::currentChanged, this, &TVexloFormMain::tabChanged);
    layout->addWidget(m_tabs);

    m_updatePanel = new TUpdatePanel(dm, central);
    m_updatePanel->setObjectName(u"updatePanel"_s);
    // Shares the central layout with the tabs; EnableUpdateMode and DisableUpdateMode show one and
    // hide the other.
    m_updatePanel->hide();
    layout->addWidget(m_updatePanel);
    setCentralWidget(central);

    auto *closeTabAction = new QAction(this);
    closeTabAction->setObjectName(u"actCloseTab"_s);
    closeTabAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    closeTabAction->setShortcutContext(Qt::WindowShortcut);
    connect(closeTabAction, &QAction::triggered, this, [this] {
        // The shortcut belongs to the whole window and would still fire in update mode, when the
        // tabs are hidden; their disabled state is what stops it.
        if (m_tabs->isEnabled() && m_tabs->currentIndex() >= 0)
            closeTab(m_tabs->currentIndex());
    });
    // The action sits in no menu, so the shortcut works only because the action is added to the
    // window itself.
    addAction(closeTabAction);

    // These three come before the steps below, which use the menu items and the panels. The hint
    // panel also has to exist before the first resize event, because resizeEvent hides it without
    // a check.
    createMenus();
    createStatusBar();
    createHintPanel();

    // Creation steps: the diagnostic menu is hidden, the bounds are read, the status bar's
    // first panel takes what the others leave, the search index item shows the setting.
    m_menuDiagnostics->menuAction()->setVisible(false);
    readBounds();
    fitStatusPanels();
    // The item was created checked, so a setting of true changes nothing here. A setting of false
    // emits toggled, and cmdUseSearchIndex passes the same false back to the data module.
    m_actUseSearchIndex->setChecked(m_dm.UseSearchIndex);

    // The panel is switched in first, then its news page is loaded afresh for each run.
    connect(&m_dm, &TDM::updateModeEntered, this, [this] {
        EnableUpdateMode();
        m_updatePanel->news()->loadNews();
    });
    connect(&m_dm, &TDM::updateStatus, this, &TVexloFormMain::UpdateStatus);
    // Leaving update mode through this signal always refreshes the open windows, since their rows
    // may have changed.
    connect(&m_dm, &TDM::updateModeLeft, this, [this] { DisableUpdateMode(true); });
    connect(&m_dm, &TDM::statusPanelChanged, this, &TVexloFormMain::setStatusPanelText);
    // A close that waited for the update run to stop goes on once the run has ended (posted,
    // so the data module finishes its own handling of the end first).
    connect(&m_dm, &TDM::updateRunEnded, this, [this] {
        // Set only by closeEvent; a run that ends with no close waiting leaves the window open.
        if (!m_closeAfterRun)
            return;
        // Cleared before the new close arrives, so that closeEvent treats it as a fresh attempt.
        m_closeAfterRun = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    // After the first download the catalogue window opens when no tab is open (nothing
    // opens while the catalogue window is not built).
    connect(&m_dm, &TDM::openCatalogRequested, this, [this] {
        // Tabs that are already open are left in front.
        if (m_tabs->count() == 0)
            NewCatalogForm();
    });
}

TVexloFormMain::~TVexloFormMain() {
    // Runs while the window still has its geometry and the data module is still there. A close
    // that was refused or deferred therefore stores nothing.
    storeBounds();
}

// ---------------------------------------------------------------------------------------------
// Menus

void TVexloFormMain::createMenus() {
    QMenuBar *bar = menuBar();

    // Commands that open windows take their state from the window registry; the others
    // that wait for a window of their own are shown disabled.
    QMenu *data = bar->addMenu(u"Данные"_s);
    addWindowCommand(data, u"Каталог"_s, "actCatalog", FormType::Catalog,
                     [this] { NewCatalogForm(); });
    addHiddenCommand(data, u"Каталог2"_s, "actCatalog2");
    addWindowCommand(data, u"Прайс листы"_s, "actPrices", FormType::Prices,
                     [this] { NewPricesForm(); });
    data->addSeparator();
    addWindowCommand(data, u"Поиск в прайс листах"_s, "actPriceSearch", FormType::PricesSearch,
                     [this] { NewSearchForm(); });
    addHiddenCommand(data, u"Поиск в прайс листах 2"_s, "actPriceSearch2");
    // Starts the search of the active catalogue window, or of a new one.
    addWindowCommand(data, u"Поиск в каталоге"_s, "actCatalogSearch", FormType::Catalog,
                     [this] { cmdCatalogSearch(); });

    QMenu *specs = bar->addMenu(u"Спецификации"_s);
    QAction *newSpec = addCommand(specs, u"Новая спецификация"_s, "actNewSpec");
    connect(newSpec, &QAction::triggered, this, &TVexloFormMain::cmdNewSpecification);
    connect(addCommand(specs, u"Выбор спецификации"_s, "actChooseSpec"), &QAction::triggered, this,
            &TVexloFormMain::cmdChooseSpecification);

    QMenu *update = bar->addMenu(u"Обновление"_s);
    connect(addCommand(update, u"Обновить"_s, "actUpdate"), &QAction::triggered, this,
            &TVexloFormMain::cmdUpdate);
    QAction *autoUpdate = addCommand(update, u"Автоматическое обновление"_s, "actAutoUpdate");
    connect(autoUpdate, &QAction::triggered, this, &TVexloFormMain::cmdAutoUpdate);
    addHiddenCommand(update, u"Обновить 2"_s, "actUpdate2");
    addHiddenCommand(update, u"Список загружаемых прайс листов"_s, "actLoadedPriceLists");

    QMenu *settings = bar->addMenu(u"Настройки"_s);
    QAction *proxy = addCommand(settings, u"Использование прокси"_s, "actProxy");
    connect(proxy, &QAction::triggered, this, &TVexloFormMain::cmdProxy);
    settings->addSeparator();
    addWindowCommand(settings, u"Правила рассчета цены"_s, "actPriceRules", FormType::PriceRules,
                     [this] { cmdPriceRules(); });
    QAction *curse = addCommand(settings, u"Внутренний курс"_s, "actInternalCurse");
    connect(curse, &QAction::triggered, this, &TVexloFormMain::cmdInternalCurse);
    QAction *hint = addCommand(settings, u"Ценовая подсказка"_s, "actPriceHint");
    connect(hint, &QAction::triggered, this, &TVexloFormMain::cmdPriceHint);
    m_actOpenSavedWindows = addCommand(
        settings, u"Сохранять открытые окна при закрытии приложения"_s, "actOpenSavedWindows");
    m_actOpenSavedWindows->setCheckable(true);
    // Connected to triggered, which only a user's choice emits. The setChecked calls in
    // firstShowing and in the handler itself therefore do not flip the setting again.
    connect(m_actOpenSavedWindows, &QAction::triggered, this,
            &TVexloFormMain::cmdToggleOpenSavedWindows);
    m_actUseSearchIndex =
        addCommand(settings, u"Использовать поисковый индекс"_s, "actUseSearchIndex");
    m_actUseSearchIndex->setCheckable(true);
    m_actUseSearchIndex->setChecked(true);
    // Connected to toggled, which setChecked emits as well, so code that only corrects the check
    // mark has to block signals. The initial check above comes before the connection and calls
    // nothing.
    connect(m_actUseSearchIndex, &QAction::toggled, this, &TVexloFormMain::cmdUseSearchIndex);

    QMenu *service = bar->addMenu(u"Сервис"_s);
    connect(addCommand(service, u"Оптимизация БД"_s, "actOptimize"), &QAction::triggered, this,
            &TVexloFormMain::cmdOptimize);
    connect(addCommand(service, u"Пересчитать позиции"_s, "actRecalc"), &QAction::triggered, this,
            &TVexloFormMain::cmdRecalc);
    addPendingCommand(service, u"Импорт настроек"_s, "actImportSettings");

    QMenu *exportMenu = bar->addMenu(u"Экспорт"_s);
    addWindowCommand(exportMenu, u"Прайс"_s, "actExportPrice", FormType::ExportPrice,
                     [this] { cmdExportPrice(); });

    QMenu *support = bar->addMenu(u"Поддержка"_s);
    addWindowCommand(support, u"Новости проекта"_s, "actNews", FormType::News,
                     [this] { ShowNews(); });
    connect(addCommand(support, u"Задать вопрос"_s, "actAskQuestion"), &QAction::triggered, this,
            &TVexloFormMain::cmdAskQuestion);

    m_menuDiagnostics = bar->addMenu(u"Диагностика"_s);
    addWindowCommand(m_menuDiagnostics, u"Производительность поиска по прайсам"_s,
                     "actSearchPerformance", FormType::SearchPerformance,
                     [this] { m_windows->open(FormType::SearchPerformance); });
    addHiddenCommand(m_menuDiagnostics, u"Производительность поиска по каталогу"_s,
                     "actCatalogSearchPerformance");

    // Object names by which the menus can be found whatever their captions say.
    const std::array<std::pair<QMenu *, const char *>, 8> names = {{
        {data, "menuData"},
        {specs, "menuSpecs"},
        {update, "menuUpdate"},
        {settings, "menuSettings"},
        {service, "menuService"},
        {exportMenu, "menuExport"},
        {support, "menuSupport"},
        {m_menuDiagnostics, "menuDiagnostics"},
    }};
    for (const auto &[menu, name] : names)
        menu->setObjectName(QLatin1StringView(name));
    // The menus switched off during an update. Diagnostics is not among them and keeps its state;
    // a new menu whose commands touch the database belongs in this list.
    m_dataMenus = {data, specs, update, exportMenu, settings, support, service};
}

QAction *TVexloFormMain::addWindowCommand(QMenu *menu, const QString &text, const char *objectName,
                                          const char16_t *formType, std::function<void()> handler) {
    QAction *action = addCommand(menu, text, objectName);
    // Decided once, from the kinds registered at this moment; a kind registered later would not
    // enable its command.
    action->setEnabled(m_windows->canOpen(QStringView(formType)));
    connect(action, &QAction::triggered, this, std::move(handler));
    return action;
}

// ---------------------------------------------------------------------------------------------
// Status bar and the hint for waiting updates

void TVexloFormMain::createStatusBar() {
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(false);
    bar->setMouseTracking(true);
    // The bar and its panels are both watched, because a mouse move goes to the panel under the
    // pointer and not to the bar. Tracking is needed for moves without a pressed button.
    bar->installEventFilter(this);
    for (int i = 0; i < StatusPanelCount; ++i) {
        auto *panel = new StatusPanel(bar);
        panel->setObjectName(u"statusPanel"_s + QString::number(i));
        panel->setMouseTracking(true);
        panel->installEventFilter(this);
        // Panels 1 to 3 are as wide as their texts (in the font they are drawn with);
        // panel 0 takes whatever they leave, down to nothing. In a window too narrow for
        // them all they narrow and shorten their texts rather than overlap.
        if (i == 0)
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Stretch 1 gives panel 0 the free width; stretch 0 leaves the others at the width of
        // their texts.
        bar->addWidget(panel, i == 0 ? 1 : 0);
        m_panels[size_t(i)] = panel;
    }
}

void TVexloFormMain::fitStatusPanels() {
    // Placed at once, not at the next layout pass: the hint for waiting updates reads where
    // panel 3 starts.
    if (QLayout *layout = statusBar()->layout())
        layout->activate();
}

QString TVexloFormMain::statusPanelText(int panel) const {
    // An unknown panel number reads as an empty text, and setStatusPanelText ignores it in the
    // same way.
    if (panel < 0 || panel >= StatusPanelCount)
        return {};
    return m_panels[size_t(panel)]->text();
}

void TVexloFormMain::setStatusPanelText(int panel, const QString &text) {
    if (panel < 0 || panel >= StatusPanelCount)
        return;
    m_panels[size_t(panel)]->setText(text);
    // A text shortened to fit is readable in the tooltip.
    m_panels[size_t(panel)]->setToolTip(text);
    // A longer text in one panel moves its neighbours, so the places are worked out again at once.
    fitStatusPanels();
}

void TVexloFormMain::createHintPanel() {
    m_hintPanel = new QFrame(this);
    m_hintPanel->setObjectName(u"hintPanel"_s);
    m_hintPanel->setFrameShape(QFrame::Box);
    // A child widget does not paint its background by default, and the window behind would show
    // through the hint.
    m_hintPanel->setAutoFillBackground(true);
    QPalette pal = m_hintPanel->palette();
    // The hint takes the selection colours of the current style, background and text together, so
    // the pair stays readable in light and dark themes.
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
    m_hintPanel->setPalette(pal);
    m_hintLabel = new QLabel(m_hintPanel);
    m_hintLabel->setObjectName(u"hintLabel"_s);
    m_hintLabel->setPalette(pal);
    // Keeps characters such as < in the hint from being read as markup.
    m_hintLabel->setTextFormat(Qt::PlainText);
    m_hintPanel->hide();
    m_hintTimer.setInterval(kHintTimerMs);
    connect(&m_hintTimer, &QTimer::timeout, this, &TVexloFormMain::hintTimerTick);
}

// Shows the hint above the right end of the status bar when updates are waiting and the pointer is
// over the last panel. The position is in the bar's own coordinates, which eventFilter provides.
void TVexloFormMain::statusBarMouseMove(const QPoint &pos) {
    QStatusBar *bar = statusBar();
    if (!m_dm.FUpdatesAvalaible || !bar->rect().contains(pos))
        return;
    // Right of the first three panels: over the panel that says updates are waiting.
    if (pos.x() < m_panels[3]->geometry().left())
        return;
    QString text = m_dm.UpdateHint;
    // Trailing line breaks would add empty lines at the bottom: "a\nb\n\n" is shown as "a\nb",
    // with the inner break kept.
    while (text.endsWith(u'\n'))
        text.chop(1);
    m_hintLabel->setText(text);
    // The label is sized to its text first, because the panel's size is taken from it. A label of
    // 200 by 32 gives a panel of 218 by 50.
    m_hintLabel->adjustSize();
    m_hintLabel->move(kHintPadding / 2, kHintPadding / 2);
    m_hintPanel->resize(m_hintLabel->width() + kHintPadding, m_hintLabel->height() + kHintPadding);
    const QRect barRect = bar->geometry();
    // QRect::right() is the last pixel inside, hence the 1. With a bar from 0 to 813 and a panel
    // 218 wide, the panel starts at 596 and ends flush with the bar, its lower edge on the bar's
    // top.
    m_hintPanel->move(barRect.right() + 1 - m_hintPanel->width(),
                      barRect.top() - m_hintPanel->height());
    m_hintPanel->raise();
    m_hintPanel->show();
    // Starting a running timer restarts it, so each move over the panel puts off the next check by
    // a full interval.
    m_hintTimer.start();
}

QPoint TVexloFormMain::pointerPosition() const {
    // In global coordinates, which hintTimerTick maps into each widget it tests.
    return QCursor::pos();
}

// Takes the hint down once the pointer is over neither the hint nor the updates panel. Polling
// also notices a pointer that left the window, for which no mouse move arrives here.
void TVexloFormMain::hintTimerTick() {
    const QPoint global = pointerPosition();
    if (m_hintPanel->isVisible()) {
        const bool overPanel = m_hintPanel->rect().contains(m_hintPanel->mapFromGlobal(global));
        const bool overUpdates = m_panels[3]->rect().contains(m_panels[3]->mapFromGlobal(global));
        if (overPanel || overUpdates)
            return;
    }
    // Reached also when a resize has already hidden the hint; the timer then stops at its next
    // tick.
    m_hintPanel->hide();
    m_hintTimer.stop();
}

// Turns mouse moves over the bar or one of its direct children into positions on the bar. Events
// are only observed and go on to the base class, so the panels still get them.
bool TVexloFormMain::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseMove) {
        auto *widget = qobject_cast<QWidget *>(watched);
        QStatusBar *bar = statusBar();
        if (widget && (widget == bar || widget->parentWidget() == bar)) {
            const auto *move = static_cast<QMouseEvent *>(event);
            statusBarMouseMove(widget->mapTo(bar, move->position().toPoint()));
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Bounds

void TVexloFormMain::readBounds() {
    // Without a primary screen a 1024 by 768 rectangle stands in, so the calculations below have
    // something to work with.
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect available = screen ? screen->availableGeometry() : screenRect;
    // The design position: the design size centred on the screen's free area.
    const int designLeft = available.x() + std::max(0, (available.width() - kDesignWidth) / 2);
    // A free area of 1920 by 1040 at the origin gives left 553 and top 211. On a screen smaller
    // than the design size the offset is held at 0, so the title bar stays reachable.
    const int designTop = available.y() + std::max(0, (available.height() - kDesignHeight) / 2);
    int height = kDesignHeight, top = designTop, width = kDesignWidth, left = designLeft;
    bool maximized = false;
    // The variables already hold the design bounds, so a read that throws leaves them in place for
    // everything not yet read.
    try {
        height = m_dm.GetIntParamByID(Param::MainWindowHeight, kDesignHeight);
        top = m_dm.GetIntParamByID(Param::MainWindowTop, designTop);
        width = m_dm.GetIntParamByID(Param::MainWindowWidth, kDesignWidth);
        left = m_dm.GetIntParamByID(Param::MainWindowLeft, designLeft);
        maximized = m_dm.GetBoolParamByID(Param::MainWindowMaximized);
    } catch (...) {
        // No readable database: the design bounds.
    }
    // One bad dimension replaces both, so a stored size is used whole or not at all.
    if (width <= 0 || height <= 0) {
        width = kDesignWidth;
        height = kDesignHeight;
    }
    // The screen the bounds were on, or the primary one when that monitor is gone.
    QList<QRect> screens{screenRect};
    // The primary screen is already first in the list and is skipped here, so the list has no
    // duplicates and is never empty.
    for (QScreen *other : QGuiApplication::screens()) {
        if (other != screen)
            screens.append(other->geometry());
    }
    const QRect saved(left, top, width, height);
    // Set before the window is maximised, so that restoring it later returns to these bounds.
    setGeometry(fitWindowBounds(saved, screens[screenForBounds(saved, screens)]));
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TVexloFormMain::storeBounds() {
    // With the connection closed there is nowhere to store the bounds, and those from the last
    // time stay.
    if (!m_dm.Connection.isOpen())
        return;
    // The rectangle without the window frame, the same one that setGeometry takes in readBounds.
    // Mixing it with a frame position would shift the window by the frame's thickness at each
    // start.
    const QRect r = geometry();
    try {
        m_dm.SetBoolParamByID(Param::MainWindowMaximized, isMaximized());
        m_dm.SetIntParamByID(Param::MainWindowHeight, r.height());
        m_dm.SetIntParamByID(Param::MainWindowTop, r.top());
        m_dm.SetIntParamByID(Param::MainWindowWidth, r.width());
        m_dm.SetIntParamByID(Param::MainWindowLeft, r.left());
    } catch (...) {
        // A database that cannot be written keeps the previous bounds.
    }
}

void TVexloFormMain::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // The hint is placed against the old position of the status bar; the next mouse move places it
    // anew.
    m_hintPanel->hide();
}

// ---------------------------------------------------------------------------------------------
// First showing and closing

void TVexloFormMain::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // The widths found during construction were for a window not yet shown, so the panels are laid
    // out again.
    fitStatusPanels();
    // A window that is hidden and shown again gets this event again, and the start-up steps must
    // run only once.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Posted, so the window is on screen before any question is asked.
        QMetaObject::invokeMethod(this, &TVexloFormMain::firstShowing, Qt::QueuedConnection);
    }
}

// Start-up work that needs a visible window: it offers the first download or restores the saved
// windows, then fills the account panel and starts the checks. The last steps run whichever way
// the question went, and firstShowingDone tells listeners that all of them have been called.
void TVexloFormMain::firstShowing() {
    m_actOpenSavedWindows->setChecked(m_dm.FOpenSavedWindows);
    // The price hint settings were loaded by the data module when it was created.

    int accountId = 0;
    QString accountName;
    // If the account cannot be read, the id stays 0 and the program goes on as if no data had been
    // loaded yet.
    try {
        accountId = m_dm.GetIntParamByID(Param::AccountId);
        accountName = m_dm.GetStrParamByID(Param::AccountName);
    } catch (...) {
    }
    if (accountId <= 0) {
        // Set before the question, so it holds before a run can start and stays set after Cancel.
        m_dm.FOpenAfterUpdate = true;
        QMessageBox box(QMessageBox::NoIcon, kAppTitle,
                        u"Загрузить данные?\n\nПри первом обновлении загружается база целиком, "
                        u"в дальнейшем только изменения"_s,
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setObjectName(u"firstDownloadQuestion"_s);
        if (box.exec() == QMessageBox::Ok)
            m_dm.UpdateDB2(true, true, true, true);
    } else if (m_dm.FOpenSavedWindows && m_savedWindows) {
        try {
            // Restoring happens only with an account present; on a first start there is nothing to
            // restore and the download question is asked instead.
            m_savedWindows->OpenSavedWindows(*this);
        } catch (...) {
            // Windows that cannot be restored are left closed.
        }
    }

    setStatusPanelText(1, accountName);
    m_dm.ForgetTodayCurses();
    m_dm.CheckDatabase();
    m_dm.TimerCheckUpdatesTimer();
    emit firstShowingDone();
}

// Returns true only for an explicit Yes. exec() runs an event loop of its own, so the update goes
// on and may end while the question is open; closeEvent checks for that afterwards.
bool TVexloFormMain::askStopRunToClose() {
    QMessageBox box(QMessageBox::Question, kAppTitle,
                    u"Идет обновление базы данных. Остановить обновление и закрыть программу?"_s,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(u"stopRunQuestion"_s);
    box.setInformativeText(u"Обновление остановится после текущего шага: полученные данные "
                           u"либо будут установлены целиком, либо не будут установлены вовсе. "
                           u"Программа закроется, как только обновление остановится."_s);
    // Only the captions change; exec() still returns the standard button values.
    box.button(QMessageBox::Yes)->setText(u"Да"_s);
    box.button(QMessageBox::No)->setText(u"Нет"_s);
    // Enter alone must not stop a run, so No is the default.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Either defers the close, refuses it or carries it out. With a run active the event is ignored
// and a later close is posted; otherwise state is saved while the tabs still exist, and the tabs
// are closed one by one, each able to refuse.
void TVexloFormMain::closeEvent(QCloseEvent *event) {
    // An update run writes on our connection: the window stays until it has stopped.
    if (m_dm.updateRunActive()) {
        event->ignore();
        // A second attempt while the first is still waiting returns without asking again.
        if (m_closeAfterRun || !askStopRunToClose())
            return;
        // In this case updateRunEnded arrived while m_closeAfterRun was still false and its
        // handler did nothing, so the close has to be posted here or it would never come.
        if (!m_dm.updateRunActive()) {
            // The run ended while the question was up: nothing to wait for.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return;
        }
        // Set before the stop is requested, because the end of the run may be reported during that
        // call and its handler looks at this flag.
        m_closeAfterRun = true;
        // Passes the bar's present value back, so only the text changes and the progress does not
        // jump.
        m_updatePanel->UpdateStatus(m_updatePanel->progressBar()->value(),
                                    u"Остановка обновления ..."_s, false);
        m_dm.stopUpdateRun();
        emit closeDeferredForRun();
        return;
    }

    // Has to come before the tabs are closed, as the list is taken from the tabs that are open. A
    // failure to save it does not keep the program from closing.
    if (m_dm.Connection.isOpen() && m_dm.FOpenSavedWindows && m_savedWindows) {
        try {
            m_savedWindows->SaveOpenWindows(*this);
        } catch (...) {
        }
    }

    // The most recently opened window of each kind saves its settings.
    m_reactToTabChanges = false;
    std::map<QString, TabWindow *> latest;
    for (int i = 0; i < m_tabs->count(); ++i) {
        TabWindow *window = tabWindowOf(m_tabs->widget(i));
        if (!window)
            continue;
        // A kind seen for the first time gets a null entry here. With two catalogue tabs last
        // opened at 10:00 and 11:00 the second takes the entry; with equal times the one further
        // left keeps it.
        TabWindow *&slot = latest[window->formType()];
        if (!slot || window->LastOpenDate > slot->LastOpenDate)
            slot = window;
    }
    if (m_dm.Connection.isOpen()) {
        for (const auto &entry : latest) {
            // Caught for each window separately, so one that fails does not cost the others their
            // settings.
            try {
                entry.second->saveWindowSettings();
            } catch (...) {
            }
        }
    }

    // The search dialog stores its settings when it closes.
    if (m_searchItemDialog && m_searchItemDialog->isVisible())
        m_searchItemDialog->close();

    // From the last tab to the first, so closing one does not shift the indexes still to be
    // visited.
    for (int i = m_tabs->count() - 1; i >= 0; --i) {
        // A refusal ends the whole close. Tabs to the right of this one are already closed and
        // stay so; the window lives on with the rest.
        if (!closeTab(i)) {
            m_reactToTabChanges = true;
            event->ignore();
            return;
        }
    }
    m_hintTimer.stop();
    event->accept();
}

// Brings the window to the front from any state. Only the minimised flag is removed, so a window
// that was maximised comes back maximised.
void TVexloFormMain::wakeUp() {
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------------------------
// Tabs

QTabWidget *TVexloFormMain::tabs() const {
    return m_tabs;
}

int TVexloFormMain::addTabWindow(QWidget *window, const QString &caption) {
    // Shows the wait cursor until docking is finished; it ends with this scope.
    WaitCursor wait;
    return m_windows->dock(window, caption);
}

void TVexloFormMain::setDiagnosticsVisible(bool visible) {
    m_menuDiagnostics->menuAction()->setVisible(visible);
}

// False means the tab is still open, and closeEvent and CloseConfigForm rely on that.
bool TVexloFormMain::closeTab(int index) {
    return m_windows->closeTab(index);
}

QWidget *TVexloFormMain::NewCatalogForm() {
    return m_windows->open(FormType::Catalog);
}

QWidget *TVexloFormMain::NewPricesForm() {
    return m_windows->open(FormType::Prices);
}

QWidget *TVexloFormMain::NewSearchForm() {
    return m_windows->open(FormType::PricesSearch);
}

QWidget *TVexloFormMain::NewExportPriceForm() {
    return m_windows->open(FormType::ExportPrice);
}

// Null does not have to mean failure: it is also the answer when the specification was already
// open and its tab has been activated.
QWidget *TVexloFormMain::ShowConfig(int ID) {
    if (FindConfigForm(ID))
        return nullptr;
    return m_windows->open(FormType::Config, WindowArgs::forKey(ID));
}

// Reuses the tab keyed by this price list or opens one, then moves to the item. The item is
// located in both cases, so a repeated call with another item moves within the same tab.
QWidget *TVexloFormMain::OpenPriceForm(int FPListID, int PitemId) {
    QWidget *viewer = m_windows->find(FormType::Prices, FPListID);
    if (viewer)
        m_windows->activate(viewer);
    else
        viewer = m_windows->open(FormType::Prices, WindowArgs::forKey(FPListID));
    if (TabWindow *window = tabWindowOf(viewer))
        window->locate(PitemId);
    return viewer;
}

TFormNews *TVexloFormMain::ShowNews() {
    // The cast gives null when no window was opened or when the registry supplied another type.
    return qobject_cast<TFormNews *>(m_windows->open(FormType::News));
}

// Opens a new catalogue window even if one is already there, and selects the item in it. A window
// of another type is returned without a selection.
QWidget *TVexloFormMain::openCatalogAt(qint64 itemId) {
    QWidget *window = NewCatalogForm();
    if (auto *catalog = qobject_cast<TFormCatalog2 *>(window))
        catalog->SelectItem(itemId);
    return window;
}

bool TVexloFormMain::FindConfigForm(int ID) {
    QWidget *found = m_windows->find(FormType::Config, ID);
    if (!found)
        return false;
    // Refreshed before it comes to the front, so old rows are not what the user sees first.
    tabWindowOf(found)->RefreshForm();
    return m_windows->activate(found);
}

bool TVexloFormMain::FindExportPriceForm() {
    // The result of find goes on unchecked, so activate has to accept null and answer false for
    // it; the command handlers open a new window on false.
    return m_windows->activate(m_windows->find(FormType::ExportPrice));
}

bool TVexloFormMain::FindPriceRulesForm() {
    return m_windows->activate(m_windows->find(FormType::PriceRules));
}

void TVexloFormMain::RefreshAllForms() {
    m_windows->refreshAll();
}

// Updates only the rows of an open specification and leaves the current tab as it is, unlike
// FindConfigForm; with none open it does nothing.
void TVexloFormMain::RefreshConfigForm(int ID) {
    if (QWidget *found = m_windows->find(FormType::Config, ID))
        tabWindowOf(found)->refreshRows();
}

bool TVexloFormMain::isConfigFormOpen(int ID) {
    return m_windows->find(FormType::Config, ID) != nullptr;
}

// True means that no tab for this specification remains, which includes the case where none was
// open. False means the tab refused to close.
bool TVexloFormMain::CloseConfigForm(int ID) {
    QWidget *found = m_windows->find(FormType::Config, ID);
    if (!found)
        return true;
    return closeTab(m_tabs->indexOf(found));
}

// Keeps LastOpenDate current for the windows that want it; closeEvent compares these times to pick
// the window of each kind that saves its settings.
void TVexloFormMain::tabChanged(int index) {
    if (!m_reactToTabChanges)
        return;
    if (TabWindow *window = tabWindowOf(m_tabs->widget(index));
        window && window->stampsActivation())
        window->LastOpenDate = QDateTime::currentDateTime();
}

void TVexloFormMain::fillTabListMenu() {
    QMenu *menu = m_tabListButton->menu();
    // Also deletes the old actions, which the menu owns, together with the handlers connected to
    // them.
    menu->clear();
    for (int i = 0; i < m_tabs->count(); ++i) {
        QAction *action = menu->addAction(m_tabs->tabText(i));
        action->setCheckable(true);
        action->setChecked(i == m_tabs->currentIndex());
        QWidget *page = m_tabs->widget(i);
        // The handler remembers the page and not its index, since tabs can move or close before
        // the choice is handled. A page that is gone is not found and nothing happens.
        connect(action, &QAction::triggered, this, [this, page] {
            const int at = m_tabs->indexOf(page);
            if (at >= 0)
                m_tabs->setCurrentIndex(at);
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Update mode

void TVexloFormMain::EnableUpdateMode() {
    m_inUpdateMode = true;
    // Removes the texts of the previous run before the panel is shown.
    m_updatePanel->clearStatus();
    for (QMenu *menu : m_dataMenus)
        menu->menuAction()->setEnabled(false);
    // Disabled as well as hidden: the Ctrl+F4 action checks this state, and hiding alone would
    // leave the tab closable.
    m_tabs->setEnabled(false);
    m_tabs->hide();
    m_updatePanel->show();
}

void TVexloFormMain::DisableUpdateMode(bool RefreshData) {
    m_inUpdateMode = false;
    for (QMenu *menu : m_dataMenus)
        menu->menuAction()->setEnabled(true);
    // The tabs are usable and visible again before the windows are refreshed.
    m_tabs->setEnabled(true);
    m_tabs->show();
    m_updatePanel->hide();
    if (RefreshData)
        RefreshAllForms();
}

void TVexloFormMain::UpdateStatus(int CompletePercent, const QString &Comment,
                                  bool ReplaceComment) {
    m_updatePanel->UpdateStatus(CompletePercent, Comment, ReplaceComment);
}

// ---------------------------------------------------------------------------------------------
// Commands

std::optional<QString> TVexloFormMain::NewSpecificationName() {
    bool ok = false;
    const QString name = QInputDialog::getText(this, u"Новая конфигурации"_s, u"Наименование"_s,
                                               QLineEdit::Normal, QString(), &ok);
    // An empty name counts as a cancel. The text is not trimmed, so a name made of blanks is
    // accepted.
    if (!ok || name.isEmpty())
        return std::nullopt;
    return name;
}

// Inserts the specification first and then opens it by the id the database gave it, so a cancelled
// name leaves no record behind.
void TVexloFormMain::cmdNewSpecification() {
    const std::optional<QString> name = NewSpecificationName();
    if (!name)
        return;
    qint64 id = 0;
    try {
        id = InsertCfgList(m_dm.Connection, *name, toDateValue(QDateTime::currentDateTime()));
    } catch (const DbError &e) {
        QMessageBox::critical(this, kAppTitle,
                              u"Не удалось создать спецификацию: "_s + e.message());
        // Nothing was inserted, so there is no id to open a window for.
        return;
    }
    ShowConfig(int(id));
}

void TVexloFormMain::cmdChooseSpecification() {
    // Created on first use and owned by this window; later calls reuse the same dialog, and
    // execFresh is called each time.
    if (!m_dlgConfigChoose)
        m_dlgConfigChoose = new TDlgConfigChoose(m_dm.Connection, *this, this);
    m_dlgConfigChoose->execFresh();
}

void TVexloFormMain::cmdCatalogSearch() {
    // Only the current tab counts; a catalogue open in another tab is passed over and a new one is
    // opened.
    auto *catalog = qobject_cast<TFormCatalog2 *>(m_tabs->currentWidget());
    if (!catalog)
        catalog = qobject_cast<TFormCatalog2 *>(NewCatalogForm());
    if (catalog)
        catalog->InitSearch(0);
}

void TVexloFormMain::showStatusNote(const QString &text) {
    setStatusPanelText(0, text);
}

// One dialog shared by all callers and created on demand. closeEvent therefore has to check that
// it exists before closing it.
TDlgSearchItemForm2 *TVexloFormMain::searchItemDialog() {
    if (!m_searchItemDialog)
        m_searchItemDialog = new TDlgSearchItemForm2(m_dm, *this, this);
    return m_searchItemDialog;
}

void TVexloFormMain::cmdUpdate() {
    m_dm.UpdateDB2(true, true, true, true);
}

void TVexloFormMain::cmdRecalc() {
    // Differs from cmdUpdate only in the first argument, which is true where data is downloaded;
    // the other three steps run as they do there.
    m_dm.UpdateDB2(false, true, true, true);
}

void TVexloFormMain::cmdOptimize() {
    QString error;
    {
        // The inner block ends the wait cursor before a message box opens, which would otherwise
        // be shown under it.
        WaitCursor wait;
        try {
            optimizeDatabase(m_dm.Connection);
        } catch (const DbError &e) {
            error = e.message();
        }
    }
    if (error.isEmpty())
        QMessageBox::information(this, kAppTitle, u"Оптимизация завершена"_s);
    else
        QMessageBox::warning(this, kAppTitle, u"Оптимизация не выполнена: "_s + error);
}

void TVexloFormMain::cmdAskQuestion() {
    // Both an unset handler and one that returns false lead to the message below.
    if (m_openMail && m_openMail(supportMailUrl(m_supportAddress)))
        return;
    // No mail program took the message: the address is shown so that it can be copied.
    QMessageBox box(QMessageBox::Information, kAppTitle,
                    u"Почтовая программа не настроена, поэтому письмо не удалось открыть.\n\n"
                    u"Напишите нам по адресу:\n"_s +
                        m_supportAddress,
                    QMessageBox::Ok, this);
    box.setObjectName(u"noMailProgram"_s);
    box.setTextFormat(Qt::PlainText);
    // Makes the text selectable by mouse and keyboard, which message box text is not on every
    // platform by default.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

// At most one export window is opened this way: an existing one is brought forward. cmdPriceRules
// works likewise.
void TVexloFormMain::cmdExportPrice() {
    if (!FindExportPriceForm())
        NewExportPriceForm();
}

void TVexloFormMain::cmdPriceRules() {
    if (!FindPriceRulesForm())
        m_windows->open(FormType::PriceRules);
}

void TVexloFormMain::cmdToggleOpenSavedWindows() {
    try {
        // Inverts the stored setting and not the check mark, which Qt has already flipped by the
        // time this runs.
        m_dm.SetOpenSavedWindows(!m_dm.FOpenSavedWindows);
    } catch (const DbError &e) {
        showSettingsSaveError(this, e);
    }
    // Runs after success and failure alike, so the mark shows what the data module really holds;
    // after a failed save it goes back.
    m_actOpenSavedWindows->setChecked(m_dm.FOpenSavedWindows);
}

void TVexloFormMain::cmdUseSearchIndex(bool checked) {
    try {
        m_dm.SetUseSearchIndex(checked);
    } catch (const DbError &e) {
        showSettingsSaveError(this, e);
        // Without the blocker the correction would emit toggled and enter this handler again, with
        // another attempt to save.
        const QSignalBlocker blocker(m_actUseSearchIndex);
        m_actUseSearchIndex->setChecked(m_dm.UseSearchIndex);
    }
}

void TVexloFormMain::cmdProxy() {
    editProxySettings(m_dm, this);
}

void TVexloFormMain::cmdAutoUpdate() {
    editAutoUpdate(m_dm, this);
}

// The update runs only when the dialog reports a change; a cancelled dialog costs no
// recalculation.
void TVexloFormMain::cmdInternalCurse() {
    // A changed internal currency or mark-up reprices positions and items; the search index
    // holds no prices and stays as it is.
    if (editInternalCurse(m_dm, this))
        m_dm.UpdateDB2(false, true, true, false);
}

void TVexloFormMain::cmdPriceHint() {
    editPriceHint(m_dm, this);
}

} // namespace vexlo
