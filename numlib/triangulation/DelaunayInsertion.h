#pragma once
// Incremental Delaunay triangulation on the adjacency lists of
// TriangulationLists.h, written once for both precision families: T = float is
// the single-precision family (TRMESH, ADDNOD), T = double the double-precision
// one (TRMESH8, ADDNOD8). Every coordinate operation is done in T, each result
// rounded to T (no contraction, no wider intermediates); the family's swap
// tolerance and seeds come from family_state<T>().
//
// The method is Renka's (ACM TOMS Algorithm 751, TRIPACK):
//  - FIND_TRIANGLE locates a point by a straight-line walk from a start node
//    across the triangles, restarting from a random node when rounding makes
//    the walk cycle or end in the wrong triangle; outside the hull it returns
//    the visible boundary nodes;
//  - ADD_NODE_WORK links the new node to the triangle (or the visible hull
//    chain) that holds it and restores the Delaunay property by swapping the
//    arcs opposite it while the max-min angle test (SWAP_TEST) asks for it;
//  - build_in_order (DelaunayBuilder.h) builds the triangulation of nodes
//    1..N in their order from the first triangle, starting each location at
//    the inserted node nearest to the new one found so far (the nearest-node
//    sets), with these same steps on a layout of its own.
//
// The walk (locate_point) is written once and reads the structure through an
// accessor: the caller's lists here, the builder's own records there. Every
// walk is bounded: the location stops with kLocationFailed after a step budget
// far above what a valid triangulation needs. On the caller's lists every
// index it reads is checked against the node count and the list length first,
// so corrupt lists, a start node without a neighbour list or a point that is
// not a number end in a status, never in a hang or a stray read; the builder's
// records, which it made itself, are read unchecked.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include <sys/mman.h>

#include "numlib/triangulation/TriangulationLists.h"

namespace triangulation {

// STORE_SINGLE: V after a trip through a process-wide REAL*4 cell, so that the
// value compared is rounded to single precision whatever the registers hold.
inline float STORE_SINGLE(float v) {
    static volatile float cell;
    cell = v;
    return cell;
}

// A sum rounded to the family's precision before it is compared.
inline float rounded_to_family(float v) { return STORE_SINGLE(v); }
inline double rounded_to_family(double v) { return v; }

// The family's machine precision, found by halving: the first power of two E
// for which 1 + E, rounded to T, is no longer above 1 (2^-24 and 2^-53).
template <typename T>
T machine_precision() {
    T eps = 1;
    do {
        eps /= 2;
    } while (rounded_to_family(static_cast<T>(1 + eps)) > 1);
    return eps;
}

// Sets the family's SWAP_TOLERANCE, as the family's TRMESH does at each call: 20
// times its machine precision.
template <typename T>
void set_swap_tolerance() {
    family_state<T>().swap_tolerance = 20 * machine_precision<T>();
}

// LEFT_OF: true when point 0 lies left of or on the directed line from point 1
// to point 2.
template <typename T>
inline bool LEFT_OF(T x1, T y1, T x2, T y2, T x0, T y0) {
    return (x2 - x1) * (y0 - y1) >= (x0 - x1) * (y2 - y1);
}

// The double-precision family's name of the same test.
inline bool LEFT_OF_LINE8(double x1, double y1, double x2, double y2, double x0, double y0) {
    return LEFT_OF<double>(x1, y1, x2, y2, x0, y0);
}

// ---- the structure with its coordinates ----

// The routines below read coordinates through M.x(i), M.y(i) besides the list
// access of TriangulationLists.h. ArrayMesh is the caller's layout; PackedMesh
// a packed copy of a valid structure (for the many walks of the gridding), with
// each node's coordinates and LEND in one record and each entry's LIST and
// LPTR values side by side. (The builder of whole triangulations has a layout
// of its own, DelaunayBuilder.h.)
template <typename T, typename Index = const int32_t>
struct ArrayMesh : ListArrays<Index> {
    OneBased<const T> xs;
    OneBased<const T> ys;
    T x(std::ptrdiff_t i) const { return xs(i); }
    T y(std::ptrdiff_t i) const { return ys(i); }
};

template <typename T, typename Index>
ArrayMesh<T, Index> array_mesh(OneBased<const T> x, OneBased<const T> y, OneBased<Index> list, OneBased<Index> lptr,
                               OneBased<Index> lend) {
    return ArrayMesh<T, Index>{{list, lptr, lend}, x, y};
}

// A node of PackedMesh: its coordinates and LEND, padded to a power of two
// wide, so that no record straddles two cache lines.
template <typename T>
struct alignas(32) NodeRecord {
    T x;
    T y;
    int32_t lend;
};

struct ListEntry {
    int32_t list;
    int32_t lptr;
};

template <typename T>
struct PackedMesh {
    OneBased<NodeRecord<T>> node;
    OneBased<ListEntry> entry;
    T x(std::ptrdiff_t i) const { return node(i).x; }
    T y(std::ptrdiff_t i) const { return node(i).y; }
    int32_t& lend(std::ptrdiff_t k) const { return node(k).lend; }
    int32_t& list(std::ptrdiff_t p) const { return entry(p).list; }
    int32_t& lptr(std::ptrdiff_t p) const { return entry(p).lptr; }
    std::ptrdiff_t entries() const { return entry.size(); }
    std::ptrdiff_t nodes() const { return node.size(); }
};

// ---- swap test ----

// The swap test on any layout (SWAP_TEST below).
template <typename T, typename M>
inline bool swap_test(const M& m, int32_t new1, int32_t new2, int32_t old1, int32_t old2, T tolerance) {
    const T dx11 = m.x(old1) - m.x(new1);
    const T dx12 = m.x(old2) - m.x(new1);
    const T dx22 = m.x(old2) - m.x(new2);
    const T dx21 = m.x(old1) - m.x(new2);
    const T dy11 = m.y(old1) - m.y(new1);
    const T dy12 = m.y(old2) - m.y(new1);
    const T dy22 = m.y(old2) - m.y(new2);
    const T dy21 = m.y(old1) - m.y(new2);
    const T cos1 = dx11 * dx12 + dy11 * dy12;
    const T cos2 = dx22 * dx21 + dy22 * dy21;
    // Every value is worked out and the answer put together without a branch
    // (whether to swap cannot be foreseen): no swap when both cosines are
    // positive or zero, a swap when both are negative, else the sine test.
    const T sin1 = dx11 * dy12 - dx12 * dy11;
    const T sin2 = dx22 * dy21 - dx21 * dy22;
    const T sin12 = sin1 * cos2 + cos1 * sin2;
    const bool both_acute = (cos1 >= 0) & (cos2 >= 0);
    const bool both_obtuse = (cos1 < 0) & (cos2 < 0);
    return both_obtuse | (!both_acute & (sin12 < -tolerance));
}

// SWAP_TEST: for the quadrilateral with diagonal OLD1-OLD2 and opposite nodes
// NEW1 and NEW2, true when NEW1-NEW2 is the better diagonal: the angles at NEW1
// and NEW2 add up to more than 180 degrees by more than the family's
// SWAP_TOLERANCE (never when both are acute, always when both are obtuse).
template <typename T>
inline bool SWAP_TEST(int32_t new1, int32_t new2, int32_t old1, int32_t old2, OneBased<const T> x,
                      OneBased<const T> y) {
    const ArrayMesh<T> m{{ConstIndexView(nullptr, 0), ConstIndexView(nullptr, 0), ConstIndexView(nullptr, 0)}, x, y};
    return swap_test<T>(m, new1, new2, old1, old2, family_state<T>().swap_tolerance);
}

inline bool SWAP_TEST8(int32_t new1, int32_t new2, int32_t old1, int32_t old2, OneBased<const double> x,
                       OneBased<const double> y) {
    return SWAP_TEST<double>(new1, new2, old1, old2, x, y);
}

namespace detail {

// Guards one point location: counts its steps against a budget and checks every
// node index and entry it takes from the lists. A bad value is replaced by 1
// (harmless to read) and remembered; the next step() then fails.
class WalkGuard {
public:
    WalkGuard(int32_t n, std::ptrdiff_t entries)
        : nodes_(static_cast<uint32_t>(n)), entries_(static_cast<uint64_t>(entries)),
          budget_(64 * static_cast<int64_t>(n) + 1024) {}

    // One step of the walk; false when the budget is spent or a bad value was read.
    bool step() { return --budget_ >= 0 && !bad_; }
    int32_t node(int32_t v) {
        if (static_cast<uint32_t>(v) - 1u >= nodes_) return flag();
        return v;
    }
    int32_t entry(int32_t p) {
        if (static_cast<uint64_t>(static_cast<uint32_t>(p) - 1u) >= entries_) return flag();
        return p;
    }
    bool bad() const { return bad_; }
    void set_bad() { bad_ = true; }

private:
    int32_t flag() {
        bad_ = true;
        return 1;
    }
    uint32_t nodes_;
    uint64_t entries_;
    int64_t budget_;
    bool bad_ = false;
};

// The guard of a walk over a structure its owner built and keeps valid: the
// same step budget, and no index checks (they compile to nothing).
class TrustedWalkGuard {
public:
    explicit TrustedWalkGuard(int32_t n) : budget_(64 * static_cast<int64_t>(n) + 1024) {}
    bool step() { return --budget_ >= 0; }
    static int32_t node(int32_t v) { return v; }
    static constexpr bool bad() { return false; }

private:
    int64_t budget_;
};

} // namespace detail

// ---- point location ----

// The walk reads a triangulation through an accessor W that gives
//   W::Entry               a place in a node's list of neighbours;
//   last(K), next(E)       K's last entry, and the entry after E in its list
//                          (the first after the last);
//   at(E), hull(E)         the node E holds (negated for a hull node's last
//                          neighbour), and whether it is negative;
//   find(A, B)             the entry of A's list holding B exactly, A's last
//                          entry when none before it does (NEIGHBOR_POINTER);
//   x(K), y(K)             the coordinates of node K;
//   start_node(S, N)       S when it is a node to start from, else random_node(N);
//   random_node(N)         a random start among the first N nodes, from the
//                          family's seeds;
//   step(), node(V), bad() the guard: a step of the budget (false: stop), a node
//                          number read from the lists checked, and whether a
//                          bad value was read.
// ListWalk below is the accessor of the caller's lists, with every read
// checked; the builder of whole triangulations has one over its own records
// whose guard checks nothing (DelaunayBuilder.h).

// locate_point: FIND_TRIANGLE (below) on any accessor.
template <typename T, typename W>
int32_t locate_point(W& w, int32_t start, T px, T py, int32_t n, int32_t& i1, int32_t& i2, int32_t& i3) {
    i1 = i2 = i3 = 0;
    if (n < 1 || !std::isfinite(px) || !std::isfinite(py)) return kLocationFailed;

    // P left of (or on) the directed line A->B.
    const auto p_left_of = [&](int32_t a, int32_t b) { return LEFT_OF<T>(w.x(a), w.y(a), w.x(b), w.y(b), px, py); };
    // C forward of A->B: the projection of C-A on B-A is not negative.
    const auto forward = [&](int32_t a, int32_t b, T cx, T cy) {
        return (w.x(b) - w.x(a)) * (cx - w.x(a)) + (w.y(b) - w.y(a)) * (cy - w.y(a)) >= 0;
    };

    int32_t n0 = w.start_node(start, n);

    enum class Next { kAdvance, kWedge, kHull, kHullAccept };
    for (;;) {
        // (Re)start at N0: NF and NL its first and last neighbours.
        if (!w.step()) return kLocationFailed;
        n0 = w.node(n0);
        auto lp = w.last(n0);
        int32_t nl = w.at(lp);
        lp = w.next(lp);
        int32_t nf = w.node(w.at(lp));
        int32_t n1 = nf;
        int32_t n2 = 0;
        int32_t nb = 0;  // hull walk: the node beyond NF or before NL
        int32_t np = 0;  // hull walk: the node before NF
        int32_t npp = 0; // hull walk: the node after NL
        Next next = Next::kAdvance;
        if (nl < 0) {
            // N0 on the boundary: P may lie outside across either of its hull arcs.
            nl = w.node(-nl);
            if (!p_left_of(n0, nf)) {
                nl = n0;
                next = Next::kHull;
            } else if (!p_left_of(nl, n0)) {
                nb = nf;
                nf = n0;
                np = nl;
                npp = n0;
                next = Next::kHullAccept;
            }
        } else {
            // N0 interior: the first neighbour N1 with P left of N0->N1; when the
            // scan comes round to NL, P lies in the wedge NL, NF.
            nl = w.node(nl);
            while (!p_left_of(n0, n1)) {
                if (!w.step()) return kLocationFailed;
                lp = w.next(lp);
                n1 = w.node(w.at(lp));
                if (n1 == nl) {
                    n2 = nf;
                    next = Next::kWedge;
                    break;
                }
            }
        }

        if (next == Next::kAdvance) {
            // P left of N0->N1: the wedge N1, N2 with P right of N0->N2.
            bool all_left = true;
            while (n1 != nl) {
                if (!w.step()) return kLocationFailed;
                lp = w.next(lp);
                n2 = w.node(std::abs(w.at(lp)));
                if (!p_left_of(n0, n2)) {
                    all_left = false;
                    break;
                }
                n1 = n2;
            }
            if (all_left) {
                // P left of every N0->neighbour (N1 = NL, LP at its entry).
                if (!p_left_of(n0, nf)) {
                    n2 = nf;
                } else if (px == w.x(n0) && py == w.y(n0)) {
                    n0 = n1;
                    continue;
                } else {
                    // Collinear unless P is right of some neighbour->N0: restart there.
                    bool restart = false;
                    for (;;) {
                        if (!w.step()) return kLocationFailed;
                        if (!LEFT_OF<T>(w.x(n1), w.y(n1), w.x(n0), w.y(n0), px, py)) {
                            n0 = n1;
                            restart = true;
                            break;
                        }
                        lp = w.next(lp);
                        n1 = w.node(std::abs(w.at(lp)));
                        if (n1 == nl) break;
                    }
                    if (restart) continue;
                    if (w.bad()) return kLocationFailed;
                    return kTriangulationOk; // all nodes collinear: I1 = I2 = I3 = 0
                }
            }
            next = Next::kWedge;
        }

        if (next == Next::kWedge) {
            // Walk from N0 along the line to P across the edges N1-N2 it meets.
            int32_t n3 = n0;
            int32_t n1s = n1;
            int32_t n2s = n2;
            bool restart = false;
            for (;;) {
                if (!w.step()) return kLocationFailed;
                if (p_left_of(n1, n2)) {
                    // P in the triangle (N1, N2, N3) unless rounding misled the walk.
                    const T b1 = (w.x(n3) - w.x(n2)) * (py - w.y(n2)) - (px - w.x(n2)) * (w.y(n3) - w.y(n2));
                    const T b2 = (w.x(n1) - w.x(n3)) * (py - w.y(n3)) - (px - w.x(n3)) * (w.y(n1) - w.y(n3));
                    if (rounded_to_family(static_cast<T>(b1 + 1)) >= 1 &&
                        rounded_to_family(static_cast<T>(b2 + 1)) >= 1) {
                        i1 = n1;
                        i2 = n2;
                        i3 = n3;
                        return kTriangulationOk;
                    }
                    restart = true;
                    break;
                }
                const auto at = w.find(n2, n1);
                if (w.hull(at)) {
                    // N1-N2 is a hull edge: P lies outside.
                    nf = n2;
                    nl = n1;
                    next = Next::kHull;
                    break;
                }
                const int32_t n4 = w.node(std::abs(w.at(w.next(at))));
                if (p_left_of(n0, n4)) {
                    n3 = n1;
                    n1 = n4;
                    n2s = n2;
                    if (n1 != n1s && n1 != n0) continue;
                } else {
                    n3 = n2;
                    n2 = n4;
                    n1s = n1;
                    if (n2 != n2s && n2 != n0) continue;
                }
                restart = true; // the walk came back to where it was: rounding
                break;
            }
            if (restart) {
                n0 = w.random_node(n);
                continue;
            }
        }

        // P outside, right of the hull arc NL->NF. The rightmost visible node,
        // walking counterclockwise from NF ...
        if (next == Next::kHull) {
            np = nl;
            npp = nf;
        }
        bool at_acceptance = next == Next::kHullAccept;
        for (;;) {
            if (!w.step()) return kLocationFailed;
            if (!at_acceptance) {
                nb = w.node(w.at(w.next(w.last(nf))));
                if (!p_left_of(nf, nb)) {
                    np = nf;
                    nf = nb;
                    continue;
                }
            }
            at_acceptance = false;
            if (forward(nf, np, px, py) || forward(nf, np, w.x(nb), w.y(nb))) break;
            np = nf;
            nf = nb;
        }
        i1 = nf;
        // ... and the leftmost, walking clockwise from NL.
        for (;;) {
            if (!w.step()) {
                i1 = 0;
                return kLocationFailed;
            }
            nb = w.node(-w.at(w.last(nl)));
            if (!LEFT_OF<T>(w.x(nb), w.y(nb), w.x(nl), w.y(nl), px, py)) {
                npp = nl;
                nl = nb;
                continue;
            }
            if (forward(nl, npp, px, py) || forward(nl, npp, w.x(nb), w.y(nb))) break;
            npp = nl;
            nl = nb;
        }
        if (w.bad()) {
            i1 = 0;
            return kLocationFailed;
        }
        i2 = nl;
        i3 = 0;
        return kTriangulationOk;
    }
}

// The walk's accessor of a structure M in LIST, LPTR and LEND (ArrayMesh,
// PackedMesh): an entry is a LIST index, and every node number and entry read
// from the lists is checked by the guard, so that corrupt lists, a start node
// without a list or a point that is not a number end in kLocationFailed.
template <typename T, typename M>
class ListWalk {
public:
    using Entry = int32_t;
    ListWalk(const M& m, int32_t n) : m_(m), guard_(n, m.entries()) {}

    T x(int32_t k) const { return m_.x(k); }
    T y(int32_t k) const { return m_.y(k); }
    Entry last(int32_t k) { return guard_.entry(m_.lend(k)); }
    Entry next(Entry e) { return guard_.entry(m_.lptr(e)); }
    int32_t at(Entry e) const { return m_.list(e); }
    bool hull(Entry e) const { return m_.list(e) < 0; }
    // NEIGHBOR_POINTER with every entry checked and a list that never comes
    // back to its last entry stopped.
    Entry find(int32_t a, int32_t b) {
        const int32_t last_entry = last(a);
        int32_t lp = next(last_entry);
        for (std::ptrdiff_t steps = m_.entries(); lp != last_entry; lp = next(lp)) {
            if (m_.list(lp) == b) return lp;
            if (--steps < 0) {
                guard_.set_bad();
                break;
            }
        }
        return last_entry;
    }
    int32_t start_node(int32_t start, int32_t n) { return start < 1 || start > n ? random_node(n) : start; }
    int32_t random_node(int32_t n) {
        TriangulationState<T>& state = family_state<T>();
        return RANDOM_INDEX(n, state.seed1, state.seed2, state.seed3);
    }
    bool step() { return guard_.step(); }
    int32_t node(int32_t v) { return guard_.node(v); }
    bool bad() const { return guard_.bad(); }

private:
    const M& m_;
    detail::WalkGuard guard_;
};

// The point location on any list layout (FIND_TRIANGLE below).
template <typename T, typename M>
int32_t find_triangle(const M& m, int32_t start, T px, T py, int32_t n, int32_t& i1, int32_t& i2, int32_t& i3) {
    ListWalk<T, M> w(m, n);
    return locate_point<T>(w, start, px, py, n, i1, i2, i3);
}

// FIND_TRIANGLE: locates P = (PX, PY) in the triangulation of nodes 1..N,
// starting at node START (a random node, from the family's seeds, when START is
// outside 1..N). On kTriangulationOk: (I1, I2, I3) a counterclockwise triangle
// that contains P; or I3 = 0 when P lies outside the hull, I1 and I2 then being
// the rightmost and leftmost boundary nodes visible from P (as seen from P; the
// visible nodes run clockwise from I1 to I2); or I1 = I2 = I3 = 0 when P and all
// nodes are collinear. kLocationFailed (I1 = I2 = I3 = 0) when the walk cannot
// finish. "Left of" means left of or on; "right of" strictly right.
template <typename T>
int32_t FIND_TRIANGLE(int32_t start, T px, T py, int32_t n, OneBased<const T> x, OneBased<const T> y,
                      ConstIndexView list, ConstIndexView lptr, ConstIndexView lend, int32_t& i1, int32_t& i2,
                      int32_t& i3) {
    return find_triangle<T>(array_mesh<T, const int32_t>(x, y, list, lptr, lend), start, px, py, n, i1, i2, i3);
}

inline int32_t FIND_TRIANGLE8(int32_t start, double px, double py, int32_t n, OneBased<const double> x,
                              OneBased<const double> y, ConstIndexView list, ConstIndexView lptr,
                              ConstIndexView lend, int32_t& i1, int32_t& i2, int32_t& i3) {
    return FIND_TRIANGLE<double>(start, px, py, n, x, y, list, lptr, lend, i1, i2, i3);
}

// ---- insertion ----

// K on an edge A->B of its triangle (I1, I2, I3) that is a hull arc (A is B's
// last neighbour, read through LAST_OF(B)): the location becomes the visible
// hull chain B..A (I3 = 0). Any other location is left as it is.
template <typename T, typename M, typename LastOf>
inline void take_hull_arc_under_node(const M& m, int32_t k, int32_t& i1, int32_t& i2, int32_t& i3, LastOf last_of) {
    if (i3 == 0) return;
    const int32_t corners[4] = {i1, i2, i3, i1};
    for (int e = 0; e < 3; ++e) {
        const int32_t a = corners[e];
        const int32_t b = corners[e + 1];
        // K on or right of A->B (left of or on B->A), and A->B a hull arc.
        if (LEFT_OF<T>(m.x(b), m.y(b), m.x(a), m.y(a), m.x(k), m.y(k)) && last_of(b) == -a) {
            i1 = b;
            i2 = a;
            i3 = 0;
            return;
        }
    }
}

// Links node K, already stored at (X(K), Y(K)), to the triangle (I1, I2, I3) that
// holds it, or to the visible hull chain I1..I2 when I3 = 0, then swaps the arcs
// opposite K until every one passes the swap test (ADD_NODE_WORK steps 5 and 6).
// NODES is the node count with K. kSwapFailed when a swap finds its new end
// nodes already adjacent or the lists do not let the loop finish.
//
// The location counts a point on an edge as inside the triangle. When that
// edge A->B is a hull arc, joining K to the triangle's three vertices would
// leave a triangle of no area (or, for a point just beyond the edge through
// rounding, a clockwise one) with K, a node of the hull, marked interior: grid
// nodes inserted along the sides of the grid do this all the time. Such a K
// joins the hull between A and B instead (it sees that one arc), and the first
// swap below, across A-B, links it to the triangle's third vertex.
template <typename T, typename M>
int32_t link_new_node(const M& m, int32_t k, int32_t i1, int32_t i2, int32_t i3, int32_t nodes, int32_t& lnew) {
    const T tolerance = family_state<T>().swap_tolerance;
    take_hull_arc_under_node<T>(m, k, i1, i2, i3, [&m](int32_t b) { return m.list(m.lend(b)); });
    if (i3 == 0) {
        if (!add_boundary_node(m, k, i1, i2, lnew)) return kSwapFailed;
    } else {
        add_interior_node(m, k, i1, i2, i3, lnew);
    }
    // Each pass tests the arc IO1-IO2 opposite K; a swap adds a neighbour to K,
    // so a valid structure needs fewer than 2 NODES passes.
    const int32_t lpf = m.lptr(m.lend(k));
    int32_t io2 = m.list(lpf);
    int32_t lpo1 = m.lptr(lpf);
    int32_t io1 = std::abs(m.list(lpo1));
    for (int64_t passes = 2 * static_cast<int64_t>(nodes) + 8; passes > 0; --passes) {
        const int32_t lp = neighbor_pointer(m, m.lend(io1), io2);
        if (m.list(lp) >= 0) {
            const int32_t in1 = std::abs(m.list(m.lptr(lp))); // the node opposite K across IO1-IO2
            if (swap_test<T>(m, in1, k, io1, io2, tolerance)) {
                swap_diagonal(m, in1, k, io1, io2, lpo1);
                if (lpo1 == 0) return kSwapFailed;
                io1 = in1;
                continue;
            }
        }
        if (lpo1 == lpf || m.list(lpo1) < 0) return kTriangulationOk;
        io2 = io1;
        lpo1 = m.lptr(lpo1);
        io1 = std::abs(m.list(lpo1));
    }
    return kSwapFailed;
}

// ADD_NODE_WORK (the body of ADDNOD and ADDNOD8): adds node K at (XK, YK) with
// companion value WK to the triangulation of nodes 1..N, locating it from node
// IST. NCC and LCC(1..NCC) describe the constraint curves for the index
// bookkeeping only. Returns 0 (N incremented); kArgumentOutOfRange; kCollinearNodes;
// L > 0 when (XK, YK) is node L; kLocationFailed; kSwapFailed (after the node
// was added). Nothing is changed on any status but 0 and kSwapFailed.
// The views must cover N+1 nodes and list_capacity(N+1) entries.
template <typename T, typename W>
int32_t ADD_NODE_WORK(int32_t k, T xk, T yk, W wk, int32_t ist, int32_t ncc, IndexView lcc, int32_t& n,
                      OneBased<T> x, OneBased<T> y, OneBased<W> w, IndexView list, IndexView lptr, IndexView lend,
                      int32_t& lnew) {
    if (k < 1 || ist < 1 || ist > n || ncc < 0 || n < 3) return kArgumentOutOfRange;
    int32_t last = n + 1; // the highest index K may take: below the first constraint node
    for (int32_t j = ncc; j >= 1; --j) {
        if (last - lcc(j) < 3) return kArgumentOutOfRange;
        last = lcc(j);
    }
    if (k > last) return kArgumentOutOfRange;
    if (!std::isfinite(xk) || !std::isfinite(yk)) return kLocationFailed;

    const ArrayMesh<T, int32_t> m = array_mesh<T, int32_t>(x, y, list, lptr, lend);
    int32_t i1 = 0;
    int32_t i2 = 0;
    int32_t i3 = 0;
    if (find_triangle<T>(m, ist, xk, yk, n, i1, i2, i3) != kTriangulationOk) return kLocationFailed;
    if (i1 == 0) return kCollinearNodes;
    if (i3 != 0) {
        for (const int32_t l : {i1, i2, i3})
            if (xk == x(l) && yk == y(l)) return l;
    }

    n = n + 1;
    if (k < n) {
        // Open slot K: nodes K..N-1 move up one place, and so do their indexes.
        SHIFT_BLOCK(k, n - 1, 1, x);
        SHIFT_BLOCK(k, n - 1, 1, y);
        SHIFT_BLOCK(k, n - 1, 1, w);
        SHIFT_BLOCK(k, n - 1, 1, lend);
        for (int32_t j = 1; j <= ncc; ++j) lcc(j) = lcc(j) + 1;
        for (int32_t i = 1; i < lnew; ++i) {
            if (list(i) >= k)
                list(i) = list(i) + 1;
            else if (list(i) <= -k)
                list(i) = list(i) - 1;
        }
        if (i1 >= k) ++i1;
        if (i2 >= k) ++i2;
        if (i3 >= k) ++i3;
    }
    x(k) = xk;
    y(k) = yk;
    w(k) = wk;
    return link_new_node<T>(m, k, i1, i2, i3, n, lnew);
}

namespace detail {

struct FreeWorkArray {
    void operator()(void* p) const { std::free(p); }
};
template <typename R>
using WorkArray = std::unique_ptr<R[], FreeWorkArray>;

// An uninitialised work array of COUNT records, or null when it cannot be had.
// The builders reach their work arrays at random, so large ones are asked for
// in huge pages (2 MiB) where the system grants them, which spares most of the
// address-translation misses; small ones are plain allocations.
template <typename R>
WorkArray<R> allocate_work_array(size_t count) {
    static_assert(std::is_trivially_default_constructible_v<R> && std::is_trivially_destructible_v<R>);
    constexpr size_t kHugePage = size_t{1} << 21;
    if (count > (SIZE_MAX - kHugePage) / sizeof(R)) return nullptr;
    const size_t bytes = std::max<size_t>(count, 1) * sizeof(R);
    const size_t alignment = bytes < kHugePage ? std::max(alignof(R), alignof(std::max_align_t)) : kHugePage;
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded);
    if (p && alignment == kHugePage) madvise(p, rounded, MADV_HUGEPAGE);
    return WorkArray<R>(static_cast<R*>(p));
}

} // namespace detail

} // namespace triangulation
