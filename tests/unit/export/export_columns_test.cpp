/*
 * Checks how column templates are read into flags and price tokens, and how values from the dialog
 * are written as a token. A price token names a currency, then an optional percentage marked PCNT
 * and an optional fixed amount. parsePriceTokens finds the tokens in a text, parseColumn adds the
 * flags for the other tokens, and parseColumns does this for a list of definitions.
 */
#include "export/export_columns.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vexlo {
namespace {

// descr is the token text as the parser records it. currency is 1 for USD, 2 for EUR, 3 for RUB
// and 0 for one it does not know, such as GBP.
struct TokenCase {
    const char16_t *templateText;
    const char16_t *descr;
    int currency;
    double percent;
    double fixed;
};

TEST(PriceTokens, ParseCurrencyAndMarkups) {
    // The PCNT suffix decides where a number goes: "+5PCNT:+100" gives 5 percent and 100 fixed,
    // while "-10" alone is a fixed amount. A decimal comma is read like a point, so "+20,5PCNT"
    // gives 20.5.
    const TokenCase cases[] = {
        {u"%PRICE:USD:+5PCNT:+100%", u"%PRICE:USD:+5PCNT:+100%", 1, 5, 100},
        {u"%PRICE:EUR:-10%", u"%PRICE:EUR:-10%", 2, 0, -10},
        {u"%PRICE:RUB%", u"%PRICE:RUB%", 3, 0, 0},
        {u"from %PRICE:RUB:-2.5PCNT% rub", u"%PRICE:RUB:-2.5PCNT%", 3, -2.5, 0},
        {u"%PRICE:RUB:+20,5PCNT%", u"%PRICE:RUB:+20,5PCNT%", 3, 20.5, 0},
        {u"%PRICE:GBP:+1PCNT%", u"%PRICE:GBP:+1PCNT%", 0, 1, 0},
        // Typed without a currency: the text up to the next "%" is taken, never found again.
        {u"%PRICE% and %ID%", u"%PRICE: and %", 0, 0, 0},
    };
    for (const TokenCase &c : cases) {
        const auto prices = parsePriceTokens(QString::fromUtf16(c.templateText));
        // Must stop the test on failure, since prices[0] is read next.
        ASSERT_EQ(prices.size(), 1u) << QString::fromUtf16(c.templateText).toStdString();
        EXPECT_EQ(prices[0].PriceDescr, QString::fromUtf16(c.descr));
        EXPECT_EQ(prices[0].Currency, c.currency);
        EXPECT_DOUBLE_EQ(prices[0].PercentAddon, c.percent);
        EXPECT_DOUBLE_EQ(prices[0].FixedAddon, c.fixed);
    }
}

TEST(PriceTokens, TwoTokensInTemplateOrder) {
    const auto prices = parsePriceTokens(u"%PRICE:USD% / %PRICE:RUB:+10PCNT:-5% руб"_s);
    ASSERT_EQ(prices.size(), 2u);
    EXPECT_EQ(prices[0].PriceDescr, u"%PRICE:USD%"_s);
    EXPECT_EQ(prices[1].PriceDescr, u"%PRICE:RUB:+10PCNT:-5%"_s);
    EXPECT_EQ(prices[1].Currency, 3);
    EXPECT_EQ(prices[1].PercentAddon, 10);
    EXPECT_EQ(prices[1].FixedAddon, -5);
    EXPECT_TRUE(parsePriceTokens(u"%price:usd%"_s).empty()); // the search is case-sensitive
}

TEST(PriceTokens, BuildFromTheDialogValues) {
    // A zero add-on is left out of the token, and a positive one gets a plus sign: 20 and 0 give
    // ":+20PCNT", 0 and -10 give ":-10".
    struct Case {
        const char16_t *currency;
        double percent, fixed;
        const char16_t *expected;
    } cases[] = {
        {u"RUB", 20, 0, u"%PRICE:RUB:+20PCNT%"},
        {u"USD", 5, 100, u"%PRICE:USD:+5PCNT:+100%"},
        {u"EUR", 0, -10, u"%PRICE:EUR:-10%"},
        {u"RUB", 0, 0, u"%PRICE:RUB%"},
        {u"USD", -2.5, 0.75, u"%PRICE:USD:-2.5PCNT:+0.75%"},
    };
    for (const Case &c : cases) {
        const QString token = buildPriceToken(QString::fromUtf16(c.currency), c.percent, c.fixed);
        EXPECT_EQ(token, QString::fromUtf16(c.expected));
        // What the dialog builds parses back to the same values.
        const auto parsed = parsePriceTokens(token);
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_EQ(parsed[0].PercentAddon, c.percent);
        EXPECT_EQ(parsed[0].FixedAddon, c.fixed);
    }
}

TEST(ColumnParsing, TokenFlagsAreCaseSensitive) {
    // Tokens are found inside other text, such as the brackets around %VENDOR%. Level and language
    // are told apart: %LEVEL2_RUS% leaves the flags for LEVEL1_RUS and LEVEL2_ENG unset.
    const TColumnItem c = parseColumn(
        u"Описание"_s, u"%DESCR% (%VENDOR%) %LEVEL2_RUS%/%LEVEL6_ENG% %no% %PRICE:USD%"_s);
    EXPECT_EQ(c.Header, u"Описание"_s);
    EXPECT_TRUE(c.IsDescr);
    EXPECT_TRUE(c.IsVendor);
    EXPECT_TRUE(c.IsLvl2Rus);
    EXPECT_TRUE(c.IsLvl6Eng);
    EXPECT_TRUE(c.IsPrice);
    EXPECT_FALSE(c.IsNo); // lower case is not a token for the flags
    EXPECT_FALSE(c.IsId);
    EXPECT_FALSE(c.IsIdFixed);
    EXPECT_FALSE(c.IsPn);
    EXPECT_FALSE(c.IsLvl1Rus);
    EXPECT_FALSE(c.IsLvl2Eng);
    EXPECT_EQ(c.Prices.size(), 1u);
    // "%IDFIXED%" starts with the same letters as "%ID%", but it must not set the flag of the
    // shorter token.
    const TColumnItem fixed = parseColumn(u"x"_s, u"%IDFIXED%"_s);
    EXPECT_TRUE(fixed.IsIdFixed);
    EXPECT_FALSE(fixed.IsId);
}

TEST(ColumnParsing, OnlyExportedColumnsWithWidthsAndAlignments) {
    const std::vector<TColumnDefinition> defs = {
        {true, u"A"_s, u"%ID%"_s, 12, u"По центру"_s},
        {false, u"B"_s, u"%PN%"_s, 30, u"По левому краю"_s},
        {true, u"C"_s, u"%PRICE:RUB:+20PCNT%"_s, 0, u"По правому краю"_s},
    };
    const TParsedColumns p = parseColumns(defs);
    // The three lists run in parallel. B is not exported and is missing from all of them, so index
    // 1 is C everywhere. Widths become text, and a width of 0 is passed on as "0".
    ASSERT_EQ(p.ColList.size(), 2u);
    EXPECT_EQ(p.ColList[0].Header, u"A"_s);
    EXPECT_EQ(p.ColList[1].Header, u"C"_s);
    EXPECT_EQ(p.ColumnWidth, (QStringList{u"12"_s, u"0"_s}));
    EXPECT_EQ(p.ColumnsAlignment, (QStringList{u"По центру"_s, u"По правому краю"_s}));
}

} // namespace
} // namespace vexlo
