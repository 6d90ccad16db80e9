#pragma once
// Three small ordered containers that map integer keys to values by binary search: the fixed
// prices of an export (item ID to price), the saved category states of an export profile
// (category ID to check and mark-ups) and a price list's grid row in the price rules dialog.
// Each owns its entries and is not shared between threads, except the fixed prices, which an
// export worker reads while the export window keeps them unchanged.

#include <QtGlobal>

#include <vector>

namespace vexlo {

// Item ID to price, ascending by Id, one entry per Id.
class TDoublePairList {
public:
    struct Entry {
        qint32 Id = 0;
        double Value = 0;
    };

    // Replaces the value of a present Id, otherwise inserts at the sorted place; returns the
    // entry's index.
    int ItemAdd(qint32 Id, double Value);
    int GetIndexById(qint32 Id) const;
    // -1 when absent, so a stored value of -1 or less reads like absence; the export takes
    // any value above -1 as a fixed price.
    double GetValueById(qint32 Id) const;
    void DeleteItemById(qint32 Id);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    qint32 IdAt(int index) const { return m_items[size_t(index)].Id; }
    double ValueAt(int index) const { return m_items[size_t(index)].Value; }

private:
    std::vector<Entry> m_items;
};

// Category ID to check and mark-ups, ascending by Id. Adding a present Id puts the new entry
// before the old one, so a lookup finds the one added last.
class TTreePairList {
public:
    struct Entry {
        int Id = 0;
        bool Checked = true;
        double AddPercent = 0;
        double AddFixed = 0;
    };

    void ItemAdd(int Id, bool Checked, double AddPercent, double AddFixed);
    // The first entry with Id: true and its three values, or false.
    bool FindItemById(int Id, bool &Checked, double &AddPercent, double &AddFixed) const;
    int Count() const { return int(m_items.size()); }
    const Entry &At(int index) const { return m_items[size_t(index)]; }

private:
    std::vector<Entry> m_items;
};

// Id and integer value, ascending by Value, equal values allowed (a new one goes before the
// existing equal ones).
class TIntegerPairList {
public:
    struct Entry {
        int Id = 0;
        int Value = 0;
    };

    void ItemAdd(int Id, int Value);
    // The Id of the first entry holding Value, or -1.
    int GetIdByValue(int Value) const;
    void ItemDelete(int Index);
    int Count() const { return int(m_items.size()); }
    const Entry &At(int index) const { return m_items[size_t(index)]; }

private:
    std::vector<Entry> m_items;
};

} // namespace vexlo
