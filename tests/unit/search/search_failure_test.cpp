// A search that could not run against one that found nothing: the worker's Failure says which,
// with the busy mark for a file an update run holds locked.

#include "test_support.h"

#include "catalog_builder.h"
#include "db/db_error.h"
#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "search/search_query.h"

#include <QObject>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// Copy of the ended worker's results, taken inside its terminated handler, so a test does not have
// to read the worker object afterwards.
struct WorkerOutcome {
    QString rows;
    ReadFailure failure;
};

// Each test gets its own folder and database file. A file is needed because the worker is given
// only a path, and because the lock test needs a second connection to the same data.
class SearchFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.file(u"db.dat"_s);
        SqliteConnection db(file);
        db.open();
        createSchema(db);
        createFullTextTables(db);
        // The word abc stands both in the description and in the full-text row, so a substring
        // search and an index search for it both find position 1.
        test::CatalogBuilder(db)
            .vendor(1, u"Seagate"_s)
            .file({.id = 10, .formatId = 1, .date = 45000.5, .descr = u"Прайс А"_s})
            .positions({{.id = 1,
                         .fileId = 10,
                         .pn = u"ST1000"_s,
                         .descr = u"Жесткий диск abc"_s,
                         .price = 100,
                         .stock = 2,
                         .status = 0,
                         .vendCode = u"V1"_s,
                         .vendorId = 1}})
            .positionWords(1, u"st1000 жесткий диск abc"_s);
    }

    // Runs the price search worker as a window does and waits for its end.
    std::optional<WorkerOutcome> run(const QString &text, int mode) {
        auto *w = new TSearchReadData;
        w->target = TSearchReadData::Target::Positions;
        w->DatabaseLocation = file;
        w->SearchString = text;
        w->SearchMode = mode;
        std::optional<WorkerOutcome> outcome;
        // Connected before start(), so that even a worker that ends at once is seen.
        QObject::connect(w, &TCustomThreadClass::terminated, [&](TCustomThreadClass *t) {
            auto *ended = static_cast<TSearchReadData *>(t);
            outcome = WorkerOutcome{ended->CatalogDataList, ended->Failure};
        });
        w->start();
        // A worker that does not end within the limit leaves the optional empty, so each caller
        // asserts it before reading through it.
        EXPECT_TRUE(test::waitUntil([&] { return outcome.has_value(); }, 10000));
        return outcome;
    }

    test::TempFolder dir;
    QString file;
};

} // namespace

TEST_F(SearchFailureTest, AFileLockedByAnotherConnectionIsABusyFailure) {
    // Both modes are run because the lock has to be reported the same way whichever kind of query
    // meets it.
    for (int mode : {int(SearchRequest::Index), int(SearchRequest::Substring)}) {
        SCOPED_TRACE(mode);
        {
            SqliteConnection writer(file);
            writer.open();
            // BEGIN EXCLUSIVE takes the lock at once, without a write having to happen first.
            // Outside WAL mode it keeps other connections from reading too, which is what makes
            // the worker's search fail.
            writer.exec(u"BEGIN EXCLUSIVE"_s);
            const auto locked = run(u"abc"_s, mode);
            ASSERT_TRUE(locked);
            EXPECT_TRUE(locked->rows.isEmpty());
            EXPECT_TRUE(locked->failure.failed);
            EXPECT_TRUE(locked->failure.databaseBusy);
            EXPECT_FALSE(locked->failure.reason.isEmpty());
            // The lock must be given up before the second search, which otherwise would meet the
            // same busy file.
            writer.exec(u"ROLLBACK"_s);
        }
        // Once the lock is gone the same search finds its row and reports no failure.
        const auto free = run(u"abc"_s, mode);
        ASSERT_TRUE(free);
        // The outer list holds whole rows, and a row with commas of its own may be quoted as one
        // item. Either form has to begin with the id 1 followed by a comma.
        EXPECT_TRUE(free->rows.startsWith(u"1,"_s) || free->rows.startsWith(u"\"1,"_s))
            << free->rows.toStdString();
        EXPECT_FALSE(free->failure.failed);
        EXPECT_FALSE(free->failure.databaseBusy);
    }
}

TEST_F(SearchFailureTest, AFullTextQueryTheEngineCannotReadIsAFailureWithItsReason) {
    // A bare operator, an operator without its right side, an open bracket and an open quote: each
    // is a syntax error to the full-text engine, so the failure carries a reason but not the busy
    // mark.
    for (const QString &text : {u"AND"_s, u"abc OR"_s, u"(abc"_s, u"\"abc"_s}) {
        SCOPED_TRACE(text.toStdString());
        const auto outcome = run(text, SearchRequest::Index);
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome->rows.isEmpty());
        EXPECT_TRUE(outcome->failure.failed);
        EXPECT_FALSE(outcome->failure.databaseBusy);
        EXPECT_FALSE(outcome->failure.reason.isEmpty());
    }
}

TEST_F(SearchFailureTest, NothingFoundIsNoFailure) {
    // Words that match nothing and texts without any word end alike: no rows, no failure and an
    // empty reason.
    const struct {
        QString text;
        int mode;
    } cases[] = {
        {u"zzz"_s, SearchRequest::Index},
        {u"zzz"_s, SearchRequest::Substring},
        {u"   "_s, SearchRequest::Index},
        {u""_s, SearchRequest::Substring},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " mode " + std::to_string(c.mode));
        const auto outcome = run(c.text, c.mode);
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome->rows.isEmpty());
        EXPECT_FALSE(outcome->failure.failed);
        EXPECT_TRUE(outcome->failure.reason.isEmpty());
    }
}

TEST_F(SearchFailureTest, AStoppedReadIsNoFailureWhateverItsReadThrew) {
    bool stopped = false;
    // Reads the flag by reference, so the change made inside the query below is seen by the next
    // call of stop.
    const auto stop = [&] { return stopped; };
    ReadFailure failure;
    failure.failed = true; // a stale value from an earlier read is cleared
    // The stop request comes while the statement runs, and the statement then fails.
    SearchResult rows = readRowsOnOwnConnection(
        file, stop,
        [&](SqliteConnection &) -> SearchResult {
            // Set before the throw: when the error is handled, the stop is already requested, and
            // the busy error must then be dropped.
            stopped = true;
            throw DbError(SQLITE_BUSY, u"database is locked"_s);
        },
        &failure);
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_FALSE(failure.failed);
    EXPECT_FALSE(failure.databaseBusy);

    // The same failure without the stop request is reported.
    stopped = false;
    rows = readRowsOnOwnConnection(
        file, [] { return false; },
        [&](SqliteConnection &) -> SearchResult {
            throw DbError(SQLITE_BUSY, u"database is locked"_s);
        },
        &failure);
    // The previous call left both flags false, so true here can only come from this read.
    EXPECT_TRUE(failure.failed);
    EXPECT_TRUE(failure.databaseBusy);
    EXPECT_EQ(failure.reason, u"database is locked"_s);

    // A file that cannot be opened is a failure that is not busy.
    const QString text = readOnOwnConnection(
        dir.file(u"missing/none.dat"_s), [] { return false; },
        [](SqliteConnection &) { return SearchResult(1); }, &failure);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(failure.failed);
    EXPECT_FALSE(failure.databaseBusy);
    EXPECT_FALSE(failure.reason.isEmpty());
}
