// Synthetic telluric channel values: a not-a-knot cubic spline through the
// tabulated (position, value) points of a channel, followed in each segment by
// a quadratic through its three tabulated values, and that quadratic alone.
//
// Telluric table: NSEG rows of NCH records of six 4-byte reals, three
// (position, value) pairs; record (c, k) at 1-based position c + (k - 1) NCH.
// Spline coefficient store: (4, NCH, 3 NSEG) 8-byte reals, channel c's knot j
// at (1..4, c, j). Channel arrays interleave NCH channels per record.
#include <algorithm>
#include <cstdint>

#include "numlib/include/quantrel.h"
#include "numlib/interp/CubicSpline.h"

namespace mt {

namespace {

std::size_t element(int32_t ch, int64_t sample, int32_t nch) {
    return static_cast<std::size_t>(ch - 1) + static_cast<std::size_t>(sample - 1) * static_cast<std::size_t>(nch);
}

// Fills samples s..e of the channel with the quadratic that takes vs, vm, ve at
// s, m, e: i (i a + b) + vs at sample s + i.
void quadratic_segment(int32_t ch, int32_t s, int32_t m, int32_t e, double vs, double vm, double ve, int32_t nch,
                       float* out) {
    if (e < s || nch < 1 || ch < 1 || ch > nch || s < 1) return;
    const int32_t d = e - s;
    const int32_t mm = m - s;
    const double den = static_cast<double>(static_cast<float>(mm) * static_cast<float>(d) * static_cast<float>(e - m));
    const double d2 = vm - vs;
    const double d3 = ve - vs;
    const double dd = static_cast<double>(static_cast<int64_t>(d) * d);
    const double m2 = static_cast<double>(static_cast<int64_t>(mm) * mm);
    const double b = (dd * d2 - m2 * d3) / den;
    const double a = -((d * d2 - mm * d3) / den);
    for (int32_t i = 0; i <= d; ++i) out[element(ch, static_cast<int64_t>(s) + i, nch)] = static_cast<float>(i * (i * a + b) + vs);
}

} // namespace

} // namespace mt

extern "C" {

QUANTREL_API void EVALUATE_TELLURIC_QUADRATIC(const int32_t* ch, const int32_t* s, const int32_t* m,
                                              const int32_t* e, const double* vs, const double* vm,
                                              const double* ve, const int32_t* nch, const void* /*unused*/,
                                              float* output) {
    mt::quadratic_segment(*ch, *s, *m, *e, *vs, *vm, *ve, *nch, output);
}

QUANTREL_API void EVALUATE_TELLURIC(const int32_t* quadratic_only, const void* /*unused*/, const int32_t* ld,
                                    const int32_t* ch, const int32_t* nseg, const int32_t* nch,
                                    const void* /*unused*/, const int32_t* istart, const int32_t* ispl,
                                    const int32_t* iend, const void* /*unused*/, double* knots, double* coef,
                                    const float* table, double* store, float* output) {
    const int32_t c = *ch, n = *nseg, channels = *nch, lead = *ld;
    if (n < 1 || channels < 1 || c < 1 || c > channels || lead < c) return;
    const auto index = [&](const int32_t* a, int32_t k) { return a[(c - 1) + static_cast<std::size_t>(k - 1) * lead]; };
    const auto record = [&](int32_t k) { return table + 6 * (static_cast<std::size_t>(c - 1) + static_cast<std::size_t>(k - 1) * channels); };

    const int32_t count = 3 * n;
    for (int32_t k = 1; k <= n; ++k) {
        const float* r = record(k);
        for (int32_t p = 0; p < 3; ++p) {
            const std::size_t j = static_cast<std::size_t>(3 * (k - 1) + p);
            knots[j] = r[2 * p];
            coef[4 * j] = r[2 * p + 1];
        }
    }
    interp::cubic_spline_fit(count, knots, coef, interp::kEndNotAKnot, interp::kEndNotAKnot);
    for (int32_t j = 0; j < count; ++j)
        for (int32_t q = 0; q < 4; ++q)
            store[q + 4 * (static_cast<std::size_t>(c - 1) + static_cast<std::size_t>(j) * channels)] = coef[4 * static_cast<std::size_t>(j) + q];

    for (int32_t k = 1; k <= n; ++k) {
        int32_t a = index(istart, k);
        if (*quadratic_only == 0) {
            for (int32_t i = std::max(1, index(istart, k)); i <= index(ispl, k); ++i)
                output[mt::element(c, i, channels)] =
                    static_cast<float>(interp::cubic_spline_value(count, knots, coef, static_cast<double>(i)));
            a = index(ispl, k) + 1;
        }
        const int32_t b = index(iend, k);
        if (b < a) continue;
        const float* r = record(k);
        mt::quadratic_segment(c, a, (a + b) / 2, b, r[1], r[3], r[5], channels, output);
    }
}

} // extern "C"
