#pragma once
// One section of an INI file, as a window sees it when it saves or restores its state
// (state.ini: [Form0], [Form1], ...). Values are stored on one line each and come back exactly
// as they were given, whatever they hold.
//
// IniFile keeps values literally, trims them and drops one pair of matching outer quotes, and
// a line break would end the value. So a value that would not survive that (a line break, a
// backslash, blanks at either end, or quotes around it) is written between double quotes with
// "\\", "\n" and "\r" escaped; every other value, comma lists and grid strings included, is
// written as it is. Reading undoes the escapes, which a plain value cannot contain.

#include <QString>

namespace vexlo {

class IniFile;

class IniSection {
public:
    // A section to read.
    IniSection(const IniFile &file, QString name);
    // A section to read and write; written keys are added in the order they are set.
    IniSection(IniFile &file, QString name);

    const QString &name() const { return m_name; }
    bool contains(QStringView key) const;
    QString value(QStringView key, const QString &defaultValue = {}) const;
    // The value as an integer; `defaultValue` when the key is missing or not a number.
    qint64 intValue(QStringView key, qint64 defaultValue = 0) const;

    // Only on a section made from a writable file.
    void setValue(const QString &key, const QString &value);
    void setValue(const QString &key, qint64 value);

    // The line form of a value and back (exposed for the tests of the form itself).
    static QString encodeValue(const QString &value);
    static QString decodeValue(const QString &stored);

private:
    const IniFile *m_read;
    IniFile *m_write = nullptr;
    QString m_name;
};

} // namespace vexlo
