#pragma once
// Identifiers of the numbered settings in zx_params, with their types and the defaults their
// readers pass. Other code names settings by these constants.

#include <QString>

#include <limits>
#include <optional>
#include <span>

namespace vexlo::Param {

enum : int {
    WriteProbe = 5, // never stored; the write probe addresses it
    ProxyEnabled = 1000,
    ProxyServer = 1001,
    ProxyPort = 1002,
    ProxyUser = 1003,
    ProxyPassword = 1004,
    ReportEmail = 1020,
    AccountId = 1100,
    CatalogPackageNo = 1102,
    // Client bookkeeping, never shown: 1 while an applied answer has not yet been followed by
    // a complete recomputation (positions, items, search index). Written in the transaction
    // that records the package numbers; cleared only by a run whose recomputation all ended.
    RecomputationPending = 1104,
    AccountName = 1103,
    MainWindowMaximized = 1200,
    MainWindowHeight = 1201,
    MainWindowTop = 1202,
    MainWindowWidth = 1203,
    MainWindowLeft = 1204,
    AutoUpdatePeriod = 1500,
    InternalCurrency = 1501,
    InternalCurseAddon = 1502,
    OpenSavedWindows = 1503,
    UseSearchIndex = 1506,
    SpecWindowSettings = 1600,
    CatalogWindowSettings = 2000,
    PriceSearchWindowSettings = 2001,
    CatalogSearchDialogSettings = 2002,
    PriceListViewerSettings = 2600,
    PriceHintSettings = 3000,
    LastExportProfile = 4999,
    DefaultExportProfile = 5000,
    PriceListPackageNoBase = 50000, // + zx_prices.ID
};

enum class Type { Integer, Text, Boolean, Real };

struct Definition {
    int id;
    Type type;
    // The reader's default; for text settings in `text`, for the others in `number`.
    double number;
    const char16_t *text;
    // The values a number setting may take, both ends included; text settings have none.
    double minimum = -std::numeric_limits<double>::infinity();
    double maximum = std::numeric_limits<double>::infinity();

    bool accepts(double value) const { return value >= minimum && value <= maximum; }
};

// The settings with a fixed identifier and a default independent of any window; the
// per-price-list package numbers (50000 + n) are integers defaulting to 0.
std::span<const Definition> definitions();
std::optional<Definition> definition(int id);

inline int priceListPackageNo(int priceListId) {
    return PriceListPackageNoBase + priceListId;
}

} // namespace vexlo::Param
