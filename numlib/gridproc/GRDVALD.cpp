// The GRDVALD family: values of a working grid at points from the 3 x 3 block of
// nodes around each point's nearest node.
//
// Outline of one call: refuse a blank name (file mode) and the raster formats;
// preset every result to -1e32; then for each point find its nearest node, take
// that node's value when the point sits on it, else place a 3 x 3 block around
// it (moved inward at the grid's edges), and interpolate: the full quadratic
// (Lagrange weights u(u-1)/2, 1-u^2, u(u+1)/2 in x and y) when all nine nodes
// are valid, else the first of a fixed list of linear, bilinear and planar
// rules whose nodes are all valid. In logarithmic mode the block is
// interpolated in log10 and the result raised back to a power of ten.
#include "numlib/gridproc/GRDVALD.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/support/MappedFile.h"
#include "numlib/interp/GridCellValue.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

namespace {

using gridfile::IH;
using gridfile::RH;

// Raster format codes that the family refuses (PCI, BIL, BIP).
bool raster_format(int32_t code) { return code == 4 || code == 5 || code == 6; }

// Thresholds of the rules, single-precision constants as the routine keeps them.
constexpr float kOnNode = 0.001f;   // |u| + |v| below this: the node's own value
constexpr float kOnLine = 0.01f;    // |u| or |v| at most this: on the centre row or column
constexpr float kPowerFloor = -1e10f; // logarithmic results above this are raised back
constexpr float kLogOfNonPositive = -8.0f;

// Where node values come from: the caller's array or the mapped file.
class NodeSource {
public:
    NodeSource(const PointGrid& g, bool short_values) : g_(g), short_(short_values) {
        const int32_t* ih = g.iheader;
        nx_ = ih[IH::work_column_count - 1];
        ny_ = ih[IH::work_row_count - 1];
        kx_ = ih[IH::storage_sense - 1];
        header_bytes_ = ih[IH::header_size - 1];
        es_ = ih[IH::element_size - 1];
    }

    // Opens the file in file mode; false when it cannot be mapped.
    bool open() {
        if (g_.mode != 0) return true;
        file_ = std::make_unique<numlib::MappedFile>(g_.name);
        if (!file_->ok()) return false;
        // The data of the grid: the header and NX x NY elements, cut to the file.
        const std::int64_t element_bytes = short_ ? 2 : 4;
        data_end_ = std::min<std::int64_t>(file_->size(), static_cast<std::int64_t>(header_bytes_) +
                                                              element_bytes * std::int64_t(nx_) * ny_);
        return true;
    }

    int32_t nx() const { return nx_; }
    int32_t ny() const { return ny_; }

    // Value of 0-based node (c, r), row 0 the southern row; -1e32 outside the
    // lattice. nullopt when a file position lies outside the grid's data.
    std::optional<float> node(int32_t c, int32_t r) const {
        if (c < 0 || c >= nx_ || r < 0 || r >= ny_) return kNoValue;
        if (g_.mode != 0) {
            const int32_t row = (kx_ == -2) ? ny_ - 1 - r : r;
            const std::size_t at = static_cast<std::size_t>(row) * nx_ + c;
            if (short_) {
                const int16_t s = g_.short_grid ? g_.short_grid[at] : kShortNoValue;
                return s <= kShortNoValue ? kNoValue : static_cast<float>(s);
            }
            return g_.grid ? g_.grid[at] : kNoValue;
        }
        const std::int64_t pos =
            gridfile::GRID_ELEMENT_POSITION(kx_, header_bytes_, es_, nx_, ny_, r + 1, c + 1) - 1;
        const std::int64_t bytes = short_ ? 2 : 4;
        if (pos < header_bytes_ || pos + bytes > data_end_) return std::nullopt;
        if (short_) {
            int16_t s = 0;
            file_->read_at(pos, &s, 2);
            return s <= kShortNoValue ? kNoValue : static_cast<float>(s);
        }
        float v = 0.0f;
        file_->read_at(pos, &v, 4);
        return v;
    }

private:
    const PointGrid& g_;
    bool short_;
    int32_t nx_ = 0, ny_ = 0, kx_ = 1, header_bytes_ = 512, es_ = 4;
    std::unique_ptr<numlib::MappedFile> file_;
    std::int64_t data_end_ = 0;
};

bool valid(float v) { return v >= kDummyBelow; }

// The 3 x 3 block: B[k-1] is node Bk, at column offset (k-1)%3 - 1 and row
// offset (k-1)/3 - 1 from the centre.
struct Block {
    float b[9];
    unsigned mask = 0; // bit k-1 set when Bk is valid
    bool has(std::initializer_list<int> ks) const {
        for (int k : ks)
            if (!(mask & (1u << (k - 1)))) return false;
        return true;
    }
    double at(int k) const { return b[k - 1]; }
};

int col_of(int k) { return (k - 1) % 3 - 1; }
int row_of(int k) { return (k - 1) / 3 - 1; }

// Bilinear value at (u, v) on the rectangle of the four nodes (two columns,
// two rows), extrapolated outside it.
double cell(const Block& bl, int k1, int k2, int k3, int k4, double u, double v) {
    const int ks[4] = {k1, k2, k3, k4};
    int xa = col_of(k1), xb = col_of(k1), ya = row_of(k1), yb = row_of(k1);
    for (int k : ks) {
        xa = std::min(xa, col_of(k));
        xb = std::max(xb, col_of(k));
        ya = std::min(ya, row_of(k));
        yb = std::max(yb, row_of(k));
    }
    const double fx = (u - xa) / (xb - xa);
    const double fy = (v - ya) / (yb - ya);
    double z = 0.0;
    for (int k : ks) {
        const double wx = col_of(k) == xa ? 1.0 - fx : fx;
        const double wy = row_of(k) == ya ? 1.0 - fy : fy;
        z += wx * wy * bl.at(k);
    }
    return z;
}

// Value at (u, v) of the plane through three nodes.
double plane(const Block& bl, int k1, int k2, int k3, double u, double v) {
    const double x1 = col_of(k1), y1 = row_of(k1), z1 = bl.at(k1);
    const double x2 = col_of(k2), y2 = row_of(k2), z2 = bl.at(k2);
    const double x3 = col_of(k3), y3 = row_of(k3), z3 = bl.at(k3);
    const double ax = x2 - x1, ay = y2 - y1, az = z2 - z1;
    const double bx = x3 - x1, by = y3 - y1, bz = z3 - z1;
    const double det = ax * by - ay * bx; // never 0 for the rules' triangles
    const double p = (az * by - ay * bz) / det;
    const double q = (ax * bz - az * bx) / det;
    return z1 + p * (u - x1) + q * (v - y1);
}

// The rules for a block holding one to eight dummies; nullopt when none applies.
template <class T>
std::optional<double> fallback(const Block& bl, T ut, T vt) {
    const double u = ut, v = vt;
    const T au = std::fabs(ut), av = std::fabs(vt);
    const T line = static_cast<T>(kOnLine);
    if (au <= line && av <= line && bl.has({5})) return bl.at(5);
    // On the centre row (centre column): quadratic, then linear either side, then the two outer nodes.
    auto on_line = [&](int lo, int mid, int hi, double t) -> std::optional<double> {
        if (bl.has({lo, mid, hi}))
            return t * (t - 1) / 2 * bl.at(lo) + (1 - t * t) * bl.at(mid) + t * (t + 1) / 2 * bl.at(hi);
        if (t >= 0 && bl.has({mid, hi})) return bl.at(mid) + t * (bl.at(hi) - bl.at(mid));
        if (t < 0 && bl.has({lo, mid})) return bl.at(mid) + t * (bl.at(mid) - bl.at(lo));
        if (bl.has({lo, hi})) return (bl.at(lo) * (1 - t) + bl.at(hi) * (1 + t)) / 2;
        return std::nullopt;
    };
    if (av <= line)
        if (auto r = on_line(4, 5, 6, u)) return r;
    if (au <= line)
        if (auto r = on_line(2, 5, 8, v)) return r;
    auto try_cell = [&](int a, int b, int c, int d) -> std::optional<double> {
        if (bl.has({a, b, c, d})) return cell(bl, a, b, c, d, u, v);
        return std::nullopt;
    };
    auto try_plane = [&](bool cond, int a, int b, int c) -> std::optional<double> {
        if (cond && bl.has({a, b, c})) return plane(bl, a, b, c, u, v);
        return std::nullopt;
    };
    // Quadrant cells.
    if (ut >= 0) {
        if (auto r = vt >= 0 ? try_cell(5, 6, 8, 9) : try_cell(2, 3, 5, 6)) return r;
        if (auto r = try_cell(2, 3, 8, 9)) return r;
    } else {
        if (auto r = vt >= 0 ? try_cell(4, 5, 7, 8) : try_cell(1, 2, 4, 5)) return r;
        if (auto r = try_cell(1, 2, 7, 8)) return r;
    }
    // Triangles of the point's quadrant.
    const T s = ut + vt, d = ut - vt;
    std::optional<double> r;
    if (ut >= 0 && vt >= 0) {
        if ((r = try_plane(s <= 1, 5, 6, 8)) || (r = try_plane(s > 1, 6, 8, 9)) ||
            (r = try_plane(vt >= ut, 5, 8, 9)) || (r = try_plane(ut > vt, 5, 6, 9)))
            return r;
    } else if (ut >= 0) {
        if ((r = try_plane(s <= 0, 2, 3, 5)) || (r = try_plane(s > 0, 3, 5, 6)) ||
            (r = try_plane(d <= 1, 2, 5, 6)) || (r = try_plane(d > 1, 2, 3, 6)))
            return r;
    } else if (vt >= 0) {
        if ((r = try_plane(s <= 0, 4, 5, 7)) || (r = try_plane(s > 0, 5, 7, 8)) ||
            (r = try_plane(-d >= 1, 4, 7, 8)) || (r = try_plane(-d < 1, 4, 5, 8)))
            return r;
    } else {
        if ((r = try_plane(s <= -1, 1, 2, 4)) || (r = try_plane(s > -1, 2, 4, 5)) ||
            (r = try_plane(vt >= ut, 1, 4, 5)) || (r = try_plane(ut > vt, 1, 2, 5)))
            return r;
    }
    // Wide cells, then any quadrant cell (extrapolating).
    if ((r = vt >= 0 ? try_cell(4, 6, 7, 9) : try_cell(1, 3, 4, 6))) return r;
    if ((r = try_cell(1, 3, 7, 9))) return r;
    for (auto q : {std::array{5, 6, 8, 9}, std::array{2, 3, 5, 6}, std::array{2, 3, 8, 9},
                   std::array{4, 5, 7, 8}, std::array{1, 2, 4, 5}, std::array{1, 2, 7, 8}})
        if ((r = try_cell(q[0], q[1], q[2], q[3]))) return r;
    return std::nullopt;
}

// The family's common body. T is the precision of positions and offsets; the
// results come back as 4-byte reals (-1e32 without a value).
template <class T>
int32_t sample_points(const PointGrid& g, const T* rh, int32_t n, const T* x, const T* y, float* values,
                      bool test_name_always, bool short_values) {
    const bool by_file = g.mode == 0;
    if ((by_file || test_name_always) && g.name.empty()) return kValuesRefused;
    const bool logarithmic = n < 0;
    if (n < 0) n = -n;
    for (int32_t k = 0; k < n; ++k) values[k] = kNoValue;
    if (raster_format(g.iheader[IH::format_code - 1])) return kValuesRefused;
    if (n == 0) return kValuesDone;

    NodeSource src(g, short_values);
    if (!src.open()) return kValuesFileUnreadable;
    const int32_t nx = src.nx(), ny = src.ny();
    if (nx < 1 || ny < 1) return kValuesDone;

    const T x0 = rh[RH::work_x_min - 1], x1 = rh[RH::work_x_max - 1];
    const T y0 = rh[RH::work_y_min - 1], y1 = rh[RH::work_y_max - 1];
    const T dx = rh[RH::work_x_spacing - 1], dy = rh[RH::work_y_spacing - 1];
    const T half = static_cast<T>(0.5);

    // Step back from logarithms: in single precision above -1e10, except for the
    // 2-byte member, which raises every result above its own -32767 in double.
    auto raised = [short_values](float r) {
        if (short_values) return r > -32767.0f ? static_cast<float>(std::pow(10.0, static_cast<double>(r))) : r;
        return r > kPowerFloor ? std::pow(10.0f, r) : r;
    };

    Block bl{};
    int32_t block_c = -1, block_r = -1;
    bool block_ok = false;
    for (int32_t k = 0; k < n; ++k) {
        const T px = x[k], py = y[k];
        if (!(px >= x0 - dx / 2 && px <= x1 + dx / 2 && py >= y0 - dy / 2 && py <= y1 + dy / 2)) continue;
        const T tx = (px - x0) / dx, ty = (py - y0) / dy;
        int32_t c0 = static_cast<int32_t>(std::trunc(tx + half));
        int32_t r0 = static_cast<int32_t>(std::trunc(ty + half));
        c0 = std::clamp(c0, 0, nx - 1);
        r0 = std::clamp(r0, 0, ny - 1);
        T u = tx - static_cast<T>(c0), v = ty - static_cast<T>(r0);
        const std::optional<float> nearest = src.node(c0, r0);
        if (!nearest) continue;
        float result = kNoValue;
        if (std::fabs(u) + std::fabs(v) < static_cast<T>(kOnNode)) {
            if (!logarithmic) {
                values[k] = *nearest;
                continue;
            }
            if (*nearest > 0.0f) values[k] = raised(std::log10(*nearest));
            continue;
        }
        if (!valid(*nearest)) continue;
        // The block's centre, moved inward to leave a node on each side.
        const int32_t cc = nx >= 3 ? std::clamp(c0, 1, nx - 2) : c0;
        const int32_t rc = ny >= 3 ? std::clamp(r0, 1, ny - 2) : r0;
        u += static_cast<T>(c0 - cc);
        v += static_cast<T>(r0 - rc);
        if (cc != block_c || rc != block_r) {
            block_c = cc;
            block_r = rc;
            block_ok = true;
            bl.mask = 0;
            for (int j = 0; j < 9 && block_ok; ++j) {
                const std::optional<float> b = src.node(cc + col_of(j + 1), rc + row_of(j + 1));
                if (!b) {
                    block_ok = false;
                    break;
                }
                float z = *b;
                if (valid(z)) {
                    bl.mask |= 1u << j;
                    if (logarithmic) z = z > 0.0f ? std::log10(z) : kLogOfNonPositive;
                }
                bl.b[j] = z;
            }
        }
        if (!block_ok) continue;
        if (bl.mask == 0x1ff) {
            // The Lagrange weights in the routine's own precision, summed over the
            // block (a row buffer of three columns, centred on column 2).
            const T tx[3] = {u * (u - 1) / 2, 1 - u * u, u * (u + 1) / 2};
            const T ty[3] = {v * (v - 1) / 2, 1 - v * v, v * (v + 1) / 2};
            const double wx[3] = {tx[0], tx[1], tx[2]};
            const double wy[3] = {ty[0], ty[1], ty[2]};
            result = interp::GRDVAL_CELL_VALUE(bl.b, 3, 2, wx, wy);
        } else if (const std::optional<double> r = fallback<T>(bl, u, v)) {
            result = static_cast<float>(*r);
        } else {
            continue;
        }
        if (logarithmic) result = raised(result);
        values[k] = result;
    }
    return kValuesDone;
}

} // namespace

int32_t grdvald(const PointGrid& g, int32_t n, const double* x, const double* y, float* values,
                bool test_name_always) {
    return sample_points<double>(g, g.rheader, n, x, y, values, test_name_always, false);
}

int32_t grdval(const PointGrid& g, const float* rheader, int32_t n, const float* x, const float* y, float* values) {
    return sample_points<float>(g, rheader, n, x, y, values, true, false);
}

int32_t grdval_v2(const PointGrid& g, int32_t n, const double* x, const double* y, int16_t* values) {
    const int32_t count = n < 0 ? -n : n;
    if (g.mode == 0 && g.name.empty()) return kValuesRefused;
    std::vector<float> work(static_cast<std::size_t>(count), kNoValue);
    const int32_t status = sample_points<double>(g, g.rheader, n, x, y, work.data(), false, true);
    for (int32_t k = 0; k < count; ++k) {
        const float v = work[k];
        if (v > 32767.0f)
            values[k] = 32767;
        else if (v <= -32767.0f)
            values[k] = kShortNoValue;
        else
            values[k] = static_cast<int16_t>(std::trunc(v));
    }
    return status;
}

} // namespace gridproc

using gridproc::PointGrid;

extern "C" {

QUANTREL_API void GRDVALD(const int32_t* mode, const char* name, int32_t name_length, const int32_t* iheader,
                          const double* rheader, const float* grid, const int32_t* n, const double* x,
                          const double* y, float* values, int32_t* status) {
    const int32_t result = numlib::guarded([&] {
        PointGrid g{*mode, numlib::fixed_text_in(name, name_length), iheader, rheader, grid, nullptr};
        return gridproc::grdvald(g, *n, x, y, values);
    });
    *status = result;
}

QUANTREL_API void GRDVALDS(const int32_t* mode, const char* name, int32_t name_length, const int32_t* iheader,
                           const float* rheader, const float* grid, const int32_t* n, const double* x,
                           const double* y, float* values, int32_t* status) {
    const int32_t result = numlib::guarded([&] {
        double wide[gridfile::kRHeaderSize];
        for (int k = 0; k < gridfile::kRHeaderSize; ++k) wide[k] = rheader[k];
        PointGrid g{*mode, numlib::fixed_text_in(name, name_length), iheader, wide, grid, nullptr};
        return gridproc::grdvald(g, *n, x, y, values);
    });
    *status = result;
}

QUANTREL_API void GRDVAL(const int32_t* mode, const char* name, int32_t name_length, const int32_t* iheader,
                         const float* rheader, const float* grid, const int32_t* n, const float* x, const float* y,
                         float* values, int32_t* status) {
    const int32_t result = numlib::guarded([&] {
        PointGrid g{*mode, numlib::fixed_text_in(name, name_length), iheader, nullptr, grid, nullptr};
        return gridproc::grdval(g, rheader, *n, x, y, values);
    });
    *status = result;
}

} // extern "C"
