/*
 * Turns numbers into the text of a numeric field and back, with the sign, decimals and suffix set
 * by a format. The two directions match: the parser removes blanks, suffix and sign, so it accepts
 * what the formatter writes, and it is more lenient with typed text. Text that is no finite number
 * gives an empty optional.
 */
#include "number_field.h"

#include "text/lenient_number.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace vexlo {

NumberFieldFormat NumberFieldFormat::percentSigned() {
    return {u"+"_s, u"-"_s, 2, u"%"_s};
}

NumberFieldFormat NumberFieldFormat::percentSignedSpaced() {
    return {u"+ "_s, u"- "_s, 2, u"%"_s};
}

NumberFieldFormat NumberFieldFormat::rate() {
    return {QString(), u"-"_s, 4, QString()};
}

QString formatNumberField(double value, const NumberFieldFormat &format, const QLocale &locale) {
    QLocale plain = locale;
    // Thousands are grouped even if the given locale leaves them out.
    plain.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // The prefix carries the sign, so the digits come from the absolute value. With two decimals
    // -0.004 gives the same digits as zero and takes the positive prefix.
    const QString digits = plain.toString(std::fabs(value), 'f', format.decimals);
    // A value that rounds to zero shows without a minus sign, as zero does.
    const bool negative = value < 0 && digits != plain.toString(0.0, 'f', format.decimals);
    return (negative ? format.negativePrefix : format.positivePrefix) + digits + format.suffix;
}

namespace {

bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F);
}

QString withoutBlanks(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!isBlank(c))
            out += c;
    return out;
}

} // namespace

// "- 1 234,50%" becomes "-1234,50" and then -1234.5 where the comma is the decimal mark. The
// suffix may be missing.
std::optional<double> parseNumberField(const QString &text, const NumberFieldFormat &format,
                                       const QLocale &locale) {
    QString t = withoutBlanks(text);
    const QString suffix = withoutBlanks(format.suffix);
    if (!suffix.isEmpty() && t.endsWith(suffix))
        t.chop(suffix.size());
    bool negative = false;
    if (t.startsWith(u'+')) {
        t.remove(0, 1);
    } else if (t.startsWith(u'-') || t.startsWith(locale.negativeSign())) {
        negative = true;
        t.remove(0, t.startsWith(u'-') ? 1 : locale.negativeSign().size());
    }
    // A second sign, an inner sign or an exponent is not a number this field shows.
    if (t.isEmpty() || (!t.front().isDigit() && t.front() != u'.' && t.front() != u','))
        return std::nullopt;
    for (const QChar c : t)
        if (!c.isDigit() && c != u'.' && c != u',' && c != locale.groupSeparator().front() &&
            c != locale.decimalPoint().front())
            return std::nullopt;

    bool ok = false;
    // The locale goes first so that "1,234" is 1234 where the comma groups thousands.
    double value = locale.toDouble(t, &ok); // the locale's own form, thousands included
    if (!ok)
        ok = tryStrToFloatEnh(t, value); // either decimal mark, no thousands
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace vexlo
