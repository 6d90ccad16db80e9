#pragma once
// The longest stretch in which the user-interface thread ran no event, told by a timer that
// ticks every 2 ms while it watches: the benchmarks set it against the 100 ms a step may take.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace vexlo::bench {

class UiWatch {
public:
    UiWatch() {
        m_tick.setInterval(2);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed());
            m_since.restart();
        });
    }
    void start() {
        m_longest = 0;
        m_since.start();
        m_tick.start();
    }
    // Seconds.
    double stop() {
        m_tick.stop();
        m_longest = std::max(m_longest, m_since.nsecsElapsed());
        return double(m_longest) / 1e9;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

} // namespace vexlo::bench
