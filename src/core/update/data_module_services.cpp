// The data module's network routines: the periodic update check, today's exchange rates and
// the error-report queue. They run on the user-interface thread and hand the network work to
// workers of their own.

#include "catalog/item_reports.h"
#include "db/parameters.h"
#include "db/tdm.h"
#include "net/proxy_settings.h"
#include "net/server_address.h"
#include "text/date_value.h"
#include "text/lenient_number.h"
#include "update/network_workers.h"
#include "update/update_request.h"

#include <QPointer>

#include <utility>

using namespace Qt::StringLiterals;

namespace vexlo {

ProxySettings TDM::proxySettings() const {
    return ProxySettings::load(m_settings);
}

// The flag m_skipPendingOnce holds back the recomputation for one tick and is cleared by the same
// exchange. The report queue is swept only on ticks where RatesCheck started a worker.
void TDM::TimerCheckUpdatesTimer() {
    if (!std::exchange(m_skipPendingOnce, false))
        FinishPendingRecomputation();
    startUpdateCheck();
    if (RatesCheck())
        SyncReport();
}

// The query is built here because the worker touches no database. The outcome comes back twice:
// OnFileLoadFinished carries the text to CheckUpdatesResponse, and terminated settles
// LastCheckFailure. Every path ends in updateCheckFinished, on a database error even before this
// method returns.
void TDM::startUpdateCheck() {
    QString request;
    try {
        request = serverAddress(m_serverUrl, u"/zx2/checkupdates.php"_s +
                                                 updateQueryFromDatabase(Connection, m_settings));
    } catch (const DbError &e) {
        LastCheckFailure = u"the database cannot be read: "_s + e.message();
        emit updateCheckFinished(); // no database to describe: nothing to ask
        return;
    }
    auto *worker = new TCheckUpdatesThread;
    worker->Request = request;
    worker->Proxy = proxySettings();
    QPointer<TDM> self(this);
    // The callback is a plain function, not a connection that ends with its receiver, so the
    // QPointer has to tell whether the data module still exists.
    worker->OnFileLoadFinished = [self](const QString &response) {
        if (self)
            self->CheckUpdatesResponse(response);
    };
    connect(worker, &TCustomThreadClass::terminated, this, [this](TCustomThreadClass *w) {
        const auto *check = static_cast<TCheckUpdatesThread *>(w);
        // Without an answer, Response holds the request's error text and must not be parsed as a
        // server reply.
        if (!check->Answered)
            LastCheckFailure = u"no answer from the server: "_s + check->Response;
        else if (!check->Response.trimmed().isEmpty() &&
                 (!check->Response.startsWith(u"Response: "_s) ||
                  !parseCheckUpdatesResponse(check->Response)))
            // An empty answer is the server's word that nothing waits (it holds no line);
            // anything else must be made of "Response: " lines.
            LastCheckFailure = u"the server's answer has an unknown form"_s;
        else
            LastCheckFailure.clear();
        emit updateCheckFinished();
    });
    worker->start();
}

// Tells three cases apart: no value means an unreadable answer and changes nothing, an empty list
// withdraws the notice, and entries replace it.
void TDM::CheckUpdatesResponse(const QString &Response) {
    const std::optional<QStringList> entries = parseCheckUpdatesResponse(Response);
    if (!entries)
        return; // a damaged record: the previous state stays
    if (entries->isEmpty()) {
        emit statusPanelChanged(PanelUpdates, QString());
        FUpdatesAvalaible = false;
        UpdateHint.clear();
        return;
    }
    emit statusPanelChanged(PanelUpdates, u"Доступны обновления"_s);
    FUpdatesAvalaible = true;
    // Cleared first, so that repeated checks do not pile up their entries; each entry then ends in
    // a line feed.
    UpdateHint.clear();
    for (const QString &entry : *entries)
        UpdateHint += entry + u'\n';
}

// Returns true only when a worker was started. Zero stands for an unknown rate, and one unknown
// rate is enough to ask the database and then the server for both.
bool TDM::RatesCheck() {
    if (m_todayUSDCurse == 0 || m_todayEURCurse == 0) {
        try {
            Statement st = Connection.prepare(u"select USD,EUR from mn_curse where DTE="_s +
                                              QString::number(dayNumber(m_cursesDate)));
            if (st.step()) {
                m_todayUSDCurse = st.columnDouble(0);
                m_todayEURCurse = st.columnDouble(1);
            }
        } catch (const DbError &) {
        }
        // A null worker means that the rates are already in the members; the call then only shows
        // and stores them.
        if (m_todayUSDCurse != 0 && m_todayEURCurse != 0)
            CurseWorkerFinished(nullptr);
    }
    const QDate today = QDate::currentDate();
    // Stored rates of an earlier day are shown above but do not pass here, so today's are still
    // requested.
    if (m_cursesDate == today && m_todayUSDCurse != 0 && m_todayEURCurse != 0)
        return false;

    // Set before the worker starts, because storeTodayCurses files the result under this date.
    m_cursesDate = today;
    auto *worker = new TCurseUpdateThread;
    worker->ServerUrl = m_serverUrl;
    worker->DTE = m_cursesDate;
    worker->Proxy = proxySettings();
    connect(worker, &TCustomThreadClass::terminated, this, [this](TCustomThreadClass *w) {
        CurseWorkerFinished(static_cast<TCurseUpdateThread *>(w));
    });
    worker->start();
    return true;
}

// Takes the rates from the worker, asks the user if one is still zero, then shows and stores the
// pair. Each way out emits ratesSettled, so a listener is not left waiting when no rates were had.
void TDM::CurseWorkerFinished(const TCurseUpdateThread *worker) {
    if (worker) {
        m_todayUSDCurse = worker->USD;
        m_todayEURCurse = worker->EUR;
    }
    if ((m_todayUSDCurse == 0 || m_todayEURCurse == 0) && !m_askingRates) {
        m_cursesDate = QDate::currentDate();
        if (m_options.onAskRates) {
            // Stays set while onAskRates runs: a worker that ends during that call does not ask a
            // second time.
            m_askingRates = true;
            double usd = 0, eur = 0;
            if (m_options.onAskRates(usd, eur)) {
                m_todayUSDCurse = usd;
                m_todayEURCurse = eur;
            }
            m_askingRates = false;
        }
    }
    // The question above is asked for zero only; this test also turns away negative numbers, so
    // neither is shown or stored.
    if (m_todayUSDCurse <= 0 || m_todayEURCurse <= 0) {
        emit statusPanelChanged(PanelRates, QString());
        emit ratesSettled();
        return;
    }
    emit statusPanelChanged(PanelRates, u"USD: "_s + formatFloat(m_todayUSDCurse) + u" EUR: "_s +
                                            formatFloat(m_todayEURCurse));
    try {
        storeTodayCurses(m_todayUSDCurse, m_todayEURCurse);
    } catch (const DbError &) {
        // The rates stay in memory; the next day's check tries to store again.
    }
    emit ratesSettled();
}

// The row is dated by m_cursesDate, not by the clock, so that member must already name the day the
// rates belong to. A DbError is left to the caller.
void TDM::storeTodayCurses(double usd, double eur) {
    Statement st = Connection.prepare(u"replace into mn_curse (DTE,USD,EUR) Values (?,?,?)");
    st.bind(1, dayNumber(m_cursesDate)).bind(2, usd).bind(3, eur);
    st.run();
}

// Storing comes first: if it throws, the rates in memory stay as they were. With the connection
// closed, only memory is updated.
void TDM::SetTodayCurses(double usd, double eur) {
    if (Connection.isOpen())
        storeTodayCurses(usd, eur);
    m_todayUSDCurse = usd;
    m_todayEURCurse = eur;
}

// Starts one upload for each queued row not already under way and returns how many it started:
// three rows with one in flight give 2. A database error ends the sweep, and the uploads begun
// before it still count.
int TDM::SyncReport() {
    int started = 0;
    try {
        Statement st = Connection.prepare(u"select ID,USERID,EMAIL,REPORT from zx_report");
        ProxySettings proxy;
        while (st.step()) {
            const QueuedReport row{st.columnInt64(0), st.columnInt(1), st.columnText(2),
                                   st.columnText(3)};
            // A row whose upload is still under way is not sent twice.
            if (m_reportsInFlight.contains(row.RecId))
                continue;
            // The proxy settings are loaded at the first row to be sent and shared by the rest, so
            // a sweep with nothing to send does not load them.
            if (started == 0)
                proxy = proxySettings();
            startReportUpload(row, proxy);
            ++started;
        }
    } catch (const DbError &) {
    }
    return started;
}

// Sends one row under the same rule as SyncReport; false means that its upload is still running.
bool TDM::SendReport(const QueuedReport &row) {
    if (m_reportsInFlight.contains(row.RecId))
        return false;
    startReportUpload(row, proxySettings());
    return true;
}

// Callers must have checked m_reportsInFlight first, since this method does not. The mark it sets
// lasts until SyncReportSended removes it.
void TDM::startReportUpload(const QueuedReport &row, const ProxySettings &proxy) {
    auto *worker = new TThreadReport;
    worker->ServerUrl = m_serverUrl;
    worker->RecId = int(row.RecId);
    worker->UserId = row.UserId;
    worker->Email = row.Email;
    worker->Report = row.Report;
    worker->Proxy = proxy;
    connect(worker, &TCustomThreadClass::terminated, this,
            [this](TCustomThreadClass *w) { SyncReportSended(static_cast<TThreadReport *>(w)); });
    // Marked before the start, so the mark is in place before the worker can end.
    m_reportsInFlight.insert(row.RecId);
    worker->start();
}

// Only a stored correction is announced, with the values from the result and not the arguments.
// The whole queue is then swept, which also retries older reports.
ItemCorrection TDM::CorrectItem(qint64 id, const QString &shownPn, const QString &shownDescr,
                                const QString &pn, const QString &descr) {
    const ItemCorrection result =
        storeItemCorrection(Connection, id, shownPn, shownDescr, pn, descr,
                            m_settings.GetIntParamByID(Param::AccountId));
    if (result.stored) {
        emit itemCorrected(id, result.PN, result.Descr);
        SyncReport();
    }
    return result;
}

// Returns once the upload has been started, without waiting for its outcome.
QueuedReport TDM::SubmitErrorReport(const QString &email, const QStringList &items) {
    const QueuedReport row = submitErrorReport(Connection, m_settings, email, items);
    SendReport(row);
    return row;
}

// Only the exact answer "saved" deletes the row; an error or another answer leaves it queued.
void TDM::SyncReportSended(const TThreadReport *worker) {
    // The mark goes whatever the outcome, otherwise a failed report would be passed over by each
    // later sweep.
    m_reportsInFlight.remove(worker->RecId);
    if (worker->Response == u"saved") {
        try {
            Statement st = Connection.prepare(u"delete from zx_report where ID=?");
            st.bind(1, worker->RecId);
            st.run();
        } catch (const DbError &) {
            // The row stays queued and goes again with the next sync.
        }
    }
    // Emitted when the last running upload has ended, even if rows remain queued after failures.
    if (m_reportsInFlight.isEmpty())
        emit reportsSettled();
}

} // namespace vexlo
