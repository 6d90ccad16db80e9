/*
 * Checks the Windows-1251 conversion in both directions: known texts, a round trip of all 256 byte
 * values, and characters that the code page lacks.
 */
#include "test_support.h"
#include "text/cp1251.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

TEST(Cp1251, KnownBytes) {
    const QByteArray bytes = QByteArray::fromHex("c6e5f1f2eae8e920e4e8f1ea20b93120b888");
    EXPECT_EQ(fromCp1251(bytes), u"Жесткий диск №1 ё€"_s);
    EXPECT_EQ(toCp1251(u"Жесткий диск №1 ё€"_s), bytes);
    EXPECT_EQ(toCp1251(u"«Ёлка» — 5'25\""_s), QByteArray::fromHex("aba8ebeae0bb2097203527323522"));
}

// Each byte must become exactly one distinct character, or the way back would lose it.
TEST(Cp1251, EveryByteReadsBackToItself) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromCp1251(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1251(text), all);
    EXPECT_EQ(text[0xC0], QChar(0x0410));
    EXPECT_EQ(text[0xFF], QChar(0x044F));
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(toCp1251(u"日本"_s), QByteArray("??"));
    // The emoji takes two UTF-16 units, yet must give one mark.
    EXPECT_EQ(toCp1251(u"a\U0001F600b"_s), QByteArray("a?b")) << "one mark per character";
    EXPECT_EQ(toCp1251(u"Ä"_s), QByteArray("?"));
}
