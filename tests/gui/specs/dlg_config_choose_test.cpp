// The list of specifications: its rows, totals and dates newest first, the empty list, opening
// by Enter and double click, Escape, and deleting with and without an open window (Cancel,
// OK, a window that will not close, a file that refuses the delete), alone and inside the
// main window with its real tabs.

#include "settings/dialog_test_support.h"
#include "shell/main_test_support.h"
#include "test_support.h"

#include "grid/data_grid.h"
#include "grid/grid_model.h"
#include "shell/main_window.h"
#include "shell/tab_window.h"
#include "shell/window_registry.h"
#include "shell/window_services.h"
#include "specs/dlg_config_choose.h"
#include "text/date_value.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <set>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Builds a creation date in local time, in the number form that CREATIONDATE stores.
double at(int y, int mo, int d, int h, int mi, int s) {
    return toDateValue(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

// Records what the dialog asks of the main window; `open` are the specifications whose
// windows are open, and those in `refusing` will not close.
class RecordingServices : public WindowServices {
public:
    QStringList calls;
    // CloseConfigForm removes entries from this set, so later questions see the window as closed.
    std::set<int> open;
    std::set<int> refusing;

    TDlgSearchItemForm2 *searchItemDialog() override { return nullptr; }
    QWidget *OpenPriceForm(int, int) override { return nullptr; }
    // Returns null although the call is recorded. The opening test relies on the dialog closing as
    // accepted all the same.
    QWidget *ShowConfig(int ID) override {
        calls << u"ShowConfig %1"_s.arg(ID);
        return nullptr;
    }
    void RefreshConfigForm(int ID) override { calls << u"RefreshConfigForm %1"_s.arg(ID); }
    // A plain question is not recorded, so tests can expect an empty call list even where the
    // dialog has asked about open windows.
    bool isConfigFormOpen(int ID) override { return open.count(ID) > 0; }
    bool CloseConfigForm(int ID) override {
        calls << u"CloseConfigForm %1"_s.arg(ID);
        // Checked before the erase, so a refusing window stays in open. An ID that is not open
        // counts as closed and gives true.
        if (refusing.count(ID))
            return false;
        open.erase(ID);
        return true;
    }
    QWidget *dialogParent() override { return nullptr; }
    void showStatusNote(const QString &text) override { calls << u"note: "_s + text; }
};

// A specification with rows given as (PITEMID, PRICE, COUNT); returns its ID.
qint64 addSpec(SqliteConnection &c, const QString &name, double created,
               const QList<std::tuple<qint64, double, double>> &rows = {}) {
    Statement list = c.prepare(u"insert into cfg_list (CFGNAME,CREATIONDATE) values(?,?)"_s);
    list.bind(1, QStringView(name)).bind(2, created).run();
    // Must be read before the item rows go in, because each insert replaces the connection's last
    // row ID.
    const qint64 id = c.lastInsertRowId();
    Statement item = c.prepare(u"insert into cfg_item (PITEMID,PRICE,COUNT,ORDERNO,CFGID) "
                               u"values(?,?,?,?,?)"_s);
    int orderNo = 0;
    for (const auto &[pitemId, price, count] : rows) {
        // ORDERNO runs from 1 in the order the rows were given.
        item.bind(1, pitemId).bind(2, price).bind(3, count).bind(4, ++orderNo).bind(5, id).run();
        // SQLite takes no new bindings on a statement that has run until it is reset, so the next
        // row depends on this.
        item.reset();
    }
    return id;
}

// The shown rows' texts: name | total | date, top to bottom.
QStringList shownRows(const DataGrid &grid) {
    // Follows the order of the view, so comparing the whole list checks the sorting as well as the
    // texts.
    QStringList rows;
    for (int record : grid.shownRecords())
        rows << grid.displayText(record, TDlgConfigChoose::ColName, false) + u" | "_s +
                    grid.displayText(record, TDlgConfigChoose::ColTotal, false) + u" | "_s +
                    grid.displayText(record, TDlgConfigChoose::ColCreated, false);
    return rows;
}

// The record showing specification `id`, or -1.
int recordOf(const DataGrid &grid, qint64 id) {
    // Gives a record index, not a row of the view; the mouse test converts it with rowOfRecord.
    // Look it up again after a reload or a delete, since the records may have moved.
    for (int r = 0; r < grid.recordCount(); ++r)
        if (grid.data().integer(r, TDlgConfigChoose::ColId) == id)
            return r;
    return -1;
}

// The message box that comes up next: its text kept, answered with `button`.
std::shared_ptr<bool> answerBox(QMessageBox::StandardButton button, QString *text) {
    // Call this before the action that opens the box, because that action blocks until the box is
    // answered. The text pointer is captured as it is, so the string must live until then. The
    // returned flag turns true once the box has come.
    return test::whenModal([=](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        *text = box->text();
        // Null when the box does not offer this button, so the check also proves that the expected
        // choice is there.
        QAbstractButton *b = box->button(button);
        QVERIFY(b);
        b->click();
    });
}

const QString kQuestion = u"Конфигурация открыта в закладке, закрыть закладку и удалить?"_s;

// A data module with two specifications and the dialog over them.
struct Fixture {
    test::TempDataModule db;
    RecordingServices services;
    qint64 older = 0;
    qint64 newer = 0;
    // Declared last so that it is destroyed first, while the connection and the services it refers
    // to still exist.
    std::unique_ptr<TDlgConfigChoose> dialog;

    Fixture() {
        // Fixes the number format before any total is turned into text, so results do not depend
        // on the machine's locale.
        test::useEnglishNumbers();
        SqliteConnection &c = db.dm().Connection;
        // Two item rows here and one below, so stored() gives \"1/2\" for the older and \"1/1\"
        // for the newer specification.
        older = addSpec(c, u"Офис"_s, at(2026, 3, 4, 9, 5, 7), {{10, 100, 2}, {0, 0, 1}});
        newer = addSpec(c, u"Склад"_s, at(2026, 3, 5, 14, 30, 15), {{-100, 50, 1}});
        dialog = std::make_unique<TDlgConfigChoose>(c, services);
        // The tests on this fixture use show() or call the actions directly, not execFresh(), so
        // the list has to be read here.
        dialog->reload();
    }
    // Asks by file name and not through the dialog's connection, so the tests judge what has
    // reached the file.
    qint64 fileCount(const QString &sql) const { return test::queryInt(db.databaseFile(), sql); }
    // Whether the file holds the specification and how many rows it has: "1/2".
    QString stored(qint64 id) const {
        // Joining both counts shows a half-done delete: \"0/0\" is a full one, while \"0/2\" would
        // mean rows left without their specification and \"1/0\" a specification robbed of its
        // rows.
        return u"%1/%2"_s.arg(fileCount(u"select count(*) from cfg_list where ID = %1"_s.arg(id)))
            .arg(fileCount(u"select count(*) from cfg_item where CFGID = %1"_s.arg(id)));
    }
};

// A specification window stand-in with its key that closes only when allowed.
class SpecWindow : public QWidget, public TabWindow {
public:
    explicit SpecWindow(QVariant key) : m_key(std::move(key)) {}
    QString formType() const override { return u"TFormConfig"_s; }
    // The main window finds a specification's tab by this key, so it must be the one the window
    // was created with.
    QVariant windowKey() const override { return m_key; }
    bool canClose() override { return mayClose; }
    bool mayClose = true;

private:
    QVariant m_key;
};

WindowRegistry kindsWithSpecWindow(TDM &dm) {
    WindowRegistry r = programWindowKinds(dm, nullptr);
    // A copy of the registered kind, so flags and caption stay those of the program and only the
    // builder changes. The kind must exist, as the result of find is dereferenced at once.
    WindowKind kind = *r.find(FormType::Config);
    kind.create = [](const WindowArgs &args) -> QWidget * { return new SpecWindow(args.key); };
    // Adding a kind with a type that is already there replaces it, which is why ShowConfig later
    // yields SpecWindow objects.
    r.add(kind);
    return r;
}

} // namespace

class DlgConfigChooseTest : public QObject {
    Q_OBJECT
private slots:
    void listsEverySpecificationNewestFirstWithTotalsAndDates() {
        test::TempDataModule db;
        test::useEnglishNumbers();
        SqliteConnection &c = db.dm().Connection;
        // Item 99999 and position 88888 do not exist: their rows still count in the total.
        addSpec(c, u"Офис"_s, at(2026, 3, 4, 9, 5, 7),
                {{99999, 1000.5, 1}, {-88888, 100, 2}, {0, 0, 1}});
        // Without rows the total is shown blank, not as zero. The dates go in as the 4th, 6th and
        // 5th, so neither insertion order nor its reverse would pass for newest first.
        addSpec(c, u"Пустая"_s, at(2026, 3, 6, 23, 59, 59));
        addSpec(c, u"Квота \"А\""_s, at(2026, 3, 5, 14, 30, 15), {{0, 0, 1}, {-88888, -10, 3}});
        RecordingServices services;
        TDlgConfigChoose dialog(c, services);
        QCOMPARE(dialog.windowTitle(), u"Спецификации"_s);
        dialog.reload();
        QCOMPARE(shownRows(*dialog.grid()),
                 (QStringList{u"Пустая |  | 06.03.2026 23:59:59"_s,
                              u"Квота \"А\" | -30.00 | 05.03.2026 14:30:15"_s,
                              u"Офис | 1,200.50 | 04.03.2026 09:05:07"_s}));
        const GridColumns &columns = dialog.grid()->columns();
        QCOMPARE(columns[TDlgConfigChoose::ColName].caption, u"Наименование"_s);
        QCOMPARE(columns[TDlgConfigChoose::ColTotal].caption, u"Сумма по спецификации"_s);
        QCOMPARE(columns[TDlgConfigChoose::ColCreated].caption, u"Дата создания"_s);
        // The dialog was never shown, so isVisible() would be false for every child. isHidden()
        // tells whether the label itself was hidden.
        QVERIFY(dialog.noDataLabel()->isHidden());
        // The newest has the focus.
        QCOMPARE(dialog.grid()->displayText(dialog.grid()->focusedRecord(),
                                            TDlgConfigChoose::ColName, false),
                 u"Пустая"_s);
        // Reading the list asks nothing of the main window.
        QVERIFY(services.calls.isEmpty());
    }

    void anEmptyListSaysSoAndEachShowingReloads() {
        test::TempDataModule db;
        RecordingServices services;
        TDlgConfigChoose dialog(db.dm().Connection, services);
        dialog.reload();
        QCOMPARE(dialog.grid()->recordCount(), 0);
        QVERIFY(!dialog.noDataLabel()->isHidden());
        QCOMPARE(dialog.noDataLabel()->text(), u"<Нет данных>"_s);
        // The text is drawn as it stands, not read as a markup tag (which would draw nothing).
        {
            // grab() paints the label into a picture without showing the dialog.
            const QImage picture = dialog.noDataLabel()->grab().toImage();
            int dark = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    dark += qGray(picture.pixel(x, y)) < 128;
            // Counts pixels darker than middle grey. Text swallowed as a tag would leave none, and
            // the margin of 20 keeps a few stray pixels from passing as text.
            QVERIFY2(dark > 20, "the label draws no text");
        }
        QVERIFY(!dialog.deleteAction()->isEnabled());
        // Enter with no row does nothing.
        dialog.show();
        QTest::keyClick(dialog.grid(), Qt::Key_Return);
        QVERIFY(services.calls.isEmpty());
        QVERIFY(dialog.isVisible());
        dialog.hide();

        // Added while the dialog is hidden and without calling reload(), so only execFresh() can
        // bring the row into the list.
        addSpec(db.dm().Connection, u"Новая"_s, at(2026, 1, 2, 3, 4, 5));
        // Set up before execFresh(), which does not return until the dialog closes. The checks run
        // inside its event loop, and Escape at the end lets it go on.
        auto shown = test::whenModal([&](QWidget *w) {
            QCOMPARE(w, &dialog);
            QCOMPARE(dialog.grid()->recordCount(), 1);
            QVERIFY(dialog.noDataLabel()->isHidden());
            QVERIFY(dialog.deleteAction()->isEnabled());
            QTest::keyClick(dialog.grid(), Qt::Key_Escape);
        });
        QCOMPARE(dialog.execFresh(), int(QDialog::Rejected));
        // Without this the test would pass even if the callback, and all the checks in it, had
        // never run.
        QVERIFY(*shown);
        QVERIFY(services.calls.isEmpty());
    }

    void opensTheFocusedSpecificationAndCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << u"enter"_s;
        QTest::newRow("keypad Enter") << u"keypad"_s;
        QTest::newRow("double click") << u"double"_s;
    }
    void opensTheFocusedSpecificationAndCloses() {
        QFETCH(QString, how);
        Fixture f;
        DataGrid *grid = f.dialog->grid();
        // The older one, not the first row.
        const int record = recordOf(*grid, f.older);
        QVERIFY(record >= 0);
        f.dialog->show();
        // The cell's rectangle is only reliable once the window is laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
        if (how == u"double"_s) {
            // The view is addressed by row, the data by record, so the index must be converted
            // before asking for the cell.
            const int row = grid->gridModel()->rowOfRecord(record);
            QCOMPARE(row, 1);
            const QRect cell =
                grid->visualRect(grid->model()->index(row, TDlgConfigChoose::ColName));
            QVERIFY(cell.isValid());
            // visualRect() answers in viewport coordinates, so the click goes to the viewport. No
            // focus is set first: the double click itself has to pick the row.
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            grid->setFocusedRecord(record);
            // Qt reports the main key as Key_Return and the keypad one as Key_Enter with the
            // keypad modifier, so both must be handled.
            QTest::keyClick(grid, how == u"enter"_s ? Qt::Key_Return : Qt::Key_Enter,
                            how == u"enter"_s ? Qt::NoModifier : Qt::KeypadModifier);
        }
        QCOMPARE(f.services.calls, QStringList{u"ShowConfig %1"_s.arg(f.older)});
        // Opening closes the dialog with Accepted, even though the services returned no window.
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
    }

    void deletesTheFocusedSpecification_data() {
        QTest::addColumn<bool>("windowOpen");
        QTest::addColumn<bool>("windowRefuses");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("deleted");
        // The answer 0 is not used here, because no box is expected. The calls are listed without
        // the ID, which is known only once the fixture exists.
        QTest::newRow("no window: no question") << false << false << 0 << QStringList{} << true;
        QTest::newRow("open window, Cancel")
            << true << false << int(QMessageBox::Cancel) << QStringList{} << false;
        QTest::newRow("open window, OK")
            << true << false << int(QMessageBox::Ok) << QStringList{u"CloseConfigForm"_s} << true;
        // OK alone is not enough: the close is asked for, refused, and the specification stays.
        QTest::newRow("open window that will not close, OK")
            << true << true << int(QMessageBox::Ok) << QStringList{u"CloseConfigForm"_s} << false;
    }
    void deletesTheFocusedSpecification() {
        QFETCH(bool, windowOpen);
        QFETCH(bool, windowRefuses);
        QFETCH(int, answer);
        QFETCH(QStringList, calls);
        QFETCH(bool, deleted);
        Fixture f;
        if (windowOpen)
            f.services.open.insert(int(f.older));
        if (windowRefuses)
            f.services.refusing.insert(int(f.older));
        DataGrid *grid = f.dialog->grid();
        grid->setFocusedRecord(recordOf(*grid, f.older));
        QAction *del = f.dialog->deleteAction();
        QCOMPARE(del->text(), u"Удалить"_s);
        // Being among the grid's actions, together with the ActionsContextMenu policy, is what
        // puts the command in the grid's context menu.
        QVERIFY(grid->actions().contains(del));
        QCOMPARE(grid->contextMenuPolicy(), Qt::ActionsContextMenu);

        QString question;
        std::shared_ptr<bool> asked;
        // The answer is prepared only when a window is open, as the box appears in that case
        // alone.
        if (windowOpen)
            asked = answerBox(QMessageBox::StandardButton(answer), &question);
        // Returns after the whole delete, box included, so the results can be checked directly
        // below.
        del->trigger();
        if (windowOpen) {
            QVERIFY(*asked);
            QCOMPARE(question, kQuestion);
        }
        // Completes the expected calls, for example \"CloseConfigForm\" becomes \"CloseConfigForm
        // 1\" when the older ID is 1.
        for (QString &c : calls)
            c += u" %1"_s.arg(f.older);
        QCOMPARE(f.services.calls, calls);
        QCOMPARE(f.stored(f.older), deleted ? u"0/0"_s : u"1/2"_s);
        // The other specification must keep its row in both tables, which catches a delete without
        // the right condition.
        QCOMPARE(f.stored(f.newer), u"1/1"_s);
        // The list is what the file holds.
        QCOMPARE(grid->recordCount(), deleted ? 1 : 2);
        QCOMPARE(recordOf(*grid, f.older) >= 0, !deleted);
        QVERIFY(recordOf(*grid, f.newer) >= 0);
    }

    // The file refuses the second delete: the user is told, the specification stays whole
    // with all its rows, and the list still shows it.
    void aRefusedDeleteIsReportedAndKeepsTheSpecificationWhole() {
        Fixture f;
        // The abort undoes only the statement that fired the trigger. Item rows deleted earlier in
        // the same transaction come back only if the dialog rolls it back, which the \"1/2\" below
        // checks.
        f.db.dm().Connection.exec(u"create trigger keep_cfg_list before delete on cfg_list "
                                  u"begin select raise(abort, 'injected failure'); end"_s);
        DataGrid *grid = f.dialog->grid();
        grid->setFocusedRecord(recordOf(*grid, f.older));
        QString message;
        auto shown = answerBox(QMessageBox::Ok, &message);
        f.dialog->deleteAction()->trigger();
        QVERIFY(*shown);
        QVERIFY2(message.contains(u"injected failure"_s), qPrintable(message));
        // A transaction left open here would hold the connection and get in the way of later
        // writes.
        QVERIFY(!f.db.dm().Connection.inTransaction());
        QCOMPARE(f.stored(f.older), u"1/2"_s);
        QCOMPARE(grid->recordCount(), 2);
        QVERIFY(recordOf(*grid, f.older) >= 0);
    }

    // Through the menu of the main window, whose tabs hold the specification windows.
    void theMainWindowsCommandKeepsOneChooserOverItsTabs_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel);
        QTest::newRow("OK") << int(QMessageBox::Ok);
    }
    void theMainWindowsCommandKeepsOneChooserOverItsTabs() {
        QFETCH(int, answer);
        test::DataModuleFixture m;
        SqliteConnection &c = m.dm->Connection;
        const qint64 a = addSpec(c, u"A"_s, at(2026, 2, 1, 10, 0, 0), {{0, 0, 1}});
        const qint64 b = addSpec(c, u"B"_s, at(2026, 2, 2, 10, 0, 0));
        TVexloFormMain w(*m.dm, kindsWithSpecWindow(*m.dm));
        QAction *command = w.findChild<QAction *>(u"actChooseSpec"_s);
        QVERIFY(command && command->isEnabled());
        // The chooser is created on first use, so there is none before the command runs.
        QVERIFY(!w.DlgConfigChoose());
        QVERIFY(!w.isConfigFormOpen(int(a)));
        QVERIFY(w.ShowConfig(int(a)));
        QVERIFY(w.ShowConfig(int(b)));
        QVERIFY(w.isConfigFormOpen(int(a)));
        QCOMPARE(w.tabs()->count(), 2);

        // Deleting A with its tab open.
        QString question;
        // Two modal loops are nested. This callback runs inside the chooser's loop and prepares
        // the answer to the question before deleteFocused() opens it.
        auto done = test::whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<TDlgConfigChoose *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->grid()->recordCount(), 2);
            dialog->grid()->setFocusedRecord(recordOf(*dialog->grid(), a));
            auto asked = answerBox(QMessageBox::StandardButton(answer), &question);
            dialog->deleteFocused();
            QVERIFY(*asked);
            // Ends the chooser's loop; until then the trigger() below does not return.
            dialog->reject();
        });
        command->trigger();
        QVERIFY(*done);
        QCOMPARE(question, kQuestion);
        const bool ok = answer == QMessageBox::Ok;
        // Cancel leaves tab, specification and item row in place, while OK removes all three: one
        // tab of two remains and both counts fall to 0.
        QCOMPARE(w.isConfigFormOpen(int(a)), !ok);
        QCOMPARE(w.tabs()->count(), ok ? 1 : 2);
        QCOMPARE(test::queryInt(m.dm->Connection.fileName(),
                                u"select count(*) from cfg_list where ID = %1"_s.arg(a)),
                 ok ? 0 : 1);
        QCOMPARE(test::queryInt(m.dm->Connection.fileName(),
                                u"select count(*) from cfg_item where CFGID = %1"_s.arg(a)),
                 ok ? 0 : 1);
        TDlgConfigChoose *kept = w.DlgConfigChoose();
        QVERIFY(kept);

        // The same dialog comes again with the list read anew and opens B's tab by Enter.
        w.tabs()->setCurrentIndex(0);
        const qint64 c2 = addSpec(c, u"C"_s, at(2026, 2, 3, 10, 0, 0));
        done = test::whenModal([&](QWidget *modal) {
            QCOMPARE(modal, kept);
            // After OK the list holds B and C, after Cancel A, B and C. C was added behind the
            // dialog's back, so its presence proves a new reading.
            QCOMPARE(kept->grid()->recordCount(), ok ? 2 : 3);
            QVERIFY(recordOf(*kept->grid(), c2) >= 0);
            kept->grid()->setFocusedRecord(recordOf(*kept->grid(), b));
            QTest::keyClick(kept->grid(), Qt::Key_Return);
        });
        command->trigger();
        QVERIFY(*done);
        // The same object served both commands; closing it only hid it.
        QCOMPARE(w.DlgConfigChoose(), kept);
        QVERIFY(!kept->isVisible());
        auto *current = dynamic_cast<SpecWindow *>(w.tabs()->currentWidget());
        QVERIFY(current);
        QCOMPARE(current->windowKey().toLongLong(), b);
        // B was open already, so its tab is brought forward and no second one is added.
        QCOMPARE(w.tabs()->count(), ok ? 1 : 2);
    }

    // A tab that will not close keeps its specification: no delete after OK.
    void aTabThatWillNotCloseKeepsItsSpecification() {
        test::DataModuleFixture m;
        const qint64 a = addSpec(m.dm->Connection, u"A"_s, at(2026, 2, 1, 10, 0, 0), {{0, 0, 1}});
        TVexloFormMain w(*m.dm, kindsWithSpecWindow(*m.dm));
        // ShowConfig returns the tab's widget, which gives the test a handle to make it refuse.
        auto *window = dynamic_cast<SpecWindow *>(w.ShowConfig(int(a)));
        QVERIFY(window);
        window->mayClose = false;
        // The refusal from canClose() comes back as false and the tab stays, which is what tells
        // the dialog not to delete.
        QVERIFY(!w.CloseConfigForm(int(a)));
        QVERIFY(w.isConfigFormOpen(int(a)));
        window->mayClose = true;
        // The window must not be touched through the pointer after this, as closing takes its tab
        // away.
        QVERIFY(w.CloseConfigForm(int(a)));
        QVERIFY(!w.isConfigFormOpen(int(a)));
        QCOMPARE(w.tabs()->count(), 0);
        // Nothing open: nothing to close.
        QVERIFY(w.CloseConfigForm(int(a)));
    }
};

QTEST_MAIN(DlgConfigChooseTest)
#include "dlg_config_choose_test.moc"
