/*
 * Checks how catalogue positions become the rows of an exported price list, first in pieces and
 * then end to end. Offers are merged into one price and eight city digits, the stock filter reads
 * those digits, selectExportItems applies the file list, price limits and filter, and
 * buildExportRows sorts the items under their categories and fills the column templates. The
 * fixture tests share one small catalogue and one request that they change between calls, so later
 * expectations depend on settings left by earlier steps. The price token and cell tests use
 * hand-made rows without a database.
 */
#include "export/export_categories.h"
#include "export/export_request_builder.h"
#include "export/export_rows.h"
#include "export/pair_lists.h"
#include "export_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vexlo {
namespace {

using Offers = std::vector<std::pair<qint64, double>>;

// The first number of an offer holds one decimal digit per city: 1 is stock and transit, 2 stock,
// 3 transit, 4 none and 0 no information. Offers are merged in the order given, and that order
// matters: stock after transit yields digit 1 with the stock price, while transit after stock
// changes nothing. A dearer offer can win, as 120 with digit 1 replaces 100 with digit 2. Within
// one digit the lower price is kept.
TEST(ExportOffers, ClassRulesAndCityDigits) {
    struct Case {
        const char *name;
        Offers offers;
        double price;
        // Moscow is position 0, the units digit of the offer code, so a one-digit code such as 3
        // speaks of Moscow alone.
        qint64 moscowDigit;
    } cases[] = {
        {"stock 100 then stock and transit 120", {{2, 100}, {1, 120}}, 120, 1},
        {"stock and transit 100 then stock 90", {{1, 100}, {2, 90}}, 90, 1},
        {"transit 50 then stock 80", {{3, 50}, {2, 80}}, 80, 1},
        {"stock 80 then transit 50", {{2, 80}, {3, 50}}, 80, 2},
        {"same class: the lower price", {{2, 90}, {2, 70}, {2, 80}}, 70, 2},
        {"none anywhere keeps its price", {{44444444, 12}}, 12, 4},
        {"no information is no class", {{0, 40}, {3, 60}}, 60, 3},
    };
    for (const Case &c : cases) {
        const TOfferSummary s = summarizeOffers(c.offers);
        EXPECT_EQ(s.Price, c.price) << c.name;
        EXPECT_EQ(s.Stock[0], c.moscowDigit) << c.name;
    }
    // Digits per position: Samara is position 4, Rostov-on-Don position 5.
    const TOfferSummary s = summarizeOffers(Offers{{31030, 1}, {123, 2}});
    // Read from the right, 31030 gives 0, 3, 0, 1, 3 and 123 gives 3, 2, 1. Position 0 merges 0
    // and 3 into 3, position 1 merges transit then stock into 1, position 2 takes its 1 from the
    // second offer, and positions 3 and 4 keep 1 and 3 from the first. Positions 5 to 7 have no
    // digit in either code and end as 4.
    EXPECT_EQ(s.Stock, (std::array<int, 8>{3, 1, 1, 1, 3, 4, 4, 4}));
}

// A stock flag accepts digits 1 and 2, a transit flag accepts 1 and 3, and each flag looks only at
// the position of its own city. Digit 1 therefore passes whichever of the two Moscow flags is set.
TEST(ExportOffers, AvailabilityFilter) {
    using Flag = bool TExportRequest::*;
    struct Case {
        const char *name;
        // Request members to switch on for the case. With an empty list the filter is on but no
        // city is chosen, and then even digit 1 in every position is rejected.
        std::vector<Flag> flags;
        std::array<int, 8> stock;
        bool passes;
    } cases[] = {
        {"transit digit, transit wanted",
         {&TExportRequest::MskTransitLimit},
         {3, 4, 4, 4, 4, 4, 4, 4},
         true},
        {"transit digit, stock wanted",
         {&TExportRequest::MskStockLimit},
         {3, 4, 4, 4, 4, 4, 4, 4},
         false},
        {"both digit, stock wanted",
         {&TExportRequest::MskStockLimit},
         {1, 4, 4, 4, 4, 4, 4, 4},
         true},
        {"both digit, transit wanted",
         {&TExportRequest::MskTransitLimit},
         {1, 4, 4, 4, 4, 4, 4, 4},
         true},
        {"no city flag", {}, {1, 1, 1, 1, 1, 1, 1, 1}, false},
        {"Samara tests position 4",
         {&TExportRequest::SamStockLimit},
         {4, 4, 4, 4, 2, 4, 4, 4},
         true},
        {"Rostov tests position 5",
         {&TExportRequest::RndStockLimit},
         {4, 4, 4, 4, 2, 4, 4, 4},
         false},
        {"Nizhny Novgorod transit",
         {&TExportRequest::NnvTransitLimit},
         {4, 4, 4, 4, 4, 4, 4, 3},
         true},
        {"another city's flag", {&TExportRequest::SpbStockLimit}, {2, 4, 4, 4, 4, 4, 4, 4}, false},
    };
    for (const Case &c : cases) {
        TExportRequest r;
        // The same digits are tried first with the filter off, where the city flags do not count,
        // so a rejection below can only come from StockLimited and the flags.
        EXPECT_TRUE(passesStockFilter(r, c.stock)) << "filter off: " << c.name;
        r.StockLimited = true;
        for (Flag f : c.flags)
            r.*f = true;
        EXPECT_EQ(passesStockFilter(r, c.stock), c.passes) << c.name;
    }
}

// The text is split at commas and a piece is kept only if the whole of it is an integer. The empty
// piece after a trailing comma is dropped, and a bad piece does not stop the ones after it: 5 and
// 7 survive around the text between them.
TEST(ExportOffers, IdListTakesOnlyIntegers) {
    EXPECT_EQ(parseIdList(u"101, 201,"_s), (std::vector<qint64>{101, 201}));
    EXPECT_EQ(parseIdList(u"101) or (1=1"_s), std::vector<qint64>{});
    EXPECT_EQ(parseIdList(u"5,x;drop table zx_item,7"_s), (std::vector<qint64>{5, 7}));
    EXPECT_TRUE(parseIdList(QString()).empty());
}

// Categories (tree order): 1 Компьютеры { 11 Ноутбуки }, 3 Периферия { 31 Мыши }, 2 Пусто.
// Price list 1 (file 101) is on, price list 2 (file 201) is off.
class ExportRowsTest : public ::testing::Test {
protected:
    // Each item stands for one case, mostly told apart by its position: item 2 is offered only in
    // file 201, item 5 costs 0, item 6 alone is in transit (digit 3), and item 9 lies in category
    // 77, which is not in the tree. Prices within category 1 differ (100, 200, 300), so that a
    // sort order has one right answer. Tests that add a position here must recheck the expected id
    // lists below.
    void SetUp() override {
        fx.addCategory(1, 0, u"Компьютеры"_s, u"computers"_s, 1);
        fx.addCategory(11, 1, u"Ноутбуки"_s, u"notebooks"_s);
        fx.addCategory(3, 0, u"Периферия"_s, u"peripherals"_s, 2);
        fx.addCategory(31, 3, u"Мыши"_s, u"mice"_s);
        fx.addCategory(2, 0, u"Пусто"_s, u"empty"_s, 3);
        fx.addVendor(1, u"Acme"_s);
        fx.addPriceList(1, 101, u"first"_s);
        fx.addPriceList(2, 201, u"second"_s);
        fx.addItem(1, 1, u"PN-1"_s, u"Desktop"_s, 1);
        fx.addItem(2, 2, u"PN-2"_s, u"Only in the switched-off list"_s, 1);
        fx.addItem(3, 2, u"PN-3"_s, u"Damaged only"_s, 1);
        fx.addItem(4, 11, u"PN-4"_s, u"Notebook"_s, 1);
        fx.addItem(5, 1, u"PN-5"_s, u"Zero price"_s);
        fx.addItem(6, 31, u"PN-6"_s, u"Mouse"_s, 1);
        fx.addItem(7, 1, u"PN-7"_s, u"Server"_s, 1);
        fx.addItem(8, 1, u"PN-8"_s, u"Workstation"_s, 1);
        fx.addItem(9, 77, u"PN-9"_s, u"Category not exported"_s);
        fx.addPosition(1, 101, 100, 2);
        fx.addPosition(2, 201, 50, 2);
        // The last argument 2 keeps item 3 out of the selection, while the 5 on the next position
        // does not exclude item 4.
        fx.addPosition(3, 101, 60, 2, 2);
        fx.addPosition(4, 101, 80, 2, 5); // hidden list: still counted
        fx.addPosition(5, 101, 0, 2);
        fx.addPosition(6, 101, 120, 3);
        fx.addPosition(7, 101, 300, 2);
        fx.addPosition(8, 101, 200, 2);
        fx.addPosition(9, 101, 10, 2);
        fx.addPosition(0, 101, 10, 2);  // matched to no item
        fx.addPosition(99, 101, 10, 2); // an item that does not exist
        // Replaces the part number and description of item 6, so the selection must return these
        // in place of PN-6 and Mouse.
        fx.catalog().itemName(6, u"MY-6"_s, u"Моя мышь"_s);

        r.ZxListIdsList = u"101"_s;
        r.PriceExpList = TExportCategoryTree::load(fx.db).exportRows();
        r.ExportZeroPrice = false;
        r.SortTypeIndex = 1;
        // The C locale fixes the decimal point, so expected prices do not depend on the machine's
        // settings.
        r.Locale = QLocale::c();
        setColumns({u"%ID%"_s});
    }

    // Replaces the columns instead of adding to them. The H: prefix makes a title differ from its
    // template, which shows whether a cell came from the title or from the formatted template.
    void setColumns(const QStringList &templates) {
        r.ColList.clear();
        for (const QString &t : templates)
            r.ColList.push_back(parseColumn(u"H:"_s + t, t));
    }

    // Keeps the order in which selectExportItems returns the items, so comparisons check the order
    // as well as the membership; the expected lists run by ascending id.
    std::vector<int> selectedIds() {
        std::vector<int> ids;
        for (const auto &item : selectExportItems(fx.db, r))
            ids.push_back(item.ID);
        return ids;
    }

    // The tags and first cells of the formatted rows, after the column header row.
    QStringList lines() {
        const TFormattedRows rows = buildExportRows(fx.db, r);
        QStringList out;
        // Starts at 1 to skip the column titles. A row holds its tag in cell 0 (h1, h2 or i), and
        // value() gives an empty string for a cell the row lacks.
        for (size_t i = 1; i < rows.size(); ++i)
            out << rows[i].value(0) + u' ' + rows[i].value(1);
        return out;
    }

    test::ExportDb fx;
    // One request serves the whole test body, so a setting stays in force until the test changes
    // it back.
    TExportRequest r;
};

// A price must reach the minimum and, unless zero prices are exported, must not be 0. With minimum
// 50, item 5 (0) and item 9 (10) drop out; with 100, item 4 (80) goes too, while item 1 at exactly
// 100 stays. Item 9 is selected although its category is not exported, because categories are
// matched only later, in buildExportRows.
TEST_F(ExportRowsTest, SelectionZeroPricesAndMinimum) {
    struct Case {
        bool exportZero;
        double minimum;
        std::vector<int> ids;
    } cases[] = {
        {false, 0, {1, 4, 6, 7, 8, 9}},
        {true, 0, {1, 4, 5, 6, 7, 8, 9}},
        {true, 50, {1, 4, 6, 7, 8}}, // 0 is below the minimum
        {false, 100, {1, 6, 7, 8}},  // the minimum itself passes
    };
    for (const Case &c : cases) {
        r.ExportZeroPrice = c.exportZero;
        r.MinExportPrice = c.minimum;
        EXPECT_EQ(selectedIds(), c.ids) << c.exportZero << " " << c.minimum;
    }
    // Listing file 201 as well brings in item 2, whose only position is there.
    r.ZxListIdsList = u"101,201"_s;
    r.ExportZeroPrice = false;
    r.MinExportPrice = 0;
    EXPECT_EQ(selectedIds(), (std::vector<int>{1, 2, 4, 6, 7, 8, 9}));
    // An empty file list means no files, not all files. Text that yields no integer, as below,
    // ends the same way.
    r.ZxListIdsList.clear();
    EXPECT_TRUE(selectedIds().empty());
    r.ZxListIdsList = u"101) or (1=1"_s;
    EXPECT_TRUE(selectedIds().empty());
}

TEST_F(ExportRowsTest, SelectionTakesUserNamesVendorAndFilter) {
    const auto items = selectExportItems(fx.db, r);
    const auto mouse = std::find_if(items.begin(), items.end(), [](auto &i) { return i.ID == 6; });
    // Must be an ASSERT, because the next checks dereference the iterator.
    ASSERT_NE(mouse, items.end());
    EXPECT_EQ(mouse->PN, u"MY-6"_s);
    EXPECT_EQ(mouse->Descr, u"Моя мышь"_s);
    EXPECT_EQ(mouse->Vendor, u"Acme"_s);
    EXPECT_EQ(mouse->TreeId, 31);
    EXPECT_EQ(mouse->Stock[0], 3);
    // Item 1 has no name of its own set by the user and keeps the catalogue's part number.
    EXPECT_EQ(items.front().PN, u"PN-1"_s);
    // The filter works on the merged digits: item 6 has 3 for Moscow and the other selected items
    // have 2, so the transit and stock flags split the list with no overlap.
    r.StockLimited = true;
    r.MskTransitLimit = true;
    EXPECT_EQ(selectedIds(), std::vector<int>{6});
    r.MskTransitLimit = false;
    r.MskStockLimit = true;
    EXPECT_EQ(selectedIds(), (std::vector<int>{1, 4, 7, 8, 9}));
}

// Item 9 is missing in every mode because its category is not among the exported ones, and the
// empty category Пусто gets no header. With separate headers a parent is printed when only its
// subcategory has items, as with Периферия. One-line headers join the path into one h1 row, and
// grouping gives the same rows as plain headers. Within a category, items run by falling price.
TEST_F(ExportRowsTest, HeaderModes) {
    struct Case {
        TExportFormat mode;
        QStringList lines;
    } cases[] = {
        {efmWithoutHeaders, {u"i 7"_s, u"i 8"_s, u"i 1"_s, u"i 4"_s, u"i 6"_s}},
        // Периферия is followed by its subcategory, not by an item: no one-line header.
        {efmOnLineHeader,
         {u"h1 Компьютеры"_s, u"i 7"_s, u"i 8"_s, u"i 1"_s, u"h1 Компьютеры - Ноутбуки"_s, u"i 4"_s,
          u"h1 Периферия - Мыши"_s, u"i 6"_s}},
        {efmWithHeaders,
         {u"h1 Компьютеры"_s, u"i 7"_s, u"i 8"_s, u"i 1"_s, u"h2 Ноутбуки"_s, u"i 4"_s,
          u"h1 Периферия"_s, u"h2 Мыши"_s, u"i 6"_s}},
        {efmHeadersWithGrouping,
         {u"h1 Компьютеры"_s, u"i 7"_s, u"i 8"_s, u"i 1"_s, u"h2 Ноутбуки"_s, u"i 4"_s,
          u"h1 Периферия"_s, u"h2 Мыши"_s, u"i 6"_s}},
    };
    for (const Case &c : cases) {
        r.ExportFormatIndex = c.mode;
        EXPECT_EQ(lines(), c.lines) << int(c.mode);
    }
    // The column header row comes first in every mode.
    const TFormattedRows rows = buildExportRows(fx.db, r);
    // The title is printed as it stands: %ID% in it is not replaced.
    EXPECT_EQ(rows.front(), (QStringList{u"h0"_s, u"H:%ID%"_s}));
}

// Sort types 0 and 1 both put the dearest item first (300, 200, 100) and type 2 the cheapest.
TEST_F(ExportRowsTest, SortOrders) {
    const std::pair<int, QStringList> cases[] = {
        {0, {u"i 7"_s, u"i 8"_s, u"i 1"_s}},
        {1, {u"i 7"_s, u"i 8"_s, u"i 1"_s}},
        {2, {u"i 1"_s, u"i 8"_s, u"i 7"_s}},
    };
    r.PriceExpList.resize(1); // Компьютеры only: its subcategories are left out
    for (const auto &[sort, expected] : cases) {
        r.SortTypeIndex = sort;
        EXPECT_EQ(lines(), expected) << sort;
    }
}

// A fixed price replaces the computed one only after the limits have been applied to the computed
// price. It is then used for sorting and takes the column's mark-up but not the category's.
TEST_F(ExportRowsTest, FixedPricesFilteredByComputedPrice) {
    auto fixed = std::make_shared<TDoublePairList>();
    fixed->ItemAdd(5, 500); // computed price 0
    fixed->ItemAdd(1, 50);  // computed price 100
    // The request shares this list with the test, so the deletion at the end is seen by the next
    // build.
    r.FixedPrices = fixed;
    r.PriceExpList.resize(1);
    r.PriceExpList[0].PercentAddon = 10;
    setColumns({u"%ID%"_s, u"%PRICE:USD:+1PCNT%"_s});
    // Keeps item rows only, so category headers cannot disturb the comparison.
    auto cells = [this] {
        QStringList out;
        for (const QStringList &row : buildExportRows(fx.db, r)) {
            if (row.value(0) == u"i")
                out << row.value(1) + u'=' + row.value(2);
        }
        return out;
    };
    // Item 5 is dropped by its computed price 0; item 1 is kept by its computed 100 against
    // the minimum 60, then priced at 50 with the column's mark-up only (not the category's).
    r.MinExportPrice = 60;
    // Item 7 is 300 x 1.10 x 1.01 = 333.30 and item 8 is 200 x 1.10 x 1.01 = 222.20, while item 1
    // is 50 x 1.01 = 50.50.
    EXPECT_EQ(cells(), (QStringList{u"7=333.30"_s, u"8=222.20"_s, u"1=50.50"_s}));
    r.ExportZeroPrice = true;
    r.MinExportPrice = 0;
    // Item 5 now passes with its computed 0 and comes first, since sorting goes by its fixed 500
    // (500 x 1.01 = 505.00).
    EXPECT_EQ(cells(), (QStringList{u"5=505.00"_s, u"7=333.30"_s, u"8=222.20"_s, u"1=50.50"_s}));
    fixed->DeleteItemById(1);
    // Without its fixed price, item 1 returns to the computed one: 100 x 1.10 x 1.01 = 111.10.
    EXPECT_TRUE(cells().contains(u"1=111.10"_s));
}

// The order of steps decides the result: row percent, row addition, conversion, then the additions
// of the token. For EUR with +1.5, (8 + 2) x 30 / 40 = 7.50, and 1.5 is added in euros, giving
// 9.00. A currency the formatter does not know, such as GBP, leaves the amount unconverted.
TEST(ExportPriceToken, CurrenciesMarkupsAndZero) {
    struct Case {
        const char16_t *token;
        double price, rowFixed, rowPercent, usd, eur;
        const char16_t *expected;
    } cases[] = {
        {u"%PRICE:USD%", 100, 0, 0, 30, 40, u"100.00"},
        {u"%PRICE:EUR%", 100, 0, 0, 30, 40, u"75.00"},
        {u"%PRICE:RUB%", 100, 0, 0, 30, 40, u"3000.00"},
        {u"%PRICE:RUB%", 100, 0, 0, 0, 0, u"3000.00"}, // 0 rates are 30 and 40
        {u"%PRICE:EUR%", 100, 0, 0, 0, 0, u"75.00"},   // no rates stored: 100 * 30 / 40
        {u"%PRICE:GBP%", 100, 0, 0, 30, 40, u"100.00"},
        {u"%PRICE:USD%", 100, 5, 10, 30, 40, u"115.00"}, // 100 + 10 %, then + 5
        {u"%PRICE:RUB:+20PCNT%", 100, 0, 0, 31.5, 40, u"3780.00"},
        {u"%PRICE:USD:-10PCNT:+7%", 50, 0, 0, 30, 40, u"52.00"},
        {u"%PRICE:EUR:+1.5%", 8, 2, 0, 30, 40, u"9.00"},
        // Half a cent rounds up even when the binary value lies just below it.
        {u"%PRICE:RUB:+20PCNT%", 975, 0, 0, 31.4215, 40, u"36763.16"},
        {u"%PRICE:RUB:+20PCNT%", 974.9999999999999, 0, 0, 31.4215, 40, u"36763.16"},
        {u"%PRICE:USD%", 1.005, 0, 0, 30, 40, u"1.01"},
        {u"%PRICE:USD:-2.01%", 1, 0, 0, 30, 40, u"-1.01"},
    };
    for (const Case &c : cases) {
        TExportRequest r;
        r.Locale = QLocale::c();
        r.UsdCurrency = c.usd;
        r.EurCurrency = c.eur;
        TPriceExpItem row;
        row.Price = c.price;
        row.FixedAddon = c.rowFixed;
        row.PercentAddon = c.rowPercent;
        // Starts as true to prove that the call clears the flag for a price other than zero, not
        // merely leaves it alone.
        bool zero = true;
        const auto token = parsePriceTokens(QString::fromUtf16(c.token)).at(0);
        EXPECT_EQ(formatPriceToken(token, row, r, zero), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.token).toStdString() << " " << c.price;
        EXPECT_FALSE(zero);
    }
}

// The stored price is first brought back to dollars, then converted for the token, so every
// currency must lead to the same three texts. Roubles are divided by mark-up and rate: 3276 /
// (1.04 x 31.5) = 100. Euros use the rates alone: 78.75 x 40 / 31.5 = 100.
TEST(ExportPriceToken, InternalCurrencyTurnedIntoDollars) {
    // Rates 31.5 and 40, mark-up 4 %: 100 US dollars are 3276 roubles (100 x 1.04 x 31.5) or
    // 78.75 euros (100 x 31.5 / 40) in unified prices.
    struct Case {
        const char *name;
        int internalCurse;
        double addon;
        double price;
        // Added before the conversion, in the internal currency: 70 + 8.75 = 78.75 euros, which is
        // again 100 dollars.
        double rowFixed;
        const char16_t *usd, *rub, *eur;
    } cases[] = {
        {"dollars", 0, 4, 100, 0, u"100.00", u"3150.00", u"78.75"},
        {"dollars without mark-up", 0, 0, 100, 0, u"100.00", u"3150.00", u"78.75"},
        {"roubles", 1, 4, 3276, 0, u"100.00", u"3150.00", u"78.75"},
        {"roubles without mark-up", 1, 0, 3150, 0, u"100.00", u"3150.00", u"78.75"},
        {"euros: the mark-up cancels", 2, 4, 78.75, 0, u"100.00", u"3150.00", u"78.75"},
        {"euros with a category mark-up in euros", 2, 4, 70, 8.75, u"100.00", u"3150.00", u"78.75"},
        {"an unknown currency is taken as dollars", 7, 4, 100, 0, u"100.00", u"3150.00", u"78.75"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TExportRequest r;
        r.Locale = QLocale::c();
        r.UsdCurrency = 31.5;
        r.EurCurrency = 40;
        r.InternalCurse = c.internalCurse;
        r.InternalCurseAddon = c.addon;
        TPriceExpItem row;
        row.Price = c.price;
        row.FixedAddon = c.rowFixed;
        bool zero = false;
        EXPECT_EQ(formatPriceToken(parsePriceTokens(u"%PRICE:USD%"_s).at(0), row, r, zero),
                  QString::fromUtf16(c.usd));
        EXPECT_EQ(formatPriceToken(parsePriceTokens(u"%PRICE:RUB%"_s).at(0), row, r, zero),
                  QString::fromUtf16(c.rub));
        EXPECT_EQ(formatPriceToken(parsePriceTokens(u"%PRICE:EUR%"_s).at(0), row, r, zero),
                  QString::fromUtf16(c.eur));
    }
}

// Covers what differs by file type and by zero price. %IDFIXED% pads the id to eight digits, with
// a leading apostrophe for Excel only. %NO% counts item rows, so the category row before them does
// not use up a number. A missing third level becomes empty text.
TEST(ExportFormat, CellsWithEveryToken) {
    TExportRequest r;
    r.Locale = QLocale(QLocale::Russian);
    r.UsdCurrency = 30;
    r.EurCurrency = 40;
    r.ExportFormatIndex = efmWithHeaders;
    const QStringList templates = {
        u"%ID%|%IDFIXED%|%NO%"_s,
        u"%PN% %pn% (%VENDOR%) %DESCR%"_s,
        u"%LEVEL1_RUS%/%LEVEL2_RUS%/%LEVEL3_RUS% %LEVEL1_ENG%/%LEVEL2_ENG%"_s,
        u"от %PRICE:RUB% руб (%PRICE:USD% $)"_s,
        u"%ID%"_s.toLower(), // "%id%" alone sets no flag: left as typed
    };
    for (const QString &t : templates)
        r.ColList.push_back(parseColumn(t, t));
    TPriceExpItem cat;
    cat.ID = 10;
    cat.Level = 2;
    cat.Header = u"Ноутбуки"_s;
    cat.lev = {u"Компьютеры"_s, u"Ноутбуки"_s};
    cat.lev_eng = {u"computers"_s, u"notebooks"_s};
    // Copying the category row gives the items its level names, which the %LEVEL...% tokens read.
    TPriceExpItem a = cat;
    a.IsItem = true;
    a.ID = 4522;
    a.PN = u"X1"_s;
    a.Descr = u"Ноутбук"_s;
    a.Vendor = u"%PN% inc"_s; // inserted text meets the later %PN% replacement
    a.Price = 100;
    TPriceExpItem b = a;
    b.ID = 7;
    // With replacement off, a zero price turns the whole cell into 0; with it on, only the tokens
    // are replaced and the text around them stays.
    b.Price = 0;
    const std::vector<TPriceExpItem> rows = {cat, a, b};

    struct Case {
        TExportFileFormat format;
        bool replace;
        QStringList item1;
        QStringList item2;
    } cases[] = {
        {effExcel,
         false,
         {u"i"_s, u"4522|'00004522|1"_s, u"X1 X1 (X1 inc) Ноутбук"_s,
          u"Компьютеры/Ноутбуки/ computers/notebooks"_s, u"от 3000,00 руб (100,00 $)"_s, u"%id%"_s},
         {u"i"_s, u"7|'00000007|2"_s, u"X1 X1 (X1 inc) Ноутбук"_s,
          u"Компьютеры/Ноутбуки/ computers/notebooks"_s, u"0"_s, u"%id%"_s}},
        {effHtml,
         true,
         {u"i"_s, u"4522|00004522|1"_s, u"X1 X1 (X1 inc) Ноутбук"_s,
          u"Компьютеры/Ноутбуки/ computers/notebooks"_s, u"от 3000,00 руб (100,00 $)"_s, u"%id%"_s},
         {u"i"_s, u"7|00000007|2"_s, u"X1 X1 (X1 inc) Ноутбук"_s,
          u"Компьютеры/Ноутбуки/ computers/notebooks"_s, u"от Звоните руб (Звоните $)"_s,
          u"%id%"_s}},
        {effCsv, false, {u"i"_s, u"4522|00004522|1"_s}, {u"i"_s, u"7|00000007|2"_s}},
    };
    for (const Case &c : cases) {
        r.ExportFileFormat = c.format;
        r.ReplaceZeroPrice = c.replace;
        r.ReplaceZeroPriceValue = u"Звоните"_s;
        const TFormattedRows out = formatExportRows(rows, r);
        // One title row, one category row and two items. The rows are indexed below, so a wrong
        // count must end the test here.
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(out[0], QStringList{u"h0"_s} + templates);
        EXPECT_EQ(out[1], (QStringList{u"h2"_s, u"Ноутбуки"_s}));
        // Compares only as many cells as the case lists, so the CSV case checks just the tag and
        // the id column.
        EXPECT_EQ(out[2].mid(0, c.item1.size()), c.item1) << int(c.format);
        EXPECT_EQ(out[3].mid(0, c.item2.size()), c.item2) << int(c.format);
    }
}

// The export window may go on editing its fixed prices, or close, while a worker runs: the
// request keeps the list it was given.
TEST(ExportRequestFixedPrices, TheRequestKeepsItsOwnList) {
    auto controls = std::make_unique<TExportControls>(TExportControls::initial());
    controls->FixedPrices.ItemAdd(5, 10);
    controls->FixedPrices.ItemAdd(7, 70);
    TExportRequest request;
    fillExportRequest(request, *controls, {}, {});
    // Emptying and refilling the source would show up as a count of 1 or the value 999 if the list
    // were shared.
    controls->FixedPrices.Clear();
    controls->FixedPrices.ItemAdd(5, 999);
    // Destroys the controls before the request is read, so the request must own what it returns.
    controls.reset();
    ASSERT_TRUE(request.FixedPrices);
    EXPECT_EQ(request.FixedPrices->Count(), 2);
    EXPECT_EQ(request.FixedPrices->GetValueById(5), 10);
    EXPECT_EQ(request.FixedPrices->GetValueById(7), 70);
}

} // namespace
} // namespace vexlo
