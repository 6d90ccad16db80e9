#include "worker.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <new>

namespace vexlo {

Q_LOGGING_CATEGORY(lcWorker, "vexlo.worker", QtWarningMsg)

TCustomThreadClass::TCustomThreadClass(QObject *parent) : QThread(parent) {
    // QThread::finished is emitted on the worker's thread; queued to this object, which lives
    // on the user-interface thread, so the notification and the deletion happen there, in
    // that order.
    connect(
        this, &QThread::finished, this,
        [this] {
            emit terminated(this);
            deleteLater();
        },
        Qt::QueuedConnection);
}

void TCustomThreadClass::run() {
    // A worker that runs out of memory ends like one whose work failed; an exception leaving
    // a thread would end the whole process.
    try {
        execute();
    } catch (const std::bad_alloc &) {
        qCWarning(lcWorker) << metaObject()->className() << "ran out of memory";
    }
}

void TCustomThreadClass::runOnUiThread(const std::function<void()> &fn) {
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

void TCustomThreadClass::deliver(const ProgressReport &report) {
    if (!OnSyncStatus)
        return;
    runOnUiThread(
        [this, report] { OnSyncStatus(report.percent, report.comment, report.replaceComment); });
}

void TCustomThreadClass::reportProgress(qint64 done, qint64 total, bool replaceComment,
                                        const QString &comment) {
    if (!OnSyncStatus)
        return;
    if (const auto report = m_filter.offer(done, total, replaceComment, comment))
        deliver(*report);
}

} // namespace vexlo

namespace vexlo {

RequestHooks TCustomThreadClass::reportingHooks(DownloadProgress style, bool abortOnStop) {
    RequestHooks hooks;
    hooks.beforeTry = [this] { reportProgress(0, 0); };
    hooks.afterFailedTry = [this] { reportProgress(0, 0); };
    hooks.progress = [this, style, abortOnStop](qint64 received, qint64 total) {
        if (abortOnStop && stopRequested())
            return false;
        if (style == DownloadProgress::PercentAndSize)
            reportProgress(received, total, true, downloadSizeComment(total));
        else
            reportProgress(received, total);
        return true;
    };
    if (abortOnStop)
        hooks.stopRequested = [this] { return stopRequested(); };
    return hooks;
}

} // namespace vexlo
