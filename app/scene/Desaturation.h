#pragma once
// The 3D view's colour desaturation for anaglyph glasses, read by
// Module_OpenGL_utils::desaturate_colour while items are compiled (turning it on
// and off, with the items compiled again, is the view's: app/view3d/Desaturation.h):
//   DesaturationPercent  desaturation is on while it is above 0 (its size has no
//                        further effect); 0 at start
//   DesaturationMode     1 red/blue glasses, 2 red/green glasses; 0 and 3 (the
//                        view's "All" and "Red/Cyan") leave colours unchanged
#include <cstdint>

namespace view3d {

struct Desaturation {
    float DesaturationPercent = 0.0f;
    std::int32_t DesaturationMode = 0;
};

Desaturation& desaturation();

} // namespace view3d
