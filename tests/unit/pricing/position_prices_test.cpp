#include "pricing_fixture.h"

#include "pricing/position_prices.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <tuple>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::PricingDb;

namespace {

constexpr int kDay = 45000;
constexpr double kUsd = 80;
constexpr double kEur = 90;

struct Rule {
    double addCost = 0;
    double userConv = 0;
    std::optional<double> convCurse; // NULL
};

struct PriceCase {
    const char *name;
    int currencyIndex;
    double addon;
    int priceType;
    std::optional<double> orPrice;
    std::optional<Rule> rule;
    std::optional<double> expected; // NULL stays NULL
    std::optional<double> stored = {};
    bool ratesOfTheDay = true;
    bool fileExists = true;
};

// Price list 1, file format 1 with CONVCURSE 2 (c = 1.02), file 10 of the day kDay.
void priceOne(PricingDb &t, const PriceCase &c) {
    t.addPriceList(1, 1, 2.0);
    t.addFile(10, 1, kDay + 0.75);
    if (c.ratesOfTheDay)
        t.addRates(kDay, kUsd, kEur);
    t.addRates(kDay - 1, 1, 1); // another day's rates must not be used
    if (c.rule)
        t.addRule(1, c.rule->addCost, c.rule->userConv, c.rule->convCurse);
    t.catalog().position({.id = 1,
                          .fileId = c.fileExists ? 10 : 99,
                          .orPrice = c.orPrice,
                          .priceType = c.priceType,
                          .price = c.stored,
                          .stock = 0,
                          .status = 0});
    ReculcPItem(t.db, c.currencyIndex, c.addon, {});
}

const Rule kRuleConvNull{3, 10, std::nullopt}; // u = 1.1, c from the file format (1.02)
const Rule kRuleConv5{3, 10, 5.0};             // c = 1.05 replaces the file format's
const Rule kRuleConv0{3, 10, 0.0};             // an explicit 0 replaces it too

const PriceCase kPriceCases[] = {
    // internal currency US dollars, mark-up 4 %
    {"usd_rub", 0, 4, 1, 100, {}, 100 / (1.04 * kUsd)},
    {"usd_usd", 0, 4, 2, 100, {}, 100 * 1.02 / 1.04},
    {"usd_eur", 0, 4, 3, 100, {}, 100 * 1.02 * (kEur / kUsd) / 1.04},
    // without mark-up
    {"usd_rub_no_markup", 0, 0, 1, 100, {}, 100 / kUsd},
    {"usd_usd_no_markup", 0, 0, 2, 100, {}, 100 * 1.02},
    {"usd_eur_no_markup", 0, 0, 3, 100, {}, 100 * 1.02 * kEur / kUsd},
    // roubles: the mark-up enters no factor
    {"rub_rub", 1, 4, 1, 100, {}, 100},
    {"rub_usd", 1, 4, 2, 100, {}, 100 * 1.02 * kUsd},
    {"rub_eur", 1, 4, 3, 100, {}, 100 * 1.02 * kEur},
    // euros
    {"eur_rub", 2, 4, 1, 100, {}, 100 / (1.04 * kEur)},
    {"eur_usd", 2, 4, 2, 100, {}, 100 * 1.02 * (kUsd / kEur) / 1.04},
    {"eur_eur", 2, 4, 3, 100, {}, 100 * 1.02 / 1.04},
    {"eur_rub_no_markup", 2, 0, 1, 100, {}, 100 / kEur},
    {"eur_usd_no_markup", 2, 0, 2, 100, {}, 100 * 1.02 * kUsd / kEur},
    // a rule: USERCONV on every currency, ADDCOST added after conversion, its NULL CONVCURSE
    // leaving the file format's percent
    {"rule_usd_rub", 0, 4, 1, 100, kRuleConvNull, 3 + 100 * 1.1 / (1.04 * kUsd)},
    {"rule_usd_usd", 0, 4, 2, 100, kRuleConvNull, 3 + 100 * 1.02 * 1.1 / 1.04},
    {"rule_rub_rub", 1, 4, 1, 100, kRuleConvNull, 3 + 100 * 1.1},
    {"rule_rub_eur", 1, 4, 3, 100, kRuleConvNull, 3 + 100 * 1.02 * 1.1 * kEur},
    {"rule_eur_usd", 2, 4, 2, 100, kRuleConvNull, 3 + 100 * 1.02 * 1.1 * (kUsd / kEur) / 1.04},
    // the rule's own CONVCURSE replaces the file format's; it never applies to roubles
    {"rule_conv_usd_usd", 0, 4, 2, 100, kRuleConv5, 3 + 100 * 1.05 * 1.1 / 1.04},
    {"rule_conv_rub_eur", 1, 4, 3, 100, kRuleConv5, 3 + 100 * 1.05 * 1.1 * kEur},
    {"rule_conv_eur_rub", 2, 4, 1, 100, kRuleConv5, 3 + 100 * 1.1 / (1.04 * kEur)},
    {"rule_conv_zero_usd_usd", 0, 4, 2, 100, kRuleConv0, 3 + 100 * 1.1 / 1.04},
    // currencies that cannot be converted keep the stored price, NULL included
    {"type_0_keeps_price", 0, 4, 0, 100, {}, 7.5, 7.5},
    {"type_4_keeps_null", 0, 4, 4, 100, {}, std::nullopt},
    // an unknown internal currency: factors 0, only ADDCOST remains
    {"unknown_index", 7, 4, 2, 100, kRuleConvNull, 3.0, 50},
    // no list price
    {"zero_list_price_null_stored", 0, 4, 2, 0, {}, 0.0},
    {"null_list_price_null_stored", 0, 4, 2, std::nullopt, {}, 0.0},
    {"negative_list_price_keeps_stored", 0, 4, 2, -3, {}, 12.0, 12},
    // negative results are stored as 5; a result of exactly 0 is not negative
    {"negative_result", 1, 4, 1, 100, Rule{-500, 10, {}}, 5.0, 40},
    {"zero_result_stays_zero", 1, 4, 1, 100, Rule{-100, 0, {}}, 0.0, 40},
    // a day without rates: -199 for both rates
    {"no_rates_usd_rub", 0, 4, 1, 100, {}, 5.0, {}, false},
    {"no_rates_rub_usd", 1, 4, 2, 100, {}, 5.0, {}, false},
    {"no_rates_usd_eur_ratio_1", 0, 4, 3, 100, {}, 100 * 1.02 / 1.04, {}, false},
    {"no_rates_eur_usd_ratio_1", 2, 4, 2, 100, {}, 100 * 1.02 / 1.04, {}, false},
    {"no_rates_addcost_outweighs",
     0,
     4,
     1,
     100,
     kRuleConvNull,
     3 + 100 * 1.1 / (1.04 * -199),
     {},
     false},
    // a position whose file is missing: USD 30, EUR 40, no rule, no file format percent
    {"no_file_usd_rub", 0, 4, 1, 100, kRuleConvNull, 100 / (1.04 * 30), {}, true, false},
    {"no_file_usd_usd", 0, 4, 2, 100, {}, 100 / 1.04, {}, true, false},
    {"no_file_rub_eur", 1, 4, 3, 100, {}, 100 * 40.0, {}, true, false},
};

} // namespace

TEST(PositionPrices, FactorTableRulesRatesAndMissingValues) {
    for (const PriceCase &c : kPriceCases) {
        SCOPED_TRACE(c.name);
        PricingDb t;
        priceOne(t, c);
        const auto price = t.value(u"select UNIPRICE from zx_pitem where ID = 1"_s);
        EXPECT_EQ(price.has_value(), c.expected.has_value()) << "NULL or not";
        if (price && c.expected) {
            EXPECT_DOUBLE_EQ(*price, *c.expected);
        }
        EXPECT_FALSE(t.db.inTransaction());
    }
}

TEST(PositionPrices, FactorsAreComputedPerFile) {
    // Two files of different days and price lists, positions read in file order: each file's
    // rates and rule apply to its own positions only.
    PricingDb t;
    t.addPriceList(1, 1, 0.0);
    t.addPriceList(2, 2, 10.0);
    t.addFile(10, 1, kDay);
    t.addFile(20, 2, kDay + 1);
    t.addRates(kDay, 80, 90);
    t.addRates(kDay + 1, 100, 110);
    t.addRule(2, 1, 0, std::nullopt);
    t.catalog().positions({
        {.id = 1, .fileId = 20, .orPrice = 10, .priceType = 2, .stock = 0, .status = 0},
        {.id = 2, .fileId = 10, .orPrice = 10, .priceType = 2, .stock = 0, .status = 0},
        {.id = 3, .fileId = 20, .orPrice = 10, .priceType = 3, .stock = 0, .status = 0},
        {.id = 4, .fileId = 10, .orPrice = 10, .priceType = 3, .stock = 0, .status = 0},
    });
    ReculcPItem(t.db, 1, 4, {});
    const auto price = [&](int id) {
        return *t.value(u"select UNIPRICE from zx_pitem where ID = %1"_s.arg(id));
    };
    EXPECT_DOUBLE_EQ(price(1), 1 + 10 * 1.1 * 100);
    EXPECT_DOUBLE_EQ(price(2), 10 * 80.0);
    EXPECT_DOUBLE_EQ(price(3), 1 + 10 * 1.1 * 110);
    EXPECT_DOUBLE_EQ(price(4), 10 * 90.0);
}

TEST(PositionPrices, NewestFileStockAndOlderFiles) {
    PricingDb t;
    t.addPriceList(1, 1);
    t.addPriceList(2, 2);
    t.catalog().priceList({.id = 3}); // a price list without files
    t.addFile(0, 1, kDay - 5); // ID 0: must not be taken for the file of a list without files
    t.addFile(10, 1, kDay);
    t.addFile(11, 1, kDay + 1); // newest of price list 1
    t.addFile(20, 2, kDay - 9); // the only file of price list 2
    t.catalog().format({.id = 4, .priceListId = 4});
    t.addFile(40, 4, kDay + 9); // its price list is unknown: never the newest
    t.catalog().positions({
        {.id = 1, .fileId = 11, .orPrice = 0, .priceType = 1, .stock = 0, .status = 0},
        {.id = 2, .fileId = 11, .orPrice = 0, .priceType = 1, .stock = 12, .status = 0},
        {.id = 3, .fileId = 10, .orPrice = 0, .priceType = 1, .stock = 12, .status = 0},
        {.id = 4, .fileId = 10, .orPrice = 0, .priceType = 1, .stock = 0, .status = 0},
        {.id = 5, .fileId = 20, .orPrice = 0, .priceType = 1, .stock = 0, .status = 0},
        {.id = 6, .fileId = 0, .orPrice = 0, .priceType = 1, .stock = 23, .status = 0},
        {.id = 7, .fileId = 40, .orPrice = 0, .priceType = 1, .stock = 2, .status = 0},
        {.id = 8, .fileId = 99, .orPrice = 0, .priceType = 1, .stock = 21, .status = 0},
    });

    ReculcPItem(t.db, 0, 4, {});
    const auto stock = [&] { return t.intColumn(u"select STOCK from zx_pitem order by ID"_s); };
    EXPECT_EQ(stock(), (std::vector<qint64>{44444444, 12, 0, 0, 44444444, 0, 0, 0}));

    // A newer file arrives: the previous newest loses its codes, the new one's 0 are filled.
    t.addFile(12, 1, kDay + 2);
    t.catalog().positions({
        {.id = 9, .fileId = 12, .orPrice = 0, .priceType = 1, .stock = 0, .status = 0},
        {.id = 10, .fileId = 12, .orPrice = 0, .priceType = 1, .stock = 3, .status = 0},
    });
    ReculcPItem(t.db, 0, 4, {});
    EXPECT_EQ(stock(), (std::vector<qint64>{0, 0, 0, 0, 44444444, 0, 0, 0, 44444444, 3}));
}

TEST(PositionPrices, HiddenListsShiftStatusesAndGetThemBack) {
    PricingDb t;
    t.addPriceList(1, 1);
    t.addPriceList(2, 2);
    t.addFile(10, 1, kDay);
    t.addFile(20, 2, kDay);
    t.addRule(1, 0, 0, std::nullopt, 1);
    t.addRule(2, 0, 0, std::nullopt, 2); // only 1 hides
    t.catalog().positions({
        {.id = 1, .fileId = 10, .orPrice = 0, .priceType = 1, .stock = 0, .status = 0},
        {.id = 2, .fileId = 10, .orPrice = 0, .priceType = 1, .stock = 0, .status = 1},
        {.id = 3, .fileId = 10, .orPrice = 0, .priceType = 1, .stock = 0, .status = 4},
        {.id = 4, .fileId = 10, .orPrice = 0, .priceType = 1, .stock = 0, .status = 7},
        {.id = 5, .fileId = 20, .orPrice = 0, .priceType = 1, .stock = 0, .status = 3},
        {.id = 6, .fileId = 20, .orPrice = 0, .priceType = 1, .stock = 0, .status = 6},
        {.id = 7, .fileId = 99, .orPrice = 0, .priceType = 1, .stock = 0, .status = 8},
    });
    const auto statuses = [&] {
        return t.intColumn(u"select STATUSID from zx_pitem order by ID"_s);
    };

    ReculcPItem(t.db, 0, 4, {});
    EXPECT_EQ(statuses(), (std::vector<qint64>{5, 6, 9, 7, 3, 1, 3}));

    ReculcPItem(t.db, 0, 4, {});
    EXPECT_EQ(statuses(), (std::vector<qint64>{5, 6, 9, 7, 3, 1, 3})) << "shifted only once";

    t.exec(u"delete from user_price_info where PRICEID = 1"_s);
    ReculcPItem(t.db, 0, 4, {});
    EXPECT_EQ(statuses(), (std::vector<qint64>{0, 1, 4, 2, 3, 1, 3}));
}

TEST(PositionPrices, WritesOnlyWhatChanges) {
    PricingDb t;
    t.addPriceList(1, 1);
    t.addPriceList(2, 2);
    t.addFile(10, 1, kDay);
    t.addFile(11, 1, kDay + 1);
    t.addFile(20, 2, kDay);
    t.addRates(kDay, 80, 90);
    t.addRates(kDay + 1, 80, 90);
    t.addRule(2, -10000, 0, std::nullopt, 1);
    // 1 already right (roubles into roubles), 2 NULL price without list price, 3 older file
    // with a code, 4 newest file without code, 5 hidden list with a negative result, 6 a price
    // to compute.
    t.catalog().positions({
        {.id = 1,
         .fileId = 11,
         .orPrice = 100,
         .priceType = 1,
         .price = 100,
         .stock = 12,
         .status = 0},
        {.id = 2, .fileId = 11, .orPrice = 0, .priceType = 2, .stock = 12, .status = 0},
        {.id = 3,
         .fileId = 10,
         .orPrice = 100,
         .priceType = 1,
         .price = 100,
         .stock = 12,
         .status = 0},
        {.id = 4,
         .fileId = 11,
         .orPrice = 100,
         .priceType = 1,
         .price = 100,
         .stock = 0,
         .status = 0},
        {.id = 5, .fileId = 20, .orPrice = 100, .priceType = 2, .stock = 4, .status = 1},
        {.id = 6,
         .fileId = 11,
         .orPrice = 100,
         .priceType = 2,
         .price = 1,
         .stock = 12,
         .status = 0},
    });
    t.recordUpdates(u"zx_pitem"_s);

    ReculcPItem(t.db, 1, 4, {});
    EXPECT_EQ(t.writtenIds(), (std::vector<qint64>{2, 3, 4, 5, 5, 6}))
        << "1 is right already; 5 gets its price and its status";
    EXPECT_EQ(*t.value(u"select UNIPRICE from zx_pitem where ID = 5"_s), 5.0);
    EXPECT_EQ(*t.value(u"select UNIPRICE from zx_pitem where ID = 2"_s), 0.0);

    const qint64 before = t.totalChanges();
    ReculcPItem(t.db, 1, 4, {});
    EXPECT_EQ(t.totalChanges(), before) << "a second run with nothing changed writes nothing";

    // A changed rate reaches exactly the positions it prices.
    t.exec(u"update mn_curse set USD = 81 where DTE = %1"_s.arg(kDay + 1));
    t.exec(u"delete from written_ids"_s);
    ReculcPItem(t.db, 1, 4, {});
    EXPECT_EQ(t.writtenIds(), (std::vector<qint64>{6}));
    EXPECT_DOUBLE_EQ(*t.value(u"select UNIPRICE from zx_pitem where ID = 6"_s), 100 * 81.0);
}

TEST(PositionPrices, ReportsEveryPositionWithoutComment) {
    PricingDb t;
    t.catalog().positions({
        {.id = 1, .fileId = 5, .orPrice = 1, .priceType = 1},
        {.id = 2, .fileId = 3, .orPrice = 1, .priceType = 1},
        {.id = 3, .fileId = 4, .orPrice = 1, .priceType = 1},
    });
    std::vector<std::tuple<qint64, qint64, bool, QString>> calls;
    ReculcPItem(t.db, 0, 4, [&](qint64 done, qint64 total, bool replace, const QString &text) {
        calls.emplace_back(done, total, replace, text);
    });
    using Call = std::tuple<qint64, qint64, bool, QString>;
    EXPECT_EQ(calls,
              (std::vector<Call>{
                  {0, 3, false, QString()}, {1, 3, false, QString()}, {2, 3, false, QString()}}));
}

TEST(PositionPrices, EmptyTableCommitsAndReportsNothing) {
    PricingDb t;
    int calls = 0;
    const qint64 before = t.totalChanges();
    ReculcPItem(t.db, 0, 4, [&](qint64, qint64, bool, const QString &) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(t.totalChanges(), before);
    EXPECT_FALSE(t.db.inTransaction());
}

TEST(PositionPrices, FailureRollsTheWholeStepBack) {
    // The n-th update of a position fails: on the prepared price update, or inside one of the
    // bulk lists that follow the pass.
    struct Case {
        const char *name;
        int failingUpdate;
    };
    for (const Case c : {Case{"second price update", 2}, Case{"bulk stock list", 4}}) {
        SCOPED_TRACE(c.name);
        PricingDb t;
        t.addPriceList(1, 1);
        t.addFile(10, 1, kDay);
        t.addFile(11, 1, kDay + 1);
        t.addRates(kDay, 80, 90);
        t.addRates(kDay + 1, 80, 90);
        // three price updates, then the stock of 1 to 3 zeroed by one bulk statement
        t.catalog().positions({
            {.id = 1,
             .fileId = 10,
             .orPrice = 100,
             .priceType = 1,
             .price = 1,
             .stock = 12,
             .status = 0},
            {.id = 2,
             .fileId = 10,
             .orPrice = 100,
             .priceType = 1,
             .price = 2,
             .stock = 12,
             .status = 0},
            {.id = 3,
             .fileId = 10,
             .orPrice = 100,
             .priceType = 1,
             .price = 3,
             .stock = 12,
             .status = 0},
            {.id = 4,
             .fileId = 11,
             .orPrice = 100,
             .priceType = 1,
             .price = 100,
             .stock = 0,
             .status = 0},
        });
        t.failOnUpdate(u"zx_pitem"_s, c.failingUpdate);
        const auto snapshot = [&] {
            return t.intColumn(u"select UNIPRICE * 1000 + STOCK from zx_pitem order by ID"_s);
        };
        const auto before = snapshot();

        EXPECT_THROW(ReculcPItem(t.db, 1, 4, {}), DbError);
        EXPECT_FALSE(t.db.inTransaction());
        EXPECT_EQ(snapshot(), before) << "no partial writes";

        // The connection stays usable: once the cause is gone the step runs through.
        t.exec(u"drop trigger fail_nth"_s);
        ReculcPItem(t.db, 1, 4, {});
        EXPECT_EQ(t.intColumn(u"select STOCK from zx_pitem order by ID"_s),
                  (std::vector<qint64>{0, 0, 0, 44444444}));
    }
}

TEST(PositionPrices, LongIdListsAreAppliedInChunks) {
    // More IDs than one statement takes, once with the default statement length limit and once
    // with a limit so small that it decides the chunk size.
    for (const int sqlLengthLimit : {-1, 1000}) {
        SCOPED_TRACE(sqlLengthLimit);
        PricingDb t;
        if (sqlLengthLimit > 0)
            sqlite3_limit(t.db.handle(), SQLITE_LIMIT_SQL_LENGTH, sqlLengthLimit);
        t.addPriceList(1, 1);
        t.addFile(10, 1, kDay);
        t.addFile(11, 1, kDay + 1);
        t.addRule(1, 0, 0, std::nullopt, 1);
        t.exec(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 12001) "
               "insert into zx_pitem (ID, ZXLISTID, ORPRICE, UNIPRICE, STOCK, STATUSID) "
               "select i, 10, 0, NULL, 12, 0 from n"_s);
        ReculcPItem(t.db, 0, 4, {});
        EXPECT_EQ(t.intValue(u"select count(*) from zx_pitem where UNIPRICE = 0 and STOCK = 0 "
                             "and STATUSID = 5"_s),
                  12001);
    }
}
