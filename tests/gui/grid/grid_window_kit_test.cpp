// The grid-window kit: the current-worker slot (a superseded worker's result never reaches the
// window, a closed window hears nothing) and the loader that fills a grid from a worker's
// comma-list result through a column map.

#include "grid/data_grid.h"
#include "grid/grid_loader.h"
#include "grid/grid_model.h"
#include "search/search_query.h"
#include "search/search_result.h"
#include "text/comma_list.h"
#include "widgets/worker_slot.h"

#include <QLocale>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// What a test worker leaves behind: it outlives the worker, which deletes itself.
struct Trace {
    // A new semaphore holds no permits, so acquire() blocks. A release() made before the worker
    // starts is kept, and such a worker runs straight through.
    QSemaphore gate; // the worker waits here until the test lets it go
    // Written on the worker's thread and read on the test's, hence atomic.
    std::atomic<bool> sawStop{false};
    std::atomic<bool> ended{false};
};

// Waits at its gate, then produces `result` unless it was asked to stop.
class GateWorker : public TCustomThreadClass {
public:
    // The trace is held by shared pointer, so the test can still read the flags after the worker
    // has deleted itself.
    GateWorker(std::shared_ptr<Trace> trace, QString result)
        : m_trace(std::move(trace)), m_result(std::move(result)) {}
    // Stays null when the worker was asked to stop, so a handler wrongly called for it would add
    // an empty string to its list.
    QString Result;

protected:
    // The stop request is looked at only after the gate opens. Asking the worker to stop does not
    // free it: a test has to release the gate even for a superseded worker, or its end is never
    // signalled.
    void execute() override {
        m_trace->gate.acquire();
        if (stopRequested())
            m_trace->sawStop = true;
        else
            Result = m_result;
        m_trace->ended = true;
    }

private:
    std::shared_ptr<Trace> m_trace;
    QString m_result;
};

// The values are the column indices of the grid, so their order must be that of the addColumn
// calls in declare(). Msk to Nnv are eight neighbours (3 to 10), which lets the tests address a
// city as Msk + k.
enum Col { Id, Descr, Price, Msk, Spb, Ekb, Nvs, Rnd, Sam, Chl, Nnv, Vendor, Count };

void declare(DataGrid &grid) {
    grid.addColumn(u"lev1_Id"_s, u"#"_s, GridValueType::Integer);
    grid.addColumn(u"lev1_Descr"_s, u"Наименование"_s, GridValueType::String);
    grid.addColumn(u"lev1_Uniprice"_s, u"Цена"_s, GridValueType::Float);
    // One column for each stock digit, in the order of the enum. A city inserted here alone would
    // shift Vendor away from its index 11.
    for (const char16_t *city : {u"lev1_Msk", u"lev1_Spb", u"lev1_Ekb", u"lev1_Nvs", u"lev1_Rnd",
                                 u"lev1_Sam", u"lev1_Chl", u"lev1_Nnv"})
        grid.addColumn(QString::fromUtf16(city), QString(), GridValueType::Word);
    grid.addColumn(u"lev1_Vendor"_s, u"Производитель"_s, GridValueType::String);
}

// Pairs a cell of the result row with the grid column it fills. The part number and the address
// are left out, so the loader has to skip cells without a column.
GridColumnMap itemMap() {
    GridColumnMap map{{ItemCell::Id, Id},
                      {ItemCell::Descr, Descr},
                      {ItemCell::UniPrice, Price},
                      {ItemCell::Vendor, Vendor}};
    // A single stock cell feeds eight columns, the first of them Msk.
    addStockDigits(map, ItemCell::Stock, Msk);
    return map;
}

// A catalogue result as the search worker writes it.
QString itemResult() {
    const ResultRealFormat real;
    // The result is told its row width once and the appends simply follow each other: the fourteen
    // below make two rows of seven. Leaving one out would shift every later cell.
    SearchResult rows(ItemCell::Count);
    // qstrlen counts bytes, not characters, which is the length that goes with a char pointer to
    // Cyrillic text.
    auto text = [&rows](const char *s) { rows.appendText(s, qsizetype(qstrlen(s))); };
    rows.appendInteger(4522);
    text("PN-1");
    // The comma and the quotes are deliberate: they collide with the list's own separators and
    // must come back unchanged.
    text("Кабель USB, \"2 м\"");
    rows.appendReal(1234.5, real);
    rows.appendInteger(44423210);
    text("Acme");
    text("http://example.com/1");
    // The second row holds the edge values: an empty description, a zero price, a zero stock and
    // an empty vendor.
    rows.appendInteger(7);
    text("PN-7");
    text("");
    rows.appendReal(0, real);
    rows.appendInteger(0);
    text("");
    text("");
    return rows.commaList();
}

} // namespace

class GridWindowKitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void aSupersededWorkerNeverReachesTheHandler() {
        WorkerSlot slot;
        QStringList handled;
        auto firstTrace = std::make_shared<Trace>();
        auto secondTrace = std::make_shared<Trace>();
        auto *first = new GateWorker(firstTrace, u"first"_s);
        auto *second = new GateWorker(secondTrace, u"second"_s);
        // The spies are attached before the start, while the workers surely exist. Their counts
        // stay readable after the workers are gone.
        QSignalSpy firstEnded(first, &TCustomThreadClass::terminated);
        QSignalSpy secondEnded(second, &TCustomThreadClass::terminated);
        bool currentInHandler = false;
        auto handler = [&handled, &slot, &currentInHandler](GateWorker *w) {
            handled << w->Result;
            currentInHandler = slot.isCurrent(w);
        };
        // The first worker is still held at its gate when the second one starts, so it is
        // superseded while running, whatever the thread timing.
        slot.start<GateWorker>(first, handler);
        QVERIFY(slot.isCurrent(first));
        slot.start<GateWorker>(second, handler);
        QVERIFY(!slot.isCurrent(first));
        QVERIFY(slot.isCurrent(second));
        QVERIFY(slot.isRunning());

        // The superseded worker ends first, then the current one.
        firstTrace->gate.release();
        QTRY_COMPARE(firstEnded.count(), 1);
        // Shows that starting the second worker also asked the first to stop, rather than only
        // ignoring its result.
        QVERIFY(firstTrace->sawStop);
        QVERIFY(handled.isEmpty());
        secondTrace->gate.release();
        QTRY_COMPARE(secondEnded.count(), 1);
        QCOMPARE(handled, QStringList{u"second"_s});
        QVERIFY(currentInHandler); // a handler filling rows may ask between them
        QVERIFY(!secondTrace->sawStop);
        QVERIFY(!slot.isRunning());
        QCOMPARE(slot.current(), nullptr);
    }

    void theCurrentWorkerEndingLastIsTheOnlyResult() {
        // The newer worker ends before the older one: still only the newer one counts.
        WorkerSlot slot;
        QStringList handled;
        auto oldTrace = std::make_shared<Trace>();
        auto newTrace = std::make_shared<Trace>();
        auto *older = new GateWorker(oldTrace, u"old"_s);
        auto *newer = new GateWorker(newTrace, u"new"_s);
        QSignalSpy olderEnded(older, &TCustomThreadClass::terminated);
        auto handler = [&handled](GateWorker *w) { handled << w->Result; };
        slot.start<GateWorker>(older, handler);
        slot.start<GateWorker>(newer, handler);
        // The older worker was asked to stop when the newer one started, but it is still waiting
        // at its gate while the newer result is handled.
        newTrace->gate.release();
        QTRY_COMPARE(handled, QStringList{u"new"_s});
        oldTrace->gate.release();
        QTRY_COMPARE(olderEnded.count(), 1);
        QCOMPARE(handled, QStringList{u"new"_s});
    }

    void aWorkerThatEndsBeforeTheNextStartsIsHeard() {
        WorkerSlot slot;
        QStringList handled;
        auto handler = [&handled](GateWorker *w) { handled << w->Result; };
        for (const QString &name : {u"one"_s, u"two"_s}) {
            auto trace = std::make_shared<Trace>();
            // The permit is given before the start, so this worker never waits.
            trace->gate.release();
            slot.start<GateWorker>(new GateWorker(trace, name), handler);
            // The slot has to be idle before the next round: starting "two" while "one" still ran
            // would supersede it and lose its result.
            QTRY_VERIFY(!slot.isRunning());
        }
        QCOMPARE(handled, (QStringList{u"one"_s, u"two"_s}));
    }

    void aClosedWindowHearsNothing() {
        bool handled = false;
        auto trace = std::make_shared<Trace>();
        auto *worker = new GateWorker(trace, u"late"_s);
        QSignalSpy ended(worker, &TCustomThreadClass::terminated);
        {
            WorkerSlot slot;
            // The slot dies at the end of this block with the worker still at its gate, so the
            // worker certainly outlives it.
            slot.start<GateWorker>(worker, [&handled](GateWorker *) { handled = true; });
        }
        trace->gate.release();
        QTRY_COMPARE(ended.count(), 1);
        // Destroying the slot asks its worker to stop; the handler staying silent is checked
        // separately.
        QVERIFY(trace->sawStop);
        QVERIFY(!handled);
    }

    void loaderFillsThroughTheColumnMap() {
        DataGrid grid;
        declare(grid);
        QCOMPARE(loadGridRows(grid, itemResult(), itemMap()), 2);
        QCOMPARE(grid.recordCount(), 2);
        const GridData &d = grid.data();
        QCOMPARE(d.integer(0, Id), 4522);
        QCOMPARE(d.text(0, Descr), u"Кабель USB, \"2 м\""_s);
        QCOMPARE(d.number(0, Price), 1234.5);
        QCOMPARE(d.text(0, Vendor), u"Acme"_s);
        // 44423210: Moscow is the units digit; the fifth column (Ростов на Дону) shows the
        // sixth digit and the sixth (Самара) the fifth.
        const int digits[] = {0, 1, 2, 3, 4, 2, 4, 4};
        // The array lists the digits by column, counted from the right of the number: Rnd (k = 4)
        // expects 4 and Sam (k = 5) expects 2.
        for (int k = 0; k < 8; ++k)
            QCOMPARE(d.integer(0, Msk + k), qint64(digits[k]));
        QCOMPARE(d.integer(1, Id), 7);
        // A null and an empty QString compare equal, so this line alone cannot tell an empty cell
        // from a missing one; the next check does.
        QCOMPARE(d.text(1, Descr), QString());
        QVERIFY(!d.isNull(1, Descr)); // an empty cell is a value, not a missing one
        QCOMPARE(d.integer(1, Nnv), 0);
        QCOMPARE(grid.gridModel()->rowCount(), 2);
    }

    void loaderReadsNumbersLeniently_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<double>("expected");
        QTest::newRow("point") << u"12.75"_s << 12.75;
        QTest::newRow("comma") << u"12,75"_s << 12.75;
        QTest::newRow("unreadable") << u"n/a"_s << 0.0;
        QTest::newRow("empty") << QString() << 0.0;
    }
    void loaderReadsNumbersLeniently() {
        QFETCH(QString, price);
        QFETCH(double, expected);
        DataGrid grid;
        declare(grid);
        // The inner call joins the cells of a row, the outer one makes that row a single element
        // of the result. The price "12,75" therefore has to survive two levels of quoting.
        const QString result =
            writeCommaList({writeCommaList({u"1"_s, u"pn"_s, u"d"_s, price, u"2"_s})});
        QCOMPARE(loadGridRows(grid, result, itemMap()), 1);
        QCOMPARE(grid.data().number(0, Price), expected);
        // Cells the row lacks stay null.
        QVERIFY(grid.data().isNull(0, Vendor));
        // The stock "2" has only a units digit, which belongs to the first city.
        QCOMPARE(grid.data().integer(0, Msk), 2);
    }

    void anEmptyResultEmptiesTheGrid() {
        DataGrid grid;
        declare(grid);
        // Filled first, so that the empty result has two rows to remove.
        loadGridRows(grid, itemResult(), itemMap());
        QCOMPARE(loadGridRows(grid, QString(), itemMap()), 0);
        QCOMPARE(grid.recordCount(), 0);
        QCOMPARE(grid.gridModel()->rowCount(), 0);
    }

    void loaderStopsWhenTheResultIsNoLongerCurrent() {
        GridData data;
        data.setColumnTypes({GridValueType::Integer, GridValueType::String});
        QStringList rows;
        for (int r = 0; r < 5; ++r)
            rows << writeCommaList({QString::number(r + 1), u"row"_s});
        int asked = 0;
        // The condition answers true twice and then false: records 0 and 1 are filled, and the
        // loader gives up before record 2.
        const int count = loadGridRows(data, writeCommaList(rows), {{0, 0}, {1, 1}},
                                       [&asked] { return ++asked <= 2; });
        // The count covers all five rows although only two were filled: the records exist
        // beforehand and the unfilled ones keep null cells.
        QCOMPARE(count, 5);
        QCOMPARE(data.recordCount(), 5);
        QCOMPARE(data.integer(1, 0), 2);
        QVERIFY(data.isNull(2, 0));
        QVERIFY(data.isNull(4, 1));
    }
};

QTEST_MAIN(GridWindowKitTest)
#include "grid_window_kit_test.moc"
