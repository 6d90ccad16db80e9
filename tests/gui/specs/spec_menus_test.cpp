// The two add-to-specification submenus: their entries, the order numbers and prices of the
// rows they add, the name box of a new specification, which window command follows, and a
// database that refuses the write.

#include "settings/dialog_test_support.h"
#include "test_support.h"

#include "shell/window_services.h"
#include "specs/spec_menus.h"
#include "text/date_value.h"

#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Records what the submenus ask of the main window.
class RecordingServices : public WindowServices {
public:
    // One entry for each recorded call, in call order. Tests compare the whole list, so an extra
    // call, a missing one or a swapped order fails them.
    QStringList calls;
    QWidget parent;

    TDlgSearchItemForm2 *searchItemDialog() override { return nullptr; }
    // No test expects this entry, so asking for a price window would show up as a surplus line in
    // the list comparison.
    QWidget *OpenPriceForm(int FPListID, int PitemId) override {
        calls << u"OpenPriceForm %1 %2"_s.arg(FPListID).arg(PitemId);
        return nullptr;
    }
    QWidget *ShowConfig(int ID) override {
        calls << u"ShowConfig %1"_s.arg(ID);
        return nullptr;
    }
    void RefreshConfigForm(int ID) override { calls << u"RefreshConfigForm %1"_s.arg(ID); }
    QWidget *dialogParent() override { return &parent; }
    void showStatusNote(const QString &text) override { calls << u"note: "_s + text; }
};

// A data module, a context menu with the submenus, and the rows its grid would hand over.
struct Fixture {
    test::TempDataModule db;
    RecordingServices services;
    QMenu contextMenu;
    // The callback returns a copy of this at the moment it is asked, so a test may replace the
    // rows after the menu was shown and before an entry is chosen.
    std::vector<SpecAddRow> rows;
    int skipped = 0;
    // Counts the callback's runs, which lets a test check that the selection is fetched once, for
    // the chosen entry, and not for the showing.
    int rowRequests = 0;
    SpecMenus *menus = nullptr;

    // The ordinary action goes in before SpecMenus is built, so the two submenus land behind it at
    // indexes 1 and 2. The callback captures this, so the fixture has to stay where it was
    // constructed; the tests keep it as a local.
    Fixture() {
        contextMenu.addAction(u"Копировать строчку"_s);
        menus = new SpecMenus(db.dm(), services, &contextMenu, [this](int *skippedOut) {
            ++rowRequests;
            *skippedOut = skipped;
            return rows;
        });
    }

    // A specification with rows at the given order numbers; returns its ID.
    qint64 addSpec(const QString &name, double created, const QList<int> &orderNos = {}) {
        SqliteConnection &c = db.dm().Connection;
        Statement list = c.prepare(u"insert into cfg_list (CFGNAME,CREATIONDATE) values(?,?)"_s);
        list.bind(1, QStringView(name)).bind(2, created).run();
        // Has to be read before the item inserts below, since each of them changes the
        // connection's last row ID.
        const qint64 id = c.lastInsertRowId();
        Statement item = c.prepare(
            u"insert into cfg_item (PITEMID,COUNT,ORDERNO,CFGID,PRICE) values(5,3,?,?,10)"_s);
        for (int orderNo : orderNos) {
            item.bind(1, orderNo).bind(2, id).run();
            // A statement that has run must be reset before SQLite accepts new bindings, and the
            // loop reuses one prepared insert for all order numbers.
            item.reset();
        }
        return id;
    }

    // Shows the context menu and closes it again, as a right click and Escape would.
    void openContextMenu() {
        // popup() returns at once, unlike exec(), so the menu can be closed on the next line. The
        // showing itself is what makes the submenus rebuild their entries from the database.
        contextMenu.popup(QPoint(0, 0));
        contextMenu.close();
    }

    static QStringList captions(QMenu *menu) {
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        return texts;
    }

    // Matches the whole caption, including the date and seconds, and gives nullptr when no entry
    // has it. An ampersand in a name must be written doubled here, as it is in the action's text.
    QAction *entry(QMenu *menu, const QString &caption) {
        for (QAction *a : menu->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }

    // "PITEMID/COUNT/ORDERNO/PRICE" of the specification's rows by ORDERNO, from the file.
    QString rowsOf(qint64 cfgId) const {
        return test::queryText(
            db.databaseFile(),
            u"select group_concat(r, ' ') from (select PITEMID || '/' || COUNT || '/' || "
            u"ORDERNO || '/' || PRICE as r from cfg_item where CFGID = %1 order by ORDERNO, ID)"_s
                .arg(cfgId));
    }
    // The table name is joined into the statement because SQL parameters cannot stand for
    // identifiers; callers pass fixed names.
    qint64 count(const QString &table) const {
        return test::queryInt(db.databaseFile(), u"select count(*) from "_s + table);
    }
};

// Answers the next input box with `text` (accepting or cancelling it), keeping its title and
// prompt.
std::shared_ptr<bool> answerNameBox(const QString &text, bool accept, QString *title,
                                    QString *prompt) {
    return test::whenModal([=](QWidget *w) {
        auto *box = qobject_cast<QInputDialog *>(w);
        // A failure here leaves just this callback; the test function goes on and has to look at
        // the flag itself.
        QVERIFY(box);
        *title = box->windowTitle();
        *prompt = box->labelText();
        // Set for a cancelled box too, so the cancel case really has a name in the box that must
        // be ignored.
        box->setTextValue(text);
        if (accept)
            box->accept();
        else
            box->reject();
    });
}

} // namespace

class SpecMenusTest : public QObject {
    Q_OBJECT
private slots:
    void submenusFollowTheContextMenu() {
        Fixture f;
        QCOMPARE(
            Fixture::captions(&f.contextMenu),
            QStringList({u"Копировать строчку"_s, u"Добавить в спецификацию и открыть ее ..."_s,
                         u"Добавить в спецификацию ..."_s}));
        QCOMPARE(f.contextMenu.actions()[1]->menu(), f.menus->addAndOpenMenu());
        QCOMPARE(f.contextMenu.actions()[2]->menu(), f.menus->addMenu());
        // One switch governs both submenus, so each state is checked on both.
        f.menus->setEnabled(false);
        QVERIFY(!f.menus->addAndOpenMenu()->isEnabled());
        QVERIFY(!f.menus->addMenu()->isEnabled());
        f.menus->setEnabled(true);
        QVERIFY(f.menus->addAndOpenMenu()->isEnabled());
        QVERIFY(f.menus->addMenu()->isEnabled());
    }

    // Newest first, to the second, names as typed; a specification created after the first
    // showing appears at the next one, and a deleted one goes.
    void entriesAreRebuiltNewestFirstWithSeconds() {
        // The rows are inserted in neither date order nor its reverse: the 10:20:35 one comes
        // before the 10:20:04 one of the same minute. Sorting by ID, or by a date cut to minutes,
        // could therefore not be relied on to give the expected list.
        Fixture f;
        // Single-digit day, month, hour, minute and second check the zero padding: 01.03.2026
        // 09:05:07.
        f.addSpec(u"Старая"_s, toDateValue(QDate(2026, 3, 1), QTime(9, 5, 7)));
        const qint64 quoted = f.addSpec(u"Сервер \"Альфа\", R&D"_s,
                                        toDateValue(QDate(2026, 12, 15), QTime(10, 20, 35)));
        f.addSpec(u"Та же минута"_s, toDateValue(QDate(2026, 12, 15), QTime(10, 20, 4)));
        f.openContextMenu();
        // Qt takes a single ampersand in an action's text as a shortcut mark, so "R&D" must appear
        // as "R&&D" to be shown as typed.
        const QStringList expected = {
            u"Новая спецификация"_s,
            u"Сервер \"Альфа\", R&&D от 15.12.2026 10:20:35"_s,
            u"Та же минута от 15.12.2026 10:20:04"_s,
            u"Старая от 01.03.2026 09:05:07"_s,
        };
        QCOMPARE(Fixture::captions(f.menus->addAndOpenMenu()), expected);
        QCOMPARE(Fixture::captions(f.menus->addMenu()), expected);
        // Index 0 is the entry for a new specification, so the newest existing one is at 1. The
        // action's data holds the specification's ID, which is how the entry is tied to its record
        // whatever the caption says.
        QCOMPARE(f.menus->addMenu()->actions()[1]->data().toLongLong(), quoted);

        // Both changes are made while the menu is closed and must show up together at the next
        // showing: the new one moves to index 1 and the deleted one drops off the end.
        f.addSpec(u"Новейшая"_s, toDateValue(QDate(2026, 12, 15), QTime(23, 59, 59)));
        f.db.dm().Connection.exec(u"delete from cfg_list where CFGNAME = 'Старая'"_s);
        f.openContextMenu();
        const QStringList rebuilt = {
            u"Новая спецификация"_s,
            u"Новейшая от 15.12.2026 23:59:59"_s,
            u"Сервер \"Альфа\", R&&D от 15.12.2026 10:20:35"_s,
            u"Та же минута от 15.12.2026 10:20:04"_s,
        };
        QCOMPARE(Fixture::captions(f.menus->addAndOpenMenu()), rebuilt);
        QCOMPARE(Fixture::captions(f.menus->addMenu()), rebuilt);
    }

    // New rows continue after the specification's highest order number, so 7 leads to 8 and 9, and
    // an empty specification starts at 1. The list {7, 2} puts the highest first, so taking the
    // last inserted row's number would give 3 and fail. Added rows have count 1. The %1 in the
    // call is filled with the ID once it is known.
    void addingToAnExistingSpecification_data() {
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("call");
        QTest::newRow("highest 7, add and open")
            << QList<int>{3, 7} << true << u"5/3/3/10 5/3/7/10 12/1/8/49.9 -100/1/9/1234.5"_s
            << u"ShowConfig %1"_s;
        QTest::newRow("highest 7, add")
            << QList<int>{7, 2} << false << u"5/3/2/10 5/3/7/10 12/1/8/49.9 -100/1/9/1234.5"_s
            << u"RefreshConfigForm %1"_s;
        QTest::newRow("empty, add") << QList<int>{} << false << u"12/1/1/49.9 -100/1/2/1234.5"_s
                                    << u"RefreshConfigForm %1"_s;
        QTest::newRow("empty, add and open")
            << QList<int>{} << true << u"12/1/1/49.9 -100/1/2/1234.5"_s << u"ShowConfig %1"_s;
    }
    void addingToAnExistingSpecification() {
        QFETCH(QList<int>, existing);
        QFETCH(bool, open);
        QFETCH(QString, expected);
        QFETCH(QString, call);
        Fixture f;
        // Its order number 20 is above the target's, so a maximum taken over all specifications
        // would number the new rows from 21. It must also come out unchanged.
        const qint64 other = f.addSpec(u"Другая"_s, 46000, {20});
        const qint64 id = f.addSpec(u"Цель"_s, 46001, existing);
        f.rows = {{77, 1}}; // the selection when the menu opened
        f.openContextMenu();
        f.rows = {{12, 49.9}, {-100, 1234.5}}; // the selection when the entry is chosen
        QSignalSpy added(f.menus, &SpecMenus::rowsAdded);
        QMenu *menu = open ? f.menus->addAndOpenMenu() : f.menus->addMenu();
        // The date is day number 46001 from above; a whole number means midnight, hence the zeros.
        QAction *action = f.entry(menu, u"Цель от 10.12.2025 00:00:00"_s);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(f.rowsOf(id), expected);
        QCOMPARE(f.rowsOf(other), u"5/3/20/10"_s);
        QCOMPARE(f.count(u"cfg_list"_s), 2);
        QCOMPARE(f.services.calls, QStringList{call.arg(id)});
        QCOMPARE(added.size(), 1);
        // The signal's arguments are the specification's ID, the number of rows added and the
        // number skipped.
        QCOMPARE(added[0], QVariantList({id, 2, 0}));
        // One request for both the showing and the choice: together with the replaced rows this
        // shows that the selection is read when the entry is chosen.
        QCOMPARE(f.rowRequests, 1);
    }

    // The name is stored exactly as typed, the rows numbered from 0, the new window opened or
    // an open one refreshed.
    void newSpecification_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("call");
        QTest::newRow("add and open") << true << u"ShowConfig %1"_s;
        QTest::newRow("add") << false << u"RefreshConfigForm %1"_s;
    }
    void newSpecification() {
        QFETCH(bool, open);
        QFETCH(QString, call);
        Fixture f;
        f.addSpec(u"Другая"_s, 46000, {4});
        // Item IDs are out of order and partly negative, so the expected 0, 1, 2 below also prove
        // that the rows keep the order in which they were handed over.
        f.rows = {{-101, 52}, {20, 300.25}, {-100, 51.5}};
        QSignalSpy added(f.menus, &SpecMenus::rowsAdded);
        QMenu *menu = open ? f.menus->addAndOpenMenu() : f.menus->addMenu();
        f.openContextMenu();
        QString title, prompt;
        // Outer spaces, quotes and a comma are all part of the name; trimming or unescaped quoting
        // would break the comparison with the stored text.
        const QString name = u"  Сервер \"Альфа\", 2 шт "_s;
        auto answered = answerNameBox(name, true, &title, &prompt);
        // Taken on both sides of the trigger, because the creation time cannot be known exactly;
        // the stored value must lie between them.
        const double before = toDateValue(QDateTime::currentDateTime());
        menu->actions().first()->trigger();
        const double after = toDateValue(QDateTime::currentDateTime());
        QVERIFY(*answered);
        QCOMPARE(title, u"Новая спецификация"_s);
        QCOMPARE(prompt, u"Наименование"_s);
        QCOMPARE(f.count(u"cfg_list"_s), 2);
        // The new record was inserted last, so it has the higher of the two IDs.
        const qint64 id = test::queryInt(f.db.databaseFile(), u"select max(ID) from cfg_list"_s);
        QCOMPARE(test::queryText(f.db.databaseFile(),
                                 u"select CFGNAME from cfg_list where ID = %1"_s.arg(id)),
                 name);
        const double created =
            test::queryText(f.db.databaseFile(),
                            u"select CREATIONDATE from cfg_list where ID = %1"_s.arg(id))
                .toDouble();
        QVERIFY2(created >= before && created <= after, "created now");
        // A specification made here numbers its rows from 0, while an existing empty one starts at
        // 1, as the cases above expect.
        QCOMPARE(f.rowsOf(id), u"-101/1/0/52 20/1/1/300.25 -100/1/2/51.5"_s);
        QCOMPARE(f.services.calls, QStringList{call.arg(id)});
        QCOMPARE(added.size(), 1);
        QCOMPARE(added[0], QVariantList({id, 3, 0}));
        // The next showing lists it.
        f.openContextMenu();
        // Three entries: the one for a new specification, the one just made and the older one. The
        // one just made is dated now, so it comes right after the first.
        QCOMPARE(menu->actions().size(), 3);
        QCOMPARE(menu->actions()[1]->data().toLongLong(), id);
    }

    void emptyOrCancelledNameCreatesNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("open");
        QTest::newRow("empty name, add and open") << QString() << true << true;
        QTest::newRow("empty name, add") << QString() << true << false;
        // Cancelling must win over the text: a usable name is in the box and still nothing may be
        // created.
        QTest::newRow("cancelled with a name") << u"Черновик"_s << false << true;
    }
    void emptyOrCancelledNameCreatesNothing() {
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(bool, open);
        // The menu is not shown in this test, so it also relies on the new-specification entry
        // being there before the first showing.
        Fixture f;
        f.rows = {{12, 49.9}};
        QSignalSpy added(f.menus, &SpecMenus::rowsAdded);
        QString title, prompt;
        auto answered = answerNameBox(typed, accept, &title, &prompt);
        (open ? f.menus->addAndOpenMenu() : f.menus->addMenu())->actions().first()->trigger();
        // Without this check the zero counts below would also hold if the box had never appeared.
        QVERIFY(*answered);
        QCOMPARE(title, u"Новая спецификация"_s);
        QCOMPARE(f.count(u"cfg_list"_s), 0);
        QCOMPARE(f.count(u"cfg_item"_s), 0);
        QCOMPARE(f.services.calls, QStringList());
        QCOMPARE(added.size(), 0);
    }

    // Positions gone from the database were left out by the grid: they are reported with the
    // rows that were added; when nothing is left, nothing is written or opened.
    void skippedPositionsAreReported_data() {
        QTest::addColumn<bool>("anyLeft");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("added");
        // The specification already has order number 1, so the two remaining rows get 2 and 3. The
        // window call comes before the note, and the list comparison fixes that order.
        QTest::newRow("one of three gone")
            << true << u"5/3/1/10 -100/1/2/51.5 12/1/3/49.9"_s
            << QStringList{u"ShowConfig %1"_s,
                           u"note: Не добавлено позиций, которых уже нет в базе: 1"_s}
            << 2;
        // No ShowConfig here although the entry is the opening one: with nothing added there is
        // just the note.
        QTest::newRow("every one gone")
            << false << u"5/3/1/10"_s
            << QStringList{u"note: Не добавлено позиций, которых уже нет в базе: 2"_s} << 0;
    }
    void skippedPositionsAreReported() {
        QFETCH(bool, anyLeft);
        QFETCH(QString, expected);
        QFETCH(QStringList, calls);
        QFETCH(int, added);
        Fixture f;
        const qint64 id = f.addSpec(u"Цель"_s, 46001, {1});
        if (anyLeft)
            f.rows = {{-100, 51.5}, {12, 49.9}};
        // With rows left empty, the callback reports two skipped positions and nothing to add.
        f.skipped = anyLeft ? 1 : 2;
        QSignalSpy spy(f.menus, &SpecMenus::rowsAdded);
        f.openContextMenu();
        f.entry(f.menus->addAndOpenMenu(), u"Цель от 10.12.2025 00:00:00"_s)->trigger();
        QCOMPARE(f.rowsOf(id), expected);
        // Just the window call has a place for the ID; the note already contains its number and
        // must pass through unchanged.
        for (QString &c : calls) {
            if (c.contains(u"%1"_s))
                c = c.arg(id);
        }
        QCOMPARE(f.services.calls, calls);
        // The signal is sent even when nothing was added, with 0 added and 2 skipped in that case.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0], QVariantList({id, added, f.skipped}));
    }

    // A database that refuses writes: the reason is shown, nothing is added or created, no
    // window is opened.
    void aReadOnlyDatabaseShowsTheErrorAndAddsNothing_data() {
        QTest::addColumn<bool>("toNew");
        QTest::addColumn<bool>("open");
        QTest::newRow("existing, add and open") << false << true;
        QTest::newRow("existing, add") << false << false;
        QTest::newRow("new, add and open") << true << true;
    }
    void aReadOnlyDatabaseShowsTheErrorAndAddsNothing() {
        QFETCH(bool, toNew);
        QFETCH(bool, open);
        Fixture f;
        const qint64 id = f.addSpec(u"Цель"_s, 46001, {7});
        f.rows = {{12, 49.9}, {-100, 1234.5}};
        QSignalSpy added(f.menus, &SpecMenus::rowsAdded);
        // The entries are built while the database still works normally, so the refusal hits just
        // the write that follows the choice.
        f.openContextMenu();
        // This makes SQLite refuse writes on the connection while reads go on working. Its error
        // text contains "readonly", which the message is checked for below.
        f.db.dm().Connection.exec(u"PRAGMA query_only = 1"_s);
        QString title, prompt, message;
        // Stays null when adding to an existing specification; the timer below then has no name
        // box to wait for.
        std::shared_ptr<bool> named;
        if (toNew) {
            named = answerNameBox(u"Новая"_s, true, &title, &prompt);
        }
        auto shown = std::make_shared<bool>(false);
        // The message box comes after the name box (if any): wait for the second modal.
        auto *watch = new QTimer(this);
        // trigger() blocks inside the message box's own event loop, where this timer still fires,
        // so it must be started beforehand. Each tick does nothing until the name box has been
        // answered and the active modal widget is a message box; then it keeps the text and closes
        // the box.
        connect(watch, &QTimer::timeout, watch, [&, watch] {
            if (named && !*named)
                return;
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before the box is accepted so that no further tick runs, and deleted later
            // because the timer is still inside its own signal.
            watch->stop();
            watch->deleteLater();
            message = box->text();
            *shown = true;
            box->accept();
        });
        watch->start(10);
        QMenu *menu = open ? f.menus->addAndOpenMenu() : f.menus->addMenu();
        QAction *action =
            toNew ? menu->actions().first() : f.entry(menu, u"Цель от 10.12.2025 00:00:00"_s);
        QVERIFY(action);
        action->trigger();
        // The timer's callback refers to this function's locals. If no box came, the timer has to
        // be deleted before the check below returns, or it would go on ticking after those locals
        // are gone.
        const bool wasShown = *shown;
        if (!wasShown)
            delete watch;
        QVERIFY(wasShown);
        QVERIFY2(message.contains(u"readonly"_s), qPrintable(message));
        QVERIFY2(message.startsWith(u"Не удалось добавить позиции в спецификацию"_s),
                 qPrintable(message));
        f.db.dm().Connection.exec(u"PRAGMA query_only = 0"_s);
        QCOMPARE(f.rowsOf(id), u"5/3/7/10"_s);
        // Also covers the new-specification case: the count stays at 1, so no empty specification
        // remains behind when its rows cannot be written.
        QCOMPARE(f.count(u"cfg_list"_s), 1);
        QCOMPARE(f.count(u"cfg_item"_s), 1);
        QCOMPARE(f.services.calls, QStringList());
        QCOMPARE(added.size(), 0);
        // The failed write must not leave its transaction open on the connection, which the data
        // module goes on using.
        QVERIFY(!f.db.dm().Connection.inTransaction());
    }
};

QTEST_MAIN(SpecMenusTest)
#include "spec_menus_test.moc"
