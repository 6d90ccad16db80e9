// Which formatted cell texts become number cells of the workbook.

#include "export/excel_cell_value.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

using Kind = ExcelCellValue::Kind;

// The number is compared only where the kind is not Text; the zeros in the Text rows carry no
// meaning.
struct ValueCase {
    QString text;
    Kind kind;
    double number;
};

// The kind follows from the value and not from the spelling: 1.50e1 is 1.5 x 10 = 15 and so an
// Integer, while 2,5E-1 is 0.25 and a Real. An Integer can be wider than 32 bits, as 12345678901
// is, so it does not fit every int. Comma and point both serve as decimal sign, but not together
// in one text. Spaces may stand before a number, but a tab there already makes the cell Text.
TEST(ExcelCellValue, ReadsPlainDecimalNumbersOnly) {
    const ValueCase cases[] = {
        {u"42"_s, Kind::Integer, 42},
        {u"-7"_s, Kind::Integer, -7},
        {u"+5"_s, Kind::Integer, 5},
        {u"00123"_s, Kind::Integer, 123}, // a part number of digits loses its zeros
        {u"1,5"_s, Kind::Real, 1.5},
        {u"1234,50"_s, Kind::Real, 1234.5},
        {u"  3.25"_s, Kind::Real, 3.25},
        {u"1.0"_s, Kind::Integer, 1},
        {u"1e3"_s, Kind::Integer, 1000},
        {u"2,5E-1"_s, Kind::Real, 0.25},
        {u"1.50e1"_s, Kind::Integer, 15},
        {u".5"_s, Kind::Real, 0.5},
        {u"7."_s, Kind::Integer, 7},
        {u"12345678901"_s, Kind::Integer, 12345678901.0},
        {u"-0"_s, Kind::Integer, 0},
        {u"'00004522"_s, Kind::Text, 0},
        {u""_s, Kind::Text, 0},
        {u" "_s, Kind::Text, 0},
        {u"-"_s, Kind::Text, 0},
        {u"."_s, Kind::Text, 0},
        {u"1.5 "_s, Kind::Text, 0}, // nothing may follow the number
        {u"1,234.5"_s, Kind::Text, 0},
        {u"1e"_s, Kind::Text, 0},
        {u"e5"_s, Kind::Text, 0},
        {u"12 шт"_s, Kind::Text, 0},
        {u"0x1F"_s, Kind::Text, 0},
        {u"inf"_s, Kind::Text, 0},
        {u"nan"_s, Kind::Text, 0},
        {u"1e999"_s, Kind::Text, 0}, // beyond a double
        {u"\t5"_s, Kind::Text, 0},
        {u"١٢"_s, Kind::Text, 0}, // digits of another script
        {u"--5"_s, Kind::Text, 0},
    };
    for (const ValueCase &c : cases) {
        const ExcelCellValue value = excelCellValue(c.text);
        EXPECT_EQ(value.kind, c.kind) << c.text.toStdString();
        if (c.kind != Kind::Text) {
            EXPECT_DOUBLE_EQ(value.number, c.number) << c.text.toStdString();
        }
    }
}

} // namespace
