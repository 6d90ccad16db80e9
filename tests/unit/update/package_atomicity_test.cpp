// An answer applies whole or not at all: when it ends early every block is rolled back, the
// package numbers included, and the connection is left without a transaction.

#include "package_test_support.h"

#include "text/cp1251.h"
#include "update/package_applier.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::test;

namespace {

QByteArray firstBlock() {
    return answerBlock(header(u"catalog"_s, 0, 25),
                       packageFile({u"query_types: int,str"_s,
                                    u"query_templ: insert into zx_vendor (ID, NME) values (?,?)"_s,
                                    u"7,\"ACME Corp\""_s}));
}

QByteArray priceFile() {
    return packageFile({u"query_exact: insert into zx_prices (ID, NME) values (12, 'p')"_s});
}

TEST(PackageAtomicity, AnAnswerThatEndsEarlyLeavesNothingBehind) {
    QByteArray damaged =
        answerBlock(header(u"price"_s, 12, 5, u"2024-03-05 14:07:09"_s, u"P"_s), priceFile());
    // Flip bytes in the middle of the compressed data (after the two openings and header).
    const qsizetype dataAt = damaged.indexOf("##END DESCR##") + 13 + 14;
    damaged[dataAt + 4] = char(damaged[dataAt + 4] ^ 0x5A);
    damaged[dataAt + 5] = char(damaged[dataAt + 5] ^ 0xA5);

    QByteArray truncated =
        answerBlock(header(u"price"_s, 12, 5, u"2024-03-05 14:07:09"_s, u"P"_s), priceFile());
    truncated.remove(truncated.size() - 12 - 6, 6);

    QByteArray unterminated = answerBlock(header(u"catalog"_s, 0, 26), priceFile());
    unterminated.chop(12);

    struct Case {
        const char *name;
        QByteArray second;
    } cases[] = {
        {"damaged compressed data", damaged},
        {"truncated compressed data", truncated},
        {"no end marker", unterminated},
        {"header of five fields", answerBlock(u"catalog,0,26,0,0"_s, priceFile())},
        {"price header without its name",
         answerBlock(u"price,12,5,0,0,\"2024-03-05 14:07:09\""_s, priceFile())},
        {"invalid date",
         answerBlock(header(u"catalog"_s, 0, 26, u"2024-13-05 14:07:09"_s), priceFile())},
        {"date that is no date",
         answerBlock(header(u"catalog"_s, 0, 26, u"yesterday"_s), priceFile())},
        {"empty header", QByteArray("##BEGIN DESCR##") + "##END DESCR##"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SqliteConnection db;
        openWithSchema(db);
        db.exec(u"insert into zx_params (ID, PVAL) values (1102, '24'), (50012, '4')");
        ReportLog reports;
        EXPECT_THROW(applyUpdateAnswer(db, firstBlock() + c.second, reports.fn()), PackageError);
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(scalarInt(db, u"select count(*) from zx_vendor"_s), 0);
        EXPECT_EQ(scalarInt(db, u"select count(*) from zx_prices"_s), 0);
        EXPECT_EQ(rowsOf(db, u"select ID, PVAL from zx_params order by ID"_s),
                  u"1102|24;50012|4"_s);
        // The first block was applied before the second one failed.
        EXPECT_EQ(reports.comments().value(0),
                  u"Установка общих данных от "_s +
                      packageDateText(45356 + 14 / 24.0 + 7 / 1440.0 + 9 / 86400.0));
        // Usable again: the same packages apply at the next try.
        applyUpdateAnswer(db, firstBlock(), {});
        EXPECT_EQ(scalarText(db, u"select PVAL from zx_params where ID = 1102"_s), u"25"_s);
    }
}

TEST(PackageAtomicity, PackageErrorsSayWhatWasWrong) {
    struct Case {
        QByteArray answer;
        const char *says;
    } cases[] = {
        {answerBlock(u"catalog,0,26,0,0"_s, priceFile()), "5 fields, 6 are needed"},
        {answerBlock(header(u"catalog"_s, 0, 1, u"2024-02-30 10:00:00"_s), priceFile()),
         "not a valid date"},
        {answerBlock(header(u"catalog"_s, 0, 1), priceFile()).chopped(12), "no end marker"},
        {QByteArray("##BEGIN DESCR##") + toCp1251(header(u"catalog"_s, 0, 1)) +
             "##END DESCR####BEGIN FILE##not zlib##END FILE##",
         "damaged"},
    };
    for (const Case &c : cases) {
        SqliteConnection db;
        openWithSchema(db);
        try {
            applyUpdateAnswer(db, c.answer, {});
            ADD_FAILURE() << "no PackageError for " << c.says;
        } catch (const PackageError &e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(PackageAtomicity, ATransactionTheDatabaseRollsBackEndsTheAnswer) {
    // A full database makes SQLite roll the whole transaction back by itself; the rows after
    // it must not be committed one by one, nor the package number recorded.
    SqliteConnection db;
    openWithSchema(db);
    db.exec(u"insert into zx_params (ID, PVAL) values (1102, '24')");
    const qint64 pages = scalarInt(db, u"PRAGMA page_count"_s);
    db.exec(u"PRAGMA max_page_count = "_s + QString::number(pages + 3));
    QStringList lines = {u"query_types: int,str"_s,
                         u"query_templ: insert into zx_vendor (ID, NME) values (?,?)"_s};
    for (int i = 1; i <= 100; ++i)
        lines.append(QString::number(i) + u',' + QString(900, u'x'));
    const QByteArray answer = answerBlock(header(u"catalog"_s, 0, 25), packageFile(lines));

    EXPECT_THROW(applyUpdateAnswer(db, answer, {}), PackageError);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(scalarInt(db, u"select count(*) from zx_vendor"_s), 0);
    EXPECT_EQ(scalarText(db, u"select PVAL from zx_params where ID = 1102"_s), u"24"_s);

    db.exec(u"PRAGMA max_page_count = 1000000");
    applyUpdateAnswer(db, answer, {});
    EXPECT_EQ(scalarInt(db, u"select count(*) from zx_vendor"_s), 100);
    EXPECT_EQ(scalarText(db, u"select PVAL from zx_params where ID = 1102"_s), u"25"_s);
}

} // namespace
