#pragma once
// Convolution mode of the grid transforms: designed weights applied to working
// grids held in open files (library handles), streaming rows so that memory
// stays one window of rows whatever the grid's size, and the composite passes
// built from them.
//
// Grid rows are NX float32 values in file order, row r at byte 512 + 4 NX (r -
// 1) + 1; the 512 header bytes are never touched. Every input row is read
// before the output row of the same number is written, so input and output may
// be the same open grid (the filter replaces it in place). Nodes a window
// cannot reach (the edge rows and columns) receive the dummy value.
#include <cstdint>
#include <string>

namespace transforms {

// Statuses of the composite passes.
constexpr int32_t kConvIoFailed = -3010;     // a row of a grid could not be read or written
constexpr int32_t kConvNoScratch = -3011;    // a scratch grid could not be made

// CONV_FILTER_DISPATCH: the weights of the record's filter for full widths
// n1 x n2: symmetric quarter plane ((n1 - 1) / 2 + 1) x ((n2 - 1) / 2 + 1)
// below 200, else the full asymmetric n1 x n2 stencil. Returns the design's status.
int32_t conv_filter_dispatch(int32_t n1, int32_t n2, float* coef);

// CONV_APPLY_GRID: symmetric weights coef(m1, m2); for the record's filters
// 106, 109 and 110 the filtered value becomes the total gradient, the edge
// angle or the horizontal gradient. False when a row cannot be moved.
bool conv_apply_grid(int32_t m1, int32_t m2, const float* coef, int32_t nx, int32_t ny, float dummy,
                     int32_t unit_in, int32_t unit_out);

// CONV_APPLY_ROWS: asymmetric weights coef(nfx, nfy) applied as a correlation,
// weight (m, k) at column offset m - 1 - hx and k - 1 - hy rows north; kx the
// grids' storage sense (1: the first stored row is the southern one).
bool conv_apply_rows(int32_t nfx, int32_t nfy, const float* coef, int32_t nx, int32_t ny, float dummy, int32_t kx,
                     int32_t unit_in, int32_t unit_out);

// A scratch grid: an unnamed file (deleted when closed) open on a library handle.
class ScratchGrid {
public:
    ScratchGrid();
    ~ScratchGrid();
    ScratchGrid(const ScratchGrid&) = delete;
    ScratchGrid& operator=(const ScratchGrid&) = delete;
    int32_t unit() const { return unit_; }

private:
    int32_t unit_ = -1;
};

// CONV_FILTER_PASS (filter 212): the three field components (312, 313, 314) of
// the working grid (nx x ny, sense kx) into scratch grids 1..3, then their
// magnitude back into the working grid (-1e32 where a component is not valid).
// Returns the last design's status, or a negative status of the pass.
int32_t conv_filter_pass(int32_t nx, int32_t ny, int32_t kx, int32_t unit, ScratchGrid* scratch, int32_t nf,
                         float* coef, float dummy);

// The geometry the composite passes share: the input grid inside the padded
// working grid.
struct ConvGeometry {
    int32_t nxi = 0, nyi = 0;      // the input grid
    int32_t in_unit = 0;
    int32_t kx = 1;                // storage sense of both
    double x0 = 0, y0 = 0, dx = 1, dy = 1;
    double extent[4] = {};         // x min, x max, y min, y max of the input
    int32_t nx = 0, ny = 0;        // the padded working grid
    int32_t col_off = 0, row_off = 0;
    int32_t unit = 0;
};

// CONV_DEPTH_SERIES (filter 114): continuation to the levels first + step / 2,
// first + 3 step / 2 ... below the last (the record's P1, P2, P3 in grid
// intervals), each written to `name` on the input's lattice; the output holds
// the last level. Returns the last design's status or a negative pass status.
int32_t conv_depth_series(const std::string& name, const ConvGeometry& g, int32_t nf, float* coef, float dummy);

// CONV_MULTILEVEL (filter 205): the input band and the fifteen derivative
// members, each a band of nxi x nyi float32 rows after a 512-byte header, in
// `name` (members 1..15 as bands 2..16); -1e32 wherever the input is not
// valid. Returns the last status of a design or of the scratch name.
int32_t conv_multilevel(const std::string& name, const ConvGeometry& g, int32_t nf, float* coef, float dummy);

// POINT_SOURCE_FIELD and POINT_SOURCE_GRADIENT: the field of a point dipole
// (moment m at s0) at p, and its vertical derivatives with respect to the
// observation height.
void point_source_field(const float s0[3], const float p[3], const float m[3], float b[3]);
void point_source_gradient(const float s0[3], const float p[3], const float m[3], float g[3]);

// CONV_FILTER_DESIGN (filter 107): x and y derivatives (asymmetric) and the
// vertical derivative (symmetric) of the working grid into scratch grids 1..3
// (the vertical one with its mean over the input's valid nodes removed). The
// responses of the weights to a synthetic vertical dipole one cell deep are
// logged beside its analytic derivatives ("wtsynth", "wtresp", "wtcnv"); the
// weights are not rescaled by them: they already carry the kernels' gain, and
// a peak ratio taken on a source under a cell's resolution skews the
// horizontal against the vertical derivatives. `hfcut` goes into the record
// before each design. Returns the last design's status or a negative pass status.
int32_t conv_filter_design(const ConvGeometry& g, ScratchGrid* scratch, float hfcut, int32_t n, float dummy);

} // namespace transforms
