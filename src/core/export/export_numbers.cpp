/*
 * Formats numbers by working on their decimal digits as text instead of doing arithmetic on the
 * binary value. Both formatters first split the value into 15 significant digits around the point;
 * one then rounds to two places for a locale, the other strips trailing zeros and never uses an
 * exponent. Infinities and NaN must be turned away before the split, which relies on finding
 * digits and an exponent.
 */
#include "export_numbers.h"

#include <cmath>
#include <string>

namespace vexlo {

namespace {

// A finite value rounded to 15 significant digits, as its decimal digits before and after
// the point (each part at least one digit long).
struct DecimalText {
    bool negative = false;
    std::string whole;
    std::string fraction;
};

DecimalText decimalText(double value) {
    // "d.dddddddddddddde±x": the correctly rounded 15 significant digits and the exponent.
    const std::string e = QString::number(value, 'e', 14).toStdString();
    DecimalText t;
    size_t at = 0;
    if (e[at] == '-') {
        t.negative = true;
        ++at;
    }
    const size_t mark = e.find('e', at);
    std::string digits;
    for (size_t i = at; i < mark; ++i) {
        if (e[i] != '.')
            digits += e[i];
    }
    const int exponent = std::stoi(e.substr(mark + 1));
    // 1234.5 has exponent 3, so four digits go before the point. 0.05 has exponent -2, giving -1
    // here and one zero put before the digits of the fraction. 1e20 needs 21 digits, so six zeros
    // are appended to the 15.
    const int before = exponent + 1; // digits before the point
    const int count = int(digits.size());
    if (before <= 0) {
        t.whole = "0";
        t.fraction = std::string(size_t(-before), '0') + digits;
    } else if (before >= count) {
        t.whole = digits + std::string(size_t(before - count), '0');
        t.fraction = "0";
    } else {
        t.whole = digits.substr(0, size_t(before));
        t.fraction = digits.substr(size_t(before));
    }
    return t;
}

bool allZeros(const std::string &digits) {
    return digits.find_first_not_of('0') == std::string::npos;
}

// Adds one to a string of decimal digits.
void increment(std::string &digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    // Reached only when every digit was 9: "999" has become "000" and turns into "1000".
    digits.insert(digits.begin(), '1');
}

} // namespace

QString formatExportPrice(double value, const QLocale &locale) {
    if (!std::isfinite(value))
        return locale.toString(value, 'f', 2);
    DecimalText t = decimalText(value);
    // Guarantees the third decimal that decides the rounding, even when the fraction is just "0".
    t.fraction.resize(std::max<size_t>(t.fraction.size(), 3), '0');
    // Whole part and cents are joined so that a carry crosses the point: 9.995 gives "999", rounds
    // to "1000" and prints 10.00. Halves round away from zero.
    std::string cents = t.whole + t.fraction.substr(0, 2);
    if (t.fraction[2] >= '5')
        increment(cents);
    const std::string whole = cents.substr(0, cents.size() - 2);
    QString text;
    // Tested after rounding, so -0.004 prints as zero without a sign.
    if (t.negative && !allZeros(cents))
        text += locale.negativeSign();
    text += QString::fromLatin1(whole.data(), qsizetype(whole.size()));
    text += locale.decimalPoint();
    text += QString::fromLatin1(cents.data() + cents.size() - 2, 2);
    return text;
}

QString formatProfileNumber(double value, QChar point) {
    if (!std::isfinite(value))
        return QString::number(value);
    DecimalText t = decimalText(value);
    // May empty the fraction, in which case no point is written: 2.50 gives "2.5" and 3.0 gives
    // "3".
    while (t.fraction.size() > 0 && t.fraction.back() == '0')
        t.fraction.pop_back();
    QString text;
    if (t.negative && !(allZeros(t.whole) && t.fraction.empty()))
        text += QLatin1Char('-');
    text += QString::fromLatin1(t.whole.data(), qsizetype(t.whole.size()));
    if (!t.fraction.empty()) {
        text += point;
        text += QString::fromLatin1(t.fraction.data(), qsizetype(t.fraction.size()));
    }
    return text;
}

} // namespace vexlo
