#pragma once
// Identifiers of the numbered settings in zx_params, with their types and the defaults their
// readers pass: the one table of defaults. Other code names settings by these constants and
// takes their defaults from here (SettingsStore's one-argument getters, defaultNumber).

#include <QString>

#include <array>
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

// The default of the retail price hint (setting 3000): everything shown, "Цена 1" 5 % in
// roubles, "Цена 2" 10 % in dollars, "Цена 3" 15 % in euros.
inline constexpr const char16_t *kPriceHintDefault =
    u"PriceHintEnabled:-1,Price1Enabled:-1,\"Price1Caption:Цена 1\",Price1Margin:5,"
    u"Price1Currency:1,Price2Enabled:-1,\"Price2Caption:Цена 2\",Price2Margin:10,"
    u"Price2Currency:2,Price3Enabled:-1,\"Price3Caption:Цена 3\",Price3Margin:15,"
    u"Price3Currency:3";

// The settings with a fixed identifier and a default independent of any window (the main
// window's bounds default to its design values and are not listed); the per-price-list
// package numbers (50000 + n) are integers defaulting to 0, saved export profiles texts.
inline constexpr std::array<Definition, 23> kDefinitions = {{
    {ProxyEnabled, Type::Boolean, 0, nullptr},
    {ProxyServer, Type::Text, 0, u""},
    {ProxyPort, Type::Integer, 3128, nullptr, 1, 65535},
    {ProxyUser, Type::Text, 0, u""},
    {ProxyPassword, Type::Text, 0, u""},
    {ReportEmail, Type::Text, 0, u""},
    {AccountId, Type::Integer, 0, nullptr, 0, 2147483647},
    {CatalogPackageNo, Type::Integer, 0, nullptr, 0, 2147483647},
    {AccountName, Type::Text, 0, u""},
    {MainWindowMaximized, Type::Boolean, 0, nullptr},
    // The six periods of the automatic-update list.
    {AutoUpdatePeriod, Type::Integer, 0, nullptr, 0, 5},
    // Roubles, dollars, euros.
    {InternalCurrency, Type::Integer, 0, nullptr, 0, 2},
    // A mark-up of -100 % or less makes the internal rate zero or negative, and every
    // price divided by it infinite.
    {InternalCurseAddon, Type::Real, 4, nullptr, -99.99, 1000},
    {OpenSavedWindows, Type::Boolean, 0, nullptr},
    {UseSearchIndex, Type::Boolean, 1, nullptr},
    {SpecWindowSettings, Type::Text, 0, u""},
    {CatalogWindowSettings, Type::Text, 0, u""},
    {PriceSearchWindowSettings, Type::Text, 0, u""},
    {CatalogSearchDialogSettings, Type::Text, 0, u""},
    {PriceListViewerSettings, Type::Text, 0, u""},
    {PriceHintSettings, Type::Text, 0, kPriceHintDefault},
    {LastExportProfile, Type::Integer, 0, nullptr, 0, PriceListPackageNoBase - 1},
    {DefaultExportProfile, Type::Text, 0, u""},
}};

std::span<const Definition> definitions();
std::optional<Definition> definition(int id);

// The default of a number setting of the table (booleans 0 or 1), at compile time: an
// identifier the table does not list does not compile.
consteval double defaultNumber(int id) {
    for (const Definition &d : kDefinitions) {
        if (d.id == id)
            return d.number;
    }
    if (id > PriceListPackageNoBase)
        return 0;
    throw "not a setting of the table";
}

inline int priceListPackageNo(int priceListId) {
    return PriceListPackageNoBase + priceListId;
}

} // namespace vexlo::Param
