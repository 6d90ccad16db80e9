#pragma once
// Numbers as the export writes them: prices with two decimals and numbers stored in export
// profiles. Both go through the value's first 15 significant digits, the precision a double
// holds for any decimal a person types, so that a price computed as 974.9999999999999 counts
// as the 975 it stands for and a mark-up summed to 0.30000000000000004 is written as 0.3.

#include <QChar>
#include <QLocale>
#include <QString>

namespace vexlo {

// Two decimals, no thousands separators, the locale's decimal separator and minus sign:
// rounded first to 15 significant digits, then to two decimals, half away from zero, so
// 36763.155 (whatever its binary neighbour) gives 36763.16.
QString formatExportPrice(double value, const QLocale &locale);

// The shortest plain decimal form of the value rounded to 15 significant digits: never an
// exponent ("100000", not "1e+05"), no trailing zeros, `point` as the decimal separator and
// "-" for negatives.
QString formatProfileNumber(double value, QChar point = QLatin1Char('.'));

} // namespace vexlo
