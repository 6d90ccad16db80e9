#include "parameters.h"

#include <array>

namespace vexlo::Param {

namespace {

constexpr std::array<Definition, 22> kDefinitions = {{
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
    {LastExportProfile, Type::Integer, 0, nullptr, 0, PriceListPackageNoBase - 1},
    {DefaultExportProfile, Type::Text, 0, u""},
}};

} // namespace

std::span<const Definition> definitions() {
    return kDefinitions;
}

std::optional<Definition> definition(int id) {
    for (const Definition &d : kDefinitions) {
        if (d.id == id)
            return d;
    }
    if (id > DefaultExportProfile && id < PriceListPackageNoBase)
        return Definition{id, Type::Text, 0, u""}; // saved export profiles 5001 and up
    if (id > PriceListPackageNoBase)
        return Definition{id, Type::Integer, 0, nullptr};
    return std::nullopt;
}

} // namespace vexlo::Param
