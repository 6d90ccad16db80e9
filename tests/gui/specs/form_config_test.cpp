// The specification window: its rows and numbers, the totals, every edit read back from the
// database file, the group mark-up and the fit to a total, comments, deleting, dragging rows,
// a file that refuses a change, the menu captions, and its settings.

#include "catalog_builder.h"
#include "db/parameters.h"
#include "grid/data_grid.h"
#include "grid/grid_model.h"
#include "gui_test_support.h"
#include "settings/dialog_test_support.h"
#include "shell/ini_section.h"
#include "shell/window_registry.h"
#include "shell/window_services.h"
#include "specs/form_config.h"
#include "test_support.h"
#include "text/ini_file.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace vexlo;
using F = TFormConfig;

namespace {

// Stands in for the program's window services: a call is noted as text and null is returned, so a
// test can check which window was asked for, and with which numbers, without opening one.
class RecordingServices : public NoWindowServices {
public:
    // Holds the calls in the order they came, as the method name followed by its arguments, for
    // example "OpenPriceForm 5 101".
    QStringList calls;
    QWidget *OpenPriceForm(int FPListID, int PitemId) override {
        calls << u"OpenPriceForm %1 %2"_s.arg(FPListID).arg(PitemId);
        return nullptr;
    }
    QWidget *openCatalogAt(qint64 itemId) override {
        calls << u"openCatalogAt %1"_s.arg(itemId);
        return nullptr;
    }
};

// Item 10 (unified price 100, its position 100), position 101 (50), position 102 (0).
struct Fixture {
    // The order of the members matters: they are destroyed in reverse, so the window goes first,
    // while the database, the services and the error list it refers to still exist.
    test::TempDataModule db;
    RecordingServices services;
    QStringList errors;
    // Empty until open() is called. The helpers below that read the grid dereference it, so they
    // need an open window.
    std::unique_ptr<TFormConfig> window;

    Fixture() {
        // Position 100 is tied to item 10 and so becomes its one offer. Positions 101 and 102 have
        // itemId 0 and stand alone, the latter with price 0 and stock 0 for the cases where there
        // is no cost to reckon with.
        test::CatalogBuilder(db.dm().Connection)
            .vendor(1, u"Seagate"_s)
            .file({.id = 5, .formatId = 1, .date = 45356.5, .descr = u"Поставщик А"_s})
            .items({{.id = 10,
                     .vendorId = 1,
                     .pn = u"ST1000"_s,
                     .descr = u"Диск"_s,
                     .price = 100,
                     .link = u"http://item/10"_s,
                     .stock = 22222222}})
            .positions({
                {.id = 100,
                 .itemId = 10,
                 .fileId = 5,
                 .pn = u"P100"_s,
                 .descr = u"Диск у А"_s,
                 .orPrice = 99,
                 .priceType = 1,
                 .price = 99,
                 .stock = 2,
                 .status = 1,
                 .vendCode = u"A-100"_s,
                 .link = u""_s,
                 .vendorId = 1},
                {.id = 101,
                 .itemId = 0,
                 .fileId = 5,
                 .pn = u"P101"_s,
                 .descr = u"Кабель"_s,
                 .orPrice = 50,
                 .priceType = 1,
                 .price = 50,
                 .stock = 20,
                 .status = 1,
                 .vendCode = u"A-101"_s,
                 .link = u"http://a/101"_s,
                 .vendorId = 1},
                {.id = 102,
                 .itemId = 0,
                 .fileId = 5,
                 .pn = u"P102"_s,
                 .descr = u"Даром"_s,
                 .orPrice = 0,
                 .priceType = 1,
                 .price = 0,
                 .stock = 0,
                 .status = 1,
                 .vendCode = u"A-102"_s,
                 .link = u""_s,
                 .vendorId = 1},
            });
    }

    // Writes a specification and its rows straight to the database, before a window is opened on
    // it. The date 46001.5 counts days from 30.12.1899, with the fraction as time of day, which
    // gives 10.12.2025 12:00:00 in the tab caption.
    qint64 addSpec(std::initializer_list<test::SpecItemRow> rows, qint64 id = 1) {
        test::CatalogBuilder b(db.dm().Connection);
        b.spec({.id = id, .name = u"Заказ \"A\""_s, .created = 46001.5});
        // The row is taken by copy because the elements of an initializer list are const and
        // specId has to be filled in. A specId given by the caller is overwritten.
        for (test::SpecItemRow r : rows) {
            r.specId = id;
            b.specItem(r);
        }
        return id;
    }

    // Replaces the window of an earlier open(), which destroys it, so a reference returned before
    // is not to be used after the next call.
    TFormConfig &open(qint64 id) {
        window = std::make_unique<TFormConfig>(db.dm(), services);
        // Set before ShowConfig so that an error during loading is collected too, instead of going
        // to the window's own way of showing it.
        window->showError = [this](const QString &m) { errors << m; };
        window->resize(900, 500);
        window->ShowConfig(id);
        return *window;
    }

    // "ID:ORDERNO" of the rows, in ORDERNO order, from the file.
    QString orderOf(qint64 cfgId) const {
        // The inner select does the sorting, so that group_concat meets the rows in ORDERNO order,
        // with the ID settling ties.
        return test::queryText(
            db.databaseFile(),
            u"select group_concat(ID || ':' || ORDERNO, ' ') from (select ID, "
            u"ORDERNO from cfg_item where CFGID = %1 order by ORDERNO, ID)"_s.arg(cfgId));
    }
    double filePrice(qint64 rowId) const {
        return test::queryText(db.databaseFile(),
                               u"select PRICE from cfg_item where ID = %1"_s.arg(rowId))
            .toDouble();
    }
    QString fileText(const QString &sql) const { return test::queryText(db.databaseFile(), sql); }

    // Translates a cfg_item ID into the grid's record number. The tests ask for it anew at each
    // use, since adding, deleting or moving rows can change which record holds a row.
    int record(qint64 rowId) const { return window->recordOfRow(rowId); }
    double cell(qint64 rowId, int column) const {
        return window->grid()->data().number(record(rowId), column);
    }
    // The rows as "number:ID" in the grid's shown order.
    QString shown() const {
        // Walks shownRecords rather than the raw data, so the result reflects what the grid
        // displays and in which order.
        QStringList l;
        const GridData &d = window->grid()->data();
        for (int r : window->grid()->shownRecords())
            l << QString::number(d.integer(r, F::col_Number)) + u':' +
                     QString::number(d.integer(r, F::col_Id));
        return l.join(u' ');
    }
    // The first ID becomes the focused row and all of them the selection, so the order of the IDs
    // counts. The list must not be empty, as front() needs an element. Selecting comes last, so
    // the selection stands whatever moving the focus did to it.
    void select(std::initializer_list<qint64> rowIds) {
        std::vector<int> records;
        for (qint64 id : rowIds)
            records.push_back(record(id));
        window->grid()->setFocusedRecord(records.front());
        window->grid()->selectRecords(records);
    }
};

} // namespace

// Each test builds its own Fixture and so starts with a new database. A slot whose name ends in
// _data supplies the rows for the test of the same name, which Qt Test then runs once for each of
// them.
class FormConfigTest : public QObject {
    Q_OBJECT
private slots:
    // The rows cover the kinds told apart by the sign of pitemId: positive is a catalogue item,
    // negative is a price list position with the sign turned, and 0 is a comment.
    void rowsNumbersAndCatalogueData() {
        Fixture f;
        // Position 999 is gone: its row is not shown but uses up number 4.
        const qint64 id = f.addSpec({
            {.id = 1, .pitemId = 10, .price = 120, .count = 2, .orderNo = 1},
            {.id = 2, .pitemId = -101, .price = 40, .count = 1, .orderNo = 2},
            {.id = 3, .pitemId = 0, .comment = u"Доставка"_s, .orderNo = 3},
            {.id = 4, .pitemId = -999, .price = 5, .count = 1, .orderNo = 4},
            {.id = 5, .pitemId = -102, .price = 7, .count = 3, .orderNo = 5},
        });
        TFormConfig &w = f.open(id);
        QCOMPARE(w.tabCaption(), u"Спецификация: Заказ \"A\" от 10.12.2025 12:00:00"_s);
        QCOMPARE(w.windowKey().toLongLong(), id);
        // Pairs are "number:ID". The jump from 3 to 5 is the point: the number comes from the
        // row's place in the file and not from counting the rows shown.
        QCOMPARE(f.shown(), u"1:1 2:2 3:3 5:5"_s);
        const GridData &d = w.grid()->data();
        const int item = f.record(1), position = f.record(2), comment = f.record(3);
        QCOMPARE(d.text(item, F::col_Source), u"Каталог"_s);
        QCOMPARE(d.text(position, F::col_Source), u"Поставщик А"_s);
        QCOMPARE(d.text(position, F::col_Vendcode), u"A-101"_s);
        QCOMPARE(d.text(comment, F::col_Descr), u"Доставка"_s);
        // A comment has no price at all, which is different from a price of 0 and keeps the cell
        // blank.
        QVERIFY(d.isNull(comment, F::col_Price));
        QVERIFY(d.boolean(item, F::col_HasPositions));
        // The mark-up is the sale price against the unified price: 120 over 100 gives 20 %.
        QCOMPARE(f.cell(1, F::col_Markup), 20.0);
        QCOMPARE(f.cell(1, F::col_Sum), 240.0);
        // A row without an item is measured against the price of its own position: 40 over 50
        // gives -20 %.
        QCOMPARE(f.cell(2, F::col_Markup), -20.0);
        QCOMPARE(f.cell(5, F::col_Markup), 0.0); // no unified price
        // "Каталог" is drawn as a link and takes a hand pointer; a position's source not.
        const GridColumn &source = w.grid()->columns()[F::col_Source];
        // The column's look function is called with a hand-made cell, so the drawing rules are
        // checked without painting anything.
        QVERIFY(source.look(GridCell{d, item, F::col_Source, false}).underline);
        QVERIFY(source.look(GridCell{d, item, F::col_Source, false}).handCursor);
        QVERIFY(!source.look(GridCell{d, position, F::col_Source, false}).handCursor);
        // The mark-up below zero is drawn red, the others not.
        const GridColumn &markup = w.grid()->columns()[F::col_Markup];
        QCOMPARE(markup.look(GridCell{d, position, F::col_Markup, false}).foreground,
                 std::optional<QColor>(QColor(Qt::red)));
        QVERIFY(!markup.look(GridCell{d, item, F::col_Markup, false}).foreground);
        // The percent sign belongs to the display text only; the cell itself holds the bare
        // number. A comment row has no number and must not show a lone sign.
        QCOMPARE(w.grid()->displayText(position, F::col_Markup, false).right(2), u" %"_s);
        QVERIFY(w.grid()->displayText(comment, F::col_Markup, false).isEmpty());
        // Totals: 240 + 40 + 21 against 200 + 50 + 0.
        QCOMPARE(w.documentTotal(), 301.0);
        // The cost is unified price times quantity: 100 × 2 for the item, 50 × 1 for position 101
        // and 0 × 3 for position 102.
        QCOMPARE(w.documentSelfCost(), 250.0);
        QCOMPARE(w.totalsLines().size(), 4);
        // Only an item with offers expands; comment rows are never greyed, a position
        // without availability is.
        w.grid()->setExpanded(position, true);
        // Asking a position row to expand must be without effect, since it has no offers to show
        // beneath it.
        QVERIFY(!w.grid()->isExpanded(position));
        QVERIFY(
            !w.grid()->rowStyleHook()(GridRowState{d, comment, false, false, false}).background);
        // Row 5 is position 102, whose stock is 0, so it gets a background where the comment row
        // gets none.
        QVERIFY(
            w.grid()->rowStyleHook()(GridRowState{d, f.record(5), false, false, false}).background);
        // The item's offers open under it.
        w.grid()->setExpanded(item, true);
        DataGrid *offers = w.grid()->detailView(item);
        QVERIFY(offers);
        // Only position 100 carries itemId 10, so the detail view has a single record.
        QCOMPARE(offers->recordCount(), 1);
        QCOMPARE(offers->data().text(0, 4), u"Диск у А"_s);
    }

    // The only row has a unified price of 0, so the document's cost is 0 while its sale total is
    // 21. With no cost to compare against, one line fewer is shown than for a document that has
    // one.
    void totalsWithoutCostShowThreeLines() {
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = -102, .price = 7, .count = 3, .orderNo = 1}});
        TFormConfig &w = f.open(id);
        QCOMPARE(w.totalsLines().size(), 3);
        QVERIFY(w.totalsLines()[0].startsWith(u"Сумма по документу: "_s));
    }

    // Each case edits one cell of the same row and names the price and quantity the file must hold
    // afterwards. Mark-up and sum have no stored value checked here: an edit of either is turned
    // into a new PRICE.
    void editsAreStoredAndReadBack_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("price");  // stored PRICE afterwards
        QTest::addColumn<QString>("count"); // stored COUNT afterwards
        // Row: item 10 (unified 100), price 120, quantity 3.
        QTest::newRow("sale price") << int(F::col_Price) << u"150"_s << 150.0 << u"3"_s;
        // A comma is accepted as the decimal separator, so "99,5" is stored as 99.5.
        QTest::newRow("sale price with comma") << int(F::col_Price) << u"99,5"_s << 99.5 << u"3"_s;
        QTest::newRow("empty price is 0") << int(F::col_Price) << u""_s << 0.0 << u"3"_s;
        // The new price starts from the unified price and not from the old sale price: 100 × 1.35
        // = 135, whatever the 120 was.
        QTest::newRow("mark-up") << int(F::col_Markup) << u"35"_s << 135.0 << u"3"_s;
        QTest::newRow("quantity") << int(F::col_Count) << u"5"_s << 120.0 << u"5"_s;
        // The sum is divided by the quantity, which stays as it is: 100 / 3 is stored as a price
        // of about 33.33.
        QTest::newRow("sum over quantity 3") << int(F::col_Sum) << u"100"_s << 100.0 / 3 << u"3"_s;
    }
    void editsAreStoredAndReadBack() {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(double, price);
        QFETCH(QString, count);
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = 10, .price = 120, .count = 3, .orderNo = 1}});
        TFormConfig &w = f.open(id);
        // Through the grid's editor, as the user types it.
        const QModelIndex index =
            w.grid()->model()->index(w.grid()->gridModel()->rowOfRecord(f.record(1)), column);
        // The editable flag is checked first, because setData called directly would not show
        // whether a user could open the cell at all.
        QVERIFY(index.flags() & Qt::ItemIsEditable);
        QVERIFY(w.grid()->model()->setData(index, text));
        // Lets work that the edit left in the event loop run before the file and the grid are
        // compared.
        QCoreApplication::processEvents();
        QVERIFY(f.errors.isEmpty());
        // Compared with a tolerance, since a price such as 100 / 3 has no exact binary value.
        QVERIFY(qAbs(f.filePrice(1) - price) < 1e-9);
        QCOMPARE(f.fileText(u"select COUNT from cfg_item where ID = 1"_s), count);
        // The row and the totals follow the stored values.
        const double n = count.toDouble();
        QVERIFY(qAbs(f.cell(1, F::col_Price) - price) < 1e-9);
        QVERIFY(qAbs(f.cell(1, F::col_Sum) - price * n) < 1e-9);
        // The expected mark-up is worked out backwards from the price: 150 gives 50 %, and the
        // emptied price, stored as 0, gives -100 %.
        QVERIFY(qAbs(f.cell(1, F::col_Markup) - (price / 100 - 1) * 100) < 1e-9);
        QVERIFY(qAbs(w.documentTotal() - price * n) < 1e-9);
        // The cost follows the quantity alone. It is 300 in the cases that leave 3 in place and
        // 500 after the quantity becomes 5, no matter what happens to the price.
        QCOMPARE(w.documentSelfCost(), 100 * n);
    }

    void typingIntoACellEditsIt() {
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = 10, .price = 120, .count = 3, .orderNo = 1},
                       {.id = 2, .pitemId = 0, .comment = u"c"_s, .orderNo = 2}});
        TFormConfig &w = f.open(id);
        w.show();
        // Keyboard focus depends on a window that is really on screen, so the key presses wait
        // until it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        DataGrid *grid = w.grid();
        // Builds the index on each call, because an edit may reload the rows and leave an older
        // index pointing at the wrong one.
        const auto cellIndex = [&](qint64 rowId, int column) {
            return grid->model()->index(grid->gridModel()->rowOfRecord(f.record(rowId)), column);
        };
        grid->setFocus();
        grid->setCurrentIndex(cellIndex(1, F::col_Count));
        QTest::keyClicks(grid, u"7"_s);
        // The key press must have opened an editor that took the focus. The Return that commits
        // the value is sent to that editor and not to the grid.
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != grid);
        QTest::keyClick(editor, Qt::Key_Return);
        // Polls the file, because the commit may finish only after some turns of the event loop.
        QTRY_COMPARE(f.fileText(u"select COUNT from cfg_item where ID = 1"_s), u"7"_s);
        // The typed 7 replaces the 3 instead of being added to its digits: 120 × 7 = 840.
        QCOMPARE(w.documentTotal(), 840.0);
        // A comment row's number cells take no typing.
        grid->setFocus();
        grid->setCurrentIndex(cellIndex(2, F::col_Price));
        QTest::keyClicks(grid, u"5"_s);
        // Focus still on the grid means that no editor was opened for the comment row.
        QCOMPARE(QApplication::focusWidget(), grid);
    }

    // The price follows from sum divided by quantity, which has no answer for a quantity of 0. The
    // edit is dropped and both the file and the grid keep 120.
    void sumOnQuantityZeroStoresNothing() {
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = 10, .price = 120, .count = 0, .orderNo = 1}});
        TFormConfig &w = f.open(id);
        w.editCell(f.record(1), F::col_Sum, u"500"_s);
        QCOMPARE(f.filePrice(1), 120.0);
        QCOMPARE(f.cell(1, F::col_Price), 120.0);
    }

    void commentTextIsStoredAndOnlyCommentsEditTheName() {
        Fixture f;
        const qint64 id = f.addSpec({{.id = 1, .pitemId = 10, .price = 1, .count = 1, .orderNo = 1},
                                     {.id = 2, .pitemId = 0, .comment = u"a"_s, .orderNo = 2}});
        TFormConfig &w = f.open(id);
        const GridColumn &name = w.grid()->columns()[F::col_Descr];
        // The column's editable function decides by row: the name can be changed on a comment but
        // not on an item, and the price the other way round.
        QVERIFY(!name.editable(GridCell{w.grid()->data(), f.record(1), F::col_Descr, false}));
        QVERIFY(!w.grid()->columns()[F::col_Price].editable(
            GridCell{w.grid()->data(), f.record(2), F::col_Price, false}));
        // The single quotes would end an SQL string literal early, so this also shows that the
        // text reaches the file unchanged.
        w.editCell(f.record(2), F::col_Descr, u"Монтаж 'под ключ'"_s);
        QCOMPARE(f.fileText(u"select COMMENT from cfg_item where ID = 2"_s),
                 u"Монтаж 'под ключ'"_s);
        // editCell is called directly and bypasses the editable check above, so the method has to
        // ignore a name for a row that is no comment.
        w.editCell(f.record(1), F::col_Descr, u"x"_s);
        QCOMPARE(f.fileText(u"select COMMENT from cfg_item where ID = 1"_s), QString());
    }

    void aRefusedEditShowsTheErrorAndTheStoredValue_data() {
        QTest::addColumn<int>("column");
        QTest::newRow("price") << int(F::col_Price);
        QTest::newRow("mark-up") << int(F::col_Markup);
        QTest::newRow("quantity") << int(F::col_Count);
        QTest::newRow("sum") << int(F::col_Sum);
    }
    // Runs for the four columns that lead to a write of PRICE or COUNT, so each path has to report
    // a failure and put the old value back.
    void aRefusedEditShowsTheErrorAndTheStoredValue() {
        QFETCH(int, column);
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = 10, .price = 120, .count = 3, .orderNo = 1}});
        TFormConfig &w = f.open(id);
        // With query_only set, SQLite refuses writes on this connection but still answers reads,
        // so the window can show the stored values again after the failure.
        f.db.dm().Connection.exec(u"PRAGMA query_only = 1"_s);
        w.editCell(f.record(1), column, u"77"_s);
        f.db.dm().Connection.exec(u"PRAGMA query_only = 0"_s);
        QCOMPARE(f.errors.size(), 1);
        // Only the start of the message is fixed here; what follows it is left open.
        QVERIFY2(f.errors.front().startsWith(u"Не удалось сохранить изменения спецификации: "_s),
                 qPrintable(f.errors.front()));
        QCOMPARE(f.filePrice(1), 120.0);
        QCOMPARE(f.cell(1, F::col_Price), 120.0);
        QCOMPARE(w.grid()->data().integer(f.record(1), F::col_Count), 3);
        // The total must not keep the refused 77 either: 120 × 3 = 360.
        QCOMPARE(w.documentTotal(), 360.0);
    }

    void groupMarkup_data() {
        QTest::addColumn<bool>("fit");
        QTest::addColumn<double>("answer");
        QTest::addColumn<QList<double>>("prices"); // rows 1, 2, 3 afterwards
        // Row 1: item 10 (100) × 2, row 2: position 101 (50) × 1, row 3: a comment.
        QTest::newRow("set 20 %") << false << 20.0 << QList<double>{120, 60, 0};
        QTest::newRow("set -10 %") << false << -10.0 << QList<double>{90, 45, 0};
        // The factor is the wanted total over the cost of the selection. The cost is 100 × 2 + 50
        // × 1 = 250, so 300 / 250 = 1.2 gives prices of 120 and 60.
        QTest::newRow("fit to 300") << true << 300.0 << QList<double>{120, 60, 0};
        // A total equal to the cost means a factor of 1, so the sale prices become the unified
        // prices.
        QTest::newRow("fit to 250") << true << 250.0 << QList<double>{100, 50, 0};
    }
    // All sale prices start at 1, far from the expected results, which shows that the new ones are
    // derived from the unified prices.
    void groupMarkup() {
        QFETCH(bool, fit);
        QFETCH(double, answer);
        QFETCH(QList<double>, prices);
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = 10, .price = 1, .count = 2, .orderNo = 1},
                       {.id = 2, .pitemId = -101, .price = 1, .count = 1, .orderNo = 2},
                       {.id = 3, .pitemId = 0, .comment = u"c"_s, .orderNo = 3}});
        TFormConfig &w = f.open(id);
        QStringList asked;
        // Neither dialog starts at -1, so this value surviving would mean that the question was
        // never asked.
        double initial = -1;
        // Takes the place of the number dialog: it keeps the texts and the start value it was
        // given and answers at once, so nothing waits for a user.
        w.askNumber = [&](const QString &caption, const QString &label, const QString &format,
                          double start) -> std::optional<double> {
            asked << caption << label << format;
            initial = start;
            return answer;
        };
        f.select({1, 2, 3});
        if (fit) {
            w.fitMarkupOfSelected();
            QCOMPARE(asked, (QStringList{u"Рассчет наценки"_s, u"Сумма пор выделенным"_s,
                                         u",0.00;-,0.00"_s}));
            QCOMPARE(initial, 3.0); // the selection's sale total before
        } else {
            w.setMarkupOfSelected();
            QCOMPARE(asked, (QStringList{u"Наценка для группы позиций"_s, u"Наценка в процентах:"_s,
                                         u",0.00%;-,0.00%"_s}));
            // Setting a mark-up starts from 0, while fitting starts from the present sale total,
            // here 1 × 2 + 1 × 1.
            QCOMPARE(initial, 0.0);
        }
        // Row IDs start at 1 and the list at 0, hence k + 1. The third entry is the comment, which
        // is selected as well but must not gain a price.
        for (int k = 0; k < 3; ++k)
            QVERIFY2(qAbs(f.filePrice(k + 1) - prices[k]) < 1e-9, qPrintable(QString::number(k)));
        QVERIFY(qAbs(f.cell(1, F::col_Sum) - prices[0] * 2) < 1e-9);
        QVERIFY(qAbs(w.documentTotal() - (prices[0] * 2 + prices[1])) < 1e-9);
    }

    // Position 102 has a unified price of 0, so the fit would divide by a cost of 0. The rule is
    // that the prices become 0 in that case.
    void markupWithoutUnifiedPriceGivesZero() {
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = -102, .price = 9, .count = 1, .orderNo = 1},
                       {.id = 2, .pitemId = -102, .price = 8, .count = 2, .orderNo = 2}});
        TFormConfig &w = f.open(id);
        w.askNumber = [](const QString &, const QString &, const QString &, double) {
            return std::optional<double>(500);
        };
        f.select({1, 2});
        w.fitMarkupOfSelected(); // B = 0
        QCOMPARE(f.filePrice(1), 0.0);
        QCOMPARE(f.filePrice(2), 0.0);
        QCOMPARE(f.cell(1, F::col_Markup), 0.0);
        // Changes the file behind the window's back, so the Refresh that follows is needed before
        // the grid knows the new prices.
        f.db.dm().Connection.exec(u"update cfg_item set PRICE = 9"_s);
        w.Refresh(std::nullopt, false);
        f.select({1});
        w.editCell(f.record(1), F::col_Markup, u"40"_s);
        // Marking up by 40 % still starts from the unified price: 0 × 1.4 is 0, and the stored 9
        // is replaced.
        QCOMPARE(f.filePrice(1), 0.0);
        // A cancelled dialog changes nothing.
        w.askNumber = [](const QString &, const QString &, const QString &, double) {
            // An optional without a value is how the dialog reports that it was cancelled.
            return std::optional<double>();
        };
        f.select({2});
        w.fitMarkupOfSelected();
        QCOMPARE(f.filePrice(2), 9.0);
    }

    void commentsGoAboveTheFocusedRowOrFirstIntoAnEmptySpecification() {
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = 10, .price = 1, .count = 1, .orderNo = 1},
                       {.id = 2, .pitemId = -101, .price = 1, .count = 1, .orderNo = 2}});
        TFormConfig &w = f.open(id);
        w.askComment = [] { return std::optional<QString>(u"Примечание"_s); };
        f.select({2});
        w.addComment();
        // The comment, ID 3, takes ORDERNO 2 from the focused row, which moves down to 3. The row
        // above keeps its number.
        QCOMPARE(f.orderOf(id), u"1:1 3:2 2:3"_s);
        QCOMPARE(f.shown(), u"1:1 2:3 3:2"_s);
        // The focus stays on the row that had it and does not jump to the new comment, although
        // that now stands in its former place.
        QCOMPARE(w.grid()->data().integer(w.grid()->focusedRecord(), F::col_Id), 2);
        // Cancelled: nothing.
        w.askComment = [] { return std::optional<QString>(); };
        w.addComment();
        QCOMPARE(f.orderOf(id), u"1:1 3:2 2:3"_s);

        // Opening this second specification destroys the first window, so w is not used from here
        // on.
        const qint64 empty = f.addSpec({}, 7);
        TFormConfig &e = f.open(empty);
        // An empty text that was confirmed differs from a cancelled dialog: the optional holds a
        // value, so a comment row is added.
        e.askComment = [] { return std::optional<QString>(QString()); };
        e.addComment();
        // Joining with || yields NULL as soon as one part is NULL, so the result "1/0/" also shows
        // that COMMENT holds an empty text and not NULL.
        QCOMPARE(f.fileText(u"select ORDERNO || '/' || PITEMID || '/' || COMMENT from cfg_item "
                            u"where CFGID = 7"_s),
                 u"1/0/"_s);
        QCOMPARE(e.grid()->recordCount(), 1);
    }

    void deleteRemovesTheSelectedRows() {
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = 10, .price = 1, .count = 1, .orderNo = 1},
                       {.id = 2, .pitemId = -101, .price = 1, .count = 1, .orderNo = 2},
                       {.id = 3, .pitemId = 0, .comment = u"c"_s, .orderNo = 3}});
        TFormConfig &w = f.open(id);
        f.select({1, 3});
        w.deleteSelected();
        // The remaining row keeps ORDERNO 2 in the file, while the grid numbers it 1. Deleting
        // leaves gaps in the stored order.
        QCOMPARE(f.orderOf(id), u"2:2"_s);
        QCOMPARE(f.shown(), u"1:2"_s);
        QCOMPARE(w.documentTotal(), 1.0);
    }

    void draggedRowsMove_data() {
        QTest::addColumn<QList<qint64>>("dragged");
        QTest::addColumn<qint64>("target"); // 0: the empty area
        QTest::addColumn<QString>("order");
        // The dragged rows keep the order of the list and take the target's place, 1 and 2. The
        // target and the rows after it move down by the number of dragged rows, so row 1 goes to 3
        // and row 4 to 6. The gap at 4 and 5 does no harm, as only the order counts.
        QTest::newRow("two rows onto the first")
            << QList<qint64>{3, 2} << qint64(1) << u"3:1 2:2 1:3 4:6"_s;
        // Without a target the rows go behind the highest ORDERNO, 4, and get 5 and 6. The others
        // keep their numbers, including the gaps left behind.
        QTest::newRow("onto the empty area")
            << QList<qint64>{1, 3} << qint64(0) << u"2:2 4:4 1:5 3:6"_s;
        // A target that is itself among the dragged rows leaves the whole order untouched.
        QTest::newRow("onto a dragged row")
            << QList<qint64>{1, 2} << qint64(2) << u"1:1 2:2 3:3 4:4"_s;
    }
    void draggedRowsMove() {
        QFETCH(QList<qint64>, dragged);
        QFETCH(qint64, target);
        QFETCH(QString, order);
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = 10, .price = 1, .count = 1, .orderNo = 1},
                       {.id = 2, .pitemId = -101, .price = 1, .count = 1, .orderNo = 2},
                       {.id = 3, .pitemId = 0, .comment = u"c"_s, .orderNo = 3},
                       {.id = 4, .pitemId = -102, .price = 1, .count = 1, .orderNo = 4}});
        TFormConfig &w = f.open(id);
        // The drop is handed over directly as row IDs, without a mouse drag. Target 0 in the table
        // becomes an empty optional, which stands for the empty area.
        w.dropRows(std::vector<qint64>(dragged.begin(), dragged.end()),
                   target ? std::optional<qint64>(target) : std::nullopt);
        QCOMPARE(f.orderOf(id), order);
        // The grid shows the file's order, numbered anew.
        QStringList shown;
        // Keeps the ID of each pair and numbers it by its place: "3:1 2:2 1:3 4:6" becomes "1:3
        // 2:2 3:1 4:4".
        for (const QString &pair : order.split(u' '))
            shown << QString::number(shown.size() + 1) + u':' + pair.section(u':', 0, 0);
        QCOMPARE(f.shown(), shown.join(u' '));
    }

    void menuCaptionsFollowTheSelection() {
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = 10, .price = 1, .count = 1, .orderNo = 1},
                       {.id = 2, .pitemId = -101, .price = 1, .count = 1, .orderNo = 2}});
        TFormConfig &w = f.open(id);
        QStringList captions;
        for (QAction *a : w.gridMenu()->actions())
            if (!a->isSeparator())
                captions << a->text();
        // Checks the first seven captions as they are before prepareMenu has run; separators were
        // left out of the list.
        QCOMPARE(
            captions.mid(0, 7),
            (QStringList{u"Добавить комментарий"_s, u"Удалить"_s, u"Найти позицию в прайс листе"_s,
                         u"Задать наценку выделенным позициям"_s,
                         u"Подогнать наценку выделенных позиций под заданную стоимость"_s,
                         u"Копировать строчку"_s, u"Копировать значение ячейки"_s}));
        f.select({1});
        // The captions and enabled states are brought up to date by prepareMenu and not by the
        // selection itself, so it is called after each change of selection.
        w.prepareMenu();
        QCOMPARE(w.copyRowsAction()->text(), u"Копировать строчку"_s);
        // Row 1 is a catalogue item, which has no single price list position to look for. Row 2
        // below is a position and enables the action.
        QVERIFY(!w.findInListAction()->isEnabled());
        // Setting a group's mark-up needs more than one row, while the fit stays on offer under
        // another caption.
        QVERIFY(!w.setMarkupAction()->isEnabled());
        QCOMPARE(w.fitMarkupAction()->text(), u"Подогнать наценку под общую стоимость"_s);
        f.select({2, 1});
        w.prepareMenu();
        QCOMPARE(w.copyRowsAction()->text(), u"Копировать выделенные строчки"_s);
        QVERIFY(w.setMarkupAction()->isEnabled());
        QCOMPARE(w.fitMarkupAction()->text(),
                 u"Подогнать наценку выделенных позиций под общую стоимость"_s);
        f.select({2});
        w.prepareMenu();
        QVERIFY(w.findInListAction()->isEnabled());
        w.findPositionInPriceList();
        // The price list is the file of the position, 5, and the stored -101 is passed on as the
        // plain position number 101.
        QCOMPARE(f.services.calls, QStringList{u"OpenPriceForm 5 101"_s});
        // A click on "Каталог" opens the catalogue at the item.
        emit w.grid()->recordClicked(f.record(1), F::col_Source);
        // The source of a position row is no link, so this click must add no call: the list ends
        // with two entries, one from the menu action and one from the item's click.
        emit w.grid()->recordClicked(f.record(2), F::col_Source);
        QCOMPARE(f.services.calls.last(), u"openCatalogAt 10"_s);
        QCOMPARE(f.services.calls.size(), 2);
    }

    void settingsAreStoredAndApplied() {
        Fixture f;
        int expectedDescrWidth = 0;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = 10, .price = 1, .count = 1, .orderNo = 1}});
        {
            TFormConfig &w = f.open(id);
            QVERIFY(w.fixedRowsAction()->isChecked());
            w.fixedRowsAction()->setChecked(false);
            w.offersShowBlockedAction()->setChecked(false);
            w.grid()->column(F::col_Vendor).visible = false;
            w.grid()->column(F::col_Descr).width = 500;
            // Changes made to the column objects are handed to the grid by this call, so it comes
            // after the last of them.
            w.grid()->applyColumns();
            // Widths are shares of the visible widths: read back against the widths a new
            // window starts with.
            const auto visibleSum = [](const DataGrid &g) {
                // Hidden columns are left out, so hiding a column changes the sum that the shares
                // are taken from.
                int sum = 0;
                for (int c : g.columns().visibleInOrder())
                    sum += g.columns()[c].width;
                return sum;
            };
            const int savedSum = visibleSum(*w.grid());
            // Created before the settings are saved, so that it still has the starting widths.
            TFormConfig fresh(f.db.dm(), f.services);
            const int startSum = visibleSum(*fresh.grid());
            // With equal sums a stored share would turn back into the same width, and the test
            // could not tell shares from plain widths.
            QVERIFY(savedSum != startSum);
            // Shares are whole ten-thousandths of the visible sum. If the sums were 2000 when
            // saved and 1800 at the start, 500 would be stored as 2500 and come back as 450.
            // Rounding happens twice, once here and once on the way back, so the test has to
            // repeat both steps.
            const qint64 share = std::llround(500 * 10000.0 / savedSum);
            expectedDescrWidth = int(std::lround(share * startSum / 10000.0));
            const QString text = w.settingsString();
            // Flags are written as -1 for on and 0 for off, so the unticked option for blocked
            // offers appears as PItem_ShowBlocked:0.
            QVERIFY2(text.startsWith(u"Item_WordWrap:0,Item_ExtendedDate:0,PItem_WordWrap:-1,"
                                     u"PItem_ShowBlocked:0,PItem_ExtendedDate:-1,"
                                     u"Item_FieldName:lev1_Id,Field_Visible:0"_s),
                     qPrintable(text));
            QVERIFY(text.contains(u"Item_FieldName:lev1_Vendor,Field_Visible:0"_s));
            QVERIFY(text.contains(u"PItem_FieldName:lev2_Descr,"_s));
            QVERIFY(
                text.contains(u"Item_FieldName:lev1_Descr,Field_GroupIndex:-1,Field_Index:6,"_s));
            w.saveWindowSettings();
        }
        QVERIFY(f.db.rawSetting(int(Param::SpecWindowSettings)).has_value());
        // The second window gets no settings from the test, so what it shows differently from a
        // new one must come from the database.
        TFormConfig &again = f.open(id);
        QVERIFY(!again.fixedRowsAction()->isChecked());
        QVERIFY(!again.grid()->fixedRowHeight());
        QVERIFY(!again.offersShowBlockedAction()->isChecked());
        QVERIFY(!again.grid()->columns()[F::col_Vendor].visible);
        QVERIFY(again.grid()->columns()[F::col_Descr].visible);
        QCOMPARE(again.grid()->columns()[F::col_Descr].width, expectedDescrWidth);
        // Makes sure that the width compared above is a scaled one and not the 500 that was set.
        QVERIFY(expectedDescrWidth != 300 && expectedDescrWidth != 500);
    }

    void savedWindowsReopenTheirSpecification() {
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = 10, .price = 1, .count = 1, .orderNo = 1}});
        IniFile ini;
        {
            // The section lives in a block of its own, so writing is over before the same section
            // is opened for reading.
            IniSection section(ini, u"Form0"_s);
            f.open(id).saveState(section);
        }
        // Made from a const IniFile, so this section can only serve for reading.
        const IniSection section(std::as_const(ini), u"Form0"_s);
        TFormConfig restored(f.db.dm(), f.services);
        // ShowConfig is not called here: restoreState itself has to find the specification's ID in
        // the section and load the rows.
        QVERIFY(restored.restoreState(section));
        QCOMPARE(restored.configId(), id);
        QCOMPARE(restored.grid()->recordCount(), 1);
        QVERIFY(restored.tabCaption().startsWith(u"Спецификация: Заказ"_s));
        // A specification deleted since is not reopened.
        f.db.dm().Connection.exec(u"delete from cfg_list"_s);
        TFormConfig gone(f.db.dm(), f.services);
        // The section still names the deleted specification. The false result tells the caller
        // that there is no window to bring back.
        QVERIFY(!gone.restoreState(section));
    }

    void theRegistryOpensTheWindowOfASpecification() {
        Fixture f;
        const qint64 id =
            f.addSpec({{.id = 1, .pitemId = 10, .price = 1, .count = 1, .orderNo = 1}});
        const WindowRegistry kinds = programWindowKinds(f.db.dm(), &f.services);
        const WindowKind *kind = kinds.find(FormType::Config);
        QVERIFY(kind && kind->available());
        // The caller owns the window that create returns, hence the unique_ptr. The key passed in
        // is the specification's ID, and the window comes back already loaded.
        std::unique_ptr<QWidget> w(kind->create(WindowArgs::forKey(id)));
        auto *config = qobject_cast<TFormConfig *>(w.get());
        QVERIFY(config);
        QCOMPARE(config->grid()->recordCount(), 1);
        // A specification that does not exist opens nothing.
        QVERIFY(!kind->create(WindowArgs::forKey(qint64(404))));
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(FormConfigTest)
#include "form_config_test.moc"
