#include "shade_panel.h"

#include "busy_picture.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace vexlo {

QImage darkenImage(const QImage &image, int amount) {
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    std::array<uchar, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[size_t(v)] = uchar(std::clamp(v - amount, 0, 255));
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            line[x] =
                qRgb(table[size_t(qRed(px))], table[size_t(qGreen(px))], table[size_t(qBlue(px))]);
        }
    }
    return out;
}

TShadePanel::TShadePanel(QWidget *parent) : QWidget(parent) {
    // The picture covers the panel; nothing needs erasing under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::BusyCursor);
    hide();
}

void TShadePanel::setBackground(const QImage &background) {
    m_background = background;
    update();
}

void TShadePanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_background);
    // A window grown since the capture: the new strip is plain dark.
    const QSizeF painted = m_background.deviceIndependentSize();
    if (painted.width() < width())
        p.fillRect(QRectF(painted.width(), 0, width() - painted.width(), height()), Qt::black);
    if (painted.height() < height())
        p.fillRect(QRectF(0, painted.height(), width(), height() - painted.height()), Qt::black);
}

bool TShadePanel::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
        e->accept();
        return true;
    default:
        return QWidget::event(e);
    }
}

bool TShadePanel::focusNextPrevChild(bool) {
    return true; // Tab stays on the shade instead of walking into the covered controls
}

TShadeControl::TShadeControl(QObject *parent) : QObject(parent) {}

TShadeControl::~TShadeControl() {
    ShadeOut();
    if (m_control)
        m_control->removeEventFilter(this);
    delete m_panel; // a panel on a control that outlives this controller goes with it
}

void TShadeControl::setControl(QWidget *control) {
    if (control == m_control)
        return;
    ShadeOut();
    if (m_control) {
        m_control->removeEventFilter(this);
        disconnect(m_control, &QObject::destroyed, this, nullptr);
    }
    m_control = control;
    if (!m_control) {
        delete m_panel;
        return;
    }
    if (!m_panel)
        m_panel = new TShadePanel(m_control);
    else
        m_panel->setParent(m_control); // a reparented widget is hidden until shown again
    m_control->installEventFilter(this);
    connect(m_control, &QObject::destroyed, this, &TShadeControl::controlDestroyed);
}

void TShadeControl::ShadeIn() {
    if (!m_control)
        return;
    if (!m_panel)
        m_panel = new TShadePanel(m_control);
    const bool wasShaded = IsShaded();
    delete m_busy;
    // The capture must not show an earlier shade.
    m_panel->hide();

    const QImage capture = m_control->grab().toImage();
    m_panel->setGeometry(0, 0, m_control->width(), m_control->height());
    m_panel->setBackground(darkenImage(capture, Transparency));
    m_panel->raise();
    m_panel->show();

    if (!wasShaded) {
        QWidget *focus = QApplication::focusWidget();
        m_focusBefore = focus && m_control->isAncestorOf(focus) ? focus : nullptr;
    }
    if (m_control->isAncestorOf(QApplication::focusWidget()) || m_control->isActiveWindow())
        m_panel->setFocus(Qt::OtherFocusReason);

    m_busy = new BusyPicture(m_panel);
    placeBusyPicture();
    m_busy->show();
    m_busy->start();
}

void TShadeControl::ShadeOut() {
    if (!IsShaded())
        return;
    delete m_busy;
    const bool hadFocus = m_panel->hasFocus();
    m_panel->hide();
    m_panel->setBackground(QImage()); // the picture is not kept once the shade is gone
    if (hadFocus && m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    m_focusBefore = nullptr;
}

bool TShadeControl::IsShaded() const {
    return m_panel && !m_panel->isHidden();
}

void TShadeControl::placeBusyPicture() {
    if (!m_busy || !m_control)
        return;
    // Half the control less half the picture, each half rounded.
    const int left = qRound(m_control->width() / 2.0) - qRound(m_busy->width() / 2.0);
    const int top = qRound(m_control->height() / 2.0) - qRound(m_busy->height() / 2.0);
    m_busy->move(left, top);
}

bool TShadeControl::eventFilter(QObject *watched, QEvent *event) {
    // A window resized under its shade stays covered; the picture keeps its old size until
    // the window shades itself again.
    if (watched == m_control && event->type() == QEvent::Resize && IsShaded()) {
        m_panel->setGeometry(0, 0, m_control->width(), m_control->height());
        placeBusyPicture();
    }
    return QObject::eventFilter(watched, event);
}

void TShadeControl::controlDestroyed() {
    // The panel and the busy picture were children of the control and are gone with it.
    m_control = nullptr;
    m_focusBefore = nullptr;
}

} // namespace vexlo
