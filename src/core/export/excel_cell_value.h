#pragma once
// How a formatted cell text becomes a workbook cell: with every "," read as ".", a text that
// is a plain decimal number (leading spaces, sign, digits, fraction, exponent, nothing after)
// becomes a number cell, whole numbers as integers; anything else stays text as it is.

#include <QString>
#include <QStringView>

namespace vexlo {

struct ExcelCellValue {
    enum class Kind { Text, Integer, Real };
    Kind kind = Kind::Text;
    double number = 0; // for Integer and Real; an Integer holds a whole value
};

ExcelCellValue excelCellValue(QStringView text);

} // namespace vexlo
