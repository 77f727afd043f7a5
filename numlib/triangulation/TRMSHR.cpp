// TRMSHR and TRMSHR8 (see TRMSHR.h).
#include "numlib/triangulation/TRMSHR.h"

#include <cstdlib>

#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/triangulation/DelaunayInsertion.h"

namespace triangulation {

namespace {

// The lattice directions in counterclockwise order, as steps of the column I
// and the row J (rows run downwards).
enum Direction { kUp, kUpLeft, kLeft, kDownLeft, kDown, kDownRight, kRight, kUpRight, kDirections };
constexpr int32_t kColumnStep[kDirections] = {0, -1, -1, -1, 0, 1, 1, 1};
constexpr int32_t kRowStep[kDirections] = {-1, -1, 0, 1, 1, 1, 0, -1};

template <typename T>
class Lattice {
public:
    Lattice(int32_t nx, int32_t ny, OneBased<const T> x, OneBased<const T> y, bool tested)
        : nx_(nx), ny_(ny), x_(x), y_(y), tested_(tested) {}

    // Whether the cell with upper-left corner K gets the diagonal K to K+NX+1
    // (otherwise K+1 to K+NX). Worked out again whenever it is asked: the
    // answer depends only on the four corners.
    bool main_diagonal(int32_t k) const {
        if (!tested_) return false;
        return !SWAP_TEST<T>(k + 1, k + nx_, k, k + nx_ + 1, x_, y_);
    }

    // The cell with upper-left corner K is a strictly convex counterclockwise
    // quadrilateral: each corner strictly left of the side before it.
    bool convex_cell(int32_t k) const {
        const int32_t a = k, b = k + 1, c = k + nx_ + 1, d = k + nx_;
        return strictly_left(b, a, d) && strictly_left(c, b, a) && strictly_left(d, c, b) && strictly_left(a, d, c);
    }

    // Whether node K (column I, row J) has a neighbour in direction D.
    bool has_neighbour(int32_t k, int32_t i, int32_t j, int d) const {
        const int32_t ti = i + kColumnStep[d];
        const int32_t tj = j + kRowStep[d];
        if (ti < 1 || ti > nx_ || tj < 1 || tj > ny_) return false;
        switch (d) {
        case kUpLeft: return main_diagonal(k - nx_ - 1);
        case kDownLeft: return !main_diagonal(k - 1);
        case kDownRight: return main_diagonal(k);
        case kUpRight: return !main_diagonal(k - nx_);
        default: return true;
        }
    }

    // The direction a node's list starts with: up for an interior node; for a
    // boundary node its counterclockwise successor on the lattice boundary.
    int first_direction(int32_t i, int32_t j) const {
        if (j == 1 && i > 1) return kLeft;
        if (i == 1 && j < ny_) return kDown;
        if (j == ny_ && i < nx_) return kRight;
        if (i == nx_ && j > 1) return kUp;
        return kUp;
    }

private:
    // Point P strictly left of the directed line A->B.
    bool strictly_left(int32_t a, int32_t b, int32_t p) const {
        return (x_(b) - x_(a)) * (y_(p) - y_(a)) > (x_(p) - x_(a)) * (y_(b) - y_(a));
    }

    int32_t nx_;
    int32_t ny_;
    OneBased<const T> x_;
    OneBased<const T> y_;
    bool tested_;
};

// Step 2: closes off the reflex boundary nodes until a walk round the
// boundary adds no arc.
template <typename T>
void complete_boundary(int32_t nx, int32_t n, OneBased<const T> x, OneBased<const T> y,
                       const ListArrays<int32_t>& m, int32_t& lnew) {
    const auto first_neighbour = [&](int32_t k) { return m.list(m.lptr(m.lend(k))); };
    int32_t start = 1;
    int32_t o = 1;
    int32_t c = nx + 1; // node 1's first neighbour, the node below it
    // Every added arc makes a boundary node interior, so at most N walks add
    // arcs, and a walk goes round the boundary once.
    for (int32_t walks = 0; walks <= n; ++walks) {
        bool added = false;
        for (int64_t steps = 0; steps <= 2 * static_cast<int64_t>(n); ++steps) {
            const int32_t s = first_neighbour(c);
            if (LEFT_OF<T>(x(o), y(o), x(c), y(c), x(s), y(s))) {
                // C stays on the boundary; the walk ends when O comes back to the start.
                o = c;
                c = s;
                if (o == start) break;
            } else {
                // C is reflex: the arc O-S; S becomes O's first neighbour, C
                // interior, and O S's new last (negated) neighbour after C.
                insert_neighbor(m, s, m.lend(o), lnew);
                m.list(m.lend(c)) = std::abs(m.list(m.lend(c)));
                const int32_t last_of_s = m.lend(s);
                m.list(last_of_s) = c;
                insert_neighbor(m, -o, last_of_s, lnew);
                m.lend(s) = lnew - 1;
                if (c == start) start = s;
                added = true;
                c = s;
            }
        }
        if (!added) return;
    }
}

// Step 3, one pass: swap tests over the interior arcs N1-N2 with N2 > N1.
// Returns whether any arc was swapped.
template <typename T>
bool optimisation_pass(int32_t pass, int32_t nx, int32_t n, OneBased<const T> x, OneBased<const T> y,
                       const ListArrays<int32_t>& m) {
    bool swapped = false;
    for (int32_t n1 = 1; n1 < n; ++n1) {
        const int32_t steps = count_neighbors(m, m.lend(n1));
        int32_t previous = m.lend(n1);
        int32_t lp = m.lptr(previous);
        for (int32_t step = 0; step < steps; ++step) {
            const int32_t n2 = m.list(lp);
            if (n2 < 0) break; // N1's negated last entry: the round is over
            const int32_t np = m.list(previous);
            const bool tested = np >= 0 && n2 > n1 && !(pass == 2 && (n2 == n1 + nx - 1 || n2 == n1 + nx + 1));
            if (tested) {
                const int32_t nn = std::abs(m.list(m.lptr(lp)));
                if (SWAP_TEST<T>(nn, np, n1, n2, x, y)) {
                    int32_t new_entry = 0;
                    swap_diagonal(m, nn, np, n1, n2, new_entry);
                    if (new_entry != 0) {
                        // N2 left N1's list: go on from NP, whose successor is now NN.
                        lp = previous;
                        swapped = true;
                    }
                }
            }
            previous = lp;
            lp = m.lptr(lp);
        }
    }
    return swapped;
}

} // namespace

template <typename T>
int32_t TRMSHR_WORK(int32_t nx, int32_t ny, OneBased<const T> x, OneBased<const T> y, int32_t& nit, IndexView list,
                    IndexView lptr, IndexView lend, int32_t& lnew) {
    const int32_t maxit = nit;
    nit = 0;
    if (nx < 2 || ny < 2 || maxit < 0) return kLatticeArgumentsOutOfRange;
    if (static_cast<int64_t>(nx) * ny > kMaxNodes) return kLatticeArgumentsOutOfRange;
    const int32_t n = nx * ny;
    set_swap_tolerance<T>();

    // 1. The lists, node by node, each in consecutive entries.
    const Lattice<T> lattice(nx, ny, x, y, maxit > 0);
    int32_t next = 1;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = (k - 1) % nx + 1;
        const int32_t j = (k - 1) / nx + 1;
        if (maxit > 0 && i < nx && j < ny && !lattice.convex_cell(k)) return k;
        const bool boundary = i == 1 || i == nx || j == 1 || j == ny;
        const int start = lattice.first_direction(i, j);
        const int32_t first = next;
        for (int step = 0; step < kDirections; ++step) {
            const int d = (start + step) % kDirections;
            if (!lattice.has_neighbour(k, i, j, d)) continue;
            list(next) = k + kColumnStep[d] + nx * kRowStep[d];
            lptr(next) = next + 1;
            ++next;
        }
        const int32_t last = next - 1;
        lptr(last) = first;
        if (boundary) list(last) = -list(last);
        lend(k) = last;
    }
    lnew = next;
    if (maxit == 0) return kTriangulationOk;

    const ListArrays<int32_t> m = list_arrays(list, lptr, lend);
    // 2. A convex boundary.
    complete_boundary<T>(nx, n, x, y, m, lnew);
    nit = 1;
    if (maxit == 1) return kTriangulationOk;

    // 3. Swap passes.
    for (int32_t pass = 2;; ++pass) {
        const bool swapped = optimisation_pass<T>(pass, nx, n, x, y, m);
        nit = pass;
        if (!swapped) return kTriangulationOk;
        if (pass >= maxit) return kLatticeStillSwapping;
    }
}

template int32_t TRMSHR_WORK<float>(int32_t, int32_t, OneBased<const float>, OneBased<const float>, int32_t&,
                                    IndexView, IndexView, IndexView, int32_t&);
template int32_t TRMSHR_WORK<double>(int32_t, int32_t, OneBased<const double>, OneBased<const double>, int32_t&,
                                     IndexView, IndexView, IndexView, int32_t&);

} // namespace triangulation

namespace {

template <typename T>
int32_t trmshr_export(const int32_t* nx, const int32_t* ny, const T* x, const T* y, int32_t* nit, int32_t* list,
                      int32_t* lptr, int32_t* lend, int32_t* lnew) {
    using namespace triangulation;
    const int64_t n = *nx >= 2 && *ny >= 2 ? static_cast<int64_t>(*nx) * *ny : 0;
    if (n > kMaxNodes) {
        *nit = 0;
        return kLatticeArgumentsOutOfRange;
    }
    const std::ptrdiff_t entries = n >= 3 ? list_capacity(n) : 0;
    return TRMSHR_WORK<T>(*nx, *ny, OneBased<const T>(x, n), OneBased<const T>(y, n), *nit, IndexView(list, entries),
                          IndexView(lptr, entries), IndexView(lend, n), *lnew);
}

} // namespace

extern "C" {

QUANTREL_API void TRMSHR(const int32_t* nx, const int32_t* ny, const float* x, const float* y, const float* /*w*/,
                         int32_t* nit, int32_t* list, int32_t* lptr, int32_t* lend, int32_t* lnew, int32_t* ier) {
    *ier = numlib::guarded([&] { return trmshr_export<float>(nx, ny, x, y, nit, list, lptr, lend, lnew); });
}

QUANTREL_API void TRMSHR8(const int32_t* nx, const int32_t* ny, const double* x, const double* y,
                          const double* /*w*/, int32_t* nit, int32_t* list, int32_t* lptr, int32_t* lend,
                          int32_t* lnew, int32_t* ier) {
    *ier = numlib::guarded([&] { return trmshr_export<double>(nx, ny, x, y, nit, list, lptr, lend, lnew); });
}

} // extern "C"
