// The minimum-curvature kernels (see MincKernels.h): point accumulation, node
// constraints after Briggs (1974), the filling of empty nodes and the
// successive over-relaxation with free-edge border stencils.
//
// The relaxation is Gauss-Seidel in storage order: a node sees the new values
// of every node before it (rows below, nodes to its west) and the old values
// of every node after it. Node (i, j) reads rows j - 2 .. j + 2 and columns
// i - 2 .. i + 2 only, so row j + 1 may run two columns behind row j: while row
// j updates column c, row j + 1 updates column c - 2, and each of them sees
// exactly what it would see in storage order. minc_relax_sweep runs bands of
// four rows in this skewed order in one thread (four independent dependency
// chains instead of one), and bands one after another in several threads,
// each band waiting for the band below to be two columns ahead. The values
// and the sweep's largest change are the same bit for bit as in storage order.
#include "numlib/triangulation/MincKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>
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
constexpr float kNoChangeYet = 1e32f;
constexpr float kNoPreviousChange = 1e20f;
constexpr int32_t kNoBestYet = 10000;
constexpr int32_t kLeastRelaxSide = 5;
constexpr int32_t kLeastFillSide = 8;         // window passes need a lattice above this
constexpr int32_t kWindowPassSpacing = 8;     // the pass limit is max(NC, NR) / 8
constexpr int32_t kRowFillFirst = 5;          // row fill: rows 5, 9, 13, ...
constexpr int32_t kRowFillStep = 4;

// A lattice, the factor of the current sweep and, for the interior nodes of
// the interior rows, the coefficients of the constrained nodes packed in
// storage order (row_first[j]: the index of row j's first constrained node).
struct RelaxLattice {
    int32_t nc;
    int32_t nr;
    float* u;
    const int8_t* flag;
    const float* rec;
    float omega;
    const float* packed = nullptr;
    const int32_t* row_first = nullptr;
};

// Stencil of an interior node without data.
inline float free_stencil(const float* p, std::ptrdiff_t nc) {
    const float e = p[1], w = p[-1], n = p[nc], s = p[-nc];
    const float ne = p[nc + 1], nw = p[nc - 1], se = p[-nc + 1], sw = p[-nc - 1];
    const float ee = p[2], ww = p[-2], nn = p[2 * nc], ss = p[-2 * nc];
    return (8.0f * (e + w + n + s) - 2.0f * (ne + nw + se + sw) - (ee + ww + nn + ss)) / 20.0f;
}

// Stencil of an interior node with an off-node data constraint in quadrant q
// (1..4), B0..B5 in r.
inline float constrained_stencil(const float* p, const float* r, int8_t q, std::ptrdiff_t nc) {
    const float e = p[1], w = p[-1], n = p[nc], s = p[-nc];
    const float ne = p[nc + 1], nw = p[nc - 1], se = p[-nc + 1], sw = p[-nc - 1];
    const float ee = p[2], ww = p[-2], nn = p[2 * nc], ss = p[-2 * nc];
    float p0, p1, p2, p3;
    switch (q) {
    case 1: p0 = se, p1 = s, p2 = w, p3 = nw; break;
    case 2: p0 = sw, p1 = s, p2 = e, p3 = ne; break;
    case 3: p0 = nw, p1 = n, p2 = e, p3 = se; break;
    default: p0 = ne, p1 = n, p2 = w, p3 = sw; break;
    }
    return r[5] * (e + w + n + s - 0.25f * (ee + ww + nn + ss) - 0.5f * (ne + nw + se + sw) + r[4] + r[0] * p0 +
                   r[1] * p1 + r[2] * p2 + r[3] * p3);
}

// Stencil of a node in the two outer rows or columns: the free-edge forms for
// the lower left corner, mirrored (E and W, or N and S, exchanged) for the
// other sides. Only neighbours inside the lattice are read.
float border_stencil(const RelaxLattice& g, int32_t i, int32_t j) {
    int32_t ci = 3, cj = 3; // 1 or 2: distance class from the nearer edge; 3 interior
    std::ptrdiff_t sx = 1, sy = 1;
    if (i <= 2) ci = i;
    else if (i >= g.nc - 1) ci = g.nc - i + 1, sx = -1;
    if (j <= 2) cj = j;
    else if (j >= g.nr - 1) cj = g.nr - j + 1, sy = -1;
    const std::ptrdiff_t nc = g.nc;
    const float* p = g.u + static_cast<std::ptrdiff_t>(j - 1) * nc + (i - 1);
    // Neighbour (di, dj) in the mirrored frame.
    auto at = [&](int di, int dj) { return p[sy * dj * nc + sx * di]; };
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
    float v;
    if (!interior) v = border_stencil(g, i, j);
    else if (f == kMincNodeFree) v = free_stencil(p, g.nc);
    else v = constrained_stencil(p, g.rec + at * kMincRecordValues, f, g.nc);
    const float updated = old + g.omega * (v - old);
    *p = updated;
    if (interior) track_change(updated - old, m);
}

// The running state of one row of a band in the interior: the two nodes west
// of the next node (already updated, held in registers), the packed
// coefficients of the row's next constrained node, and the row's largest change.
struct RowRun {
    float w;
    float ww;
    const float* coefficients;
    float m;
};

// An interior node of an interior row, without branches: both stencils are
// evaluated and the node's flag chooses (free, constrained, or fixed: the
// value stays). The same arithmetic as relax_node, so the same bits. (A fixed
// node's change of 0 may turn a row's largest change from -0 to +0, which
// nothing that reads the largest change can tell apart.)
[[gnu::always_inline]] inline void relax_interior_node(const RelaxLattice& g, std::ptrdiff_t at, RowRun& run) {
    const std::ptrdiff_t nc = g.nc;
    float* p = g.u + at;
    const int8_t f = g.flag[at];
    const float old = p[0];
    const float e = p[1], n = p[nc], s = p[-nc];
    const float ne = p[nc + 1], nw = p[nc - 1], se = p[-nc + 1], sw = p[-nc - 1];
    const float ee = p[2], nn = p[2 * nc], ss = p[-2 * nc];
    const float w = run.w, ww = run.ww;
    const float free = (8.0f * (e + w + n + s) - 2.0f * (ne + nw + se + sw) - (ee + ww + nn + ss)) / 20.0f;
    const float* r = run.coefficients;
    const float p0 = f == 1 ? se : f == 2 ? sw : f == 3 ? nw : ne;
    const float p1 = f <= 2 ? s : n;
    const float p2 = (f == 1) | (f == 4) ? w : e;
    const float p3 = f == 1 ? nw : f == 2 ? ne : f == 3 ? se : sw;
    const float constrained = r[5] * (e + w + n + s - 0.25f * (ee + ww + nn + ss) - 0.5f * (ne + nw + se + sw) +
                                      r[4] + r[0] * p0 + r[1] * p1 + r[2] * p2 + r[3] * p3);
    run.coefficients += f > 0 ? kMincRecordValues : 0;
    const float v = f == kMincNodeFree ? free : constrained;
    float updated = old + g.omega * (v - old);
    updated = f < 0 ? old : updated;
    p[0] = updated;
    run.ww = w;
    run.w = updated;
    track_change(updated - old, run.m);
}

// Rows run together in one band, and the skew between consecutive rows.
constexpr int32_t kBandRows = 4;
constexpr int32_t kSkew = 2;

// One band of up to four rows from row j0, relaxed in skewed order: at step
// tau, row j0 + k updates column tau - 2k. Steps may be taken in several
// calls; the band keeps its place in between.
class BandRun {
public:
    BandRun(const RelaxLattice& g, int32_t j0, int32_t h)
        : g_(g), j0_(j0), h_(h), last_(g.nc + kSkew * (h - 1)),
          fast_last_(g.nc - 2),
          has_fast_(h == kBandRows && j0 >= 3 && j0 + h - 1 <= g.nr - 2 && kFastFirst <= g.nc - 2),
          row_(static_cast<std::ptrdiff_t>(j0 - 1) * g.nc - 1), step_(g.nc - kSkew) {}

    // The band's last step (its last row at the last column).
    int32_t last_step() const { return last_; }

    // Steps first..stop, held to 1..last_step().
    void steps(int32_t first, int32_t stop) {
        int32_t tau = std::max(first, 1);
        stop = std::min(stop, last_);
        while (tau <= stop) {
            if (has_fast_ && tau >= kFastFirst && tau <= fast_last_) {
                if (tau == kFastFirst) enter_fast(tau);
                const int32_t end = std::min(stop, fast_last_);
                for (; tau <= end; ++tau) {
                    const std::ptrdiff_t at = row_ + tau;
                    relax_interior_node(g_, at, runs_[0]);
                    relax_interior_node(g_, at + step_, runs_[1]);
                    relax_interior_node(g_, at + 2 * step_, runs_[2]);
                    relax_interior_node(g_, at + 3 * step_, runs_[3]);
                }
                if (tau > fast_last_)
                    for (int32_t k = 0; k < kBandRows; ++k) row_m_[k] = runs_[k].m;
                continue;
            }
            for (int32_t k = 0; k < h_; ++k) {
                const int32_t c = tau - kSkew * k;
                if (c >= 1 && c <= g_.nc) relax_node(g_, c, j0_ + k, row_m_[k]);
            }
            ++tau;
        }
    }

    // The rows' largest changes, into m[0 .. h - 1].
    void finish(float* m) const {
        for (int32_t k = 0; k < h_; ++k) m[k] = row_m_[k];
    }

private:
    // First step at which every row of a full band is at an interior column.
    static constexpr int32_t kFastFirst = 3 + kSkew * (kBandRows - 1);

    void enter_fast(int32_t tau) {
        for (int32_t k = 0; k < kBandRows; ++k) {
            const int32_t j = j0_ + k, c = tau - kSkew * k;
            const float* p = g_.u + row_ + tau + k * step_;
            const int8_t* f = g_.flag + static_cast<std::ptrdiff_t>(j - 1) * g_.nc;
            int32_t before = 0; // constrained nodes of row j in columns 3 .. c - 1
            for (int32_t i = 3; i < c; ++i) before += f[i - 1] > 0;
            runs_[k] = {p[-1], p[-2], g_.packed + kMincRecordValues * (g_.row_first[j] + before), row_m_[k]};
        }
    }

    const RelaxLattice& g_;
    int32_t j0_;
    int32_t h_;
    int32_t last_;
    int32_t fast_last_;
    bool has_fast_;
    std::ptrdiff_t row_;  // row_ + tau: node (tau, j0)
    std::ptrdiff_t step_; // from a row's node to the next row's node of the same step
    RowRun runs_[kBandRows] = {};
    float row_m_[kBandRows] = {};
};

// Several threads: each takes stripes of consecutive bands in turn (stripe s
// to thread s mod T). Inside a stripe the bands run chunk by chunk, band k of
// the stripe kGroupSkew steps behind band k - 1, which keeps every row two
// columns behind the row below; a stripe waits before each chunk until the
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
// Below these sizes the sweep runs in one thread.
constexpr int32_t kLeastThreadedColumns = 96;
constexpr int32_t kLeastStripesPerThread = 2;

int32_t sweep_threads(int32_t nc, int32_t stripes) {
#if defined(_OPENMP)
    if (nc < kLeastThreadedColumns) return 1;
    const int32_t available = omp_get_max_threads();
    return std::max(1, std::min(available, stripes / kLeastStripesPerThread));
#else
    (void)nc;
    (void)stripes;
    return 1;
#endif
}

// A lattice prepared for relaxation: its constrained interior nodes' packed
// coefficients and the work storage of the sweeps.
class RelaxPlan {
public:
    RelaxPlan(int32_t nc, int32_t nr, float* u, const int8_t* flag, const float* rec)
        : g_{nc, nr, u, flag, rec, 1.0f}, bands_((nr + kBandRows - 1) / kBandRows),
          stripes_((bands_ + kBandsPerStripe - 1) / kBandsPerStripe), m_(static_cast<size_t>(nr)),
          done_(static_cast<size_t>(stripes_)) {
        row_first_.assign(static_cast<size_t>(nr) + 1, 0);
        const std::ptrdiff_t nodes = static_cast<std::ptrdiff_t>(nc) * nr;
        packed_.reserve(static_cast<size_t>(std::count_if(flag, flag + nodes, [](int8_t f) { return f > 0; }) + 1) *
                        kMincRecordValues);
        int32_t count = 0;
        for (int32_t j = 3; j <= nr - 2; ++j) {
            row_first_[static_cast<size_t>(j)] = count;
            const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(j - 1) * nc;
            for (int32_t i = 3; i <= nc - 2; ++i) {
                if (flag[first + i - 1] <= 0) continue;
                const float* r = rec + (first + i - 1) * kMincRecordValues;
                packed_.insert(packed_.end(), r, r + kMincRecordValues);
                ++count;
            }
        }
        // A last record of zeros, read (and not used) by free nodes after a row's last constrained node.
        packed_.insert(packed_.end(), kMincRecordValues, 0.0f);
        g_.packed = packed_.data();
        g_.row_first = row_first_.data();
        threads_ = sweep_threads(nc, stripes_);
    }

    float sweep(float omega) {
        g_.omega = omega;
        std::fill(m_.begin(), m_.end(), 0.0f);
        const int32_t nr = g_.nr;
        if (threads_ <= 1) {
            for (int32_t b = 0; b < bands_; ++b) {
                const int32_t j0 = 1 + b * kBandRows;
                BandRun band(g_, j0, std::min(kBandRows, nr - j0 + 1));
                band.steps(1, band.last_step());
                band.finish(m_.data() + (j0 - 1));
            }
            return combine_rows(m_.data(), nr);
        }
#if defined(_OPENMP)
        for (StripeProgress& d : done_) d.done.store(0, std::memory_order_relaxed);
#pragma omp parallel num_threads(threads_)
        {
            const int32_t id = omp_get_thread_num();
            const int32_t count = omp_get_num_threads();
            for (int32_t stripe = id; stripe < stripes_; stripe += count) run_stripe(stripe);
        }
#endif
        return combine_rows(m_.data(), nr);
    }

private:
    void run_stripe(int32_t stripe) {
        const int32_t nc = g_.nc, nr = g_.nr;
        const int32_t first_band = stripe * kBandsPerStripe;
        const int32_t band_count = std::min(kBandsPerStripe, bands_ - first_band);
        std::optional<BandRun> bands[kBandsPerStripe];
        int32_t last_rows = 0;
        for (int32_t k = 0; k < band_count; ++k) {
            const int32_t j0 = 1 + (first_band + k) * kBandRows;
            last_rows = std::min(kBandRows, nr - j0 + 1);
            bands[k].emplace(g_, j0, last_rows);
        }
        // The stripe's last row runs this many steps behind its first row.
        const int32_t lag = kGroupSkew * (band_count - 1) + kSkew * (last_rows - 1);
        const int32_t last = nc + lag;
        for (int32_t first = 1; first <= last; first += kStepsPerChunk) {
            const int32_t stop = std::min(last, first + kStepsPerChunk - 1);
            if (stripe > 0) {
                // The stripe's first row reaches column stop: the row below must have done stop + 1.
                const int32_t need = std::min(nc, stop + 1);
                const std::atomic<int32_t>& below = done_[static_cast<size_t>(stripe - 1)].done;
                int32_t seen = below.load(std::memory_order_acquire);
                for (int32_t spins = 0; seen < need; seen = below.load(std::memory_order_acquire)) {
                    if (++spins < kSpinsBeforeSleep) cpu_relax();
                    else below.wait(seen, std::memory_order_acquire);
                }
            }
            for (int32_t k = 0; k < band_count; ++k) bands[k]->steps(first - kGroupSkew * k, stop - kGroupSkew * k);
            std::atomic<int32_t>& mine = done_[static_cast<size_t>(stripe)].done;
            mine.store(std::clamp(stop - lag, 0, nc), std::memory_order_release);
            mine.notify_all();
        }
        for (int32_t k = 0; k < band_count; ++k) bands[k]->finish(m_.data() + (first_band + k) * kBandRows);
    }

    RelaxLattice g_;
    int32_t bands_;
    int32_t stripes_;
    int32_t threads_ = 1;
    std::vector<float> packed_;
    std::vector<int32_t> row_first_;
    std::vector<float> m_;
    std::vector<StripeProgress> done_;
};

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

float minc_relax_sweep(int32_t nc, int32_t nr, float* u, const int8_t* flag, const float* rec, float omega) {
    RelaxPlan plan(nc, nr, u, flag, rec);
    return plan.sweep(omega);
}

void minc_relax(int32_t nc, int32_t nr, float* u, const int8_t* flag, const float* rec, float tol,
                int32_t maxit, MincRelaxResult& result) {
    if (nc < kLeastRelaxSide || nr < kLeastRelaxSide) return;
    RelaxPlan plan(nc, nr, u, flag, rec);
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
        if (ratio <= 1.0f) {
            if (ratio >= 0.8f && omega < kLargestRaisedFactor) omega = omega + kFactorStep;
        } else {
            if (growth == 1) {
                const float steps = std::trunc(10.0f * ratio - 9.11f);
                omega = std::max(1.0f, omega - kFactorStep * steps);
                growth = 0;
            } else {
                ++growth;
            }
        }
    }
    result.iter = it;
    result.omega = omega;
}

} // namespace triangulation
