// Texts the grids give outside the screen: the clipboard text of rows, the find command's
// matching with direction, wrap-around, match case and whole word, the shared column kinds
// (prices, availability, status, link) on screen, in text mode, as hints and filter texts, and
// the grey rows of positions without availability.

#include "grid/grid_column_kinds.h"
#include "grid/grid_glyphs.h"
#include "grid/grid_text.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Columns and data of one small grid, built anew by each test so that hiding or moving a column
// cannot affect another. Cells are addressed by the order of adding: 0 name, 1 price, 2
// availability, 3 status, 4 link, 5 list price, 6 its price type.
struct Fixture {
    GridColumns columns;
    GridData data;

    // Name, Price (unified), Msk, Status, Link, Orprice, Pricetype (hidden).
    Fixture() {
        // Returns the new column's index, so the calls below can add a column and turn it into one
        // of the shared kinds in one step.
        auto add = [this](const QString &name, const QString &caption, GridValueType type) {
            GridColumn column;
            column.name = name;
            column.caption = caption;
            column.type = type;
            return columns.add(column);
        };
        add(u"col_Name"_s, u"Наименование"_s, GridValueType::String);
        makeUnipriceColumn(columns[add(u"col_Uniprice"_s, u"Цена"_s, GridValueType::Float)]);
        makeStockColumn(columns[add(u"col_Msk"_s, u"Москва"_s, GridValueType::Word)]);
        makeStatusColumn(columns[add(u"col_Status"_s, u"Статус"_s, GridValueType::Word)]);
        makeLinkColumn(columns[add(u"col_Link"_s, u"Ссылка"_s, GridValueType::String)]);
        const int orprice = add(u"col_Orprice"_s, u"Цена из прайса"_s, GridValueType::Float);
        // Added before the list price column gets its kind, because makeListPriceColumn needs the
        // index of the column that holds the currency. It is hidden afterwards, yet its cells are
        // still read to choose between USD and руб.
        const int priceType = add(u"col_Pricetype"_s, u"PRICETYPE"_s, GridValueType::Word);
        makeListPriceColumn(columns[orprice], priceType);
        columns[priceType].visible = false;
        // Comes after the last add, so the data knows the type of every column before the first
        // record is appended.
        data.setColumnTypes(columns.types());
    }

    // Sets all seven cells, so none is null. With the defaults the list price is a real zero that
    // shows as 0.00 without a currency; price type 1 adds руб and 2 adds USD.
    int addRow(const QString &name, double price, int stock, int status, const QString &link,
               double orprice = 0, int priceType = 0) {
        const int r = data.appendRecord();
        data.setText(r, 0, name);
        data.setNumber(r, 1, price);
        data.setInteger(r, 2, stock);
        data.setInteger(r, 3, status);
        data.setText(r, 4, link);
        data.setNumber(r, 5, orprice);
        data.setInteger(r, 6, priceType);
        return r;
    }
};

} // namespace

class GridTextsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests and fixes the separators, so that 1234.5 is shown as 1,234.50 on
    // whatever system the tests run.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void copyOfTwoRows() {
        Fixture f;
        f.addRow(u"Cable, 2 m"_s, 1234.5, 2, 9, u"http://a.example/1"_s, 1234.5, 2);
        f.addRow(u"Mouse"_s, 10, 0, 1, QString());
        f.addRow(u"Keyboard"_s, 20, 3, 0, QString());
        // Lines come in the order of the list passed in, so record 2, the keyboard, precedes
        // record 0, and the mouse is left out. Cells are joined by tabs, which is why the comma in
        // the cable's name needs no quotes, and prices have no thousands separator.
        const QString text = gridCopyText(f.columns, f.data, {2, 0});
        const QStringList lines = text.split(u"\r\n"_s);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), u"Keyboard\t20.00\tТранзит\t\t\t0.00"_s);
        QCOMPARE(lines.at(1),
                 u"Cable, 2 m\t1234.50\tСклад\tНе встречается в последнем прайс листе (Прайс не "
                 "участвует в рассчете цены и наличия для каталога)\thttp://a.example/1\t"
                 "1234.50 USD"_s);
        // The line break stands between rows and not after the last one.
        QVERIFY(!text.endsWith(u"\r\n"_s));
    }

    void copyFollowsPositionAndVisibility() {
        Fixture f;
        f.addRow(u"Mouse"_s, 10, 2, 0, QString());
        // The three columns are hidden by index before the move, which changes positions and not
        // indexes. What remains is price, name and availability, in that order.
        f.columns[3].visible = false;
        f.columns[4].visible = false;
        f.columns[5].visible = false;
        f.columns.moveColumn(1, 0);
        QCOMPARE(gridCopyText(f.columns, f.data, {0}), u"10.00\tMouse\tСклад"_s);
        // No rows give an empty text, without a stray line break.
        QCOMPARE(gridCopyText(f.columns, f.data, {}), QString());
    }

    void columnKindTexts_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("stock");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("textMode");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("filter");
        // Holds the glyph number, or -1 for none. The rows cast the enum values to int because Qt
        // Test requires the exact type of the column.
        QTest::addColumn<int>("glyph");

        const QString hidden = u"Прайс не участвует в рассчете цены и наличия для каталога"_s;
        const QString missing = u"Не встречается в последнем прайс листе"_s;
        // The filter text keeps the screen form with its thousands separator, while text mode
        // drops it.
        QTest::newRow("price") << 1 << 0 << 0 << u"1,234.50"_s << u"1234.50"_s << QString()
                               << u"1,234.50"_s << -1;
        // The currency is part of what is shown but not of the filter text, so the same amount in
        // dollars and in roubles has one filter entry.
        QTest::newRow("list price in dollars")
            << 5 << 0 << 0 << u"1,234.50 USD"_s << u"1234.50 USD"_s << QString() << u"1,234.50"_s
            << -1;
        // Availability cells draw a glyph and have no screen text; the words appear in text mode
        // and the filter, and the hint adds the column's caption, here Москва.
        QTest::newRow("stock and transit")
            << 2 << 1 << 0 << QString() << u"Склад Транзит"_s << u"СкладТранзит Москва"_s
            << u"Склад Транзит"_s << int(GlyphStockTransit);
        QTest::newRow("in stock") << 2 << 2 << 0 << QString() << u"Склад"_s << u"Склад Москва"_s
                                  << u"Склад"_s << int(GlyphStock);
        QTest::newRow("in transit") << 2 << 3 << 0 << QString() << u"Транзит"_s
                                    << u"Транзит Москва"_s << u"Транзит"_s << int(GlyphTransit);
        // Values 4 and 0 look alike on screen, both blank and without a glyph. Just the filter
        // tells them apart, with a dash for 4 and an empty text for 0.
        QTest::newRow("not available")
            << 2 << 4 << 0 << QString() << QString() << QString() << u"-"_s << -1;
        QTest::newRow("no information")
            << 2 << 0 << 0 << QString() << QString() << QString() << QString() << -1;
        // Status 9 joins two statements. Text mode and filter keep them on one line with brackets,
        // whereas the hint puts them on two lines.
        QTest::newRow("status 9") << 3 << 0 << 9 << QString() << missing + u" ("_s + hidden + u")"_s
                                  << missing + u"\r\n"_s + hidden
                                  << missing + u" ("_s + hidden + u")"_s << int(GlyphHiddenMissing);
        QTest::newRow("status 6") << 3 << 0 << 6 << QString() << hidden << hidden << hidden
                                  << int(GlyphHiddenList);
        QTest::newRow("status 1") << 3 << 0 << 1 << QString() << QString() << QString() << QString()
                                  << -1;
        // The address is given in text mode and as the hint, but the filter text stays empty.
        QTest::newRow("link") << 4 << 0 << 0 << QString() << u"http://a.example/1"_s
                              << u"http://a.example/1"_s << QString() << int(GlyphLink);
    }
    void columnKindTexts() {
        QFETCH(int, column);
        QFETCH(int, stock);
        QFETCH(int, status);
        QFETCH(QString, screen);
        QFETCH(QString, textMode);
        QFETCH(QString, hint);
        QFETCH(QString, filter);
        QFETCH(int, glyph);
        Fixture f;
        // Prices, price type and link are the same for each data row; just availability and status
        // vary. A row that tests one column carries 0 for the values it does not need.
        const int r = f.addRow(u"x"_s, 1234.5, stock, status, u"http://a.example/1"_s, 1234.5, 2);
        QCOMPARE(gridDisplayText(f.columns, f.data, r, column, false), screen);
        QCOMPARE(gridDisplayText(f.columns, f.data, r, column, true), textMode);
        QCOMPARE(gridHintText(f.columns, f.data, r, column), hint);
        QCOMPARE(gridFilterText(f.columns, f.data, r, column), filter);
        // A column without a glyph function counts as -1, the same answer a function gives when it
        // has nothing to draw.
        const int drawn = f.columns[column].glyph
                              ? f.columns[column].glyph(GridCell{f.data, r, column, false})
                              : -1;
        QCOMPARE(drawn, glyph);
    }

    void nullCellsShowNothing() {
        Fixture f;
        // Appends a bare record instead of using addRow, so its cells are null. That differs from
        // zero: a price set to 0 shows 0.00, a null one shows nothing.
        const int r = f.data.appendRecord();
        for (int c = 0; c < f.columns.count(); ++c) {
            QCOMPARE(gridDisplayText(f.columns, f.data, r, c, false), QString());
            QCOMPARE(gridDisplayText(f.columns, f.data, r, c, true), QString());
        }
        QCOMPARE(gridHintText(f.columns, f.data, r, 3), QString());
    }

    void findRows_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("found");

        // Shown rows: 0 "Cable USB", 1 "Mouse optical", 2 "USB hub", 3 "Mousepad".
        QTest::newRow("down from the focused row") << u"usb"_s << true << false << false << 0 << 2;
        QTest::newRow("down wraps to the top") << u"cable"_s << true << false << false << 2 << 0;
        // Going up from 3, the search passes row 2 and stops at 1. Mousepad in row 3 also matches,
        // but being the focused row it comes last.
        QTest::newRow("up") << u"mouse"_s << false << false << false << 3 << 1;
        QTest::newRow("up wraps to the bottom") << u"mouse"_s << false << false << false << 0 << 3;
        // The order of looking is 3, 0, 1, 2, a full round that ends with the focused row, so a
        // sole match is found again.
        QTest::newRow("the focused row itself last")
            << u"hub"_s << true << false << false << 2 << 2;
        QTest::newRow("no focused row starts at the top")
            << u"mouse"_s << true << false << false << -1 << 1;
        // Without a focused row the first row (down) or the last row (up) is looked at first.
        QTest::newRow("no focused row, down, takes the first row")
            << u"usb"_s << true << false << false << -1 << 0;
        QTest::newRow("no focused row, up, takes the last row")
            << u"mouse"_s << false << false << false << -1 << 3;
        QTest::newRow("match case misses") << u"usb"_s << true << true << false << 0 << -1;
        QTest::newRow("match case finds") << u"USB"_s << true << true << false << 0 << 2;
        // From row 1 the search passes row 2, rejects Mousepad because the word goes on, passes
        // row 0 and comes back to row 1.
        QTest::newRow("whole word skips a part") << u"mouse"_s << true << false << true << 1 << 1;
        QTest::newRow("whole word at the end of a row")
            << u"hub"_s << true << false << true << 0 << 2;
        // The cells of a row are searched as one text with a space between them, so a phrase may
        // begin in the name and end in the price.
        QTest::newRow("whole word across cells")
            << u"optical 20.00"_s << true << false << true << 0 << 1;
        // After one full round without a match the answer is -1.
        QTest::newRow("nothing") << u"printer"_s << true << false << false << 1 << -1;
    }
    void findRows() {
        QFETCH(QString, text);
        QFETCH(bool, down);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(int, from);
        QFETCH(int, found);
        Fixture f;
        f.addRow(u"Cable USB"_s, 10, 2, 0, QString());
        f.addRow(u"Mouse optical"_s, 20, 2, 0, QString());
        f.addRow(u"USB hub"_s, 30, 2, 0, QString());
        f.addRow(u"Mousepad"_s, 40, 2, 0, QString());
        GridFindOptions options;
        options.text = text;
        options.down = down;
        options.matchCase = matchCase;
        options.wholeWord = wholeWord;
        // The list maps shown positions to records. Here the two are equal, which lets the data
        // rows use one number for both.
        QCOMPARE(gridFindRow(f.columns, f.data, {0, 1, 2, 3}, from, options), found);
    }

    void findLooksAtShownOrderAndScreenTexts() {
        Fixture f;
        f.addRow(u"a"_s, 10, 2, 0, QString());
        f.addRow(u"b"_s, 20, 2, 0, QString());
        f.addRow(u"c"_s, 30, 2, 0, QString());
        GridFindOptions options;
        // Each price contains a 0, so every row matches and the answer depends on the order alone.
        // The expected 1 is a position in the shown list, the one that holds record 0.
        options.text = u"0"_s;
        // Shown order 2, 0, 1: the next row after shown position 0 is record 0.
        QCOMPARE(gridFindRow(f.columns, f.data, {2, 0, 1}, 0, options), 1);
        // Glyph cells have no screen text, so the availability words are not found.
        options.text = u"Склад"_s;
        QCOMPARE(gridFindRow(f.columns, f.data, {2, 0, 1}, 0, options), -1);
    }

    void exportRowsHoldCaptionsAndTextModeCells() {
        Fixture f;
        f.addRow(u"Mouse"_s, 1500, 1, 4, QString(), 20, 1);
        f.addRow(u"Pad"_s, 2, 0, 0, QString());
        f.columns[4].visible = false;
        // Only record 0 is asked for, so the result is the caption row plus one row, and Pad is
        // absent. Prices are in text mode, 1500.00 without a separator. The hidden price type gets
        // no cell of its own but still supplies the руб.
        const std::vector<QStringList> rows = gridExportRows(f.columns, f.data, {0});
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0], (QStringList{u"Наименование"_s, u"Цена"_s, u"Москва"_s, u"Статус"_s,
                                       u"Цена из прайса"_s}));
        QCOMPARE(rows[1],
                 (QStringList{u"Mouse"_s, u"1500.00"_s, u"Склад Транзит"_s,
                              u"Не встречается в последнем прайс листе"_s, u"20.00 руб"_s}));
    }

    void positionRowColours_data() {
        QTest::addColumn<int>("stock");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("gridFocused");
        QTest::addColumn<bool>("greyBackground");
        QTest::addColumn<bool>("greyText");

        // Read together, the rows show the rule. Availability 0 greys both background and text, a
        // status such as 3 greys the text alone, and selection in the focused grid removes both
        // colours. A selected row keeps them while the grid lacks focus.
        QTest::newRow("ordinary") << 2 << 0 << false << true << false << false;
        QTest::newRow("no stock, status 4") << 0 << 4 << false << true << true << true;
        QTest::newRow("status above 1") << 2 << 3 << false << true << false << true;
        QTest::newRow("selected in the focused grid") << 0 << 4 << true << true << false << false;
        QTest::newRow("selected, grid without focus") << 0 << 0 << true << false << true << true;
    }
    void positionRowColours() {
        QFETCH(int, stock);
        QFETCH(int, status);
        QFETCH(bool, selected);
        QFETCH(bool, gridFocused);
        QFETCH(bool, greyBackground);
        QFETCH(bool, greyText);
        Fixture f;
        const int r = f.addRow(u"x"_s, 1, stock, status, QString());
        const GridRowStyle style =
            positionRowStyle({2}, 3)(GridRowState{f.data, r, selected, false, gridFocused});
        QCOMPARE(style.background.has_value(), greyBackground);
        // A mismatch in the line above has already left the function, so the optional is known to
        // hold a colour when it is read here. For the text, just the presence of a colour is
        // checked.
        if (greyBackground)
            QCOMPARE(*style.background, QColor(230, 230, 230));
        QCOMPARE(style.foreground.has_value(), greyText);
    }

    void glyphsAreTwelveDistinctPictures() {
        // Each picture is compared with the ones before it, so every pair is checked once and a
        // failure names both numbers.
        for (int i = 0; i < GlyphCount; ++i) {
            QCOMPARE(gridGlyph(i).size(), QSize(GridGlyphSize, GridGlyphSize));
            for (int j = 0; j < i; ++j)
                QVERIFY2(gridGlyph(i) != gridGlyph(j), qPrintable(u"%1 == %2"_s.arg(i).arg(j)));
        }
        // GlyphCount is one past the last valid number and must give a null picture.
        QVERIFY(gridGlyph(GlyphCount).isNull());
    }
};

// Creates a GUI application object when the Qt GUI modules are linked, unlike the guiless form, as
// the class works with glyph pictures.
QTEST_MAIN(GridTextsTest)
#include "grid_texts_test.moc"
