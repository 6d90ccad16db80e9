#pragma once
// A small INI file of the kind zx.ini and state.ini are: [Section] headers and key=value
// lines. Section and key names compare without regard to letter case, values are trimmed and
// a pair of matching quotes around a value is dropped. Values are taken literally (a
// backslash is an ordinary character, so "C:\base\" stays as written). Lines starting with
// ";" are comments. The file is read as UTF-8.

#include <QString>
#include <QStringList>

#include <vector>

namespace vexlo {

class IniFile {
public:
    IniFile() = default;

    // Reads a file; a missing or unreadable file gives an empty IniFile (and false).
    bool load(const QString &path);
    static IniFile fromText(QStringView text);

    bool contains(QStringView section, QStringView key) const;
    QString value(QStringView section, QStringView key, const QString &defaultValue = {}) const;
    QStringList sections() const;
    QStringList keys(QStringView section) const;

    void setValue(const QString &section, const QString &key, const QString &value);
    void removeSection(QStringView section);

    QString toText() const;
    // Writes the whole file at once through a temporary file, so a failed write leaves the
    // previous file as it was.
    bool save(const QString &path, QString *error = nullptr) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    const Section *findSection(QStringView name) const;
    std::vector<Section> m_sections;
};

} // namespace vexlo
