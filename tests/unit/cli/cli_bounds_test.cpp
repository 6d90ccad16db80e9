// The command line refuses what cannot be right before it opens a database: values outside a
// setting's range, an empty database name, a server without its port, a bad --timeout.

#include "test_support.h"

#include "catalog_builder.h"
#include "cli_test_support.h"

#include "cli_commands.h"
#include "db/sqlite_connection.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Result = vexlo::test::CliResult;

// Each test gets its own folder and a database path inside it. The file does not exist until a
// command or a connection creates it, which lets tests check that nothing was opened.
class CliBoundsTest : public ::testing::Test {
protected:
    // Prepending runs backwards: the path goes in first and the option before it, which gives
    // "--db <path>" and then the arguments.
    Result cli(QStringList args, const QString &input = {}) {
        args.prepend(db);
        args.prepend(u"--db"_s);
        return raw(args, input);
    }
    // Passes the arguments untouched, for tests that supply the global options themselves.
    static Result raw(const QStringList &args, const QString &input = {}) {
        return vexlo::test::runCli(args, input);
    }
    vexlo::test::TempFolder dir;
    // Must stay declared after dir, because its initializer calls dir.file and members are
    // initialized in order of declaration.
    QString db = dir.file(u"db.dat"_s);
};

} // namespace

// The two tables meet at the limits: 1502 refuses -100 and takes -99.99, refuses 1000.5 and takes
// 1000, and 1002 takes 1 to 65535 but neither 0 nor 65536.
TEST_F(CliBoundsTest, ValuesOutsideASettingsRangeAreRefused) {
    const struct {
        const char *id;
        const char *value;
    } bad[] = {
        {"1502", "-100"}, {"1502", "-250"},  {"1502", "1000.5"}, {"1501", "3"},
        {"1501", "7"},    {"1501", "-1"},    {"1500", "6"},      {"1500", "-1"},
        {"1002", "0"},    {"1002", "65536"}, {"1100", "-5"},
    };
    for (const auto &c : bad) {
        const Result r =
            cli({u"settings"_s, u"set"_s, QString::fromLatin1(c.id), QString::fromLatin1(c.value)});
        EXPECT_EQ(r.code, vexlo::cli::Usage) << c.id << " = " << c.value;
        EXPECT_TRUE(r.err.contains(u"takes values from"_s)) << c.id << ": " << r.err.toStdString();
    }
    // Has to come before the accepted values below, since storing the first of them creates the
    // file.
    EXPECT_FALSE(QFile::exists(db)) << "nothing was opened";

    const struct {
        const char *id;
        const char *value;
        const char *readBack;
    } good[] = {
        {"1502", "-99.99", "-99.99"}, {"1502", "1000", "1000"}, {"1501", "2", "2"},
        {"1501", "0", "0"},           {"1500", "5", "5"},       {"1002", "65535", "65535"},
        {"1002", "1", "1"},
    };
    for (const auto &c : good) {
        const QString id = QString::fromLatin1(c.id);
        const Result set = cli({u"settings"_s, u"set"_s, id, QString::fromLatin1(c.value)});
        EXPECT_EQ(set.code, vexlo::cli::Ok) << c.id << ": " << set.err.toStdString();
        EXPECT_EQ(cli({u"settings"_s, u"get"_s, id}).out.trimmed(), QString::fromLatin1(c.readBack))
            << c.id;
    }
}

// Covers an empty name in both spellings of --db, a server address without a port, with and
// without a trailing slash, and a timeout that is zero, negative, not a number or missing.
TEST_F(CliBoundsTest, BadGlobalOptionsAreUsageErrors) {
    const QList<QStringList> bad = {
        {u"--db"_s, u""_s, u"info"_s},
        {u"--db="_s, u"info"_s},
        {u"--db"_s, db, u"--server"_s, u"http://127.0.0.1"_s, u"check"_s},
        {u"--db"_s, db, u"--server"_s, u"http://example.test/"_s, u"check"_s},
        {u"--db"_s, db, u"--timeout"_s, u"0"_s, u"info"_s},
        {u"--db"_s, db, u"--timeout"_s, u"-3"_s, u"info"_s},
        {u"--db"_s, db, u"--timeout=soon"_s, u"info"_s},
        {u"--db"_s, db, u"--timeout"_s},
    };
    for (const QStringList &args : bad) {
        const Result r = raw(args);
        EXPECT_EQ(r.code, vexlo::cli::Usage) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(u"vexlo-cli: "_s)) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(db));
    // A port given, and a timeout given, are taken.
    const Result r = raw({u"--db"_s, db, u"--timeout"_s, u"30"_s, u"--server"_s,
                          u"http://127.0.0.1:8765"_s, u"settings"_s, u"get"_s, u"1002"_s});
    EXPECT_EQ(r.code, vexlo::cli::Ok) << r.err.toStdString();
    // Nothing was stored before, so this is the default of setting 1002.
    EXPECT_EQ(r.out, u"3128\n"_s);
}

// Only the first input line becomes the value, without its line end; the newline in the expected
// output is added by get. The space, comma and umlaut must come through unchanged.
TEST_F(CliBoundsTest, ADashReadsTheValueFromStandardInput) {
    const Result set =
        cli({u"settings"_s, u"set"_s, u"1004"_s, u"-"_s}, u"pa ss,wörd\nsecond line\n"_s);
    ASSERT_EQ(set.code, vexlo::cli::Ok) << set.err.toStdString();
    EXPECT_EQ(cli({u"settings"_s, u"get"_s, u"1004"_s}).out, u"pa ss,wörd\n"_s);

    // A number from standard input is checked like one on the command line.
    EXPECT_EQ(cli({u"settings"_s, u"set"_s, u"1501"_s, u"-"_s}, u"9\n"_s).code, vexlo::cli::Usage);
    // 2 is the highest value that 1501 takes, so this shows that the refusal above was about the
    // range and not about reading from input.
    EXPECT_EQ(cli({u"settings"_s, u"set"_s, u"1501"_s, u"-"_s}, u"2\n"_s).code, vexlo::cli::Ok);
    EXPECT_EQ(cli({u"settings"_s, u"get"_s, u"1501"_s}).out, u"2\n"_s);
}

// The first command creates a sound database, rows are added, and then most of the file is
// overwritten. The command must report this as a failure instead of printing table counts.
TEST_F(CliBoundsTest, InfoOnADamagedFileFails) {
    ASSERT_EQ(cli({u"info"_s}).code, vexlo::cli::Ok);
    {
        // The inner block ends the connection before the file is changed underneath it.
        vexlo::SqliteConnection c(db);
        c.open();
        vexlo::test::CatalogBuilder(c).vendor(1, u"a"_s).vendor(2, u"b"_s).vendor(3, u"c"_s);
    }
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    // Guarantees that there are pages beyond the first two, otherwise the loop below might damage
    // nothing.
    ASSERT_GT(size, 4 * 4096);
    // Every page after the first two is overwritten: the schema still reads, the tables do not.
    for (qint64 at = 2 * 4096; at < size; at += 4096) {
        // The loop starts at offset 8192 and moves on by 4096 bytes, the page size this test
        // counts on.
        f.seek(at);
        f.write(QByteArray(4096, '\x5a'));
    }
    // Writes out what QFile still buffers, so that the command reads the damaged bytes.
    f.close();
    const Result r = cli({u"info"_s});
    EXPECT_EQ(r.code, vexlo::cli::Failure) << r.out.toStdString();
    // SQLite words the error differently depending on where it meets the damage, so either text
    // will do.
    EXPECT_TRUE(r.err.contains(u"damaged"_s) || r.err.contains(u"malformed"_s))
        << r.err.toStdString();
}
