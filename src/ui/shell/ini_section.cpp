/*
 * Reads and writes one named section through IniFile, turning values that the file would alter
 * into a quoted, escaped line and back. Writing passes through encodeValue and reading through
 * decodeValue, so the two must change together. The outer quotes are removed by IniFile itself, so
 * decoding only has to undo backslashes.
 */
#include "ini_section.h"

#include "text/ini_file.h"

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

bool isBlank(QChar c) {
    return c.isSpace();
}

// Whether IniFile would give back something else than `value` when it is written plainly.
bool needsEscaping(const QString &value) {
    if (value.isEmpty())
        return false;
    if (isBlank(value.front()) || isBlank(value.back()))
        return true;
    // At least two characters, since a lone quote is no pair and survives as it is.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return true;
    for (QChar c : value) {
        if (c == u'\\' || c == u'\n' || c == u'\r')
            return true;
    }
    return false;
}

} // namespace

IniSection::IniSection(const IniFile &file, QString name)
    : m_read(&file), m_name(std::move(name)) {}

IniSection::IniSection(IniFile &file, QString name)
    : m_read(&file), m_write(&file), m_name(std::move(name)) {}

bool IniSection::contains(QStringView key) const {
    return m_read->contains(m_name, key);
}

QString IniSection::value(QStringView key, const QString &defaultValue) const {
    if (!m_read->contains(m_name, key))
        return defaultValue;
    return decodeValue(m_read->value(m_name, key));
}

qint64 IniSection::intValue(QStringView key, qint64 defaultValue) const {
    bool ok = false;
    // A missing key reads as an empty text, which fails the conversion and gives the default.
    const qint64 v = value(key).toLongLong(&ok);
    return ok ? v : defaultValue;
}

void IniSection::setValue(const QString &key, const QString &value) {
    // Debug builds stop here; release builds drop the write.
    Q_ASSERT_X(m_write, "IniSection::setValue", "the section was opened for reading");
    if (m_write)
        m_write->setValue(m_name, key, encodeValue(value));
}

void IniSection::setValue(const QString &key, qint64 value) {
    setValue(key, QString::number(value));
}

QString IniSection::encodeValue(const QString &value) {
    if (!needsEscaping(value))
        return value;
    QString out;
    out.reserve(value.size() + 8);
    out += u'"';
    for (QChar c : value) {
        if (c == u'\\')
            out += u"\\\\"_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else
            out += c;
    }
    out += u'"';
    return out;
}

QString IniSection::decodeValue(const QString &stored) {
    if (!stored.contains(u'\\'))
        return stored;
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        // A backslash in last place has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == stored.size()) {
            out += c;
            continue;
        }
        // Skips the escaped character too, so a stored \\n gives a backslash and the letter n, not
        // a line break.
        const QChar next = stored[++i];
        if (next == u'n')
            out += u'\n';
        else if (next == u'r')
            out += u'\r';
        else
            out += next;
    }
    return out;
}

} // namespace vexlo
