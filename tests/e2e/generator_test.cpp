// The generated data set: the same for a seed, and shaped like real price lists.

#include "client_dump.h"
#include "day_publisher.h"
#include "generator.h"
#include "package_applier.h"
#include "publisher_db.h"
#include "test_support.h"

#include "db/sqlite_connection.h"

#include <gtest/gtest.h>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// Builds a data set in its own subfolder and returns that folder's path. The date is fixed, so the
// result does not hang on the day the test runs.
QString generate(const TempFolder &folder, const QString &name, int positions, std::uint64_t seed) {
    server::GenerateOptions options;
    options.dataDir = folder.file(name);
    options.positions = positions;
    options.seed = seed;
    options.date = QDate(2011, 4, 11);
    server::generateDataSet(options);
    return options.dataDir;
}

// Each dump needs its own file name: the first test still compares a.db after the data folder it
// came from has moved on a day.
QString dump(const TempFolder &folder, const QString &dataDir, const QString &name) {
    server::dumpClientTables(dataDir, folder.file(name));
    return folder.file(name);
}

} // namespace

TEST(Generator, SameSeedGivesTheSameDataAndAnotherSeedOther) {
    TempFolder folder;
    const QString a =
        dump(folder, generate(folder, QStringLiteral("a"), 3000, 11), QStringLiteral("a.db"));
    const QString b =
        dump(folder, generate(folder, QStringLiteral("b"), 3000, 11), QStringLiteral("b.db"));
    // Differs from the first two in the seed alone, so a difference can only come from the seed.
    const QString c =
        dump(folder, generate(folder, QStringLiteral("c"), 3000, 12), QStringLiteral("c.db"));
    EXPECT_TRUE(tableDifferences(a, b).isEmpty())
        << tableDifferences(a, b).join(u'\n').toStdString();
    // Guards the check above, which would also pass if the seed were ignored or the comparison
    // found nothing.
    EXPECT_FALSE(tableDifferences(a, c).isEmpty());

    // And so is the next day.
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
        // Only the folder is set, so both copies publish with the same default options.
        server::PublishDayOptions options;
        options.dataDir = folder.file(name);
        server::publishDay(options);
    }
    const QString a2 = dump(folder, folder.file(QStringLiteral("a")), QStringLiteral("a2.db"));
    const QString b2 = dump(folder, folder.file(QStringLiteral("b")), QStringLiteral("b2.db"));
    EXPECT_TRUE(tableDifferences(a2, b2).isEmpty());
    // Publishing must really change the data; otherwise two untouched copies would pass as equal.
    EXPECT_FALSE(tableDifferences(a, a2).isEmpty());
}

// One data set with a fixed seed is checked by SQL counts. Rules are written as a count of the
// rows that break them, which must be 0; features that must occur somewhere are counted and must
// be above 0.
TEST(Generator, DataSetLooksLikeRealPriceLists) {
    TempFolder folder;
    const QString db =
        dump(folder, generate(folder, QStringLiteral("d"), 5000, 1), QStringLiteral("d.db"));
    auto count = [&db](const char *sql) { return queryInt(db, QString::fromUtf8(sql)); };

    EXPECT_EQ(count("SELECT COUNT(*) FROM zx_pitem"), 5000);
    // Tree: three to five levels, each category's DETAILLIST exactly its subtree.
    const char *depths =
        "WITH RECURSIVE d(ID, DEPTH) AS (SELECT ID, 1 FROM zx_tree WHERE PID = 0 "
        "UNION ALL SELECT t.ID, d.DEPTH + 1 FROM zx_tree t JOIN d ON t.PID = d.ID) ";
    // Roots count as depth 1, so the deepest category lies four steps below its root.
    EXPECT_EQ(count((std::string(depths) + "SELECT MAX(DEPTH) FROM d").c_str()), 5);
    // An ID that is no row's PID is a leaf; the shallowest leaf must sit at depth 3, so no branch
    // ends sooner.
    EXPECT_EQ(count((std::string(depths) +
                     "SELECT MIN(DEPTH) FROM d WHERE ID NOT IN (SELECT PID FROM zx_tree)")
                        .c_str()),
              3);
    // The recursion pairs each category with itself and all its descendants. Their IDs, joined in
    // ascending order, must equal DETAILLIST: category 2 with children 5 and 9 needs "2,5,9".
    EXPECT_EQ(count("WITH RECURSIVE sub(ROOT, ID) AS (SELECT ID, ID FROM zx_tree "
                    "UNION ALL SELECT sub.ROOT, t.ID FROM zx_tree t JOIN sub ON t.PID = sub.ID) "
                    "SELECT COUNT(*) FROM zx_tree t WHERE (SELECT group_concat(ID) FROM (SELECT ID "
                    "FROM sub "
                    "WHERE ROOT = t.ID ORDER BY ID)) <> t.DETAILLIST"),
              0);
    // The GLOB finds a character outside the range from space to tilde, so LEAF_SYN must be
    // non-empty printable ASCII.
    EXPECT_EQ(count("SELECT COUNT(*) FROM zx_tree WHERE LEAF_SYN = '' OR LEAF_SYN GLOB '*[^ -~]*'"),
              0);
    // Items hang on leaf categories only, never on one that has children.
    EXPECT_EQ(count("SELECT COUNT(*) FROM zx_item WHERE TREEID IN (SELECT PID FROM zx_tree)"), 0);
    // Offers: matched mostly, in three currencies, with some damaged and demo goods.
    const qint64 unmatched = count("SELECT COUNT(*) FROM zx_pitem WHERE ITEMID = 0");
    // ITEMID 0 marks an offer without an item. The bounds are 5% and 25% of the 5000 offers.
    EXPECT_GT(unmatched, 250);
    EXPECT_LT(unmatched, 1250);
    // A non-zero ITEMID must point to an existing item.
    EXPECT_EQ(count("SELECT COUNT(*) FROM zx_pitem WHERE ITEMID > 0 AND ITEMID NOT IN (SELECT ID "
                    "FROM zx_item)"),
              0);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT PRICETYPE) FROM zx_pitem"), 3);
    EXPECT_GT(count("SELECT COUNT(*) FROM zx_pitem WHERE STATUSID = 2"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM zx_pitem WHERE STATUSID = 3"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM zx_pitem WHERE STOCK = 0"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM zx_pitem WHERE STOCK = 44444444"), 0);
    // Stock stays within 0 to 44444444 and uses only the digits 0 to 4: 1203 passes, 1250 does
    // not.
    EXPECT_EQ(count("SELECT COUNT(*) FROM zx_pitem WHERE STOCK < 0 OR STOCK > 44444444 OR "
                    "CAST(STOCK AS TEXT) GLOB '*[5-9]*'"),
              0);
    // Lists: one to three per supplier, some with two and three columns, one default each.
    EXPECT_EQ(count("SELECT MAX(n) FROM (SELECT COUNT(*) n FROM zx_prices GROUP BY SUPPLIERID)") <=
                  3,
              true);
    // The columns of a price list are its zx_itver rows, grouped here by PRICEID.
    EXPECT_GT(count("SELECT COUNT(*) FROM (SELECT PRICEID FROM zx_itver GROUP BY PRICEID HAVING "
                    "COUNT(*) = 2)"),
              0);
    EXPECT_GT(count("SELECT COUNT(*) FROM (SELECT PRICEID FROM zx_itver GROUP BY PRICEID HAVING "
                    "COUNT(*) = 3)"),
              0);
    // DEFLT is summed over a list's columns: 1 means one default, while two defaults would give 2.
    EXPECT_EQ(count("SELECT COUNT(*) FROM zx_prices p WHERE (SELECT SUM(DEFLT) FROM zx_itver WHERE "
                    "PRICEID = p.ID) <> 1"),
              0);
    // An offer leads to its price list by two paths, through its column and through its zx_list
    // row and that row's zx_pv; both must end at the same PRICEID. The left joins keep offers
    // whose column is absent, so these are counted as errors too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM zx_pitem p LEFT JOIN zx_itver c ON c.ID = p.ITVERID LEFT "
                    "JOIN zx_list f ON "
                    "f.ID = p.ZXLISTID LEFT JOIN zx_pv v ON v.ID = f.PVID WHERE c.PRICEID IS NULL "
                    "OR c.PRICEID <> v.PRICEID"),
              0);
    // Texts that need quoting, and Cyrillic.
    EXPECT_GT(count("SELECT COUNT(*) FROM zx_pitem WHERE DESCR LIKE '%\"%'"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM zx_pitem WHERE DESCR LIKE '%,%'"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM zx_pitem WHERE DESCR LIKE '%;%'"), 0);
    EXPECT_GT(count("SELECT COUNT(*) FROM zx_supplier WHERE NME LIKE '%\"%'"), 0);
    // The pattern ends in a blank before the wildcard, so the Cyrillic words must be followed by
    // more text.
    EXPECT_GT(count("SELECT COUNT(*) FROM zx_item WHERE DESCR LIKE 'Жесткий диск %'"), 0);
    // Sixty days of rates; every file's day has its rates.
    EXPECT_EQ(count("SELECT COUNT(*) FROM mn_curse"), 60);
    // The cast drops a fraction of a day from PRICEDTE, so 40644.75 is looked up as 40644 among
    // the days that have rates.
    EXPECT_EQ(count("SELECT COUNT(*) FROM zx_list WHERE CAST(PRICEDTE AS INTEGER) NOT IN (SELECT "
                    "DTE FROM mn_curse)"),
              0);
}
