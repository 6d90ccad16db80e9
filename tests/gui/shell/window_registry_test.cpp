// The window registry: opening windows by kind (one tab for a single kind), finding them by
// form type and key from the last tab, commands that stay disabled while their window is not
// built, and the finding and refresh operations of the main window.

#include "catalog/form_catalog2.h"
#include "main_test_support.h"

#include "shell/form_news.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "shell/window_tabs.h"

#include <QAction>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::DataModuleFixture;

namespace {

// A working window of a test kind: remembers what it was opened for and what it was asked.
class KindWindow : public QWidget, public TabWindow {
public:
    // The strings and the key are taken by value and moved into the members, so a window keeps its
    // own copies after the arguments of its builder are gone.
    KindWindow(QString type, QVariant key, QString caption = {})
        : m_type(std::move(type)), m_key(std::move(key)), m_caption(std::move(caption)) {}
    QString formType() const override { return m_type; }
    QVariant windowKey() const override { return m_key; }
    QString tabCaption() const override { return m_caption; }
    // Full refreshes and row refreshes are counted apart, so a case can tell which of the two
    // calls reached the window and how often.
    void RefreshForm() override { ++refreshes; }
    void refreshRows() override { ++rowRefreshes; }
    // Targets are kept in order of arrival. One that cannot be converted to a number would be
    // recorded as 0, so the cases pass plain integers.
    void locate(const QVariant &target) override { located.append(target.toInt()); }

    int refreshes = 0;
    int rowRefreshes = 0;
    QList<int> located;

private:
    QString m_type;
    QVariant m_key;
    QString m_caption;
};

KindWindow *kindWindow(QWidget *w) {
    // The class has no Q_OBJECT of its own, which rules out qobject_cast. The result is null for a
    // widget of another class, and the cases use it without a check, so pass only windows made by
    // builder().
    return dynamic_cast<KindWindow *>(w);
}

// Builds windows of `type`; counts how many it built.
WindowKind::Create builder(const QString &type, int *built = nullptr) {
    // The form type is captured by value and outlives the call, but the counter is captured as a
    // bare pointer. The int behind it must live at least as long as anything that may still call
    // this function.
    return [type, built](const WindowArgs &args) -> QWidget * {
        if (built)
            ++*built;
        // The key decides the window's own caption: key 12 gives "Окно 12", while a window opened
        // without a key has an empty caption.
        return new KindWindow(type, args.key,
                              args.key.isNull() ? QString() : u"Окно "_s + args.key.toString());
    };
}

// Test kinds: a single one, a keyed one that names its own tabs, a plain one, one not built.
WindowRegistry testKinds(int *built = nullptr) {
    WindowRegistry r;
    // The counter is shared by the three kinds that have a builder, so it holds the total number
    // of windows built, not a number per kind.
    r.add(
        WindowKind::row(u"TSingle"_s, u"Одно"_s, WindowKind::Single, builder(u"TSingle"_s, built)));
    // The empty caption is deliberate: it makes the tab text come from the window, which is how
    // the keyed caption can be checked.
    r.add(WindowKind::row(u"TKeyed"_s, QString(), 0, builder(u"TKeyed"_s, built)));
    r.add(WindowKind::row(u"TPlain"_s, u"Простое"_s, 0, builder(u"TPlain"_s, built)));
    // No create function is passed, so this kind is known to the registry and yet cannot be
    // opened.
    r.add(WindowKind::row(u"TNotBuilt"_s, u"Нет"_s, WindowKind::Single));
    return r;
}

// The main window with every kind of the program built as a test window.
WindowRegistry builtProgramKinds(TDM &dm) {
    // Starting from the program's own table keeps the real captions and the single and saved
    // flags; the loop below changes nothing but the create function.
    WindowRegistry r = programWindowKinds(dm);
    for (const char16_t *type : {FormType::Catalog, FormType::Prices, FormType::PricesSearch,
                                 FormType::Config, FormType::ExportPrice, FormType::PriceRules}) {
        // The row is copied before it is changed and added again. The result of find() is
        // dereferenced unchecked, so each type listed in the loop must be in the program's table.
        // News is not listed because it already has a window, and the search performance kind
        // stays without one.
        WindowKind kind = *r.find(type);
        kind.create = builder(kind.formType);
        // The cases rely on this taking the place of the row with the same form type, since a
        // command is enabled by the row that is then found.
        r.add(kind);
    }
    return r;
}

QAction *action(QWidget &window, const QString &name) {
    // The search goes by object name through all descendants and gives null when nothing matches.
    // Some cases trigger the result directly, so a renamed action would crash them instead of
    // failing a check.
    return window.findChild<QAction *>(name);
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data". Cases about
// tabs alone use WindowTabs on a bare QTabWidget with the test kinds; those about commands and
// main window operations build a whole TVexloFormMain on a data module fixture.
class WindowRegistryTest : public QObject {
    Q_OBJECT
private slots:
    void programTableHoldsTheEightKinds_data() {
        QTest::addColumn<QString>("formType");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("captionSaved");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("built");
        QTest::newRow("catalogue")
            << u"TFormCatalog"_s << u"Каталог"_s << true << true << false << false;
        QTest::newRow("viewer") << u"TFormPrices"_s << u"Прайсы"_s << true << true << false
                                << false;
        QTest::newRow("price search") << u"TFormPricesSearch"_s << u"Поиск в прайс листах"_s << true
                                      << true << false << false;
        // This kind has no caption in the table because each window names its own tab after its
        // specification.
        QTest::newRow("specification")
            << u"TFormConfig"_s << QString() << true << true << false << false;
        QTest::newRow("export") << u"TFormExportPrice"_s << u"Экспорт прайс листа"_s << false
                                << false << true << false;
        QTest::newRow("price rules") << u"TFormPriceRules"_s << u"Правила рассчета цены"_s << false
                                     << false << true << false;
        QTest::newRow("news") << u"TFormNews"_s << u"Новости"_s << true << false << true << true;
        QTest::newRow("search performance")
            << u"TFormSearchPerfomanceTest"_s << u"Производительность поиска в прайсах"_s << false
            << false << false << false;
    }
    void programTableHoldsTheEightKinds() {
        QFETCH(QString, formType);
        QFETCH(QString, caption);
        QFETCH(bool, saved);
        QFETCH(bool, captionSaved);
        QFETCH(bool, single);
        QFETCH(bool, built);
        DataModuleFixture f;
        const WindowRegistry r = programWindowKinds(*f.dm);
        // The size is checked in each row as well, so a ninth kind fails the test even when the
        // eight listed ones still match. Adding a kind means changing this number and adding a
        // row.
        QCOMPARE(int(r.kinds().size()), 8);
        const WindowKind *kind = r.find(formType);
        QVERIFY(kind);
        QCOMPARE(kind->caption, caption);
        QCOMPARE(kind->saved, saved);
        QCOMPARE(kind->captionSaved, captionSaved);
        QCOMPARE(kind->single, single);
        QCOMPARE(kind->available(), built);
    }

    void singleKindOpensOnceAndComesForward() {
        QTabWidget tabs;
        // Declared before the tabs object whose builders hold its address, so it is destroyed
        // after that object.
        int built = 0;
        WindowTabs windows(tabs, testKinds(&built));
        QWidget *first = windows.open(u"TSingle");
        QVERIFY(first);
        windows.open(u"TPlain");
        // The plain window must be in front here; otherwise the later check that the single one
        // came forward would prove nothing.
        QCOMPARE(tabs.currentIndex(), 1);
        QWidget *again = windows.open(u"TSingle");
        QCOMPARE(again, first);
        // One build for TSingle and one for TPlain. A count of 3 would mean that the second
        // request built a window and dropped it.
        QCOMPARE(built, 2);
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(tabs.currentWidget(), first);
        QCOMPARE(tabs.tabText(0), u"Одно"_s);
    }

    void plainKindsOpenANewTabEachTime() {
        QTabWidget tabs;
        WindowTabs windows(tabs, testKinds());
        QWidget *a = windows.open(u"TPlain");
        QWidget *b = windows.open(u"TPlain");
        QVERIFY(a && b && a != b);
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(tabs.currentWidget(), b);
        QCOMPARE(tabs.tabText(1), u"Простое"_s);
        // A kind without a caption of its own takes the window's.
        windows.open(u"TKeyed", WindowArgs::forKey(12));
        QCOMPARE(tabs.tabText(2), u"Окно 12"_s);
    }

    void unknownAndUnbuiltKindsOpenNothing_data() {
        QTest::addColumn<QString>("formType");
        QTest::newRow("not built") << u"TNotBuilt"_s;
        QTest::newRow("unknown") << u"TFormSomething"_s;
        QTest::newRow("case differs") << u"tplain"_s;
    }
    void unknownAndUnbuiltKindsOpenNothing() {
        QFETCH(QString, formType);
        QTabWidget tabs;
        WindowTabs windows(tabs, testKinds());
        QVERIFY(!windows.canOpen(formType));
        // An unknown or unbuilt kind is answered with null, not with an empty tab, so callers have
        // to check the result.
        QVERIFY(!windows.open(formType));
        QCOMPARE(tabs.count(), 0);
    }

    void findingScansFromTheLastTabAndComparesTheKey() {
        QTabWidget tabs;
        WindowTabs windows(tabs, testKinds());
        // The tabs become 0 for key 5, 1 for key 6, 2 for key 5 again and 3 for the plain window.
        // Two windows share key 5 so that the direction of the scan shows: from the end, tab 2 is
        // met before tab 0.
        QWidget *five = windows.open(u"TKeyed", WindowArgs::forKey(5));
        QWidget *six = windows.open(u"TKeyed", WindowArgs::forKey(6));
        QWidget *fiveAgain = windows.open(u"TKeyed", WindowArgs::forKey(5));
        windows.open(u"TPlain");
        QCOMPARE(windows.find(u"TKeyed", 5), fiveAgain);
        QCOMPARE(windows.find(u"TKeyed", 6), six);
        // Without a key any window of the type matches, so the last keyed tab is found whatever
        // its key.
        QCOMPARE(windows.find(u"TKeyed"), fiveAgain);
        QCOMPARE(windows.find(u"TKeyed", 7), nullptr);
        QCOMPARE(windows.find(u"TSingle"), nullptr);
        // A tab that holds no working window is passed over.
        tabs.addTab(new QWidget, u"чужая"_s);
        QCOMPARE(windows.find(u"TPlain"), tabs.widget(3));
        // The page leaves the tab widget but is not deleted, and the later tabs move down by one:
        // the second window for key 5 goes from index 2 to 1 and must still be found.
        tabs.removeTab(1);
        QCOMPARE(windows.find(u"TKeyed", 5), fiveAgain);
        QVERIFY(windows.activate(five));
        QCOMPARE(tabs.currentWidget(), five);
        // Removing its tab left this window alive, so the case deletes it itself.
        delete six;
    }

    void commandsFollowTheTable_data() {
        QTest::addColumn<bool>("builtKinds");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("enabled");
        const QStringList commands{u"actCatalog"_s,     u"actPrices"_s,     u"actPriceSearch"_s,
                                   u"actExportPrice"_s, u"actPriceRules"_s, u"actNews"_s};
        for (const QString &command : commands) {
            // Each command gets two rows. With the program's own table news is the one kind with a
            // window, so its command alone is enabled there.
            QTest::addRow("program: %s", qPrintable(command))
                << false << command << (command == u"actNews"_s);
            QTest::addRow("all built: %s", qPrintable(command)) << true << command << true;
        }
        // It starts the search of the active catalogue window, or opens one first.
        QTest::newRow("catalogue search, all built") << true << u"actCatalogSearch"_s << true;
        QTest::newRow("catalogue search, program") << false << u"actCatalogSearch"_s << false;
    }
    void commandsFollowTheTable() {
        QFETCH(bool, builtKinds);
        QFETCH(QString, command);
        QFETCH(bool, enabled);
        // The fixture must be declared before the window: the window works on its data module, and
        // locals are destroyed in reverse order.
        DataModuleFixture f;
        TVexloFormMain w(*f.dm, builtKinds ? builtProgramKinds(*f.dm) : programWindowKinds(*f.dm));
        QAction *item = action(w, command);
        QVERIFY(item);
        QCOMPARE(item->isEnabled(), enabled);
        // A disabled command opens nothing even when triggered from elsewhere.
        item->trigger();
        // For the catalogue search the expected single tab is the catalogue window it opens first,
        // as none is open yet.
        QCOMPARE(w.tabs()->count(), enabled ? 1 : 0);
    }

    void exportAndPriceRulesCommandsOpenOneTabEach_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::newRow("export") << u"actExportPrice"_s << u"Экспорт прайс листа"_s;
        QTest::newRow("price rules") << u"actPriceRules"_s << u"Правила рассчета цены"_s;
        QTest::newRow("news") << u"actNews"_s << u"Новости"_s;
    }
    void exportAndPriceRulesCommandsOpenOneTabEach() {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        DataModuleFixture f;
        TVexloFormMain w(*f.dm, builtProgramKinds(*f.dm));
        action(w, command)->trigger();
        QCOMPARE(w.tabs()->count(), 1);
        QWidget *opened = w.tabs()->widget(0);
        // A catalogue window takes the front at index 1, so the second trigger has to bring the
        // first tab back rather than find it already current.
        w.NewCatalogForm();
        QCOMPARE(w.tabs()->currentIndex(), 1);
        action(w, command)->trigger();
        QCOMPARE(w.tabs()->count(), 2);
        QCOMPARE(w.tabs()->currentWidget(), opened);
        QCOMPARE(w.tabs()->tabText(0), caption);
    }

    void findingOperationsActivateAndReport() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm, builtProgramKinds(*f.dm));
        QVERIFY(!w.FindExportPriceForm());
        QVERIFY(!w.FindPriceRulesForm());
        QVERIFY(!w.FindConfigForm(1));
        QWidget *exportWindow = w.NewExportPriceForm();
        QWidget *rules = w.windows().open(FormType::PriceRules);
        // The search window now covers both others, so each successful find below must really
        // change the current tab.
        w.NewSearchForm();
        QVERIFY(w.FindExportPriceForm());
        QCOMPARE(w.tabs()->currentWidget(), exportWindow);
        QVERIFY(w.FindPriceRulesForm());
        QCOMPARE(w.tabs()->currentWidget(), rules);
        // The export kind exists once: opening it again gives the open one.
        QCOMPARE(w.NewExportPriceForm(), exportWindow);
        QCOMPARE(w.tabs()->count(), 3);
    }

    void specificationWindowIsOnePerSpecification() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm, builtProgramKinds(*f.dm));
        // A new window is returned when the specification had none. A null result later means that
        // the window was already open, not that opening failed.
        QWidget *five = w.ShowConfig(5);
        QVERIFY(five);
        QCOMPARE(w.tabs()->tabText(0), u"Окно 5"_s);
        QWidget *six = w.ShowConfig(6);
        QVERIFY(six && six != five);
        // Opening does not count as a refresh, so the counts below come from the later calls
        // alone.
        QCOMPARE(kindWindow(five)->refreshes, 0);

        // Shown again: refreshed and brought forward, and nothing new is returned.
        QCOMPARE(w.ShowConfig(5), nullptr);
        QCOMPARE(w.tabs()->count(), 2);
        QCOMPARE(w.tabs()->currentWidget(), five);
        QCOMPARE(kindWindow(five)->refreshes, 1);
        QCOMPARE(kindWindow(six)->refreshes, 0);

        w.tabs()->setCurrentIndex(1);
        QVERIFY(w.FindConfigForm(5));
        QCOMPARE(w.tabs()->currentWidget(), five);
        // Finding also refreshes: one refresh came from showing the window again and the second
        // from this call.
        QCOMPARE(kindWindow(five)->refreshes, 2);

        // This reaches the window through refreshRows(), not RefreshForm(), and touches the one
        // with the matching key alone.
        w.RefreshConfigForm(6);
        QCOMPARE(kindWindow(six)->rowRefreshes, 1);
        QCOMPARE(kindWindow(five)->rowRefreshes, 0);
        w.RefreshConfigForm(7); // no window: nothing happens
        QCOMPARE(kindWindow(six)->rowRefreshes + kindWindow(five)->rowRefreshes, 1);
    }

    void viewerOfAPriceFileOpensOnceAndLocatesThePosition() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm, builtProgramKinds(*f.dm));
        // The first number is the price file, which becomes the window key; the second is the
        // position to locate in it.
        QWidget *ten = w.OpenPriceForm(10, 77);
        QVERIFY(ten);
        QCOMPARE(kindWindow(ten)->windowKey(), QVariant(10));
        w.NewCatalogForm();
        QCOMPARE(w.OpenPriceForm(10, 78), ten);
        QCOMPARE(w.tabs()->currentWidget(), ten);
        // The position is located both when the viewer is first opened (77) and when it is reused
        // (78), so the list holds both in that order.
        QCOMPARE(kindWindow(ten)->located, (QList<int>{77, 78}));
        QWidget *eleven = w.OpenPriceForm(11, 1);
        QVERIFY(eleven != ten);
        // The viewer for file 10, the catalogue and the viewer for file 11; the repeated request
        // for file 10 added no tab.
        QCOMPARE(w.tabs()->count(), 3);
        // A viewer opened from the menu shows no price file yet and is not reused.
        QWidget *fromMenu = w.NewPricesForm();
        QVERIFY(fromMenu != ten && fromMenu != eleven);
    }

    void refreshAllFormsReachesEveryWindowOnce() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm, builtProgramKinds(*f.dm));
        QList<QPointer<QWidget>> opened{w.NewCatalogForm(), w.NewSearchForm(), w.ShowConfig(3),
                                        w.NewPricesForm()};
        // A page that is no working window sits among the others, and the refresh has to pass over
        // it.
        w.tabs()->addTab(new QWidget, u"чужая"_s);
        w.RefreshAllForms();
        for (const QPointer<QWidget> &window : opened)
            QCOMPARE(kindWindow(window)->refreshes, 1);
    }

    void firstDownloadOpensTheCatalogueWhenNoTabIsOpen() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm, builtProgramKinds(*f.dm));
        emit f.dm->openCatalogRequested();
        QCOMPARE(w.tabs()->count(), 1);
        QCOMPARE(tabWindowOf(w.tabs()->widget(0))->formType(), u"TFormCatalog"_s);
        // With a tab already open the request is ignored, so a later download does not add another
        // catalogue.
        emit f.dm->openCatalogRequested();
        QCOMPARE(w.tabs()->count(), 1);
        // The program's own catalogue window opens the same way ...
        TVexloFormMain program(*f.dm);
        // The first main window is still alive and hears this signal too, but it has a tab open;
        // the check therefore looks at the new window's tabs.
        emit f.dm->openCatalogRequested();
        QCOMPARE(program.tabs()->count(), 1);
        QVERIFY(qobject_cast<TFormCatalog2 *>(program.tabs()->widget(0)));
        // ... and without a catalogue window to build nothing opens.
        TVexloFormMain plain(*f.dm, programWindowKinds(*f.dm));
        emit f.dm->openCatalogRequested();
        QCOMPARE(plain.tabs()->count(), 0);
    }

    void newsGoesThroughTheRegistry() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        TFormNews *news = w.ShowNews();
        QVERIFY(news);
        // The window returned by the typed call must be the very one the registry finds by form
        // type, which is what lets the next call reuse it.
        QCOMPARE(w.windows().find(FormType::News), news);
        QCOMPARE(w.ShowNews(), news);
        QCOMPARE(w.tabs()->count(), 1);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(WindowRegistryTest)
#include "window_registry_test.moc"
