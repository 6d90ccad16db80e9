#pragma once
// The texts stored in the full-text tables: a position's words, each preceded by one space,
// and an item's words joined by single spaces. Words are kept once each, compared without
// regard to letter case under the user's locale collation, in the form met first, and written
// in collation order. Nothing is folded, transliterated or stemmed.

#include <QSet>
#include <QString>
#include <QStringView>

#include <vector>

class QCollator;

namespace vexlo {

// Characters that end a word in a position's text (space " ( ) * + , - . / ; < > [ ] { | }).
bool isPositionSeparator(QChar c);
// Characters that end a word in an item's text: as for positions, but "+", ";" and "|" stay
// inside words.
bool isItemSeparator(QChar c);

// An ordered set of words. The collator decides order and equality (the caller sets it
// case-insensitive); adding a word equal to one already present keeps the earlier form.
class WordSet {
public:
    explicit WordSet(const QCollator &collator) : m_collator(collator) {}

    void add(QStringView word);
    // Adds every non-empty piece of the text between separators.
    void addWords(QStringView text, bool (*isSeparator)(QChar));
    void clear() {
        m_words.clear();
        m_exact.clear();
    }

    const std::vector<QString> &words() const { return m_words; }

private:
    const QCollator &m_collator;
    std::vector<QString> m_words;
    // The stored words as they are spelt, viewing m_words' characters.
    QSet<QStringView> m_exact;
};

// " w1 w2 ...": one space before every word; empty when the text has no words.
QString positionIndexText(QStringView rawText, const QCollator &collator);
// "w1 w2 ...": the words of the item's accumulated text joined by single spaces, with
// characters up to U+0020 trimmed from both ends.
QString itemIndexText(QStringView accumulatedText, const QCollator &collator);

// The collator the index texts are made with: the user's locale, case-insensitive.
QCollator indexCollator();

} // namespace vexlo
