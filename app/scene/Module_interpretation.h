#pragma once
// Module_interpretation: the table of interpretation features (record 0 is the
// current feature, the one every operation works on) and the mask of the geometry
// parameters that apply to a body type.
#include <array>
#include <cstdint>

#include "app/scene/InterpretationFeature.h"

struct ThreeD_Graphic_Item;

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

// Reads the interpretation-feature blob at the 1-based read position of the item's
// BinaryData (just after the record's code `kind_code`, 1200 or 1201) into the
// current feature and moves the position past it. Texts come back as UTF-8. A blob
// of an earlier form that ends after its property texts gives label colour -1, label
// size 2.5, label rotations 0, label x offset -1e32, y and z offsets 0 and -1e32 for
// the rest of the label block; its tail is read only when the length shows it. For
// 1200 and body types above 3 other than 6 the stored end moves to the centre of the
// body. While a transformed copy is made the blob is also written into it, the
// position transformed and the sizes scaled. A blob that does not fit the item's
// bytes throws RecordError; nothing of it is trapped here.
void unpack_interpretation_feature(std::int16_t kind_code, const ThreeD_Graphic_Item& item,
                                   std::int32_t& read_position);

} // namespace Module_interpretation
