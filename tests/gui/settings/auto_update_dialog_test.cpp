// The automatic-update dialog: the fixed list, the stored index it opens on, and the index
// "OK" stores in setting 1500 and applies to the idle timer.

#include "dialog_test_support.h"

#include "settings/dlg_auto_update.h"

#include "db/parameters.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace vexlo;

// Follows a list index between setting 1500, the dialog and the idle timer. loadFrom() selects the
// stored index, and saveTo() writes the chosen one and applies it to the data module. Some tests
// call these two directly; others go through editAutoUpdate(), which blocks, so whenModal() must
// be armed before it. Tests that touch the setting use a fresh database each, where it has no row
// yet.
class AutoUpdateDialogTest : public QObject {
    Q_OBJECT
private slots:
    void listHoldsThePeriods() {
        TDlgAutoUpdate d;
        QCOMPARE(d.windowTitle(), u"Настройка автообновления"_s);
        QStringList items;
        for (int i = 0; i < d.periodList()->count(); ++i)
            items << d.periodList()->itemText(i);
        // The order matters as much as the texts: the row number is what gets stored, so moving a
        // row would change the meaning of saved settings.
        QCOMPARE(items, QStringList({u"Не обновлять автоматически"_s, u"При простое 5 мин"_s,
                                     u"При простое 10 мин"_s, u"При простое 15 мин"_s,
                                     u"При простое 30 мин"_s, u"При простое 1 час"_s}));
    }

    void opensOnTheStoredIndex_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        // -100 is this test's own mark for "write nothing"; without a row the dialog falls back to
        // index 0, no automatic update.
        QTest::newRow("none stored") << -100 << 0;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("5") << 5 << 5;
        // The last row is 5, so 9 selects nothing and the current index is -1.
        QTest::newRow("outside the list") << 9 << -1;
    }
    void opensOnTheStoredIndex() {
        QFETCH(int, stored);
        test::TempDataModule db;
        if (stored != -100)
            db.dm().SetIntParamByID(Param::AutoUpdatePeriod, stored);
        TDlgAutoUpdate d;
        d.loadFrom(db.dm());
        QTEST(d.periodList()->currentIndex(), "shown");
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Focus arrives with window activation, which may come after exposure, hence the retrying
        // comparison.
        QTRY_COMPARE(QApplication::focusWidget(), d.periodList());
    }

    void okStoresTheIndexAndAppliesIt_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("timerOn");
        // In milliseconds: index 3 is 15 minutes, 15 * 60 * 1000 = 900000.
        QTest::addColumn<int>("interval");
        QTest::newRow("off") << 0 << false << 300000; // the interval is left as it was
        QTest::newRow("5 min") << 1 << true << 300000;
        QTest::newRow("10 min") << 2 << true << 600000;
        QTest::newRow("15 min") << 3 << true << 900000;
        QTest::newRow("30 min") << 4 << true << 1800000;
        QTest::newRow("1 hour") << 5 << true << 3600000;
    }
    void okStoresTheIndexAndAppliesIt() {
        QFETCH(int, index);
        test::TempDataModule db;
        TDM &dm = db.dm();
        // Start from 5 minutes, so switching off shows the timer stopping.
        dm.SetIntParamByID(Param::AutoUpdatePeriod, 1);
        dm.AutoUpdateInit();
        // Without a running timer here, the "off" row would pass even if saveTo() stopped nothing.
        QVERIFY(dm.idleUpdateTimer().isActive());

        TDlgAutoUpdate d;
        d.loadFrom(dm);
        d.periodList()->setCurrentIndex(index);
        // AutoUpdateInit() is not called again, so saveTo() itself has to bring the timer up to
        // date.
        d.saveTo(dm);
        QCOMPARE(db.rawSetting(Param::AutoUpdatePeriod), std::optional(QString::number(index)));
        QTEST(dm.idleUpdateTimer().isActive(), "timerOn");
        QTEST(dm.AutoUpdateInterval, "interval");
    }

    void unknownStoredIndexIsKeptOnOk() {
        test::TempDataModule db;
        db.dm().SetIntParamByID(Param::AutoUpdatePeriod, 9);
        TDlgAutoUpdate d;
        d.loadFrom(db.dm());
        // Nothing is selected at this point, and saving must not replace the 9 with -1 or 0.
        d.saveTo(db.dm());
        QCOMPARE(db.rawSetting(Param::AutoUpdatePeriod), std::optional(u"9"_s));
    }

    void cancelChangesNothing() {
        test::TempDataModule db;
        auto done = test::whenModal([](QWidget *w) {
            auto *d = qobject_cast<TDlgAutoUpdate *>(w);
            QVERIFY(d);
            // Moves the selection first, so that the rejection has a change to discard.
            d->periodList()->setCurrentIndex(4);
            d->reject();
        });
        QVERIFY(!editAutoUpdate(db.dm(), nullptr));
        QVERIFY(*done);
        // Not even a default may be written: the setting must still have no row.
        QVERIFY(!db.rawSetting(Param::AutoUpdatePeriod));
        QVERIFY(!db.dm().idleUpdateTimer().isActive());
    }

    void okThroughTheEntryFunction() {
        test::TempDataModule db;
        auto done = test::whenModal([](QWidget *w) {
            auto *d = qobject_cast<TDlgAutoUpdate *>(w);
            QVERIFY(d);
            d->periodList()->setCurrentIndex(2);
            QVERIFY(test::clickButton(d, u"OK"_s));
        });
        QVERIFY(editAutoUpdate(db.dm(), nullptr));
        QVERIFY(*done);
        // The fallback 0 differs from the expected 2, so a missing setting cannot pass.
        QCOMPARE(db.dm().GetIntParamByID(Param::AutoUpdatePeriod, 0), 2);
        QVERIFY(db.dm().idleUpdateTimer().isActive());
        QCOMPARE(db.dm().AutoUpdateInterval, 600000);
    }
};

QTEST_MAIN(AutoUpdateDialogTest)
#include "auto_update_dialog_test.moc"
