#include "screenshot_viewer.h"

#include "db/db_error.h"
#include "db/tdm.h"
#include "pricelist/form_prices.h"
#include "pricelist/price_list_tree.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace vexlo {

namespace {

constexpr int kSettleMs = 800;
constexpr int kWaitMs = 60'000;

void fail(const char *what) {
    std::fprintf(stderr, "screenshot: %s\n", what);
    QApplication::exit(1);
}

} // namespace

void scheduleViewerScreenshot(TVexloFormMain &window, TDM &dm, const QString &path) {
    QObject::connect(&window, &TVexloFormMain::firstShowingDone, &window, [&window, &dm, path] {
        std::optional<PricePosition> at;
        try {
            at = middlePositionOfLargestFile(dm.Connection);
        } catch (const DbError &) {
        }
        if (!at) {
            fail("the demo database has no price file with positions");
            return;
        }
        auto *viewer =
            qobject_cast<TFormPrices *>(window.OpenPriceForm(int(at->fileId), int(at->positionId)));
        if (!viewer) {
            fail("the price-list viewer did not open");
            return;
        }
        QObject::connect(viewer, &TFormPrices::fileShown, &window, [&window, path] {
            QTimer::singleShot(kSettleMs, &window, [&window, path] {
                const bool saved = window.grab().save(path, "PNG");
                if (!saved)
                    std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(path));
                QApplication::exit(saved ? 0 : 1);
            });
        });
        QObject::connect(viewer, &TFormPrices::fileFailed, &window,
                         [](int, const QString &) { fail("the price file was not shown"); });
        QTimer::singleShot(kWaitMs, &window, [] { fail("the price file did not arrive"); });
    });
}

} // namespace vexlo
