// The minimum-curvature kernels (see MincKernels.h): point accumulation, node
// constraints after Briggs (1974), the filling of empty nodes and the
// successive over-relaxation with free-edge border stencils.
//
// The relaxation is Gauss-Seidel in storage order: a node sees the new values
// of every node before it (rows below, nodes to its west) and the old values
// of every node after it. Node (i, j) reads rows j - 2 .. j + 2 and columns
// i - 2 .. i + 2 only, so row j + 1 may run two columns behind row j: while row
// j updates column c, row j + 1 updates column c - 2, and each sees exactly
// what it would see in storage order. The sweep runs on this wavefront:
//  - four rows (a band) at a time, as the four lanes of one SSE vector: at
//    step t, row j0 + k updates column t - 2k; the lanes' neighbours come from
//    a window of the band's step values and the rows below and above;
//  - four bands (a stripe) at a time, each band 8 steps behind the one below,
//    so that the four bands' steps are independent work for the processor;
//  - stripes one after another, or in several threads, each stripe waiting
//    until the stripe below is far enough ahead.
// Where the processor has AVX-512 the relaxation runs bands of sixteen rows
// instead, on a copy of the lattice that holds each step's sixteen nodes side
// by side (WideRelax below), in one thread: that sweep is bound by the traffic
// to memory, and threads made it no faster (slower on a busy machine).
// Every node gets the operations of the sweep in storage order, in the same
// order, so the values and the sweep's largest change are the same bit for
// bit whatever the number of threads.
#include "numlib/triangulation/MincKernels.h"

#include "base/LargeBlockAllocator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <new>
#include <optional>
#include <vector>
#include <cstdio>
#include <thread>

#if defined(_OPENMP)
#include <omp.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace triangulation {

namespace {

constexpr float kRoundingNudge = 0.000001f;  // added before rounding to the nearest node
constexpr float kLowerNodeMargin = 0.4999f;  // beyond half-way by this little still goes to the lower node
constexpr float kFixedDistance2 = 0.0001f;   // squared offset up to which a node is fixed
constexpr float kIgnoredChange = 1e8f;       // changes this large do not count in M
constexpr float kStartFactor = 1.3f;
constexpr float kLargestRaisedFactor = 1.6f;
constexpr float kFactorStep = 0.1f;
constexpr float kRaisingRatio = 0.8f;        // a change falling more slowly than this raises the factor
constexpr float kLoweringOffset = 9.11f;     // a grown change lowers it by trunc(10 ratio - 9.11) steps
constexpr float kNoChangeYet = 1e32f;
constexpr float kNoPreviousChange = 1e20f;
constexpr int32_t kNoBestYet = 10000;
constexpr int32_t kLeastRelaxSide = 5;
constexpr int32_t kLeastFillSide = 8;         // window passes need a lattice above this
constexpr int32_t kWindowPassSpacing = 8;     // the pass limit is max(NC, NR) / 8
constexpr int32_t kRowFillFirst = 5;          // row fill: rows 5, 9, 13, ...
constexpr int32_t kRowFillStep = 4;

// The record of an interior constrained node: Briggs' B0..B3, which weight
// four of the node's neighbours P0..P3 chosen by the quadrant of the data,
// then B4 (the data value's term) and B5 (the reciprocal of the diagonal).
//   quadrant  P0  P1  P2  P3
//   1         SE  S   W   NW
//   2         SW  S   E   NE
//   3         NW  N   E   SE
//   4         NE  N   W   SW
// P1 is the vertical and P2 the horizontal neighbour on the data's side; P0
// and P3 are the two ends of one diagonal (SE-NW in the odd quadrants, SW-NE
// in the even ones), P0 the southern end in quadrants 1 and 2 and the
// northern end in 3 and 4.
constexpr int kConstraintValues = 6;
enum ConstraintEntry { kB0, kB1, kB2, kB3, kB4, kB5 };

// The neighbours of an interior node.
struct Neighbours {
    float e, w, n, s, ne, nw, se, sw, ee, ww, nn, ss;
};

// The interior stencils, every sum and difference taken left to right as
// written here, in single precision (the lanes of BandRun::lane_step do the
// same operations in the same order, and so give the same bits).
// Free node:
//   (8 (E + W + N + S) - 2 (NE + NW + SE + SW) - (EE + WW + NN + SS)) / 20
inline float free_stencil(const Neighbours& a) {
    return (8.0f * (a.e + a.w + a.n + a.s) - 2.0f * (a.ne + a.nw + a.se + a.sw) - (a.ee + a.ww + a.nn + a.ss)) /
           20.0f;
}

// Constrained node of quadrant q with B0..B5 in b:
//   B5 (W + E + N + S - (WW + EE + NN + SS) / 4 - (NW + NE + SW + SE) / 2
//       + B4 + B0 P0 + B1 P1 + B2 P2 + B3 P3)
inline float constrained_stencil(const Neighbours& a, int8_t q, const float* b) {
    float p0, p1, p2, p3;
    switch (q) {
    case 1: p0 = a.se, p1 = a.s, p2 = a.w, p3 = a.nw; break;
    case 2: p0 = a.sw, p1 = a.s, p2 = a.e, p3 = a.ne; break;
    case 3: p0 = a.nw, p1 = a.n, p2 = a.e, p3 = a.se; break;
    default: p0 = a.ne, p1 = a.n, p2 = a.w, p3 = a.sw; break; // 4
    }
    return b[kB5] * (a.w + a.e + a.n + a.s - 0.25f * (a.ww + a.ee + a.nn + a.ss) -
                     0.5f * (a.nw + a.ne + a.sw + a.se) + b[kB4] + b[kB0] * p0 + b[kB1] * p1 + b[kB2] * p2 +
                     b[kB3] * p3);
}

// The lattice of one relaxation and the factor of the current sweep.
struct RelaxLattice {
    int32_t nc;
    int32_t nr;
    float* u;
    const int8_t* flag;
    const float* rec;
    float omega;
};

// Stencil of an interior node (1-based position p in the lattice): free for
// flag 0, else the constraint of quadrant q with B0..B5 in r.
inline float interior_stencil(const float* p, std::ptrdiff_t nc, int8_t q, const float* r) {
    const Neighbours a{.e = p[1],       .w = p[-1],      .n = p[nc],      .s = p[-nc],
                       .ne = p[nc + 1], .nw = p[nc - 1], .se = p[-nc + 1], .sw = p[-nc - 1],
                       .ee = p[2],      .ww = p[-2],     .nn = p[2 * nc], .ss = p[-2 * nc]};
    return q == kMincNodeFree ? free_stencil(a) : constrained_stencil(a, q, r);
}

// Stencil of a node in the two outer rows or columns: the free-edge forms for
// the lower left corner, mirrored (E and W, or N and S, exchanged) for the
// other sides. Only neighbours inside the lattice are read.
// node(i, j) reads the value of node (i, j) of a lattice of nc x nr nodes.
template <typename Node>
float border_stencil(const Node& node, int32_t nc, int32_t nr, int32_t i, int32_t j) {
    int32_t ci = 3, cj = 3; // 1 or 2: distance class from the nearer edge; 3 interior
    int32_t sx = 1, sy = 1;
    if (i <= 2) ci = i;
    else if (i >= nc - 1) ci = nc - i + 1, sx = -1;
    if (j <= 2) cj = j;
    else if (j >= nr - 1) cj = nr - j + 1, sy = -1;
    // Neighbour (di, dj) in the mirrored frame.
    auto at = [&](int32_t di, int32_t dj) { return node(i + sx * di, j + sy * dj); };
    const float e = at(1, 0), n = at(0, 1), ne = at(1, 1), ee = at(2, 0), nn = at(0, 2);
    switch (ci * 4 + cj) {
    case 1 * 4 + 1:
        return (2.0f * (e + n) - ee - nn) / 2.0f;
    case 2 * 4 + 1: {
        const float w = at(-1, 0), nw = at(-1, 1);
        return (2.0f * w + 4.0f * (e + n) - ee - nw - ne - nn) / 6.0f;
    }
    case 3 * 4 + 1: {
        const float w = at(-1, 0), nw = at(-1, 1), ww = at(-2, 0);
        return (4.0f * (w + e + n) - nw - ne - nn - ww - ee) / 7.0f;
    }
    case 1 * 4 + 2: {
        const float s = at(0, -1), se = at(1, -1);
        return (2.0f * s + 4.0f * (e + n) - se - ee - ne - nn) / 6.0f;
    }
    case 2 * 4 + 2: {
        const float w = at(-1, 0), s = at(0, -1), nw = at(-1, 1), se = at(1, -1);
        return (8.0f * (e + n) + 4.0f * (w + s) - 2.0f * ne - nw - se - ee - nn) / 18.0f;
    }
    case 3 * 4 + 2: {
        const float w = at(-1, 0), s = at(0, -1), nw = at(-1, 1), sw = at(-1, -1), se = at(1, -1), ww = at(-2, 0);
        return (8.0f * (w + e + n) + 4.0f * s - 2.0f * (nw + ne) - sw - se - nn - ww - ee) / 19.0f;
    }
    case 1 * 4 + 3: {
        const float s = at(0, -1), se = at(1, -1), ss = at(0, -2);
        return (4.0f * (e + n + s) - ee - ne - se - nn - ss) / 7.0f;
    }
    default: { // 2 * 4 + 3
        const float w = at(-1, 0), s = at(0, -1), nw = at(-1, 1), sw = at(-1, -1), se = at(1, -1), ss = at(0, -2);
        return (4.0f * w + 8.0f * (e + n + s) - 2.0f * (ne + se) - nw - sw - ee - nn - ss) / 19.0f;
    }
    }
}

// The border stencil of node (i, j) of a lattice stored row by row.
float border_stencil(const RelaxLattice& g, int32_t i, int32_t j) {
    const float* u = g.u;
    const std::ptrdiff_t nc = g.nc;
    return border_stencil([u, nc](int32_t a, int32_t b) { return u[(b - 1) * nc + (a - 1)]; }, g.nc, g.nr, i, j);
}

// Keeps in m the change of largest magnitude, the later one on a tie.
inline void track_change(float change, float& m) {
    const float a = std::fabs(change);
    if (a < kIgnoredChange && a >= std::fabs(m)) m = change;
}

// Relaxes node (i, j) (1-based) as the sweep in storage order does, with m the
// largest change of its row so far.
inline void relax_node(const RelaxLattice& g, int32_t i, int32_t j, float& m) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j - 1) * g.nc + (i - 1);
    const int8_t f = g.flag[at];
    if (f < 0) return;
    float* p = g.u + at;
    const float old = *p;
    const bool interior = i >= 3 && i <= g.nc - 2 && j >= 3 && j <= g.nr - 2;
    const float v = interior ? interior_stencil(p, g.nc, f, g.rec + at * kMincRecordValues) : border_stencil(g, i, j);
    const float updated = old + g.omega * (v - old);
    *p = updated;
    if (interior) track_change(updated - old, m);
}

// Rows run together in one band, and the skew between consecutive rows.
constexpr int32_t kBandRows = 4;
constexpr int32_t kSkew = 2;
// First step at which every row of a band is at an interior column.
constexpr int32_t kFastFirst = 3 + kSkew * (kBandRows - 1);

// True for a band of four interior rows whose middle steps run as four lanes.
inline bool band_has_lanes(const RelaxLattice& g, int32_t j0, int32_t h) {
    return h == kBandRows && j0 >= 3 && j0 + h - 1 <= g.nr - 2 && kFastFirst <= g.nc - 2;
}

#if defined(__SSE2__)
constexpr bool kLanes = true;

// Lane by lane: mask ? a : b.
inline __m128 choose(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
// (a1, a2, a3, x): a moved one lane down, x into lane 3.
inline __m128 lanes_down(__m128 a, float x) {
    const __m128 t = _mm_shuffle_ps(a, _mm_set_ss(x), _MM_SHUFFLE(0, 0, 3, 3)); // (a3, a3, x, x)
    return _mm_shuffle_ps(a, t, _MM_SHUFFLE(2, 0, 2, 1));
}
// (x, a0, a1, a2): a moved one lane up, x into lane 0.
inline __m128 lanes_up(__m128 a, float x) {
    const __m128 t = _mm_shuffle_ps(_mm_set_ss(x), a, _MM_SHUFFLE(0, 0, 0, 0)); // (x, x, a0, a0)
    return _mm_shuffle_ps(t, a, _MM_SHUFFLE(2, 1, 2, 0));
}
#else
constexpr bool kLanes = false;
#endif

// The constrained nodes of the lane steps of every band with lanes, lane by
// lane: for each step, the four nodes' flags (one byte each), and, for a step
// with a constrained node, B0..B5 in four lanes each (0 for the other lanes).
struct LaneTables {
    std::vector<int32_t> flags;        // per step
    std::vector<float> coefficients;   // 24 per step with a constrained node, then 24 zeros
    std::vector<int64_t> band_flags;   // first step entry of each band
    std::vector<int64_t> band_coefficients; // first coefficient of each band

    void build(const RelaxLattice& g) {
        const int32_t bands = (g.nr + kBandRows - 1) / kBandRows;
        const size_t steps = static_cast<size_t>(std::max(g.nc - 2 - kFastFirst + 1, 0));
        const size_t constrained =
            static_cast<size_t>(std::count_if(g.flag, g.flag + static_cast<std::ptrdiff_t>(g.nc) * g.nr,
                                              [](int8_t f) { return f > 0; }));
        flags.reserve(steps * static_cast<size_t>(bands));
        coefficients.reserve((std::min(constrained, steps * static_cast<size_t>(bands)) + 1) * kConstraintValues *
                             kBandRows);
        band_flags.assign(static_cast<size_t>(bands), 0);
        band_coefficients.assign(static_cast<size_t>(bands), 0);
        for (int32_t b = 0; b < bands; ++b) {
            const int32_t j0 = 1 + b * kBandRows;
            band_flags[static_cast<size_t>(b)] = static_cast<int64_t>(flags.size());
            band_coefficients[static_cast<size_t>(b)] = static_cast<int64_t>(coefficients.size());
            if (!band_has_lanes(g, j0, std::min(kBandRows, g.nr - j0 + 1))) continue;
            for (int32_t tau = kFastFirst; tau <= g.nc - 2; ++tau) {
                uint32_t packed = 0;
                float c[kBandRows][kConstraintValues] = {};
                bool any = false;
                for (int32_t k = 0; k < kBandRows; ++k) {
                    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j0 + k - 1) * g.nc + (tau - kSkew * k - 1);
                    const int8_t f = g.flag[at];
                    packed |= static_cast<uint32_t>(static_cast<uint8_t>(f)) << (8 * k);
                    if (f <= 0) continue;
                    std::copy_n(g.rec + at * kMincRecordValues, kConstraintValues, c[k]);
                    any = true;
                }
                flags.push_back(static_cast<int32_t>(packed));
                if (!any) continue;
                for (int v = 0; v < kConstraintValues; ++v)
                    for (int32_t k = 0; k < kBandRows; ++k) coefficients.push_back(c[k][v]);
            }
        }
        coefficients.insert(coefficients.end(), kConstraintValues * kBandRows, 0.0f);
    }
};

// One band of up to four rows from row j0, relaxed in skewed order: at step
// tau, row j0 + k updates column tau - 2k, one step at a time; the band keeps
// its place between steps. In a band of four interior rows the steps at which
// all four rows are at interior columns run as four lanes.
class BandRun {
public:
    // `window` has room for window_steps(g.nc) step values.
    BandRun(const RelaxLattice& g, const LaneTables& tables, int32_t b, int32_t h, void* window)
        : g_(g), j0_(1 + b * kBandRows), h_(h), last_(g.nc + kSkew * (h - 1)), lanes_last_(g.nc - 2),
          has_lanes_(kLanes && band_has_lanes(g, 1 + b * kBandRows, h)),
          flags_(tables.flags.data() + tables.band_flags[static_cast<size_t>(b)]),
          coefficients_(tables.coefficients.data() + tables.band_coefficients[static_cast<size_t>(b)]) {
#if defined(__SSE2__)
        window_ = static_cast<__m128*>(window);
#else
        (void)window;
#endif
    }

    // Step values a band's window holds for a lattice of nc columns.
    static size_t window_steps(int32_t nc) { return static_cast<size_t>(nc) + 8; }

    // The band's last step (its last row at the last column).
    int32_t last_step() const { return last_; }

    // Step tau (outside 1..last_step() nothing happens).
    [[gnu::always_inline]] void step(int32_t tau) {
        if (has_lanes_ && tau >= kFastFirst && tau <= lanes_last_) lane_step(tau);
        else if (tau >= 1 && tau <= last_) single_step(tau);
    }

    // The steps that run as lanes: first_lane_step() .. last_lane_step(), or
    // none when the first lies beyond the last.
    int32_t first_lane_step() const { return has_lanes_ ? kFastFirst : 1; }
    int32_t last_lane_step() const { return has_lanes_ ? lanes_last_ : 0; }

    // A step that runs as lanes (first_lane_step() .. last_lane_step()), after
    // the band's first such step went through step().
    [[gnu::always_inline]] void lanes(int32_t tau) { lane_step_started(tau); }

    // The rows' largest changes, into m[0 .. h - 1].
    void finish(float* m) {
#if defined(__SSE2__)
        if (lanes_started_) _mm_storeu_ps(row_m_, m_);
#endif
        for (int32_t k = 0; k < h_; ++k) m[k] = row_m_[k];
    }

private:
    [[gnu::noinline]] void single_step(int32_t tau) {
#if defined(__SSE2__)
        if (lanes_started_) {
            _mm_storeu_ps(row_m_, m_);
            lanes_started_ = false;
        }
#endif
        for (int32_t k = 0; k < h_; ++k) {
            const int32_t c = tau - kSkew * k;
            if (c >= 1 && c <= g_.nc) relax_node(g_, c, j0_ + k, row_m_[k]);
        }
    }

#if defined(__SSE2__)
    // The band's nodes of step tau: row j0 + k at column tau - 2k in lane k.
    // The lanes' columns may lie up to 7 columns before the first or 3 after
    // the last; such a lane is never used, and its element, in a row of a
    // band of interior rows, lies inside the lattice.
    __m128 step_values(int32_t tau) const {
        const float* p = g_.u + static_cast<std::ptrdiff_t>(j0_ - 1) * g_.nc + (tau - 1);
        const std::ptrdiff_t next = g_.nc - kSkew;
        return _mm_setr_ps(p[0], p[next], p[2 * next], p[3 * next]);
    }
    [[gnu::always_inline]] void lane_step(int32_t tau) {
        // The window of step values: window_[t] holds step t's values, new
        // ones for the steps done, old ones for the steps to come.
        if (!lanes_started_) {
            for (int32_t d = -4; d <= 4; ++d) window_[tau + d] = step_values(tau + d);
            m_ = _mm_loadu_ps(row_m_);
            row_ = g_.u + static_cast<std::ptrdiff_t>(j0_ - 1) * g_.nc - 1;
            flag_next_ = flags_;
            coefficient_next_ = coefficients_;
            lanes_started_ = true;
        }
        lane_step_started(tau);
    }

    [[gnu::always_inline]] void lane_step_started(int32_t tau) {
        __m128* w = window_ + tau;
        const std::ptrdiff_t nc = g_.nc;
        // The lanes' rows: row j0 + k at column tau - 2k.
        float* node0 = row_ + tau;
        const std::ptrdiff_t next = nc - kSkew;
        const float* below1 = node0 - nc;            // row j0 - 1 at column tau
        const float* above1 = node0 + 3 * next + nc; // row j0 + 4 at column tau - 6

        // The lanes' flags as four integers, and the quadrant's choices.
        const __m128i zero = _mm_setzero_si128();
        __m128i f = _mm_cvtsi32_si128(*flag_next_++);
        f = _mm_unpacklo_epi8(f, f);
        f = _mm_srai_epi32(_mm_unpacklo_epi16(f, f), 24);
        const __m128 q_odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(f, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
        const __m128 q_south = _mm_castsi128_ps(_mm_cmplt_epi32(f, _mm_set1_epi32(3)));
        const __m128 q_west = _mm_castsi128_ps(
            _mm_or_si128(_mm_cmpeq_epi32(f, _mm_set1_epi32(1)), _mm_cmpeq_epi32(f, _mm_set1_epi32(4))));

        // The sums of the stencils in their order, each group of neighbours
        // used up before the next is made (fewer values held at once). Both
        // stencils share the sums of the near and far neighbours (E + W =
        // W + E and EE + WW = WW + EE exactly) and NE + NW of the diagonal
        // ones, whose last two terms they add in different orders.
        const __m128 e = w[1], west = w[-1];
        const __m128 n = lanes_down(w[2], above1[0]);
        const __m128 s = lanes_up(w[-2], below1[0]);
        const __m128 near = _mm_add_ps(_mm_add_ps(_mm_add_ps(e, west), n), s);
        const __m128 p1 = choose(q_south, s, n);
        const __m128 p2 = choose(q_west, west, e);
        const __m128 ne = lanes_down(w[3], above1[1]);
        const __m128 nw = lanes_down(w[1], above1[-1]);
        const __m128 se = lanes_up(w[-1], below1[1]);
        const __m128 sw = lanes_up(w[-3], below1[-1]);
        const __m128 north_pair = _mm_add_ps(ne, nw);
        const __m128 free_diagonal = _mm_add_ps(_mm_add_ps(north_pair, se), sw);        // NE + NW + SE + SW
        const __m128 constrained_diagonal = _mm_add_ps(_mm_add_ps(north_pair, sw), se); // NW + NE + SW + SE
        // P0 and P3: the southern and the northern end of the quadrant's
        // diagonal, exchanged in quadrants 3 and 4.
        const __m128 south_end = choose(q_odd, se, sw);
        const __m128 north_end = choose(q_odd, nw, ne);
        const __m128 exchange = _mm_andnot_ps(q_south, _mm_xor_ps(south_end, north_end));
        const __m128 p0 = _mm_xor_ps(south_end, exchange);
        const __m128 p3 = _mm_xor_ps(north_end, exchange);
        const __m128 nn = _mm_shuffle_ps(w[4], _mm_unpacklo_ps(_mm_set_ss(above1[2]), _mm_set_ss(above1[nc])),
                                         _MM_SHUFFLE(1, 0, 3, 2));
        const __m128 ss = _mm_shuffle_ps(_mm_unpacklo_ps(_mm_set_ss(below1[-nc]), _mm_set_ss(below1[-2])), w[-4],
                                         _MM_SHUFFLE(1, 0, 1, 0));
        const __m128 far = _mm_add_ps(_mm_add_ps(_mm_add_ps(w[2], w[-2]), nn), ss);

        // Free: (8 near - 2 diagonal - far) / 20.
        const __m128 free = _mm_div_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(8.0f), near),
                                                             _mm_mul_ps(_mm_set1_ps(2.0f), free_diagonal)),
                                                  far),
                                       _mm_set1_ps(20.0f));
        // Constrained: B5 (near - far / 4 - diagonal / 2 + B4 + B0 P0 + B1 P1 + B2 P2 + B3 P3).
        const float* r = coefficient_next_;
        auto coefficient = [r](ConstraintEntry b) { return _mm_loadu_ps(r + kBandRows * b); };
        __m128 sum = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(near, _mm_mul_ps(_mm_set1_ps(0.25f), far)),
                                           _mm_mul_ps(_mm_set1_ps(0.5f), constrained_diagonal)),
                                coefficient(kB4));
        sum = _mm_add_ps(sum, _mm_mul_ps(coefficient(kB0), p0));
        sum = _mm_add_ps(sum, _mm_mul_ps(coefficient(kB1), p1));
        sum = _mm_add_ps(sum, _mm_mul_ps(coefficient(kB2), p2));
        sum = _mm_add_ps(sum, _mm_mul_ps(coefficient(kB3), p3));
        const __m128 constrained = _mm_mul_ps(coefficient(kB5), sum);
        coefficient_next_ += _mm_movemask_epi8(_mm_cmpgt_epi32(f, zero)) != 0 ? kConstraintValues * kBandRows : 0;

        const __m128 c = w[0];
        const __m128 v = choose(_mm_castsi128_ps(_mm_cmpeq_epi32(f, zero)), free, constrained);
        const __m128 fixed = _mm_castsi128_ps(_mm_cmplt_epi32(f, zero));
        const __m128 updated = choose(fixed, c, _mm_add_ps(c, _mm_mul_ps(_mm_set1_ps(g_.omega), _mm_sub_ps(v, c))));

        // Back into the lattice.
        _mm_store_ss(node0, updated);
        _mm_store_ss(node0 + next, _mm_shuffle_ps(updated, updated, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_store_ss(node0 + 2 * next, _mm_shuffle_ps(updated, updated, _MM_SHUFFLE(2, 2, 2, 2)));
        _mm_store_ss(node0 + 3 * next, _mm_shuffle_ps(updated, updated, _MM_SHUFFLE(3, 3, 3, 3)));

        // The largest change of each row, the later one on a tie.
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 change = _mm_sub_ps(updated, c);
        const __m128 size = _mm_andnot_ps(sign, change);
        const __m128 keep =
            _mm_and_ps(_mm_cmplt_ps(size, _mm_set1_ps(kIgnoredChange)), _mm_cmpge_ps(size, _mm_andnot_ps(sign, m_)));
        m_ = choose(keep, change, m_);

        // The window moves one step.
        w[0] = updated;
        w[5] = step_values(tau + 5);
    }

    __m128* window_ = nullptr; // steps 0 .. NC + 8
    __m128 m_ = {};
#else
    void lane_step(int32_t) {}
#endif

    const RelaxLattice& g_;
    int32_t j0_;
    int32_t h_;
    int32_t last_;
    int32_t lanes_last_;
    bool has_lanes_;
    bool lanes_started_ = false;
    const int32_t* flags_;
    const float* coefficients_;
    float* row_ = nullptr;                     // row_ + tau: node (tau, j0)
    const int32_t* flag_next_ = nullptr;       // the next lane step's flags
    const float* coefficient_next_ = nullptr;  // and coefficients
    float row_m_[kBandRows] = {};
};

// Bands run in stripes of four: band k of a stripe kGroupSkew steps behind
// band k - 1, which keeps every row two columns behind the row below, so the
// bands of a stripe take their steps together (four independent chains of
// work at once). With several threads each takes stripes in turn (stripe s
// to thread s mod T); a stripe waits, before each chunk of steps, until the
// last row of the stripe below is far enough ahead.
constexpr int32_t kBandsPerStripe = 4;
constexpr int32_t kGroupSkew = kSkew * kBandRows;
constexpr int32_t kStepsPerChunk = 32;

// Combines the rows' largest changes in row order, as a sweep in storage order would.
float combine_rows(const float* m, int32_t nr) {
    float total = 0.0f;
    for (int32_t j = 0; j < nr; ++j)
        if (std::fabs(m[j]) >= std::fabs(total)) total = m[j];
    return total;
}

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// A stripe's progress on a cache line of its own (the stripe above polls it).
struct alignas(64) StripeProgress {
    std::atomic<int32_t> done{0};
};

// Looks at a stripe's progress this often before sleeping until it changes
// (a thread that waits long gives its processor to the one it waits for).
constexpr int32_t kSpinsBeforeSleep = 100;
// Below these sizes the sweep runs in one thread: a sweep must take long
// enough to pay for starting the threads and filling the pipeline.
constexpr int32_t kLeastThreadedColumns = 512;
constexpr int64_t kLeastThreadedNodes = int64_t{1} << 18;
constexpr int32_t kLeastStripesPerThread = 2;

// Processors not busy with other work now: the processors this process may
// use less the tasks the system reports runnable (ourselves excepted). The
// stripes run as a pipeline, in which a thread that loses its processor
// holds up every thread above it, so the sweep takes no more threads than
// there are free processors.
int32_t free_processors() {
    int32_t total = static_cast<int32_t>(std::thread::hardware_concurrency());
    if (total <= 0) total = 1;
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return total;
    double one, five, fifteen;
    int runnable = 0, tasks = 0;
    const int read = std::fscanf(f, "%lf %lf %lf %d/%d", &one, &five, &fifteen, &runnable, &tasks);
    std::fclose(f);
    if (read != 5 || runnable < 1) return total;
    return std::max(1, total - (runnable - 1));
}

int32_t sweep_threads(int32_t nc, int32_t nr, int32_t stripes) {
#if defined(_OPENMP)
    if (nc < kLeastThreadedColumns || static_cast<int64_t>(nc) * nr < kLeastThreadedNodes) return 1;
    const int32_t wanted = std::min(omp_get_max_threads(), stripes / kLeastStripesPerThread);
    if (wanted <= 1) return 1;
    return std::max(1, std::min(wanted, free_processors()));
#else
    (void)nc;
    (void)nr;
    (void)stripes;
    return 1;
#endif
}

// A lattice prepared for relaxation: the lane tables of its bands and the
// work storage of the sweeps.
class RelaxPlan {
public:
    // threads: 0 for the number sweep_threads() chooses.
    RelaxPlan(int32_t nc, int32_t nr, float* u, const int8_t* flag, const float* rec, int32_t threads = 0)
        : g_{nc, nr, u, flag, rec, 1.0f}, bands_((nr + kBandRows - 1) / kBandRows),
          stripes_((bands_ + kBandsPerStripe - 1) / kBandsPerStripe), m_(static_cast<size_t>(nr)),
          done_(static_cast<size_t>(stripes_)) {
        if (kLanes) tables_.build(g_);
        threads_ = threads > 0 ? std::min(threads, stripes_) : sweep_threads(nc, nr, stripes_);
        if (kLanes) windows_.resize(static_cast<size_t>(threads_) * kBandsPerStripe * BandRun::window_steps(nc));
    }

    float sweep(float omega) {
        g_.omega = omega;
        std::fill(m_.begin(), m_.end(), 0.0f);
        const int32_t nr = g_.nr;
        if (threads_ <= 1) {
            for (int32_t stripe = 0; stripe < stripes_; ++stripe) run_stripe(stripe, false, 0);
            return combine_rows(m_.data(), nr);
        }
#if defined(_OPENMP)
        for (StripeProgress& d : done_) d.done.store(0, std::memory_order_relaxed);
#pragma omp parallel num_threads(threads_)
        {
            const int32_t id = omp_get_thread_num();
            const int32_t count = omp_get_num_threads();
            for (int32_t stripe = id; stripe < stripes_; stripe += count) run_stripe(stripe, true, id);
        }
#endif
        return combine_rows(m_.data(), nr);
    }

private:
    // The stripe's bands step by step; with `wait`, each chunk of steps waits
    // for the stripe below and reports its own progress.
    void run_stripe(int32_t stripe, bool wait, int32_t slot) {
        const int32_t nc = g_.nc, nr = g_.nr;
        const int32_t first_band = stripe * kBandsPerStripe;
        const int32_t band_count = std::min(kBandsPerStripe, bands_ - first_band);
        std::optional<BandRun> bands[kBandsPerStripe];
        int32_t last_rows = 0;
        for (int32_t k = 0; k < band_count; ++k) {
            last_rows = std::min(kBandRows, nr - (first_band + k) * kBandRows);
            bands[k].emplace(g_, tables_, first_band + k, last_rows, window_for(slot, k));
        }
        // The stripe's last row runs this many steps behind its first row.
        const int32_t lag = kGroupSkew * (band_count - 1) + kSkew * (last_rows - 1);
        const int32_t last = nc + lag;
        // The stripe's steps at which all four bands run as lanes, each band's
        // first lane step (which sets its lanes up) left to step().
        int32_t all_lanes_first = 1, all_lanes_last = 0;
        if (band_count == kBandsPerStripe) {
            all_lanes_last = nc;
            for (int32_t k = 0; k < band_count; ++k) {
                all_lanes_first = std::max(all_lanes_first, bands[k]->first_lane_step() + kGroupSkew * k + 1);
                all_lanes_last = std::min(all_lanes_last, bands[k]->last_lane_step() + kGroupSkew * k);
            }
        }
        for (int32_t first = 1; first <= last; first += kStepsPerChunk) {
            const int32_t stop = std::min(last, first + kStepsPerChunk - 1);
            if (wait && stripe > 0) {
                // The stripe's first row reaches column stop: the row below must
                // have done stop + 1 (its lanes read one column further).
                const int32_t need = std::min(nc, stop + 1);
                const std::atomic<int32_t>& below = done_[static_cast<size_t>(stripe - 1)].done;
                int32_t seen = below.load(std::memory_order_acquire);
                for (int32_t spins = 0; seen < need; seen = below.load(std::memory_order_acquire)) {
                    if (++spins < kSpinsBeforeSleep) cpu_relax();
                    else below.wait(seen, std::memory_order_acquire);
                }
            }
            int32_t tau = first;
            while (tau <= stop) {
                if (all_lanes_first <= all_lanes_last && tau >= all_lanes_first && tau <= all_lanes_last) {
                    // Every band of the stripe runs as lanes: no choice to make.
                    const int32_t end = std::min(stop, all_lanes_last);
                    for (; tau <= end; ++tau) {
                        bands[0]->lanes(tau);
                        bands[1]->lanes(tau - kGroupSkew);
                        bands[2]->lanes(tau - 2 * kGroupSkew);
                        bands[3]->lanes(tau - 3 * kGroupSkew);
                    }
                    continue;
                }
                for (int32_t k = 0; k < band_count; ++k) bands[k]->step(tau - kGroupSkew * k);
                ++tau;
            }
            if (wait) {
                std::atomic<int32_t>& mine = done_[static_cast<size_t>(stripe)].done;
                mine.store(std::clamp(stop - lag, 0, nc), std::memory_order_release);
                mine.notify_all();
            }
        }
        for (int32_t k = 0; k < band_count; ++k) bands[k]->finish(m_.data() + (first_band + k) * kBandRows);
    }

    RelaxLattice g_;
    int32_t bands_;
    int32_t stripes_;
    int32_t threads_ = 1;
    LaneTables tables_;
    std::vector<float> m_;
    std::vector<StripeProgress> done_;
    // The bands' windows of step values, four per thread.
    struct alignas(16) StepValues {
        float lanes[kBandRows];
    };
    std::vector<StepValues> windows_;

    void* window_for(int32_t slot, int32_t band) {
        if (windows_.empty()) return nullptr;
        return windows_.data() + (static_cast<size_t>(slot) * kBandsPerStripe + band) * BandRun::window_steps(g_.nc);
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define MINC_WIDE_LANES 1
// The wide sweep's functions are compiled for AVX-512 and called only when
// the processor has it.
#define MINC_WIDE __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

bool have_wide_lanes() {
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return have;
}

// The wide sweep: bands of sixteen rows as the sixteen lanes of one AVX-512
// vector, on a copy of the lattice laid out for them. At step tau row j0 + k
// of a band updates column tau - 2k, as in the four-row bands above, and the
// copy holds each step's sixteen nodes side by side, so that a step reads
// its own, the earlier and the later steps' values as whole vectors and the
// neighbours in the bands below and above as whole vectors too (the lanes
// shifted by one or two). A band's steps run 1 .. NC + 30; lanes whose node
// lies off the lattice, in the two outer rows or columns, or is fixed, are
// marked fixed in the copy's flags and keep their values; the outer rows and
// columns are relaxed one node at a time with the border stencils, at the
// step where their node falls. Bands run in groups, each band kWideBandSkew
// steps behind the band below it, so that every node sees exactly the values
// it sees in storage order.
constexpr int32_t kWideRows = 16;
constexpr int32_t kWideLag = kSkew * (kWideRows - 1); // the band's last row runs this far behind its first
constexpr int32_t kWidePad = 40;                      // steps of room before and after a band's steps
constexpr int32_t kWideBandSkew = 36;                 // at least kWideLag + 2
constexpr int32_t kWideGroup = 2;                     // bands stepped together

// A node of the two outer rows or columns, relaxed at step tau of its band.
struct WideBorderNode {
    int32_t tau;
    int32_t i;
    int32_t j;
};

class WideRelax {
public:
    WideRelax(int32_t nc, int32_t nr, float* u, const int8_t* flag, const float* rec)
        : nc_(nc), nr_(nr), u_(u), bands_((nr + kWideRows - 1) / kWideRows),
          steps_(nc + kWideLag + 2 * kWidePad), m_(static_cast<size_t>(bands_) * kWideRows) {
        // Values: a band of zeros below and above the bands, each band
        // steps_ vectors of sixteen.
        const size_t band_values = static_cast<size_t>(steps_) * kWideRows;
        storage_.assign(band_values * static_cast<size_t>(bands_ + 2) + kWideRows, 0.0f);
        const size_t misalign = (reinterpret_cast<uintptr_t>(storage_.data()) / sizeof(float)) % kWideRows;
        values_ = storage_.data() + (misalign ? kWideRows - misalign : 0);
        flags_.assign(band_values * static_cast<size_t>(bands_), int8_t{-1});
        const size_t constrained_nodes = static_cast<size_t>(
            std::count_if(flag, flag + static_cast<std::ptrdiff_t>(nc) * nr, [](int8_t q) { return q > 0; }));
        coefficients_.reserve(constrained_nodes * kConstraintValues + kWideRows);
        band_coefficients_.assign(static_cast<size_t>(bands_) + 1, 0);
        band_border_.assign(static_cast<size_t>(bands_) + 1, 0);
        // The values row by row: node (i + 1, j) is one step after (i, j).
        for (int32_t j = 1; j <= nr; ++j) {
            float* to = &value(1, j);
            const float* from = u + static_cast<std::ptrdiff_t>(j - 1) * nc;
            for (int32_t i = 0; i < nc; ++i) to[static_cast<std::ptrdiff_t>(i) * kWideRows] = from[i];
        }
        // The flags row by row, the nodes of the outer rows and columns
        // apart, in the order of their steps within each band.
        for (int32_t b = 0; b < bands_; ++b) {
            band_border_[static_cast<size_t>(b)] = static_cast<int64_t>(border_.size());
            for (int32_t j = 1 + b * kWideRows; j <= std::min(nr, (b + 1) * kWideRows); ++j) {
                const int32_t k = (j - 1) % kWideRows;
                const int8_t* from = flag + static_cast<std::ptrdiff_t>(j - 1) * nc;
                int8_t* to = flag_at(b, 1 + kSkew * k) + k;
                const bool outer_row = j < 3 || j > nr - 2;
                for (int32_t i = 1; i <= nc; ++i) {
                    const int8_t q = from[i - 1];
                    if (q < 0) continue;
                    if (outer_row || i < 3 || i > nc - 2) border_.push_back({i + kSkew * k, i, j});
                    else to[static_cast<std::ptrdiff_t>(i - 1) * kWideRows] = q;
                }
            }
            std::sort(border_.begin() + band_border_[static_cast<size_t>(b)], border_.end(),
                      [](const WideBorderNode& x, const WideBorderNode& y) { return x.tau < y.tau; });
        }
        // The coefficients of the constrained lanes step by step.
        for (int32_t b = 0; b < bands_; ++b) {
            band_coefficients_[static_cast<size_t>(b)] = static_cast<int64_t>(coefficients_.size());
            for (int32_t tau = 1; tau <= nc + kWideLag; ++tau) {
                const int8_t* f = flag_at(b, tau);
                std::ptrdiff_t constrained[kWideRows];
                int32_t count = 0;
                for (int32_t k = 0; k < kWideRows; ++k) {
                    if (f[k] <= 0) continue;
                    const int32_t i = tau - kSkew * k, j = 1 + b * kWideRows + k;
                    constrained[count++] = (static_cast<std::ptrdiff_t>(j - 1) * nc + (i - 1)) * kMincRecordValues;
                }
                for (int v = 0; v < kConstraintValues; ++v)
                    for (int32_t n = 0; n < count; ++n) coefficients_.push_back(rec[constrained[n] + v]);
            }
        }
        band_coefficients_[static_cast<size_t>(bands_)] = static_cast<int64_t>(coefficients_.size());
        band_border_[static_cast<size_t>(bands_)] = static_cast<int64_t>(border_.size());
        // Room for the vector loads of the last step's coefficients.
        coefficients_.insert(coefficients_.end(), kWideRows, 0.0f);
    }

    float sweep(float omega);
    struct Band;

    // The values back into the caller's lattice.
    void copy_back() const {
        for (int32_t j = 1; j <= nr_; ++j) {
            const float* from = &value(1, j);
            float* to = u_ + static_cast<std::ptrdiff_t>(j - 1) * nc_;
            for (int32_t i = 0; i < nc_; ++i) to[i] = from[static_cast<std::ptrdiff_t>(i) * kWideRows];
        }
    }

private:
    // Step tau of band b (0-based; -1 and bands_ are the bands of zeros).
    float* step_at(int32_t b, int32_t tau) const {
        return values_ + (static_cast<std::ptrdiff_t>(b + 1) * steps_ + (tau - 1 + kWidePad)) * kWideRows;
    }
    int8_t* flag_at(int32_t b, int32_t tau) {
        return flags_.data() + (static_cast<std::ptrdiff_t>(b) * steps_ + (tau - 1 + kWidePad)) * kWideRows;
    }
    // Node (i, j), 1 <= j.
    float& value(int32_t i, int32_t j) const {
        const uint32_t row = static_cast<uint32_t>(j - 1);
        const int32_t b = static_cast<int32_t>(row / kWideRows), k = static_cast<int32_t>(row % kWideRows);
        return step_at(b, i + kSkew * k)[k];
    }

    // Relaxes a node of the outer rows or columns; returns nothing to track.
    void relax_border(const WideBorderNode& node, float omega) const {
        float* p = &value(node.i, node.j);
        // Neighbour (a, b) from the node's place: dj lanes and di + 2 dj
        // steps on, in the band above or below when the lane leaves the band.
        const int32_t k = (node.j - 1) % kWideRows;
        const std::ptrdiff_t band = static_cast<std::ptrdiff_t>(steps_ - 2 * kWideRows - 1) * kWideRows;
        auto neighbour = [p, k, band, &node](int32_t a, int32_t b) {
            const int32_t di = a - node.i, dj = b - node.j, lane = k + dj;
            const std::ptrdiff_t cross = lane >= kWideRows ? band : lane < 0 ? -band : 0;
            return p[(di + kSkew * dj) * kWideRows + dj + cross];
        };
        const float old = *p;
        const float v = border_stencil(neighbour, nc_, nr_, node.i, node.j);
        *p = old + omega * (v - old);
    }

    // Bands first .. first + count - 1 through one sweep.
    MINC_WIDE void run_group(int32_t first, int32_t count, float omega);

    int32_t nc_;
    int32_t nr_;
    float* u_;
    int32_t bands_;
    int32_t steps_;
    std::vector<float, base::LargeBlockAllocator<float>> storage_;
    float* values_ = nullptr;
    std::vector<int8_t> flags_;
    // Per step, B0 of its constrained lanes, then B1 .. B5 likewise.
    std::vector<float, base::LargeBlockAllocator<float>> coefficients_;
    std::vector<int64_t> band_coefficients_; // first coefficient of each band
    std::vector<WideBorderNode> border_;     // by band, then step
    std::vector<int64_t> band_border_;       // first border node of each band
    std::vector<float> m_;                   // largest change of each row
};

// A band's place in a sweep.
struct WideRelax::Band {
    float* v;            // v + 16 tau: step tau
    const float* below;  // the same for the band below
    const float* above;  // and above
    const int8_t* f;     // f + 16 tau: the step's flags
    const float* coefficient;
    const WideBorderNode* border;
    const WideBorderNode* border_end;
    __m512 west;         // the new values of the step before
    __m512 m;            // the largest change of each row
};

// (a1 .. a15, x0): a moved one lane down, x's lane 0 into lane 15; with two,
// (a2 .. a15, x0, x1).
MINC_WIDE inline __m512 wide_down(__m512 a, __m512 x) {
    return _mm512_castsi512_ps(_mm512_maskz_alignr_epi32(0xFFFF, _mm512_castps_si512(x), _mm512_castps_si512(a), 1));
}
MINC_WIDE inline __m512 wide_down2(__m512 a, __m512 x) {
    return _mm512_castsi512_ps(_mm512_maskz_alignr_epi32(0xFFFF, _mm512_castps_si512(x), _mm512_castps_si512(a), 2));
}
// (x15, a0 .. a14): a moved one lane up, x's lane 15 into lane 0; with two,
// (x14, x15, a0 .. a13).
MINC_WIDE inline __m512 wide_up(__m512 a, __m512 x) {
    return _mm512_castsi512_ps(_mm512_maskz_alignr_epi32(0xFFFF, _mm512_castps_si512(a), _mm512_castps_si512(x), 15));
}
MINC_WIDE inline __m512 wide_up2(__m512 a, __m512 x) {
    return _mm512_castsi512_ps(_mm512_maskz_alignr_epi32(0xFFFF, _mm512_castps_si512(a), _mm512_castps_si512(x), 14));
}

// One step of one band: the lanes' stencils in the order and with the
// operations of free_stencil and constrained_stencil.
MINC_WIDE __attribute__((always_inline)) inline void wide_step(WideRelax::Band& s, int32_t tau, __m512 omega) {
    float* p = s.v + kWideRows * tau;
    const float* a = s.above + kWideRows * tau;
    const float* d = s.below + kWideRows * tau;
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.f + kWideRows * tau));
    const __m128i zero = _mm_setzero_si128();
    const __mmask16 active = _mm_cmpge_epi8_mask(f, zero);
    const __mmask16 free_lanes = _mm_cmpeq_epi8_mask(f, zero);
    const __mmask16 constrained_lanes = _mm_cmpgt_epi8_mask(f, zero);
    const __mmask16 south = _mm_cmplt_epi8_mask(f, _mm_set1_epi8(3));
    const __mmask16 odd = _mm_test_epi8_mask(f, _mm_set1_epi8(1));
    const __mmask16 west_side = _mm_cmpeq_epi8_mask(f, _mm_set1_epi8(1)) | _mm_cmpeq_epi8_mask(f, _mm_set1_epi8(4));

    const __m512 c = _mm512_load_ps(p);
    const __m512 e = _mm512_load_ps(p + kWideRows);
    const __m512 w = s.west;
    const __m512 e2 = _mm512_load_ps(p + 2 * kWideRows);
    const __m512 w2 = _mm512_load_ps(p - 2 * kWideRows);
    // Lane k's north neighbours are lane k + 1's at later steps, the top
    // lane's the band above's first rows; the south ones lane k - 1's at
    // earlier steps, the bottom lane's the band below's last rows.
    const __m512 n = wide_down(e2, _mm512_load_ps(a - kWideLag * kWideRows));
    const __m512 s_ = wide_up(w2, _mm512_load_ps(d + kWideLag * kWideRows));
    const __m512 near = _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(e, w), n), s_);
    const __m512 p1 = _mm512_mask_blend_ps(south, n, s_);
    const __m512 p2 = _mm512_mask_blend_ps(west_side, e, w);
    const __m512 ne = wide_down(_mm512_load_ps(p + 3 * kWideRows), _mm512_load_ps(a - (kWideLag - 1) * kWideRows));
    const __m512 nw = wide_down(e, _mm512_load_ps(a - (kWideLag + 1) * kWideRows));
    const __m512 se = wide_up(w, _mm512_load_ps(d + (kWideLag + 1) * kWideRows));
    const __m512 sw = wide_up(_mm512_load_ps(p - 3 * kWideRows), _mm512_load_ps(d + (kWideLag - 1) * kWideRows));
    const __m512 north_pair = _mm512_add_ps(ne, nw);
    const __m512 free_diagonal = _mm512_add_ps(_mm512_add_ps(north_pair, se), sw);
    const __m512 constrained_diagonal = _mm512_add_ps(_mm512_add_ps(north_pair, sw), se);
    const __m512 south_end = _mm512_mask_blend_ps(odd, sw, se);
    const __m512 north_end = _mm512_mask_blend_ps(odd, ne, nw);
    const __m512 p0 = _mm512_mask_blend_ps(south, north_end, south_end);
    const __m512 p3 = _mm512_mask_blend_ps(south, south_end, north_end);
    const __m512 nn = wide_down2(_mm512_load_ps(p + 4 * kWideRows), _mm512_load_ps(a - (kWideLag - 2) * kWideRows));
    const __m512 ss = wide_up2(_mm512_load_ps(p - 4 * kWideRows), _mm512_load_ps(d + (kWideLag - 2) * kWideRows));
    const __m512 far = _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(e2, w2), nn), ss);

    const __m512 free = _mm512_div_ps(_mm512_sub_ps(_mm512_sub_ps(_mm512_mul_ps(_mm512_set1_ps(8.0f), near),
                                                                  _mm512_mul_ps(_mm512_set1_ps(2.0f), free_diagonal)),
                                                    far),
                                      _mm512_set1_ps(20.0f));
    const int32_t count = __builtin_popcount(constrained_lanes);
    const float* r = s.coefficient;
    s.coefficient += kConstraintValues * count;
    __m512 sum = _mm512_add_ps(_mm512_sub_ps(_mm512_sub_ps(near, _mm512_mul_ps(_mm512_set1_ps(0.25f), far)),
                                             _mm512_mul_ps(_mm512_set1_ps(0.5f), constrained_diagonal)),
                               _mm512_maskz_expandloadu_ps(constrained_lanes, r + kB4 * count));
    sum = _mm512_add_ps(sum, _mm512_mul_ps(_mm512_maskz_expandloadu_ps(constrained_lanes, r + kB0 * count), p0));
    sum = _mm512_add_ps(sum, _mm512_mul_ps(_mm512_maskz_expandloadu_ps(constrained_lanes, r + kB1 * count), p1));
    sum = _mm512_add_ps(sum, _mm512_mul_ps(_mm512_maskz_expandloadu_ps(constrained_lanes, r + kB2 * count), p2));
    sum = _mm512_add_ps(sum, _mm512_mul_ps(_mm512_maskz_expandloadu_ps(constrained_lanes, r + kB3 * count), p3));
    const __m512 constrained = _mm512_mul_ps(_mm512_maskz_expandloadu_ps(constrained_lanes, r + kB5 * count), sum);

    const __m512 v = _mm512_mask_blend_ps(free_lanes, constrained, free);
    const __m512 updated = _mm512_mask_add_ps(c, active, c, _mm512_mul_ps(omega, _mm512_sub_ps(v, c)));
    _mm512_store_ps(p, updated);
    s.west = updated;

    // The largest change of each row, the later one on a tie.
    const __m512 change = _mm512_sub_ps(updated, c);
    const __m512 size = _mm512_abs_ps(change);
    __mmask16 keep = _mm512_mask_cmp_ps_mask(active, size, _mm512_set1_ps(kIgnoredChange), _CMP_LT_OQ);
    keep = _mm512_mask_cmp_ps_mask(keep, size, _mm512_abs_ps(s.m), _CMP_GE_OQ);
    s.m = _mm512_mask_mov_ps(s.m, keep, change);
}

MINC_WIDE void WideRelax::run_group(int32_t first, int32_t count, float omega) {
    Band bands[kWideGroup];
    for (int32_t g = 0; g < count; ++g) {
        const int32_t b = first + g;
        bands[g] = {step_at(b, 0), step_at(b - 1, 0), step_at(b + 1, 0), flag_at(b, 0),
                    coefficients_.data() + band_coefficients_[static_cast<size_t>(b)],
                    border_.data() + band_border_[static_cast<size_t>(b)],
                    border_.data() + band_border_[static_cast<size_t>(b) + 1], _mm512_load_ps(step_at(b, 0)),
                    _mm512_setzero_ps()};
    }
    const __m512 factor = _mm512_set1_ps(omega);
    const int32_t last = nc_ + kWideLag;
    for (int32_t t = 1; t <= last + (count - 1) * kWideBandSkew; ++t) {
        for (int32_t g = 0; g < kWideGroup; ++g) {
            const int32_t tau = t - g * kWideBandSkew;
            if (g >= count || tau < 1 || tau > last) continue;
            Band& s = bands[g];
            wide_step(s, tau, factor);
            if (s.border != s.border_end && s.border->tau == tau) {
                do relax_border(*s.border++, omega);
                while (s.border != s.border_end && s.border->tau == tau);
                s.west = _mm512_load_ps(s.v + kWideRows * tau);
            }
        }
    }
    for (int32_t g = 0; g < count; ++g)
        _mm512_storeu_ps(m_.data() + static_cast<size_t>(first + g) * kWideRows, bands[g].m);
}

float WideRelax::sweep(float omega) {
    for (int32_t first = 0; first < bands_; first += kWideGroup)
        run_group(first, std::min(kWideGroup, bands_ - first), omega);
    return combine_rows(m_.data(), nr_);
}
#endif

} // namespace

void minc_add_point(float x, float y, float z, float offx, float offy, int32_t nc, int32_t nr, float p,
                    float* rec) {
    const float fx = x - offx;
    const float fy = y - offy;
    // Far beyond any lattice (or not a number): no node.
    if (!(std::fabs(fx) < 1e9f && std::fabs(fy) < 1e9f)) return;
    int32_t i = static_cast<int32_t>(std::lround(fx + kRoundingNudge));
    if (static_cast<float>(i) - fx > kLowerNodeMargin) --i;
    int32_t j = static_cast<int32_t>(std::lround(fy + kRoundingNudge));
    if (static_cast<float>(j) - fy > kLowerNodeMargin) --j;
    if (i < 1 || i > nc || j < 1 || j > nr) return;
    const float xi = fx - static_cast<float>(i);
    const float eta = fy - static_cast<float>(j);
    const float d2 = xi * xi + eta * eta;
    const float w = 1.0f / (p + d2);
    float* r = rec + (static_cast<std::ptrdiff_t>(j - 1) * nc + (i - 1)) * kMincRecordValues;
    r[0] += w;
    r[1] += xi * w;
    r[2] += eta * w;
    r[5] += z * w;
}

void minc_node_constraints(int32_t setinit, int32_t nc, int32_t nr, float* u, int8_t* flag, float* rec) {
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(nc) * nr;
    // 1. Weighted means, fixed nodes and quadrant codes.
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        float* r = rec + k * kMincRecordValues;
        if (r[0] == 0.0f) continue;
        const float xi = r[1] / r[0];
        const float eta = r[2] / r[0];
        const float z = r[5] / r[0];
        r[0] = xi * xi + eta * eta;
        r[1] = xi;
        r[2] = eta;
        r[5] = z;
        if (r[0] <= kFixedDistance2) {
            u[k] = z;
            flag[k] = kMincNodeFixed;
            continue;
        }
        if (xi >= 0.0f) flag[k] = eta >= 0.0f ? 1 : 4;
        else flag[k] = eta >= 0.0f ? 2 : 3;
        if (setinit == 1) u[k] = z;
    }
    // 2. Briggs' coefficients of the interior constrained nodes.
    for (int32_t j = 3; j <= nr - 2; ++j) {
        for (int32_t i = 3; i <= nc - 2; ++i) {
            const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(j - 1) * nc + (i - 1);
            if (flag[k] <= 0) continue;
            float* r = rec + k * kMincRecordValues;
            const float x = std::fabs(r[1]);
            const float y = std::fabs(r[2]);
            const float z = r[5];
            const float a = x * (1.0f + x + 2.0f * y);
            const float d = y * (1.0f + y) + a;
            const float c = 4.0f / d;
            const float b3 = a * c / 2.0f - 1.0f;
            const float b2 = (1.0f + y) * x * c - 2.0f * b3;
            const float b1 = 2.0f - y * y * c + x * c - 2.0f * b3 - b2;
            const float b0 = b3 - x * c + b2;
            r[0] = b0;
            r[1] = b1;
            r[2] = b2;
            r[3] = b3;
            r[4] = z * c;
            r[5] = 1.0f / (1.0f + b0 + b1 + b2 + b3 + c);
        }
    }
}

void minc_line_fill(float* v, int32_t n) {
    int32_t a = 0;
    while (a < n && v[a] == 0.0f) ++a;
    if (a == n) return;
    for (int32_t m = 0; m < a; ++m) v[m] = v[a];
    for (int32_t b = a + 1; b < n; ++b) {
        if (v[b] == 0.0f) continue;
        const float va = v[a];
        const float step = v[b] - va;
        const float span = static_cast<float>(b - a);
        for (int32_t m = 1; m < b - a; ++m) v[a + m] = va + static_cast<float>(m) * step / span;
        a = b;
    }
    for (int32_t m = a + 1; m < n; ++m) v[m] = v[a];
}

int32_t minc_fill_empty(int32_t nc, int32_t nr, float* u, MincFillWork& work) {
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(nc) * nr;
    auto empty_nodes = [&] { return std::count(u, u + n, 0.0f); };
    if (empty_nodes() == 0) return 0;
    auto node = [&](int32_t i, int32_t j) -> float& { return u[static_cast<std::ptrdiff_t>(j - 1) * nc + (i - 1)]; };

    // Window passes: each empty node takes the mean of the values in a 3 x 3,
    // then 7 x 7, then 9 x 9 window around it, all judged on U as it stood
    // when the pass began.
    if (nc > kLeastFillSide && nr > kLeastFillSide) {
        work.lattice.resize(static_cast<size_t>(n));
        float* next = work.lattice.data();
        const int32_t passes = std::max(nc, nr) / kWindowPassSpacing;
        for (int32_t pass = 1; pass <= passes; ++pass) {
            const int32_t k = pass == 1 ? 1 : pass == 2 ? 3 : 4;
            std::copy(u, u + n, next);
            bool filled = false;
            for (int32_t j = k + 1; j <= nr - k; ++j) {
                for (int32_t i = k + 1; i <= nc - k; ++i) {
                    if (node(i, j) != 0.0f) continue;
                    float sum = 0.0f;
                    int32_t count = 0;
                    for (int32_t jj = j - k; jj <= j + k; ++jj) {
                        const float* row = &node(i - k, jj);
                        for (int32_t ii = 0; ii <= 2 * k; ++ii) {
                            if (row[ii] != 0.0f) {
                                sum += row[ii];
                                ++count;
                            }
                        }
                    }
                    if (count > 0) {
                        next[static_cast<std::ptrdiff_t>(j - 1) * nc + (i - 1)] = sum / static_cast<float>(count);
                        filled = true;
                    }
                }
            }
            if (filled) {
                for (std::ptrdiff_t m = 0; m < n; ++m)
                    if (u[m] == 0.0f) u[m] = next[m];
            }
            if (k == 4 && !filled) break;
            if (filled && empty_nodes() == 0) break; // later passes would find nothing to fill
        }
    }

    // Row fill of rows 5, 9, 13, ..., then column fill of every column.
    if (nr > 4) {
        const int32_t rows = (nr - kRowFillFirst) / kRowFillStep;
        for (int32_t m = 0; m < rows; ++m) minc_line_fill(&node(1, kRowFillFirst + kRowFillStep * m), nc);
    }
    work.line.resize(static_cast<size_t>(std::max(nc, nr)));
    float* line = work.line.data();
    for (int32_t i = 1; i <= nc; ++i) {
        for (int32_t j = 1; j <= nr; ++j) line[j - 1] = node(i, j);
        minc_line_fill(line, nr);
        for (int32_t j = 1; j <= nr; ++j) node(i, j) = line[j - 1];
    }

    // Whatever is still empty takes the mean of the values.
    if (empty_nodes() == 0) return 0;
    float sum = 0.0f;
    int32_t count = 0;
    for (std::ptrdiff_t m = 0; m < n; ++m) {
        if (u[m] != 0.0f) {
            sum += u[m];
            ++count;
        }
    }
    if (count == 0) return kMincFillNothing;
    const float mean = sum / static_cast<float>(count);
    for (std::ptrdiff_t m = 0; m < n; ++m)
        if (u[m] == 0.0f) u[m] = mean;
    return 0;
}

float minc_relax_sweep_in_order(int32_t nc, int32_t nr, float* u, const int8_t* flag, const float* rec,
                                float omega) {
    const RelaxLattice g{nc, nr, u, flag, rec, omega};
    float m = 0.0f;
    for (int32_t j = 1; j <= nr; ++j)
        for (int32_t i = 1; i <= nc; ++i) relax_node(g, i, j, m);
    return m;
}

float minc_relax_sweep(int32_t nc, int32_t nr, float* u, const int8_t* flag, const float* rec, float omega,
                       int32_t threads, MincSweepLanes lanes) {
#if defined(MINC_WIDE_LANES)
    if (lanes == MincSweepLanes::best && have_wide_lanes()) {
        WideRelax plan(nc, nr, u, flag, rec);
        const float m = plan.sweep(omega);
        plan.copy_back();
        return m;
    }
#endif
    (void)lanes;
    RelaxPlan plan(nc, nr, u, flag, rec, threads);
    return plan.sweep(omega);
}

namespace {

// The iteration of MINC_RELAX over the sweeps of `plan`.
template <typename Plan>
void relax_with(Plan& plan, float tol, int32_t maxit, MincRelaxResult& result) {
    float omega = kStartFactor;
    const int32_t check = maxit <= 25 ? 5 : maxit / 5;
    float best = kNoChangeYet;
    int32_t best_at = kNoBestYet;
    float previous = kNoPreviousChange;
    int32_t growth = 0;
    int32_t it = 0;
    for (;;) {
        if (it >= maxit) {
            result.code = kMincRelaxConverged;
            break;
        }
        const float m = plan.sweep(omega);
        if (it == 0) result.e0 = std::fabs(m / omega);
        ++it;
        if (m == 0.0f) {
            result.code = kMincRelaxConverged;
            break;
        }
        const float size = std::fabs(m);
        if (size < best) {
            best = size;
            best_at = it;
        } else if (size > 1.5f * best) {
            result.code = kMincRelaxDiverged;
            break;
        } else if (it - best_at > check) {
            result.code = kMincRelaxStalled;
            break;
        }
        const float e = std::fabs(m / omega);
        result.e = e;
        if (e <= std::fabs(tol) && it >= 5) {
            result.code = kMincRelaxConverged;
            break;
        }
        const float ratio = e / previous;
        previous = e;
        omega = minc_next_factor(ratio, omega, growth);
    }
    result.iter = it;
    result.omega = omega;
}

} // namespace

float minc_next_factor(float ratio, float omega, int32_t& growth) {
    if (ratio <= 1.0f) {
        if (ratio >= kRaisingRatio && omega < kLargestRaisedFactor) omega = omega + kFactorStep;
    } else if (growth == 1) {
        const float steps = std::trunc(10.0f * ratio - kLoweringOffset);
        omega = std::max(1.0f, omega - kFactorStep * steps);
        growth = 0;
    } else {
        ++growth;
    }
    return omega;
}

void minc_relax(int32_t nc, int32_t nr, float* u, const int8_t* flag, const float* rec, float tol,
                int32_t maxit, MincRelaxResult& result) {
    if (nc < kLeastRelaxSide || nr < kLeastRelaxSide) return;
#if defined(MINC_WIDE_LANES)
    if (have_wide_lanes()) {
        std::optional<WideRelax> plan;
        try {
            plan.emplace(nc, nr, u, flag, rec);
        } catch (const std::bad_alloc&) {
            plan.reset(); // no room for the copy: the four-row bands, which work on the lattice itself
        }
        if (plan) {
            relax_with(*plan, tol, maxit, result);
            plan->copy_back();
            return;
        }
    }
#endif
    RelaxPlan plan(nc, nr, u, flag, rec);
    relax_with(plan, tol, maxit, result);
}

} // namespace triangulation
