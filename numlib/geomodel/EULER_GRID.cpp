// EULER_GRID: Euler deconvolution of a working grid streamed from files, the
// worker behind filter 107 of the grid transform (Reid et al. 1990, Geophysics
// 55, "Magnetic interpretation in three dimensions using Euler deconvolution").
//
// At every valid cell (x, y) of a W x W window centred on (xc, yc):
//   x0 Tx + y0 Ty + z0 Tz = Tx l DX + Ty i DY + SI (T - B)
// (l, i the cell's column and row offsets from the centre), solved for the
// source offset (x0, y0) and depth term z0 by QR least squares (LINPACK DQRDC /
// DQRSL). A solution is kept when the third residual is below the misfit
// threshold (percent of |z|) and z = h - z0 lies within the level limits.
//
// Rows are read once each, by position: the input grid, and either the three
// derivative grids or the padded grid, from which the x and y derivatives come
// by central differences over three rows and the vertical one by the caller's
// symmetric filter. Only 2 half + 1 padded rows and 2 hw + 1 window rows are
// held. The centres of a row are solved in parallel and written in order.
// The solutions file is complete or absent (written under a temporary name).
#include "numlib/geomodel/EULER_GRID.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "base/FileBytes.h"
#include "base/FortranFormat.h"
#include "numlib/geomodel/LSQ_QR.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"

namespace geomodel {

namespace {

constexpr float kValidAbove = -1e30f;
constexpr int32_t kHeaderBytes = 512;
constexpr int32_t kElementBytes = 4;
constexpr int32_t kLeastEquations = 6;
constexpr double kHighestLevel = 50.0;
constexpr double kDeepestLevel = -10000.0;

// A square block of rows numbered -h..+h, each NXP values indexed by padded
// column 1..NXP; shifting rows up is a rotation of row slots.
class RowWindow {
public:
    RowWindow(int32_t half, int32_t columns)
        : half_(half), columns_(columns), data_(static_cast<size_t>(2 * half + 1) * columns),
          slot_(static_cast<size_t>(2 * half + 1)) {
        for (int32_t i = 0; i <= 2 * half; ++i) slot_[i] = i;
    }
    float* row(int32_t i) { return data_.data() + static_cast<size_t>(slot_[i + half_]) * columns_; }
    const float* row(int32_t i) const { return data_.data() + static_cast<size_t>(slot_[i + half_]) * columns_; }
    float& at(int32_t column, int32_t i) { return row(i)[column - 1]; }
    float at(int32_t column, int32_t i) const { return row(i)[column - 1]; }
    // Rows -h+1..+h become -h..h-1; the old row -h becomes row +h.
    void shift() { std::rotate(slot_.begin(), slot_.begin() + 1, slot_.end()); }

private:
    int32_t half_;
    int32_t columns_;
    std::vector<float> data_;
    std::vector<int32_t> slot_;
};

// The window rows: the last `count` grid rows read, addressed by their row
// number (a ring of row slots).
class RowRing {
public:
    RowRing(int32_t count, int32_t columns)
        : count_(count), columns_(columns), data_(static_cast<size_t>(count) * columns) {}
    float* row(int32_t k) { return data_.data() + static_cast<size_t>(k % count_) * columns_; }
    const float* row(int32_t k) const { return data_.data() + static_cast<size_t>(k % count_) * columns_; }
    float& at(int32_t column, int32_t k) { return row(k)[column - 1]; }
    float at(int32_t column, int32_t k) const { return row(k)[column - 1]; }

private:
    int32_t count_;
    int32_t columns_;
    std::vector<float> data_;
};

// Centre rows solved together in one parallel pass: the window buffers hold
// the rows of this many centre rows (a fixed number, whatever the grid's size).
constexpr int32_t kCentreRowsPerPass = 64;

struct Range {
    float low = 1e30f, high = -1e30f;
    void widen(float v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    void merge(const Range& r) {
        low = std::min(low, r.low);
        high = std::max(high, r.high);
    }
};

bool read_row(int32_t unit, int64_t position, float* out, int32_t count) {
    return gridfile::read_bytes_at(unit, position, out, static_cast<size_t>(count) * sizeof(float));
}

// What became of one window centre.
enum class Outcome { none, rejected, shallow, deep, written };
struct CentreResult {
    Outcome outcome = Outcome::none;
    std::string line;
    Range rx, ry, rz;
};

} // namespace

std::string euler_heading(float si, int32_t width, float misfit, int32_t step, float background, float height) {
    std::string line = "\\Euler solutions structural index used: " + base::format_F(si, 3, 1) +
                       ", filter width : " + base::format_I(width, 3) + ", threshold : " +
                       base::format_F(misfit, 6, 1) + ", window step : " + base::format_I(step, 3) +
                       ", back mag : " + base::format_F(background, 6, 1) +
                       ", sensor height : " + base::format_F(height, 6, 2);
    return line + "\n        X,         Y,             Z,           FIT,     Xcen,      Ycen,    Dist\n";
}

std::string euler_line(float x, float y, double z, double fit, float xcen, float ycen, float dist) {
    return base::format_F(x, 9, 1) + "," + base::format_F(y, 10, 1) + "," + base::format_F(z, 14, 4) + "," +
           base::format_F(fit, 14, 4) + "," + base::format_F(xcen, 9, 1) + "," + base::format_F(ycen, 10, 1) + "," +
           base::format_F(dist, 10, 1) + "\n";
}

int32_t euler_window_solve(double* a, int32_t ld, int32_t m, double* b, double s[3], double* qraux) {
    LSQ_QR_DECOMPOSE(a, ld, m, 3, qraux, nullptr, nullptr, 0);
    int32_t info = 0;
    LSQ_QR_SOLVE(a, ld, m, 3, qraux, b, nullptr, b, s, b, nullptr, 110, info);
    return info;
}

namespace {

struct GridArgs {
    int32_t log_unit;
    std::string name;
    int32_t in_unit, sense, nx, ny;
    double dx, dy, x0, y0;
    float dummy;
    int32_t pad_unit, nxp, nyp, col_off, row_off, deriv_source;
    int32_t deriv_units[3];
    int32_t filter_width, window;
    const float* coef;
    int32_t step;
    float height, background, si, top, bottom, misfit;
};

// Writes the summary lines to the transform log (as list-directed and
// formatted Fortran output would).
void write_summary(const GridArgs& g, const Range& rx, const Range& ry, const Range& rz, int32_t solutions,
                   int32_t rejects, int32_t shallow, int32_t deep) {
    std::FILE* log = gridfile::byte_stream(g.log_unit);
    if (!log) return;
    std::string text = "  \n";
    text += " x deriv range : " + base::format_F(rx.low, 12, 4) + base::format_F(rx.high, 12, 4) + "\n";
    text += " y deriv range : " + base::format_F(ry.low, 12, 4) + base::format_F(ry.high, 12, 4) + "\n";
    text += " z deriv range : " + base::format_F(rz.low, 12, 4) + base::format_F(rz.high, 12, 4) + "\n";
    text += " total number of solutions : " + base::format_I(solutions, 8) + "\n";
    text += " total number of rejects : " + base::format_I(rejects, 8) + "\n";
    if (g.top - g.bottom > 1.0f) {
        text += "  total number of depths < zmin  : " + base::format_I(shallow, 12) + "\n";
        text += "  total number of depths > zmax  : " + base::format_I(deep, 12) + "\n";
    }
    std::fseek(log, 0, SEEK_END);
    std::fwrite(text.data(), 1, text.size(), log);
    std::fflush(log);
}

int32_t euler_grid(const GridArgs& g, int32_t& count) {
    // 1. Checks.
    if (g.step < 1 || g.step > 20) return kEulerStep;
    if (!(g.misfit >= 1.0f && g.misfit <= 200.0f)) return kEulerMisfit;
    if (!(g.si >= 0.0f && g.si <= 5.0f)) return kEulerIndex;
    const int32_t hw = (g.window - 1) / 2;
    if (hw > g.nxp / 8 || hw > g.nyp / 8) return kEulerWindow;

    const bool own_derivatives = g.deriv_source == 0;
    const int32_t half = own_derivatives ? (g.filter_width - 1) / 2 : 0;
    if (own_derivatives && half < 1) return kEulerFailed; // the differences need rows -1 and +1
    const int32_t span = 2 * hw + 1;

    try {
        // 2. Work arrays.
        RowWindow padded(half, g.nxp);
        const int32_t ring = span + (kCentreRowsPerPass - 1) * g.step;
        RowRing t(ring, g.nxp), tx(ring, g.nxp), ty(ring, g.nxp), tz(ring, g.nxp);
        std::vector<float> input(static_cast<size_t>(g.nx));
        Range rx, ry, rz;
        int32_t rejects = 0, shallow = 0, deep = 0;

        // 3. The solutions file.
        base::AtomicFile file(g.name);
        std::ostream& out = file.stream();
        out << euler_heading(g.si, g.filter_width, g.misfit, g.step, g.background, g.height);

        // 4. Rolling padded rows before the first processed row.
        count = 0;
        auto padded_position = [&](int32_t row) {
            return gridfile::GRID_ELEMENT_POSITION(1, kHeaderBytes, kElementBytes, g.nxp, g.nyp, row, 1);
        };
        if (own_derivatives)
            for (int32_t r = -half + 1; r <= half; ++r)
                if (!read_row(g.pad_unit, padded_position(g.row_off + r + half), padded.row(r), g.nxp))
                    return kEulerFailed;

        const float* c = g.coef;
        const int32_t cdim = half + 1;
        auto coefficient = [&](int32_t i, int32_t j) { return c[(j - 1) * cdim + (i - 1)]; };
        const double root_cell = std::sqrt(g.dx * g.dy);
        int32_t rows_taken = 0;
        const int32_t centres = g.nx + g.step - 2 * hw - 1 > 0 ? (g.nx + g.step - 2 * hw - 1) / g.step : 0;
        std::vector<CentreResult> results;
        std::vector<int32_t> pending; // centre rows waiting for their pass

        // 5. Row by row.
        for (int32_t k = half + 1; k <= g.ny - half; ++k) {
            if (own_derivatives) {
                padded.shift();
                if (!read_row(g.pad_unit, padded_position(k + g.row_off + half), padded.row(half), g.nxp))
                    return kEulerFailed;
            }
            const int32_t fresh = k;
            if (rows_taken < span) ++rows_taken;
            for (RowRing* w : {&t, &tx, &ty, &tz}) std::fill_n(w->row(fresh), g.nxp, g.dummy);

            if (!read_row(g.in_unit,
                          gridfile::GRID_ELEMENT_POSITION(g.sense, kHeaderBytes, kElementBytes, g.nx, g.ny, k, 1),
                          input.data(), g.nx))
                return kEulerFailed;

            if (!own_derivatives) {
                RowRing* targets[3] = {&tx, &ty, &tz};
                const int64_t position = gridfile::GRID_ELEMENT_POSITION(g.sense, kHeaderBytes, kElementBytes, g.nxp,
                                                                          g.nyp, k + g.row_off, 1);
                for (int d = 0; d < 3; ++d)
                    if (!read_row(g.deriv_units[d], position, targets[d]->row(fresh), g.nxp)) return kEulerFailed;
                for (int32_t j = 1; j <= g.nx; ++j) {
                    const int32_t col = j + g.col_off;
                    if (col < 1 || col > g.nxp) continue;
                    if (input[j - 1] > kValidAbove) {
                        t.at(col, fresh) = input[j - 1];
                    } else {
                        t.at(col, fresh) = tx.at(col, fresh) = ty.at(col, fresh) = tz.at(col, fresh) = g.dummy;
                    }
                }
            } else {
                auto p = [&](int32_t column, int32_t row) { return padded.at(column, row); };
                for (int32_t j = half + 1; j <= g.nx - half; ++j) {
                    const float v = input[j - 1];
                    if (!(v > kValidAbove)) continue;
                    const int32_t col = j + g.col_off;
                    if (col - half < 1 || col + half > g.nxp) continue;
                    t.at(col, fresh) = v;
                    const float sx = (p(col + 1, -1) - p(col - 1, -1)) + (p(col + 1, 0) - p(col - 1, 0)) +
                                     (p(col + 1, 1) - p(col - 1, 1));
                    const float sy = (p(col - 1, 1) - p(col - 1, -1)) + (p(col, 1) - p(col, -1)) +
                                     (p(col + 1, 1) - p(col + 1, -1));
                    float s = coefficient(1, 1) * p(col, 0);
                    for (int32_t a = 1; a <= half; ++a)
                        for (int32_t q = 0; q <= half; ++q)
                            s += coefficient(a + 1, q + 1) *
                                 (p(col + a, q) + p(col - a, -q) + p(col + q, a) + p(col - q, -a));
                    const float dxv = static_cast<float>(static_cast<double>(sx) / 3.0 / g.dx * 0.5);
                    const float dyv = static_cast<float>(static_cast<double>(sy) / 3.0 / g.dy * 0.5);
                    const float dzv = static_cast<float>(static_cast<double>(s) / root_cell);
                    tx.at(col, fresh) = dxv;
                    ty.at(col, fresh) = dyv;
                    tz.at(col, fresh) = dzv;
                    rx.widen(dxv), ry.widen(dyv), rz.widen(dzv);
                }
            }

            // 6. Window centres of this row, solved a block of centre rows at a time.
            if (rows_taken >= span && k % g.step == 0) pending.push_back(k - hw);
            const bool last_row = k == g.ny - half;
            if (pending.size() < static_cast<size_t>(kCentreRowsPerPass) && !(last_row && !pending.empty())) continue;
            const int32_t rows_now = static_cast<int32_t>(pending.size());
            results.assign(static_cast<size_t>(rows_now) * std::max(centres, 0), CentreResult{});
#pragma omp parallel
            {
                const int32_t capacity = span * span;
                std::vector<double> a(static_cast<size_t>(capacity) * 4), b(static_cast<size_t>(capacity)), qraux(4);
#pragma omp for schedule(dynamic, 8)
                for (int64_t item = 0; item < static_cast<int64_t>(rows_now) * centres; ++item) {
                    const int32_t kc = pending[item / centres];
                    const int32_t n = static_cast<int32_t>(item % centres);
                    CentreResult& r = results[item];
                    const int32_t jc = hw + 1 + n * g.step;
                    const int32_t centre_col = jc + g.col_off;
                    if (centre_col < 1 || centre_col > g.nxp || !(t.at(centre_col, kc) > kValidAbove)) continue;
                    int32_t m = 0;
                    for (int32_t i = -hw; i <= hw; ++i)
                        for (int32_t l = -hw; l <= hw; ++l) {
                            const int32_t col = centre_col + l;
                            if (col < 1 || col > g.nxp) continue;
                            const float tv = t.at(col, kc + i);
                            if (!(tv > kValidAbove)) continue;
                            const float gx = tx.at(col, kc + i), gy = ty.at(col, kc + i), gz = tz.at(col, kc + i);
                            a[m] = gx;
                            a[capacity + m] = gy;
                            a[2 * static_cast<size_t>(capacity) + m] = gz;
                            const float rhs = static_cast<float>(gx * l * g.dx) + static_cast<float>(gy * i * g.dy) +
                                              g.si * (tv - g.background);
                            b[m] = rhs;
                            r.rx.widen(gx), r.ry.widen(gy), r.rz.widen(gz);
                            ++m;
                        }
                    if (m < kLeastEquations) continue;
                    double s[3] = {0.0, 0.0, 0.0};
                    const int32_t info = euler_window_solve(a.data(), capacity, m, b.data(), s, qraux.data());
                    const double z = static_cast<double>(g.height) - s[2];
                    if (info != 0) {
                        r.outcome = Outcome::rejected;
                        continue;
                    }
                    const double r3 = b[2];
                    if (!(std::fabs(r3) < g.misfit * std::fabs(z) / 100.0)) {
                        r.outcome = Outcome::rejected;
                        continue;
                    }
                    const bool outside = (g.bottom < g.top && (z < g.bottom || z > g.top)) || z > kHighestLevel ||
                                         z <= kDeepestLevel;
                    if (outside) {
                        r.outcome = z > g.bottom ? Outcome::shallow : Outcome::deep;
                        continue;
                    }
                    const float xcen = static_cast<float>(g.x0 + (jc - 1) * g.dx);
                    const float ycen = static_cast<float>(g.y0 + (kc - 1) * g.dy);
                    const float x = static_cast<float>(xcen + s[0]);
                    const float y = static_cast<float>(ycen + s[1]);
                    const double fit = 100.0 * std::fabs(r3) / std::fabs(z);
                    const float dist = static_cast<float>(-std::sqrt(s[0] * s[0] + s[1] * s[1] + z * z));
                    r.line = euler_line(x, y, z, fit, xcen, ycen, dist);
                    r.outcome = Outcome::written;
                }
            }
            pending.clear();
            for (const CentreResult& r : results) {
                rx.merge(r.rx), ry.merge(r.ry), rz.merge(r.rz);
                switch (r.outcome) {
                case Outcome::written:
                    out << r.line;
                    ++count;
                    break;
                case Outcome::rejected: ++rejects; break;
                case Outcome::shallow: ++shallow; break;
                case Outcome::deep: ++deep; break;
                case Outcome::none: break;
                }
            }
        }

        // 6. Close the file, then the summary.
        file.commit();
        if (g.log_unit != 0) write_summary(g, rx, ry, rz, count, rejects, shallow, deep);
    } catch (const std::bad_alloc&) {
        count = 0;
        return kEulerFailed;
    } catch (const base::FileError&) {
        count = 0;
        return kEulerFailed;
    }
    return 0;
}

} // namespace

void EULER_GRID(const int32_t* log_unit, const char* name, int32_t name_length, int32_t* count,
                const int32_t* in_unit, const int32_t* sense, const int32_t* nx, const int32_t* ny, const double* dx,
                const double* dy, const double* x0, const double*, const double* y0, const double*,
                const float* dummy, const int32_t* pad_unit, const int32_t* nxp, const int32_t* nyp,
                const int32_t* col_off, const int32_t* row_off, const int32_t* deriv_source,
                const int32_t* deriv_units, const int32_t* filter_width, const int32_t* window, const float* coef,
                const int32_t* step, const float* height, const float* background, const float* si,
                const float* top, const float* bottom, const float* misfit, int32_t* status) {
    GridArgs g{*log_unit, numlib::fixed_text_in(name, name_length), *in_unit, *sense, *nx, *ny, *dx, *dy, *x0, *y0,
               *dummy, *pad_unit, *nxp, *nyp, *col_off, *row_off, *deriv_source,
               {deriv_units[0], deriv_units[1], deriv_units[2]}, *filter_width, *window, coef, *step, *height,
               *background, *si, *top, *bottom, *misfit};
    int32_t solutions = 0;
    const int32_t result = numlib::guarded([&] { return euler_grid(g, solutions); }, kEulerFailed);
    *status = result;
    if (result == 0 || result == kEulerFailed) *count = result == 0 ? solutions : 0;
}

} // namespace geomodel
