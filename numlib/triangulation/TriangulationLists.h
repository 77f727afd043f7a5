#pragma once
// The adjacency-list structure shared by every Delaunay triangulation routine of
// the library, in single and in double precision, and the integer operations on
// it (Renka's TRIPACK layout, ACM TOMS Algorithm 751).
//
// A triangulation of nodes 1..N lives in the caller's arrays:
//   LIST  entries holding neighbour node indexes (at least 6N-12 entries); the
//         entry of the last neighbour of a boundary node holds the index negated;
//   LPTR  LPTR(p) is the entry that follows entry p in the same node's list;
//   LEND  LEND(K) is the entry of node K's last neighbour (0: K not triangulated);
//   LNEW  the first unused entry of LIST and LPTR.
// The neighbours of K, from LIST(LPTR(LEND(K))) round to LIST(LEND(K)), run
// counterclockwise around K. A boundary node's first neighbour is the next hull
// node counterclockwise and its last (negated) one the previous hull node. Every
// arc is stored twice; entries are only appended at LNEW or rewired by swaps.
//
// Everything here is integer work, identical for both precision families; the
// precision-dependent steps (orientation tests, point location, insertion) are
// in DelaunayInsertion.h. Each family keeps its own swap tolerance and its own
// three seeds of the random restarts, process-wide, in TriangulationState.
//
// All routines take 1-based views and keep the algorithm's numbering. Loops
// over a node's circular list stop after as many steps as LPTR has entries, so a
// corrupt list cannot hold a caller in an endless loop.
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "numlib/support/OneBased.h"

namespace triangulation {

using numlib::OneBased;
using IndexView = OneBased<int32_t>;
using ConstIndexView = OneBased<const int32_t>;

// Status values (IER) of the triangulation routines. A positive IER L names the
// existing node L that the new node coincides with.
constexpr int32_t kTriangulationOk = 0;
constexpr int32_t kTooFewNodes = -1;        // fewer than 3 nodes; for ADDNOD: an argument out of range
constexpr int32_t kArgumentOutOfRange = -1; // (the same code, as ADDNOD names it)
constexpr int32_t kCollinearNodes = -2;     // all nodes (or the first three, for TRMESH8) are collinear
constexpr int32_t kNoWorkMemory = -3;       // the work arrays of TRMESH / TRMESH8 cannot be allocated
constexpr int32_t kSwapFailed = -4;         // a swap found its new end nodes already adjacent: the lists are invalid
constexpr int32_t kLocationFailed = -5;     // the point location could not finish: a coordinate is not finite, the
                                            // start node has no neighbour list, or the lists are corrupt

// The node count above which LIST entry numbers (6N-12) no longer fit a 4-byte integer.
constexpr int32_t kMaxNodes = 357913941;

// Entries of LIST and LPTR a triangulation of N nodes may use: 6N-12, and the 6
// of the first triangle.
inline std::ptrdiff_t list_capacity(std::ptrdiff_t n) { return n < 3 ? 6 : 6 * n - 12; }

// ---- process-wide state of the two precision families ----

// What one precision family keeps between calls: the swap-test tolerance (0
// until the family's TRMESH sets it) and the three seeds of the Wichmann-Hill
// generator that picks random start nodes of the point location.
template <typename T>
struct TriangulationState {
    T swap_tolerance = 0;
    int32_t seed1 = 1;
    int32_t seed2 = 2;
    int32_t seed3 = 3;
};

TriangulationState<float>& single_precision_state();
TriangulationState<double>& double_precision_state();

template <typename T>
TriangulationState<T>& family_state();
template <>
inline TriangulationState<float>& family_state<float>() {
    return single_precision_state();
}
template <>
inline TriangulationState<double>& family_state<double>() {
    return double_precision_state();
}

// Both families back to their state at load: tolerances 0, seeds 1, 2, 3.
void reset_triangulation_state();

// ---- access to the structure ----

// The list routines below are written once for any structure M that gives
// M.list(p), M.lptr(p) (entry p's node and following entry), M.lend(k) and
// M.entries() (the number of entries LIST and LPTR can hold). ListArrays is
// the caller's layout, three separate arrays; the builders of TRMESH and
// TRMESH8 work on a layout of their own that keeps each entry's two values
// together (see DelaunayInsertion.h) and copy the result out, so their list
// walks touch half as many cache lines.
template <typename Index> // int32_t, or const int32_t for reading only
struct ListArrays {
    OneBased<Index> list_;
    OneBased<Index> lptr_;
    OneBased<Index> lend_;
    Index& list(std::ptrdiff_t p) const { return list_(p); }
    Index& lptr(std::ptrdiff_t p) const { return lptr_(p); }
    Index& lend(std::ptrdiff_t k) const { return lend_(k); }
    std::ptrdiff_t entries() const { return lptr_.size(); }
    std::ptrdiff_t nodes() const { return lend_.size(); }
};

inline ListArrays<int32_t> list_arrays(IndexView list, IndexView lptr, IndexView lend = IndexView(nullptr, 0)) {
    return {list, lptr, lend};
}
inline ListArrays<const int32_t> list_arrays(ConstIndexView list, ConstIndexView lptr,
                                             ConstIndexView lend = ConstIndexView(nullptr, 0)) {
    return {list, lptr, lend};
}

// ---- list operations on any layout ----

// K goes into entry LNEW, right after entry LP in LP's list.
template <typename M>
inline void insert_neighbor(const M& m, int32_t k, int32_t lp, int32_t& lnew) {
    m.list(lnew) = k;
    m.lptr(lnew) = m.lptr(lp);
    m.lptr(lp) = lnew;
    ++lnew;
}

// The entry holding NODE exactly in the list whose last entry is LAST_ENTRY,
// searched from the first entry; LAST_ENTRY when absent or the last neighbour.
template <typename M>
inline int32_t neighbor_pointer(const M& m, int32_t last_entry, int32_t node) {
    int32_t lp = m.lptr(last_entry);
    for (std::ptrdiff_t steps = m.entries(); lp != last_entry && steps > 0; --steps) {
        if (m.list(lp) == node) return lp;
        lp = m.lptr(lp);
    }
    return last_entry;
}

template <typename M>
inline int32_t count_neighbors(const M& m, int32_t last_entry) {
    int32_t count = 1;
    for (int32_t lp = m.lptr(last_entry); lp != last_entry && count < m.entries(); lp = m.lptr(lp)) ++count;
    return count;
}

template <typename M>
inline void add_interior_node(const M& m, int32_t k, int32_t i1, int32_t i2, int32_t i3, int32_t& lnew) {
    insert_neighbor(m, k, neighbor_pointer(m, m.lend(i1), i2), lnew);
    insert_neighbor(m, k, neighbor_pointer(m, m.lend(i2), i3), lnew);
    insert_neighbor(m, k, neighbor_pointer(m, m.lend(i3), i1), lnew);
    m.list(lnew) = i1;
    m.list(lnew + 1) = i2;
    m.list(lnew + 2) = i3;
    m.lptr(lnew) = lnew + 1;
    m.lptr(lnew + 1) = lnew + 2;
    m.lptr(lnew + 2) = lnew;
    m.lend(k) = lnew + 2;
    lnew += 3;
}

template <typename M>
inline bool add_boundary_node(const M& m, int32_t k, int32_t i1, int32_t i2, int32_t& lnew) {
    const std::ptrdiff_t max_steps = m.nodes();
    // -K becomes the last neighbour of I1; I1's former last entry turns positive.
    int32_t lp = m.lend(i1);
    const int32_t first_of_i1 = m.lptr(lp);
    m.lptr(lp) = lnew;
    m.list(lnew) = -k;
    m.lptr(lnew) = first_of_i1;
    m.lend(i1) = lnew;
    ++lnew;
    int32_t next = -m.list(lp);
    m.list(lp) = next;
    const int32_t after_i1 = next;
    // K becomes the first neighbour of every hull node from there to I2.
    std::ptrdiff_t steps = 0;
    for (;;) {
        if (next < 1 || next > max_steps || ++steps > max_steps) return false;
        lp = m.lend(next);
        if (lp < 1 || lp > m.entries()) return false;
        insert_neighbor(m, k, lp, lnew);
        if (next == i2) break;
        next = -m.list(lp);
        m.list(lp) = next;
    }
    // K's own list: I1, the nodes between, -I2.
    const int32_t first_entry = lnew;
    m.list(lnew) = i1;
    m.lptr(lnew) = lnew + 1;
    ++lnew;
    next = after_i1;
    while (next != i2) {
        m.list(lnew) = next;
        m.lptr(lnew) = lnew + 1;
        ++lnew;
        next = m.list(m.lend(next));
    }
    m.list(lnew) = -i2;
    m.lptr(lnew) = first_entry;
    m.lend(k) = lnew;
    ++lnew;
    return true;
}

// SWAP_DIAGONAL (below) on any layout.
template <typename M>
inline void swap_diagonal(const M& m, int32_t new1, int32_t new2, int32_t old1, int32_t old2, int32_t& new_entry) {
    const bool adjacent = std::abs(m.list(neighbor_pointer(m, m.lend(new1), new2))) == new2;
    if (adjacent) {
        new_entry = 0;
        return;
    }
    int32_t lp;
    // OLD2 leaves OLD1's list (it follows NEW2 there); its entry joins NEW1's
    // list after OLD1, holding NEW2.
    lp = neighbor_pointer(m, m.lend(old1), new2);
    int32_t hole = m.lptr(lp);
    m.lptr(lp) = m.lptr(hole);
    if (m.lend(old1) == hole) m.lend(old1) = lp;
    lp = neighbor_pointer(m, m.lend(new1), old1);
    int32_t following = m.lptr(lp);
    m.lptr(lp) = hole;
    m.list(hole) = new2;
    m.lptr(hole) = following;
    // OLD1 leaves OLD2's list (it follows NEW1 there); its entry joins NEW2's
    // list after OLD2, holding NEW1.
    lp = neighbor_pointer(m, m.lend(old2), new1);
    hole = m.lptr(lp);
    m.lptr(lp) = m.lptr(hole);
    if (m.lend(old2) == hole) m.lend(old2) = lp;
    lp = neighbor_pointer(m, m.lend(new2), old2);
    following = m.lptr(lp);
    m.lptr(lp) = hole;
    m.list(hole) = new1;
    m.lptr(hole) = following;
    new_entry = hole;
}

// ---- the list operations on the caller's arrays ----

// INSERT_NEIGHBOR: K goes into entry LNEW, right after entry LP in LP's list.
inline void INSERT_NEIGHBOR(int32_t k, int32_t lp, IndexView list, IndexView lptr, int32_t& lnew) {
    insert_neighbor(list_arrays(list, lptr), k, lp, lnew);
}

// NEIGHBOR_POINTER: the entry holding NODE (exactly, so a negated last entry never
// matches) in the circular list whose last entry is LAST_ENTRY, searched from
// the first entry; LAST_ENTRY when NODE is not found or is the last neighbour.
inline int32_t NEIGHBOR_POINTER(int32_t last_entry, int32_t node, ConstIndexView list, ConstIndexView lptr) {
    return neighbor_pointer(list_arrays(list, lptr), last_entry, node);
}

// COUNT_NEIGHBORS: the number of entries of the circular list through LAST_ENTRY.
inline int32_t COUNT_NEIGHBORS(int32_t last_entry, ConstIndexView lptr) {
    return count_neighbors(list_arrays(lptr, lptr), last_entry);
}

// ADD_INTERIOR_NODE: joins K, lying inside the counterclockwise triangle
// (I1, I2, I3), to its three vertices. Six entries from LNEW on.
inline void ADD_INTERIOR_NODE(int32_t k, int32_t i1, int32_t i2, int32_t i3, IndexView list, IndexView lptr,
                              IndexView lend, int32_t& lnew) {
    add_interior_node(list_arrays(list, lptr, lend), k, i1, i2, i3, lnew);
}

// ADD_BOUNDARY_NODE: joins K, lying outside the hull, to the hull nodes it sees,
// from I1 (the rightmost seen from K) clockwise along the hull to I2 (the
// leftmost). -K becomes I1's last neighbour, K the first neighbour of every hull
// node after I1 up to I2, and the nodes strictly between become interior. K's
// list is I1, the nodes between in clockwise hull order, then -I2. False, with
// the lists partly rewired, when the hull chain does not lead from I1 to I2
// within N steps through nodes that have lists (a corrupt structure).
inline bool ADD_BOUNDARY_NODE(int32_t k, int32_t i1, int32_t i2, IndexView list, IndexView lptr, IndexView lend,
                              int32_t& lnew) {
    return add_boundary_node(list_arrays(list, lptr, lend), k, i1, i2, lnew);
}

// SWAP_DIAGONAL: in the quadrilateral of the triangles (OLD1, OLD2, NEW1) and
// (OLD2, OLD1, NEW2), replaces the arc OLD1-OLD2 by NEW1-NEW2, reusing the two
// entries of the old arc. NEW_ENTRY is the entry of NEW1 in NEW2's list, or 0,
// with nothing changed, when NEW1 and NEW2 are already adjacent.
inline void SWAP_DIAGONAL(int32_t new1, int32_t new2, int32_t old1, int32_t old2, IndexView list, IndexView lptr,
                          IndexView lend, int32_t& new_entry) {
    swap_diagonal(list_arrays(list, lptr, lend), new1, new2, old1, old2, new_entry);
}

// RANDOM_INDEX: one step of the Wichmann-Hill generator on the caller's three
// seeds and int(N U + 1), U the fractional part of the sum of the three seed
// fractions, all in single precision: an index from 1 to N.
inline int32_t RANDOM_INDEX(int32_t n, int32_t& seed1, int32_t& seed2, int32_t& seed3) {
    seed1 = (171 * seed1) % 30269;
    seed2 = (172 * seed2) % 30307;
    seed3 = (170 * seed3) % 30323;
    const float sum = static_cast<float>(seed1) / 30269.0f + static_cast<float>(seed2) / 30307.0f +
                      static_cast<float>(seed3) / 30323.0f;
    const float u = sum - static_cast<float>(static_cast<int32_t>(sum));
    return static_cast<int32_t>(static_cast<float>(n) * u + 1.0f);
}

// ---- sorting by index ----

// SORT_INDEX: IND = the permutation that puts KEYS(1..N) in ascending order,
// KEYS unchanged. Singleton's quicksort (CACM Algorithm 347) on IND: a portion
// I..J with J-I >= 11 is split around the element at I + int(R (J-I)) after the
// first, central and last elements are put in order, R (single precision)
// starting at 0.375 and stepping before each split; the smaller part waits on
// a stack while the larger is split further; shorter portions are finished by
// straight insertion. Equal keys end in the order this procedure gives (the
// near-duplicate step of TRMESH depends on it). Used on 4-byte integer keys by
// TRMESH and on real keys by the reordering routines. The stack of waiting
// parts grows as needed (std::bad_alloc when it cannot).
template <typename Key>
void SORT_INDEX(int32_t n, OneBased<const Key> keys, IndexView ind) {
    for (int32_t i = 1; i <= n; ++i) ind(i) = i;
    if (n < 2) return;
    constexpr int32_t kInsertionLimit = 11; // portions with J-I below it are sorted by insertion
    std::vector<std::pair<int32_t, int32_t>> waiting;
    waiting.reserve(64);
    float r = 0.375f;
    int32_t i = 1;
    int32_t j = n;
    for (;;) {
        if (j - i >= kInsertionLimit) {
            r = r <= 0.5898437f ? r + 0.0390625f : r - 0.21875f;
            const int32_t ij = i + static_cast<int32_t>(r * static_cast<float>(j - i));
            // First, central and last elements in order; T is the central key.
            int32_t it = ind(ij);
            Key t = keys(it);
            if (keys(ind(i)) > t) {
                ind(ij) = ind(i);
                ind(i) = it;
                it = ind(ij);
                t = keys(it);
            }
            if (keys(ind(j)) < t) {
                ind(ij) = ind(j);
                ind(j) = it;
                it = ind(ij);
                t = keys(it);
                if (keys(ind(i)) > t) {
                    ind(ij) = ind(i);
                    ind(i) = it;
                    it = ind(ij);
                    t = keys(it);
                }
            }
            // Elements not above T to the lower part, not below T to the upper part.
            int32_t k = i;
            int32_t l = j;
            for (;;) {
                do --l;
                while (keys(ind(l)) > t);
                do ++k;
                while (keys(ind(k)) < t);
                if (k > l) break;
                std::swap(ind(k), ind(l));
            }
            // The smaller part waits; the larger one is split next.
            if (l - i < j - k) {
                waiting.emplace_back(i, l);
                i = k;
            } else {
                waiting.emplace_back(k, j);
                j = l;
            }
            continue;
        }
        for (int32_t p = i + 1; p <= j; ++p) {
            const int32_t moving = ind(p);
            const Key key = keys(moving);
            int32_t q = p - 1;
            while (q >= i && keys(ind(q)) > key) {
                ind(q + 1) = ind(q);
                --q;
            }
            ind(q + 1) = moving;
        }
        if (waiting.empty()) return;
        i = waiting.back().first;
        j = waiting.back().second;
        waiting.pop_back();
    }
}

// PERMUTE_BY_INDEX: A(i) := A(IND(i)) for i = 1..N in place, following each
// cycle of IND (marked negative while it is walked); IND unchanged on return.
template <typename Value>
void PERMUTE_BY_INDEX(int32_t n, IndexView ind, OneBased<Value> a) {
    if (n < 2) return;
    for (int32_t start = 1; start <= n; ++start) {
        if (ind(start) <= 0) continue;
        const Value held = a(start);
        int32_t k = start;
        for (;;) {
            const int32_t from = ind(k);
            ind(k) = -from;
            if (from == start) {
                a(k) = held;
                break;
            }
            a(k) = a(from);
            k = from;
        }
    }
    for (int32_t i = 1; i <= n; ++i) ind(i) = -ind(i);
}

// SHIFT_BLOCK: moves ARR(FIRST..LAST) K places, to higher indexes when K > 0
// (working down from LAST, so that no element is overwritten before it moves)
// and to lower ones when K < 0 (working up from FIRST); nothing when FIRST >
// LAST or K = 0. The caller's array must hold the places moved into.
template <typename Value>
void SHIFT_BLOCK(int32_t first, int32_t last, int32_t k, OneBased<Value> arr) {
    if (first > last || k == 0) return;
    if (k > 0) {
        for (int32_t i = last; i >= first; --i) arr(i + k) = arr(i);
    } else {
        for (int32_t i = first; i <= last; ++i) arr(i + k) = arr(i);
    }
}

} // namespace triangulation
