/*
 * Shares one feature table and parameter mask; storing a feature leaves the mask unchanged until
 * set_body_parameter_mask is called.
 */
#include "app/scene/Module_interpretation.h"

namespace Module_interpretation {

State& state() {
    static State s;
    return s;
}

void reset_state() { state() = State{}; }

void set_body_parameter_mask(const InterpretationFeature& feature) {
    auto& mask = state().body_parameter_mask;
    // Clears what the previous type left; a type without a case keeps all six on.
    mask.fill(-1);
    const auto clear = [&](std::initializer_list<int> parameters) {
        // Parameters count from 1: a line's {3, 6} zeroes elements 2 and 5.
        for (int p : parameters) mask[static_cast<size_t>(p - 1)] = 0;
    };
    switch (feature.FeatureType) {
    case 0: clear({1, 2, 3, 4, 5, 6}); break;  // point
    case 1: clear({2, 3, 4, 5, 6}); break;     // sphere
    case 5: clear({3, 6}); break;              // line
    case 8: clear({3}); break;                 // edge
    case 9:                                    // contact
    case 10: clear({6}); break;                // fault
    default: break;
    }
}

} // namespace Module_interpretation
