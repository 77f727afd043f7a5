#pragma once
// What the grid renderers (GRID_TO_BMP, GRIDSUN_TO_BMP, GRIDCOLTAB_TO_BMP)
// share: their statuses, the grid they read (its headers from GRDRDH, its rows
// of 4-byte reals at the positions GRID_ELEMENT_POSITION gives, row 1 the
// southern row), the node-without-value test, the colour range taken from the
// grid when the caller gives none, and the level scale's constants.
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numlib/gridfile/GridHeaders.h"

namespace gridfile {
class GridFileReader;
}

namespace imaging {

// Statuses of the grid renderers (GRDRDH's negative statuses are passed on).
constexpr int32_t kRenderOk = 0;
// Refused: blank or NUL-led name, missing file, format code 0 or less or a
// raster format (4, 5, 6), no usable colour range, output name shorter than five
// characters, or a colour count the table cannot give.
constexpr int32_t kRenderRefused = -1;
// The grid file cannot be opened or holds fewer rows than its header says.
constexpr int32_t kRenderGridUnreadable = -5001;
// The sun-gradient file cannot be opened, is not the gradient file of this
// grid's size, or is shorter than its header says.
constexpr int32_t kRenderSunUnreadable = -5002;
// The picture could not be created, written or renamed into place.
constexpr int32_t kRenderWriteFailed = -5003;

// The level scale: 4096 levels between ZMIN and ZMAX in steps of (ZMAX - ZMIN) / 4095.
constexpr int32_t kLevels = 4096;
constexpr float kLevelSteps = 4095.0f;
// log10(4096) as a 4-byte real: the logarithmic levels' divisor.
constexpr float kLogOfLevels = 3.61236f;
// REV of this value reverses the colour order.
constexpr int32_t kReverse = 2;
// |MODE| of these values selects the equalised and the logarithmic scale.
constexpr int32_t kModeEqualised = 2;
constexpr int32_t kModeLogarithmic = 3;

// The renderers' name test: blank or starting with a NUL byte.
bool blank_name(const char* text, int32_t length);

// True for the raster format codes (4, 5, 6), which the renderers and the
// compositors do not draw.
bool raster_format(int32_t code);

// A grid opened for rendering.
class RenderGrid {
public:
    RenderGrid();
    ~RenderGrid();
    RenderGrid(const RenderGrid&) = delete;
    RenderGrid& operator=(const RenderGrid&) = delete;

    // Reads the headers of `name` (a name that exists) with GRDRDH, refuses the
    // format codes the renderers cannot draw and opens the file, checking that
    // it holds every row. Returns kRenderOk, kRenderRefused, GRDRDH's status or
    // kRenderGridUnreadable.
    int32_t open(const std::string& name);

    int32_t nx() const { return headers_.view()[gridfile::column_count]; }
    int32_t ny() const { return headers_.view()[gridfile::row_count]; }
    const int32_t* iheader() const { return headers_.iheader; }
    const double* rheader() const { return headers_.rheader; }

    // Row `row` (1 = south) into `out` (nx values). Throws on a read failure.
    void read_row(int32_t row, std::span<float> out) const;

    // True for a node without a value: within twice the 4-byte spacing at
    // |RHDR(7)| of the dummy RHDR(7), at or below -1e30 (a working grid's empty
    // node, whatever the header's dummy), or not a number.
    bool no_value(float v) const {
        return std::isnan(v) || v <= kMissing || std::fabs(static_cast<double>(v) - dummy_) <= tolerance_;
    }

    // When !(zmin < zmax): the smallest and largest valid values of the grid
    // from GRDSTAT (-1e32 twice when it has none). Returns kRenderOk when
    // zmin < zmax holds afterwards, else kRenderRefused (also when GRDSTAT fails).
    int32_t settle_range(float& zmin, float& zmax) const;

private:
    static constexpr float kMissing = -1e30f;

    std::string name_;
    mutable gridfile::GridHeaderRecords headers_;
    std::unique_ptr<gridfile::GridFileReader> file_;
    double dummy_ = 0.0;
    double tolerance_ = 0.0;
};

// Opens the grid of GRID_TO_BMP, GRIDCOLTAB_TO_BMP or GRIDSUN_TO_BMP: an empty
// name or one that names no file is refused, then RenderGrid::open, then the
// colour range is settled (settle_range). Returns kRenderOk, open's status, or
// kRenderRefused when there is no usable range (zmin and zmax written as
// settle_range leaves them).
int32_t open_render_grid(const std::string& name, RenderGrid& source, float& zmin, float& zmax);

// Twice the spacing of 4-byte reals at |dummy| (the gap between it as a 4-byte
// real and the next larger 4-byte real): 2^84 for -1e32.
double dummy_tolerance(double dummy);

} // namespace imaging

namespace imaging {

// Where `v` (a value, not a dummy) lies on the scale of GRID_TO_BMP and
// GRIDCOLTAB_TO_BMP: 0 at or below zmin, kLevels + 1 at or above zmax, else the
// linear level j = trunc((v - zmin) / step) + 1 (single precision), kept
// within 1..4096 when rounding or a vanishing step would carry it beyond.
inline int32_t scale_place(float v, float zmin, float zmax, float step) {
    if (v <= zmin) return 0;
    if (v >= zmax) return kLevels + 1;
    const float q = (v - zmin) / step;
    if (!(q < kLevelSteps)) return kLevels;
    return static_cast<int32_t>(q) + 1;
}

// An entry of the caller's EQUALISATION_TABLE for linear level j, kept on the
// scale (1..4096) so that a damaged table cannot pick a colour outside it.
inline int32_t equalised_level(const int32_t* eqtab, int32_t j) {
    const int32_t k = eqtab[j - 1];
    return k < 1 ? 1 : (k > kLevels ? kLevels : k);
}

// The bytes that a 24-bit colour of the caller's table (0 to 255) is written
// as: exact black and white move one step inwards, leaving them to the
// background. Components outside 0..255 are taken as their low byte.
struct PixelColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};
PixelColour table_colour_24(int32_t red, int32_t green, int32_t blue);

class ImageWriter;

// Status of an ImageWriter step as the renderers report it.
int32_t writer_status(int32_t status);

// Places on the scale: 0 below ZMIN, 1..4096 the linear levels, 4097 above ZMAX.
constexpr int32_t kScalePlaces = kLevels + 2;

// The pixel bytes (`bpp` each) of every place on the scale and of a node
// without a value, filled once per call by a renderer.
struct PlaceBytes {
    explicit PlaceBytes(size_t pixel_bytes)
        : bpp(pixel_bytes), places(static_cast<size_t>(kScalePlaces) * pixel_bytes), empty(pixel_bytes) {}
    std::span<uint8_t> place(int32_t p) { return {places.data() + static_cast<size_t>(p) * bpp, bpp}; }

    size_t bpp;
    std::vector<uint8_t> places;
    std::vector<uint8_t> empty;
};

// Writes every row of `source` through `writer` and finishes the picture: a node
// takes the pixel bytes of its place on the scale (scale_place), or the empty
// bytes when it has no value.
int32_t write_place_rows(const RenderGrid& source, ImageWriter& writer, const PlaceBytes& pixels, float zmin,
                         float zmax, float step);

} // namespace imaging
