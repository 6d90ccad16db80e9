// The main window's commands around the catalogue: "Поиск в каталоге" opens the search of the
// active catalogue window (or of a new one) through the one search dialog, and "Новая
// спецификация" creates a specification under the typed name and opens its window.

#include "catalog/form_catalog2.h"
#include "catalog_search/dlg_search_item_form2.h"
#include "db/sqlite_connection.h"
#include "shell/main_test_support.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"

#include <QAction>
#include <QInputDialog>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::DataModuleFixture;

namespace {

// A specification window stand-in: remembers which specification it was opened for.
class SpecWindow : public QWidget, public TabWindow {
public:
    explicit SpecWindow(QVariant key) : m_key(std::move(key)) {}
    QString formType() const override { return u"TFormConfig"_s; }
    QVariant windowKey() const override { return m_key; }

private:
    QVariant m_key;
};

// The program's kinds with the specification window built as the stand-in.
WindowRegistry kindsWithSpecWindow(TDM &dm, WindowServices *services) {
    WindowRegistry r = programWindowKinds(dm, services);
    WindowKind kind = *r.find(FormType::Config);
    kind.create = [](const WindowArgs &args) -> QWidget * { return new SpecWindow(args.key); };
    r.add(kind);
    return r;
}

// Answers the next input box: types `text` and confirms, or cancels when `text` is null.
void answerInputBox(const QString &text) {
    QTimer::singleShot(0, [text] {
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!box) {
            answerInputBox(text);
            return;
        }
        if (text.isNull()) {
            box->reject();
            return;
        }
        box->setTextValue(text);
        box->accept();
    });
}

QStringList specNames(TDM &dm) {
    QStringList names;
    Statement st = dm.Connection.prepare(u"select CFGNAME from cfg_list order by ID"_s);
    while (st.step())
        names << st.columnText(0);
    return names;
}

} // namespace

class MainWindowCatalogTest : public QObject {
    Q_OBJECT
private slots:
    void newSpecificationCreatesItAndOpensItsWindow_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("a name with quotes")
            << u"Квота \"А\", 2"_s << QStringList{u"Квота \"А\", 2"_s};
        QTest::newRow("an empty name") << u""_s << QStringList{};
        QTest::newRow("cancelled") << QString() << QStringList{};
    }
    void newSpecificationCreatesItAndOpensItsWindow() {
        QFETCH(QString, typed);
        QFETCH(QStringList, stored);
        DataModuleFixture f;
        TVexloFormMain w(*f.dm, kindsWithSpecWindow(*f.dm, nullptr));
        QAction *command = w.findChild<QAction *>(u"actNewSpec"_s);
        QVERIFY(command && command->isEnabled());
        answerInputBox(typed);
        command->trigger();
        QCOMPARE(specNames(*f.dm), stored);
        QCOMPARE(w.tabs()->count(), int(stored.size()));
        if (!stored.isEmpty()) {
            auto *window = dynamic_cast<SpecWindow *>(w.tabs()->currentWidget());
            QVERIFY(window);
            Statement st = f.dm->Connection.prepare(u"select ID from cfg_list"_s);
            QVERIFY(st.step());
            QCOMPARE(window->windowKey().toInt(), st.columnInt(0));
        }
    }

    void catalogueSearchUsesTheActiveCatalogueWindowAndOneDialog() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAction *command = w.findChild<QAction *>(u"actCatalogSearch"_s);
        QVERIFY(command && command->isEnabled());
        QVERIFY(!w.searchItemDialogIfMade());

        // No catalogue window yet: one opens, and its search dialog shows.
        command->trigger();
        QCOMPARE(w.tabs()->count(), 1);
        auto *catalog = qobject_cast<TFormCatalog2 *>(w.tabs()->currentWidget());
        QVERIFY(catalog);
        TDlgSearchItemForm2 *dialog = w.searchItemDialogIfMade();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->OnCatalogItemSelected);

        // With a catalogue window active no other opens, and the dialog is the same one.
        dialog->hide();
        command->trigger();
        QCOMPARE(w.tabs()->count(), 1);
        QCOMPARE(w.searchItemDialog(), dialog);
        QVERIFY(dialog->isVisible());

        // Another kind of tab active: a new catalogue window opens for the search.
        w.ShowNews();
        QCOMPARE(w.tabs()->count(), 2);
        command->trigger();
        QCOMPARE(w.tabs()->count(), 3);
        QVERIFY(qobject_cast<TFormCatalog2 *>(w.tabs()->currentWidget()));
        QCOMPARE(w.searchItemDialog(), dialog);
    }

    void programTableBuildsTheCatalogueWithServices() {
        DataModuleFixture f;
        TVexloFormMain w(*f.dm);
        const WindowRegistry withServices = programWindowKinds(*f.dm, &w);
        QVERIFY(withServices.find(FormType::Catalog)->available());
        const WindowRegistry without = programWindowKinds(*f.dm);
        QVERIFY(!without.find(FormType::Catalog)->available());
        QWidget *built = withServices.find(FormType::Catalog)->create(WindowArgs());
        QVERIFY(qobject_cast<TFormCatalog2 *>(built));
        QCOMPARE(tabWindowOf(built)->formType(), u"TFormCatalog"_s);
        delete built;
    }
};

QTEST_MAIN(MainWindowCatalogTest)
#include "main_window_catalog_test.moc"
