/*
 * Moves the publisher's data on by one day inside a single write transaction. The catalogue comes
 * first, with a new rate, renamed items and new models, because the price lists then draw offers
 * from those items and convert prices at that rate. Each list gets a new file, loses some lines,
 * changes others and gains new ones. Rows that are added, renamed, repriced or restocked carry the
 * new package number, and removed ones leave a record in pub_removal. Cached packages are deleted
 * after the commit.
 */
#include "day_publisher.h"

#include "catalog_names.h"
#include "offer_texts.h"
#include "price_file.h"
#include "publisher_db.h"
#include "random_source.h"

#include "db/sqlite_connection.h"
#include "text/date_value.h"

#include <QDir>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace vexlo::server {

namespace {

// Gives 0 when the query returns no row; arg is bound only if the statement has a parameter.
int queryInt(SqliteConnection &db, const QString &sql, int arg = 0) {
    auto st = db.prepare(sql);
    if (st.parameterCount() > 0)
        st.bind(1, arg);
    return st.step() ? st.columnInt(0) : 0;
}

// The same part number shape with its digits drawn again: the next model of a line.
QString nextModel(RandomSource &rng, const QString &partNumber) {
    QString out = partNumber;
    for (QChar &c : out) {
        // Letters and dashes stay, so ST3500 may become ST8142.
        if (c.isDigit())
            c = QChar(u'0' + rng.range(0, 9));
    }
    // The draw can repeat the old digits, and a part number may have none; the suffix makes the
    // result differ in both cases.
    return out == partNumber ? partNumber + u"-2"_s : out;
}

// The product behind a new price line. An itemId of 0 means it has no item in the catalogue.
struct Offer {
    int itemId = 0;
    int vendorId = 0;
    int section = 0;
    double baseUsd = 0;
    QString partNumber;
    QString description;
    QString link;
};

} // namespace

// Publishes the day after the stored one, so repeated calls give successive days whatever the
// clock says. Throws when the database or its current day is missing; a failure during the changes
// rolls them back and is thrown on.
PublishDaySummary publishDay(const PublishDayOptions &options) {
    const QString path = publisherDbPath(options.dataDir);
    if (!QDir(options.dataDir).exists(u"publisher.db"_s))
        throw std::runtime_error("no publisher database in the data folder");
    // Becomes a fraction within 0 to 1: 20 percent gives 0.2, and 150 counts as 100.
    const double share = std::clamp(options.changesPercent, 0.0, 100.0) / 100.0;

    SqliteConnection db(path);
    db.open(SqliteConnection::Access::ReadWrite, SqliteConnection::Threading::SingleThread);
    // Another connection may hold the file; SQLite then keeps trying for up to ten seconds before
    // it reports it as busy.
    sqlite3_busy_timeout(db.handle(), 10000);
    PublishDaySummary summary;
    const QDate lastDay = QDate::fromString(metaValue(db, u"day"_s), Qt::ISODate);
    if (!lastDay.isValid())
        throw std::runtime_error("the data set has no current day");
    const QDate day = lastDay.addDays(1);
    summary.day = day;
    // The generator depends on the stored seed and the day alone, so the same data published with
    // the same options gives the same draws, while the next day gives others. The product may wrap
    // round, which is well defined for unsigned numbers.
    RandomSource rng(metaValue(db, u"seed"_s, u"1"_s).toULongLong() ^
                     (std::uint64_t(dayNumber(day)) * 0x9E3779B97F4A7C15ull));
    const auto &kinds = productKinds();

    // Takes the write lock at once, so the package numbers and highest IDs read below cannot be
    // used up by another writer before the new rows are in.
    db.exec(u"BEGIN IMMEDIATE"_s);
    try {
        // Catalogue: the day's rate, renamed items, new models.
        const int catalog = latestPackage(db, kCatalogScope).number + 1;
        summary.catalogPackage = catalog;
        // Starting rates for a data set that has none yet.
        double usd = 30, eur = 40;
        {
            auto last = db.prepare(u"SELECT USD, EUR FROM pub_rate ORDER BY DTE DESC LIMIT 1"_s);
            if (last.step()) {
                usd = last.columnDouble(0);
                eur = last.columnDouble(1);
            }
            // The dollar moves by at most 0.4 percent and the euro by 0.5, kept to four decimals:
            // 30 becomes something from 29.88 to 30.12.
            usd = std::round(usd * (1 + rng.uniform(-0.004, 0.004)) * 10000) / 10000;
            eur = std::round(eur * (1 + rng.uniform(-0.005, 0.005)) * 10000) / 10000;
            auto insert =
                db.prepare(u"REPLACE INTO pub_rate (DTE, USD, EUR, PKG) VALUES (?, ?, ?, ?)"_s);
            insert.bind(1, dayNumber(day)).bind(2, usd).bind(3, eur).bind(4, catalog);
            insert.run();
        }
        const int itemCount = queryInt(db, u"SELECT COUNT(*) FROM pub_item"_s);
        int maxItem = queryInt(db, u"SELECT IFNULL(MAX(ID), 0) FROM pub_item"_s);
        // Items from this ID on are added today; the price lists use it to favour them.
        const int firstNewItem = maxItem + 1;
        // A quarter of the share, used for renames and again for new models: 1000 items at 20
        // percent give 50. At least one is tried, even at 0 percent.
        const int changes = std::max(1, int(std::lround(itemCount * share / 4)));
        auto readItem =
            db.prepare(u"SELECT ID, TREEID, VENDORID, PN, DESCR, SEARCHSTR, LINK, BASEUSD, KIND "
                       "FROM pub_item WHERE ID = ?"_s);
        {
            auto rename =
                db.prepare(u"UPDATE pub_item SET DESCR = ?, SEARCHSTR = ?, PKG = ? WHERE ID = ?"_s);
            for (int i = 0; i < changes && maxItem > 0; ++i) {
                // An ID that no longer has a row is passed over, so fewer items than planned may
                // be renamed. The same item can also be drawn twice.
                readItem.bind(1, rng.range(1, maxItem));
                if (readItem.step()) {
                    QString descr = readItem.columnText(4);
                    // An earlier revision is cut off first, so that the description does not gain
                    // another one with each rename.
                    const qsizetype rev = descr.indexOf(u", ревизия "_s);
                    if (rev >= 0)
                        descr.truncate(rev);
                    descr += u", ревизия "_s + QChar(u'A' + rng.range(1, 7));
                    rename.bind(1, QStringView(descr));
                    // The new description is added to the old search text instead of replacing it,
                    // so the words it held before stay in it.
                    rename.bind(2, QStringView(readItem.columnText(5) + u' ' + descr.toLower()));
                    rename.bind(3, catalog).bind(4, readItem.columnInt(0));
                    rename.run();
                    rename.reset();
                    ++summary.renamedItems;
                }
                readItem.reset();
            }
            auto insert = db.prepare(
                u"INSERT INTO pub_item (ID, TREEID, VENDORID, PN, DESCR, SEARCHSTR, LINK, "
                "BASEUSD, KIND, PKG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
            // maxItem grows with each insert below; the fixed bound makes new models derive from
            // items that were there before this loop.
            const int existing = maxItem;
            for (int i = 0; i < changes && existing > 0; ++i) {
                readItem.bind(1, rng.range(1, existing));
                if (readItem.step()) {
                    const QString pn = readItem.columnText(3);
                    const QString newPn = nextModel(rng, pn);
                    QString descr = readItem.columnText(4);
                    descr.replace(pn, newPn);
                    QString search = readItem.columnText(5);
                    // The search text and the link are searched for the part number in lower case,
                    // unlike the description above.
                    search.replace(pn.toLower(), newPn.toLower());
                    QString link = readItem.columnText(6);
                    link.replace(pn.toLower(), newPn.toLower());
                    insert.bind(1, ++maxItem)
                        .bind(2, readItem.columnInt(1))
                        .bind(3, readItem.columnInt(2));
                    insert.bind(4, QStringView(newPn))
                        .bind(5, QStringView(descr))
                        .bind(6, QStringView(search));
                    insert.bind(7, QStringView(link));
                    // The new model costs 95 to 125 percent of the old one, rounded to cents.
                    insert.bind(
                        8,
                        std::round(readItem.columnDouble(7) * rng.uniform(0.95, 1.25) * 100) / 100);
                    insert.bind(9, readItem.columnInt(8)).bind(10, catalog);
                    insert.run();
                    insert.reset();
                    ++summary.newItems;
                }
                readItem.reset();
            }
        }
        // Dated 05:00, ahead of the day's price files, which start at 06:00.
        addPackage(db, kCatalogScope, catalog, toDateValue(day, QTime(5, 0)));

        // Price lists: a new file each.
        struct ListInfo {
            // One price list with its supplier's cities and its current file. The joins keep a
            // list that has no current file; its file is then 0.
            int id, supplier, currency, cityMask, file, format;
            QString label;
        };
        std::vector<ListInfo> lists;
        {
            auto st = db.prepare(
                u"SELECT p.ID, p.SUPPLIERID, p.PRICETYPE, s.CITYMASK, f.ID, f.FORMATID, f.DESCR "
                "FROM pub_pricelist p LEFT JOIN pub_supplier s ON s.ID = p.SUPPLIERID "
                "LEFT JOIN pub_pricefile f ON f.PRICEID = p.ID AND f.CURRENT = 1 ORDER BY p.ID"_s);
            // Read to the end before the loop starts, since the loop changes pub_pricefile, which
            // this query reads.
            while (st.step())
                lists.push_back({st.columnInt(0), st.columnInt(1), st.columnInt(2), st.columnInt(3),
                                 st.columnInt(4), st.columnInt(5), st.columnText(6)});
        }
        // Both counters run on through all the lists, so new files and positions get different IDs
        // across them.
        int nextFile = queryInt(db, u"SELECT IFNULL(MAX(ID), 0) FROM pub_pricefile"_s);
        int nextPosition = queryInt(db, u"SELECT IFNULL(MAX(ID), 0) FROM pub_position"_s);
        // Factors from dollars to the list's currency. At 30 roubles to the dollar and 40 to the
        // euro, 10 dollars are 300 roubles or 7.5 euros.
        const double factorUsd = 1.0, factorRub = usd, factorEur = usd / eur;

        // A line has one position row per price column, all with the same LINEKEY; the grouping
        // gives each line once.
        auto lineKeys = db.prepare(
            u"SELECT LINEKEY FROM pub_position WHERE PRICEID = ? GROUP BY LINEKEY ORDER BY LINEKEY"_s);
        auto lineIds = db.prepare(u"SELECT ID FROM pub_position WHERE LINEKEY = ?"_s);
        auto tombstone =
            db.prepare(u"INSERT INTO pub_removal (SCOPE, PKG, TBL, ROWID_) VALUES (?, ?, ?, ?)"_s);
        auto removeLine = db.prepare(u"DELETE FROM pub_position WHERE LINEKEY = ?"_s);
        auto movePrice = db.prepare(
            u"UPDATE pub_position SET ORPRICE = round(ORPRICE * ?, 2), PKG = ? WHERE LINEKEY = ?"_s);
        auto moveStock =
            db.prepare(u"UPDATE pub_position SET STOCK = ?, PKG = ? WHERE LINEKEY = ?"_s);
        auto columns = db.prepare(u"SELECT ID FROM pub_pricecol WHERE PRICEID = ? ORDER BY ID"_s);
        auto insertPosition =
            db.prepare(u"INSERT INTO pub_position (ID, PRICEID, FILEID, ITEMID, ITVERID, PN, "
                       u"DESCR, ORPRICE, PRICETYPE, "
                       "STOCK, STATUSID, VENDCODE, LINK, VENDORID, LINEKEY, SECTION, PKG) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        auto newFile = db.prepare(
            u"INSERT INTO pub_pricefile (ID, FORMATID, PRICEID, PRICEDTE, DESCR, CURRENT, PKG) "
            "VALUES (?, ?, ?, ?, ?, 1, ?)"_s);
        auto retireFile = db.prepare(u"UPDATE pub_pricefile SET CURRENT = 0 WHERE ID = ?"_s);
        auto moveToFile = db.prepare(u"UPDATE pub_position SET FILEID = ? WHERE PRICEID = ?"_s);

        for (const ListInfo &list : lists) {
            // Each list draws from a generator of its own, so the number of draws made for one
            // does not shift those of the next.
            RandomSource listRng = rng.fork(std::uint64_t(list.id));
            const int pkg = latestPackage(db, list.id).number + 1;
            const double fileDate =
                toDateValue(day, QTime(listRng.range(6, 9), listRng.range(0, 59)));
            const int fileId = ++nextFile;
            newFile.bind(1, fileId).bind(2, list.format).bind(3, list.id).bind(4, fileDate);
            newFile.bind(5, QStringView(list.label)).bind(6, pkg);
            newFile.run();
            newFile.reset();
            // The old file stays in the table but is no longer current. The removal is recorded
            // under zx_list, the client's name for this table.
            if (list.file > 0) {
                retireFile.bind(1, list.file);
                retireFile.run();
                retireFile.reset();
                tombstone.bind(1, list.id).bind(2, pkg).bind(3, u"zx_list"_s).bind(4, list.file);
                tombstone.run();
                tombstone.reset();
            }

            // Collected first because the loop below deletes and updates rows of the table that
            // lineKeys reads.
            std::vector<int> keys;
            lineKeys.bind(1, list.id);
            while (lineKeys.step())
                keys.push_back(lineKeys.columnInt(0));
            lineKeys.reset();
            int removed = 0;
            for (int key : keys) {
                // Half the share: at 20 percent about one line in ten goes.
                if (listRng.chance(share / 2)) {
                    // The IDs are recorded before the delete, while they can still be read. The
                    // summary counts one removal per column row, whereas removed counts whole
                    // lines.
                    lineIds.bind(1, key);
                    while (lineIds.step()) {
                        tombstone.bind(1, list.id)
                            .bind(2, pkg)
                            .bind(3, u"zx_pitem"_s)
                            .bind(4, lineIds.columnInt(0));
                        tombstone.run();
                        tombstone.reset();
                        ++summary.removedPositions;
                    }
                    lineIds.reset();
                    removeLine.bind(1, key);
                    removeLine.run();
                    removeLine.reset();
                    ++removed;
                    continue;
                }
                bool changed = false;
                if (listRng.chance(share)) {
                    // One factor for the whole line keeps its columns in proportion; 100.00
                    // becomes something from 92.00 to 108.00.
                    movePrice.bind(1, 1 + listRng.uniform(-0.08, 0.08)).bind(2, pkg).bind(3, key);
                    movePrice.run();
                    movePrice.reset();
                    changed = true;
                }
                // Drawn apart from the price, so a line may change in both; it is then counted
                // once.
                if (listRng.chance(share)) {
                    moveStock.bind(1, drawStockCode(listRng, list.cityMask))
                        .bind(2, pkg)
                        .bind(3, key);
                    moveStock.run();
                    moveStock.reset();
                    changed = true;
                }
                if (changed)
                    ++summary.changedPositions;
            }

            // New offers: as many lines as left, and a few more.
            std::vector<int> columnIds;
            columns.bind(1, list.id);
            while (columns.step())
                columnIds.push_back(columns.columnInt(0));
            columns.reset();
            // Makes up for the removed lines and adds up to a quarter of the share: 400 lines at
            // 20 percent give 0 to 20 more.
            const int added =
                removed + listRng.range(0, std::max(1, int(double(keys.size()) * share / 4)));
            const double factor = list.currency == 1   ? factorRub
                                  : list.currency == 2 ? factorUsd
                                                       : factorEur;
            // A list without price columns gets no offers, since a position is written per column.
            for (int n = 0; n < added && !columnIds.empty(); ++n) {
                Offer offer;
                // About 85 percent of the offers come from the catalogue. If the drawn ID has no
                // row, itemId stays 0 and the offer is made up below like the rest.
                if (listRng.chance(0.85) && maxItem > 0) {
                    // New models are offered first by many suppliers.
                    const int id = maxItem >= firstNewItem && listRng.chance(0.3)
                                       ? listRng.range(firstNewItem, maxItem)
                                       : listRng.range(1, maxItem);
                    readItem.bind(1, id);
                    if (readItem.step()) {
                        offer.itemId = readItem.columnInt(0);
                        offer.vendorId = readItem.columnInt(2);
                        offer.partNumber = readItem.columnText(3);
                        offer.description = readItem.columnText(4);
                        offer.link = listRng.chance(0.3) ? readItem.columnText(6) : QString();
                        offer.baseUsd = readItem.columnDouble(7);
                        offer.section = readItem.columnInt(8);
                    }
                    readItem.reset();
                }
                if (offer.itemId == 0) {
                    // A product outside the catalogue: its positions are stored with item and
                    // vendor 0.
                    const ProductDraft draft = drawProduct(listRng);
                    offer.section = draft.kind;
                    offer.partNumber = draft.partNumber;
                    offer.description = draft.description;
                    offer.baseUsd = draft.baseUsd;
                    offer.link = listRng.chance(0.3) ? productLink(draft) : QString();
                    (void)kinds;
                }
                const double r = listRng.uniform();
                // The limits give 93 percent status 0, 3 percent status 1, 2.5 percent status 2
                // and the rest 3; a draw of 0.97 gives 2.
                const int status = r < 0.93 ? 0 : r < 0.96 ? 1 : r < 0.985 ? 2 : 3;
                const int stock = drawStockCode(listRng, list.cityMask);
                const QString descr = supplierDescription(listRng, offer.description, status);
                const double usdPrice = offer.baseUsd * listRng.uniform(1.03, 1.18);
                // The line takes the ID of its first position as its key: after position 500, a
                // line with three columns has key 501 and rows 501 to 503.
                const int lineKey = nextPosition + 1;
                const QString vendCode = QString::asprintf(
                    "%c%c-%06d", 'A' + (list.supplier - 1) % 26, 'K' + list.id % 16, lineKey);
                for (std::size_t c = 0; c < columnIds.size(); ++c) {
                    // Each further column is 2.5 percent of the first price cheaper: 300, 292.50,
                    // 285.
                    const double price =
                        std::round(usdPrice * factor * (1 - 0.025 * double(c)) * 100) / 100;
                    insertPosition.bind(1, ++nextPosition)
                        .bind(2, list.id)
                        .bind(3, fileId)
                        .bind(4, offer.itemId);
                    insertPosition.bind(5, columnIds[c]).bind(6, QStringView(offer.partNumber));
                    insertPosition.bind(7, QStringView(descr))
                        .bind(8, price)
                        .bind(9, list.currency);
                    insertPosition.bind(10, stock).bind(11, status).bind(12, QStringView(vendCode));
                    insertPosition.bind(13, QStringView(offer.link))
                        .bind(14, offer.vendorId)
                        .bind(15, lineKey);
                    insertPosition.bind(16, offer.section).bind(17, pkg);
                    insertPosition.run();
                    insertPosition.reset();
                    ++summary.addedPositions;
                }
            }

            // Lines kept from the earlier file move to the new one; those added above already have
            // it.
            moveToFile.bind(1, fileId).bind(2, list.id);
            moveToFile.run();
            moveToFile.reset();
            publishFileLines(db, list.id, fileId);
            addPackage(db, list.id, pkg, fileDate);
            ++summary.priceLists;
        }
        // Stored in the same transaction as the changes: after a failure the day is still the old
        // one, and a new call publishes the same day again.
        setMetaValue(db, u"day"_s, day.toString(Qt::ISODate));
        db.exec(u"COMMIT"_s);
    } catch (...) {
        db.exec(u"ROLLBACK"_s);
        throw;
    }
    // Prepared packages of earlier days are never asked for again once newer ones exist.
    QDir cache(packageCacheDir(options.dataDir));
    // Done after the commit, so a failed day leaves the cache as it was.
    for (const QString &name : cache.entryList({u"*.z"_s}, QDir::Files))
        cache.remove(name);
    return summary;
}

} // namespace vexlo::server
