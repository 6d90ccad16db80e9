#pragma once
// The data module: owner of the main connection, the settings operations and the few
// settings kept in memory, created first at start-up and living until the process ends.
// It holds no logic of its own beyond the creation and destruction steps; the settings,
// schema and location rules live in their own files. Lives on the user-interface thread.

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
struct ProxySettings;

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
    // module (and an older file's full-text tables brought to the current definition), the
    // in-memory settings and the automatic-update timer.
    explicit TDM(Options options, QObject *parent = nullptr);
    // Stores settings 1503 and 1506 and closes the connection.
    ~TDM() override;

    QString GetDatabaseLocation() const;
    // Replaces the database file by a new one with the full schema; the connection is open
    // afterwards. Errors of the schema statements are thrown to the caller.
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
    void SyncReportSended(const TThreadReport *worker);
    int reportsInFlight() const { return int(m_reportsInFlight.size()); }

    // The main connection, shared with the update worker (serialized mode).
    SqliteConnection Connection;
    QString FDatabaseLocation;

    // Settings kept in memory; zero until the creation steps read them.
    int InternalCurse = 0;          // 1501
    double InternalCurseAddon = 0;  // 1502
    bool FOpenSavedWindows = false; // 1503
    bool UseSearchIndex = false;    // 1506

    bool FUpdatesAvalaible = false;
    QString UpdateHint;
    bool FOpenAfterUpdate = false;
    int AutoUpdateInterval = 0; // ms of idle time before an automatic run

    // The retail price hint: its settings (setting 3000, read at start-up) and the hint text
    // with the internal currency and today's rates as they are now.
    TPriceHintSettings PriceHint;
    void LoadPriceHintSettings();
    void SavePriceHintSettings();
    QString GetUniPriceHint(double UniPrice, double OrPrice, int OrPriceType,
                            bool ShowOrPrice) const;

    // Today's rates (roubles per dollar and per euro; 0 = not known) and their day.
    double TodayUSDCurse = 0;
    double TodayEURCurse = 0;
    QDate CursesDate = QDate::currentDate();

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

private:
    void create();
    void message(MessageKind kind, const QString &text) const;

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
    QSet<int> m_reportsInFlight; // queue rows whose upload has not ended yet
    bool m_askingRates = false;  // the manual-entry question is on screen
    bool m_createdAtStart = false;
    bool m_settingsLoaded = false;
    QString m_openError;
};

} // namespace vexlo
