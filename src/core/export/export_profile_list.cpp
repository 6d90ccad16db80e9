/*
 * Keeps the export profiles as texts under consecutive setting numbers, with no stored count. The
 * list's length is found by reading settings until one is empty, and the other methods check their
 * numbers against that length. Creating appends at the end and removing shifts later texts down,
 * which keeps the numbering free of gaps.
 */
#include "export_profile_list.h"

#include "db/settings_store.h"
#include "db/sqlite_connection.h"
#include "export_profile.h"
#include "text/key_value_list.h"

using namespace Qt::StringLiterals;

namespace vexlo {

QString TExportProfileList::defaultProfileName() {
    return u"По умолчанию"_s;
}

QStringList TExportProfileList::names() const {
    const SettingsStore store(m_db);
    QStringList list{defaultProfileName()};
    // The first empty text ends the list; a profile stored beyond a gap would not be found.
    for (int n = kDefaultProfile + 1;; ++n) {
        const QString text = store.GetStrParamByID(n);
        if (text.isEmpty())
            break;
        list.append(KeyValueList::parse(text).value(u"PN"));
    }
    return list;
}

QString TExportProfileList::profileText(int number) const {
    const QString text = SettingsStore(m_db).GetStrParamByID(number);
    return text.isEmpty() ? emptyProfileText() : text;
}

// The number is not checked. An empty text for a user profile would end the list there and hide
// the profiles after it.
void TExportProfileList::storeProfileText(int number, const QString &text) {
    SettingsStore(m_db).SetStrParamByID(number, text);
}

int TExportProfileList::create(const QString &name) {
    // count() includes the default profile, so with that one alone the new number is 5001.
    const int number = kDefaultProfile + count();
    // Written as a key-value list so that a name with blanks or commas reads back whole.
    KeyValueList kv;
    kv.setValue(u"PN"_s, name);
    storeProfileText(number, kv.toString());
    return number;
}

bool TExportProfileList::rename(int number, const QString &name) {
    if (name.isEmpty() || number <= kDefaultProfile || number >= kDefaultProfile + count())
        return false;
    KeyValueList kv = KeyValueList::parse(SettingsStore(m_db).GetStrParamByID(number));
    kv.setValue(u"PN"_s, name);
    storeProfileText(number, kv.toString());
    return true;
}

int TExportProfileList::remove(int number, int current) {
    // Taken before anything moves, as count() reads the store anew on each call.
    const int last = kDefaultProfile + count() - 1;
    if (number <= kDefaultProfile || number > last)
        return current;
    SettingsStore store(m_db);
    // Goes upwards so that each text is copied before its own place is overwritten: removing 5001
    // of 5001 to 5003 moves 5002 to 5001, then 5003 to 5002, and leaves 5003 to be deleted.
    for (int n = number + 1; n <= last; ++n)
        store.SetStrParamByID(n - 1, store.GetStrParamByID(n));
    m_db.prepare(u"delete from zx_params where ID="_s + QString::number(last)).run();
    if (current == number)
        return kDefaultProfile;
    if (current > number)
        return current - 1;
    return current;
}

int TExportProfileList::startProfile() const {
    const int number = SettingsStore(m_db).GetIntParamByID(kLastProfileParam);
    if (number < kDefaultProfile || number >= kDefaultProfile + count())
        return kDefaultProfile;
    return number;
}

void TExportProfileList::rememberProfile(int number) {
    SettingsStore(m_db).SetIntParamByID(kLastProfileParam, number);
}

} // namespace vexlo
