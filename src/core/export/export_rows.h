#pragma once
// The export worker's row building, steps that run on the worker's thread over its own
// connection: select the offered items with their city digits and price, group them under
// the category rows, and lay every output line out as a tag and its cells.

#include "export_request.h"
#include "export_writers.h"

#include <array>
#include <span>
#include <utility>
#include <vector>

namespace vexlo {

class SqliteConnection;

// A catalogue item kept by the selection.
struct TItemsListItem {
    int ID = 0;
    int TreeId = 0;
    std::array<int, 8> Stock{}; // Msk, Spb, Ekb, Nvs, Sam, Rnd, Chl, Nnv (code positions 0-7)
    QString PN;
    QString Vendor;
    QString Descr;
    double Price = 0;
};

struct TOfferSummary {
    std::array<int, 8> Stock{};
    double Price = 0;
};

// City digits and price of an item from its positions' (availability code, unified price)
// in cursor order: each city keeps its best digit (a stock digit after a transit one makes
// "stock and transit"); the price is the lowest of the best availability class, stock and
// "stock and transit" counting as one class.
TOfferSummary summarizeOffers(std::span<const std::pair<qint64, double>> offers);

// Whether the digits pass the request's availability filter.
bool passesStockFilter(const TExportRequest &request, const std::array<int, 8> &stock);

// The price file IDs of ZxListIdsList as numbers; parts that are not integers are skipped.
std::vector<qint64> parseIdList(QStringView text);

// Items offered in the chosen price files that pass the zero-price, availability and minimum
// rules, in ID order.
std::vector<TItemsListItem> selectExportItems(SqliteConnection &db, const TExportRequest &request);

// Category rows with an exported item below them, each followed by its own item rows (fixed
// price or computed price with the category mark-ups, sorted by the request's order).
std::vector<TPriceExpItem> groupExportItems(std::vector<TItemsListItem> items,
                                            const TExportRequest &request);

// A unified price (after the category mark-ups) in the US-dollar terms the price tokens start
// from: the terms a recalculation with US dollars as the internal currency would have given,
// with the same rate mark-up (setting 1502). `internalCurse` is setting 1501 (0 US dollars,
// 1 roubles, 2 euros); `usd` and `eur` are the export's rates in roubles per unit. US-dollar
// prices (and unknown currencies) come back unchanged.
double unifiedPriceInDollars(double price, int internalCurse, double internalCurseAddon, double usd,
                             double eur);

// The text of one price token for an item row; `wholeCellZero` is set when the price is 0
// and no replacement text is wanted.
QString formatPriceToken(const TPriceItem &token, const TPriceExpItem &row,
                         const TExportRequest &request, bool &wholeCellZero);

// The column header row, then a line per row by the request's header mode.
TFormattedRows formatExportRows(const std::vector<TPriceExpItem> &rows,
                                const TExportRequest &request);

// The three steps in turn. Throws DbError when the selection fails.
TFormattedRows buildExportRows(SqliteConnection &db, const TExportRequest &request);

// Row styles, palette, widths, alignments and titles for the writers; the sheet is named by
// `today`.
TExportLayout exportLayout(const TExportRequest &request, QDate today);

} // namespace vexlo
