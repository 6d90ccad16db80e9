/*
 * Checks how the settings of the export window become a text, how that text is read back, and how
 * named profiles are kept in the settings table. Controls go through exportProfileFromControls and
 * encodeExportProfile into one comma list, and return through decodeExportProfile and
 * applyExportProfile, which changes an existing set of controls. The list tests store profiles
 * under consecutive IDs from 5000, the default one, and the profile to start with under 4999.
 */
#include "db/settings_store.h"
#include "export/export_columns.h"
#include "export/export_profile.h"
#include "export/export_profile_list.h"
#include "export_fixture.h"
#include "text/key_value_list.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vexlo {
namespace {

// Runs a test body under a locale whose decimal separator is ",".
class CommaLocale {
public:
    // The default locale belongs to the whole process, so the old one is saved before the change
    // and put back by the destructor; otherwise later tests would run with a comma.
    CommaLocale() : m_saved(QLocale()) { QLocale::setDefault(QLocale(QLocale::Russian)); }
    ~CommaLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST(ExportProfile, DefaultsStoredAsCommaLists) {
    const auto styles = defaultRowStyles();
    // Index 0 is the item row, 1 the header, and 2 to 7 are category levels 1 to 6. In the text
    // each style takes five fields: caption, font, size, font colour and background.
    ASSERT_EQ(styles.size(), 8u);
    EXPECT_TRUE(defaultRowStylesText().startsWith(
        u"Позиция,Tahoma,8,0,16119285,Заголовок,Tahoma,9,16777215,14464924,"_s));
    EXPECT_EQ(styles[7].Caption, u"Категория уровень 6"_s);
    EXPECT_EQ(styles[7].BgColor, 16770251);
    const auto columns = defaultColumns();
    ASSERT_EQ(columns.size(), 11u);
    EXPECT_EQ(columns[8].Template, u"%DESCR% (%VENDOR%) бесплатная доставка от 300уе"_s);
    EXPECT_EQ(columns[8].Width, 80);
    EXPECT_EQ(columns[9].Template, u"%PRICE:RUB:+20PCNT%"_s);
    EXPECT_FALSE(columns[10].Export);
    const QStringList exported = {u"Идентификатор"_s, u"Парт номер"_s, u"Описание"_s, u"Цена"_s};
    // Four of the eleven default columns are marked for export, and they keep their order.
    const TParsedColumns parsed = parseColumns(columns);
    ASSERT_EQ(parsed.ColList.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(parsed.ColList[size_t(i)].Header, exported[i]);
    // Each column takes five fields: the export flag as -1 or 0, caption, template, width and
    // alignment. The alignment is quoted because it contains blanks.
    EXPECT_TRUE(defaultColumnsText().startsWith(
        u"-1,Идентификатор,%ID%,20,\"По левому краю\",0,ветка1,%LEVEL1_RUS%,20"_s));
}

TEST(ExportProfile, FirstStartGivesTheWindowDefaults) {
    TExportControls c = TExportControls::initial();
    // These controls are changed first, so the checks below show that an empty profile really
    // resets them and does not just leave them alone.
    c.RowStyles[0].Font = u"Arial"_s;
    c.Columns.clear();
    c.DisabledPriceLists = {3};
    c.CategoryStates = {{4, false, 0, 0}};
    c.FixedPrices.ItemAdd(5, 10);
    applyExportProfile(decodeExportProfile(emptyProfileText()), c);
    EXPECT_EQ(c.RowStyles[0].Font, u"Tahoma"_s);
    EXPECT_EQ(c.Columns.size(), 11u);
    EXPECT_TRUE(c.DisabledPriceLists.isEmpty());
    EXPECT_TRUE(c.CategoryStates.empty());
    EXPECT_EQ(c.FixedPrices.Count(), 0);
    EXPECT_EQ(c.SelectedLeftTab, 1);
    // Controls no key names keep the initial state.
    EXPECT_TRUE(c.ExportZeroPrice);
    EXPECT_FALSE(c.ReplaceZeroPrice);
    EXPECT_EQ(c.ReplaceZeroPriceValue, u"Звоните"_s);
    EXPECT_EQ(c.HeaderMode, 3);
    EXPECT_EQ(c.SortTypeIndex, 1);
}

TEST(ExportProfile, RoundTripKeepsCommasBlanksAndQuotes) {
    CommaLocale comma;
    TExportControls c = TExportControls::initial();
    // Commas and quotes also structure the stored text, so a name or template containing them
    // returns whole only if each level of the list quotes its items.
    c.ProfileName = u"Мой, \"лучший\" профиль"_s;
    c.RowStyles[2] = {u"Категория уровень 1"_s, u"Times New Roman"_s, 11, 255, 65280};
    c.Columns.push_back(
        {true, u"Цена, руб"_s, u"%PRICE:RUB:+5PCNT% руб, \"нал\""_s, 15, u"По правому краю"_s});
    c.DisabledPriceLists = {7, 3};
    c.CategoryStates = {{10, false, 0, 0}, {12, true, 100.5, -2.25}};
    c.SelectedLeftTab = 3;
    c.GroupCollapsed = {true, false, true, false, true};
    c.ExportZeroPrice = false;
    c.ReplaceZeroPrice = true;
    c.ReplaceZeroPriceValue = u"по запросу, звоните"_s;
    // This field is text, not a number, and comes back exactly as typed.
    c.MinExportPrice = u"12,50"_s;
    c.HeaderMode = 1;
    c.StockLimited = true;
    c.Regions[0] = true;
    c.Regions[11] = true;
    c.CategoryTreeWidth = 240;
    c.FixedPrices.ItemAdd(30, 99.5);
    c.FixedPrices.ItemAdd(4522, 1200);

    const QString text = encodeExportProfile(exportProfileFromControls(c));
    // Starts from the initial state, so each changed value found below can only have come from the
    // text.
    TExportControls back = TExportControls::initial();
    applyExportProfile(decodeExportProfile(text), back);

    EXPECT_EQ(back.ProfileName, c.ProfileName);
    EXPECT_EQ(back.RowStyles[2].Font, u"Times New Roman"_s);
    EXPECT_EQ(back.RowStyles[2].FontSize, 11);
    EXPECT_EQ(back.RowStyles[2].BgColor, 65280);
    // The eleven default columns plus the one added above.
    ASSERT_EQ(back.Columns.size(), 12u);
    EXPECT_EQ(back.Columns[11].Caption, u"Цена, руб"_s);
    EXPECT_EQ(back.Columns[11].Template, u"%PRICE:RUB:+5PCNT% руб, \"нал\""_s);
    EXPECT_EQ(back.Columns[11].Width, 15);
    EXPECT_EQ(back.Columns[11].Alignment, u"По правому краю"_s);
    // The IDs keep the order in which they were given; they are not sorted.
    EXPECT_EQ(back.DisabledPriceLists, (QList<int>{7, 3}));
    ASSERT_EQ(back.CategoryStates.size(), 2u);
    EXPECT_FALSE(back.CategoryStates[0].Checked);
    EXPECT_EQ(back.CategoryStates[1].Fixed, 100.5);
    EXPECT_EQ(back.CategoryStates[1].Percent, -2.25);
    EXPECT_EQ(back.SelectedLeftTab, 3);
    EXPECT_EQ(back.GroupCollapsed, c.GroupCollapsed);
    EXPECT_FALSE(back.ExportZeroPrice);
    EXPECT_TRUE(back.ReplaceZeroPrice);
    EXPECT_EQ(back.ReplaceZeroPriceValue, u"по запросу, звоните"_s);
    EXPECT_EQ(back.MinExportPrice, u"12,50"_s);
    EXPECT_EQ(back.HeaderMode, 1);
    EXPECT_TRUE(back.StockLimited);
    EXPECT_EQ(back.Regions, c.Regions);
    EXPECT_EQ(back.CategoryTreeWidth, 240);
    ASSERT_EQ(back.FixedPrices.Count(), 2);
    EXPECT_EQ(back.FixedPrices.GetValueById(30), 99.5);
    EXPECT_EQ(back.FixedPrices.GetValueById(4522), 1200);
    // A second save gives the same text.
    EXPECT_EQ(encodeExportProfile(exportProfileFromControls(back)), text);
}

TEST(ExportProfile, EntriesInStoredOrder) {
    TExportControls c = TExportControls::initial();
    c.ProfileName = u"P"_s;
    // The parsed list keeps the order of the entries, so comparing the keys checks the order in
    // the stored text.
    const KeyValueList kv = KeyValueList::parse(encodeExportProfile(exportProfileFromControls(c)));
    QStringList keys;
    for (const auto &[k, v] : kv.items())
        keys << k;
    const QStringList expected = {
        u"PN"_s,     u"GC"_s,     u"CC"_s,     u"PS"_s,    u"ST"_s,     u"LTab"_s,
        u"G1"_s,     u"G2"_s,     u"G3"_s,     u"G4"_s,    u"G5"_s,     u"c_ezp"_s,
        u"c_rzp"_s,  u"c_rzpw"_s, u"c_mep"_s,  u"c_hd"_s,  u"c_sl"_s,   u"c_msk"_s,
        u"c_mskt"_s, u"c_spb"_s,  u"c_spbt"_s, u"c_ekb"_s, u"c_ekbt"_s, u"c_nvs"_s,
        u"c_nvst"_s, u"c_rnd"_s,  u"c_rndt"_s, u"c_sam"_s, u"c_samt"_s, u"c_chl"_s,
        u"c_chlt"_s, u"c_nnv"_s,  u"c_nnvt"_s, u"SplL"_s,  u"SplLs"_s,  u"FixPrice"_s};
    EXPECT_EQ(keys, expected);
    // These flags are stored as -1 for true and 0 for false, unlike SplLs below, which is written
    // as 1.
    EXPECT_EQ(kv.value(u"c_ezp"), u"-1"_s);
    EXPECT_EQ(kv.value(u"c_rzp"), u"0"_s);
    // A closed splitter does not write the tree width; SplR is never written.
    c.LeftSplitterClosed = true;
    const QString closed = encodeExportProfile(exportProfileFromControls(c));
    EXPECT_FALSE(KeyValueList::parse(closed).contains(u"SplL"));
    EXPECT_EQ(KeyValueList::parse(closed).value(u"SplLs"), u"1"_s);
}

TEST(ExportProfile, AbsentKeysLeaveControlsAndUnreadableValuesBecomeZero) {
    TExportControls c = TExportControls::initial();
    // Set away from the initial state, so that "unchanged" can be told from "reset".
    c.ExportZeroPrice = false;
    c.MinExportPrice = u"5"_s;
    c.Regions[3] = true;
    c.GroupCollapsed[1] = true;
    applyExportProfile(decodeExportProfile(u"c_hd:x,LTab:7,c_sl:yes,SplR:300,c_msk:-1"_s), c);
    EXPECT_FALSE(c.ExportZeroPrice); // absent: unchanged
    EXPECT_EQ(c.MinExportPrice, u"5"_s);
    EXPECT_TRUE(c.Regions[3]);
    EXPECT_TRUE(c.GroupCollapsed[1]);
    EXPECT_EQ(c.HeaderMode, 0);       // unreadable
    EXPECT_EQ(c.SelectedLeftTab, 1);  // not 1, 2 or 3
    EXPECT_FALSE(c.StockLimited);     // unreadable boolean
    EXPECT_EQ(c.PriceGridWidth, 300); // read, never written
    EXPECT_TRUE(c.Regions[0]);
}

// The list holds five fields per style. The first five items fill style 0, where the size "x"
// reads as 0; the two left over are too few for another style, so row 1 keeps Verdana and does not
// become Courier.
TEST(ExportProfile, PartialRowStylesReplaceOnlyTheirRows) {
    TExportControls c = TExportControls::initial();
    c.RowStyles[1].Font = u"Verdana"_s;
    // Seven items: one style (the rest of a second one is ignored).
    applyExportProfile(decodeExportProfile(u"\"GC:Позиция,Arial,x,255,0,Заголовок,Courier\""_s), c);
    EXPECT_EQ(c.RowStyles[0].Font, u"Arial"_s);
    EXPECT_EQ(c.RowStyles[0].FontSize, 0);
    EXPECT_EQ(c.RowStyles[0].FontColor, 255);
    EXPECT_EQ(c.RowStyles[1].Font, u"Verdana"_s);
}

TEST(ExportProfile, CategoryMarkupsUseAPointWhateverTheLocale) {
    CommaLocale comma;
    // Each entry is ID, check mark, fixed amount and percent, joined by colons. The point is kept
    // even under a comma locale, so no entry contains the character that separates entries.
    EXPECT_EQ(encodeCategoryStates({{5, true, 100.5, 2.25}, {6, false, 0, 0}}),
              u"5:-1:100.5:2.25,6:0:0:0"_s);
    const auto states = decodeCategoryStates(u"5:-1:100,5:2.25"_s); // "," splits the list
    // The unquoted comma cuts the text into "5:-1:100" and "5:2.25", which count as two entries.
    ASSERT_EQ(states.size(), 2u);
    // Inside quotes the comma survives and is read as a decimal separator: "100,5" gives 100.5 and
    // "2,25" gives 2.25. The unreadable percent "x" becomes 0.
    const auto both = decodeCategoryStates(u"\"5:-1:100,5:2,25\",7:0:1.5:x"_s);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].Fixed, 100.5);
    EXPECT_EQ(both[0].Percent, 2.25);
    EXPECT_FALSE(both[1].Checked);
    EXPECT_EQ(both[1].Fixed, 1.5);
    EXPECT_EQ(both[1].Percent, 0);
}

TEST(ExportProfile, FixedPricesAscendingWithRegionalSeparatorAndLastOfRepeats) {
    CommaLocale comma;
    TDoublePairList prices;
    prices.ItemAdd(20, 12.5);
    prices.ItemAdd(3, 7);
    // Sorted by ID although 20 was added first. The price uses the regional comma, so 12.5 has to
    // be quoted to stay one item.
    EXPECT_EQ(encodeFixedPrices(prices), u"3,7,20,\"12,5\""_s);
    // Items are read in pairs: 20 with 1.5, "x" with 4, then 20 again with 2.5, which replaces the
    // first price. The last 9 has no partner and is dropped, which leaves two entries.
    const TDoublePairList back = decodeFixedPrices(u"20,1.5,x,4,20,\"2,5\",9"_s);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetValueById(20), 2.5);
    EXPECT_EQ(back.GetValueById(0), 4); // unreadable ID reads as 0
}

TEST(ExportProfile, NumbersWrittenInPlainDecimalFormWithoutBinaryNoise) {
    CommaLocale comma;
    // Values a shortest round-trip form would write as "1e+05", "1e-07" or
    // "0.30000000000000004".
    EXPECT_EQ(encodeCategoryStates({{5, true, 1e5, 0.1 + 0.2}, {6, false, -1e-7, 1e20}}),
              u"5:-1:100000:0.3,6:0:-0.0000001:100000000000000000000"_s);
    TDoublePairList prices;
    prices.ItemAdd(3, 1e5);
    prices.ItemAdd(4, 0.1 + 0.2);
    prices.ItemAdd(5, 2.5e-6);
    EXPECT_EQ(encodeFixedPrices(prices), u"3,100000,4,\"0,3\",5,\"0,0000025\""_s);
    const TDoublePairList back = decodeFixedPrices(encodeFixedPrices(prices));
    EXPECT_EQ(back.GetValueById(3), 1e5);
    // Comes back as 0.3, not as the exact sum 0.1 + 0.2, because only fifteen digits were written.
    EXPECT_EQ(back.GetValueById(4), 0.3);
    EXPECT_EQ(back.GetValueById(5), 2.5e-6);
    // Price tokens use a point even under the comma locale, unlike the fixed prices above.
    EXPECT_EQ(buildPriceToken(u"USD"_s, 1e5, 0.1 + 0.2), u"%PRICE:USD:+100000PCNT:+0.3%"_s);
    EXPECT_EQ(buildPriceToken(u"EUR"_s, -1e-5, 1e16),
              u"%PRICE:EUR:-0.00001PCNT:+10000000000000000%"_s);
    const auto parsed = parsePriceTokens(buildPriceToken(u"USD"_s, 1e5, 0.1 + 0.2));
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].PercentAddon, 1e5);
    EXPECT_EQ(parsed[0].FixedAddon, 0.3);
}

// list and store both work on the connection inside fx, so fx must stay declared first: members
// are built in this order and destroyed in reverse.
class ExportProfileListTest : public ::testing::Test {
protected:
    test::ExportDb fx;
    TExportProfileList list{fx.db};
    SettingsStore store{fx.db};
};

TEST_F(ExportProfileListTest, NamesEndAtTheFirstMissingProfile) {
    EXPECT_EQ(list.names(), QStringList{u"По умолчанию"_s});
    // The stored name "Стандарт" never shows, because the default profile is listed under its
    // fixed name.
    store.SetStrParamByID(5000, u"PN:Стандарт"_s);
    store.SetStrParamByID(5001, u"PN:Первый"_s);
    store.SetStrParamByID(5002, u"LTab:2"_s); // no name
    store.SetStrParamByID(5004, u"PN:after the gap"_s);
    // 5002 exists without a name and is listed as an empty string. 5003 does not exist, which ends
    // the list and hides 5004.
    EXPECT_EQ(list.names(), (QStringList{u"По умолчанию"_s, u"Первый"_s, QString()}));
    // Asking for a profile that does not exist gives a minimal text, not an empty one.
    EXPECT_EQ(list.profileText(5003), u"LTab:1"_s);
    EXPECT_EQ(list.profileText(5001), u"PN:Первый"_s);
}

TEST_F(ExportProfileListTest, CreateRenameAndRefusals) {
    // Returns the ID of the new profile. The default holds 5000, so the first one created gets
    // 5001.
    EXPECT_EQ(list.create(u"Оптовый"_s), 5001);
    EXPECT_EQ(list.profileText(5001), u"PN:Оптовый"_s);
    EXPECT_EQ(list.create(u"Для сайта, розница"_s), 5002);
    EXPECT_EQ(list.names().value(2), u"Для сайта, розница"_s);
    // Gives the profile more settings, including a quoted entry, to show that rename replaces PN
    // and keeps the rest as it was.
    store.SetStrParamByID(5001, u"PN:Оптовый,c_hd:2,\"c_rzpw:a b\""_s);
    EXPECT_TRUE(list.rename(5001, u"Опт"_s));
    EXPECT_EQ(list.profileText(5001), u"PN:Опт,c_hd:2,\"c_rzpw:a b\""_s);
    // rename refuses an empty name, the default profile and an ID that is not in use; the list of
    // names below shows that nothing changed.
    EXPECT_FALSE(list.rename(5001, QString()));
    EXPECT_FALSE(list.rename(5000, u"Другое"_s));
    EXPECT_FALSE(list.rename(5003, u"Нет такого"_s));
    EXPECT_EQ(list.names(), (QStringList{u"По умолчанию"_s, u"Опт"_s, u"Для сайта, розница"_s}));
}

TEST_F(ExportProfileListTest, DeleteShiftsLaterProfilesDown) {
    for (const QString &n : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
        list.create(n);
    // remove returns the ID of the profile that is current afterwards. Deleting 5002 moves the
    // profile at 5003 down, so a current 5003 becomes 5002. Deleting the current profile falls
    // back to 5000, and deleting a later one changes nothing.
    struct Case {
        int deleted, current, expectedCurrent;
    } cases[] = {
        {5002, 5003, 5002}, // directly before the current one
        {5002, 5002, 5000}, // the current one
        {5003, 5001, 5001}, // after the current one
    };
    for (const Case &c : cases) {
        // Restore A, B, C, D.
        for (int i = 0; i < 4; ++i)
            store.SetStrParamByID(5001 + i, u"PN:"_s + QChar(char16_t(u'A' + i)));
        EXPECT_EQ(list.remove(c.deleted, c.current), c.expectedCurrent) << c.deleted;
        QStringList expected{u"По умолчанию"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s};
        // A profile's place in the list is its ID minus 5000, so deleting 5002 takes out index 2,
        // "B".
        expected.removeAt(c.deleted - 5000);
        EXPECT_EQ(list.names(), expected);
        // Four profiles have become three, so the last ID must be free again; a row left there
        // would list "D" twice.
        EXPECT_EQ(test::queryInt(fx.path(), u"select count(*) from zx_params where ID=5004"_s), 0);
    }
    // Neither the default profile nor an unused ID can be removed, and the current profile is
    // returned unchanged.
    EXPECT_EQ(list.remove(5000, 5001), 5001); // the default profile stays
    EXPECT_EQ(list.remove(5009, 5001), 5001);
    // The default profile counts too, together with the three left by the last case.
    EXPECT_EQ(list.count(), 4);
}

TEST_F(ExportProfileListTest, StartProfileFromSetting4999) {
    list.create(u"A"_s);
    struct Case {
        // With one created profile only 5000 and 5001 exist. A setting outside that range, such as
        // 4998 below it or 5002 just past the end, starts the default profile.
        int stored, expected;
    } cases[] = {{0, 5000}, {4998, 5000}, {5001, 5001}, {5002, 5000}, {5000, 5000}};
    for (const Case &c : cases) {
        store.SetIntParamByID(4999, c.stored);
        EXPECT_EQ(list.startProfile(), c.expected) << c.stored;
    }
    list.rememberProfile(5001);
    EXPECT_EQ(store.GetIntParamByID(4999, 0), 5001);
}

} // namespace
} // namespace vexlo
