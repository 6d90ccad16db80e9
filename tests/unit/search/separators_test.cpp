// Which printable ASCII characters end a word of the index: every character from 32 to 126,
// once in the text helpers and once through a whole build (position texts, the item's own
// text and the user's rename). The expected sets are written out here, not taken from the
// code that splits.

#include "test_support.h"

#include "catalog_builder.h"
#include "db/schema.h"
#include "db/sqlite_connection.h"
#include "search/index_build.h"
#include "search/index_text.h"

#include <QCollator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vexlo;

namespace {

// The printable ASCII characters in three groups that together hold each of them once.
// Ending words in both texts: space " ( ) * , - . / < > [ ] { } (15 characters).
const QString kEndBoth = u" \"()*,-./<>[]{}"_s;
// Ending words in position texts only; an item's own text keeps them inside its words.
const QString kEndPositionOnly = u"+;|"_s;
// Ending no word: the other 77.
const QString kEndNone = u"!#$%&'0123456789:=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ\\^_`"
                         u"abcdefghijklmnopqrstuvwxyz~"_s;

bool endsPositionWord(QChar c) {
    return kEndBoth.contains(c) || kEndPositionOnly.contains(c);
}
bool endsItemWord(QChar c) {
    return kEndBoth.contains(c);
}

// "a" + c + "b", or "a" + joint + "b" when c ends a word there.
QString pair(char16_t a, QChar c, char16_t b, bool ends, const QString &joint) {
    return QChar(a) + (ends ? joint : QString(c)) + QChar(b);
}

std::string shown(QChar c) {
    return "character " + std::to_string(c.unicode()) + " '" + QString(c).toStdString() + "'";
}

} // namespace

TEST(IndexSeparators, TheThreeGroupsHoldEveryPrintableCharacterOnce) {
    EXPECT_EQ(kEndBoth.size(), 15);
    EXPECT_EQ(kEndPositionOnly.size(), 3);
    EXPECT_EQ(kEndNone.size(), 77);
    for (char16_t u = 32; u <= 126; ++u) {
        const QChar c(u);
        EXPECT_EQ(kEndBoth.count(c) + kEndPositionOnly.count(c) + kEndNone.count(c), 1) << shown(c);
    }
}

TEST(IndexSeparators, EveryPrintableCharacterInTheTextHelpers) {
    const QCollator collator = indexCollator();
    for (char16_t u = 32; u <= 126; ++u) {
        const QChar c(u);
        SCOPED_TRACE(shown(c));
        const QString text = u"x"_s + c + u"y"_s;
        EXPECT_EQ(positionIndexText(text, collator),
                  u" "_s + pair(u'x', c, u'y', endsPositionWord(c), u" "_s));
        EXPECT_EQ(itemIndexText(text, collator), pair(u'x', c, u'y', endsItemWord(c), u" "_s));
    }
}

// One position per character, each under an item of its own with a user rename: the
// position text splits at the position set; the item text splits its own name, the rename
// and the position's words at the item set.
TEST(IndexSeparators, EveryPrintableCharacterThroughABuild) {
    test::TempFolder dir;
    SqliteConnection db(dir.file(u"db.dat"_s));
    db.open();
    db.exec(u"PRAGMA synchronous=OFF;"_s);
    createSchema(db);
    createFullTextTables(db);
    test::CatalogBuilder catalog(db);
    for (char16_t u = 32; u <= 126; ++u) {
        const QChar c(u);
        catalog
            .position({.id = u,
                       .itemId = 1000 + u,
                       .pn = u"x"_s + c + u"y"_s,
                       .descr = u""_s,
                       .vendCode = u""_s})
            .item({.id = 1000 + u, .pn = u"p"_s + c + u"q"_s, .descr = u""_s})
            .itemName(1000 + u, u"r"_s + c + u"s"_s, u""_s);
    }
    buildSearchIndex(db, {});

    Statement positionText = db.prepare(u"select CONTENT from sindex_pitem where rowid = ?"_s);
    Statement itemText = db.prepare(u"select CONTENT from sindex_item where rowid = ?"_s);
    for (char16_t u = 32; u <= 126; ++u) {
        const QChar c(u);
        SCOPED_TRACE(shown(c));
        positionText.reset();
        positionText.bind(1, qint64(u));
        if (positionText.step()) {
            EXPECT_EQ(positionText.columnText(0),
                      u" "_s + pair(u'x', c, u'y', endsPositionWord(c), u" "_s));
        } else {
            ADD_FAILURE() << "no position text";
        }
        // The position's words reach the item already split at the position set.
        itemText.reset();
        itemText.bind(1, qint64(1000 + u));
        if (itemText.step()) {
            EXPECT_EQ(itemText.columnText(0), pair(u'p', c, u'q', endsItemWord(c), u" "_s) + u' ' +
                                                  pair(u'r', c, u's', endsItemWord(c), u" "_s) +
                                                  u' ' +
                                                  pair(u'x', c, u'y', endsPositionWord(c), u" "_s));
        } else {
            ADD_FAILURE() << "no item text";
        }
    }
}
