#pragma once
// The update run: one worker that checks the client version, fetches and applies the update
// package, drops the positions of unwanted price columns, recomputes position and catalogue
// prices and refreshes the search index. It works on the data module's main connection and
// reports every step to the status list.

#include "net/proxy_settings.h"
#include "workers/worker.h"

#include <QSet>
#include <QString>

#include <functional>

namespace vexlo {

class SqliteConnection;

class TUpdateThread : public TCustomThreadClass {
    Q_OBJECT
public:
    using TCustomThreadClass::TCustomThreadClass;

    SqliteConnection *Connection = nullptr; // the main connection, shared with the UI thread
    QString ServerUrl;
    int UserId = 0;
    int ClientVerID = 3;
    int CurrencyIndex = 0;
    double CurrencyIndexAddon = 4;
    ProxySettings Proxy;
    bool RecieveData = true;
    bool ReculcPItem = true;
    bool ReculcItem = true;
    bool ReculcSearchIndex = true; // already combined with the index setting by the starter
    // Setting 1506: whether a pending recomputation includes the search index.
    bool SearchIndexInUse = true;
    // How long a step that meets a busy or locked database keeps trying before it fails.
    int BusyWaitMs = 60'000;

    // How the run went, for callers that must tell success from failure (the status list
    // says "Завершено" either way). A server that could not be reached or gave no usable
    // answer outranks a failed step.
    enum class Outcome { Done, StepFailed, ServerFailed };
    Outcome RunOutcome = Outcome::Done;
    QStringList FailureReasons;
    // The run ended early because a stop was asked for (requestStop): what was left out is
    // either not applied at all or marked as an owed recomputation.
    bool Stopped = false;

    // The update run's own delivery rule: a new percentage or a new non-empty comment.
    void reportProgress(qint64 done, qint64 total, bool replaceComment = false,
                        const QString &comment = {}) override;

protected:
    void execute() override;

private:
    QString checkClientVersion();
    QByteArray requestPackage();
    void deleteUnwantedColumns();
    // Runs one step; a busy or locked database is waited out, trying again until BusyWaitMs
    // have passed. Any other failure ends the step, its reason in `failure` when given.
    // Returns whether it succeeded.
    bool runStep(const char *name, const std::function<void()> &fn, QString *failure = nullptr);
    UpdateProgressFilter m_updateFilter;
    bool m_packageAnswered = false;
    QSet<int> m_requestedPriceLists; // the PRICEID list of the package request
};

// Whether an applied answer still waits for its complete recomputation (setting 1104), and
// the end of that wait. Reading fails quietly: an unreadable mark counts as not set.
bool recomputationPending(SqliteConnection &db);
void markRecomputationPending(SqliteConnection &db);
void clearRecomputationPending(SqliteConnection &db);

// The price columns whose positions the user does not want: every column of a price list not
// loaded, and the other columns of a list restricted to one column.
QList<qint64> unwantedPriceColumns(SqliteConnection &db);

} // namespace vexlo
