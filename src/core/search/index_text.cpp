#include "index_text.h"

#include <QCollator>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>

namespace vexlo {

namespace {

// One flag per byte: does it end a word? (Only ASCII bytes do.)
struct SeparatorTable {
    bool isSeparator[256] = {};
    constexpr explicit SeparatorTable(const char *separators) {
        for (; *separators; ++separators)
            isSeparator[static_cast<unsigned char>(*separators)] = true;
    }
};

constexpr const char kPositionSeparators[] = " \"()*+,-./;<>[]{|}";
constexpr const char kItemSeparators[] = " \"()*,-./<>[]{}";

static_assert(sizeof(kPositionSeparators) - 1 == 18);
static_assert(sizeof(kItemSeparators) - 1 == 15);

constexpr SeparatorTable kPositionTable(kPositionSeparators);
constexpr SeparatorTable kItemTable(kItemSeparators);

} // namespace

namespace {

// Characters below this code may have a rank; the basic Cyrillic letters end at U+044F.
constexpr char16_t kRankedLimit = 0x450;
constexpr unsigned char kUnranked = 0xff;

bool cheapCharacter(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= 0x410 && c <= 0x44f);
}

int compareByRank(const unsigned char *ranks, QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int ra = ranks[a[i].unicode()];
        const int rb = ranks[b[i].unicode()];
        if (ra != rb)
            return ra < rb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The ranks of the cheap characters under a collator, or nothing when comparing ranks would
// answer differently from the collator for any string of one or two of them.
std::optional<std::array<unsigned char, kRankedLimit>> rankTable(const QCollator &collator) {
    std::vector<QString> singles;
    for (char16_t c = 0; c < kRankedLimit; ++c) {
        if (cheapCharacter(c))
            singles.push_back(QString(QChar(c)));
    }
    std::sort(singles.begin(), singles.end(),
              [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    std::array<unsigned char, kRankedLimit> ranks;
    ranks.fill(kUnranked);
    int rank = 0;
    for (std::size_t i = 0; i < singles.size(); ++i) {
        if (i > 0 && collator.compare(singles[i - 1], singles[i]) != 0)
            ++rank;
        if (rank >= kUnranked)
            return std::nullopt;
        ranks[singles[i].at(0).unicode()] = static_cast<unsigned char>(rank);
    }
    // Contractions and expansions of a locale show up among two-character strings.
    std::vector<QString> all = singles;
    for (const QString &a : singles) {
        for (const QString &b : singles)
            all.push_back(a + b);
    }
    std::sort(all.begin(), all.end(),
              [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (sign(collator.compare(all[i - 1], all[i])) !=
            compareByRank(ranks.data(), all[i - 1], all[i]))
            return std::nullopt;
    }
    return ranks;
}

// One table per collator set-up, made on first use and kept for the life of the process.
const unsigned char *sharedRankTable(const QCollator &collator) {
    struct Entry {
        QString key;
        std::optional<std::array<unsigned char, kRankedLimit>> ranks;
    };
    static std::mutex lock;
    static std::list<Entry> tables; // nodes stay where they are
    const QString key = collator.locale().bcp47Name() + u'/' +
                        QString::number(int(collator.caseSensitivity())) + u'/' +
                        QString::number(int(collator.numericMode())) + u'/' +
                        QString::number(int(collator.ignorePunctuation()));
    const std::lock_guard guard(lock);
    for (const Entry &e : tables) {
        if (e.key == key)
            return e.ranks ? e.ranks->data() : nullptr;
    }
    tables.push_back({key, rankTable(collator)});
    return tables.back().ranks ? tables.back().ranks->data() : nullptr;
}

} // namespace

WordOrder::WordOrder(const QCollator &collator)
    : m_collator(collator), m_ranks(sharedRankTable(collator)) {}

bool WordOrder::rankKey(QByteArrayView word, std::string &key) const {
    if (!m_ranks)
        return false;
    key.resize(std::size_t(word.size())); // at most one rank per byte
    const auto *p = reinterpret_cast<const unsigned char *>(word.data());
    const auto *end = p + word.size();
    std::size_t n = 0;
    while (p < end) {
        unsigned int c = *p;
        if (c < 0x80) {
            ++p;
        } else if ((c == 0xd0 || c == 0xd1) && end - p >= 2) {
            // Two bytes: U+0400 to U+047F; the ranked ones end below kRankedLimit.
            c = ((c & 0x1f) << 6) | (p[1] & 0x3f);
            if (c >= kRankedLimit)
                return false;
            p += 2;
        } else {
            return false;
        }
        const unsigned char rank = m_ranks[c];
        if (rank == kUnranked)
            return false;
        key[n++] = char(rank);
    }
    key.resize(n);
    return true;
}

namespace {

constexpr QByteArrayView kByteOrderMark("\xef\xbb\xbf");

// A word's characters as UTF-16. QString::fromUtf8 drops a byte order mark at the start, which
// inside a text is a character like any other.
QString utf16(QByteArrayView word) {
    if (!word.startsWith(kByteOrderMark))
        return QString::fromUtf8(word);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                     QStringDecoder::Flag::Stateless);
    return decoder.decode(word);
}

} // namespace

int WordOrder::collate(QByteArrayView a, QByteArrayView b) const {
    return sign(m_collator.compare(utf16(a), utf16(b)));
}

int WordOrder::compare(QStringView a, QStringView b) const {
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    std::string ka, kb;
    if (rankKey(ua, ka) && rankKey(ub, kb))
        return sign(ka.compare(kb));
    return collate(ua, ub);
}

// ---- the word set ---------------------------------------------------------------------------

int WordSet::compare(const Word &a, const char *aChars, const char *aKeys, const Word &b,
                     const char *bChars, const char *bKeys) const {
    if (a.keySize >= 0 && b.keySize >= 0) {
        // The keys compare as the words' characters do, rank by rank, the shorter first.
        const std::size_t n = std::size_t(std::min(a.keySize, b.keySize));
        const int c = n ? std::memcmp(aKeys + a.keyAt, bKeys + b.keyAt, n) : 0;
        if (c != 0)
            return c < 0 ? -1 : 1;
        return a.keySize == b.keySize ? 0 : (a.keySize < b.keySize ? -1 : 1);
    }
    return m_order.collate(QByteArrayView(aChars + a.at, a.size),
                           QByteArrayView(bChars + b.at, b.size));
}

WordSet::Word WordSet::store(QByteArrayView word, const std::string *key) {
    const Word w{m_chars.size(), word.size(), qsizetype(m_keys.size()),
                 key ? qsizetype(key->size()) : -1};
    m_chars.append(word);
    if (key)
        m_keys.append(*key);
    return w;
}

void WordSet::add(QByteArrayView word) {
    // The sets are small (the words of one position or one item), so a sorted vector with
    // binary search beats any node-based container. The word is compared in place before it
    // is stored.
    const bool ranked = m_order.rankKey(word, m_key);
    const Word probe{0, word.size(), 0, ranked ? qsizetype(m_key.size()) : -1};
    auto lo = m_words.begin();
    auto hi = m_words.end();
    while (lo < hi) {
        const auto mid = lo + (hi - lo) / 2;
        const int c =
            compare(*mid, m_chars.constData(), m_keys.data(), probe, word.data(), m_key.data());
        if (c == 0)
            return;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const auto at = lo - m_words.begin();
    const Word w = store(word, ranked ? &m_key : nullptr);
    m_words.insert(m_words.begin() + at, w);
}

void WordSet::addWords(QByteArrayView text, Separators separators) {
    const bool *isSeparator =
        separators == Separators::Position ? kPositionTable.isSeparator : kItemTable.isSeparator;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || isSeparator[bytes[i]]) {
            if (i > start)
                add(text.sliced(start, i - start));
            start = i + 1;
        }
    }
}

void WordSet::addOrderedWords(QByteArrayView positionText) {
    qsizetype start = 0;
    const qsizetype n = positionText.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || positionText[i] == ' ') {
            if (i > start) {
                const QByteArrayView word = positionText.sliced(start, i - start);
                const bool ranked = m_order.rankKey(word, m_key);
                m_words.push_back(store(word, ranked ? &m_key : nullptr));
            }
            start = i + 1;
        }
    }
}

bool WordSet::merge(const WordSet &other) {
    // Both sets are in order: one pass over the two, this set's form winning on a tie, gives
    // what adding the other's words one by one would.
    m_merged.clear();
    const qsizetype ownWords = size();
    qsizetype i = 0, j = 0;
    bool added = false;
    while (i < ownWords || j < other.size()) {
        int c;
        if (j == other.size())
            c = -1;
        else if (i == ownWords)
            c = 1;
        else
            c = compare(m_words[std::size_t(i)], m_chars.constData(), m_keys.data(),
                        other.m_words[std::size_t(j)], other.m_chars.constData(),
                        other.m_keys.data());
        if (c <= 0) {
            m_merged.push_back(m_words[std::size_t(i++)]);
            if (c == 0)
                ++j;
            continue;
        }
        const Word &w = other.m_words[std::size_t(j++)];
        const Word copy{m_chars.size(), w.size, qsizetype(m_keys.size()), w.keySize};
        m_chars.append(other.m_chars.constData() + w.at, w.size);
        if (w.keySize >= 0)
            m_keys.append(other.m_keys.data() + w.keyAt, std::size_t(w.keySize));
        m_merged.push_back(copy);
        added = true;
    }
    if (added)
        m_words.swap(m_merged);
    return added;
}

void WordSet::writePositionText(QByteArray &out) const {
    qsizetype length = 0;
    for (const Word &w : m_words)
        length += 1 + w.size;
    out.resize(length);
    char *p = out.data();
    for (const Word &w : m_words) {
        *p++ = ' ';
        std::memcpy(p, m_chars.constData() + w.at, std::size_t(w.size));
        p += w.size;
    }
}

void WordSet::writeItemText(QByteArray &out) const {
    writePositionText(out);
    // Words may begin or end with control characters, which are not separators; the stored
    // text never starts or ends with one (nor with the first word's space).
    const auto *bytes = reinterpret_cast<const unsigned char *>(out.constData());
    qsizetype begin = 0;
    qsizetype end = out.size();
    while (begin < end && bytes[begin] <= 0x20)
        ++begin;
    while (end > begin && bytes[end - 1] <= 0x20)
        --end;
    if (begin > 0 || end < out.size()) {
        std::memmove(out.data(), out.constData() + begin, std::size_t(end - begin));
        out.resize(end - begin);
    }
}

QByteArrayView validUtf8(QByteArrayView text, QByteArray &scratch) {
    if (text.startsWith(kByteOrderMark))
        text = text.sliced(kByteOrderMark.size());
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    qsizetype i = 0;
    while (i < text.size() && p[i] < 0x80)
        ++i;
    if (i == text.size() || text.sliced(i).isValidUtf8())
        return text;
    scratch = QString::fromUtf8(text).toUtf8();
    return scratch;
}

QString positionIndexText(QStringView rawText, const QCollator &collator) {
    const WordOrder order(collator);
    WordSet set(order);
    set.addWords(rawText.toUtf8(), Separators::Position);
    QByteArray text;
    set.writePositionText(text);
    return utf16(text);
}

QString itemIndexText(QStringView accumulatedText, const QCollator &collator) {
    const WordOrder order(collator);
    WordSet set(order);
    set.addWords(accumulatedText.toUtf8(), Separators::Item);
    QByteArray text;
    set.writeItemText(text);
    return utf16(text);
}

QCollator indexCollator() {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace vexlo
