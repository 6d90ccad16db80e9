#pragma once
// An export profile: the named snapshot of the export window's settings that is stored as one
// key-value list under a numbered setting. TExportProfile is the decoded text, where an absent
// key stays unset; TExportControls is the state of the window's controls that a profile is
// applied to and saved from, starting from the window's initial state.

#include "export_columns.h"
#include "pair_lists.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vexlo {

// One row style as the style grid holds it: 0 item rows, 1 the column header row, 2 to 7
// category headers of levels 1 to 6.
struct TExportRowStyleDef {
    QString Caption;
    QString Font;
    int FontSize = 0;
    qint64 FontColor = 0;
    qint64 BgColor = 0;
};

// The check and mark-ups of one category, as stored in a profile.
struct TCategoryState {
    int Id = 0;
    bool Checked = true;
    double Fixed = 0;
    double Percent = 0;
};

std::vector<TExportRowStyleDef> defaultRowStyles();
std::vector<TColumnDefinition> defaultColumns();
// The stored forms of the two defaults.
QString defaultRowStylesText();
QString defaultColumnsText();

QString encodeRowStyles(const std::vector<TExportRowStyleDef> &styles);
// Five items per style; the item count divided by five is the number of styles read.
std::vector<TExportRowStyleDef> decodeRowStyles(QStringView text);
QString encodeColumns(const std::vector<TColumnDefinition> &columns);
std::vector<TColumnDefinition> decodeColumns(QStringView text);
// ID:CHECKED:FIXED:PERCENT items, mark-ups always with ".".
QString encodeCategoryStates(const std::vector<TCategoryState> &states);
std::vector<TCategoryState> decodeCategoryStates(QStringView text);
// Item ID and price alternating, in ascending ID order, prices with the regional separator.
QString encodeFixedPrices(const TDoublePairList &prices);
// A repeated ID keeps the last price.
TDoublePairList decodeFixedPrices(QStringView text);

// The sixteen city flags in their stored order: c_msk, c_mskt, c_spb, c_spbt, c_ekb, c_ekbt,
// c_nvs, c_nvst, c_rnd, c_rndt, c_sam, c_samt, c_chl, c_chlt, c_nnv, c_nnvt.
inline constexpr int kRegionFlagCount = 16;
const std::array<QString, kRegionFlagCount> &regionFlagKeys();

struct TExportProfile {
    std::optional<QString> PN;
    // Absent GC, CC, PS and ST apply their defaults; every other absent key leaves the
    // control unchanged.
    std::optional<std::vector<TExportRowStyleDef>> GC;
    std::optional<std::vector<TColumnDefinition>> CC;
    std::optional<QList<int>> PS; // price lists switched off
    std::optional<std::vector<TCategoryState>> ST;
    std::optional<int> LTab;
    std::array<std::optional<bool>, 5> G; // G1 ... G5: groups collapsed
    std::optional<bool> c_ezp;
    std::optional<bool> c_rzp;
    std::optional<QString> c_rzpw;
    std::optional<QString> c_mep;
    std::optional<int> c_hd;
    std::optional<bool> c_sl;
    std::array<std::optional<bool>, kRegionFlagCount> Regions;
    std::optional<int> SplL;
    std::optional<int> SplR; // read, never written
    std::optional<int> SplLs;
    std::optional<TDoublePairList> FixPrice;
};

// A missing or empty setting reads as this.
QString emptyProfileText();
TExportProfile decodeExportProfile(QStringView text);
// Entries in the stored order; unset ones and SplR are left out.
QString encodeExportProfile(const TExportProfile &profile);

// The export window's controls as far as profiles and the export request concern them.
struct TExportControls {
    QString ProfileName;
    std::vector<TExportRowStyleDef> RowStyles = defaultRowStyles();
    std::vector<TColumnDefinition> Columns = defaultColumns();
    QList<int> DisabledPriceLists;
    // Categories whose state differs from the default, in the order of the tree walk.
    std::vector<TCategoryState> CategoryStates;
    int SelectedLeftTab = 1;
    std::array<bool, 5> GroupCollapsed{};
    bool ExportZeroPrice = true;
    bool ReplaceZeroPrice = false;
    QString ReplaceZeroPriceValue;
    QString MinExportPrice; // as the edit box shows it
    int HeaderMode = 3; // "Заголовки с группировкой (Только Excel,Html)"
    bool StockLimited = false;
    std::array<bool, kRegionFlagCount> Regions{};
    bool LeftSplitterClosed = false;
    int CategoryTreeWidth = 0; // SplL
    int PriceGridWidth = 0;    // SplR
    TDoublePairList FixedPrices;
    // Not stored in profiles.
    int SortTypeIndex = 1; // "Цена по убыванию"
    double UsdCurrency = 0;
    double EurCurrency = 0;
    // The day of those rates; invalid when none are stored (the export then takes 30 and 40).
    QDate RatesDay;
    // The internal currency of the unified prices and its rate mark-up (settings 1501 and
    // 1502), for turning the prices into US dollars before the price tokens apply.
    int InternalCurse = 0;
    double InternalCurseAddon = 0;

    // The state of a newly opened window: zero prices exported, "Звоните" ready but not
    // substituted, minimum price 0, headers with grouping, price descending.
    static TExportControls initial();
};

// Load profile: each present entry sets its control, GC, CC, PS and ST fall back to their
// defaults, the fixed prices are replaced by the stored ones (none when absent).
void applyExportProfile(const TExportProfile &profile, TExportControls &controls);
// Save profile: every entry from the controls (SplL only while the left splitter is open).
TExportProfile exportProfileFromControls(const TExportControls &controls);

} // namespace vexlo
