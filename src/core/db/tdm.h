#pragma once
// The data module: owner of the main connection, the settings operations, the settings it
// keeps in memory, the update-run starter, the update timers and today's rates; created first
// at start-up and living until the process ends, on the user-interface thread. The settings,
// schema and location rules live in their own files; the update check, rates and report
// uploads in update/data_module_services.cpp, the run starter in update/update_run.cpp.
//
// A setting kept in memory is changed only through its setter below, which stores the setting
// and then the field, so the two never disagree; the fields are read-only to everyone else.

#include "database_location.h"
#include "display/price_hint.h"
#include "settings_store.h"
#include "sqlite_connection.h"

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

namespace vexlo {

class TCurseUpdateThread;
class TUpdateThread;

// How long the user has not touched keyboard or mouse; the desktop program supplies it.
class IdleTimeSource {
public:
    virtual ~IdleTimeSource() = default;
    virtual quint32 idleMilliseconds() const = 0;
};
class TThreadReport;
struct ItemCorrection;
struct ProxySettings;
struct QueuedReport;

class TDM : public QObject {
    Q_OBJECT
public:
    enum class MessageKind { Error, Warning };
    // Shows a message to the user: a message box in the program, a line on stderr in the CLI.
    using MessageHandler = std::function<void(MessageKind kind, const QString &text)>;

    // Asks the user for today's rates when they could not be fetched; true with both values
    // on OK. Unset (the CLI): nothing is asked and the rates stay unknown.
    using AskRatesHandler = std::function<bool(double &usd, double &eur)>;

    struct Options {
        LocationFolders folders = LocationFolders::forThisProcess();
        QString databasePathOverride; // the CLI's --db: used instead of the location rule
        QString serverUrlOverride;    // the CLI's --server: used instead of zx.ini
        MessageHandler onMessage;
        AskRatesHandler onAskRates;
    };

    // Status-bar panels the data module writes into.
    enum StatusPanel { PanelAccount = 1, PanelRates = 2, PanelUpdates = 3 };

    // Runs the creation steps: location, creation of a missing file, opening, the full-text
    // module, completing a file whose creation was cut short (one that cannot be completed is
    // closed again), an older file's full-text tables made anew, the in-memory settings, the
    // automatic-update timer and the price hint settings. A failure ends the steps and is
    // reported through Options::onMessage; the fields not yet read keep their zero values.
    explicit TDM(Options options, QObject *parent = nullptr);
    // Waits for a running update run to end, stores settings 1503 and 1506 (only when the
    // creation steps read them) and closes the connection.
    ~TDM() override;

    QString GetDatabaseLocation() const;
    // Replaces the database file (and any journal beside it) by a new one holding the tables
    // and indexes of the schema, created in one transaction; the full-text tables come with
    // the next opening. A file that cannot be removed or created is reported ("Не удалось
    // создать базу ...") and the schema is attempted all the same; errors of the schema
    // statements are thrown to the caller. The connection is open afterwards when it could be.
    void CreateDatabaseAgain();
    // The write probe: warns once when the file cannot be written. Always returns false.
    bool CheckDatabase();
    // Applies setting 1500 to the idle-update timer.
    void AutoUpdateInit();

    bool createdAtStart() const { return m_createdAtStart; }
    SettingsStore &settings() { return m_settings; }

    int GetIntParamByID(int id, int def) const { return m_settings.GetIntParamByID(id, def); }
    QString GetStrParamByID(int id, const QString &def) const {
        return m_settings.GetStrParamByID(id, def);
    }
    bool GetBoolParamByID(int id, bool def) const { return m_settings.GetBoolParamByID(id, def); }
    double GetFloatParamByID(int id, double def) const {
        return m_settings.GetFloatParamByID(id, def);
    }
    // With the default of the settings table (parameters.h).
    int GetIntParamByID(int id) const { return m_settings.GetIntParamByID(id); }
    QString GetStrParamByID(int id) const { return m_settings.GetStrParamByID(id); }
    bool GetBoolParamByID(int id) const { return m_settings.GetBoolParamByID(id); }
    double GetFloatParamByID(int id) const { return m_settings.GetFloatParamByID(id); }
    void SetIntParamByID(int id, int value) { m_settings.SetIntParamByID(id, value); }
    void SetStrParamByID(int id, const QString &value) { m_settings.SetStrParamByID(id, value); }
    void SetBoolParamByID(int id, bool value) { m_settings.SetBoolParamByID(id, value); }
    void SetFloatParamByID(int id, double value) { m_settings.SetFloatParamByID(id, value); }

    QTimer &idleUpdateTimer() { return m_idleTimer; }
    QTimer &updateCheckTimer() { return m_checkTimer; }

    // Starts an update run unless one is running; returns whether it started. The main window
    // enters update mode on updateModeEntered and shows updateStatus reports.
    bool UpdateDB2(bool RecieveData, bool ReculcPItem, bool ReculcItem, bool ReculcSearchIndex);
    // The run's worker has ended: update mode ends five seconds later.
    void UpdateDB2Finished();
    // How the last update run ended (set before updateRunEnded), and why when it failed.
    enum class RunResult { Done, StepFailed, ServerFailed };
    RunResult LastRunResult = RunResult::Done;
    QString LastRunFailure;
    // Empty when the last update check got an answer of the expected form; else the reason.
    QString LastCheckFailure;
    bool updateRunActive() const { return m_updateWorker != nullptr; }
    // Asks the running update run to stop at its next safe point (between two steps; a
    // transfer is aborted). updateRunEnded follows as after any run. False when none runs.
    bool stopUpdateRun();
    // Starts a recomputation run (no server contact) when an applied answer still waits for
    // its recomputation and no run is under way; returns whether it started one. The update
    // check routine calls it, so the program's start and every check finish such a debt.
    bool FinishPendingRecomputation();
    // From the start of a run until the five seconds after it have passed.
    bool inUpdateMode() const { return m_inUpdateMode; }
    QTimer &runFinishedTimer() { return m_runFinishedTimer; }
    void setIdleTimeSource(const IdleTimeSource *source) { m_idleSource = source; }
    // The idle rule: a full run when the user has been away long enough and updates wait.
    void IdleTimerTick();

    // The update server's base address and the proxy settings as stored now.
    QString ServerUrl() const { return m_serverUrl; }
    ProxySettings proxySettings() const;

    // The update check routine: asks the server what is waiting, keeps today's rates and,
    // when it had to fetch rates, sends the queued reports.
    void TimerCheckUpdatesTimer();
    // Starts one update check; its answer goes to CheckUpdatesResponse.
    void startUpdateCheck();
    void CheckUpdatesResponse(const QString &Response);
    // Today's rates from mn_curse, or a rate worker when they are missing or from another
    // day. Returns true when it started a worker.
    bool RatesCheck();
    void CurseWorkerFinished(const TCurseUpdateThread *worker);
    // Starts one upload per queued report that is not already being sent; returns how many.
    int SyncReport();
    // The single upload of one queued row, right after it was queued: false when that row is
    // already on its way (SyncReport started it), so a row is never sent twice at once.
    bool SendReport(const QueuedReport &row);
    void SyncReportSended(const TThreadReport *worker);
    int reportsInFlight() const { return int(m_reportsInFlight.size()); }

    // The main connection, shared with the update worker (serialized mode).
    SqliteConnection Connection;
    QString FDatabaseLocation;

private:
    // Storage of the read-only fields below.
    int m_internalCurse = 0;
    double m_internalCurseAddon = 0;
    bool m_openSavedWindows = false;
    bool m_useSearchIndex = false;
    int m_autoUpdateInterval = 0;
    TPriceHintSettings m_priceHint;
    double m_todayUSDCurse = 0;
    double m_todayEURCurse = 0;
    QDate m_cursesDate = QDate::currentDate();

public:
    // Settings kept in memory; zero until the creation steps read them.
    const int &InternalCurse = m_internalCurse;              // 1501
    const double &InternalCurseAddon = m_internalCurseAddon; // 1502
    const bool &FOpenSavedWindows = m_openSavedWindows;      // 1503
    const bool &UseSearchIndex = m_useSearchIndex;           // 1506

    // Each stores its setting(s) and then the field. When the connection is closed only the
    // field changes (the settings store writes nothing then); when the store fails
    // DbError is thrown and the field keeps its value.
    // 1501 and 1502 together, in one transaction.
    void SetInternalCurse(int currency, double addon);
    // Reads 1501 and 1502 into memory again (the internal rate dialog opens with them).
    void ReloadInternalCurse();
    void SetOpenSavedWindows(bool on);
    void SetUseSearchIndex(bool on);
    // Setting 1500, then applied to the idle-update timer.
    void SetAutoUpdatePeriod(int period);

    bool FUpdatesAvalaible = false;
    QString UpdateHint;
    bool FOpenAfterUpdate = false;
    const int &AutoUpdateInterval = m_autoUpdateInterval; // ms of idle time before a run

    // The retail price hint: its settings (setting 3000, read at start-up) and the hint text
    // with the internal currency and today's rates as they are now.
    const TPriceHintSettings &PriceHint = m_priceHint;
    void LoadPriceHintSettings();
    // Stores setting 3000 and then keeps the settings in memory.
    void SetPriceHintSettings(const TPriceHintSettings &settings);
    QString GetUniPriceHint(double UniPrice, double OrPrice, int OrPriceType,
                            bool ShowOrPrice) const;

    // Today's rates (roubles per dollar and per euro; 0 = not known) and their day, kept by
    // the rate check (RatesCheck) from mn_curse or the server.
    const double &TodayUSDCurse = m_todayUSDCurse;
    const double &TodayEURCurse = m_todayEURCurse;
    const QDate &CursesDate = m_cursesDate;
    // The user's correction of catalogue item `id` from the texts shown to the ones typed:
    // stored in user_item together with its queued report (both or neither; DbError on a
    // failure). A stored correction is announced (itemCorrected) and the queue is sent
    // (SyncReport); an unchanged one stores, announces and sends nothing.
    ItemCorrection CorrectItem(qint64 id, const QString &shownPn, const QString &shownDescr,
                               const QString &pn, const QString &descr);
    // An error report's OK: queued under the account (setting 1100) with the typed address, a
    // non-empty address kept in setting 1020 (both or neither; DbError on a failure), then the
    // new row's upload started (SendReport).
    QueuedReport SubmitErrorReport(const QString &email, const QStringList &items);

    // Stores the rates as those of CursesDate in mn_curse and keeps them in memory.
    void SetTodayCurses(double usd, double eur);
    // Forgets the rates in memory and makes today their day: the next rate check reads the
    // stored ones or fetches them. Nothing stored changes.
    void ForgetTodayCurses();

signals:
    void updateModeEntered();
    // A report of the running update, on the user-interface thread (the worker waits).
    void updateStatus(int CompletePercent, const QString &Comment, bool ReplaceComment);
    void updateRunEnded();
    // Update mode is over: windows reload their data.
    void updateModeLeft();
    // After the first download: the catalogue window should open when no tab is open.
    void openCatalogRequested();
    void statusPanelChanged(int panel, const QString &text);
    void updateCheckFinished();
    // A rate worker has ended and its result was taken (stored or not).
    void ratesSettled();
    // The last upload in flight has ended.
    void reportsSettled();
    // Catalogue item `id` now shows the user's own part number and name: open windows update
    // their rows (the search index takes them at its next build).
    void itemCorrected(qint64 id, const QString &pn, const QString &descr);

private:
    void create();
    // Writes the rates into mn_curse as those of m_cursesDate.
    void storeTodayCurses(double usd, double eur);
    void message(MessageKind kind, const QString &text) const;
    // Starts the upload of one queue row and marks it in flight.
    void startReportUpload(const QueuedReport &row, const ProxySettings &proxy);

    Options m_options;
    SettingsStore m_settings{Connection};
    QTimer m_idleTimer;
    QTimer m_checkTimer;
    QTimer m_runFinishedTimer;
    TUpdateThread *m_updateWorker = nullptr;
    bool m_inUpdateMode = false;
    // The run that just ended left its recomputation unfinished: the check right after it
    // does not start another at once (the periodic check tries again).
    bool m_skipPendingOnce = false;
    const IdleTimeSource *m_idleSource = nullptr;
    QString m_serverUrl;
    QSet<qint64> m_reportsInFlight; // queue rows whose upload has not ended yet
    bool m_askingRates = false;     // the manual-entry question is on screen
    bool m_createdAtStart = false;
    bool m_settingsLoaded = false;
    QString m_openError;
};

} // namespace vexlo
