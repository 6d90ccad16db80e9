#include "test_support.h"

#include "display/display_texts.h"
#include "text/date_value.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

TEST(StatusTexts, BothFormsOfEveryCode) {
    const QString hidden = u"Прайс не участвует в рассчете цены и наличия для каталога"_s;
    const QString missing = u"Не встречается в последнем прайс листе"_s;
    EXPECT_EQ(GetStatusDescription(9, true), missing + u"\r\n"_s + hidden);
    EXPECT_EQ(GetStatusDescription(9, false), missing + u" ("_s + hidden + u")"_s);
    EXPECT_EQ(GetStatusDescription(7, false),
              u"Некондиция или повреждена упаковка ("_s + hidden + u")"_s);
    EXPECT_EQ(GetStatusDescription(8, true), u"Demo оборудование\r\n"_s + hidden);
    EXPECT_EQ(GetStatusDescription(6, true), hidden);
    EXPECT_EQ(GetStatusDescription(5, false), hidden);
    EXPECT_EQ(GetStatusDescription(4, false), missing);
    EXPECT_EQ(GetStatusDescription(4, false, true), u"Нет в последнем прайс листе"_s);
    EXPECT_EQ(GetStatusDescription(9, false, true),
              u"Нет в последнем прайс листе ("_s + hidden + u")"_s);
    for (int quiet : {0, 1, 10, -1})
        EXPECT_EQ(GetStatusDescription(quiet, true), QString()) << quiet;
}

TEST(StockTexts, DigitsInCellsFiltersAndHints) {
    const struct {
        int digit;
        QString cell, filter, hint;
    } cases[] = {
        {1, u"Склад Транзит"_s, u"Склад Транзит"_s, u"СкладТранзит Москва"_s},
        {2, u"Склад"_s, u"Склад"_s, u"Склад Москва"_s},
        {3, u"Транзит"_s, u"Транзит"_s, u"Транзит Москва"_s},
        {4, u""_s, u"-"_s, u""_s},
        {0, u""_s, u""_s, u""_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(stockDigitText(c.digit, StockText::Cell), c.cell);
        EXPECT_EQ(stockDigitText(c.digit, StockText::Filter), c.filter);
        EXPECT_EQ(stockDigitHint(c.digit, u"Москва"_s), c.hint);
    }
    EXPECT_EQ(stockDigit(12345678, 0), 8);
    EXPECT_EQ(stockDigit(12345678, 4), 4);
    EXPECT_EQ(stockDigit(12345678, 7), 1);
    EXPECT_EQ(stockDigit(44444444, 5), 4);
    EXPECT_EQ(cityCaption(4), u"Ростов на Дону"_s);
    EXPECT_EQ(cityCaption(4, CityOrder::OfferGrids), u"Самара"_s);
    EXPECT_EQ(cityCaption(5, CityOrder::OfferGrids), u"Ростов на Дону"_s);
    EXPECT_EQ(availabilityText(30042), u"Москва: Склад, Ростов на Дону: Транзит"_s);
    EXPECT_EQ(availabilityText(44444444), QString());
}

TEST(PriceTexts, ScreenAndTextModeInTheUsersLocale) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    EXPECT_EQ(formatListPrice(1234.5, 2, false, en), u"1,234.50 USD"_s);
    EXPECT_EQ(formatListPrice(1234.5, 2, true, en), u"1234.50 USD"_s);
    EXPECT_EQ(formatListPrice(1234.5, 1, false, ru), u"1\u00A0234,50 руб"_s);
    EXPECT_EQ(formatListPrice(1234.5, 1, true, ru), u"1234,50 руб"_s);
    EXPECT_EQ(formatListPrice(99, 7, false, en), u"99.00"_s) << "no suffix for other codes";
    EXPECT_EQ(formatPrice(1234567.891, en), u"1,234,567.89"_s);
    EXPECT_EQ(formatPriceText(-0.005, en), u"-0.01"_s);
    EXPECT_EQ(formatNumber(123456789.126, 8, en), u"123,456,790.00"_s) << "eight digits";
}

TEST(DateTexts, ShortAndExtendedFormats) {
    const double v = toDateValue(QDate(2011, 4, 11), QTime(8, 31, 36));
    EXPECT_EQ(formatFileDate(v, false), u"11.04.2011"_s);
    EXPECT_EQ(formatFileDate(v, true), u"11.04.2011 08:31:36"_s);
}
