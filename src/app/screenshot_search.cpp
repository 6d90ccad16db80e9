/*
 * Opens the price search window after the main window's first showing, types the words, starts the
 * search and saves the whole main window when searchFinished arrives. The signal is connected and
 * a time limit set before the search starts, so its end cannot be missed however fast it is.
 */
#include "screenshot_search.h"

#include "grid/data_grid.h"
#include "search/form_prices_search2.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

constexpr int kSettleMs = 800;
constexpr int kWaitMs = 60'000;

void finish(bool saved, const QString &path) {
    if (!saved)
        std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(path));
    QApplication::exit(saved ? 0 : 1);
}

} // namespace

void scheduleSearchScreenshot(TVexloFormMain &window, const QString &path, const QString &words) {
    QObject::connect(&window, &TVexloFormMain::firstShowingDone, &window, [&window, path, words] {
        auto *search = qobject_cast<TFormPricesSearch2 *>(window.NewSearchForm());
        // The cast gives null both when no window was made and when it is of another class.
        if (!search) {
            std::fprintf(stderr, "screenshot: the price search window did not open\n");
            QApplication::exit(1);
            return;
        }
        QObject::connect(search, &TFormPricesSearch2::searchFinished, search,
                         [&window, search, path] {
                             // Finding nothing is just noted on stderr: the empty window is still
                             // saved, and the exit code can be 0.
                             if (search->grid()->recordCount() == 0)
                                 std::fprintf(stderr, "screenshot: the search found nothing\n");
                             search->grid()->setFocus();
                             QTimer::singleShot(kSettleMs, &window, [&window, path] {
                                 finish(window.grab().save(path, "PNG"), path);
                             });
                         });
        // Nothing cancels this timer; a search that ends in time makes the program quit before it
        // fires.
        QTimer::singleShot(kWaitMs, &window, [] {
            std::fprintf(stderr, "screenshot: the search did not end\n");
            QApplication::exit(1);
        });
        // The whole width of the screen: the default layout's columns nearly fill it.
        window.setGeometry(0, 0, 1280, 760);
        // startSearch takes no words as an argument, so the box has to be filled first.
        search->searchBox()->setEditText(words);
        search->startSearch();
    });
}

} // namespace vexlo
