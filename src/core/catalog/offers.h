#pragma once
// The supplier offers under a catalogue item: the price positions matched to it, one row each,
// for the offer grids of the catalogue window and of the catalogue search dialog. Read on the
// connection given (the main one: an item's offers are few); safe on any thread that owns it.

#include <QString>

#include <optional>
#include <vector>

namespace vexlo {

class SqliteConnection;

struct OfferRow {
    qint64 ID = 0;    // zx_pitem.ID
    QString Supplier; // the price file's name (zx_list.DESCR); empty when the file is gone
    QString Vendcode; // supplier code
    QString PN;       // part number
    QString Descr;    // description
    std::optional<double> Uniprice;  // in the internal currency; none for NULL
    qint64 Stock = 0;                // availability code; NULL reads as 0 (no information anywhere)
    std::optional<double> Orprice;   // list price in the currency of Pricetype; none for NULL
    int Pricetype = 0;               // 1 roubles, 2 US dollars, 3 euros
    std::optional<double> Pricedate; // the price file's date value; none when the file is gone
    int Status = 0;                  // the display status (offerDisplayStatus), not the stored one
    QString Link;
};

// The status an offer row shows: the stored STATUSID, except for a position without any
// availability (code 0): then 4 and below become 4 ("missing from the newest file"), and 5 and
// above become the status plus 5.
int offerDisplayStatus(int statusId, qint64 stock);

// TDM.FillPItem's rows for one item, ordered by price file name (offers from files of the same
// name keep the engine's order). With `ShowBlocked` (the offers menu's "Только позиции из
// последних прайс листов") only positions with a positive availability code. Throws DbError.
std::vector<OfferRow> loadOffers(SqliteConnection &db, qint64 itemId, bool ShowBlocked);

// The price file a position belongs to, for "Найти позицию в прайс листе"; none when the
// position has no row.
std::optional<qint64> positionPriceFile(SqliteConnection &db, qint64 positionId);

// The catalogue item with the most offers (the lowest id among equals); none when no position
// is matched to an item. The demo pictures and the benchmarks open it.
std::optional<qint64> itemWithMostOffers(SqliteConnection &db);

} // namespace vexlo
