/*
 * Shares the block-model state and the lookup table as two separate objects, and leads from a
 * file's property code to a group number and from that to a RockType's values.
 */
#include "app/scene/Module_UBC_model_defs_state.h"

#include <stdexcept>
#include <string>

namespace Module_UBC_model_defs {

State& state() {
    static State s;
    return s;
}

std::array<float, 5>& RockType::property(int group) {
    switch (group) {
    case kSusceptibility: return susceptibility;
    case kDensity: return density;
    case kConductivity: return conductivity;
    case kResistivity: return resistivity;
    case kChargeability: return chargeability;
    // Group 0, the result for an unknown property code, ends here too, so it must be tested for
    // beforehand.
    default: throw std::out_of_range("property group " + std::to_string(group));
    }
}

const std::array<float, 5>& RockType::property(int group) const {
    // Casting const away is harmless here: the other overload only selects a member and writes
    // nothing.
    return const_cast<RockType*>(this)->property(group);
}

int property_group_of_code(std::int32_t property_code) {
    // Codes and groups are numbered differently: code 5 gives group 4.
    switch (property_code) {
    case 1:
    case 2:
    case 3: return kSusceptibility;
    case 4: return kDensity;
    case 5: return kResistivity;
    case 7: return kConductivity;
    case 9: return kChargeability;
    default: return 0;
    }
}

LookupTable& current_lookup_table() {
    static LookupTable table;
    return table;
}

} // namespace Module_UBC_model_defs
