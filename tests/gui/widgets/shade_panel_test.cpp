// The shade: the darkening rule, covering a window with its darkened picture and the busy
// picture in the middle, keeping the mouse and keys from the covered controls, and giving
// everything back when it goes.

#include "widgets/busy_picture.h"
#include "widgets/shade_panel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// A plain white window with a line edit and a button.
class Window : public QWidget {
public:
    // The white background is set explicitly so that the darkened pixel has one known value
    // whatever the desktop theme is. The stretch after the button takes up the spare height, which
    // keeps the lower part of the window free of controls.
    Window() {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        button = new QPushButton(u"Экспорт"_s, this);
        layout->addWidget(edit);
        layout->addWidget(button);
        layout->addStretch();
        resize(400, 300);
    }
    // Both controls are children of the window and are deleted with it.
    QLineEdit *edit;
    QPushButton *button;
};

// A point of the window that shows its plain background.
QPoint backgroundPoint(const Window &w) {
    // Three pixels in from the right and bottom edges, inside the layout's margin: (397, 297) in a
    // window of 400 by 300.
    return {w.width() - 3, w.height() - 3};
}

// The point is in widget coordinates, while the picture may hold more pixels on a scaled display.
// At a ratio of 2 the point (397, 297) is read at (794, 594).
QRgb panelPixel(const TShadePanel *panel, QPoint p) {
    const QImage &bg = panel->background();
    const qreal dpr = bg.devicePixelRatio();
    return bg.pixel(int(p.x() * dpr), int(p.y() * dpr));
}

} // namespace

// Each test builds its own windows and controller, so no shade or focus is carried from one test
// to the next. Windows are shown and exposed before they are shaded, because the shade takes a
// picture of them.
class ShadePanelTest : public QObject {
    Q_OBJECT
private slots:
    void darkenImage_data() {
        QTest::addColumn<QRgb>("in");
        QTest::addColumn<int>("amount");
        QTest::addColumn<QRgb>("out");
        QTest::newRow("white by 100") << qRgb(255, 255, 255) << 100 << qRgb(155, 155, 155);
        // Each channel is lowered by the amount on its own and stops at 0: 99 gives 0 instead of
        // -1, 100 gives 0 and 250 gives 150.
        QTest::newRow("dark channels clamp") << qRgb(99, 100, 250) << 100 << qRgb(0, 0, 150);
        QTest::newRow("black stays") << qRgb(0, 0, 0) << 100 << qRgb(0, 0, 0);
        QTest::newRow("nothing") << qRgb(12, 34, 56) << 0 << qRgb(12, 34, 56);
        // A negative amount is added instead, with 255 as the upper stop: 200 gives 255, 10 gives
        // 110 and 0 gives 100.
        QTest::newRow("negative brightens, clamps")
            << qRgb(200, 10, 0) << -100 << qRgb(255, 110, 100);
    }
    void darkenImage() {
        QFETCH(QRgb, in);
        QFETCH(int, amount);
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(in);
        const QImage out = vexlo::darkenImage(image, amount);
        QCOMPARE(out.size(), image.size());
        // The picture was filled with one colour, so all six pixels must come out the same, edges
        // included.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                QTEST(out.pixel(x, y), "out");
    }

    // With no control set, both calls must do nothing, and no panel may be created.
    void withoutAControlNothingHappens() {
        TShadeControl shade;
        shade.ShadeIn();
        QVERIFY(!shade.IsShaded());
        QVERIFY(!shade.panel());
        shade.ShadeOut();
        QVERIFY(!shade.IsShaded());
    }

    void shadeOutWhenNotShadedLeavesTheWindowAlone() {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TShadeControl shade;
        shade.setControl(&w);
        // A ShadeOut without a ShadeIn before it must leave the button on top at its own centre.
        shade.ShadeOut();
        QVERIFY(!shade.IsShaded());
        QCOMPARE(w.childAt(w.button->geometry().center()), w.button);
    }

    void coversTheWindowAndGivesItBack() {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        // The edit gets the focus before shading, so that the test can later see it taken away and
        // then handed back.
        w.edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w.edit);

        TShadeControl shade(&w);
        // This default is the amount behind the pixel check below: 255 - 100 = 155.
        QCOMPARE(shade.Transparency, 100);
        shade.setControl(&w);
        shade.ShadeIn();
        QVERIFY(shade.IsShaded());
        TShadePanel *panel = shade.panel();
        QVERIFY(panel);
        QCOMPARE(panel->geometry(), w.rect());

        // The still picture: the white window darkened by 100 in each channel.
        QCOMPARE(panelPixel(panel, backgroundPoint(w)), qRgb(155, 155, 155));

        // Nothing under the shade can be reached by the mouse or the keyboard.
        const QPoint onButton = w.button->geometry().center();
        // childAt returns the deepest child at the point, which may be the panel or something
        // lying on it such as the busy picture, so both are accepted.
        QWidget *hit = w.childAt(onButton);
        QVERIFY(hit == panel || panel->isAncestorOf(hit));
        QSignalSpy clicks(w.button, &QPushButton::clicked);
        // The click goes to the widget a real mouse would hit, with the point converted from the
        // window's coordinates to that widget's own.
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&w, onButton));
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(QApplication::focusWidget(), panel);
        QTest::keyClicks(QApplication::focusWidget(), u"abc"_s);
        // Tab normally moves the focus to the next control. It must stay on the panel, or the
        // keyboard could reach the covered edit and button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(w.edit->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), panel);

        // The busy picture sits in the middle and turns.
        BusyPicture *busy = shade.busyPicture();
        QVERIFY(busy);
        QVERIFY(busy->isVisible());
        QCOMPARE(busy->geometry().center(), w.rect().center());
        QVERIFY(busy->isRunning());
        // The picture starts at some frame; a later change of frame, seen while the event loop
        // runs, proves that it is animated and not merely marked as running.
        const int first = busy->frame();
        QTRY_VERIFY(busy->frame() != first);

        shade.ShadeOut();
        QVERIFY(!shade.IsShaded());
        QVERIFY(!shade.busyPicture());
        QCOMPARE(w.childAt(onButton), w.button);
        QCOMPARE(QApplication::focusWidget(), w.edit);
        // The spy has been counting since the window was shaded, so a count of 1 means that this
        // click arrived and the earlier one did not.
        QTest::mouseClick(w.button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
    }

    // A second ShadeIn captures the window afresh, not the shade already over it.
    void shadingAgainDoesNotDarkenTwice() {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TShadeControl shade;
        shade.setControl(&w);
        shade.ShadeIn();
        // The resize happens while the shade is up, so the panel has to follow the window without
        // another ShadeIn.
        w.resize(500, 360);
        QCOMPARE(shade.panel()->geometry(), w.rect()); // a resize keeps the window covered
        shade.ShadeIn();
        QVERIFY(shade.IsShaded());
        QCOMPARE(shade.panel()->geometry(), w.rect());
        // Had the second capture included the first shade, the pixel would be 155 - 100 = 55.
        QCOMPARE(panelPixel(shade.panel(), backgroundPoint(w)), qRgb(155, 155, 155));
        QCOMPARE(shade.busyPicture()->geometry().center(), w.rect().center());
        // The second ShadeIn must not leave the busy picture of the first one behind.
        QCOMPARE(shade.panel()->findChildren<BusyPicture *>().size(), 1);
    }

    void transparencySetsTheDarkening() {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TShadeControl shade;
        // The amount is set before ShadeIn, which uses it when it darkens the picture: 255 - 40 =
        // 215.
        shade.Transparency = 40;
        shade.setControl(&w);
        shade.ShadeIn();
        QCOMPARE(panelPixel(shade.panel(), backgroundPoint(w)), qRgb(215, 215, 215));
    }

    void anotherControlTakesTheShadeAway() {
        Window first, second;
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        TShadeControl shade;
        shade.setControl(&first);
        shade.ShadeIn();
        // Changing the control while shaded uncovers the old window at once but does not shade the
        // new one; that takes another ShadeIn.
        shade.setControl(&second);
        QVERIFY(!shade.IsShaded());
        QCOMPARE(first.childAt(first.button->geometry().center()), first.button);
        shade.ShadeIn();
        QVERIFY(shade.IsShaded());
        QCOMPARE(shade.panel()->parentWidget(), &second);
    }

    void destroyingTheShadedControlIsSafe() {
        TShadeControl shade;
        {
            // The window dies at the end of this block while it is still shaded, and the
            // controller outlives it.
            auto w = std::make_unique<Window>();
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            shade.setControl(w.get());
            shade.ShadeIn();
            QVERIFY(shade.IsShaded());
        }
        QVERIFY(!shade.IsShaded());
        // The controller must have dropped its pointer to the dead window. The calls after this
        // then act as if no control had ever been set.
        QVERIFY(!shade.Control());
        shade.ShadeOut();
        shade.ShadeIn();
        QVERIFY(!shade.IsShaded());
    }

    // The controller may go first, as when it is a child of the window it shades.
    void controllerDestroyedWhileShaded() {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        {
            TShadeControl shade;
            shade.setControl(&w);
            shade.ShadeIn();
        }
        // No event loop runs between the end of the block and this line, so the panel must already
        // be gone; one merely scheduled for deletion would still be found.
        QVERIFY(w.findChildren<TShadePanel *>().isEmpty());
        QCOMPARE(w.childAt(w.button->geometry().center()), w.button);
    }
};

// These tests need real widgets, focus and window exposure, hence the main function that creates a
// full widget application.
QTEST_MAIN(ShadePanelTest)
#include "shade_panel_test.moc"
