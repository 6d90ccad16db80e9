/*
 * Checks the hint that restates a price in up to three retail prices, from the settings text to
 * the finished string. The settings start from the default text, are changed field by field and go
 * to GetUniPriceHint together with the rates. The last case takes the same path through TDM, which
 * stores the settings and is told the rates separately. Padding and line breaks belong to the
 * expected strings, so a change of layout fails here too.
 */
#include "test_support.h"

#include "db/tdm.h"
#include "display/price_hint.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TPriceHintSettings defaults() {
    TPriceHintSettings s;
    loadPriceHintSettings(defaultPriceHintText(), s);
    return s;
}

} // namespace

TEST(PriceHintSettings, DefaultTextReadsAsDocumented) {
    const TPriceHintSettings s = defaults();
    EXPECT_TRUE(s.PriceHintEnabled && s.PriceHintEnabled1 && s.PriceHintEnabled2 &&
                s.PriceHintEnabled3);
    EXPECT_EQ(s.PriceHint1Descr, u"Цена 1"_s);
    EXPECT_EQ(s.PriceHint3Descr, u"Цена 3"_s);
    EXPECT_DOUBLE_EQ(s.PriceHint2Addon, 10);
    EXPECT_EQ(s.PriceHint1Type, 1);
    EXPECT_EQ(s.PriceHint3Type, 3);
    EXPECT_EQ(savePriceHintSettings(s, kEnglish), defaultPriceHintText());
}

TEST(PriceHintSettings, CaptionsWithCommasAndQuotesSurviveASaveAndALoad) {
    TPriceHintSettings s = defaults();
    // The caption contains the comma that parts the settings and the colon that follows a key, and
    // the Russian locale writes 2.5 with a decimal comma. All of these must come back as data and
    // not split an entry.
    s.PriceHint2Descr = u"Опт, \"крупный\": от 10 шт"_s;
    s.PriceHint1Addon = 2.5;
    s.PriceHintEnabled3 = false;
    const QString text = savePriceHintSettings(s, QLocale(QLocale::Russian));
    TPriceHintSettings back;
    loadPriceHintSettings(text, back);
    EXPECT_EQ(back.PriceHint2Descr, s.PriceHint2Descr);
    EXPECT_DOUBLE_EQ(back.PriceHint1Addon, 2.5) << text.toStdString();
    EXPECT_FALSE(back.PriceHintEnabled3);
    EXPECT_TRUE(back.PriceHintEnabled2);

    TPriceHintSettings partial = defaults();
    // Loading changes only the fields whose keys it finds. An unreadable currency becomes 0, while
    // the unknown key and the piece without a colon disturb nothing.
    loadPriceHintSettings(u"Price1Enabled:abc,Price2Currency:x,Unknown:1,junk"_s, partial);
    EXPECT_FALSE(partial.PriceHintEnabled1) << "a value that is no boolean reads false";
    EXPECT_EQ(partial.PriceHint2Type, 0);
    EXPECT_EQ(partial.PriceHint3Descr, u"Цена 3"_s) << "missing keys leave fields alone";
}

TEST(PriceHint, DollarsWithMarkUpAndThreeRetailPrices) {
    // The four values are the currency of the price, the percentage on the rate, roubles per
    // dollar and roubles per euro. Here 0 means dollars, 1 roubles and 2 euros, whereas the types
    // in the settings use 1 for roubles and 3 for euros, so the two codes must not be mixed.
    const PriceHintRates rates{0, 4, 30, 40};
    const QString hint = GetUniPriceHint(defaults(), rates, 100, 0, 0, false, kEnglish);
    // 100 x 1.05 x 1.04 x 30 = 3276; 100 x 1.10 x 1.04 = 114.4; 100 x 1.15 x 30 / 40 x 1.04
    EXPECT_EQ(hint, u"   100.00    USD по курсу ЦБРФ + 4%\r\n"
                    "\r\n"
                    " 3,276.00  RUB + 5% Цена 1\r\n"
                    "   114.40  USD + 10% Цена 2\r\n"
                    "    89.70  EUR + 15% Цена 3"_s);
}

TEST(PriceHint, CasesOfTheHint) {
    TPriceHintSettings only2 = defaults();
    only2.PriceHintEnabled1 = only2.PriceHintEnabled3 = false;
    // 300 roubles / 30 = 10 dollars, and 10 x 1.10 = 11.00.
    EXPECT_EQ(GetUniPriceHint(only2, {1, 0, 30, 40}, 300, 0, 0, false, kEnglish),
              u" 300.00    руб\r\n\r\n  11.00  USD + 10% Цена 2"_s)
        << "roubles take no mark-up text";

    // A negative percentage brings its own sign, so no plus stands before it.
    EXPECT_EQ(
        GetUniPriceHint(only2, {2, -2, 30, 40}, 10, 0, 0, false, kEnglish).section(u"\r\n"_s, 0, 0),
        u" 10.00    EUR по курсу ЦБРФ -2%"_s);

    // The list price line, after an empty line, when the list-price column is hidden.
    EXPECT_EQ(GetUniPriceHint(only2, {1, 0, 30, 40}, 300, 1234.5, 2, true, kEnglish),
              u" 300.00    руб\r\n\r\n  11.00  USD + 10% Цена 2\r\n\r\nЦена в прайс листе: "
              "1,234.50 USD"_s);
    TPriceHintSettings none = defaults();
    none.PriceHintEnabled1 = none.PriceHintEnabled2 = none.PriceHintEnabled3 = false;
    EXPECT_EQ(GetUniPriceHint(none, {1, 0, 30, 40}, 5, 7, 1, true, kEnglish),
              u" 5.00    руб\r\n\r\nЦена в прайс листе: 7.00 руб"_s);

    // A dollar rate of 0 empties the whole hint, even the list price line, which needs no rate.
    EXPECT_EQ(GetUniPriceHint(defaults(), {0, 4, 0, 40}, 100, 1, 2, true, kEnglish), QString())
        << "rates unknown";
    TPriceHintSettings off = defaults();
    // The main switch overrides the three single ones, which are still on here.
    off.PriceHintEnabled = false;
    EXPECT_EQ(GetUniPriceHint(off, {0, 4, 30, 40}, 100, 1, 2, true, kEnglish), QString());
}

TEST(PriceHint, DataModuleKeepsItsSettingsInSetting3000) {
    test::TempFolder dir;
    TDM::Options o;
    o.folders = {dir.path(), dir.path() + u"/u"_s};
    {
        // The first data module ends with this scope, before the second one opens the same
        // folders, so the settings compared below come from storage and not from memory. The rates
        // do not come back with them, hence the empty hint at the end.
        TDM dm{TDM::Options(o)};
        EXPECT_TRUE(dm.PriceHint.PriceHintEnabled2) << "the default when nothing is stored";
        EXPECT_EQ(dm.PriceHint.PriceHint2Descr, u"Цена 2"_s);
        dm.SetTodayCurses(30, 40);
        EXPECT_FALSE(dm.GetUniPriceHint(100, 0, 0, false).isEmpty());
        TPriceHintSettings changed = dm.PriceHint;
        changed.PriceHint1Descr = u"Розница, \"А\""_s;
        changed.PriceHintEnabled3 = false;
        dm.SetPriceHintSettings(changed);
    }
    TDM dm{TDM::Options(o)};
    EXPECT_EQ(dm.PriceHint.PriceHint1Descr, u"Розница, \"А\""_s);
    EXPECT_FALSE(dm.PriceHint.PriceHintEnabled3);
    EXPECT_TRUE(dm.GetUniPriceHint(100, 0, 0, false).isEmpty()) << "today's rates not known yet";
}
