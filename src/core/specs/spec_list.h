#pragma once
// Specifications themselves (cfg_list): creating, naming, listing and deleting them. Each call
// that writes does so in one transaction of its own, so a failure leaves the file as it was.
// Runs on the thread that owns the connection (the main connection on the user-interface
// thread); failures throw DbError.

#include <QString>

#include <optional>
#include <vector>

namespace vexlo {

class SqliteConnection;

struct SpecListEntry {
    qint64 id = 0;
    QString name;       // CFGNAME, as typed
    double created = 0; // CREATIONDATE, a date value
    // Sum of PRICE × COUNT over every row, those of removed items and positions included;
    // none for a specification without rows.
    std::optional<double> total;
};

// Inserts a specification with the name (stored as typed, quotes and all) and the date value
// and returns its new ID.
qint64 InsertCfgList(SqliteConnection &db, const QString &ConfigName, double ConfigDate);
// CFGNAME + " от " + CREATIONDATE as "dd.MM.yyyy hh:mm:ss"; empty when there is no such row.
QString SelectCfgListName(SqliteConnection &db, qint64 id);
// The caption of a specification in menus and lists: name + " от " + date and time.
QString specificationCaption(const QString &name, double created);

// Every specification, newest first (ties by ID, newest first), with its total.
std::vector<SpecListEntry> listSpecifications(SqliteConnection &db);

// Gives the specification another name; false when there is no such specification.
bool renameSpecification(SqliteConnection &db, qint64 id, const QString &name);
// Deletes the rows of the specification and then the specification, both or neither.
void deleteSpecification(SqliteConnection &db, qint64 id);

} // namespace vexlo
