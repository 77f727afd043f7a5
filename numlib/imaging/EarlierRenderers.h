#pragma once
// GRD2BMP and its single-precision twin GRD2BMPS: the older colour-ramp
// renderer whose caller hands over the grid's headers. The picture is always a
// BMP whose palette holds the NCOL colours of the caller's BITMAP_COLOUR_TABLE
// (colour 1, the background, as entry 0); the ramp runs over colours 3 to NCOL.
// GRDSUN2BMP and GRDSUN2BMPS draw the sun-shaded picture of GRIDSUN_TO_BMP
// (SunShadedRenderer.h) into a BMP over the headers' display range, with an
// 8-bit palette of colours 1 to NCOL (index 0 colour 1, the shaded indices 1
// to 225 colours 2 to 226) and white for nodes without value in 24-bit output.
// GRD2BMPCOLTAB and GRD2BMPCOLTABS draw a 24-bit BMP of one pixel per node
// whose colours come from a colour ramp (COLOUR_RAMP_TABLE) or, without one,
// from colours 3 to NCOL of the bitmap table.
// A requested picture width in IHDR(13) enlarges each node to an E x E block or
// keeps every F-th node of every F-th row.
#include <cstdint>
#include <string>

#include "numlib/imaging/SunShadedRenderer.h"

namespace imaging {

// The enlargement E and decimation F for a requested picture width.
struct PictureScale {
    int32_t enlarge = 1;
    int32_t step = 1;
};
PictureScale earlier_picture_scale(int32_t requested_width, int32_t nx);

// The palette entry (0 to 255) of final level k (1..4096) with NCOL colours.
int32_t earlier_palette_entry(int32_t k, int32_t ncol);

// The arguments of GRD2BMP past the names and headers.
struct EarlierPictureRequest {
    int32_t mode = 1;                  // |MODE| 2 equalised, 3 logarithmic; negative reverses
    const int32_t* eqtab = nullptr;    // EQUALISATION_TABLE, read for |MODE| 2
    int32_t ncol = 0;                  // colours of the table used (3 to 256)
    const int32_t* colours = nullptr;  // BITMAP_COLOUR_TABLE
    int32_t bits = 24;                 // 24: 24-bit colour, else 8-bit palette
};

// GRD2BMP on texts already taken from the caller. `ihdr` and `rhdr` are the
// caller's GRID_IHEADER and GRID_RHEADER (IHDR(13) is set to 0 unless refused);
// ZMIN and ZMAX become RHDR(14), RHDR(15) when ZMIN >= ZMAX. Returns a
// renderer status (GridRendering.h).
int32_t render_earlier_picture(const std::string& grid, const std::string& picture, int32_t* ihdr,
                               const double* rhdr, const EarlierPictureRequest& request, float& zmin, float& zmax);

// The colour number (3 to 255) of final level k picked from NCOL table colours
// when GRD2BMPCOLTAB has no ramp.
int32_t earlier_table_colour(int32_t k, int32_t ncol);

// The arguments of GRD2BMPCOLTAB past the names and headers.
struct EarlierRampRequest {
    int32_t mode = 1;                  // as EarlierPictureRequest; only a negative MODE reverses
    const int32_t* eqtab = nullptr;
    int32_t ncol = 0;                  // colours of `colours`, used when ntab <= 0
    const int32_t* colours = nullptr;  // BITMAP_COLOUR_TABLE
    int32_t ntab = 0;                  // ramp entries (1 to 4096); above 0 selects the ramp
    const float* table = nullptr;      // COLOUR_RAMP_TABLE
};

// GRD2BMPCOLTAB on texts already taken from the caller: the colour range is
// RHDR(14) to RHDR(15). Returns a renderer status.
int32_t render_earlier_ramp(const std::string& grid, const std::string& picture, const int32_t* ihdr,
                            const double* rhdr, const EarlierRampRequest& request);

// Palette colours an 8-bit GRDSUN2BMP picture needs: index 225 shows colour 226.
constexpr int32_t kEarlierSunPaletteColours = kSunPaletteColours + 1;

// GRDSUN2BMP on texts already taken from the caller: `request` as for
// GRIDSUN_TO_BMP (its background, EPSG and ZMIN/ZMAX are not used; BITS 8
// gives 8-bit output, any other value 24-bit). The colour range is RHDR(14)
// to RHDR(15). Returns a renderer status (GridRendering.h).
int32_t render_earlier_sun_picture(const std::string& grid, const std::string& sun, const std::string& picture,
                                   const int32_t* ihdr, const double* rhdr, const SunPictureRequest& request);

} // namespace imaging
