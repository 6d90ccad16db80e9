#pragma once
// Pieces the search windows share: the one-line notice under the search box that hides itself
// after a while, the drop-down history of search texts, and the busy picture kept in the
// middle of the grid it lies over.

#include "busy_picture.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

class QComboBox;

namespace vexlo {

// A label in the information colours, hidden at first. show(text) shows it and (re)starts its
// timer; the timer hides it when it fires and stops itself.
class NoticeStrip : public QLabel {
    Q_OBJECT
public:
    static constexpr int kShownMs = 3000;
    explicit NoticeStrip(QWidget *parent = nullptr);
    void showNotice(const QString &text);
    // Hides it at once (a search with rows) and stops the timer.
    void hideNotice();
    QTimer &timer() { return m_timer; }

private:
    QTimer m_timer;
};

// Puts `text` first in the box's drop-down history unless an entry equal to it (letter case
// counts) is there already; the box keeps showing `text`.
void rememberSearchText(QComboBox *box, const QString &text);

// A busy picture over `host`, centred in it whenever it is shown or the host is resized.
class CentredBusyPicture : public BusyPicture {
    Q_OBJECT
public:
    // A search that answers within this time shows no picture at all: it would only flicker,
    // and drawing it would hold up the rows it waits for.
    static constexpr int kDelayMs = 150;

    explicit CentredBusyPicture(QWidget *host);
    // Asks for the picture (it appears once kDelayMs have passed) or takes it away.
    void setShown(bool shown);
    // The picture was asked for and not taken away: on screen, or about to be.
    bool shown() const { return m_wanted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void appear();

    QTimer m_delay;
    bool m_wanted = false;
};

} // namespace vexlo
