// The error report dialogs on items and positions: what they show, the two layouts of the
// item report, the queued report read back with the comma-list reader, the address setting,
// Cancel, a refused queue and the one upload of the new row.

#include "report_test_support.h"
#include "settings/dialog_test_support.h"

#include "catalog/frame_tree_items.h"
#include "reports/dlg_error_report_item.h"
#include "reports/dlg_error_report_pitem.h"
#include "reports/item_report_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::ReportsData;
using vexlo::test::ReportServer;

namespace {

// Contains the characters that could break a comma list: commas, double quotes and a line break.
// The text must come back from parseCommaList() as one item.
const QString kComment = u"Цена, \"как у всех\", см. прайс\nвторая строка"_s;

// Returns the entries in index order. The order matters, because a report carries the index of the
// chosen error type and not its text.
QStringList comboTexts(const QComboBox *box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// Covers two dialogs that share one sequence: fill() loads a record by its id, OK closes the
// dialog, and submit() queues the report, remembers the address and leads to the upload. Cases
// either make these calls themselves or go through ReportErrorItem() and ReportErrorPItem(), which
// run the dialog modally. Each case has its own server and data module, and looks at the queue, at
// setting 1020 and at the received posts.
class ErrorReportDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        server = std::make_unique<ReportServer>();
        data = std::make_unique<ReportsData>(*server);
        // Setting 1020 holds the address that both dialogs show on opening. A known old value lets
        // the cases tell a kept address from a replaced one.
        test::CatalogBuilder(data->dm().Connection).setting(1020, u"old@example.org"_s);
    }
    void cleanup() {
        // A case may end early with the server still holding its answer; without this the wait
        // below could not succeed.
        server->release();
        QTRY_COMPARE_WITH_TIMEOUT(data->dm().reportsInFlight(), 0, 60000);
        data.reset();
        server.reset();
    }

    void itemReportShowsTheItem() {
        TDlgErrorReportItem dialog(data->dm());
        // Unlike the correction dialog, this one gets just the id and looks the texts up itself;
        // fill() returns false when there is no such item.
        QVERIFY(dialog.fill(7));
        QCOMPARE(dialog.windowTitle(), u"Сообщить об ошибке"_s);
        QCOMPARE(dialog.emailEdit()->text(), u"old@example.org"_s);
        QCOMPARE(dialog.pnLabel()->text(), u"Парт номер: ST1000"_s);
        QCOMPARE(dialog.descrLabel()->text(), u"Наименование: Жесткий диск"_s);
        QCOMPARE(dialog.vendorLabel()->text(), u"Производитель: Seagate"_s);
        QCOMPARE(comboTexts(dialog.errorTypeBox()),
                 (QStringList{u"Ошибка в наименовании, использовать другое наименование"_s,
                              u"Ошибка в парт номере, использовать другой парт номер"_s,
                              u"Ошибка в производителе, использовать другого производителя"_s,
                              u"Перенести в другую ветку каталога"_s}));
        QCOMPARE(dialog.errorTypeBox()->currentIndex(), 0);
        QVERIFY(dialog.commentEdit()->toPlainText().isEmpty());
        // The picker starts on category 12. The queue test below moves it to 13, so a report with
        // 13 proves that the choice was read.
        QCOMPARE(dialog.picker()->SelectedID(), 12);
        QVERIFY(dialog.existLeafButton()->isChecked());
        // The user's own correction does not change what the report is about.
        data->dm().CorrectItem(7, u"ST1000"_s, u"Жесткий диск"_s, u"MY"_s, u"Моё"_s);
        // A second dialog is filled after the correction, so its texts are looked up anew; they
        // must still be ST1000 and not MY.
        TDlgErrorReportItem again(data->dm());
        QVERIFY(again.fill(7));
        QCOMPARE(again.pnLabel()->text(), u"Парт номер: ST1000"_s);
        // The id 404 has no item, and fill() has to report that even on a dialog that was filled
        // before.
        QVERIFY(!again.fill(404));
    }

    void itemReportLayouts_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("proposal"); // the pre-filled text; none for type 3
        QTest::addColumn<int>("height");
        QTest::newRow("0 name") << 0
                                << u"Предложить для данной позиции использовать другое "
                                   "наименование:"_s
                                << u"Жесткий диск"_s << 325;
        QTest::newRow("1 part number")
            << 1 << u"Предложить для данной позиции использовать парт номер:"_s << u"ST1000"_s
            << 325;
        QTest::newRow("2 vendor") << 2
                                  << u"Предложить для данной позиции использовать производителя:"_s
                                  << u"Seagate"_s << 325;
        // The category layout hides the proposal box and shows the picker instead, hence the
        // greater height. The empty proposal in this row is not compared.
        QTest::newRow("3 category")
            << 3 << u"Предложить перенести позицию в другую ветку"_s << QString() << 531;
    }
    void itemReportLayouts() {
        QFETCH(int, type);
        QFETCH(QString, caption);
        QFETCH(QString, proposal);
        QFETCH(int, height);
        TDlgErrorReportItem dialog(data->dm());
        QVERIFY(dialog.fill(7));
        // Come from another type, so that the proposal is filled by the switch itself.
        dialog.errorTypeBox()->setCurrentIndex(type == 1 ? 2 : 1);
        // This text must be gone after the switch: the proposal is replaced by the item's own
        // value for the new type.
        dialog.proposalEdit()->setText(u"typed"_s);
        dialog.errorTypeBox()->setCurrentIndex(type);
        // isVisible() is false for every child of a window that is not shown, so the layout can be
        // checked only from here on.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.proposalCaption()->text(), caption);
        QCOMPARE(dialog.height(), height);
        // A fixed height smaller than the layout's minimum would squeeze or cut off the controls.
        QVERIFY2(dialog.minimumSizeHint().height() <= height, "the controls fit the height");
        const bool category = type == 3;
        QCOMPARE(dialog.proposalEdit()->isVisible(), !category);
        QCOMPARE(dialog.picker()->isVisible(), category);
        QCOMPARE(dialog.existLeafButton()->isVisible(), category);
        QCOMPARE(dialog.newLeafButton()->isVisible(), category);
        QCOMPARE(dialog.newLeafNameEdit()->isVisible(), category);
        if (!category) {
            QCOMPARE(dialog.proposalEdit()->text(), proposal);
            // The whole proposal is selected, so that the user's first keystroke replaces it.
            QCOMPARE(dialog.proposalEdit()->selectedText(), proposal);
        }
    }

    void theNewCategoryNameIsEnabledOnlyForANewCategory() {
        TDlgErrorReportItem dialog(data->dm());
        QVERIFY(dialog.fill(7));
        dialog.errorTypeBox()->setCurrentIndex(3);
        QVERIFY(dialog.existLeafButton()->isChecked());
        // Filling the dialog and choosing the type must already leave the box disabled, before
        // either radio button has been clicked.
        QVERIFY(!dialog.newLeafNameEdit()->isEnabled());
        dialog.newLeafButton()->click();
        QVERIFY(dialog.newLeafNameEdit()->isEnabled());
        dialog.existLeafButton()->click();
        QVERIFY(!dialog.newLeafNameEdit()->isEnabled());
    }

    // What OK queues for each kind of item report, read back with the comma-list reader.
    void itemReportIsQueued_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("newLeaf");
        // Both kinds of list begin with the tag, the item id and the type index, and end with the
        // comment. Type 0 has the proposal between them, five items in all; type 3 has the leaf
        // choice, the name and the picker's category, seven in all.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("0 name, the proposal as typed")
            << 0 << false
            << QStringList{u"#ITEMERRREP#"_s, u"7"_s, u"0"_s, u"Диск 3,5\" 1Tb"_s, kComment};
        // The name is sent along even when an existing category is chosen and its box is disabled.
        QTest::newRow("3 existing category: the disabled name box and the picker's category")
            << 3 << false << QStringList{u"#ITEMERRREP#"_s,   u"7"_s,  u"3"_s,  u"ExistLeaf"_s,
                                         u"Диски, внешние"_s, u"13"_s, kComment};
        QTest::newRow("3 new category")
            << 3 << true << QStringList{u"#ITEMERRREP#"_s,   u"7"_s,  u"3"_s,  u"NewLeaf"_s,
                                        u"Диски, внешние"_s, u"13"_s, kComment};
    }
    void itemReportIsQueued() {
        QFETCH(int, type);
        QFETCH(bool, newLeaf);
        QFETCH(QStringList, expected);
        TDlgErrorReportItem dialog(data->dm());
        QVERIFY(dialog.fill(7));
        dialog.errorTypeBox()->setCurrentIndex(type);
        // The spaces check the trimming: both the queued row and setting 1020 are expected to hold
        // the bare address.
        dialog.emailEdit()->setText(u" me@example.org "_s);
        if (type == 3) {
            // The name is typed while "Новая ветка" is on; "Существующая ветка" keeps it.
            dialog.newLeafButton()->click();
            // The box is enabled only while the new category is chosen, so the test types in the
            // state in which a user could.
            dialog.newLeafNameEdit()->setText(u"Диски, внешние"_s);
            if (!newLeaf)
                dialog.existLeafButton()->click();
            // Selected after the radio buttons, and different from the initial 12.
            dialog.picker()->TreeSelectID(13);
        } else {
            dialog.proposalEdit()->setText(u"Диск 3,5\" 1Tb"_s);
        }
        dialog.commentEdit()->setPlainText(kComment);
        dialog.okButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // A click on OK queues nothing by itself; the report is written by submit(), which returns
        // true on success.
        QVERIFY(dialog.submit());

        const auto queued = data->queue();
        QCOMPARE(queued.size(), size_t(1));
        QCOMPARE(queued[0].userId, 5123);
        QCOMPARE(queued[0].email, u"me@example.org"_s);
        QCOMPARE(queued[0].items, expected);
        QCOMPARE(data->dm().GetStrParamByID(1020, {}), u"me@example.org"_s);

        // The row is posted once with the same texts and leaves the queue on "saved".
        QTRY_COMPARE_WITH_TIMEOUT(data->count(u"select count(*) from zx_report"_s), 0, 60000);
        // The queue was seen empty just before, so the single post is the one that got the row
        // accepted.
        QCOMPARE(server->posts().size(), 1);
        const ReportServer::Post &post = server->posts()[0];
        // USERID is compared as plain digits, while EMAIL and REPORT have to go through
        // decodeReportField() first.
        QCOMPARE(post.fields.value("USERID"), QByteArray("5123"));
        QCOMPARE(test::decodeReportField(post.fields.value("EMAIL")), u"me@example.org"_s);
        QCOMPARE(parseCommaList(test::decodeReportField(post.fields.value("REPORT"))), expected);
    }

    void anEmptyAddressKeepsTheStoredOne_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        // Three spaces trim to nothing, so this row must behave exactly like the empty one.
        QTest::newRow("only spaces") << u"   "_s;
    }
    void anEmptyAddressKeepsTheStoredOne() {
        QFETCH(QString, typed);
        TDlgErrorReportPItem dialog(data->dm());
        QVERIFY(dialog.fill(70));
        QCOMPARE(dialog.emailEdit()->text(), u"old@example.org"_s);
        dialog.emailEdit()->setText(typed);
        dialog.okButton()->click();
        QVERIFY(dialog.submit());
        const auto queued = data->queue();
        QCOMPARE(queued.size(), size_t(1));
        // The report goes out without an address: the stored one is not filled in behind the
        // user's back, and it is not wiped either.
        QCOMPARE(queued[0].email, QString());
        QCOMPARE(data->dm().GetStrParamByID(1020, {}), u"old@example.org"_s);
        QTRY_COMPARE_WITH_TIMEOUT(server->posts().size(), 1, 60000);
        QCOMPARE(server->posts()[0].fields.value("EMAIL"), QByteArray());
    }

    void positionReportShowsAndQueues() {
        TDlgErrorReportPItem dialog(data->dm());
        QVERIFY(dialog.fill(70));
        QCOMPARE(dialog.windowTitle(), u"Сообщить об ошибке"_s);
        // Position 70 has texts of its own, ST1000DM and "Диск 1Tb", which differ from those of
        // catalogue item 7.
        QCOMPARE(dialog.pnLabel()->text(), u"Парт номер: ST1000DM"_s);
        QCOMPARE(dialog.descrLabel()->text(), u"Наименование: Диск 1Tb"_s);
        QCOMPARE(dialog.vendcodeLabel()->text(), u"Код поставщика: B-1"_s);
        QCOMPARE(dialog.priceFileLabel()->text(), u"Прайслист: Прайс Бета"_s);
        QCOMPARE(comboTexts(dialog.errorTypeBox()),
                 (QStringList{u"Неверная цена"_s, u"Неверно отображено наличие"_s,
                              u"Позиция из прайс листа неверно прикреплена к позицие из "
                              "каталога"_s}));
        QCOMPARE(dialog.errorTypeBox()->currentIndex(), 0);
        QVERIFY(dialog.commentEdit()->toPlainText().isEmpty());

        // Index 1 differs from the initial 0, so the "1" in the queued list must come from this
        // choice.
        dialog.errorTypeBox()->setCurrentIndex(1);
        dialog.commentEdit()->setPlainText(kComment);
        dialog.okButton()->click();
        QVERIFY(dialog.submit());
        const auto queued = data->queue();
        QCOMPARE(queued.size(), size_t(1));
        // The address box was not touched, so the stored address is the one that goes with the
        // report.
        QCOMPARE(queued[0].email, u"old@example.org"_s);
        // A position report has no proposal: its list is the tag, the position id, the type index
        // and the comment.
        QCOMPARE(queued[0].items, (QStringList{u"#PITEMERRREP#"_s, u"70"_s, u"1"_s, kComment}));
        QVERIFY(!dialog.fill(404));
    }

    void theNewRowIsUploadedOnce() {
        // While hold is set, the server takes a post but keeps back its answer, which leaves the
        // row both queued and in flight.
        server->hold = true;
        TDlgErrorReportPItem dialog(data->dm());
        QVERIFY(dialog.fill(70));
        dialog.okButton()->click();
        QVERIFY(dialog.submit());
        // Waits until the upload has reached the server, so that the sync below really meets a row
        // that is under way.
        QTRY_COMPARE_WITH_TIMEOUT(server->posts().size(), 1, 60000);
        // The periodic sync meets the row while its upload waits for the answer.
        QCOMPARE(data->dm().SyncReport(), 0);
        server->release();
        QTRY_COMPARE_WITH_TIMEOUT(data->dm().reportsInFlight(), 0, 60000);
        QCOMPARE(data->count(u"select count(*) from zx_report"_s), 0);
        // Counted after the queue is empty and nothing is in flight, so a second upload would show
        // up here.
        QCOMPARE(server->posts().size(), 1);
    }

    void anUnsavedReportStaysQueued() {
        // An answer other than "saved" must not delete the row, or the report would be lost.
        server->answer = "error";
        TDlgErrorReportPItem dialog(data->dm());
        QVERIFY(dialog.fill(70));
        dialog.okButton()->click();
        QVERIFY(dialog.submit());
        QTRY_COMPARE_WITH_TIMEOUT(server->posts().size(), 1, 60000);
        // The upload is over, so its count returns to zero, while the row itself remains queued.
        QTRY_COMPARE_WITH_TIMEOUT(data->dm().reportsInFlight(), 0, 60000);
        QCOMPARE(data->count(u"select count(*) from zx_report"_s), 1);
    }

    void cancelStoresNothing_data() {
        QTest::addColumn<bool>("item");
        QTest::newRow("item report") << true;
        QTest::newRow("position report") << false;
    }
    void cancelStoresNothing() {
        QFETCH(bool, item);
        // The handler uses nothing but QWidget and its children, because the two data rows open
        // different dialog classes. It edits a field before cancelling, so there is a change to
        // throw away.
        auto cancelled = test::whenModal([](QWidget *w) {
            auto *edit = w->findChild<QLineEdit *>();
            QVERIFY(edit);
            edit->setText(u"new@example.org"_s);
            QVERIFY(test::clickButton(w, u"Отмена"_s));
        });
        if (item)
            ReportErrorItem(data->dm(), nullptr, 7);
        else
            ReportErrorPItem(data->dm(), nullptr, 70);
        QVERIFY(*cancelled);
        QCOMPARE(data->count(u"select count(*) from zx_report"_s), 0);
        // Cancel has to leave the address setting alone as well as the queue, and nothing may
        // reach the server.
        QCOMPARE(data->dm().GetStrParamByID(1020, {}), u"old@example.org"_s);
        QCOMPARE(data->dm().reportsInFlight(), 0);
        QCOMPARE(server->posts().size(), 0);
    }

    void okThroughTheModalDialog() {
        auto confirmed = test::whenModal([](QWidget *w) {
            auto *d = qobject_cast<TDlgErrorReportItem *>(w);
            QVERIFY(d);
            // Nothing but the comment is changed. The queued list below therefore shows the
            // defaults: type 0 with the item's own name as the proposal.
            d->commentEdit()->setPlainText(u"см. сайт"_s);
            QVERIFY(test::clickButton(d, u"OK"_s));
        });
        ReportErrorItem(data->dm(), nullptr, 7);
        QVERIFY(*confirmed);
        const auto queued = data->queue();
        QCOMPARE(queued.size(), size_t(1));
        QCOMPARE(queued[0].items, (QStringList{u"#ITEMERRREP#"_s, u"7"_s, u"0"_s, u"Жесткий диск"_s,
                                               u"см. сайт"_s}));
    }

    void noItemNoDialog_data() {
        QTest::addColumn<qint64>("id");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-7);
    }
    void noItemNoDialog() {
        QFETCH(qint64, id);
        // A dialog that opened would wait for ever: a guard closes it and says so.
        bool opened = false;
        // The timer repeats every 10 ms because two calls follow and either could open a dialog. A
        // modal dialog runs its own event loop, in which the timer still fires; with no dialog
        // there is no loop, and opened stays false.
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened = true;
                w->close();
            }
        });
        guard.start(10);
        ReportErrorItem(data->dm(), nullptr, id);
        ReportErrorPItem(data->dm(), nullptr, id);
        QVERIFY(!opened);
        QCOMPARE(data->count(u"select count(*) from zx_report"_s), 0);
    }

    void itemReportIsCentredOnTheMainWindow() {
        // The window that asks is a pane inside the main window, off its centre.
        QWidget mainWindow;
        mainWindow.setGeometry(120, 80, 1100, 760);
        auto *pane = new QWidget(&mainWindow);
        // The pane's centre lies about 400 pixels left of and 280 above that of the main window,
        // far beyond the tolerance of 2, so a dialog centred on the pane would fail.
        pane->setGeometry(0, 0, 300, 200);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        // The parent is the pane, so the dialog has to find the window that contains it.
        TDlgErrorReportItem dialog(data->dm(), pane);
        QVERIFY(dialog.fill(7));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Both are top-level windows, so their geometries are in screen coordinates and can be
        // subtracted directly.
        const QPoint offset = dialog.geometry().center() - mainWindow.geometry().center();
        // Within the rounding of two centres.
        QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
                 qPrintable(u"off by %1,%2"_s.arg(offset.x()).arg(offset.y())));
    }

    void aRefusedQueueShowsTheReasonAndStoresNothing() {
        // SQLite now rejects each insert into the queue, with a text that the message box must
        // pass on to the user.
        data->exec(u"create trigger no_reports before insert on zx_report begin "
                   "select raise(abort, 'queue refused'); end"_s);
        TDlgErrorReportItem dialog(data->dm());
        QVERIFY(dialog.fill(7));
        dialog.emailEdit()->setText(u"new@example.org"_s);
        dialog.okButton()->click();
        QString message;
        // Must be armed before submit(), which does not return until the message box has been
        // closed.
        auto shown = test::acceptMessageBox(&message);
        QVERIFY(!dialog.submit());
        QVERIFY(*shown);
        QVERIFY2(message.contains(u"queue refused"_s), qPrintable(message));
        // The new address may be remembered only together with a queued report; after the refusal
        // the old one is still in place and no upload has been started.
        QCOMPARE(data->dm().GetStrParamByID(1020, {}), u"old@example.org"_s);
        QCOMPARE(data->dm().reportsInFlight(), 0);
    }

private:
    // Declared before data so that it is destroyed after it, the same order as in cleanup().
    std::unique_ptr<ReportServer> server;
    std::unique_ptr<ReportsData> data;
};

QTEST_MAIN(ErrorReportDialogsTest)
#include "error_report_dialogs_test.moc"
