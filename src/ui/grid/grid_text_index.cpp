#include "grid_text_index.h"

#include "grid_text.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace vexlo {

namespace {

constexpr char16_t kSmallYo = u'\u0451';
constexpr char16_t kCapitalYo = u'\u0401';
constexpr char16_t kSmallIe = u'\u0435';

// Lower case, with "ё" as "е". The letters of our data (Latin and Cyrillic) are folded by
// arithmetic; anything else asks QChar.
char16_t foldChar(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    if (c >= 0x0410 && c <= 0x042F)
        return char16_t(c + 32);
    if (c >= 0x0430 && c <= 0x044F)
        return c;
    if (c == kSmallYo || c == kCapitalYo)
        return kSmallIe;
    if (c >= 0xD800 && c <= 0xDFFF)
        return c; // a surrogate half stays as it is
    return QChar::toLower(c);
}

int compareFolded(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        if (x[i] == y[i])
            continue;
        const char16_t fx = foldChar(x[i]);
        const char16_t fy = foldChar(y[i]);
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

using Storage = GridData::Storage;

QString sourceText(const GridColumns &columns, const GridData &data, int record, int column,
                   GridTextSource source) {
    switch (source) {
    case GridTextSource::Value:
        return data.text(record, column);
    case GridTextSource::Display:
        return gridDisplayText(columns, data, record, column, false);
    case GridTextSource::Filter:
        return gridFilterText(columns, data, record, column);
    }
    return QString();
}

// A text the index may hold, with the value it comes from (for the value order): one per
// distinct value when the texts follow the values, else one per record.
struct Candidate {
    QString text;
    double value;
};

// Sorts candidates into `order` and merges equal texts; `ids` (per record, a candidate) then
// point at the merged texts.
GridTextIndex finish(std::vector<Candidate> candidates, std::vector<int> ids, GridTextOrder order) {
    const size_t n = candidates.size();
    std::vector<int> sorted(n);
    std::iota(sorted.begin(), sorted.end(), 0);
    if (order == GridTextOrder::Value) {
        std::stable_sort(sorted.begin(), sorted.end(), [&candidates](int a, int b) {
            return candidates[size_t(a)].value < candidates[size_t(b)].value;
        });
    }
    // Equal texts merge first (a column of a few hundred vendors sorts a few hundred texts,
    // not a row of them per record).
    std::vector<int> textOf(n, -1);
    GridTextIndex index;
    {
        QHash<QString, int> seen;
        seen.reserve(qsizetype(std::min<size_t>(n, 1 << 16)));
        for (int c : sorted) {
            const QString &text = candidates[size_t(c)].text;
            auto it = seen.constFind(text);
            if (it == seen.constEnd()) {
                it = seen.insert(text, int(index.texts.size()));
                index.texts.append(text);
            }
            textOf[size_t(c)] = it.value();
        }
    }
    if (order == GridTextOrder::Text) {
        std::vector<int> place(size_t(index.texts.size()));
        std::iota(place.begin(), place.end(), 0);
        std::sort(place.begin(), place.end(),
                  [&index](int a, int b) { return gridTextLess(index.texts[a], index.texts[b]); });
        QStringList texts;
        texts.reserve(index.texts.size());
        std::vector<int> rank(place.size());
        for (size_t i = 0; i < place.size(); ++i) {
            rank[size_t(place[i])] = int(i);
            texts.append(index.texts[place[i]]);
        }
        index.texts = std::move(texts);
        for (int &t : textOf)
            t = rank[size_t(t)];
    }
    for (int &id : ids)
        id = textOf[size_t(id)];
    index.ids = std::move(ids);
    return index;
}

} // namespace

bool gridTextLess(QStringView a, QStringView b) {
    const int folded = compareFolded(a, b);
    if (folded != 0)
        return folded < 0;
    return a.compare(b) < 0;
}

bool gridTextFollowsValue(const GridColumn &column, GridTextSource source) {
    switch (source) {
    case GridTextSource::Value:
        return true;
    case GridTextSource::Display:
        return !column.displayText || column.displayFollowsValue;
    case GridTextSource::Filter:
        if (column.filterText)
            return column.filterFollowsValue;
        return gridTextFollowsValue(column, GridTextSource::Display);
    }
    return false;
}

GridTextIndex buildGridTextIndex(const GridColumns &columns, const GridData &data, int column,
                                 GridTextSource source, GridTextOrder order) {
    const int count = data.recordCount();
    const GridColumn &col = columns[column];
    const Storage storage = GridData::storageOf(data.columnType(column));
    constexpr double kNull = -std::numeric_limits<double>::infinity();
    std::vector<Candidate> candidates;
    std::vector<int> ids(static_cast<size_t>(count));

    if (storage != Storage::Text && gridTextFollowsValue(col, source)) {
        // One text per distinct value (a null cell being a value of its own), made from the
        // first record that holds it.
        QHash<quint64, int> slotOf;
        int nullSlot = -1;
        for (int r = 0; r < count; ++r) {
            if (data.isNull(r, column)) {
                if (nullSlot < 0) {
                    nullSlot = int(candidates.size());
                    candidates.push_back({sourceText(columns, data, r, column, source), kNull});
                }
                ids[size_t(r)] = nullSlot;
                continue;
            }
            double value = 0;
            quint64 key = 0;
            if (storage == Storage::Integer) {
                const qint64 v = data.integer(r, column);
                value = double(v);
                key = quint64(v);
            } else {
                value = data.number(r, column);
                std::memcpy(&key, &value, sizeof key);
            }
            auto it = slotOf.constFind(key);
            if (it == slotOf.constEnd()) {
                it = slotOf.insert(key, int(candidates.size()));
                candidates.push_back({sourceText(columns, data, r, column, source), value});
            }
            ids[size_t(r)] = it.value();
        }
        return finish(std::move(candidates), std::move(ids), order);
    }

    candidates.reserve(size_t(count));
    for (int r = 0; r < count; ++r) {
        double value = 0;
        if (order == GridTextOrder::Value && storage != Storage::Text)
            value = data.isNull(r, column) ? kNull : data.number(r, column);
        candidates.push_back({sourceText(columns, data, r, column, source), value});
        ids[size_t(r)] = r;
    }
    return finish(std::move(candidates), std::move(ids), order);
}

} // namespace vexlo
