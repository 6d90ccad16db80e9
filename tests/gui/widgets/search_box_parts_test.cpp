// The parts of the search windows: the busy picture that appears only for a search that takes
// a while, centred over its host, and the search history that keeps each text once.

#include "widgets/search_box_parts.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;

class SearchBoxPartsTest : public QObject {
    Q_OBJECT

private slots:
    // Asked for, the picture waits its delay before it appears, centred, and turns; taken away
    // before the delay, it never appears, and a later request waits the whole delay again.
    void busyPictureAppearsAfterItsDelay() {
        QWidget host;
        host.resize(400, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        CentredBusyPicture picture(&host);
        QVERIFY(!picture.shown());

        QElapsedTimer timer;
        timer.start();
        picture.setShown(true);
        QVERIFY(picture.shown());
        QVERIFY(!picture.isVisible());
        QVERIFY(!picture.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(picture.isVisible(), 2000);
        QVERIFY(timer.elapsed() >= CentredBusyPicture::kDelayMs);
        QVERIFY(picture.isRunning());
        // Centred to the pixel (QRect::center rounds an even side's middle down).
        const auto centred = [&] {
            return (picture.geometry().center() - host.rect().center()).manhattanLength() <= 2;
        };
        QVERIFY(centred());
        host.resize(600, 500);
        QVERIFY(centred());
        QVERIFY(picture.geometry().top() > 150);

        picture.setShown(false);
        QVERIFY(!picture.shown());
        QVERIFY(!picture.isVisible());
        QVERIFY(!picture.isRunning());

        picture.setShown(true);
        QTest::qWait(CentredBusyPicture::kDelayMs / 3);
        picture.setShown(false);
        QTest::qWait(CentredBusyPicture::kDelayMs * 2);
        QVERIFY(!picture.isVisible());
        QVERIFY(!picture.isRunning());
    }

    void historyKeepsEachTextOnceWithItsCase() {
        QComboBox box;
        box.setEditable(true);
        for (const QString &text : {u"диск"_s, u"Диск"_s, u"диск"_s, u"SATA"_s})
            rememberSearchText(&box, text);
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            items << box.itemText(i);
        QCOMPARE(items, (QStringList{u"SATA"_s, u"Диск"_s, u"диск"_s}));
        QCOMPARE(box.currentText(), u"SATA"_s);
    }
};

QTEST_MAIN(SearchBoxPartsTest)
#include "search_box_parts_test.moc"
