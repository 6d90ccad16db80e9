// The word sets work on UTF-8 bytes and order most words by a table of ranks. They must give
// exactly the texts of the plain rule: split the UTF-16 text at the separators, keep each word
// once in the form met first, ordered and compared by the collator alone.

#include "test_support.h"

#include "search/index_text.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

const QString kPositionSeparators = u" \"()*+,-./;<>[]{|}"_s;
const QString kItemSeparators = u" \"()*,-./<>[]{}"_s;

// The plain rule: a sorted list, every comparison by the collator, the same binary search.
QStringList plainWords(const QString &text, const QString &separators, const QCollator &collator) {
    QStringList words;
    QString word;
    const auto flush = [&] {
        if (word.isEmpty())
            return;
        qsizetype lo = 0, hi = words.size();
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            const int c = collator.compare(words[mid], word);
            if (c == 0) {
                word.clear();
                return;
            }
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        words.insert(lo, word);
        word.clear();
    };
    for (const QChar c : text) {
        if (separators.contains(c))
            flush();
        else
            word += c;
    }
    flush();
    return words;
}

QString plainPositionText(const QString &text, const QCollator &collator) {
    QString out;
    for (const QString &w : plainWords(text, kPositionSeparators, collator))
        out += u' ' + w;
    return out;
}

QString plainItemText(const QString &text, const QCollator &collator) {
    QString out = plainWords(text, kItemSeparators, collator).join(u' ');
    qsizetype begin = 0, end = out.size();
    while (begin < end && out[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && out[end - 1].unicode() <= 0x20)
        --end;
    return out.mid(begin, end - begin);
}

// Letters of both cases and scripts, digits, both kinds of separator, characters that stay
// inside words (control characters, a byte order mark, accents, a character outside the
// basic plane).
const QString kAlphabet = u"aAbBzZ09éÄåäöаАбБяЯёЁжЖ -.,;+|()/\t\x01\uFEFF_'😀字"_s;

QString randomText(std::mt19937 &rng, int maxLength) {
    std::uniform_int_distribution<int> length(0, maxLength);
    // Index by code points: the character outside the basic plane is two UTF-16 units.
    const QList<uint> points = kAlphabet.toUcs4();
    std::uniform_int_distribution<int> pick(0, int(points.size()) - 1);
    QList<uint> text;
    for (int i = length(rng); i > 0; --i)
        text.push_back(points[pick(rng)]);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(text.constData()), text.size());
}

class LocaleTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

QString positionText(const WordSet &set) {
    QByteArray out;
    set.writePositionText(out);
    return QString::fromUtf8(out);
}

} // namespace

TEST_P(LocaleTest, TextsEqualThePlainRule) {
    const QCollator collator = indexCollator();
    std::mt19937 rng(11);
    // The first text that differs is reported for each kind of text.
    bool positionsAgree = true, itemsAgree = true;
    for (int i = 0; i < 3000 && (positionsAgree || itemsAgree); ++i) {
        const QString text = randomText(rng, 40);
        if (positionsAgree) {
            const QString made = positionIndexText(text, collator);
            positionsAgree = made == plainPositionText(text, collator);
            EXPECT_EQ(made, plainPositionText(text, collator))
                << GetParam() << ": " << text.toStdString();
        }
        if (itemsAgree) {
            const QString made = itemIndexText(text, collator);
            itemsAgree = made == plainItemText(text, collator);
            EXPECT_EQ(made, plainItemText(text, collator))
                << GetParam() << ": " << text.toStdString();
        }
    }
}

// Merging a set into another gives what adding its words one by one gives, the form of the
// set merged into winning.
TEST_P(LocaleTest, MergingEqualsAddingWordByWord) {
    const QCollator collator = indexCollator();
    const WordOrder order(collator);
    std::mt19937 rng(12);
    for (int i = 0; i < 2000; ++i) {
        const QByteArray a = randomText(rng, 30).toUtf8(), b = randomText(rng, 30).toUtf8();
        WordSet merged(order), added(order), other(order);
        merged.addWords(a, Separators::Position);
        added.addWords(a, Separators::Position);
        other.addWords(b, Separators::Position);
        const qsizetype before = merged.size();
        const bool grew = merged.merge(other);
        for (qsizetype w = 0; w < other.size(); ++w)
            added.add(other.word(w));
        EXPECT_EQ(positionText(merged), positionText(added))
            << a.toStdString() << " | " << b.toStdString();
        EXPECT_EQ(grew, merged.size() > before) << a.toStdString() << " | " << b.toStdString();
        // A written text read back in order is the same set.
        WordSet reread(order);
        QByteArray written;
        merged.writePositionText(written);
        reread.addOrderedWords(written);
        EXPECT_EQ(positionText(reread), positionText(merged)) << written.toStdString();
        if (HasFailure())
            break; // the first pair that goes wrong is enough to see the fault
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleTest,
                         ::testing::Values("C", "en_US", "ru_RU", "de_DE", "sv_SE", "da_DK"));

// Malformed UTF-8 gives the words its UTF-16 reading gives, with U+FFFD for every malformed
// sequence; valid text is taken as it is.
TEST(WordSet, MalformedUtf8ReadsAsUtf16Would) {
    const QCollator collator = indexCollator();
    const WordOrder order(collator);
    const QByteArray cases[] = {
        "abc \xff def",
        "\xd0 x",
        "\xd0\x41 b",
        "a\xc0\x80z",
        "\xed\xa0\x80 surrogate",
        "\xf4\x90\x80\x80 q",
        "end \xe2\x82",
        "\xef\xbb\xbf bom",
        "\xef\xbb\xbf\xef\xbb\xbf two",
        "\xd1\x8f\xd0\x90 \xd0",
        "ok \xd0\xb0\xd0\x91",
        QByteArray("nul\0in", 6),
    };
    for (const QByteArray &bytes : cases) {
        QByteArray scratch;
        const QByteArrayView valid = validUtf8(bytes, scratch);
        EXPECT_TRUE(valid.isValidUtf8()) << bytes.toHex().toStdString();
        if (bytes.isValidUtf8()) {
            EXPECT_TRUE(valid.data() >= bytes.data() && valid.data() < bytes.data() + bytes.size())
                << "a valid text is not copied";
        }
        WordSet set(order);
        set.addWords(valid, Separators::Position);
        EXPECT_EQ(positionText(set), plainPositionText(QString::fromUtf8(bytes), collator))
            << bytes.toHex().toStdString();
    }
}
