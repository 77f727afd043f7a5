// GEOLOAD, GEOSTAT, GEOHIST, GEOHISTS and RASHST (see InMemoryGrids.h).
#include "numlib/imaging/InMemoryGrids.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/GRDRDG.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/imaging/GridHistograms.h"
#include "numlib/imaging/RasterBands.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace imaging {

namespace {

using namespace gridfile;

// Prefix of GEOLOAD's temporary working grid.
constexpr const char* kGeoloadPrefix = "QR_geoload_";
// The most values one call hands back.
constexpr int64_t kMaxLoadValues = std::numeric_limits<int32_t>::max();
// A range narrower than this fraction of its larger end is single-valued.
constexpr float kSingleValuedFraction = 1e-6f;
// GEOHIST clips again only when the cuts lie closer than this share of the bins.
constexpr float kClipSpanShare = 0.75f;

// Reads `count` 4-byte reals from byte 513 of `path` into `grid`; kLoadFailed
// when the file ends first.
int32_t read_values(const std::string& path, int64_t count, float* grid) {
    // The size test comes before the read, so a truncated file fails without touching the caller's
    // array. Bytes beyond the requested count are ignored.
    const GridFileReader file(path);
    if (file.size() - kGeosoftHeaderBytes < count * int64_t{sizeof(float)}) return kLoadFailed;
    file.read_at(kGeosoftHeaderBytes, grid, static_cast<std::size_t>(count) * sizeof(float));
    return kLoadDone;
}

// A Geosoft grid that is already what the caller gets: uncompressed 4-byte
// reals stored by rows, without value scaling.
bool readable_directly(const GridHeaders& h) {
    // Column storage or a z_base or z_multiplier other than exactly 0 and 1 sends the file through
    // convert_to_working_grid, because read_values copies raw bytes and neither reorders nor
    // scales them.
    return h[format_code] == kFormatGeosoft && h[element_size] == 4 && h[element_kind] == kind_real &&
           !stored_by_columns(h[storage_sense]) && h[z_base] == 0.0 && h[z_multiplier] == 1.0;
}

// NaN counts as a dummy whatever the header's dummy value is, which keeps it out of the sums, the
// extremes and the bins.
bool in_memory_dummy(float v, double dummy) {
    return std::isnan(v) || at_dummy(v, dummy);
}

} // namespace

// On entry h holds the column and row counts that size the caller's array, and on return the
// file's own header values. The counts are therefore captured in `count` before the header is
// read, and every path checks the file against them before filling `grid`.
int32_t geoload(const std::string& name, const GridHeaders& h, float* grid) {
    if (name.empty()) return kLoadFailed;
    const int64_t nx = h[column_count];
    const int64_t ny = h[row_count];
    if (nx <= 0 || ny <= 0 || nx * ny > kMaxLoadValues) return kLoadBadSize;
    const int64_t count = nx * ny;

    // GEOLOAD passes no text records, so the header reader gets local storage for them. The texts
    // are dropped on return, while the integer and real values land in the caller's arrays, which
    // `scratch` shares with h.
    std::vector<char> text(static_cast<std::size_t>(kCHeaderCount) * kCHeaderLength, ' ');
    const GridHeaders scratch(h.iheader(), h.rheader(), text.data());
    read_grid_header(name, scratch);

    try {
        if (readable_directly(h)) {
            // The header read has replaced both counts, so this compares the file with the size
            // the caller asked for. The product is formed in 64 bits because two 32-bit counts can
            // overflow.
            if (int64_t{h[column_count]} * h[row_count] != count) return kLoadSizeDisagrees;
            return read_values(name, count, grid);
        }
        const auto temp = make_temp_file_name(temp_folder(), kGeoloadPrefix);
        if (!temp) return kLoadNoTempName;
        // Declared before the conversion so that the temporary file goes away on every exit,
        // exceptions included. The reader inside read_values is already destroyed by then, so it
        // no longer holds the file open.
        const ScopedFileRemoval removal(*temp);
        // The window is the full extent from the header just read, so the whole grid is converted.
        ConversionWindow window{h[x_min], h[x_max], 1, h[y_min], h[y_max], 1};
        if (convert_to_working_grid(name, *temp, h, window) != grdrdg_status::kConverted) return kLoadFailed;
        // The converted grid has its own dimensions, so its size is checked separately before
        // anything is copied into the caller's array.
        if (int64_t{h[work_column_count]} * h[work_row_count] != count) return kLoadSizeDisagrees;
        return read_values(*temp, count, grid);
    } catch (const base::FileError&) {
        // This covers the source and the temporary grid alike, since both are opened inside the
        // try block.
        return kLoadCannotOpen;
    } catch (const base::ShortRead&) {
        return kLoadFailed;
    }
}

// Makes one pass over the grid and stores the results in both the header and the two counters.
// Sums are taken of differences from the first valid value, which preserves digits when the values
// are large but close together. For 10, 12, 14 the differences are 0, 2, 4, the sums 6 and 20, the
// mean 10 + 6/3 = 12 and the deviation sqrt((20 - 36/3)/3), about 1.63.
int32_t geostat(const float* grid, const GridHeaders& h, int32_t& nvalid, int32_t& ndummy) {
    const int64_t nx = h[column_count];
    const int64_t ny = h[row_count];
    if (nx <= 0 || ny <= 0) return kInMemoryRefused;
    const double dummy = h[dummy_value];
    int64_t n = 0;
    int64_t dummies = 0;
    float zmin = 0.0f, zmax = 0.0f;
    double origin = 0.0, sum = 0.0, sum_sq = 0.0;
    for (int64_t k = 0; k < nx * ny; ++k) {
        const float v = grid[k];
        if (in_memory_dummy(v, dummy)) {
            ++dummies;
            continue;
        }
        // The first valid value seeds the extremes; starting from zero would give a wrong maximum
        // for an all-negative grid.
        if (n == 0) {
            zmin = zmax = v;
            origin = v;
        } else {
            zmin = std::min(zmin, v);
            zmax = std::max(zmax, v);
        }
        ++n;
        const double d = static_cast<double>(v) - origin;
        sum += d;
        sum_sq += d * d;
    }
    if (n > 0) {
        const double count = static_cast<double>(n);
        h[z_min] = zmin;
        h[z_max] = zmax;
        h[z_mean] = origin + sum / count;
        // Divides by n, not n - 1. Rounding can push the difference slightly below zero for nearly
        // constant data, so it is clamped before the root.
        h[z_std_dev] = std::sqrt(std::max(0.0, (sum_sq - sum * sum / count) / count));
    } else {
        // A grid without valid values still returns kInMemoryDone, so callers must look at nvalid,
        // as geohist does.
        h[z_min] = h[z_max] = h[z_mean] = h[z_std_dev] = kDummy;
    }
    nvalid = static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
    ndummy = static_cast<int32_t>(std::min<int64_t>(dummies, std::numeric_limits<int32_t>::max()));
    h[valid_count] = nvalid;
    h[dummy_count] = ndummy;
    return kInMemoryDone;
}

// Bins the values over the full z range, then, if `fraction` asks for clipping, cuts the tails and
// bins once more over the narrower range. The range finally used is left in display_min and
// display_max as well as in `summary`.
int32_t geohist(const float* grid, const GridHeaders& h, float fraction, int32_t nbins, float* hist, float* cum,
                HistogramSummary& summary) {
    const int64_t nx = h[column_count];
    const int64_t ny = h[row_count];
    if (nx <= 0 || ny <= 0 || nbins < 1) return kInMemoryRefused;
    summary = HistogramSummary{};
    std::fill(hist, hist + nbins, 0.0f);
    std::fill(cum, cum + nbins, 0.0f);
    const double dummy = h[dummy_value];

    // Statistics are recomputed only when the header's range is inverted or its display minimum is
    // a dummy. Otherwise z_min and z_max are taken as they stand, so they must already describe
    // this grid.
    if (h[z_min] > h[z_max] || at_dummy(h[display_min], dummy)) {
        int32_t nvalid = 0, ndummy = 0;
        // A grid without valid values is refused whatever its dummy (its statistics are -1e32).
        if (geostat(grid, h, nvalid, ndummy) != kInMemoryDone || nvalid == 0 || h[z_min] > h[z_max] ||
            at_dummy(h[z_min], dummy))
            return kInMemoryRefused;
    }
    // Each call restarts from the full range, so cuts made by an earlier call do not accumulate.
    h[display_min] = h[z_min];
    h[display_max] = h[z_max];
    // The negated comparison also refuses a NaN limit.
    if (!(h[display_min] <= h[display_max]) || at_dummy(h[display_min], dummy)) return kInMemoryRefused;

    const bool clipping = fraction > 0.0f && fraction <= 1.0f;
    // The share to cut from each end: a fraction of 0.9 gives 0.05. It is used only when
    // `clipping` holds.
    const float p = (1.0f - fraction) / 2.0f;
    float lo = static_cast<float>(h[display_min]);
    float hi = static_cast<float>(h[display_max]);
    std::vector<int64_t> counts(static_cast<std::size_t>(nbins));
    // Placeholder curves for a range with nothing to bin: a flat histogram and a ramp 0, 1, 2 and
    // so on. The ramp is not a cumulative share; a count of 0 tells the two cases apart.
    auto no_values = [&] {
        summary.count = 0;
        summary.bin_width = 0.0f;
        for (int32_t k = 0; k < nbins; ++k) {
            hist[k] = 1.0f;
            cum[k] = static_cast<float>(k);
        }
    };

    // Runs at most twice: the second pass always returns, at the latest after filling the curves.
    for (bool first = true;; first = false) {
        std::fill(hist, hist + nbins, 0.0f);
        std::fill(cum, cum + nbins, 0.0f);
        summary.lo = lo;
        summary.hi = hi;
        const float m = std::fabs(hi - lo);
        // The zero test stands apart because the relative test is false when both limits are 0.
        // With limits 1000 and 1000.0005 the span is below the threshold of 0.001, so the range
        // counts as single-valued.
        if (m == 0.0f || m < std::max(std::fabs(lo), std::fabs(hi)) * kSingleValuedFraction) {
            summary.bin_width = 0.0f;
            no_values();
            return kInMemoryDone;
        }
        const float w = (hi - lo) / static_cast<float>(nbins);
        summary.bin_width = w;
        std::fill(counts.begin(), counts.end(), 0);
        int64_t count = 0;
        for (int64_t k = 0; k < nx * ny; ++k) {
            const float v = grid[k];
            // Both limits are exclusive, so the minimum and maximum themselves are not counted
            // even on the first pass. A grid holding just two distinct values therefore ends with
            // a count of 0.
            if (in_memory_dummy(v, dummy) || !(lo < v && v < hi)) continue;
            const float q = (v - lo) / w;
            // With lo 0, width 2 and 5 bins, the value 3 gives q 1.5 and bin 2. Rounding can bring
            // a value just under hi to q = nbins, which belongs in the last bin.
            const int32_t bin = q < static_cast<float>(nbins) ? static_cast<int32_t>(q) + 1 : nbins;
            ++counts[static_cast<std::size_t>(bin - 1)];
            ++count;
        }
        if (count == 0) {
            no_values();
            return kInMemoryDone;
        }
        // The histogram is scaled so that its highest bin is 1, and the cumulative curve so that
        // it ends at 1. Since count is above 0 here, neither divisor can be zero.
        const int64_t largest = *std::max_element(counts.begin(), counts.end());
        int64_t running = 0;
        for (int32_t k = 0; k < nbins; ++k) {
            running += counts[static_cast<std::size_t>(k)];
            hist[k] = static_cast<float>(counts[static_cast<std::size_t>(k)]) / static_cast<float>(largest);
            cum[k] = static_cast<float>(running) / static_cast<float>(count);
        }
        summary.count = static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
        // A fraction of 1 leaves no tail to cut, so it ends here like an unclipped request.
        if (!first || !clipping || !(p > 0.0f)) return kInMemoryDone;

        // u is the first bin at which the cumulative share reaches p; t, searched from the top, is
        // the last bin with at least p of the values above it.
        int32_t u = nbins;
        for (int32_t k = 1; k <= nbins; ++k)
            if (cum[k - 1] >= p) {
                u = k;
                break;
            }
        int32_t t = 1;
        for (int32_t k = nbins; k >= 1; --k)
            if (1.0f - cum[k - 1] >= p) {
                t = k;
                break;
            }
        // One crowded bin can bring the cuts together or even cross them. A cut that takes more
        // than 2p is then moved outwards in proportion. With 4 bins, p 0.1 and all values in bin
        // 3, u is 3 and t is 2; both shares are 1, so u becomes int(2 x 0.1) + 1 = 1 and t becomes
        // 4 - int(2 x 0.1) = 4.
        if (static_cast<float>(t - u) < kClipSpanShare * static_cast<float>(nbins)) {
            const float below = cum[u - 1];
            const float above = 1.0f - cum[t - 1];
            if (below > 2.0f * p) u = static_cast<int32_t>(static_cast<float>(u - 1) * p / below) + 1;
            if (above > 2.0f * p) t = nbins - static_cast<int32_t>(static_cast<float>(nbins - t) * p / above);
        }
        // Both cuts are lower bin edges, so bin t itself falls outside the new range. They are
        // computed before lo changes because both are measured from the old lo.
        const float new_lo = lo + static_cast<float>(u - 1) * w;
        const float new_hi = lo + static_cast<float>(t - 1) * w;
        lo = new_lo;
        hi = new_hi;
        h[display_min] = lo;
        h[display_max] = hi;
    }
}

// ---- RASHST ----------------------------------------------------------------

namespace {

// Byte values whose counts are not reported.
constexpr int32_t kLowestByte = 0;
constexpr int32_t kHighestByte = 255;
constexpr int32_t kMaxChannels = 4;

// Sampling step that keeps at most 513 positions along an axis. A span of 512 gives step 1, 513 to
// 1025 give 2, and 1026 gives 3.
int32_t raster_step(int32_t span) {
    constexpr int32_t kSpan = 512;
    return span <= kSpan ? 1 : span / (kSpan + 1) + 1;
}

// Clamping comes first because converting an out-of-range double to an integer is undefined. The
// limit lies beyond any 32-bit row or column number, so it does not alter the later clipping to
// the image.
int64_t truncated(double x) {
    constexpr double kLimit = 4.0e9;
    return static_cast<int64_t>(std::trunc(std::clamp(x, -kLimit, kLimit)));
}

} // namespace

// Counts byte values per channel over a sampled window. `hist` is written only after every row has
// been read, so a failed call leaves it untouched.
int32_t rashst(const std::string& name, const GridHeaders& h, const RasterWindow& window, int32_t* hist) {
    const std::optional<RasterLayout> layout = byte_raster_layout(h, std::nullopt);
    if (name.empty() || !layout) return kRasterRefused;
    const RasterLayout mode = *layout;
    const int32_t nx = h[column_count];
    const int32_t ny = h[row_count];
    const int32_t bands = h[band_count];
    if (nx <= 0 || ny <= 0 || bands <= 0 || h[header_size] < 0) return kRasterRefused;

    // Channel bands: a single-band image counts its band into all three columns.
    std::vector<int32_t> channel_bands;
    // The three header fields are used here as band numbers, one per channel.
    for (IH field : {row_lead_bytes, row_trail_bytes, first_value_column})
        channel_bands.push_back(bands == 1 ? 1 : h[field]);
    // An optional fourth channel. Without it only three columns of `hist` are written and the
    // fourth keeps its old contents.
    if (h[ih_unused_13] > 0 && h[format_code] != kFormatPci) channel_bands.push_back(h[ih_unused_13]);
    for (const int32_t band : channel_bands)
        if (band < 1 || band > bands || (mode == RasterLayout::separate_files && band > kMaxBandFileRecords))
            return kRasterRefused;

    // Columns and rows are 1-based and inclusive. Unless both window extents are positive the
    // whole image is used, so four equal coordinates select everything.
    int64_t c1 = 1, c2 = nx, r1 = 1, r2 = ny;
    if (window.x2 > window.x1 && window.y2 > window.y1) {
        const double dx = h[x_spacing], dy = h[y_spacing];
        if (!(dx > 0.0) || !(dy > 0.0)) return kRasterRefused;
        // Row 1 is the top of the image, so y runs against the row number. With origin 0, spacing
        // 10 and 100 columns and rows, a window from 25 to 55 on both axes gives columns 3 to 6
        // and rows 95 to 98.
        c1 = std::max<int64_t>(0, truncated((window.x1 - h[x_min]) / dx)) + 1;
        c2 = std::min<int64_t>(nx, truncated((window.x2 - h[x_min]) / dx) + 1);
        r1 = std::max<int64_t>(1, ny - truncated((window.y2 - h[y_min]) / dy));
        r2 = std::min<int64_t>(ny, ny - truncated((window.y1 - h[y_min]) / dy));
    }
    // A single column or row also counts as empty, even when it is the whole image.
    if (c2 <= c1 || r2 <= r1) return kRasterEmptyWindow;
    const int32_t sx = raster_step(static_cast<int32_t>(c2 - c1));
    const int32_t sy = raster_step(static_cast<int32_t>(r2 - r1));

    const auto data = raster_data_file(name, h);
    if (!data) return kRasterUnreadable;
    RasterBands raster(*data, h, mode);
    // One block of 256 counters per channel, 64 bits wide, narrowed only when copied out.
    std::vector<int64_t> counts(static_cast<std::size_t>(kMaxChannels) * (kHighestByte + 1), 0);
    try {
        if (raster.open(channel_bands) != BandFilesOpened::ok) return kRasterRefused;
        for (int64_t r = r1; r <= r2; r += sy) {
            // One call loads the row for all channels, and sample() then picks from it by 0-based
            // column, hence c - 1.
            raster.read_row(static_cast<int32_t>(r), channel_bands);
            for (int64_t c = c1; c <= c2; c += sx)
                for (std::size_t ch = 0; ch < channel_bands.size(); ++ch)
                    ++counts[ch * (kHighestByte + 1) + raster.sample(channel_bands[ch], static_cast<int32_t>(c - 1))];
        }
    } catch (const base::FileError&) {
        return kRasterUnreadable;
    } catch (const base::ShortRead&) {
        return kRasterUnreadable;
    }

    for (std::size_t ch = 0; ch < channel_bands.size(); ++ch) {
        int32_t* column = hist + ch * kRasterColumnEntries;
        for (int32_t v = kLowestByte; v <= kHighestByte; ++v)
            column[v] = static_cast<int32_t>(
                std::min<int64_t>(counts[ch * (kHighestByte + 1) + v], std::numeric_limits<int32_t>::max()));
        // The two end values are cleared after the copy, so pixels of 0 and 255 do not appear in
        // the result.
        column[kLowestByte] = 0;
        column[kHighestByte] = 0;
    }
    return kRasterDone;
}

} // namespace imaging

extern "C" QUANTREL_API void GEOLOAD(const char* name, int32_t name_length, int32_t* iheader, double* rheader,
                                     float* grid, int32_t* ierr) {
    *ierr = numlib::guarded([&] {
        return imaging::geoload(numlib::fixed_text_in(name, name_length),
                                gridfile::GridHeaders(iheader, rheader, nullptr), grid);
    });
}

extern "C" QUANTREL_API void GEOSTAT(const float* grid, int32_t* iheader, double* rheader, int32_t* nvalid,
                                     int32_t* ndummy, int32_t* ierr) {
    *ierr = numlib::guarded(
        [&] { return imaging::geostat(grid, gridfile::GridHeaders(iheader, rheader, nullptr), *nvalid, *ndummy); });
}

namespace {

// Shared by the double and single precision entry points. The limits are passed on only after
// success, while the bin width and count are also set when geohist refuses after its size checks.
int32_t geohist_export(const float* grid, int32_t* iheader, double* rheader, const float* fraction,
                       const int32_t* nbins, float* hist, float* cum, float* binw, float* lo, float* hi,
                       int32_t* ncount) {
    imaging::HistogramSummary summary;
    const int32_t status = imaging::geohist(grid, gridfile::GridHeaders(iheader, rheader, nullptr), *fraction, *nbins,
                                            hist, cum, summary);
    if (status == imaging::kInMemoryDone) {
        *lo = summary.lo;
        *hi = summary.hi;
    }
    // Repeats geohist's first size test: past it the summary has been reset. The header constants
    // are 1-based, so indexing the raw array needs the - 1.
    if (*nbins >= 1 && iheader[gridfile::column_count - 1] > 0 && iheader[gridfile::row_count - 1] > 0) {
        *binw = summary.bin_width;
        *ncount = summary.count;
    }
    return status;
}

} // namespace

extern "C" QUANTREL_API void GEOHIST(const float* grid, int32_t* iheader, double* rheader, const float* fraction,
                                     const int32_t* nbins, float* hist, float* cum, float* binw, float* lo, float* hi,
                                     int32_t* ncount, int32_t* ierr) {
    *ierr = numlib::guarded(
        [&] { return geohist_export(grid, iheader, rheader, fraction, nbins, hist, cum, binw, lo, hi, ncount); });
}

extern "C" QUANTREL_API void GEOHISTS(const float* grid, int32_t* iheader, float* rheader, const float* fraction,
                                      const int32_t* nbins, float* hist, float* cum, float* binw, float* lo, float* hi,
                                      int32_t* ncount, int32_t* ierr) {
    // geohist works on a double header, so the single precision one is widened, updated and copied
    // back whole. Entries that geohist leaves alone survive the round trip exactly; the updated
    // ones are rounded to float.
    double wide[gridfile::kRHeaderSize];
    std::copy(rheader, rheader + gridfile::kRHeaderSize, wide);
    *ierr = numlib::guarded(
        [&] { return geohist_export(grid, iheader, wide, fraction, nbins, hist, cum, binw, lo, hi, ncount); });
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) rheader[k] = static_cast<float>(wide[k]);
}

// The caller's `hist` needs a fourth column whenever the header names a fourth channel.
extern "C" QUANTREL_API void RASHST(const char* name, int32_t name_length, int32_t* iheader, double* rheader,
                                    char* cheader, int32_t cheader_length, int32_t* hist, const double* x1,
                                    const double* x2, const double* y1, const double* y2, int32_t* ierr) {
    (void)cheader_length; // the records are GRDRDH's 16 texts of 512 characters, whatever the length says
    *ierr = numlib::guarded([&] {
        return imaging::rashst(numlib::fixed_text_in(name, name_length),
                               gridfile::GridHeaders(iheader, rheader, cheader),
                               imaging::RasterWindow{*x1, *x2, *y1, *y2}, hist);
    });
}
