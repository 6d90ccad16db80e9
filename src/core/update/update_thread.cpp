/*
 * Carries out an update run on the worker's thread as a chain of steps: client version check,
 * package request, package application, deletion of unwanted columns, prices and search index.
 * execute drives the chain and passes its database work through runStep, which waits out a busy
 * database and turns exceptions into recorded failures, so one failed step does not end the run. A
 * mark in zx_params carries unfinished recomputation over to a later run. Stop requests are looked
 * at between steps, and progress goes through a filter before it reaches the user-interface
 * thread.
 */
#include "update_thread.h"

#include "db/parameters.h"
#include "db/settings_store.h"
#include "db/sqlite_connection.h"
#include "net/request_patterns.h"
#include "net/server_address.h"
#include "pricing/item_prices.h"
#include "pricing/position_prices.h"
#include "search/index_build.h"
#include "text/cp1251.h"
#include "update/package_applier.h"
#include "update/update_request.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QLoggingCategory>

#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vexlo {

// The default level is warning, so the retry messages of runStep, which are debug messages, appear
// only when the category is turned up.
Q_LOGGING_CATEGORY(lcUpdate, "vexlo.update", QtWarningMsg)

void TUpdateThread::reportProgress(qint64 done, qint64 total, bool replaceComment,
                                   const QString &comment) {
    if (!OnSyncStatus)
        return;
    // Takes the place of the base class's filter, so a new comment passes even at an unchanged
    // percentage. deliver waits for the user-interface thread to run the callback, so the worker
    // must not hold anything that thread needs at this point.
    if (const auto report = m_updateFilter.offer(done, total, replaceComment, comment))
        deliver(*report);
}

QString TUpdateThread::checkClientVersion() {
    const RequestHooks hooks = reportingHooks(DownloadProgress::PercentOnly, true);
    const QString url =
        serverAddress(ServerUrl, u"/zx2/check_client_ver3.php"_s + clientVersionQuery(UserId));
    const RequestOutcome r = performRequest(RequestKind::ClientVersionCheck, url, Proxy, hooks);
    // Page text and error text come back through the same string. The caller tests only for the
    // "newer client" prefix, so a failed check counts as no newer client and the run goes on.
    return r.ok ? fromCp1251(r.body) : r.lastError;
}

QByteArray TUpdateThread::requestPackage() {
    const SettingsStore settings(*Connection);
    const UpdateRequestLists lists = buildRequestLists(*Connection, settings);
    // Taken from the same lists that go into the query, so that the application step is given
    // exactly what this request asked for, even if the settings change in between.
    m_requestedPriceLists = requestedPriceLists(lists);
    const QString url =
        serverAddress(ServerUrl, u"/zx2/getupdates.php"_s +
                                     updateQuery(settings.GetIntParamByID(Param::AccountId),
                                                 settings.GetIntParamByID(Param::CatalogPackageNo),
                                                 lists, generateOpKey()));
    const RequestHooks hooks = reportingHooks(DownloadProgress::PercentAndSize, true);
    RequestOutcome r = performRequest(RequestKind::UpdatePackage, url, Proxy, hooks);
    // The returned bytes may be a package or an error message; this flag is what lets execute tell
    // them apart.
    m_packageAnswered = r.ok;
    return r.ok ? std::move(r.body) : r.lastError.toUtf8();
}

bool recomputationPending(SqliteConnection &db) {
    try {
        Statement st = db.prepare(u"select PVAL from zx_params where ID = "_s +
                                  QString::number(Param::RecomputationPending));
        return st.step() && st.columnInt(0) != 0;
    } catch (const DbError &) {
        return false;
    }
}

void markRecomputationPending(SqliteConnection &db) {
    db.exec(u"insert or replace into zx_params (ID,PVAL) values ("_s +
            QString::number(Param::RecomputationPending) + u",1)"_s);
}

void clearRecomputationPending(SqliteConnection &db) {
    // Removes the row instead of writing 0; recomputationPending reads both as not pending.
    db.exec(u"delete from zx_params where ID = "_s + QString::number(Param::RecomputationPending));
}

// fn is run again from its start after a busy database, so it must leave nothing half done when it
// throws; deleteUnwantedColumns rolls back for this reason. The time limit is looked at only after
// a failed try, so fn runs at least once even when BusyWaitMs is 0.
bool TUpdateThread::runStep(const char *name, const std::function<void()> &fn, QString *failure) {
    QElapsedTimer waited;
    waited.start();
    int pauseMs = 20;
    for (;;) {
        try {
            fn();
            return true;
        } catch (const DbError &e) {
            const bool busy = e.code() == SQLITE_BUSY || e.code() == SQLITE_LOCKED;
            if (!busy || waited.elapsed() >= BusyWaitMs) {
                qCWarning(lcUpdate) << name << "failed:" << e.what();
                if (failure)
                    *failure = QString::fromUtf8(e.what());
                return false;
            }
            qCDebug(lcUpdate) << name << "meets a busy database; trying again";
        } catch (const std::exception &e) {
            // Other errors are not retried, since waiting would not cure them. std::bad_alloc
            // lands here too, so running out of memory inside a step fails that step and not the
            // whole run.
            qCWarning(lcUpdate) << name << "failed:" << e.what();
            if (failure)
                *failure = QString::fromUtf8(e.what());
            return false;
        }
        // Pauses grow 20, 40, 80, 160, 320 and then stay at 500 ms. The clamp cuts the last one to
        // the time left: with 59,900 of 60,000 ms used, it sleeps 100 ms, then tries a final time.
        QThread::msleep(ulong(std::clamp<qint64>(BusyWaitMs - waited.elapsed(), 0, pauseMs)));
        pauseMs = std::min(pauseMs * 2, 500);
    }
}

QList<qint64> unwantedPriceColumns(SqliteConnection &db) {
    QList<qint64> ids;
    // The first query takes the columns of price lists that are not loaded, the second the
    // unchosen columns of loaded ones. If a list has columns 70, 71 and 72 and ITVERID is 71, the
    // second gives 70 and 72. With ITVERID 0 or no user row, it gives none for that list.
    for (const QString &sql :
         {u"select zx_itver.ID from user_price_info as upi left join zx_itver on "
          "zx_itver.PRICEID = upi.PRICEID where upi.NOTLOAD = 1"_s,
          u"select zx_itver.ID from zx_prices left join user_price_info as upi on upi.PRICEID = "
          "zx_prices.ID left join zx_itver on (zx_itver.PRICEID = zx_prices.ID) and (zx_itver.ID "
          "<> upi.ITVERID) where ((upi.NOTLOAD<>1) or (upi.NOTLOAD is NULL)) and (Not "
          "upi.ITVERID is NULL) and (upi.ITVERID > 0) and (zx_itver.ID > 0)"_s}) {
        Statement st = db.prepare(sql);
        while (st.step())
            ids.append(st.columnInt64(0));
    }
    return ids;
}

void TUpdateThread::deleteUnwantedColumns() {
    const QList<qint64> ids = unwantedPriceColumns(*Connection);
    reportProgress(0, 3);
    if (ids.isEmpty())
        return;
    QStringList list;
    list.reserve(ids.size());
    for (qint64 id : ids)
        list.append(QString::number(id));
    // Stands outside the try block: if begin itself fails, this function has opened no transaction
    // to roll back.
    Connection->exec(u"begin");
    try {
        reportProgress(1, 3);
        Connection->exec(u"delete from zx_pitem where ITVERID in ("_s + list.join(u',') + u')');
        reportProgress(2, 3);
        Connection->exec(u"commit");
    } catch (...) {
        // SQLite ends the transaction by itself on some errors. A rollback without one would throw
        // and hide the first error, whose code runStep needs to recognise a busy database.
        if (Connection->inTransaction())
            Connection->exec(u"rollback");
        throw;
    }
    reportProgress(3, 3);
}

void TUpdateThread::execute() {
    QElapsedTimer clock;
    clock.start();
    const ProgressFn report = [this](qint64 done, qint64 total, bool replace, const QString &c) {
        reportProgress(done, total, replace, c);
    };
    // Each step catches its own failure: the run goes on with the next one.
    RunOutcome = Outcome::Done;
    FailureReasons.clear();
    // Keeps the gravest outcome by the order of the enum: a StepFailed after a ServerFailed does
    // not lower it. The reasons are all kept, in the order they came.
    auto noteFailure = [this](Outcome outcome, const QString &reason) {
        if (outcome > RunOutcome)
            RunOutcome = outcome;
        FailureReasons.append(reason);
    };
    auto step = [this, &noteFailure](const char *name, const std::function<void()> &fn) {
        QString failure;
        const bool done = runStep(name, fn, &failure);
        if (!done)
            noteFailure(Outcome::StepFailed, QString::fromUtf8(name) + u" failed: "_s + failure);
        return done;
    };

    // A stop request is honoured between steps: a transfer under way is aborted, a step that
    // has begun runs to its end (each one commits or rolls back as a whole), and the steps
    // after it are left out.
    Stopped = false;
    // Says whether the recomputation steps are due on this run's own account. It stays false when
    // a receiving run is stopped early or gets no package.
    bool apply = false;
    if (RecieveData && !stopRequested()) {
        reportProgress(0, 0, false, u"Клиентское приложение ... проверка обновлений"_s);
        const QString version = checkClientVersion();
        // The prefix is exactly 14 characters long, trailing space included; the two must change
        // together.
        const bool newerClient = version.left(14) == u"Response: new ";
        if (newerClient)
            noteFailure(Outcome::StepFailed, u"the server requires a newer client"_s);
        if (!newerClient && !stopRequested()) {
            reportProgress(0, 0, true, u"Клиентское приложение ... последняя версия"_s);
            reportProgress(0, 0, false, u"Получение списка обновлений ..."_s);
            QByteArray answer;
            step("package request", [&] { answer = requestPackage(); });
            if (stopRequested()) {
                // Whatever came is not applied (the server sends it again next time), and a
                // transfer aborted by the stop is no fault of the server's.
            } else {
                // A proper answer is a package ("##..."), the server's word that nothing
                // waits ("Response: ...") or nothing at all (the reference server's answer when
                // no package waits); an error message in its place means no answer came.
                if (!m_packageAnswered)
                    noteFailure(Outcome::ServerFailed, u"no answer to the package request: "_s +
                                                           QString::fromUtf8(answer));
                else if (!answer.startsWith("##") && !answer.startsWith("Response: ") &&
                         !answer.trimmed().isEmpty())
                    noteFailure(Outcome::ServerFailed,
                                u"the package request got an answer of unknown form"_s);
                // A bare "##" has the proper form but carries nothing, so it is reported as no
                // updates found.
                if (answer.size() > 2 && answer.startsWith("##")) {
                    reportProgress(0, 0, true,
                                   u"Получение списка обновлений ... установка обновлений"_s);
                    // Set before the step and whatever its result, so the recomputation below runs
                    // even if the application fails.
                    apply = true;
                    step("package application", [&] {
                        applyUpdateAnswer(*Connection, answer, report, m_requestedPriceLists);
                    });
                } else {
                    reportProgress(0, 0, true,
                                   u"Получение списка обновлений ... обновлений не найдено"_s);
                }
            }
        }
    } else if (!RecieveData) {
        // A run that receives nothing is started for its recomputation alone, so it goes straight
        // to the steps below.
        apply = true;
    }

    // An answer applied by this run, or by an earlier one that ended before its
    // recomputation did, is owed every step, whatever this run was started for; only when
    // all of them end is the debt cleared.
    const bool pending = recomputationPending(*Connection);
    if (apply || pending) {
        // A pending mark overrides the flags the run was started with. If all three are false,
        // positions and catalogue prices are still recomputed, and the index as well when it is in
        // use.
        const bool positions = ReculcPItem || pending;
        const bool items = ReculcItem || pending;
        const bool index = ReculcSearchIndex || (pending && SearchIndexInUse);
        bool allDone = true;
        bool owedLeft = false;
        // Runs an owed step unless a stop was asked for, in which case it stays owed.
        auto owed = [&](bool wanted, const QString &comment, const char *name,
                        const std::function<void()> &fn) {
            // An unwanted step returns before the stop is looked at, so a stop that comes when
            // only unwanted steps remain leaves nothing owed. Once one step has been left out,
            // those after it are left out too.
            if (!wanted || owedLeft)
                return;
            if (stopRequested()) {
                owedLeft = true;
                return;
            }
            reportProgress(0, 0, false, comment);
            // &= does not short-circuit, so a step still runs after an earlier one has failed.
            allDone &= step(name, fn);
        };
        // Comes first so that the price steps do not work on positions that are about to go.
        owed(true, u"Удаление устаревших данных"_s, "deletion of unwanted columns",
             [this] { deleteUnwantedColumns(); });
        owed(positions, u"Пересчет цен позиций из прайс листов"_s, "position prices",
             [&] { vexlo::ReculcPItem(*Connection, CurrencyIndex, CurrencyIndexAddon, report); });
        owed(items, u"Пересчет цен в каталоге"_s, "catalogue prices",
             [&] { vexlo::ReculcItem(*Connection, report); });
        owed(index, u"Обновление поискового индекса"_s, "search index",
             [&] { buildSearchIndex(*Connection, report); });
        if (owedLeft) {
            // The steps left out are owed to the next run: the update check that follows
            // the next start finishes them.
            if (!pending)
                step("mark of the pending recomputation",
                     [this] { markRecomputationPending(*Connection); });
        } else if (pending && allDone) {
            // Reached only when no wanted step failed or was left out. Otherwise the mark stays,
            // and a later run does all the steps again.
            step("end of the pending recomputation",
                 [this] { clearRecomputationPending(*Connection); });
        }
    }

    if (stopRequested()) {
        Stopped = true;
        reportProgress(0, 0, false, u"Обновление остановлено по просьбе пользователя"_s);
    }
    reportProgress(1, 1, false, QString(74, u'-'));
    const qint64 seconds = std::llround(double(clock.elapsed()) / 1000.0);
    // The percentage is 100 as in the line before; the report passes the filter because its
    // comment is new. Seconds are rounded to the nearest: 1499 ms shows as 1, 1500 ms as 2.
    reportProgress(1, 1, false, u"Завершено, "_s + QLocale().toString(seconds) + u"c"_s);
}

} // namespace vexlo
