/*
 * Reads the wanted price lists and their package numbers from the database and joins them, with
 * the account and a fresh random key, into the query strings of the server requests. The update
 * check's answer comes back through the parser, which rewrites package records as readable lines
 * and sorts them. No state is kept between calls, so a request reflects the database at the moment
 * it is built.
 */
#include "update_request.h"

#include "db/parameters.h"
#include "db/settings_store.h"
#include "db/sqlite_connection.h"
#include "text/comma_list.h"

#include <QCollator>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vexlo {

UpdateRequestLists buildRequestLists(SqliteConnection &db, const SettingsStore &settings) {
    QStringList bkno, priceIds, ignore, itver;
    {
        // The three lists grow together in one pass, so the same position in each speaks of the
        // same price list. A price list without a user_price_info row reads as NOTLOAD 0 and
        // ITVERID 0: it is wanted, with 0 as its column.
        Statement st = db.prepare(
            u"SELECT zx_prices.ID,IFNULL(upi.NOTLOAD,0),IFNULL(upi.ITVERID,0) FROM zx_prices "
            "left join user_price_info as upi on upi.PRICEID = zx_prices.ID");
        while (st.step()) {
            if (st.columnInt(1) != 0)
                continue;
            const int id = st.columnInt(0);
            bkno.append(QString::number(settings.GetIntParamByID(Param::priceListPackageNo(id))));
            priceIds.append(QString::number(id));
            itver.append(QString::number(st.columnInt(2)));
        }
    }
    // NOTLOAD is not looked at here, so a wanted price list that has a row stands in both PRICEID
    // and IGNORE.
    Statement st = db.prepare(u"select PRICEID from user_price_info");
    while (st.step())
        ignore.append(QString::number(st.columnInt(0)));
    return {bkno.join(u','), priceIds.join(u','), ignore.join(u','), itver.join(u',')};
}

QString generateOpKey() {
    static const QString pick = u"1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;
    QString key(51, Qt::Uninitialized);
    auto *rng = QRandomGenerator::system();
    for (QChar &c : key)
        c = pick[qsizetype(rng->bounded(quint32(pick.size())))];
    return key;
}

QString updateQuery(int userId, int catalogPackageNo, const UpdateRequestLists &lists,
                    const QString &opKey) {
    return u"?USERID="_s + QString::number(userId) + u"&CATBKNO="_s +
           QString::number(catalogPackageNo) + u"&BKNO="_s + lists.BKNO + u"&PRICEID="_s +
           lists.PRICEID + u"&IGNORE="_s + lists.IGNORE + u"&ITVER="_s + lists.ITVER +
           u"&OPKEY="_s + opKey;
}

QString updateQueryFromDatabase(SqliteConnection &db, const SettingsStore &settings) {
    return updateQuery(settings.GetIntParamByID(Param::AccountId),
                       settings.GetIntParamByID(Param::CatalogPackageNo),
                       buildRequestLists(db, settings), generateOpKey());
}

QString clientVersionQuery(int userId) {
    return u"?USERID="_s + QString::number(userId) + u"&CLIENTVER="_s +
           QString::number(ClientVerID);
}

std::optional<QStringList> parseCheckUpdatesResponse(const QString &response) {
    static const QString kPrefix = u"Response: successfully "_s;
    static const QString kFull = u"full "_s;
    QStringList lines = response.split(u"<br>"_s);
    // split gives at least one piece even for an empty response, so there is always one to remove.
    // Without any "<br>" the result is an empty list, not a missing value.
    lines.removeLast(); // the text after the last "<br>" is no line
    QStringList entries;
    for (const QString &line : lines) {
        QString hint;
        if (line.startsWith(kPrefix)) {
            QString rest = line.mid(kPrefix.size());
            if (rest.startsWith(kFull))
                rest.remove(0, kFull.size());
            qsizetype bar;
            while ((bar = rest.indexOf(u'|')) >= 0) {
                const QStringList record = parseCommaList(QStringView(rest).left(bar));
                rest.remove(0, bar + 1);
                // Fields 5 and 6 are read below. One short record rejects the whole response,
                // including the entries already gathered.
                if (record.size() < 7)
                    return std::nullopt;
                const QString &date = record[5];
                // Puts the day first: "2024-03-05 10:20:30" gives "05" + "-03-" + "2024" + "
                // 10:20:30". The offsets rely on that fixed layout.
                hint = record[6] + u" от "_s + date.mid(8, 2) + date.mid(4, 4) + date.mid(0, 4) +
                       date.mid(10, 9);
            }
        }
        if (!hint.trimmed().isEmpty())
            entries.append(hint);
    }
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(
        entries.begin(), entries.end(),
        [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return entries;
}

QSet<int> requestedPriceLists(const UpdateRequestLists &lists) {
    QSet<int> ids;
    // Skipping empty parts makes an empty PRICEID give an empty set instead of one that holds 0.
    for (QStringView id : QStringView(lists.PRICEID).split(u',', Qt::SkipEmptyParts))
        ids.insert(id.toInt());
    return ids;
}

} // namespace vexlo
