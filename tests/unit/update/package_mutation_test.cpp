// Thousands of damaged answers, made from a valid one by a fixed-seed generator: applying them
// never crashes, fails only with PackageError, never leaves a transaction open and never
// reaches the user's tables. (tests/fuzz holds the libFuzzer target for longer runs.)

#include "package_test_support.h"

#include "update/package_applier.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::test;

namespace {

// The lines vary the syntax that edits can hit: query_types before and after query_templ, a row
// with three values for four parameters, doubled quotes, an empty line and a row that follows
// query_exact.
QByteArray seedFile() {
    return packageFile({
        u"#### seed"_s,
        u"query_types: int,str,flt,dte"_s,
        u"query_templ: insert into zx_list (ID, DESCR, PVID, PRICEDTE) values (?,?,?,?)"_s,
        u"1,\"a b\",1.5,\"2024-01-02 03:04:05\""_s,
        u"2,,\"2,5\""_s,
        u"query_endof"_s,
        u"query_templ: replace into MHN_CURSE (DTE, USD, EUR) values (?,?,?)"_s,
        u"query_types: int,flt,flt"_s,
        u"45000,90,99"_s,
        u"query_exact: delete from zx_tree where ID > 5"_s,
        u""_s,
        u"3,\"quote \"\" inside\",x"_s,
    });
}

// Both blocks carry the same file under different headers, a catalog one for list 0 and a named
// price one for list 4, so damage to one block can leave the other whole.
QByteArray seedAnswer(const QByteArray &file) {
    return answerBlock(header(u"catalog"_s, 0, 3), file) +
           answerBlock(header(u"price"_s, 4, 9, u"2024-03-05 00:00:00"_s, u"P"_s), file);
}

// The engine's output is fixed by the C++ standard but uniform_int_distribution's algorithm is
// not, so a seed repeats its edits within one standard library and may give others elsewhere.
class Mutator {
public:
    explicit Mutator(quint32 seed) : m_rng(seed) {}

    // The bounds are inclusive, hence n - 1; n must be at least 1, since an empty range is
    // undefined behaviour.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    void mutate(QByteArray &bytes) {
        // The NUL piece is built by length because a string literal holding only NUL would be
        // taken as empty.
        static const QByteArray pieces[] = {
            "##END DESCR##",
            "##END FILE##",
            "\"",
            ",",
            "\r",
            "\n",
            "query_templ: ",
            "query_types: ",
            "query_exact: ",
            "\xEF\xBB\xBF",
            "\xFF\xFE",
            "mhn_curse",
            "?",
            "dte",
            "int",
            QByteArray(1, '\0'),
        };
        const int edits = 1 + below(4);
        for (int e = 0; e < edits; ++e) {
            // Drawn again for each edit, as the previous one may have changed the size. Empty
            // input gets 0, because below(0) is not allowed.
            const int at = bytes.isEmpty() ? 0 : below(int(bytes.size()));
            switch (below(6)) {
            case 0:
                if (!bytes.isEmpty())
                    bytes[at] = char(below(256));
                break;
            case 1:
                if (!bytes.isEmpty())
                    bytes[at] = char(bytes[at] ^ (1 << below(8)));
                break;
            case 2:
                // This is the only edit that can refill an array emptied by an earlier truncation
                // or removal.
                bytes.insert(at, pieces[below(int(std::size(pieces)))]);
                break;
            case 3:
                // A length that runs past the end removes just the bytes that are left.
                bytes.remove(at, 1 + below(16));
                break;
            case 4:
                bytes.truncate(at);
                break;
            case 5:
                // Repeats up to 64 bytes at a second random position; mid() gives a shorter piece
                // near the end.
                if (!bytes.isEmpty())
                    bytes.insert(below(int(bytes.size())), bytes.mid(at, 1 + below(64)));
                break;
            }
        }
    }

private:
    std::mt19937 m_rng;
};

TEST(PackageMutation, DamagedAnswersFailCleanly) {
    SqliteConnection db;
    openWithSchema(db);
    db.exec(u"insert into cfg_item (ID, PITEMID) values (1, 1); insert into user_item (ID, PN) "
            "values (1, 'u'); insert into zx_params (ID, PVAL) values (1501, '1')");
    const qint64 schemaObjects = scalarInt(db, u"select count(*) from sqlite_master"_s);

    const QByteArray file = seedFile();
    const QByteArray answer = seedAnswer(file);
    // One generator serves the whole loop, so iteration i depends on the draws of all earlier
    // ones; to reproduce a failure, run from iteration 0.
    Mutator mutator(20240305);
    int applied = 0, failed = 0;
    for (int i = 0; i < 3000; ++i) {
        QByteArray candidate;
        if (i % 2 == 0) {
            // Damage the answer itself: markers, headers and compressed data.
            candidate = answer;
            mutator.mutate(candidate);
        } else {
            // Damage the package text and compress it again, so that it reaches the lines.
            QByteArray text = file;
            mutator.mutate(text);
            // Compressing after the damage keeps the zlib stream and its checksum valid; both
            // blocks get the same damaged text.
            candidate = seedAnswer(text);
        }
        qint64 lines = 0;
        try {
            applyUpdateAnswer(db, candidate,
                              [&lines](qint64, qint64, bool, const QString &) { ++lines; });
            ++applied;
        } catch (const PackageError &) {
            ++failed;
        } catch (const std::exception &e) {
            ADD_FAILURE() << "iteration " << i << ": " << e.what();
        }
        // Stops the test at once, since an open transaction would carry over into the next
        // iteration on the shared connection.
        ASSERT_FALSE(db.inTransaction()) << "iteration " << i;
    }
    EXPECT_EQ(scalarInt(db, u"select count(*) from sqlite_master"_s), schemaObjects);
    EXPECT_EQ(rowsOf(db, u"select ID, PITEMID from cfg_item"_s), u"1|1"_s);
    EXPECT_EQ(rowsOf(db, u"select ID, PN from user_item"_s), u"1|u"_s);
    // Both outcomes were exercised.
    EXPECT_GT(applied, 300);
    // Each limit is a tenth of the 3000 runs, so the test cannot pass with damage that is nearly
    // always rejected or nearly always harmless.
    EXPECT_GT(failed, 300);
}

} // namespace
