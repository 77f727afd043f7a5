// IMAGE_TO_BMP (see GridImageCompositor.h).
//
// Outline:
//  1. FILES (and SUNFILES in the gradient modes) split into names; every
//     named file must exist and every input that takes part must be named.
//  2. GRDRDH reads each named grid's header; raster formats are refused.
//  3. The grids that are read (inputs 1 to 3 that take part, input 4 from
//     mode 6 on) are opened as working grids, with their gradient files.
//  4. The picture (NX x NY, 8-bit for modes 1, 3, 4 or BITS 8) is opened, its
//     TIFF georeferencing taken from the first named input on the output
//     lattice, and each row composed and written.
#include "numlib/imaging/GridImageCompositor.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <new>

#include "numlib/gridfile/GRDRDH.h"
#include "numlib/imaging/GridRendering.h"
#include "numlib/imaging/ImageWriter.h"
#include "numlib/support/ExportGuard.h"
#include "quantrel.h"

namespace imaging {

namespace {

constexpr char kCarriageReturn = '\r';

// The names of the four inputs from a name list: a piece of two characters or
// more names an existing file; an input that takes part must be named.
bool names_of(std::string_view text, const CompositeRequest& r, std::array<std::string, kCompositeInputs>& names) {
    const std::vector<std::string> pieces = split_composite_names(text);
    for (size_t m = 0; m < names.size(); ++m) {
        names[m].clear();
        if (m < pieces.size() && pieces[m].size() >= kShortestCompositeName) {
            std::error_code error;
            if (!std::filesystem::exists(pieces[m], error)) return false;
            names[m] = pieces[m];
        } else if (r.kind[m] == kTakesPart) {
            return false;
        }
    }
    return true;
}

// Where the picture lies: the first named input's nodes on the output lattice.
GeoReference lattice_geo(const CompositeRequest& r, CompositeInputs& inputs, int32_t epsg) {
    for (size_t m = 0; m < inputs.size(); ++m) {
        if (!inputs[m].named()) continue;
        GeoReference geo = GeoReference::from_grid(inputs[m].headers().rheader, epsg);
        geo.x_west += static_cast<double>(r.coloff[m]) * geo.dx;
        geo.y_north -= static_cast<double>(r.rowoff[m]) * geo.dy;
        geo.dx *= r.colstep;
        geo.dy *= r.rowstep;
        return geo;
    }
    GeoReference geo;
    geo.epsg = epsg;
    return geo;
}

} // namespace

std::vector<std::string> split_composite_names(std::string_view text) {
    std::vector<std::string> pieces;
    size_t from = 0;
    while (pieces.size() < static_cast<size_t>(kCompositeInputs)) {
        const size_t end = text.find(kCarriageReturn, from);
        if (end == std::string_view::npos) break;
        std::string piece(text.substr(from, end - from));
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\0')) piece.pop_back();
        pieces.push_back(std::move(piece));
        from = end + 1;
    }
    return pieces;
}

int32_t compose_grid_image(GridImageRequest& request) {
    CompositeRequest& r = request.composite;
    r.palette_output = r.mode == kModePaletteOverlay || r.mode == kModeLookup || r.mode == kModeRelief ||
                       request.bits == kPaletteBits;
    r.step_indexes = request.bits == kPaletteBits;
    r.bounded_factor = true;
    r.shade_scale = 2.0f;
    r.shade_offset = 1.0f;
    if (!composite_tables_present(r)) return kRenderRefused;

    // Names and headers.
    std::array<std::string, kCompositeInputs> names;
    std::array<std::string, kCompositeInputs> sun_names;
    if (!names_of(request.files, r, names)) return kRenderRefused;
    const bool gradients = reads_sun_gradients(r.mode);
    if (gradients && !names_of(request.sunfiles, r, sun_names)) return kRenderRefused;
    CompositeInputs inputs;
    for (size_t m = 0; m < inputs.size(); ++m) {
        if (names[m].empty()) continue;
        if (inputs[m].read_header(names[m]) < 0) return kRenderRefused;
        const int32_t format = inputs[m].headers().iheader[gridfile::format_code - 1];
        if (format <= 0 || raster_format(format)) return kRenderRefused;
    }
    const int32_t layout_bits = r.palette_output ? kPaletteBits : kColourBits;
    ImageLayout layout;
    if (BMP_LAYOUT(request.picture, r.nx, r.ny, r.background, layout_bits, r.ncol, layout) != kImageOk)
        return kRenderRefused;
    if (r.palette_output) {
        // Every index the mode can write must have its palette entry.
        const int32_t largest = largest_composite_index(r);
        if (!request.colours || largest < 0 || largest > r.ncol) return kRenderRefused;
    }

    // The grids that are read, and their gradient files.
    for (size_t m = 0; m < inputs.size(); ++m) {
        if (!reads_input(r, m, inputs[m].named())) continue;
        if (const int32_t status = inputs[m].open_rows(); status != kRenderOk) return status;
        if (gradients && m < 3)
            if (const int32_t status = inputs[m].open_gradients(sun_names[m]); status != kRenderOk) return status;
    }

    ImageWriter writer;
    const int32_t opened = writer.open(request.picture, r.nx, r.ny, r.background, layout_bits, r.ncol,
                                       request.colours, lattice_geo(r, inputs, request.epsg));
    if (opened != kImageOk) return writer_status(opened);
    try {
        CompositeRows rows(r, inputs, writer.layout());
        while (writer.rows_written() < r.ny) {
            // Output rows count from the top; the writer names rows from the bottom.
            rows.compose(r.ny - writer.next_row() + 1, writer.row_buffer());
            if (const int32_t status = writer.write_row(); status != kImageOk) return writer_status(status);
        }
    } catch (const CompositeFailure& failure) {
        return failure.status();
    }
    return writer_status(writer.finish());
}

} // namespace imaging

extern "C" QUANTREL_API void IMAGE_TO_BMP(
    const char* files, int32_t files_length, const char* sunfiles, int32_t sunfiles_length, const char* bmp,
    int32_t bmp_length, const int32_t* nx, const int32_t* ny, const int32_t* colstep, const int32_t* rowstep,
    const int32_t* kind, const int32_t* coloff, const int32_t* rowoff, const int32_t* spare14,
    const int32_t* background, const int32_t* rev, const int32_t* ncol, const int32_t* colours, const int32_t* ntab,
    const float* table, const int32_t* mode, const int32_t* showall, const int32_t* blend, const float* fmin,
    const float* fmax, const int32_t* stretch, const float* zmin, const float* zmax, const int32_t* eqtab,
    const float* zstep, const float* zadd, const float* lx, const float* ly, const float* lz, const float* dmin,
    const float* dmax, const float* slopes, const int32_t* bits, const int32_t* epsg, const int32_t* spare40,
    int32_t* ierr) {
    (void)spare14;
    (void)spare40;
    if (!ierr) return;
    if (!files || !bmp || !nx || !ny || !colstep || !rowstep || !kind || !coloff || !rowoff || !background || !rev ||
        !ncol || !ntab || !mode || !showall || !blend || !fmin || !fmax || !stretch || !zmin || !zmax || !zstep ||
        !zadd || !lx || !ly || !lz || !dmin || !dmax || !bits || !epsg) {
        *ierr = imaging::kRenderRefused;
        return;
    }
    *ierr = numlib::guarded([&]() -> int32_t {
        try {
            imaging::GridImageRequest request;
            imaging::CompositeRequest& r = request.composite;
            imaging::take_composite_arguments(r, mode, showall, blend, background, kind, coloff, rowoff, rev, stretch,
                                              zadd, nx, ny, colstep, rowstep, ncol, ntab, table, eqtab, lx, ly, lz,
                                              dmin, dmax, slopes);
            r.fmin = *fmin;
            r.fmax = *fmax;
            // Channel 1 serves the single-scale modes (mode 3 too), channels 2 to 5
            // inputs 1 to 4 in modes 6 and 7.
            const auto channel = [&](int c) { return imaging::LevelScale::channel(zmin[c - 1], zmax[c - 1], zstep[c - 1]); };
            r.single = channel(1);
            r.lookup = channel(1);
            r.colour = channel(2);
            r.intensity = channel(5);
            r.primaries = {channel(2), channel(3), channel(4)};
            request.files = std::string_view(files, static_cast<size_t>(std::max(files_length, 0)));
            if (sunfiles)
                request.sunfiles = std::string_view(sunfiles, static_cast<size_t>(std::max(sunfiles_length, 0)));
            request.picture = std::string_view(bmp, static_cast<size_t>(std::max(bmp_length, 0)));
            request.bits = *bits;
            request.colours = colours;
            request.epsg = *epsg;
            return imaging::compose_grid_image(request);
        } catch (const std::bad_alloc&) {
            // No memory for the working rows of a picture this wide.
            return imaging::kRenderRefused;
        }
    });
}
