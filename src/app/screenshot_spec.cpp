/*
 * Writes a small specification into the database, opens it in the main window and saves that
 * window. The rows are added first and then read back, because the later changes to count, price
 * and comment need the IDs the database gave them. A zero ID stands for failure throughout, and
 * database errors are caught around the making of the specification. Every run adds another
 * specification.
 */
#include "screenshot_spec.h"

#include "catalog/offers.h"
#include "db/db_error.h"
#include "db/tdm.h"
#include "grid/data_grid.h"
#include "shell/main_window.h"
#include "specs/add_to_spec.h"
#include "specs/form_config.h"
#include "specs/spec_rows.h"
#include "text/date_value.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

constexpr int kSettleMs = 800;

void fail(const char *what) {
    std::fprintf(stderr, "screenshot: %s\n", what);
    QApplication::exit(1);
}

// The demo specification: the item at 15 % over its price, two of them; one of its offers at
// its own price; a comment above that offer. Returns its ID, or 0 when the data has no such item.
qint64 makeSpecification(TDM &dm) {
    SqliteConnection &db = dm.Connection;
    const std::optional<qint64> item = itemWithMostOffers(db);
    if (!item)
        return 0;
    const std::vector<OfferRow> offers = loadOffers(db, *item, false);
    if (offers.empty())
        return 0;
    int skipped = 0;
    std::vector<SpecAddRow> rows =
        positionRows(db, {offers.front().ID}, PositionRowOrder::SelectionOrder, &skipped);
    // The item goes in front of the offer's row, so that after loading, front() is taken as the
    // item and back() as the offer.
    rows.insert(rows.begin(), SpecAddRow{*item, 0});
    const qint64 id = addToNewSpecification(db, u"Рабочая станция"_s,
                                            toDateValue(QDateTime::currentDateTime()), rows);
    const std::vector<SpecRow> added = loadSpecRows(db, id);
    // Both rows are needed below; with fewer, front() and back() would be the same row or none at
    // all.
    if (added.size() < 2)
        return 0;
    setSpecRowCount(db, added.front().id, 2);
    // The new price is worked out from the loaded one: 100 becomes 115.
    setSpecRowPrice(db, added.front().id, added.front().uniPrice * 1.15);
    // The offer row's ID tells where the comment belongs, so this too has to wait until the rows
    // are loaded.
    addSpecComment(db, id, added.back().id, u"Доставка и сборка - по согласованию"_s);
    return id;
}

} // namespace

void scheduleSpecScreenshot(TVexloFormMain &window, TDM &dm, const QString &path) {
    QObject::connect(&window, &TVexloFormMain::firstShowingDone, &window, [&window, &dm, path] {
        qint64 id = 0;
        try {
            id = makeSpecification(dm);
        } catch (const DbError &error) {
            std::fprintf(stderr, "screenshot: %s\n", qPrintable(error.message()));
        }
        // Reached with zero after a caught database error as well; its own message has then been
        // printed before this one.
        if (!id) {
            fail("the demo database has no item with offers");
            return;
        }
        window.setGeometry(0, 0, 1280, 760);
        auto *config = qobject_cast<TFormConfig *>(window.ShowConfig(int(id)));
        if (!config) {
            fail("the specification window did not open");
            return;
        }
        DataGrid *grid = config->grid();
        const std::vector<int> shown = grid->shownRecords();
        // With no rows shown the picture is taken as it is. Otherwise the first row is opened and
        // the last one focused; with a single row both are the same.
        if (!shown.empty()) {
            grid->setExpanded(shown.front(), true);
            grid->setFocusedRecord(shown.back());
        }
        // The wait lets the opened row and the new window size be painted before the grab.
        QTimer::singleShot(kSettleMs, &window, [&window, path] {
            const bool saved = window.grab().save(path, "PNG");
            if (!saved)
                std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(path));
            QApplication::exit(saved ? 0 : 1);
        });
    });
}

} // namespace vexlo
