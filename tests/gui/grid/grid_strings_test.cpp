// Stored grid layouts and grid data strings: what is written for visible and hidden columns,
// how entries of other grids and unknown columns are left alone, and which cell texts survive
// a save and a load.

#include "grid/grid_data_string.h"
#include "grid/grid_layout.h"
#include "text/comma_list.h"
#include "text/date_value.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Fields not passed in keep the defaults of GridColumn, and the tests lean on them: the GI:-1,
// SI:-1 and SO:0 expected for col_Supplier come from a column whose grouping and sorting nobody
// set.
GridColumn makeColumn(const QString &name, GridValueType type, bool visible = true,
                      bool resizable = true, bool customizable = true) {
    GridColumn column;
    column.name = name;
    column.type = type;
    column.visible = visible;
    column.resizable = resizable;
    column.customizable = customizable;
    return column;
}

// Id (hidden, not customizable), Supplier, Descr, Price, Msk (fixed width), Orprice (hidden).
GridColumns sampleColumns() {
    // Tests address these columns by the index given here, 0 for col_Id up to 5 for col_Orprice. A
    // column put in between would shift the numbers used below, so extra ones are added after the
    // sixth, as the data string test does with its date and flag columns.
    GridColumns columns;
    columns.add(makeColumn(u"col_Id"_s, GridValueType::Integer, false, true, false));
    GridColumn supplier = makeColumn(u"col_Supplier"_s, GridValueType::String);
    supplier.width = 115;
    columns.add(supplier);
    GridColumn descr = makeColumn(u"col_Descr"_s, GridValueType::String);
    descr.width = 300;
    columns.add(descr);
    GridColumn price = makeColumn(u"col_Uniprice"_s, GridValueType::Float);
    price.width = 76;
    // The single sorted column of the sample. It gives later tests something to lose or keep: it
    // is saved as SI:0,SO:2, must be cleared when another column takes the sort, and must survive
    // an entry that hides the column.
    price.sortIndex = 0;
    price.sortOrder = GridSortOrder::Descending;
    columns.add(price);
    GridColumn msk = makeColumn(u"col_Msk"_s, GridValueType::Word, true, false);
    msk.width = 22;
    columns.add(msk);
    GridColumn orprice = makeColumn(u"col_Orprice"_s, GridValueType::Float, false);
    orprice.width = 62;
    columns.add(orprice);
    return columns;
}

// Reads the names through order(), so the list shows the sequence on screen. columns[c] is
// addressed by the index from adding, which moveColumn leaves as it was; comparing two such lists
// therefore compares positions.
QStringList names(const GridColumns &columns) {
    QStringList result;
    for (int c : columns.order())
        result << columns[c].name;
    return result;
}

} // namespace

// Most tests start from sampleColumns(), run one save or load and compare the text or the columns.
// Column indexes stay fixed throughout while positions may move, so an index such as columns[3]
// means col_Uniprice even after it was moved.
class GridStringsTest : public QObject {
    Q_OBJECT
private slots:
    void layoutEntriesOfVisibleAndHiddenColumns() {
        // col_Id is hidden and not customizable and gets no entry at all, yet it still holds
        // position 0, so the first written position is I:1. col_Msk has a width of 22 but no W,
        // because it may not be resized. The hidden col_Orprice writes neither position nor
        // sorting, just V:0 and its width.
        const QString expected = u"N:col_Supplier,GI:-1,I:1,SI:-1,SO:0,V:-1,W:115,"
                                 "N:col_Descr,GI:-1,I:2,SI:-1,SO:0,V:-1,W:300,"
                                 "N:col_Uniprice,GI:-1,I:3,SI:0,SO:2,V:-1,W:76,"
                                 "N:col_Msk,GI:-1,I:4,SI:-1,SO:0,V:-1,"
                                 "N:col_Orprice,V:0,W:62"_s;
        QCOMPARE(saveGridLayout(sampleColumns()), expected);
    }

    void layoutEntriesCarryThePrefix() {
        QStringList entries{u"TW:233"_s};
        GridColumns columns = sampleColumns();
        // Combines hidden with not resizable: V:0 and W:62 of the layout above shrink to V:0.
        columns[5].resizable = false;
        saveLayoutEntries(entries, u"G2"_s, columns);
        // Saving appends to the list it is given, so an entry that was there before stays in front
        // and carries no prefix.
        QCOMPARE(entries.first(), u"TW:233"_s);
        QCOMPARE(entries.at(1), u"G2N:col_Supplier"_s);
        // A hidden column that may not be resized writes its name and visibility only.
        QCOMPARE(entries.mid(entries.size() - 2), (QStringList{u"G2N:col_Orprice"_s, u"G2V:0"_s}));
    }

    void loadRestoresOrderVisibilityWidthAndSorting() {
        GridColumns saved = sampleColumns();
        // Positions become col_Id, col_Uniprice, col_Supplier, col_Descr, col_Msk, col_Orprice.
        // The indexes used in the next lines are unaffected: saved[1] is still the supplier and
        // saved[2] the description.
        saved.moveColumn(3, 1); // price before supplier
        saved[2].visible = false;
        saved[5].visible = true;
        saved[1].width = 140;
        saved.setSort(1, GridSortOrder::Ascending);
        saved[4].groupIndex = 0;
        const QString text = saveGridLayout(saved);

        // Loading starts from a fresh sample that differs from the saved columns in order,
        // visibility, width, sorting and grouping, so a value the load failed to apply would show
        // up as the sample's own value.
        GridColumns loaded = sampleColumns();
        loadGridLayout(loaded, text);
        QCOMPARE(names(loaded), names(saved));
        for (int c = 0; c < loaded.count(); ++c) {
            QCOMPARE(loaded[c].visible, saved[c].visible);
            QCOMPARE(loaded[c].width, saved[c].width);
            QCOMPARE(loaded[c].groupIndex, saved[c].groupIndex);
        }
        QCOMPARE(loaded[1].sortOrder, GridSortOrder::Ascending);
        QCOMPARE(loaded[1].sortIndex, 0);
        // Sorting by supplier alone took the sort off the price column.
        QCOMPARE(loaded[3].sortIndex, -1);
        QCOMPARE(loaded[3].sortOrder, GridSortOrder::None);
    }

    void hiddenEntryLeavesPositionAndSortingAlone() {
        GridColumns columns = sampleColumns();
        // The entry has no I, SI or SO, just as a hidden column is saved. Missing parts must not
        // be taken as 0: position 3 and the descending sort stay, while visibility and width
        // change.
        loadGridLayout(columns, u"N:col_Uniprice,V:0,W:90"_s);
        QCOMPARE(columns[3].visible, false);
        QCOMPARE(columns[3].width, 90);
        QCOMPARE(columns.position(3), 3);
        QCOMPARE(columns[3].sortIndex, 0);
        QCOMPARE(columns[3].sortOrder, GridSortOrder::Descending);
    }

    void unknownNamesAndForeignEntries_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("descrWidth");
        QTest::addColumn<bool>("descrVisible");

        // The entry N:col_Gone is consumed, but the W:10 and V:0 after it stay in the list. The
        // unknown name also ends the run of col_Descr, which therefore keeps width 200 and stays
        // visible instead of taking 10 and hidden.
        QTest::newRow("unknown name takes no entries from the column before it")
            << QString()
            << QStringList{u"N:col_Descr"_s, u"W:200"_s, u"N:col_Gone"_s, u"W:10"_s, u"V:0"_s}
            << QStringList{u"W:10"_s, u"V:0"_s} << 200 << true;
        // Entries of one grid need not be adjacent. G1W:250 still reaches col_Descr although two
        // G2 entries stand between it and G1N, and what is left keeps its relative order.
        QTest::newRow("window entries and other prefixes stay in order")
            << u"G1"_s
            << QStringList{u"TW:233"_s,  u"G1N:col_Descr"_s, u"G2N:col_Descr"_s, u"G2W:11"_s,
                           u"G1W:250"_s, u"TE:0"_s,          u"G1V:0"_s,         u"G2V:0"_s}
            << QStringList{u"TW:233"_s, u"G2N:col_Descr"_s, u"G2W:11"_s, u"TE:0"_s, u"G2V:0"_s}
            << 250 << false;
        // W:999 has no column to belong to yet, so it is left in the list and col_Descr keeps the
        // sample's width of 300.
        QTest::newRow("entries before any name stay")
            << QString() << QStringList{u"W:999"_s, u"N:col_Descr"_s, u"V:0"_s}
            << QStringList{u"W:999"_s} << 300 << false;
        // Both entries are consumed in spite of their values, which is why nothing is left over.
        // The width really becomes 0 instead of staying at 300.
        QTest::newRow("unreadable numbers are 0, unreadable V is visible")
            << QString() << QStringList{u"N:col_Descr"_s, u"W:wide"_s, u"V:yes"_s} << QStringList{}
            << 0 << true;
        // The stray entry does not end the run of the current name: W:120 after it is still
        // applied to col_Descr.
        QTest::newRow("an entry without a colon is kept")
            << QString() << QStringList{u"N:col_Descr"_s, u"junk"_s, u"W:120"_s}
            << QStringList{u"junk"_s} << 120 << true;
    }
    void unknownNamesAndForeignEntries() {
        QFETCH(QString, prefix);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, left);
        QFETCH(int, descrWidth);
        QFETCH(bool, descrVisible);
        GridColumns columns = sampleColumns();
        const QStringList before = names(columns);
        // The list is changed in place: entries that were used are taken out, and the remainder is
        // what the next lines compare.
        loadLayoutEntries(entries, prefix, columns);
        QCOMPARE(entries, left);
        QCOMPARE(columns[2].width, descrWidth);
        QCOMPARE(columns[2].visible, descrVisible);
        QCOMPARE(names(columns), before);
        QCOMPARE(columns[1].width, 115);
    }

    void positionMovesAndShiftsTheOthers() {
        GridColumns columns = sampleColumns();
        // The moves are applied one after another. I:1 gives Id, Msk, Supplier, Descr, Uniprice,
        // Orprice; I:5 then sends Supplier to the end; the negative -3 is taken as position 0,
        // which puts Descr in front of Id.
        loadGridLayout(columns, u"N:col_Msk,I:1,N:col_Supplier,I:5,N:col_Descr,I:-3"_s);
        QCOMPARE(names(columns),
                 (QStringList{u"col_Descr"_s, u"col_Id"_s, u"col_Msk"_s, u"col_Uniprice"_s,
                              u"col_Orprice"_s, u"col_Supplier"_s}));
    }

    void dataStringRoundTrip_data() {
        // These texts hold the characters that matter to a comma list: the comma itself, the
        // quote, spaces at the ends and control characters. Each travels through two nested lists,
        // the record's and the outer one.
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << u"Kingston 8GB"_s;
        QTest::newRow("commas") << u"DDR4, 8GB, 3200"_s;
        QTest::newRow("quotes") << u"\"Монитор\" 24\" IPS"_s;
        QTest::newRow("leading and trailing spaces") << u"  two  spaces  "_s;
        QTest::newRow("tab and line break") << u"a\tb\r\nc"_s;
        QTest::newRow("empty") << QString();
    }
    void dataStringRoundTrip() {
        QFETCH(QString, text);
        GridColumns columns = sampleColumns();
        columns.add(makeColumn(u"col_Date"_s, GridValueType::DateTime));
        columns.add(makeColumn(u"col_Flag"_s, GridValueType::Boolean));
        // With col_Descr in front, the order in the text differs from the column indexes. Mixing
        // up the two on either side would put cells into the wrong columns.
        columns.moveColumn(2, 0); // cells follow the position order
        GridData data;
        data.setColumnTypes(columns.types());
        data.setRecordCount(2);
        const double moment = toDateValue(QDate(2024, 3, 9), QTime(14, 25, 30));
        for (int r = 0; r < 2; ++r) {
            // Cells are set by column index, not by position, so these numbers match the order of
            // adding and ignore the move above.
            data.setInteger(r, 0, 1000 + r);
            data.setText(r, 1, u"Supplier, Ltd"_s);
            data.setText(r, 2, text);
            data.setNumber(r, 3, 1234.56 + r);
            data.setInteger(r, 4, 3);
            data.setNumber(r, 5, 0.1);
            data.setNumber(r, 6, moment);
            // False in the first record and true in the second, so both values are carried through
            // the text.
            data.setBoolean(r, 7, r == 1);
        }
        const QString saved = saveGridData(columns, data);
        const QStringList items = parseCommaList(saved);
        // Item 0 is the count and item 1 a comma list of type names inside the outer list, which
        // is why it is parsed a second time. Types follow the positions, String of col_Descr
        // first, and hidden columns are included.
        QCOMPARE(items.at(0), u"RECCOUNT:2"_s);
        QCOMPARE(parseCommaList(items.at(1)),
                 (QStringList{u"String"_s, u"Integer"_s, u"String"_s, u"Float"_s, u"Word"_s,
                              u"Float"_s, u"DateTime"_s, u"Boolean"_s}));

        GridData loaded;
        loaded.setColumnTypes(columns.types());
        loaded.setRecordCount(5); // emptied by the load
        loadGridData(columns, loaded, saved);
        QCOMPARE(loaded.recordCount(), 2);
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(loaded.integer(r, 0), 1000 + r);
            QCOMPARE(loaded.text(r, 1), u"Supplier, Ltd"_s);
            QCOMPARE(loaded.text(r, 2), text);
            // QCOMPARE compares doubles approximately, so a tiny rounding difference from the trip
            // through text does not fail here.
            QCOMPARE(loaded.number(r, 3), 1234.56 + r);
            QCOMPARE(loaded.integer(r, 4), 3);
            QCOMPARE(loaded.number(r, 5), 0.1);
            QCOMPARE(dateTimeOfValue(loaded.number(r, 6)),
                     QDateTime(QDate(2024, 3, 9), QTime(14, 25, 30)));
            QCOMPARE(loaded.boolean(r, 7), r == 1);
        }
    }

    void numbersUseTheRegionalSeparator() {
        // Under this locale the decimal separator is a comma, the very character that separates
        // list items, so the number 12345,5 has to be quoted to stay one cell.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        GridColumns columns;
        columns.add(makeColumn(u"col_Price"_s, GridValueType::Float));
        GridData data;
        data.setColumnTypes(columns.types());
        data.setRecordCount(1);
        data.setNumber(0, 0, 12345.5);
        const QString saved = saveGridData(columns, data);
        // Put back before the comparison, because a failing QCOMPARE leaves the function at once
        // and would otherwise leave the Russian locale set for the tests after this one.
        QLocale::setDefault(QLocale::c());
        // The record's own comma list quotes the cell, and the outer list quotes that again.
        QCOMPARE(saved, u"RECCOUNT:1,Float,\"\"\"12345,5\"\"\""_s);

        // The text is read under the same locale it was written with, since 12345,5 is a number
        // only where the comma is the decimal separator.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        GridData loaded;
        loaded.setColumnTypes(columns.types());
        loadGridData(columns, loaded, saved);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(loaded.number(0, 0), 12345.5);
    }

    void loadEdgeCases_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("records");
        // The data rows wrap their numbers in qint64(...) because Qt Test insists that each value
        // has exactly the type of its column; a plain 0 would be an int.
        QTest::addColumn<qint64>("firstId");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<double>("firstPrice");

        QTest::newRow("record count 0 empties the grid")
            << u"RECCOUNT:0,\"Integer,String,Float\""_s << 0 << qint64(0) << QString() << 0.0;
        QTest::newRow("empty text") << QString() << 0 << qint64(0) << QString() << 0.0;
        QTest::newRow("unreadable count") << u"RECCOUNT:x,\"Integer,String,Float\",\"1,a,2\""_s << 0
                                          << qint64(0) << QString() << 0.0;
        QTest::newRow("items beyond the count are ignored")
            << u"RECCOUNT:1,\"Integer,String,Float\",\"1,a,2\",\"2,b,3\""_s << 1 << qint64(1)
            << u"a"_s << 2.0;
        QTest::newRow("unreadable numbers give 0")
            << u"RECCOUNT:1,\"Integer,String,Float\",\"x,a,y\""_s << 1 << qint64(0) << u"a"_s
            << 0.0;
        // The record is the single item 7, unquoted because it holds no comma. It fills the first
        // cell; the name and price have nothing to read and come back empty and 0.
        QTest::newRow("short record leaves empty cells")
            << u"RECCOUNT:1,\"Integer,String,Float\",7"_s << 1 << qint64(7) << QString() << 0.0;
        // The type name in the text disagrees with the column, which is a String. The cell 12
        // still comes back as the text 12, and the price after it is unaffected.
        QTest::newRow("unknown type name is read as integer")
            << u"RECCOUNT:1,\"Integer,Currency,Float\",\"5,12,1.5\""_s << 1 << qint64(5) << u"12"_s
            << 1.5;
    }
    void loadEdgeCases() {
        QFETCH(QString, text);
        QFETCH(int, records);
        QFETCH(qint64, firstId);
        QFETCH(QString, firstName);
        QFETCH(double, firstPrice);
        GridColumns columns;
        columns.add(makeColumn(u"col_Id"_s, GridValueType::Integer));
        columns.add(makeColumn(u"col_Name"_s, GridValueType::String));
        columns.add(makeColumn(u"col_Price"_s, GridValueType::Float));
        GridData data;
        data.setColumnTypes(columns.types());
        // Three old records and the value 99 are there to be replaced. Rows expecting 0 records
        // show that even empty text clears them, and the row with an unreadable id shows 0 instead
        // of a surviving 99.
        data.setRecordCount(3);
        data.setInteger(0, 0, 99);
        loadGridData(columns, data, text);
        QCOMPARE(data.recordCount(), records);
        // With no records there is no cell 0 to read, so the expected values of those data rows
        // are just fillers.
        if (records > 0) {
            QCOMPARE(data.integer(0, 0), firstId);
            QCOMPARE(data.text(0, 1), firstName);
            QCOMPARE(data.number(0, 2), firstPrice);
        }
    }

    void unknownTypeIsReportedOncePerRecord() {
        GridColumns columns;
        columns.add(makeColumn(u"col_Id"_s, GridValueType::Integer));
        GridColumn odd = makeColumn(u"col_Money"_s, GridValueType::Other);
        // This name serves twice: it appears in the message and is written to the type list in
        // place of a built-in type name.
        odd.otherTypeName = u"Currency"_s;
        columns.add(odd);
        GridData data;
        data.setColumnTypes(columns.types());
        data.setRecordCount(3);
        QStringList messages;
        const QString saved = saveGridData(columns, data, [&](const QString &m) { messages << m; });
        // Three records with one such column give three messages; writing the type list adds none
        // of its own.
        QCOMPARE(messages, QStringList(3, u"Неизвестный тип Currency"_s));
        QCOMPARE(parseCommaList(parseCommaList(saved).at(1)),
                 (QStringList{u"Integer"_s, u"Currency"_s}));
    }
};

// Creates a QCoreApplication, which is enough here because the tests handle strings and data and
// never open a window.
QTEST_GUILESS_MAIN(GridStringsTest)
#include "grid_strings_test.moc"
