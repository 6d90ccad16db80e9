// A block whose data inflates far beyond what a package file can be (a deflate bomb) is
// refused whole: nothing of its answer is applied and no package number is recorded.

#include "package_test_support.h"

#include "update/decompress.h"
#include "update/package_applier.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::test;

namespace {

// A vendor row, then `commentBytes` of comment lines: legal, and compressing about a
// thousand to one.
QByteArray vendorFileWithComments(qsizetype commentBytes) {
    QByteArray file = packageFile({u"query_types: int,str"_s,
                                   u"query_templ: insert into zx_vendor (ID, NME) values (?,?)"_s,
                                   u"7,\"ACME Corp\""_s});
    const QByteArray line = QByteArray(62, '#') + '\n';
    file.reserve(file.size() + commentBytes + line.size());
    while (file.size() < commentBytes)
        file += line;
    return file;
}

} // namespace

TEST(PackageBounds, ADeflateBombIsRefusedAndNothingOfItsAnswerApplied) {
    SqliteConnection db(u":memory:"_s);
    openWithSchema(db);
    const QByteArray bombFile = vendorFileWithComments(qsizetype(96) << 20);
    const QByteArray bomb = answerBlock(header(u"catalog"_s, 0, 25), bombFile);
    ASSERT_LT(bomb.size(), qsizetype(1) << 20) << "96 MiB inflated from under 1 MiB";

    ReportLog log;
    EXPECT_THROW(applyUpdateAnswer(db, bomb, log.fn()), PackageError);
    EXPECT_EQ(scalarInt(db, u"select count(*) from zx_vendor"_s), 0);
    EXPECT_EQ(scalarInt(db, u"select count(*) from zx_params where ID = 1102"_s), 0);
    EXPECT_FALSE(db.inTransaction());

    // A bomb behind a good block takes the good block with it.
    const QByteArray good = answerBlock(
        header(u"price"_s, 12, 3, u"2024-03-05 14:07:09"_s, u"P"_s),
        packageFile({u"query_exact: insert into zx_prices (ID, NME) values (12, 'p')"_s}));
    EXPECT_THROW(applyUpdateAnswer(db, good + bomb, log.fn()), PackageError);
    EXPECT_EQ(scalarInt(db, u"select count(*) from zx_prices"_s), 0);
    EXPECT_EQ(scalarInt(db, u"select count(*) from zx_params"_s), 0);
}

TEST(PackageBounds, ASmallFileOfRepeatedTextIsStillApplied) {
    // Below the floor the ratio does not count: 3 MiB of comments compress about a
    // thousand to one and are a legal package.
    SqliteConnection db(u":memory:"_s);
    openWithSchema(db);
    ReportLog log;
    applyUpdateAnswer(db, answerBlock(header(u"catalog"_s, 0, 25), vendorFileWithComments(3 << 20)),
                      log.fn());
    EXPECT_EQ(scalarText(db, u"select NME from zx_vendor where ID = 7"_s), u"ACME Corp"_s);
    EXPECT_EQ(scalarInt(db, u"select PVAL from zx_params where ID = 1102"_s), 25);
}

TEST(PackageBounds, InflatedSizeLimits) {
    constexpr qint64 MiB = qint64(1) << 20;
    const struct {
        const char *name;
        qint64 compressed, inflated;
        bool allowed;
    } cases[] = {
        {"small file, any ratio", 1000, 4 * MiB, true},
        {"just past the floor at a ratio of 1000", 4200, 4 * MiB + 1, false},
        {"ratio 200 exactly", 2 * MiB, 400 * MiB, true},
        {"ratio just over 200", 1 * MiB, 200 * MiB + 1, false},
        {"a real package: 33 MB at a ratio of 10", 33 * MiB, 330 * MiB, true},
        {"the absolute bound", 100 * MiB, 768 * MiB, true},
        {"past the absolute bound at a ratio of 8", 100 * MiB, 768 * MiB + 1, false},
        {"2.2 MB to 1 GiB", 2306867, 1024 * MiB, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inflatedSizeAllowed(c.compressed, c.inflated), c.allowed) << c.name;
}

TEST(PackageBounds, InflateZlibRefusesABomb) {
    const QByteArray zeros(qsizetype(64) << 20, '\0');
    EXPECT_THROW(inflateZlib(zlibCompress(zeros)), DecompressError);
    const QByteArray small(qsizetype(1) << 20, '\0');
    EXPECT_EQ(inflateZlib(zlibCompress(small)), small);
}
