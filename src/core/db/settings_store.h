#pragma once
// The numbered settings in zx_params. Every call prepares, runs and frees its own statements
// (nothing is cached), and a setter writes at most one statement, only when the value
// differs from what is stored. On a closed connection reads give the default and writes do
// nothing; a failing statement (a read-only file, say) throws DbError to the caller.
// Callers take defaults from the settings table (parameters.h) through the one-argument
// getters; the two-argument ones are for settings whose default is not fixed there.

#include <QString>

namespace vexlo {

class SqliteConnection;

class SettingsStore {
public:
    explicit SettingsStore(SqliteConnection &db) : m_db(db) {}

    int GetIntParamByID(int ParamID, int DefaultParamValue) const;
    QString GetStrParamByID(int ParamID, const QString &DefaultParamValue) const;
    // True exactly when the stored value reads as the integer 1.
    bool GetBoolParamByID(int ParamID, bool DefaultParamValue) const;
    double GetFloatParamByID(int ParamID, double DefaultParamValue) const;

    // The same with the default of the settings table. A setting the table does not list, or
    // lists with another type, throws std::invalid_argument: a fault of the caller.
    int GetIntParamByID(int ParamID) const;
    QString GetStrParamByID(int ParamID) const;
    bool GetBoolParamByID(int ParamID) const;
    double GetFloatParamByID(int ParamID) const;

    void SetIntParamByID(int ParamID, int ParamValue);
    void SetStrParamByID(int ParamID, const QString &ParamValue);
    void SetBoolParamByID(int ParamID, bool ParamValue); // stored as 1 or 0
    void SetFloatParamByID(int ParamID, double ParamValue);

private:
    SqliteConnection &m_db;
};

} // namespace vexlo
