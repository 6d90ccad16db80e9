// Runs of vexlo-cli cut short from outside: killed after an answer was applied, or creating a
// new database on a file system that fills up. The next ordinary run must end where a run that
// was never interrupted ends.

#include "server_fixture.h"
#include "test_support.h"

#include "db/sqlite_connection.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace vexlo;
using vexlo::test::ServedDataSet;

namespace {

QString url(const ServedDataSet &data) {
    return u"http://127.0.0.1:"_s + QString::number(data.port());
}

// Runs vexlo-cli to its end; returns its exit code.
int runCli(const QStringList &args, QByteArray *output = nullptr) {
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.start(QStringLiteral(VEXLO_CLI_BIN), args);
    EXPECT_TRUE(cli.waitForFinished(300'000));
    if (output)
        *output = cli.readAll();
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

// What the recomputation and the index build produce.
const std::vector<std::pair<QString, QString>> kComputed = {
    {u"zx_pitem"_s, u"ID, UNIPRICE, STOCK, STATUSID"_s},
    {u"zx_item"_s, u"ID, UNIPRICE, STOCK"_s},
    {u"sindex_pitem"_s, u"docid, content"_s},
    {u"sindex_item"_s, u"docid, content"_s},
};

} // namespace

// Killed once the answer is in (while positions are priced, or while the index is built): the
// package numbers are recorded, so the server has nothing new for the next run, which must
// still finish the recomputation.
TEST(Interruption, KilledAfterTheApplyTheNextRunConverges) {
    ServedDataSet data(20000);
    test::TempFolder folder;
    const QString reference = folder.file(u"reference.dat"_s);
    ASSERT_EQ(runCli({u"--db"_s, reference, u"--server"_s, url(data), u"update"_s}), 0);
    ASSERT_EQ(test::queryInt(reference, u"select count(*) from zx_pitem where UNIPRICE is null"_s),
              0);
    ASSERT_GT(test::queryInt(reference, u"select count(*) from sindex_pitem"_s), 0);

    const char *killPoints[] = {"Пересчет цен позиций из прайс листов",
                                "Обновление поискового индекса"};
    for (const char *point : killPoints) {
        SCOPED_TRACE(point);
        const QString db = folder.file(QString::fromUtf8(point).left(10) + u".dat"_s);
        QProcess cli;
        const QByteArray output =
            test::startAndReadUntil(cli, QStringLiteral(VEXLO_CLI_BIN),
                                    {u"--db"_s, db, u"--server"_s, url(data), u"update"_s}, point);
        ASSERT_TRUE(output.contains(point)) << output.toStdString();
        ASSERT_TRUE(test::signalRunningChild(cli, SIGKILL)) << "the CLI had ended";
        cli.waitForFinished();

        EXPECT_EQ(test::queryText(db, u"pragma integrity_check"_s), u"ok"_s);
        EXPECT_GT(test::queryInt(db, u"select PVAL from zx_params where ID = 1102"_s), 0)
            << "the answer was applied before the kill";
        EXPECT_EQ(test::queryInt(db, u"select PVAL from zx_params where ID = 1104"_s), 1)
            << "and its recomputation is owed";

        QByteArray second;
        EXPECT_EQ(runCli({u"--db"_s, db, u"--server"_s, url(data), u"update"_s}, &second), 0);
        EXPECT_TRUE(second.contains("обновлений не найдено")) << second.toStdString();
        for (const auto &[table, columns] : kComputed)
            EXPECT_EQ(test::differingRows(db, reference, table, columns), 0) << table.toStdString();
        EXPECT_EQ(test::queryInt(db, u"select count(*) from zx_params where ID = 1104"_s), 0);
    }
}

// A new database created where files cannot grow past a limit: whatever the creation left,
// the next start without the limit holds every table and index of the schema.
TEST(Interruption, CreationOnAFullFileSystemIsCompletedOrRedone) {
    test::TempFolder folder;
    const rlim_t limits[] = {0, 4096, 20'000, 60'000, 100'000};
    for (const rlim_t limit : limits) {
        SCOPED_TRACE(limit);
        const QString db = folder.file(u"db"_s + QString::number(limit) + u".dat"_s);
        QProcess cli;
        cli.setProcessChannelMode(QProcess::MergedChannels);
        cli.setChildProcessModifier([limit] {
            // A write past the limit fails with EFBIG instead of ending the process.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &r);
        });
        cli.start(QStringLiteral(VEXLO_CLI_BIN), {u"--db"_s, db, u"info"_s});
        ASSERT_TRUE(cli.waitForFinished(60'000));
        const QByteArray limited = cli.readAll();
        if (limit < 20'000) {
            // The limit did bite: the creation could not finish.
            EXPECT_NE(cli.exitCode(), 0) << limited.toStdString();
        }

        QByteArray output;
        EXPECT_EQ(runCli({u"--db"_s, db, u"info"_s}, &output), 0) << output.toStdString();
        EXPECT_EQ(test::queryText(db, u"pragma integrity_check"_s), u"ok"_s);
        EXPECT_EQ(test::queryInt(db, u"select count(*) from sqlite_master where type = 'table' "
                                     "and name in ('cfg_item', 'cfg_list', 'user_price_info', "
                                     "'user_item', 'zx_params', 'zx_report', 'mn_curse', 'zx_fp', "
                                     "'zx_list', 'zx_pitem', 'zx_prices', 'zx_pv', 'zx_supplier', "
                                     "'zx_itver', 'zx_item', 'zx_tree', 'zx_vendor', "
                                     "'sindex_pitem', 'sindex_item')"_s),
                  19)
            << output.toStdString();
        EXPECT_EQ(test::queryInt(db, u"select count(*) from sqlite_master where type = 'index' "
                                     "and name in ('Index_FPPITEMID', 'Index_FPLISTID', "
                                     "'Index_PVID', 'Index_ITEMID', 'Index_ZXLISTID', "
                                     "'Index_ITVERID', 'Index_SUPPLIERID', 'Index_PRICEID', "
                                     "'Index_itver_PRICEID', 'Index_TREEID', 'Index_PID')"_s),
                  11);
    }
}
