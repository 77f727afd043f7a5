#pragma once
// The sun-gradient file (".sun") of a working grid, written by GRDDRV: a
// 512-byte Geosoft header (ES 2, SF 0, NE 2 nx, NV ny, KX -2, DE half the
// grid's column spacing, DV, X0, Y0 of the grid, statistics 0), then ny rows
// from the north, each nx two-byte east-gradient codes followed by nx
// north-gradient codes, little-endian. Code 0: no gradient at the node; else 9
// to 246 through a companding table (129 a zero component, low codes for
// ground rising towards the east or the north).
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace gridfile {
class GridFileReader;
}

namespace imaging {

// Statuses of GRDDRV.
constexpr int32_t kSunOk = 0;
// Refused: blank or NUL-led name, a grid that is not a Geosoft binary grid,
// a grid too wide for the file, or no memory for the work rows.
constexpr int32_t kSunRefused = -1;
// The grid cannot be opened, is not of 4-byte values, or holds fewer rows than its header says.
constexpr int32_t kSunGridUnreadable = -2;
// The sun file cannot be created, written or renamed into place.
constexpr int32_t kSunWriteFailed = -3;

// Entries of the companding table.
constexpr int32_t kCompandEntries = 4096;
// The companding table T(1..4096) as T[0..4095]: 246 at the start, 129 at
// entry 2048, 9 at the end.
std::array<int16_t, kCompandEntries> sun_companding_table();
// The code of gradient component g against the robust maximum gmax (> 0).
int16_t sun_gradient_code(float g, float gmax, const std::array<int16_t, kCompandEntries>& table);

// Where GRDDRV keeps the gradients between its passes.
enum class GradientStore {
    automatic, // in memory when the two whole-grid arrays can be had, else a scratch file
    scratch,   // always the scratch file
};

// GRDDRV on names already taken from the caller; `iheader` and `rheader` are
// the grid's GRID_IHEADER and GRID_RHEADER. Returns a status above.
int32_t write_sun_gradient_file(const std::string& grid, const int32_t* iheader, const double* rheader,
                                const std::string& sun, GradientStore store = GradientStore::automatic);

// The rows of a grid's sun-gradient file, checked against the grid: two-byte
// codes, 2 nx per row, ny rows, every row inside the file. Rows are counted
// from 1 at the southern row, as the grid readers count them.
class SunGradientRows {
public:
    SunGradientRows();
    ~SunGradientRows();
    SunGradientRows(const SunGradientRows&) = delete;
    SunGradientRows& operator=(const SunGradientRows&) = delete;

    // Opens `name` as the gradient file of an nx x ny grid. False when it
    // cannot be opened, is not a gradient file of that size, or is short.
    bool open(const std::string& name, int32_t nx, int32_t ny);

    int32_t columns() const { return nx_; }
    int32_t rows() const { return ny_; }

    // The codes of ground row `row` (1 = south): nx first codes, then nx
    // second codes, into `out` (2 nx values). Throws on a read failure.
    void read_row(int32_t row, std::span<int16_t> out) const;

private:
    std::unique_ptr<gridfile::GridFileReader> file_;
    int32_t kx_ = 0;
    int32_t nx_ = 0;
    int32_t ny_ = 0;
};

} // namespace imaging
