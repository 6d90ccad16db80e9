#include "pair_lists.h"

namespace vexlo {

namespace {

// The lower bound of `key` in entries sorted by `keyOf`: the first index whose key is not
// less than `key`. -1 when the list is empty or the key lies outside [first, last], where
// nothing can match and an insertion goes to one of the ends.
template <typename Entry, typename KeyOf>
int lowerBound(const std::vector<Entry> &items, int key, KeyOf keyOf) {
    if (items.empty() || key < keyOf(items.front()) || key > keyOf(items.back()))
        return -1;
    int lo = 0;
    int hi = int(items.size()) - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (keyOf(items[size_t(mid)]) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Where a new entry with `key` goes: at the end when the key is greater than the last one,
// first when it is smaller than the first one, otherwise at the lower bound (before equal keys).
template <typename Entry, typename KeyOf>
size_t insertPosition(const std::vector<Entry> &items, int key, KeyOf keyOf) {
    if (items.empty() || key > keyOf(items.back()))
        return items.size();
    if (key < keyOf(items.front()))
        return 0;
    return size_t(lowerBound(items, key, keyOf));
}

template <typename Entry, typename KeyOf>
int findEqual(const std::vector<Entry> &items, int key, KeyOf keyOf) {
    const int i = lowerBound(items, key, keyOf);
    return i >= 0 && keyOf(items[size_t(i)]) == key ? i : -1;
}

const auto doubleId = [](const TDoublePairList::Entry &e) { return int(e.Id); };
const auto treeId = [](const TTreePairList::Entry &e) { return e.Id; };
const auto intValue = [](const TIntegerPairList::Entry &e) { return e.Value; };

} // namespace

int TDoublePairList::ItemAdd(qint32 Id, double Value) {
    const int found = findEqual(m_items, Id, doubleId);
    if (found >= 0) {
        m_items[size_t(found)].Value = Value;
        return found;
    }
    const size_t at = insertPosition(m_items, Id, doubleId);
    m_items.insert(m_items.begin() + qsizetype(at), Entry{Id, Value});
    return int(at);
}

int TDoublePairList::GetIndexById(qint32 Id) const {
    return findEqual(m_items, Id, doubleId);
}

double TDoublePairList::GetValueById(qint32 Id) const {
    const int i = GetIndexById(Id);
    return i >= 0 ? m_items[size_t(i)].Value : -1.0;
}

void TDoublePairList::DeleteItemById(qint32 Id) {
    const int i = GetIndexById(Id);
    if (i >= 0)
        m_items.erase(m_items.begin() + i);
}

void TTreePairList::ItemAdd(int Id, bool Checked, double AddPercent, double AddFixed) {
    const size_t at = insertPosition(m_items, Id, treeId);
    m_items.insert(m_items.begin() + qsizetype(at), Entry{Id, Checked, AddPercent, AddFixed});
}

bool TTreePairList::FindItemById(int Id, bool &Checked, double &AddPercent,
                                 double &AddFixed) const {
    const int i = findEqual(m_items, Id, treeId);
    if (i < 0)
        return false;
    const Entry &e = m_items[size_t(i)];
    Checked = e.Checked;
    AddPercent = e.AddPercent;
    AddFixed = e.AddFixed;
    return true;
}

void TIntegerPairList::ItemAdd(int Id, int Value) {
    const size_t at = insertPosition(m_items, Value, intValue);
    m_items.insert(m_items.begin() + qsizetype(at), Entry{Id, Value});
}

int TIntegerPairList::GetIdByValue(int Value) const {
    const int i = findEqual(m_items, Value, intValue);
    return i >= 0 ? m_items[size_t(i)].Id : -1;
}

void TIntegerPairList::ItemDelete(int Index) {
    if (Index >= 0 && Index < Count())
        m_items.erase(m_items.begin() + Index);
}

} // namespace vexlo
