/*
 * Turns a NAME:PATH request into connections and timers, which do their work later, once the event
 * loop runs. The views handled here begin on the main window's firstShowingDone; the larger ones
 * are passed on to helpers. Each path is meant to end in QApplication::exit, with 0 for a written
 * picture and 1 otherwise, and that code becomes the program's own. The lambdas keep the window
 * and the data module by reference, so both must outlive the event loop.
 */
#include "screenshot.h"

#include "screenshot_catalog.h"
#include "screenshot_grid.h"
#include "screenshot_search.h"
#include "screenshot_spec.h"
#include "screenshot_viewer.h"

#include "db/db_error.h"
#include "db/tdm.h"
#include "shell/form_news.h"
#include "shell/main_window.h"
#include "shell/news_view.h"
#include "specs/add_to_spec.h"
#include "text/date_value.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

constexpr int kSettleMs = 800;             // repaint after the last change
// Counted in milliseconds from the request for the news page; it also limits the wait for a modal
// dialog in saveModalWhenShown.
constexpr int kNewsWaitMs = 15'000;        // longest wait for the news page
constexpr int kUpdateWaitMs = 10 * 60'000; // longest wait for a run

// Renders the window widget itself, so separate top-level windows such as dialogs are not in the
// picture. The result of the save decides the exit code.
void saveAndQuit(TVexloFormMain &window, const QString &path) {
    const bool saved = window.grab().save(path, "PNG");
    if (!saved)
        std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(path));
    QApplication::exit(saved ? 0 : 1);
}

void saveLater(TVexloFormMain &window, const QString &path, int delayMs) {
    // The window is the timer's context: if it is destroyed first, the call is dropped and the
    // captured reference is not used.
    QTimer::singleShot(delayMs, &window, [&window, path] { saveAndQuit(window, path); });
}

// The dialogs a menu command opens, by the command's object name.
struct DialogView {
    // Compared with the part of the request before the colon.
    const char *name;
    const char *action;
};
constexpr DialogView kDialogViews[] = {
    {"proxy", "actProxy"},
    {"internal-rate", "actInternalCurse"},
    {"price-hint", "actPriceHint"},
    {"optimize", "actOptimize"},
    // Without a mail program set up (as under the screenshot's X server): the address box.
    {"ask-question", "actAskQuestion"},
};

// Waits for the modal window the command opens, saves it once it has settled, closes it and
// quits.
void saveModalWhenShown(TVexloFormMain &window, const QString &path, int waitedMs = 0) {
    // A modal dialog usually keeps its opener inside a nested event loop, so there is no return to
    // wait for. Polling works because timers go on firing in that nested loop.
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal) {
        // The count grows by 100 for each round: at 15000 the poll still goes on, at 15100 it
        // gives up with exit code 1.
        if (waitedMs > kNewsWaitMs) {
            std::fprintf(stderr, "screenshot: the command opened no dialog\n");
            QApplication::exit(1);
            return;
        }
        QTimer::singleShot(100, &window, [&window, path, waitedMs] {
            saveModalWhenShown(window, path, waitedMs + 100);
        });
        return;
    }
    // The dialog is the context here, so nothing is grabbed through a dangling pointer if it is
    // destroyed during the wait.
    QTimer::singleShot(kSettleMs, modal, [modal, path] {
        const bool saved = modal->grab().save(path, "PNG");
        if (!saved)
            std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(path));
        // A QDialog is rejected, which ends its exec() as a cancel would; another kind of modal
        // widget is simply closed.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        // The exit waits for a later pass of the event loop, so that the closing of the dialog is
        // handled first. The lambda keeps just the result, since the dialog may be gone by then.
        QTimer::singleShot(0, qApp, [saved] { QApplication::exit(saved ? 0 : 1); });
    });
}

} // namespace

bool scheduleScreenshot(const QString &request, TVexloFormMain &window, TDM &dm) {
    // The first colon splits, so the path may hold further ones: "main:/tmp/a.png" gives "main"
    // and "/tmp/a.png". A bare "main" gives the path "main.png" in the working directory.
    const qsizetype colon = request.indexOf(u':');
    const QString name = colon < 0 ? request : request.left(colon);
    const QString path = colon < 0 ? name + u".png"_s : request.mid(colon + 1);

    if (name == u"main") {
        QObject::connect(&window, &TVexloFormMain::firstShowingDone, &window, [&window, path] {
            TFormNews *news = window.ShowNews();
            QObject::connect(news->view(), &NewsView::newsLoaded, &window,
                             [&window, path] { saveLater(window, path, kSettleMs); });
            // The fallback when newsLoaded does not come: the window is then saved as it stands
            // after 15 seconds. Whichever timer fires first decides the picture.
            saveLater(window, path, kNewsWaitMs);
        });
        return true;
    }
    if (name == u"update") {
        QObject::connect(&window, &TVexloFormMain::firstShowingDone, &window, [&window, &dm] {
            // A run may already be going on by now; then its end is awaited instead of a second
            // run being started.
            if (!dm.inUpdateMode())
                dm.UpdateDB2(true, true, true, true);
        });
        // Connected while scheduling, before the event loop starts, so the end of even a very
        // short run is noticed.
        QObject::connect(&dm, &TDM::updateRunEnded, &window,
                         [&window, path] { saveLater(window, path, kSettleMs); });
        // These ten minutes count from the scheduling, not from the start of the run. When they
        // are over, the window is saved even if the run still works.
        saveLater(window, path, kUpdateWaitMs);
        return true;
    }
    if (name == u"grid") {
        QObject::connect(&window, &TVexloFormMain::firstShowingDone, &window,
                         [&dm, path] { scheduleGridScreenshot(dm, path); });
        return true;
    }
    if (name == u"catalog") {
        scheduleCatalogScreenshot(window, dm, path);
        return true;
    }
    if (name == u"catalog-search") {
        // A word of many demo item names.
        scheduleCatalogSearchScreenshot(window, dm, path, u"жесткий диск SATA"_s);
        return true;
    }
    if (name == u"search") {
        // Words of many demo position names.
        scheduleSearchScreenshot(window, path, u"жесткий диск"_s);
        return true;
    }
    if (name == u"viewer") {
        // The same words: the viewer opens at one of the positions found.
        scheduleViewerScreenshot(window, path, u"жесткий диск"_s);
        return true;
    }
    if (name == u"spec") {
        scheduleSpecScreenshot(window, dm, path);
        return true;
    }
    if (name == u"stop-update") {
        // Closing the window while a first full update works: the question whether to stop.
        QObject::connect(&window, &TVexloFormMain::firstShowingDone, &window, [&window, &dm, path] {
            if (!dm.inUpdateMode())
                dm.UpdateDB2(true, true, true, true);
            // The close comes from a timer because its question may block the caller; by then
            // saveModalWhenShown below is already polling for it.
            QTimer::singleShot(300, &window, &QWidget::close);
            saveModalWhenShown(window, path);
        });
        return true;
    }
    if (name == u"spec-choose") {
        // Three specifications of demo positions (those that exist) and an empty one, made a
        // day apart, then the chooser over them.
        QObject::connect(&window, &TVexloFormMain::firstShowingDone, &window, [&window, &dm, path] {
            const QStringList names = {u"Офис, 5 рабочих мест"_s, u"Сервер для склада"_s,
                                       u"Ремонт: \"Диски\""_s, u"Пустая"_s};
            const QDateTime now = QDateTime::currentDateTime();
            try {
                for (int i = 0; i < int(names.size()); ++i) {
                    std::vector<qint64> ids;
                    // Gives the IDs 1 to 3 for the first name, 8 to 11 for the second, 15 to 19
                    // for the third and none for the fourth.
                    for (int k = 0; k < (i == 3 ? 0 : 3 + i); ++k)
                        ids.push_back(1 + i * 7 + k);
                    const std::vector<SpecAddRow> rows =
                        positionRows(dm.Connection, ids, PositionRowOrder::SelectionOrder);
                    // The dates run from four days ago to yesterday. Each step also adds 3671
                    // seconds (1:01:11), so the times of day differ too.
                    addToNewSpecification(dm.Connection, names[i],
                                          toDateValue(now.addDays(i - 4).addSecs(i * 3671)), rows);
                }
            } catch (const DbError &e) {
                // An error ends the filling but not the view: the chooser still opens over
                // whatever the database holds.
                std::fprintf(stderr, "screenshot: %s\n", qPrintable(e.message()));
            }
            QAction *action = window.findChild<QAction *>(u"actChooseSpec"_s);
            // Triggered from the event loop, since the command may not return until its dialog
            // closes and the polling has to be started before that.
            QTimer::singleShot(0, action, &QAction::trigger);
            saveModalWhenShown(window, path);
        });
        return true;
    }
    for (const DialogView &view : kDialogViews) {
        if (name != QLatin1StringView(view.name))
            continue;
        // Looked up while scheduling, so the command must exist once the main window is
        // constructed. If it does not, the search ends and the request is reported as an unknown
        // view.
        QAction *action = window.findChild<QAction *>(QLatin1StringView(view.action));
        if (!action)
            break;
        QObject::connect(&window, &TVexloFormMain::firstShowingDone, &window,
                         [&window, action, path] {
                             QTimer::singleShot(0, action, &QAction::trigger);
                             saveModalWhenShown(window, path);
                         });
        return true;
    }
    std::fprintf(
        stderr,
        "screenshot: unknown view \"%s\" (known: main, update, stop-update, grid, catalog, "
        "catalog-search, search, viewer, spec, spec-choose, proxy, internal-rate, price-hint, "
        "optimize, ask-question)\n",
        qPrintable(name));
    // main() answers this with exit code 2, before the window is shown.
    return false;
}

} // namespace vexlo
