#pragma once
// Lenient number reading for rates, package numbers and numbers inside settings strings:
// both "," and "." are taken as the decimal mark, whatever the process locale says.

#include <QStringView>

namespace vexlo {

// Returns the number the text holds, or 0 when it is not a number. Blanks around the number
// are allowed; thousands separators are not ("1,234.5" is not a number).
double StrToFloatEnh(QStringView text);

// The same rule, telling whether the text converted.
bool tryStrToFloatEnh(QStringView text, double &value);

// Formats a double for settings strings and SQL text: "." as decimal mark, shortest form
// that reads back to the same double.
QString formatFloat(double value);

} // namespace vexlo
