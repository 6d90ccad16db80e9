/*
 * Runs the command line client inside the test process and checks its exit code, its output and
 * what it leaves in the database. The fixture points each command at a fresh database path, so
 * state passes from one command to the next only through that file. The tests cover table
 * information, reading and writing settings, refused arguments, unusable or read-only files and
 * searching. The status sink is tested by itself, writing to strings in place of a pipe and a
 * terminal.
 */
#include "test_support.h"

#include "catalog_builder.h"
#include "cli_test_support.h"

#include "cli_commands.h"
#include "cli_status_sink.h"
#include "db/sqlite_connection.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Result = vexlo::test::CliResult;
using vexlo::test::runCli;

// The path is only a name at first; the first command that opens the database creates the file.
// Tests that write rows through their own connection therefore run a command beforehand to get the
// tables.
class CliTest : public ::testing::Test {
protected:
    // The path is prepended first and the option second, so the command line starts with "--db
    // <path>". Tests that need another path call runCli directly.
    Result cli(QStringList args) {
        args.prepend(db);
        args.prepend(u"--db"_s);
        return runCli(args);
    }
    vexlo::test::TempFolder dir;
    // Depends on dir being initialized first, so the order of these two members matters.
    QString db = dir.file(u"db.dat"_s);
};

} // namespace

// Three heading lines are followed by one line for each of the 19 tables. A table added to the
// schema changes this count.
TEST_F(CliTest, InfoCreatesTheDatabaseAndListsEveryTable) {
    const Result r = cli({u"info"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(db));
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // Stops the test if lines are missing, since the checks below index into the list; the exact
    // count is compared afterwards.
    ASSERT_GE(lines.size(), 3 + 19);
    EXPECT_EQ(lines[0], u"Database: "_s + db);
    EXPECT_EQ(lines[1], u"FTS3: available"_s);
    EXPECT_EQ(lines[2], u"Tables:"_s);
    EXPECT_EQ(lines.size(), 3 + 19);
    // simplified() folds the padding between name and count, so the check does not depend on
    // column widths. A fresh table has 0 rows.
    EXPECT_EQ(lines[3].simplified(), u"cfg_item 0"_s);
    EXPECT_TRUE(r.out.contains(u"sindex_item"_s));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// Each value is stored by one command and read by another, so it really passes through the file. A
// comma is accepted as the decimal sign but a dot is printed: "-2,5" comes back as "-2.5". Id
// 77777 shows that a number which is no known setting works when --type is given.
TEST_F(CliTest, SettingsRoundTripThroughEveryType) {
    const struct {
        QString id, type, value, printed;
    } cases[] = {
        {u"1002"_s, u"int"_s, u"8080"_s, u"8080"_s},
        {u"1103"_s, u"str"_s, u"ООО «Ромашка», склад"_s, u"ООО «Ромашка», склад"_s},
        {u"1000"_s, u"bool"_s, u"true"_s, u"true"_s},
        {u"1502"_s, u"float"_s, u"-2,5"_s, u"-2.5"_s},
        {u"77777"_s, u"int"_s, u"-12"_s, u"-12"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.id + u' ' + c.type).toStdString());
        Result r = cli({u"settings"_s, u"set"_s, c.id, c.value, u"--type"_s, c.type});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        r = cli({u"settings"_s, u"get"_s, c.id, u"--type"_s, c.type});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, c.printed + u'\n');
    }
    // A bool is printed as "true" but kept in the table as the text 1.
    EXPECT_EQ(vexlo::test::queryText(db, u"select PVAL from zx_params where ID = 1000"_s), u"1"_s);
}

// Nothing is stored first, so each line printed is a default. The float 4 is printed without
// decimals, and an empty text gives just the line end.
TEST_F(CliTest, GetPrintsTheSettingsOwnDefault) {
    EXPECT_EQ(cli({u"settings"_s, u"get"_s, u"1002"_s}).out, u"3128\n"_s);
    EXPECT_EQ(cli({u"settings"_s, u"get"_s, u"1506"_s, u"--type"_s, u"bool"_s}).out, u"true\n"_s);
    EXPECT_EQ(cli({u"settings"_s, u"get"_s, u"1502"_s}).out, u"4\n"_s);
    EXPECT_EQ(cli({u"settings"_s, u"get"_s, u"1103"_s}).out, u"\n"_s);
}

// Id 123 is refused because it is no known setting and no --type says how to read it. "1,234.5"
// fails as a float: a comma may stand for the decimal sign but not group thousands.
TEST_F(CliTest, BadArgumentsAreUsageErrors) {
    const QList<QStringList> bad = {
        {},
        {u"frobnicate"_s},
        {u"info"_s, u"extra"_s},
        {u"settings"_s},
        {u"settings"_s, u"get"_s},
        {u"settings"_s, u"get"_s, u"abc"_s},
        {u"settings"_s, u"get"_s, u"1002"_s, u"--type"_s, u"long"_s},
        {u"settings"_s, u"get"_s, u"123"_s},
        {u"settings"_s, u"set"_s, u"1002"_s, u"x"_s, u"--type"_s, u"int"_s},
        {u"settings"_s, u"set"_s, u"1000"_s, u"maybe"_s, u"--type"_s, u"bool"_s},
        {u"settings"_s, u"set"_s, u"1502"_s, u"1,234.5"_s, u"--type"_s, u"float"_s},
        {u"settings"_s, u"set"_s, u"1002"_s},
        {u"settings"_s, u"get"_s, u"1002"_s, u"--type"_s},
    };
    // The fixture adds --db to every case, so the empty list means a command line that names a
    // database but no command.
    for (const QStringList &args : bad) {
        const Result r = cli(args);
        EXPECT_EQ(r.code, vexlo::cli::Usage) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(u"vexlo-cli: "_s) || r.err.startsWith(u"Usage"_s))
            << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(db)) << "a bad command line touches no database";
}

// Three different failures, each with its own message: the path is a folder, the file holds
// something else, or the folder for a new file is missing.
TEST_F(CliTest, UnusableDatabaseFilesFailCleanly) {
    Result r = runCli({u"--db"_s, dir.path(), u"info"_s});
    EXPECT_EQ(r.code, vexlo::cli::Failure);
    EXPECT_TRUE(r.err.contains(u"is not a file"_s)) << r.err.toStdString();

    QFile junk(db);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // SQLite recognizes its files by a fixed header, which a run of x bytes does not have.
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    r = cli({u"info"_s});
    EXPECT_EQ(r.code, vexlo::cli::Failure);
    EXPECT_TRUE(r.err.contains(u"file is not a database"_s)) << r.err.toStdString();

    // SQLite can create a missing file but not the folders leading to it.
    r = runCli({u"--db"_s, dir.file(u"no/such/dir/db.dat"_s), u"info"_s});
    EXPECT_EQ(r.code, vexlo::cli::Failure);
    EXPECT_TRUE(r.err.contains(u"Не удалось создать базу"_s)) << r.err.toStdString();
}

// Reading must go on working without write permission: info succeeds with a warning on the error
// stream, get returns the stored value, and only set fails.
TEST_F(CliTest, ReadOnlyDatabaseReadsButRefusesWrites) {
    // The value has to be stored while the file can still be written.
    ASSERT_EQ(cli({u"settings"_s, u"set"_s, u"1002"_s, u"8080"_s}).code, 0);
    ASSERT_TRUE(QFile::setPermissions(db, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // A process running as root could write in spite of the permission bits, so the commands run
    // without those rights. Their results come back as one string.
    const QString result = vexlo::test::runUnprivileged([&] {
        const Result info = cli({u"info"_s});
        const Result get = cli({u"settings"_s, u"get"_s, u"1002"_s});
        const Result set = cli({u"settings"_s, u"set"_s, u"1002"_s, u"9090"_s});
        // The order is info's code and error text, get's output, then set's code and error text,
        // separated by bars. The expected string below follows the same order.
        return QStringList{QString::number(info.code), info.err.trimmed(), get.out.trimmed(),
                           QString::number(set.code), set.err.trimmed()}
            .join(u'|');
    });
    EXPECT_EQ(result,
              u"0|vexlo-cli: Приложению недостаточно прав для записи в файл базы данных: "_s + db +
                  u"|8080|1|vexlo-cli: attempt to write a readonly database"_s);
}

// Both sinks get the same three calls. The one with an empty text prints nothing. The last asks to
// replace the previous line: on a terminal the cursor goes up one line, returns to its start and
// clears it before the new text, while a pipe simply gets another line.
TEST(CliStatusSink, PrintsNewLinesAndRewritesReplacedOnesOnATerminal) {
    QString piped, tty;
    QTextStream p(&piped), t(&tty);
    vexlo::cli::CliStatusSink toPipe(p, false), toTerminal(t, true);
    for (auto *sink : {&toPipe, &toTerminal}) {
        sink->UpdateStatus(0, u"Получение списка обновлений ..."_s, false);
        sink->UpdateStatus(50, QString(), false);
        sink->UpdateStatus(0, u"Получение списка обновлений ... обновлений не найдено"_s, true);
    }
    EXPECT_EQ(piped, u"Получение списка обновлений ...\n"
                     "Получение списка обновлений ... обновлений не найдено\n"_s);
    EXPECT_EQ(tty, u"Получение списка обновлений ...\n\x1b[1A\r\x1b[2K"
                   "Получение списка обновлений ... обновлений не найдено\n"_s);
    // The kept list replaces the line even where the printed output could only add one.
    EXPECT_EQ(toPipe.list().lines().size(), 1);
}

// Follows two positions and one catalogue item through the search modes. Only position 102 gets
// index words, so the default search can find it and not 103, while the substring search finds
// both.
TEST_F(CliTest, SearchPrintsDisplayTextsOrJson) {
    // Creates the database with its tables, which the connection below then fills.
    ASSERT_EQ(cli({u"info"_s}).code, 0);
    {
        // The block ends this connection before the next command opens the file.
        vexlo::SqliteConnection c(db);
        c.open();
        vexlo::test::CatalogBuilder(c)
            .vendor(3, u"Seagate"_s)
            .file({.id = 10, .formatId = 1, .date = 40644.5, .descr = u"Прайс А"_s})
            .positions({
                {.id = 102,
                 .fileId = 10,
                 .pn = u"ST3500418AS"_s,
                 .descr = u"Жесткий диск 500Gb"_s,
                 .orPrice = 1234.5,
                 .priceType = 2,
                 .price = 40.5,
                 .stock = 32,
                 .status = 9,
                 .vendCode = u"S1"_s,
                 .link = u""_s,
                 .vendorId = 3},
                {.id = 103,
                 .fileId = 10,
                 .pn = u"ST1000"_s,
                 .descr = u"Дисковод"_s,
                 .orPrice = 11,
                 .priceType = 3,
                 .price = 10,
                 .stock = 0,
                 .status = 0,
                 .vendCode = u"S2"_s,
                 .link = u""_s,
                 .vendorId = 3},
            })
            .positionWords(102, u"st3500418as жесткий диск seagate"_s)
            .item({.id = 5,
                   .vendorId = 3,
                   .pn = u"ST3500418AS"_s,
                   .descr = u"Диск"_s,
                   .price = 40.5,
                   .searchStr = u"st3500418as диск"_s,
                   .stock = 2});
    }
    // With US English as the default locale, the output must still show 1234.50 without a
    // thousands separator and the date as day, month and year.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Result r = cli({u"search"_s, u"жесткий"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Fields are separated by tabs. The day number 40644.5 is printed as 11.04.2011 with its time
    // dropped, and price type 2 gives the "USD" after the original price.
    EXPECT_EQ(r.out, u"102\tST3500418AS\tЖесткий диск 500Gb\tSeagate\t40.50\t1234.50 USD\tПрайс А\t"
                     "11.04.2011\tНе встречается в последнем прайс листе (Прайс не участвует в "
                     "рассчете цены и наличия для каталога)\tМосква: Склад, С.Петербург: "
                     "Транзит\t\n"_s);
    // Both positions contain the letter, so the single line here is the work of the limit.
    r = cli({u"search"_s, u"S"_s, u"--mode"_s, u"substring"_s, u"--json"_s, u"--limit"_s, u"1"_s});
    EXPECT_EQ(r.out.count(u'\n'), 1);
    EXPECT_TRUE(r.out.startsWith(u"{\"descr\":"_s)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"\"uniprice\":40.5"_s)) << r.out.toStdString();
    // A limit of 0 prints nothing, and one above the number of matches prints just the two that
    // exist.
    for (const auto &[limit, lines] :
         {std::pair{u"0"_s, 0}, std::pair{u"2"_s, 2}, std::pair{u"50"_s, 2}}) {
        r = cli({u"search"_s, u"S"_s, u"--mode"_s, u"substring"_s, u"--limit"_s, limit});
        EXPECT_EQ(r.out.count(u'\n'), lines) << "--limit " << limit.toStdString();
    }
    // With --catalog the number is looked up among items, so it finds item 5 and not a position.
    r = cli({u"search"_s, u"5"_s, u"--catalog"_s, u"--mode"_s, u"id"_s, u"--json"_s});
    EXPECT_TRUE(r.out.contains(u"\"id\":5"_s)) << r.out.toStdString();
    EXPECT_EQ(cli({u"search"_s, u"x"_s, u"--mode"_s, u"id"_s}).code, vexlo::cli::Usage)
        << "record numbers are for the catalogue";
    // --tree is refused here because the search is not over the catalogue.
    EXPECT_EQ(cli({u"search"_s, u"x"_s, u"--tree"_s, u"2"_s}).code, vexlo::cli::Usage);
    EXPECT_EQ(cli({u"search"_s}).code, vexlo::cli::Usage);
    // The default locale belongs to the whole process and would otherwise carry over into later
    // tests.
    QLocale::setDefault(QLocale::c());
}
