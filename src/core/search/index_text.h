#pragma once
// The texts stored in the full-text tables: a position's words, each preceded by one space,
// and an item's words joined by single spaces. Words are kept once each, compared without
// regard to letter case under the user's locale collation, in the form met first, and written
// in collation order. Nothing is folded, transliterated or stemmed.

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

// Order and equality of index words: the collator's, answered without it for words made only
// of characters whose order the collator was seen to keep (ASCII letters and digits, the basic
// Cyrillic letters). Whether it may do so is settled once per collator set-up by comparing the
// collator's order of every one- and two-character string of those characters with the cheap
// order; when they differ anywhere, every comparison goes to the collator.
class WordOrder {
public:
    explicit WordOrder(const QCollator &collator);

    int compare(QStringView a, QStringView b) const;
    // Whether a word can take the cheap path; compare() with both answers known.
    bool ranked(QStringView w) const;
    int compare(QStringView a, bool aRanked, QStringView b, bool bRanked) const;

private:
    const QCollator &m_collator;
    // Rank of each character below kRankedLimit in the collator's order; kUnranked when the
    // character is not in the cheap set. Null when the cheap order cannot be used.
    const unsigned char *m_ranks = nullptr;
};

// An ordered set of words. The order decides order and equality (the caller sets the collator
// case-insensitive); adding a word equal to one already present keeps the earlier form. The
// set keeps its own copy of the characters and its storage from one use to the next.
class WordSet {
public:
    explicit WordSet(const WordOrder &order) : m_order(order) {}

    void add(QStringView word);
    // Adds every non-empty piece of the text between separators.
    void addWords(QStringView text, bool (*isSeparator)(QChar));
    void clear() {
        m_words.clear();
        m_chars.resize(0); // keeps the capacity
    }

    qsizetype size() const { return qsizetype(m_words.size()); }
    QStringView word(qsizetype i) const {
        const Word &w = m_words[std::size_t(i)];
        return QStringView(m_chars).mid(w.at, w.size);
    }

    // " w1 w2 ..." into `out`, replacing what it held.
    void writePositionText(QString &out) const;
    // "w1 w2 ..." into `out`, trimmed of characters up to U+0020 at both ends.
    void writeItemText(QString &out) const;

private:
    struct Word {
        qsizetype at;
        qsizetype size;
        bool ranked;
    };
    const WordOrder &m_order;
    std::vector<Word> m_words; // in order
    QString m_chars;           // the words' characters, one after another
};

// " w1 w2 ...": one space before every word; empty when the text has no words.
QString positionIndexText(QStringView rawText, const QCollator &collator);
// "w1 w2 ...": the words of the item's accumulated text joined by single spaces, with
// characters up to U+0020 trimmed from both ends.
QString itemIndexText(QStringView accumulatedText, const QCollator &collator);

// The collator the index texts are made with: the user's locale, case-insensitive.
QCollator indexCollator();

} // namespace vexlo
