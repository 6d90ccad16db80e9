/*
 * Checks how SettingsStore reads and writes the rows of zx_params: when a setter writes or skips,
 * what a getter makes of missing or malformed values, and what happens on a closed or read-only
 * connection. The tests compare the raw row, its storage type and the number of changed rows,
 * because a skipped write cannot be seen through the getters. Integer and text setters treat a
 * missing row as 0 or empty and skip an equal value, while boolean and real setters always create
 * the row. The last test covers the getters that take their default from the settings table.
 */
#include "test_support.h"

#include "db/parameters.h"
#include "db/schema.h"
#include "db/settings_store.h"
#include "db/sqlite_connection.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// The order of the members matters: settings is built from db, so db must come first, and dir is
// declared before db so that it outlives the connection. The store is created while the connection
// is still closed; SetUp opens it before a test uses it.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.setFileName(dir.file(u"db.dat"_s));
        db.open();
        createSchema(db);
    }
    // Rows changed on the connection since it opened.
    int changes() const { return sqlite3_total_changes(db.handle()); }
    // Puts the storage type before the value, since numbers are stored as text too: port 8080
    // reads as "text:8080". A missing row gives a marker of its own, distinct from an empty value,
    // which gives "text:".
    QString stored(int id) {
        Statement st =
            db.prepare(u"select typeof(PVAL) || ':' || PVAL from zx_params where ID = ?");
        st.bind(1, id);
        return st.step() ? st.columnText(0) : u"<no row>"_s;
    }
    // Writes past the store, so a test can plant values the setters would not produce, such as
    // "abc" for a number.
    void put(int id, const QString &value) {
        Statement st = db.prepare(u"insert or replace into zx_params (ID, PVAL) values (?, ?)");
        st.bind(1, id).bind(2, value);
        st.run();
    }
    test::TempFolder dir;
    SqliteConnection db;
    SettingsStore settings{db};
};

} // namespace

TEST_F(SettingsTest, IntegerSettingWritesOnlyWhatDiffers) {
    EXPECT_EQ(settings.GetIntParamByID(Param::ProxyPort, 3128), 3128);
    // The setter compares with 0 when there is no row, so storing 0 has no effect here and the
    // getter still answers 3128, not 0. Once a row holds 8080, the same call does write, and 0 is
    // then read back.
    settings.SetIntParamByID(Param::ProxyPort, 0);
    EXPECT_EQ(stored(Param::ProxyPort), u"<no row>"_s) << "0 equals the missing row's 0";
    EXPECT_EQ(settings.GetIntParamByID(Param::ProxyPort, 3128), 3128);

    settings.SetIntParamByID(Param::ProxyPort, 8080);
    EXPECT_EQ(stored(Param::ProxyPort), u"text:8080"_s);
    EXPECT_EQ(settings.GetIntParamByID(Param::ProxyPort, 3128), 8080);

    const int before = changes();
    settings.SetIntParamByID(Param::ProxyPort, 8080);
    EXPECT_EQ(changes(), before) << "the same value writes nothing";

    settings.SetIntParamByID(Param::ProxyPort, 0);
    EXPECT_EQ(stored(Param::ProxyPort), u"text:0"_s);
    EXPECT_EQ(settings.GetIntParamByID(Param::ProxyPort, 3128), 0);
}

TEST_F(SettingsTest, BooleanSettingAlwaysWritesAMissingRow) {
    // Unlike the integer setter, this one does not take a missing row for false. A stored false
    // matters because a getter may be called with true as its default.
    settings.SetBoolParamByID(Param::OpenSavedWindows, false);
    EXPECT_EQ(stored(Param::OpenSavedWindows), u"text:0"_s);
    settings.SetBoolParamByID(Param::OpenSavedWindows, true);
    EXPECT_EQ(stored(Param::OpenSavedWindows), u"text:1"_s);
    EXPECT_TRUE(settings.GetBoolParamByID(Param::OpenSavedWindows, false));

    put(Param::ProxyEnabled, u"2"_s);
    EXPECT_FALSE(settings.GetBoolParamByID(Param::ProxyEnabled, true)) << "only 1 is true";
    const int before = changes();
    // The comparison uses the meaning and not the text: 2 reads as false, so setting false leaves
    // the 2 in place.
    settings.SetBoolParamByID(Param::ProxyEnabled, false);
    EXPECT_EQ(changes(), before) << "2 already reads as false";
}

TEST_F(SettingsTest, RealSettingComparesExactly) {
    EXPECT_DOUBLE_EQ(settings.GetFloatParamByID(Param::InternalCurseAddon, 4), 4.0);
    // The text "4.0" equals the number 4, so the setter below writes nothing although it would not
    // necessarily spell the value that way.
    put(Param::InternalCurseAddon, u"4.0"_s);
    int before = changes();
    settings.SetFloatParamByID(Param::InternalCurseAddon, 4);
    EXPECT_EQ(changes(), before);
    settings.SetFloatParamByID(Param::InternalCurseAddon, 4.5);
    EXPECT_EQ(stored(Param::InternalCurseAddon), u"text:4.5"_s);
    settings.SetFloatParamByID(Param::InternalCurseAddon, 0);
    EXPECT_EQ(stored(Param::InternalCurseAddon), u"text:0.0"_s)
        << "a missing or different row is always written";
    before = changes();
    settings.SetFloatParamByID(Param::InternalCurseAddon, 4.0000001);
    EXPECT_EQ(changes(), before + 1);
}

TEST_F(SettingsTest, TextSettingRoundTripsCyrillicAndSkipsEmptyOnMissingRow) {
    settings.SetStrParamByID(Param::AccountName, u""_s);
    EXPECT_EQ(stored(Param::AccountName), u"<no row>"_s);
    // Quotes, a comma and a semicolon must pass unchanged, since a text setting is stored as it
    // is, without quoting.
    const QString name = u"ООО «Ромашка», отдел закупок; \"опт\""_s;
    settings.SetStrParamByID(Param::AccountName, name);
    EXPECT_EQ(settings.GetStrParamByID(Param::AccountName, u"x"_s), name);
    // Now the row exists and differs from the empty text, so it is emptied and not deleted. The
    // getter then returns the empty text and not its default.
    settings.SetStrParamByID(Param::AccountName, u""_s);
    EXPECT_EQ(stored(Param::AccountName), u"text:"_s);
    EXPECT_EQ(settings.GetStrParamByID(Param::AccountName, u"x"_s), u""_s);
}

TEST_F(SettingsTest, UnconvertibleValuesReadAsZero) {
    put(Param::ProxyPort, u"abc"_s);
    put(Param::InternalCurseAddon, u"1.5abc"_s);
    put(Param::UseSearchIndex, u"yes"_s);
    // The default applies to a missing row only. A row that is there but cannot be read counts as
    // 0, and "1.5abc" keeps its leading number 1.5.
    EXPECT_EQ(settings.GetIntParamByID(Param::ProxyPort, 3128), 0);
    EXPECT_DOUBLE_EQ(settings.GetFloatParamByID(Param::InternalCurseAddon, 4), 1.5);
    EXPECT_FALSE(settings.GetBoolParamByID(Param::UseSearchIndex, true));
}

TEST_F(SettingsTest, ClosedConnectionReadsDefaultsAndWritesNothing) {
    // Stored while the connection is still open. The final check wants this value and a single
    // row, so it would notice any of the four later setters reaching the file.
    settings.SetIntParamByID(Param::ProxyPort, 8080);
    db.close();
    EXPECT_EQ(settings.GetIntParamByID(Param::ProxyPort, 3128), 3128);
    EXPECT_EQ(settings.GetStrParamByID(Param::ProxyServer, u"d"_s), u"d"_s);
    EXPECT_TRUE(settings.GetBoolParamByID(Param::UseSearchIndex, true));
    EXPECT_DOUBLE_EQ(settings.GetFloatParamByID(Param::InternalCurseAddon, 4), 4);
    EXPECT_NO_THROW(settings.SetIntParamByID(Param::ProxyPort, 1));
    EXPECT_NO_THROW(settings.SetStrParamByID(Param::ProxyServer, u"x"_s));
    EXPECT_NO_THROW(settings.SetBoolParamByID(Param::ProxyEnabled, true));
    EXPECT_NO_THROW(settings.SetFloatParamByID(Param::InternalCurseAddon, 1));
    // Goes through the file, because the fixture's own connection is closed by now.
    EXPECT_EQ(test::queryInt(dir.file(u"db.dat"_s), u"select PVAL from zx_params where ID=1002"_s),
              8080);
    EXPECT_EQ(test::queryInt(dir.file(u"db.dat"_s), u"select count(*) from zx_params"_s), 1);
}

TEST_F(SettingsTest, FailingWriteIsRaisedToTheCaller) {
    SqliteConnection ro(dir.file(u"db.dat"_s));
    ro.open(SqliteConnection::Access::ReadOnly);
    SettingsStore roSettings(ro);
    EXPECT_EQ(roSettings.GetIntParamByID(Param::ProxyPort, 3128), 3128);
    try {
        // 8080 differs from the 0 of the missing row, so a write is really attempted; setting 0
        // would be skipped and raise nothing. In contrast to a closed connection, a refused write
        // must reach the caller.
        roSettings.SetIntParamByID(Param::ProxyPort, 8080);
        FAIL() << "a write to a read-only connection went unreported";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), SQLITE_READONLY);
    }
}

// The one-argument getters take the default of the settings table; a setting the table does
// not list (the main window's bounds default to the window's design) is refused.
TEST_F(SettingsTest, DefaultsComeFromTheSettingsTable) {
    EXPECT_EQ(settings.GetIntParamByID(Param::ProxyPort), 3128);
    EXPECT_DOUBLE_EQ(settings.GetFloatParamByID(Param::InternalCurseAddon), 4);
    EXPECT_EQ(settings.GetIntParamByID(Param::InternalCurrency), 0);
    EXPECT_TRUE(settings.GetBoolParamByID(Param::UseSearchIndex));
    EXPECT_FALSE(settings.GetBoolParamByID(Param::OpenSavedWindows));
    EXPECT_EQ(settings.GetStrParamByID(Param::ProxyServer), QString());
    EXPECT_EQ(settings.GetIntParamByID(Param::priceListPackageNo(12)), 0);
    // The caption contains a space, so the whole item, name included, stands in quotes.
    EXPECT_TRUE(
        settings.GetStrParamByID(Param::PriceHintSettings)
            .startsWith(u"PriceHintEnabled:-1,Price1Enabled:-1,\"Price1Caption:Цена 1\""_s));
    // A stored row wins over the default of the table.
    put(Param::ProxyPort, u"8080"_s);
    EXPECT_EQ(settings.GetIntParamByID(Param::ProxyPort), 8080);

    // Refused with an exception, so a caller cannot take an invented number for a real default.
    // Such settings need the getter with two arguments.
    EXPECT_THROW(settings.GetIntParamByID(Param::MainWindowHeight), std::invalid_argument);
    EXPECT_THROW(settings.GetStrParamByID(Param::ProxyPort), std::invalid_argument)
        << "a number setting read as text";
    // Evaluated at compile time, so a changed default stops the build before any test runs.
    static_assert(Param::defaultNumber(Param::ProxyPort) == 3128);
    static_assert(Param::defaultNumber(Param::InternalCurseAddon) == 4);
}
