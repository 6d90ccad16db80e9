/*
 * Reads and writes single rows of zx_params through typed getters and setters that share readParam
 * and writeParam. The one-argument getters take a default from the settings table and pass it to
 * the two-argument ones, which return it when the database is closed or the row is absent. Setters
 * do nothing on a closed database; otherwise they read the row first, both to skip needless writes
 * and to choose between update and insert. No value is kept between calls.
 */
#include "settings_store.h"

#include "parameters.h"
#include "sqlite_connection.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace vexlo {

namespace {

constexpr auto kSelect = u"select PVAL from zx_params where ID = ?";
constexpr auto kUpdate = u"update zx_params set PVAL = ? where ID = ?";
constexpr auto kInsert = u"insert into zx_params (ID,PVAL) Values(?,?)";

// Runs the select and converts every returned row with `read`; the last row read wins.
template <typename T, typename Read>
std::optional<T> readParam(SqliteConnection &db, int id, Read read) {
    Statement st = db.prepare(kSelect);
    st.bind(1, id);
    // Stays empty when no row matches, which keeps an absent row distinct from a stored 0 or empty
    // text.
    std::optional<T> value;
    while (st.step())
        value = read(st);
    return value;
}

// The value is parameter 1 of the update but 2 of the insert, so bindValue is told the position.
// rowExists must reflect the table as it is now: an insert over an existing ID violates the
// primary key, and an update without a row changes nothing.
template <typename Bind>
void writeParam(SqliteConnection &db, int id, bool rowExists, Bind bindValue) {
    if (rowExists) {
        Statement st = db.prepare(kUpdate);
        bindValue(st, 1);
        st.bind(2, id);
        st.run();
    } else {
        Statement st = db.prepare(kInsert);
        st.bind(1, id);
        bindValue(st, 2);
        st.run();
    }
}

// Throws for an unlisted identifier and for a type mismatch, so a Text definition is the only one
// whose `text` is read. MainWindowHeight (1201) has no definition and needs the two-argument
// getter.
Param::Definition tableDefinition(int id, Param::Type type) {
    const std::optional<Param::Definition> d = Param::definition(id);
    if (!d || d->type != type)
        throw std::invalid_argument("setting " + std::to_string(id) +
                                    " has no default of that type in the settings table");
    return *d;
}

const auto readInt = [](const Statement &st) { return st.columnInt(0); };
const auto readText = [](const Statement &st) { return st.columnText(0); };
// Only 1 counts as true; a stored -1 or 2 reads as false.
const auto readBool = [](const Statement &st) { return st.columnInt(0) == 1; };
const auto readFloat = [](const Statement &st) { return st.columnDouble(0); };

} // namespace

// The default is looked up before the row is read, so a wrong type throws even when a value is
// stored or the database is closed.
int SettingsStore::GetIntParamByID(int ParamID) const {
    return GetIntParamByID(ParamID, int(tableDefinition(ParamID, Param::Type::Integer).number));
}

QString SettingsStore::GetStrParamByID(int ParamID) const {
    return GetStrParamByID(ParamID,
                           QString::fromUtf16(tableDefinition(ParamID, Param::Type::Text).text));
}

bool SettingsStore::GetBoolParamByID(int ParamID) const {
    return GetBoolParamByID(ParamID, tableDefinition(ParamID, Param::Type::Boolean).number != 0);
}

double SettingsStore::GetFloatParamByID(int ParamID) const {
    return GetFloatParamByID(ParamID, tableDefinition(ParamID, Param::Type::Real).number);
}

int SettingsStore::GetIntParamByID(int ParamID, int DefaultParamValue) const {
    if (!m_db.isOpen())
        return DefaultParamValue;
    return readParam<int>(m_db, ParamID, readInt).value_or(DefaultParamValue);
}

QString SettingsStore::GetStrParamByID(int ParamID, const QString &DefaultParamValue) const {
    if (!m_db.isOpen())
        return DefaultParamValue;
    return readParam<QString>(m_db, ParamID, readText).value_or(DefaultParamValue);
}

bool SettingsStore::GetBoolParamByID(int ParamID, bool DefaultParamValue) const {
    if (!m_db.isOpen())
        return DefaultParamValue;
    return readParam<bool>(m_db, ParamID, readBool).value_or(DefaultParamValue);
}

double SettingsStore::GetFloatParamByID(int ParamID, double DefaultParamValue) const {
    if (!m_db.isOpen())
        return DefaultParamValue;
    return readParam<double>(m_db, ParamID, readFloat).value_or(DefaultParamValue);
}

void SettingsStore::SetIntParamByID(int ParamID, int ParamValue) {
    if (!m_db.isOpen())
        return;
    const auto current = readParam<int>(m_db, ParamID, readInt);
    if (current.value_or(0) == ParamValue)
        return;
    writeParam(m_db, ParamID, current.has_value(),
               [ParamValue](Statement &st, int i) { st.bind(i, ParamValue); });
}

void SettingsStore::SetStrParamByID(int ParamID, const QString &ParamValue) {
    if (!m_db.isOpen())
        return;
    const auto current = readParam<QString>(m_db, ParamID, readText);
    if (current.value_or(QString()) == ParamValue)
        return;
    // The lambda only borrows ParamValue, which is enough because writeParam binds and runs before
    // it returns.
    writeParam(m_db, ParamID, current.has_value(),
               [&ParamValue](Statement &st, int i) { st.bind(i, QStringView(ParamValue)); });
}

void SettingsStore::SetBoolParamByID(int ParamID, bool ParamValue) {
    if (!m_db.isOpen())
        return;
    const auto current = readParam<bool>(m_db, ParamID, readBool);
    // An absent row never equals the new value, so a first false is stored too and overrides a
    // default of true, such as that of UseSearchIndex.
    if (current.has_value() && *current == ParamValue)
        return;
    writeParam(m_db, ParamID, current.has_value(),
               [ParamValue](Statement &st, int i) { st.bind(i, ParamValue ? 1 : 0); });
}

void SettingsStore::SetFloatParamByID(int ParamID, double ParamValue) {
    if (!m_db.isOpen())
        return;
    const auto current = readParam<double>(m_db, ParamID, readFloat);
    // Compared exactly, without tolerance: writing 4.0 over a stored 4 is skipped, while 4.0001 is
    // written.
    if (current.has_value() && *current == ParamValue)
        return;
    writeParam(m_db, ParamID, current.has_value(),
               [ParamValue](Statement &st, int i) { st.bind(i, ParamValue); });
}

} // namespace vexlo
