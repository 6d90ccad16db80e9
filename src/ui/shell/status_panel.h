#pragma once
// One text panel of the main window's status bar: as wide as its text asks for, narrower
// only when the window leaves less room, and then its text is shortened with "…" (the whole
// text is in its tooltip) instead of being drawn under its neighbour.

#include <QLabel>

namespace vexlo {

class StatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget *parent = nullptr);

    // The text as drawn at the panel's present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
    int frameAllowance() const;
};

} // namespace vexlo
