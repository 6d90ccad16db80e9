/*
 * Drives the catalogue window and its search dialog after the main window's first showing, then
 * saves a picture and quits. Rows arrive at a time not known beforehand, so each view acts, polls
 * through when() until the grid has records, lets the painting settle and then grabs. The first
 * view takes the whole screen because its hint is a separate window; the second grabs just the
 * dialog. Failures end the event loop with exit code 1.
 */
#include "screenshot_catalog.h"

#include "catalog/catalog_grids.h"
#include "catalog/form_catalog2.h"
#include "catalog/offers.h"
#include "catalog_search/dlg_search_item_form2.h"
#include "db/db_error.h"
#include "db/tdm.h"
#include "grid/grid_model.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

constexpr int kSettleMs = 800;
constexpr int kPollMs = 100;
constexpr int kWaitMs = 60'000;

// The exit merely asks the event loop to end and then returns, so callers have to return
// themselves.
void fail(const char *what) {
    std::fprintf(stderr, "screenshot: %s\n", what);
    QApplication::exit(1);
}

void quitWith(bool saved, const QString &path) {
    if (!saved)
        std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(path));
    QApplication::exit(saved ? 0 : 1);
}

// Runs `then` once `ready` holds, asking every 100 ms; gives up after a minute.
void when(QObject *context, std::function<bool()> ready, std::function<void()> then,
          const char *what, int waitedMs = 0) {
    // Asked at once on the first call, so `then` may run before when() returns to its caller.
    if (ready()) {
        then();
        return;
    }
    // The last test of `ready` is made at 60100 ms, after which `what` is printed as the reason.
    if (waitedMs > kWaitMs) {
        fail(what);
        return;
    }
    // Each round copies both functions into the next timer, so the caller's own may go out of
    // scope. `what` is copied as a bare pointer and must stay valid, as a string literal does.
    // Destroying `context` stops the polling without a message.
    QTimer::singleShot(kPollMs, context,
                       [=] { when(context, ready, then, what, waitedMs + kPollMs); });
}

// The whole screen: the hint and the find dialog are windows of their own.
bool grabScreen(const QString &path) {
    QScreen *screen = QGuiApplication::primaryScreen();
    // With no screen this gives false, which quitWith reports in the same way as a file that
    // cannot be written.
    return screen && screen->grabWindow(0).save(path, "PNG");
}

} // namespace

void scheduleCatalogScreenshot(TVexloFormMain &window, TDM &dm, const QString &path) {
    QObject::connect(&window, &TVexloFormMain::firstShowingDone, &window, [&window, &dm, path] {
        std::optional<qint64> item;
        try {
            // A database error leaves `item` empty and so ends in the same message as a database
            // without offers.
            item = itemWithMostOffers(dm.Connection);
        } catch (const DbError &) {
        }
        if (!item) {
            fail("the demo database has no item with offers");
            return;
        }
        // The whole screen, as a user working in it would have it.
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        auto *catalog = qobject_cast<TFormCatalog2 *>(window.NewCatalogForm());
        if (!catalog) {
            fail("the catalogue window did not open");
            return;
        }
        CatalogGrid *grid = catalog->grid();
        // The tree's top level comes with the window's first showing; then the item is
        // chosen as the search dialog would choose it.
        QTimer::singleShot(300, catalog, [catalog, grid, item, path] {
            catalog->SelectItem(*item);
            when(
                catalog, [grid] { return grid->recordCount() > 0 && grid->focusedRecord() >= 0; },
                [grid, path] {
                    const int record = grid->focusedRecord();
                    // Opened before the settling time, as the opened offers change the layout and
                    // the cell's rectangle is measured after it.
                    grid->setExpanded(record, true);
                    grid->setFocus();
                    QTimer::singleShot(kSettleMs, grid, [grid, path, record] {
                        // The price hint of the item's price cell, where the pointer would be.
                        GridModel *model = grid->gridModel();
                        // A record number is not a row number, so the model translates it first,
                        // after the record has been expanded.
                        const QModelIndex cell =
                            model->index(model->rowOfRecord(record), CatalogGrid::lev1_Uniprice);
                        const QRect rect = grid->visualRect(cell);
                        const QString hint = cell.data(Qt::ToolTipRole).toString();
                        // visualRect counts from the viewport's corner while the hint wants screen
                        // coordinates, hence the mapping. The explicit 60 seconds keep the hint
                        // from running out before the grab.
                        QToolTip::showText(grid->viewport()->mapToGlobal(rect.center()), hint,
                                           grid->viewport(), rect, 60'000);
                        // A second wait, this time for the hint's own window: the grab comes about
                        // 1.6 seconds after the rows were found.
                        QTimer::singleShot(kSettleMs, grid,
                                           [path] { quitWith(grabScreen(path), path); });
                    });
                },
                "the catalogue window showed no rows");
        });
    });
}

void scheduleCatalogSearchScreenshot(TVexloFormMain &window, TDM &dm, const QString &path,
                                     const QString &words) {
    Q_UNUSED(dm);
    QObject::connect(&window, &TVexloFormMain::firstShowingDone, &window, [&window, path, words] {
        auto *catalog = qobject_cast<TFormCatalog2 *>(window.NewCatalogForm());
        if (!catalog) {
            fail("the catalogue window did not open");
            return;
        }
        QTimer::singleShot(300, catalog, [&window, catalog, path, words] {
            catalog->InitSearch(0);
            // Asked for after InitSearch, so that the dialog filled in below is the one the search
            // command has set up.
            TDlgSearchItemForm2 *dialog = window.searchItemDialog();
            // The words must be in the box before the click, which starts the search.
            dialog->searchBox()->setEditText(words);
            dialog->searchButton()->click();
            CatalogGrid *grid = dialog->grid();
            when(
                dialog, [grid] { return grid->recordCount() > 0; },
                [dialog, grid, path] {
                    // Record 0 exists here, because when() has just seen a count above zero.
                    grid->setExpanded(0, true);
                    QTimer::singleShot(kSettleMs, dialog, [dialog, path] {
                        quitWith(dialog->grab().save(path, "PNG"), path);
                    });
                },
                "the search found nothing");
        });
    });
}

} // namespace vexlo
