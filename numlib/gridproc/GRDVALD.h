#pragma once
// Values of a working grid at arbitrary points (GRDVALD and its family): each
// point takes a value interpolated from the 3 x 3 nodes around its nearest
// node, by the quadratic through them when all nine are valid, and otherwise by
// the first linear, bilinear or planar rule whose nodes are all valid. The grid
// comes from a working-grid file by name (mode 0) or from the caller's array.
#include <cstdint>
#include <string>

namespace gridproc {

// Statuses of the GRDVALD family.
constexpr int32_t kValuesDone = 0;
// Refused: a blank name in file mode (values untouched), or a raster format
// code 4, 5 or 6 (values -1e32).
constexpr int32_t kValuesRefused = -1;
// File mode: the named file cannot be opened or mapped (values -1e32).
constexpr int32_t kValuesFileUnreadable = -2;

// Result of a point without a value, and the bound below which a node is a dummy.
constexpr float kNoValue = -1e32f;
constexpr float kDummyBelow = -1e30f;
// GRDVAL_V2: the 2-byte result without a value, and the 2-byte dummy bound.
constexpr int16_t kShortNoValue = -32767;

// What a call samples. `iheader` is GRID_IHEADER (17), `rheader` GRID_RHEADER
// (22 doubles); in array mode `grid` holds NY rows of NX values, the first the
// southern row unless the storage sense is -2.
struct PointGrid {
    int32_t mode = 0;            // 0: the file `name`; else `grid`
    std::string name;            // working-grid file (mode 0)
    const int32_t* iheader = nullptr;
    const double* rheader = nullptr;
    const float* grid = nullptr; // array mode, 4-byte values
    const int16_t* short_grid = nullptr; // array mode of GRDVAL_V2
};

// GRDVALD: VALUES(1..|N|) at (X, Y); a negative N means logarithmic mode.
// `test_name_always` makes the blank-name test in every mode (GRDVAL).
int32_t grdvald(const PointGrid& g, int32_t n, const double* x, const double* y, float* values,
                bool test_name_always = false);
// GRDVAL: positions, offsets and the real header in single precision.
int32_t grdval(const PointGrid& g, const float* rheader, int32_t n, const float* x, const float* y, float* values);
// GRDVAL_V2: 2-byte grid values and results (file mode reads 2-byte elements).
int32_t grdval_v2(const PointGrid& g, int32_t n, const double* x, const double* y, int16_t* values);

} // namespace gridproc
