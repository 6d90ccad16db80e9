/*
 * Hides a notice some time after its last text, keeps a search history and delays the busy
 * picture, using two single-shot timers. Asking for the picture only starts its delay; when that
 * fires, the picture is placed, raised and started. Withdrawing the request stops both delay and
 * picture. An event filter on the host recentres the picture on resize.
 */
#include "search_box_parts.h"

#include <QComboBox>
#include <QEvent>
#include <QPalette>

namespace vexlo {

NoticeStrip::NoticeStrip(QWidget *parent) : QLabel(parent) {
    setAutoFillBackground(true);
    QPalette info = palette();
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::WindowText, info.color(QPalette::ToolTipText));
    setPalette(info);
    hide();
    m_timer.setInterval(kShownMs);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
}

void NoticeStrip::showNotice(const QString &text) {
    setText(text);
    show();
    m_timer.start();
}

void NoticeStrip::hideNotice() {
    hide();
    m_timer.stop();
}

void rememberSearchText(QComboBox *box, const QString &text) {
    const auto exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
    if (box->findText(text, exact) < 0)
        box->insertItem(0, text);
    // Looked up afresh, since the text may be an older entry further down or the one just inserted
    // at 0.
    box->setCurrentIndex(box->findText(text, exact));
    box->setEditText(text);
}

CentredBusyPicture::CentredBusyPicture(QWidget *host) : BusyPicture(host) {
    hide();
    host->installEventFilter(this);
    m_delay.setSingleShot(true);
    m_delay.setInterval(kDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &CentredBusyPicture::appear);
}

void CentredBusyPicture::setShown(bool shown) {
    m_wanted = shown;
    if (shown) {
        // A request repeated during the delay starts the wait again; a running picture is left
        // alone.
        if (!isRunning())
            m_delay.start();
    } else {
        m_delay.stop();
        stop();
        hide();
    }
}

void CentredBusyPicture::appear() {
    if (!m_wanted)
        return;
    place();
    show();
    raise();
    start();
}

void CentredBusyPicture::place() {
    const QWidget *host = parentWidget();
    const QSize size = sizeHint();
    // A 400x300 host has its centre at (199, 149), so a 32x32 picture goes to (183, 133).
    setGeometry(QRect(host->rect().center() - QPoint(size.width() / 2, size.height() / 2), size));
}

bool CentredBusyPicture::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return BusyPicture::eventFilter(watched, event);
}

} // namespace vexlo
