// The data module's side of update runs: starting one, ending update mode after it, and the
// idle rule of automatic updating.

#include "db/parameters.h"
#include "db/tdm.h"
#include "net/proxy_settings.h"
#include "update/update_thread.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace vexlo {

bool TDM::UpdateDB2(bool RecieveData, bool ReculcPItem, bool ReculcItem, bool ReculcSearchIndex) {
    // Two runs on one connection would interleave their transactions: one at a time.
    if (m_updateWorker)
        return false;
    // UpdateDB2Finished starts this timer; stopping it keeps the timeout of the previous run from
    // falling into this one.
    m_runFinishedTimer.stop();
    m_inUpdateMode = true;
    emit updateModeEntered();

    auto *worker = new TUpdateThread;
    worker->Connection = &Connection;
    worker->ServerUrl = m_serverUrl;
    worker->UserId = GetIntParamByID(Param::AccountId);
    worker->CurrencyIndex = InternalCurse;
    worker->CurrencyIndexAddon = InternalCurseAddon;
    worker->Proxy = proxySettings();
    worker->RecieveData = RecieveData;
    worker->ReculcPItem = ReculcPItem;
    worker->ReculcItem = ReculcItem;
    worker->ReculcSearchIndex = ReculcSearchIndex && UseSearchIndex;
    worker->SearchIndexInUse = UseSearchIndex;
    // The worker holds this callback for its whole life, so it must not rely on the data module
    // still being there: the pointer turns null once the module is destroyed.
    QPointer<TDM> self(this);
    worker->OnSyncStatus = [self](int percent, const QString &comment, bool replace) {
        if (self)
            emit self->updateStatus(percent, comment, replace);
    };
    connect(worker, &TCustomThreadClass::terminated, this, [this](TCustomThreadClass *w) {
        const auto *run = static_cast<TUpdateThread *>(w);
        // The worker is still alive here, because it emits terminated before it asks for its own
        // deletion. The cast goes by number, so RunResult must keep the same order of values as
        // Outcome.
        LastRunResult = RunResult(int(run->RunOutcome));
        LastRunFailure = run->FailureReasons.join(u"; "_s);
        UpdateDB2Finished();
    });
    m_updateWorker = worker;
    worker->start();
    return true;
}

bool TDM::stopUpdateRun() {
    if (!m_updateWorker)
        return false;
    // This only asks. The worker stays set until UpdateDB2Finished, so a new run is still refused
    // meanwhile.
    m_updateWorker->requestStop();
    return true;
}

void TDM::UpdateDB2Finished() {
    // Only the pointer is dropped; the worker deletes itself after terminated.
    m_updateWorker = nullptr;
    m_skipPendingOnce = recomputationPending(Connection);
    emit updateRunEnded();
    m_runFinishedTimer.start();
}

bool TDM::FinishPendingRecomputation() {
    if (m_updateWorker || m_inUpdateMode || !Connection.isOpen() ||
        !recomputationPending(Connection))
        return false;
    // Nothing is fetched, and UpdateDB2 still leaves the index out when UseSearchIndex is off.
    return UpdateDB2(false, true, true, true);
}

void TDM::IdleTimerTick() {
    if (!m_idleSource || m_inUpdateMode || UpdateHint.isEmpty())
        return;
    // The comparison is strict: with an interval of 600000, a run starts at 600001 milliseconds of
    // idleness, not at 600000.
    if (m_idleSource->idleMilliseconds() > quint32(AutoUpdateInterval))
        UpdateDB2(true, true, true, true);
}

} // namespace vexlo
