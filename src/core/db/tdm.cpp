#include "tdm.h"

#include "parameters.h"
#include "schema.h"
#include "schema_upgrade.h"
#include "step_transaction.h"

#include "net/proxy_settings.h"
#include "net/server_address.h"

#include "update/update_thread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

#include <array>

using namespace Qt::StringLiterals;

namespace vexlo {

Q_LOGGING_CATEGORY(lcData, "vexlo.data", QtWarningMsg)

namespace {

constexpr int kIdleCheckMs = 100'000;
constexpr int kUpdateCheckMs = 600'000;
constexpr int kRunFinishedMs = 5'000;
constexpr int kReadOnlyCode = 8; // SQLITE_READONLY

// Idle time per automatic-update period index 1 to 5.
constexpr std::array<int, 5> kAutoUpdateIntervals = {300'000, 600'000, 900'000, 1'800'000,
                                                     3'600'000};

// Removes the database file and the journal files that belong to it. A journal left behind
// by an earlier file would be taken as a hot journal of the new one and "rolled back" into it.
bool removeDatabaseFiles(const QString &path, QString &error) {
    for (const QString &suffix : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s}) {
        QFile f(path + suffix);
        if (f.exists() && !f.remove()) {
            error = f.errorString();
            return false;
        }
    }
    return true;
}

} // namespace

TDM::TDM(Options options, QObject *parent) : QObject(parent), m_options(std::move(options)) {
    m_idleTimer.setInterval(kIdleCheckMs);
    m_checkTimer.setInterval(kUpdateCheckMs);
    connect(&m_checkTimer, &QTimer::timeout, this, &TDM::TimerCheckUpdatesTimer);
    connect(&m_idleTimer, &QTimer::timeout, this, &TDM::IdleTimerTick);
    m_runFinishedTimer.setInterval(kRunFinishedMs);
    m_runFinishedTimer.setSingleShot(true);
    connect(&m_runFinishedTimer, &QTimer::timeout, this, [this] {
        m_inUpdateMode = false;
        emit updateModeLeft();
        TimerCheckUpdatesTimer();
        if (FOpenAfterUpdate) {
            FOpenAfterUpdate = false;
            emit openCatalogRequested();
        }
    });
    m_serverUrl = m_options.serverUrlOverride.isEmpty() ? readServerUrl(m_options.folders)
                                                        : m_options.serverUrlOverride;
    create();
    m_checkTimer.start();
}

TDM::~TDM() {
    // A run works on our connection: it has to end before the connection closes. Its reports
    // are handed to this thread, so events are processed while it finishes.
    if (QPointer<TUpdateThread> run = m_updateWorker) {
        while (run && !run->isFinished()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        if (run)
            run->wait();
    }
    // Settings that were never read are not written back: a start that failed before reading
    // them would otherwise overwrite the user's values with zeros.
    if (m_settingsLoaded) {
        try {
            SetBoolParamByID(Param::OpenSavedWindows, m_openSavedWindows);
            SetBoolParamByID(Param::UseSearchIndex, m_useSearchIndex);
        } catch (const DbError &e) {
            message(MessageKind::Error, e.message());
        }
    }
    Connection.close();
}

void TDM::message(MessageKind kind, const QString &text) const {
    if (m_options.onMessage)
        m_options.onMessage(kind, text);
    else
        qCWarning(lcData).noquote() << text;
}

QString TDM::GetDatabaseLocation() const {
    if (!m_options.databasePathOverride.isEmpty())
        return QFileInfo(m_options.databasePathOverride).absoluteFilePath();
    return vexlo::GetDatabaseLocation(m_options.folders);
}

void TDM::create() {
    FUpdatesAvalaible = false;
    UpdateHint.clear();
    try {
        FDatabaseLocation = GetDatabaseLocation();
        Connection.setFileName(FDatabaseLocation);
        if (!QFileInfo::exists(FDatabaseLocation)) {
            CreateDatabaseAgain();
            m_createdAtStart = true;
        }
        try {
            Connection.open(SqliteConnection::Access::ReadWriteCreate,
                            SqliteConnection::Threading::Serialized);
        } catch (const DbError &e) {
            m_openError = e.message(); // the connection stays closed
        }
        if (!Connection.isOpen())
            throw DbError(14 /* SQLITE_CANTOPEN */,
                          m_openError.isEmpty() ? u"unable to open database file"_s : m_openError);
        confirmFullTextModule(Connection);
        // Every open makes sure the file holds the whole schema: the full-text tables of a
        // file created just now, and whatever a creation cut short by a kill or a full disk
        // left out. A file that cannot be completed is not used.
        try {
            createMissingSchemaObjects(Connection);
        } catch (const DbError &e) {
            Connection.close();
            throw DbError(e.extendedCode(),
                          u"Файл базы данных неполон, и его не удалось дополнить: "_s +
                              FDatabaseLocation + u" ("_s + e.message() + u')');
        }
        // An older file's full-text tables are brought to the current definition.
        if (!m_createdAtStart)
            upgradeSearchIndexTables(Connection);
        ReloadInternalCurse();
        m_openSavedWindows = m_settings.GetBoolParamByID(Param::OpenSavedWindows);
        m_useSearchIndex = m_settings.GetBoolParamByID(Param::UseSearchIndex);
        m_settingsLoaded = true;
        AutoUpdateInit();
        LoadPriceHintSettings();
    } catch (const DbError &e) {
        message(MessageKind::Error, e.message());
    }
}

void TDM::CreateDatabaseAgain() {
    try {
        Connection.close();
        QString error;
        const QString current = Connection.fileName();
        if (!current.isEmpty() && QFileInfo::exists(current) &&
            !removeDatabaseFiles(current, error))
            throw DbError(10 /* SQLITE_IOERR */, error);
        // The new file starts without a stale journal next to it.
        if (!removeDatabaseFiles(FDatabaseLocation, error))
            throw DbError(10 /* SQLITE_IOERR */, error);
        Connection.setFileName(FDatabaseLocation);
        Connection.open(SqliteConnection::Access::ReadWriteCreate,
                        SqliteConnection::Threading::Serialized);
    } catch (const DbError &e) {
        message(MessageKind::Error, u"Не удалось создать базу "_s + e.message());
    }
    createSchemaInOneTransaction(Connection);
    Connection.open(SqliteConnection::Access::ReadWriteCreate,
                    SqliteConnection::Threading::Serialized);
}

bool TDM::CheckDatabase() {
    try {
        Connection.exec(u"update zx_params set PVAL=1 where ID=5");
    } catch (const DbError &e) {
        if (e.code() == kReadOnlyCode)
            message(MessageKind::Error,
                    u"Приложению недостаточно прав для записи в файл базы данных: "_s +
                        GetDatabaseLocation());
    }
    return false;
}

void TDM::LoadPriceHintSettings() {
    loadPriceHintSettings(m_settings.GetStrParamByID(Param::PriceHintSettings), m_priceHint);
}

void TDM::SetPriceHintSettings(const TPriceHintSettings &settings) {
    SetStrParamByID(Param::PriceHintSettings, savePriceHintSettings(settings));
    m_priceHint = settings;
}

void TDM::SetInternalCurse(int currency, double addon) {
    if (Connection.isOpen() && !Connection.inTransaction()) {
        StepTransaction transaction(Connection, u"BEGIN IMMEDIATE");
        SetIntParamByID(Param::InternalCurrency, currency);
        SetFloatParamByID(Param::InternalCurseAddon, addon);
        transaction.commit();
    } else {
        SetIntParamByID(Param::InternalCurrency, currency);
        SetFloatParamByID(Param::InternalCurseAddon, addon);
    }
    m_internalCurse = currency;
    m_internalCurseAddon = addon;
}

void TDM::ReloadInternalCurse() {
    m_internalCurse = m_settings.GetIntParamByID(Param::InternalCurrency);
    m_internalCurseAddon = m_settings.GetFloatParamByID(Param::InternalCurseAddon);
}

void TDM::SetOpenSavedWindows(bool on) {
    SetBoolParamByID(Param::OpenSavedWindows, on);
    m_openSavedWindows = on;
}

void TDM::SetUseSearchIndex(bool on) {
    SetBoolParamByID(Param::UseSearchIndex, on);
    m_useSearchIndex = on;
}

void TDM::SetAutoUpdatePeriod(int period) {
    SetIntParamByID(Param::AutoUpdatePeriod, period);
    AutoUpdateInit();
}

void TDM::ForgetTodayCurses() {
    m_cursesDate = QDate::currentDate();
    m_todayUSDCurse = 0;
    m_todayEURCurse = 0;
}

QString TDM::GetUniPriceHint(double UniPrice, double OrPrice, int OrPriceType,
                             bool ShowOrPrice) const {
    return vexlo::GetUniPriceHint(PriceHint,
                                  {InternalCurse, InternalCurseAddon, TodayUSDCurse, TodayEURCurse},
                                  UniPrice, OrPrice, OrPriceType, ShowOrPrice);
}

void TDM::AutoUpdateInit() {
    const int period = m_settings.GetIntParamByID(Param::AutoUpdatePeriod);
    if (period == 0) {
        m_idleTimer.stop();
    } else if (period >= 1 && period <= int(kAutoUpdateIntervals.size())) {
        m_autoUpdateInterval = kAutoUpdateIntervals[size_t(period - 1)];
        m_idleTimer.start();
    }
}

} // namespace vexlo
