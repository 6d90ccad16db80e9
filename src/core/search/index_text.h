#pragma once
// The texts stored in the full-text tables: a position's words, each preceded by one space,
// and an item's words joined by single spaces. Words are kept once each, compared without
// regard to letter case under the user's locale collation, in the form met first, and written
// in collation order. Nothing is folded, transliterated or stemmed.
//
// The texts are made from UTF-8 bytes and written as UTF-8 bytes, the form the database hands
// them over and takes them back in: every separator is ASCII, so a word never splits a
// character, and the common words (Latin and basic Cyrillic letters and digits) are ordered by
// one small table without ever becoming UTF-16.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string>
#include <vector>

class QCollator;

namespace vexlo {

// Which characters end a word. A position's text ends words at space " ( ) * + , - . / ; < > [
// ] { | }; an item's the same, except that "+", ";" and "|" stay inside words.
enum class Separators { Position, Item };

// Order and equality of index words: the collator's, answered without it for words made only
// of characters whose order the collator was seen to keep (ASCII letters and digits, the basic
// Cyrillic letters). Whether it may do so is settled once per collator set-up by comparing the
// collator's order of every one- and two-character string of those characters with the cheap
// order; when they differ anywhere, every comparison goes to the collator.
class WordOrder {
public:
    explicit WordOrder(const QCollator &collator);

    int compare(QStringView a, QStringView b) const;

    // The cheap sort key of a word in valid UTF-8: one byte per character, the character's
    // rank, so that two keys compare as the words do. False (and `key` undefined) when the word
    // cannot take the cheap path.
    bool rankKey(QByteArrayView word, std::string &key) const;
    // Compares two words in valid UTF-8 by the collator.
    int collate(QByteArrayView a, QByteArrayView b) const;

private:
    const QCollator &m_collator;
    // Rank of each character below kRankedLimit in the collator's order; kUnranked when the
    // character is not in the cheap set. Null when the cheap order cannot be used.
    const unsigned char *m_ranks = nullptr;
};

// An ordered set of words in UTF-8. The order decides order and equality (the caller sets the
// collator case-insensitive); adding a word equal to one already present keeps the earlier
// form. The set keeps its own copy of the bytes and its storage from one use to the next.
// Every text handed in must be valid UTF-8 (see validUtf8).
class WordSet {
public:
    explicit WordSet(const WordOrder &order) : m_order(order) {}

    void add(QByteArrayView word);
    // Adds every non-empty piece of the text between separators.
    void addWords(QByteArrayView text, Separators separators);
    // Adds the words of a text this kind of set wrote with writePositionText, which are in
    // order and distinct already, without comparing them.
    void addOrderedWords(QByteArrayView positionText);
    // Adds every word of `other` (made with the same order); true when any was new.
    bool merge(const WordSet &other);
    void clear() {
        m_words.clear();
        m_chars.resize(0); // keeps the capacity
        m_keys.clear();
    }

    qsizetype size() const { return qsizetype(m_words.size()); }
    QByteArrayView word(qsizetype i) const {
        const Word &w = m_words[std::size_t(i)];
        return QByteArrayView(m_chars.constData() + w.at, w.size);
    }

    // " w1 w2 ..." into `out`, replacing what it held.
    void writePositionText(QByteArray &out) const;
    // "w1 w2 ..." into `out`, trimmed of characters up to U+0020 at both ends.
    void writeItemText(QByteArray &out) const;

private:
    struct Word {
        qsizetype at;
        qsizetype size;
        qsizetype keyAt;
        qsizetype keySize; // -1: the word has no cheap key
    };
    int compare(const Word &a, const char *aChars, const char *aKeys, const Word &b,
                const char *bChars, const char *bKeys) const;
    Word store(QByteArrayView word, const std::string *key);

    const WordOrder &m_order;
    std::vector<Word> m_words;  // in order
    QByteArray m_chars;         // the words' bytes, one after another
    std::string m_keys;         // the cheap keys of the words that have one
    std::string m_key;          // scratch
    std::vector<Word> m_merged; // scratch
};

// A text from the database as its reading into UTF-16 gives it, in valid UTF-8: the text
// itself, past a byte order mark at its start (which that reading drops), when it is valid;
// otherwise, in `scratch`, the text read with every malformed sequence replaced by U+FFFD.
QByteArrayView validUtf8(QByteArrayView text, QByteArray &scratch);

// " w1 w2 ...": one space before every word; empty when the text has no words.
QString positionIndexText(QStringView rawText, const QCollator &collator);
// "w1 w2 ...": the words of the item's accumulated text joined by single spaces, with
// characters up to U+0020 trimmed from both ends.
QString itemIndexText(QStringView accumulatedText, const QCollator &collator);

// The collator the index texts are made with: the user's locale, case-insensitive.
QCollator indexCollator();

} // namespace vexlo
