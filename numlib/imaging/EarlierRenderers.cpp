// GRD2BMP, GRDSUN2BMP, GRD2BMPCOLTAB and their single-precision twins. The grid is opened through RenderGrid (which checks
// that the file holds every row); the caller's headers decide the refusals and
// must agree with the file's size. Each kept grid row is coloured once into the
// picture's row buffer and written E times.
#include "numlib/imaging/EarlierRenderers.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

#include "numlib/imaging/ColourSchemes.h"
#include "numlib/imaging/ColourRampRenderer.h"
#include "numlib/imaging/GridRenderer.h"
#include "numlib/imaging/GridRendering.h"
#include "numlib/imaging/ImageWriter.h"
#include "numlib/imaging/SunGradientFile.h"
#include "numlib/imaging/SunShadedRenderer.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace imaging {

namespace {

// Elements of the caller's headers (0-based positions of IHDR(n), RHDR(n)).
constexpr int kFormatCode = 0;      // IHDR(1)
constexpr int kColumns = 7;         // IHDR(8)
constexpr int kRows = 8;            // IHDR(9)
constexpr int kRequestedWidth = 12; // IHDR(13)
constexpr int kRangeLow = 13;       // RHDR(14)
constexpr int kRangeHigh = 14;      // RHDR(15)
// The single-precision twins copy this many values from the caller's RHDR, so that array must hold
// at least 22 reals even though the renderers read only elements 14 and 15 of it.
constexpr int kRealHeaderLength = 22;

// The ramp starts at palette entry 2 (colour 3); fewer than 3 colours give no ramp.
constexpr int32_t kFirstRampEntry = 2;
// This is also subtracted from NCOL in earlier_palette_entry: with exactly 3 colours the ramp has
// zero length and level 1 and those above it all take entry 2.
constexpr int32_t kSmallestColourCount = 3;
constexpr uint8_t kWhite = 255;
// Without a ramp GRD2BMPCOLTAB picks colours 3 onwards in steps of 2^-12 of the
// scale, never beyond colour 255.
constexpr float kTableStep = 1.0f / 4096.0f;
// Colour numbers count from 1, so render_earlier_ramp subtracts 1 before it indexes the table.
constexpr int32_t kFirstTableColour = 3;
constexpr int32_t kLastTableColour = 255;
// A COLOUR_RAMP_TABLE holds 4096 entries.
constexpr int32_t kRampEntries = 4096;
constexpr size_t kColourBytes = 3;

// The two range rules differ on equal bounds: with RHDR(14) = RHDR(15) = 5 the sun and ramp
// pictures are refused, while GRD2BMP goes on, since its caller may give a range of its own in
// ZMIN and ZMAX. The negated comparison also refuses a range with a NaN bound.
bool refused_headers(const int32_t* ihdr, const double* rhdr, bool empty_range_refused) {
    if (raster_format(ihdr[kFormatCode])) return true;
    return empty_range_refused ? !(rhdr[kRangeLow] < rhdr[kRangeHigh]) : rhdr[kRangeLow] > rhdr[kRangeHigh];
}

// Opens the grid the caller's headers describe. Returns kRenderOk, RenderGrid::open's
// status, or kRenderGridUnreadable when `grid` is no file or not of the headers' size.
int32_t open_described_grid(const std::string& grid, const int32_t* ihdr, RenderGrid& source) {
    // The error_code overload makes a missing or unreachable path answer false instead of
    // throwing, so it ends in a status like the other failures.
    std::error_code error;
    if (!std::filesystem::is_regular_file(grid, error)) return kRenderGridUnreadable;
    if (const int32_t status = source.open(grid); status != kRenderOk) return status;
    // The sizes can be compared only after open has read the grid. The renderers call this before
    // they open the picture, so a mismatch is reported before a BMP is started.
    return source.nx() != ihdr[kColumns] || source.ny() != ihdr[kRows] ? kRenderGridUnreadable : kRenderOk;
}

// Opens `writer` on an NX x NY BMP named `picture`: 8-bit whose palette holds
// colours 1 to NCOL of the caller's BITMAP_COLOUR_TABLE `colours` (colour 1 as
// entry 0), or 24-bit when `colours` is null. Returns a renderer status.
int32_t open_bitmap(ImageWriter& writer, const std::string& picture, int32_t nx, int32_t ny, const int32_t* colours,
                    int32_t ncol) {
    PictureFormat format;
    format.is_bmp = true;
    format.nx = nx;
    format.ny = ny;
    if (colours) {
        // The table is stored by component: all reds, then all greens, then all blues, each
        // kBitmapTableEntries long. Colour 3 therefore sits at positions 2, 258 and 514. NCOL must
        // not exceed 256, or the red index would run into the greens; callers that pass a table
        // check this first.
        for (int32_t i = 0; i < ncol; ++i) {
            format.palette.push_back({static_cast<uint8_t>(colours[i]),
                                      static_cast<uint8_t>(colours[kBitmapTableEntries + i]),
                                      static_cast<uint8_t>(colours[2 * kBitmapTableEntries + i])});
        }
    }
    return writer_status(writer.open(std::filesystem::path(picture), format));
}

} // namespace

// The ratio is rounded to the nearest whole number, so the width asked for is met only roughly,
// and at most one of the two factors differs from 1. With 300 columns and a requested width of
// 1000, 3.33 + 0.5 truncates to E = 3, a picture 900 wide. With 1000 columns and a width of 300, F
// = 3 keeps 334 nodes. A width or column count of zero or less leaves both at 1.
PictureScale earlier_picture_scale(int32_t requested_width, int32_t nx) {
    PictureScale s;
    if (requested_width <= 0 || nx <= 0) return s;
    if (requested_width > nx) {
        s.enlarge = std::max(static_cast<int32_t>(static_cast<float>(requested_width) / static_cast<float>(nx) + 0.5f), 1);
    } else {
        s.step = std::max(static_cast<int32_t>(static_cast<float>(nx) / static_cast<float>(requested_width) + 0.5f), 1);
    }
    return s;
}

// Level 1 gives position 0 and so entry 2 for each NCOL. When k - 1 equals kLevelSteps the
// position is NCOL - 3 and the entry NCOL - 1, the last colour in use. The clamp keeps the result
// a legal table index for levels outside the normal range too; entry 0 comes out only when the
// position truncates to -2 or less.
int32_t earlier_palette_entry(int32_t k, int32_t ncol) {
    const float position = static_cast<float>(ncol - kSmallestColourCount) * static_cast<float>(k - 1) / kLevelSteps;
    return std::min(std::max(static_cast<int32_t>(position) + kFirstRampEntry, 0), kBitmapTableEntries - 1);
}

// Each value travels from scale place to level to palette entry, and the entry is then written
// either as an index or as the colour it stands for. The refusals come first, then the grid is
// opened, then the range is settled, and only then is the picture created.
int32_t render_earlier_picture(const std::string& grid, const std::string& picture, int32_t* ihdr,
                               const double* rhdr, const EarlierPictureRequest& request, float& zmin, float& zmax) {
    if (grid.empty() || refused_headers(ihdr, rhdr, false)) return kRenderRefused;
    if (request.ncol < kSmallestColourCount || request.ncol > kBitmapTableEntries || !request.colours)
        return kRenderRefused;
    // The absolute value is taken in 64 bits because negating the smallest 32-bit integer would
    // overflow. Both signs of the equalised mode need the table.
    if (std::llabs(static_cast<int64_t>(request.mode)) == kModeEqualised && !request.eqtab) return kRenderRefused;
    // The requested width has to be read here, because the next statement clears it. From then on
    // a call that fails also leaves IHDR(13) at 0.
    const PictureScale scale = earlier_picture_scale(ihdr[kRequestedWidth], ihdr[kColumns]);
    ihdr[kRequestedWidth] = 0;

    RenderGrid source;
    if (const int32_t status = open_described_grid(grid, ihdr, source); status != kRenderOk) return status;
    const int32_t nx = source.nx();
    const int32_t ny = source.ny();

    // These are references to the caller's variables, so the header range put in here is also
    // handed back to the caller. A range with ZMIN below ZMAX is kept as given.
    if (zmin >= zmax) {
        zmin = static_cast<float>(rhdr[kRangeLow]);
        zmax = static_cast<float>(rhdr[kRangeHigh]);
    }
    const float step = (zmax - zmin) / kLevelSteps;

    // Picture size, checked before anything is allocated.
    const int64_t width = scale.enlarge > 1 ? int64_t{scale.enlarge} * nx : (nx - 1) / scale.step + 1;
    // Both counts must match what the loops below produce: 10 rows with a step of 3 give 9 / 3 + 1
    // = 4, namely rows 1, 4, 7 and 10. The enlarged sizes are multiplied in 64 bits so that the
    // limit check sees the true product and not a wrapped one.
    const int64_t height = scale.enlarge > 1 ? int64_t{scale.enlarge} * ny : (ny - 1) / scale.step + 1;
    if (width > std::numeric_limits<int32_t>::max() || height > std::numeric_limits<int32_t>::max())
        return kRenderRefused;

    // Any BITS value other than 24 selects the palette here, whereas the sun-shaded picture goes
    // the other way and takes any value other than 8 as 24-bit.
    const bool palette = request.bits != kColourBits;
    ImageWriter writer;
    const int32_t opened = open_bitmap(writer, picture, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                       palette ? request.colours : nullptr, request.ncol);
    if (opened != kRenderOk) return opened;

    // The buffer holds a full grid row even when nodes are skipped, because read_row delivers the
    // row and the decimation is done by stepping through it.
    std::vector<float> values(static_cast<size_t>(nx));
    // Grid rows count from 1 while nodes within a row count from 0. The step applies to both,
    // which keeps the proportions of the grid.
    for (int32_t row = 1; row <= ny; row += scale.step) {
        source.read_row(row, values);
        const std::span<uint8_t> out = writer.row_buffer();
        int32_t column = 0;
        for (int32_t node = 0; node < nx; node += scale.step) {
            const float v = values[static_cast<size_t>(node)];
            // These starting values are what a node without a value keeps: index 0, which shows
            // colour 1, in the 8-bit picture and white in the 24-bit one.
            uint8_t index = 0;
            PixelColour colour{kWhite, kWhite, kWhite};
            if (!source.no_value(v)) {
                const int32_t k = grid_picture_level(scale_place(v, zmin, zmax, step), 1, request.mode, request.eqtab);
                const int32_t entry = earlier_palette_entry(k, request.ncol);
                index = static_cast<uint8_t>(entry);
                // Entry 0 is the background, so in 24-bit output it stays white and does not take
                // the table's colour 1. In 8-bit output the same entry shows colour 1 through the
                // palette.
                if (entry != 0) {
                    colour = table_colour_24(request.colours[entry], request.colours[kBitmapTableEntries + entry],
                                             request.colours[2 * kBitmapTableEntries + entry]);
                }
            }
            // The column runs on across nodes and is not reset here. With E = 3 the node at
            // position 4 fills columns 12 to 14.
            for (int32_t copy = 0; copy < scale.enlarge; ++copy, ++column) {
                if (palette) {
                    writer.put_index(out, column, index);
                } else {
                    writer.put_rgb(out, column, colour.red, colour.green, colour.blue);
                }
            }
        }
        // The copies rely on write_row leaving the row buffer's contents as they are. A failed
        // write ends the picture at once with its status.
        for (int32_t copy = 0; copy < scale.enlarge; ++copy)
            if (const int32_t status = writer.write_row(); status != kImageOk) return writer_status(status);
    }
    // Finishing can fail as well, so its status decides the result even when each row was written.
    return writer_status(writer.finish());
}

// IHDR(13) is not looked at here: the picture has one pixel per node, and both headers are left
// unchanged.
int32_t render_earlier_sun_picture(const std::string& grid, const std::string& sun, const std::string& picture,
                                   const int32_t* ihdr, const double* rhdr, const SunPictureRequest& request) {
    if (grid.empty() || refused_headers(ihdr, rhdr, true)) return kRenderRefused;
    if (!request.slopes) return kRenderRefused;
    if (request.mode == kModeEqualised && !request.eqtab) return kRenderRefused;
    const bool palette = request.bits == kPaletteBits;
    // The palette holds colours 1 to NCOL; every shaded index (up to 225) needs its entry.
    if (palette && (request.ncol < kEarlierSunPaletteColours || request.ncol > kBitmapTableEntries || !request.colours))
        return kRenderRefused;

    RenderGrid source;
    if (const int32_t status = open_described_grid(grid, ihdr, source); status != kRenderOk) return status;
    // The gradient file must be this grid's.
    SunGradientRows gradients;
    // An empty gradient name gets the same status as a file that fails to open for this grid's
    // size. The check stands before the picture is opened, so no BMP is started without its
    // gradients.
    if (sun.empty() || !gradients.open(sun, source.nx(), source.ny())) return kRenderSunUnreadable;

    ImageWriter writer;
    const int32_t opened =
        open_bitmap(writer, picture, source.nx(), source.ny(), palette ? request.colours : nullptr, request.ncol);
    if (opened != kRenderOk) return opened;
    // Nodes without value are white in 24-bit output and index 0 in 8-bit output.
    SunPictureRequest shading = request;
    // The request is const, so the background is overwritten in a copy, whatever value the
    // caller's request carried.
    shading.background = 0;
    return write_sun_rows(source, gradients, writer, shading, static_cast<float>(rhdr[kRangeLow]),
                          static_cast<float>(rhdr[kRangeHigh]));
}

// For NCOL = 128, level 4096 gives 126 x 4095 / 4096 = 125.97, truncated to 125, hence colour 128.
// For NCOL = 256 the same level would reach 256 and is held at 255. With NCOL 1 or 2 the position
// truncates to 0, so levels 1 to 4096 all give colour 3.
int32_t earlier_table_colour(int32_t k, int32_t ncol) {
    const float position = static_cast<float>(ncol - 2) * kTableStep * static_cast<float>(k - 1);
    return std::min(static_cast<int32_t>(position) + kFirstTableColour, kLastTableColour);
}

// The colour of each scale place is worked out once before the grid is read through, so the cost
// of modes, ramps and tables does not grow with the number of nodes.
int32_t render_earlier_ramp(const std::string& grid, const std::string& picture, const int32_t* ihdr,
                            const double* rhdr, const EarlierRampRequest& request) {
    if (grid.empty() || refused_headers(ihdr, rhdr, true)) return kRenderRefused;
    if (request.ntab > kRampEntries || (request.ntab > 0 && !request.table)) return kRenderRefused;
    // The bitmap table matters only when no ramp is selected; with NTAB above 0, NCOL and the
    // colours may be unset.
    if (request.ntab <= 0 && (request.ncol < 1 || request.ncol > kBitmapTableEntries || !request.colours))
        return kRenderRefused;
    if (std::llabs(static_cast<int64_t>(request.mode)) == kModeEqualised && !request.eqtab) return kRenderRefused;

    RenderGrid source;
    if (const int32_t status = open_described_grid(grid, ihdr, source); status != kRenderOk) return status;
    const float zmin = static_cast<float>(rhdr[kRangeLow]);
    const float zmax = static_cast<float>(rhdr[kRangeHigh]);
    const float step = (zmax - zmin) / kLevelSteps;

    ImageWriter writer;
    // A null colour table asks for a 24-bit picture, and the colour count is then not used.
    if (const int32_t opened = open_bitmap(writer, picture, source.nx(), source.ny(), nullptr, 0); opened != kRenderOk)
        return opened;

    // The pixel bytes of every scale place, and white for a node without a value.
    RampPictureRequest ramp;
    // Only the ramp itself is passed on. The mode and the equalisation table are applied by
    // ramp_picture_level below, before the ramp is looked up.
    ramp.ntab = request.ntab;
    ramp.table = request.table;
    PlaceBytes pixels(kColourBytes);
    // Each pixel is built by the writer itself, as column 0 of a three-byte slot, so that the
    // stored bytes have the order the picture's rows need.
    writer.put_rgb(pixels.empty, 0, kWhite, kWhite, kWhite);
    for (int32_t place = 0; place < kScalePlaces; ++place) {
        const int32_t k = ramp_picture_level(place, 1, request.mode, request.eqtab);
        uint8_t rgb[3] = {0, 0, 0};
        if (request.ntab > 0) {
            ramp_picture_colour(k, ramp, rgb);
        } else {
            // Level 1 gives colour 3, so the position is 2 and the components are read at 2, 258
            // and 514.
            const int32_t at = earlier_table_colour(k, request.ncol) - 1;
            // Only the low byte of a component counts: 256 becomes 0 and -1 becomes 255.
            rgb[0] = static_cast<uint8_t>(request.colours[at] & 0xFF);
            rgb[1] = static_cast<uint8_t>(request.colours[kBitmapTableEntries + at] & 0xFF);
            rgb[2] = static_cast<uint8_t>(request.colours[2 * kBitmapTableEntries + at] & 0xFF);
        }
        writer.put_rgb(pixels.place(place), 0, rgb[0], rgb[1], rgb[2]);
    }
    // The pixel table must be complete by now, including the entry for nodes without a value,
    // because the rows are put together from it alone.
    return write_place_rows(source, writer, pixels, zmin, zmax, step);
}

} // namespace imaging

namespace {

// EQTAB, COLOURS and TABLE may be null here, because whether they are needed depends on MODE and
// NTAB; render_earlier_ramp decides that. The pointers tested below are those that are read in
// each call.
int32_t earlier_ramp_call(const char* grid, int32_t grid_length, const char* bmp, int32_t bmp_length,
                          const int32_t* ihdr, const double* rhdr, const int32_t* mode, const int32_t* eqtab,
                          const int32_t* ncol, const int32_t* colours, const int32_t* ntab, const float* table) {
    if (!ihdr || !rhdr || !mode || !ncol || !ntab || !bmp || imaging::blank_name(grid, grid_length))
        return imaging::kRenderRefused;
    return numlib::guarded([&]() -> int32_t {
        imaging::EarlierRampRequest request;
        request.mode = *mode;
        request.eqtab = eqtab;
        request.ncol = *ncol;
        request.colours = colours;
        request.ntab = *ntab;
        request.table = table;
        return imaging::render_earlier_ramp(numlib::fixed_text_in(grid, grid_length),
                                            numlib::fixed_text_in(bmp, bmp_length), ihdr, rhdr, request);
    });
}

int32_t earlier_picture_call(const char* grid, int32_t grid_length, const char* bmp, int32_t bmp_length,
                             int32_t* ihdr, const double* rhdr, const int32_t* mode, float* zmin, float* zmax,
                             const int32_t* eqtab, const int32_t* ncol, const int32_t* colours,
                             const int32_t* bits) {
    // COLOURS is required for both depths, since 24-bit pixels are looked up in the same table.
    // EQTAB may be null unless the mode is equalised.
    if (!ihdr || !rhdr || !mode || !zmin || !zmax || !ncol || !colours || !bits || !bmp ||
        imaging::blank_name(grid, grid_length))
        return imaging::kRenderRefused;
    return numlib::guarded([&]() -> int32_t {
        imaging::EarlierPictureRequest request;
        request.mode = *mode;
        request.eqtab = eqtab;
        request.ncol = *ncol;
        request.colours = colours;
        request.bits = *bits;
        // ZMIN and ZMAX are passed as references to the caller's own variables, which is how a
        // range taken from the header gets back to the caller.
        return imaging::render_earlier_picture(numlib::fixed_text_in(grid, grid_length),
                                               numlib::fixed_text_in(bmp, bmp_length), ihdr, rhdr, request, *zmin,
                                               *zmax);
    });
}

int32_t earlier_sun_call(const char* grid, int32_t grid_length, const char* sun, int32_t sun_length, const char* bmp,
                         int32_t bmp_length, const int32_t* ihdr, const double* rhdr, const int32_t* bits,
                         const int32_t* rev, const int32_t* mode, const int32_t* eqtab, const int32_t* ncol,
                         const int32_t* colours, const float* lx, const float* ly, const float* lz,
                         const float* dmin, const float* dmax, const float* slopes, const int32_t* ntab,
                         const float* table) {
    // The gradient file's name is not tested here: an empty one is answered later with
    // kRenderSunUnreadable, not with a refusal. COLOURS, EQTAB and TABLE may be null at this
    // point.
    if (!ihdr || !rhdr || !bits || !rev || !mode || !ncol || !lx || !ly || !lz || !dmin || !dmax || !slopes ||
        !ntab || !bmp || imaging::blank_name(grid, grid_length))
        return imaging::kRenderRefused;
    return numlib::guarded([&]() -> int32_t {
        imaging::SunPictureRequest request;
        imaging::take_sun_arguments(request, rev, mode, eqtab, ncol, colours, ntab, table, lx, ly, lz, dmin, dmax,
                                    slopes);
        // BITS is not among the arguments take_sun_arguments receives, so it is set separately and
        // reduced to the two depths: 8 stays 8, and any other value becomes 24-bit.
        request.bits = *bits == imaging::kPaletteBits ? imaging::kPaletteBits : imaging::kColourBits;
        return imaging::render_earlier_sun_picture(numlib::fixed_text_in(grid, grid_length),
                                                   numlib::fixed_text_in(sun, sun_length),
                                                   numlib::fixed_text_in(bmp, bmp_length), ihdr, rhdr, request);
    });
}

// The single-precision twins: RHDR widened into a copy (the caller's is not
// written), `call` made with it, and its status put in IERR.
template <typename Call>
void on_widened_header(const float* rhdr, int32_t* ierr, Call call) {
    // Without IERR there is nowhere to report a status, so nothing is drawn at all.
    if (!ierr) return;
    if (!rhdr) {
        *ierr = imaging::kRenderRefused;
        return;
    }
    // The copy lives only until this function returns, which is enough because the call is made
    // and finished here. A callee must not keep the pointer.
    double widened[imaging::kRealHeaderLength];
    // Widening a float to a double is exact, so the range checks and the later narrowing back to
    // float see the caller's own values.
    std::copy(rhdr, rhdr + imaging::kRealHeaderLength, widened);
    *ierr = call(widened);
}

} // namespace

// IHDR, ZMIN and ZMAX are both read and written: the requested width is cleared, and an unset
// range is replaced by the header's.
extern "C" QUANTREL_API void GRD2BMP(const char* grid, int32_t grid_length, const char* bmp, int32_t bmp_length,
                                     int32_t* ihdr, const double* rhdr, const int32_t* mode, float* zmin,
                                     float* zmax, const int32_t* eqtab, const int32_t* ncol, const int32_t* colours,
                                     const int32_t* bits, int32_t* ierr) {
    if (!ierr) return;
    *ierr = earlier_picture_call(grid, grid_length, bmp, bmp_length, ihdr, rhdr, mode, zmin, zmax, eqtab, ncol,
                                 colours, bits);
}

extern "C" QUANTREL_API void GRD2BMPS(const char* grid, int32_t grid_length, const char* bmp, int32_t bmp_length,
                                      int32_t* ihdr, const float* rhdr, const int32_t* mode, float* zmin,
                                      float* zmax, const int32_t* eqtab, const int32_t* ncol, const int32_t* colours,
                                      const int32_t* bits, int32_t* ierr) {
    // Only RHDR is replaced by a copy. IHDR, ZMIN and ZMAX still point at the caller's variables,
    // so this twin changes them just as GRD2BMP does.
    on_widened_header(rhdr, ierr, [&](const double* widened) {
        return earlier_picture_call(grid, grid_length, bmp, bmp_length, ihdr, widened, mode, zmin, zmax, eqtab, ncol,
                                    colours, bits);
    });
}

// IERR is the only argument written to.
extern "C" QUANTREL_API void GRDSUN2BMP(const char* grid, int32_t grid_length, const char* sun, int32_t sun_length,
                                        const char* bmp, int32_t bmp_length, const int32_t* ihdr, const double* rhdr,
                                        const int32_t* bits, const int32_t* rev, const int32_t* mode,
                                        const int32_t* eqtab, const int32_t* ncol, const int32_t* colours,
                                        const float* lx, const float* ly, const float* lz, const float* dmin,
                                        const float* dmax, const float* slopes, const int32_t* ntab,
                                        const float* table, int32_t* ierr) {
    if (!ierr) return;
    *ierr = earlier_sun_call(grid, grid_length, sun, sun_length, bmp, bmp_length, ihdr, rhdr, bits, rev, mode, eqtab,
                             ncol, colours, lx, ly, lz, dmin, dmax, slopes, ntab, table);
}

// The light, gradient limits and slopes are single precision in both versions, so RHDR is the only
// argument that needs converting.
extern "C" QUANTREL_API void GRDSUN2BMPS(const char* grid, int32_t grid_length, const char* sun, int32_t sun_length,
                                         const char* bmp, int32_t bmp_length, const int32_t* ihdr, const float* rhdr,
                                         const int32_t* bits, const int32_t* rev, const int32_t* mode,
                                         const int32_t* eqtab, const int32_t* ncol, const int32_t* colours,
                                         const float* lx, const float* ly, const float* lz, const float* dmin,
                                         const float* dmax, const float* slopes, const int32_t* ntab,
                                         const float* table, int32_t* ierr) {
    on_widened_header(rhdr, ierr, [&](const double* widened) {
        return earlier_sun_call(grid, grid_length, sun, sun_length, bmp, bmp_length, ihdr, widened, bits, rev, mode,
                                eqtab, ncol, colours, lx, ly, lz, dmin, dmax, slopes, ntab, table);
    });
}

// NTAB chooses the source of colour: above 0 the ramp in TABLE is used, otherwise the bitmap table
// in COLOURS with NCOL.
extern "C" QUANTREL_API void GRD2BMPCOLTAB(const char* grid, int32_t grid_length, const char* bmp, int32_t bmp_length,
                                           const int32_t* ihdr, const double* rhdr, const int32_t* mode,
                                           const int32_t* eqtab, const int32_t* ncol, const int32_t* colours,
                                           const int32_t* ntab, const float* table, int32_t* ierr) {
    if (!ierr) return;
    *ierr = earlier_ramp_call(grid, grid_length, bmp, bmp_length, ihdr, rhdr, mode, eqtab, ncol, colours, ntab, table);
}

extern "C" QUANTREL_API void GRD2BMPCOLTABS(const char* grid, int32_t grid_length, const char* bmp,
                                            int32_t bmp_length, const int32_t* ihdr, const float* rhdr,
                                            const int32_t* mode, const int32_t* eqtab, const int32_t* ncol,
                                            const int32_t* colours, const int32_t* ntab, const float* table,
                                            int32_t* ierr) {
    // A null RHDR is refused before this lambda runs, so the null test in earlier_ramp_call
    // matters here only for the other arguments.
    on_widened_header(rhdr, ierr, [&](const double* widened) {
        return earlier_ramp_call(grid, grid_length, bmp, bmp_length, ihdr, widened, mode, eqtab, ncol, colours, ntab,
                                 table);
    });
}
