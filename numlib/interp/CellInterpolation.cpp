// GEO_CELL_INTERPOLATION and TRANSFORM_VALUE (see CellInterpolation.h).
//
// Cubic convolution (Keys 1981, a = -0.5, the Catmull-Rom spline): for four
// values p0..p3 at successive nodes and the fraction t from the node of p1 to
// that of p2, the value is
//   p1 + t (p2 - p0)/2 + t^2 (p0 - 2.5 p1 + 2 p2 - 0.5 p3) + t^3 (1.5 (p1 - p2) + 0.5 (p3 - p0)),
// which passes through p1 at t = 0 and p2 at t = 1 and reproduces linear data.
//
// Outline of one call:
//   1. refuse an empty request; preset every result to -1e32;
//   2. per point inside the served area (the node extent widened by half a cell):
//      the nearest node; a point on it (|fx| + |fy| < 0.01) takes its value;
//   3. otherwise the 4 x 4 block around the cell that holds the point, missing
//      nodes filled from their neighbours towards the cell's lower-left node,
//      reduced along y per column and then along x.
// Consecutive points in one cell reuse the block and its column coefficients.
#include "numlib/interp/CellInterpolation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "numlib/support/MappedFile.h"
#include "quantrel.h"

namespace interp {

namespace {

using gridfile::IH;
using gridfile::RH;

// Value given to a value of 0 or less by the forward logarithmic transform.
constexpr float kLogOfNonPositive = -18.0f;
// A point closer than this to its nearest node (|fx| + |fy|, in cells) takes the node's value.
constexpr double kOnNodeTolerance = static_cast<double>(0.01f);
constexpr int32_t kInMemorySouthFirstExcept = gridfile::kNorthRowFirst; // in memory only -2 stores north first
constexpr int kBlock = 4;
// A file read for at least one point per this many nodes is mapped in whole at once.
constexpr int64_t kPopulateFactor = 1024;
// Point lists at least this long are shared among threads.
constexpr int32_t kParallelFrom = 20000;
// Rows of one band of the visiting order of long lists.
constexpr int32_t kRowsPerBand = 4;

bool transforms(int32_t mode) { return mode == kLogTransform || mode == kSignedLogTransform; }

// The lattice of the grid, from its headers.
struct Lattice {
    int32_t nx = 0, ny = 0;
    double x0 = 0, xmax = 0, y0 = 0, ymax = 0, dx = 0, dy = 0;

    static std::optional<Lattice> of(const CellGridSource& g) {
        if (!g.iheader || !g.rheader) return std::nullopt;
        auto ih = [&](IH e) { return g.iheader[e - 1]; };
        auto rh = [&](RH e) { return g.rheader[e - 1]; };
        Lattice l{ih(IH::column_count), ih(IH::row_count), rh(RH::x_min), rh(RH::x_max),
                  rh(RH::y_min), rh(RH::y_max), rh(RH::x_spacing), rh(RH::y_spacing)};
        const bool finite = std::isfinite(l.x0) && std::isfinite(l.xmax) && std::isfinite(l.y0) &&
                            std::isfinite(l.ymax) && std::isfinite(l.dx) && std::isfinite(l.dy);
        if (l.nx < 1 || l.ny < 1 || !finite || !(l.dx > 0.0) || !(l.dy > 0.0)) return std::nullopt;
        return l;
    }
};

// Reads node (c, r) (1-based, r = 1 the southern row) of the grid.
class NodeReader {
public:
    NodeReader(const CellGridSource& g, const Lattice& l, const gridfile::GridFileReader* file,
               const numlib::MappedFile* mapped)
        : g_(g), l_(l), file_(file), mapped_(mapped && mapped->data() ? mapped : nullptr) {}

    float node(int32_t c, int32_t r) const {
        if (g_.in_memory) {
            const int64_t row = g_.iheader[IH::storage_sense - 1] == kInMemorySouthFirstExcept ? l_.ny - r + 1 : r;
            return g_.array[(row - 1) * static_cast<int64_t>(l_.nx) + (c - 1)];
        }
        const int64_t position =
            gridfile::GRID_ELEMENT_POSITION(g_.iheader[IH::storage_sense - 1], g_.iheader[IH::header_size - 1],
                                            g_.iheader[IH::element_size - 1], l_.nx, l_.ny, r, c);
        if (mapped_) {
            // A node the file does not hold counts as missing.
            if (position < 1 || position - 1 + static_cast<int64_t>(sizeof(float)) > mapped_->size()) return kNoValue;
            return base::ByteReader::decode<float>(mapped_->data() + (position - 1));
        }
        std::uint8_t bytes[sizeof(float)];
        try {
            file_->read_at(position - 1, bytes, sizeof bytes);
        } catch (const base::ShortRead&) {
            return kNoValue; // a node the file does not hold counts as missing
        }
        return base::ByteReader::decode<float>(bytes);
    }

    // Node (c, r), or missing outside the grid, transformed by `mode`.
    float block_node(int32_t c, int32_t r, int32_t mode) const {
        if (c < 1 || c > l_.nx || r < 1 || r > l_.ny) return kNoValue;
        float v = node(c, r);
        TRANSFORM_VALUE(mode, v, kForward);
        return v;
    }

private:
    const CellGridSource& g_;
    const Lattice& l_;
    const gridfile::GridFileReader* file_;
    const numlib::MappedFile* mapped_;
};

bool missing(float v) { return v < kMissingBelow; }

// Coefficients of one Catmull-Rom cubic, value p1 + t (c1 + t (c2 + t c3)).
struct Cubic {
    double c0 = 0, c1 = 0, c2 = 0, c3 = 0;

    static Cubic through(double p0, double p1, double p2, double p3) {
        return {p1, 0.5 * (p2 - p0), p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3, 1.5 * (p1 - p2) + 0.5 * (p3 - p0)};
    }
    double at(double t) const { return c0 + t * (c1 + t * (c2 + t * c3)); }
};

// The 4 x 4 nodes around a cell: b[dr + 1][dc + 1] is the node at row offset dr
// and column offset dc from the cell's lower-left node.
using Block = std::array<std::array<float, kBlock>, kBlock>;

// Fills the missing nodes of a block from their neighbours towards the lower-
// left node, which itself takes `nearest` (the value of the point's nearest node).
void fill_missing(Block& b, float nearest) {
    auto at = [&](int dr, int dc) -> float& { return b[dr + 1][dc + 1]; };
    auto fill = [&](int dr, int dc, int from_dr, int from_dc) {
        if (missing(at(dr, dc))) at(dr, dc) = at(from_dr, from_dc);
    };
    if (missing(at(0, 0))) at(0, 0) = nearest;
    fill(-1, 0, 0, 0);
    fill(-1, -1, -1, 0);
    fill(-1, 1, -1, 0);
    fill(-1, 2, -1, 1);
    fill(0, -1, 0, 0);
    fill(0, 1, 0, 0);
    fill(0, 2, 0, 1);
    fill(1, 0, 0, 0);
    fill(1, -1, 1, 0);
    fill(1, 1, 1, 0);
    fill(1, 2, 1, 1);
    fill(2, 0, 1, 0);
    fill(2, -1, 2, 0);
    fill(2, 1, 2, 0);
    fill(2, 2, 2, 1);
}

// The block of the last cell, as loaded and as prepared for one nearest value.
class BlockCache {
public:
    // The column cubics (along y) of the cell whose lower-left node is (j, i).
    const std::array<Cubic, kBlock>& columns(const NodeReader& reader, int32_t j, int32_t i, int32_t mode,
                                             float nearest) {
        const bool same_cell = loaded_ && j == j_ && i == i_;
        if (!same_cell) {
            for (int dr = -1; dr <= 2; ++dr)
                for (int dc = -1; dc <= 2; ++dc) raw_[dr + 1][dc + 1] = reader.block_node(j + dc, i + dr, mode);
            j_ = j;
            i_ = i;
            loaded_ = true;
        }
        // The prepared block depends on the nearest value only when the lower-left node is missing.
        const bool corner_missing = missing(raw_[1][1]);
        if (same_cell && (!corner_missing || nearest == prepared_for_)) return cubics_;
        Block b = raw_;
        fill_missing(b, nearest);
        for (int dc = 0; dc < kBlock; ++dc) cubics_[dc] = Cubic::through(b[0][dc], b[1][dc], b[2][dc], b[3][dc]);
        prepared_for_ = nearest;
        return cubics_;
    }

private:
    bool loaded_ = false;
    int32_t j_ = 0, i_ = 0;
    Block raw_{};
    float prepared_for_ = 0.0f;
    std::array<Cubic, kBlock> cubics_{};
};

float transformed_back(float v, int32_t mode) {
    if (!missing(v)) TRANSFORM_VALUE(mode, v, kInverse);
    return v;
}

// The value at one point of the served area.
float value_at(double x, double y, const Lattice& l, const NodeReader& reader, BlockCache& cache, int32_t mode) {
    // Nearest node, limited to the grid (the quotients are at least 0 inside the served area).
    const double qx = std::min((x - l.x0 + 0.5 * l.dx) / l.dx, static_cast<double>(l.nx - 1));
    const double qy = std::min((y - l.y0 + 0.5 * l.dy) / l.dy, static_cast<double>(l.ny - 1));
    int32_t j = static_cast<int32_t>(std::max(qx, 0.0)) + 1;
    int32_t i = static_cast<int32_t>(std::max(qy, 0.0)) + 1;
    double fx = (x - l.x0 - (j - 1) * l.dx) / l.dx;
    double fy = (y - l.y0 - (i - 1) * l.dy) / l.dy;

    float v = reader.node(j, i);
    TRANSFORM_VALUE(mode, v, kForward);
    if (std::fabs(fx) + std::fabs(fy) < kOnNodeTolerance) return transformed_back(v, mode);
    if (missing(v)) return kNoValue;

    // The cell that holds the point, by its lower-left node.
    if (fx < 0.0) {
        j -= 1;
        fx += 1.0;
    }
    if (fy < 0.0) {
        i -= 1;
        fy += 1.0;
    }
    const auto& columns = cache.columns(reader, j, i, mode, v);
    std::array<double, kBlock> at_fy{};
    for (int dc = 0; dc < kBlock; ++dc) at_fy[dc] = static_cast<float>(columns[dc].at(fy));
    const float z = static_cast<float>(Cubic::through(at_fy[0], at_fy[1], at_fy[2], at_fy[3]).at(fx));
    return transformed_back(z, mode);
}

} // namespace

void TRANSFORM_VALUE(int32_t mode, float& v, int32_t direction) {
    if (!transforms(mode) || !(v > kMissingBelow)) return;
    if (direction >= kForward) {
        if (mode == kLogTransform) {
            v = v > 0.0f ? std::log(v) : kLogOfNonPositive;
        } else if (v > 1.0f) {
            v = std::log(v) + 1.0f;
        } else if (v < -1.0f) {
            v = -1.0f - std::log(-v);
        }
        return;
    }
    if (mode == kLogTransform) {
        v = std::exp(v);
    } else if (v > 1.0f) {
        v = std::exp(v - 1.0f);
    } else if (v < -1.0f) {
        v = -std::exp(-v - 1.0f);
    }
}

int32_t geo_cell_interpolation(const CellGridSource& grid, int32_t& mode, int32_t n, const double* x,
                               const double* y, float* z, int32_t status) {
    // 1. An empty request.
    if ((!grid.in_memory && grid.name.empty()) || n == 0) return kCellNothingToDo;
    if (n < 0) {
        n = -n;
        mode = kLogTransform;
    }
    if (!x || !y || !z) return kCellGridUnusable;
    std::fill(z, z + n, kNoValue);

    const auto lattice = Lattice::of(grid);
    if (!lattice || (grid.in_memory && !grid.array)) return kCellGridUnusable;
    const Lattice& l = *lattice;

    // 2. The file, mapped for this call only; read by positioned reads when it
    // maps to no bytes.
    std::optional<gridfile::GridFileReader> file;
    std::optional<numlib::MappedFile> mapped;
    if (!grid.in_memory) {
        // Points that will visit a good part of the grid: map it whole at once.
        const bool populate = static_cast<int64_t>(n) * kPopulateFactor >= static_cast<int64_t>(l.nx) * l.ny;
        mapped.emplace(grid.name, populate);
        if (!mapped->data()) {
            try {
                file.emplace(grid.name);
            } catch (const base::FileError&) {
                return kCellFileUnreadable;
            }
        }
    }
    const NodeReader reader(grid, l, file ? &*file : nullptr, mapped ? &*mapped : nullptr);
    const int32_t effective_mode = transforms(mode) ? mode : kNoTransform;

    // 3. Every point of the served area.
    const double west = l.x0 - 0.5 * l.dx, east = l.xmax + 0.5 * l.dx;
    const double south = l.y0 - 0.5 * l.dy, north = l.ymax + 0.5 * l.dy;
    // Each point's value depends on that point alone (the block cache only saves
    // reads), so long lists are visited band of rows by band of rows, which keeps
    // the rows they read in the processor's caches, and shared among threads,
    // each with its own cache: the results are those of one thread in order.
    const auto inside = [&](int32_t k) { return x[k] >= west && x[k] <= east && y[k] >= south && y[k] <= north; };
    std::vector<int32_t> order;
    if (n >= kParallelFrom) {
        // A counting sort of the points by the band of their nearest row.
        const int32_t bands = (l.ny + kRowsPerBand - 1) / kRowsPerBand + 1;
        const auto band_of = [&](int32_t k) {
            const double q = std::clamp((y[k] - south) / l.dy, 0.0, static_cast<double>(l.ny));
            return static_cast<int32_t>(q) / kRowsPerBand;
        };
        std::vector<int32_t> start(static_cast<std::size_t>(bands) + 1, 0);
        for (int32_t k = 0; k < n; ++k)
            if (inside(k)) ++start[static_cast<std::size_t>(band_of(k)) + 1];
        for (int32_t b = 0; b < bands; ++b) start[static_cast<std::size_t>(b) + 1] += start[static_cast<std::size_t>(b)];
        order.resize(static_cast<std::size_t>(start.back()));
        for (int32_t k = 0; k < n; ++k)
            if (inside(k)) order[static_cast<std::size_t>(start[static_cast<std::size_t>(band_of(k))]++)] = k;
    }
    const int32_t count = order.empty() && n < kParallelFrom ? n : static_cast<int32_t>(order.size());
#pragma omp parallel if (n >= kParallelFrom)
    {
        BlockCache cache;
#pragma omp for schedule(static)
        for (int32_t m = 0; m < count; ++m) {
            const int32_t k = order.empty() ? m : order[static_cast<std::size_t>(m)];
            if (!inside(k)) continue;
            try {
                z[k] = value_at(x[k], y[k], l, reader, cache, effective_mode);
            } catch (...) {
                z[k] = kNoValue; // a read the system refused: no value for the point
            }
        }
    }
    return status;
}

} // namespace interp

extern "C" QUANTREL_API void GEO_CELL_INTERPOLATION(const int32_t* source, const char* name, int32_t name_length,
                                                    const int32_t* iheader, const double* rheader,
                                                    const float* grid, int32_t* mode, const int32_t* n,
                                                    const double* x, const double* y, float* z, int32_t* status) {
    if (!source || !mode || !n || !status) return;
    *status = numlib::guarded(
        [&] {
            interp::CellGridSource g;
            g.in_memory = *source != 0;
            g.name = numlib::fixed_text_in(name, name_length);
            g.iheader = iheader;
            g.rheader = rheader;
            g.array = grid;
            return interp::geo_cell_interpolation(g, *mode, *n, x, y, z, *status);
        });
}
