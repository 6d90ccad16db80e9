/*
 * Searches for the words, opens the price file of one of the positions found and saves the main
 * window with the viewer in it. Control passes from signal to signal: first showing, end of the
 * search, file shown. The viewer is found as the current tab, so takeWhenShown must directly
 * follow the command that opens it. One timer limits the whole chain, and each failure ends with
 * exit code 1.
 */
#include "screenshot_viewer.h"

#include "grid/data_grid.h"
#include "pricelist/form_prices.h"
#include "search/form_prices_search2.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace vexlo {

namespace {

constexpr int kSettleMs = 800;
// Has to cover the search and the loading of the file together, as it runs from the moment before
// the search starts.
constexpr int kWaitMs = 60'000;

void fail(const char *what) {
    std::fprintf(stderr, "screenshot: %s\n", what);
    QApplication::exit(1);
}

// The viewer the search window's command opened, once its file is on screen.
void takeWhenShown(TVexloFormMain &window, const QString &path) {
    // If another kind of tab is in front, the cast gives null, which is taken as the command
    // having opened no viewer.
    auto *viewer = qobject_cast<TFormPrices *>(window.tabs()->currentWidget());
    if (!viewer) {
        fail("the price-list viewer did not open");
        return;
    }
    // Connected after the opening command has returned, so this counts on the file being shown
    // later, from the event loop.
    QObject::connect(viewer, &TFormPrices::fileShown, &window, [&window, path] {
        QTimer::singleShot(kSettleMs, &window, [&window, path] {
            const bool saved = window.grab().save(path, "PNG");
            if (!saved)
                std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(path));
            QApplication::exit(saved ? 0 : 1);
        });
    });
    // Ends the run at once with a message instead of leaving it to the time limit. The signal's
    // number and text are not used.
    QObject::connect(viewer, &TFormPrices::fileFailed, &window,
                     [](int, const QString &) { fail("the price file was not shown"); });
}

} // namespace

void scheduleViewerScreenshot(TVexloFormMain &window, const QString &path, const QString &words) {
    QObject::connect(&window, &TVexloFormMain::firstShowingDone, &window, [&window, path, words] {
        auto *search = qobject_cast<TFormPricesSearch2 *>(window.NewSearchForm());
        if (!search) {
            fail("the price search window did not open");
            return;
        }
        QObject::connect(search, &TFormPricesSearch2::searchFinished, search,
                         [&window, search, path] {
                             const std::vector<int> shown = search->grid()->shownRecords();
                             // Must come before the indexing below, which needs at least one shown
                             // record.
                             if (shown.empty()) {
                                 fail("the search found nothing");
                                 return;
                             }
                             // Takes the middle of the shown records: of seven the fourth (7 / 2 =
                             // 3), of one the first. The focus is set first because the command
                             // that follows is given no record of its own.
                             search->grid()->setFocusedRecord(shown[shown.size() / 2]);
                             search->findPositionInPriceList();
                             takeWhenShown(window, path);
                         });
        QTimer::singleShot(kWaitMs, &window, [] { fail("the price file did not arrive"); });
        window.setGeometry(0, 0, 1280, 760);
        search->searchBox()->setEditText(words);
        search->startSearch();
    });
}

} // namespace vexlo
