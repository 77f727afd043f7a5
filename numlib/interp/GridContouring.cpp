// Grid contouring driver: see GridContouring.h.
#include "numlib/interp/GridContouring.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>
#include <thread>

#include "base/FileBytes.h"
#include "base/FortranFormat.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/include/quantrel.h"
#include "numlib/interp/ContourFile.h"
#include "numlib/interp/ContourLevel.h"
#include "numlib/interp/ContourPieces.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"

namespace interp {

namespace {

// Bytes ahead of the first stored row; the size check and the row offsets in contour_grid both
// count from here.
constexpr int64_t kGridHeaderBytes = 512;
// Header fields read (1-based positions in GRID_IHEADER / GRID_RHEADER).
constexpr int kStorageSense = 6, kColumns = 8, kRows = 9;
constexpr int kXMin = 1, kXMax = 2, kYMin = 3, kYMax = 4, kDX = 5, kDY = 6, kDummy = 7;
// Slept after each contoured level, so 100 levels inside the range add at least one second to a
// run.
constexpr auto kLevelPause = std::chrono::milliseconds(10);
constexpr const char* kLogSuffix = "_cont.log";

} // namespace

std::string level_label(float level) {
    const double v = level;
    const double a = std::abs(v);
    std::string text;
    // Magnitudes from 1000 up to 10000 also go to scientific form. The minus sign costs a
    // character, hence one decimal fewer: 2000 gives 2.0000E+03 and -2000 gives -2.000E+03.
    if (a >= 1.0e8 || (a >= 1000.0 && a < 1.0e4))
        text = base::format_ES(v, 10, v < 0 ? 3 : 4);
    else if (a >= 1.0e7)
        text = base::format_F(v, 10, 0);
    else if (a >= 1.0e6)
        text = base::format_F(v, 10, 1);
    else if (a >= 1.0e5)
        text = base::format_F(v, 10, 2);
    else if (a >= 1.0e4)
        text = base::format_F(v, 10, 3);
    else
        text = base::format_F(v, 10, 4);
    return text;
}

// Halves a step from 1 until adding it to the larger magnitude (at least 1) no longer changes the
// float, then returns the last step that did. For a range of 0 to 100 the sum stops growing at
// 2^-18, so the result is 2^-17, about 7.6e-6. The result is at most 2.
float level_tolerance(float range_min, float range_max) {
    volatile float e = std::max({std::abs(range_min), std::abs(range_max), 1.0f});
    float p = 1.0f;
    for (;;) {
        // The volatile store rounds the sum to single precision; a sum kept in a wider register
        // would let the loop run on and return a far smaller step.
        volatile float sum = e + p;
        if (!(sum > e)) break;
        p /= 2;
    }
    return 2 * p;
}

std::string contour_log_name(const std::string& outname) {
    // The stem ends at the last "." of the file's own name; a "." in a folder
    // name is not an extension.
    const std::size_t slash = outname.find_last_of("/\\");
    const std::size_t dot = outname.find_last_of('.');
    // With "out/map.dat" the log is "out/map_cont.log"; with "a.b/map" the dot lies before the
    // slash, so the whole name is kept and gives "a.b/map_cont.log".
    const bool in_name = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (in_name ? outname.substr(0, dot) : outname) + kLogSuffix;
}

namespace {

// The progress log: made only when no file of its name exists, removed at the end.
class ProgressLog {
public:
    explicit ProgressLog(const std::string& path) {
        std::error_code error;
        // A failed existence check counts as an existing file, so nothing is overwritten when the
        // answer is unknown.
        if (std::filesystem::exists(path, error) || error) return;
        out_.open(path, std::ios::out | std::ios::trunc);
        // Set only once this object has opened the file; the destructor relies on it to delete no
        // log but its own.
        if (out_) path_ = path;
    }
    ~ProgressLog() {
        if (path_.empty()) return;
        // Closed before removal because Windows refuses to delete a file that is still open this
        // way.
        out_.close();
        std::error_code error;
        std::filesystem::remove(path_, error);
    }
    void line(const std::string& text) {
        // Without an open log the text is dropped and contouring goes on; the flush lets progress
        // be followed during the run.
        if (out_) out_ << text << '\n' << std::flush;
    }

private:
    std::ofstream out_;
    std::string path_;
};

} // namespace

// Checks the lattice and grid size, writes the header, scans the grid into the shared state, then
// traces the levels. Every failure returns before the commit, and each stage maps its exceptions
// to its own status.
int32_t contour_grid(const std::string& grid, const int32_t* ihdr, const double* rhdr, const std::string& outname,
                     int32_t nlevels, const float* levels) {
    const int32_t nx = ihdr[kColumns - 1], ny = ihdr[kRows - 1];
    const int32_t storage_sense = ihdr[kStorageSense - 1];
    if (nx < 1 || ny < 1 || (nlevels > 0 && !levels)) return kContgridBadLattice;
    // Narrowed to single precision, the type of the node values it is passed along with.
    const float dummy = static_cast<float>(rhdr[kDummy - 1]);
    const double dx = rhdr[kDX - 1], dy = rhdr[kDY - 1];

    // The grid must hold every row it declares before anything is written.
    std::unique_ptr<gridfile::GridFileReader> reader;
    try {
        reader = std::make_unique<gridfile::GridFileReader>(grid);
    } catch (const std::exception&) {
        return kContgridGridUnreadable;
    }
    const int64_t row_bytes = 4 * static_cast<int64_t>(nx);
    // Computed in 64 bits; 100 columns by 50 rows need 512 + 400 * 50 = 20512 bytes.
    if (reader->size() < kGridHeaderBytes + row_bytes * ny) return kContgridGridUnreadable;
    auto read_row = [&](int32_t row, float* out) {
        // A storage sense of 1 reverses the row order: with 5 rows, row 1 is read from file row 5.
        // The output buffer must hold a full row of floats.
        const int32_t file_row = storage_sense == 1 ? ny - row + 1 : row;
        reader->read_at(kGridHeaderBytes + row_bytes * (file_row - 1), out, static_cast<std::size_t>(row_bytes));
    };

    std::unique_ptr<ContourFileWriter> writer;
    try {
        writer = std::make_unique<ContourFileWriter>(outname);
        writer->write_header({rhdr[kXMin - 1], rhdr[kXMax - 1], rhdr[kYMin - 1], rhdr[kYMax - 1]});
    } catch (const std::bad_alloc&) {
        return kContgridNoMemory;
    } catch (const std::exception&) {
        return kContgridCannotWrite;
    }

    ContouringState state;
    try {
        // Must precede the tracing, which takes the value range, the tolerance and the cell runs
        // from this state.
        find_cell_runs(nx, ny, dummy, read_row, state);
    } catch (const std::bad_alloc&) {
        return kContgridNoMemory;
    } catch (const std::exception&) {
        return kContgridGridUnreadable;
    }

    ProgressLog log(contour_log_name(outname));
    log.line("Number of contour levels: " + base::format_I(nlevels, 6));
    try {
        ContourLineSink sink(*writer);
        ContourLevelTracer tracer(state, read_row, nx, ny, dx, dy, dummy, state.eps, sink);
        // Every level inside the grid's range is contoured, in the order given.
        for (int32_t l = 0; l < nlevels; ++l) {
            const float v = levels[l];
            // Both ends of the range count as inside, and the negated form also skips a NaN level.
            if (!(v >= state.range_min && v <= state.range_max)) continue;
            const std::string label = level_label(v);
            log.line("contouring level : " + label);
            sink.begin_level(label.c_str());
            tracer.contour_level(v);
            std::this_thread::sleep_for(kLevelPause);
        }
        writer->write_end();
        // Reached even when no level lies in the range, so such a run still commits a file with
        // its header and end.
        writer->commit();
    } catch (const std::bad_alloc&) {
        return kContgridNoMemory;
    } catch (const base::FileError&) {
        return kContgridCannotWrite;
    } catch (const std::exception&) {
        return kContgridGridUnreadable;
    }
    return kContgridOk;
}

} // namespace interp

extern "C" QUANTREL_API int32_t CONTGRID(const char* name, int32_t name_length, const int32_t* ihdr,
                                         const double* rhdr, const char* outname, int32_t outname_length,
                                         const int32_t* nlevels, const float* levels) {
    // Names are checked before the headers, so a call lacking both reports the missing grid name.
    if (!name || name_length <= 0 || name[0] == '\0') return interp::kContgridNoGridName;
    const std::string grid = numlib::fixed_text_in(name, name_length);
    if (grid.empty()) return interp::kContgridNoGridName;
    if (!ihdr || !rhdr || !nlevels) return interp::kContgridBadLattice;
    const std::string out = numlib::fixed_text_in(outname, outname_length);
    if (out.empty()) return interp::kContgridCannotWrite;
    return numlib::guarded(
        [&] { return interp::contour_grid(grid, ihdr, rhdr, out, *nlevels, levels); });
}

extern "C" QUANTREL_API int32_t CONTGRIDS(const char* name, int32_t name_length, const int32_t* ihdr,
                                          const float* rhdr, const char* outname, int32_t outname_length,
                                          const int32_t* nlevels, const float* levels) {
    // Passed on as null rather than refused here, so that CONTGRID's order of checks decides the
    // status.
    if (!rhdr) return CONTGRID(name, name_length, ihdr, nullptr, outname, outname_length, nlevels, levels);
    double wide[22];
    // All 22 header values are widened, so the caller's array must hold that many even though
    // contouring reads only the first seven.
    for (int i = 0; i < 22; ++i) wide[i] = rhdr[i];
    return CONTGRID(name, name_length, ihdr, wide, outname, outname_length, nlevels, levels);
}
