#pragma once
// The three price searches the search benchmarks time, picked from the file itself: a part
// number from the middle of the file, two words of one position's index text, and the word
// most positions share among a sample of index texts (a result of a sizeable share of the
// file).

#include "db/sqlite_connection.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace vexlo::bench {

// Letters and digits only, and no operator of the full-text query language.
inline bool plainWord(QStringView w, bool lettersOnly) {
    if (w.size() < 2 || w == u"OR" || w == u"AND" || w == u"NOT" || w.startsWith(u"NEAR"))
        return false;
    return std::all_of(w.begin(), w.end(), [lettersOnly](QChar c) {
        return c.unicode() < 128 && (c.isLetter() || (!lettersOnly && c.isDigit()));
    });
}

struct SearchTexts {
    QString partNumber;
    QString twoWords;
    QString commonWord;
};

inline SearchTexts pickSearchTexts(SqliteConnection &db) {
    SearchTexts out;
    {
        Statement st = db.prepare(QStringLiteral(
            "select PN from zx_pitem where ID >= (select (min(ID)+max(ID))/2 from zx_pitem) "
            "order by ID"));
        while (out.partNumber.isEmpty() && st.step()) {
            const QString pn = st.columnText(0);
            if (pn.size() >= 6 && plainWord(pn, false))
                out.partNumber = pn;
        }
    }
    QHash<QString, int> counts;
    Statement st =
        db.prepare(QStringLiteral("select CONTENT from sindex_pitem where ROWID >= (select "
                                  "(min(ROWID)+max(ROWID))/3 from sindex_pitem) limit 5000"));
    while (st.step()) {
        const QStringList words = st.columnText(0).split(u' ', Qt::SkipEmptyParts);
        QStringList plain;
        for (const QString &w : words) {
            if (plainWord(w, true) && w.size() >= 3) {
                plain << w;
                ++counts[w.toLower()];
            }
        }
        if (out.twoWords.isEmpty() && plain.size() >= 2)
            out.twoWords = plain[0] + u' ' + plain[plain.size() - 1];
    }
    int best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Ties go to the smaller word, so that every run picks the same one.
        if (it.value() > best || (it.value() == best && it.key() < out.commonWord)) {
            best = it.value();
            out.commonWord = it.key();
        }
    }
    return out;
}

} // namespace vexlo::bench
