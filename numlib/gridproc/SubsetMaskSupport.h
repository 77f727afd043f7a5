#pragma once
// Shared pieces of the grid subset, resampling, header-edit and masking
// routines: their status codes, the dummy tolerance of the grid-by-grid masks,
// widening of single-precision headers, a file opened for in-place updates,
// the window rule of subsets and resampling and the header of the grids they
// write.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "numlib/gridfile/GeosoftGrid.h"

namespace gridproc {

// Statuses of the subset, resampling, header-edit and mask routines.
constexpr int32_t kDone = 0;
// A blank name, a window under 5 x 5 nodes, ranges that do not overlap, a
// refused mask (the routines' own refusals).
constexpr int32_t kRefused = -1;
// An input, mask or grid to update that is missing, unreadable, not a working
// grid of the size its header arrays give, or shorter than they say.
constexpr int32_t kInputUnreadable = -2;
// The output could not be created, written or renamed into place (any old file
// of that name is left as it was), or an in-place update failed while writing.
constexpr int32_t kOutputUnwritable = -3;
// The memory a routine needs could not be had; nothing was written.
constexpr int32_t kNoMemory = -4;

// GRID_IHEADER and GRID_RHEADER elements (1-based in the callers' terms).
constexpr int kIFormat = 0;      // format code
constexpr int kIKx = 5;          // storage sense
constexpr int kICols = 7;        // columns of the grid file
constexpr int kIRows = 8;        // rows of the grid file
constexpr int kIWorkCols = 13;   // columns of the working grid
constexpr int kIWorkRows = 14;   // rows of the working grid
constexpr int kRXMin = 0, kRXMax = 1, kRYMin = 2, kRYMax = 3, kRDx = 4, kRDy = 5, kRDummy = 6, kRZBase = 7;
constexpr int kRDisplayMin = 13, kRDisplayMax = 14;
constexpr int kRHeaderSize = 22;
constexpr int kIHeaderSize = 17;

// Values at or below this are dummies when a routine tests validity by value.
constexpr float kDummyBound = -1e30f;

// Twice the spacing of single-precision numbers at |dummy| (computed in single
// precision): the distance within which a value counts as the dummy.
float dummy_tolerance(double dummy);

// A single-precision GRID_RHEADER widened to double precision, and back.
std::array<double, kRHeaderSize> widen_header(const float* rhdr);
void narrow_header(const std::array<double, kRHeaderSize>& wide, float* rhdr);

// A file opened for positioned reads and writes in place; it is never created.
// Throws base::FileError when it cannot be opened, read or written.
class UpdateFile {
public:
    explicit UpdateFile(const std::filesystem::path& path);
    ~UpdateFile();
    UpdateFile(const UpdateFile&) = delete;
    UpdateFile& operator=(const UpdateFile&) = delete;

    std::int64_t size() const { return size_; }
    void read_at(std::int64_t offset, void* out, std::size_t count) const;
    void write_at(std::int64_t offset, const void* data, std::size_t count);

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::int64_t size_ = 0;
};

// Opens a working grid for an in-place update after checking that its header
// is that of a working grid of nx x ny 4-byte reals and that the file holds
// every value. Returns null when it is not so (or cannot be opened).
std::unique_ptr<UpdateFile> open_grid_for_update(const std::string& path, int32_t nx, int32_t ny);

// Whether `path` is a file of at least 512 + 4 nx ny bytes; throws nothing.
bool holds_working_grid_values(const std::string& path, int32_t nx, int32_t ny);

// The block of input nodes a subset or resampling takes: columns c1..c2 from
// the west, rows r1..r2 from the south, all 1-based.
struct GridWindow {
    int32_t c1 = 0, c2 = 0, r1 = 0, r2 = 0;
    int32_t columns() const { return c2 - c1 + 1; }
    int32_t rows() const { return r2 - r1 + 1; }
};

// What the window rule needs of the input grid.
struct WindowInput {
    std::string path;
    int32_t kx = 1;   // -2: the northern row is stored first
    int32_t nx = 0;
    int32_t ny = 0;
    double x0 = 0, y0 = 0, dx = 1, dy = 1;
};

// The window rule: columns and rows of the window X1..X2, Y1..Y2; a side given
// empty (X2 <= X1, Y2 <= Y1) is taken from the extent of the valid nodes and
// returned in the window arguments. nullopt when the window has fewer than 5
// columns or rows. Throws base::FileError / base::ShortRead when the input must
// be read for an empty side and cannot be.
std::optional<GridWindow> window_rule(const WindowInput& in, double& x1, double& x2, double& y1, double& y2);

// The header of a grid written by the subset and resampling routines: ES 4,
// SF 2, the given size, storage sense and lattice, ZBASE 0, ZMULT 1, the
// statistics words -1e32 and PRCS 0.
std::array<std::uint8_t, gridfile::kGeosoftHeaderBytes> subset_header(int32_t ne, int32_t nv, int32_t kx,
                                                                        double de, double dv, double x0, double y0);

// The statistics words rewritten after the rows of a subset or resampled grid:
// bytes 157 (NVPTS), 161 (IZMIN) and 165 (IZMAX).
struct WrittenStatistics {
    int32_t count = 0;
    float smallest = 1e30f;
    float largest = -1e30f;
    void take(float v) {
        ++count;
        if (v < smallest) smallest = v;
        if (v > largest) largest = v;
    }
    bool has_spread() const { return smallest < largest; }
    std::array<std::uint8_t, 12> bytes() const;
};
constexpr std::int64_t kStatisticsOffset = 156;

} // namespace gridproc
