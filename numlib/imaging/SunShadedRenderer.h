#pragma once
// GRIDSUN_TO_BMP: a grid file as a colour picture lit by a distant light. The
// colour of a node comes from its value (levels 0 to 4095 between ZMIN and
// ZMAX), its brightness (shade 0 to 63) from the slope read from the grid's
// sun-gradient file (SunGradientFile.h): 24-bit colours of the sun-shaded
// colour scheme, or an 8-bit palette of 15 colour levels by 15 shades.
#include <cstdint>
#include <string>
#include <string_view>

namespace imaging {

// The arguments of GRIDSUN_TO_BMP past the three names.
struct SunPictureRequest {
    int32_t background = 0;           // 1: nodes without value black; else white
    int32_t rev = 1;                  // 2 reverses the colours and inverts the relief
    int32_t mode = 1;                 // 2 equalised, |MODE| 3 logarithmic, else linear
    const int32_t* eqtab = nullptr;   // EQUALISATION_TABLE, read for MODE 2
    int32_t ncol = 0;                 // palette entries of an 8-bit picture (225)
    const int32_t* colours = nullptr; // BITMAP_COLOUR_TABLE of the 8-bit palette
    int32_t ntab = 0;                 // ramp entries (0: the shaded rainbow)
    const float* table = nullptr;     // COLOUR_RAMP_TABLE
    float lx = 0.0f, ly = 0.0f, lz = 1.0f;  // unit vector towards the light
    float dmin = -1.0f;               // illumination product of the darkest shade
    float dmax = 1.0f;                // illumination product of the brightest shade
    const float* slopes = nullptr;    // 64 slope sines, entry i for codes 4i to 4i + 3
    int32_t bits = 24;                // 8 or 24
    int32_t epsg = 0;                 // coordinate system of a TIFF when above 0
};

// Fills the fields of `request` that the callers of GRIDSUN_TO_BMP and
// GRDSUN2BMP both pass, as the exports receive them: EQTAB, COLOURS, TABLE and
// SLOPES are kept as given; every other pointer must hold its value.
void take_sun_arguments(SunPictureRequest& request, const int32_t* rev, const int32_t* mode, const int32_t* eqtab,
                        const int32_t* ncol, const int32_t* colours, const int32_t* ntab, const float* table,
                        const float* lx, const float* ly, const float* lz, const float* dmin, const float* dmax,
                        const float* slopes);

// Shade levels, and the palette of an 8-bit sun picture (15 x 15 colours).
constexpr int32_t kShades = 64;
constexpr int32_t kSunPaletteColours = 225;

// Shade index (0..63) of a node whose slope sines are s and t, one node at a time.
int32_t sun_shade_index(float s, float t, float lx, float ly, float lz, float dmin, float dmax);
// Colour level (0..4095, reversal by REV 2 applied) of a value at sun scale
// place `place`: t0 = trunc((v - ZMIN) / STEP), 0 for t0 <= 0, 4096 for t0 >= 4096.
int32_t sun_colour_level(int32_t place, int32_t rev, int32_t mode, const int32_t* eqtab);
// The place of a value on that scale.
int32_t sun_scale_place(float v, float zmin, float step);
// 8-bit palette index (1..225) of a colour level and a shade.
int32_t sun_palette_index(int32_t level, int32_t shade);
// 24-bit bytes (red, green, blue) of a colour level and a shade.
void sun_colour_bytes(int32_t level, int32_t shade, int32_t ntab, const float* table, uint8_t rgb[3]);

// GRIDSUN_TO_BMP on names already taken from the caller. Returns a renderer status.
int32_t render_sun_picture(const std::string& grid, const std::string& sun, std::string_view picture,
                           const SunPictureRequest& request, float& zmin, float& zmax);

class RenderGrid;
class ImageWriter;
class SunGradientRows;

// The shading of every sun-shaded picture: writes each row of `source` lit
// through `gradients` (the grid's gradient file, opened for its size) into
// `writer` (opened for the grid's size with the caller's palette layout and
// file kind) and finishes the picture. Colours over zmin..zmax (zmin < zmax);
// nodes without a value or a gradient get index 0 in an 8-bit picture and the
// background grey of request.background otherwise (alpha 0 in a TIFF).
// request.slopes must hold 64 entries and request.eqtab 4096 for MODE 2.
// Returns a renderer status (GridRendering.h).
int32_t write_sun_rows(const RenderGrid& source, const SunGradientRows& gradients, ImageWriter& writer,
                       const SunPictureRequest& request, float zmin, float zmax);

} // namespace imaging
