// GRIDSUN_TO_BMP. For each node the gradient codes a and b of the sun file
// give slope indices p = a div 4 and q = b div 4, their slope sines s and t
// the unit normal of the surface (D = 1 - s^2 t^2, U = s sqrt((1 - t^2) / D),
// W = t sqrt((1 - s^2) / D), N = sqrt(1 - U^2 - W^2)), and the illumination
// product L.n, scaled between DMIN and DMAX, the shade 0 to 63. The shades of
// all 64 x 64 index pairs, the colour levels of all scale places and (filled
// as they are met) the 24-bit colours of the 4096 x 64 level and shade pairs
// are tabulated once per call with the same rules, so that a node costs a
// division and table look-ups and the picture is the same byte for byte.
#include "numlib/imaging/SunShadedRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "numlib/imaging/ColourSchemes.h"
#include "numlib/imaging/GridRendering.h"
#include "numlib/imaging/ImageWriter.h"
#include "numlib/imaging/SunGradientFile.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace imaging {

namespace {

constexpr int32_t kLastLevel = kLevels - 1;
constexpr int32_t kLastSlope = kShades - 1;
constexpr int32_t kCodesPerSlope = 4;
// The shade index is trunc(63.99 f) of the shade fraction f (0..1).
constexpr float kShadeScale = 63.99f;
// The sun-shaded colour scheme's illumination of shade h: (h - 31.5) / 35.
constexpr float kShadeCentre = 31.5f;
constexpr float kShadeSpread = 35.0f;
// The 8-bit palette: 15 colour levels (faster) by 15 shades (slower).
constexpr int32_t kPaletteSide = 15;
constexpr float kByteScale = 255.0f;
// Marks a 24-bit colour not yet computed (a colour uses only the low 24 bits).
constexpr uint32_t kNotComputed = 0xFFFFFFFFu;

} // namespace

void take_sun_arguments(SunPictureRequest& request, const int32_t* rev, const int32_t* mode, const int32_t* eqtab,
                        const int32_t* ncol, const int32_t* colours, const int32_t* ntab, const float* table,
                        const float* lx, const float* ly, const float* lz, const float* dmin, const float* dmax,
                        const float* slopes) {
    request.rev = *rev;
    request.mode = *mode;
    request.eqtab = eqtab;
    request.ncol = *ncol;
    request.colours = colours;
    request.ntab = *ntab;
    request.table = table;
    request.lx = *lx;
    request.ly = *ly;
    request.lz = *lz;
    request.dmin = *dmin;
    request.dmax = *dmax;
    request.slopes = slopes;
}

int32_t sun_shade_index(float s, float t, float lx, float ly, float lz, float dmin, float dmax) {
    const float d = 1.0f - (s * s) * (t * t);
    const float u = s * std::sqrt((1.0f - t * t) / d);
    const float w = t * std::sqrt((1.0f - s * s) / d);
    const float n = std::sqrt(std::max(0.0f, 1.0f - u * u - w * w));
    const float f = (lx * u + ly * w + lz * n - dmin) / (dmax - dmin);
    // A fraction that is not a number (a vertical slope, DMIN = DMAX) is the darkest shade.
    if (!(f > 0.0f)) return 0;
    return static_cast<int32_t>(kShadeScale * std::min(1.0f, f));
}

int32_t sun_scale_place(float v, float zmin, float step) {
    const float q = (v - zmin) / step;
    if (!(q >= 1.0f)) return 0;
    if (q >= static_cast<float>(kLevels)) return kLevels;
    return static_cast<int32_t>(q);
}

int32_t sun_colour_level(int32_t place, int32_t rev, int32_t mode, const int32_t* eqtab) {
    int32_t level = 0;
    if (place <= 0) {
        level = 0;
    } else if (place >= kLevels) {
        level = kLastLevel;
    } else if (mode == kModeEqualised) {
        level = equalised_level(eqtab, place) - 1;
    } else if (std::llabs(static_cast<int64_t>(mode)) == kModeLogarithmic) {
        const float l = std::log10(static_cast<float>(place + 1)) / kLogOfLevels * static_cast<float>(kLevels);
        level = std::min(static_cast<int32_t>(l), kLastLevel);
    } else {
        level = place;
    }
    if (rev == kReverse) level = kLastLevel - level;
    return level;
}

int32_t sun_palette_index(int32_t level, int32_t shade) {
    return 1 + level * kPaletteSide / kLevels + kPaletteSide * (shade * kPaletteSide / kShades);
}

void sun_colour_bytes(int32_t level, int32_t shade, int32_t ntab, const float* table, uint8_t rgb[3]) {
    const Colour c = scheme_colour(static_cast<float>(level) / kLevelSteps,
                                   (static_cast<float>(shade) - kShadeCentre) / kShadeSpread, 1.0f, kSchemeShaded,
                                   ntab, table);
    rgb[0] = static_cast<uint8_t>(kByteScale * c.red);
    rgb[1] = static_cast<uint8_t>(kByteScale * c.green);
    rgb[2] = static_cast<uint8_t>(kByteScale * c.blue);
    if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) rgb[0] = rgb[1] = rgb[2] = 1;
    if (rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255) rgb[0] = rgb[1] = rgb[2] = 254;
}

int32_t render_sun_picture(const std::string& grid, const std::string& sun, std::string_view picture,
                           const SunPictureRequest& request, float& zmin, float& zmax) {
    std::error_code error;
    if (sun.empty() || !std::filesystem::exists(sun, error) || !request.slopes) return kRenderRefused;
    RenderGrid source;
    if (const int32_t status = open_render_grid(grid, source, zmin, zmax); status != kRenderOk) return status;
    if (request.mode == kModeEqualised && !request.eqtab) return kRenderRefused;
    // Every index of an 8-bit picture (1 to 225) must have its palette entry.
    if (request.bits == kPaletteBits && (request.ncol < kSunPaletteColours || !request.colours)) return kRenderRefused;

    ImageWriter writer;
    const int32_t opened = writer.open(picture, source.nx(), source.ny(), request.background, request.bits,
                                       request.ncol, request.colours,
                                       GeoReference::from_grid(source.rheader(), request.epsg));
    if (opened != kImageOk) return writer_status(opened);
    SunGradientRows gradients;
    if (!gradients.open(sun, source.nx(), source.ny())) return kRenderSunUnreadable;
    return write_sun_rows(source, gradients, writer, request, zmin, zmax);
}

int32_t write_sun_rows(const RenderGrid& source, const SunGradientRows& gradients, ImageWriter& writer,
                       const SunPictureRequest& request, float zmin, float zmax) {
    const float step = (zmax - zmin) / kLevelSteps;
    // Shade of every pair of slope indices (after the relief inversion of REV 2).
    std::array<uint8_t, kShades * kShades> shade{};
    for (int32_t p = 0; p < kShades; ++p) {
        for (int32_t q = 0; q < kShades; ++q) {
            const int32_t pp = request.rev == kReverse ? kLastSlope - p : p;
            const int32_t qq = request.rev == kReverse ? kLastSlope - q : q;
            shade[static_cast<size_t>(p * kShades + q)] = static_cast<uint8_t>(
                sun_shade_index(request.slopes[pp], request.slopes[qq], request.lx, request.ly, request.lz,
                                request.dmin, request.dmax));
        }
    }
    std::vector<int16_t> level(kLevels + 1);
    for (int32_t place = 0; place <= kLevels; ++place)
        level[static_cast<size_t>(place)] = static_cast<int16_t>(sun_colour_level(place, request.rev, request.mode, request.eqtab));
    const bool palette = writer.is_palette();
    std::vector<uint32_t> colour;
    if (!palette) colour.assign(static_cast<size_t>(kLevels) * kShades, kNotComputed);

    const uint8_t ground = request.background == kBlackBackground ? 0 : 255;
    const auto nx = static_cast<size_t>(source.nx());
    std::vector<float> values(nx);
    std::vector<int16_t> codes(2 * nx);
    const std::span<uint8_t> row = writer.row_buffer();
    while (writer.rows_written() < source.ny()) {
        try {
            source.read_row(writer.next_row(), values);
        } catch (const std::exception&) {
            return kRenderGridUnreadable;
        }
        try {
            gradients.read_row(writer.next_row(), codes);
        } catch (const std::exception&) {
            return kRenderSunUnreadable;
        }
        for (size_t k = 0; k < nx; ++k) {
            const int32_t a = codes[k];
            const int32_t b = codes[nx + k];
            const int32_t p = a / kCodesPerSlope;
            const int32_t q = b / kCodesPerSlope;
            // A node without a value or a gradient, or with codes beyond the
            // slope table, takes the background.
            if (source.no_value(values[k]) || a <= 0 || b < 0 || p > kLastSlope || q > kLastSlope) {
                if (palette)
                    writer.put_index(row, static_cast<int32_t>(k), 0);
                else
                    writer.put_rgb(row, static_cast<int32_t>(k), ground, ground, ground, kTransparent);
                continue;
            }
            const int32_t h = shade[static_cast<size_t>(p * kShades + q)];
            const int32_t l = level[static_cast<size_t>(sun_scale_place(values[k], zmin, step))];
            if (palette) {
                writer.put_index(row, static_cast<int32_t>(k), static_cast<uint8_t>(sun_palette_index(l, h)));
                continue;
            }
            uint32_t& packed = colour[static_cast<size_t>(l * kShades + h)];
            if (packed == kNotComputed) {
                uint8_t rgb[3];
                sun_colour_bytes(l, h, request.ntab, request.table, rgb);
                packed = static_cast<uint32_t>(rgb[0]) | static_cast<uint32_t>(rgb[1]) << 8 |
                         static_cast<uint32_t>(rgb[2]) << 16;
            }
            writer.put_rgb(row, static_cast<int32_t>(k), static_cast<uint8_t>(packed & 0xFF),
                           static_cast<uint8_t>((packed >> 8) & 0xFF), static_cast<uint8_t>((packed >> 16) & 0xFF),
                           kOpaque);
        }
        if (const int32_t status = writer.write_row(); status != kImageOk) return writer_status(status);
    }
    return writer_status(writer.finish());
}

} // namespace imaging

extern "C" QUANTREL_API void GRIDSUN_TO_BMP(const char* grid, int32_t grid_length, const char* sun, int32_t sun_length,
                                            const char* bmp, int32_t bmp_length, const int32_t* background,
                                            const int32_t* rev, const int32_t* mode, float* zmin, float* zmax,
                                            const int32_t* eqtab, const int32_t* ncol, const int32_t* colours,
                                            const int32_t* ntab, const float* table, const float* lx, const float* ly,
                                            const float* lz, const float* dmin, const float* dmax,
                                            const float* slopes, const int32_t* bits, const int32_t* epsg,
                                            const int32_t* spare, int32_t* ierr) {
    (void)spare;
    if (!ierr) return;
    if (!background || !rev || !mode || !zmin || !zmax || !ncol || !ntab || !lx || !ly || !lz || !dmin || !dmax ||
        !slopes || !bits || !epsg || !bmp || imaging::blank_name(grid, grid_length) ||
        imaging::blank_name(sun, sun_length)) {
        *ierr = imaging::kRenderRefused;
        return;
    }
    *ierr = numlib::guarded([&]() -> int32_t {
        imaging::SunPictureRequest request;
        imaging::take_sun_arguments(request, rev, mode, eqtab, ncol, colours, ntab, table, lx, ly, lz, dmin, dmax,
                                    slopes);
        request.background = *background;
        request.bits = *bits;
        request.epsg = *epsg;
        return imaging::render_sun_picture(numlib::fixed_text_in(grid, grid_length),
                                           numlib::fixed_text_in(sun, sun_length),
                                           std::string_view(bmp, static_cast<size_t>(std::max(bmp_length, 0))),
                                           request, *zmin, *zmax);
    });
}
