/*
 * Finds a setting's definition in the fixed table first and otherwise by identifier range, so
 * 50003 yields an Integer defaulting to 0.
 */
#include "parameters.h"

namespace vexlo::Param {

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
    // 50000 itself ends here, since both ranges exclude it.
    return std::nullopt;
}

} // namespace vexlo::Param
