#pragma once
// The 3D view's colour desaturation for anaglyph glasses, read by
// Module_OpenGL_utils::desaturate_colour while items are compiled:
//   DesaturationPercent  desaturation is on while it is above 0 (its size has no
//                        further effect); 0 at start
//   DesaturationMode     1 red/blue glasses, 2 red/green glasses; 0 and 3 (the
//                        view's "All" and "Red/Cyan") leave colours unchanged
#include <cstdint>

class VBTreeView;

namespace view3d {

struct Desaturation {
    float DesaturationPercent = 0.0f;
    std::int32_t DesaturationMode = 0;
};

Desaturation& desaturation();

// Desaturation on for the glasses of `mode` (1 red/blue, 2 red/green): the items
// are compiled again with the remixed colours. Nothing when it is already on in
// that mode. Returns true when the items were compiled.
bool turn_desaturation_on(std::int32_t mode, const VBTreeView* tree);
// Desaturation off (the items compiled again with their own colours); nothing
// when it is already off.
bool turn_desaturation_off(const VBTreeView* tree);

} // namespace view3d
