#pragma once
// A window's one current worker. Starting a worker detaches the one before it: its result
// handler is dropped and it is asked to stop, and it ends and deletes itself unseen, as
// workers do. Only the current worker's result reaches the window: a search, a category load
// or a price file replaced by a newer one never fills a grid.

#include "workers/worker.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace vexlo {

class WorkerSlot : public QObject {
    Q_OBJECT
public:
    explicit WorkerSlot(QObject *parent = nullptr);
    // Detaches the current worker: a window that closes hears nothing from it.
    ~WorkerSlot() override;

    // Makes `worker` (configured, not yet started) the current one and starts it. `done` runs
    // on the user-interface thread when it has ended, if it is still the current one then
    // (and it stays current while `done` runs); the worker deletes itself right after.
    template <typename Worker> void start(Worker *worker, std::function<void(Worker *)> done) {
        startWorker(worker, [done = std::move(done)](TCustomThreadClass *ended) {
            if (done)
                done(static_cast<Worker *>(ended));
        });
    }

    // Whether a result from `worker` is still wanted: it is the current one. A handler that
    // fills a grid row by row asks between rows.
    bool isCurrent(const TCustomThreadClass *worker) const {
        return worker && worker == m_current.data();
    }
    // A worker was started and has not ended.
    bool isRunning() const { return !m_current.isNull(); }
    TCustomThreadClass *current() const { return m_current.data(); }

    // Lets the current worker go: its handler is dropped and it is asked to stop.
    void detach();

private:
    void startWorker(TCustomThreadClass *worker, std::function<void(TCustomThreadClass *)> done);

    QPointer<TCustomThreadClass> m_current;
    QMetaObject::Connection m_ended;
};

} // namespace vexlo
