#pragma once
// Constraint curves on the adjacency-list Delaunay triangulation, written once
// for both precision families: T = float is the single-precision family
// (ADDCST), T = double the double-precision one (ADDCST8). Every coordinate
// operation is done in T and the swap test reads the family's own tolerance.
//
// The method is Renka's constrained triangulation (ACM TOMS Algorithm 751,
// TRIPACK, routines ADDCST, EDGE and OPTIM):
//  - a constraint curve is a closed polygon through consecutive nodes; its
//    constraint region lies to its left (inside a counterclockwise curve,
//    outside a clockwise one);
//  - FORCE_EDGE makes one constraint arc IN1-IN2 an arc of the triangulation:
//    it lists the arcs that cross the segment IN1-IN2 in order from IN1, swaps
//    them away one convex quadrilateral at a time, the new arcs gathering at
//    the two ends of the list (those left of IN1->IN2 at the low end, those
//    right of it at the high end), and swaps the last crossing arc for IN1-IN2;
//  - OPTIMIZE_ARCS then makes the new arcs on either side locally Delaunay
//    again by repeated swap tests, which leaves a constrained Delaunay
//    triangulation;
//  - ADDCST forces every arc of every curve, then checks that each curve arc
//    is still present (a later arc that crosses it swaps it away) and that no
//    node lies inside a constraint region.
//
// The lists are the caller's and may be corrupt: every index read from them is
// checked against the node count and the list length (6N-12 entries) before it
// is used, every walk has a step limit, and a swap is made only on two
// triangles that all four lists agree on. A fault ends the call with a status;
// it never reads outside the arrays, hangs or swaps on a false quadrilateral.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "numlib/support/OneBased.h"
#include "numlib/triangulation/DelaunayInsertion.h"
#include "numlib/triangulation/TriangulationLists.h"

namespace triangulation {

using numlib::OneBased2D;

// ---- statuses ----

// ADDCST and ADDCST8 (IER), positive codes; FORCE_EDGE uses 0 to 3 alike.
constexpr int32_t kConstraintsAdded = 0;
// NCC < 0; 2N overflows (or N exceeds the nodes lists can number); NCC = 0 with
// N <= 3; LCC(1) < 1; two curve starts closer than 3 (LCC(NCC+1) taken as
// N+1). Nothing is changed then. From an arc: an end node out of range, or a
// list pointer (LEND, LPTR) outside the lists or a list that does not close;
// the arcs forced before it stay.
constexpr int32_t kConstraintArgument = 1;
// More arcs cross one constraint arc than the work space holds (N pairs), or
// the work space cannot be allocated.
constexpr int32_t kConstraintNoRoom = 2;
// A constraint arc could not be forced (an invalid triangulation, a node number
// out of range in the lists, collinear nodes on the hull, a node on the
// constraint arc) or the optimisation of the new arcs failed. The failure
// message has been written to standard output.
constexpr int32_t kConstraintNotForced = 3;
// A constraint arc is missing at the end: it was swapped away by an arc that
// crosses it.
constexpr int32_t kConstraintArcMissing = 4;
// A constraint region contains a node.
constexpr int32_t kConstraintRegionHoldsNode = 5;

// FORCE_EDGE: the optimisation of the new arcs failed (message written). ADDCST
// reports it as kConstraintNotForced.
constexpr int32_t kEdgeOptimisationFailed = 4;

// OPTIMIZE_ARCS (its IER).
constexpr int32_t kOptimConverged = 0;
constexpr int32_t kOptimStillSwapping = 1; // a swap in each of the NIT passes allowed
constexpr int32_t kOptimBadArgument = 2;   // NA < 0 or NIT < 1 (NIT set to 0)
constexpr int32_t kOptimNotAnArc = 3;      // a listed pair is not an arc (or the lists are corrupt)
constexpr int32_t kOptimSwapFailed = 4;    // a swap found its new end nodes adjacent, or no quadrilateral

// ---- messages ----

// The failure messages of the constraint routines, each a group of lines on
// standard output (flushed): two empty lines, the message, one empty line.
//   "     *** Error in EDGE:  Invalid triangulation or null triangles on boundary"
//   "         IN1 =" I4 ", IN2=" I4
void write_edge_failure(int32_t in1, int32_t in2);
//   "     *** Error in OPTIM:  NIT = " I4 ", IER = " I1 " ***"
void write_optimisation_failure(int32_t nit, int32_t ier);

namespace detail {

enum class ListFault {
    kNone,
    kPointer, // LEND or LPTR outside the entries, or a circular list that does not close
    kNode,    // a node number outside 1..N
};

// The caller's triangulation with every access checked. A bad index reads and
// writes a scratch cell instead and records the first fault, so a walk over
// corrupt lists goes on harmlessly until its caller looks at fault(). It has
// the interface of the list operations of TriangulationLists.h and of the swap
// test of DelaunayInsertion.h.
template <typename T>
class CheckedMesh {
public:
    CheckedMesh(int32_t n, const T* x, const T* y, int32_t* list, int32_t* lptr, int32_t* lend)
        : n_(n), entries_(list_capacity(n)), x_(x), y_(y), list_(list), lptr_(lptr), lend_(lend) {}

    int32_t& list(std::ptrdiff_t p) const { return entry_ok(p) ? list_[p - 1] : fail(ListFault::kPointer); }
    int32_t& lptr(std::ptrdiff_t p) const { return entry_ok(p) ? lptr_[p - 1] : fail(ListFault::kPointer); }
    int32_t& lend(std::ptrdiff_t k) const { return node_ok(k) ? lend_[k - 1] : fail(ListFault::kNode); }
    T x(std::ptrdiff_t i) const { return node_ok(i) ? x_[i - 1] : (fail(ListFault::kNode), T(0)); }
    T y(std::ptrdiff_t i) const { return node_ok(i) ? y_[i - 1] : (fail(ListFault::kNode), T(0)); }
    std::ptrdiff_t entries() const { return entries_; }
    std::ptrdiff_t nodes() const { return n_; }

    bool node_ok(std::ptrdiff_t k) const { return k >= 1 && k <= n_; }
    bool entry_ok(std::ptrdiff_t p) const { return p >= 1 && p <= entries_; }
    // The steps a walk round one node's list may take: a node has at most
    // N-1 neighbours.
    int64_t circle_steps() const { return static_cast<int64_t>(n_) + 1; }

    ListFault fault() const { return fault_; }
    bool ok() const { return fault_ == ListFault::kNone; }
    int32_t& fail(ListFault f) const {
        if (fault_ == ListFault::kNone) fault_ = f;
        scratch_ = 0;
        return scratch_;
    }

private:
    int32_t n_;
    std::ptrdiff_t entries_;
    const T* x_;
    const T* y_;
    int32_t* list_;
    int32_t* lptr_;
    int32_t* lend_;
    mutable int32_t scratch_ = 0;
    mutable ListFault fault_ = ListFault::kNone;
};

// Whether (OLD1, OLD2, NEW1) and (OLD2, OLD1, NEW2) are triangles of the lists,
// counterclockwise, as every list concerned records them: in each vertex's list
// the vertex before is stored as an interior entry (not a boundary node's last
// entry, which the hull follows) and the vertex after follows it.
template <typename M>
bool is_quadrilateral(const M& m, int32_t new1, int32_t new2, int32_t old1, int32_t old2) {
    const auto follows = [&](int32_t node, int32_t before, int32_t after) {
        const int32_t lp = neighbor_pointer(m, m.lend(node), before);
        return m.list(lp) == before && std::abs(m.list(m.lptr(lp))) == after;
    };
    return follows(old1, new2, old2) && follows(old1, old2, new1) && follows(old2, new1, old1) &&
           follows(old2, old1, new2) && follows(new1, old1, old2) && follows(new2, old2, old1) && m.ok();
}

// SWAP_DIAGONAL on a checked quadrilateral: false, with nothing changed, when
// the two triangles are not both in the lists or NEW1 and NEW2 are adjacent.
template <typename M>
bool swap_quadrilateral(const M& m, int32_t new1, int32_t new2, int32_t old1, int32_t old2) {
    if (!is_quadrilateral(m, new1, new2, old1, old2)) return false;
    int32_t new_entry = 0;
    swap_diagonal(m, new1, new2, old1, old2, new_entry);
    return new_entry != 0 && m.ok();
}

// OPTIMIZE_ARCS on a checked mesh: see OPTIMIZE_ARCS below.
template <typename T>
int32_t optimize_arcs(const CheckedMesh<T>& m, int32_t na, int32_t& nit, OneBased2D<int32_t> iwk) {
    const int32_t max_passes = nit;
    if (na < 0 || max_passes < 1) {
        nit = 0;
        return kOptimBadArgument;
    }
    if (na == 0) {
        nit = 0;
        return kOptimConverged;
    }
    const T tolerance = family_state<T>().swap_tolerance;
    int32_t passes = 0;
    bool swapped = true;
    while (swapped) {
        if (passes == max_passes) {
            nit = max_passes;
            return kOptimStillSwapping;
        }
        ++passes;
        swapped = false;
        for (int32_t i = 1; i <= na; ++i) {
            const int32_t io1 = iwk(1, i);
            const int32_t io2 = iwk(2, i);
            if (!m.node_ok(io1) || !m.node_ok(io2)) {
                nit = passes;
                return kOptimNotAnArc;
            }
            // IO2 in IO1's list, from the first neighbour, with the entry before it.
            const int32_t lpl = m.lend(io1);
            int32_t lpp = lpl;
            int32_t lp = m.lptr(lpp);
            bool at_last = false;
            for (int64_t steps = m.circle_steps(); m.list(lp) != io2; --steps) {
                lpp = lp;
                lp = m.lptr(lpp);
                if (lp == lpl) {
                    at_last = true;
                    break;
                }
                if (steps < 0 || !m.ok()) {
                    nit = passes;
                    return kOptimNotAnArc;
                }
            }
            if (!m.ok()) {
                nit = passes;
                return kOptimNotAnArc;
            }
            if (at_last) {
                // IO2 can only be IO1's last neighbour; stored negated, IO1-IO2 is a hull arc.
                if (std::abs(m.list(lp)) != io2) {
                    nit = passes;
                    return kOptimNotAnArc;
                }
                if (m.list(lp) < 0) continue;
            }
            const int32_t n2 = m.list(lpp);
            if (n2 < 0) continue; // IO2 is the first neighbour of the hull node IO1: a hull arc
            const int32_t n1 = std::abs(m.list(m.lptr(lp)));
            if (!m.ok() || !m.node_ok(n1) || !m.node_ok(n2)) {
                nit = passes;
                return kOptimNotAnArc;
            }
            if (swap_test<T>(m, n1, n2, io1, io2, tolerance)) {
                if (!swap_quadrilateral(m, n1, n2, io1, io2)) {
                    nit = passes;
                    return kOptimSwapFailed;
                }
                swapped = true;
                iwk(1, i) = n1;
                iwk(2, i) = n2;
            }
        }
    }
    nit = passes;
    return kOptimConverged;
}

// FORCE_EDGE on a checked mesh: see FORCE_EDGE below.
template <typename T>
int32_t force_edge(const CheckedMesh<T>& m, int32_t in1, int32_t in2, int32_t& lwk, OneBased2D<int32_t> iwk) {
    // The arc cannot be forced: an invalid triangulation (a bad node number met
    // in the lists among others), with the message; but a bad list pointer met
    // on the way is an invalid argument, without one.
    const auto failure = [&]() {
        if (m.fault() == ListFault::kPointer) return kConstraintArgument;
        write_edge_failure(in1, in2);
        return kConstraintNotForced;
    };
    const auto left_of = [&](int32_t a, int32_t b, int32_t c) {
        return LEFT_OF<T>(m.x(a), m.y(a), m.x(b), m.y(b), m.x(c), m.y(c));
    };

    // 1. Arguments.
    if (in1 < 1 || in2 < 1 || in1 == in2 || lwk < 0 || !m.node_ok(in1) || !m.node_ok(in2))
        return kConstraintArgument;
    const int32_t lpl1 = m.lend(in1);
    if (!m.entry_ok(lpl1)) return kConstraintArgument;

    // 2. Nothing to do when IN2 is already a neighbour of IN1.
    {
        int32_t lp = lpl1;
        int64_t steps = m.circle_steps();
        do {
            lp = m.lptr(lp);
            if (!m.ok() || --steps < 0) return kConstraintArgument;
            if (std::abs(m.list(lp)) == in2) {
                lwk = 0;
                return kConstraintsAdded;
            }
        } while (lp != lpl1);
    }

    // 3. The first arc NL-NR crossing N1-N2, NL left of N1->N2 and NR right of
    // it, among the arcs opposite N1. The search is tried from both ends: on
    // the hull, rounding can hide the arc from one of them.
    int32_t n1 = in1;
    int32_t n2 = in2;
    int32_t nl = 0;
    int32_t nr = 0;
    for (bool exchanged = false;; exchanged = true) {
        const T x1 = m.x(n1);
        const T y1 = m.y(n1);
        const T x2 = m.x(n2);
        const T y2 = m.y(n2);
        const int32_t lpl = m.lend(n1);
        int32_t lp = m.lptr(lpl);
        nl = m.list(lp);
        const int32_t first = nl;
        int64_t steps = m.circle_steps();
        bool searching = true;
        bool found = false;
        if (m.list(lpl) > 0) {
            // N1 interior: start at the first neighbour left of (or on) N2->N1.
            while (!LEFT_OF<T>(x2, y2, x1, y1, m.x(nl), m.y(nl))) {
                lp = m.lptr(lp);
                nl = m.list(lp);
                if (nl == first || --steps < 0 || !m.ok()) {
                    searching = false;
                    break;
                }
            }
        }
        while (searching && m.ok()) {
            nr = nl;
            lp = m.lptr(lp);
            nl = std::abs(m.list(lp));
            if (LEFT_OF<T>(x1, y1, x2, y2, m.x(nl), m.y(nl))) {
                // NL left of N1->N2, NR not: NL-NR crosses N1-N2 unless both lie
                // behind N1 or both beyond N2.
                const T dx = x2 - x1;
                const T dy = y2 - y1;
                if ((dx * (m.x(nl) - x1) + dy * (m.y(nl) - y1) >= 0 || dx * (m.x(nr) - x1) + dy * (m.y(nr) - y1) >= 0) &&
                    (dx * (m.x(nl) - x2) + dy * (m.y(nl) - y2) <= 0 || dx * (m.x(nr) - x2) + dy * (m.y(nr) - y2) <= 0)) {
                    found = true;
                    break;
                }
                // Past the segment: only a node on the line N1-N2 lets the search go on.
                if (!LEFT_OF<T>(x2, y2, x1, y1, m.x(nl), m.y(nl))) break;
            }
            if (nl == first) break;
            if (--steps < 0) {
                m.fail(ListFault::kPointer);
                break;
            }
        }
        if (!m.ok()) return failure();
        if (steps < 0) return kConstraintArgument;
        if (found) break;
        // Invalid triangulation, or N1-N2 on the hull with the arc hidden by rounding.
        if (exchanged) return failure();
        std::swap(n1, n2);
    }

    // 4. Every arc crossing N1-N2, in order from N1: (left node, right node).
    const T x1 = m.x(n1);
    const T y1 = m.y(n1);
    const T x2 = m.x(n2);
    const T y2 = m.y(n2);
    int32_t iwl = 0;
    for (;;) {
        ++iwl;
        if (iwl > lwk) return kConstraintNoRoom;
        iwk(1, iwl) = nl;
        iwk(2, iwl) = nr;
        // NEXT, the vertex beyond NL-NR: the neighbour of NL that follows NR.
        const int32_t lpl = m.lend(nl);
        int32_t lp = m.lptr(lpl);
        for (int64_t steps = m.circle_steps(); lp != lpl && m.list(lp) != nr; --steps) {
            lp = m.lptr(lp);
            if (steps < 0 || !m.ok()) break;
        }
        if (!m.ok()) return failure();
        if (lp == lpl && std::abs(m.list(lp)) != nr) return failure();
        if (lp != lpl && m.list(lp) != nr) return kConstraintArgument; // the list does not close
        const int32_t next = std::abs(m.list(m.lptr(lp)));
        if (!m.ok()) return failure();
        if (next == n2) break;
        if (!m.node_ok(next)) {
            m.fail(ListFault::kNode);
            return failure();
        }
        if (LEFT_OF<T>(x1, y1, x2, y2, m.x(next), m.y(next)))
            nl = next;
        else
            nr = next;
    }
    const int32_t iwend = iwl;
    lwk = iwend;

    // 5. Swap the crossing arcs away. Pairs IWF..IWL are still crossing, in
    // order from N1; a swap that leaves an arc clear of N1-N2 stores it at the
    // low end (left of N1->N2) or the high end (right of it). A pass walks the
    // crossing arcs from N1 with N0, the vertex behind the current arc NL-NR
    // (N1, or a node left, LFT = -1, or right, LFT = +1, of N1->N2), swapping
    // NL-NR for N0-NEXT wherever the quadrilateral N0, NR, NEXT, NL is convex.
    // In exact arithmetic every pass swaps; a pass without a swap would repeat
    // itself for ever (rounding, or lists that are not a triangulation of the
    // points), so it ends the forcing; so does a step limit far above what a
    // valid triangulation needs.
    int32_t iwf = 1;
    int32_t iwc = 1;
    int64_t steps_left = 64 * static_cast<int64_t>(iwend) * iwend + 4096;
    const auto move_down = [&](int32_t from, int32_t to) { // pairs FROM..TO one place down
        for (int32_t i = from - 1; i < to; ++i) {
            iwk(1, i) = iwk(1, i + 1);
            iwk(2, i) = iwk(2, i + 1);
        }
    };
    const auto move_up = [&](int32_t from, int32_t to) { // pairs FROM..TO-1 one place up
        for (int32_t i = to - 1; i >= from; --i) {
            iwk(1, i + 1) = iwk(1, i);
            iwk(2, i + 1) = iwk(2, i);
        }
    };
    const auto store = [&](int32_t i, int32_t a, int32_t b) {
        iwk(1, i) = a;
        iwk(2, i) = b;
    };
    int32_t n0 = n1;
    for (;;) {
        int32_t lft = 0;
        n0 = n1;
        nl = iwk(1, iwf);
        nr = iwk(2, iwf);
        iwc = iwf;
        bool swapped = false;
        const auto swap_for = [&](int32_t a, int32_t b) {
            swapped = true;
            return swap_quadrilateral(m, a, b, nl, nr);
        };
        while (iwc < iwl) {
            if (--steps_left < 0) return failure();
            int32_t next = iwk(1, iwc + 1);
            if (next == nl) {
                // NEXT right of N1->N2.
                next = iwk(2, iwc + 1);
                if (left_of(n0, nr, next)) {
                    if (lft >= 0) {
                        if (!swap_for(next, n0)) return failure();
                        move_down(iwc + 1, iwl);
                        store(iwl, n0, next);
                        --iwl;
                        nr = next;
                        continue;
                    }
                    if (left_of(nl, n0, next)) {
                        if (!swap_for(next, n0)) return failure();
                        store(iwc, n0, next);
                        nr = next;
                        ++iwc;
                        continue;
                    }
                }
                n0 = nr;
                lft = 1;
                nr = next;
                ++iwc;
            } else {
                // NEXT left of N1->N2.
                if (left_of(nl, n0, next)) {
                    if (lft <= 0) {
                        if (!swap_for(next, n0)) return failure();
                        move_up(iwf, iwc);
                        store(iwf, n0, next);
                        ++iwf;
                        nl = next;
                        ++iwc;
                        continue;
                    }
                    if (left_of(n0, nr, next)) {
                        if (!swap_for(next, n0)) return failure();
                        store(iwc, next, n0);
                        nl = next;
                        ++iwc;
                        continue;
                    }
                }
                n0 = nl;
                lft = -1;
                nl = next;
                ++iwc;
            }
        }
        if (!m.ok()) return failure();
        // N2 lies beyond the last crossing arc NL-NR.
        if (n0 == n1) break;
        if (lft >= 0 && left_of(n0, nr, n2)) {
            if (!swap_for(n2, n0)) return failure();
            store(iwl, n0, n2);
            --iwl;
        } else if (lft < 0 && left_of(nl, n0, n2)) {
            if (!swap_for(n2, n0)) return failure();
            move_up(iwf, iwl);
            store(iwf, n0, n2);
            ++iwf;
        }
        if (!m.ok()) return failure();
        if (!swapped || --steps_left < 0) return failure();
    }

    // The last crossing arc, with N1 and N2 its opposite vertices, becomes
    // N1-N2. A node on the segment N1-N2 (NL or NR on its line) would leave a
    // triangle of no area beside it: the arc cannot be forced.
    if (left_of(n1, n2, nr) || left_of(n2, n1, nl)) return failure();
    if (!swap_quadrilateral(m, n2, n1, nl, nr)) return failure();
    store(iwc, 0, 0);

    // 6. The new arcs left of IN1->IN2 are pairs 1..IWC-1, those right of it
    // IWC+1..IWEND: make them locally Delaunay.
    if (iwc > 1) {
        int32_t nit = 3 * (iwc - 1);
        const int32_t status = optimize_arcs<T>(m, iwc - 1, nit, OneBased2D<int32_t>(&iwk(1, 1), 2, iwc - 1));
        if (status != kOptimConverged) {
            write_optimisation_failure(nit, status);
            return kEdgeOptimisationFailed;
        }
    }
    if (iwc < iwend) {
        int32_t nit = 3 * (iwend - iwc);
        const int32_t status =
            optimize_arcs<T>(m, iwend - iwc, nit, OneBased2D<int32_t>(&iwk(1, iwc + 1), 2, iwend - iwc));
        if (status != kOptimConverged) {
            write_optimisation_failure(nit, status);
            return kEdgeOptimisationFailed;
        }
    }
    return kConstraintsAdded;
}

// Whether every arc of the curves is present and no constraint region holds a
// node (the check of ADDCST): 0, kConstraintArcMissing,
// kConstraintRegionHoldsNode, or kConstraintArgument for corrupt lists.
template <typename T>
int32_t check_constraint_regions(const CheckedMesh<T>& m, int32_t ncc, ConstIndexView lcc) {
    int32_t l = static_cast<int32_t>(m.nodes()) + 1;
    for (int32_t j = ncc; j >= 1; --j) {
        const int32_t kfrst = lcc(j);
        const int32_t klast = l - 1;
        int32_t kbak = klast;
        for (int32_t kfor = kfrst; kfor <= klast; ++kfor) {
            const int32_t knext = kfor < klast ? kfor + 1 : kfrst;
            // The entries of KNEXT and KBAK in KFOR's list (the last match wins).
            const int32_t lpl = m.lend(kfor);
            if (!m.entry_ok(lpl)) return kConstraintArgument;
            int32_t lpf = 0;
            int32_t lpb = 0;
            int32_t lp = lpl;
            int64_t steps = m.circle_steps();
            do {
                lp = m.lptr(lp);
                const int32_t nb = std::abs(m.list(lp));
                if (nb == knext) lpf = lp;
                if (nb == kbak) lpb = lp;
                if (!m.ok() || --steps < 0) return kConstraintArgument;
            } while (lp != lpl);
            if (lpf == 0 || lpb == 0) return kConstraintArcMissing;
            // The neighbours strictly between KNEXT and KBAK, counterclockwise,
            // lie in the region at KFOR: only nodes of the curve may.
            steps = m.circle_steps();
            for (lp = m.lptr(lpf); lp != lpb; lp = m.lptr(lp)) {
                const int32_t nb = std::abs(m.list(lp));
                if (!m.ok() || --steps < 0) return kConstraintArgument;
                if (nb < kfrst || nb > klast) return kConstraintRegionHoldsNode;
            }
            kbak = kfor;
        }
        l = kfrst;
    }
    return kConstraintsAdded;
}

} // namespace detail

// ---- the routines on the caller's arrays ----

// FORCE_EDGE (EDGE8 in the double family): makes IN1-IN2 an arc of the
// triangulation of nodes 1..N (N = the length of LEND; X, Y of N entries, LIST
// and LPTR of 6N-12) by swapping away the arcs that cross it, then makes the
// new arcs locally Delaunay. LWK: in, the pairs IWK (2 by LWK) can hold; out,
// the number of arcs that crossed IN1-IN2 (0 when IN1-IN2 was an arc). Returns
// 0; kConstraintArgument (an end node out of range, equal ends, LWK < 0, an
// invalid list pointer, a list that does not close); kConstraintNoRoom (IWK too
// small); kConstraintNotForced (invalid triangulation, or a node on the segment
// IN1-IN2; message written); kEdgeOptimisationFailed (message written). The
// swaps made stay in the lists whatever the status.
template <typename T>
int32_t FORCE_EDGE(int32_t in1, int32_t in2, OneBased<const T> x, OneBased<const T> y, int32_t& lwk,
                   OneBased2D<int32_t> iwk, IndexView list, IndexView lptr, IndexView lend) {
    const int32_t n = static_cast<int32_t>(std::min({lend.size(), x.size(), y.size()}));
    if (list.size() < list_capacity(n) || lptr.size() < list_capacity(n) || iwk.columns() < lwk)
        return kConstraintArgument;
    const detail::CheckedMesh<T> m(n, x.data(), y.data(), list.data(), lptr.data(), lend.data());
    return detail::force_edge<T>(m, in1, in2, lwk, iwk);
}

inline int32_t EDGE8(int32_t in1, int32_t in2, OneBased<const double> x, OneBased<const double> y, int32_t& lwk,
                     OneBased2D<int32_t> iwk, IndexView list, IndexView lptr, IndexView lend) {
    return FORCE_EDGE<double>(in1, in2, x, y, lwk, iwk, list, lptr, lend);
}

// OPTIMIZE_ARCS (OPTIM8 in the double family): makes the NA arcs listed as
// pairs of end nodes in IWK (2 by NA) locally Delaunay by the family's swap
// test, pass after pass while a pass swaps, at most NIT passes; each swapped
// arc's pair becomes the new arc. NIT: in, the passes allowed; out, the passes
// made. Hull arcs are left alone. Returns kOptimConverged, kOptimStillSwapping
// (NIT = the passes allowed), kOptimBadArgument (NIT = 0), kOptimNotAnArc or
// kOptimSwapFailed (NIT = the passes so far).
template <typename T>
int32_t OPTIMIZE_ARCS(OneBased<const T> x, OneBased<const T> y, int32_t na, IndexView list, IndexView lptr,
                      IndexView lend, int32_t& nit, OneBased2D<int32_t> iwk) {
    const int32_t n = static_cast<int32_t>(std::min({lend.size(), x.size(), y.size()}));
    if (list.size() < list_capacity(n) || lptr.size() < list_capacity(n) || (na > 0 && iwk.columns() < na)) {
        nit = 0;
        return kOptimBadArgument;
    }
    const detail::CheckedMesh<T> m(n, x.data(), y.data(), list.data(), lptr.data(), lend.data());
    return detail::optimize_arcs<T>(m, na, nit, iwk);
}

inline int32_t OPTIM8(OneBased<const double> x, OneBased<const double> y, int32_t na, IndexView list,
                      IndexView lptr, IndexView lend, int32_t& nit, OneBased2D<int32_t> iwk) {
    return OPTIMIZE_ARCS<double>(x, y, na, list, lptr, lend, nit, iwk);
}

// The body of ADDCST and ADDCST8: forces every arc of the NCC constraint curves
// into the triangulation of nodes 1..N (curve J is the closed polygon through
// nodes LCC(J)..LCC(J+1)-1, the last curve ending at N), the last curve first,
// each curve's arcs from (last node, first node) on; then checks that every
// curve arc is still there and that no node lies in a constraint region (left
// of its curve). Returns the statuses kConstraint... above. The work space, N
// pairs, lives for the call. LIST and LPTR must have 6N-12 entries.
template <typename T>
int32_t ADD_CONSTRAINT_WORK(int32_t ncc, const int32_t* lcc_first, int32_t n, const T* x, const T* y, int32_t* list,
                            int32_t* lptr, int32_t* lend) {
    if (ncc < 0 || n > INT32_MAX / 2) return kConstraintArgument;
    if (ncc == 0) return n > 3 ? kConstraintsAdded : kConstraintArgument;
    // Entry numbers of a triangulation of more nodes would not fit LPTR.
    if (n > kMaxNodes) return kConstraintArgument;
    const ConstIndexView lcc(lcc_first, ncc);
    if (lcc(1) < 1) return kConstraintArgument;
    int64_t l = static_cast<int64_t>(n) + 1;
    for (int32_t j = ncc; j >= 1; --j) {
        if (l - lcc(j) < 3) return kConstraintArgument;
        l = lcc(j);
    }

    const auto work = detail::allocate_work_array<int32_t>(2 * static_cast<size_t>(n));
    if (!work) return kConstraintNoRoom;
    const OneBased2D<int32_t> pairs(work.get(), 2, n);
    const detail::CheckedMesh<T> m(n, x, y, list, lptr, lend);

    int32_t next_curve = n + 1;
    for (int32_t j = ncc; j >= 1; --j) {
        const int32_t kfrst = lcc(j);
        const int32_t klast = next_curve - 1;
        int32_t kbak = klast;
        for (int32_t kfor = kfrst; kfor <= klast; ++kfor) {
            int32_t lwk = n;
            const int32_t status = detail::force_edge<T>(m, kbak, kfor, lwk, pairs);
            if (status == kConstraintArgument || status == kConstraintNoRoom) return status;
            if (status != kConstraintsAdded) return kConstraintNotForced;
            kbak = kfor;
        }
        next_curve = kfrst;
    }
    return detail::check_constraint_regions<T>(m, ncc, lcc);
}

} // namespace triangulation
