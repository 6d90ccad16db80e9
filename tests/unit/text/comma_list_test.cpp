/*
 * Pins down the comma list text form from both sides. One table maps texts to the items read from
 * them, another maps items to the exact text written, and a random test sends lists through the
 * writer and then the reader. The reader accepts more forms than the writer produces, so the
 * tables are separate and are not mirror images.
 */
#include "test_support.h"
#include "text/comma_list.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;
using vexlo::parseCommaList;
using vexlo::writeCommaList;

namespace {

struct ReadCase {
    const char *name;
    QString text;
    QStringList items;
};

// Found by googletest through the namespace of ReadCase, so a failing case prints its name and not
// its raw bytes.
void PrintTo(const ReadCase &c, std::ostream *os) {
    *os << c.name;
}

class CommaListRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CommaListRead, ReadsItems) {
    EXPECT_EQ(parseCommaList(GetParam().text), GetParam().items) << GetParam().name;
}

// A comma at the very end opens one more, empty item: "a," gives two items, while "a, " gives one.
// The NUL case passes the length 5 explicitly, so the NUL and the "c" behind it really reach the
// parser.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommaListRead,
    ::testing::Values(
        ReadCase{"empty text is an empty list", u""_s, {}},
        ReadCase{"only blanks is an empty list", u" \t\r\n"_s, {}},
        ReadCase{"plain items", u"a,b,c"_s, {u"a"_s, u"b"_s, u"c"_s}},
        ReadCase{"blank ends an unquoted item", u"a b,c"_s, {u"a"_s, u"b"_s, u"c"_s}},
        ReadCase{"blanks around items skipped", u"  a ,\t b  "_s, {u"a"_s, u"b"_s}},
        ReadCase{"doubled quote inside quotes", uR"("a""b",c)"_s, {uR"(a"b)"_s, u"c"_s}},
        ReadCase{"quoted comma and blank", uR"("x, y",z)"_s, {u"x, y"_s, u"z"_s}},
        ReadCase{"two quotes are one empty item", uR"("")"_s, {u""_s}},
        ReadCase{"trailing comma adds an empty item", u"a,"_s, {u"a"_s, u""_s}},
        ReadCase{"comma followed by a blank adds nothing", u"a, "_s, {u"a"_s}},
        ReadCase{"lone comma is two empty items", u","_s, {u""_s, u""_s}},
        ReadCase{"empty item in the middle", u"a,,b"_s, {u"a"_s, u""_s, u"b"_s}},
        ReadCase{"leading comma", u",a"_s, {u""_s, u"a"_s}},
        ReadCase{"unterminated quote runs to the end", uR"("abc,d)"_s, {u"abc,d"_s}},
        ReadCase{"text after a closing quote is a new item", uR"("x"y)"_s, {u"x"_s, u"y"_s}},
        ReadCase{"Cyrillic", u"Жесткий,\"диск 500Gb\""_s, {u"Жесткий"_s, u"диск 500Gb"_s}},
        ReadCase{"NUL ends the text", QString::fromUtf16(u"a,b\0c", 5), {u"a"_s, u"b"_s}}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores, so the rest become
        // underscores. Two case names must still differ after that, or registration fails.
        std::string n = info.param.name;
        for (char &c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

// A list of one empty item has to be written as two quotes, because empty text reads back as an
// empty list. Two empty items need no quotes: the lone comma already tells them apart.
TEST(CommaListWrite, QuotesOnlyWhatNeedsIt) {
    const struct {
        QStringList items;
        QString text;
    } cases[] = {
        {{}, u""_s},
        {{u""_s}, uR"("")"_s},
        {{u""_s, u""_s}, u","_s},
        {{u"a"_s, u""_s}, u"a,"_s},
        {{u"a"_s, u"b c"_s}, uR"(a,"b c")"_s},
        {{uR"(5'25")"_s}, uR"("5'25""")"_s},
        {{u"1,5"_s}, uR"("1,5")"_s},
        {{u"tab\there"_s}, u"\"tab\there\""_s},
        {{u"\x01"_s}, u"\"\x01\""_s},
        {{u"Жесткий"_s, u"ST3500418AS"_s}, u"Жесткий,ST3500418AS"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(writeCommaList(c.items), c.text);
}

// Any list of strings without NUL survives a write and a read.
TEST(CommaListRoundTrip, RandomLists) {
    // The fixed seed repeats the same lists on each run, so a failure can be reproduced.
    std::mt19937 rng(20261214);
    const QString alphabet = u"ab Z9\",;:'\t\r\n\x01\x1f ЖжЁё№€—«»"_s;
    // The wide range stops at 0xD7FF, just below the surrogates, and starts above NUL, which would
    // end the text.
    std::uniform_int_distribution<int> listSize(0, 6), itemSize(0, 8),
        pick(0, int(alphabet.size()) - 1), wide(0x21, 0xD7FF);
    for (int round = 0; round < 5000; ++round) {
        QStringList items;
        const int n = listSize(rng);
        for (int i = 0; i < n; ++i) {
            QString item;
            const int len = itemSize(rng);
            // The fifth character of an item (k = 4) comes from the wide range, the others from
            // the alphabet of separators, quotes, blanks and letters.
            for (int k = 0; k < len; ++k)
                item += (k % 5 == 4) ? QChar(char16_t(wide(rng))) : alphabet[pick(rng)];
            items.append(item);
        }
        const QString text = writeCommaList(items);
        ASSERT_EQ(parseCommaList(text), items) << "text: " << text.toStdString();
    }
}

} // namespace
