// The internal rate dialog: it reloads settings 1501 and 1502, the roubles rule on the
// mark-up field, what "OK" stores and reports as a change, and bad mark-ups refused.

#include "dialog_test_support.h"

#include "settings/dlg_internal_curse.h"

#include "db/parameters.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using namespace vexlo;

// Drives the internal rate dialog against a data module created fresh for each test, so no stored
// value passes from one test to the next. Most tests call loadFrom, change the controls, call
// saveTo and then compare two places: the module's InternalCurse and InternalCurseAddon fields,
// and the settings behind them. The later tests go through the "OK" button and through
// editInternalCurse, where the dialog or its message box is modal and the reaction has to be set
// up beforehand.
class InternalCurseDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. The expected texts, such as "-2.50%", are written with a
    // decimal point.
    void initTestCase() { test::useEnglishNumbers(); }

    void reloadsTheStoredSettings() {
        test::TempDataModule db;
        TDM &dm = db.dm();
        dm.SetIntParamByID(Param::InternalCurrency, 2);
        dm.SetFloatParamByID(Param::InternalCurseAddon, -2.5);
        QCOMPARE(dm.InternalCurse, 0); // the data module still holds what it read at creation
        TDlgInternalCurse d;
        d.loadFrom(dm);
        // loadFrom changes the module as well as the dialog: InternalCurse was still 0 a moment
        // ago and is 2 only because the load read the settings again.
        QCOMPARE(dm.InternalCurse, 2);
        QCOMPARE(dm.InternalCurseAddon, -2.5);
        QCOMPARE(d.currencyList()->currentText(), u"Евро"_s);
        QCOMPARE(d.markupEdit()->text(), u"-2.50%"_s);
        QVERIFY(d.markupEdit()->isEnabled());
    }

    void roublesClearAndDisableTheMarkup() {
        test::TempDataModule db;
        TDlgInternalCurse d;
        d.loadFrom(db.dm());
        QCOMPARE(d.markupEdit()->text(), u"+4.00%"_s);
        // The user picks "Рубли" from the keyboard, then goes back to "Доллары".
        QTest::keyClick(d.currencyList(), Qt::Key_Down);
        QCOMPARE(d.currencyList()->currentText(), u"Рубли"_s);
        QCOMPARE(d.markupEdit()->text(), u"+0.00%"_s);
        QVERIFY(!d.markupEdit()->isEnabled());
        QVERIFY(!d.markupLabel()->isEnabled());
        // Going back to dollars enables the field again but does not bring +4.00% back; the zero
        // set by the roubles rule stays.
        QTest::keyClick(d.currencyList(), Qt::Key_Up);
        QVERIFY(d.markupEdit()->isEnabled());
        QVERIFY(d.markupLabel()->isEnabled());
        QCOMPARE(d.markupEdit()->text(), u"+0.00%"_s);
    }

    void okStoresAChange_data() {
        QTest::addColumn<int>("currency");
        QTest::addColumn<QString>("markupText"); // empty: the field as loaded
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("stored1501");
        QTest::addColumn<double>("stored1502");
        // Stored before each case: dollars, 4.125 % (shown rounded as +4.13%).
        QTest::newRow("nothing changed") << 0 << QString() << false << 0 << 4.125;
        // The number typed equals the one shown, yet 4.13 replaces the stored 4.125 and counts as
        // a change. Only a field left alone keeps the digits that rounding hides.
        QTest::newRow("shown value typed anew") << 0 << u"4.13"_s << true << 0 << 4.13;
        QTest::newRow("mark-up") << 0 << u"+5.50%"_s << true << 0 << 5.5;
        QTest::newRow("negative, no sign of percent") << 0 << u"-2"_s << true << 0 << -2.0;
        QTest::newRow("comma decimal") << 0 << u"3,25"_s << true << 0 << 3.25;
        QTest::newRow("blanks") << 0 << u" + 1.5 % "_s << true << 0 << 1.5;
        // A change of currency alone must not write the rounded mark-up: 4.125 stays, not 4.13.
        QTest::newRow("euro only") << 2 << QString() << true << 2 << 4.125;
    }
    void okStoresAChange() {
        QFETCH(int, currency);
        QFETCH(QString, markupText);
        QFETCH(bool, changed);
        test::TempDataModule db;
        TDM &dm = db.dm();
        dm.SetFloatParamByID(Param::InternalCurseAddon, 4.125);
        // The raw text of the row is kept, so the unchanged case also notices a rewrite that
        // alters the text but not the number.
        const QString before = db.rawSetting(Param::InternalCurseAddon).value();
        TDlgInternalCurse d;
        d.loadFrom(dm);
        d.currencyList()->setCurrentIndex(currency);
        // An empty text means "do not touch the field" here, so an emptied mark-up is tested in
        // badMarkupIsRefused instead.
        if (!markupText.isEmpty())
            d.markupEdit()->setText(markupText);
        QCOMPARE(d.saveTo(dm), changed);
        // QTEST looks the expected value up by column name, which is why the two stored columns
        // have no QFETCH. The module's fields and the settings are compared separately, as saveTo
        // has to update both.
        QTEST(dm.InternalCurse, "stored1501");
        QTEST(dm.InternalCurseAddon, "stored1502");
        QTEST(dm.GetIntParamByID(Param::InternalCurrency, 0), "stored1501");
        // The fallback of -1 is not the expected value of any row, so a missing mark-up cannot
        // pass as a stored one.
        QTEST(dm.GetFloatParamByID(Param::InternalCurseAddon, -1), "stored1502");
        if (!changed)
            QCOMPARE(db.rawSetting(Param::InternalCurseAddon).value(), before);
        if (currency == 0)
            QVERIFY(!db.rawSetting(Param::InternalCurrency)); // 0 on a new file writes no row
    }

    void badMarkupIsRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << u"abc"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("sign only") << u"+%"_s;
        QTest::newRow("two points") << u"4..5"_s;
        QTest::newRow("exponent") << u"1e3"_s;
        QTest::newRow("two signs") << u"+-4"_s;
        QTest::newRow("trailing text") << u"4% more"_s;
        // Numbers outside the setting's range: the internal rate would be zero or negative.
        QTest::newRow("minus one hundred") << u"-100%"_s;
        QTest::newRow("below minus one hundred") << u"-250%"_s;
        QTest::newRow("above a thousand") << u"+1001%"_s;
    }
    void badMarkupIsRefused() {
        QFETCH(QString, text);
        test::TempDataModule db;
        TDM &dm = db.dm();
        TDlgInternalCurse d;
        d.loadFrom(dm);
        // Euro is a valid choice and a real change. It shows that saving is all or nothing: the
        // bad mark-up must keep the currency from being stored too.
        d.currencyList()->setCurrentIndex(2);
        d.markupEdit()->setText(text);
        QVERIFY(!d.markup());
        QVERIFY(!d.saveTo(dm));
        QVERIFY(!db.rawSetting(Param::InternalCurrency));
        QVERIFY(!db.rawSetting(Param::InternalCurseAddon));
        // The module keeps the values of a new database, dollars and 4, so a refused save leaves
        // no half-applied state in memory either.
        QCOMPARE(dm.InternalCurse, 0);
        QCOMPARE(dm.InternalCurseAddon, 4.0);
    }

    // "OK" on a bad mark-up shows the message and leaves the dialog open.
    void okOnBadMarkupShowsTheMessage() {
        test::TempDataModule db;
        TDlgInternalCurse d;
        d.loadFrom(db.dm());
        d.markupEdit()->setText(u"four"_s);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QString shown;
        // Set up before the click, because the message box is modal and the click does not return
        // until the box is closed.
        auto done = test::acceptMessageBox(&shown);
        QVERIFY(test::clickButton(&d, u"OK"_s));
        QVERIFY(*done);
        QCOMPARE(shown, TDlgInternalCurse::markupErrorText());
        QVERIFY(shown.contains(u"+4.00%"_s));
        QVERIFY(d.isVisible());
        // Rejected is also the result a QDialog starts with, so this shows that "OK" did not
        // accept the dialog.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!db.rawSetting(Param::InternalCurseAddon));
    }

    void entryFunctionReportsTheChange_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("markupText");
        QTest::addColumn<bool>("result");
        QTest::newRow("OK with a change") << u"OK"_s << u"+6%"_s << true;
        QTest::newRow("OK without a change") << u"OK"_s << QString() << false;
        QTest::newRow("Отмена") << u"Отмена"_s << u"+6%"_s << false;
    }
    void entryFunctionReportsTheChange() {
        QFETCH(QString, button);
        QFETCH(QString, markupText);
        test::TempDataModule db;
        // The lambda runs later, inside the modal loop of editInternalCurse, and captures the
        // button and the text by value.
        auto done = test::whenModal([=](QWidget *w) {
            auto *d = qobject_cast<TDlgInternalCurse *>(w);
            QVERIFY(d);
            if (!markupText.isEmpty())
                d->markupEdit()->setText(markupText);
            QVERIFY(test::clickButton(d, button));
        });
        // The call returns once the lambda has pressed a button. True means a stored change, so
        // "OK" on untouched fields gives false, just as "Отмена" does.
        QTEST(editInternalCurse(db.dm(), nullptr), "result");
        QVERIFY(*done);
        QFETCH(bool, result);
        // The fallback of 4 equals the mark-up of a new database, so the cases that store nothing
        // read 4.0 whether or not a row exists.
        QCOMPARE(db.dm().GetFloatParamByID(Param::InternalCurseAddon, 4), result ? 6.0 : 4.0);
    }
};

QTEST_MAIN(InternalCurseDialogTest)
#include "internal_curse_dialog_test.moc"
