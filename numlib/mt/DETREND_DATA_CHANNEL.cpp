// Removes a slowly varying level from one channel of an interleaved time series,
// segment by segment, and reports the mean and standard deviation of what it
// removed. Three trends:
//  - per segment: the mean of the segment's last R/4 + 1 samples, removed over
//    the whole segment;
//  - one constant: the mean of the last R/8 + 1 samples of the flagged
//    segments, removed from samples 1..NSAMP;
//  - a not-a-knot cubic spline through a lead-in knot, the end level of each
//    flagged segment and the level at its break sample (the constant term of a
//    least-squares quadratic over the samples after the break); each segment
//    loses the spline up to its break and a straight line from the break to
//    its end.
// Segment arrays are (LD, NSEG) 4-byte integers, element (c, k) for channel c.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "numlib/include/quantrel.h"
#include "numlib/interp/CubicSpline.h"

namespace mt {

namespace {

constexpr float kDeterminantFloor = 1e-6f;

struct Channel {
    int32_t ch, nch;
    float* data;
    float* trend;
    std::size_t at(int64_t i) const {
        return static_cast<std::size_t>(ch - 1) + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(nch);
    }
    // Mean of samples first..last (8-byte sum over the count); 0 for none.
    double window_mean(int64_t first, int64_t last) const {
        double sum = 0.0;
        int64_t count = 0;
        for (int64_t i = std::max<int64_t>(first, 1); i <= last; ++i, ++count) sum += data[at(i)];
        return count > 0 ? sum / static_cast<double>(count) : 0.0;
    }
};

struct Statistics {
    int64_t n = 0;
    double s = 0.0, q = 0.0;
    void add(float t) {
        ++n;
        s += t;
        q += static_cast<double>(t * t);
    }
};

// Removes t at sample i and counts it.
void remove_value(const Channel& c, int64_t i, double t, Statistics& stats) {
    const float tf = static_cast<float>(t);
    c.trend[c.at(i)] = tf;
    c.data[c.at(i)] = static_cast<float>(c.data[c.at(i)] - t);
    stats.add(tf);
}

// The constant term of the least-squares quadratic a0 + a1 t + a2 t^2 through
// (t_m, DATA(IBRK + m)), m = R/128 .. R/4, t_m = 1000 m / RATE milliseconds;
// `fallback` when the normal equations are singular.
double break_level(const Channel& c, int64_t ibrk, int32_t r, int32_t rate, double fallback) {
    double s[5] = {}, y0 = 0.0, y1 = 0.0, y2 = 0.0;
    for (int64_t m = r / 128; m <= r / 4; ++m) {
        const double t = 1000.0 * static_cast<double>(m) / static_cast<double>(rate);
        const double y = c.data[c.at(ibrk + m)];
        double p = 1.0;
        for (int e = 0; e < 5; ++e, p *= t) s[e] += p;
        y0 += y;
        y1 += y * t;
        y2 += y * t * t;
    }
    const auto det3 = [](double a, double b, double cc, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + cc * (d * h - e * g);
    };
    const double det = det3(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
    if (!(std::fabs(det) > static_cast<double>(kDeterminantFloor))) return fallback;
    return det3(y0, s[1], s[2], y1, s[2], s[3], y2, s[3], s[4]) / det;
}

} // namespace

} // namespace mt

extern "C" QUANTREL_API void DETREND_DATA_CHANNEL(
    const int32_t* per_segment, const int32_t* mode, const int32_t* window, const int32_t* ld, const int32_t* ch,
    const int32_t* nseg, const int32_t* rate, const int32_t* nch, const int32_t* nsamp, const int32_t* istart,
    const int32_t* ibrk, const int32_t* iend, const int32_t* iuse, const void* /*unused*/, double* tau, double* coef,
    double* mean, double* sdev, const void* /*unused*/, float* trend, float* data) {
    const int32_t n = *nseg, r = *window, lead = *ld;
    if (*nch < 1 || *ch < 1 || *ch > *nch || lead < *ch || n < 0) return;
    const mt::Channel c{*ch, *nch, data, trend};
    const auto seg = [&](const int32_t* a, int32_t k) {
        return static_cast<int64_t>(a[(*ch - 1) + static_cast<std::size_t>(k - 1) * lead]);
    };
    const auto cf = [&](int32_t j) -> double& { return coef[4 * static_cast<std::size_t>(j - 1)]; };
    const std::size_t slot = static_cast<std::size_t>(*ch - 1);
    const bool constant_mode = *mode == 3 || *mode == 5;
    mt::Statistics stats;

    if (*per_segment != 0) {
        std::vector<double> level(static_cast<std::size_t>(n) + 1);
        for (int32_t k = 1; k <= n; ++k) {
            level[k] = c.window_mean(seg(iend, k) - r / 4, seg(iend, k));
            tau[2 * k - 2] = static_cast<double>(seg(istart, k));
            tau[2 * k - 1] = static_cast<double>(seg(iend, k));
            cf(2 * k - 1) = cf(2 * k) = level[k];
        }
        for (int32_t k = 1; k <= n; ++k)
            for (int64_t i = std::max<int64_t>(seg(istart, k), 1); i <= seg(iend, k); ++i)
                mt::remove_value(c, i, level[k], stats);
        if (constant_mode) return;
    } else if (constant_mode) {
        double sum = 0.0;
        int64_t count = 0;
        for (int32_t k = 1; k <= n; ++k) {
            if (seg(iuse, k) != 1) continue;
            for (int64_t i = std::max<int64_t>(seg(iend, k) - r / 8, 1); i <= seg(iend, k); ++i, ++count)
                sum += data[c.at(i)];
        }
        const double u = count > 0 ? sum / static_cast<double>(count) : 0.0;
        for (int32_t j = 1; j <= 2 * n + 1; ++j) {
            cf(j) = u;
            coef[4 * static_cast<std::size_t>(j - 1) + 1] = coef[4 * static_cast<std::size_t>(j - 1) + 2] =
                coef[4 * static_cast<std::size_t>(j - 1) + 3] = 0.0;
        }
        const float uf = static_cast<float>(u);
        for (int64_t i = 1; i <= *nsamp; ++i) {
            trend[c.at(i)] = uf;
            data[c.at(i)] = static_cast<float>(data[c.at(i)] - u);
        }
        mean[slot] = u;
        sdev[slot] = 0.0;
        return;
    } else {
        // Spline trend: lead-in knot, the end knot of each flagged segment, then
        // its break knot (fitted on the data before anything is removed).
        const int64_t p = std::max<int64_t>(n > 0 ? seg(istart, 1) - 1 : 1, 1);
        tau[0] = static_cast<double>(p + 1);
        cf(1) = c.window_mean(std::max<int64_t>(p - r / 8, 1), p);
        std::vector<int32_t> flagged;
        for (int32_t k = 1; k <= n; ++k)
            if (seg(iuse, k) == 1) flagged.push_back(k);
        const int32_t count = static_cast<int32_t>(flagged.size());
        for (int32_t j = 1; j <= count; ++j) {
            const int32_t k = flagged[static_cast<std::size_t>(j - 1)];
            tau[2 * j] = static_cast<double>(seg(iend, k));
            cf(2 * j + 1) = c.window_mean(seg(iend, k) - r / 8, seg(iend, k));
        }
        for (int32_t j = 1; j <= count; ++j) {
            const int32_t k = flagged[static_cast<std::size_t>(j - 1)];
            tau[2 * j - 1] = static_cast<double>(seg(ibrk, k));
            cf(2 * j) = *rate >= 1 ? mt::break_level(c, seg(ibrk, k), r, *rate, cf(2 * j + 1)) : cf(2 * j + 1);
        }
        const int32_t knots = 2 * count + 1;
        interp::cubic_spline_fit(knots, tau, coef, interp::kEndNotAKnot, interp::kEndNotAKnot);
        const auto spline = [&](int64_t x) { return interp::cubic_spline_value(knots, tau, coef, static_cast<double>(x)); };
        for (int32_t k = 1; k <= n; ++k) {
            const int64_t first = seg(istart, k), brk = seg(ibrk, k), last = seg(iend, k);
            for (int64_t i = std::max<int64_t>(first, 1); i <= brk; ++i)
                mt::remove_value(c, i, static_cast<float>(spline(i)), stats);
            const double a = spline(brk + 1);
            const double b = spline(last);
            const double span = static_cast<double>(last - brk - 1);
            for (int64_t i = std::max<int64_t>(brk + 1, 1); i <= last; ++i)
                mt::remove_value(c, i, span > 0.0 ? a + static_cast<double>(i - (brk + 1)) * (b - a) / span : a, stats);
        }
    }

    if (stats.n == 0) {
        mean[slot] = sdev[slot] = 0.0;
        return;
    }
    const double nn = static_cast<double>(stats.n);
    mean[slot] = stats.s / nn;
    sdev[slot] = std::sqrt(std::fabs(stats.q / nn - (stats.s / nn) * (stats.s / nn)));
}
