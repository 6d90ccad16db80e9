// The main window: update mode, tabs and their close query, the status panels, the hint for
// waiting updates, the first-showing question, the window bounds and the closing steps.

#include "main_test_support.h"

#include "db/parameters.h"
#include "shell/form_news.h"
#include "shell/main_window.h"
#include "shell/status_panel.h"
#include "shell/update_panel.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::DataModuleFixture;
using vexlo::test::FakeTabWindow;

namespace {

// The main window with the pointer where the test puts it.
class PointedMainWindow : public TVexloFormMain {
public:
    using TVexloFormMain::TVexloFormMain;
    // In global coordinates. The start value is far outside usual screens, so the pointer is over
    // no panel until a test moves it.
    QPoint pointer{-10000, -10000};

protected:
    // Replaces the real mouse position, so the hint tests do not depend on where the mouse happens
    // to be.
    QPoint pointerPosition() const override { return pointer; }
};

// Meant for the fixture's `prepare` step: the values are written through the first data module and
// read by the one under test. An `id` of 0 stands for no account and brings up the first-download
// question.
void storeAccount(TDM &dm, int id, const QString &name = {}) {
    dm.SetIntParamByID(Param::AccountId, id);
    dm.SetStrParamByID(Param::AccountName, name);
}

// Looks the action up by object name, not by its visible text. It returns null for an unknown
// name, and most callers use the result at once, so renaming an action in the window breaks them.
QAction *action(QWidget &window, const char *name) {
    return window.findChild<QAction *>(QLatin1StringView(name));
}

// One waiting package in the update check's answer.
const QString kOneWaitingPackage =
    u"Response: successfully 1,2,3,4,5,\"2024-01-02 10:11:12\",Каталог|<br>"_s;

} // namespace

// Each test creates the fixture before the window, so the window is destroyed first and can still
// store its settings in the data module. Signals of the data module are often emitted by hand to
// show the window's reaction without a real run.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void updateModeDisablesTheSevenMenusAndRestoresThem() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        w.show();
        QCOMPARE(int(w.dataMenus().size()), 7);
        QStringList titles;
        for (QMenu *menu : w.dataMenus())
            titles.append(menu->title());
        // The list is compared in order, so moving a menu fails here as well as renaming one.
        QCOMPARE(titles, (QStringList{u"Данные"_s, u"Спецификации"_s, u"Обновление"_s, u"Экспорт"_s,
                                      u"Настройки"_s, u"Поддержка"_s, u"Сервис"_s}));

        // Only the signal is sent; no run is started, so the window's own part of the mode change
        // is tested alone.
        emit f.dm->updateModeEntered();
        QVERIFY(w.inUpdateMode());
        for (QMenu *menu : w.dataMenus())
            QVERIFY2(!menu->menuAction()->isEnabled(), qPrintable(menu->title()));
        QVERIFY(!w.tabs()->isEnabled());
        QVERIFY(!w.tabs()->isVisible());
        QVERIFY(w.updatePanel()->isVisible());
        // This menu is not one of the seven and is checked apart from them.
        QVERIFY(!w.diagnosticsMenu()->menuAction()->isVisible());

        emit f.dm->updateModeLeft();
        QVERIFY(!w.inUpdateMode());
        for (QMenu *menu : w.dataMenus())
            QVERIFY2(menu->menuAction()->isEnabled(), qPrintable(menu->title()));
        QVERIFY(w.tabs()->isEnabled());
        QVERIFY(w.tabs()->isVisible());
        QVERIFY(!w.updatePanel()->isVisible());
        // Leaving the mode must not show this menu along with the things it brings back.
        QVERIFY(!w.diagnosticsMenu()->menuAction()->isVisible());
    }

    void leavingUpdateModeRefreshesOnlyWhenAsked() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        auto *a = new FakeTabWindow(u"TFormCatalog"_s);
        auto *b = new FakeTabWindow(u"TFormPrices"_s);
        w.addTabWindow(a, u"A"_s);
        w.addTabWindow(b, u"B"_s);
        w.EnableUpdateMode();
        // Called directly with false, the window leaves the mode without reloading its tabs.
        w.DisableUpdateMode(false);
        QCOMPARE(a->refreshes + b->refreshes, 0);
        // The mode has to be entered again, since the call above has already left it.
        w.EnableUpdateMode();
        emit f.dm->updateModeLeft(); // the data module's end of a run refreshes
        QCOMPARE(a->refreshes, 1);
        QCOMPARE(b->refreshes, 1);
    }

    void recalculationRunShowsItsStepsNewestFirst() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        w.show();
        // The spy is set up before the command, so an early end of the run could not be missed.
        QSignalSpy ended(f.dm.get(), &TDM::updateRunEnded);
        action(w, "actRecalc")->trigger();
        // The mode is already on when the command returns; only the work itself goes on in the
        // event loop.
        QVERIFY(w.inUpdateMode());
        QVERIFY(ended.wait(60000));
        const QStringList lines = w.updatePanel()->statusLines();
        QVERIFY(!lines.isEmpty());
        // New lines go on top, so the closing line of the run is the first one.
        QVERIFY2(lines.first().startsWith(u"Завершено, "_s), qPrintable(lines.join(u'|')));
        QVERIFY(lines.contains(u"Пересчет цен позиций из прайс листов"_s));
        // A smaller index means a later step. Read from the bottom up, the run removes outdated
        // data, then recalculates the price list positions, then the catalogue.
        QVERIFY(lines.indexOf(u"Пересчет цен в каталоге"_s) <
                lines.indexOf(u"Пересчет цен позиций из прайс листов"_s));
        QVERIFY(lines.indexOf(u"Пересчет цен позиций из прайс листов"_s) <
                lines.indexOf(u"Удаление устаревших данных"_s));
        QCOMPARE(w.updatePanel()->progressBar()->value(), 100);
        // The panel stays up after the run until the data module's five seconds pass.
        QVERIFY(w.updatePanel()->isVisible());
    }

    void updateStatus_data() {
        // `comments` and `replace` run in parallel: entry i of both makes up one status signal.
        QTest::addColumn<QStringList>("comments");
        QTest::addColumn<QList<bool>>("replace");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest on top") << QStringList{u"a"_s, u"b"_s} << QList<bool>{false, false}
                                       << QStringList{u"b"_s, u"a"_s};
        // After a and b the list is b, a. The third signal overwrites the top line, which gives c,
        // a.
        QTest::newRow("replace rewrites the newest")
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QList<bool>{false, false, true}
            << QStringList{u"c"_s, u"a"_s};
        // With no line to overwrite, the flag has no effect and the text is added.
        QTest::newRow("replace on an empty list inserts")
            << QStringList{u"a"_s} << QList<bool>{true} << QStringList{u"a"_s};
        // Not even the replace flag lets an empty text wipe the line above it.
        QTest::newRow("empty comment changes no line")
            << QStringList{u"a"_s, QString()} << QList<bool>{false, true} << QStringList{u"a"_s};
    }
    void updateStatus() {
        QFETCH(QStringList, comments);
        QFETCH(QList<bool>, replace);
        QFETCH(QStringList, expected);
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        w.EnableUpdateMode();
        for (int i = 0; i < comments.size(); ++i)
            emit f.dm->updateStatus(10 * (i + 1), comments[i], replace[i]);
        QCOMPARE(w.updatePanel()->statusLines(), expected);
        // Each signal brings 10 more than the one before, so two signals end at 20. This holds for
        // the empty comment too: it changes no line but still moves the bar.
        QCOMPARE(w.updatePanel()->progressBar()->value(), 10 * int(comments.size()));
        // Entering update mode again starts with an empty list.
        w.EnableUpdateMode();
        QVERIFY(w.updatePanel()->statusLines().isEmpty());
    }

    void refusingWindowKeepsItsTab() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *stubborn = new FakeTabWindow(u"TFormConfig"_s, false);
        auto *willing = new FakeTabWindow(u"TFormPrices"_s, true);
        w.addTabWindow(stubborn, u"Спецификация"_s);
        w.addTabWindow(willing, u"Прайсы"_s);
        // A newly added tab becomes the current one.
        QCOMPARE(w.tabs()->currentWidget(), willing);

        // The result tells whether the tab was closed. The window is asked once and, having
        // refused, stays in place.
        QVERIFY(!w.closeTab(0));
        QCOMPARE(w.tabs()->count(), 2);
        QCOMPARE(stubborn->closeQueries, 1);

        // Ctrl+F4 closes the active tab under the same rule.
        w.tabs()->setCurrentIndex(0);
        action(w, "actCloseTab")->trigger();
        QCOMPARE(w.tabs()->count(), 2);
        QCOMPARE(stubborn->closeQueries, 2);
        w.tabs()->setCurrentIndex(1);
        // Becomes null when the window is deleted. It is checked right after the command, with no
        // events run in between, so closing a tab has to delete its window immediately.
        QPointer<FakeTabWindow> gone(willing);
        action(w, "actCloseTab")->trigger();
        QCOMPARE(w.tabs()->count(), 1);
        QVERIFY(gone.isNull());

        // The close button of the tab asks the same question.
        emit w.tabs()->tabCloseRequested(0);
        QCOMPARE(w.tabs()->count(), 1);

        // The refusing window keeps the application open; once it agrees, it closes.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(w.tabs()->count(), 1);
        stubborn->setMayClose(true);
        QVERIFY(w.close());
        // A successful close leaves no tab behind.
        QCOMPARE(w.tabs()->count(), 0);
    }

    void closingClosesTabsFromTheLastAndStopsAtTheFirstRefusal() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        w.show();
        auto *first = new FakeTabWindow(u"TFormPrices"_s);
        auto *refusing = new FakeTabWindow(u"TFormConfig"_s, false);
        auto *last = new FakeTabWindow(u"TFormPrices"_s);
        w.addTabWindow(first, u"1"_s);
        w.addTabWindow(refusing, u"2"_s);
        w.addTabWindow(last, u"3"_s);
        // The third tab agrees and is gone, the second refuses and ends the close. The tab already
        // closed does not come back, so two remain.
        QVERIFY(!w.close());
        QCOMPARE(w.tabs()->count(), 2);
        // The first window is never asked, because the refusal comes before its turn.
        QCOMPARE(first->closeQueries, 0);
        QCOMPARE(w.tabs()->widget(0), first);
        QCOMPARE(w.tabs()->widget(1), refusing);
    }

    void closingSavesTheSettingsOfTheLatestWindowOfEachKind() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        w.show();
        auto *olderCatalog = new FakeTabWindow(u"TFormCatalog"_s);
        auto *newerCatalog = new FakeTabWindow(u"TFormCatalog"_s);
        auto *search = new FakeTabWindow(u"TFormPricesSearch"_s);
        // The kind is the text from `formType()`. Two windows share the catalogue kind, one 60
        // seconds older than the other, while the search window is alone in its kind.
        const QDateTime now = QDateTime::currentDateTime();
        olderCatalog->LastOpenDate = now.addSecs(-60);
        newerCatalog->LastOpenDate = now;
        search->LastOpenDate = now.addSecs(-30);
        // The newer catalogue sits in the first tab: the date decides, not the tab order.
        w.addTabWindow(newerCatalog, u"Каталог"_s);
        w.addTabWindow(olderCatalog, u"Каталог"_s);
        w.addTabWindow(search, u"Поиск"_s);
        QSignalSpy destroyedNewer(newerCatalog, &QObject::destroyed);
        int newerSaved = -1, olderSaved = -1, searchSaved = -1;
        connect(newerCatalog, &QObject::destroyed, this, [&] {
            newerSaved = newerCatalog->settingsSaved;
            olderSaved = olderCatalog->settingsSaved;
            searchSaved = search->settingsSaved;
        });
        QVERIFY(w.close());
        QCOMPARE(destroyedNewer.count(), 1);
        QCOMPARE(newerSaved, 1);
        // The older catalogue stores nothing; otherwise its settings could overwrite those of the
        // window used last.
        QCOMPARE(olderSaved, 0);
        QCOMPARE(searchSaved, 1);
    }

    void activatingATabStampsOnlyWindowsThatCountIt() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        auto *search = new FakeTabWindow(u"TFormPricesSearch"_s);
        search->stamps = true;
        auto *catalog = new FakeTabWindow(u"TFormCatalog"_s);
        // A full day back, so a fresh stamp cannot be mistaken for the old value.
        const QDateTime old = QDateTime::currentDateTime().addDays(-1);
        w.addTabWindow(search, u"Поиск"_s);
        w.addTabWindow(catalog, u"Каталог"_s);
        // The dates are set after the tabs are added, because adding already makes a tab current.
        // Only the two switches below can change them.
        search->LastOpenDate = old;
        catalog->LastOpenDate = old;
        // The catalogue tab was added last and is current, so both calls are real changes and each
        // window is activated once.
        w.tabs()->setCurrentIndex(0);
        w.tabs()->setCurrentIndex(1);
        QVERIFY(search->LastOpenDate > old);
        // This window answers false to `stampsActivation()`, so its date stays exactly as it was.
        QCOMPARE(catalog->LastOpenDate, old);
    }

    void newsCommandOpensOneTab() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        QAction *news = action(w, "actNews");
        QVERIFY(news && news->isEnabled());
        news->trigger();
        auto *other = new FakeTabWindow(u"TFormCatalog"_s);
        w.addTabWindow(other, u"Каталог"_s);
        // The news tab exists but is in the background; the command brings it to the front instead
        // of adding a third tab.
        news->trigger();
        QCOMPARE(w.tabs()->count(), 2);
        QVERIFY(qobject_cast<TFormNews *>(w.tabs()->currentWidget()));
        QCOMPARE(w.tabs()->tabText(w.tabs()->currentIndex()), u"Новости"_s);
    }

    void menusHoldTheirItems_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        // Items marked false must exist but stay hidden. Looking them up by name finds them either
        // way.
        QTest::newRow("catalogue") << u"actCatalog"_s << u"Каталог"_s << true;
        QTest::newRow("catalogue 2") << u"actCatalog2"_s << u"Каталог2"_s << false;
        QTest::newRow("price search 2")
            << u"actPriceSearch2"_s << u"Поиск в прайс листах 2"_s << false;
        QTest::newRow("update") << u"actUpdate"_s << u"Обновить"_s << true;
        QTest::newRow("update 2") << u"actUpdate2"_s << u"Обновить 2"_s << false;
        QTest::newRow("loaded lists")
            << u"actLoadedPriceLists"_s << u"Список загружаемых прайс листов"_s << false;
        QTest::newRow("recalc") << u"actRecalc"_s << u"Пересчитать позиции"_s << true;
        QTest::newRow("optimize") << u"actOptimize"_s << u"Оптимизация БД"_s << true;
        QTest::newRow("export") << u"actExportPrice"_s << u"Прайс"_s << true;
        QTest::newRow("question") << u"actAskQuestion"_s << u"Задать вопрос"_s << true;
    }
    void menusHoldTheirItems() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        QAction *item = w.findChild<QAction *>(name);
        QVERIFY(item);
        QCOMPARE(item->text(), text);
        // The window is never shown here; this is the action's own visibility flag, which does not
        // depend on the window.
        QCOMPARE(item->isVisible(), visible);
    }

    void savedWindowsItemInvertsTheSetting() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        QAction *item = action(w, "actOpenSavedWindows");
        // The starting value is read, not assumed, so the test holds whatever the default is. Two
        // triggers must lead back to it.
        const bool before = f.dm->FOpenSavedWindows;
        item->trigger();
        QCOMPARE(f.dm->FOpenSavedWindows, !before);
        QCOMPARE(item->isChecked(), !before);
        item->trigger();
        QCOMPARE(f.dm->FOpenSavedWindows, before);
        QCOMPARE(item->isChecked(), before);
    }

    void searchIndexItemFollowsTheSetting_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void searchIndexItemFollowsTheSetting() {
        QFETCH(bool, stored);
        DataModuleFixture f([stored](TDM &dm) { dm.SetUseSearchIndex(stored); });
        // Confirms that the value stored by the first data module was read by the second before
        // the window is tested against it.
        QCOMPARE(f.dm->UseSearchIndex, stored);
        TVexloFormMain w(*f.dm);
        QAction *item = action(w, "actUseSearchIndex");
        QCOMPARE(item->isChecked(), stored);
        w.show();
        QVERIFY(w.close());
        QCOMPARE(f.dm->UseSearchIndex, stored); // closing keeps what the user chose
        // `toggle()` changes the check mark without the signal a click would send, so the setting
        // has to follow the check mark itself.
        item->toggle();
        QCOMPARE(f.dm->UseSearchIndex, !stored);
    }

    void statusPanelsShowAccountRatesAndWaitingUpdates() {
        DataModuleFixture f([](TDM &dm) { storeAccount(dm, 5, u"ООО Ромашка"_s); });
        TVexloFormMain w(*f.dm);
        QSignalSpy done(&w, &TVexloFormMain::firstShowingDone);
        w.show();
        // The name of the account is checked only after the work of the first showing is over.
        QVERIFY(done.wait(5000));
        QCOMPARE(w.statusPanelText(1), u"ООО Ромашка"_s);

        // The panel number in the signal selects the panel; the rates belong to panel 2.
        emit f.dm->statusPanelChanged(TDM::PanelRates, u"USD: 90,5 EUR: 98,1"_s);
        QCOMPARE(w.statusPanelText(2), u"USD: 90,5 EUR: 98,1"_s);

        f.dm->CheckUpdatesResponse(kOneWaitingPackage);
        QCOMPARE(w.statusPanelText(3), u"Доступны обновления"_s);
        // A successful answer that lists no packages clears the notice left by the previous one.
        f.dm->CheckUpdatesResponse(u"Response: successfully <br>"_s);
        QCOMPARE(w.statusPanelText(3), QString());
    }

    void statusPanelsFitTheirTextsAndNeverOverlap_data() {
        // `fontScale` multiplies the point size. `fits` says whether panels 1 to 3 have room for
        // their full texts at that width.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("fontScale");
        QTest::addColumn<bool>("fits");
        QTest::newRow("wide, default font") << 1000 << 1 << true;
        QTest::newRow("narrow, default font") << 300 << 1 << false;
        QTest::newRow("wide, double font") << 1600 << 2 << true;
        QTest::newRow("narrow, double font") << 500 << 2 << false;
    }
    void statusPanelsFitTheirTextsAndNeverOverlap() {
        QFETCH(int, width);
        QFETCH(int, fontScale);
        QFETCH(bool, fits);
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (fontScale != 1) {
            QFont big = w.font();
            big.setPointSizeF(big.pointSizeF() * fontScale);
            // Set before the texts, and passed on by the window to its child widgets, so the
            // panels have to measure with the larger font.
            w.setFont(big);
        }
        const QStringList texts{u"Надписи панели 0 о дереве категорий, длинные"_s,
                                u"ООО «Ромашка и партнёры»"_s, u"USD: 92,1250 EUR: 101,3400"_s,
                                u"Доступны обновления"_s};
        for (int i = 0; i < 4; ++i)
            w.setStatusPanelText(i, texts[i]);
        w.resize(width, 500);
        QTRY_COMPARE(w.statusBar()->width(), width);
        // The layout is done while events run, so the geometry is read only once the last panel
        // lies inside the bar.
        QTRY_VERIFY(w.statusPanel(3)->geometry().right() <= w.statusBar()->rect().right());

        const QRect bar = w.statusBar()->rect();
        for (int i = 0; i < 3; ++i) {
            const QRect left = w.statusPanel(i)->geometry();
            const QRect right = w.statusPanel(i + 1)->geometry();
            // `right()` is the last pixel inside a rectangle, so strictly less means that not even
            // one pixel column is shared; panels that touch are allowed.
            QVERIFY2(left.right() < right.left(),
                     qPrintable(u"panels %1 and %2 overlap"_s.arg(i).arg(i + 1)));
        }
        // Together with the next line: the row of panels reaches both ends of the bar, with at
        // most 10 pixels of margin.
        QVERIFY(w.statusPanel(0)->geometry().left() <= 10);
        QVERIFY(bar.right() - w.statusPanel(3)->geometry().right() <= 10);
        int others = 0;
        int shortened = 0;
        // Starts at 1, because panel 0 follows another rule: it gets the space that is left over.
        for (int i = 1; i < 4; ++i) {
            StatusPanel *panel = w.statusPanel(i);
            others += panel->width();
            // The tooltip holds the full text even when the panel shows a shortened one.
            QCOMPARE(panel->toolTip(), texts[i]);
            if (panel->shownText() != texts[i]) {
                QVERIFY2(panel->shownText().endsWith(u'…'), qPrintable(panel->shownText()));
                ++shortened;
            }
            if (fits)
                QVERIFY(panel->contentsRect().width() >=
                        panel->fontMetrics().horizontalAdvance(texts[i]));
        }
        if (fits) {
            QCOMPARE(shortened, 0);
            // Panel 0 takes what the others leave.
            QVERIFY(w.statusPanel(0)->width() >= w.statusBar()->width() - others - 40);
        } else {
            // When space runs out, panel 0 gives way first: it is down to no width at all when the
            // texts of the others are shortened.
            QVERIFY(shortened > 0);
            QCOMPARE(w.statusPanel(0)->width(), 0);
        }
    }

    // Two things must hold for the hint: an update is waiting, and the pointer is over panel 3.
    // Each row where it stays hidden breaks one of them.
    void updateHintShowsOverTheFourthPanel_data() {
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<int>("panel");
        QTest::addColumn<bool>("shown");
        QTest::newRow("waiting, over panel 3") << true << 3 << true;
        QTest::newRow("waiting, over panel 2") << true << 2 << false;
        QTest::newRow("waiting, over panel 0") << true << 0 << false;
        QTest::newRow("nothing waiting, over panel 3") << false << 3 << false;
    }
    void updateHintShowsOverTheFourthPanel() {
        QFETCH(bool, waiting);
        QFETCH(int, panel);
        QFETCH(bool, shown);
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        w.resize(900, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (waiting)
            f.dm->CheckUpdatesResponse(kOneWaitingPackage);
        QLabel *target = w.statusPanel(panel);
        // A mouse event sent to the panel itself, so the path from the panel to the window's
        // handler is tested too.
        QTest::mouseMove(target, target->rect().center());
        QCOMPARE(w.hintPanel()->isVisible(), shown);
        // The timer that watches the pointer runs only while the hint is up.
        QCOMPARE(w.hintTimer().isActive(), shown);
        if (!shown)
            return;
        // The server's 2024-01-02 is shown with the day first, as 02-01-2024, after the package's
        // name.
        QCOMPARE(w.hintLabel()->text(), u"Каталог от 02-01-2024 10:11:12"_s);
        const QRect bar = w.statusBar()->geometry();
        const QRect hint = w.hintPanel()->geometry();
        // `bottom()` is the last row inside the rectangle, so the added 1 means that the hint
        // stands directly on the status bar without gap or overlap.
        QCOMPARE(hint.bottom() + 1, bar.top());
        QCOMPARE(hint.right(), bar.right());
        // The panel follows the label's size: a label 200 pixels wide gives a panel of 218.
        QCOMPARE(hint.width(), w.hintLabel()->width() + 18);
        QCOMPARE(hint.height(), w.hintLabel()->height() + 18);
    }

    void updateHintHidesOnceThePointerLeaves() {
        DataModuleFixture f;
        PointedMainWindow w(*f.dm);
        w.resize(900, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        f.dm->CheckUpdatesResponse(kOneWaitingPackage);
        // The handler is called directly. It takes a position within the status bar, which is what
        // the panel's geometry is relative to.
        w.statusBarMouseMove(w.statusPanel(3)->geometry().center());
        QVERIFY(w.hintPanel()->isVisible());
        QCOMPARE(w.hintTimer().interval(), 500);

        w.pointer = w.hintPanel()->mapToGlobal(w.hintPanel()->rect().center());
        // Calling the tick by hand checks each pointer position at once instead of waiting half a
        // second for the timer.
        w.hintTimerTick();
        QVERIFY(w.hintPanel()->isVisible());
        // Both the hint and the panel that opened it keep it up, so the user can move from one to
        // the other.
        w.pointer = w.statusPanel(3)->mapToGlobal(w.statusPanel(3)->rect().center());
        w.hintTimerTick();
        QVERIFY(w.hintPanel()->isVisible());
        QVERIFY(w.hintTimer().isActive());

        w.pointer = w.statusPanel(1)->mapToGlobal(w.statusPanel(1)->rect().center());
        // The timer itself hides the panel within its interval.
        QTRY_VERIFY_WITH_TIMEOUT(!w.hintPanel()->isVisible(), 2000);
        QVERIFY(!w.hintTimer().isActive());
    }

    void firstShowingAsksForTheFirstDownload_data() {
        QTest::addColumn<int>("accountId");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("runs");
        QTest::newRow("no account, OK") << 0 << int(QMessageBox::Ok) << true << true;
        QTest::newRow("no account, Cancel") << 0 << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("account stored") << 5 << int(QMessageBox::Ok) << false << false;
    }
    void firstShowingAsksForTheFirstDownload() {
        QFETCH(int, accountId);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, runs);
        DataModuleFixture f([accountId](TDM &dm) { storeAccount(dm, accountId); });
        TVexloFormMain w(*f.dm);
        QObject owner;
        QString text;
        bool seen = false;
        // Must be set up before the window is shown: the question is modal and holds up the first
        // showing until this timer answers it.
        vexlo::test::answerNextMessageBox(&owner, QMessageBox::StandardButton(answer), &text,
                                          &seen);
        // Both spies exist before `show()`, so nothing sent during the first showing is missed.
        QSignalSpy done(&w, &TVexloFormMain::firstShowingDone);
        QSignalSpy entered(f.dm.get(), &TDM::updateModeEntered);
        w.show();
        QVERIFY(done.wait(10000));
        QCOMPARE(seen, asked);
        // The flag is set as soon as the question is asked, even if the answer is Cancel; with an
        // account stored it stays off.
        QCOMPARE(f.dm->FOpenAfterUpdate, asked);
        if (asked)
            QCOMPARE(text, u"Загрузить данные?\n\nПри первом обновлении загружается база "
                           u"целиком, в дальнейшем только изменения"_s);
        QCOMPARE(entered.count(), runs ? 1 : 0);
        QCOMPARE(w.inUpdateMode(), runs);
        // After OK a run is working. It is waited for here, so that it ends before the window and
        // the data module are destroyed.
        if (runs) {
            QSignalSpy ended(f.dm.get(), &TDM::updateRunEnded);
            QVERIFY(ended.wait(60000));
        }
    }

    void windowOpensWithinTheScreen() {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QRect s = screen->geometry();
        // Chosen to go past the screen: on one 1080 high the window is 980 high and at 400 would
        // end at 1380, so it has to open at 100.
        const int height = s.height() - 100;
        const int top = 400;
        DataModuleFixture f([&](TDM &dm) {
            dm.SetIntParamByID(Param::MainWindowHeight, height);
            dm.SetIntParamByID(Param::MainWindowTop, top);
            dm.SetIntParamByID(Param::MainWindowWidth, 300);
            dm.SetIntParamByID(Param::MainWindowLeft, 20);
        });
        TVexloFormMain w(*f.dm);
        // The window is never shown; the stored bounds are already fitted and applied by its
        // constructor.
        QCOMPARE(w.geometry(), QRect(20, s.y() + s.height() - height, 300, height));
    }

    void draggingATabOntoAnotherSwapsThePair_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("onto");
        QTest::addColumn<QString>("order");
        // The two tabs change places and those between stay. Moving the tab along would give BCAD
        // instead of CBAD.
        QTest::newRow("0 onto 2") << 0 << 2 << u"CBAD"_s;
        QTest::newRow("3 onto 0") << 3 << 0 << u"DBCA"_s;
        QTest::newRow("1 onto 2, neighbours") << 1 << 2 << u"ACBD"_s;
        QTest::newRow("onto itself") << 1 << 1 << u"ABCD"_s;
        // -1 stands for a release to the right of the last tab, which must change nothing.
        QTest::newRow("beside the tabs") << 0 << -1 << u"ABCD"_s;
    }
    void draggingATabOntoAnotherSwapsThePair() {
        QFETCH(int, from);
        QFETCH(int, onto);
        QFETCH(QString, order);
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        w.resize(900, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const QString &name : {u"A"_s, u"B"_s, u"C"_s, u"D"_s}) {
            auto *page = new FakeTabWindow(u"TFormPrices"_s);
            // The page carries the same letter as its caption, so the two orders can be read
            // separately and compared below.
            page->setObjectName(name);
            w.addTabWindow(page, name);
        }
        QTabBar *bar = w.tabs()->tabBar();
        const QPoint start = bar->tabRect(from).center();
        const QPoint end = onto >= 0 ? bar->tabRect(onto).center()
                                     : QPoint(bar->tabRect(3).right() + 40, start.y());
        QTest::mousePress(bar, Qt::LeftButton, {}, start);
        // Through the tabs between, as a hand would go.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(bar, start + (end - start) * step / 4);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, end);

        QString captions, pages;
        for (int i = 0; i < w.tabs()->count(); ++i) {
            captions += w.tabs()->tabText(i);
            pages += w.tabs()->widget(i)->objectName();
        }
        QCOMPARE(captions, order);
        QCOMPARE(pages, order); // the windows went with their tabs
        // The dragged tab is the active one wherever it went.
        QCOMPARE(w.tabs()->currentWidget()->objectName(), QString(u"ABCD"_s[from]));
    }

    void askQuestionWithoutAMailProgramShowsTheAddress() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        w.setSupportAddress(u"help@vexlo.example"_s);
        QList<QUrl> asked;
        bool mailProgram = false;
        w.setMailOpener([&](const QUrl &url) {
            // The answer tells the window whether a mail program took the address. `mailProgram`
            // is captured by reference, so the test can change it later.
            asked.append(url);
            return mailProgram;
        });
        QObject owner;
        QString text;
        Qt::TextInteractionFlags flags;
        // A timer of its own instead of the shared helper, because the text flags are read too and
        // the same timer is started again for the second half.
        auto *poll = new QTimer(&owner);
        connect(poll, &QTimer::timeout, poll, [&text, &flags, poll] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            flags = box->textInteractionFlags();
            // Stopped before the click, so it cannot fire again while the box closes.
            poll->stop();
            box->button(QMessageBox::Ok)->click();
        });
        // Started before the command, since the box blocks inside `trigger()` until the timer has
        // pressed OK.
        poll->start(20);
        action(w, "actAskQuestion")->trigger();
        QCOMPARE(asked, QList<QUrl>{QUrl(u"mailto:help@vexlo.example"_s)});
        QCOMPARE(text, u"Почтовая программа не настроена, поэтому письмо не удалось открыть.\n\n"
                       u"Напишите нам по адресу:\nhelp@vexlo.example"_s);
        // The address must be selectable with the mouse, so that the user can copy it.
        QVERIFY(flags & Qt::TextSelectableByMouse);

        // With a mail program nothing is shown: a box would have been answered by now.
        mailProgram = true;
        text.clear();
        poll->start(20);
        action(w, "actAskQuestion")->trigger();
        QCOMPARE(asked.size(), 2);
        QVERIFY(text.isEmpty());
    }

    void destructionStoresTheBounds() {
        DataModuleFixture f;
        {
            TVexloFormMain w(*f.dm);
            w.show();
            w.setGeometry(30, 40, 640, 480);
            // The window system may apply a new geometry a little later, and only the applied
            // bounds are the ones to be stored. The end of this block destroys the window, which
            // stores them.
            QTRY_COMPARE(w.geometry(), QRect(30, 40, 640, 480));
        }
        // The default of -1 differs from each expected value, so a bound that was never stored
        // cannot pass.
        QCOMPARE(f.dm->GetIntParamByID(Param::MainWindowLeft, -1), 30);
        QCOMPARE(f.dm->GetIntParamByID(Param::MainWindowTop, -1), 40);
        QCOMPARE(f.dm->GetIntParamByID(Param::MainWindowWidth, -1), 640);
        QCOMPARE(f.dm->GetIntParamByID(Param::MainWindowHeight, -1), 480);
        // The default here is true, the opposite of what is expected, so false has to come from a
        // stored value.
        QCOMPARE(f.dm->GetBoolParamByID(Param::MainWindowMaximized, true), false);
        // The next window opens where this one was.
        TVexloFormMain next(*f.dm);
        QCOMPARE(next.geometry(), QRect(30, 40, 640, 480));
    }
};

// Creates the application and runs the slots above; the moc file below belongs to the class
// declared in this source file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
