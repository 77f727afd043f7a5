#pragma once
// IMAGE_TO_BMP: up to four working grids, and in modes 4, 5 and 12 the
// sun-gradient files of the first three, composed into a new picture file (a
// BMP, or a GeoTIFF for a ".tif" name; ImageWriter.h) on one output lattice.
// The composition modes are those of CompositeRows.h. The picture is streamed
// row by row (a BMP from its southern row, a TIFF from its northern row) and
// replaces the target only when complete.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "numlib/imaging/CompositeRows.h"

namespace imaging {

// The pieces of a name list as the compositors read it: the text before each
// carriage return is one piece (trailing blanks and NULs dropped), at most four
// pieces; text after the last carriage return is not a piece.
std::vector<std::string> split_composite_names(std::string_view text);

// A piece names a file when it has two characters or more.
constexpr size_t kShortestCompositeName = 2;

// What IMAGE_TO_BMP takes beside the composition itself.
struct GridImageRequest {
    CompositeRequest composite;        // scales set from the five channels
    std::string_view files;            // FILES as the caller passed it
    std::string_view sunfiles;         // SUNFILES (read in modes 4, 5 and 12)
    std::string_view picture;          // output name as the caller passed it
    int32_t bits = 24;                 // 8 or 24
    const int32_t* colours = nullptr;  // BITMAP_COLOUR_TABLE of an 8-bit picture
    int32_t epsg = 0;                  // coordinate system of a TIFF when above 0
};

// IMAGE_TO_BMP on arguments already taken from the caller: sets the output
// depth flags of `request.composite`, checks the names, headers and tables,
// opens the inputs and writes the picture. Returns 0 or a renderer status
// (GridRendering.h): -1 refused, -5001 a grid cannot be read or is short,
// -5002 a sun-gradient file is missing, not its grid's, or short, -5003 the
// picture cannot be written.
int32_t compose_grid_image(GridImageRequest& request);

} // namespace imaging
