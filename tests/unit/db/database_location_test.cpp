/*
 * Checks how the path of db.dat is chosen from the program folder, the per-user folder and an
 * optional zx.ini. GetDatabaseLocation does the choosing, and configFilePath names the zx.ini that
 * belongs to the same choice. The files are real, so the rules on write access are tested as well.
 */
#include "test_support.h"

#include "db/database_location.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Opening with WriteOnly truncates, so each case replaces the zx.ini of the one before. A failed
// ASSERT leaves only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(DatabaseLocation, ZxIniPrefixIsUsedAsWritten) {
    test::TempFolder exe, data;
    const LocationFolders folders{exe.path(), data.path() + u"/user"_s};
    EXPECT_EQ(GetDatabaseLocation(folders), exe.path() + u"/db.dat"_s) << "no zx.ini";

    const QString base = exe.path() + u"/base"_s;
    // The db value is a prefix, not a folder: "base/" gives base/db.dat, while "base" gives
    // basedb.dat. An empty value leaves the bare name, taken from the current directory.
    const struct {
        QByteArray ini;
        QString expected;
    } cases[] = {
        {"[Data Location]\ndb=" + base.toUtf8() + "/\n", base + u"/db.dat"_s},
        {"[Data Location]\ndb=" + base.toUtf8() + "\n", base + u"db.dat"_s},
        {"[data location]\r\nDB = " + base.toUtf8() + "/Прайсы/\r\n", base + u"/Прайсы/db.dat"_s},
        {"[Other]\ndb=/elsewhere/\n", exe.path() + u"/db.dat"_s},
        {"[Data Location]\ndb=\n", QDir::current().absoluteFilePath(u"db.dat"_s)},
    };
    for (const auto &c : cases) {
        writeFile(exe.file(u"zx.ini"_s), c.ini);
        EXPECT_EQ(GetDatabaseLocation(folders), c.expected) << c.ini.toStdString();
        EXPECT_EQ(configFilePath(folders), exe.path() + u"/zx.ini"_s);
    }
    EXPECT_FALSE(QFileInfo::exists(folders.userDataFolder)) << "the user folder was not needed";
}

// An installed program cannot write its own folder: without a zx.ini there, the per-user data
// folder holds the database and may hold a zx.ini of its own.
TEST(DatabaseLocation, ReadOnlyProgramFolderFallsBackToTheUserFolder) {
    test::TempFolder exe, data;
    // The four hex digits give read, write and execute to owner, user, group and others.
    QFile::setPermissions(data.path(), QFile::Permissions(0x7777)); // anyone may create in it
    const QString user = data.path() + u"/Morvane/Vexlo"_s;
    const QString result = test::runUnprivileged([&] {
        const LocationFolders folders{exe.path(), user};
        QString out = GetDatabaseLocation(folders);
        out += u'|' + QString::number(QFileInfo(user).isDir());
        QFile ini(user + u"/zx.ini"_s);
        if (!ini.open(QIODevice::WriteOnly))
            return u"cannot write zx.ini"_s;
        // From here the user folder has its own zx.ini, so the second call follows its prefix.
        ini.write("[Data Location]\ndb=" + user.toUtf8() + "/sub/\n");
        ini.close();
        out += u'|' + GetDatabaseLocation(folders) + u'|' + configFilePath(folders);
        return out;
    });
    EXPECT_EQ(result, user + u"/db.dat|1|"_s + user + u"/sub/db.dat|"_s + user + u"/zx.ini"_s);
}
