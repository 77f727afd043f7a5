// GRIDCOLTAB_TO_BMP. As in GRID_TO_BMP, the colour of every scale place is
// tabulated once per call (with the same rules: the ramp interpolation runs
// 4098 times instead of once per node), so the picture is the same byte for
// byte as one coloured node by node.
#include "numlib/imaging/ColourRampRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "numlib/imaging/ColourSchemes.h"
#include "numlib/imaging/GridRendering.h"
#include "numlib/imaging/ImageWriter.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace imaging {

namespace {

constexpr float kByteScale = 255.0f;
// The bitmap-table colours are picked in steps of 1/4096 of the scale.
constexpr float kTableStep = 1.0f / 4096.0f;

} // namespace

int32_t ramp_picture_level(int32_t place, int32_t rev, int32_t mode, const int32_t* eqtab) {
    int32_t k = 1;
    if (place <= 0) {
        k = 1;
    } else if (place > kLevels) {
        k = kLevels;
    } else {
        const int64_t magnitude = std::llabs(static_cast<int64_t>(mode));
        if (magnitude == kModeEqualised) {
            k = equalised_level(eqtab, place);
        } else if (magnitude == kModeLogarithmic) {
            // This rule reaches level 4097 for j = 4096; the scale ends at 4096.
            const float l = std::log10(static_cast<float>(place)) / kLogOfLevels * static_cast<float>(kLevels) + 1.0f;
            k = std::min(static_cast<int32_t>(l), kLevels);
        } else {
            k = place;
        }
    }
    if (mode < 0 || rev == kReverse) k = kLevels + 1 - k;
    return k;
}

void ramp_picture_colour(int32_t k, const RampPictureRequest& request, uint8_t rgb[3]) {
    if (request.ntab > 0) {
        const Colour c = scheme_colour(static_cast<float>(k - 1) / kLevelSteps, 0.0f, 1.0f, kSchemeRainbow,
                                       request.ntab, request.table);
        rgb[0] = static_cast<uint8_t>(kByteScale * c.red);
        rgb[1] = static_cast<uint8_t>(kByteScale * c.green);
        rgb[2] = static_cast<uint8_t>(kByteScale * c.blue);
        return;
    }
    const float position = static_cast<float>(k - 1) * kTableStep * static_cast<float>(request.ncol - 1);
    const int32_t at = std::min(std::max(static_cast<int32_t>(position), 0) + 1, request.ncol) - 1;
    rgb[0] = static_cast<uint8_t>(request.colours[at] & 0xFF);
    rgb[1] = static_cast<uint8_t>(request.colours[kBitmapTableEntries + at] & 0xFF);
    rgb[2] = static_cast<uint8_t>(request.colours[2 * kBitmapTableEntries + at] & 0xFF);
}

int32_t render_ramp_picture(const std::string& grid, std::string_view picture, const RampPictureRequest& request,
                            float& zmin, float& zmax) {
    RenderGrid source;
    if (const int32_t status = open_render_grid(grid, source, zmin, zmax); status != kRenderOk) return status;
    const float step = (zmax - zmin) / kLevelSteps;
    if (request.ntab > 0 && !request.table) return kRenderRefused;
    if (request.ntab <= 0 && (request.ncol < 1 || request.ncol > kBitmapTableEntries || !request.colours))
        return kRenderRefused;
    if (std::llabs(static_cast<int64_t>(request.mode)) == kModeEqualised && !request.eqtab) return kRenderRefused;

    ImageWriter writer;
    const int32_t opened = writer.open(picture, source.nx(), source.ny(), request.background, kColourBits, 0, nullptr,
                                       GeoReference::from_grid(source.rheader(), request.epsg));
    if (opened != kImageOk) return writer_status(opened);

    PlaceBytes pixels(static_cast<size_t>(writer.layout().bpp));
    const uint8_t ground = request.background == kBlackBackground ? 0 : 255;
    writer.put_rgb(pixels.empty, 0, ground, ground, ground, kOpaque);
    for (int32_t place = 0; place < kScalePlaces; ++place) {
        uint8_t rgb[3];
        ramp_picture_colour(ramp_picture_level(place, request.rev, request.mode, request.eqtab), request, rgb);
        writer.put_rgb(pixels.place(place), 0, rgb[0], rgb[1], rgb[2], kOpaque);
    }

    return write_place_rows(source, writer, pixels, zmin, zmax, step);
}

} // namespace imaging

extern "C" QUANTREL_API void GRIDCOLTAB_TO_BMP(const char* grid, int32_t grid_length, const char* bmp,
                                               int32_t bmp_length, const int32_t* background, const int32_t* rev,
                                               const int32_t* mode, float* zmin, float* zmax, const int32_t* eqtab,
                                               const int32_t* ncol, const int32_t* colours, const int32_t* ntab,
                                               const float* table, const int32_t* epsg, const int32_t* spare,
                                               int32_t* ierr) {
    (void)spare;
    if (!ierr) return;
    if (!background || !rev || !mode || !zmin || !zmax || !ncol || !ntab || !epsg || !bmp ||
        imaging::blank_name(grid, grid_length)) {
        *ierr = imaging::kRenderRefused;
        return;
    }
    *ierr = numlib::guarded([&]() -> int32_t {
        imaging::RampPictureRequest request;
        request.background = *background;
        request.rev = *rev;
        request.mode = *mode;
        request.eqtab = eqtab;
        request.ncol = *ncol;
        request.colours = colours;
        request.ntab = *ntab;
        request.table = table;
        request.epsg = *epsg;
        return imaging::render_ramp_picture(numlib::fixed_text_in(grid, grid_length),
                                            std::string_view(bmp, static_cast<size_t>(std::max(bmp_length, 0))),
                                            request, *zmin, *zmax);
    });
}
