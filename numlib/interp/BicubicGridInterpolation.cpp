// BICUBIC_GRID_INTERPOLATION(S, D) and BICUBIC_GEO_INTERPOLATION(S): grid
// values at points by Catmull-Rom cubics (Keys' cubic convolution, a = -0.5)
// over the 4 x 4 nodes around the node at or below-left of each point:
//   w0 = -0.5 t^3 + t^2 - 0.5 t,  w1 = 1.5 t^3 - 2.5 t^2 + 1,
//   w2 = -1.5 t^3 + 2 t^2 + 0.5 t, w3 = 0.5 t^3 - 0.5 t^2.
// Each of the four rows is reduced along x after its missing nodes are
// replaced (column i by the point's node, i+1 by i, i-1 by i, i+2 by i+1), then
// the four row values along y.
//
// Outline of one call:
//   1. refuse a grid without columns or rows (a blank name for the file form);
//      preset the results to -1e32;
//   2. per point of the served area (the node extent widened by half a
//      spacing): the node at or below-left; a missing node gives no value, a
//      point within 0.001 of it takes its value;
//   3. otherwise the 4 x 4 block, repaired row by row and reduced.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace interp {

namespace {

using gridfile::IH;
using gridfile::RH;

constexpr float kNoValue = -1e32f;
constexpr float kMissingBelow = -1e30f;
constexpr double kOnNode = static_cast<double>(0.001f);
constexpr int32_t kNorthFirst = -2;
constexpr int64_t kWorkingHeaderBytes = 512;

// Statuses.
constexpr int32_t kRefused = -1;        // no columns or rows; no name for the file form
constexpr int32_t kFileUnreadable = -2; // the working-grid file cannot be opened (never created)
constexpr int32_t kFileShort = -3;      // the file holds fewer elements than its lattice

bool missing(float v) { return v < kMissingBelow; }

template <typename T>
void weights(T t, T (&w)[4]) {
    const T t2 = t * t, t3 = t2 * t;
    w[0] = T(-0.5) * t3 + t2 - T(0.5) * t;
    w[1] = T(1.5) * t3 - T(2.5) * t2 + T(1);
    w[2] = T(-1.5) * t3 + T(2) * t2 + T(0.5) * t;
    w[3] = T(0.5) * t3 - T(0.5) * t2;
}

// The lattice a routine works on.
struct Lattice {
    int32_t nx = 0, ny = 0;
    double x0 = 0, xmax = 0, y0 = 0, ymax = 0, dx = 0, dy = 0;
    bool usable() const {
        return nx >= 1 && ny >= 1 && std::isfinite(dx) && std::isfinite(dy) && dx != 0.0 && dy != 0.0 &&
               std::isfinite(x0) && std::isfinite(y0);
    }
};

// Values at the points: `node(c, r)` gives node (c, r) (0-based, r = 0 the
// southern row) or a missing value; `T` the precision of fractions and weights.
template <typename T, typename Node>
void interpolate(const Lattice& l, int64_t n, const double* x, const double* y, float* z, Node node) {
    if (!l.usable()) return;
    for (int64_t k = 0; k < n; ++k) {
        const double px = x[k], py = y[k];
        if (!(px >= l.x0 - l.dx / 2 && px <= l.xmax + l.dx / 2 && py >= l.y0 - l.dy / 2 &&
              py <= l.ymax + l.dy / 2))
            continue;
        const int32_t i = static_cast<int32_t>(std::clamp(std::trunc((px - l.x0) / l.dx), 0.0, double(l.nx - 1)));
        const int32_t j = static_cast<int32_t>(std::clamp(std::trunc((py - l.y0) / l.dy), 0.0, double(l.ny - 1)));
        const T fx = static_cast<T>((px - l.x0 - i * l.dx) / l.dx);
        const T fy = static_cast<T>((py - l.y0 - j * l.dy) / l.dy);
        const float v = node(i, j);
        if (std::fabs(static_cast<double>(fx)) + std::fabs(static_cast<double>(fy)) < kOnNode) {
            z[k] = v;
            continue;
        }
        if (missing(v)) continue;
        T wx[4], wy[4];
        weights(fx, wx);
        weights(fy, wy);
        double result = 0.0;
        for (int r = 0; r < 4; ++r) {
            float p[4];
            for (int c = 0; c < 4; ++c) p[c] = node(i - 1 + c, j - 1 + r);
            if (missing(p[1])) p[1] = v;
            if (missing(p[2])) p[2] = p[1];
            if (missing(p[0])) p[0] = p[1];
            if (missing(p[3])) p[3] = p[2];
            T row = 0;
            for (int c = 0; c < 4; ++c) row += wx[c] * static_cast<T>(p[c]);
            result += static_cast<double>(wy[r]) * static_cast<double>(row);
        }
        z[k] = static_cast<float>(result);
    }
}

Lattice grid_lattice(const int32_t* ih, const double* rh) {
    return {ih[IH::column_count - 1], ih[IH::row_count - 1], rh[RH::x_min - 1], rh[RH::x_max - 1],
            rh[RH::y_min - 1],        rh[RH::y_max - 1],     rh[RH::x_spacing - 1], rh[RH::y_spacing - 1]};
}

Lattice working_lattice(const int32_t* ih, const double* rh) {
    return {ih[IH::work_column_count - 1], ih[IH::work_row_count - 1], rh[RH::work_x_min - 1],
            rh[RH::work_x_max - 1],        rh[RH::work_y_min - 1],     rh[RH::work_y_max - 1],
            rh[RH::work_x_spacing - 1],    rh[RH::work_y_spacing - 1]};
}

// Node (c, r) of an array of rows of `row_length` values, `rows` rows, inside
// columns 0..ncol-1 and rows 0..nrow-1 (others missing).
struct ArrayNodes {
    const float* grid;
    int32_t row_length, ncol, nrow, storage_sense;
    float operator()(int32_t c, int32_t r) const {
        if (c < 0 || c >= ncol || c >= row_length || r < 0 || r >= nrow) return kNoValue;
        const int64_t row = storage_sense == kNorthFirst ? nrow - 1 - r : r;
        return grid[row * row_length + c];
    }
};

void preset(float* z, int64_t n) { std::fill(z, z + n, kNoValue); }

} // namespace

int32_t bicubic_grid_interpolation(const float* grid, const int32_t* ih, const double* rh, int32_t ncol,
                                   int32_t nrow, int32_t n, const double* x, const double* y, float* z,
                                   int32_t status, bool double_weights) {
    const Lattice l = grid_lattice(ih, rh);
    if (l.nx < 1 || l.ny < 1) return kRefused;
    if (n <= 0) return status;
    preset(z, n);
    const ArrayNodes nodes{grid, l.nx, ncol, nrow, ih[IH::storage_sense - 1]};
    if (double_weights)
        interpolate<double>(l, n, x, y, z, nodes);
    else
        interpolate<float>(l, n, x, y, z, nodes);
    return status;
}

int32_t bicubic_geo_interpolation(int32_t source, const std::string& name, bool name_given, const int32_t* ih,
                                  const double* rh, int32_t ncol, int32_t nrow, const float* grid, int32_t n,
                                  const double* x, const double* y, float* z, int32_t status) {
    if (!name_given) return kRefused;
    if (n > 0) preset(z, n);
    const Lattice l = working_lattice(ih, rh);
    const int32_t sense = ih[IH::storage_sense - 1];
    if (source != 0) {
        if (n <= 0) return status;
        if (!grid) return kRefused;
        interpolate<double>(l, n, x, y, z, ArrayNodes{grid, ncol, ncol, nrow, sense});
        return status;
    }
    std::optional<gridfile::GridFileReader> file;
    try {
        file.emplace(name);
    } catch (const base::FileError&) {
        return kFileUnreadable;
    }
    if (n <= 0 || l.nx < 1 || l.ny < 1) return status;
    const int64_t needed = kWorkingHeaderBytes + 4 * static_cast<int64_t>(l.nx) * l.ny;
    if (file->size() < needed) return kFileShort;
    // The rows of the file, read once each as the points need them.
    std::vector<std::vector<float>> rows(static_cast<std::size_t>(l.ny));
    const auto node = [&](int32_t c, int32_t r) -> float {
        if (c < 0 || c >= ncol || c >= l.nx || r < 0 || r >= nrow || r >= l.ny) return kNoValue;
        const int32_t stored = sense == kNorthFirst ? l.ny - 1 - r : r;
        auto& row = rows[static_cast<std::size_t>(stored)];
        if (row.empty()) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(l.nx) * 4);
            file->read_at(kWorkingHeaderBytes + 4 * static_cast<int64_t>(stored) * l.nx, bytes.data(), bytes.size());
            row.resize(static_cast<std::size_t>(l.nx));
            for (int32_t e = 0; e < l.nx; ++e)
                row[static_cast<std::size_t>(e)] = base::ByteReader::decode<float>(bytes.data() + 4 * e);
        }
        return row[static_cast<std::size_t>(c)];
    };
    interpolate<double>(l, n, x, y, z, node);
    return status;
}

} // namespace interp

namespace {

std::vector<double> widened(const float* values, int64_t count) {
    return std::vector<double>(values, values + std::max<int64_t>(count, 0));
}

} // namespace

extern "C" QUANTREL_API void BICUBIC_GRID_INTERPOLATION(const float* grid, const int32_t* iheader,
                                                        const double* rheader, const int32_t* ncol,
                                                        const int32_t* nrow, const int32_t* n, const double* x,
                                                        const double* y, float* z, int32_t* status) {
    if (!iheader || !rheader || !ncol || !nrow || !n || !status) return;
    if (*n > 0 && (!grid || !x || !y || !z)) return;
    *status = numlib::guarded([&] {
        return interp::bicubic_grid_interpolation(grid, iheader, rheader, *ncol, *nrow, *n, x, y, z, *status, false);
    });
}

extern "C" QUANTREL_API void BICUBIC_GRID_INTERPOLATIONS(const float* grid, const int32_t* iheader,
                                                         const float* rheader, const int32_t* ncol,
                                                         const int32_t* nrow, const int32_t* n, const float* x,
                                                         const float* y, float* z, int32_t* status) {
    if (!iheader || !rheader || !ncol || !nrow || !n || !status) return;
    if (*n > 0 && (!grid || !x || !y || !z)) return;
    *status = numlib::guarded([&] {
        const auto rh = widened(rheader, gridfile::kRHeaderSize);
        const auto xs = widened(x, *n), ys = widened(y, *n);
        return interp::bicubic_grid_interpolation(grid, iheader, rh.data(), *ncol, *nrow, *n, xs.data(), ys.data(),
                                                  z, *status, false);
    });
}

extern "C" QUANTREL_API void BICUBIC_GRID_INTERPOLATIOND(const float* grid, const int32_t* iheader,
                                                         const double* rheader, const int32_t* n, const double* x,
                                                         const double* y, float* z, int32_t* status) {
    if (!iheader || !rheader || !n || !status) return;
    if (*n > 0 && (!grid || !x || !y || !z)) return;
    *status = numlib::guarded([&] {
        return interp::bicubic_grid_interpolation(grid, iheader, rheader, iheader[gridfile::IH::column_count - 1],
                                                  iheader[gridfile::IH::row_count - 1], *n, x, y, z, *status, true);
    });
}

extern "C" QUANTREL_API void BICUBIC_GEO_INTERPOLATION(const int32_t* source, const char* name, int32_t name_length,
                                                       const int32_t* iheader, const double* rheader,
                                                       const int32_t* ncol, const int32_t* nrow, const float* grid,
                                                       const int32_t* n, const double* x, const double* y, float* z,
                                                       int32_t* status) {
    if (!source || !iheader || !rheader || !ncol || !nrow || !n || !status) return;
    if (*n > 0 && (!x || !y || !z)) return;
    const bool name_given = name && name_length > 0 && name[0] != '\0' && !numlib::fixed_text_in(name, name_length).empty();
    *status = numlib::guarded([&] {
        return interp::bicubic_geo_interpolation(*source, numlib::fixed_text_in(name, name_length), name_given,
                                                 iheader, rheader, *ncol, *nrow, grid, *n, x, y, z, *status);
    });
}

extern "C" QUANTREL_API void BICUBIC_GEO_INTERPOLATIONS(const int32_t* source, const char* name,
                                                        int32_t name_length, const int32_t* iheader,
                                                        const float* rheader, const int32_t* ncol,
                                                        const int32_t* nrow, const float* grid, const int32_t* n,
                                                        const float* x, const float* y, float* z, int32_t* status) {
    if (!source || !iheader || !rheader || !ncol || !nrow || !n || !status) return;
    if (*n > 0 && (!x || !y || !z)) return;
    const auto rh = widened(rheader, gridfile::kRHeaderSize);
    const auto xs = widened(x, *n), ys = widened(y, *n);
    BICUBIC_GEO_INTERPOLATION(source, name, name_length, iheader, rh.data(), ncol, nrow, grid, n, xs.data(),
                              ys.data(), z, status);
}
