#pragma once
// The builder of a whole triangulation (TRMESH after its bucket step, and
// TRMESH8): the first triangle from nodes 1, 2, 3, then every further node
// added where it falls, by the insertion of DelaunayInsertion.h (location by
// the straight walk, linking, swaps under the swap test) done step for step on
// a layout of its own; the walk is DelaunayInsertion.h's own, reading the
// layout through an accessor (SlotWalk). Every node keeps its neighbours in a
// small array of its own record, in their counterclockwise order from the
// first to the last, each with the number of the LIST entry that holds it.
// Entries are numbered as the caller's lists number them (each new one at
// LNEW, a swapped arc's two entries reused), so that the lists written out at
// the end are the very lists the node-by-node insertion into LIST, LPTR and
// LEND leaves: LIST(e) is the neighbour held by entry e, LPTR(e) the entry of
// the next neighbour in the array (the first after the last) and LEND(K) the
// entry of K's last neighbour.
//
// Why: at 10^6 nodes in the caller's order every insertion lies far from the
// one before, so the work waits on memory. A list threaded through LPTR costs
// one dependent read per neighbour, each in a different place; here a node's
// coordinates, its neighbours and its set's place are one 128-byte record, and
// the records lie along a Hilbert curve, so that nodes close together have
// records close together.
//
// The list operations mirror those of TriangulationLists.h on a valid
// structure (every node's list a cycle, every arc in both lists), which the
// builder's own insertions always keep:
//   NEIGHBOR_POINTER(LEND(A), B)  find_exact(A, B): the first slot holding B
//                                 exactly, the last slot when none does;
//   LPTR(p)                       the next slot, the first after the last;
//   insert after p                the slot after p, the first slot after the last
//                                 (the last stays the last);
//   take out the slot after p     the slot after p; when it was the last, p
//                                 becomes the last (as LEND(A) = p).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "numlib/triangulation/DelaunayInsertion.h"

namespace triangulation {
namespace slot_layout {

// Where a node's nearest-node set lies in the builder's pool of set members.
struct SetRange {
    int32_t begin;
    int32_t count;
};

// One neighbour of a node: its number (negated for a boundary node's last
// neighbour) and the LIST entry that holds it.
struct Slot {
    int32_t node;
    int32_t entry;
};

// Neighbours held in the record itself; a node with more moves them all to a
// spill array of its own (rare: a node of degree above 12).
constexpr int32_t kInlineSlots = 12;

template <typename T>
struct alignas(64) NodeSlots {
    T x;
    T y;
    int32_t count; // neighbours; 0: not inserted yet
    int32_t spill; // 0: the neighbours are in `slots`; else 1 + the index of the node's spill array
    SetRange set;  // the node's nearest-node set in the builder's pool
    Slot slots[kInlineSlots];
};

template <typename T>
class SlotMesh {
public:
    SlotMesh(NodeSlots<T>* records, int32_t n, const int32_t* inside, const int32_t* outside)
        : records_(records), nodes_(n), inside_(inside), outside_(outside) {}

    // The record of the caller's node K, and the caller's number of record I.
    int32_t inside(int32_t k) const { return inside_[k - 1]; }
    int32_t outside(int32_t i) const { return outside_[i - 1]; }

    NodeSlots<T>& node(int32_t k) const { return records_[k - 1]; }
    T x(int32_t k) const { return records_[k - 1].x; }
    T y(int32_t k) const { return records_[k - 1].y; }
    int32_t count(int32_t k) const { return records_[k - 1].count; }
    int32_t nodes() const { return nodes_; }
    Slot* slots(int32_t k) {
        NodeSlots<T>& r = records_[k - 1];
        return r.spill == 0 ? r.slots : spills_[static_cast<size_t>(r.spill - 1)].data();
    }
    const Slot& last(int32_t k) { return slots(k)[count(k) - 1]; }

    // NEIGHBOR_POINTER: the first slot of A holding B exactly, else the last.
    // In a record of its own all twelve slots are compared at once, without a
    // branch that depends on where B is; the slots from the last on are masked
    // off (records start zeroed, so no slot is ever read unset).
    int32_t find_exact(int32_t a, int32_t b) {
        const NodeSlots<T>& r = node(a);
        const int32_t last_slot = r.count - 1;
#if defined(__SSE2__)
        if (r.spill == 0) {
            const __m128i key = _mm_set1_epi32(b);
            uint32_t found = 0;
            for (int pair = 0; pair < kInlineSlots / 2; ++pair) {
                const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.slots + 2 * pair));
                const uint32_t lanes = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(two, key))));
                found |= ((lanes & 1u) | ((lanes >> 1) & 2u)) << (2 * pair); // lanes 0 and 2 hold the nodes
            }
            found &= (1u << last_slot) - 1u;
            return found != 0 ? __builtin_ctz(found) : last_slot;
        }
#endif
        const Slot* s = slots(a);
        for (int32_t i = 0; i < last_slot; ++i)
            if (s[i].node == b) return i;
        return last_slot;
    }

    // A's neighbours become exactly these (a node inserted now).
    void set_slots(int32_t a, std::initializer_list<Slot> s) {
        NodeSlots<T>& r = node(a);
        std::copy(s.begin(), s.end(), r.slots);
        r.count = static_cast<int32_t>(s.size());
    }

    // S goes in after slot P of A; returns its slot (0 after the last).
    int32_t insert_after(int32_t a, int32_t p, Slot s) {
        const int32_t at = p == count(a) - 1 ? 0 : p + 1;
        insert_at(a, at, s);
        return at;
    }

    // S becomes A's new last neighbour.
    void append(int32_t a, Slot s) { insert_at(a, count(a), s); }

    // Takes out the slot after P of A and returns it.
    Slot take_after(int32_t a, int32_t p) {
        NodeSlots<T>& r = node(a);
        const int32_t at = p == r.count - 1 ? 0 : p + 1;
        Slot* s = slots(a);
        const Slot taken = s[at];
        std::memmove(s + at, s + at + 1, sizeof(Slot) * static_cast<size_t>(r.count - at - 1));
        --r.count;
        if (r.spill != 0) spills_[static_cast<size_t>(r.spill - 1)].pop_back();
        return taken;
    }

private:
    void insert_at(int32_t a, int32_t at, Slot s) {
        NodeSlots<T>& r = node(a);
        if (r.spill == 0 && r.count == kInlineSlots) {
            spills_.emplace_back(r.slots, r.slots + r.count);
            r.spill = static_cast<int32_t>(spills_.size());
        }
        if (r.spill != 0) {
            std::vector<Slot>& v = spills_[static_cast<size_t>(r.spill - 1)];
            v.insert(v.begin() + at, s);
        } else {
            std::memmove(r.slots + at + 1, r.slots + at, sizeof(Slot) * static_cast<size_t>(r.count - at));
            r.slots[at] = s;
        }
        ++r.count;
    }

    NodeSlots<T>* records_;
    int32_t nodes_;
    const int32_t* inside_;
    const int32_t* outside_;
    std::vector<std::vector<Slot>> spills_;
};

// ADD_INTERIOR_NODE on the slots.
template <typename T>
void add_interior_node(SlotMesh<T>& m, int32_t k, int32_t i1, int32_t i2, int32_t i3, int32_t& lnew) {
    m.insert_after(i1, m.find_exact(i1, i2), Slot{k, lnew});
    m.insert_after(i2, m.find_exact(i2, i3), Slot{k, lnew + 1});
    m.insert_after(i3, m.find_exact(i3, i1), Slot{k, lnew + 2});
    m.set_slots(k, {Slot{i1, lnew + 3}, Slot{i2, lnew + 4}, Slot{i3, lnew + 5}});
    lnew += 6;
}

// ADD_BOUNDARY_NODE on the slots; false when the hull chain from I1 does not
// reach I2 within N steps through inserted nodes.
template <typename T>
bool add_boundary_node(SlotMesh<T>& m, int32_t k, int32_t i1, int32_t i2, int32_t& lnew) {
    const int32_t max_steps = m.nodes();
    // -K becomes the last neighbour of I1; I1's former last turns positive.
    const int32_t former_last = m.count(i1) - 1;
    m.append(i1, Slot{-k, lnew++});
    Slot& turned = m.slots(i1)[former_last];
    int32_t next = -turned.node;
    turned.node = next;
    const int32_t after_i1 = next;
    // K becomes the first neighbour of every hull node from there to I2.
    int32_t steps = 0;
    for (;;) {
        if (next < 1 || next > max_steps || ++steps > max_steps) return false;
        if (m.count(next) < 1) return false;
        m.insert_after(next, m.count(next) - 1, Slot{k, lnew++});
        if (next == i2) break;
        Slot& last = m.slots(next)[m.count(next) - 1];
        next = -last.node;
        last.node = next;
    }
    // K's own list: I1, the nodes between, -I2.
    m.append(k, Slot{i1, lnew++});
    next = after_i1;
    while (next != i2) {
        m.append(k, Slot{next, lnew++});
        next = m.last(next).node;
    }
    m.append(k, Slot{-i2, lnew++});
    return true;
}

// SWAP_DIAGONAL with NEW2 = K on the slots: replaces OLD1-OLD2 by NEW1-NEW2,
// reusing the old arc's two entries. Returns the slot of NEW1 in NEW2's list,
// or -1, with nothing changed, when NEW1 and NEW2 are already adjacent.
template <typename T>
int32_t swap_diagonal(SlotMesh<T>& m, int32_t new1, int32_t new2, int32_t old1, int32_t old2) {
    if (std::abs(m.slots(new2)[m.find_exact(new2, new1)].node) == new1) return -1;
    // OLD2 leaves OLD1's list (it follows NEW2 there); its entry joins NEW1's
    // list after OLD1, holding NEW2.
    Slot hole = m.take_after(old1, m.find_exact(old1, new2));
    m.insert_after(new1, m.find_exact(new1, old1), Slot{new2, hole.entry});
    // OLD1 leaves OLD2's list (it follows NEW1 there); its entry joins NEW2's
    // list after OLD2, holding NEW1.
    hole = m.take_after(old2, m.find_exact(old2, new1));
    return m.insert_after(new2, m.find_exact(new2, old2), Slot{new1, hole.entry});
}

// link_new_node (DelaunayInsertion.h) on the slots.
template <typename T>
int32_t link_new_node(SlotMesh<T>& m, int32_t k, int32_t i1, int32_t i2, int32_t i3, int32_t nodes, int32_t& lnew,
                      T tolerance) {
    take_hull_arc_under_node<T>(m, k, i1, i2, i3, [&m](int32_t b) { return m.last(b).node; });
    if (i3 == 0) {
        if (!add_boundary_node(m, k, i1, i2, lnew)) return kSwapFailed;
    } else {
        add_interior_node(m, k, i1, i2, i3, lnew);
    }
    // Each pass tests the arc IO1-IO2 opposite K; LPO1 is the slot of IO1 in
    // K's list, and K's first entry LPF ends the round.
    const int32_t lpf = m.slots(k)[0].entry;
    int32_t io2 = m.slots(k)[0].node;
    int32_t lpo1 = 1;
    int32_t io1 = std::abs(m.slots(k)[1].node);
    for (int64_t passes = 2 * static_cast<int64_t>(nodes) + 8; passes > 0; --passes) {
        const int32_t lp = m.find_exact(io1, io2);
        const Slot* s1 = m.slots(io1);
        if (s1[lp].node >= 0) {
            const int32_t following = lp == m.count(io1) - 1 ? 0 : lp + 1;
            const int32_t in1 = std::abs(s1[following].node); // the node opposite K across IO1-IO2
            if (swap_test<T>(m, in1, k, io1, io2, tolerance)) {
                lpo1 = swap_diagonal(m, in1, k, io1, io2);
                if (lpo1 < 0) return kSwapFailed;
                io1 = in1;
                continue;
            }
        }
        const Slot* own = m.slots(k);
        if (own[lpo1].entry == lpf || own[lpo1].node < 0) return kTriangulationOk;
        io2 = io1;
        lpo1 = lpo1 == m.count(k) - 1 ? 0 : lpo1 + 1;
        io1 = std::abs(own[lpo1].node);
    }
    return kSwapFailed;
}

// The walk's accessor of the records (locate_point, DelaunayInsertion.h): an
// entry is a slot of one node's neighbours. The builder's lists are always
// valid, so its guard only counts the step budget. START and the nodes of the
// walk are records; the random restarts draw a caller's node number, as the
// walk on the caller's lists does, and start from its record.
template <typename T>
class SlotWalk {
public:
    struct Entry {
        const Slot* slots; // the node's neighbours
        int32_t last;      // the slot of its last one
        int32_t at;
    };
    SlotWalk(SlotMesh<T>& m, int32_t n) : m_(m), guard_(n) {}

    T x(int32_t k) const { return m_.x(k); }
    T y(int32_t k) const { return m_.y(k); }
    Entry last(int32_t k) {
        const int32_t last_slot = m_.count(k) - 1;
        return Entry{m_.slots(k), last_slot, last_slot};
    }
    static Entry next(Entry e) { return Entry{e.slots, e.last, e.at == e.last ? 0 : e.at + 1}; }
    static int32_t at(Entry e) { return e.slots[e.at].node; }
    static bool hull(Entry e) { return e.slots[e.at].node < 0; }
    Entry find(int32_t a, int32_t b) {
        const int32_t at = m_.find_exact(a, b);
        return Entry{m_.slots(a), m_.count(a) - 1, at};
    }
    int32_t start_node(int32_t start, int32_t n) {
        return start < 1 || start > m_.nodes() ? random_node(n) : start;
    }
    int32_t random_node(int32_t n) {
        TriangulationState<T>& state = family_state<T>();
        return m_.inside(RANDOM_INDEX(n, state.seed1, state.seed2, state.seed3));
    }
    bool step() { return guard_.step(); }
    static int32_t node(int32_t v) { return detail::TrustedWalkGuard::node(v); }
    static constexpr bool bad() { return detail::TrustedWalkGuard::bad(); }

private:
    SlotMesh<T>& m_;
    detail::TrustedWalkGuard guard_;
};

// insert_node (DelaunayInsertion.h) on the slots: the caller's node number K
// is inserted from record START; a coincident node L is given by its number.
template <typename T>
int32_t insert_node(SlotMesh<T>& m, int32_t number, int32_t start, int32_t& lnew, T tolerance) {
    const int32_t k = m.inside(number);
    const T xk = m.x(k);
    const T yk = m.y(k);
    int32_t i1 = 0;
    int32_t i2 = 0;
    int32_t i3 = 0;
    SlotWalk<T> walk(m, number - 1);
    if (locate_point<T>(walk, start, xk, yk, number - 1, i1, i2, i3) != kTriangulationOk) return kLocationFailed;
    if (i1 == 0) return kCollinearNodes;
    if (i3 != 0) {
        for (const int32_t l : {i1, i2, i3})
            if (xk == m.x(l) && yk == m.y(l)) return m.outside(l);
    }
    return link_new_node<T>(m, k, i1, i2, i3, number, lnew, tolerance);
}

// The records' order: the nodes along a Hilbert curve through a grid of about
// one cell per node over their bounding box, so that nodes close together lie
// in records close together (and neighbours' records share memory pages).
// INSIDE(K) is the record of node K, OUTSIDE(I) the node of record I. Only
// where the records lie depends on it, never a result.
constexpr int kMaxOrderBits = 11; // at most 2^11 x 2^11 cells

template <typename T>
void spatial_order(int32_t n, OneBased<const T> x, OneBased<const T> y, int32_t* inside, int32_t* outside) {
    T x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool any = false;
    for (int32_t k = 1; k <= n; ++k) {
        if (!std::isfinite(x(k)) || !std::isfinite(y(k))) continue;
        if (!any) {
            x0 = x1 = x(k);
            y0 = y1 = y(k);
            any = true;
        }
        x0 = std::min(x0, x(k));
        x1 = std::max(x1, x(k));
        y0 = std::min(y0, y(k));
        y1 = std::max(y1, y(k));
    }
    int bits = 1;
    while (bits < kMaxOrderBits && (int64_t{1} << (2 * bits)) < n) ++bits;
    const uint32_t side = uint32_t{1} << bits;
    const double sx = x1 > x0 ? side / (static_cast<double>(x1) - static_cast<double>(x0)) : 0.0;
    const double sy = y1 > y0 ? side / (static_cast<double>(y1) - static_cast<double>(y0)) : 0.0;
    const auto cell = [side](double v) {
        if (!(v > 0)) return uint32_t{0};
        return v >= side - 1 ? side - 1 : static_cast<uint32_t>(v);
    };
    const size_t cells = size_t{side} * side;
    std::vector<int32_t> start(cells + 1, 0);
    // inside() holds each node's cell on the way.
    for (int32_t k = 1; k <= n; ++k) {
        uint32_t cx = 0;
        uint32_t cy = 0;
        if (std::isfinite(x(k)) && std::isfinite(y(k))) {
            cx = cell((static_cast<double>(x(k)) - static_cast<double>(x0)) * sx);
            cy = cell((static_cast<double>(y(k)) - static_cast<double>(y0)) * sy);
        }
        // The cell's place along the curve (xy to d, after Hilbert).
        uint32_t d = 0;
        for (uint32_t s = side / 2; s > 0; s /= 2) {
            const uint32_t rx = (cx & s) ? 1 : 0;
            const uint32_t ry = (cy & s) ? 1 : 0;
            d += s * s * ((3 * rx) ^ ry);
            if (ry == 0) {
                if (rx == 1) {
                    cx = side - 1 - cx;
                    cy = side - 1 - cy;
                }
                std::swap(cx, cy);
            }
        }
        inside[k - 1] = static_cast<int32_t>(d);
        ++start[d + 1];
    }
    for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t record = ++start[static_cast<size_t>(inside[k - 1])];
        inside[k - 1] = record;
        outside[record - 1] = k;
    }
}

// The members of the nearest-node sets (build_on_records), a column each:
// their coordinates and their node numbers. A member is a node not inserted
// yet, or one inserted since its set was last scanned (dropped at the next
// scan). Its DIST is not stored: it is the squared distance to the set's
// node, computed again by the same expression, so to the same value.
template <typename T>
struct SetMembers {
    T* x;
    T* y;
    int32_t* node;

    void put(size_t at, T xi, T yi, int32_t k) const {
        x[at] = xi;
        y[at] = yi;
        node[at] = k;
    }
    // Moves COUNT members from FROM down to TO (TO <= FROM).
    void move_down(size_t from, size_t count, size_t to) const {
        std::copy(x + from, x + from + count, x + to);
        std::copy(y + from, y + from + count, y + to);
        std::copy(node + from, node + from + count, node + to);
    }
};

// The scan of one set after node NUMBER, at (XK, YK), was inserted next to the
// set's node at (XJ, YJ): of the members [FIRST, FIRST + COUNT), those still
// waiting (above NUMBER) and strictly nearer to the new node are appended at
// MOVED (which advances), the other waiting ones are kept in their order from
// FIRST. Returns how many are kept. Without branches: which way a member goes
// cannot be foreseen. Every member is written both to its place in the set and
// after the last set, and each place advances only for the members it keeps.
template <typename T>
int32_t scan_set(SetMembers<T> p, size_t first, int32_t count, T xj, T yj, T xk, T yk, int32_t number,
                 size_t& moved) {
    size_t kept = first;
    size_t to = moved;
    for (size_t i = first; i < first + static_cast<size_t>(count); ++i) {
        const T mx = p.x[i];
        const T my = p.y[i];
        const int32_t node = p.node[i];
        const T dxj = mx - xj;
        const T dyj = my - yj;
        const T dx = mx - xk;
        const T dy = my - yk;
        const bool waiting = node > number; // an inserted member leaves the set
        const bool nearer = dx * dx + dy * dy < dxj * dxj + dyj * dyj;
        p.put(to, mx, my, node);
        to += static_cast<size_t>(waiting & nearer);
        p.put(kept, mx, my, node);
        kept += static_cast<size_t>(waiting & !nearer);
    }
    moved = to;
    return static_cast<int32_t>(kept - first);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same scan eight members at a time in AVX-512, for double coordinates,
// where the processor has it: each lane computes the scalar expressions in
// the same order, so every member goes the same way. The members that stay
// and those that move are packed in registers and written with masked stores,
// so nothing is written past the members each place takes.
__attribute__((target("avx512f,avx512vl"))) inline int32_t scan_set_wide(SetMembers<double> p, size_t first,
                                                                          int32_t count, double xj, double yj,
                                                                          double xk, double yk, int32_t number,
                                                                          size_t& moved) {
    const __m512d vxj = _mm512_set1_pd(xj);
    const __m512d vyj = _mm512_set1_pd(yj);
    const __m512d vxk = _mm512_set1_pd(xk);
    const __m512d vyk = _mm512_set1_pd(yk);
    const __m256i vnumber = _mm256_set1_epi32(number);
    size_t kept = first;
    size_t to = moved;
    for (int32_t i = 0; i < count; i += 8) {
        const size_t at = first + static_cast<size_t>(i);
        const int32_t left = count - i;
        const __mmask8 live = left >= 8 ? __mmask8{0xFF} : static_cast<__mmask8>((1u << left) - 1u);
        const __m512d mx = _mm512_maskz_loadu_pd(live, p.x + at);
        const __m512d my = _mm512_maskz_loadu_pd(live, p.y + at);
        const __m256i node = _mm256_maskz_loadu_epi32(live, p.node + at);
        const __m512d dxj = _mm512_sub_pd(mx, vxj);
        const __m512d dyj = _mm512_sub_pd(my, vyj);
        const __m512d dx = _mm512_sub_pd(mx, vxk);
        const __m512d dy = _mm512_sub_pd(my, vyk);
        const __m512d to_new = _mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy));
        const __m512d to_own = _mm512_add_pd(_mm512_mul_pd(dxj, dxj), _mm512_mul_pd(dyj, dyj));
        const __mmask8 nearer = _mm512_cmp_pd_mask(to_new, to_own, _CMP_LT_OQ);
        const __mmask8 waiting = _mm256_mask_cmpgt_epi32_mask(live, node, vnumber);
        const __mmask8 go = waiting & nearer;
        const __mmask8 stay = waiting & static_cast<__mmask8>(~nearer);
        const int gone = __builtin_popcount(go);
        const int stayed = __builtin_popcount(stay);
        const __mmask8 first_gone = static_cast<__mmask8>((1u << gone) - 1u);
        const __mmask8 first_stayed = static_cast<__mmask8>((1u << stayed) - 1u);
        _mm512_mask_storeu_pd(p.x + to, first_gone, _mm512_maskz_compress_pd(go, mx));
        _mm512_mask_storeu_pd(p.y + to, first_gone, _mm512_maskz_compress_pd(go, my));
        _mm256_mask_storeu_epi32(p.node + to, first_gone, _mm256_maskz_compress_epi32(go, node));
        to += static_cast<size_t>(gone);
        // The members that stay go down to KEPT <= AT, over members already read.
        _mm512_mask_storeu_pd(p.x + kept, first_stayed, _mm512_maskz_compress_pd(stay, mx));
        _mm512_mask_storeu_pd(p.y + kept, first_stayed, _mm512_maskz_compress_pd(stay, my));
        _mm256_mask_storeu_epi32(p.node + kept, first_stayed, _mm256_maskz_compress_epi32(stay, node));
        kept += static_cast<size_t>(stayed);
    }
    moved = to;
    return static_cast<int32_t>(kept - first);
}

inline bool have_wide_scan() {
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return have;
}
#endif

// scan_set, eight members at a time where the processor allows.
template <typename T>
int32_t scan_set_fastest(SetMembers<T> p, size_t first, int32_t count, T xj, T yj, T xk, T yk, int32_t number,
                         size_t& moved) {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (std::is_same_v<T, double>) {
        if (have_wide_scan()) return scan_set_wide(p, first, count, xj, yj, xk, yk, number, moved);
    }
#endif
    return scan_set(p, first, count, xj, yj, xk, yk, number, moved);
}

} // namespace slot_layout
// Builds the Delaunay triangulation of nodes 1..N (N >= 3) in their order. On
// any status but 0 the lists describe the nodes 1..K-1 inserted so far and
// LEND is 0 for the rest. The views must cover N nodes and list_capacity(N)
// entries. kNoWorkMemory when the work storage cannot be had (nothing is
// changed then); it takes about N records of 128 bytes, 2N set members of two
// coordinates and a node number, and 4N integers, besides the odd neighbour
// array of a node of high degree.
//
// The location of node K starts at NEAR(K), an inserted node close to K kept
// by the nearest-node sets: every uninserted node I belongs to the set of one
// inserted node NEAR(I), at squared distance DIST(I). Nodes 4..N start in the
// set of the nearest of nodes 1, 2, 3 (the first in that order on a tie). After
// K is inserted, every uninserted node in the set of a neighbour of K that is
// strictly nearer to K moves to K's set. Only the membership of the sets
// matters to the result, so each set is kept as a contiguous run of records
// holding the members' coordinates: a set is scanned as one block of memory,
// whatever the order of the node numbers.
template <typename T>
int32_t build_on_records(int32_t n, OneBased<const T> x, OneBased<const T> y, IndexView list, IndexView lptr,
                         IndexView lend, int32_t& lnew) {
    using slot_layout::NodeSlots;
    using slot_layout::SetRange;
    using slot_layout::Slot;
    // Every node is in at most one set, so the sets fill at most N members; new
    // sets are appended after the last one, so room for N more between two
    // compactions suffices.
    const size_t capacity = 2 * static_cast<size_t>(n) + 16;
    const size_t nodes = static_cast<size_t>(n);
    const auto pool_x = detail::allocate_work_array<T>(capacity);
    const auto pool_y = detail::allocate_work_array<T>(capacity);
    const auto pool_node = detail::allocate_work_array<int32_t>(capacity);
    const auto near_storage = detail::allocate_work_array<int32_t>(nodes);
    const auto order_storage = detail::allocate_work_array<int32_t>(nodes);
    const auto record_storage = detail::allocate_work_array<NodeSlots<T>>(nodes);
    const auto inside_storage = detail::allocate_work_array<int32_t>(nodes);
    const auto outside_storage = detail::allocate_work_array<int32_t>(nodes);
    if (!pool_x || !pool_y || !pool_node || !near_storage || !order_storage || !record_storage || !inside_storage ||
        !outside_storage)
        return kNoWorkMemory;
    slot_layout::spatial_order<T>(n, x, y, inside_storage.get(), outside_storage.get());
    slot_layout::SlotMesh<T> m(record_storage.get(), n, inside_storage.get(), outside_storage.get());
    const T tolerance = family_state<T>().swap_tolerance;
    // For a node not yet inserted (by its number): the record whose set holds
    // it (set for nodes 4..N below, before any is read).
    const OneBased<int32_t> near(near_storage.get(), n);
    const auto sets = [&](int32_t i) -> SetRange& { return m.node(i).set; };
    int32_t* const order = order_storage.get(); // records with a set, in the order of their sets in the pool
    int32_t sets_in_order = 0;
    size_t top = 0; // the first free member of the pool
    const slot_layout::SetMembers<T> pool{pool_x.get(), pool_y.get(), pool_node.get()};
    for (int32_t k = 1; k <= n; ++k) {
        NodeSlots<T>& r = m.node(m.inside(k));
        r = NodeSlots<T>{};
        r.x = x(k);
        r.y = y(k);
    }
    int32_t next_entry = 1;
    // The lists as LIST, LPTR and LEND hold them: entry e holds its slot's
    // node, LPTR(e) the entry of the slot after it, LEND(K) K's last slot.
    const auto finish = [&](int32_t status) {
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t count = m.count(i);
            const int32_t k = m.outside(i);
            if (count == 0) {
                lend(k) = 0;
                continue;
            }
            const Slot* s = m.slots(i);
            for (int32_t j = 0; j < count; ++j) {
                const int32_t node = m.outside(std::abs(s[j].node));
                list(s[j].entry) = s[j].node < 0 ? -node : node;
                lptr(s[j].entry) = s[j + 1 == count ? 0 : j + 1].entry;
            }
            lend(k) = s[count - 1].entry;
        }
        if (next_entry > 1) lnew = next_entry;
        return status;
    };

    // First triangle, counterclockwise: (1,2,3), or (3,2,1) when 1, 2, 3 turn clockwise.
    for (int32_t k = 1; k <= 3; ++k)
        if (!std::isfinite(x(k)) || !std::isfinite(y(k))) return finish(kLocationFailed);
    const int32_t r1 = m.inside(1);
    const int32_t r2 = m.inside(2);
    const int32_t r3 = m.inside(3);
    if (!LEFT_OF<T>(x(1), y(1), x(2), y(2), x(3), y(3))) {
        m.set_slots(r1, {Slot{r3, 1}, Slot{-r2, 2}});
        m.set_slots(r2, {Slot{r1, 3}, Slot{-r3, 4}});
        m.set_slots(r3, {Slot{r2, 5}, Slot{-r1, 6}});
    } else if (!LEFT_OF<T>(x(2), y(2), x(1), y(1), x(3), y(3))) {
        m.set_slots(r1, {Slot{r2, 1}, Slot{-r3, 2}});
        m.set_slots(r2, {Slot{r3, 3}, Slot{-r1, 4}});
        m.set_slots(r3, {Slot{r1, 5}, Slot{-r2, 6}});
    } else {
        return finish(kCollinearNodes);
    }
    next_entry = 7;
    if (n == 3) return finish(kTriangulationOk);

    // Nodes 4..N go to the set of the nearest of nodes 1, 2, 3.
    int32_t initial_count[3] = {0, 0, 0};
    for (int32_t k = 4; k <= n; ++k) {
        T d[3];
        for (int32_t j = 1; j <= 3; ++j) {
            const T dx = x(k) - x(j);
            const T dy = y(k) - y(j);
            d[j - 1] = dx * dx + dy * dy;
        }
        const int32_t j = (d[0] <= d[1] && d[0] <= d[2]) ? 1 : (d[1] <= d[0] && d[1] <= d[2]) ? 2 : 3;
        near(k) = m.inside(j);
        ++initial_count[j - 1];
    }
    for (int32_t j = 1; j <= 3; ++j) {
        sets(m.inside(j)) = SetRange{static_cast<int32_t>(top), 0};
        top += static_cast<size_t>(initial_count[j - 1]);
        if (initial_count[j - 1] > 0) order[sets_in_order++] = m.inside(j);
    }
    for (int32_t k = 4; k <= n; ++k) {
        const int32_t j = near(k);
        pool.put(static_cast<size_t>(sets(j).begin + sets(j).count++), x(k), y(k), k);
    }

    // Moves the sets down to the start of the pool, in their order, dropping the
    // records left behind by the scans.
    const auto compact = [&] {
        size_t to = 0;
        int32_t kept = 0;
        for (int32_t i = 0; i < sets_in_order; ++i) {
            SetRange& s = sets(order[i]);
            if (s.count == 0) continue;
            if (static_cast<size_t>(s.begin) != to)
                pool.move_down(static_cast<size_t>(s.begin), static_cast<size_t>(s.count), to);
            s.begin = static_cast<int32_t>(to);
            to += static_cast<size_t>(s.count);
            order[kept++] = order[i];
        }
        sets_in_order = kept;
        top = to;
    };

    // The work on node K stays around NEAR(K), and every node lies far from the
    // one before, so each insertion would wait for memory at every step. The
    // insertions before K fetch what K will read, in steps that each use what
    // the step before brought: kFarthest insertions ahead the record of
    // NEAR(K) is prefetched and kFar ahead read, kMid ahead the records of its
    // neighbours are prefetched, kNear ahead their sets and the records of
    // their own neighbours (the nodes across the arcs that K's swaps test).
    // The read makes sure the record is there for the steps after it
    // (measured: with prefetches alone they wait more often). NEAR(K) may still
    // change before K's turn; what was fetched is then only of less use.
    // Nothing here changes the structure.
    constexpr int32_t kFarthest = 32;
    constexpr int32_t kFar = 16;
    constexpr int32_t kMid = 8;
    constexpr int32_t kNear = 4;
    const auto prefetch_record = [&](int32_t i) {
        const char* r = reinterpret_cast<const char*>(&m.node(i));
        __builtin_prefetch(r);
        __builtin_prefetch(r + 64);
    };
    // The first and the last cache line of each column of a set.
    const auto prefetch_members = [&](const SetRange& set) {
        if (set.count == 0) return;
        const size_t first = static_cast<size_t>(set.begin);
        const size_t last = first + static_cast<size_t>(set.count) - 1;
        __builtin_prefetch(pool.x + first);
        __builtin_prefetch(pool.x + last);
        __builtin_prefetch(pool.y + first);
        __builtin_prefetch(pool.y + last);
        __builtin_prefetch(pool.node + first);
        __builtin_prefetch(pool.node + last);
    };
    const auto prefetch_set = [&](int32_t i) { prefetch_members(m.node(i).set); };
    const auto prefetch_ahead = [&](int32_t k) {
        if (k + kFarthest <= n) prefetch_record(near(k + kFarthest));
        if (k + kFar <= n) {
            const char* r = reinterpret_cast<const char*>(&m.node(near(k + kFar)));
            const int32_t read = *reinterpret_cast<const volatile int32_t*>(r);
            static_cast<void>(read);
            __builtin_prefetch(r + 64);
        }
        if (k + kMid <= n) {
            const int32_t start = near(k + kMid);
            const int32_t count = m.count(start);
            const Slot* s = m.slots(start);
            for (int32_t i = 0; i < count; ++i) prefetch_record(std::abs(s[i].node));
        }
        if (k + kNear <= n) {
            const int32_t start = near(k + kNear);
            const int32_t count = m.count(start);
            const Slot* s = m.slots(start);
            prefetch_set(start);
            for (int32_t i = 0; i < count; ++i) {
                const int32_t j = std::abs(s[i].node);
                prefetch_set(j);
                const int32_t count_j = m.count(j);
                const Slot* sj = m.slots(j);
                for (int32_t l = 0; l < count_j; ++l) prefetch_record(std::abs(sj[l].node));
            }
        }
    };
    for (int32_t number = 4; number <= n; ++number) {
        const int32_t k = m.inside(number);
        const T xk = m.x(k);
        const T yk = m.y(k);
        if (!std::isfinite(xk) || !std::isfinite(yk)) return finish(kLocationFailed);
        const int32_t status = slot_layout::insert_node<T>(m, number, near(number), next_entry, tolerance);
        if (status != kTriangulationOk) return finish(status);

        // The members of the neighbours' sets strictly nearer to K than to their
        // own node move to K's set, appended after the last set.
        const int32_t count = m.count(k);
        size_t room = 0;
        for (int32_t i = 0; i < count; ++i) {
            const SetRange& s = sets(std::abs(m.slots(k)[i].node));
            room += static_cast<size_t>(s.count);
            prefetch_members(s);
        }
        if (top + room > capacity) compact();
        const size_t start = top;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t j = std::abs(m.slots(k)[i].node);
            SetRange& s = sets(j);
            size_t moved = top;
            const int32_t kept = slot_layout::scan_set_fastest<T>(pool, static_cast<size_t>(s.begin), s.count, m.x(j),
                                                                  m.y(j), xk, yk, number, moved);
            for (size_t i = top; i < moved; ++i) near(pool.node[i]) = k;
            top = moved;
            s.count = kept;
        }
        sets(k) = SetRange{static_cast<int32_t>(start), static_cast<int32_t>(top - start)};
        if (top > start) order[sets_in_order++] = k;
        prefetch_ahead(number);
    }
    return finish(kTriangulationOk);
}

// build_on_records, the builder of TRMESH and TRMESH8. A storage failure comes
// before the lists are written out, so nothing is changed then.
template <typename T>
int32_t build_in_order(int32_t n, OneBased<const T> x, OneBased<const T> y, IndexView list, IndexView lptr,
                       IndexView lend, int32_t& lnew) {
    try {
        return build_on_records<T>(n, x, y, list, lptr, lend, lnew);
    } catch (const std::bad_alloc&) {
        return kNoWorkMemory;
    }
}

} // namespace triangulation
