// GRID_TO_BMP. The picture is streamed row by row (a BMP from the southern row
// up, a TIFF from the northern row down). Rather than evaluating the level and
// colour rules (a logarithm in the logarithmic mode) at every node, each call
// first fills a table of the pixel bytes of every scale place (below ZMIN, the
// 4096 linear levels, above ZMAX) with the same rules, so that a node costs a
// division and a table look-up and the picture is the same byte for byte.
#include "numlib/imaging/GridRenderer.h"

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

int32_t grid_picture_level(int32_t place, int32_t rev, int32_t mode, const int32_t* eqtab) {
    int32_t k = 1;
    if (place <= 0) {
        k = 1;
    } else if (place > kLevels) {
        k = kLevels;
    } else {
        const int32_t j = place;
        const int64_t magnitude = std::llabs(static_cast<int64_t>(mode));
        if (magnitude == kModeEqualised) {
            k = equalised_level(eqtab, j);
        } else if (magnitude == kModeLogarithmic) {
            k = static_cast<int32_t>(std::log10(static_cast<float>(j)) / kLogOfLevels * kLevelSteps + 1.0f);
        } else {
            k = j;
        }
    }
    if (mode < 0 || rev == kReverse) k = kLevels + 1 - k;
    return k;
}

int32_t grid_picture_colour(int32_t k, int32_t ncol) {
    const float position = static_cast<float>(k - 1) / kLevelSteps * static_cast<float>(ncol - 1);
    return std::min(std::max(static_cast<int32_t>(position), 0) + 1, ncol);
}

int32_t render_grid_picture(const std::string& grid, std::string_view picture, const GridPictureRequest& request,
                            float& zmin, float& zmax) {
    RenderGrid source;
    if (const int32_t status = open_render_grid(grid, source, zmin, zmax); status != kRenderOk) return status;
    const float step = (zmax - zmin) / kLevelSteps;
    // The colour table gives colours 1 to NCOL; an equalised scale needs its table.
    if (request.ncol < 1 || request.ncol > kBitmapTableEntries || !request.colours) return kRenderRefused;
    const int64_t magnitude_mode = std::llabs(static_cast<int64_t>(request.mode));
    if (magnitude_mode == kModeEqualised && !request.eqtab) return kRenderRefused;

    ImageWriter writer;
    const int32_t opened = writer.open(picture, source.nx(), source.ny(), request.background, request.bits,
                                       request.ncol, request.colours,
                                       GeoReference::from_grid(source.rheader(), request.epsg));
    if (opened != kImageOk) return writer_status(opened);

    // The pixel bytes of every scale place, and of a node without a value.
    const bool palette = writer.is_palette();
    PlaceBytes pixels(static_cast<size_t>(writer.layout().bpp));
    const uint8_t ground = request.background == kBlackBackground ? 0 : 255;
    if (palette) {
        writer.put_index(pixels.empty, 0, 0);
    } else {
        writer.put_rgb(pixels.empty, 0, ground, ground, ground, kTransparent);
    }
    for (int32_t place = 0; place < kScalePlaces; ++place) {
        const int32_t c = grid_picture_colour(grid_picture_level(place, request.rev, request.mode, request.eqtab),
                                              request.ncol);
        const std::span<uint8_t> bytes = pixels.place(place);
        if (palette) {
            writer.put_index(bytes, 0, static_cast<uint8_t>(c));
        } else {
            const int32_t at = c - 1;
            const PixelColour colour = table_colour_24(request.colours[at], request.colours[kBitmapTableEntries + at],
                                                       request.colours[2 * kBitmapTableEntries + at]);
            writer.put_rgb(bytes, 0, colour.red, colour.green, colour.blue, kOpaque);
        }
    }

    return write_place_rows(source, writer, pixels, zmin, zmax, step);
}

} // namespace imaging

extern "C" QUANTREL_API void GRID_TO_BMP(const char* grid, int32_t grid_length, const char* bmp, int32_t bmp_length,
                                         const int32_t* background, const int32_t* rev, const int32_t* mode,
                                         float* zmin, float* zmax, const int32_t* eqtab, const int32_t* ncol,
                                         const int32_t* colours, const int32_t* bits, const int32_t* epsg,
                                         const int32_t* spare, int32_t* ierr) {
    (void)spare;
    if (!ierr) return;
    if (!background || !rev || !mode || !zmin || !zmax || !ncol || !colours || !bits || !epsg || !bmp ||
        imaging::blank_name(grid, grid_length)) {
        *ierr = imaging::kRenderRefused;
        return;
    }
    *ierr = numlib::guarded([&]() -> int32_t {
        imaging::GridPictureRequest request;
        request.background = *background;
        request.rev = *rev;
        request.mode = *mode;
        request.eqtab = eqtab;
        request.ncol = *ncol;
        request.colours = colours;
        request.bits = *bits;
        request.epsg = *epsg;
        return imaging::render_grid_picture(numlib::fixed_text_in(grid, grid_length),
                                            std::string_view(bmp, static_cast<size_t>(std::max(bmp_length, 0))),
                                            request, *zmin, *zmax);
    });
}
