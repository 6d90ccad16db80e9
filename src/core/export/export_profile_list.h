#pragma once
// The list of export profiles in the settings store: the default profile at setting 5000,
// listed as "По умолчанию" whatever its stored name, user profiles at 5001, 5002, ... without
// gaps up to the first missing or empty one, and setting 4999 naming the profile selected
// when the export window last closed. Runs on the user-interface thread over the main
// connection; failing statements throw DbError.

#include <QString>
#include <QStringList>

namespace vexlo {

class SqliteConnection;

class TExportProfileList {
public:
    static constexpr int kLastProfileParam = 4999;
    static constexpr int kDefaultProfile = 5000;

    explicit TExportProfileList(SqliteConnection &db) : m_db(db) {}

    // "По умолчанию", then the PN entry of each user profile (empty when it has none).
    QStringList names() const;
    int count() const { return int(names().size()); }
    // The stored text of a profile; a missing or empty setting reads as "LTab:1".
    QString profileText(int number) const;
    void storeProfileText(int number, const QString &text);

    // A new profile after the last one, holding only its name; returns its setting number.
    int create(const QString &name);
    // Replaces the PN entry and keeps the others. False (and nothing changes) for an empty
    // name, for the default profile and for a number outside the list.
    bool rename(int number, const QString &name);
    // Moves every later profile one number down, deletes the vacant last number and returns
    // what `current` becomes: the default profile when it was the deleted one, one less when
    // it lay after it. The default profile and numbers outside the list are refused (the
    // current number comes back unchanged).
    int remove(int number, int current);

    // The profile to select when the export window opens: setting 4999, or the default one
    // when that is below 5000 or beyond the list.
    int startProfile() const;
    // When the window closes with a profile selected.
    void rememberProfile(int number);

    static QString defaultProfileName();

private:
    SqliteConnection &m_db;
};

} // namespace vexlo
