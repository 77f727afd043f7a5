// RAS2BMP and RAS2BMPS: a window of an 8-bit raster image as a BMP or as
// headerless planar rows (see RasterToBitmap.h). The outline of one call:
//   1. names and steps: a blank raster name is refused; the steps are clamped
//      to 1..IHDR(8) div 5 (IHDR(9) div 5) and handed back;
//   2. the window selects columns c1, c1 + XINC, ..., c2 and rows r1 ... r2
//      (from the south) as the grid conversion selects them;
//   3. the bands shown, the raster layout and the picture's kind are settled
//      and checked against what the header describes;
//   4. the raster (or its band files) is opened and must hold every row;
//   5. the output is opened (a temporary file beside it) and each selected row
//      is read, made into pixels and written; the finished file is renamed
//      over the target.
#include "numlib/imaging/RasterToBitmap.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/GRDRDG.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/TextServices.h"
#include "numlib/imaging/ImageWriter.h"
#include "numlib/imaging/RasterBands.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace imaging {

namespace {

using namespace gridfile;

constexpr char kNul = '\0';
constexpr int32_t kBmpOutput = 0;
constexpr int32_t kLutMode = 2;
constexpr int32_t kReverse = 2;
// The steps are at most a fifth of the raster's columns (rows).
constexpr int32_t kStepDivisor = 5;
constexpr int32_t kIntensityBands = 4;
constexpr int32_t kMaxPaletteEntries = 256;

// LUT and COLOURS columns.
constexpr int32_t kRedColumn = 1;
constexpr int32_t kGreenColumn = 2;
constexpr int32_t kBlueColumn = 3;
constexpr int32_t kIntensityColumn = 4;
constexpr int32_t kByteMask = 0xFF;
constexpr int32_t kFullByte = 255;

// The 6 x 6 x 6 colour cube of 8-bit multi-band output: index 0 is black,
// 1 + 36 r + 6 g + b the others.
constexpr int32_t kCubeLevels = 6;
constexpr float kCubeOffset = 0.1f;
constexpr float kCubeStep = 0.2f;
constexpr int32_t kCubeEntries = 1 + kCubeLevels * kCubeLevels * kCubeLevels;
// Palette entries a single band's bytes can reach.
constexpr int32_t kByteValues = 256;

// The low byte of LUT(v, column) or COLOURS(v, column).
int32_t table_byte(const int32_t* table, int32_t v, int32_t column) {
    return table[v + kRasterTableRows * column] & kByteMask;
}

// Cube level of one colour value, in single precision.
int32_t cube_level(int32_t value) {
    const float level = (static_cast<float>(value) / static_cast<float>(kFullByte) + kCubeOffset) / kCubeStep;
    return std::clamp(static_cast<int32_t>(level), 0, kCubeLevels - 1);
}

uint8_t cube_index(int32_t r, int32_t g, int32_t b) {
    if (r + g + b == 0) return 0;
    return static_cast<uint8_t>(1 + kCubeLevels * kCubeLevels * cube_level(r) + kCubeLevels * cube_level(g) +
                                cube_level(b));
}

// How the call shows the raster, settled before anything is opened.
struct Plan {
    RasterLayout layout{};
    WindowSelection window;
    bool planar = false;           // headerless planar rows, else a BMP
    bool single = false;           // one band, its bytes the palette indexes
    bool index_pixels = false;     // one byte per pixel: single band or cube index
    bool intensity = false;        // an intensity band is read
    bool intensity_plane = false;  // ... and kept as a fourth plane instead of darkening
    bool reverse = false;
    bool through_lut = false;
    std::vector<int32_t> bands;    // red (single: the band shown), green, blue, intensity
    int32_t planes = 1;            // bytes per pixel in a planar row
};

int32_t clamped_step(int32_t step, int32_t count) {
    return std::max(1, std::min(step, count / kStepDivisor));
}

// Steps 3 of the outline; kRasterPictureDone or kRasterPictureRefused.
int32_t make_plan(const RasterPictureRequest& r, Plan& plan) {
    const GridHeaders& h = r.h;
    const int32_t format = h[format_code];
    // Formats other than the byte rasters are read as pixel records.
    const auto layout = byte_raster_layout(h, RasterLayout::pixel_records);
    if (!layout || h[band_count] < 1 || h[header_size] < 0 || r.nbands < 1) return kRasterPictureRefused;
    plan.layout = *layout;
    plan.planar = r.outkind != kBmpOutput;
    plan.single = r.nbands == 1;
    plan.index_pixels = plan.single || r.bits == kPaletteBits;
    plan.through_lut = !plan.single && r.lutmode == kLutMode;

    const bool chosen = h[row_lead_bytes] >= 1;
    const int32_t red = chosen ? h[row_lead_bytes] : 1;
    const int32_t green = chosen ? h[row_trail_bytes] : 2;
    const int32_t blue = chosen ? h[first_value_column] : 3;
    plan.bands = {red};
    if (!plan.single) {
        plan.bands.push_back(green);
        plan.bands.push_back(blue);
        plan.intensity = r.nbands >= kIntensityBands && chosen && h[ih_unused_13] > 0 && format != kFormatPci;
        if (plan.intensity) plan.bands.push_back(h[ih_unused_13]);
        // An ER Mapper raster written as planar 24-bit rows keeps its intensity
        // as a fourth plane; it is then neither multiplied in nor reversed.
        const bool er_mapper = format == kFormatErMapper;
        plan.intensity_plane = plan.intensity && !plan.index_pixels && plan.planar && er_mapper;
        plan.reverse = r.rev == kReverse && !(plan.intensity && plan.planar && er_mapper);
    }
    for (const int32_t band : plan.bands)
        if (band < 1 || band > h[band_count]) return kRasterPictureRefused;
    plan.planes = plan.index_pixels ? 1 : (plan.intensity_plane ? 4 : 3);
    if (plan.index_pixels && !plan.planar && (r.ncol < 1 || r.ncol > kMaxPaletteEntries)) return kRasterPictureRefused;
    return kRasterPictureDone;
}

// The BMP's palette: the caller's NCOL entries, then black up to every index
// the pixels can take, so that no pixel points past the palette.
std::vector<PaletteEntry> picture_palette(const RasterPictureRequest& r, const Plan& plan) {
    const int32_t* table = plan.single ? r.lut : r.colours;
    const int32_t reachable = plan.single ? kByteValues : kCubeEntries;
    std::vector<PaletteEntry> palette(static_cast<std::size_t>(std::max(r.ncol, reachable)));
    for (int32_t i = 0; i < r.ncol; ++i)
        palette[static_cast<std::size_t>(i)] = {static_cast<uint8_t>(table_byte(table, i, kRedColumn)),
                                                static_cast<uint8_t>(table_byte(table, i, kGreenColumn)),
                                                static_cast<uint8_t>(table_byte(table, i, kBlueColumn))};
    return palette;
}

// The pixels of one row as planes of NC bytes (see Plan::planes).
void make_pixels(const RasterPictureRequest& r, const Plan& plan, const RasterBands& raster,
                 std::vector<uint8_t>& pixels) {
    const WindowSelection& w = plan.window;
    const std::size_t nc = static_cast<std::size_t>(w.ncols);
    const auto red = raster.band_row(plan.bands[0]);
    if (plan.single) {
        for (std::size_t j = 0; j < nc; ++j) pixels[j] = red[w.i1 - 1 + static_cast<int64_t>(j) * w.xinc];
        return;
    }
    const auto green = raster.band_row(plan.bands[1]);
    const auto blue = raster.band_row(plan.bands[2]);
    const auto intensity = plan.intensity ? raster.band_row(plan.bands[3]) : red;
    for (std::size_t j = 0; j < nc; ++j) {
        const int64_t c = w.i1 - 1 + static_cast<int64_t>(j) * w.xinc;
        int32_t rv = red[c], gv = green[c], bv = blue[c];
        int32_t iv = plan.intensity ? intensity[c] : 0;
        if (plan.through_lut) {
            rv = table_byte(r.lut, rv, kRedColumn);
            gv = table_byte(r.lut, gv, kGreenColumn);
            bv = table_byte(r.lut, bv, kBlueColumn);
            if (plan.intensity) iv = table_byte(r.lut, iv, kIntensityColumn);
        }
        if (plan.intensity && !plan.intensity_plane) {
            const float share = static_cast<float>(iv) / static_cast<float>(kFullByte);
            rv = static_cast<int32_t>(static_cast<float>(rv) * share);
            gv = static_cast<int32_t>(static_cast<float>(gv) * share);
            bv = static_cast<int32_t>(static_cast<float>(bv) * share);
        }
        if (plan.reverse) {
            rv = kFullByte - rv;
            gv = kFullByte - gv;
            bv = kFullByte - bv;
        }
        if (plan.index_pixels) {
            pixels[j] = cube_index(rv, gv, bv);
            continue;
        }
        pixels[j] = static_cast<uint8_t>(rv);
        pixels[nc + j] = static_cast<uint8_t>(gv);
        pixels[2 * nc + j] = static_cast<uint8_t>(bv);
        if (plan.intensity_plane) pixels[3 * nc + j] = static_cast<uint8_t>(iv);
    }
}

// Where the rows go: a BMP through the picture writer, or planar rows.
class PictureOutput {
public:
    // kRasterPictureDone, kRasterPictureRefused (a picture too large for a
    // BMP) or kRasterPictureWriteFailed.
    int32_t open(const RasterPictureRequest& r, const Plan& plan) {
        plan_ = &plan;
        const std::filesystem::path path(r.picture);
        if (!plan.planar) {
            PictureFormat format;
            format.is_bmp = true;
            format.nx = plan.window.ncols;
            format.ny = plan.window.nrows;
            if (plan.index_pixels) format.palette = picture_palette(r, plan);
            const int32_t status = bmp_.open(path, format);
            if (status == kImageBadSize || status == kImageBadColourCount) return kRasterPictureRefused;
            return status == kImageOk ? kRasterPictureDone : kRasterPictureWriteFailed;
        }
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) return kRasterPictureWriteFailed;
        try {
            planar_ = std::make_unique<base::AtomicFile>(path);
        } catch (const base::FileError&) {
            return kRasterPictureWriteFailed;
        }
        return kRasterPictureDone;
    }

    int32_t write(const std::vector<uint8_t>& pixels) {
        const std::size_t nc = static_cast<std::size_t>(plan_->window.ncols);
        if (planar_) {
            std::ostream& out = planar_->stream();
            out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
            return out ? kRasterPictureDone : kRasterPictureWriteFailed;
        }
        const auto row = bmp_.row_buffer();
        for (std::size_t j = 0; j < nc; ++j) {
            const auto column = static_cast<int32_t>(j);
            if (plan_->index_pixels)
                bmp_.put_index(row, column, pixels[j]);
            else
                bmp_.put_rgb(row, column, pixels[j], pixels[nc + j], pixels[2 * nc + j]);
        }
        return bmp_.write_row() == kImageOk ? kRasterPictureDone : kRasterPictureWriteFailed;
    }

    int32_t finish() {
        if (!planar_) return bmp_.finish() == kImageOk ? kRasterPictureDone : kRasterPictureWriteFailed;
        try {
            planar_->commit();
        } catch (const base::FileError&) {
            return kRasterPictureWriteFailed;
        }
        return kRasterPictureDone;
    }

private:
    const Plan* plan_ = nullptr;
    ImageWriter bmp_;
    std::unique_ptr<base::AtomicFile> planar_;
};

// The rows of the picture in file order: file rows from the south for a BMP,
// from the north for planar rows.
std::vector<int32_t> file_rows(const Plan& plan, int32_t ny) {
    const WindowSelection& w = plan.window;
    std::vector<int32_t> rows;
    rows.reserve(static_cast<std::size_t>(w.nrows));
    for (int32_t k = 0; k < w.nrows; ++k) rows.push_back(ny - (w.j1 + k * w.yinc) + 1);
    if (plan.planar) std::reverse(rows.begin(), rows.end());
    return rows;
}

} // namespace

std::string raster_picture_name(const char* text, int32_t length) {
    if (!text || length <= 0 || text[0] == kNul) return {};
    const std::string_view whole(text, static_cast<std::size_t>(length));
    const std::size_t nul = whole.find(kNul);
    if (nul == std::string_view::npos && length == 1) return {};
    const std::string_view name = whole.substr(0, nul);
    const std::size_t last = name.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(name.substr(0, last + 1));
}

int32_t raster_to_bitmap(RasterPictureRequest& r) {
    const GridHeaders& h = r.h;
    // 1. Names and steps.
    if (r.raster_blank) return kRasterPictureRefused;
    r.xinc = clamped_step(r.xinc, h[column_count]);
    r.yinc = clamped_step(r.yinc, h[row_count]);

    // 2. The window.
    Plan plan;
    if (select_window(h, ConversionWindow{r.x1, r.x2, r.xinc, r.y1, r.y2, r.yinc}, plan.window) != 0)
        return kRasterPictureRefused;
    if (r.raster.empty() || r.picture.empty()) return kRasterPictureRefused;

    // 3. What is shown.
    if (const int32_t status = make_plan(r, plan); status != kRasterPictureDone) return status;

    // 4. The raster.
    const auto data = raster_data_file(r.raster, h);
    if (!data) return kRasterPictureUnreadable;
    RasterBands raster(*data, h, plan.layout);
    try {
        switch (raster.open(plan.bands)) {
        case BandFilesOpened::ok: break;
        case BandFilesOpened::no_name: return kRasterPictureRefused;
        case BandFilesOpened::missing: return kRasterPictureUnreadable;
        }
        if (!raster.holds_every_row()) return kRasterPictureUnreadable;
    } catch (const base::FileError&) {
        return kRasterPictureUnreadable;
    }

    // 5. The picture, row by row.
    PictureOutput output;
    if (const int32_t status = output.open(r, plan); status != kRasterPictureDone) return status;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(plan.planes) * static_cast<std::size_t>(plan.window.ncols));
    for (const int32_t row : file_rows(plan, h[row_count])) {
        try {
            raster.read_row(row, plan.bands);
        } catch (const base::FileError&) {
            return kRasterPictureUnreadable;
        } catch (const base::ShortRead&) {
            return kRasterPictureUnreadable;
        }
        make_pixels(r, plan, raster, pixels);
        if (const int32_t status = output.write(pixels); status != kRasterPictureDone) return status;
    }
    return output.finish();
}

} // namespace imaging

namespace {

int32_t ras2bmp(const int32_t* outkind, const char* raster, int32_t raster_length, const char* bmp,
                int32_t bmp_length, int32_t* ihdr, double* rhdr, char* chdr, const double* x1, const double* x2,
                int32_t* xinc, const double* y1, const double* y2, int32_t* yinc, const int32_t* nbands,
                const int32_t* lutmode, const int32_t* lut, const int32_t* bits, const int32_t* rev,
                const int32_t* ncol, const int32_t* colours) {
    return numlib::guarded([&] {
        imaging::RasterPictureRequest r;
        r.outkind = *outkind;
        r.raster_blank = numlib::fixed_text_in(raster, raster_length).empty();
        r.raster = imaging::raster_picture_name(raster, raster_length);
        r.picture = imaging::raster_picture_name(bmp, bmp_length);
        r.h = gridfile::GridHeaders(ihdr, rhdr, chdr);
        r.x1 = *x1;
        r.x2 = *x2;
        r.y1 = *y1;
        r.y2 = *y2;
        r.xinc = *xinc;
        r.yinc = *yinc;
        r.nbands = *nbands;
        r.lutmode = *lutmode;
        r.lut = lut;
        r.bits = *bits;
        r.rev = *rev;
        r.ncol = *ncol;
        r.colours = colours;
        int32_t status = imaging::kRasterPictureRefused;
        try {
            status = imaging::raster_to_bitmap(r);
        } catch (const std::bad_alloc&) {
            status = imaging::kRasterPictureRefused;
        }
        if (!r.raster_blank) {
            *xinc = r.xinc;
            *yinc = r.yinc;
        }
        return status;
    });
}

} // namespace

extern "C" QUANTREL_API void RAS2BMP(const int32_t* outkind, const char* raster, int32_t raster_length,
                                     const char* bmp, int32_t bmp_length, int32_t* ihdr, double* rhdr, char* chdr,
                                     int32_t chdr_length, const double* x1, const double* x2, int32_t* xinc,
                                     const double* y1, const double* y2, int32_t* yinc, const int32_t* nbands,
                                     const int32_t* lutmode, const int32_t* lut, const int32_t* bits,
                                     const int32_t* rev, const int32_t* ncol, const int32_t* colours, int32_t* ierr) {
    (void)chdr_length;  // the records are GRDRDH's 16 texts of 512 characters, whatever the length says
    *ierr = ras2bmp(outkind, raster, raster_length, bmp, bmp_length, ihdr, rhdr, chdr, x1, x2, xinc, y1, y2, yinc,
                    nbands, lutmode, lut, bits, rev, ncol, colours);
}

extern "C" QUANTREL_API void RAS2BMPS(const int32_t* outkind, const char* raster, int32_t raster_length,
                                      const char* bmp, int32_t bmp_length, int32_t* ihdr, float* rhdr, char* chdr,
                                      int32_t chdr_length, const float* x1, const float* x2, int32_t* xinc,
                                      const float* y1, const float* y2, int32_t* yinc, const int32_t* nbands,
                                      const int32_t* lutmode, const int32_t* lut, const int32_t* bits,
                                      const int32_t* rev, const int32_t* ncol, const int32_t* colours,
                                      int32_t* ierr) {
    (void)chdr_length;
    double wide[gridfile::kRHeaderSize];
    std::copy(rhdr, rhdr + gridfile::kRHeaderSize, wide);
    const double wx1 = *x1, wx2 = *x2, wy1 = *y1, wy2 = *y2;
    // The double-precision copies are not narrowed back.
    RAS2BMP(outkind, raster, raster_length, bmp, bmp_length, ihdr, wide, chdr, gridfile::kCHeaderLength, &wx1, &wx2,
            xinc, &wy1, &wy2, yinc, nbands, lutmode, lut, bits, rev, ncol, colours, ierr);
}
