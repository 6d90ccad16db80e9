// Update answers as served over HTTP: split and inflated by the tests' own reader, their
// headers, markers and row counts checked against the publisher database, and applied to a
// client database that must then hold what the publisher publishes.

#include "client_dump.h"
#include "day_publisher.h"
#include "package_applier.h"
#include "package_reader.h"
#include "server_fixture.h"

#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "text/comma_list.h"
#include "text/cp1251.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// Both pages take the same query string, built by ServedDataSet::updateQuery, so a test can put
// one client state to either page and compare what they say.
const QString kGetUpdates = QStringLiteral("/zx2/getupdates.php");
const QString kCheckUpdates = QStringLiteral("/zx2/checkupdates.php");

// Hands back the path and not the connection, because applyAnswer, queryInt and tableDifferences
// are each given a file path. The file holds the schema but no published rows yet.
QString freshClient(const ServedDataSet &data, const QString &name) {
    const QString file = data.file(name);
    SqliteConnection db(file);
    db.open();
    createSchema(db);
    return file;
}

// Applies every block in one transaction, as the client does; returns every failure.
QStringList applyAnswer(const QString &clientFile, const SplitAnswer &answer) {
    // Errors are collected over all blocks: a failing block does not stop the ones after it, and
    // the commit below runs either way. Callers must therefore check the returned list, since a
    // commit alone does not mean that every statement worked.
    QStringList errors;
    SqliteConnection db(clientFile);
    db.open(SqliteConnection::Access::ReadWrite, SqliteConnection::Threading::SingleThread);
    db.exec(QStringLiteral("BEGIN"));
    for (const AnswerBlock &block : answer.blocks) {
        const ApplyResult r = applyPackageFile(db, block.text);
        errors << r.errors;
    }
    db.exec(QStringLiteral("COMMIT"));
    return errors;
}

// Writes the publisher's current state into a file of its own, so it must be called after the day
// under test has been published. Callers pass a new name for each dump.
QString dumpOf(const ServedDataSet &data, const QString &name) {
    const QString file = data.file(name);
    server::dumpClientTables(data.dataDir(), file);
    return file;
}

// The newest package number of every scope, from the publisher's history.
std::map<int, int> latestNumbers(const ServedDataSet &data) {
    // Scope 0 is the catalogue and every other scope is a price list id. Right after the data set
    // is built the numbers stand at 1, and each published day raises them by one.
    std::map<int, int> out;
    SqliteConnection db(data.publisherDb());
    db.open(SqliteConnection::Access::ReadOnly, SqliteConnection::Threading::SingleThread);
    auto st = db.prepare(QStringLiteral("SELECT SCOPE, MAX(NO) FROM pub_package GROUP BY SCOPE"));
    while (st.step())
        out[st.columnInt(0)] = st.columnInt(1);
    return out;
}

// Scope 0 is left out because the catalogue's number travels separately, as the first argument of
// updateQuery. For {0:2, 1:2, 2:2} the result is {1,2}, {2,2}.
std::vector<ServedDataSet::Held> heldAt(const std::map<int, int> &numbers) {
    std::vector<ServedDataSet::Held> held;
    for (const auto &[scope, no] : numbers) {
        if (scope != 0)
            held.push_back({scope, no});
    }
    return held;
}

// Counts on the publisher's side, so that expected row numbers come from its tables and not from
// the answer under test.
qint64 pubCount(const ServedDataSet &data, const QString &sql) {
    return queryInt(data.publisherDb(), sql);
}

// Returns the first match, or null when no template writes to the table. The pointer leads into
// the caller's vector, so that vector must be a named variable that outlives it. The space after
// the table name keeps "zx_item" from matching a longer name that starts the same way.
const TemplateRows *findTemplate(const std::vector<TemplateRows> &templates, const QString &table) {
    for (const TemplateRows &t : templates) {
        if (t.sql.contains(QStringLiteral("into ") + table + u' '))
            return &t;
    }
    return nullptr;
}

// A wrong status is recorded as a failure but does not end the test; the body is split regardless.
// Split errors stay in the answer's error member for the caller to look at.
SplitAnswer fetchAnswer(const ServedDataSet &data, const QString &query) {
    const Reply reply = data.get(kGetUpdates + query);
    EXPECT_EQ(reply.status, 200);
    return splitAnswer(reply.body);
}

} // namespace

TEST(UpdateAnswer, FullAnswerHasEveryScopeWithHeadersMarkersAndRowCounts) {
    ServedDataSet data;
    const Reply reply = data.get(kGetUpdates + ServedDataSet::updateQuery(0, {}));
    ASSERT_EQ(reply.status, 200);
    const SplitAnswer answer = splitAnswer(reply.body);
    ASSERT_TRUE(answer.error.isEmpty()) << answer.error.toStdString();
    EXPECT_TRUE(answer.trailing.isEmpty());

    const auto numbers = latestNumbers(data);
    // One block for each scope in the history. A different count ends the test here, since the
    // checks below look up every block's number in this map.
    ASSERT_EQ(answer.blocks.size(), numbers.size()); // the catalogue and every price list
    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    for (std::size_t i = 0; i < answer.blocks.size(); ++i) {
        const AnswerBlock &b = answer.blocks[i];
        SCOPED_TRACE(b.header.toStdString());
        EXPECT_EQ(b.opening.size(), 15);
        EXPECT_EQ(b.fileOpening.size(), 14);
        // A short header is noted as a failure, then the block is skipped below, because indexing
        // a QStringList past its end is not allowed. Skipping and not asserting lets the remaining
        // blocks still be checked.
        EXPECT_GE(b.fields.size(), 7);
        EXPECT_TRUE(b.inflated);
        if (b.fields.size() < 7 || !b.inflated)
            continue; // what follows reads the fields and the package text
        EXPECT_TRUE(date.match(b.fields[5]).hasMatch());
        EXPECT_FALSE(b.fields[6].isEmpty());
        const std::vector<TemplateRows> templates = templateRows(packageLines(b.text));
        // The catalogue has to come first; every later block is checked as a price list.
        if (i == 0) {
            EXPECT_EQ(b.fields[0], QStringLiteral("catalog"));
            EXPECT_EQ(b.fields[2].toInt(), numbers.at(0));
            const TemplateRows *items = findTemplate(templates, QStringLiteral("zx_item"));
            const TemplateRows *tree = findTemplate(templates, QStringLiteral("zx_tree"));
            const TemplateRows *rates = findTemplate(templates, QStringLiteral("mhn_curse"));
            // All three pointers are read below, so a missing one is reported and the loop moves
            // on to the price lists.
            EXPECT_TRUE(items && tree && rates);
            if (!items || !tree || !rates)
                continue;
            EXPECT_EQ(qint64(items->rows.size()),
                      pubCount(data, QStringLiteral("SELECT COUNT(*) FROM pub_item")));
            EXPECT_EQ(qint64(tree->rows.size()),
                      pubCount(data, QStringLiteral("SELECT COUNT(*) FROM pub_tree")));
            EXPECT_EQ(rates->rows.size(), 60u);
            // The template declares one type per value, so each row must have exactly as many
            // values as the type list has entries.
            const qsizetype typeCount = parseCommaList(items->types).size();
            const auto wrongLength =
                std::find_if(items->rows.begin(), items->rows.end(),
                             [&](const QStringList &row) { return row.size() != typeCount; });
            // The iterator is dereferenced only in the failure message. GoogleTest evaluates the
            // streamed part only when the check fails, and then the iterator does not stand at the
            // end.
            EXPECT_TRUE(wrongLength == items->rows.end())
                << "an item row with " << wrongLength->size() << " values for " << typeCount
                << " types: " << wrongLength->join(u',').toStdString();
        } else {
            EXPECT_EQ(b.fields[0], QStringLiteral("price"));
            const int priceId = b.fields[1].toInt();
            // Field 1 is the price list id and field 2 the package number the block brings the
            // client to. An id the publisher never had makes at() throw, which also fails the
            // test.
            EXPECT_EQ(b.fields[2].toInt(), numbers.at(priceId));
            EXPECT_EQ(b.fields[4], QStringLiteral("full"));
            const TemplateRows *positions = findTemplate(templates, QStringLiteral("zx_pitem"));
            EXPECT_TRUE(positions);
            if (positions) {
                // The request named no price column, so positions of all the list's columns are
                // expected and the count is by PRICEID alone.
                EXPECT_EQ(qint64(positions->rows.size()),
                          pubCount(data, QStringLiteral("SELECT COUNT(*) FROM pub_position "
                                                        "WHERE PRICEID = %1")
                                             .arg(priceId)));
            }
            const TemplateRows *files = findTemplate(templates, QStringLiteral("zx_list"));
            EXPECT_TRUE(files);
            if (files) {
                EXPECT_EQ(files->rows.size(), 1u);
            }
        }
    }
}

TEST(UpdateAnswer, FullAnswerAppliedToAnEmptyClientGivesThePublishedTables) {
    ServedDataSet data;
    const SplitAnswer answer = fetchAnswer(data, ServedDataSet::updateQuery(0, {}));
    const QString client = freshClient(data, QStringLiteral("client.db"));
    const QStringList errors = applyAnswer(client, answer);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const QStringList differences =
        tableDifferences(client, dumpOf(data, QStringLiteral("dump.db")));
    EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
    // An absolute number, because two databases could also agree by both being empty.
    EXPECT_EQ(queryInt(client, QStringLiteral("SELECT COUNT(*) FROM zx_pitem")), 2000);
}

// Day after day a client that applies each incremental answer, and one that stays behind and
// catches up in one answer, both end with the publisher's tables; the incremental answers are
// much smaller than a full one and remove what they supersede.
TEST(UpdateAnswer, IncrementalAnswersRemoveWhatTheySupersedeAndConverge) {
    ServedDataSet data;
    const QString daily = freshClient(data, QStringLiteral("daily.db"));
    const QString behind = freshClient(data, QStringLiteral("behind.db"));
    // One answer is applied to both clients, so they start from the same state and can differ
    // later only through the incremental answers.
    const SplitAnswer full = fetchAnswer(data, ServedDataSet::updateQuery(0, {}));
    ASSERT_TRUE(applyAnswer(daily, full).isEmpty());
    ASSERT_TRUE(applyAnswer(behind, full).isEmpty());
    qsizetype fullSize = 0;
    for (const AnswerBlock &b : full.blocks)
        fullSize += b.compressed.size();
    // Two sets of numbers are kept: `start` stays at the first package for the client that lags
    // behind, while `held` moves on with the daily client.
    const auto start = latestNumbers(data);
    auto held = start;

    for (int day = 1; day <= 2; ++day) {
        SCOPED_TRACE(day);
        server::PublishDayOptions options;
        options.dataDir = data.dataDir();
        options.changesPercent = 5;
        const server::PublishDaySummary summary = server::publishDay(options);
        // Without a removed position the answer would have nothing to delete, and the check for
        // delete statements below would prove nothing.
        ASSERT_GT(summary.removedPositions, 0);
        // The new day is already published, but `held` still has the numbers from before it, so
        // the request asks for exactly one step.
        const SplitAnswer delta =
            fetchAnswer(data, ServedDataSet::updateQuery(held.at(0), heldAt(held)));
        ASSERT_TRUE(delta.error.isEmpty());
        // Publishing a day gives every scope a new package, so each scope must send a block.
        ASSERT_EQ(delta.blocks.size(), held.size());
        qsizetype deltaSize = 0;
        bool deletesPositions = false;
        for (const AnswerBlock &b : delta.blocks) {
            EXPECT_TRUE(b.inflated) << b.header.toStdString();
            if (!b.inflated)
                continue;
            // Maps a block back to its key in `held`: the catalogue is scope 0, a price list is
            // its id from field 1.
            const int scope = b.fields[0] == QStringLiteral("catalog") ? 0 : b.fields[1].toInt();
            // Field 3 is the number the block starts from and field 2 the one it leads to: 1 to 2
            // on the first day, 2 to 3 on the second.
            EXPECT_EQ(b.fields[3].toInt(), held.at(scope));
            EXPECT_EQ(b.fields[2].toInt(), held.at(scope) + 1);
            EXPECT_EQ(b.fields[4], QStringLiteral("delta"));
            deltaSize += b.compressed.size();
            // The flag gathers over all blocks of the day, so a delete in one of them is enough; a
            // list that lost no position need not have one.
            for (const PackageLine &l : packageLines(b.text))
                deletesPositions |= l.kind == PackageLine::Exact &&
                                    l.text.startsWith(QStringLiteral("delete from zx_pitem"));
            if (scope != 0) {
                const std::vector<TemplateRows> templates = templateRows(packageLines(b.text));
                const TemplateRows *positions = findTemplate(templates, QStringLiteral("zx_pitem"));
                EXPECT_TRUE(positions) << b.header.toStdString();
                if (positions) {
                    // Only positions stamped with the new package may travel. On the first day
                    // that means PKG = 2, so the unchanged rows of package 1 must not be sent
                    // again.
                    EXPECT_EQ(qint64(positions->rows.size()),
                              pubCount(data, QStringLiteral("SELECT COUNT(*) FROM pub_position "
                                                            "WHERE PRICEID = %1 AND PKG = %2")
                                                 .arg(scope)
                                                 .arg(held.at(scope) + 1)));
                }
            }
        }
        EXPECT_TRUE(deletesPositions);
        // The day's blocks together must stay under a third of the full answer: with a full answer
        // of 90000 bytes, below 30000.
        EXPECT_LT(deltaSize * 3, fullSize);
        const QStringList errors = applyAnswer(daily, delta);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        const QString dump = dumpOf(data, QStringLiteral("dump%1.db").arg(day));
        const QStringList differences = tableDifferences(daily, dump);
        EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
        // Moved on only after the checks above, which compare the blocks with the numbers held
        // before this day.
        held = latestNumbers(data);
    }

    // The lagging client still holds 1 everywhere and two days have passed, so each scope comes as
    // a single block from 1 to 3, not as one block per day.
    const SplitAnswer catchUp =
        fetchAnswer(data, ServedDataSet::updateQuery(start.at(0), heldAt(start)));
    for (const AnswerBlock &b : catchUp.blocks) {
        EXPECT_EQ(b.fields[3].toInt(), 1);
        EXPECT_EQ(b.fields[2].toInt(), 3);
    }
    EXPECT_TRUE(applyAnswer(behind, catchUp).isEmpty());
    const QStringList differences =
        tableDifferences(behind, dumpOf(data, QStringLiteral("dump-final.db")));
    EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();

    // Up to date: no block, and the update check has no line.
    const Reply none = data.get(kGetUpdates + ServedDataSet::updateQuery(held.at(0), heldAt(held)));
    EXPECT_EQ(none.status, 200);
    // A block opens with "##", so a body without it at the start carries none.
    EXPECT_FALSE(none.body.startsWith("##"));
    const Reply check =
        data.get(kCheckUpdates + ServedDataSet::updateQuery(held.at(0), heldAt(held)));
    EXPECT_FALSE(check.body.contains("<br>"));
}

// Which blocks a request gets: the scope, the number it starts from and the price column.
TEST(UpdateAnswer, RequestStateDecidesTheBlocks) {
    ServedDataSet data;
    const auto numbers = latestNumbers(data);
    // The catalogue's scope is in the map too and is not a list. At least three lists are needed
    // because the cases below name lists 1, 2 and 3.
    const int lists = int(numbers.size()) - 1;
    ASSERT_GE(lists, 3);
    // Price list 3 has three price columns.
    const int column = int(queryInt(
        data.publisherDb(), QStringLiteral("SELECT MAX(ID) FROM pub_pricecol WHERE PRICEID = 3")));
    struct Case {
        const char *name;
        QString query;
        std::vector<std::pair<int, int>> expected; // (scope, from) in order
    };
    // Relies on list ids running from 1 without gaps. A starting number of 0 stands for a full
    // list.
    std::vector<std::pair<int, int>> allLists;
    for (int id = 1; id <= lists; ++id)
        allLists.push_back({id, 0});
    auto without = [&](int excluded) {
        std::vector<std::pair<int, int>> out;
        for (auto p : allLists)
            if (p.first != excluded)
                out.push_back(p);
        return out;
    };
    std::vector<std::pair<int, int>> catalogAndAll = {{0, 0}};
    catalogAndAll.insert(catalogAndAll.end(), allLists.begin(), allLists.end());

    // Lists the client does not mention are sent in full unless excluded, so most cases expect
    // more than they ask for. With three lists, excluding list 2 leaves {1,0} and {3,0}.
    const std::vector<Case> cases = {
        {"new client gets everything", ServedDataSet::updateQuery(0, {}), catalogAndAll},
        {"catalogue held: only the lists", ServedDataSet::updateQuery(1, {}), allLists},
        {"an excluded list not asked for is left out",
         ServedDataSet::updateQuery(1, {}, QStringLiteral("2")), without(2)},
        {"an excluded list asked for still comes",
         ServedDataSet::updateQuery(1, {{2, 0}}, QStringLiteral("2")), allLists},
        {"a list held at its newest package is left out", ServedDataSet::updateQuery(1, {{1, 1}}),
         without(1)},
        {"a number the publisher never had gives a full list",
         ServedDataSet::updateQuery(9, {{1, 99}}), catalogAndAll},
        {"a list the publisher does not know is skipped", ServedDataSet::updateQuery(1, {{777, 3}}),
         allLists},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SplitAnswer answer = fetchAnswer(data, c.query);
        std::vector<std::pair<int, int>> got;
        // value() gives an empty string past the end, so a short header cannot cause a read out of
        // range here.
        for (const AnswerBlock &b : answer.blocks)
            got.push_back(
                {b.fields.value(0) == QStringLiteral("catalog") ? 0 : b.fields.value(1).toInt(),
                 b.fields.value(3).toInt()});
        // Compares order as well as content: the catalogue first, then the lists by rising id.
        EXPECT_EQ(got, c.expected);
    }

    // A chosen price column: the list's positions of that column only.
    const SplitAnswer chosen =
        fetchAnswer(data, ServedDataSet::updateQuery(1, {{3, 0, column}}, QStringLiteral("1,2")));
    // Lists 1 and 2 are excluded, so list 3 is the first block and is the one read below.
    ASSERT_EQ(chosen.blocks.size(), std::size_t(lists - 2));
    const std::vector<TemplateRows> templates = templateRows(packageLines(chosen.blocks[0].text));
    const TemplateRows *positions = findTemplate(templates, QStringLiteral("zx_pitem"));
    ASSERT_TRUE(positions);
    // With no rows the search for a foreign column would pass without having looked at anything.
    ASSERT_FALSE(positions->rows.empty());
    EXPECT_EQ(
        qint64(positions->rows.size()),
        queryInt(
            data.publisherDb(),
            QStringLiteral("SELECT COUNT(*) FROM pub_position WHERE ITVERID = %1").arg(column)));
    // The fourth value of a position row is its price column. As above, the iterator is read only
    // in the failure message, where it points at a real row.
    const auto otherColumn =
        std::find_if(positions->rows.begin(), positions->rows.end(),
                     [column](const QStringList &row) { return row.value(3).toInt() != column; });
    EXPECT_TRUE(otherColumn == positions->rows.end())
        << "a position of another column: " << otherColumn->join(u',').toStdString();

    // Malformed state is refused, not guessed at.
    for (const char *query : {"?CATBKNO=x", "?CATBKNO=0&BKNO=1,2&PRICEID=1",
                              "?CATBKNO=0&PRICEID=1;drop", "?CATBKNO=-1"}) {
        SCOPED_TRACE(query);
        const Reply bad = data.get(kGetUpdates + QString::fromLatin1(query));
        EXPECT_EQ(bad.status, 400);
        EXPECT_FALSE(bad.body.startsWith("##"));
    }
}

// The update check names the same packages as the answer, one line each, in the form the
// client turns into its hint.
TEST(UpdateAnswer, UpdateCheckLinesNameTheWaitingPackages) {
    ServedDataSet data;
    const QString query = ServedDataSet::updateQuery(0, {});
    const SplitAnswer answer = fetchAnswer(data, query);
    // The page is sent in cp1251, so it is decoded before the Cyrillic names can be compared with
    // the block headers.
    const QString check = fromCp1251(data.get(kCheckUpdates + query).body);
    // Every line ends with "<br>", so the split leaves an empty last piece: "a<br>b<br>" gives
    // "a", "b" and "". That piece is taken off before the lines are counted.
    QStringList lines = check.split(QStringLiteral("<br>"));
    EXPECT_TRUE(lines.takeLast().isEmpty()); // nothing after the last line end
    ASSERT_EQ(std::size_t(lines.size()), answer.blocks.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString prefix = QStringLiteral("Response: successfully full ");
        SCOPED_TRACE(lines[i].toStdString());
        EXPECT_TRUE(lines[i].startsWith(prefix));
        EXPECT_TRUE(lines[i].endsWith(u'|'));
        if (!lines[i].startsWith(prefix) || !lines[i].endsWith(u'|'))
            continue;
        // Cutting the prefix and the closing "|" leaves the comma list, which must equal the
        // header fields of the block at the same place in the answer.
        const QStringList record = parseCommaList(lines[i].mid(prefix.size()).chopped(1));
        EXPECT_EQ(record, answer.blocks[std::size_t(i)].fields);
    }
    // 28 is the length of the "Response: successfully full " prefix. Field 6 is the name shown to
    // the user, and the Cyrillic literal proves that decoding worked.
    EXPECT_EQ(parseCommaList(lines[0].mid(28).chopped(1)).value(6), QStringLiteral("Каталог"));

    server::PublishDayOptions options;
    options.dataDir = data.dataDir();
    // Every scope now stands at 2, while the request below holds the catalogue and lists 1 and 2
    // at 1 and does not mention list 3.
    server::publishDay(options);
    const QString later =
        fromCp1251(data.get(kCheckUpdates + ServedDataSet::updateQuery(1, {{1, 1}, {2, 1}})).body);
    // The record reads kind, id, new number, starting number. Scopes held at 1 show "2,1" with no
    // "full"; list 3, which the client lacks, starts from 0 and has the word "full" before its
    // record.
    EXPECT_TRUE(later.startsWith(QStringLiteral("Response: successfully catalog,0,2,1,")));
    EXPECT_TRUE(later.contains(QStringLiteral("Response: successfully price,1,2,1,")));
    EXPECT_TRUE(later.contains(QStringLiteral("Response: successfully full price,3,2,0,")));
}
