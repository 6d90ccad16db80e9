/*
 * Pins the texts shown for status codes, stock digits, cities, prices and dates by comparing whole
 * strings. A stock code is read as decimal digits counted from the right: the position stands for
 * a city, and the digit found there for a kind of stock. The city cases build on this in steps,
 * from the caption of a position through the joined availability text to the grid columns, whose
 * order differs from that of the positions. Numbers are formatted with an explicit locale, so the
 * results do not depend on the machine.
 */
#include "test_support.h"

#include "display/display_texts.h"
#include "text/date_value.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

// Codes 5 and 6 give the hidden text alone and 4 the missing text alone, while 7, 8 and 9 put a
// first text before the hidden one. With true as second argument the two parts stand on separate
// lines; with false the hidden part goes in parentheses. True as third argument selects the
// shorter wording for a missing item.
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
    // Codes without a status text, a negative one included, give an empty string and no fallback
    // wording.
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
    // Digits 4 and 0 are both empty in a cell and in a hint; only the filter tells them apart,
    // with a dash for 4.
    for (const auto &c : cases) {
        EXPECT_EQ(stockDigitText(c.digit, StockText::Cell), c.cell);
        EXPECT_EQ(stockDigitText(c.digit, StockText::Filter), c.filter);
        EXPECT_EQ(stockDigitHint(c.digit, u"Москва"_s), c.hint);
    }
    // Position 0 is the last decimal digit. For position 4, 12345678 / 10000 = 1234, whose last
    // digit is 4.
    EXPECT_EQ(stockDigit(12345678, 0), 8);
    EXPECT_EQ(stockDigit(12345678, 4), 4);
    EXPECT_EQ(stockDigit(12345678, 7), 1);
    EXPECT_EQ(stockDigit(44444444, 5), 4);
}

// One city per code position in every grid: position 4 is Самара, position 5 Ростов на Дону.
TEST(CityTexts, OneMappingOfCodePositionsToCities) {
    const struct {
        const char *name;
        int position;
        QString city;
    } cases[] = {
        {"position 0", 0, u"Москва"_s},       {"position 1", 1, u"С.Петербург"_s},
        {"position 2", 2, u"Екатеринбург"_s}, {"position 3", 3, u"Новосибирск"_s},
        {"position 4", 4, u"Самара"_s},       {"position 5", 5, u"Ростов на Дону"_s},
        {"position 6", 6, u"Челябинск"_s},    {"position 7", 7, u"Н.Новгород"_s},
        {"below the code", -1, QString()},    {"above the code", 8, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cityCaption(c.position), c.city) << c.name;
}

TEST(CityTexts, AvailabilityTextNamesEachNonEmptyDigitByItsCity) {
    // Parts come out from position 0 upwards, so from the rightmost digit. In 30042 position 0
    // holds 2 and position 4 holds 3; the 4 at position 1 and the two zeros add neither a part nor
    // a stray comma.
    const struct {
        const char *name;
        qint64 code;
        QString text;
    } cases[] = {
        {"20100: Екатеринбург 1, Самара 2", 20100, u"Екатеринбург: Склад Транзит, Самара: Склад"_s},
        {"200000: Ростов на Дону 2", 200000, u"Ростов на Дону: Склад"_s},
        {"30042: Москва 2, Самара 3", 30042, u"Москва: Склад, Самара: Транзит"_s},
        {"all eight cities", 12312312,
         u"Москва: Склад, С.Петербург: Склад Транзит, Екатеринбург: Транзит, "
         u"Новосибирск: Склад, Самара: Склад Транзит, Ростов на Дону: Транзит, "
         u"Челябинск: Склад, Н.Новгород: Склад Транзит"_s},
        {"digits 0 and 4 show nothing", 44443210,
         u"С.Петербург: Склад Транзит, Екатеринбург: Склад, Новосибирск: Транзит"_s},
        {"not available anywhere", 44444444, QString()},
        {"no information", 0, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(availabilityText(c.code), c.text) << c.name;
}

// The grids keep their stored column order, Ростов на Дону before Самара, and fill each
// column from the code position of its city.
TEST(CityTexts, GridColumnsShowTheCodePositionOfTheirCity) {
    // Only columns 4 and 5 trade places with their positions. A column outside 0 to 7 gives -1, a
    // position that has no caption either.
    const struct {
        const char *name;
        int column;
        int position;
    } cases[] = {
        {"Москва", 0, 0},
        {"С.Петербург", 1, 1},
        {"Екатеринбург", 2, 2},
        {"Новосибирск", 3, 3},
        {"Ростов на Дону", 4, 5},
        {"Самара", 5, 4},
        {"Челябинск", 6, 6},
        {"Н.Новгород", 7, 7},
        {"before the columns", -1, -1},
        {"after the columns", 8, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cityColumnPosition(c.column), c.position) << c.name;
    // Read together with the captions: code 20100 shows 2 in the Самара column (grid column 5)
    // and 1 in the Екатеринбург column (grid column 2).
    EXPECT_EQ(stockDigit(20100, cityColumnPosition(5)), 2);
    EXPECT_EQ(stockDigit(20100, cityColumnPosition(2)), 1);
    EXPECT_EQ(stockDigit(20100, cityColumnPosition(4)), 0) << "the Ростов на Дону column";
    EXPECT_EQ(stockDigit(200000, cityColumnPosition(4)), 2) << "the Ростов на Дону column";
}

// Text mode, the third argument, drops the thousands separator but keeps the decimal sign of the
// locale.
TEST(PriceTexts, ScreenAndTextModeInTheUsersLocale) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    EXPECT_EQ(formatListPrice(1234.5, 2, false, en), u"1,234.50 USD"_s);
    EXPECT_EQ(formatListPrice(1234.5, 2, true, en), u"1234.50 USD"_s);
    EXPECT_EQ(formatListPrice(1234.5, 1, false, ru), u"1\u00A0234,50 руб"_s);
    EXPECT_EQ(formatListPrice(1234.5, 1, true, ru), u"1234,50 руб"_s);
    EXPECT_EQ(formatListPrice(99, 7, false, en), u"99.00"_s) << "no suffix for other codes";
    EXPECT_EQ(formatPrice(1234567.891, en), u"1,234,567.89"_s);
    // Half a cent rounds away from zero, and the minus sign stays.
    EXPECT_EQ(formatPriceText(-0.005, en), u"-0.01"_s);
    // The eight digits include those before the point: 123456789.126 becomes 123456790 and then
    // gets its two decimals.
    EXPECT_EQ(formatNumber(123456789.126, 8, en), u"123,456,790.00"_s) << "eight digits";
}

TEST(DateTexts, ShortAndExtendedFormats) {
    const double v = toDateValue(QDate(2011, 4, 11), QTime(8, 31, 36));
    EXPECT_EQ(formatFileDate(v, false), u"11.04.2011"_s);
    EXPECT_EQ(formatFileDate(v, true), u"11.04.2011 08:31:36"_s);
}
