// Where an export file goes: never over the database, and only as a whole. A failed write
// leaves the previous file as it was and names the system's reason.

#include "export/export_file.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace vexlo {
namespace {

// A file that cannot be opened gives a marker instead of an empty array, so it can't be mistaken
// for an empty file in a comparison.
QByteArray contents(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// ASSERT macros return from the function they stand in, so this helper must return void. A failure
// here is recorded, but the calling test runs on.
void put(const QString &file, const QByteArray &bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Gives count item rows after one header row. The first field marks the kind of row, "h0" or "i",
// and is not part of the exported text.
TFormattedRows manyRows(int count) {
    TFormattedRows rows = {{u"h0"_s, u"N"_s, u"Наименование"_s, u"Цена"_s}};
    for (int i = 0; i < count; ++i)
        rows.push_back({u"i"_s, QString::number(i), u"Товар номер %1"_s.arg(i), u"12,50"_s});
    return rows;
}

TEST(ExportTarget, SameFileByIdentityNotByName) {
    test::TempFolder dir;
    const QString db = dir.file(u"db.dat"_s);
    put(db, "SQLite format 3");
    put(dir.file(u"copy.dat"_s), "SQLite format 3");
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"sub"_s));
    // Builds a chain: link-to-link.csv leads to link.csv, which leads to the database, so the
    // check has to follow more than one step.
    ASSERT_EQ(symlink(db.toLocal8Bit().constData(), dir.file(u"link.csv"_s).toLocal8Bit()), 0);
    ASSERT_EQ(symlink(dir.file(u"link.csv"_s).toLocal8Bit().constData(),
                      dir.file(u"sub/link-to-link.csv"_s).toLocal8Bit()),
              0);
    // A hard link is a second name for the same file, with no link to resolve; comparing resolved
    // paths would miss it.
    ASSERT_EQ(link(db.toLocal8Bit().constData(), dir.file(u"hard.csv"_s).toLocal8Bit()), 0);
    // sub/up points back to the folder itself, which makes sub/up/db.dat a path to the database
    // through a linked directory.
    ASSERT_EQ(symlink(dir.path().toLocal8Bit().constData(),
                      dir.file(u"sub/up"_s).toLocal8Bit().constData()),
              0);

    // Two names count as the same when they reach one existing file. Equal bytes in copy.dat are
    // not enough, and a missing file, a folder or an empty name gives false.
    struct Case {
        const char *name;
        QString target;
        bool same;
    } cases[] = {
        {"the same path", db, true},
        {"another spelling", dir.path() + u"/./sub/../db.dat"_s, true},
        {"through a linked folder", dir.file(u"sub/up/db.dat"_s), true},
        {"a symbolic link", dir.file(u"link.csv"_s), true},
        {"a link to a link", dir.file(u"sub/link-to-link.csv"_s), true},
        {"a hard link", dir.file(u"hard.csv"_s), true},
        {"a copy with the same bytes", dir.file(u"copy.dat"_s), false},
        {"a new file", dir.file(u"new.csv"_s), false},
        {"the folder", dir.path(), false},
        {"no name", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exportTargetIsDatabase(c.target, db), c.same);
        EXPECT_EQ(isSameExistingFile(db, c.target), c.same) << "either order";
    }
    EXPECT_FALSE(exportTargetIsDatabase(dir.file(u"a.csv"_s), dir.file(u"a.csv"_s)))
        << "a database that does not exist yet cannot be overwritten";
}

TEST(ExportFileWrite, ReplacesThePreviousFileOnlyWhenComplete) {
    test::TempFolder dir;
    const QString target = dir.file(u"price.csv"_s);
    put(target, "previous export\r\n");
    writeExportFile(manyRows(2), TExportLayout{}, effCsv, target);
    // The text is in Windows-1251, one byte per Cyrillic letter. Fields are joined with ";", so
    // "12,50" needs no quotes, and each line ends in CR LF, the last one included.
    EXPECT_EQ(contents(target), QByteArray("N;\xcd\xe0\xe8\xec\xe5\xed\xee\xe2\xe0\xed\xe8\xe5;"
                                           "\xd6\xe5\xed\xe0\r\n0;\xd2\xee\xe2\xe0\xf0 "
                                           "\xed\xee\xec\xe5\xf0 0;12,50\r\n1;\xd2\xee\xe2\xe0\xf0 "
                                           "\xed\xee\xec\xe5\xf0 1;12,50\r\n"));
    // QDir::Hidden is needed so that a leftover file whose name starts with a dot would show up
    // too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"price.csv"_s})
        << "no temporary file is left behind";
}

TEST(ExportFileWrite, AFolderUnderTheNameIsLeftAlone) {
    test::TempFolder dir;
    const QString target = dir.file(u"price.xls"_s);
    // A folder already has the name the export wants, so the finished file cannot take its place.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"price.xls"_s));
    put(dir.file(u"price.xls/inside.txt"_s), "kept");
    for (TExportFileFormat format : {effExcel, effHtml, effCsv}) {
        SCOPED_TRACE(int(format));
        // The failure must come as ExportWriteError, the type that the other tests catch, and must
        // leave both the folder and its content in place.
        EXPECT_THROW(writeExportFile(manyRows(3), TExportLayout{}, format, target),
                     ExportWriteError);
        EXPECT_TRUE(QFileInfo(target).isDir());
        EXPECT_EQ(contents(dir.file(u"price.xls/inside.txt"_s)), QByteArray("kept"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST(ExportFileWrite, AFolderWithoutWriteAccessKeepsThePreviousFile) {
    // The temporary folder is writable by its owner only; an unprivileged user may read the
    // previous export there but may not create the new one next to it.
    test::TempFolder dir;
    const QString target = dir.file(u"price.html"_s);
    put(target, "previous export");
    // Others may read and write the file itself, so its own permissions are not what stops the
    // export; the refusal comes from the folder.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadOther | QFile::WriteOther));
    // Both outcomes are turned into a QString, so the result can be compared after the
    // unprivileged run has ended.
    const QString result = test::runUnprivileged([&] {
        try {
            writeExportFile(manyRows(3), TExportLayout{}, effHtml, target);
            return u"written"_s;
        } catch (const ExportWriteError &e) {
            return QString::fromUtf8(e.what());
        }
    });
    // Compares the whole message: the full target path, then the system's reason after a colon.
    EXPECT_EQ(result, u"cannot write "_s + target + u": Permission denied"_s);
    EXPECT_EQ(contents(target), QByteArray("previous export"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"price.html"_s});
}

// Lets a process write files of at most `bytes` bytes; a longer write fails with EFBIG
// ("File too large") instead of the signal. Undone when it goes out of scope.
class FileSizeLimit {
public:
    // The order matters. The old limit is saved first for the destructor, and the signal is
    // ignored before the limit drops, because SIGXFSZ ends the process by default. Only the soft
    // limit is lowered; with the hard limit untouched, the process may raise it again without
    // privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Raises the limit before the old handler returns, so the low limit is never in force while
    // the signal could end the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    // Tells whether the limit was really set. Without it the export would succeed and the test
    // would prove nothing.
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
    bool m_ok = false;
};

TEST(ExportFileWrite, AWriteFailingHalfwayKeepsThePreviousFileAndNamesTheReason) {
    test::TempFolder dir;
    const TFormattedRows rows = manyRows(30000); // about a megabyte in every format
    for (TExportFileFormat format : {effExcel, effHtml, effCsv}) {
        SCOPED_TRACE(int(format));
        // Each format gets its own target, named "price" plus the format's number, so three files
        // stand in the folder at the end.
        const QString target = dir.file(u"price"_s + QString::number(int(format)));
        put(target, "previous export");
        QString error;
        {
            // The limit lives only in this inner block. It must be gone before the second export
            // below, which needs more than 64 KiB.
            FileSizeLimit limit(64 * 1024);
            ASSERT_TRUE(limit.ok());
            try {
                writeExportFile(rows, TExportLayout{}, format, target);
            } catch (const ExportWriteError &e) {
                error = QString::fromUtf8(e.what());
            }
        }
        // error stays empty if nothing was thrown, so this also fails when the write wrongly
        // appears to succeed.
        EXPECT_TRUE(error.contains(u"File too large"_s)) << error.toStdString();
        EXPECT_EQ(contents(target), QByteArray("previous export"));
        // With room enough the same export goes through.
        writeExportFile(rows, TExportLayout{}, format, target);
        // A size above the limit confirms that the first attempt had to stop partway.
        EXPECT_GT(QFileInfo(target).size(), 64 * 1024);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << "no temporary file is left behind";
}

TEST(ExportWriters, AFullDeviceIsReportedWithTheSystemsReason) {
    // /dev/full refuses every write with ENOSPC.
    for (TExportFileFormat format : {effExcel, effHtml, effCsv}) {
        // A short and a long export, so that the error is reported whether there is little to
        // write or a great deal.
        for (int rows : {3, 30000}) {
            SCOPED_TRACE(std::to_string(int(format)) + " with rows " + std::to_string(rows));
            // Unbuffered: the writer's own write meets the error, not a later flush.
            QFile full(u"/dev/full"_s);
            ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            QString error;
            try {
                // Calls the writers directly on the open device, without the step in
                // writeExportFile that puts a finished file in place. The CSV writer takes no
                // layout.
                switch (format) {
                case effExcel:
                    writeExcelExport(manyRows(rows), TExportLayout{}, full);
                    break;
                case effHtml:
                    writeHtmlExport(manyRows(rows), TExportLayout{}, full);
                    break;
                case effCsv:
                    writeCsvExport(manyRows(rows), full);
                    break;
                }
            } catch (const ExportWriteError &e) {
                error = QString::fromUtf8(e.what());
            }
            EXPECT_TRUE(error.contains(u"No space left on device"_s)) << error.toStdString();
        }
    }
}

} // namespace
} // namespace vexlo
