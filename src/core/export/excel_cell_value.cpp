#include "excel_cell_value.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vexlo {

namespace {

bool isDigit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

// The number part (sign onwards) in ASCII with "." as the decimal mark, or empty when the
// text is not a plain decimal number.
std::string numberSyntax(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    std::string ascii;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            ascii.push_back('-');
        ++i;
    }
    qsizetype digits = 0;
    while (i < n && isDigit(text[i])) {
        ascii.push_back(char(text[i].unicode()));
        ++i;
        ++digits;
    }
    if (i < n && (text[i] == u'.' || text[i] == u',')) {
        ascii.push_back('.');
        ++i;
        while (i < n && isDigit(text[i])) {
            ascii.push_back(char(text[i].unicode()));
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return {};
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            ascii.push_back(char(text[i].unicode()));
            ++i;
        }
        qsizetype exponentDigits = 0;
        while (i < n && isDigit(text[i])) {
            ascii.push_back(char(text[i].unicode()));
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return {};
    }
    if (i != n)
        return {};
    return ascii;
}

} // namespace

ExcelCellValue excelCellValue(QStringView text) {
    const std::string ascii = numberSyntax(text);
    if (ascii.empty())
        return {};
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // A value beyond the range of a double is no number a cell can hold: it stays text.
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return {};
    if (value == std::trunc(value))
        return {ExcelCellValue::Kind::Integer, value};
    return {ExcelCellValue::Kind::Real, value};
}

} // namespace vexlo
