/*
 * Feeds raw texts to positionIndexText and itemIndexText with the collator from indexCollator and
 * compares whole results. Both split a text at separators, drop words that differ only in case and
 * sort the rest, but the first puts a space before each word and the second only between words.
 * Each table row becomes one test, named by its first field.
 */
#include "test_support.h"

#include "search/index_text.h"

#include <QCollator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

struct TextCase {
    const char *name;
    QString input;
    QString expected;
};

// googletest finds this by the argument's namespace and prints the name instead of raw bytes.
void PrintTo(const TextCase &c, std::ostream *os) {
    *os << c.name;
}

class PositionTextTest : public ::testing::TestWithParam<TextCase> {};
class ItemTextTest : public ::testing::TestWithParam<TextCase> {};

} // namespace

TEST_P(PositionTextTest, WordsEachAfterOneSpace) {
    const QCollator collator = indexCollator();
    EXPECT_EQ(positionIndexText(GetParam().input, collator), GetParam().expected);
}

TEST_P(ItemTextTest, WordsJoinedBySingleSpaces) {
    const QCollator collator = indexCollator();
    EXPECT_EQ(itemIndexText(GetParam().input, collator), GetParam().expected);
}

// Order ignores case, so Seagate precedes ST3500418AS, and compares digits as text, so 4532
// precedes 500Gb.
INSTANTIATE_TEST_SUITE_P(
    Texts, PositionTextTest,
    ::testing::Values(
        TextCase{"Empty", u""_s, u""_s},
        TextCase{"OnlySeparators", u" \"()*+,-./;<>[]{|} "_s, u""_s},
        TextCase{"SortedWithLeadingSpace", u"ST3500418AS 4532 HDD 500Gb SATA-II Seagate"_s,
                 u" 4532 500Gb HDD II SATA Seagate ST3500418AS"_s},
        TextCase{"EighteenSeparators", u"a\"b(c)d*e+f,g-h.i/j;k<l>m[n]o{p|q}r s"_s,
                 u" a b c d e f g h i j k l m n o p q r s"_s},
        TextCase{"FirstMetCaseWins", u"sata SATA Sata Диск диск"_s, u" sata Диск"_s},
        TextCase{"NonAsciiAndControlCharactersStayInWords", u"t°C a\tb Жёсткий"_s,
                 u" a\tb t°C Жёсткий"_s},
        TextCase{"ApostropheAndUnderscoreStayInWords", u"5'25 x_y"_s, u" 5'25 x_y"_s}),
    [](const auto &info) { return std::string(info.param.name); });

// Plus, semicolon and bar split position texts but not item texts, which accounts for eighteen
// separators against fifteen.
INSTANTIATE_TEST_SUITE_P(
    Texts, ItemTextTest,
    ::testing::Values(TextCase{"Empty", u""_s, u""_s},
                      TextCase{"LeadingSpacesOfPositionTexts", u" b a  a B"_s, u"a b"_s},
                      TextCase{"FifteenSeparators", u"a\"b(c)d*e,f-g.h/i<j>k[l]m{n}o p"_s,
                               u"a b c d e f g h i j k l m n o p"_s},
                      TextCase{"PlusSemicolonBarStayInWords", u"A+B;C|D x"_s, u"A+B;C|D x"_s},
                      TextCase{"ControlCharactersTrimmedAtTheEnds", u"x\t"_s, u"x"_s},
                      TextCase{"OnlyAControlCharacter", u"\t"_s, u""_s}),
    [](const auto &info) { return std::string(info.param.name); });
