/*
 * Reads a double from text with either decimal mark and writes one back as text. Both readers
 * share one path: trim, turn commas into points, filter characters, convert under the C locale.
 */
#include "lenient_number.h"

#include <QLocale>
#include <QString>

#include <cmath>

namespace vexlo {

bool tryStrToFloatEnh(QStringView text, double &value) {
    QString s = text.trimmed().toString();
    // "1,234" reads as 1.234, while "1,234.5" becomes "1.234.5", which the conversion refuses.
    s.replace(u',', u'.');
    if (s.isEmpty())
        return false;
    // Only plain decimal numbers with an optional exponent: no group separators, no
    // "inf"/"nan" spellings, no hexadecimal.
    for (QChar c : s) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'0' && u <= u'9') || u == u'.' || u == u'+' || u == u'-' ||
                             u == u'e' || u == u'E';
        if (!allowed)
            return false;
    }
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    // Written on success alone: a refused text leaves the caller's value untouched.
    value = v;
    return true;
}

double StrToFloatEnh(QStringView text) {
    double v = 0;
    return tryStrToFloatEnh(text, v) ? v : 0.0;
}

QString formatFloat(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace vexlo
