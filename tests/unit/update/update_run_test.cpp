// The data module's side of update runs, without a server: the status texts of a run without
// download, update mode and its end, the idle rule and the guard against overlapping runs.

#include "test_support.h"

#include "catalog_builder.h"

#include "db/parameters.h"
#include "db/sqlite_connection.h"
#include "db/tdm.h"
#include "workers/status_list.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Gives the idle rule a time that the test sets by hand: ms is read afresh on each call, so a
// change takes effect at the next IdleTimerTick.
class FixedIdleTime : public IdleTimeSource {
public:
    quint32 ms = 0;
    quint32 idleMilliseconds() const override { return ms; }
};

// Each test runs a data module of its own in a temporary folder. Its signals are written down in
// two places, the status lines in status and the mode changes in events, and the tests wait on
// events rather than for a fixed time.
class DataModuleRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        TDM::Options o;
        o.folders = {dir.path(), dir.path() + u"/u"_s};
        o.serverUrlOverride = u"http://127.0.0.1:"_s + QString::number(test::closedPort());
        dm = std::make_unique<TDM>(std::move(o));
        dm->runFinishedTimer().setInterval(50);
        QObject::connect(dm.get(), &TDM::updateStatus,
                         [this](int p, const QString &c, bool r) { status.apply(p, c, r); });
        // The four signals append to one list, so that their order relative to each other can be
        // compared, not just whether they came.
        QObject::connect(dm.get(), &TDM::updateModeEntered, [this] { events << u"entered"_s; });
        QObject::connect(dm.get(), &TDM::updateRunEnded, [this] { events << u"ended"_s; });
        QObject::connect(dm.get(), &TDM::updateModeLeft, [this] { events << u"left"_s; });
        QObject::connect(dm.get(), &TDM::openCatalogRequested, [this] { events << u"catalog"_s; });
    }
    QStringList linesOldestFirst() const {
        // StatusList puts the newest line on top; the copy is turned round so that expectations
        // read in the order of the run.
        QStringList l = status.lines();
        std::reverse(l.begin(), l.end());
        return l;
    }
    // Declared before dm and therefore destroyed after it: the folder is still there while the
    // data module closes its database.
    test::TempFolder dir;
    std::unique_ptr<TDM> dm;
    StatusList status;
    QStringList events;
};

} // namespace

TEST_F(DataModuleRunTest, RecalculationWithoutDownloadReportsEveryStep) {
    dm->FOpenAfterUpdate = true;
    // The call returns true once the run is started; its steps go on while waitUntil waits. With
    // false as the first argument the server is not asked, and the other three ask for the
    // recomputation steps.
    ASSERT_TRUE(dm->UpdateDB2(false, true, true, true));
    EXPECT_TRUE(dm->inUpdateMode());
    EXPECT_FALSE(dm->UpdateDB2(false, true, true, true)) << "one run at a time";
    ASSERT_TRUE(test::waitUntil([&] { return events.contains(u"left"_s); }, 10000));
    // Comparing the whole list also catches repeats: the refused second call must not add another
    // "entered", and the catalogue opens after the mode is left.
    EXPECT_EQ(events, (QStringList{u"entered"_s, u"ended"_s, u"left"_s, u"catalog"_s}));
    EXPECT_FALSE(dm->FOpenAfterUpdate);
    EXPECT_FALSE(dm->inUpdateMode());
    const QStringList lines = linesOldestFirst();
    ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
    EXPECT_EQ(
        lines.mid(0, 4),
        (QStringList{u"Удаление устаревших данных"_s, u"Пересчет цен позиций из прайс листов"_s,
                     u"Пересчет цен в каталоге"_s, u"Обновление поискового индекса"_s}));
    EXPECT_EQ(lines[4], QString(74, u'-'));
    EXPECT_TRUE(lines[5].startsWith(u"Завершено, "_s) && lines[5].endsWith(u"c"_s));
    EXPECT_EQ(status.percent(), 100);
}

TEST_F(DataModuleRunTest, WithoutTheIndexSettingNoRunRefreshesTheIndex) {
    dm->SetUseSearchIndex(false);
    // The last argument still asks for the index, so its missing line comes from the setting; the
    // catalogue prices are missing because the third argument is false.
    ASSERT_TRUE(dm->UpdateDB2(false, true, false, true));
    ASSERT_TRUE(test::waitUntil([&] { return events.contains(u"ended"_s); }, 10000));
    EXPECT_FALSE(linesOldestFirst().contains(u"Обновление поискового индекса"_s));
    EXPECT_FALSE(linesOldestFirst().contains(u"Пересчет цен в каталоге"_s));
}

TEST_F(DataModuleRunTest, IdleRuleStartsAFullRunOnlyWhenAwayAndUpdatesWait) {
    FixedIdleTime idle;
    dm->SetIntParamByID(Param::AutoUpdatePeriod, 1);
    dm->AutoUpdateInit();
    // A period of 1 gives 300,000 ms, five minutes. The times below lie on either side of it:
    // 360,000 is long enough, 200,000 is not.
    EXPECT_EQ(dm->AutoUpdateInterval, 300'000);
    dm->setIdleTimeSource(&idle);

    idle.ms = 360'000;
    dm->IdleTimerTick();
    EXPECT_FALSE(dm->updateRunActive()) << "no updates waiting";

    // A text in UpdateHint is what counts as updates waiting; with none set, the tick above
    // started nothing although the time away was long enough.
    dm->UpdateHint = u"Каталог от 11-04-2011 08:31:36\n"_s;
    idle.ms = 200'000;
    dm->IdleTimerTick();
    EXPECT_FALSE(dm->updateRunActive()) << "the user was not away long enough";

    idle.ms = 360'000;
    dm->IdleTimerTick();
    EXPECT_TRUE(dm->inUpdateMode());
    ASSERT_TRUE(test::waitUntil([&] { return events.contains(u"ended"_s); }, 10000));
    EXPECT_EQ(linesOldestFirst().value(0), u"Клиентское приложение ... последняя версия"_s)
        << "a full run asks the server first";
    EXPECT_TRUE(
        linesOldestFirst().contains(u"Получение списка обновлений ... обновлений не найдено"_s));
    // The time away is still 360,000 ms, so it is not what holds this tick back. "ended" has come
    // but "left" has not.
    dm->IdleTimerTick();
    EXPECT_EQ(events.count(u"entered"_s), 1) << "the update panel is still shown";
    ASSERT_TRUE(test::waitUntil([&] { return events.contains(u"left"_s); }, 10000));
}

TEST_F(DataModuleRunTest, ClosingWaitsForTheRun) {
    test::CatalogBuilder(dm->Connection)
        .item({.id = 1, .pn = u"ST3500"_s, .descr = u"Диск"_s})
        .position(
            {.id = 7, .itemId = 1, .pn = u"ST3500"_s, .descr = u"Диск"_s, .vendCode = u"S1"_s});
    // Copied now because dm is gone by the time the file is read.
    const QString file = dm->FDatabaseLocation;
    ASSERT_TRUE(dm->UpdateDB2(false, true, true, true));
    dm.reset(); // the run ends before the connection closes
    EXPECT_EQ(test::queryText(file, u"pragma integrity_check"_s), u"ok"_s);
    // The index row carries the position's ID as its rowid, so position 7 is found there only if
    // the index step ran.
    EXPECT_EQ(test::queryInt(file, u"select count(*) from sindex_pitem where rowid = 7"_s), 1)
        << "the run reached its last step";
    EXPECT_EQ(test::queryInt(file, u"select count(*) from zx_params where ID in (1503, 1506)"_s), 2)
        << "and the data module stored its settings after it";
}

namespace {

void seedOnePosition(SqliteConnection &db) {
    test::CatalogBuilder(db)
        .item({.id = 1, .pn = u"ST3500"_s, .descr = u"Диск"_s})
        .position({.id = 7,
                   .itemId = 1,
                   .fileId = 0,
                   .pn = u"ST3500"_s,
                   .descr = u"Диск"_s,
                   .orPrice = 12.5,
                   .priceType = 2,
                   .stock = 22222222,
                   .status = 0,
                   .vendCode = u"S1"_s})
        .rates(45000, 90, 99);
}

} // namespace

// An answer applied by a run that never got to its recomputation: the next run finishes it
// whatever it was started for (here one that leaves the index out), and then clears the mark.
TEST_F(DataModuleRunTest, AnyRunFinishesAnOwedRecomputation) {
    seedOnePosition(dm->Connection);
    // Row 1104 is the mark of an owed recomputation. It is written by hand here, which spares the
    // test from cutting a run short.
    test::CatalogBuilder(dm->Connection).setting(1104, u"1"_s);
    ASSERT_TRUE(dm->UpdateDB2(false, true, true, false));
    ASSERT_TRUE(test::waitUntil([&] { return events.contains(u"ended"_s); }, 10000));
    EXPECT_TRUE(linesOldestFirst().contains(u"Обновление поискового индекса"_s));
    const QString file = dm->FDatabaseLocation;
    EXPECT_EQ(test::queryInt(file, u"select count(*) from sindex_pitem where rowid = 7"_s), 1);
    EXPECT_EQ(test::queryInt(file, u"select count(*) from zx_pitem where UNIPRICE is null"_s), 0);
    // The mark counts as cleared when its row is gone; a row left with another value would fail
    // here.
    EXPECT_EQ(test::queryInt(file, u"select count(*) from zx_params where ID = 1104"_s), 0);
}

// The update check routine (the program's start, every ten minutes) starts the owed
// recomputation on its own; without the mark it starts no run.
TEST_F(DataModuleRunTest, TheUpdateCheckStartsAnOwedRecomputation) {
    seedOnePosition(dm->Connection);
    // The same data without the mark: nothing is owed and no run starts. Only the setting added
    // below makes the difference.
    EXPECT_FALSE(dm->FinishPendingRecomputation());
    dm->TimerCheckUpdatesTimer();
    EXPECT_FALSE(dm->updateRunActive());

    test::CatalogBuilder(dm->Connection).setting(1104, u"1"_s);
    dm->TimerCheckUpdatesTimer();
    EXPECT_TRUE(dm->inUpdateMode());
    ASSERT_TRUE(test::waitUntil([&] { return events.contains(u"left"_s); }, 10000));
    EXPECT_EQ(linesOldestFirst().value(0), u"Удаление устаревших данных"_s) << "no server contact";
    EXPECT_EQ(
        test::queryInt(dm->FDatabaseLocation, u"select count(*) from zx_params where ID = 1104"_s),
        0);
    EXPECT_EQ(events.count(u"entered"_s), 1) << "the check after the run starts none";
}

// A reader that holds a transaction on the file makes the steps meet a busy database; they
// wait for it instead of failing, and the owed recomputation ends once the reader lets go.
TEST_F(DataModuleRunTest, StepsWaitForAReaderThatHoldsTheFile) {
    seedOnePosition(dm->Connection);
    test::CatalogBuilder(dm->Connection).setting(1104, u"1"_s);
    SqliteConnection reader(dm->FDatabaseLocation);
    reader.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::Serialized);
    // "begin" alone takes no lock in SQLite; the first read does. The statement is gone after its
    // block, but the transaction keeps its hold on the file until "commit".
    reader.exec(u"begin"_s);
    {
        Statement st = reader.prepare(u"select count(*) from zx_pitem"_s);
        st.step();
    }
    ASSERT_TRUE(dm->UpdateDB2(false, true, true, true));
    // Long enough for several tries of the statement layer (8 x 10 ms) to have failed.
    test::waitUntil([] { return false; }, 1000);
    // The condition waited for above is never true, so a full second has passed, against about 80
    // ms for the eight tries.
    EXPECT_TRUE(dm->updateRunActive()) << "the run waits for the reader";
    reader.exec(u"commit"_s);
    ASSERT_TRUE(test::waitUntil([&] { return events.contains(u"ended"_s); }, 30000));
    const QString file = dm->FDatabaseLocation;
    EXPECT_EQ(test::queryInt(file, u"select count(*) from zx_pitem where UNIPRICE is null"_s), 0);
    EXPECT_EQ(test::queryInt(file, u"select count(*) from sindex_pitem where rowid = 7"_s), 1);
    EXPECT_EQ(test::queryInt(file, u"select count(*) from zx_params where ID = 1104"_s), 0);
}
