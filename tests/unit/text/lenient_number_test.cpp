/*
 * Checks the forgiving text to number conversion and the formatting back to text. One table of
 * texts is run under several Qt locales and, where installed, a C library locale with a decimal
 * comma, and has to give the same numbers each time.
 */
#include "test_support.h"
#include "text/lenient_number.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

using namespace Qt::StringLiterals;
using vexlo::StrToFloatEnh;

namespace {

// Point and comma both work as the decimal mark, but not together: "1,234.5" gives 0. Blanks may
// surround the number but not split it, and trailing letters make the whole text 0.
void expectCases() {
    const struct {
        QString text;
        double value;
    } cases[] = {
        {u"1.5"_s, 1.5},         {u"1,5"_s, 1.5},   {u"-3,25"_s, -3.25}, {u" 2 "_s, 2},
        {u"31.2574"_s, 31.2574}, {u"1e3"_s, 1000},  {u"+7"_s, 7},        {u""_s, 0},
        {u"abc"_s, 0},           {u"1,234.5"_s, 0}, {u"12abc"_s, 0},     {u"inf"_s, 0},
        {u"nan"_s, 0},           {u"0x10"_s, 0},    {u"1 000"_s, 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(StrToFloatEnh(c.text), c.value) << c.text.toStdString();
}

} // namespace

// The same results whatever decimal separator the process locale uses.
TEST(StrToFloatEnh, IndependentOfTheLocale) {
    // A default-constructed QLocale holds the current default, which is put back at the end.
    const QLocale saved;
    for (QLocale::Language lang :
         {QLocale::C, QLocale::English, QLocale::Russian, QLocale::German}) {
        QLocale::setDefault(QLocale(lang));
        SCOPED_TRACE(QLocale().name().toStdString());
        expectCases();
    }
    // The C library's numeric locale as well, where a Russian one is installed.
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        SCOPED_TRACE("C library locale with decimal comma");
        expectCases();
    }
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(saved);
}

TEST(StrToFloatEnh, FormatsBackWithAPoint) {
    EXPECT_EQ(vexlo::formatFloat(4.0), u"4"_s);
    EXPECT_EQ(vexlo::formatFloat(31.2574), u"31.2574"_s);
    // The text has as many digits as are needed to read back the same double.
    EXPECT_EQ(vexlo::formatFloat(0.1 + 0.2), u"0.30000000000000004"_s);
}
