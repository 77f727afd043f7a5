#pragma once
// IMG2BMP and IMG2BMPS: the pictures of IMAGE_TO_BMP (GridImageCompositor.h)
// for a caller that has read the grids' headers and written the picture's BMP
// header (and palette) itself: the pixel rows replace those of the existing
// BMP, from the pixel-data offset its header records (bytes 11 to 14), the
// southern row first. A row holds NX bytes (palette indexes) when PALETTE is 1,
// MODE is 3 or BITS is 8, else 3 NX (blue, green, red), padded to a multiple
// of 4 and at most 120000 bytes.
//
// The file is checked before anything is written: a BMP whose size, bit depth,
// pixel offset or length disagrees with the rows the call describes, or whose
// palette lacks an index the mode writes, is refused. The rows go into a copy
// of the file that replaces it only when complete.
#include <cstdint>
#include <string>
#include <string_view>

#include "numlib/imaging/CompositeRows.h"

namespace imaging {

// The BMP's header disagrees with the picture the call describes.
constexpr int32_t kCompositeBitmapMismatch = -5004;
// The longest row the call writes.
constexpr int32_t kCompositeRowLimit = 120000;
// PALETTE of this value makes the picture 8-bit whatever BITS says.
constexpr int32_t kPaletteRows = 1;

// What IMG2BMP takes beside the composition itself.
struct MultiGridRequest {
    CompositeRequest composite;  // scales and flags set by compose_into_bitmap
    std::string_view files;      // FILES as the caller passed it
    std::string_view sunfiles;   // SUNFILES
    const int32_t* ihdr = nullptr;  // IHDR(17, 4)
    const double* rhdr = nullptr;   // RHDR(22, 4)
    std::string picture;            // the existing BMP
    int32_t bits = 24;
    int32_t palette = 0;
    float zmin = 0.0f;              // range of the single-scale modes
    float zmax = 0.0f;
    const float* zstep = nullptr;   // ZSTEP(5)
};

// IMG2BMP on arguments already taken from the caller. Returns 0 or: -1
// refused (input 1 of a raster format, NX or NY below 1, a row above 120000
// bytes, modes 1 and 4 on a 24-bit picture, a missing table, an input that
// takes part without a name); -5001 an input cannot be read, is not a working
// grid, or disagrees with its IHDR(14), IHDR(15); -5002 a sun-gradient file
// is missing, not its grid's, or short; -5003 the BMP cannot be read or
// written; -5004 the BMP disagrees with the picture.
int32_t compose_into_bitmap(MultiGridRequest& request);

} // namespace imaging
