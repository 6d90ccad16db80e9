// The data grid as a widget: its model under QAbstractItemModelTester, sorting by header
// clicks, the filter drop-down, master-detail rows toggled with space, copy to the clipboard,
// the find command and its message, column moves and layouts, text mode and growing rows.

#include "grid/data_grid.h"
#include "grid/grid_column_kinds.h"
#include "grid/grid_header.h"
#include "grid/grid_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

enum Col { Id, Name, Price, Msk, Vendor };

struct Item {
    int id;
    QString name;
    double price;
    int stock;
    QString vendor;
};

const std::vector<Item> Items = {
    {10, u"Mouse optical"_s, 20.5, 2, u"Logi"_s},
    {11, u"Cable USB"_s, 3.25, 3, u"Noname"_s},
    {12, u"Monitor 24"_s, 150, 0, u"Dell"_s},
    {13, u"Keyboard"_s, 20.5, 4, u"Logi"_s},
};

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
    DataGrid *level = grid.detailLevel();
    level->addColumn(u"lev2_Id"_s, u"ID"_s, GridValueType::Integer);
    level->addColumn(u"lev2_Supplier"_s, u"Поставщик"_s, GridValueType::String);
    QObject::connect(&grid, &DataGrid::detailExpanding, &grid,
                     [&grid](int record, DataGrid *detail) {
                         if (detail->recordCount() > 0)
                             return;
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
    declareColumns(grid);
    declareDetail(grid);
    fill(grid);
}

QPoint sectionPoint(DataGrid &grid, int logical) {
    QHeaderView *header = grid.horizontalHeader();
    return QPoint(header->sectionViewportPosition(logical) + 4, header->height() / 2);
}

std::vector<int> ids(DataGrid &grid) {
    std::vector<int> result;
    for (int record : grid.shownRecords())
        result.push_back(int(grid.data().integer(record, Id)));
    return result;
}

} // namespace

class DataGridTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void modelPassesTheTester() {
        DataGrid grid;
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
        grid.loadData(grid.saveData());
        QCOMPARE(grid.gridModel()->rowCount(), int(Items.size()));
        QAbstractItemModelTester detailTester(
            grid.detailLevel()->gridModel(),
            QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setExpanded(0, true);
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
        QWidget *header = grid.horizontalHeader()->viewport();
        QCOMPARE(ids(grid), (std::vector<int>{10, 11, 12, 13}));

        QTest::mouseClick(header, Qt::LeftButton, {}, sectionPoint(grid, Price));
        QCOMPARE(grid.column(Price).sortOrder, GridSortOrder::Ascending);
        QCOMPARE(ids(grid), (std::vector<int>{11, 10, 13, 12})); // equal prices keep data order

        QTest::mouseClick(header, Qt::LeftButton, {}, sectionPoint(grid, Price));
        QCOMPARE(grid.column(Price).sortOrder, GridSortOrder::Descending);
        QCOMPARE(ids(grid), (std::vector<int>{12, 10, 13, 11}));

        // Shift adds a second key: equal prices by name.
        QTest::mouseClick(header, Qt::LeftButton, Qt::ShiftModifier, sectionPoint(grid, Name));
        QCOMPARE(grid.column(Name).sortIndex, 1);
        QCOMPARE(ids(grid), (std::vector<int>{12, 13, 10, 11}));

        // A plain click makes one column the only key (turning name to descending); Ctrl takes
        // a column's sort away.
        QTest::mouseClick(header, Qt::LeftButton, {}, sectionPoint(grid, Name));
        QCOMPARE(grid.column(Price).sortIndex, -1);
        QCOMPARE(grid.column(Name).sortOrder, GridSortOrder::Descending);
        QCOMPARE(ids(grid), (std::vector<int>{10, 12, 13, 11}));
        QTest::mouseClick(header, Qt::LeftButton, Qt::ControlModifier, sectionPoint(grid, Name));
        QCOMPARE(grid.column(Name).sortOrder, GridSortOrder::None);
        QCOMPARE(ids(grid), (std::vector<int>{10, 11, 12, 13}));
    }

    void sortingKeepsFocusAndSelection() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        grid.selectRecords({1, 2});
        grid.setFocusedRecord(2, false);
        grid.columns().setSort(Price, GridSortOrder::Descending);
        grid.refresh();
        QCOMPARE(grid.focusedRecord(), 2);
        QCOMPARE(grid.selectedRecords(), (std::vector<int>{2, 1}));
    }

    void filterDropDown() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        QCOMPARE(grid.filterTexts(Msk), (QStringList{QString(), u"-"_s, u"Склад"_s, u"Транзит"_s}));
        QCOMPARE(grid.filterTexts(Price), (QStringList{u"150.00"_s, u"20.50"_s, u"3.25"_s}));

        grid.resize(700, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        auto *header = static_cast<GridHeader *>(grid.horizontalHeader());
        const QRect button = header->filterButtonRect(Vendor);
        QVERIFY(button.isValid());
        QVERIFY(header->filterButtonRect(Msk).isValid()); // the narrow city column has one too
        QStringList offered;
        QTimer::singleShot(0, this, [&offered] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction *logi = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                offered << action->text();
                if (action->text() == u"Logi"_s)
                    logi = action;
            }
            QVERIFY(logi);
            logi->trigger();
            menu->close();
        });
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button.center());
        QCOMPARE(offered, (QStringList{u"(Все)"_s, u"Dell"_s, u"Logi"_s, u"Noname"_s}));
        QCOMPARE(ids(grid), (std::vector<int>{10, 13}));
        // The click on the button did not sort.
        QCOMPARE(grid.column(Vendor).sortOrder, GridSortOrder::None);

        grid.setColumnFilter(Msk, u"-"_s);
        QCOMPARE(ids(grid), (std::vector<int>{13}));
        grid.clearColumnFilter(Vendor);
        grid.clearColumnFilter(Msk);
        QCOMPARE(ids(grid).size(), Items.size());
    }

    void masterDetailWithSpace() {
        DataGrid grid;
        fillWithDetail(grid);
        grid.resize(700, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
        grid.setFocusedRecord(1);

        QTest::keyClick(&grid, Qt::Key_Space);
        QVERIFY(grid.isExpanded(1));
        QCOMPARE(grid.focusedRecord(), 1);
        QCOMPARE(grid.selectedRecords(), std::vector<int>{1});
        GridModel *model = grid.gridModel();
        QCOMPARE(model->rowCount(), int(Items.size()) + 1);
        QCOMPARE(model->detailRecordOfRow(2), 1);
        DataGrid *detail = grid.detailView(1);
        QVERIFY(detail);
        QCOMPARE(detail->recordCount(), 2);
        QCOMPARE(detail->data().integer(1, 0), 111);
        QTRY_VERIFY(detail->isVisible());
        QVERIFY(detail->geometry().top() >= grid.rowViewportPosition(2));
        QVERIFY(grid.rowHeight(2) > grid.rowHeight(1));

        // The detail follows its item when the items are sorted.
        grid.columns().setSort(Price, GridSortOrder::Descending);
        grid.refresh();
        const int row = model->rowOfRecord(1);
        QCOMPARE(row, int(Items.size()) - 1);
        QCOMPARE(model->detailRowOfRecord(1), row + 1);
        QVERIFY(grid.rowHeight(row + 1) > grid.rowHeight(row));
        QCOMPARE(grid.rowHeight(2), grid.rowHeight(0)); // the old detail row is an item again

        // Copy and export leave the offers out.
        grid.selectRecords({0, 1});
        QCOMPARE(grid.rowsCopyText().count(u"\r\n"_s), 1);
        QCOMPARE(grid.exportRows(true).size(), Items.size() + 1);

        grid.setFocusedRecord(1);
        QTest::keyClick(&grid, Qt::Key_Space);
        QVERIFY(!grid.isExpanded(1));
        QCOMPARE(model->rowCount(), int(Items.size()));
        QVERIFY(!detail->isVisible());

        // Expanding again keeps what was filled; the window's handler sees it filled.
        grid.setExpanded(1, true);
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
        const QRect cell = grid.visualRect(grid.gridModel()->index(2, Name));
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

        DataGrid plain;
        declareColumns(plain);
        QCOMPARE(plain.expanderColumn(), -1);
    }

    void detailWidthsAgreeAcrossViews() {
        DataGrid grid;
        fillWithDetail(grid);
        grid.setExpanded(0, true);
        grid.setExpanded(2, true);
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
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Mouse optical\t20.50\tСклад\tLogi"_s);

        grid.selectRecords({3, 1});
        grid.copyRows();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 u"Cable USB\t3.25\tТранзит\tNoname\r\nKeyboard\t20.50\t\tLogi"_s);

        // The clicked cell's text-mode text.
        const QRect cell = grid.visualRect(grid.gridModel()->index(1, Msk));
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
        QCOMPARE(grid.focusedRecord(), 3);
        QCOMPARE(grid.selectedRecords(), std::vector<int>{3});
        QVERIFY(grid.findNext(options)); // wraps round
        QCOMPARE(grid.focusedRecord(), 0);

        options.text = u"printer"_s;
        QString boxText;
        QString boxTitle;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            boxText = box->text();
            boxTitle = box->windowTitle();
            box->accept();
        });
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
        QCOMPARE(grid.focusedRecord(), -1);
        GridFindOptions options;
        options.text = u"logi"_s;
        options.down = down;
        QVERIFY(grid.findNext(options));
        QCOMPARE(grid.focusedRecord(), found);
        QCOMPARE(grid.selectedRecords(), std::vector<int>{found});
    }

    void headerMenuShowsAndHidesCustomizableColumns() {
        DataGrid grid;
        declareColumns(grid);
        grid.column(Price).customizable = false;
        fill(grid);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QStringList offered;
        QList<bool> checked;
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
        options.down = false;
        dialog->setOptions(options);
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
        other.loadLayout(layout + u",N:lev1_Uniprice,V:0"_s);
        QHeaderView *otherHeader = other.horizontalHeader();
        QCOMPARE(otherHeader->visualIndex(Vendor), 1);
        QCOMPARE(otherHeader->sectionSize(Name), 321);
        QVERIFY(otherHeader->isSectionHidden(Price));
        QVERIFY(otherHeader->isSectionHidden(Id));
        // The copy follows the restored order and visibility.
        fill(other);
        other.setFocusedRecord(0);
        QCOMPARE(other.rowsCopyText(), u"Logi\tMouse optical\tСклад"_s);
    }

    void textModeGivesPlainTexts() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        GridModel *model = grid.gridModel();
        const QModelIndex stock = model->index(0, Msk);
        QCOMPARE(stock.data().toString(), QString());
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
        grid.data().setText(0, Name, u"first line\nsecond line\nthird line"_s);
        grid.refresh();
        grid.resize(700, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const int fixed = grid.rowHeight(1);
        QCOMPARE(grid.rowHeight(0), fixed);
        // The full text as hint in fixed mode.
        QCOMPARE(grid.gridModel()->index(0, Name).data(Qt::ToolTipRole).toString(),
                 u"first line\nsecond line\nthird line"_s);

        grid.setFixedRowHeight(false);
        QVERIFY(grid.rowHeight(0) > fixed);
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
        DataGrid *lastDetail = grid.detailView(3);
        grid.selectRecords({0, 3});
        grid.setFocusedRecord(3, false);
        grid.removeRecord(1);
        QCOMPARE(grid.recordCount(), int(Items.size()) - 1);
        QCOMPARE(ids(grid), (std::vector<int>{10, 12, 13}));
        QCOMPARE(grid.expandedRecords(), std::vector<int>{2});
        QCOMPARE(grid.detailView(2), lastDetail);
        QCOMPARE(grid.detailView(1), nullptr);
        QCOMPARE(grid.focusedRecord(), 2);
        QCOMPARE(grid.selectedRecords(), (std::vector<int>{0, 2}));
        QCOMPARE(grid.gridModel()->detailRowOfRecord(2), 3);
    }

    void copyCaptionFollowsTheSelection() {
        DataGrid grid;
        declareColumns(grid);
        fill(grid);
        grid.setFocusedRecord(0);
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
        declareColumns(other);
        other.loadData(saved);
        QCOMPARE(other.recordCount(), int(Items.size()));
        QCOMPARE(other.data().text(3, Name), u"Keyboard"_s);
        other.loadData(u"RECCOUNT:0"_s);
        QCOMPARE(other.recordCount(), 0);
        QCOMPARE(other.gridModel()->rowCount(), 0);
    }
};

QTEST_MAIN(DataGridTest)
#include "data_grid_test.moc"
