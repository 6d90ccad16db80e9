// The export command: each format, profiles and rates, its errors, and the database file it
// will not write over.

#include "cli_test_support.h"
#include "db/settings_store.h"
#include "export_worker_fixture.h"
#include "text/cp1251.h"
#include "text/date_value.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vexlo {
namespace {

using test::CliResult;

// The command line's export on the export worker's catalogue.
class ExportWorkerTest : public test::ExportWorkerCatalogue {
protected:
    // The options are prepended in reverse, path first and then --db, so the command line reads
    // --db, the path, then the caller's arguments. Tests therefore pass just the command and its
    // options. No input stream is handed over here, unlike in the shared runCli.
    CliResult cli(QStringList args) {
        args.prepend(fx.path());
        args.prepend(u"--db"_s);
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = cli::run(args, o, e);
        // The returned strings are copied before the streams are destroyed, so text still held in
        // a stream has to be flushed into them first.
        o.flush();
        e.flush();
        return {code, out, err};
    }
};

TEST_F(ExportWorkerTest, CliExportsEachFormatWithTheDefaultProfile) {
    // At 31.5 roubles per dollar plus 20 %, a dollar becomes 31.5 x 1.2 = 37.8 roubles. The
    // expected 3780.00, 1890.00 and 756.00 are thus 100, 50 and 20 dollars.
    addRates(dayNumber(QDate::currentDate()), 31.5, 40);
    const CliResult csv =
        cli({u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, out.file(u"p.csv"_s)});
    ASSERT_EQ(csv.code, 0) << csv.err.toStdString();
    EXPECT_EQ(csv.out, u"exported 3 items to "_s + out.file(u"p.csv"_s) + u'\n');
    EXPECT_EQ(csv.err, QString()) << "today's rates are stored: nothing to say about them";
    // Default columns; headers with grouping; price descending; RUB + 20 % at today's rate.
    EXPECT_EQ(
        csvLines(out.file(u"p.csv"_s)),
        (QStringList{
            u"Идентификатор;Парт номер;Описание;Цена"_s, u"Компьютеры"_s,
            u"4522;PN-1;\"Настольный; \"\"мощный\"\" (Acme) бесплатная доставка от 300уе\";3780.00"_s,
            u"Ноутбуки"_s, u"4523;PN-2;Ноутбук (Acme) бесплатная доставка от 300уе;1890.00"_s,
            u"Периферия"_s, u"4524;PN-3;Мышь (Acme) бесплатная доставка от 300уе;756.00"_s}));

    // The format is joined to its option with an equals sign here, while the other runs pass it as
    // a separate argument; both spellings have to work.
    const CliResult html =
        cli({u"export"_s, u"--format=html"_s, u"--out"_s, out.file(u"p.html"_s)});
    ASSERT_EQ(html.code, 0) << html.err.toStdString();
    QFile h(out.file(u"p.html"_s));
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    // The page is written in code page 1251, so it is decoded before it is compared with Cyrillic
    // text.
    const QString page = fromCp1251(h.readAll());
    EXPECT_TRUE(page.contains(u"<TD>4523</TD><TD>PN-2</TD>"_s)) << page.toStdString();
    // A category heading spans the whole table: colspan 4 matches the four default columns.
    EXPECT_TRUE(page.contains(u"<TD colspan=4 class=s2>Ноутбуки</TD>"_s));

    // Naming profile 0 outright gives the same four headers as leaving --profile out, as the first
    // row read back below shows.
    const CliResult xls = cli({u"export"_s, u"--format"_s, u"xls"_s, u"--out"_s,
                               out.file(u"p.xls"_s), u"--profile"_s, u"0"_s});
    ASSERT_EQ(xls.code, 0) << xls.err.toStdString();
    QFile x(out.file(u"p.xls"_s));
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    // Binary Excel workbooks are compound files, and these are the first four bytes of that
    // container's signature.
    EXPECT_EQ(x.read(4), QByteArray("\xD0\xCF\x11\xE0"));
    // Read back by an independent reader: numbers stay numbers, texts stay texts.
    QProcess xlrd;
    // The script prints one line per sheet row, with its cells as type:value joined by bars. In
    // xlrd type 1 is text and type 2 is a number.
    xlrd.start(u"/usr/bin/python3"_s,
               {u"-c"_s,
                u"import sys, xlrd\n"
                "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                "for r in range(s.nrows):\n"
                "    print('|'.join('%d:%s' % (s.cell_type(r, c), s.cell_value(r, c))\n"
                "                   for c in range(s.row_len(r))))\n"_s,
                out.file(u"p.xls"_s)});
    // The wait gives up after 20 seconds and also fails if the interpreter could not be started;
    // the exit code means nothing until the process has ended.
    ASSERT_TRUE(xlrd.waitForFinished(20000));
    // xlrd comes with the setup; a failure here is a workbook it cannot read.
    ASSERT_EQ(xlrd.exitCode(), 0) << xlrd.readAllStandardError().toStdString();
    const QStringList rows = QString::fromUtf8(xlrd.readAllStandardOutput()).split(u'\n');
    // One header, three category rows and three item rows make seven. Stopping here on a shorter
    // list keeps the indexing below within range.
    ASSERT_GE(rows.size(), 7);
    EXPECT_EQ(rows[0], u"1:Идентификатор|1:Парт номер|1:Описание|1:Цена"_s);
    EXPECT_TRUE(rows[3].startsWith(u"1:Ноутбуки"_s)) << rows[3].toStdString();
    // xlrd returns numeric cells as floating point, hence 4523.0 with type 2. An identifier stored
    // as text would start with 1:4523 instead.
    EXPECT_TRUE(rows[4].startsWith(u"2:4523.0|1:PN-2|1:Ноутбук (Acme)"_s)) << rows[4].toStdString();
    EXPECT_TRUE(rows[4].endsWith(u"|2:1890.0"_s)) << rows[4].toStdString();
}

TEST_F(ExportWorkerTest, CliUsesTheStoredProfileAndTheNewestRates) {
    // This older row differs in both rates, so using it by mistake would show: 7 dollars would
    // give 7 x 30 / 50 = 4.20 euros, not the 5.60 expected at the end.
    addRates(dayNumber(QDate::currentDate()) - 3, 30, 50);
    addRates(dayNumber(QDate::currentDate()) - 2, 32, 40); // the newest: no row for today
    // Export profile N is kept in setting 5000 + N, so --profile 1 reads setting 5001. In its CC
    // list the columns flagged -1 are written, while Скрыто, flagged 0, is missing from the
    // expected header.
    SettingsStore store(fx.db);
    // Profile 1: one-line headers, price list 2 off, Ноутбуки unchecked, a fixed price, a
    // zero-price text, two columns.
    store.SetStrParamByID(5001,
                          u"PN:Опт,c_hd:1,PS:1,\"ST:11:0:0:0\",\"FixPrice:4522,7\","
                          u"\"CC:-1,Код,%IDFIXED%,10,\"\"По центру\"\",-1,Цена,%PRICE:USD%,10,"
                          u"\"\"По правому краю\"\",0,Скрыто,%PN%,5,x\""_s);
    const CliResult r = cli({u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, out.file(u"o.csv"_s),
                             u"--profile"_s, u"1"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Using older rates is a note and not an error: the exit code stays 0 and the note goes to the
    // error output, naming the date and both rates used.
    EXPECT_EQ(r.err, u"vexlo-cli: no exchange rates for today; those of "_s +
                         QDate::currentDate().addDays(-2).toString(u"dd.MM.yyyy"_s) +
                         u" are used (USD 32, EUR 40)\n"_s);
    // PS switches price list 1 off: only 4524 of list 2 is offered.
    EXPECT_EQ(csvLines(out.file(u"o.csv"_s)),
              (QStringList{u"Код;Цена"_s, u"Периферия"_s, u"00004524;20.00"_s}));
    // With PS:2 in place of PS:1 the other price list is switched off, so 4522 comes back and 4524
    // disappears.
    store.SetStrParamByID(5001, u"PN:Опт,c_hd:1,PS:2,\"ST:11:0:0:0\",\"FixPrice:4522,7\","
                                u"\"CC:-1,Код,%IDFIXED%,10,x,-1,EUR,%PRICE:EUR%,10,x\""_s);
    // The file from the first run still exists. The exact comparison below also shows that a
    // second export replaces its content and does not append to it.
    ASSERT_EQ(cli({u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, out.file(u"o.csv"_s),
                   u"--profile"_s, u"1"_s})
                  .code,
              0);
    // The fixed price 7 in euros at 32 and 40; Ноутбуки and its item are left out.
    EXPECT_EQ(csvLines(out.file(u"o.csv"_s)),
              (QStringList{u"Код;EUR"_s, u"Компьютеры"_s, u"00004522;5.60"_s}));
}

// Usage stands for a command line that is wrong in itself, Failure for a well-formed one that
// could not be carried out. The profile numbers probe the limit from both sides: 5000 + 2147478647
// = 2147483647 still fits an int, one more does not. 4294967296 is 2 to the power 32 and would
// become 0, the default profile, if it were cut to 32 bits.
TEST_F(ExportWorkerTest, CliErrors) {
    struct Case {
        QStringList args;
        int code;
        // A fragment that the error text has to contain, so the wording around it may change
        // without breaking the case.
        const char16_t *message;
    } cases[] = {
        {{u"export"_s, u"--out"_s, u"x.csv"_s}, cli::Usage, u"--format"},
        {{u"export"_s, u"--format"_s, u"pdf"_s, u"--out"_s, u"x"_s}, cli::Usage, u"pdf"},
        {{u"export"_s, u"--format"_s, u"csv"_s}, cli::Usage, u"--out"},
        {{u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, u"x"_s, u"--profile"_s, u"-1"_s},
         cli::Usage,
         u"--profile"},
        {{u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, u"x"_s, u"--sort"_s, u"1"_s},
         cli::Usage,
         u"--sort"},
        {{u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, u"x"_s, u"extra"_s},
         cli::Usage,
         u"extra"},
        {{u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, u"x"_s, u"--profile"_s, u"3"_s},
         cli::Failure,
         u"no export profile 3"},
        // 5000 + N must stay an int: the largest N is 2147478647.
        {{u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, u"x"_s, u"--profile"_s,
          u"2147483647"_s},
         cli::Usage,
         u"--profile 2147483647 is out of range"},
        {{u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, u"x"_s, u"--profile"_s,
          u"2147478648"_s},
         cli::Usage,
         u"--profile 2147478648 is out of range"},
        {{u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, u"x"_s, u"--profile"_s,
          u"2147478647"_s},
         cli::Failure,
         u"no export profile 2147478647"},
        {{u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, u"x"_s, u"--profile"_s,
          u"4294967296"_s},
         cli::Usage,
         u"--profile"},
        {{u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, out.file(u"no/such/x.csv"_s)},
         cli::Failure,
         u"export failed"},
    };
    for (const Case &c : cases) {
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf16(c.message))) << r.err.toStdString();
    }
    // Usage errors are found before any database is opened (or created).
    QString o, e;
    // This calls run directly because the cli helper would put the fixture's existing database in
    // front. SQLite normally creates a missing file on opening, so the absence of new.dat shows
    // that the bad format was reported first.
    QTextStream os(&o), es(&e);
    EXPECT_EQ(
        cli::run({u"--db"_s, out.file(u"new.dat"_s), u"export"_s, u"--format"_s, u"x"_s}, os, es),
        cli::Usage);
    EXPECT_FALSE(QFile::exists(out.file(u"new.dat"_s)));
}

TEST_F(ExportWorkerTest, CliSaysWhenNoRatesAreStored) {
    // No rates were added in this test, so the built-in 30 applies: 20 dollars x 30 x 1.2 = 720.00
    // roubles for item 4524.
    const CliResult r =
        cli({u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, out.file(u"p.csv"_s)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, u"vexlo-cli: no exchange rates are stored; prices are converted at 30 "
                     "roubles per US dollar and 40 per euro\n"_s);
    EXPECT_TRUE(csvLines(out.file(u"p.csv"_s))
                    .contains(u"4524;PN-3;Мышь (Acme) бесплатная доставка от 300уе;720.00"_s));
}

TEST_F(ExportWorkerTest, CliRefusesToExportOverTheDatabase) {
    const QString db = fx.path();
    const QString folder = QFileInfo(db).absolutePath();
    ASSERT_EQ(symlink(db.toLocal8Bit().constData(), out.file(u"db-link.csv"_s).toLocal8Bit()), 0);
    // A hard link has no target path to resolve, so comparing names cannot reveal it; the identity
    // of the file itself has to be compared. Creating one also requires both folders to be on the
    // same file system.
    ASSERT_EQ(link(db.toLocal8Bit().constData(), out.file(u"db-hard.csv"_s).toLocal8Bit()), 0);
    struct Case {
        const char *name;
        QString target;
    } cases[] = {
        {"the same name", db},
        {"another spelling", folder + u"/./"_s + QFileInfo(db).fileName()},
        {"a symbolic link", out.file(u"db-link.csv"_s)},
        {"a hard link", out.file(u"db-hard.csv"_s)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &format : {u"csv"_s, u"xls"_s}) {
            const CliResult r = cli({u"export"_s, u"--format"_s, format, u"--out"_s, c.target});
            EXPECT_EQ(r.code, cli::Failure);
            // absoluteFilePath does not follow symbolic links, so the message is expected to show
            // the name given to --out and not the file it leads to.
            EXPECT_EQ(r.err, u"vexlo-cli: will not export over the database file "_s + db +
                                 u" (--out "_s + QFileInfo(c.target).absoluteFilePath() +
                                 u"); nothing was written\n"_s);
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
    }
    // Still the database with its rows (opening it may have stored a setting, so its bytes
    // are not compared).
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The SQLite header string is 15 characters and a zero byte. The explicit length 16 keeps that
    // zero in the comparison.
    EXPECT_EQ(f.read(16), QByteArray("SQLite format 3\0", 16));
    EXPECT_EQ(test::queryText(db, u"pragma integrity_check"_s), u"ok"_s);
    EXPECT_EQ(test::queryInt(db, u"select count(*) from zx_item"_s), 3);
    EXPECT_EQ(test::queryInt(db, u"select count(*) from zx_pitem"_s), 4);
    // Writing a new file and renaming it over the target would have left an ordinary file in place
    // of the link.
    EXPECT_TRUE(QFileInfo(out.file(u"db-link.csv"_s)).isSymLink());
}

} // namespace
} // namespace vexlo
