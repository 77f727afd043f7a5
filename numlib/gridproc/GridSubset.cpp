// GRDSUB, GRDSUBS, GRDLOAD and GRDLOADS (see GridSubset.h). The copy streams
// the window's rows in blocks through two buffers; the new grid appears under
// its name only when complete.
#include "numlib/gridproc/GridSubset.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

// Only copies entries and checks nothing; grid_subset refuses sizes below one and spacings that
// are not positive. The size comes from kIWorkCols and kIWorkRows, whereas grid_load takes its own
// from kICols and kIRows.
WindowInput window_input(const std::string& path, const int32_t* ihdr, const double* rhdr) {
    WindowInput in;
    in.path = path;
    in.kx = ihdr[kIKx];
    in.nx = ihdr[kIWorkCols];
    in.ny = ihdr[kIWorkRows];
    in.x0 = rhdr[kRXMin];
    in.y0 = rhdr[kRYMin];
    in.dx = rhdr[kRDx];
    in.dy = rhdr[kRDy];
    return in;
}

// Rows are addressed by ground row, numbered from 1 in the south, and each storage sense is
// applied only when a stored line is computed. A block therefore needs one read and one write even
// when the row order is reversed between the two files.
WrittenStatistics copy_window(const WindowInput& in, const GridWindow& window, int32_t out_kx,
                              gridfile::GridFileWriter& out, const std::function<bool(float)>& counts) {
    const gridfile::GridFileReader file(in.path);
    const std::int64_t in_row = std::int64_t{4} * in.nx;
    // Sizes are multiplied in 64 bits, as a large grid passes the int32 range. The file is
    // measured again here because it may have changed since grid_subset checked it; the ShortRead
    // ends there as kInputUnreadable.
    if (file.size() < gridfile::kGeosoftHeaderBytes + in_row * in.ny)
        throw base::ShortRead(in.path, 0, static_cast<std::size_t>(in_row * in.ny), static_cast<std::size_t>(file.size()));
    const int32_t ncols = window.columns();
    const int32_t nrows = window.rows();
    const std::int64_t out_row = std::int64_t{4} * ncols;
    const bool in_north_first = in.kx == gridfile::kNorthRowFirst;
    const bool out_north_first = out_kx == gridfile::kNorthRowFirst;
    // Rows move in blocks of consecutive stored rows: the window's rows are
    // consecutive in the input and in the output whatever the storage senses.
    const std::int64_t per_block = std::max<std::int64_t>(1, gridfile::lines_per_block(in_row));
    std::vector<float> in_block;
    std::vector<float> out_block;
    WrittenStatistics stats;
    // 0-based stored lines of ground row g in the input and in the output.
    const auto in_stored = [&](std::int64_t g) { return in_north_first ? in.ny - g : g - 1; };
    const auto out_stored = [&](std::int64_t g) { return out_north_first ? nrows - (g - window.r1) - 1 : g - window.r1; };
    for (std::int64_t first = window.r1; first <= window.r2; first += per_block) {
        const std::int64_t last = std::min<std::int64_t>(window.r2, first + per_block - 1);
        const std::int64_t count = last - first + 1;
        // Stored lines fall as g rises in a north-first file, so either end of the block may be
        // the lower one. For ny = 10 and ground rows 3..5 the lines are 7 and 5, and the read
        // starts at 5.
        const std::int64_t in_start = std::min(in_stored(first), in_stored(last));
        const std::int64_t out_start = std::min(out_stored(first), out_stored(last));
        // Whole input rows are read, including columns outside the window, so that one read covers
        // the block. The last block may hold fewer rows than per_block.
        in_block.resize(static_cast<std::size_t>(count * in.nx));
        file.read_at(gridfile::kGeosoftHeaderBytes + in_start * in_row, in_block.data(),
                     static_cast<std::size_t>(count * in_row));
        out_block.resize(static_cast<std::size_t>(count * ncols));
        for (std::int64_t g = first; g <= last; ++g) {
            // Both offsets are relative to the block's first stored line; c1 counts from 1, hence
            // the step back by one.
            const float* src = in_block.data() + (in_stored(g) - in_start) * in.nx + (window.c1 - 1);
            float* dst = out_block.data() + (out_stored(g) - out_start) * ncols;
            std::memcpy(dst, src, static_cast<std::size_t>(out_row));
            // Statistics are taken from the output buffer, so they describe exactly the values
            // that get written.
            for (int32_t c = 0; c < ncols; ++c)
                if (counts(dst[c])) stats.take(dst[c]);
        }
        out.write_at(gridfile::kGeosoftHeaderBytes + out_start * out_row, out_block.data(),
                     static_cast<std::size_t>(count * out_row));
    }
    return stats;
}

// The window sides are updated by window_rule before the copy begins, so a side given empty can
// come back filled even when the status is an error.
int32_t grid_subset(const std::string& inname, const int32_t* ihdr, const double* rhdr, const std::string& outname,
                    double& x1, double& x2, double& y1, double& y2) {
    if (inname.empty() || outname.empty()) return kRefused;
    const WindowInput in = window_input(inname, ihdr, rhdr);
    // The negated comparisons also refuse a NaN spacing, which `dx <= 0` would let through.
    if (in.nx < 1 || in.ny < 1 || !(in.dx > 0) || !(in.dy > 0)) return kRefused;
    // Checked before the writer exists, so an input that is too short never starts an output file.
    if (!holds_working_grid_values(inname, in.nx, in.ny)) return kInputUnreadable;
    try {
        // window_rule may read the input to find an empty side; a FileError from that reaches the
        // outer handler and counts as an input problem.
        const auto window = window_rule(in, x1, x2, y1, y2);
        if (!window) return kRefused;
        // Every storage sense other than north first is written as south first, matching how
        // copy_window reads it.
        const int32_t out_kx = in.kx == gridfile::kNorthRowFirst ? gridfile::kNorthRowFirst : gridfile::kSouthRowFirst;
        // The new origin is the window's first node: with x0 = 100, dx = 25 and c1 = 3 it is 100 +
        // 2 * 25 = 150.
        const auto header = subset_header(window->columns(), window->rows(), out_kx, in.dx, in.dy,
                                          in.x0 + (window->c1 - 1) * in.dx, in.y0 + (window->r1 - 1) * in.dy);
        // The grid holds floats, so the dummy is rounded to float first; a double such as 0.1
        // would never equal its stored float.
        const float dummy = static_cast<float>(rhdr[kRDummy]);
        try {
            gridfile::GridFileWriter out(outname);
            out.write_at(0, header.data(), header.size());
            const WrittenStatistics stats =
                copy_window(in, *window, out_kx, out, [dummy](float v) { return v != dummy; });
            // The statistics are known only after the whole copy, so they go in afterwards, at
            // their own offset. Without a spread nothing is written there.
            if (stats.has_spread()) {
                const auto bytes = stats.bytes();
                out.write_at(kStatisticsOffset, bytes.data(), bytes.size());
            }
            // Has to stay the last step, since the file takes its final name here with the header,
            // rows and statistics already in it.
            out.commit();
        } catch (const base::FileError& e) {
            // A failure on the input side (it vanished or shrank under us) is an input problem.
            return e.path() == std::filesystem::path(inname) ? kInputUnreadable : kOutputUnwritable;
        }
        return kDone;
    } catch (const base::FileError&) {
        return kInputUnreadable;
    } catch (const base::ShortRead&) {
        return kInputUnreadable;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

// Values arrive in the file's stored row order, with no reversal for a north-first grid. The
// caller's array must have room for kICols * kIRows floats, which cannot be checked here.
int32_t grid_load(const std::string& name, const int32_t* ihdr, float* values) {
    if (name.empty()) return kRefused;
    const int32_t nx = ihdr[kICols];
    const int32_t ny = ihdr[kIRows];
    if (nx < 1 || ny < 1 || !values) return kRefused;
    if (!holds_working_grid_values(name, nx, ny)) return kInputUnreadable;
    try {
        const gridfile::GridFileReader file(name);
        // The byte count is formed in 64 bits: 40000 by 40000 nodes take 6,400,000,000 bytes, more
        // than an int32 can hold.
        file.read_at(gridfile::kGeosoftHeaderBytes, values,
                     static_cast<std::size_t>(std::int64_t{4} * nx * std::int64_t{ny}));
        return kDone;
    } catch (const base::FileError&) {
        return kInputUnreadable;
    } catch (const base::ShortRead&) {
        return kInputUnreadable;
    }
}

} // namespace gridproc

extern "C" {

// The names are decoded inside the lambda so that guarded covers that step too. The window sides
// are passed by reference and change in the caller's variables directly.
QUANTREL_API void GRDSUB(const char* inname, int32_t inname_length, const int32_t* ihdr, const double* rhdr,
                         const char* outname, int32_t outname_length, double* x1, double* x2, double* y1, double* y2,
                         int32_t* ierr) {
    const int32_t status = numlib::guarded([&] {
        return gridproc::grid_subset(numlib::fixed_text_in(inname, inname_length), ihdr, rhdr,
                                     numlib::fixed_text_in(outname, outname_length), *x1, *x2, *y1, *y2);
    });
    *ierr = status;
}

QUANTREL_API void GRDSUBS(const char* inname, int32_t inname_length, const int32_t* ihdr, float* rhdr,
                          const char* outname, int32_t outname_length, float* x1, float* x2, float* y1, float* y2,
                          int32_t* ierr) {
    // The shared routine works in double, so the header and window sides are widened into locals
    // and rounded back to float afterwards, whatever the status.
    auto wide = gridproc::widen_header(rhdr);
    double wx1 = *x1, wx2 = *x2, wy1 = *y1, wy2 = *y2;
    const int32_t status = numlib::guarded([&] {
        return gridproc::grid_subset(numlib::fixed_text_in(inname, inname_length), ihdr, wide.data(),
                                     numlib::fixed_text_in(outname, outname_length), wx1, wx2, wy1, wy2);
    });
    // Float to double and back is exact, and grid_subset takes the header as const, so the
    // caller's header values come back unchanged.
    gridproc::narrow_header(wide, rhdr);
    *x1 = static_cast<float>(wx1);
    *x2 = static_cast<float>(wx2);
    *y1 = static_cast<float>(wy1);
    *y2 = static_cast<float>(wy2);
    *ierr = status;
}

QUANTREL_API void GRDLOAD(const char* name, int32_t name_length, const int32_t* ihdr, const double* /*rhdr*/,
                          float* values, int32_t* ierr) {
    *ierr = numlib::guarded(
        [&] { return gridproc::grid_load(numlib::fixed_text_in(name, name_length), ihdr, values); });
}

// The real header makes the same round trip as in GRDSUBS, but grid_load takes no part of it.
QUANTREL_API void GRDLOADS(const char* name, int32_t name_length, const int32_t* ihdr, float* rhdr, float* values,
                           int32_t* ierr) {
    auto wide = gridproc::widen_header(rhdr);
    *ierr = numlib::guarded(
        [&] { return gridproc::grid_load(numlib::fixed_text_in(name, name_length), ihdr, values); });
    gridproc::narrow_header(wide, rhdr);
}

} // extern "C"
