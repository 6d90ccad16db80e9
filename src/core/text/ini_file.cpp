/*
 * Holds an INI file as an ordered list of sections, each with its ordered entries. Loading parses
 * the text in one pass, using hashed case-folded names to merge repeated sections and drop
 * repeated keys. Later lookups walk the lists through findSection and sameName and take the first
 * match, while setValue and removeSection change them in memory until save writes the text from
 * toText. Comments are not stored, so a saved file no longer has them.
 */
#include "ini_file.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Removes one pair only, and the length check keeps a lone quote character from counting as both
// ends. A value that opens with one kind of quote and ends with the other stays as it is.
QString unquote(QString v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

bool IniFile::load(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // Drops what an earlier load left, so that old values cannot be taken for those of this
        // file.
        m_sections.clear();
        return false;
    }
    *this = fromText(QString::fromUtf8(f.readAll()));
    return true;
}

IniFile IniFile::fromText(QStringView text) {
    IniFile ini;
    // Left in place, a byte order mark would stand before the first "[" and that header would not
    // be recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);
    // Sections and keys already seen, by their case-folded names, so that a file of many
    // keys is read in one pass instead of a search per line.
    QHash<QString, size_t> sectionAt;
    // Runs parallel to ini.m_sections: both grow together when a new section appears, and
    // `current` indexes both. It is -1 until the first header.
    std::vector<QSet<QString>> keysSeen;
    qsizetype current = -1;
    for (QStringView raw : text.split(u'\n')) {
        // Trimming also removes the carriage return of Windows line ends.
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // Without a closing bracket the rest of the line is the name, so "[Main" and "[ Main ]
            // x" both open Main.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toString();
            const QString folded = name.toCaseFolded();
            const auto found = sectionAt.constFind(folded);
            // A section that appears again continues the first one, because findSection would
            // never reach a second entry of the same name.
            if (found != sectionAt.cend()) {
                current = qsizetype(*found);
            } else {
                current = qsizetype(ini.m_sections.size());
                sectionAt.insert(folded, ini.m_sections.size());
                ini.m_sections.push_back({name, {}});
                keysSeen.emplace_back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without "=", lines with nothing before it, and keys above the first header.
        // The split is at the first "=", so "a=b=c" gives key a and value b=c.
        if (eq <= 0 || current < 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        // The first occurrence of a key is the one read; later ones are ignored.
        QSet<QString> &seen = keysSeen[size_t(current)];
        const QString foldedKey = key.toCaseFolded();
        if (seen.contains(foldedKey))
            continue;
        seen.insert(foldedKey);
        // Trimming comes before unquoting, so blanks inside the quotes survive.
        ini.m_sections[size_t(current)].entries.push_back(
            {key, unquote(line.mid(eq + 1).trimmed().toString())});
    }
    return ini;
}

// The pointer leads into m_sections and holds until a section is added or removed.
const IniFile::Section *IniFile::findSection(QStringView name) const {
    for (const Section &s : m_sections) {
        if (sameName(s.name, name))
            return &s;
    }
    return nullptr;
}

bool IniFile::contains(QStringView section, QStringView key) const {
    if (const Section *s = findSection(section)) {
        for (const Entry &e : s->entries) {
            if (sameName(e.key, key))
                return true;
        }
    }
    return false;
}

// The default stands in for a missing section or key; a key present with an empty value returns
// the empty text.
QString IniFile::value(QStringView section, QStringView key, const QString &defaultValue) const {
    if (const Section *s = findSection(section)) {
        for (const Entry &e : s->entries) {
            if (sameName(e.key, key))
                return e.value;
        }
    }
    return defaultValue;
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const Section &s : m_sections)
        out.append(s.name);
    return out;
}

QStringList IniFile::keys(QStringView section) const {
    QStringList out;
    if (const Section *s = findSection(section)) {
        for (const Entry &e : s->entries)
            out.append(e.key);
    }
    return out;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value) {
    auto *s = const_cast<Section *>(findSection(section));
    if (!s) {
        m_sections.push_back({section, {}});
        // Taken after the push_back, which may move the sections to new memory.
        s = &m_sections.back();
    }
    for (Entry &e : s->entries) {
        if (sameName(e.key, key)) {
            e.value = value;
            return;
        }
    }
    s->entries.push_back({key, value});
}

void IniFile::removeSection(QStringView section) {
    std::erase_if(m_sections, [section](const Section &s) { return sameName(s.name, section); });
}

QString IniFile::toText() const {
    QString out;
    for (const Section &s : m_sections) {
        if (!out.isEmpty())
            out += u'\n';
        out += u'[' + s.name + u"]\n"_s;
        for (const Entry &e : s.entries)
            out += e.key + u'=' + e.value + u'\n';
    }
    return out;
}

bool IniFile::save(const QString &path, QString *error) const {
    QSaveFile f(path);
    // The order matters: commit puts the temporary file in place of the old one, and is reached
    // only when opening and writing succeeded.
    if (!f.open(QIODevice::WriteOnly) || f.write(toText().toUtf8()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace vexlo
