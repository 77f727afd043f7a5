// IMG2BMP and IMG2BMPS (see MultiGridCompositor.h).
//
// The existing BMP (Microsoft "BITMAPFILEHEADER" and "BITMAPINFOHEADER"):
// "BM" at byte 0, the pixel-data offset as a 4-byte integer at byte 10, the
// information header's size at 14 (40 or more), width at 18, height at 22
// (positive: the bottom row first), planes at 26 (1), bits per pixel at 28
// (8 or 24), compression at 30 (0), colours used at 46 (0: all 256 of an
// 8-bit palette); the palette (4 bytes per entry) follows the information
// header; the rows, each padded to a multiple of 4 bytes, start at the offset.
//
// Outline:
//  1. Refusals: input 1 of a raster format, a picture the row buffer cannot
//     hold or a mode whose indexes a 24-bit picture cannot take.
//  2. The inputs that take part are opened and checked against the caller's
//     IHDR(14), IHDR(15); in modes 4, 5 and 12 their gradient files too.
//  3. The BMP's header is checked against the rows the call writes.
//  4. Header and palette are copied, the rows composed from the southern row
//     up, any bytes after the rows copied, and the copy renamed over the BMP.
#include "numlib/imaging/MultiGridCompositor.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <ostream>
#include <vector>

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/imaging/GridImageCompositor.h"
#include "numlib/imaging/GridRendering.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace imaging {

namespace {

constexpr int32_t kRowAlignment = 4;
constexpr int32_t kColourBytes = 3;

// The BMP header fields read (0-based byte positions).
constexpr size_t kBmpHeaderBytes = 54;
constexpr size_t kSignatureAt = 0;
constexpr size_t kPixelOffsetAt = 10;
constexpr size_t kInfoSizeAt = 14;
constexpr size_t kWidthAt = 18;
constexpr size_t kHeightAt = 22;
constexpr size_t kPlanesAt = 26;
constexpr size_t kBitCountAt = 28;
constexpr size_t kCompressionAt = 30;
constexpr size_t kColoursUsedAt = 46;
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kSmallestInfoHeader = 40;
constexpr uint16_t kPaletteBitCount = 8;
constexpr uint16_t kColourBitCount = 24;
constexpr uint32_t kPaletteEntryBytes = 4;
constexpr uint32_t kFullPalette = 256;
// Bytes copied at a time from the old file.
constexpr size_t kCopyBytes = size_t{1} << 16;

template <typename T>
T field(const std::array<uint8_t, kBmpHeaderBytes>& bytes, size_t at) {
    return base::ByteReader::decode<T>(bytes.data() + at);
}

// The existing BMP: checked against the rows of the call, then rewritten
// through a copy that replaces it when complete.
class ExistingBitmap {
public:
    // Checks the file. Returns kRenderOk, kRenderWriteFailed (cannot be read)
    // or kCompositeBitmapMismatch.
    int32_t open(const std::string& name, int32_t nx, int32_t ny, bool palette, int32_t row_bytes,
                 int32_t largest_index) {
        try {
            source_ = std::make_unique<gridfile::GridFileReader>(name);
        } catch (const std::exception&) {
            return kRenderWriteFailed;
        }
        std::array<uint8_t, kBmpHeaderBytes> h{};
        if (source_->size() < static_cast<int64_t>(h.size())) return kCompositeBitmapMismatch;
        source_->read_at(0, h.data(), h.size());
        const uint32_t offset = field<uint32_t>(h, kPixelOffsetAt);
        const uint32_t info = field<uint32_t>(h, kInfoSizeAt);
        if (h[kSignatureAt] != 'B' || h[kSignatureAt + 1] != 'M' || info < kSmallestInfoHeader ||
            field<int32_t>(h, kWidthAt) != nx || field<int32_t>(h, kHeightAt) != ny ||
            field<uint16_t>(h, kPlanesAt) != 1 ||
            field<uint16_t>(h, kBitCountAt) != (palette ? kPaletteBitCount : kColourBitCount) ||
            field<uint32_t>(h, kCompressionAt) != 0)
            return kCompositeBitmapMismatch;
        uint64_t first_pixel = uint64_t{kFileHeaderBytes} + info;
        if (palette) {
            const uint32_t used = field<uint32_t>(h, kColoursUsedAt);
            const uint32_t entries = used == 0 ? kFullPalette : used;
            if (entries > kFullPalette || largest_index < 0 || static_cast<uint32_t>(largest_index) >= entries)
                return kCompositeBitmapMismatch;
            first_pixel += uint64_t{kPaletteEntryBytes} * entries;
        }
        pixels_end_ = uint64_t{offset} + static_cast<uint64_t>(row_bytes) * static_cast<uint64_t>(ny);
        if (offset < first_pixel || pixels_end_ > static_cast<uint64_t>(source_->size()))
            return kCompositeBitmapMismatch;
        offset_ = offset;
        row_bytes_ = row_bytes;
        try {
            target_ = std::make_unique<base::AtomicFile>(name);
            copy(0, offset_);
        } catch (const std::exception&) {
            return kRenderWriteFailed;
        }
        return kRenderOk;
    }

    // Appends the next row (bottom first).
    int32_t write_row(std::span<const uint8_t> row) {
        std::ostream& out = target_->stream();
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row_bytes_));
        return out ? kRenderOk : kRenderWriteFailed;
    }

    // Copies what follows the rows and puts the new file in place of the old.
    int32_t finish() {
        try {
            copy(pixels_end_, static_cast<uint64_t>(source_->size()));
            target_->commit();
        } catch (const std::exception&) {
            return kRenderWriteFailed;
        }
        return kRenderOk;
    }

private:
    void copy(uint64_t from, uint64_t to) {
        std::vector<char> buffer(std::min<uint64_t>(kCopyBytes, to > from ? to - from : 0));
        std::ostream& out = target_->stream();
        for (uint64_t at = from; at < to;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), to - at));
            source_->read_at(static_cast<int64_t>(at), buffer.data(), n);
            out.write(buffer.data(), static_cast<std::streamsize>(n));
            at += n;
        }
        if (!out) throw base::FileError(target_->target(), "Cannot write the file");
    }

    std::unique_ptr<gridfile::GridFileReader> source_;
    std::unique_ptr<base::AtomicFile> target_;
    uint32_t offset_ = 0;
    uint64_t pixels_end_ = 0;
    int32_t row_bytes_ = 0;
};

const int32_t* iheader_of(const MultiGridRequest& r, size_t m) {
    return r.ihdr + static_cast<ptrdiff_t>(gridfile::kIHeaderSize) * static_cast<ptrdiff_t>(m);
}
const double* rheader_of(const MultiGridRequest& r, size_t m) {
    return r.rhdr + static_cast<ptrdiff_t>(gridfile::kRHeaderSize) * static_cast<ptrdiff_t>(m);
}

// Opens input m as the working grid the caller's headers describe.
int32_t open_input(const MultiGridRequest& r, size_t m, const std::string& name, CompositeInput& input) {
    if (input.read_header(name) < 0) return kRenderGridUnreadable;
    const int32_t* ihdr = iheader_of(r, m);
    if (input.columns() != ihdr[gridfile::work_column_count - 1] || input.rows() != ihdr[gridfile::work_row_count - 1])
        return kRenderGridUnreadable;
    return input.open_rows() == kRenderOk ? kRenderOk : kRenderGridUnreadable;
}

} // namespace

int32_t compose_into_bitmap(MultiGridRequest& request) {
    CompositeRequest& r = request.composite;
    // Input 1 of a raster format: nothing is opened or written.
    if (raster_format(request.ihdr[gridfile::format_code - 1])) return kRenderRefused;
    r.palette_output = request.palette == kPaletteRows || r.mode == kModeLookup || request.bits == kPaletteBits;
    r.step_indexes = request.bits == kPaletteBits ||
                     (r.palette_output && r.mode != kModePaletteOverlay && r.mode != kModeLookup);
    r.bounded_factor = false;
    r.shade_scale = 1.8f;
    r.shade_offset = 0.9f;
    if (r.nx < 1 || r.ny < 1) return kRenderRefused;
    const int64_t pixel_bytes = int64_t{r.nx} * (r.palette_output ? 1 : kColourBytes);
    const int64_t row_bytes = (pixel_bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    if (row_bytes > kCompositeRowLimit) return kRenderRefused;
    // Modes 1 and 4 give palette indexes only.
    if (!r.palette_output && (r.mode == kModePaletteOverlay || r.mode == kModeRelief)) return kRenderRefused;
    if (!composite_tables_present(r) || !request.zstep) return kRenderRefused;

    // Scales: ZMIN..ZMAX for the single-scale modes and mode 6's colour; the
    // headers' display ranges for the grids of mode 7 and the intensity grid.
    const float* zstep = request.zstep;
    r.single = LevelScale::channel(request.zmin, request.zmax, zstep[0]);
    r.lookup = LevelScale::channel(request.zmin, request.zmax, zstep[4]);
    r.colour = LevelScale::channel(request.zmin, request.zmax, zstep[1]);
    r.intensity = LevelScale::display_range(rheader_of(request, 3), zstep[4]);
    for (size_t m = 0; m < 3; ++m) r.primaries[m] = LevelScale::display_range(rheader_of(request, m), zstep[m + 1]);

    const std::vector<std::string> pieces = split_composite_names(request.files);
    const std::vector<std::string> sun_pieces = split_composite_names(request.sunfiles);
    const auto name_of = [](const std::vector<std::string>& list, size_t m) {
        return m < list.size() && list[m].size() >= kShortestCompositeName ? list[m] : std::string();
    };
    CompositeInputs inputs;
    const bool gradients = reads_sun_gradients(r.mode);
    for (size_t m = 0; m < inputs.size(); ++m) {
        const std::string name = name_of(pieces, m);
        if (!reads_input(r, m, !name.empty())) continue;
        if (name.empty()) return kRenderRefused;
        if (const int32_t status = open_input(request, m, name, inputs[m]); status != kRenderOk) return status;
        if (gradients && m < 3)
            if (const int32_t status = inputs[m].open_gradients(name_of(sun_pieces, m)); status != kRenderOk)
                return status;
    }

    ImageLayout layout;
    layout.is_bmp = true;
    layout.bpp = r.palette_output ? 1 : kColourBytes;
    layout.row_bytes = static_cast<int32_t>(row_bytes);
    layout.image_bytes = row_bytes * r.ny;
    layout.stored_row_bytes = layout.row_bytes;
    ExistingBitmap bitmap;
    const int32_t largest = r.palette_output ? largest_composite_index(r) : 0;
    if (const int32_t status = bitmap.open(request.picture, r.nx, r.ny, r.palette_output, layout.row_bytes, largest);
        status != kRenderOk)
        return status;
    std::vector<uint8_t> row(static_cast<size_t>(row_bytes));
    try {
        CompositeRows rows(r, inputs, layout);
        for (int32_t t = r.ny; t >= 1; --t) {
            rows.compose(t, row);
            if (const int32_t status = bitmap.write_row(row); status != kRenderOk) return status;
        }
    } catch (const CompositeFailure& failure) {
        return failure.status();
    }
    return bitmap.finish();
}

} // namespace imaging

namespace {

int32_t multi_grid_call(const int32_t* mode, const int32_t* showall, const int32_t* blend, const int32_t* background,
                        const float* lx, const float* ly, const float* lz, const float* dmin, const float* dmax,
                        const float* slopes, const int32_t* bits, const int32_t* rev, const int32_t* ncol,
                        const int32_t* palette, const int32_t* ntab, const float* table, const int32_t* kind,
                        const char* files, int32_t files_length, const char* sunfiles, int32_t sunfiles_length,
                        const int32_t* ihdr, const double* rhdr, const int32_t* nx, const int32_t* ny,
                        const int32_t* colstep, const int32_t* rowstep, const int32_t* coloff, const int32_t* rowoff,
                        const int32_t* stretch, const int32_t* eqtab, const float* zstep, const float* zmin,
                        const float* zmax, const float* zadd, const char* bmp, int32_t bmp_length) {
    if (!mode || !showall || !blend || !background || !lx || !ly || !lz || !dmin || !dmax || !bits || !rev ||
        !ncol || !palette || !ntab || !kind || !files || !ihdr || !rhdr || !nx || !ny || !colstep || !rowstep ||
        !coloff || !rowoff || !stretch || !zstep || !zmin || !zmax || !zadd || !bmp)
        return imaging::kRenderRefused;
    return numlib::guarded([&]() -> int32_t {
        try {
            imaging::MultiGridRequest request;
            imaging::take_composite_arguments(request.composite, mode, showall, blend, background, kind, coloff,
                                              rowoff, rev, stretch, zadd, nx, ny, colstep, rowstep, ncol, ntab, table,
                                              eqtab, lx, ly, lz, dmin, dmax, slopes);
            request.files = std::string_view(files, static_cast<size_t>(std::max(files_length, 0)));
            if (sunfiles)
                request.sunfiles = std::string_view(sunfiles, static_cast<size_t>(std::max(sunfiles_length, 0)));
            request.ihdr = ihdr;
            request.rhdr = rhdr;
            request.picture = numlib::fixed_text_in(bmp, bmp_length);
            request.bits = *bits;
            request.palette = *palette;
            request.zmin = *zmin;
            request.zmax = *zmax;
            request.zstep = zstep;
            return imaging::compose_into_bitmap(request);
        } catch (const std::bad_alloc&) {
            return imaging::kRenderRefused;
        }
    });
}

} // namespace

extern "C" QUANTREL_API void IMG2BMP(const int32_t* mode, const int32_t* showall, const int32_t* blend,
                                     const int32_t* spare4, const int32_t* spare5, const int32_t* background,
                                     const float* lx, const float* ly, const float* lz, const float* dmin,
                                     const float* dmax, const float* slopes, const int32_t* bits, const int32_t* rev,
                                     const int32_t* ncol, const int32_t* spare16, const int32_t* palette,
                                     const int32_t* ntab, const float* table, const int32_t* kind, const char* files,
                                     int32_t files_length, const char* sunfiles, int32_t sunfiles_length,
                                     const int32_t* ihdr, const double* rhdr, const int32_t* nx, const int32_t* ny,
                                     const int32_t* colstep, const int32_t* rowstep, const int32_t* coloff,
                                     const int32_t* rowoff, const int32_t* spare33, const int32_t* stretch,
                                     const int32_t* eqtab, const float* zstep, const float* zmin, const float* zmax,
                                     const float* zadd, const char* bmp, int32_t bmp_length, int32_t* ierr) {
    (void)spare4;
    (void)spare5;
    (void)spare16;
    (void)spare33;
    if (!ierr) return;
    *ierr = multi_grid_call(mode, showall, blend, background, lx, ly, lz, dmin, dmax, slopes, bits, rev, ncol, palette,
                            ntab, table, kind, files, files_length, sunfiles, sunfiles_length, ihdr, rhdr, nx, ny,
                            colstep, rowstep, coloff, rowoff, stretch, eqtab, zstep, zmin, zmax, zadd, bmp, bmp_length);
}

extern "C" QUANTREL_API void IMG2BMPS(const int32_t* mode, const int32_t* showall, const int32_t* blend,
                                      const int32_t* spare4, const int32_t* spare5, const int32_t* background,
                                      const float* lx, const float* ly, const float* lz, const float* dmin,
                                      const float* dmax, const float* slopes, const int32_t* bits, const int32_t* rev,
                                      const int32_t* ncol, const int32_t* spare16, const int32_t* palette,
                                      const int32_t* ntab, const float* table, const int32_t* kind, const char* files,
                                      int32_t files_length, const char* sunfiles, int32_t sunfiles_length,
                                      const int32_t* ihdr, const float* rhdr, const int32_t* nx, const int32_t* ny,
                                      const int32_t* colstep, const int32_t* rowstep, const int32_t* coloff,
                                      const int32_t* rowoff, const int32_t* spare33, const int32_t* stretch,
                                      const int32_t* eqtab, const float* zstep, const float* zmin, const float* zmax,
                                      const float* zadd, const char* bmp, int32_t bmp_length, int32_t* ierr) {
    if (!ierr) return;
    if (!rhdr) {
        *ierr = imaging::kRenderRefused;
        return;
    }
    // The caller's single-precision headers, widened; the caller's copy is not written.
    double widened[gridfile::kRHeaderSize * imaging::kCompositeInputs];
    std::copy(rhdr, rhdr + gridfile::kRHeaderSize * imaging::kCompositeInputs, widened);
    IMG2BMP(mode, showall, blend, spare4, spare5, background, lx, ly, lz, dmin, dmax, slopes, bits, rev, ncol, spare16,
            palette, ntab, table, kind, files, files_length, sunfiles, sunfiles_length, ihdr, widened, nx, ny, colstep,
            rowstep, coloff, rowoff, spare33, stretch, eqtab, zstep, zmin, zmax, zadd, bmp, bmp_length, ierr);
}
