/*
 * Words stock codes, statuses, prices and dates for display, mostly in Russian. An availability
 * code is read as eight decimal digits, one per city: availabilityText cuts each out with
 * stockDigit, words it with stockDigitText and puts cityCaption before it. The price functions
 * share two helpers that switch the group separator on or off, which separates screen text from
 * text mode. Codes without a text give an empty string, and availabilityText relies on that to
 * leave a city out. Nothing here keeps changing state.
 */
#include "display_texts.h"

#include "text/date_value.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

const QString kHidden = u"Прайс не участвует в рассчете цены и наличия для каталога"_s;

QString baseStatusText(int code, bool specWording) {
    switch (code) {
    case 2:
        return u"Некондиция или повреждена упаковка"_s;
    case 3:
        return u"Demo оборудование"_s;
    case 4:
        return specWording ? u"Нет в последнем прайс листе"_s
                           : u"Не встречается в последнем прайс листе"_s;
    default:
        return {};
    }
}

// The locale comes by value, so the option changes only this copy and the caller's locale keeps
// its own separators.
QLocale withoutGroups(QLocale locale) {
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

QLocale withGroups(QLocale locale) {
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

QString GetStatusDescription(int Index, bool WordWrap, bool specWording) {
    if (Index >= 2 && Index <= 4)
        return baseStatusText(Index, specWording);
    if (Index == 5 || Index == 6)
        return kHidden;
    if (Index >= 7 && Index <= 9) {
        // Codes 7 to 9 are the hidden variants of 2 to 4, so subtracting 5 finds the base text: 8
        // gives 3, "Demo оборудование", with the hidden-list text joined to it.
        const QString base = baseStatusText(Index - 5, specWording);
        return WordWrap ? base + u"\r\n"_s + kHidden : base + u" ("_s + kHidden + u')';
    }
    return {};
}

// Position 0 is the lowest decimal digit. For code 30002, position 4 divides by ten four times and
// returns 3; positions beyond the number's length give 0.
int stockDigit(qint64 code, int position) {
    for (int i = 0; i < position; ++i)
        code /= 10;
    return int(code % 10);
}

QString stockDigitText(int digit, StockText use) {
    switch (digit) {
    case 1:
        return u"Склад Транзит"_s;
    case 2:
        return u"Склад"_s;
    case 3:
        return u"Транзит"_s;
    case 4:
        return use == StockText::Filter ? u"-"_s : QString();
    default:
        return {};
    }
}

QString cityCaption(int position) {
    static const QString cities[8] = {u"Москва"_s,      u"С.Петербург"_s, u"Екатеринбург"_s,
                                      u"Новосибирск"_s, u"Самара"_s,      u"Ростов на Дону"_s,
                                      u"Челябинск"_s,   u"Н.Новгород"_s};
    if (position < 0 || position > 7)
        return {};
    return cities[position];
}

int cityColumnPosition(int column) {
    // Ростов на Дону (position 5) stands before Самара (position 4) in the grids.
    static const int positions[8] = {0, 1, 2, 3, 5, 4, 6, 7};
    if (column < 0 || column > 7)
        return -1;
    return positions[column];
}

QString availabilityText(qint64 code) {
    QStringList parts;
    for (int k = 0; k < 8; ++k) {
        // Digits 0 and 4 are empty in a cell, so those cities are skipped: 30002 gives "Москва:
        // Склад, Самара: Транзит".
        const QString text = stockDigitText(stockDigit(code, k), StockText::Cell);
        if (!text.isEmpty())
            parts.append(cityCaption(k) + u": "_s + text);
    }
    return parts.join(u", "_s);
}

QString stockDigitHint(int digit, const QString &columnCaption) {
    switch (digit) {
    case 1:
        return u"СкладТранзит "_s + columnCaption;
    case 2:
        return u"Склад "_s + columnCaption;
    case 3:
        return u"Транзит "_s + columnCaption;
    default:
        return {};
    }
}

QString formatNumber(double value, int digits, const QLocale &locale) {
    // Rounding to significant digits first, as a price is shown with at most that precision.
    const double rounded = QString::number(value, 'g', digits).toDouble();
    return withGroups(locale).toString(rounded, 'f', 2);
}

QString formatPrice(double value, const QLocale &locale) {
    // A double is fully identified by 17 significant digits, so 18 leaves the value unchanged
    // before the two-decimal rounding.
    return formatNumber(value, 18, locale);
}

QString formatPriceText(double value, const QLocale &locale) {
    return withoutGroups(locale).toString(value, 'f', 2);
}

QString currencySuffix(int priceType) {
    switch (priceType) {
    case 1:
        return u" руб"_s;
    case 2:
        return u" USD"_s;
    case 3:
        return u" EUR"_s;
    default:
        return {};
    }
}

QString formatListPrice(double value, int priceType, bool textMode, const QLocale &locale) {
    return (textMode ? formatPriceText(value, locale) : formatPrice(value, locale)) +
           currencySuffix(priceType);
}

QString formatFileDate(double dateValue, bool extended) {
    const QString date = dateOfValue(dateValue).toString(u"dd.MM.yyyy"_s);
    return extended ? date + u' ' + timeOfValue(dateValue).toString(u"HH:mm:ss"_s) : date;
}

QString formatPlainNumber(double value, const QLocale &locale) {
    return withoutGroups(locale).toString(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace vexlo
