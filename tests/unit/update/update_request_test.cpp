/*
 * Checks both ends of the update exchange: the query string built from the database and settings,
 * and the hint lines read from the server's answer. The request tests fill an in-memory database
 * first and then compare the lists and the whole query. The answer is tested twice, first through
 * the parser alone and then through TDM, whose flag, hint and status panel signal must follow the
 * parser's result.
 */
#include "test_support.h"

#include "catalog_builder.h"

#include "db/parameters.h"
#include "db/schema.h"
#include "db/settings_store.h"
#include "db/sqlite_connection.h"
#include "db/tdm.h"
#include "update/update_request.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

class RequestListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.open();
        createSchema(db);
    }
    // Builds the lists anew from the current tables and settings, so call it after the test data
    // is in place.
    UpdateRequestLists lists() { return buildRequestLists(db, settings); }
    // Must stay declared before settings, which is constructed from it and has to be destroyed
    // first.
    SqliteConnection db{u":memory:"_s};
    SettingsStore settings{db};
};

} // namespace

TEST_F(RequestListsTest, NewDatabaseSendsEmptyListsAndCatalogueZero) {
    // Empty lists keep their keys in the query, with nothing after the equals sign.
    const QString q =
        updateQuery(settings.GetIntParamByID(Param::AccountId, 0),
                    settings.GetIntParamByID(Param::CatalogPackageNo, 0), lists(), u"KEY"_s);
    EXPECT_EQ(q, u"?USERID=0&CATBKNO=0&BKNO=&PRICEID=&IGNORE=&ITVER=&OPKEY=KEY"_s);
}

TEST_F(RequestListsTest, WantedListsAreParallelAndRulesRowsAreIgnored) {
    test::CatalogBuilder(db)
        .priceList({.id = 10, .name = u"A"_s})
        .priceList({.id = 20, .name = u"B"_s})
        .priceList({.id = 30, .name = u"C"_s})
        .priceList({.id = 40, .name = u"D"_s})
        .priceRule({.priceListId = 20, .notLoad = 1, .columnId = 0})
        .priceRule({.priceListId = 30, .notLoad = 0, .columnId = 301})
        .priceRule({.priceListId = 99, .notLoad = 1});
    // List 40 gets no package number, which must come out as 0. List 20 gets 5, yet that number
    // must not appear, because its rule has notLoad set.
    settings.SetIntParamByID(Param::priceListPackageNo(10), 7);
    settings.SetIntParamByID(Param::priceListPackageNo(20), 5);
    settings.SetIntParamByID(Param::priceListPackageNo(30), 12);
    settings.SetIntParamByID(Param::AccountId, 4242);
    settings.SetIntParamByID(Param::CatalogPackageNo, 88);
    const UpdateRequestLists l = lists();
    // The same position in BKNO, PRICEID and ITVER describes one list: the second entries say that
    // list 30 has package 12 and column 301. List 99 has a rule but no price list, so it shows up
    // in IGNORE alone.
    EXPECT_EQ(l.BKNO, u"7,12,0"_s);
    EXPECT_EQ(l.PRICEID, u"10,30,40"_s);
    EXPECT_EQ(l.ITVER, u"0,301,0"_s);
    EXPECT_EQ(l.IGNORE, u"20,30,99"_s) << "every rules row, loaded or not";
    const QString q = updateQueryFromDatabase(db, settings);
    // Only the start is compared, because OPKEY is generated afresh for each query.
    EXPECT_TRUE(q.startsWith(u"?USERID=4242&CATBKNO=88&BKNO=7,12,0&PRICEID=10,30,40&IGNORE=20,30,"
                             "99&ITVER=0,301,0&OPKEY="_s))
        << q.toStdString();
    EXPECT_EQ(clientVersionQuery(4242), u"?USERID=4242&CLIENTVER=3"_s);
}

TEST(OpKey, FiftyOneCharactersFromTheAlphabetAndFreshEachTime) {
    const QRegularExpression form(u"^[0-9a-zA-Z]{51}$"_s);
    QSet<QString> keys;
    QSet<QChar> chars;
    for (int i = 0; i < 200; ++i) {
        const QString key = generateOpKey();
        EXPECT_TRUE(form.match(key).hasMatch()) << key.toStdString();
        keys.insert(key);
        for (QChar c : key)
            chars.insert(c);
    }
    EXPECT_EQ(keys.size(), 200);
    // 200 keys of 51 characters give 10200 draws over 62 characters, so with even draws the chance
    // of one never appearing is negligible.
    EXPECT_EQ(chars.size(), 62) << "every character of the alphabet turns up";
}

TEST(CheckUpdatesResponse, HintLinesFromPackageRecords) {
    const QString rec1 = uR"(catalog,0,1501,x,y,"2011-04-11 08:31:36",Каталог,z|)"_s;
    // The two empty outcomes differ: an empty list means there is nothing to offer, while nullopt
    // marks a record too short to read. TDM treats them differently, as the next test shows.
    const struct {
        const char *name;
        QString response;
        std::optional<QStringList> entries;
    } cases[] = {
        {"one catalogue record", u"Response: successfully full "_s + rec1 + u"<br>"_s,
         QStringList{u"Каталог от 11-04-2011 08:31:36"_s}},
        {"two records on a line: the second wins",
         u"Response: successfully "_s + rec1 +
             uR"(price,3,9,x,y,"2011-05-01 00:00:00",Ноутбуки,q|<br>)"_s,
         QStringList{u"Ноутбуки от 01-05-2011 00:00:00"_s}},
        {"prefix only", u"Response: successfully <br>"_s, QStringList{}},
        {"no <br>", u"Response: successfully full "_s + rec1, QStringList{}},
        {"error text", u"Couldn't connect to server"_s, QStringList{}},
        {"line without the prefix", u"Something "_s + rec1 + u"<br>"_s, QStringList{}},
        {"short record", u"Response: successfully a,b,c|<br>"_s, std::nullopt},
        {"sorted, duplicates kept",
         u"Response: successfully "_s + uR"(p,1,1,x,y,"2012-01-02 10:00:00",яблоко|<br>)"_s +
             u"Response: successfully "_s + uR"(p,1,1,x,y,"2012-01-02 10:00:00",Арбуз|<br>)"_s +
             u"Response: successfully "_s + uR"(p,1,1,x,y,"2012-01-02 10:00:00",Арбуз|<br>)"_s +
             u"Response: successfully "_s + uR"(p,1,1,x,y,"2012-01-02 10:00:00",Ёж|<br>)"_s,
         QStringList{u"Арбуз от 02-01-2012 10:00:00"_s, u"Арбуз от 02-01-2012 10:00:00"_s,
                     u"Ёж от 02-01-2012 10:00:00"_s, u"яблоко от 02-01-2012 10:00:00"_s}},
    };
    // The sorted case needs more than code unit order: Ё (U+0401) lies before А (U+0410), yet Ёж
    // is expected after Арбуз.
    for (const auto &c : cases)
        EXPECT_EQ(parseCheckUpdatesResponse(c.response), c.entries) << c.name;
}

TEST(CheckUpdatesResponse, DataModuleStateFollowsTheAnswer) {
    // Declared before dm so that the folder outlives the data module using it.
    test::TempFolder dir;
    TDM::Options o;
    o.folders = {dir.path(), dir.path() + u"/u"_s};
    TDM dm(std::move(o));
    QStringList panel;
    // Connected before the first answer, so that the list holds every panel change the answers
    // cause.
    QObject::connect(&dm, &TDM::statusPanelChanged,
                     [&](int p, const QString &t) { panel << QString::number(p) + u':' + t; });
    dm.CheckUpdatesResponse(
        uR"(Response: successfully full catalog,0,1,x,y,"2011-04-11 08:31:36",Каталог|<br>)"_s);
    EXPECT_TRUE(dm.FUpdatesAvalaible);
    // Each hint line ends with a line feed, the last one included.
    EXPECT_EQ(dm.UpdateHint, u"Каталог от 11-04-2011 08:31:36\n"_s);
    dm.CheckUpdatesResponse(u"Response: successfully a,b|<br>"_s); // short record: no change
    EXPECT_TRUE(dm.FUpdatesAvalaible);
    // An error text parses to an empty list, which clears the flag and the hint, unlike the short
    // record before it.
    dm.CheckUpdatesResponse(u"Couldn't connect to server"_s);
    EXPECT_FALSE(dm.FUpdatesAvalaible);
    EXPECT_EQ(dm.UpdateHint, QString());
    // Three answers give two signals: the short record emits none, and the error text empties
    // panel 3.
    EXPECT_EQ(panel, (QStringList{u"3:Доступны обновления"_s, u"3:"_s}));
}
