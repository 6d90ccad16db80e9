// The correction dialog: what it shows, when OK stores a correction and queues its report,
// the announcement to open windows, the upload of the queue, and what a refusal leaves.

#include "report_test_support.h"
#include "settings/dialog_test_support.h"

#include "reports/dlg_edit_item.h"
#include "reports/item_report_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::ReportsData;
using vexlo::test::ReportServer;

// Cases here drive the dialog in two steps: fill() gives it an item id and the current texts, a
// click on OK merely closes it, and store() then decides whether anything is written. Outcomes are
// read back from the tables user_item and zx_report, from the itemCorrected signal and from the
// posts the test server received.
class EditItemDialogTest : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this before each test function and before each data row, so no row sees
    // corrections or queued reports of another. The server is created first because ReportsData is
    // built on it.
    void init() {
        server = std::make_unique<ReportServer>();
        data = std::make_unique<ReportsData>(*server);
    }
    // release() comes before the wait, so that an upload whose answer is being held can finish and
    // the count can reach zero.
    void cleanup() {
        // No upload may outlive its data module and server.
        server->release();
        // The wait keeps the event loop running, which the pending network replies need in order
        // to complete.
        QTRY_COMPARE_WITH_TIMEOUT(data->dm().reportsInFlight(), 0, 60000);
        // The data module goes before the server it was built on.
        data.reset();
        server.reset();
    }

    void showsTheItemsTexts() {
        TDlgEditItem dialog(data->dm());
        dialog.fill(7, u"ST1000"_s, u"Жесткий диск"_s);
        QCOMPARE(dialog.windowTitle(), u"Смена наименования позиции:"_s);
        QCOMPARE(dialog.pnEdit()->text(), u"ST1000"_s);
        QCOMPARE(dialog.nameEdit()->text(), u"Жесткий диск"_s);
        QStringList captions;
        // findChildren() searches the whole dialog, so an extra label anywhere in it would fail
        // this test.
        for (QLabel *l : dialog.findChildren<QLabel *>())
            captions << l->text();
        // Sorting makes the check independent of the order in which the labels were created. The
        // buttons below are compared unsorted, so OK has to come before Отмена among the children.
        captions.sort();
        QCOMPARE(captions, (QStringList{u"Наименование:"_s, u"Парт номер:"_s}));
        QStringList buttons;
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            buttons << b->text();
        QCOMPARE(buttons, (QStringList{u"OK"_s, u"Отмена"_s}));
    }

    void unchangedTextsStoreNothing_data() {
        QTest::addColumn<QString>("pn");
        QTest::addColumn<QString>("descr");
        QTest::newRow("same texts") << u"ST1000"_s << u"Жесткий диск"_s;
        // Once trimmed, "  ST1000\t" is ST1000 again, equal to the text given to fill(), so it
        // must count as unchanged.
        QTest::newRow("only surrounding spaces") << u"  ST1000\t"_s << u" Жесткий диск  "_s;
    }
    void unchangedTextsStoreNothing() {
        QFETCH(QString, pn);
        QFETCH(QString, descr);
        QSignalSpy corrected(&data->dm(), &TDM::itemCorrected);
        TDlgEditItem dialog(data->dm());
        dialog.fill(7, u"ST1000"_s, u"Жесткий диск"_s);
        dialog.pnEdit()->setText(pn);
        dialog.nameEdit()->setText(descr);
        dialog.okButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QString outPn = u"ST1000"_s, outDescr = u"Жесткий диск"_s;
        // False here means that there was nothing to store, not that the user cancelled: result()
        // is Accepted. Both arguments go in with the old texts and must come out untouched.
        QVERIFY(!dialog.store(outPn, outDescr));
        QCOMPARE(outPn, u"ST1000"_s);
        QCOMPARE(data->count(u"select count(*) from user_item"_s), 0);
        QCOMPARE(data->count(u"select count(*) from zx_report"_s), 0);
        QCOMPARE(corrected.count(), 0);
        QCOMPARE(data->dm().reportsInFlight(), 0);
    }

    void changedTextsAreStoredAnnouncedAndSent() {
        // A report queued earlier goes with the correction's own: the queue is sent whole.
        test::CatalogBuilder(data->dm().Connection)
            .report({.id = 40, .userId = 5123, .email = u"a@b.ru"_s, .text = u"x"_s});
        // The spy is attached after the earlier row is queued and before store(), so it records
        // what the correction itself announces.
        QSignalSpy corrected(&data->dm(), &TDM::itemCorrected);
        TDlgEditItem dialog(data->dm());
        dialog.fill(7, u"ST1000"_s, u"Жесткий диск"_s);
        // Part number and name cover two different things: the spaces around the first must be
        // trimmed, while the comma and the quotes in the second must survive the comma list of the
        // report.
        dialog.pnEdit()->setText(u" ST1000DM "_s);
        dialog.nameEdit()->setText(u"Жесткий диск, 1Tb \"Б\""_s);
        dialog.okButton()->click();
        QString pn = u"ST1000"_s, descr = u"Жесткий диск"_s;
        QVERIFY(dialog.store(pn, descr));
        QCOMPARE(pn, u"ST1000DM"_s);
        QCOMPARE(descr, u"Жесткий диск, 1Tb \"Б\""_s);
        QCOMPARE(data->userItem(7), std::optional(u"ST1000DM|Жесткий диск, 1Tb \"Б\""_s));

        // One correction makes one announcement, carrying the item id and the texts as stored:
        // ST1000DM without its spaces.
        QCOMPARE(corrected.count(), 1);
        QCOMPARE(corrected[0][0].toLongLong(), 7);
        QCOMPARE(corrected[0][1].toString(), u"ST1000DM"_s);
        QCOMPARE(corrected[0][2].toString(), u"Жесткий диск, 1Tb \"Б\""_s);

        // Read straight after store(), before the QTRY macros below run the event loop and let the
        // server's answers remove rows.
        const auto queued = data->queue();
        QCOMPARE(queued.size(), size_t(2));
        QCOMPARE(queued[1].userId, 5123);
        // The correction's row holds "#NR" where the earlier row holds an address.
        QCOMPARE(queued[1].email, u"#NR"_s);
        QCOMPARE(queued[1].items,
                 (QStringList{u"7"_s, u"ST1000DM"_s, u"Жесткий диск, 1Tb \"Б\""_s}));

        // Both rows are posted once each and leave the queue on "saved".
        QTRY_COMPARE_WITH_TIMEOUT(data->count(u"select count(*) from zx_report"_s), 0, 60000);
        // An empty table is not enough: the count of uploads in flight must return to zero as well
        // before the posts are counted.
        QTRY_COMPARE_WITH_TIMEOUT(data->dm().reportsInFlight(), 0, 60000);
        QCOMPARE(server->posts().size(), 2);
        QStringList reports;
        for (const ReportServer::Post &p : server->posts()) {
            QCOMPARE(p.path, QByteArray("/it_zx/report.php"));
            reports << test::decodeReportField(p.fields.value("REPORT"));
        }
        // The two posts may arrive in either order. After sorting, the correction's list stands
        // ahead of "x", so the indexes below are fixed.
        reports.sort();
        QCOMPARE(reports.size(), 2);
        QCOMPARE(parseCommaList(reports[0]),
                 (QStringList{u"7"_s, u"ST1000DM"_s, u"Жесткий диск, 1Tb \"Б\""_s}));
        QCOMPARE(reports[1], u"x"_s);
    }

    void aSecondCorrectionReplacesTheFirstAndQueuesAgain() {
        server->answer = "not now"; // the rows stay queued
        const struct {
            const char *name;
            QString pn, descr;
        } corrections[] = {{"first", u"ST1000DM"_s, u"Диск 1Tb"_s},
                           {"second: only the name", u"ST1000DM"_s, u"Диск 1 Тб"_s}};
        QString pn = u"ST1000"_s, descr = u"Жесткий диск"_s;
        // store() writes the new texts back into pn and descr, so the second round starts from
        // ST1000DM and "Диск 1Tb" and differs in the name alone.
        for (const auto &c : corrections) {
            TDlgEditItem dialog(data->dm());
            dialog.fill(7, pn, descr);
            dialog.pnEdit()->setText(c.pn);
            dialog.nameEdit()->setText(c.descr);
            dialog.okButton()->click();
            QVERIFY2(dialog.store(pn, descr), c.name);
        }
        QCOMPARE(data->userItem(7), std::optional(u"ST1000DM|Диск 1 Тб"_s));
        // The second correction overwrites the item's row in user_item, while the queue keeps a
        // report for each of the two, oldest first.
        QCOMPARE(data->count(u"select count(*) from user_item"_s), 1);
        const auto queued = data->queue();
        QCOMPARE(queued.size(), size_t(2));
        QCOMPARE(queued[0].items, (QStringList{u"7"_s, u"ST1000DM"_s, u"Диск 1Tb"_s}));
        QCOMPARE(queued[1].items, (QStringList{u"7"_s, u"ST1000DM"_s, u"Диск 1 Тб"_s}));
        QCOMPARE(queued[1].email, u"#NR"_s);
    }

    void enterInTheNameBoxPressesOk() {
        TDlgEditItem dialog(data->dm());
        dialog.fill(7, u"ST1000"_s, u"Жесткий диск"_s);
        // show() is used rather than exec(), so the test keeps control and can send the key
        // itself.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.nameEdit()->setText(u"Диск"_s);
        QTest::keyClick(dialog.nameEdit(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    void ctrlCInTheNameBoxCopiesTheSelection() {
        TDlgEditItem dialog(data->dm());
        dialog.fill(7, u"ST1000"_s, u"Жесткий диск"_s);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A known text on the clipboard makes it visible that the first Ctrl+C left it alone.
        QGuiApplication::clipboard()->setText(u"before"_s);
        // Without a selection nothing is copied.
        dialog.nameEdit()->deselect();
        QTest::keyClick(dialog.nameEdit(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
        // "Жесткий" takes positions 0 to 6 and the space position 7, so four characters from 8 are
        // "диск".
        dialog.nameEdit()->setSelection(8, 4);
        QTest::keyClick(dialog.nameEdit(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"диск"_s);
        QVERIFY(dialog.isVisible());
    }

    void editItemNamePnThroughItsModalDialog() {
        // Cancel: nothing stored, the texts as they were.
        QString pn = u"ST1000"_s, descr = u"Жесткий диск"_s;
        // The handler has to be armed before EditItemNamePn(), because that call does not return
        // until its dialog is closed. The flag is checked afterwards to prove that the dialog
        // really appeared.
        auto cancelled = test::whenModal([](QWidget *w) {
            auto *d = qobject_cast<TDlgEditItem *>(w);
            QVERIFY(d);
            d->nameEdit()->setText(u"Другое"_s);
            QVERIFY(test::clickButton(d, u"Отмена"_s));
        });
        QVERIFY(!EditItemNamePn(data->dm(), nullptr, 7, pn, descr));
        QVERIFY(*cancelled);
        QCOMPARE(descr, u"Жесткий диск"_s);
        QCOMPARE(data->count(u"select count(*) from user_item"_s), 0);
        QCOMPARE(data->count(u"select count(*) from zx_report"_s), 0);

        // OK with a new name: stored and both texts handed back.
        auto confirmed = test::whenModal([](QWidget *w) {
            auto *d = qobject_cast<TDlgEditItem *>(w);
            QVERIFY(d);
            // The second dialog starts from the caller's text again; "Другое", typed before
            // Cancel, has left no trace.
            QCOMPARE(d->nameEdit()->text(), u"Жесткий диск"_s);
            d->nameEdit()->setText(u"Диск 3.5\""_s);
            QVERIFY(test::clickButton(d, u"OK"_s));
        });
        QVERIFY(EditItemNamePn(data->dm(), nullptr, 7, pn, descr));
        QVERIFY(*confirmed);
        QCOMPARE(pn, u"ST1000"_s);
        QCOMPARE(descr, u"Диск 3.5\""_s);
        // Just the name was edited, yet the stored correction holds the part number too.
        QCOMPARE(data->userItem(7), std::optional(u"ST1000|Диск 3.5\""_s));
    }

    void aRefusedQueueShowsTheReasonAndStoresNothing() {
        // The trigger makes SQLite reject each insert into zx_report, so the correction meets a
        // failure at the step that queues its report.
        data->exec(u"create trigger no_reports before insert on zx_report begin "
                   "select raise(abort, 'queue refused'); end"_s);
        QSignalSpy corrected(&data->dm(), &TDM::itemCorrected);
        TDlgEditItem dialog(data->dm());
        dialog.fill(7, u"ST1000"_s, u"Жесткий диск"_s);
        dialog.nameEdit()->setText(u"Диск"_s);
        dialog.okButton()->click();
        QString message;
        // Armed before store(), since the message box opens inside that call and would block it.
        auto shown = test::acceptMessageBox(&message);
        QString pn = u"ST1000"_s, descr = u"Жесткий диск"_s;
        QVERIFY(!dialog.store(pn, descr));
        QVERIFY(*shown);
        QVERIFY2(message.contains(u"queue refused"_s), qPrintable(message));
        QCOMPARE(descr, u"Жесткий диск"_s);
        // The correction and its report stand or fall together: with the report refused, user_item
        // must stay empty, the caller's texts unchanged and open windows unnotified.
        QCOMPARE(data->count(u"select count(*) from user_item"_s), 0);
        QCOMPARE(corrected.count(), 0);
    }

private:
    // Members are destroyed in reverse order, so declaring the server first lets it outlive the
    // data module even without cleanup().
    std::unique_ptr<ReportServer> server;
    std::unique_ptr<ReportsData> data;
};

QTEST_MAIN(EditItemDialogTest)
#include "edit_item_dialog_test.moc"
