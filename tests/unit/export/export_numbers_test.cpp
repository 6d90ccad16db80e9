/*
 * Checks the two ways the export writes numbers as text. Prices get exactly two decimals and the
 * separator of a locale, while profile numbers get the shortest plain form without an exponent.
 * Both first cut the value to fifteen significant digits, which removes the noise of binary
 * fractions.
 */
#include "export/export_numbers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vexlo {
namespace {

TEST(ExportNumbers, PricesRoundToFifteenDigitsThenToCentsHalfAwayFromZero) {
    // Rounding takes two steps. 1.005 is stored slightly too low, becomes 1.00500000000000 at
    // fifteen digits, and then rounds up to 1.01; rounding the stored value directly would give
    // 1.00. 1.00499999999999 already has fifteen digits, stays below the half and gives 1.00. A
    // negative value that rounds to zero loses its sign.
    struct Case {
        const char *name;
        double value;
        const char16_t *expected;
    } cases[] = {
        {"975 x 31.4215 x 1.2", 975 * 31.4215 * 1.2, u"36763.16"},
        {"the stored 974.9999999999999", 974.9999999999999 * 31.4215 * 1.2, u"36763.16"},
        {"1.005 is 1.00499999999999989 in binary", 1.005, u"1.01"},
        {"2.675 is 2.67499999999999982 in binary", 2.675, u"2.68"},
        {"0.125 exactly", 0.125, u"0.13"},
        {"a real third of a cent down", 0.0049999, u"0.00"},
        {"half a cent after 15 digits only", 1.00499999999999, u"1.00"},
        {"carry into the whole part", 9.995, u"10.00"},
        {"carry into a new digit", 999.999, u"1000.00"},
        {"negative half away from zero", -1.005, u"-1.01"},
        {"negative rounding to zero", -0.001, u"0.00"},
        {"zero", 0.0, u"0.00"},
        {"below a cent", 0.000001, u"0.00"},
        {"large", 123456789012.345, u"123456789012.35"},
        {"beyond 15 digits", 1e17, u"100000000000000000.00"},
        {"plain", 3780, u"3780.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatExportPrice(c.value, QLocale::c()), QString::fromUtf16(c.expected));
    }
    // The regional separator and no thousands groups.
    EXPECT_EQ(formatExportPrice(36763.155, QLocale(QLocale::Russian)), u"36763,16"_s);
    EXPECT_EQ(formatExportPrice(-1234567.891, QLocale(QLocale::German)), u"-1234567,89"_s);
}

TEST(ExportNumbers, ProfileNumbersInShortestPlainDecimalForm) {
    // 0.1 + 0.2 is stored as 0.30000000000000004, and fifteen digits leave 0.3. A third keeps
    // fifteen threes, so reading the text back does not restore the exact value. Negative zero is
    // written without its sign.
    struct Case {
        const char *name;
        double value;
        const char16_t *expected;
    } cases[] = {
        {"1e+05", 1e5, u"100000"},
        {"0.1 + 0.2", 0.1 + 0.2, u"0.3"},
        {"1e-07", 1e-7, u"0.0000001"},
        {"1e+20", 1e20, u"100000000000000000000"},
        {"a fraction", 1234.5, u"1234.5"},
        {"negative", -2.5, u"-2.5"},
        {"negative exponent form", -1.5e-5, u"-0.000015"},
        {"whole", 20, u"20"},
        {"zero", 0.0, u"0"},
        {"negative zero", -0.0, u"0"},
        {"fifteen digits kept", 123456789.012345, u"123456789.012345"},
        {"a third", 1.0 / 3, u"0.333333333333333"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatProfileNumber(c.value), QString::fromUtf16(c.expected));
    }
    EXPECT_EQ(formatProfileNumber(0.1 + 0.2, u','), u"0,3"_s);
    // The separator appears only when there is a fraction, so a whole number looks the same with
    // either one.
    EXPECT_EQ(formatProfileNumber(1e5, u','), u"100000"_s);
}

} // namespace
} // namespace vexlo
