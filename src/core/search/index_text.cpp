#include "index_text.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <array>
#include <list>
#include <mutex>
#include <optional>

namespace vexlo {

namespace {

// One bit per ASCII character: is it a separator?
struct SeparatorTable {
    bool isSeparator[128] = {};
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

bool isPositionSeparator(QChar c) {
    const char16_t u = c.unicode();
    return u < 128 && kPositionTable.isSeparator[u];
}

bool isItemSeparator(QChar c) {
    const char16_t u = c.unicode();
    return u < 128 && kItemTable.isSeparator[u];
}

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

bool allRanked(const unsigned char *ranks, QStringView w) {
    for (QChar c : w) {
        if (c.unicode() >= kRankedLimit || ranks[c.unicode()] == kUnranked)
            return false;
    }
    return true;
}

} // namespace

WordOrder::WordOrder(const QCollator &collator)
    : m_collator(collator), m_ranks(sharedRankTable(collator)) {}

bool WordOrder::ranked(QStringView w) const {
    return m_ranks && allRanked(m_ranks, w);
}

int WordOrder::compare(QStringView a, bool aRanked, QStringView b, bool bRanked) const {
    if (aRanked && bRanked)
        return compareByRank(m_ranks, a, b);
    return sign(m_collator.compare(a, b));
}

int WordOrder::compare(QStringView a, QStringView b) const {
    return compare(a, ranked(a), b, ranked(b));
}

void WordSet::add(QStringView word) {
    // The sets are small (the words of one position or one item), so a sorted vector with
    // binary search beats any node-based container.
    const bool ranked = m_order.ranked(word);
    auto lo = m_words.begin();
    auto hi = m_words.end();
    while (lo < hi) {
        const auto mid = lo + (hi - lo) / 2;
        const int c = m_order.compare(QStringView(m_chars).mid(mid->at, mid->size), mid->ranked,
                                      word, ranked);
        if (c == 0)
            return;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    m_words.insert(lo, Word{m_chars.size(), word.size(), ranked});
    m_chars.append(word);
}

void WordSet::addWords(QStringView text, bool (*isSeparator)(QChar)) {
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || isSeparator(text[i])) {
            if (i > start)
                add(text.mid(start, i - start));
            start = i + 1;
        }
    }
}

void WordSet::writePositionText(QString &out) const {
    out.resize(0);
    out.reserve(m_chars.size() + size());
    for (qsizetype i = 0; i < size(); ++i) {
        out += QLatin1Char(' ');
        out += word(i);
    }
}

void WordSet::writeItemText(QString &out) const {
    out.resize(0);
    out.reserve(m_chars.size() + size());
    for (qsizetype i = 0; i < size(); ++i) {
        if (i > 0)
            out += QLatin1Char(' ');
        out += word(i);
    }
    // Words may begin or end with control characters, which are not separators; the stored
    // text never starts or ends with one.
    qsizetype begin = 0;
    qsizetype end = out.size();
    while (begin < end && out.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && out.at(end - 1).unicode() <= 0x20)
        --end;
    if (begin > 0 || end < out.size())
        out = out.mid(begin, end - begin);
}

QString positionIndexText(QStringView rawText, const QCollator &collator) {
    const WordOrder order(collator);
    WordSet set(order);
    set.addWords(rawText, &isPositionSeparator);
    QString text;
    set.writePositionText(text);
    return text;
}

QString itemIndexText(QStringView accumulatedText, const QCollator &collator) {
    const WordOrder order(collator);
    WordSet set(order);
    set.addWords(accumulatedText, &isItemSeparator);
    QString text;
    set.writeItemText(text);
    return text;
}

QCollator indexCollator() {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace vexlo
