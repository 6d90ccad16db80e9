#pragma once
// Where the database file is. zx.ini in the executable's folder may name the folder in
// section "Data Location", key "db"; its value is a prefix to which "db.dat" is appended as it
// stands, so it must end with a path separator. When there is no zx.ini and the executable's
// folder cannot be written (an installed program), the per-user data folder takes its place:
// zx.ini is looked for there and db.dat kept there.

#include <QString>

namespace vexlo {

struct LocationFolders {
    QString executableFolder;
    QString userDataFolder; // created when it is needed and missing
    // The folders of this process: the application's folder and AppDataLocation.
    static LocationFolders forThisProcess();
};

struct DatabaseLocation {
    QString configFolder; // the folder whose zx.ini applies (it may not exist there)
    QString databasePath; // absolute path of db.dat
};

DatabaseLocation resolveDatabaseLocation(const LocationFolders &folders);
// The database path alone, computed afresh at every call.
QString GetDatabaseLocation(const LocationFolders &folders);
// Path of the zx.ini that applies.
QString configFilePath(const LocationFolders &folders);

} // namespace vexlo
