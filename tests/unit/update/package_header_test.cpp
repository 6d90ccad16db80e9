// The price-list identifier of a "price" header decides which setting receives the block's
// package number. Only a list the request named, or one the same answer creates, may be
// named; any other header refuses its block whole, and no answer reaches a setting below
// 50001.

#include "package_test_support.h"

#include "update/package_applier.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;
using namespace vexlo::test;

namespace {

// The settings an attacker would want: the proxy (1000 to 1004), the account and the
// catalogue number; and the package number of the one list the request names (3).
constexpr auto kSeededSettings =
    u"1000|0;1001|proxy.local;1002|3128;1003|user;1004|secret;1100|42;1102|40;50003|5";

class PackageHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        openWithSchema(db);
        // List 3 is wanted, list 4 is marked not to be loaded, so no request names it.
        db.exec(u"insert into zx_prices (ID, NME) values (3, 'three'), (4, 'four');"
                "insert into user_price_info (PRICEID, NOTLOAD) values (4, 1);"
                "insert into zx_params (ID, PVAL) values (1000, '0'), (1001, 'proxy.local'), "
                "(1002, '3128'), (1003, 'user'), (1004, 'secret'), (1100, '42'), (1102, '40'), "
                "(50003, '5');");
    }

    // A "price" block with field 1 written as given, package number 777, whose file writes a
    // vendor (and, when asked, creates the price list `creates`).
    static QByteArray priceBlock(const QString &identifier, qint64 creates = 0) {
        QStringList lines = {u"query_exact: insert into zx_vendor (ID, NME) values (9, 'x')"_s};
        if (creates != 0)
            lines.append(u"query_exact: insert into zx_prices (ID, NME) values ("_s +
                         QString::number(creates) + u", 'new')"_s);
        return answerBlock(u"price,"_s + identifier + u",777,0,0,\"2024-03-05 14:07:09\",P"_s,
                           packageFile(lines));
    }
    // A block after it, which must still apply.
    static QByteArray catalogBlock() {
        return answerBlock(
            header(u"catalog"_s, 0, 41),
            packageFile({u"query_exact: insert into zx_vendor (ID, NME) values (10, 'y')"_s}));
    }

    QString settingsBesidesTheMark() {
        return rowsOf(db, u"select ID, PVAL from zx_params where ID <> 1104 order by ID"_s);
    }

    SqliteConnection db;
};

TEST_F(PackageHeaderTest, AHeaderNamingNoListOfOursIsRefusedWhole) {
    struct Case {
        const char *name;
        QString identifier;
        qint64 creates; // the price list the block itself inserts (0: none)
    } cases[] = {
        {"negative, aiming at the proxy switch (50000 - 49000 = 1000)", u"-49000"_s, 0},
        {"negative, aiming at the proxy port", u"-48998"_s, 0},
        {"negative, aiming at the catalogue number", u"-48898"_s, 0},
        {"zero", u"0"_s, 0},
        {"huge: 50000 + n passes the largest int", u"2147433648"_s, 2147433648},
        {"huge beyond 64 bits", u"99999999999999999999"_s, 0},
        {"not a number", u"abc"_s, 0},
        {"digits and letters", u"3abc"_s, 0},
        {"a fraction", u"3.5"_s, 0},
        {"empty", u"\"\""_s, 0},
        {"a list of ours that is not loaded", u"4"_s, 0},
        {"a list neither asked for nor created", u"8"_s, 0},
        {"a list the block creates under another number", u"8"_s, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(u"delete from zx_vendor; delete from zx_prices where ID not in (3, 4);"
                "delete from zx_params where ID not in (1000, 1001, 1002, 1003, 1004, 1100, "
                "1102, 50003)");
        ReportLog reports;
        applyUpdateAnswer(db, priceBlock(c.identifier, c.creates) + catalogBlock(), reports.fn());

        EXPECT_EQ(rowsOf(db, u"select ID from zx_vendor order by ID"_s).toStdString(), "10")
            << "the refused block wrote nothing, the next one was applied";
        EXPECT_EQ(rowsOf(db, u"select ID from zx_prices order by ID"_s).toStdString(), "3;4");
        EXPECT_EQ(
            settingsBesidesTheMark().toStdString(),
            QString::fromUtf16(kSeededSettings).replace(u"1102|40"_s, u"1102|41"_s).toStdString());
        const QStringList errors = reports.errors();
        ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(errors[0].startsWith(u"1051: block 1 refused: "_s)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(u"   price,"_s)) << errors[0].toStdString();
        EXPECT_FALSE(db.inTransaction());
    }
}

TEST_F(PackageHeaderTest, ARequestedOrNewlyCreatedListRecordsItsNumber) {
    struct Case {
        const char *name;
        QByteArray answer;
        qint64 settingId;
        QString vendors;
    } cases[] = {
        {"the list the request named", priceBlock(u"3"_s), 50003, u"9"_s},
        {"a list the block creates", priceBlock(u"8"_s, 8), 50008, u"9"_s},
        {"a list an earlier block of the answer creates",
         answerBlock(header(u"catalog"_s, 0, 41),
                     packageFile({u"query_exact: insert into zx_prices (ID, NME) values (11, "
                                  "'n')"_s})) +
             priceBlock(u"11"_s),
         50011, u"9"_s},
        {"the largest identifier whose setting is still an int",
         priceBlock(u"2147433647"_s, 2147433647), 2147483647, u"9"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(u"delete from zx_vendor; delete from zx_prices where ID not in (3, 4);"
                "delete from zx_params where ID > 50003 or ID = 1104");
        ReportLog reports;
        applyUpdateAnswer(db, c.answer, reports.fn());
        EXPECT_EQ(scalarText(db, u"select PVAL from zx_params where ID = "_s +
                                     QString::number(c.settingId)),
                  u"777"_s);
        EXPECT_EQ(rowsOf(db, u"select ID from zx_vendor order by ID"_s), c.vendors);
        EXPECT_TRUE(reports.errors().isEmpty()) << reports.errors().join(u'\n').toStdString();
        EXPECT_EQ(scalarText(db, u"select PVAL from zx_params where ID = 1000"_s), u"0"_s);
    }
}

// The update run passes the lists its request named; a list the database has but the request
// left out is not taken.
TEST_F(PackageHeaderTest, OnlyTheListsOfTheRequestItselfCount) {
    db.exec(u"insert into zx_prices (ID, NME) values (5, 'five')");
    ReportLog reports;
    applyUpdateAnswer(db, priceBlock(u"5"_s) + priceBlock(u"3"_s), reports.fn(), QSet<int>{3});
    EXPECT_EQ(scalarText(db, u"select PVAL from zx_params where ID = 50003"_s), u"777"_s);
    EXPECT_EQ(scalarInt(db, u"select count(*) from zx_params where ID = 50005"_s), 0);
    ASSERT_EQ(reports.errors().size(), 1);
    EXPECT_TRUE(reports.errors()[0].startsWith(u"1051: block 1 refused: price list 5 was not "
                                               "asked for"_s))
        << reports.errors()[0].toStdString();
}

} // namespace
