#include "cli_commands.h"
#include "db/settings_store.h"
#include "export/export_categories.h"
#include "export/export_thread.h"
#include "export_fixture.h"
#include "text/cp1251.h"
#include "text/date_value.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vexlo {
namespace {

struct CliResult {
    int code;
    QString out;
    QString err;
};

// Categories 1 Компьютеры { 11 Ноутбуки }, 2 Периферия; price lists 1 (file 101, an older
// file 100) and 2 (file 201).
class ExportWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        fx.addCategory(1, 0, u"Компьютеры"_s, u"computers"_s, 1);
        fx.addCategory(11, 1, u"Ноутбуки"_s, u"notebooks"_s);
        fx.addCategory(2, 0, u"Периферия"_s, u"peripherals"_s, 2);
        fx.addVendor(1, u"Acme"_s);
        fx.addPriceList(1, 101, u"first"_s);
        fx.exec(u"insert into zx_list (ID,PVID,PRICEDTE,DESCR) values (100,1,44000,'old')"_s);
        fx.addPriceList(2, 201, u"second"_s);
        fx.addItem(4522, 1, u"PN-1"_s, u"Настольный; \"мощный\""_s, 1);
        fx.addItem(4523, 11, u"PN-2"_s, u"Ноутбук"_s, 1);
        fx.addItem(4524, 2, u"PN-3"_s, u"Мышь"_s, 1);
        fx.addPosition(4522, 101, 100, 2);
        fx.addPosition(4523, 101, 50, 2);
        fx.addPosition(4523, 100, 10, 2); // an older file: not chosen
        fx.addPosition(4524, 201, 20, 3);
    }

    CliResult cli(QStringList args) {
        args.prepend(fx.path());
        args.prepend(u"--db"_s);
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = cli::run(args, o, e);
        o.flush();
        e.flush();
        return {code, out, err};
    }

    QStringList csvLines(const QString &file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return fromCp1251(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }

    void addRates(int day, double usd, double eur) {
        fx.db.prepare(u"insert into mn_curse (DTE,USD,EUR) values (?,?,?)")
            .bind(1, day)
            .bind(2, usd)
            .bind(3, eur)
            .run();
    }

    test::ExportDb fx;
    test::TempFolder out;
};

TEST_F(ExportWorkerTest, WorkerWritesTheFileAndReportsOnTheUiThread) {
    struct Case {
        QString file;
        QString db;
        bool succeeded;
        int items;
    } cases[] = {
        {out.file(u"a.csv"_s), fx.path(), true, 2},
        {out.file(u"missing/a.csv"_s), fx.path(), false, 2},     // writing fails
        {out.file(u"b.csv"_s), out.file(u"no.dat"_s), false, 0}, // selection fails
    };
    for (const Case &c : cases) {
        auto *worker = new TExportPriceThread;
        worker->DatabaseLocation = c.db;
        worker->FileSaveName = c.file;
        worker->ExportFileFormat = effCsv;
        worker->ZxListIdsList = u"101"_s;
        worker->ExportZeroPrice = true;
        worker->PriceExpList = TExportCategoryTree::load(fx.db).exportRows();
        worker->ColList.push_back(parseColumn(u"ID"_s, u"%IDFIXED%"_s));
        bool ended = false, onUiThread = false, succeeded = false;
        int items = -1;
        QString error;
        QObject::connect(worker, &TCustomThreadClass::terminated, worker,
                         [&](TCustomThreadClass *w) {
                             auto *e = static_cast<TExportPriceThread *>(w);
                             ended = true;
                             onUiThread = QThread::currentThread() == qApp->thread();
                             succeeded = e->Succeeded;
                             items = e->ExportedItemCount;
                             error = e->ErrorText;
                         });
        worker->start();
        ASSERT_TRUE(test::waitUntil([&] { return ended; }, 10000)) << c.file.toStdString();
        EXPECT_TRUE(onUiThread);
        EXPECT_EQ(succeeded, c.succeeded) << c.file.toStdString();
        EXPECT_EQ(items, c.items) << c.file.toStdString();
        EXPECT_EQ(error.isEmpty(), c.succeeded) << error.toStdString();
        EXPECT_EQ(QFile::exists(c.file), c.succeeded);
    }
    EXPECT_EQ(csvLines(out.file(u"a.csv"_s)), (QStringList{u"ID"_s, u"00004522"_s, u"00004523"_s}));
}

TEST_F(ExportWorkerTest, CliExportsEachFormatWithTheDefaultProfile) {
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

    const CliResult html =
        cli({u"export"_s, u"--format=html"_s, u"--out"_s, out.file(u"p.html"_s)});
    ASSERT_EQ(html.code, 0) << html.err.toStdString();
    QFile h(out.file(u"p.html"_s));
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QString page = fromCp1251(h.readAll());
    EXPECT_TRUE(page.contains(u"<TD>4523</TD><TD>PN-2</TD>"_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"<TD colspan=4 class=s2>Ноутбуки</TD>"_s));

    const CliResult xls = cli({u"export"_s, u"--format"_s, u"xls"_s, u"--out"_s,
                               out.file(u"p.xls"_s), u"--profile"_s, u"0"_s});
    ASSERT_EQ(xls.code, 0) << xls.err.toStdString();
    QFile x(out.file(u"p.xls"_s));
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_EQ(x.read(4), QByteArray("\xD0\xCF\x11\xE0"));
    // Read back by an independent reader: numbers stay numbers, texts stay texts.
    QProcess xlrd;
    xlrd.start(u"/usr/bin/python3"_s,
               {u"-c"_s,
                u"import sys, xlrd\n"
                "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                "for r in range(s.nrows):\n"
                "    print('|'.join('%d:%s' % (s.cell_type(r, c), s.cell_value(r, c))\n"
                "                   for c in range(s.row_len(r))))\n"_s,
                out.file(u"p.xls"_s)});
    ASSERT_TRUE(xlrd.waitForFinished(20000));
    // xlrd comes with the setup; a failure here is a workbook it cannot read.
    ASSERT_EQ(xlrd.exitCode(), 0) << xlrd.readAllStandardError().toStdString();
    const QStringList rows = QString::fromUtf8(xlrd.readAllStandardOutput()).split(u'\n');
    ASSERT_GE(rows.size(), 7);
    EXPECT_EQ(rows[0], u"1:Идентификатор|1:Парт номер|1:Описание|1:Цена"_s);
    EXPECT_TRUE(rows[3].startsWith(u"1:Ноутбуки"_s)) << rows[3].toStdString();
    EXPECT_TRUE(rows[4].startsWith(u"2:4523.0|1:PN-2|1:Ноутбук (Acme)"_s)) << rows[4].toStdString();
    EXPECT_TRUE(rows[4].endsWith(u"|2:1890.0"_s)) << rows[4].toStdString();
}

TEST_F(ExportWorkerTest, CliUsesTheStoredProfileAndTheNewestRates) {
    addRates(dayNumber(QDate::currentDate()) - 3, 30, 50);
    addRates(dayNumber(QDate::currentDate()) - 2, 32, 40); // the newest: no row for today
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
    EXPECT_EQ(r.err, u"vexlo-cli: no exchange rates for today; those of "_s +
                         QDate::currentDate().addDays(-2).toString(u"dd.MM.yyyy"_s) +
                         u" are used (USD 32, EUR 40)\n"_s);
    // PS switches price list 1 off: only 4524 of list 2 is offered.
    EXPECT_EQ(csvLines(out.file(u"o.csv"_s)),
              (QStringList{u"Код;Цена"_s, u"Периферия"_s, u"00004524;20.00"_s}));
    store.SetStrParamByID(5001, u"PN:Опт,c_hd:1,PS:2,\"ST:11:0:0:0\",\"FixPrice:4522,7\","
                                u"\"CC:-1,Код,%IDFIXED%,10,x,-1,EUR,%PRICE:EUR%,10,x\""_s);
    ASSERT_EQ(cli({u"export"_s, u"--format"_s, u"csv"_s, u"--out"_s, out.file(u"o.csv"_s),
                   u"--profile"_s, u"1"_s})
                  .code,
              0);
    // The fixed price 7 in euros at 32 and 40; Ноутбуки and its item are left out.
    EXPECT_EQ(csvLines(out.file(u"o.csv"_s)),
              (QStringList{u"Код;EUR"_s, u"Компьютеры"_s, u"00004522;5.60"_s}));
}

TEST_F(ExportWorkerTest, CliErrors) {
    struct Case {
        QStringList args;
        int code;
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
    QTextStream os(&o), es(&e);
    EXPECT_EQ(
        cli::run({u"--db"_s, out.file(u"new.dat"_s), u"export"_s, u"--format"_s, u"x"_s}, os, es),
        cli::Usage);
    EXPECT_FALSE(QFile::exists(out.file(u"new.dat"_s)));
}

TEST_F(ExportWorkerTest, CliSaysWhenNoRatesAreStored) {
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
    EXPECT_EQ(f.read(16), QByteArray("SQLite format 3\0", 16));
    EXPECT_EQ(test::queryText(db, u"pragma integrity_check"_s), u"ok"_s);
    EXPECT_EQ(test::queryInt(db, u"select count(*) from zx_item"_s), 3);
    EXPECT_EQ(test::queryInt(db, u"select count(*) from zx_pitem"_s), 4);
    EXPECT_TRUE(QFileInfo(out.file(u"db-link.csv"_s)).isSymLink());
}

// What the worker itself refuses, before reading the catalogue: a file name that leads to
// the database, and a workbook wider than a sheet.
TEST_F(ExportWorkerTest, WorkerRefusesTheDatabaseAndTooWideWorkbooks) {
    ASSERT_EQ(
        symlink(fx.path().toLocal8Bit().constData(), out.file(u"db-link.xls"_s).toLocal8Bit()), 0);
    struct Case {
        const char *name;
        QString file;
        TExportFileFormat format;
        int columns;
        TExportFailure failure;
        const char16_t *message;
    } cases[] = {
        {"database by a link", out.file(u"db-link.xls"_s), effCsv, 1,
         TExportFailure::TargetIsDatabase, u"is the database file itself"},
        {"257 workbook columns", out.file(u"wide.xls"_s), effExcel, 257,
         TExportFailure::TooManyColumns,
         u"an Excel 97-2003 sheet holds at most 256 columns; this export has 257"},
        {"256 workbook columns", out.file(u"full.xls"_s), effExcel, 256, TExportFailure::None, u""},
        {"257 text columns", out.file(u"wide.csv"_s), effCsv, 257, TExportFailure::None, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *worker = new TExportPriceThread;
        worker->DatabaseLocation = fx.path();
        worker->FileSaveName = c.file;
        worker->ExportFileFormat = c.format;
        worker->ZxListIdsList = u"101"_s;
        worker->PriceExpList = TExportCategoryTree::load(fx.db).exportRows();
        for (int k = 1; k <= c.columns; ++k)
            worker->ColList.push_back(
                parseColumn(u"C"_s + QString::number(k), u"%ID%-"_s + QString::number(k)));
        bool ended = false, succeeded = false;
        TExportFailure failure = TExportFailure::None;
        QString error;
        QObject::connect(worker, &TCustomThreadClass::terminated, worker,
                         [&](TCustomThreadClass *w) {
                             auto *e = static_cast<TExportPriceThread *>(w);
                             ended = true;
                             succeeded = e->Succeeded;
                             failure = e->Failure;
                             error = e->ErrorText;
                         });
        worker->start();
        ASSERT_TRUE(test::waitUntil([&] { return ended; }, 20000));
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(succeeded, c.failure == TExportFailure::None);
        EXPECT_TRUE(error.contains(QString::fromUtf16(c.message))) << error.toStdString();
        if (c.failure == TExportFailure::TooManyColumns) {
            EXPECT_FALSE(QFile::exists(c.file));
        }
    }
    EXPECT_TRUE(QFileInfo(out.file(u"db-link.xls"_s)).isSymLink());
    EXPECT_EQ(test::queryInt(fx.path(), u"select count(*) from zx_item"_s), 3);
    // All 256 columns are in the workbook, the last one too.
    QProcess xlrd;
    xlrd.start(u"/usr/bin/python3"_s,
               {u"-c"_s,
                u"import sys, xlrd\n"
                "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                "print(s.ncols, s.cell_value(0, 255), s.cell_value(1, 255))\n"_s,
                out.file(u"full.xls"_s)});
    ASSERT_TRUE(xlrd.waitForFinished(20000));
    ASSERT_EQ(xlrd.exitCode(), 0) << xlrd.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(xlrd.readAllStandardOutput()).trimmed(), u"256 C256 4522-256"_s);
}

} // namespace
} // namespace vexlo
