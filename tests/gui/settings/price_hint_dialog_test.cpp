// The price hint dialog: its enable rules, what "ОК" copies into the data module and
// setting 3000 (a caption with a comma and a quote included), and bad mark-ups refused.

#include "dialog_test_support.h"

#include "settings/dlg_price_hint.h"

#include "db/parameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Collects what follows the check box of price n: caption, mark-up, currency list and labels. The
// box itself is left out because it depends on the main box alone. n counts from 0, while the
// settings fields are numbered 1 to 3.
QList<QWidget *> groupFields(const TDlgPriceHint &d, int n) {
    QList<QWidget *> w{d.captionEdit(n), d.marginEdit(n), d.currencyList(n)};
    for (QLabel *l : d.priceLabels(n))
        w << l;
    return w;
}

void click(QCheckBox *box) {
    // Clicks five pixels from the left edge, where the tick mark is. A check box can be wider than
    // its text, and a click in the middle of the widget may then miss the part that reacts.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
}

} // namespace

// Follows TPriceHintSettings on its round trip: loadFrom fills the controls, settings() parses
// them back, saveTo puts the result into the module and setting 3000, and reopening the database
// shows what a new start would read. The enable rules are tested with real clicks on a shown
// window, the rest mostly by setting the controls directly. The last two tests run the dialog
// modally through editPriceHint.
class PriceHintDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::useEnglishNumbers(); }

    void showsTheDefaultSettings() {
        test::TempDataModule db;
        TDlgPriceHint d;
        d.loadFrom(db.dm().PriceHint);
        QCOMPARE(d.windowTitle(), u"Настройка подсказки над ценой"_s);
        QCOMPARE(d.hintEnabledBox()->text(), u"Отображать подсказку над ячейками цены"_s);
        QVERIFY(d.hintEnabledBox()->isChecked());
        // Here a blank stands between the sign and the number, unlike the mark-up of the internal
        // rate dialog.
        const QStringList margins{u"+ 5.00%"_s, u"+ 10.00%"_s, u"+ 15.00%"_s};
        const QStringList currencies{u"RUB"_s, u"USD"_s, u"EUR"_s};
        for (int n = 0; n < 3; ++n) {
            QCOMPARE(d.priceEnabledBox(n)->text(), u"Цена "_s + QString::number(n + 1));
            QVERIFY(d.priceEnabledBox(n)->isChecked());
            QCOMPARE(d.captionEdit(n)->text(), u"Цена "_s + QString::number(n + 1));
            QCOMPARE(d.marginEdit(n)->text(), margins[n]);
            QCOMPARE(d.currencyList(n)->currentText(), currencies[n]);
        }
        QStringList buttons;
        for (QAbstractButton *b : d.findChildren<QPushButton *>())
            buttons << b->text();
        // The confirming button is spelled with Cyrillic letters in this dialog. The Latin "OK" of
        // the other dialogs looks the same but does not compare equal, so searches by text must
        // use this spelling.
        QVERIFY(buttons.contains(u"ОК"_s) && buttons.contains(u"Отмена"_s));
    }

    void enableRules_data() {
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("p1");
        QTest::addColumn<bool>("p2");
        QTest::addColumn<bool>("p3");
        QTest::newRow("all on") << true << true << true << true;
        QTest::newRow("hint off") << false << true << true << true;
        QTest::newRow("only price 2") << true << false << true << false;
        // Tests the two conditions together: at first everything is disabled, and after the click
        // on the main box only the fields of price 2 come alive.
        QTest::newRow("hint off, price 2") << false << false << true << false;
        QTest::newRow("all off") << false << false << false << false;
    }
    void enableRules() {
        QFETCH(bool, hint);
        QFETCH(bool, p1);
        QFETCH(bool, p2);
        QFETCH(bool, p3);
        TPriceHintSettings s;
        s.PriceHintEnabled = hint;
        s.PriceHintEnabled1 = p1;
        s.PriceHintEnabled2 = p2;
        s.PriceHintEnabled3 = p3;
        TDlgPriceHint d;
        d.loadFrom(s);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));

        // Compares the whole dialog with the rule: a price box is enabled when the main box is on,
        // and the fields of a price need both the main box and their own. With the hint on and
        // only price 2 ticked, all three boxes are enabled but only group 2 can be edited.
        auto check = [&d](bool hintOn, const std::array<bool, 3> &on) {
            QCOMPARE(d.hintEnabledBox()->isChecked(), hintOn);
            for (int n = 0; n < 3; ++n) {
                QCOMPARE(d.priceEnabledBox(n)->isEnabled(), hintOn);
                QCOMPARE(d.priceEnabledBox(n)->isChecked(), on[size_t(n)]);
                for (QWidget *w : groupFields(d, n))
                    QVERIFY2(w->isEnabled() == (hintOn && on[size_t(n)]),
                             qPrintable(u"price %1 %2"_s.arg(n + 1).arg(
                                 QString::fromLatin1(w->metaObject()->className()))));
            }
        };
        check(hint, {p1, p2, p3});
        // The main box switches every group; each group's own box keeps its state.
        click(d.hintEnabledBox());
        check(!hint, {p1, p2, p3});
        click(d.hintEnabledBox());
        check(hint, {p1, p2, p3});
        // Two clicks have put the main box back to its loaded state. When that is off, the price
        // boxes are disabled and ignore clicks, so this step needs the hint on.
        if (hint) {
            click(d.priceEnabledBox(1));
            check(hint, {p1, !p2, p3});
        }
    }

    void okCopiesTheControls() {
        test::TempDataModule db;
        TDM &dm = db.dm();
        TDlgPriceHint d;
        d.loadFrom(dm.PriceHint);
        // Price 1 is only switched off. Its mark-up of 5 and its currency must still be stored,
        // which the last checks on s confirm.
        d.priceEnabledBox(0)->setChecked(false);
        d.captionEdit(1)->setText(u"Розница"_s);
        d.marginEdit(1)->setText(u"+ 12.5%"_s);
        d.currencyList(1)->setCurrentIndex(2);
        // A decimal comma, no blank after the sign and no percent sign: a looser form than the one
        // the dialog shows, and it still has to give -3.5.
        d.marginEdit(2)->setText(u"-3,5"_s);
        QVERIFY(d.saveTo(dm));
        const TPriceHintSettings &s = dm.PriceHint;
        QVERIFY(s.PriceHintEnabled);
        QVERIFY(!s.PriceHintEnabled1);
        QVERIFY(s.PriceHintEnabled2);
        QCOMPARE(s.PriceHint2Descr, u"Розница"_s);
        QCOMPARE(s.PriceHint2Addon, 12.5);
        // The stored type is the list index plus one: index 2, EUR, becomes 3, and the untouched
        // RUB at index 0 stays 1.
        QCOMPARE(s.PriceHint2Type, 3);
        QCOMPARE(s.PriceHint3Addon, -3.5);
        QCOMPARE(s.PriceHint1Addon, 5.0);
        QCOMPARE(s.PriceHint1Type, 1);

        // The next start reads the same settings back from setting 3000.
        db.reopen();
        // Taken from db again after the reopen, so the values come from the stored text and not
        // from the references bound before it.
        const TPriceHintSettings &r = db.dm().PriceHint;
        QVERIFY(!r.PriceHintEnabled1);
        QCOMPARE(r.PriceHint2Descr, u"Розница"_s);
        QCOMPARE(r.PriceHint2Addon, 12.5);
        QCOMPARE(r.PriceHint2Type, 3);
        QCOMPARE(r.PriceHint3Addon, -3.5);
    }

    // Setting 3000 keeps all fields in one text of the form "PriceHintEnabled:0,...", with a colon
    // after the name and a comma between fields. Captions holding those characters, quotes or
    // leading blanks must not be cut or shift the fields after them.
    void captionSurvivesSaveAndLoad_data() {
        QTest::addColumn<QString>("caption");
        QTest::newRow("comma") << u"Опт, от 10 шт"_s;
        QTest::newRow("quote") << u"Цена \"VIP\""_s;
        QTest::newRow("comma and quote") << u"\"Дилер\", 2-й уровень"_s;
        QTest::newRow("colon") << u"Цена: розница"_s;
        QTest::newRow("leading blank") << u"  Цена"_s;
    }
    void captionSurvivesSaveAndLoad() {
        QFETCH(QString, caption);
        test::TempDataModule db;
        TDlgPriceHint d;
        d.loadFrom(db.dm().PriceHint);
        d.captionEdit(0)->setText(caption);
        // The comma at the very end of the caption adds another edge case. Caption 2 stays
        // untouched between the two edited ones, so a shifted field would show up there.
        d.captionEdit(2)->setText(caption + u","_s);
        QVERIFY(d.saveTo(db.dm()));
        db.reopen();
        QCOMPARE(db.dm().PriceHint.PriceHint1Descr, caption);
        QCOMPARE(db.dm().PriceHint.PriceHint2Descr, u"Цена 2"_s);
        QCOMPARE(db.dm().PriceHint.PriceHint3Descr, caption + u","_s);
        TDlgPriceHint again;
        again.loadFrom(db.dm().PriceHint);
        QCOMPARE(again.captionEdit(0)->text(), caption);
    }

    void untouchedMarginKeepsItsValue() {
        test::TempDataModule db;
        TPriceHintSettings stored = db.dm().PriceHint;
        // The round trip must bring back 7.125. Parsing the shown text again would give 7.13 and
        // change the setting a little on a mere "ОК".
        stored.PriceHint1Addon = 7.125; // shown as "+ 7.13%"
        db.dm().SetPriceHintSettings(stored);
        TDlgPriceHint d;
        d.loadFrom(db.dm().PriceHint);
        QCOMPARE(d.marginEdit(0)->text(), u"+ 7.13%"_s);
        QVERIFY(d.saveTo(db.dm()));
        db.reopen();
        QCOMPARE(db.dm().PriceHint.PriceHint1Addon, 7.125);
    }

    // The rows vary the price as well as the text, because the dialog also has to report which
    // price is wrong.
    void badMarginIsRefused_data() {
        QTest::addColumn<int>("price");
        QTest::addColumn<QString>("text");
        QTest::newRow("price 1 letters") << 0 << u"пять"_s;
        QTest::newRow("price 2 empty") << 1 << QString();
        // A blank after the sign is allowed, as "+ 12.5%" in okCopiesTheControls shows; the second
        // sign is what makes this text bad.
        QTest::newRow("price 3 two signs") << 2 << u"+ -5"_s;
    }
    void badMarginIsRefused() {
        QFETCH(int, price);
        QFETCH(QString, text);
        test::TempDataModule db;
        TDM &dm = db.dm();
        // A copy and not a reference, since a reference would follow any change saveTo made and
        // the comparison below would prove nothing.
        const TPriceHintSettings before = dm.PriceHint;
        TDlgPriceHint d;
        d.loadFrom(dm.PriceHint);
        // A valid edit next to the bad one: it must not be stored either, even when the bad
        // mark-up belongs to another price.
        d.captionEdit(0)->setText(u"changed"_s);
        d.marginEdit(price)->setText(text);
        // -1 is no price index, so the comparison passes only if settings() really reports one.
        // The index counts from 0, like the argument of marginEdit.
        int bad = -1;
        QVERIFY(!d.settings(&bad));
        QCOMPARE(bad, price);
        QVERIFY(!d.saveTo(dm));
        QCOMPARE(dm.PriceHint.PriceHint1Descr, before.PriceHint1Descr);
        QVERIFY(!db.rawSetting(Param::PriceHintSettings));

        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QString shown;
        auto done = test::acceptMessageBox(&shown);
        // The same refusal through the button: the message names the price, the dialog stays open
        // and still no row is written.
        QVERIFY(test::clickButton(&d, u"ОК"_s));
        QVERIFY(*done);
        QCOMPARE(shown, TDlgPriceHint::markupErrorText(price));
        QVERIFY(d.isVisible());
        QVERIFY(!db.rawSetting(Param::PriceHintSettings));
    }

    void cancelKeepsTheSettings() {
        test::TempDataModule db;
        // Registered before editPriceHint, which does not return until the dialog closes. The main
        // box is unticked first so that "Отмена" has a change to throw away.
        auto done = test::whenModal([](QWidget *w) {
            auto *d = qobject_cast<TDlgPriceHint *>(w);
            QVERIFY(d);
            d->hintEnabledBox()->setChecked(false);
            QVERIFY(test::clickButton(d, u"Отмена"_s));
        });
        QVERIFY(!editPriceHint(db.dm(), nullptr));
        QVERIFY(*done);
        QVERIFY(db.dm().PriceHint.PriceHintEnabled);
        QVERIFY(!db.rawSetting(Param::PriceHintSettings));
    }

    void okThroughTheEntryFunction() {
        test::TempDataModule db;
        auto done = test::whenModal([](QWidget *w) {
            auto *d = qobject_cast<TDlgPriceHint *>(w);
            QVERIFY(d);
            d->hintEnabledBox()->setChecked(false);
            QVERIFY(test::clickButton(d, u"ОК"_s));
        });
        QVERIFY(editPriceHint(db.dm(), nullptr));
        QVERIFY(*done);
        QVERIFY(!db.dm().PriceHint.PriceHintEnabled);
        // The text starts with the state of the main box, written as 0 for off. Without a row the
        // fallback makes the check fail instead of reading an empty optional.
        QVERIFY(db.rawSetting(Param::PriceHintSettings)
                    .value_or(QString())
                    .startsWith(u"PriceHintEnabled:0,"_s));
    }
};

QTEST_MAIN(PriceHintDialogTest)
#include "price_hint_dialog_test.moc"
