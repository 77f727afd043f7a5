#pragma once
// The logo drawn over the main 3D view: a small picture, loaded by the main
// window's logo command, that the view's paint stretches into `width` x `height`
// pixels at the view's top left corner while the view is not animating. Reading a
// model removes it.
#include <cstdint>
#include <memory>

#include "app/foundation/clsBitmap.h"

namespace mainwindow {

struct LogoOverlay {
    std::int16_t shown = 0;              // Basic boolean: -1 the logo is drawn
    std::unique_ptr<clsBitmap> bitmap;   // the picture, with its inverted copy
    std::int32_t width = 0;              // pixels of the drawn logo
    std::int32_t height = 0;
};

LogoOverlay& logo_overlay();
// No logo (start-up, a model read, tests).
void remove_logo();

} // namespace mainwindow
