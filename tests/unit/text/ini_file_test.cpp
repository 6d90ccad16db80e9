/*
 * Checks reading, changing and saving of INI text. Sections and keys match in any letter case;
 * reading keeps the first value of a repeated key, while setValue replaces the stored one. Saving
 * and loading go through a real file in a temporary folder.
 */
#include "test_support.h"
#include "text/ini_file.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using vexlo::IniFile;

TEST(IniFile, ReadsLikeAProfileFile) {
    // The text mixes a byte order mark, both line ends, a comment, and blanks around the equals
    // sign and after the value.
    const IniFile ini = IniFile::fromText(u"\xFEFF; comment\r\n[Data Location]\r\n"
                                          "db = C:\\base\\ \r\n"
                                          "[server]\nURL=\"http://127.0.0.1:8765\"\nurl=second\n"
                                          "broken line\n=novalue\n"_s);
    EXPECT_EQ(ini.value(u"data location", u"DB"), u"C:\\base\\"_s)
        << "backslashes are ordinary characters";
    EXPECT_EQ(ini.value(u"Server", u"url"), u"http://127.0.0.1:8765"_s)
        << "quotes dropped, first key wins";
    EXPECT_EQ(ini.value(u"Server", u"missing", u"dflt"_s), u"dflt"_s);
    EXPECT_FALSE(ini.contains(u"Other", u"db"));
    // A repeated key is listed once, in its first spelling. The line without an equals sign and
    // the one without a key add nothing.
    EXPECT_EQ(ini.keys(u"SERVER"), QStringList{u"URL"_s});
}

TEST(IniFile, SavesAndLoadsBack) {
    vexlo::test::TempFolder dir;
    IniFile ini;
    ini.setValue(u"Data Location"_s, u"db"_s, u"/srv/Прайсы/"_s);
    ini.setValue(u"Server"_s, u"url"_s, u"http://example.test"_s);
    ini.setValue(u"data location"_s, u"DB"_s, u"/srv/другое/"_s); // same key, other case
    ASSERT_TRUE(ini.save(dir.file(u"zx.ini"_s)));
    IniFile back;
    ASSERT_TRUE(back.load(dir.file(u"zx.ini"_s)));
    EXPECT_EQ(back.value(u"Data Location", u"db"), u"/srv/другое/"_s);
    // The third setValue found the existing section despite its other case, so there are still two
    // sections, in their first spelling and order.
    EXPECT_EQ(back.sections(), (QStringList{u"Data Location"_s, u"Server"_s}));
    // A missing file and a folder that does not exist are reported through the return value.
    EXPECT_FALSE(IniFile().load(dir.file(u"missing.ini"_s)));
    EXPECT_FALSE(ini.save(dir.file(u"no/such/folder/zx.ini"_s)));
}

TEST(IniFile, ManyKeysAndRepeatedSectionsKeepTheFirstValueOfEachKey) {
    QString text = u"[Server]\nurl=http://a:1\n"_s;
    for (int i = 0; i < 20000; ++i)
        text += u"k"_s + QString::number(i) + u"=v"_s + QString::number(i) + u'\n';
    // The same section again in other letters, repeating a key in other letters too.
    text += u"[SERVER]\nURL=http://b:2\nk19999=late\nextra=1\n[other]\nurl=x\n"_s;
    const IniFile ini = IniFile::fromText(text);
    EXPECT_EQ(ini.sections(), (QStringList{u"Server"_s, u"other"_s}));
    EXPECT_EQ(ini.value(u"server", u"URL"), u"http://a:1"_s);
    EXPECT_EQ(ini.value(u"Server", u"k0"), u"v0"_s);
    EXPECT_EQ(ini.value(u"Server", u"k12345"), u"v12345"_s);
    EXPECT_EQ(ini.value(u"Server", u"K19999"), u"v19999"_s);
    EXPECT_EQ(ini.value(u"Server", u"extra"), u"1"_s);
    // url, the 20000 numbered keys and extra make 20002; URL and k19999 in the repeated section
    // add no key.
    EXPECT_EQ(ini.keys(u"Server").size(), 20002);
    EXPECT_EQ(ini.value(u"other", u"url"), u"x"_s);
}
