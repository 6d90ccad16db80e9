#include "index_text.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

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

void WordSet::add(QStringView word) {
    // An item's text repeats the same words once per position: an exact repeat is settled
    // without asking the collator.
    if (m_exact.contains(word))
        return;
    // The sets are small (the words of one position or one item), so a sorted vector with
    // binary search beats any node-based container.
    const auto it = std::lower_bound(m_words.begin(), m_words.end(), word,
                                     [this](const QString &present, QStringView w) {
                                         return m_collator.compare(present, w) < 0;
                                     });
    if (it != m_words.end() && m_collator.compare(*it, word) == 0)
        return;
    const auto inserted = m_words.insert(it, word.toString());
    // QString keeps its characters in place when the vector moves it, so the view stays valid.
    m_exact.insert(QStringView(*inserted));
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

QString positionIndexText(QStringView rawText, const QCollator &collator) {
    WordSet set(collator);
    set.addWords(rawText, &isPositionSeparator);
    qsizetype length = 0;
    for (const QString &w : set.words())
        length += w.size() + 1;
    QString text;
    text.reserve(length);
    for (const QString &w : set.words()) {
        text += QLatin1Char(' ');
        text += w;
    }
    return text;
}

QString itemIndexText(QStringView accumulatedText, const QCollator &collator) {
    WordSet set(collator);
    set.addWords(accumulatedText, &isItemSeparator);
    QString text;
    for (const QString &w : set.words()) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += w;
    }
    // Words may begin or end with control characters, which are not separators; the stored
    // text never starts or ends with one.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return (begin == 0 && end == text.size()) ? text : text.mid(begin, end - begin);
}

QCollator indexCollator() {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace vexlo
