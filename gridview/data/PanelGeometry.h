#pragma once
// Twips of the control tables as pixels of the screen they show on (15 twips
// a pixel at 96 dpi; the default when the screen metrics are not known yet).
#include <cmath>

#include "common/foundation/Module_GDI_decalres.h"

namespace Tessaly {

inline int twips_to_pixels(double twips) {
    constexpr float kDefaultTwipsPerPixel = 15.0f;
    const float per_pixel = Module_GDI_decalres::twips_per_pixel_x();
    return static_cast<int>(std::lround(twips / (per_pixel > 0 ? per_pixel : kDefaultTwipsPerPixel)));
}

} // namespace Tessaly
