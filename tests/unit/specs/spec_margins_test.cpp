/*
 * Checks the arithmetic between cost, sale price, mark-up and total, together with the text lines
 * that present it. The functions are pure, so no database is needed. Mark-up is a percentage of
 * the unified price, and the cases without a cost or a quantity matter most, because a plain
 * formula would divide by zero there.
 */
#include "display/display_texts.h"
#include "specs/spec_margins.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace vexlo;

TEST(SpecMargins, MarkupOfASalePrice) {
    struct Case {
        double price, uniPrice, markup;
    };
    // 120 over 100 gives (120 - 100) / 100 = 20 %. A unified price of 0 or below gives 0 instead
    // of a division, and a sale price of 0 gives -100.
    const Case cases[] = {
        {120, 100, 20}, {100, 100, 0}, {80, 100, -20}, {50, 0, 0}, {50, -3, 0}, {0, 40, -100},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(specMarkup(c.price, c.uniPrice), c.markup, 1e-9)
            << c.price << " over " << c.uniPrice;
}

// The reverse of specMarkup: 100 × (1 + 20 / 100) = 120, and a mark-up of -50 halves 80 to 40.
TEST(SpecMargins, PriceOfAMarkup) {
    struct Case {
        double markup, uniPrice, price;
    };
    // A row without a unified price gets a sale price of 0 whatever the mark-up.
    const Case cases[] = {{20, 100, 120}, {0, 55.5, 55.5}, {-50, 80, 40}, {35, 0, 0}};
    for (const Case &c : cases)
        EXPECT_NEAR(specPriceForMarkup(c.markup, c.uniPrice), c.price, 1e-9) << c.markup;
}

TEST(SpecMargins, PriceOfARowSum) {
    ASSERT_TRUE(specPriceForSum(100, 3).has_value());
    // The price is not rounded to two decimals, so multiplying it by the quantity gives the wanted
    // sum again.
    EXPECT_NEAR(*specPriceForSum(100, 3), 33.333333333333, 1e-9);
    EXPECT_NEAR(*specPriceForSum(250, 2), 125, 1e-12);
    // Nothing to store on a row without quantity.
    EXPECT_FALSE(specPriceForSum(100, 0).has_value());
    EXPECT_FALSE(specPriceForSum(100, -1).has_value());
}

TEST(SpecMargins, FitMarkupToAWantedTotal) {
    struct Case {
        std::vector<SpecFitRow> rows;
        double wanted, markup;
    };
    // One mark-up serves the whole group: with a cost B of 100 × 2 + 50 × 1 = 250, a total of 300
    // needs 300 / 250 - 1 = 20 %. When B is 0 no mark-up can reach the total, and the answer is 0.
    const Case cases[] = {
        {{{100, 2}, {50, 1}}, 300, 20}, // B = 250
        {{{100, 2}, {50, 1}}, 250, 0},  // already there
        {{{100, 1}}, 50, -50},          // below cost
        {{{0, 3}, {0, 1}}, 500, 0},     // B = 0: no unified prices
        {{{100, 0}}, 500, 0},           // B = 0: no quantities
        {{}, 10, 0},                    // nothing selected
    };
    for (const Case &c : cases) {
        const double markup = specFitMarkup(c.rows, c.wanted);
        EXPECT_NEAR(markup, c.markup, 1e-9) << c.wanted;
        // The group's sale total after the fit is the wanted one whenever it has a cost.
        double base = 0, total = 0;
        // Applies the mark-up row by row, as a caller would, to check that the two functions
        // agree.
        for (const SpecFitRow &r : c.rows) {
            base += r.uniPrice * r.count;
            total += specPriceForMarkup(markup, r.uniPrice) * r.count;
        }
        if (base > 0)
            EXPECT_NEAR(total, c.wanted, 1e-9);
        else
            EXPECT_EQ(total, 0);
    }
    const double m = specFitMarkup({{100, 2}, {50, 1}}, 300);
    // The prices 120 and 60 give 120 × 2 + 60 × 1 = 300.
    EXPECT_NEAR(specPriceForMarkup(m, 100), 120, 1e-9);
    EXPECT_NEAR(specPriceForMarkup(m, 50), 60, 1e-9);
}

TEST(SpecMargins, TotalsLinesShowThePercentOnlyWithACost) {
    const QStringList withCost = specTotalsLines(300, 250);
    ASSERT_EQ(withCost.size(), 4);
    EXPECT_EQ(withCost[0], u"Сумма по документу: "_s + formatPrice(300));
    EXPECT_EQ(withCost[1], u"Входная стоимость: "_s + formatPrice(250));
    EXPECT_EQ(withCost[2], u"Маржа в абсолютном выражении: "_s + formatPrice(50));
    // The percentage is taken over the cost, 50 / 250 = 20, and not over the sale total.
    EXPECT_EQ(withCost[3], u"Маржа в процентном выражении: "_s + formatPrice(20) + u" %"_s);

    // Without a cost there is nothing to divide by, so the percent line is left out and the margin
    // is the full 120.
    const QStringList withoutCost = specTotalsLines(120, 0);
    ASSERT_EQ(withoutCost.size(), 3);
    EXPECT_EQ(withoutCost[2], u"Маржа в абсолютном выражении: "_s + formatPrice(120));

    // Thousands are grouped and two decimals shown.
    EXPECT_EQ(formatPrice(1234567.5, QLocale::c()), u"1,234,567.50"_s);
}
