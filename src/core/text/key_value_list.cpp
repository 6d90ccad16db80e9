/*
 * Keeps KEY:VALUE pairs in a vector in their original order and turns them to and from a comma
 * list. Typed getters go through find and fall back to the caller's default, and typed setters
 * format their value and pass it to setValue. Quoting of commas, blanks and quotes is left to the
 * comma list functions.
 */
#include "key_value_list.h"

#include "comma_list.h"
#include "lenient_number.h"

namespace vexlo {

KeyValueList KeyValueList::parse(QStringView text) {
    KeyValueList list;
    for (const QString &item : parseCommaList(text)) {
        // Later colons belong to the value: "a:b:c" gives key a and value b:c.
        const qsizetype colon = item.indexOf(u':');
        if (colon < 0)
            continue;
        list.m_items.emplace_back(item.left(colon), item.mid(colon + 1));
    }
    return list;
}

QString KeyValueList::toString() const {
    QStringList items;
    items.reserve(qsizetype(m_items.size()));
    for (const auto &[key, value] : m_items)
        items.append(key + u':' + value);
    return writeCommaList(items);
}

// Returns the first match, or null. The pointer leads into m_items, so it must not be kept across
// a change of the list.
const QString *KeyValueList::find(QStringView key) const {
    for (const auto &[k, v] : m_items) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

bool KeyValueList::contains(QStringView key) const {
    return find(key) != nullptr;
}

QString KeyValueList::value(QStringView key) const {
    const QString *v = find(key);
    return v ? *v : QString();
}

QString KeyValueList::stringValue(QStringView key, const QString &defaultValue) const {
    const QString *v = find(key);
    return v ? *v : defaultValue;
}

qint64 KeyValueList::intValue(QStringView key, qint64 defaultValue) const {
    const QString *v = find(key);
    if (!v)
        return defaultValue;
    bool ok = false;
    // Blanks around the number are allowed; "1.5", an empty text or a number beyond 64 bits leaves
    // ok false.
    const qint64 n = v->trimmed().toLongLong(&ok, 10);
    return ok ? n : defaultValue;
}

bool KeyValueList::boolValue(QStringView key, bool defaultValue) const {
    const QString *v = find(key);
    return v ? readBool(*v, defaultValue) : defaultValue;
}

bool KeyValueList::readBool(QStringView value, bool defaultValue) {
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok, 10);
    return ok ? n != 0 : defaultValue;
}

QString KeyValueList::boolItem(const QString &key, bool value) {
    return key + (value ? QStringLiteral(":-1") : QStringLiteral(":0"));
}

double KeyValueList::floatValue(QStringView key, double defaultValue) const {
    const QString *v = find(key);
    double d = 0;
    // The conversion runs before d is read, and a missing key skips it.
    return v && tryStrToFloatEnh(*v, d) ? d : defaultValue;
}

// Changes the first match, the one find returns, and leaves later duplicates as they are.
void KeyValueList::setValue(const QString &key, const QString &value) {
    for (auto &[k, v] : m_items) {
        if (k == key) {
            v = value;
            return;
        }
    }
    m_items.emplace_back(key, value);
}

void KeyValueList::setInt(const QString &key, qint64 value) {
    setValue(key, QString::number(value));
}

void KeyValueList::setBool(const QString &key, bool value) {
    setValue(key, value ? QStringLiteral("-1") : QStringLiteral("0"));
}

void KeyValueList::setFloat(const QString &key, double value) {
    setValue(key, formatFloat(value));
}

// Unlike setValue, this takes out every item with the key, so no duplicate comes into view
// afterwards.
void KeyValueList::remove(QStringView key) {
    std::erase_if(m_items, [key](const auto &item) { return item.first == key; });
}

} // namespace vexlo
