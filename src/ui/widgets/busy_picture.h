#pragma once
// The animated busy picture: a ring of spokes whose bright end turns while it runs, drawn by
// hand, so no image file is needed. The shade centres one over a busy window.

#include <QTimer>
#include <QWidget>

namespace vexlo {

class BusyPicture : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpokes = 12;
    static constexpr int kFrameMs = 80;
    static constexpr int kSide = 64;

    explicit BusyPicture(QWidget *parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // The spoke that is brightest now, 0 to kSpokes - 1; moves by one per frame.
    int frame() const { return m_frame; }

    QSize sizeHint() const override { return {kSide, kSide}; }

signals:
    void frameChanged(int frame);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void advance();

    QTimer m_timer;
    int m_frame = 0;
};

} // namespace vexlo
