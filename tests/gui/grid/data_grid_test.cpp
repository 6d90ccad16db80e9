// The data grid as a widget: its model under QAbstractItemModelTester, sorting by header
// clicks, the filter drop-down, master-detail rows toggled with space, copy to the clipboard,
// the find command and its message, column moves and layouts, text mode and growing rows.

#include "grid/data_grid.h"
#include "grid/filter_popup.h"
#include "grid/grid_column_kinds.h"
#include "grid/grid_header.h"
#include "grid/grid_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Logical column numbers, equal to the order of the addColumn calls in declareColumns. They index
// both grid.column() and grid.data(), and they stay the same when the user drags columns about, so
// a column added in the middle has to be added in both places.
enum Col { Id, Name, Price, Msk, Vendor };

// One record of the master grid. The stock field holds a code that the stock column turns into a
// glyph or a text, not a quantity to be printed.
struct Item {
    int id;
    QString name;
    double price;
    int stock;
    QString vendor;
};

// Records 0 and 3 share the price 20.5 and the vendor "Logi" on purpose: the tests of stable
// sorting, second sort keys, filters and wrap-round searches need such a pair. The stock codes 2,
// 3, 0 and 4 are all different. Many expected values below are worked out from this table, so a
// changed row changes them too.
const std::vector<Item> Items = {
    {10, u"Mouse optical"_s, 20.5, 2, u"Logi"_s},
    {11, u"Cable USB"_s, 3.25, 3, u"Noname"_s},
    {12, u"Monitor 24"_s, 150, 0, u"Dell"_s},
    {13, u"Keyboard"_s, 20.5, 4, u"Logi"_s},
};

// Must run before records are filled in, as the data is written by column number. The settings go
// into the column descriptions first and applyColumns comes last to bring them to the view. The id
// column is hidden but still holds data, which lets ids() tell the records apart.
void declareColumns(DataGrid &grid) {
    grid.addColumn(u"lev1_Id"_s, u"#"_s, GridValueType::Integer);
    grid.addColumn(u"lev1_Descr"_s, u"Наименование"_s, GridValueType::String);
    makeUnipriceColumn(
        grid.column(grid.addColumn(u"lev1_Uniprice"_s, u"Цена"_s, GridValueType::Float)));
    makeStockColumn(grid.column(grid.addColumn(u"lev1_Msk"_s, u"Москва"_s, GridValueType::Word)));
    grid.addColumn(u"lev1_Vendor"_s, u"Производитель"_s, GridValueType::String);
    grid.column(Id).visible = false;
    grid.column(Name).width = 200;
    grid.applyColumns();
}

// Replaces all records with those of Items. resetRecords comes first because the cells written
// after it need their records to exist, and the pair beginUpdate and endUpdate encloses the whole
// change. Calling it on a filled grid acts as a reload, which the edit test makes use of.
void fill(DataGrid &grid) {
    grid.beginUpdate();
    grid.resetRecords(int(Items.size()));
    for (size_t r = 0; r < Items.size(); ++r) {
        GridData &d = grid.data();
        d.setInteger(int(r), Id, Items[r].id);
        d.setText(int(r), Name, Items[r].name);
        d.setNumber(int(r), Price, Items[r].price);
        d.setInteger(int(r), Msk, Items[r].stock);
        d.setText(int(r), Vendor, Items[r].vendor);
    }
    grid.endUpdate();
}

// Offers under each item: the item's id times 10 plus 0 and 1, named after the item.
void declareDetail(DataGrid &grid) {
    // Columns declared on the detail level serve the views of all records: the handler below is
    // given a view that already has them and adds records alone.
    DataGrid *level = grid.detailLevel();
    level->addColumn(u"lev2_Id"_s, u"ID"_s, GridValueType::Integer);
    level->addColumn(u"lev2_Supplier"_s, u"Поставщик"_s, GridValueType::String);
    QObject::connect(&grid, &DataGrid::detailExpanding, &grid,
                     [&grid](int record, DataGrid *detail) {
                         // The signal comes again when a record is expanded anew, and the view
                         // still holds its offers then. Returning here keeps them instead of
                         // filling the view a second time.
                         if (detail->recordCount() > 0)
                             return;
                         // The id is read from the record, not from its row, so the offers belong
                         // to the right item whatever the sorting. Record 1 has id 11 and gets the
                         // offers 110 and 111.
                         const int id = int(grid.data().integer(record, Id));
                         detail->beginUpdate();
                         detail->resetRecords(2);
                         for (int r = 0; r < 2; ++r) {
                             detail->data().setInteger(r, 0, id * 10 + r);
                             detail->data().setText(r, 1, u"Supplier %1"_s.arg(r));
                         }
                         detail->endUpdate();
                     });
}

// The master grid with its detail level declared and the records filled in.
void fillWithDetail(DataGrid &grid) {
    // The handler is connected before any record exists, so no expansion can come before it.
    declareColumns(grid);
    declareDetail(grid);
    fill(grid);
}

// A point for clicks on a section, in the coordinates of the header's viewport, which is therefore
// the widget to click. Four pixels from the left edge keeps it away from the filter button at the
// right end, where a click would open the list instead of sorting.
QPoint sectionPoint(DataGrid &grid, int logical) {
    QHeaderView *header = grid.horizontalHeader();
    return QPoint(header->sectionViewportPosition(logical) + 4, header->height() / 2);
}

// The ids of the records in the order shown, after sorting and filtering. With Items the id is the
// record number plus 10, so {11, 10, 13, 12} means the records 1, 0, 3, 2.
std::vector<int> ids(DataGrid &grid) {
    std::vector<int> result;
    for (int record : grid.shownRecords())
        result.push_back(int(grid.data().integer(record, Id)));
    return result;
}

} // namespace

// Qt Test runs the private slots one by one, with initTestCase once before them and a slot ending
// in _data supplying the rows of the test it is named after. Every test builds its own grid, so
// they share no grid state; the default locale and the clipboard are common to the process.
class DataGridTest : public QObject {
    Q_OBJECT
private slots:
    // Expected texts such as "20.50" and "1,000.00" have the separators of this locale. Without a
    // fixed default they would depend on the settings of the machine running the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // An edit reaches the window once its editor has closed, for the record edited; if the
    // records are replaced before then (a reload), the edit goes to none of the new ones.
    void anEditIsDeliveredForItsRecordOrNotAtAll() {
        DataGrid grid;
        fillWithDetail(grid);
        // Whether a cell can be edited is asked cell by cell through this function; the model
        // reports the answer as Qt::ItemIsEditable, checked below before anything is written.
        grid.column(Name).editable = [](const GridCell &) { return true; };
        QSignalSpy edited(&grid, &DataGrid::cellEdited);
        // Writes through the model as an editor would. The row is looked up from the record, since
        // the two differ as soon as the grid is sorted or a detail row is open. A failed QVERIFY
        // leaves just this lambda, not the test.
        const auto edit = [&grid](int record, const QString &text) {
            const QModelIndex index =
                grid.model()->index(grid.gridModel()->rowOfRecord(record), Name);
            QVERIFY(index.flags() & Qt::ItemIsEditable);
            QVERIFY(grid.model()->setData(index, text));
        };
        edit(1, u"new text"_s);
        // setData has returned but nothing has been signalled yet: delivery waits for the event
        // loop, which processEvents runs next. The signal then carries the record, the column and
        // the new text.
        QCOMPARE(edited.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.at(0).at(0).toInt(), 1);
        QCOMPARE(edited.at(0).at(1).toInt(), int(Name));
        QCOMPARE(edited.at(0).at(2).toString(), u"new text"_s);

        edit(2, u"late"_s);
        // This has to stand between setData and processEvents, while the edit is still pending.
        // The count stays at 1 because the records the edit was meant for are gone, even though
        // the new ones have the same numbers.
        fill(grid); // the records are read again before the edit is delivered
        QCoreApplication::processEvents();
        QCOMPARE(edited.count(), 1);
    }

    void modelPassesTheTester() {
        DataGrid grid;
        // Attached while the model is still empty, so that the tester sees the filling and every
        // later insertion, removal and reordering, and reports any signal that does not fit the
        // rows.
        QAbstractItemModelTester tester(grid.gridModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillWithDetail(grid);
        grid.setExpanded(1, true);
        grid.column(Price).sortIndex = 0;
        grid.column(Price).sortOrder = GridSortOrder::Descending;
        grid.applyColumns();
        grid.setColumnFilter(Vendor, u"Logi"_s);
        grid.clearColumnFilter(Vendor);
        grid.setTextMode(true);
        grid.setExpanded(1, false);
        // A round trip through the saved text replaces all records at once. By now the filter is
        // cleared and the detail row closed again, so the row count must be exactly the number of
        // items.
        grid.loadData(grid.saveData());
        QCOMPARE(grid.gridModel()->rowCount(), int(Items.size()));
        QAbstractItemModelTester detailTester(
            grid.detailLevel()->gridModel(),
            QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setExpanded(0, true);
        // The detail level and the view made for a record are grids with models of their own, so
        // each gets a tester. The view exists once its record is expanded, which is why
        // setExpanded comes first.
        QAbstractItemModelTester viewTester(grid.detailView(0)->gridModel(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(grid.detailView(0)->recordCount(), 2);
    }

    void sortByHeaderClick() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        grid.resize(700, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Mouse events for a header go to its viewport, not to the header itself, and sectionPoint
        // gives its coordinates for that widget.
        QWidget *header = grid.horizontalHeader()->viewport();
        QCOMPARE(ids(grid), (std::vector<int>{10, 11, 12, 13}));

        QTest::mouseClick(header, Qt::LeftButton, {}, sectionPoint(grid, Price));
        QCOMPARE(grid.column(Price).sortOrder, GridSortOrder::Ascending);
        QCOMPARE(ids(grid), (std::vector<int>{11, 10, 13, 12})); // equal prices keep data order

        QTest::mouseClick(header, Qt::LeftButton, {}, sectionPoint(grid, Price));
        QCOMPARE(grid.column(Price).sortOrder, GridSortOrder::Descending);
        // Descending order is not the ascending one read backwards: the records 10 and 13, equal
        // at 20.5, still come in data order. Reversing a sorted list would give 12, 13, 10, 11.
        QCOMPARE(ids(grid), (std::vector<int>{12, 10, 13, 11}));

        // Shift adds a second key: equal prices by name.
        QTest::mouseClick(header, Qt::LeftButton, Qt::ShiftModifier, sectionPoint(grid, Name));
        // Sort indexes count from 0, so 1 makes the name the second key after the price. It
        // decides just between equal prices: "Keyboard" (13) now comes before "Mouse optical"
        // (10), while 12 and 11 stay at the ends.
        QCOMPARE(grid.column(Name).sortIndex, 1);
        QCOMPARE(ids(grid), (std::vector<int>{12, 13, 10, 11}));

        // A plain click makes one column the only key (turning name to descending); Ctrl takes
        // a column's sort away.
        QTest::mouseClick(header, Qt::LeftButton, {}, sectionPoint(grid, Name));
        // An index of -1 means the column takes no part in sorting. The name was ascending as
        // second key, so the plain click turns it round while dropping the price: Mouse, Monitor,
        // Keyboard, Cable.
        QCOMPARE(grid.column(Price).sortIndex, -1);
        QCOMPARE(grid.column(Name).sortOrder, GridSortOrder::Descending);
        QCOMPARE(ids(grid), (std::vector<int>{10, 12, 13, 11}));
        QTest::mouseClick(header, Qt::LeftButton, Qt::ControlModifier, sectionPoint(grid, Name));
        QCOMPARE(grid.column(Name).sortOrder, GridSortOrder::None);
        // With no sort key left the grid goes back to the order of the data.
        QCOMPARE(ids(grid), (std::vector<int>{10, 11, 12, 13}));
    }

    void sortingKeepsFocusAndSelection() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        // The selection is made first and the focus set with false after it, which leaves the
        // selection as it is. With the order of the two turned round, the test would not show
        // that.
        grid.selectRecords({1, 2});
        grid.setFocusedRecord(2, false);
        // setSort notes the key and refresh puts the rows in the new order.
        grid.columns().setSort(Price, GridSortOrder::Descending);
        grid.refresh();
        QCOMPARE(grid.focusedRecord(), 2);
        // Focus and selection are tied to records, not to rows. The selected records are listed in
        // shown order: record 2 costs 150 and comes before record 1 at 3.25, so {1, 2} comes back
        // as {2, 1}.
        QCOMPARE(grid.selectedRecords(), (std::vector<int>{2, 1}));
    }

    void filterDropDown() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        // Lists follow the column's own order: numbers and codes by value, texts by letters.
        QCOMPARE(grid.filterTexts(Msk), (QStringList{QString(), u"Склад"_s, u"Транзит"_s, u"-"_s}));
        // "20.50" is offered once though two records have it. Sorted as texts, "150.00" would come
        // first.
        QCOMPARE(grid.filterTexts(Price), (QStringList{u"3.25"_s, u"20.50"_s, u"150.00"_s}));
        QCOMPARE(grid.filterTexts(Vendor), (QStringList{u"Dell"_s, u"Logi"_s, u"Noname"_s}));

        grid.resize(700, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        auto *header = static_cast<GridHeader *>(grid.horizontalHeader());
        const QRect button = header->filterButtonRect(Vendor);
        QVERIFY(button.isValid());
        QVERIFY(header->filterButtonRect(Msk).isValid()); // the narrow city column has one too
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button.center());
        // The list is a popup window of its own, so it is found through the application. The cast
        // gives null if some other popup, or none, is open, and the check after it stops the test
        // before the pointer is used.
        auto *popup = qobject_cast<FilterPopup *>(QApplication::activePopupWidget());
        QVERIFY(popup);
        QStringList offered;
        for (int row = 0; row < popup->list()->model()->rowCount(); ++row)
            offered << popup->list()->model()->index(row, 0).data().toString();
        QCOMPARE(offered, (QStringList{u"(Все)"_s, u"Dell"_s, u"Logi"_s, u"Noname"_s}));
        QCOMPARE(popup->list()->currentIndex().row(), 0); // no filter yet: "(Все)"
        // The entry "(Все)" takes row 0, so a text stands one row lower than its place in
        // filterTexts: "Logi" is at 1 there and at 2 here.
        const QModelIndex logi = popup->list()->model()->index(2, 0);
        QTest::mouseClick(popup->list()->viewport(), Qt::LeftButton, {},
                          popup->list()->visualRect(logi).center());
        QCOMPARE(ids(grid), (std::vector<int>{10, 13}));
        // The click on the button did not sort.
        QCOMPARE(grid.column(Vendor).sortOrder, GridSortOrder::None);

        // Opened again, the list marks the filter set; "(Все)" takes it away.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button.center());
        // The popup is asked for afresh, as the earlier pointer belongs to a list that was closed
        // by the choice made in it.
        popup = qobject_cast<FilterPopup *>(QApplication::activePopupWidget());
        QVERIFY(popup);
        QCOMPARE(popup->list()->currentIndex().row(), 2);
        QTest::mouseClick(popup->list()->viewport(), Qt::LeftButton, {},
                          popup->list()->visualRect(popup->list()->model()->index(0, 0)).center());
        QCOMPARE(ids(grid).size(), Items.size());

        // From here the filters are set without the popup. The text is the one offered in the
        // list, where "-" stands for stock code 4, which record 3 alone has.
        grid.setColumnFilter(Msk, u"-"_s);
        QCOMPARE(ids(grid), (std::vector<int>{13}));
        grid.setColumnFilter(Vendor, u"Logi"_s);
        // Filters on several columns must all hold. Records 0 and 3 are from "Logi" but only
        // record 3 has "-", so one row is left.
        QCOMPARE(ids(grid), (std::vector<int>{13}));
        grid.setColumnFilter(Vendor, u"Dell"_s); // Dell has no "-" row
        QCOMPARE(ids(grid), std::vector<int>{});
        // A filter text that occurs nowhere hides all rows; it is not taken as having no filter.
        grid.setColumnFilter(Vendor, u"Acer"_s); // a text no record has
        QCOMPARE(ids(grid), std::vector<int>{});
        // Each column's filter is taken away by itself, and all rows return once both are gone.
        grid.clearColumnFilter(Vendor);
        grid.clearColumnFilter(Msk);
        QCOMPARE(ids(grid).size(), Items.size());
    }

    // A long list scrolls in a popup of bounded height; numbers in it go by value even where
    // their texts would sort otherwise.
    void longFilterListScrolls() {
        DataGrid grid;
        declareColumns(grid);
        grid.beginUpdate();
        grid.resetRecords(300);
        for (int r = 0; r < 300; ++r) {
            grid.data().setInteger(r, Id, r);
            grid.data().setText(r, Name, u"item %1"_s.arg(r));
            // The prices fall from 3000 at record 0 to 10 at record 299, all different. The data
            // thus starts in the opposite order to the expected list, which can come out right
            // only by sorting.
            grid.data().setNumber(r, Price, (300 - r) * 10.0);
            grid.data().setInteger(r, Msk, 2);
            grid.data().setText(r, Vendor, u"V"_s);
        }
        grid.endUpdate();
        const QStringList prices = grid.filterTexts(Price);
        QCOMPARE(prices.size(), 300);
        QCOMPARE(prices.mid(0, 3), (QStringList{u"10.00"_s, u"20.00"_s, u"30.00"_s}));
        // The place where texts and numbers disagree: entry 98 is 99 times 10, or 990, and
        // "1,000.00" follows it by value although as a text it would come before "990.00".
        QCOMPARE(prices.mid(98, 3), (QStringList{u"990.00"_s, u"1,000.00"_s, u"1,010.00"_s}));
        QCOMPARE(prices.constLast(), u"3,000.00"_s);

        grid.resize(700, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.showFilterMenu(Price, grid.mapToGlobal(QPoint(10, 10)));
        auto *popup = qobject_cast<FilterPopup *>(QApplication::activePopupWidget());
        QVERIFY(popup);
        // The 300 different prices and the entry "(Все)" above them.
        QCOMPARE(popup->list()->model()->rowCount(), 301);
        const int rowHeight =
            popup->list()->visualRect(popup->list()->model()->index(0, 0)).height();
        QVERIFY(rowHeight > 0);
        // The height is measured in rows rather than pixels, so the bounds hold with other fonts
        // and styles. Two rows beyond kVisibleRows leave room for what surrounds the list.
        QVERIFY2(popup->height() <= (FilterPopup::kVisibleRows + 2) * rowHeight,
                 qPrintable(QString::number(popup->height())));
        QVERIFY(popup->height() >= 8 * rowHeight);
        // A scroll range above 0 shows that the list is longer than its window; the height alone
        // would also fit a list cut short.
        QVERIFY(popup->list()->verticalScrollBar()->maximum() > 0);
        popup->close();
    }

    // The lists and filters follow the data: a changed cell shows in them after the refresh.
    void filterListsFollowTheData() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        QCOMPARE(grid.filterTexts(Vendor), (QStringList{u"Dell"_s, u"Logi"_s, u"Noname"_s}));
        grid.setColumnFilter(Vendor, u"Logi"_s);
        QCOMPARE(ids(grid), (std::vector<int>{10, 13}));
        // The data changes while a filter is set. endUpdate must apply that filter again: record 2
        // now matches and comes in, though nobody touched the filter.
        grid.beginUpdate();
        grid.data().setText(2, Vendor, u"Logi"_s);
        grid.data().setText(1, Vendor, u"acme"_s);
        grid.endUpdate();
        QCOMPARE(ids(grid), (std::vector<int>{10, 12, 13}));
        // The list is made from all records, not from the shown ones: "acme" is offered while the
        // filter "Logi" hides its record. It stands before "Logi" because letter case is ignored;
        // by character codes the capital would come first.
        QCOMPARE(grid.filterTexts(Vendor), (QStringList{u"acme"_s, u"Logi"_s}));

        // A text that follows a window option: refreshTexts makes the lists anew.
        bool loud = false;
        // The function reads the flag by reference each time it is called, but a change of the
        // flag tells the grid nothing. Texts made before it stay in use until refreshTexts has
        // them made again.
        grid.column(Name).displayText = [&loud](const GridCell &cell) {
            const QString text = cell.data.text(cell.record, cell.column);
            return loud ? text.toUpper() : text;
        };
        grid.applyColumns();
        QVERIFY(grid.filterTexts(Name).contains(u"Keyboard"_s));
        loud = true;
        grid.refreshTexts();
        QVERIFY(grid.filterTexts(Name).contains(u"KEYBOARD"_s));
    }

    // Sorting by a text column goes by letters whatever their case, "ё" with "е"; equal texts
    // keep their data order.
    void textSortOrder() {
        DataGrid grid;
        declareColumns(grid);
        const QStringList names{u"ёж"_s,    u"Ель"_s, u"apple"_s, u"Banana"_s, u"ежевика"_s,
                                u"Apple"_s, u"ель"_s, u"10"_s,    u"apple"_s};
        grid.beginUpdate();
        grid.resetRecords(int(names.size()));
        for (int r = 0; r < names.size(); ++r) {
            grid.data().setInteger(r, Id, r);
            grid.data().setText(r, Name, names[r]);
        }
        grid.endUpdate();
        grid.columns().setSort(Name, GridSortOrder::Ascending);
        grid.refresh();
        // Digits come first, then Latin, then Cyrillic. Where texts differ by case alone the
        // capital goes first: "Apple" (5) before both "apple" (2 and 8), though it comes later in
        // the data. "ёж" (0) stands before "ежевика" (4) and "Ель" (1), as "ё" counts as "е".
        QCOMPARE(ids(grid), (std::vector<int>{7, 5, 2, 8, 3, 0, 4, 1, 6}));
        grid.columns().setSort(Name, GridSortOrder::Descending);
        grid.refresh();
        // The ascending list turned round, except for the records 2 and 8: their texts are the
        // same to the letter, so they keep data order in both directions.
        QCOMPARE(ids(grid), (std::vector<int>{6, 1, 4, 0, 3, 2, 8, 5, 7}));
    }

    // The sort mark and the filter button each have a place of their own at the section's
    // right end; the caption is elided before them. Read off the painted header.
    void headerMarksArePaintedApart() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        // Three cases side by side: a caption too long for its section (Name), a sorted column
        // without a filter (Price) and a filtered one without sorting (Vendor). The widths decide
        // whether the caption pixels counted below are where they are expected.
        grid.column(Name).width = 60; // "Наименование" does not fit
        grid.column(Vendor).width = 140;
        grid.applyColumns();
        grid.columns().setSort(Price, GridSortOrder::Descending);
        grid.setColumnFilter(Vendor, u"Logi"_s);
        grid.resize(500, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        auto *header = static_cast<GridHeader *>(grid.horizontalHeader());
        const QImage image = header->viewport()->grab().toImage();
        const QColor text = header->palette().color(QPalette::ButtonText);
        const QColor highlight = header->palette().color(QPalette::Highlight);
        // Counts the pixels of an area that satisfy a test. QRect's bottom() and right() are the
        // last pixels inside the rectangle, hence the comparisons with "<=".
        auto count = [&image](const QRect &area, auto &&pixelIs) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    n += pixelIs(image.pixelColor(x, y)) ? 1 : 0;
            }
            return n;
        };
        // Two colours are taken as the same when their red, green and blue differ by less than 60
        // in total, which allows for slight shading.
        auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                       std::abs(a.blue() - b.blue()) <
                   60;
        };
        // Antialiased captions have few pixels of the pure text colour: dark ones count.
        auto isText = [&](const QColor &c) {
            // The second half applies only if the palette's text colour is itself dark. With a
            // light text colour, dark pixels are background and must not count.
            return near(c, text) || (text.lightness() < 100 && c.lightness() < 110);
        };
        auto isHighlight = [&](const QColor &c) { return near(c, highlight); };
        auto section = [header](int logical) {
            return QRect(header->sectionViewportPosition(logical), 0, header->sectionSize(logical),
                         header->height());
        };
        // Price: sorted, not filtered. A dark arrow just left of its button.
        const QRect priceButton = header->filterButtonRect(Price);
        QVERIFY(priceButton.isValid());
        // The strip starts 12 pixels left of the button and is 11 wide, so its last column is two
        // pixels before the button's edge. It catches the arrow without touching the button's own
        // drawing.
        const QRect sortArea(priceButton.left() - 12, 0, 11, header->height());
        QVERIFY(count(sortArea, isText) > 6);
        QCOMPARE(count(priceButton, isHighlight), 0);
        // Vendor: filtered, not sorted. Its button is filled, nothing dark left of it.
        const QRect vendorButton = header->filterButtonRect(Vendor);
        QVERIFY(count(vendorButton, isHighlight) > 20);
        const QRect beforeVendorButton(vendorButton.left() - 12, 0, 11, header->height());
        // The same strip as for the price, but here it must be empty: no arrow is drawn for an
        // unsorted column, and at a width of 140 the caption ends before it.
        QCOMPARE(count(beforeVendorButton, isText), 0); // the caption "Производитель" is short
        // Name: the caption is cut before the button, the button itself has only its funnel.
        const QRect name = section(Name);
        const QRect nameButton = header->filterButtonRect(Name);
        QVERIFY(nameButton.isValid());
        const int captionPixels =
            count(QRect(name.left(), 0, nameButton.left() - name.left(), header->height()), isText);
        QVERIFY2(captionPixels > 20, qPrintable(QString::number(captionPixels)));
        // A button without a filter serves as the measure: that of the id column if it has a valid
        // one, else the price's. An equal number of dark pixels in the name's button means that no
        // part of its long caption runs into it.
        const int funnel = count(
            header->filterButtonRect(Id).isValid() ? header->filterButtonRect(Id) : priceButton,
            isText);
        QCOMPARE(count(nameButton, isText), funnel);
    }

    void masterDetailWithSpace() {
        DataGrid grid;
        fillWithDetail(grid);
        grid.resize(700, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Key events need the keyboard focus on the grid. The focused record is a separate matter:
        // it decides which record the space key opens.
        grid.setFocus();
        grid.setFocusedRecord(1);

        QTest::keyClick(&grid, Qt::Key_Space);
        QVERIFY(grid.isExpanded(1));
        QCOMPARE(grid.focusedRecord(), 1);
        QCOMPARE(grid.selectedRecords(), std::vector<int>{1});
        GridModel *model = grid.gridModel();
        // An open detail takes a row of its own in the model, just below its item. Here rows 0 and
        // 1 are items, row 2 is the detail of record 1, and the items after it move down by one.
        QCOMPARE(model->rowCount(), int(Items.size()) + 1);
        QCOMPARE(model->detailRecordOfRow(2), 1);
        DataGrid *detail = grid.detailView(1);
        QVERIFY(detail);
        QCOMPARE(detail->recordCount(), 2);
        QCOMPARE(detail->data().integer(1, 0), 111);
        // The view may become visible only after more events have run, so this waits for it. The
        // geometry is checked after that.
        QTRY_VERIFY(detail->isVisible());
        QVERIFY(detail->geometry().top() >= grid.rowViewportPosition(2));
        QVERIFY(grid.rowHeight(2) > grid.rowHeight(1));

        // The detail follows its item when the items are sorted.
        grid.columns().setSort(Price, GridSortOrder::Descending);
        grid.refresh();
        // Record 1 is the cheapest at 3.25 and goes last: row 3, with its detail in row 4. Rows
        // have to be looked up again after sorting, while record numbers stay good.
        const int row = model->rowOfRecord(1);
        QCOMPARE(row, int(Items.size()) - 1);
        QCOMPARE(model->detailRowOfRecord(1), row + 1);
        QVERIFY(grid.rowHeight(row + 1) > grid.rowHeight(row));
        QCOMPARE(grid.rowHeight(2), grid.rowHeight(0)); // the old detail row is an item again

        // Copy and export leave the offers out.
        grid.selectRecords({0, 1});
        // Two rows joined by one line break: there is none after the last row, and the open detail
        // between the items adds nothing.
        QCOMPARE(grid.rowsCopyText().count(u"\r\n"_s), 1);
        // Five entries: one for each of the four items and one more. The selection of two records
        // does not limit them.
        QCOMPARE(grid.exportRows(true).size(), Items.size() + 1);

        grid.setFocusedRecord(1);
        QTest::keyClick(&grid, Qt::Key_Space);
        QVERIFY(!grid.isExpanded(1));
        QCOMPARE(model->rowCount(), int(Items.size()));
        QVERIFY(!detail->isVisible());

        // Expanding again keeps what was filled; the window's handler sees it filled.
        grid.setExpanded(1, true);
        // The same pointer as before: closing a detail hides its view and does not destroy it, so
        // its records are still there and the handler returns early.
        QCOMPARE(grid.detailView(1), detail);
        QCOMPARE(detail->recordCount(), 2);
        QCOMPARE(grid.expandedRecords(), (std::vector<int>{1}));
    }

    void expandButtonOnTheFirstVisibleColumn() {
        DataGrid grid;
        fillWithDetail(grid);
        grid.resize(700, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.expanderColumn(), int(Name)); // the id column is hidden
        // Row 2 is record 2 here because the grid is neither sorted nor has any detail open yet.
        const QRect cell = grid.visualRect(grid.gridModel()->index(2, Name));
        // expanderRect works out the button's place from the cell's rectangle alone, so the test
        // clicks where the grid itself looks for the button.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          DataGrid::expanderRect(cell).center());
        QVERIFY(grid.isExpanded(2));
        QCOMPARE(grid.focusedRecord(), 2);
        // A click on the text beside it only selects.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center() + QPoint(20, 0));
        QVERIFY(grid.isExpanded(2));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          DataGrid::expanderRect(cell).center());
        QVERIFY(!grid.isExpanded(2));

        // A grid whose detail level was never asked for has no column with an expand button, which
        // is reported as -1.
        DataGrid plain;
        declareColumns(plain);
        QCOMPARE(plain.expanderColumn(), -1);
    }

    void detailWidthsAgreeAcrossViews() {
        DataGrid grid;
        fillWithDetail(grid);
        grid.setExpanded(0, true);
        grid.setExpanded(2, true);
        // The width is changed in the view of record 0 as by dragging. It has to reach the shared
        // detail level and from there the view of record 2, both its column description and its
        // header.
        grid.detailView(0)->horizontalHeader()->resizeSection(1, 222);
        QCOMPARE(grid.detailLevel()->column(1).width, 222);
        QCOMPARE(grid.detailView(2)->horizontalHeader()->sectionSize(1), 222);
        QCOMPARE(grid.detailView(2)->column(1).width, 222);
    }

    void spaceWithoutDetailLevelSelects() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        grid.setFocusedRecord(0);
        // With no detail level there is nothing to open: the key must neither mark the record as
        // expanded nor add a row to the model.
        QTest::keyClick(&grid, Qt::Key_Space);
        QVERIFY(!grid.isExpanded(0));
        QCOMPARE(grid.gridModel()->rowCount(), int(Items.size()));
    }

    void copyToClipboard() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
        grid.setFocusedRecord(0);
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        // Cells are joined by tabs and the hidden id is left out. The stock cell shows a glyph on
        // the screen but is copied as its text, since a glyph would mean nothing in another
        // program.
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Mouse optical\t20.50\tСклад\tLogi"_s);

        grid.selectRecords({3, 1});
        grid.copyRows();
        // Rows are copied in shown order, not in the order they were selected: record 1 comes
        // first. Stock code 4 gives an empty text between two tabs, so the columns still line up,
        // although the filter list names it "-".
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 u"Cable USB\t3.25\tТранзит\tNoname\r\nKeyboard\t20.50\t\tLogi"_s);

        // The clicked cell's text-mode text.
        const QRect cell = grid.visualRect(grid.gridModel()->index(1, Msk));
        // copyCell takes the cell last clicked, not the focused record, so a real mouse click is
        // needed before it.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(grid.hasClickedCell());
        grid.copyCell();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Транзит"_s);
    }

    void findMovesFocusAndTellsWhenNothingIsFound() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        grid.setFocusedRecord(1);
        GridFindOptions options;
        options.text = u"logi"_s;
        QVERIFY(grid.findNext(options));
        // The search begins after the focused record: record 2 has no "logi", record 3 has. Going
        // on from there it passes the end and reaches record 0.
        QCOMPARE(grid.focusedRecord(), 3);
        QCOMPARE(grid.selectedRecords(), std::vector<int>{3});
        QVERIFY(grid.findNext(options)); // wraps round
        QCOMPARE(grid.focusedRecord(), 0);

        options.text = u"printer"_s;
        QString boxText;
        QString boxTitle;
        // The message box holds up find() until it is closed. The timer therefore has to be set
        // beforehand; it fires inside the box's own event loop, reads the texts and closes it. Set
        // after find(), it would never get its turn.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            boxText = box->text();
            boxTitle = box->windowTitle();
            box->accept();
        });
        // find() shows the message when nothing is found, while findNext() just returns false. The
        // focus stays where it was.
        grid.find(options);
        QCOMPARE(boxText, u"Не удается найти \"printer\""_s);
        QCOMPARE(boxTitle, u"Morvane Vexlo"_s);
        QCOMPARE(grid.focusedRecord(), 0);
    }

    void findWithoutAFocusedRow_data() {
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("found");
        // "logi" is in rows 0 and 3: the first row looked at decides which is found.
        QTest::newRow("down finds the first row") << true << 0;
        QTest::newRow("up finds the last row") << false << 3;
    }
    void findWithoutAFocusedRow() {
        QFETCH(bool, down);
        QFETCH(int, found);
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        // Filling a grid focuses no record, and -1 stands for that. The search then starts from
        // the first row when going down and from the last when going up.
        QCOMPARE(grid.focusedRecord(), -1);
        GridFindOptions options;
        options.text = u"logi"_s;
        options.down = down;
        QVERIFY(grid.findNext(options));
        QCOMPARE(grid.focusedRecord(), found);
        QCOMPARE(grid.selectedRecords(), std::vector<int>{found});
    }

    // Find looks in the screen texts of the visible columns as one row text; a text with a
    // blank may run from one cell into the next.
    void findInRowTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<int>("found"); // record, -1 for none
        QTest::newRow("within a cell") << u"board"_s << false << false << 3;
        QTest::newRow("letter case aside") << u"CABLE"_s << false << false << 1;
        QTest::newRow("match case misses") << u"logi"_s << true << false << -1;
        QTest::newRow("match case hits") << u"Logi"_s << true << false << 0;
        QTest::newRow("name into price") << u"optical 20.5"_s << false << false << 0;
        // Row texts join the cells with one blank. Record 0 reads "Mouse optical 20.50  Logi": the
        // stock cell between price and vendor shows a glyph and has an empty text, so two blanks
        // meet there. The same holds for the next row's "3.25  noname".
        QTest::newRow("over an empty cell") << u"20.50  logi"_s << false << false << 0;
        QTest::newRow("price into vendor") << u"3.25  noname"_s << false << false << 1;
        QTest::newRow("whole word") << u"24"_s << false << true << 2;
        // Record 2's "Monitor 24" contains a 4, but a digit stands before it, so it is not a word
        // by itself.
        QTest::newRow("part of a word is no whole word") << u"4"_s << false << true << -1;
        QTest::newRow("whole words over two cells") << u"optical 20.50"_s << false << true << 0;
        QTest::newRow("the last word") << u"dell"_s << false << true << 2;
        QTest::newRow("glyph cells have no screen text") << u"Склад"_s << false << false << -1;
        // "13" is the id of record 3 and occurs in no visible text.
        QTest::newRow("hidden columns are not looked in") << u"13"_s << false << false << -1;
    }
    void findInRowTexts() {
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(int, found);
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        GridFindOptions options;
        options.text = text;
        options.matchCase = matchCase;
        options.wholeWord = wholeWord;
        QCOMPARE(grid.findNext(options), found >= 0);
        // A failed search leaves the focus at -1, as it was at the start, so one expected number
        // serves for both outcomes.
        QCOMPARE(grid.focusedRecord(), found);
    }

    // Find walks the shown order: after sorting and filtering it meets the rows as shown.
    void findFollowsTheShownOrder() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        grid.columns().setSort(Price, GridSortOrder::Ascending);
        grid.refresh(); // 11, 10, 13, 12
        GridFindOptions options;
        options.text = u"o"_s;
        QVERIFY(grid.findNext(options));
        QCOMPARE(grid.focusedRecord(), 1); // Cable USB / Noname
        QVERIFY(grid.findNext(options));
        QCOMPARE(grid.focusedRecord(), 0);
        grid.setColumnFilter(Vendor, u"Logi"_s);
        // With the filter, records 0 and 3 are shown, in that order as their prices are equal.
        // Starting from the last of them, the search has to wrap and finds the "o" in "Mouse".
        grid.setFocusedRecord(3);
        QVERIFY(grid.findNext(options));
        QCOMPARE(grid.focusedRecord(), 0); // wraps round among the two shown
        options.text = u"monitor"_s;       // filtered out
        QVERIFY(!grid.findNext(options));
    }

    // A large grid makes the texts it lacks on another thread: the busy picture shows, events
    // go on meanwhile, and the results are those of the small grid's way.
    void largeGridMakesTextsOffTheThread() {
        DataGrid grid;
        declareColumns(grid);
        // Just above the limit from which texts are made on another thread, whatever the constant
        // is set to.
        const int records = DataGrid::kBackgroundRecords + 10;
        grid.beginUpdate();
        grid.resetRecords(records);
        for (int r = 0; r < records; ++r) {
            grid.data().setInteger(r, Id, r);
            grid.data().setText(r, Name, u"item %1"_s.arg(records - r));
            grid.data().setNumber(r, Price, r % 1000);
            grid.data().setInteger(r, Msk, r % 5);
            grid.data().setText(r, Vendor, r % 2 ? u"Logi"_s : u"Dell"_s);
        }
        grid.endUpdate();
        QSignalSpy busy(&grid, &DataGrid::busyChanged);
        bool busyMeanwhile = false;
        // The timer can fire only while findNext is letting events through. If the search blocked
        // the event loop, the flag would still be false when it returned.
        QTimer::singleShot(0, this, [&grid, &busyMeanwhile] { busyMeanwhile = grid.isBusy(); });
        GridFindOptions options;
        options.text = u"printer"_s;
        QVERIFY(!grid.findNext(options));
        QVERIFY(busyMeanwhile);
        // The busy state went on once and off once, in this order, so one search does not make it
        // flicker.
        QCOMPARE(busy.count(), 2);
        QCOMPARE(busy.at(0).at(0).toBool(), true);
        QCOMPARE(busy.at(1).at(0).toBool(), false);
        QVERIFY(!grid.isBusy());
        // The blank at the end keeps "item 70" and its like from matching: in the row text it is
        // the one between name and price. Names count down, so "item 7" belongs to the record 7
        // before the end.
        options.text = u"item 7 "_s; // a blank: the row texts, from the texts made above
        QVERIFY(grid.findNext(options));
        QCOMPARE(grid.focusedRecord(), records - 7);
        QCOMPARE(busy.count(), 2); // nothing more to make

        QCOMPARE(grid.filterTexts(Vendor), (QStringList{u"Dell"_s, u"Logi"_s}));
        QCOMPARE(grid.filterTexts(Price).mid(0, 3), (QStringList{u"0.00"_s, u"1.00"_s, u"2.00"_s}));
        // No refresh follows: setting the filter on the next line brings the new order into effect
        // as well.
        grid.columns().setSort(Name, GridSortOrder::Ascending);
        grid.setColumnFilter(Vendor, u"Dell"_s);
        const std::vector<int> shown = grid.shownRecords();
        // Dell has the even records. Half of them, and "item 10" among them, comes out right only
        // while the number of records is even, so kBackgroundRecords has to be even too.
        QCOMPARE(int(shown.size()), records / 2);
        // "item 1", "item 10", "item 100", ...: texts, not numbers; only even records.
        QCOMPARE(grid.data().text(shown[0], Name), u"item 10"_s);
        QCOMPARE(grid.data().text(shown[1], Name), u"item 100"_s);
        // Sorting by name and the lists needed texts that the search had not made, so the busy
        // state was seen again, and it must be off at the end.
        QVERIFY(busy.count() > 2);
        QVERIFY(!grid.isBusy());
    }

    void aGridDeletedWhileItWaitsIsLeftAlone() {
        // On the heap, because the test deletes the grid while one of its own methods is still
        // running.
        auto *grid = new DataGrid;
        declareColumns(*grid);
        const int records = DataGrid::kBackgroundRecords + 10;
        grid->beginUpdate();
        grid->resetRecords(records);
        for (int r = 0; r < records; ++r)
            grid->data().setText(r, Name, u"item %1"_s.arg(r));
        grid->endUpdate();
        // QPointer turns null when its object is destroyed, which gives a way to check the
        // deletion without touching the grid.
        QPointer<DataGrid> watched(grid);
        // Fires while findNext lets events through during its wait. When the wait ends, findNext
        // must notice that its grid is gone and return false without using any member. After that
        // call the raw pointer must not be used.
        QTimer::singleShot(0, this, [grid] { delete grid; });
        GridFindOptions options;
        options.text = u"printer"_s;
        QVERIFY(!grid->findNext(options));
        QVERIFY(!watched);
    }

    void headerMenuShowsAndHidesCustomizableColumns() {
        DataGrid grid;
        declareColumns(grid);
        // A column that is not customizable is not offered in the menu, and so cannot be hidden
        // there.
        grid.column(Price).customizable = false;
        fill(grid);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QStringList offered;
        QList<bool> checked;
        // The menu holds up the code that opens it, so its entries are read and one is triggered
        // from a timer set before the signal. The menu has to be closed here for the emit below to
        // return.
        QTimer::singleShot(0, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions()) {
                offered << action->text();
                checked << action->isChecked();
            }
            menu->actions().constLast()->trigger(); // "Производитель" off
            menu->close();
        });
        emit grid.horizontalHeader()->customContextMenuRequested(QPoint(5, 5));
        // The hidden id column is offered too, unchecked, so that it can be shown; the price is
        // missing from the list.
        QCOMPARE(offered,
                 (QStringList{u"#"_s, u"Наименование"_s, u"Москва"_s, u"Производитель"_s}));
        QCOMPARE(checked, (QList<bool>{false, true, true, true}));
        QVERIFY(!grid.column(Vendor).visible);
        QVERIFY(grid.horizontalHeader()->isSectionHidden(Vendor));
        grid.setFocusedRecord(0);
        QCOMPARE(grid.rowsCopyText(), u"Mouse optical\t20.50\tСклад"_s);
    }

    void findDialogSearchesTheGrid() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setFocusedRecord(3);
        grid.showFindDialog();
        FindDialog *dialog = grid.findDialog();
        QVERIFY(dialog && dialog->isVisible());
        GridFindOptions options;
        options.text = u"MOUSE"_s;
        // Upwards from record 3 the search passes records 2 and 1 and reaches "Mouse optical" in
        // record 0, with letter case ignored.
        options.down = false;
        dialog->setOptions(options);
        // This takes a push button found in the dialog, so its caption is checked before the click
        // to be sure that it is the search button.
        auto *button = dialog->findChild<QPushButton *>();
        QVERIFY(button);
        QCOMPARE(button->text(), u"Найти далее"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(grid.focusedRecord(), 0);
    }

    void headerMovesAndLayouts() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        QHeaderView *header = grid.horizontalHeader();
        // moveSection counts in visual places: the vendor goes from 4 to 1, and name, price and
        // stock each move one place to the right. Logical numbers are unaffected.
        header->moveSection(header->visualIndex(Vendor), 1); // dragged by the user
        QCOMPARE(grid.columns().position(Vendor), 1);
        header->resizeSection(Name, 321);
        const QString layout = grid.saveLayout();
        QVERIFY(layout.startsWith(u"N:lev1_Id,V:0,W:80,N:lev1_Vendor,GI:-1,I:1,"_s));
        QVERIFY(layout.contains(u"N:lev1_Descr,GI:-1,I:2,SI:-1,SO:0,V:-1,W:321"_s));
        // The fixed-width column has no width entry.
        QVERIFY(layout.endsWith(u"N:lev1_Msk,GI:-1,I:4,SI:-1,SO:0,V:-1"_s));

        DataGrid other;
        declareColumns(other);
        // The price is already described in the saved layout, so this second entry shows that a
        // later one for the same column wins: it turns the price off. The other columns keep their
        // restored places and widths.
        other.loadLayout(layout + u",N:lev1_Uniprice,V:0"_s);
        QHeaderView *otherHeader = other.horizontalHeader();
        QCOMPARE(otherHeader->visualIndex(Vendor), 1);
        QCOMPARE(otherHeader->sectionSize(Name), 321);
        QVERIFY(otherHeader->isSectionHidden(Price));
        QVERIFY(otherHeader->isSectionHidden(Id));
        // The copy follows the restored order and visibility.
        fill(other);
        // The records were filled in by logical column after the layout had moved the columns, and
        // each value still lands in its own column. The copy gives vendor, name and stock; id and
        // price are hidden.
        other.setFocusedRecord(0);
        QCOMPARE(other.rowsCopyText(), u"Logi\tMouse optical\tСклад"_s);
    }

    void textModeGivesPlainTexts() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        GridModel *model = grid.gridModel();
        // One index is kept and read in both modes, so switching the mode must leave the model's
        // rows in place; a model reset would make it invalid.
        const QModelIndex stock = model->index(0, Msk);
        QCOMPARE(stock.data().toString(), QString());
        // Stock code 2 is drawn as glyph 1 with an empty display text. In text mode the two change
        // places: the text appears and the glyph becomes -1, which stands for none.
        QCOMPARE(stock.data(GridModel::GlyphRole).toInt(), 1);
        QCOMPARE(stock.data(Qt::ToolTipRole).toString(), u"Склад Москва"_s);
        grid.setTextMode(true);
        QCOMPARE(stock.data().toString(), u"Склад"_s);
        QCOMPARE(stock.data(GridModel::GlyphRole).toInt(), -1);
        QCOMPARE(model->index(2, Price).data().toString(), u"150.00"_s);
        grid.setTextMode(false);
        QCOMPARE(model->index(2, Price).data().toString(), u"150.00"_s);
    }

    void fixedOrGrowingRows() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        // Written outside an update, so refresh is needed for the view to take notice. The line
        // breaks make this one record need more height than the others.
        grid.data().setText(0, Name, u"first line\nsecond line\nthird line"_s);
        grid.refresh();
        grid.resize(700, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // A row with short texts serves as the measure, so the test does not depend on the font.
        const int fixed = grid.rowHeight(1);
        QCOMPARE(grid.rowHeight(0), fixed);
        // The full text as hint in fixed mode.
        QCOMPARE(grid.gridModel()->index(0, Name).data(Qt::ToolTipRole).toString(),
                 u"first line\nsecond line\nthird line"_s);

        grid.setFixedRowHeight(false);
        QVERIFY(grid.rowHeight(0) > fixed);
        // The hint with the full text is there for cells that may be cut off; a row that grows
        // shows everything and needs none.
        QVERIFY(!grid.gridModel()->index(0, Name).data(Qt::ToolTipRole).isValid());
        // A column's own hint stays.
        QCOMPARE(grid.gridModel()->index(0, Msk).data(Qt::ToolTipRole).toString(),
                 u"Склад Москва"_s);

        grid.setFixedRowHeight(true);
        QCOMPARE(grid.rowHeight(0), fixed);
    }

    void removingARecordKeepsTheOthersInPlace() {
        DataGrid grid;
        fillWithDetail(grid);
        grid.setExpanded(1, true);
        grid.setExpanded(3, true);
        // Kept to check later that the view itself goes along with its record under the new
        // number.
        DataGrid *lastDetail = grid.detailView(3);
        grid.selectRecords({0, 3});
        grid.setFocusedRecord(3, false);
        // The records after the removed one move up by one: 3 becomes 2. Everything kept by record
        // number has to follow: the expanded records, the detail views, the focus and the
        // selection. The removed record's own detail disappears.
        grid.removeRecord(1);
        QCOMPARE(grid.recordCount(), int(Items.size()) - 1);
        QCOMPARE(ids(grid), (std::vector<int>{10, 12, 13}));
        QCOMPARE(grid.expandedRecords(), std::vector<int>{2});
        QCOMPARE(grid.detailView(2), lastDetail);
        QCOMPARE(grid.detailView(1), nullptr);
        QCOMPARE(grid.focusedRecord(), 2);
        QCOMPARE(grid.selectedRecords(), (std::vector<int>{0, 2}));
        // Rows 0 to 2 are the three remaining items and row 3 is the detail of the last one. Had
        // the detail of the removed record stayed, this would be one more.
        QCOMPARE(grid.gridModel()->detailRowOfRecord(2), 3);
    }

    void copyCaptionFollowsTheSelection() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        grid.setFocusedRecord(0);
        // Focusing a record also selects it, so one row is selected and the caption speaks of a
        // single row; with two selected it speaks of the selection.
        QCOMPARE(grid.copyRowsCaption(), u"Копировать строчку"_s);
        grid.selectRecords({0, 2});
        QCOMPARE(grid.copyRowsCaption(), u"Копировать выделение"_s);
    }

    void loadDataReplacesRecords() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        const QString saved = grid.saveData();
        DataGrid other;
        // The saved text is loaded into a second grid, which needs the same columns declared
        // first, as loadData is followed by reads by column number.
        declareColumns(other);
        other.loadData(saved);
        QCOMPARE(other.recordCount(), int(Items.size()));
        QCOMPARE(other.data().text(3, Name), u"Keyboard"_s);
        // A text with no records empties the grid rather than leaving the earlier ones.
        other.loadData(u"RECCOUNT:0"_s);
        QCOMPARE(other.recordCount(), 0);
        QCOMPARE(other.gridModel()->rowCount(), 0);
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(DataGridTest)
#include "data_grid_test.moc"
