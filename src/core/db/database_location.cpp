/*
 * Decides which folder holds zx.ini and where the database file lies. The executable's folder is
 * used unless it has no zx.ini and cannot be written, in which case the user data folder takes
 * over. A zx.ini in the chosen folder can move the database elsewhere, but the settings path stays
 * in the chosen folder.
 */
#include "database_location.h"

#include "../text/ini_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

QString withSeparator(const QString &folder) {
    // An empty folder stays empty, since a slash alone would mean the root.
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder;
    return folder + u'/';
}

const auto kIniName = u"zx.ini"_s;
const auto kDatabaseName = u"db.dat"_s;

// Reads the prefix from the zx.ini of a folder, or gives the folder itself.
QString prefixFrom(const QString &folder) {
    const QString ini = folder + kIniName;
    if (!QFileInfo::exists(ini))
        return folder;
    IniFile file;
    file.load(ini);
    return file.value(u"Data Location", u"db", folder);
}

} // namespace

LocationFolders LocationFolders::forThisProcess() {
    return {QCoreApplication::applicationDirPath(),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)};
}

DatabaseLocation resolveDatabaseLocation(const LocationFolders &folders) {
    const QString exeFolder = withSeparator(folders.executableFolder);
    QString folder = exeFolder;
    const bool iniHere = QFileInfo::exists(exeFolder + kIniName);
    // An existing zx.ini keeps the executable's folder in use even when it is read-only.
    if (!iniHere && !QFileInfo(exeFolder).isWritable() && !folders.userDataFolder.isEmpty()) {
        folder = withSeparator(folders.userDataFolder);
        QDir().mkpath(folder);
    }
    const QString prefix = prefixFrom(folder);
    // The prefix is joined as plain text: "D:/data/" gives D:/data/db.dat, "D:/data" gives
    // D:/datadb.dat. A relative result is resolved against the current directory.
    return {folder, QFileInfo(prefix + kDatabaseName).absoluteFilePath()};
}

QString GetDatabaseLocation(const LocationFolders &folders) {
    return resolveDatabaseLocation(folders).databasePath;
}

QString configFilePath(const LocationFolders &folders) {
    return resolveDatabaseLocation(folders).configFolder + kIniName;
}

} // namespace vexlo
