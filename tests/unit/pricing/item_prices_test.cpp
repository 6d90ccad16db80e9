/*
 * Checks ReculcItem, which works out an item's stock code and price from its positions and stores
 * them in zx_item. A test builds a fresh database, adds the price column, items and positions
 * through the helpers below, runs ReculcItem and reads the items back. Besides the values, the
 * tests pin which rows are written, what is reported on the way, and that an error leaves the
 * items as they were. Ids of updated rows are logged by the fixture for this, so the log has to be
 * started or emptied just before the run under test.
 */
#include "pricing_fixture.h"

#include "pricing/item_prices.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::PricingDb;

namespace {

// Price column 100 of price list 1; positions of any other column do not count.
constexpr int kColumn = 100;

// The defaults describe a position that counts: status 0, the known column, item 1. A case spells
// out only what it changes, in the order of the fields.
struct Position {
    // A code with one decimal digit per city, the lowest digit first: 12 means 2 in the first city
    // and 1 in the second.
    qint64 stock;
    std::optional<double> price;
    int status = 0;
    int column = kColumn;
    qint64 itemId = 1;
};

void addColumn(PricingDb &t) {
    t.catalog().priceList({.id = 1}).column({.id = kColumn, .priceListId = 1, .deflt = 1});
}

void addPositions(PricingDb &t, const std::vector<Position> &positions) {
    // Goes on after the highest id in the table, so the helper can be called again on the same
    // database.
    qint64 id = t.intValue(u"select IFNULL(max(ID), 0) from zx_pitem"_s);
    for (const Position &p : positions) {
        t.catalog().position({.id = ++id,
                              .itemId = p.itemId,
                              .columnId = p.column,
                              .price = p.price,
                              .stock = p.stock,
                              .status = p.status});
    }
}

void addItem(PricingDb &t, qint64 id, std::optional<double> price, std::optional<qint64> stock) {
    t.catalog().item({.id = id, .price = price, .stock = stock});
}

// Meant for use after ReculcItem, which puts zeros in place of the nulls some items start with.
std::pair<qint64, double> itemValues(PricingDb &t, qint64 id) {
    return {t.intValue(u"select STOCK from zx_item where ID = %1"_s.arg(id)),
            *t.value(u"select UNIPRICE from zx_item where ID = %1"_s.arg(id))};
}

struct AggregationCase {
    const char *name;
    std::vector<Position> positions;
    qint64 stock;
    double price;
};

// Per city the lowest digit from 1 to 4 wins, so 3 and 20 combine to 23. The best digit of the
// result picks the price class: 1 and 2 together, then 3, then 4. The price is the lowest of that
// class alone, here 120 and not the 90 of the digit 3. A price counts above 0.1 and up to a
// million; if none in the class does, the price is 0 and no lower class steps in.
const AggregationCase kAggregationCases[] = {
    {"code 12: Moscow 2, St Petersburg 1", {{12, 100}}, 12, 100},
    {"in stock beats a cheaper transit", {{3, 90}, {2, 120}}, 2, 120},
    {"cities combine, class of the best city", {{3, 90}, {20, 120}}, 23, 120},
    {"best class in transit takes its lowest", {{3, 90}, {33, 80}, {4, 10}}, 33, 80},
    {"in stock and in transit (1) is class A", {{1, 70}, {2, 60}}, 1, 60},
    {"best price 0.1 leaves class A empty", {{2, 0.1}, {3, 90}}, 2, 0},
    {"no price leaves class A empty", {{2, std::nullopt}, {3, 90}}, 2, 0},
    {"just above 0.1 counts", {{2, 0.11}, {3, 90}}, 2, 0.11},
    {"not available anywhere, lowest price", {{44444444, 50}, {44444444, 40}}, 44444444, 40},
    {"one not-available city", {{40000000, 30}}, 40000000, 30},
    {"digits above 4 count as no information", {{9, 70}}, 0, 70},
    {"price above a million", {{2, 1000000.01}}, 2, 0},
    {"a million exactly", {{2, 1000000}}, 2, 1000000},
    {"only the eight lowest digits", {{300000002, 10}}, 2, 10},
    // positions that do not count: the item ends at 0 and 0
    {"all digits 0", {{0, 100}}, 0, 0},
    {"damaged, demo, missing from newest, hidden",
     {{2, 10, 2}, {2, 10, 3}, {2, 10, 4}, {2, 10, 5}},
     0,
     0},
    {"price column that does not exist", {{2, 10, 0, 999}}, 0, 0},
    {"status 1 counts", {{2, 10, 1}}, 2, 10},
};

} // namespace

TEST(ItemPrices, AggregationCases) {
    for (const AggregationCase &c : kAggregationCases) {
        SCOPED_TRACE(c.name);
        PricingDb t;
        addColumn(t);
        addItem(t, 1, 777, 3333); // stored values that every case changes
        addPositions(t, c.positions);
        // The empty second argument is the progress callback, which may be left out.
        ReculcItem(t.db, {});
        const auto [stock, price] = itemValues(t, 1);
        EXPECT_EQ(stock, c.stock);
        EXPECT_DOUBLE_EQ(price, c.price);
        // The caller gets the connection back with the transaction finished.
        EXPECT_FALSE(t.db.inTransaction());
    }
}

// Items without offers stand before, between and after those that have them, so a walk over both
// lists in id order has to handle each gap. Item 45 has an offer but no row, and lies between two
// items that exist.
TEST(ItemPrices, ItemsWithoutOffersAreZeroedWhereverTheyLie) {
    PricingDb t;
    addColumn(t);
    addItem(t, 10, std::nullopt, std::nullopt); // before the first item with offers
    addItem(t, 20, 0, 0);                       // at 0 and 0 already: not written
    addItem(t, 30, std::nullopt, std::nullopt); // offered
    addItem(t, 40, 12.5, 5);                    // between
    addItem(t, 50, 1, 1);                       // offered
    addItem(t, 60, 0, 12);                      // after the last
    addItem(t, 70, std::nullopt, 0);
    addItem(t, 80, 3, std::nullopt);
    addPositions(t, {{2, 10, 0, kColumn, 30},
                     {2, 50, 0, kColumn, 45}, // no such item: nothing to write
                     {3, 20, 0, kColumn, 50},
                     {2, 30, 0, kColumn, 0},    // not matched
                     {2, 40, 0, kColumn, -4}}); // not matched
    t.recordUpdates(u"zx_item"_s);

    ReculcItem(t.db, {});
    // Item 20 is missing because it already holds 0 and 0. A null is not taken for 0: items 70 and
    // 80 have one zero or null value to correct and are written.
    EXPECT_EQ(t.writtenIds(), (std::vector<qint64>{10, 30, 40, 50, 60, 70, 80}));
    for (qint64 id : {10, 20, 40, 60, 70, 80})
        EXPECT_EQ(itemValues(t, id), (std::pair<qint64, double>{0, 0})) << id;
    EXPECT_EQ(itemValues(t, 30), (std::pair<qint64, double>{2, 10}));
    EXPECT_EQ(itemValues(t, 50), (std::pair<qint64, double>{3, 20}));
    EXPECT_EQ(t.intValue(u"select count(*) from zx_item"_s), 8) << "no row for item 45";
}

// Item 3 has no position and is written to turn its nulls into zeros. Item 5 already holds the
// stock 2 and price 15 that its position gives, so it is not touched.
TEST(ItemPrices, WritesOnlyWhatChanges) {
    PricingDb t;
    addColumn(t);
    for (qint64 id = 1; id <= 4; ++id)
        addItem(t, id, std::nullopt, std::nullopt);
    addItem(t, 5, 15, 2); // right already
    addPositions(t, {{12, 100, 0, kColumn, 1},
                     {3, 90, 0, kColumn, 2},
                     {2, 120, 0, kColumn, 2},
                     {44444444, 40, 0, kColumn, 4},
                     {2, 15, 0, kColumn, 5}});
    t.recordUpdates(u"zx_item"_s);
    ReculcItem(t.db, {});
    EXPECT_EQ(t.writtenIds(), (std::vector<qint64>{1, 2, 3, 4}));

    // The change counter of the connection also catches writes to other tables, which the log for
    // zx_item would miss.
    const qint64 before = t.totalChanges();
    ReculcItem(t.db, {});
    EXPECT_EQ(t.totalChanges(), before) << "a second run with nothing changed writes nothing";

    // One position's price moves: only its item is written.
    t.exec(u"update zx_pitem set UNIPRICE = 110 where ITEMID = 2 and STOCK = 2"_s);
    // Empties the log, which still holds the four ids of the first run.
    t.exec(u"delete from written_ids"_s);
    ReculcItem(t.db, {});
    EXPECT_EQ(t.writtenIds(), (std::vector<qint64>{2}));
    // The changed position is the one in stock, so its price decides: the item moves from 120 to
    // 110, and the 90 in transit still plays no part.
    EXPECT_EQ(itemValues(t, 2), (std::pair<qint64, double>{2, 110}));
}

TEST(ItemPrices, ReportsCountedPositionsRead) {
    PricingDb t;
    addColumn(t);
    addItem(t, 1, 0, 0);
    addItem(t, 2, 0, 0);
    // three positions read; a fourth has no price column, so the total, which does not look at
    // columns, is one more than what is read
    addPositions(t, {{2, 10, 0, kColumn, 1},
                     {2, 10, 0, kColumn, 2},
                     {3, 10, 0, kColumn, 2},
                     {2, 10, 0, 999, 2},
                     {2, 10, 2, kColumn, 2}}); // damaged: counted nowhere
    using Call = std::tuple<qint64, qint64, bool, QString>;
    std::vector<Call> calls;
    // Copies the arguments of each call, so that number, order and content of the reports are
    // compared together.
    ReculcItem(t.db, [&](qint64 done, qint64 total, bool replace, const QString &text) {
        calls.emplace_back(done, total, replace, text);
    });
    EXPECT_EQ(calls,
              (std::vector<Call>{
                  {1, 4, false, QString()}, {2, 4, false, QString()}, {3, 4, false, QString()}}));
}

// Covers the run with no first item and no first position to start from.
TEST(ItemPrices, EmptyTablesCommitAndWriteNothing) {
    PricingDb t;
    const qint64 before = t.totalChanges();
    ReculcItem(t.db, {});
    EXPECT_EQ(t.totalChanges(), before);
    EXPECT_FALSE(t.db.inTransaction());
}

// The rows changed before the error must return to their old values, and the same connection must
// be usable again. The second run, with the trigger gone, proves the latter.
TEST(ItemPrices, FailureRollsTheWholeStepBack) {
    // Items 1 and 2 get prices through the prepared update, items 3 and 4 are zeroed by one
    // bulk statement: the failure hits either.
    struct Case {
        const char *name;
        // Counts updated rows. Rows 1 and 2 come from the prepared update and rows 3 and 4 from
        // the bulk statement, so 4 fails after item 3 has already been zeroed.
        int failingUpdate;
    };
    for (const Case c : {Case{"second item update", 2}, Case{"zeroing list", 4}}) {
        SCOPED_TRACE(c.name);
        PricingDb t;
        addColumn(t);
        for (qint64 id = 1; id <= 4; ++id)
            addItem(t, id, 9, 9);
        addPositions(t, {{2, 10, 0, kColumn, 1}, {3, 20, 0, kColumn, 2}});
        t.failOnUpdate(u"zx_item"_s, c.failingUpdate);
        // Packs price and stock into one number per item: 9 and 9 give 909, price 10 with stock 2
        // gives 1002, price 20 with stock 3 gives 2003.
        const auto snapshot = [&] {
            return t.intColumn(u"select UNIPRICE * 100 + STOCK from zx_item order by ID"_s);
        };

        EXPECT_THROW(ReculcItem(t.db, {}), DbError);
        EXPECT_FALSE(t.db.inTransaction());
        EXPECT_EQ(snapshot(), (std::vector<qint64>{909, 909, 909, 909})) << "no partial writes";

        t.exec(u"drop trigger fail_nth"_s);
        ReculcItem(t.db, {});
        EXPECT_EQ(snapshot(), (std::vector<qint64>{1002, 2003, 0, 0}));
    }
}
