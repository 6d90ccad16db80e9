/*
 * Checks IniFile by parsing a text with awkward lines and by saving a file and loading it back.
 * Section and key names are looked up without regard to case, yet are listed in the spelling that
 * came first.
 */
#include "test_support.h"
#include "text/ini_file.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using vexlo::IniFile;

TEST(IniFile, ReadsLikeAProfileFile) {
    const IniFile ini = IniFile::fromText(u"\xFEFF; comment\r\n[Data Location]\r\n"
                                          "db = C:\\base\\ \r\n"
                                          "[server]\nURL=\"http://127.0.0.1:8765\"\nurl=second\n"
                                          "broken line\n=novalue\n"_s);
    // The blanks around the equals sign and at the end of the line are not part of the value.
    EXPECT_EQ(ini.value(u"data location", u"DB"), u"C:\\base\\"_s)
        << "backslashes are ordinary characters";
    EXPECT_EQ(ini.value(u"Server", u"url"), u"http://127.0.0.1:8765"_s)
        << "quotes dropped, first key wins";
    EXPECT_EQ(ini.value(u"Server", u"missing", u"dflt"_s), u"dflt"_s);
    EXPECT_FALSE(ini.contains(u"Other", u"db"));
    // The second "url" adds no key, and neither does a line without an equals sign or without a
    // name before it.
    EXPECT_EQ(ini.keys(u"SERVER"), QStringList{u"URL"_s});
}

TEST(IniFile, SavesAndLoadsBack) {
    vexlo::test::TempFolder dir;
    IniFile ini;
    ini.setValue(u"Data Location"_s, u"db"_s, u"/srv/Прайсы/"_s);
    ini.setValue(u"Server"_s, u"url"_s, u"http://example.test"_s);
    // Replaces the first value instead of adding a second section, as the list of sections shows
    // after loading.
    ini.setValue(u"data location"_s, u"DB"_s, u"/srv/другое/"_s); // same key, other case
    ASSERT_TRUE(ini.save(dir.file(u"zx.ini"_s)));
    IniFile back;
    ASSERT_TRUE(back.load(dir.file(u"zx.ini"_s)));
    EXPECT_EQ(back.value(u"Data Location", u"db"), u"/srv/другое/"_s);
    EXPECT_EQ(back.sections(), (QStringList{u"Data Location"_s, u"Server"_s}));
    EXPECT_FALSE(IniFile().load(dir.file(u"missing.ini"_s)));
    // Saving reports failure here because the folder does not exist.
    EXPECT_FALSE(ini.save(dir.file(u"no/such/folder/zx.ini"_s)));
}
