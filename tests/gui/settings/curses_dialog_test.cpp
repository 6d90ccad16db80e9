// TDlgCurses: its texts and start values, which typed rates it takes, and what askCurses
// returns on "OK", on "Отмена" and while a bad value is typed.

#include "dialog_test_support.h"

#include "settings/dlg_curses.h"

#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using namespace vexlo;

// Covers the currency rate dialog at three levels. rateFromText() turns a typed text into a rate
// or nothing, inputError() reports which of the two fields is unusable, and askCurses() runs the
// dialog and hands the rates back through its reference arguments. The parsing tests need no
// dialog object, and the field tests use one that is never shown. The modal tests arm whenModal()
// before askCurses(), because that call blocks until the dialog closes.
class CursesDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The expected start text "0.0000" needs the decimal point of this locale.
    void initTestCase() { test::useEnglishNumbers(); }

    void startsWithZeroRatesAndTheWarning() {
        TDlgCurses d;
        QCOMPARE(d.windowTitle(), u"Курсы валют (Нужны для рассчета ценовой подсказки)"_s);
        QCOMPARE(d.warningLabel()->text(),
                 u"Не удалось получить курсы валют на сегодня, установите их вручную"_s);
        QCOMPARE(d.Edit_USD()->text(), u"0.0000"_s);
        QCOMPARE(d.Edit_EUR()->text(), u"0.0000"_s);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTRY_COMPARE(QApplication::focusWidget(), d.Edit_USD());
        QVERIFY(d.warningLabel()->isVisible());
        QVERIFY(!d.inputError().isEmpty()); // zero is no rate
    }

    void rateFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("rate");
        QTest::newRow("point") << u"92.5"_s << true << 92.5;
        // A lone comma is taken as the decimal sign even under the English locale; next to a
        // point, as in "1,234.5678" below, it separates thousands.
        QTest::newRow("comma") << u"92,5"_s << true << 92.5;
        QTest::newRow("four decimals") << u"101.1234"_s << true << 101.1234;
        QTest::newRow("thousands") << u"1,234.5678"_s << true << 1234.5678;
        QTest::newRow("blanks around") << u" 30 "_s << true << 30.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("blank") << u"  "_s << false << 0.0;
        QTest::newRow("letters") << u"abc"_s << false << 0.0;
        // This is also the text the fields start with, so an untouched field does not count as
        // filled in.
        QTest::newRow("zero") << u"0.0000"_s << false << 0.0;
        QTest::newRow("negative") << u"-5"_s << false << 0.0;
        // As a floating-point literal this would be 100, but exponent notation is refused.
        QTest::newRow("exponent") << u"1e2"_s << false << 0.0;
        QTest::newRow("two points") << u"9.2.5"_s << false << 0.0;
    }
    void rateFromText() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<double> r = TDlgCurses::rateFromText(text);
        QCOMPARE(r.has_value(), valid);
        // An empty optional must not be dereferenced, and the 0.0 in the invalid rows is only a
        // filler for the column.
        if (valid)
            QTEST(*r, "rate");
    }

    void errorNamesTheBadField_data() {
        QTest::addColumn<QString>("usd");
        QTest::addColumn<QString>("eur");
        // The expected beginning of the message; an empty value means that no error is expected.
        QTest::addColumn<QString>("start");
        QTest::newRow("dollar") << u"x"_s << u"100"_s << u"Курс доллара"_s;
        QTest::newRow("euro") << u"90"_s << QString() << u"Курс Евро"_s;
        QTest::newRow("both fine") << u"90"_s << u"100"_s << QString();
    }
    void errorNamesTheBadField() {
        QFETCH(QString, usd);
        QFETCH(QString, eur);
        QFETCH(QString, start);
        TDlgCurses d;
        d.Edit_USD()->setText(usd);
        d.Edit_EUR()->setText(eur);
        const QString error = d.inputError();
        if (start.isEmpty())
            QVERIFY(error.isEmpty());
        else
            QVERIFY2(error.startsWith(start), qPrintable(error));
    }

    void okReturnsTheRates() {
        // Negative start values cannot be mistaken for rates the dialog returned.
        double usd = -1, eur = -1;
        auto done = test::whenModal([](QWidget *w) {
            auto *d = qobject_cast<TDlgCurses *>(w);
            QVERIFY(d);
            // One field gets a comma and the other a point, so both decimal signs are tried
            // through the whole dialog.
            d->Edit_USD()->setText(u"92,75"_s);
            d->Edit_EUR()->setText(u"100.5"_s);
            QVERIFY(test::clickButton(d, u"OK"_s));
        });
        QVERIFY(askCurses(usd, eur, nullptr));
        QVERIFY(*done);
        QCOMPARE(usd, 92.75);
        QCOMPARE(eur, 100.5);
        // The mark must be cleared once the dialog has closed; while one is on screen, a further
        // askCurses() returns false.
        QVERIFY(!TDlgCurses::onScreen());
    }

    void cancelLeavesTheValues() {
        double usd = 1, eur = 2;
        auto done = test::whenModal([](QWidget *w) {
            auto *d = qobject_cast<TDlgCurses *>(w);
            QVERIFY(d);
            // Both rates are valid, so only the cancelling can keep them out of usd and eur.
            d->Edit_USD()->setText(u"90"_s);
            d->Edit_EUR()->setText(u"100"_s);
            QVERIFY(test::clickButton(d, u"Отмена"_s));
        });
        QVERIFY(!askCurses(usd, eur, nullptr));
        QVERIFY(*done);
        QCOMPARE(usd, 1.0);
        QCOMPARE(eur, 2.0);
    }

    // "OK" with the euro field left at zero: the message names it and the dialog stays; the
    // user then types a rate and confirms.
    void okWithABadFieldKeepsTheDialog() {
        double usd = 0, eur = 0;
        QString shown;
        bool stayedOpen = false;
        // Capturing locals by reference works because askCurses() below does not return before
        // this action has run and the dialog has closed.
        auto done = test::whenModal([&](QWidget *w) {
            auto *d = qobject_cast<TDlgCurses *>(w);
            QVERIFY(d);
            d->Edit_USD()->setText(u"90"_s);
            // Armed before the click: the click opens the message box and does not return until it
            // is closed, so nothing after it could do the closing.
            auto boxDone = test::acceptMessageBox(&shown);
            QVERIFY(test::clickButton(d, u"OK"_s)); // returns after the message box closed
            QVERIFY(*boxDone);
            stayedOpen = d->isVisible();
            // A second dialog is not opened while this one is on screen.
            double u2 = 0, e2 = 0;
            // Has to return at once; a second dialog would wait here with no action armed to close
            // it.
            QVERIFY(!askCurses(u2, e2, nullptr));
            d->Edit_EUR()->setText(u"101"_s);
            QVERIFY(test::clickButton(d, u"OK"_s));
        });
        QVERIFY(askCurses(usd, eur, nullptr));
        QVERIFY(*done);
        QVERIFY(stayedOpen);
        QVERIFY2(shown.startsWith(u"Курс Евро"_s), qPrintable(shown));
        // The dollar rate typed before the refused "OK" survives it: 90 is returned along with the
        // corrected 101.
        QCOMPARE(usd, 90.0);
        QCOMPARE(eur, 101.0);
    }
};

QTEST_MAIN(CursesDialogTest)
#include "curses_dialog_test.moc"
