#pragma once
// The worker base. A worker is created on the user-interface thread, configured through its
// properties, started and never waited for: it deletes itself after its "terminated"
// notification has run on the user-interface thread. Progress and result callbacks are handed
// to the user-interface thread synchronously: the worker waits until they have run.

#include "net/request_patterns.h"
#include "progress.h"

#include <QThread>

#include <functional>

namespace vexlo {

class TCustomThreadClass : public QThread {
    Q_OBJECT
public:
    explicit TCustomThreadClass(QObject *parent = nullptr);

    // May stay unset: then no progress is delivered at all.
    TOnSyncStatusEvent OnSyncStatus;

    // Asks the worker to stop; it looks at the request only where its job says so.
    void requestStop() { requestInterruption(); }
    bool stopRequested() const { return isInterruptionRequested(); }

    // Worker side: report `done` of `total`, filtered by the general delivery rule.
    virtual void reportProgress(qint64 done, qint64 total, bool replaceComment = false,
                                const QString &comment = {});

    enum class DownloadProgress { PercentOnly, PercentAndSize };
    // Hooks that report a request's tries and received bytes through this worker: 0 % before
    // each try and after a failed one, the received percentage (with the download size as a
    // replacing comment for PercentAndSize). With `abortOnStop`, a stop request ends the
    // transfer at once and no further try is made.
    RequestHooks reportingHooks(DownloadProgress style, bool abortOnStop = false);

signals:
    // Emitted on the user-interface thread after the job has ended, just before the worker
    // deletes itself.
    void terminated(vexlo::TCustomThreadClass *worker);

protected:
    // The job, on the worker's own thread.
    virtual void execute() = 0;
    // Runs `fn` on the thread the worker object belongs to (the user-interface thread) and
    // waits for it.
    void runOnUiThread(const std::function<void()> &fn);
    void deliver(const ProgressReport &report);

private:
    void run() final;
    CustomProgressFilter m_filter;
};

} // namespace vexlo
