#pragma once
// The formatted number fields of the settings dialogs: a sign in front of positive values
// ("+4.00%"), the locale's thousands separators, a fixed number of decimals and a suffix;
// and the reading back of what the user typed into such a field.

#include <QLocale>
#include <QString>

#include <optional>

namespace vexlo {

struct NumberFieldFormat {
    QString positivePrefix; // in front of zero and positive values ("+", "+ " or nothing)
    QString negativePrefix; // in front of negative values ("-" or "- ")
    int decimals = 2;
    QString suffix; // "%" or nothing

    static NumberFieldFormat percentSigned();       // "+4.00%", "-2.00%"
    static NumberFieldFormat percentSignedSpaced(); // "+ 5.00%", "- 2.00%"
    static NumberFieldFormat rate();                // "1,234.5678", "-0.5000"
};

QString formatNumberField(double value, const NumberFieldFormat &format,
                          const QLocale &locale = QLocale());

// The number the user typed, read the same in every locale: an optional sign (with blanks
// after it), digits with "," or "." as decimal mark, an optional suffix and blanks around.
// A single mark is the decimal mark ("4,125" and "4.125" are both 4.125); blanks, a mark
// before the other one ("1,234.5", "1.234,5") or a repeated mark ("1,234,567") separate
// thousands. Nothing when the text is empty or is not a finite number.
std::optional<double> parseNumberField(const QString &text, const NumberFieldFormat &format,
                                       const QLocale &locale = QLocale());

} // namespace vexlo
