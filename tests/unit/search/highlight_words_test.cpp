// The words a result window marks and the pieces of a line they mark. Expected words and
// pieces are written out; a piece is shown as its text with the marked ones in brackets, so a
// failure reads as the line would look.

#include "search/highlight_words.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// "x[abc]y" for a plain "x", a marked "abc" and a plain "y"; pieces must cover the line
// exactly and in order, or the text says where they do not.
QString drawn(const QString &line, const std::vector<HighlightSegment> &segments) {
    QString out;
    // Offset at which the coming piece has to start. Checking each start against it catches holes
    // and overlaps alike, since an overlapping piece starts below it.
    qsizetype next = 0;
    for (const HighlightSegment &s : segments) {
        if (s.start != next)
            out += u"<gap at "_s + QString::number(s.start) + u">"_s;
        // A plain piece of length 0 would add nothing to the text, so without this tag it would go
        // unnoticed.
        if (s.length <= 0)
            out += u"<empty>"_s;
        const QString piece = line.mid(s.start, s.length);
        out += s.marked ? u"["_s + piece + u"]"_s : piece;
        next = s.start + s.length;
    }
    // This also covers an empty list: next is still 0, so a non-empty line reads "<ends at 0>". A
    // line without matches must therefore come back as one plain piece, not as no pieces.
    if (next != line.size())
        out += u"<ends at "_s + QString::number(next) + u">"_s;
    return out;
}

} // namespace

TEST(HighlightWords, SeparatorsUnderscoresAndSplitting) {
    // Lower-casing depends on how many words are left after splitting, not on what was typed:
    // "Диск-" leaves one word and becomes "диск", while "P5K-E" leaves two and both keep their
    // capitals.
    const struct {
        const char *name;
        QString text;
        QStringList words;
    } cases[] = {
        {"one word is lower-cased", u"  ASUS "_s, {u"asus"_s}},
        {"one Cyrillic word is lower-cased", u"ЖЁСТКИЙ"_s, {u"жёсткий"_s}},
        {"several words keep their case", u"ASUS P5K"_s, {u"ASUS"_s, u"P5K"_s}},
        {"hyphen splits", u"P5K-E"_s, {u"P5K"_s, u"E"_s}},
        {"slash splits", u"DDR2/DDR3"_s, {u"DDR2"_s, u"DDR3"_s}},
        {"underscore typed splits too", u"P5K_E"_s, {u"P5K"_s, u"E"_s}},
        {"brackets and comma", u"(HDD),[SATA]{2.5}<x>"_s, {u"HDD"_s, u"SATA"_s, u"2.5"_s, u"x"_s}},
        {"dot, plus and quote stay in words", u"5'25 a.b+c"_s, {u"5'25"_s, u"a.b+c"_s}},
        {"only separators", u" -/_,() "_s, {}},
        {"empty", u""_s, {}},
        {"separator at the end leaves one word, lower-cased", u"Диск-"_s, {u"диск"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(highlightWords(c.text), c.words) << c.name;
    }
}

TEST(HighlightSegments, MarkedPiecesOfALine) {
    // The overlap cases follow one left-to-right scan. In "abcabc" the word "ab" at 0 beats "bca"
    // at 1, the scan resumes at 2, and the next match is "ab" at 3, which leaves each "c" plain.
    // In "İx sata" the word starts at 3; if lower-casing lengthened the first letter, the mark
    // would slip one place to the right.
    const struct {
        const char *name;
        QString line;
        QStringList words;
        QString drawn;
    } cases[] = {
        {"no words", u"Диск 500Gb"_s, {}, u"Диск 500Gb"_s},
        {"no occurrence", u"Диск 500Gb"_s, {u"sata"_s}, u"Диск 500Gb"_s},
        {"a word twice is marked twice", u"sata to sata"_s, {u"sata"_s}, u"[sata] to [sata]"_s},
        {"adjacent occurrences", u"abab"_s, {u"ab"_s}, u"[ab][ab]"_s},
        {"earliest occurrence first, whatever the list order",
         u"xx bb aa"_s,
         {u"aa"_s, u"bb"_s},
         u"xx [bb] [aa]"_s},
        {"overlapping words: the earlier occurrence wins, the other is cut",
         u"xabcdx"_s,
         {u"bcd"_s, u"abc"_s},
         u"x[abc]dx"_s},
        {"overlap: search goes on after the marked piece",
         u"abcabc"_s,
         {u"bca"_s, u"ab"_s},
         u"[ab]c[ab]c"_s},
        {"tie: the word earlier in the list wins", u"abcd"_s, {u"ab"_s, u"abc"_s}, u"[ab]cd"_s},
        {"tie the other way round", u"abcd"_s, {u"abc"_s, u"ab"_s}, u"[abc]d"_s},
        {"Latin letter case aside",
         u"Seagate SATA"_s,
         {u"sata"_s, u"SEAGATE"_s},
         u"[Seagate] [SATA]"_s},
        {"Cyrillic letter case aside",
         u"ЖЕСТКИЙ Диск Ёмкий"_s,
         {u"жесткий"_s, u"ДИСК"_s, u"ёмк"_s},
         u"[ЖЕСТКИЙ] [Диск] [Ёмк]ий"_s},
        {"a word typed with capitals finds lower case",
         u"жесткий диск"_s,
         {u"Диск"_s},
         u"жесткий [диск]"_s},
        {"empty words are skipped", u"ab"_s, {u""_s, u"b"_s}, u"a[b]"_s},
        {"whole line", u"SATA"_s, {u"sata"_s}, u"[SATA]"_s},
        {"capital dotted I keeps positions", u"İx sata"_s, {u"sata"_s}, u"İx [sata]"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawn(c.line, highlightSegments(c.line, c.words)), c.drawn) << c.name;
    }
}

// Only an empty line may give an empty list, as there is no text for a plain piece to cover.
TEST(HighlightSegments, EmptyLineGivesNoPieces) {
    EXPECT_TRUE(highlightSegments(u"", QStringList{u"a"_s}).empty());
}

// Compares start, length and mark directly, because drawn() joins neighbouring plain pieces
// without a trace: "a " split in two would look the same there.
TEST(HighlightSegments, PiecesAreExact) {
    const std::vector<HighlightSegment> expected{
        {0, 2, false}, {2, 4, true}, {6, 1, false}, {7, 4, true}};
    EXPECT_EQ(highlightSegments(u"a sata-SATA", QStringList{u"sata"_s}), expected);
}

TEST(LowerKeepingLength, OneCharacterForOne) {
    // The letter outside the basic plane takes two UTF-16 units, a surrogate pair, before and
    // after lowering. It has to be converted as a pair, since neither half has a lower case of its
    // own.
    const struct {
        const char *name;
        QString text;
        QString lowered;
    } cases[] = {
        {"Latin", u"AbC"_s, u"abc"_s},
        {"Cyrillic with Ё", u"ЁЖИК"_s, u"ёжик"_s},
        {"outside the basic plane", u"\U00010400x"_s, u"\U00010428x"_s},
        {"digits and signs unchanged", u"5'25-x"_s, u"5'25-x"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lowerKeepingLength(c.text), c.lowered) << c.name;
    }
    // Full lower-casing makes two characters of the dotted capital I; positions would shift.
    EXPECT_EQ(lowerKeepingLength(u"İİx").size(), 3);
}
