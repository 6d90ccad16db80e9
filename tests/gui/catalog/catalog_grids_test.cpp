// The two-level catalogue grid: its columns and default layout, the item rows of a loader's
// result, the offers under an item with their display status, the one city mapping on both
// levels, the view options and their settings entries, hints, row colours and copying.

#include "catalog/catalog_grids.h"
#include "catalog/catalog_loader.h"
#include "catalog_builder.h"
#include "db/tdm.h"
#include "grid/grid_loader.h"
#include "grid/grid_model.h"
#include "gui_test_support.h"
#include "search/search_query.h"
#include "search/search_result.h"
#include "settings/dialog_test_support.h"
#include "text/comma_list.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::CatalogBuilder;

namespace {

using G = CatalogGrid;

// Category 1 holds items 5, 6 and 7; item 5 has four offers in two price files, item 6 one
// offer without availability, item 7 one offer.
void buildCatalogue(SqliteConnection &db) {
    // The later expectations hang on these numbers. Offers 1 and 3 lie in the file "Альфа опт" and
    // 2 and 4 in "Бета", which gives the row order 1, 3, 2, 4. Offers 1 and 2 have availability, 3
    // and 4 have none. Offer 1 costs 100.004 against the item's 100, near enough for the
    // best-price colour. Changing one value here can break several tests at once.
    CatalogBuilder(db)
        .vendor(1, u"Seagate"_s)
        .category({.id = 1, .parentId = 0, .name = u"Диски"_s, .detailList = u"1"_s, .order = 1})
        .category({.id = 2, .parentId = 0, .name = u"Пусто"_s, .detailList = u""_s, .order = 2})
        .items({
            {.id = 5,
             .categoryId = 1,
             .vendorId = 1,
             .pn = u"ST1000"_s,
             .descr = u"Диск 1 ТБ"_s,
             .price = 100,
             .link = u"http://example.com/5"_s,
             .stock = 20100},
            {.id = 6,
             .categoryId = 1,
             .vendorId = 1,
             .pn = u"WD20"_s,
             .descr = u"Диск 2 ТБ"_s,
             .price = 0,
             .stock = 0},
            {.id = 7,
             .categoryId = 1,
             .vendorId = 1,
             .pn = u"TOSH"_s,
             .descr = u"Диск 3 ТБ"_s,
             .price = 50,
             .link = u"http://example.com/7"_s,
             .stock = 312000},
        })
        .file({.id = 100, .formatId = 10, .date = 45000.5, .descr = u"Альфа опт"_s})
        .file({.id = 101, .formatId = 11, .date = 45001, .descr = u"Бета"_s})
        .positions({
            {.id = 1,
             .itemId = 5,
             .fileId = 100,
             .pn = u"ST1000"_s,
             .descr = u"Disk"_s,
             .orPrice = 1234.5,
             .priceType = 2,
             .price = 100.004,
             .stock = 20100,
             .status = 0,
             .vendCode = u"A-1"_s},
            {.id = 2,
             .itemId = 5,
             .fileId = 101,
             .pn = u"ST1000"_s,
             .descr = u"Disk B"_s,
             .orPrice = 120,
             .priceType = 1,
             .price = 120,
             .stock = 3,
             .status = 2,
             .vendCode = u"B-2"_s},
            {.id = 3,
             .itemId = 5,
             .fileId = 100,
             .pn = u"ST1000"_s,
             .descr = u"Disk C"_s,
             .orPrice = 100,
             .priceType = 2,
             .price = 100,
             .stock = 0,
             .status = 2,
             .vendCode = u"A-3"_s},
            {.id = 4,
             .itemId = 5,
             .fileId = 101,
             .pn = u"ST1000"_s,
             .descr = u"Disk D"_s,
             .orPrice = 90,
             .priceType = 3,
             .price = 90,
             .stock = 0,
             .status = 6,
             .vendCode = u"B-4"_s},
            {.id = 5,
             .itemId = 6,
             .fileId = 100,
             .pn = u"WD20"_s,
             .descr = u"WD"_s,
             .price = 10,
             .stock = 0,
             .status = 0},
            {.id = 6,
             .itemId = 7,
             .fileId = 101,
             .pn = u"TOSH"_s,
             .descr = u"Toshiba"_s,
             .price = 50,
             .stock = 312000,
             .status = 1},
        });
}

// Runs the real loader and turns its result into the comma list text that one overload of
// loadItems takes. A category with an empty detail list gives a text that loads as 0 rows. With
// showBlocked false, item 6 is still returned although its stock is 0.
QString itemsOf(SqliteConnection &db, int treeId, bool showBlocked = false) {
    return loadCatalogItems(db, {treeId, showBlocked}).commaList();
}

// Finds the record by the value of the id column. A record number is not a position on screen:
// shownRecords() gives the display order and rowOfRecord() the model row. Callers that index with
// the result first check that it is not negative.
int recordOfItem(const CatalogGrid &grid, qint64 id) {
    return test::recordWith(grid.data(), G::lev1_Id, id);
}

// The same search inside one offer view. Record numbers belong to that view alone, so a number
// found in the view of item 5 means nothing in the view of item 7.
int recordOfOffer(const DataGrid &view, qint64 id) {
    return test::recordWith(view.data(), G::lev2_Id, id);
}

// Lets the city test address both levels by caption, because the same city has a different index
// on each: "Москва" is column 5 of the items and column 6 of the offers. The first match wins.
int columnByCaption(const DataGrid &grid, const QString &caption) {
    for (int c = 0; c < grid.columns().count(); ++c) {
        if (grid.columns()[c].caption == caption)
            return c;
    }
    // Not found. Callers must test for this before using the result as an index.
    return -1;
}

// Reads the ids by record number and not through the shown order, so the result tells in which
// order the rows were loaded. Ids become strings so that a failed comparison prints the two lists.
QStringList offerIdsOf(const DataGrid &view) {
    QStringList ids;
    for (int r = 0; r < view.recordCount(); ++r)
        ids << QString::number(view.data().integer(r, G::lev2_Id));
    return ids;
}

} // namespace

// Runs on a fresh temporary database and a fresh grid for each test function, and for each data
// row of the table-driven ones, since QTest calls init() and cleanup() around them. No test can
// therefore lean on options, widths or expanded rows left by another.
class CatalogGridsTest : public QObject {
    Q_OBJECT

private:
    // Holds the database the grid reads from. It is declared before m_grid, so that even without
    // cleanup() the grid would be destroyed first and never outlive the data module it was built
    // on.
    std::unique_ptr<test::TempDataModule> m_module;
    std::unique_ptr<CatalogGrid> m_grid;

    TDM &dm() { return m_module->dm(); }
    CatalogGrid &grid() { return *m_grid; }
    // Loads through the comma list path and drops the row count. Loading replaces the records and
    // collapses the rows, so record numbers and detail views fetched earlier must be looked up
    // again afterwards.
    void loadCategory(int treeId, bool showBlocked = false) {
        grid().loadItems(itemsOf(dm().Connection, treeId, showBlocked));
    }

private slots:
    // Expected texts such as "1,234.50 USD" and "100.00" need a comma between thousands and a
    // decimal point, whatever the locale of the machine. Once for the whole run is enough.
    void initTestCase() { test::useEnglishNumbers(); }

    void init() {
        // The order matters: the module first, then the rows, then the grid, which takes the
        // module in its constructor.
        m_module = std::make_unique<test::TempDataModule>();
        buildCatalogue(dm().Connection);
        m_grid = std::make_unique<CatalogGrid>(dm());
        m_grid->resize(900, 600);
    }

    // The reverse of init(): the grid goes while its data module is still alive.
    void cleanup() {
        m_grid.reset();
        m_module.reset();
    }

    // One row for each of the fifteen item columns, numbered as in the grid: five leading ones,
    // eight cities at 5 to 12, then vendor and link. A column inserted in the middle shifts the
    // numbers after it, and the index in the stored layout with them.
    void itemColumns_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("customizable");
        QTest::addColumn<bool>("resizable");
        QTest::addColumn<int>("fixedWidth"); // 0: any
        // The enum values travel as int, a type QTest can store and print without further help.
        const int S = int(GridValueType::String), I = int(GridValueType::Integer),
                  B = int(GridValueType::Boolean), F = int(GridValueType::Float),
                  W = int(GridValueType::Word);
        QTest::newRow("id") << 0 << u"lev1_Id"_s << u"#"_s << I << false << true << true << 0;
        QTest::newRow("detail filled")
            << 1 << u"lev1_DetailFilled"_s << u"DetailFilled"_s << B << false << false << true << 0;
        QTest::newRow("part number")
            << 2 << u"lev1_Vendcode"_s << u"Парт номер"_s << S << true << true << true << 0;
        QTest::newRow("description")
            << 3 << u"lev1_Descr"_s << u"Наименование"_s << S << true << true << true << 0;
        QTest::newRow("price") << 4 << u"lev1_Uniprice"_s << u"Цена"_s << F << true << true << true
                               << 0;
        const QStringList names{u"Msk"_s, u"Spb"_s, u"Ekb"_s, u"Nvs"_s,
                                u"Rnd"_s, u"Sam"_s, u"Chl"_s, u"Nnv"_s};
        const QStringList cities{u"Москва"_s,      u"С.Петербург"_s,    u"Екатеринбург"_s,
                                 u"Новосибирск"_s, u"Ростов на Дону"_s, u"Самара"_s,
                                 u"Челябинск"_s,   u"Н.Новгород"_s};
        // The lists of names and cities run in step with the column index: k = 4 gives column 9,
        // lev1_Rnd, "Ростов на Дону". City columns are the narrow kind: 22 wide and not resizable.
        for (int k = 0; k < 8; ++k) {
            QTest::newRow(qPrintable(cities[k]))
                << 5 + k << u"lev1_"_s + names[k] << cities[k] << W << true << true << false << 22;
        }
        QTest::newRow("vendor") << 13 << u"lev1_Vendor"_s << u"Производитель"_s << S << true << true
                                << true << 0;
        QTest::newRow("link") << 14 << u"lev1_Link"_s << u"Ссылка"_s << S << true << true << false
                              << 22;
    }

    void itemColumns() {
        QFETCH(int, column);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, type);
        QFETCH(bool, visible);
        QFETCH(bool, customizable);
        QFETCH(bool, resizable);
        QFETCH(int, fixedWidth);
        // The table only looks at the columns it names, so this count is what catches a column
        // added at the end.
        QCOMPARE(grid().columns().count(), 15);
        const GridColumn &c = grid().columns()[column];
        QCOMPARE(c.name, name);
        QCOMPARE(c.caption, caption);
        QCOMPARE(int(c.type), type);
        QCOMPARE(c.visible, visible);
        QCOMPARE(c.customizable, customizable);
        QCOMPARE(c.resizable, resizable);
        // Resizable columns carry 0 in the table and their width is left unchecked here; the
        // stored default widths are compared in defaultLayoutApplies().
        if (fixedWidth > 0)
            QCOMPARE(c.width, fixedWidth);
    }

    // One row for each of the nineteen offer columns. The cities start at 6 here, one later than
    // on the item level, so code that works on both levels cannot reuse a column number. The id
    // and the price type are neither visible nor customizable.
    void offerColumns_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("customizable");
        QTest::addColumn<bool>("resizable");
        QTest::addColumn<int>("fixedWidth");
        const int S = int(GridValueType::String), I = int(GridValueType::Integer),
                  F = int(GridValueType::Float), W = int(GridValueType::Word),
                  D = int(GridValueType::DateTime);
        QTest::newRow("id") << 0 << u"lev2_Id"_s << u"ID"_s << I << false << false << true << 0;
        QTest::newRow("supplier") << 1 << u"lev2_Supplier"_s << u"Поставщик"_s << S << true << true
                                  << true << 0;
        QTest::newRow("supplier code")
            << 2 << u"lev2_Vendcode"_s << u"Код поставщика"_s << S << true << true << true << 0;
        QTest::newRow("part number")
            << 3 << u"lev2_PN"_s << u"Парт номер"_s << S << true << true << true << 0;
        QTest::newRow("description")
            << 4 << u"lev2_Descr"_s << u"Наименование"_s << S << true << true << true << 0;
        QTest::newRow("price") << 5 << u"lev2_Uniprice"_s << u"Цена"_s << F << true << true << true
                               << 0;
        const QStringList names{u"Msk"_s, u"Spb"_s, u"Ekb"_s, u"Nvs"_s,
                                u"Rnd"_s, u"Sam"_s, u"Chl"_s, u"Nnv"_s};
        const QStringList cities{u"Москва"_s,      u"С.Петербург"_s,    u"Екатеринбург"_s,
                                 u"Новосибирск"_s, u"Ростов на Дону"_s, u"Самара"_s,
                                 u"Челябинск"_s,   u"Н.Новгород"_s};
        // The same eight cities in the same order as for the items, shifted by one: k = 0 is
        // column 6, k = 7 is column 13, and the list price follows at 14.
        for (int k = 0; k < 8; ++k) {
            QTest::newRow(qPrintable(cities[k]))
                << 6 + k << u"lev2_"_s + names[k] << cities[k] << W << true << true << false << 22;
        }
        QTest::newRow("list price")
            << 14 << u"lev2_Orprice"_s << u"Цена из прайса"_s << F << true << true << true << 0;
        QTest::newRow("price type")
            << 15 << u"lev2_Pricetype"_s << u"PRICETYPE"_s << W << false << false << true << 0;
        QTest::newRow("date") << 16 << u"lev2_Pricedate"_s << u"Дата"_s << D << true << true << true
                              << 0;
        QTest::newRow("status") << 17 << u"lev2_Status"_s << u"Статус"_s << W << true << true
                                << false << 22;
        QTest::newRow("link") << 18 << u"lev2_Link"_s << u"Ссылка"_s << S << true << true << false
                              << 22;
    }

    void offerColumns() {
        QFETCH(int, column);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, type);
        QFETCH(bool, visible);
        QFETCH(bool, customizable);
        QFETCH(bool, resizable);
        QFETCH(int, fixedWidth);
        // detailLevel() holds the column set that the offer views share, so the columns can be
        // checked without loading a category or opening an item.
        const GridColumns &columns = grid().detailLevel()->columns();
        QCOMPARE(columns.count(), 19);
        const GridColumn &c = columns[column];
        QCOMPARE(c.name, name);
        QCOMPARE(c.caption, caption);
        QCOMPARE(int(c.type), type);
        QCOMPARE(c.visible, visible);
        QCOMPARE(c.customizable, customizable);
        QCOMPARE(c.resizable, resizable);
        if (fixedWidth > 0)
            QCOMPARE(c.width, fixedWidth);
    }

    void linkIsNotFilterableAndPricesAlignRight() {
        QVERIFY(!grid().columns()[G::lev1_Link].filterable);
        QVERIFY(!grid().detailLevel()->columns()[G::lev2_Link].filterable);
        QVERIFY(grid().columns()[G::lev1_Uniprice].alignment & Qt::AlignRight);
        for (int c : {int(G::lev2_Uniprice), int(G::lev2_Orprice), int(G::lev2_Pricedate)})
            QVERIFY2(grid().detailLevel()->columns()[c].alignment & Qt::AlignRight,
                     qPrintable(grid().detailLevel()->columns()[c].name));
        // These two columns must sort by value. As text, "1,234.50" would come before "120.00"
        // because the comma sorts before the digit 2, and dates written day first would be ordered
        // by day instead of by time.
        QVERIFY(!grid().detailLevel()->columns()[G::lev2_Orprice].sortByDisplayText);
        QVERIFY(!grid().detailLevel()->columns()[G::lev2_Pricedate].sortByDisplayText);
    }

    // The stored default begins and ends where the window's own keys leave off.
    void defaultLayoutText() {
        // The text is one comma list in which a G1N or G2N entry names a column and the entries
        // after it, up to the next name, describe that column. Cities have no width entry, since
        // their width is fixed: lev1_Sam follows directly after the G1V of lev1_Rnd.
        const QString text = CatalogGrid::defaultLayoutEntries();
        QVERIFY(text.startsWith(u"G1N:lev1_Vendcode,G1GI:-1,G1I:2,G1SI:-1,G1SO:0,G1V:-1,G1W:55,"
                                "G1N:lev1_Descr,"_s));
        QVERIFY(text.contains(u",G1N:lev1_Uniprice,G1GI:-1,G1I:4,G1SI:0,G1SO:2,G1V:-1,G1W:76,"_s));
        QVERIFY(text.contains(u",G1N:lev1_Rnd,G1GI:-1,G1I:9,G1SI:-1,G1SO:0,G1V:-1,"
                              "G1N:lev1_Sam,G1GI:-1,G1I:10,"_s));
        QVERIFY(text.contains(u",G2N:lev2_Orprice,G2GI:-1,G2I:14,G2SI:-1,G2SO:0,G2V:-1,G2W:96,"
                              "G2N:lev2_Pricedate,G2GI:-1,G2I:16,"_s));
        QVERIFY(text.endsWith(u",G2N:lev2_Link,G2GI:-1,G2I:18,G2SI:-1,G2SO:0,G2V:-1"_s));
        // Thirteen of fifteen item columns and seventeen of nineteen offer columns are written.
        // The item text starts at index 2, and the offer text goes from index 14 straight to 16,
        // passing over the price type.
        QCOMPARE(text.count(u"G1N:"_s), 13);
        QCOMPARE(text.count(u"G2N:"_s), 17);
    }

    // A grid whose layout was rearranged gets the default's order, widths and sorting back,
    // and writes the same entries again (plus the hidden id it has and the default leaves out).
    void defaultLayoutApplies() {
        // Moves the vendor to position 2, hides the description and narrows the offers'
        // description, so that the default has an order, a visibility and widths to undo.
        QStringList scrambled{u"G1N:lev1_Vendor"_s, u"G1I:2"_s, u"G1W:300"_s,
                              u"G1N:lev1_Descr"_s,  u"G1V:0"_s, u"G2N:lev2_Descr"_s,
                              u"G2I:1"_s,           u"G2W:10"_s};
        grid().applySettings(scrambled);
        // Makes sure the disturbance took effect. Without it the checks below would also pass on a
        // grid that ignored both calls.
        QCOMPARE(grid().columns().columnAt(2), int(G::lev1_Vendor));

        const QStringList rest =
            grid().applySettings(CatalogGrid::defaultLayoutEntries().split(u','));
        // applySettings() returns the entries it did not recognise. An empty rest means that the
        // default contains nothing the grid cannot read back.
        QVERIFY(rest.isEmpty());
        const std::vector<int> itemOrder(grid().columns().order());
        std::vector<int> expected;
        // In the default order, each column stands at the position equal to its own number, so the
        // expected order is simply 0 to 14, with the two columns the text leaves out back in their
        // places.
        for (int c = 0; c < G::ItemColumnCount; ++c)
            expected.push_back(c);
        QCOMPARE(itemOrder, expected);
        QCOMPARE(grid().columns()[G::lev1_Vendcode].width, 55);
        QCOMPARE(grid().columns()[G::lev1_Descr].width, 644);
        QVERIFY(grid().columns()[G::lev1_Descr].visible);
        QCOMPARE(grid().columns()[G::lev1_Uniprice].width, 76);
        // From the entries G1SI:0 and G1SO:2: first sort key, descending.
        QCOMPARE(grid().columns()[G::lev1_Uniprice].sortIndex, 0);
        QCOMPARE(grid().columns()[G::lev1_Uniprice].sortOrder, GridSortOrder::Descending);
        QCOMPARE(grid().columns()[G::lev1_Vendor].width, 35);
        const GridColumns &offers = grid().detailLevel()->columns();
        // The scrambled layout had put this column at position 1 with width 10; G2I:4 and its
        // width entry bring both back.
        QCOMPARE(offers.position(G::lev2_Descr), 4);
        QCOMPARE(offers[G::lev2_Descr].width, 406);
        QCOMPARE(offers[G::lev2_Orprice].width, 96);
        QCOMPARE(offers[G::lev2_Pricedate].width, 62);

        const QStringList written = grid().settingsEntries();
        // The written list starts with five option entries, where -1 stands for on and 0 for off.
        // The column entries follow, which is why the next checks start at 5.
        QCOMPARE(written.mid(0, 5),
                 (QStringList{u"IWW:-1"_s, u"ISB:-1"_s, u"PWW:-1"_s, u"PSB:-1"_s, u"PE:0"_s}));
        // The id column is hidden but customizable, so it is written with its name, visibility and
        // width. These three entries come on top of the five options, and the remainder from 8 on
        // must equal the default exactly.
        QCOMPARE(written.mid(5, 3), (QStringList{u"G1N:lev1_Id"_s, u"G1V:0"_s, u"G1W:80"_s}));
        QCOMPARE(written.mid(8).join(u','), CatalogGrid::defaultLayoutEntries());
    }

    void settingsKeysAndWindowEntries() {
        // The grid takes its own keys out of a mixed list and hands back the others in their
        // original order, so that the window can read its entries from the same stored text. The
        // five options are given the opposite of their initial values, which makes an ignored key
        // visible.
        const QStringList rest = grid().applySettings(
            {u"TW:150"_s, u"IWW:0"_s, u"ISB:0"_s, u"XX:1"_s, u"PWW:0"_s, u"PSB:0"_s, u"PE:-1"_s,
             u"TE:1"_s, u"G1N:lev1_Vendor"_s, u"G1W:99"_s, u"G2N:lev2_Supplier"_s, u"G2W:77"_s});
        QCOMPARE(rest, (QStringList{u"TW:150"_s, u"XX:1"_s, u"TE:1"_s}));
        QVERIFY(!grid().options().itemsFixedRowHeight);
        QVERIFY(!grid().options().itemsShowBlocked);
        QVERIFY(!grid().options().offersFixedRowHeight);
        QVERIFY(!grid().options().offersShowBlocked);
        QVERIFY(grid().options().extendedDate);
        // The options must also act on the two levels, not just be remembered: IWW governs the
        // item rows and PWW the offer rows.
        QVERIFY(!grid().fixedRowHeight());
        QVERIFY(!grid().detailLevel()->fixedRowHeight());
        QCOMPARE(grid().columns()[G::lev1_Vendor].width, 99);
        QCOMPARE(grid().detailLevel()->columns()[G::lev2_Supplier].width, 77);
        const QStringList written = grid().settingsEntries();
        QCOMPARE(written.mid(0, 5),
                 (QStringList{u"IWW:0"_s, u"ISB:0"_s, u"PWW:0"_s, u"PSB:0"_s, u"PE:-1"_s}));
        QVERIFY(written.contains(u"G2W:77"_s));
        // Any other integer is true, and a value that is no number leaves the option.
        grid().applySettings({u"IWW:5"_s, u"PE:x"_s});
        // The first option was off before, so 5 has switched it on. The second was on from PE:-1,
        // and reading "x" as zero would have switched it off.
        QVERIFY(grid().options().itemsFixedRowHeight);
        QVERIFY(grid().options().extendedDate);
    }

    // Code 20100 in an item row and in its offer: Екатеринбург 1, Самара 2, the others 0; and
    // 312000 puts digit 4 under Самара and digit 5 under Ростов на Дону too.
    void cityMapping_data() {
        // The expected numbers are decimal digits of the stock code. In 20100 the hundreds digit 1
        // belongs to Екатеринбург and the ten-thousands digit 2 to Самара. In 312000 the thousands
        // digit 2 belongs to Новосибирск, the ten-thousands digit 1 to Самара and the
        // hundred-thousands digit 3 to Ростов на Дону. The digits do not follow the column order:
        // Ростов на Дону stands before Самара in the grid but takes the higher digit.
        QTest::addColumn<QString>("city");
        QTest::addColumn<int>("item5");
        QTest::addColumn<int>("item7");
        QTest::newRow("Москва") << u"Москва"_s << 0 << 0;
        QTest::newRow("С.Петербург") << u"С.Петербург"_s << 0 << 0;
        QTest::newRow("Екатеринбург") << u"Екатеринбург"_s << 1 << 0;
        QTest::newRow("Новосибирск") << u"Новосибирск"_s << 0 << 2;
        QTest::newRow("Самара") << u"Самара"_s << 2 << 1;
        QTest::newRow("Ростов на Дону") << u"Ростов на Дону"_s << 0 << 3;
        QTest::newRow("Челябинск") << u"Челябинск"_s << 0 << 0;
        QTest::newRow("Н.Новгород") << u"Н.Новгород"_s << 0 << 0;
    }

    void cityMapping() {
        QFETCH(QString, city);
        QFETCH(int, item5);
        QFETCH(int, item7);
        // With this option on, offers without availability are left out of the views; off, they
        // are loaded too.
        grid().setOffersShowBlocked(false);
        loadCategory(1);
        const int r5 = recordOfItem(grid(), 5), r7 = recordOfItem(grid(), 7);
        QVERIFY(r5 >= 0 && r7 >= 0);
        // Looked up by caption, so that a digit placed under the wrong city fails even if the
        // column numbers agree with each other.
        const int itemColumn = columnByCaption(grid(), city);
        QVERIFY(itemColumn >= 0);
        QCOMPARE(grid().data().integer(r5, itemColumn), item5);
        QCOMPARE(grid().data().integer(r7, itemColumn), item7);

        // Opening an item is what loads its offers and creates its view. Before that detailView()
        // returns null, so the order of these lines matters.
        grid().setExpanded(r5, true);
        grid().setExpanded(r7, true);
        DataGrid *offers5 = grid().detailView(r5);
        DataGrid *offers7 = grid().detailView(r7);
        QVERIFY(offers5 && offers7);
        // A separate lookup for the offer level, because of the shifted column numbers. One lookup
        // serves both views, as they share their columns.
        const int offerColumn = columnByCaption(*offers5, city);
        QVERIFY(offerColumn >= 0);
        // Offer 1 carries the same stock code as item 5, and offer 6 the same as item 7, so the
        // digits expected on the item level hold here too.
        QCOMPARE(offers5->data().integer(recordOfOffer(*offers5, 1), offerColumn), item5);
        QCOMPARE(offers7->data().integer(recordOfOffer(*offers7, 6), offerColumn), item7);
    }

    void itemRows() {
        // The return value is the number of rows loaded, with item 6 among them although it has
        // neither price nor stock.
        QCOMPARE(grid().loadItems(itemsOf(dm().Connection, 1)), 3);
        const int r = recordOfItem(grid(), 5);
        QVERIFY(r >= 0);
        const GridData &d = grid().data();
        QCOMPARE(d.text(r, G::lev1_Vendcode), u"ST1000"_s);
        QCOMPARE(d.text(r, G::lev1_Descr), u"Диск 1 ТБ"_s);
        QCOMPARE(d.number(r, G::lev1_Uniprice), 100.0);
        QCOMPARE(d.text(r, G::lev1_Vendor), u"Seagate"_s);
        QCOMPARE(d.text(r, G::lev1_Link), u"http://example.com/5"_s);
        for (int rec = 0; rec < grid().recordCount(); ++rec) {
            // The column is not part of the loader's result. The grid has to set it to false
            // itself; a null would leave it open whether the offers were loaded.
            QVERIFY(!d.isNull(rec, G::lev1_DetailFilled));
            QVERIFY(!d.boolean(rec, G::lev1_DetailFilled));
            QVERIFY(!grid().isExpanded(rec));
        }
        // Shown by price, highest first.
        const std::vector<int> shown = grid().shownRecords();
        // The prices are 100, 50 and 0 for items 5, 7 and 6. The sort is in force without any
        // stored layout having been applied.
        QCOMPARE(d.integer(shown[0], G::lev1_Id), 5);
        QCOMPARE(d.integer(shown[1], G::lev1_Id), 7);
        QCOMPARE(d.integer(shown[2], G::lev1_Id), 6);
        // A category with an empty list shows nothing; a new load replaces the rows.
        QCOMPARE(grid().loadItems(itemsOf(dm().Connection, 2)), 0);
        QCOMPARE(grid().recordCount(), 0);
    }

    // The loader's rows as read give the same records as their comma list.
    void itemRowsAsRead() {
        // A second grid takes the same category through the text overload and serves as the
        // reference for the overload that takes the loader's result directly.
        CatalogGrid fromText(dm());
        fromText.loadItems(itemsOf(dm().Connection, 1));
        QCOMPARE(grid().loadItems(loadCatalogItems(dm().Connection, {1, false})), 3);
        QCOMPARE(grid().recordCount(), fromText.recordCount());
        for (int r = 0; r < grid().recordCount(); ++r) {
            // The comparison covers hidden columns and the cities as well, so a stock code split
            // differently on one of the two paths shows up here.
            for (int c = 0; c < G::ItemColumnCount; ++c) {
                QVERIFY2(grid().data().plainText(r, c) == fromText.data().plainText(r, c),
                         qPrintable(u"record %1 column %2"_s.arg(r).arg(c)));
            }
        }
        // Two grids with the same mistake would still be equal, so one cell is also checked
        // against a known value: digit 2 of 20100.
        QCOMPARE(grid().data().integer(recordOfItem(grid(), 5), G::lev1_Sam), 2);
    }

    // A load that is no longer wanted leaves the rows that are shown.
    void itemRowsStayWhenNoLongerCurrent() {
        loadCategory(1);
        // The callback answers whether the load is still wanted. On false the call returns -1,
        // which differs from the 0 of a category without rows, and the three rows loaded before
        // stay in place.
        QCOMPARE(grid().loadItems(itemsOf(dm().Connection, 2), [] { return false; }), -1);
        QCOMPARE(grid().recordCount(), 3);
        QVERIFY(recordOfItem(grid(), 5) >= 0);
    }

    // A result too large to read on the user-interface thread comes through the other
    // thread with the same cells; one no longer wanted changes nothing there either.
    void largeResult() {
        // Builds the text by hand in the loader's cell order: id, part number, description, price,
        // stock code, vendor, link. Each row is a comma list of its own and becomes a single
        // element of the outer list. The filler alone adds 60 characters to each of the 5000 rows.
        QStringList rows;
        const QString filler(60, u'x');
        for (int i = 1; i <= 5000; ++i) {
            rows << writeCommaList({QString::number(i), u"PN%1"_s.arg(i), u"Товар "_s + filler,
                                    u"12.5"_s, u"20100"_s, u"Vendor"_s, QString()});
        }
        const QString text = writeCommaList(rows);
        // Guards the purpose of the test: below this size the text would not take the path through
        // the other thread, and the checks would pass without having tried it.
        QVERIFY(text.size() >= kPreparedTextSize);
        QCOMPARE(grid().loadItems(text, [] { return false; }), -1);
        QCOMPARE(grid().recordCount(), 0);
        // The call returns only when the rows are in the grid, with the same count as on the
        // direct path, so the cells can be read right away.
        QCOMPARE(grid().loadItems(text), 5000);
        // Searched by id, so the test does not depend on the record number the row was given.
        const int r = recordOfItem(grid(), 4321);
        QVERIFY(r >= 0);
        const GridData &d = grid().data();
        QCOMPARE(d.text(r, G::lev1_Vendcode), u"PN4321"_s);
        QCOMPARE(d.number(r, G::lev1_Uniprice), 12.5);
        QCOMPARE(d.integer(r, G::lev1_Sam), 2);
        QCOMPARE(d.integer(r, G::lev1_Ekb), 1);
        QCOMPARE(d.integer(r, G::lev1_Rnd), 0);
        // Cells prepared on the other thread must also include this column, which the text does
        // not contain.
        QVERIFY(!d.isNull(r, G::lev1_DetailFilled));
        QVERIFY(!d.boolean(r, G::lev1_DetailFilled));
    }

    // Rows as read, many of them: through the other thread as well.
    void largeResultAsRead() {
        const ResultRealFormat real;
        // Takes a fixed number of cells per row. The seven appends in the loop must keep the cell
        // order used in largeResult(), since nothing but their sequence tells which cell a value
        // belongs to.
        SearchResult rows(ItemCell::Count);
        for (int i = 1; i <= 3000; ++i) {
            rows.appendInteger(i);
            const QByteArray pn = "PN" + QByteArray::number(i);
            rows.appendText(pn.constData(), pn.size());
            rows.appendText("Item", 4);
            rows.appendReal(7.25, real);
            rows.appendInteger(312000);
            rows.appendText("Vendor", 6);
            // A row without a link still needs its last cell; leaving it out would shift the
            // values of the rows that follow.
            rows.appendText(nullptr, 0);
        }
        // The result is handed over by move, so rows must not be read after this line.
        QCOMPARE(grid().loadItems(std::move(rows)), 3000);
        const int r = recordOfItem(grid(), 2999);
        QVERIFY(r >= 0);
        QCOMPARE(grid().data().text(r, G::lev1_Vendcode), u"PN2999"_s);
        QCOMPARE(grid().data().number(r, G::lev1_Uniprice), 7.25);
        // From 312000: digit 1 under Самара and digit 3 under Ростов на Дону, as on the path
        // through the text.
        QCOMPARE(grid().data().integer(r, G::lev1_Sam), 1);
        QCOMPARE(grid().data().integer(r, G::lev1_Rnd), 3);
        QVERIFY(!grid().data().isNull(r, G::lev1_DetailFilled));
    }

    // A position without availability shows 4 for a status of 4 or less and the status plus
    // 5 above; one with availability keeps its status. Rows come by price file name.
    void offerRowsAndDisplayStatus() {
        // Offers 3 and 4 have no availability, and they are the ones whose status is changed for
        // display, so they must be loaded.
        grid().setOffersShowBlocked(false);
        loadCategory(1);
        const int r5 = recordOfItem(grid(), 5);
        grid().setExpanded(r5, true);
        DataGrid *view = grid().detailView(r5);
        QVERIFY(view);
        // Opening the item has set the mark that loadItems() left false. The offers option uses
        // the same distinction: loaded items are refilled, the others wait.
        QVERIFY(grid().data().boolean(r5, G::lev1_DetailFilled));
        // File name first: "Альфа опт" holds offers 1 and 3, "Бета" holds 2 and 4.
        QCOMPARE(offerIdsOf(*view), (QStringList{u"1"_s, u"3"_s, u"2"_s, u"4"_s}));
        const GridData &d = view->data();
        auto status = [&](qint64 id) {
            return d.integer(recordOfOffer(*view, id), G::lev2_Status);
        };
        // Traced: offers 1 and 2 have a stock code and keep 0 and 2. Offer 3 has none and status
        // 2, which is not above 4, so it shows 4. Offer 4 has none and status 6, so it shows 6 + 5
        // = 11.
        QCOMPARE(status(1), 0);
        QCOMPARE(status(2), 2);
        QCOMPARE(status(3), 4);
        QCOMPARE(status(4), 11);
        const int o1 = recordOfOffer(*view, 1);
        QCOMPARE(d.text(o1, G::lev2_Supplier), u"Альфа опт"_s);
        QCOMPARE(d.text(o1, G::lev2_Vendcode), u"A-1"_s);
        QCOMPARE(d.text(o1, G::lev2_PN), u"ST1000"_s);
        QCOMPARE(d.text(o1, G::lev2_Descr), u"Disk"_s);
        // The cell keeps the full value; rounding to two places is left to the display text.
        QCOMPARE(d.number(o1, G::lev2_Uniprice), 100.004);
        QCOMPARE(d.number(o1, G::lev2_Orprice), 1234.5);
        QCOMPARE(d.integer(o1, G::lev2_Pricetype), 2);
        QCOMPARE(d.number(o1, G::lev2_Pricedate), 45000.5);
        // The last argument chooses the form: false gives the text for the screen with separated
        // thousands, true the text form without them. Price type 2 supplies the "USD".
        QCOMPARE(view->displayText(o1, G::lev2_Orprice, false), u"1,234.50 USD"_s);
        QCOMPARE(view->displayText(o1, G::lev2_Orprice, true), u"1234.50 USD"_s);
        const int o2 = recordOfOffer(*view, 2);
        QCOMPARE(view->displayText(o2, G::lev2_Status, true),
                 u"Некондиция или повреждена упаковка"_s);
        // On screen the status cell has no text; the words appear in text form only.
        QCOMPARE(view->displayText(o2, G::lev2_Status, false), QString());
        // The stock code of offer 2 is 3, so its units digit falls under Москва, and 3 reads as
        // "Транзит".
        QCOMPARE(view->displayText(o2, G::lev2_Msk, true), u"Транзит"_s);
    }

    void datesFollowTheExtendedOption() {
        loadCategory(1);
        const int r5 = recordOfItem(grid(), 5);
        grid().setExpanded(r5, true);
        DataGrid *view = grid().detailView(r5);
        const int o1 = recordOfOffer(*view, 1);
        // The stored date is a day count with the time as its fraction: 45000 is 15 March 2023,
        // and the .5 is noon, which the short form drops.
        QCOMPARE(view->displayText(o1, G::lev2_Pricedate, true), u"15.03.2023"_s);
        grid().setExtendedDate(true);
        // The view was opened before the option changed and is neither reloaded nor fetched again,
        // so the text must be made from the option at the time of the call. The model is asked as
        // well, since it feeds what is drawn.
        QCOMPARE(view->displayText(o1, G::lev2_Pricedate, true), u"15.03.2023 12:00:00"_s);
        QCOMPARE(view->gridModel()->data(view->gridModel()->index(
                     view->gridModel()->rowOfRecord(o1), G::lev2_Pricedate)),
                 QVariant(u"15.03.2023 12:00:00"_s));
    }

    // Toggling the offers option refills the items whose offers were loaded (also one shut
    // again since), and leaves the others to be filled with the new option when first opened.
    void offersOptionRefillsOnlyOpenedItems() {
        // The option is on from the start, so the first filling below holds only offers with
        // availability.
        QVERIFY(grid().options().offersShowBlocked);
        loadCategory(1);
        // These record numbers stay valid to the end of the test because the items are not loaded
        // again.
        const int r5 = recordOfItem(grid(), 5), r6 = recordOfItem(grid(), 6),
                  r7 = recordOfItem(grid(), 7);
        grid().setExpanded(r5, true);
        // Opened and shut again: the offers of item 7 are loaded but not on display. Item 6 is
        // never opened in this part.
        grid().setExpanded(r7, true);
        grid().setExpanded(r7, false);
        DataGrid *view5 = grid().detailView(r5);
        DataGrid *view7 = grid().detailView(r7);
        QCOMPARE(offerIdsOf(*view5), (QStringList{u"1"_s, u"2"_s}));

        // Counts the resets of the view's model, the visible sign of a refill. For item 7 this is
        // the only proof, because its single offer has availability and the list is the same
        // before and after.
        int fills = 0;
        connect(view5->gridModel(), &QAbstractItemModel::modelReset, this, [&fills] { ++fills; });
        int fills7 = 0;
        connect(view7->gridModel(), &QAbstractItemModel::modelReset, this, [&fills7] { ++fills7; });
        grid().setOffersShowBlocked(false);
        QCOMPARE(offerIdsOf(*view5), (QStringList{u"1"_s, u"3"_s, u"2"_s, u"4"_s}));
        // Only that a refill happened is checked, not how many resets it took.
        QVERIFY(fills > 0);
        QVERIFY(fills7 > 0);
        // An item never opened has neither the mark nor a view; the option change must not load
        // its offers ahead of time.
        QVERIFY(!grid().data().boolean(r6, G::lev1_DetailFilled));
        QCOMPARE(grid().detailView(r6), nullptr);

        grid().setExpanded(r6, true);
        QCOMPARE(offerIdsOf(*grid().detailView(r6)), (QStringList{u"5"_s}));

        // Back on: the item whose only offer has no availability is left with none.
        grid().setOffersShowBlocked(true);
        // The view remains and is merely empty, so code that holds a pointer to it need not expect
        // a null after a refill.
        QCOMPARE(grid().detailView(r6)->recordCount(), 0);
        QCOMPARE(offerIdsOf(*view5), (QStringList{u"1"_s, u"2"_s}));
    }

    void expandedItemsAreReopened() {
        loadCategory(1);
        grid().setExpanded(recordOfItem(grid(), 7), true);
        grid().setExpanded(recordOfItem(grid(), 5), true);
        // The order of the ids in the text is not part of what is promised here, so they are
        // sorted before comparing.
        QStringList ids = grid().expandedItemIds().split(u',');
        ids.sort();
        QCOMPARE(ids, (QStringList{u"5"_s, u"7"_s}));
        loadCategory(1);
        // A reload collapses the items. Whoever wants them open again has to take the ids before
        // loading and pass them back afterwards.
        QVERIFY(grid().expandedRecords().empty());
        // Spaces around an id are accepted and an entry that is no number is passed over; the 5
        // after it must still be opened.
        grid().expandItems(u"7, x,5"_s);
        QVERIFY(grid().isExpanded(recordOfItem(grid(), 5)));
        QVERIFY(grid().isExpanded(recordOfItem(grid(), 7)));
        QVERIFY(!grid().isExpanded(recordOfItem(grid(), 6)));
        // Opened again includes loaded again: the view has its one offer.
        QCOMPARE(grid().detailView(recordOfItem(grid(), 7))->recordCount(), 1);
    }

    void focusAndTexts() {
        loadCategory(1);
        // An unknown id is reported by false.
        QVERIFY(!grid().focusItem(99));
        QVERIFY(grid().focusItem(6));
        QCOMPARE(grid().focusedItemId(), 6);
        // Moving the focus to an item also makes it the only selected record.
        QCOMPARE(grid().selectedRecords(), std::vector<int>{recordOfItem(grid(), 6)});
        // The row is found by id and changed in place without a reload. The comma in the new name
        // must survive as part of the text and not be taken for a separator.
        grid().updateItemTexts(6, u"WD20EARS"_s, u"Диск, 2 ТБ"_s);
        const int r6 = recordOfItem(grid(), 6);
        QCOMPARE(grid().data().text(r6, G::lev1_Vendcode), u"WD20EARS"_s);
        QCOMPARE(grid().data().text(r6, G::lev1_Descr), u"Диск, 2 ТБ"_s);
        QCOMPARE(grid().data().text(recordOfItem(grid(), 5), G::lev1_Vendcode), u"ST1000"_s);
    }

    void selectedRowsForSpecifications() {
        loadCategory(1);
        // Selected in the order 7, 5 on purpose of the next checks: the result has to follow the
        // shown order, not the order of selection.
        grid().selectRecords({recordOfItem(grid(), 7), recordOfItem(grid(), 5)});
        const std::vector<SpecAddRow> rows = grid().selectedItemRows();
        QCOMPARE(rows.size(), size_t(2));
        // Shown order: item 5 (100) before item 7 (50).
        QCOMPARE(rows[0].pitemId, 5);
        QCOMPARE(rows[0].price, 100.0);
        QCOMPARE(rows[1].pitemId, 7);
        QCOMPARE(rows[1].price, 50.0);

        // Needed for the selection further down, since offers 3 and 4 have no availability and
        // would be missing from the view.
        grid().setOffersShowBlocked(false);
        const int r5 = recordOfItem(grid(), 5);
        grid().setExpanded(r5, true);
        grid().setExpanded(recordOfItem(grid(), 7), true);
        // The selected items do not count as selected offers, and opening an item selects none of
        // its offers.
        QVERIFY(grid().selectedOfferIds().empty());
        DataGrid *view = grid().detailView(r5);
        // Focus and selection are separate here: offer 2 has the focus while 3 and 4 are selected.
        // Selecting comes second and leaves the focus where it is. The ids come back in row order,
        // although 4 was passed first.
        view->setFocusedRecord(recordOfOffer(*view, 2));
        view->selectRecords({recordOfOffer(*view, 4), recordOfOffer(*view, 3)});
        QCOMPARE(grid().focusedOfferView(), view);
        QCOMPARE(grid().focusedOfferId(), 2);
        QCOMPARE(grid().selectedOfferIds(), (std::vector<qint64>{3, 4}));
    }

    // Two selected rows: two lines joined by CR LF, each without a trailing tab, in text mode.
    void copyTwoRows() {
        loadCategory(1);
        // The copied text follows the columns and their order, so the stored default is applied to
        // pin both down.
        grid().applySettings(CatalogGrid::defaultLayoutEntries().split(u','));
        grid().selectRecords({recordOfItem(grid(), 5), recordOfItem(grid(), 7)});
        QCOMPARE(grid().copyRowsCaption(), u"Копировать выделение"_s);
        // Reading the cells: the digits 1, 2 and 3 become "Склад Транзит", "Склад" and "Транзит",
        // and 0 becomes an empty cell that keeps its tab. Item 5 with 20100 has 1 under
        // Екатеринбург and 2 under Самара, and item 7 with 312000 has 2, 3 and 1 under
        // Новосибирск, Ростов на Дону and Самара. The hidden id and mark columns are not copied.
        QCOMPARE(grid().rowsCopyText(),
                 u"ST1000\tДиск 1 ТБ\t100.00\t\t\tСклад Транзит\t\t\tСклад\t\t"
                 "\tSeagate\thttp://example.com/5\r\n"
                 "TOSH\tДиск 3 ТБ\t50.00\t\t\t\tСклад\tТранзит\tСклад Транзит\t\t\tSeagate\t"
                 "http://example.com/7"_s);
    }

    void priceHints() {
        dm().SetTodayCurses(30, 40);
        grid().setOffersShowBlocked(false);
        loadCategory(1);
        const int r5 = recordOfItem(grid(), 5);
        GridModel *items = grid().gridModel();
        // The hint is read as a view would get it, through the model's tooltip role, so the record
        // has to be turned into a model row first.
        const QString itemHint =
            items->data(items->index(items->rowOfRecord(r5), G::lev1_Uniprice), Qt::ToolTipRole)
                .toString();
        QVERIFY2(itemHint.contains(u" 100.00    USD"_s), qPrintable(itemHint));
        QVERIFY(!itemHint.contains(u"Цена в прайс листе"_s));

        grid().setExpanded(r5, true);
        DataGrid *view = grid().detailView(r5);
        GridModel *offers = view->gridModel();
        // Goes from offer id to record, from record to model row, and asks for the hint of the
        // price cell. It is evaluated anew on each call, which the test needs after it hides a
        // column.
        auto hintOf = [&](qint64 id) {
            return offers
                ->data(
                    offers->index(offers->rowOfRecord(recordOfOffer(*view, id)), G::lev2_Uniprice),
                    Qt::ToolTipRole)
                .toString();
        };
        // The list price column is visible at this point, so the hint does not repeat its value.
        QVERIFY2(!hintOf(1).contains(u"Цена в прайс листе"_s), qPrintable(hintOf(1)));
        // Setting the flag alone only changes the column description; applyColumns() puts it into
        // effect. With the column hidden, the list price moves into the hint.
        view->column(G::lev2_Orprice).visible = false;
        view->applyColumns();
        QVERIFY2(hintOf(1).endsWith(u"\r\n\r\nЦена в прайс листе: 1,234.50 USD"_s),
                 qPrintable(hintOf(1)));
        // Price type 1 gives "руб" where type 2 of offer 1 gave "USD".
        QVERIFY2(hintOf(2).endsWith(u"Цена в прайс листе: 120.00 руб"_s), qPrintable(hintOf(2)));
    }

    void rowColours() {
        grid().setOffersShowBlocked(false);
        loadCategory(1);
        const QColor grey(230, 230, 230);
        const int r6 = recordOfItem(grid(), 6), r5 = recordOfItem(grid(), 5);
        // The hook is called directly with a made-up row state, so the colours can be checked
        // without painting anything. Item 6 is grey because its stock code is 0.
        GridRowStyle item6 = grid().rowStyleHook()({grid().data(), r6, false, false, false});
        QCOMPARE(item6.background, std::optional<QColor>(grey));
        GridRowStyle item5 = grid().rowStyleHook()({grid().data(), r5, false, false, false});
        QVERIFY(!item5.background);

        grid().setExpanded(r5, true);
        DataGrid *view = grid().detailView(r5);
        // Taken from the palette and not written as a constant, since it differs between desktop
        // themes.
        const QColor tip = QGuiApplication::palette().color(QPalette::ToolTipBase);
        auto style = [&](qint64 id, bool selected = false, bool focused = false) {
            return view->rowStyleHook()(
                {view->data(), recordOfOffer(*view, id), selected, selected, focused});
        };
        // 100.004 against the item's 100, with availability: the best-price colour.
        QCOMPARE(style(1).background, std::optional<QColor>(tip));
        // On a selected and focused row the hook gives no background of its own, so the best-price
        // colour does not cover the selection.
        QCOMPARE(style(1, true, true).background, std::nullopt);
        // Another price: nothing; the grey status text still applies.
        QCOMPARE(style(2).background, std::nullopt);
        // Offer 2 costs 120 against 100, so it gets no background, but its status of 2 still
        // colours the text. Background and text colour are decided separately.
        QVERIFY(style(2).foreground.has_value());
        // The item's price without availability: the grey row, not the best price.
        QCOMPARE(style(3).background, std::optional<QColor>(grey));
    }

    // A width changed in one offer view holds for the others and for the stored layout.
    void offerWidthsFollowOneView() {
        grid().show();
        // This test works on the real header of a view, so the window is shown and exposed before
        // sections are resized.
        QVERIFY(QTest::qWaitForWindowExposed(&grid()));
        loadCategory(1);
        grid().setExpanded(recordOfItem(grid(), 5), true);
        grid().setExpanded(recordOfItem(grid(), 7), true);
        DataGrid *a = grid().detailView(recordOfItem(grid(), 5));
        DataGrid *b = grid().detailView(recordOfItem(grid(), 7));
        // Resizes the section as a user's drag would, which the grid learns of from the header.
        // The change has to arrive in three places: the other open view, the shared columns and
        // the written settings.
        a->horizontalHeader()->resizeSection(G::lev2_Descr, 321);
        QCOMPARE(b->columnWidth(G::lev2_Descr), 321);
        QCOMPARE(grid().detailLevel()->columns()[G::lev2_Descr].width, 321);
        const QStringList entries = grid().settingsEntries();
        const qsizetype at = entries.indexOf(u"G2N:lev2_Descr"_s);
        // The list starts with the option entries, so a column name can never be at 0, and -1
        // would mean that it is missing.
        QVERIFY(at > 0);
        // A full column description is seven entries long, from G2N to G2W, so the slice ends
        // before the next column and cannot pick up a width that is not its own.
        QVERIFY(entries.mid(at, 7).contains(u"G2W:321"_s));
    }

    // Search words are drawn in part number, name and vendor of the items and in part number,
    // name and supplier code of the offers, also in views opened after they were set.
    void highlightWords() {
        // Collects the flagged names of both levels in column order, so a flag too many fails the
        // comparison as surely as one too few.
        QStringList flagged;
        for (int c = 0; c < grid().columns().count(); ++c) {
            if (grid().columns()[c].highlighted)
                flagged << grid().columns()[c].name;
        }
        const GridColumns &offers = grid().detailLevel()->columns();
        for (int c = 0; c < offers.count(); ++c) {
            if (offers[c].highlighted)
                flagged << offers[c].name;
        }
        QCOMPARE(flagged, (QStringList{u"lev1_Vendcode"_s, u"lev1_Descr"_s, u"lev1_Vendor"_s,
                                       u"lev2_Vendcode"_s, u"lev2_PN"_s, u"lev2_Descr"_s}));
        loadCategory(1);
        // Set while no item is open: the view created by the next line has to receive the words
        // when it opens.
        grid().setHighlightWords({u"диск"_s, u"st1000"_s});
        grid().setExpanded(recordOfItem(grid(), 5), true);
        QCOMPARE(grid().highlightWords(), (QStringList{u"диск"_s, u"st1000"_s}));
        QCOMPARE(grid().detailView(recordOfItem(grid(), 5))->highlightWords(),
                 (QStringList{u"диск"_s, u"st1000"_s}));
    }

    void offersFixedRowHeightReachesOpenViews() {
        loadCategory(1);
        grid().setExpanded(recordOfItem(grid(), 5), true);
        DataGrid *view = grid().detailView(recordOfItem(grid(), 5));
        // Fixed height is the initial state, so the change below is a real one.
        QVERIFY(view->fixedRowHeight());
        grid().setOffersFixedRowHeight(false);
        QVERIFY(!view->fixedRowHeight());
        // The offers option must not touch the item rows, which have an option of their own.
        QVERIFY(grid().fixedRowHeight());
        // A view created after the change takes the height from the option and not from the
        // initial state.
        grid().setExpanded(recordOfItem(grid(), 7), true);
        QVERIFY(!grid().detailView(recordOfItem(grid(), 7))->fixedRowHeight());
    }
};

// Supplies main() with an application object, which widgets need before they can be created. The
// test class is defined in this source file, so the moc output is included below, after the class.
QTEST_MAIN(CatalogGridsTest)
#include "catalog_grids_test.moc"
