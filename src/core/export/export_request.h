#pragma once
// What an export worker is asked to do: the request the export window fills in before the
// start, and the rows of the priced catalogue (category rows from the window, item rows made
// by the worker).

#include "export_columns.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace vexlo {

class TDoublePairList;

enum TExportFileFormat { effExcel = 0, effHtml = 1, effCsv = 2 };

// Header modes.
enum TExportFormat {
    efmWithoutHeaders = 0,
    efmOnLineHeader = 1,
    efmWithHeaders = 2,
    efmHeadersWithGrouping = 3
};

// A category row (IsItem false) or an item row (IsItem true) of the export.
struct TPriceExpItem {
    bool IsItem = false;
    int ID = 0; // zx_tree.ID of a category, zx_item.ID of an item
    int Level = 0;
    QString Header;  // category name
    QString LeafSyn; // its English name
    double FixedAddon = 0;
    double PercentAddon = 0;
    // Index of the parent category row in the request's PriceExpList; -1 for level 1.
    int Parent = -1;
    // lev1 ... lev6 and lev1_eng ... lev6_eng: names at depths 1 to 6 (index 0 is depth 1).
    std::array<QString, 6> lev;
    std::array<QString, 6> lev_eng;
    bool HasItems = false;  // the category holds items directly
    bool HasItems2 = false; // an exported item lies in its subtree (set by the worker)

    // Item rows.
    double Price = 0;
    QString PN;
    QString Descr;
    QString Vendor;
    // Availability digits in code order: Msk, Spb, Ekb, Nvs, Sam, Rnd, Chl, Nnv.
    std::array<int, 8> Stock{};
};

struct TExportRequest {
    QString DatabaseLocation;
    QString FileSaveName;
    TExportFileFormat ExportFileFormat = effExcel;
    TExportFormat ExportFormatIndex = efmWithoutHeaders;
    // Newest file IDs of the price lists switched on, joined with ",".
    QString ZxListIdsList;
    std::vector<TColumnItem> ColList;
    QStringList ColumnWidth;
    QStringList ColumnsAlignment;
    // The category rows, depth first.
    std::vector<TPriceExpItem> PriceExpList;
    // Item ID to fixed price, shared read-only with whoever made the request: the worker
    // keeps it alive for as long as it runs, and nobody may change it meanwhile. May stay
    // null: no fixed prices.
    std::shared_ptr<const TDoublePairList> FixedPrices;

    bool StockLimited = false;
    bool MskStockLimit = false, MskTransitLimit = false;
    bool SpbStockLimit = false, SpbTransitLimit = false;
    bool EkbStockLimit = false, EkbTransitLimit = false;
    bool NvsStockLimit = false, NvsTransitLimit = false;
    bool RndStockLimit = false, RndTransitLimit = false;
    bool SamStockLimit = false, SamTransitLimit = false;
    bool ChlStockLimit = false, ChlTransitLimit = false;
    bool NnvStockLimit = false, NnvTransitLimit = false;

    double MinExportPrice = 0;
    bool ExportZeroPrice = false;
    bool ReplaceZeroPrice = false;
    QString ReplaceZeroPriceValue;
    int SortTypeIndex = 0;  // 0 none, 1 price descending, 2 price ascending
    double UsdCurrency = 0; // roubles per unit; 0 means 30
    double EurCurrency = 0; // 0 means 40
    // The internal currency of the unified prices (0 US dollars, 1 roubles, 2 euros, setting
    // 1501) and its rate mark-up in percent (setting 1502). Roubles and euros are turned into
    // US dollars with the rates above before the price tokens apply; US dollars are taken as
    // they are.
    int InternalCurse = 0;
    double InternalCurseAddon = 0;

    // Row styles 0 to 7: items, column headers, category levels 1 to 6.
    std::array<QString, 8> Font;
    std::array<int, 8> FontSize{};
    std::array<qint64, 8> FontColor{};
    std::array<qint64, 8> BgColor{};
    std::array<qint64, 8> ExcelColorPalette{}; // entries 56 to 63

    // Prices are written with this locale's decimal separator.
    QLocale Locale;
};

} // namespace vexlo
