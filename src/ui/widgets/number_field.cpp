#include "number_field.h"

#include <QList>

#include <algorithm>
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
    plain.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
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

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Digits split by `separator` into groups of three after a first group of one to three.
bool isGroupedInteger(QStringView digits, QChar separator) {
    const QList<QStringView> groups = digits.split(separator);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const qsizetype n = groups[i].size();
        if (i == 0 ? (n < 1 || n > 3) : n != 3)
            return false;
    }
    return true;
}

// Digits with "," and "." only. One mark that appears once is the decimal mark, whichever
// it is: "4,125" is four and an eighth in every locale. A mark is taken as a thousands
// separator only where it cannot be the decimal mark: when it appears more than once
// ("1,234,567"), or before the other mark ("1,234.5", "1.234,5").
std::optional<double> readMarkedDigits(const QString &t) {
    const qsizetype lastComma = t.lastIndexOf(u',');
    const qsizetype lastPoint = t.lastIndexOf(u'.');
    const qsizetype commas = t.count(u',');
    const qsizetype points = t.count(u'.');

    QString whole = t;
    QString fraction;
    if (commas > 0 && points > 0) {
        const qsizetype decimalAt = std::max(lastComma, lastPoint);
        const QChar group = decimalAt == lastComma ? u'.' : u',';
        if ((group == u'.' ? commas : points) != 1)
            return std::nullopt;
        whole = t.left(decimalAt);
        fraction = t.mid(decimalAt + 1);
        if (!isGroupedInteger(whole, group))
            return std::nullopt;
        whole.remove(group);
    } else if (commas + points == 1) {
        const qsizetype decimalAt = std::max(lastComma, lastPoint);
        whole = t.left(decimalAt);
        fraction = t.mid(decimalAt + 1);
        if (whole.isEmpty() && fraction.isEmpty())
            return std::nullopt;
    } else if (commas + points > 1) {
        const QChar group = commas > 0 ? u',' : u'.';
        if (!isGroupedInteger(t, group))
            return std::nullopt;
        whole.remove(group);
    }
    for (const QChar c : whole + fraction)
        if (!isAsciiDigit(c))
            return std::nullopt;

    const QString plain =
        (whole.isEmpty() ? u"0"_s : whole) + (fraction.isEmpty() ? QString() : u"."_s + fraction);
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parseNumberField(const QString &text, const NumberFieldFormat &format,
                                       const QLocale &locale) {
    // Blanks are padding or thousands separators ("1 234,5", the Russian no-break space).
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
    // A locale's group separator that is neither mark (an apostrophe, say) cannot be a
    // decimal mark either; its decimal mark, when it is neither, reads as a point.
    const QString group = locale.groupSeparator();
    if (group != u","_s && group != u"."_s)
        t.remove(group);
    const QString decimal = locale.decimalPoint();
    if (decimal != u","_s && decimal != u"."_s)
        t.replace(decimal, u"."_s);
    // A second sign, an inner sign or an exponent is not a number this field shows.
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t)
        if (!isAsciiDigit(c) && c != u'.' && c != u',')
            return std::nullopt;
    const std::optional<double> value = readMarkedDigits(t);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

} // namespace vexlo
