// EULER_DECON, EULER_DECOND: Euler deconvolution of a grid held in memory with
// its three derivatives and the elevation of every observation (five planes).
// The scheme of EULER_GRID with the elevation term in the equation
//   x0 Tx + y0 Ty + z0 Tz = SI (T - B) + Tz (e - e_c) + Tx dj DX + Ty di DY,
// a margin of W cells round the centres, at least 4 equations, levels taken
// relative to the centre's elevation, and no summary. EULER_DECON takes the
// origin and spacings as 4-byte reals and widens them, so that both forms
// compute the same file from the same values.
//
// Centre rows are solved in parallel and written in order; the solutions file
// is complete or absent.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "base/FileBytes.h"
#include "numlib/geomodel/EULER_GRID.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace geomodel {

namespace {

// A value at or below this limit counts as no data. The tests are written as !(v > limit), so a
// NaN is left out as well.
constexpr float kValidAbove = -1e30f;
// The background is given, which leaves three unknowns per window, so four equations keep at least
// one to spare.
constexpr int32_t kLeastEquations = 4;

// Arguments common to both entry points, with origin and spacings already in 8-byte form. The
// planes pointer is borrowed and has to stay readable for the whole run; x0, y0 is the position of
// node (1, 1).
struct PlaneArgs {
    std::string name;
    int32_t window, step;
    double x0, y0, dx, dy;
    int32_t nx, ny;
    const float* planes;
    float si, top, bottom, background, misfit, height;
};

// Rejected parameters return before count is touched or a file is opened, and run_planes relies on
// that. Later failures return kEulerFailed with count at zero.
int32_t euler_planes(const PlaneArgs& p, int32_t& count) {
    if (p.window < 1 || p.step < 1) return kEulerStep;
    // Stated as the negation of the accepted range so that NaN is refused too; the index test
    // below does the same.
    if (!(p.misfit >= 1.0f && p.misfit <= 200.0f)) return kEulerMisfit;
    if (!(p.si >= 0.0f && p.si <= 5.0f)) return kEulerIndex;

    const int64_t nx = p.nx, ny = p.ny, plane = nx * ny;
    // All three indices start at 1: plane k (1 to 3 the derivatives, 4 the field, 5 the
    // elevation), column j running fastest, then row i. There is no bounds check; the margin round
    // the centres keeps windows inside the grid.
    auto value = [&](int k, int64_t j, int64_t i) { return p.planes[(k - 1) * plane + (i - 1) * nx + (j - 1)]; };
    // An even window acts as the next smaller odd one: 10 gives hw = 4, a block of 9 by 9. A
    // window of 1 or 2 holds a single cell and so never reaches the least number of equations.
    const int32_t w = p.window, hw = (w - 1) / 2;
    // A window wider than the grid leaves no centre (and no work arrays to
    // size by it, which could not be obtained for a very large window).
    const int64_t margin = 2 * static_cast<int64_t>(w) + 1;
    // Counts the centres w + 1, w + 1 + step, ... up to ny - w. With ny = 20, w = 5 and step = 2
    // the margin is 11 and (20 + 2 - 11) / 2 = 5 rows: 6, 8, 10, 12 and 14.
    const int64_t rows = ny + p.step - margin > 0 ? (ny + p.step - margin) / p.step : 0;
    const int64_t cols = nx + p.step - margin > 0 ? (nx + p.step - margin) / p.step : 0;
    const bool any_centre = rows > 0 && cols > 0;

    try {
        base::AtomicFile file(p.name);
        std::ostream& out = file.stream();
        out << euler_heading(p.si, w, p.misfit, p.step, p.background, p.height);
        count = 0;

        // Each row has its own slot, so threads need no lock and the dynamic schedule cannot
        // change the order of the output.
        std::vector<std::string> row_text(static_cast<size_t>(rows));
        std::vector<int32_t> row_count(static_cast<size_t>(rows), 0);
        bool failed = false;
#pragma omp parallel if (any_centre)
        if (any_centre) {
            try {
                const int32_t capacity = w * w;
                // Work arrays belong to one thread and are refilled for each window. Matrix
                // columns lie capacity apart, whatever number of equations m a window yields.
                std::vector<double> a(static_cast<size_t>(capacity) * 4), b(static_cast<size_t>(capacity)), qraux(4);
#pragma omp for schedule(dynamic, 1)
                for (int64_t r = 0; r < rows; ++r) {
                    const int64_t m_row = w + 1 + r * p.step;
                    std::string& text = row_text[r];
                    for (int64_t c = 0; c < cols; ++c) {
                        const int64_t j_col = w + 1 + c * p.step;
                        const float ec = value(5, j_col, m_row);
                        // The centre's elevation is the reference for the equations and for the
                        // final level, so a centre without one is skipped.
                        if (!(ec > kValidAbove)) continue;
                        int32_t m = 0;
                        for (int64_t i = m_row - hw; i <= m_row + hw; ++i)
                            for (int64_t j = j_col - hw; j <= j_col + hw; ++j) {
                                const float gx = value(1, j, i), gy = value(2, j, i), gz = value(3, j, i);
                                const float t = value(4, j, i), e = value(5, j, i);
                                if (!(gx > kValidAbove && gy > kValidAbove && gz > kValidAbove && t > kValidAbove &&
                                      e > kValidAbove))
                                    continue;
                                // Rows are packed: m advances only for complete cells, so gaps in
                                // the data leave no holes in the system.
                                a[m] = gx;
                                a[capacity + m] = gy;
                                a[2 * static_cast<size_t>(capacity) + m] = gz;
                                // Offsets are measured from the centre, which makes the solution
                                // relative to it. A cell two columns to the right with DX = 50 and
                                // gx = 0.1 adds 0.1 * 2 * 50 = 10.
                                b[m] = static_cast<double>(p.si) * (static_cast<double>(t) - p.background) +
                                       static_cast<double>(gz) * (static_cast<double>(e) - ec) +
                                       static_cast<double>(gx) * static_cast<double>(j - j_col) * p.dx +
                                       static_cast<double>(gy) * static_cast<double>(i - m_row) * p.dy;
                                ++m;
                            }
                        if (m < kLeastEquations) continue;
                        double s[3] = {0.0, 0.0, 0.0};
                        const int32_t info = euler_window_solve(a.data(), capacity, m, b.data(), s, qraux.data());
                        // Turns the solved depth into a height relative to the centre's elevation,
                        // positive upwards: height 100 and s[2] = 300 give z = -200.
                        const double z = static_cast<double>(p.height) - s[2];
                        const double r3 = b[2];
                        // b[2] is read after the solve and judged as a percentage of |z|: with
                        // misfit 15 and z = -200 it must stay below 30. The strict comparison also
                        // drops z = 0 and NaN.
                        if (info != 0 || !(std::fabs(r3) < p.misfit * std::fabs(z) / 100.0)) continue;
                        // The limits are inclusive and apply only when bottom lies below top;
                        // equal or reversed values switch this test off.
                        if (p.bottom < p.top && (z < p.bottom || z > p.top)) continue;
                        if (z > 50.0 || z <= -10000.0) continue;
                        const double level = static_cast<double>(ec) + z;
                        // Centre indices start at 1, hence the - 1. The sum is formed in 8-byte
                        // reals and rounded once.
                        const float x = static_cast<float>(p.x0 + (j_col - 1) * p.dx + s[0]);
                        const float y = static_cast<float>(p.y0 + (m_row - 1) * p.dy + s[1]);
                        // The printed percentage refers to the absolute level, not to z as in the
                        // acceptance test, so it can exceed the misfit limit: r3 = 20, z = -200
                        // and ec = 150 pass at 10 but print 40.
                        const double fit = 100.0 * std::fabs(r3) / std::fabs(level);
                        const float dist = static_cast<float>(-std::sqrt(s[0] * s[0] + s[1] * s[1] + level * level));
                        text += euler_line(x, y, level, fit, 0.0f, 0.0f, dist);
                        ++row_count[r];
                    }
                }
            } catch (...) {
#pragma omp atomic write
                // Several threads may raise the flag, hence the atomic write; it is never lowered
                // and is read only after the parallel region.
                failed = true;
            }
        }
        if (failed) {
            count = 0;
            return kEulerFailed;
        }
        for (int64_t r = 0; r < rows; ++r) {
            out << row_text[r];
            count += row_count[r];
        }
        // Reached only once every row is written; the failure return above leaves without
        // committing.
        file.commit();
    } catch (const std::bad_alloc&) {
        count = 0;
        return kEulerFailed;
    } catch (const base::FileError&) {
        count = 0;
        return kEulerFailed;
    }
    return 0;
}

// The caller's count is written on success and on kEulerFailed; a refused step, misfit or index
// leaves it as it was.
void run_planes(const PlaneArgs& args, int32_t* count, int32_t* status) {
    int32_t solutions = 0;
    const int32_t result = numlib::guarded([&] { return euler_planes(args, solutions); }, kEulerFailed);
    *status = result;
    if (result == 0 || result == kEulerFailed) *count = solutions;
}

} // namespace

} // namespace geomodel

// The unnamed pointers are ignored and only hold their places in the argument list.
extern "C" QUANTREL_API void EULER_DECON(const char* name, int32_t name_length, int32_t* count, const int32_t* window,
                                         const int32_t* step, const float* x0, const void*, const float* y0,
                                         const void*, const float* dx, const float* dy, const int32_t* nx,
                                         const int32_t* ny, const float* planes, const float* si, const float* top,
                                         const float* bottom, const float* background, const float* misfit,
                                         const float* height, int32_t* status) {
    const geomodel::PlaneArgs args{numlib::fixed_text_in(name, name_length), *window, *step, *x0, *y0, *dx, *dy, *nx,
                                   *ny, planes, *si, *top, *bottom, *background, *misfit, *height};
    geomodel::run_planes(args, count, status);
}

// Only the origin and spacings are 8-byte here; the planes and the remaining reals stay 4-byte as
// in EULER_DECON.
extern "C" QUANTREL_API void EULER_DECOND(const char* name, int32_t name_length, int32_t* count,
                                          const int32_t* window, const int32_t* step, const double* x0, const void*,
                                          const double* y0, const void*, const double* dx, const double* dy,
                                          const int32_t* nx, const int32_t* ny, const float* planes, const float* si,
                                          const float* top, const float* bottom, const float* background,
                                          const float* misfit, const float* height, int32_t* status) {
    const geomodel::PlaneArgs args{numlib::fixed_text_in(name, name_length), *window, *step, *x0, *y0, *dx, *dy, *nx,
                                   *ny, planes, *si, *top, *bottom, *background, *misfit, *height};
    geomodel::run_planes(args, count, status);
}
