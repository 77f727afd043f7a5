// Map drawing helpers: graticule steps, densified lines through Bessel-tangent
// cubics, whole-line conversions and the cutting of lines into the runs that
// lie inside a grid or geographic window.
#include <cmath>
#include <vector>

#include "numlib/geodesy/Projections.h"
#include "quantrel.h"

namespace geodesy {

namespace {

constexpr double kFailedPoint = -1.0e32;   // both coordinates of a point whose conversion failed
// In wv[0], together with a nonzero wx[0], this tells densify_line to start at the distance wx[0]
// along the line instead of at its first point.
constexpr float kContinuationMark = -99999.0f;
// It also serves as a floor under the chord lengths that the cubic divides by, so coinciding
// neighbours do not give a division by zero.
constexpr double kMinSegment = kFloat1em4;  // shortest segment length of the curve

// The window is ordered x min, x max, y min, y max, and a point exactly on an edge counts as
// inside. The x part (0, 1 or 2) and the y part (0, 4 or 8) add up without overlap: a point left
// of and above the window gives 1 + 8 = 9, and 0 means inside.
template <class T>
int32_t position_code(T x, T y, const T* w)
{
    int32_t code = 0;
    if (x < w[0])
        code = 1;
    else if (x > w[1])
        code = 2;
    if (y < w[2])
        code += 4;
    else if (y > w[3])
        code += 8;
    return code;
}

// Moves (x1, y1) onto the window's edge between it and (x2, y2), which lie on
// opposite sides, by halving the segment (at most 20 times, to 1e-5).
template <class T>
void bisect_to_edge(T& x1, T& y1, T x2, T y2, const T* w)
{
    // Twenty halvings shrink the segment about a million times, so one longer than roughly 10
    // units ends by the count before it reaches this tolerance.
    const T tol = static_cast<T>(kFloat1em5);
    auto apart = [tol](T ax, T ay, T bx, T by) { return std::hypot(ax - bx, ay - by) > tol; };
    if (!apart(x1, y1, x2, y2))
        return;
    const bool p2_inside = position_code(x2, y2, w) == 0;
    T qx = x2, qy = y2;
    for (int i = 0; i < 20 && apart(x1, y1, qx, qy); ++i) {
        const T mx = (x1 + qx) / 2, my = (y1 + qy) / 2;
        // The midpoint replaces whichever end lies on its own side, so (x1, y1) never crosses the
        // edge: an outside point ends just outside or where it began. With the edge at x = 0, x1 =
        // -4 and x2 = 4, the midpoint 0 counts as inside and moves q, then -2 moves x1, then -1,
        // and so on towards 0.
        if ((position_code(mx, my, w) == 0) != p2_inside) {
            x1 = mx;
            y1 = my;
        } else {
            qx = mx;
            qy = my;
        }
    }
}

// Runs inside a grid window (WINDOW_LINE_TO_BOX and mode 1 of WINDOW_LINE);
// x, y, istart, iend are 1-based.
template <class T>
int32_t window_runs_grid(int32_t n, T* xa, T* ya, const T* w, int32_t* istart, int32_t* iend)
{
    if (n < 1)
        return 0;
    auto x = [xa](int k) -> T& { return xa[k - 1]; };
    auto y = [ya](int k) -> T& { return ya[k - 1]; };
    auto inside = [&](int k) { return position_code(x(k), y(k), w) == 0; };
    int k = 0, runs = 0;
    T saved_x = 0, saved_y = 0;
    for (;;) {
        ++k;
        while (k < n && !inside(k))
            ++k;
        if (k >= n)
            break;
        // A run begins at the outside point before its first inside one, because that point is
        // moved onto the edge to become the crossing. The slot is filled before the run is
        // counted.
        istart[runs] = k > 1 ? k - 1 : 1;
        if (k > 1) {
            // That outside point would have to be the exit crossing of one run and the entry
            // crossing of the next, which a single array element cannot hold. Its original
            // coordinates are put back and the earlier run is reopened with its old start. With
            // points 1-3 and 5-7 of 7 inside, the first run is 1..4; at k = 5 point 4 is restored
            // and the result is the single run 1..7.
            if (runs > 0 && k - iend[runs - 1] == 1) {
                --runs;  // one outside point between two runs: they are one run
                x(k - 1) = saved_x;
                y(k - 1) = saved_y;
            } else {
                bisect_to_edge(x(k - 1), y(k - 1), x(k), y(k), w);
            }
        }
        while (k <= n && inside(k))
            ++k;
        iend[runs] = k < n ? k : n;
        if (iend[runs] > istart[runs])
            ++runs;
        if (k > n)
            break;
        // Keep the original coordinates before the point is moved to the edge; the merge above
        // needs them if the line comes back in at the very next point.
        saved_x = x(k);
        saved_y = y(k);
        bisect_to_edge(x(k), y(k), x(k - 1), y(k - 1), w);
        if (k >= n)
            break;
    }
    return runs;
}

// Runs inside a geographic window (WINDOW_LINE with a mode other than 1): the
// crossing points are found in longitude and latitude and written back in grid
// coordinates. A point that does not convert counts as outside and is not moved.
template <class T>
int32_t window_runs_geographic(int32_t n, T* x, T* y, const double* window, int32_t zone, const double* rec,
                               int32_t* istart, int32_t* iend)
{
    if (n < 1)
        return 0;
    // The geographic limits are elements 4 to 7 of the window, in the order longitude min and max,
    // latitude min and max; the grid limits are elements 0 to 3.
    const T w[4] = {static_cast<T>(window[4]), static_cast<T>(window[5]), static_cast<T>(window[6]),
                    static_cast<T>(window[7])};
    int32_t runs = 0;
    T prev_lon = 0, prev_lat = 0;
    bool prev_inside = false, prev_ok = false;
    // If the crossing cannot be converted back to grid coordinates, the array keeps the
    // coordinates it had.
    auto store = [&](int f, T lon, T lat) {
        double e = 0.0, nn = 0.0;
        if (geographic_to_grid(lon, lat, zone, rec, e, nn) == kConverted) {
            x[f - 1] = static_cast<T>(e);
            y[f - 1] = static_cast<T>(nn);
        }
    };
    for (int f = 1; f <= n; ++f) {
        double lon_d = 0.0, lat_d = 0.0;
        const bool ok = grid_to_geographic(x[f - 1], y[f - 1], zone, rec, lon_d, lat_d) == kConverted;
        T lon = static_cast<T>(lon_d), lat = static_cast<T>(lat_d);
        const bool inside = ok && position_code(lon, lat, w) == 0;
        if (!inside && f > 1 && prev_inside) {
            // While prev_inside holds, a run is open with its start in istart[runs]. It is counted
            // only on closing, so runs doubles as the index of the open run.
            if (f > istart[runs]) {
                ++runs;
                iend[runs - 1] = f;
            }
            if (ok) {
                bisect_to_edge(lon, lat, prev_lon, prev_lat, w);
                store(f, lon, lat);
            }
        } else if (inside && f == 1) {
            istart[runs] = 1;
        } else if (inside && !prev_inside) {
            istart[runs] = f - 1;
            if (prev_ok) {
                T plon = prev_lon, plat = prev_lat;
                bisect_to_edge(plon, plat, lon, lat, w);
                store(f - 1, plon, plat);
            }
        }
        prev_lon = lon;
        prev_lat = lat;
        prev_inside = inside;
        prev_ok = ok;
    }
    // A run still open at the end of the line closes at the last point. It needs two points, so a
    // line of one inside point gives no run.
    if (prev_inside && n - istart[runs] >= 1) {
        ++runs;
        iend[runs - 1] = n;
    }
    return runs;
}

// Converts in place: x and y go from easting and northing to longitude and latitude, or the other
// way. A failure marks that point alone and the rest of the line is still converted.
template <class T>
void convert_line(int32_t n, T* x, T* y, int32_t zone, const double* rec, bool to_geographic)
{
    // Each point is converted on its own from the read-only record, so long
    // lines are shared among threads with the same results.
#pragma omp parallel for schedule(static) if (n >= 8192)
    for (int32_t i = 0; i < n; ++i) {
        double u = 0.0, v = 0.0;
        const int32_t status = to_geographic ? grid_to_geographic(x[i], y[i], zone, rec, u, v)
                                             : geographic_to_grid(x[i], y[i], zone, rec, u, v);
        if (status != kConverted)
            u = v = kFailedPoint;
        x[i] = static_cast<T>(u);
        y[i] = static_cast<T>(v);
    }
}

// Graticule interval and first and last ticks (SETGRT).
void graticule(double& step, double vmin, double vmax, float reflen, double& start, double& end)
{
    const double range = std::fabs(vmax - vmin);
    const double ref = std::fabs(static_cast<double>(reflen));
    // A step of nearly 0 asks for an automatic interval, a negative one is a percentage of reflen,
    // and a positive one is used as given.
    const bool automatic = std::fabs(step) < kFloat1em2;
    // With no usable reference length, or a range under 1 % of it, no ticks are worked out and
    // start and end keep the caller's values.
    if (ref < kFloat1em3 || range / ref * 100.0 < 1.0) {
        if (automatic)
            step = range;
        return;
    }
    if (automatic) {
        // Allows about one interval per 5 % of reflen, held between 3 and 20. A range of 730 with
        // reflen 1000 gives 14.6, rounded to 15.
        const double nmax = std::fmin(std::round(std::fmax(3.0, range * 100.0 / (5.0 * ref))), 20.0);
        double s = 1.0;
        const double factors[3] = {2.0, 2.5, 2.0};  // 1, 2, 5, 10, 20, 50, ...
        // For that range of 730 and limit of 15, s goes 1, 2, 5, 10, 20, 50 and stops there, since
        // 730 / 50 rounds to 15.
        for (int i = 0; std::round(range / s) > nmax && i < 400; ++i)
            s *= factors[i % 3];
        // Small ranges go down by tens until two intervals fit, which can overshoot the limit; the
        // two steps below then widen s again. Range 1.5 with a limit of 6 takes s from 1 to 0.1
        // (15 intervals), then 0.2 and finally 0.5 (3 intervals).
        for (int i = 0; range / s < 2.0 && i < 400; ++i)
            s /= 10.0;
        if (std::round(range / s) > nmax)
            s *= 2.0;
        if (std::round(range / s) > nmax)
            s *= 2.5;
        if (std::round(range / s) < 2.0)
            s = range;
        step = s;
    } else if (step <= -kFloat1em2) {
        step = -step * ref / 100.0;
    }
    start = std::fmin(vmin, vmax);
    end = std::fmax(vmin, vmax);
    if (range > step) {
        // Truncation goes towards zero, so a positive start can land below the range and needs one
        // step more, while a negative one is already inside. With step 50, 120 gives 100 and then
        // 150, and -120 gives -100. The slack of 1 % of a step keeps a tick that misses the limit
        // by a hair.
        double first = std::trunc(start / step) * step;
        if (first < start - kFloat1em2 * step)
            first += step;
        double last = std::round(end / step) * step;
        if (last > end + kFloat1em2 * step)
            last -= step;
        start = first;
        end = last;
    }
}

// Line densification (INTERP_LINE with single = false, INTERP_LINE_4 with true).
template <class C, class W>
void densify_line(int32_t& n_io, C* xa, C* ya, float* va, float q, float reflen, W* wx, W* wy, float* wv,
                  bool single)
{
    const int32_t n = n_io;
    if (n < 2) {
        // A single point is copied out at distance 0. Elsewhere in this function a returned count
        // of 0 means that no curve was produced.
        if (n == 1) {
            wx[0] = static_cast<W>(xa[0]);
            wy[0] = static_cast<W>(ya[0]);
            wv[0] = 0.0f;
        } else {
            n_io = 0;
        }
        return;
    }
    // The wanted point spacing: q is a percentage of reflen, so q = 2 with reflen 500 gives 10.
    // When single is false and reflen is not positive, q is itself the spacing.
    const double e = single ? static_cast<double>(q * reflen / 100.0f)
                            : (reflen > 0.0f ? static_cast<double>((q / 100.0f) * reflen) : static_cast<double>(q));
    // The work arrays are inputs at this point, so they must be read before any result is written
    // to them.
    const bool continuation = wx[0] != 0 && wv[0] == kContinuationMark;
    const double offset = continuation ? static_cast<double>(wx[0]) : 0.0;
    // Written as a negation so that a NaN spacing is refused too.
    if (!(e > 0.0)) {
        n_io = 0;
        return;
    }
    // Thinning compacts the arrays in place and may drop or overwrite the last point, so both ends
    // are saved first.
    const double first_x = xa[0], first_y = ya[0], last_x = xa[n - 1], last_y = ya[n - 1];
    const float last_v = va[n - 1];
    // Thinning.
    const double thin = single ? e : e / 100.0;
    int m = 1;
    for (int i = 1; i < n; ++i) {
        // Distance is measured from the last point kept, not from the previous input point, so a
        // series of tiny moves still adds up to a kept point.
        if (std::hypot(xa[i] - xa[m - 1], ya[i] - ya[m - 1]) >= thin) {
            xa[m] = xa[i];
            ya[m] = ya[i];
            va[m] = va[i];
            ++m;
        }
    }
    // Closure.
    const double closing = single ? static_cast<double>(reflen) / 1000.0 : e / 10.0;
    const bool closed = std::hypot(last_x - first_x, last_y - first_y) < closing;
    // Only the first point survived the thinning. A closed line has then shrunk to nothing, while
    // an open one becomes the straight piece between its two ends.
    if (m < 2) {
        if (closed) {
            n_io = 0;
            return;
        }
        m = 2;
    }
    // The last kept point gives way to the true end, or to the first point on a closed line so
    // that the curve meets itself exactly.
    xa[m - 1] = static_cast<C>(closed ? first_x : last_x);
    ya[m - 1] = static_cast<C>(closed ? first_y : last_y);
    va[m - 1] = closed ? va[0] : last_v;

    // The kept points, with one neighbour beyond each end.
    std::vector<double> px(static_cast<std::size_t>(m) + 2), py(px.size()), pv(px.size());
    for (int i = 0; i < m; ++i) {
        px[i + 1] = xa[i];
        py[i + 1] = ya[i];
        pv[i + 1] = va[i];
    }
    // Kept points sit at 1..m. On a closed line point m equals point 1, so the neighbours beyond
    // the ends are m - 1 and 2, and the tangent is continuous across the joint. An open line is
    // extended in a straight line instead.
    if (closed) {
        px[0] = px[m - 1], py[0] = py[m - 1], pv[0] = pv[m - 1];
        px[m + 1] = px[2], py[m + 1] = py[2], pv[m + 1] = pv[2];
    } else {
        px[0] = 2 * px[1] - px[2], py[0] = 2 * py[1] - py[2], pv[0] = 2 * pv[1] - pv[2];
        px[m + 1] = 2 * px[m] - px[m - 1], py[m + 1] = 2 * py[m] - py[m - 1], pv[m + 1] = 2 * pv[m] - pv[m - 1];
    }
    std::vector<double> len(static_cast<std::size_t>(m) + 1);  // len[i]: from point i to i + 1 (0..m)
    double total = 0.0;
    for (int i = 0; i <= m; ++i) {
        len[i] = std::hypot(px[i + 1] - px[i], py[i + 1] - py[i]);
        if (i >= 1 && i < m)
            total += len[i];
    }
    if (continuation && !(offset >= 0.0 && offset < total)) {
        n_io = 0;
        return;
    }
    const double remaining = total - offset;
    // The number of points to put out. The arrays xa, ya, va, wx, wy and wv must all have room for
    // it, which can be far more than the input count.
    long k_out;
    if (single) {
        k_out = std::lround(100.0 * remaining / (static_cast<double>(reflen) * q)) + 1;
        if (k_out > 4095)
            k_out = 4095;
        if (k_out < 4) {
            n_io = 0;
            return;
        }
    } else {
        // At least as many points as were kept, so a coarse spacing does not thin the line
        // further.
        k_out = std::max<long>(m, std::lround(remaining / e) + 1);
    }
    // The spacing is stretched or shrunk so that a whole number of steps ends on the last point:
    // 1004 units at a wanted 10 give 101 points, 10.04 apart.
    const double spacing = remaining / static_cast<double>(k_out - 1);

    std::vector<double> ox, oy, ov;
    ox.reserve(static_cast<std::size_t>(k_out));
    oy.reserve(ox.capacity());
    ov.reserve(ox.capacity());
    long j = 0;
    // A fresh line starts with its first point unchanged, so the distance steps begin at 1. A
    // continuation begins with step 0, which falls at the offset.
    if (!continuation) {
        ox.push_back(px[1]);
        oy.push_back(py[1]);
        ov.push_back(pv[1]);
        j = 1;
    }
    double seg_start = 0.0;
    for (int l = 1; l < m && static_cast<long>(ox.size()) < k_out; ++l) {
        const double h = std::fmax(len[l], kMinSegment);
        const double h0 = std::fmax(len[l - 1], kMinSegment), h2 = std::fmax(len[l + 1], kMinSegment);
        // s is the slope at point l of the parabola through l and its two neighbours, and c is
        // that parabola's quadratic term. The last term vanishes at both ends of the segment and
        // turns the slope at d = h into the same kind of slope for point l + 1. The curve
        // therefore passes through the kept points, and adjoining pieces share a tangent.
        auto cubic = [&](const std::vector<double>& p, double d) {
            const double m0 = (p[l] - p[l - 1]) / h0, m1 = (p[l + 1] - p[l]) / h, m2 = (p[l + 2] - p[l + 1]) / h2;
            const double s = (h0 * m1 + h * m0) / (h0 + h);
            const double c = (m1 - m0) / (h0 + h);
            const double c2 = (m2 - m1) / (h + h2);
            return p[l] + s * d + c * d * d + ((c2 - c) / h) * d * d * (d - h);
        };
        for (;;) {
            // Distances run along the chords between kept points, not along the curve itself. A
            // target beyond this chord is left for the next segment with j unchanged.
            const double target = static_cast<double>(j) * spacing + offset;
            if (target > seg_start + h || target < seg_start - kMinSegment || static_cast<long>(ox.size()) >= k_out)
                break;
            const double d = target - seg_start;
            ox.push_back(cubic(px, d));
            oy.push_back(cubic(py, d));
            ov.push_back(cubic(pv, d));
            ++j;
        }
        seg_start += h;
    }
    // Rounding can put the final target just past the last segment; the end point itself then
    // completes the line.
    if (static_cast<long>(ox.size()) < k_out) {
        ox.push_back(px[m]);
        oy.push_back(py[m]);
        ov.push_back(pv[m]);
    }
    // Distances go out in percent of reflen or, without one, in map units, and they start from 0
    // for a continuation too. A spacing of 10 with reflen 500 gives 0, 2, 4 and so on.
    const bool percent = single || reflen > 0.0f;
    const double unit = percent ? 100.0 / static_cast<double>(reflen) : 1.0;
    for (std::size_t i = 0; i < ox.size(); ++i) {
        wx[i] = static_cast<W>(ox[i]);
        wy[i] = static_cast<W>(oy[i]);
        xa[i] = static_cast<C>(ox[i]);
        ya[i] = static_cast<C>(oy[i]);
        va[i] = static_cast<float>(ov[i]);
        wv[i] = static_cast<float>(static_cast<double>(i) * spacing * unit);
    }
    n_io = static_cast<int32_t>(ox.size());
}

} // namespace

} // namespace geodesy

using namespace geodesy;

// step is both input and output: the interval chosen or converted replaces the value passed in.
extern "C" QUANTREL_API void SETGRT(double* step, const double* vmin, const double* vmax, const float* reflen,
                                    double* start, double* end)
{
    graticule(*step, *vmin, *vmax, *reflen, *start, *end);
}

// n goes in as the number of input points and comes back as the number put out. The curve
// overwrites x, y and v as well as filling the work arrays.
extern "C" QUANTREL_API void INTERP_LINE(int32_t* n, double* x, double* y, float* v, const float* q,
                                         const float* reflen, double* wx, double* wy, float* wv)
{
    densify_line(*n, x, y, v, *q, *reflen, wx, wy, wv, false);
}

// Besides the float coordinates this follows other rules than INTERP_LINE: coarser thinning, 4 to
// 4095 points, and q taken as a percentage whatever the sign of reflen.
extern "C" QUANTREL_API void INTERP_LINE_4(int32_t* n, float* x, float* y, float* v, const float* q,
                                           const float* reflen, float* wx, float* wy, float* wv)
{
    densify_line(*n, x, y, v, *q, *reflen, wx, wy, wv, true);
}

extern "C" QUANTREL_API void EN2LL_LINE(const int32_t* n, double* x, double* y, const int32_t* zone,
                                        const double* projrec)
{
    convert_line(*n, x, y, *zone, projrec, true);
}

extern "C" QUANTREL_API void LL2EN_LINE(const int32_t* n, double* x, double* y, const int32_t* zone,
                                        const double* projrec)
{
    convert_line(*n, x, y, *zone, projrec, false);
}

extern "C" QUANTREL_API void EN2LL_LINE_4(const int32_t* n, float* x, float* y, const int32_t* zone,
                                          const double* projrec)
{
    convert_line(*n, x, y, *zone, projrec, true);
}

extern "C" QUANTREL_API void LL2EN_LINE_4(const int32_t* n, float* x, float* y, const int32_t* zone,
                                          const double* projrec)
{
    convert_line(*n, x, y, *zone, projrec, false);
}

extern "C" QUANTREL_API int32_t INWIN(const double* x, const double* y, const double* window)
{
    return position_code(*x, *y, window);
}

extern "C" QUANTREL_API int32_t INWIN4(const float* x, const float* y, const float* window)
{
    return position_code(*x, *y, window);
}

extern "C" QUANTREL_API void WINDOW_LINE_TO_BOX(const int32_t* n, double* x, double* y, const double* window,
                                                int32_t* nseg, int32_t* istart, int32_t* iend)
{
    *nseg = window_runs_grid(*n, x, y, window, istart, iend);
}

// zone and projrec are used only when mode is not 1.
extern "C" QUANTREL_API void WINDOW_LINE(const int32_t* n, double* x, double* y, const int32_t* mode,
                                         const double* window, int32_t* nseg, int32_t* istart, int32_t* iend,
                                         const void* /*unused1*/, const void* /*unused2*/, const int32_t* zone,
                                         const double* projrec)
{
    *nseg = *mode == 1 ? window_runs_grid(*n, x, y, window, istart, iend)
                       : window_runs_geographic(*n, x, y, window, *zone, projrec, istart, iend);
}

extern "C" QUANTREL_API void WINDOW_LINE_4(const int32_t* n, float* x, float* y, const int32_t* mode,
                                           const double* window, int32_t* nseg, int32_t* istart, int32_t* iend,
                                           const void* /*unused1*/, const void* /*unused2*/, const int32_t* zone,
                                           const double* projrec)
{
    // The grid limits are rounded to float first, so that they are compared in the same precision
    // as the points; the geographic branch does its own narrowing.
    if (*mode == 1) {
        const float w[4] = {static_cast<float>(window[0]), static_cast<float>(window[1]),
                            static_cast<float>(window[2]), static_cast<float>(window[3])};
        *nseg = window_runs_grid(*n, x, y, w, istart, iend);
    } else {
        *nseg = window_runs_geographic(*n, x, y, window, *zone, projrec, istart, iend);
    }
}
