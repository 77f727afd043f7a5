#pragma once
// Module_interpretation: the table of interpretation features (record 0 is the
// current feature, the one every operation works on) and the mask of the geometry
// parameters that apply to a body type.
#include <array>
#include <cstdint>

#include "app/interpretation/InterpretationFeature.h"

namespace Module_interpretation {

inline constexpr int32_t kFeatureTableSize = 17;

struct State {
    std::array<InterpretationFeature, kFeatureTableSize> FeatureTable{};
    // Length, Width, Depth, Dip, Strike, Plunge (indexes 1 to 6 at 0 to 5): -1 when
    // the parameter applies to the current body type, 0 when not.
    std::array<int16_t, 6> body_parameter_mask{-1, -1, -1, -1, -1, -1};
};

State& state();
void reset_state();
inline InterpretationFeature& current_feature() { return state().FeatureTable[0]; }

// Sets the six flags for the feature's type: all on, then a point clears all, a
// sphere all but Length, a line Depth and Plunge, an edge Depth, a contact or a
// fault Plunge.
void set_body_parameter_mask(const InterpretationFeature& feature);

} // namespace Module_interpretation
