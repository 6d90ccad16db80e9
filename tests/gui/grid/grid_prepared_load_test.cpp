// Loading a large result away from the user-interface thread: the rows a grid shows are those
// the plain loader gives, the adopted data never reuses what was worked out from the data it
// replaced, a load that is no longer current (or was replaced by a later one) leaves the grid
// as it was, and the grid is busy exactly while it waits.

#include "grid/data_grid.h"
#include "grid/grid_loader.h"
#include "grid/grid_model.h"
#include "text/comma_list.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

enum Col { Id, Descr, Price, Msk, Spb, Ekb, Nvs, Rnd, Sam, Chl, Nnv, Vendor, Date, Count };

void declare(DataGrid &grid) {
    grid.addColumn(u"lev1_Id"_s, u"#"_s, GridValueType::Integer);
    grid.addColumn(u"lev1_Descr"_s, u"Наименование"_s, GridValueType::String);
    grid.addColumn(u"lev1_Uniprice"_s, u"Цена"_s, GridValueType::Float);
    for (const QString &city :
         {u"Msk"_s, u"Spb"_s, u"Ekb"_s, u"Nvs"_s, u"Rnd"_s, u"Sam"_s, u"Chl"_s, u"Nnv"_s})
        grid.addColumn(u"lev1_"_s + city, city, GridValueType::Word);
    grid.addColumn(u"lev1_Vendor"_s, u"Производитель"_s, GridValueType::String);
    grid.addColumn(u"lev1_Date"_s, u"Дата"_s, GridValueType::DateTime);
}

// Result cells: id, description, price, stock code, vendor, date.
GridColumnMap itemMap() {
    GridColumnMap map{{0, Id}, {1, Descr}, {2, Price}, {4, Vendor}, {5, Date}};
    addStockDigits(map, 3, Msk);
    return map;
}

// Rows enough to pass kPreparedTextSize, with every kind of cell the loader meets: quotes,
// commas and blanks inside texts, a decimal comma, an unreadable number, an empty cell, a row
// cut short, stock codes of every digit.
QString largeResult(int rows) {
    QStringList out;
    for (int r = 0; r < rows; ++r) {
        QStringList cells{QString::number(r + 1),
                          u"Кабель \"USB\", %1 м  тип-%2"_s.arg(r % 17).arg(r * 7919 % 1000),
                          r % 11 == 0   ? u"n/a"_s
                          : r % 5 == 0  ? u"%1,25"_s.arg(r % 900)
                          : r % 7 == 3  ? u"-%1.75"_s.arg(r % 300)
                          : r % 17 == 4 ? u"0012.50"_s
                          : r % 19 == 6 ? u"1e3"_s
                          : r % 23 == 9 ? u" 42"_s
                          : r % 37 == 2 ? u"123456789012345678901234.5"_s
                                        : u"%1.5"_s.arg((r * 37) % 1000),
                          r % 31 == 0   ? u"99999999999999999999"_s
                          : r % 41 == 1 ? u"-3"_s
                                        : QString::number(44443210 + (r % 9)),
                          r % 13 == 0 ? QString() : u"Вендор %1"_s.arg(r % 23),
                          u"45%1.25"_s.arg(r % 1000, 3, 10, QChar(u'0'))};
        if (r % 29 == 0)
            cells = cells.mid(0, 3);
        out << writeCommaList(cells);
    }
    return writeCommaList(out);
}

// The same kind of rows kept as a worker reads them, every row complete.
SearchResult workerRows(int rows) {
    SearchResult out(6);
    const QStringList list = parseCommaList(largeResult(rows));
    for (int r = 0; r < rows; ++r) {
        const QStringList cells = parseCommaList(list[r]);
        for (int c = 0; c < 6; ++c) {
            const QByteArray bytes = cells.value(c).toUtf8();
            out.appendText(bytes.constData(), bytes.size());
        }
    }
    return out;
}

// Rows [from, to) of `rows` as a result of their own, as a worker hands a batch over.
SearchResult rowsOf(const SearchResult &rows, int from, int to) {
    SearchResult out(rows.columnCount());
    for (int r = from; r < to; ++r) {
        for (int c = 0; c < rows.columnCount(); ++c) {
            const QByteArrayView bytes = rows.cellUtf8(r, c);
            out.appendText(bytes.data(), bytes.size());
        }
    }
    return out;
}

QString smallResult(const QStringList &descrs) {
    QStringList out;
    for (int r = 0; r < descrs.size(); ++r)
        out << writeCommaList(
            {QString::number(r + 1), descrs[r], u"1"_s, u"0"_s, QString(), u"45000"_s});
    return writeCommaList(out);
}

// Every cell of every record, with its null mark, as text.
QStringList cells(const DataGrid &grid) {
    QStringList out;
    const GridData &d = grid.data();
    for (int r = 0; r < d.recordCount(); ++r) {
        QStringList row;
        for (int c = 0; c < d.columnCount(); ++c)
            row << (d.isNull(r, c) ? u"<null>"_s : d.plainText(r, c));
        out << row.join(u'|');
    }
    return out;
}

QList<int> shownIds(const DataGrid &grid) {
    QList<int> ids;
    for (int record : grid.shownRecords())
        ids << int(grid.data().integer(record, Id));
    return ids;
}

} // namespace

class GridPreparedLoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The same rows through both paths: every cell, the sorted order and the filter lists.
    void preparedRowsAreThePlainLoadersRows() {
        const QString result = largeResult(5000);
        QVERIFY(result.size() >= kPreparedTextSize);
        DataGrid plain, prepared;
        for (DataGrid *grid : {&plain, &prepared}) {
            declare(*grid);
            grid->column(Price).sortIndex = 0;
            grid->column(Price).sortOrder = GridSortOrder::Descending;
            grid->column(Descr).sortIndex = 1;
            grid->column(Descr).sortOrder = GridSortOrder::Ascending;
            grid->applyColumns();
        }
        QCOMPARE(loadGridRows(plain, result, itemMap()), 5000);
        QCOMPARE(loadGridRowsPrepared(prepared, result, itemMap()), 5000);
        QCOMPARE(prepared.recordCount(), 5000);
        QCOMPARE(cells(prepared), cells(plain));
        QCOMPARE(shownIds(prepared), shownIds(plain));
        QCOMPARE(prepared.filterTexts(Vendor), plain.filterTexts(Vendor));
        QCOMPARE(prepared.gridModel()->rowCount(), 5000);
        // A few cells written out, so that both paths being wrong alike shows too.
        const GridData &d = prepared.data();
        QCOMPARE(d.text(1, Descr), u"Кабель \"USB\", 1 м  тип-919"_s);
        QCOMPARE(d.number(5, Price), 5.25);
        QCOMPARE(d.number(11, Price), 0.0);
        QCOMPARE(d.integer(8, Msk), 8); // 44443218
        QCOMPARE(d.integer(8, Ekb), 2);
        QCOMPARE(d.integer(8, Sam), 4);
        QVERIFY(d.isNull(29, Vendor)); // a row cut short
        QVERIFY(!d.isNull(13, Vendor));
        QCOMPARE(d.text(13, Vendor), QString());
        QCOMPARE(d.number(7, Date), 45007.25);
    }

    // A worker's rows taken as they were read give the records their comma list gives, in a
    // small result (read here) and a large one (read on another thread).
    void rowsKeptAsReadAreThePlainLoadersRows_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("small") << 300;
        QTest::newRow("large") << 4000;
        QTest::newRow("made in two halves") << kSplitRows + 1001;
    }
    void rowsKeptAsReadAreThePlainLoadersRows() {
        QFETCH(int, rows);
        SearchResult result = workerRows(rows);
        DataGrid plain, kept;
        declare(plain);
        declare(kept);
        QCOMPARE(loadGridRows(plain, result.commaList(), itemMap()), rows);
        QCOMPARE(loadGridRowsPrepared(kept, std::move(result), itemMap()), rows);
        QCOMPARE(kept.recordCount(), rows);
        QCOMPARE(cells(kept), cells(plain));
        QCOMPARE(kept.gridModel()->rowCount(), rows);
        const GridData &d = kept.data();
        QCOMPARE(d.text(1, Descr), u"Кабель \"USB\", 1 м  тип-919"_s);
        QCOMPARE(d.number(5, Price), 5.25);
        QCOMPARE(d.integer(8, Msk), 8);
        QCOMPARE(d.integer(8, Sam), 4);
        QCOMPARE(d.text(13, Vendor), QString());
        QVERIFY(!d.isNull(13, Vendor));
        QCOMPARE(d.number(7, Date), 45007.25);
    }

    // Rows handed over in batches while a worker reads, then the rest it returns: the records
    // of the plain loader, in order, whatever the batches' sizes (from threads of their own,
    // several waiting when the records are taken, or none but the rest).
    void rowsInBatchesAreThePlainLoadersRows_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("batch");
        QTest::newRow("no batch") << 300 << 0;
        QTest::newRow("small batches") << 3000 << 7;
        QTest::newRow("even batches") << 4000 << 1000;
        QTest::newRow("large, batches and a rest") << kSplitRows + 5000 << 4096;
        QTest::newRow("a rest large enough for two threads") << 7000 << 2500;
    }
    void rowsInBatchesAreThePlainLoadersRows() {
        QFETCH(int, rows);
        QFETCH(int, batch);
        SearchResult all = workerRows(rows);
        DataGrid plain, batched;
        declare(plain);
        declare(batched);
        QCOMPARE(loadGridRows(plain, all.commaList(), itemMap()), rows);
        auto batches = std::make_shared<GridRowBatches>(batched.columns().types(), itemMap());
        const int whole = batch > 0 ? rows / batch * batch : 0;
        for (int from = 0; from < whole; from += batch)
            batches->add(rowsOf(all, from, from + batch));
        QCOMPARE(batches->hasBatches(), batch > 0);
        QCOMPARE(loadGridRowsPrepared(batched, batches, rowsOf(all, whole, rows)), rows);
        QCOMPARE(cells(batched), cells(plain));
        QCOMPARE(shownIds(batched), shownIds(plain));
    }

    // Batches nobody takes (a search replaced while it ran) end with the last owner, records
    // half made or not; a take that is no longer current leaves the grid as it was.
    void batchesLeftOrCancelledEndCleanly() {
        SearchResult all = workerRows(6000);
        for (int made : {0, 1}) {
            auto batches = std::make_shared<GridRowBatches>(
                std::vector<GridValueType>(6, GridValueType::String), itemMap());
            for (int from = 0; from < 6000; from += 500)
                batches->add(rowsOf(all, from, from + 500));
            if (made)
                QTest::qWait(5);
            batches.reset();
        }
        DataGrid grid;
        declare(grid);
        QCOMPARE(loadGridRows(grid, smallResult({u"a"_s, u"b"_s}), itemMap()), 2);
        auto batches = std::make_shared<GridRowBatches>(grid.columns().types(), itemMap());
        batches->add(rowsOf(all, 0, 3000));
        QCOMPARE(loadGridRowsPrepared(grid, batches, rowsOf(all, 3000, 6000), [] { return false; }),
                 -1);
        QCOMPARE(grid.recordCount(), 2);
    }

    // Runs of one text in one place (as the offers of one price file name their file) share
    // their string; a run that ends, one that comes back later and an empty cell amid a run
    // are each read as they are, in either half of a large result.
    void runsOfOneTextReadAsTheyAre() {
        const int rows = kSplitRows * 2 + 10;
        QStringList list;
        QStringList vendors;
        for (int r = 0; r < rows; ++r) {
            const QString vendor = r % 1000 == 500  ? QString()
                                   : r / 7 % 3 == 0 ? u"Поставщик А"_s
                                   : r / 7 % 3 == 1 ? u"Поставщик Б"_s
                                                    : u"Поставщик А "_s;
            vendors << vendor;
            list << writeCommaList(
                {QString::number(r + 1), u"x"_s, u"1"_s, u"0"_s, vendor, u"45000"_s});
        }
        const QString text = writeCommaList(list);
        SearchResult kept(6);
        for (const QString &row : list) {
            for (const QString &cell : parseCommaList(row)) {
                const QByteArray bytes = cell.toUtf8();
                kept.appendText(bytes.constData(), bytes.size());
            }
        }
        DataGrid plain, fromRows;
        declare(plain);
        declare(fromRows);
        QCOMPARE(loadGridRows(plain, text, itemMap()), rows);
        QCOMPARE(loadGridRowsPrepared(fromRows, std::move(kept), itemMap()), rows);
        QCOMPARE(cells(fromRows), cells(plain));
        for (int r : {0, 6, 7, 14, 21, 500, kSplitRows + 5, rows - 1})
            QCOMPARE(fromRows.data().text(r, Vendor), vendors[r]);
    }

    // A number cell as the workers write it in a Russian locale (a decimal comma) and the
    // texts around it that are read leniently: the same value in a number column and rounded in
    // an integer column, from the comma list and from the rows kept as read.
    void numberTextsReadAlikeOnBothPaths_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<qint64>("integer");
        QTest::newRow("decimal comma") << u"5,25"_s << 5.25 << qint64(5);
        QTest::newRow("decimal point") << u"12.5"_s << 12.5 << qint64(13);
        QTest::newRow("negative, comma") << u"-7,75"_s << -7.75 << qint64(-8);
        QTest::newRow("tenth, comma") << u"0,1"_s << 0.1 << qint64(0);
        QTest::newRow("long fraction") << u"1234567,125"_s << 1234567.125 << qint64(1234567);
        QTest::newRow("plain integer") << u"7"_s << 7.0 << qint64(7);
        QTest::newRow("two commas") << u"1,2,3"_s << 0.0 << qint64(0);
        QTest::newRow("comma and point") << u"1,2.3"_s << 0.0 << qint64(0);
        QTest::newRow("exponent after a comma") << u"1,5e3"_s << 1500.0 << qint64(1500);
        QTest::newRow("blank around") << u" 2,5 "_s << 2.5 << qint64(3);
        QTest::newRow("group blank") << u"1 234,5"_s << 0.0 << qint64(0);
        QTest::newRow("comma without digits after") << u"4,"_s << 4.0 << qint64(4);
        QTest::newRow("letters") << u"n/a"_s << 0.0 << qint64(0);
    }
    void numberTextsReadAlikeOnBothPaths() {
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(qint64, integer);
        // The text in the id cell (an integer column) and in the price cell.
        const QStringList row{text, u"x"_s, text, u"0"_s, u"v"_s, u"45000"_s};
        SearchResult kept(6);
        for (const QString &cell : row) {
            const QByteArray bytes = cell.toUtf8();
            kept.appendText(bytes.constData(), bytes.size());
        }
        DataGrid fromList, fromRows;
        declare(fromList);
        declare(fromRows);
        QCOMPARE(loadGridRows(fromList, writeCommaList({writeCommaList(row)}), itemMap()), 1);
        QCOMPARE(loadGridRowsPrepared(fromRows, std::move(kept), itemMap()), 1);
        for (const DataGrid *grid : {&fromList, &fromRows}) {
            const GridData &d = grid->data();
            QCOMPARE(d.number(0, Price), number);
            QCOMPARE(d.integer(0, Id), integer);
            QVERIFY(!d.isNull(0, Price));
        }
    }

    void rowsNoLongerCurrentLeaveTheGrid() {
        DataGrid grid;
        declare(grid);
        loadGridRows(grid, smallResult({u"a"_s, u"b"_s}), itemMap());
        QCOMPARE(loadGridRowsPrepared(grid, workerRows(3000), itemMap(), [] { return false; }), -1);
        QCOMPARE(grid.recordCount(), 2);
        QCOMPARE(grid.data().text(1, Descr), u"b"_s);
    }

    // A result that was given up leaves null records, as the plain loader does.
    void aCancelledPreparationLeavesNullRecords() {
        DataGrid grid;
        declare(grid);
        std::atomic<bool> cancelled{true};
        const GridData data =
            prepareGridRows(grid.columns().types(), largeResult(40), itemMap(), &cancelled);
        QCOMPARE(data.recordCount(), 40);
        QCOMPARE(data.columnCount(), int(Count));
        QVERIFY(data.isNull(0, Id));
        QVERIFY(data.isNull(39, Descr));
    }

    void adoptingRefusesDataOfOtherColumns_data() {
        QTest::addColumn<QList<int>>("types");
        QTest::newRow("one column fewer") << QList<int>{0, 2, 4};
        QTest::newRow("a type changed") << QList<int>{0, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 5};
    }
    void adoptingRefusesDataOfOtherColumns() {
        QFETCH(QList<int>, types);
        DataGrid grid;
        declare(grid);
        loadGridRows(grid, smallResult({u"a"_s, u"b"_s}), itemMap());
        std::vector<GridValueType> other;
        for (int t : types)
            other.push_back(GridValueType(t));
        GridData data;
        data.setColumnTypes(other);
        data.setRecordCount(5);
        QVERIFY(!grid.adoptData(std::move(data)));
        QCOMPARE(grid.recordCount(), 2);
        QCOMPARE(grid.data().text(1, Descr), u"b"_s);
    }

    // Data made elsewhere by the same steps reaches the same revision count; the grid must not
    // take the sort texts of the data it replaced for its own.
    void adoptedDataIsSortedByItsOwnTexts() {
        DataGrid grid;
        declare(grid);
        grid.column(Descr).sortIndex = 0;
        grid.column(Descr).sortOrder = GridSortOrder::Ascending;
        grid.applyColumns();
        const auto make = [&grid](const QStringList &descrs) {
            return prepareGridRows(grid.columns().types(), smallResult(descrs), itemMap());
        };
        QVERIFY(grid.adoptData(make({u"в"_s, u"а"_s, u"б"_s})));
        QCOMPARE(shownIds(grid), QList<int>({2, 3, 1}));
        QCOMPARE(grid.filterTexts(Descr), QStringList({u"а"_s, u"б"_s, u"в"_s}));
        QVERIFY(grid.adoptData(make({u"я"_s, u"ю"_s, u"э"_s})));
        QCOMPARE(shownIds(grid), QList<int>({3, 2, 1}));
        QCOMPARE(grid.filterTexts(Descr), QStringList({u"э"_s, u"ю"_s, u"я"_s}));
    }

    // A load that stops being current, before it starts or while it waits, changes nothing.
    void aLoadNoLongerCurrentLeavesTheGrid_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("currentFor"); // how many times stillCurrent says yes
        QTest::newRow("small, before it starts") << 3 << 0;
        QTest::newRow("large, before it starts") << 5000 << 0;
        QTest::newRow("large, while it waits") << 5000 << 1;
    }
    void aLoadNoLongerCurrentLeavesTheGrid() {
        QFETCH(int, rows);
        QFETCH(int, currentFor);
        DataGrid grid;
        declare(grid);
        loadGridRows(grid, smallResult({u"a"_s, u"b"_s}), itemMap());
        const QString result = largeResult(rows);
        QCOMPARE(result.size() >= kPreparedTextSize, rows > 3);
        int asked = 0;
        const int loaded =
            loadGridRowsPrepared(grid, result, itemMap(), [&] { return ++asked <= currentFor; });
        QCOMPARE(loaded, -1);
        QVERIFY(asked > currentFor);
        QCOMPARE(grid.recordCount(), 2);
        QCOMPARE(grid.data().text(0, Descr), u"a"_s);
        QCOMPARE(grid.gridModel()->rowCount(), 2);
        QVERIFY(!grid.isBusy());
    }

    // A load started while an earlier one waits replaces it, whichever ends first.
    void theLastLoadWins() {
        DataGrid grid;
        declare(grid);
        QSignalSpy busy(&grid, &DataGrid::busyChanged);
        int inner = 0;
        bool busyInside = false;
        QTimer::singleShot(0, &grid, [&] {
            busyInside = grid.isBusy();
            inner = loadGridRowsPrepared(grid, largeResult(4000), itemMap());
        });
        const int outer = loadGridRowsPrepared(grid, largeResult(6000), itemMap());
        QVERIFY(busyInside);
        QCOMPARE(inner, 4000);
        QCOMPARE(outer, -1);
        QCOMPARE(grid.recordCount(), 4000);
        QCOMPARE(grid.gridModel()->rowCount(), 4000);
        QVERIFY(!grid.isBusy());
        QCOMPARE(busy.size(), 2);
        QCOMPARE(busy[0][0].toBool(), true);
        QCOMPARE(busy[1][0].toBool(), false);
    }
};

QTEST_MAIN(GridPreparedLoadTest)
#include "grid_prepared_load_test.moc"
