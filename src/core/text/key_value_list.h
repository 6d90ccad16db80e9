#pragma once
// The key-value list: a comma list of KEY:VALUE items, the form of window settings strings,
// export profiles and the price hint settings. Keys are compared exactly; items are kept in
// their order so that a list read and written again changes only what was set.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace vexlo {

class KeyValueList {
public:
    KeyValueList() = default;

    // Splits every item at its first colon; an item without a colon is dropped.
    static KeyValueList parse(QStringView text);
    QString toString() const;

    bool contains(QStringView key) const;
    // The value of the first item with this key, or the empty text.
    QString value(QStringView key) const;

    QString stringValue(QStringView key, const QString &defaultValue) const;
    // Integers must be plain decimal integers; anything else gives the default.
    qint64 intValue(QStringView key, qint64 defaultValue) const;
    // "0" is false, any other integer true; anything else gives the default.
    bool boolValue(QStringView key, bool defaultValue) const;
    // Read with the lenient number rule; a value that is not a number gives the default.
    double floatValue(QStringView key, double defaultValue) const;

    // Replaces the first item with this key or appends one.
    void setValue(const QString &key, const QString &value);
    void setInt(const QString &key, qint64 value);
    void setBool(const QString &key, bool value); // "-1" or "0"
    void setFloat(const QString &key, double value);
    void remove(QStringView key);

    // One boolean value read the way boolValue reads it, and one item written the way setBool
    // writes it ("KEY:-1", "KEY:0"), for readers that walk a list item by item.
    static bool readBool(QStringView value, bool defaultValue);
    static QString boolItem(const QString &key, bool value);

    const std::vector<std::pair<QString, QString>> &items() const { return m_items; }
    bool isEmpty() const { return m_items.empty(); }

private:
    const QString *find(QStringView key) const;
    std::vector<std::pair<QString, QString>> m_items;
};

} // namespace vexlo
