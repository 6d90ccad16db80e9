#pragma once
// The shade over a busy window: a still, darkened picture of the window laid over all of its
// controls, with the busy picture turning in the middle, so nothing in the window can be
// clicked or typed into until the work is done. A window shades itself for the whole of a long
// run of its own (an export).

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace vexlo {

class BusyPicture;

// Each colour channel of every pixel less `amount`, kept within 0 to 255. The result is
// 32-bit RGB without alpha.
QImage darkenImage(const QImage &image, int amount);

// The panel that covers the window: paints its background picture 1:1 from its top-left
// corner and keeps mouse, wheel and keys from reaching what lies under it.
class TShadePanel : public QWidget {
    Q_OBJECT
public:
    explicit TShadePanel(QWidget *parent = nullptr);

    void setBackground(const QImage &background);
    const QImage &background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QImage m_background;
};

// The shade controller, owned by the window that uses it. Lives on the user-interface
// thread.
class TShadeControl : public QObject {
    Q_OBJECT
public:
    explicit TShadeControl(QObject *parent = nullptr);
    ~TShadeControl() override;

    // The control to cover. Setting another one first removes the shade from the old one.
    QWidget *Control() const { return m_control; }
    void setControl(QWidget *control);

    // Kept for callers that set them; only Transparency (how much each colour channel is
    // darkened, 100 by default) changes the picture.
    int AnimationTime = 500;
    int Transparency = 100;

    // Covers the control with a fresh darkened picture of it and starts the busy picture.
    // Nothing happens without a control; a second call while shaded starts over.
    void ShadeIn();
    // Removes the shade; the controls under it get the mouse and keys back, and the focus
    // returns where it was. Nothing happens while not shaded.
    void ShadeOut();
    bool IsShaded() const;
    // The background is captured by ShadeIn alone; this is here for callers that ask for a
    // fresh one and does nothing.
    void UpdateBackground() {}

    // The panel and the busy picture while they exist (for the window and for tests).
    TShadePanel *panel() const { return m_panel; }
    BusyPicture *busyPicture() const { return m_busy; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeBusyPicture();
    void controlDestroyed();

    QPointer<QWidget> m_control;
    QPointer<TShadePanel> m_panel;
    QPointer<BusyPicture> m_busy;
    QPointer<QWidget> m_focusBefore;
};

} // namespace vexlo
