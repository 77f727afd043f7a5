#pragma once
// LoadGraphicDC: the bitmap surface of a rendered picture file, the whole
// bitmap mapped read-only and seen in place (never copied whole). Headless.
#include <memory>
#include <string>

#include "gridview/data/ViewerGridState.h"

namespace Tessaly {

// Always returns a surface; one over a missing, unreadable or unsupported
// file holds no picture (valid() false), as the device context of a picture
// that did not load.
std::unique_ptr<BitmapSurface> LoadGraphicDC(const std::string& sFileName);

} // namespace Tessaly
