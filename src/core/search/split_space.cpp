/*
 * Cuts a search text into words at the space character alone, trims code units up to 32 from the
 * ends of each piece and appends what is left, so words already in the list stay.
 */
#include "split_space.h"

#include <QLocale>

namespace vexlo {

namespace {

QString trimControl(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b).toString();
}

} // namespace

void SplitSpace(const QString &PNString, QStringList &PNList) {
    QString rest = trimControl(PNString);
    if (rest.isEmpty())
        return;
    // A tab between letters is no cut, so such a text stays one word here.
    if (!rest.contains(u' ')) {
        PNList.append(QLocale().toLower(rest));
        return;
    }
    qsizetype space;
    while ((space = rest.indexOf(u' ')) >= 0) {
        const QString word = trimControl(QStringView(rest).left(space));
        if (!word.isEmpty())
            PNList.append(word);
        rest.remove(0, space + 1);
    }
    rest = trimControl(rest);
    if (!rest.isEmpty())
        PNList.append(rest);
}

} // namespace vexlo
