// The export worker on its own thread: what it writes, what it reports on the UI thread, and
// what it refuses before reading the catalogue.

#include "export/export_categories.h"
#include "export/export_thread.h"
#include "export_worker_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vexlo {
namespace {

// Adds nothing to the shared catalogue; it only gives these tests a suite name of their own.
class ExportWorkerTest : public test::ExportWorkerCatalogue {};

// Each case stops at a different stage, and the item count tells which: a failed write still
// reports the 2 selected items, while a database that cannot be read reports 0.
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
        // The worker is given paths, not the fixture's open database. In the third case the
        // categories below still load from the good database, so the failure comes from the
        // worker's own reading.
        worker->FileSaveName = c.file;
        worker->ExportFileFormat = effCsv;
        worker->ZxListIdsList = u"101"_s;
        worker->ExportZeroPrice = true;
        worker->PriceExpList = TExportCategoryTree::load(fx.db).exportRows();
        worker->ColList.push_back(parseColumn(u"ID"_s, u"%IDFIXED%"_s));
        // The handler fills these by reference, and the checks read only them, so nothing here
        // depends on the worker after its signal. The -1 shows up if no count was ever reported.
        bool ended = false, onUiThread = false, succeeded = false;
        int items = -1;
        QString error;
        // Naming the worker as context object makes Qt run the handler in the thread that object
        // belongs to; onUiThread checks that this is the application's thread.
        QObject::connect(worker, &TCustomThreadClass::terminated, worker,
                         [&](TCustomThreadClass *w) {
                             // The signal passes the base class, and the result fields are in the
                             // derived one. The cast is valid because the object was created as
                             // TExportPriceThread.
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
        // A failed export must leave no file behind.
        EXPECT_EQ(QFile::exists(c.file), c.succeeded);
    }
    // Item 4524 is absent because its only position is in file 201. Item 4523 appears once,
    // although file 100 also has a position for it.
    EXPECT_EQ(csvLines(out.file(u"a.csv"_s)), (QStringList{u"ID"_s, u"00004522"_s, u"00004523"_s}));
}

// What the worker itself refuses, before reading the catalogue: a file name that leads to
// the database, and a workbook wider than a sheet.
TEST_F(ExportWorkerTest, WorkerRefusesTheDatabaseAndTooWideWorkbooks) {
    // The link has a different name from the database, so comparing the paths as text would not
    // reveal that both are one file.
    ASSERT_EQ(
        symlink(fx.path().toLocal8Bit().constData(), out.file(u"db-link.xls"_s).toLocal8Bit()), 0);
    // The column limit belongs to the workbook format, not to the file name: 257 columns are
    // refused for effExcel and written for effCsv. The first case has one column, so only the
    // check on the target can refuse it.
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
        // Each title and cell carries its column number, so a column that is lost or shifted can
        // be recognised in the finished workbook.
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
        // The link case is left out because its path exists from the start.
        if (c.failure == TExportFailure::TooManyColumns) {
            EXPECT_FALSE(QFile::exists(c.file));
        }
    }
    // The link is still a link and the database still holds its three items, so the refusal came
    // before anything was written.
    EXPECT_TRUE(QFileInfo(out.file(u"db-link.xls"_s)).isSymLink());
    EXPECT_EQ(test::queryInt(fx.path(), u"select count(*) from zx_item"_s), 3);
    // All 256 columns are in the workbook, the last one too.
    QProcess xlrd;
    // A separate reader opens the workbook, so the check does not rely on the exporter's own code.
    // Its indexes start at 0: column 255 is the 256th, row 0 holds the titles and row 1 the first
    // item, 4522.
    xlrd.start(u"/usr/bin/python3"_s,
               {u"-c"_s,
                u"import sys, xlrd\n"
                "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                "print(s.ncols, s.cell_value(0, 255), s.cell_value(1, 255))\n"_s,
                out.file(u"full.xls"_s)});
    ASSERT_TRUE(xlrd.waitForFinished(20000));
    // Fails with the script's error text if the workbook or the xlrd module cannot be loaded.
    ASSERT_EQ(xlrd.exitCode(), 0) << xlrd.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(xlrd.readAllStandardOutput()).trimmed(), u"256 C256 4522-256"_s);
}

} // namespace
} // namespace vexlo
