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
// coordinates and its neighbours are one 128-byte record, and the records lie
// along a Hilbert curve, so that nodes close together have records close
// together. The nearest-node sets, which give each location its start, are
// kept apart from the records, on a second thread for large sets.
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
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// The nearest-node sets are brought up to date at most kSetLead insertions
// behind the insertions: a node's set is last brought up to date
// kSetLead + 1 insertions before its own, and its insertion applies the
// insertions between itself (SetSteps::nearest).
constexpr int32_t kSetLead = 64;
// The insertions whose neighbours are kept for the sets: a power of two
// above the lead, the most the sets may run behind (kSetLead + 1) and the
// insertion in hand.
constexpr int32_t kLoggedSteps = 256;
static_assert((kLoggedSteps & (kLoggedSteps - 1)) == 0 && kLoggedSteps > 2 * kSetLead + 2);
// From this many nodes the sets run on a thread of their own.
constexpr int32_t kSetThreadNodes = 1 << 15;

// The neighbours (records) of the node inserted at one step, as they stood
// right after its insertion. Up to 16 are held here, so that a search
// compares them all at once; more go to an array of their own.
struct LoggedStep {
    static constexpr int32_t kHeld = 16;
    int32_t record; // the inserted node
    int32_t count;
    alignas(16) int32_t held[kHeld];
    std::vector<int32_t> more; // all of them, when there are more than kHeld

    const int32_t* nodes() const { return count <= kHeld ? held : more.data(); }

    void take(int32_t k, const Slot* s, int32_t n) {
        record = k;
        count = n;
        int32_t* to = held;
        if (n > kHeld) {
            more.resize(static_cast<size_t>(n));
            to = more.data();
        }
        for (int32_t i = 0; i < n; ++i) to[i] = std::abs(s[i].node);
        for (int32_t i = n; i < kHeld; ++i) held[i] = 0; // no record is 0
    }

    bool holds(int32_t j) const {
        if (count > kHeld) return std::find(more.begin(), more.end(), j) != more.end();
#if defined(__SSE2__)
        // All 16 places are compared; those from COUNT on are masked off.
        const __m128i key = _mm_set1_epi32(j);
        const __m128i* h = reinterpret_cast<const __m128i*>(held);
        uint32_t found = 0;
        for (int quarter = 0; quarter < 4; ++quarter) {
            const __m128 same = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_load_si128(h + quarter), key));
            found |= static_cast<uint32_t>(_mm_movemask_ps(same)) << (4 * quarter);
        }
        return (found & ((uint32_t{1} << count) - 1u)) != 0;
#else
        return std::find(held, held + count, j) != held + count;
#endif
    }
};

// Which record holds a node's nearest-node set: written by the sets' steps,
// read by the insertions, possibly on two threads, so always as an atomic
// (relaxed: the steps' progress orders what must be ordered).
inline int32_t load_near(int32_t* near, int32_t k) {
    return std::atomic_ref<int32_t>(near[k - 1]).load(std::memory_order_relaxed);
}
inline void store_near(int32_t* near, int32_t k, int32_t record) {
    std::atomic_ref<int32_t>(near[k - 1]).store(record, std::memory_order_relaxed);
}

// A short wait for the other thread: a few pauses, then the processor is given up.
inline void wait_a_little(int& spins) {
    if (++spins < 256) {
#if defined(__SSE2__)
        _mm_pause();
#endif
    } else {
        std::this_thread::yield();
    }
}

// The nearest-node sets (see build_on_records): every node not yet inserted
// belongs to the set of one inserted node, each set a contiguous run of
// members in one pool, holding the members' coordinates, so that a set is
// scanned as one block of memory whatever the order of the node numbers.
template <typename T>
class NearestSets {
public:
    // One member: a node not inserted yet, or one the sets no longer follow
    // (dropped at the next scan of its set).
    struct Member {
        T x;
        T y;
        int32_t node;
    };
    struct Point {
        T x;
        T y;
    };

    NearestSets(int32_t n, int32_t* near, const int32_t* inside)
        : n_(n), near_(near), inside_(inside), capacity_(2 * static_cast<size_t>(n) + 16),
          pool_(detail::allocate_work_array<Member>(capacity_)),
          sets_(detail::allocate_work_array<SetRange>(static_cast<size_t>(n))),
          order_(detail::allocate_work_array<int32_t>(static_cast<size_t>(n))),
          at_(detail::allocate_work_array<Point>(static_cast<size_t>(n))) {}

    bool ready() const { return pool_ && sets_ && order_ && at_; }

    // Record I's coordinates, and the first sets: nodes 4..N go to the set of
    // the nearest of nodes 1, 2, 3 (the first in that order on a tie).
    void start(OneBased<const T> x, OneBased<const T> y) {
        for (int32_t k = 1; k <= n_; ++k) {
            at_[static_cast<size_t>(inside_[k - 1] - 1)] = Point{x(k), y(k)};
            sets_[static_cast<size_t>(k - 1)] = SetRange{0, 0};
        }
        int32_t initial_count[3] = {0, 0, 0};
        for (int32_t k = 4; k <= n_; ++k) {
            T d[3];
            for (int32_t j = 1; j <= 3; ++j) {
                const T dx = x(k) - x(j);
                const T dy = y(k) - y(j);
                d[j - 1] = dx * dx + dy * dy;
            }
            const int32_t j = (d[0] <= d[1] && d[0] <= d[2]) ? 1 : (d[1] <= d[0] && d[1] <= d[2]) ? 2 : 3;
            store_near(near_, k, inside_[j - 1]);
            ++initial_count[j - 1];
        }
        for (int32_t j = 1; j <= 3; ++j) {
            set(inside_[j - 1]) = SetRange{static_cast<int32_t>(top_), 0};
            top_ += static_cast<size_t>(initial_count[j - 1]);
            if (initial_count[j - 1] > 0) order_[static_cast<size_t>(sets_in_order_++)] = inside_[j - 1];
        }
        for (int32_t k = 4; k <= n_; ++k) {
            SetRange& s = set(load_near(near_, k));
            pool_[static_cast<size_t>(s.begin + s.count++)] = Member{x(k), y(k), k};
        }
    }

    // The step of the insertion of node NUMBER: the members of the sets of
    // its neighbours strictly nearer to it than to their own node move to its
    // set, appended after the last set. Nodes within kSetLead of NUMBER leave
    // the sets: their insertions bring them the rest of the way.
    void step(const LoggedStep& e, int32_t number) {
        const int32_t k = e.record;
        const int32_t count = e.count;
        const int32_t* nodes = e.nodes();
        const T xk = at(k).x;
        const T yk = at(k).y;
        const int32_t followed = number + kSetLead; // members above this stay in the sets
        size_t room = 0;
        for (int32_t i = 0; i < count; ++i) {
            const SetRange& s = set(nodes[i]);
            room += static_cast<size_t>(s.count);
            if (s.count > 0) {
                __builtin_prefetch(pool_.get() + s.begin);
                __builtin_prefetch(reinterpret_cast<const char*>(pool_.get() + s.begin + s.count) - 1);
            }
        }
        if (top_ + room > capacity_) compact();
        const size_t start = top_;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t j = nodes[i];
            SetRange& s = set(j);
            const T xj = at(j).x;
            const T yj = at(j).y;
            Member* const members = pool_.get() + s.begin;
            // Without branches: which way a member goes cannot be foreseen.
            // Every member is written both to its place in the set and after
            // the last set, and each place advances only for the members it keeps.
            int32_t kept = 0;
            size_t moved = top_;
            for (int32_t m = 0; m < s.count; ++m) {
                const Member member = members[m];
                const T dxj = member.x - xj;
                const T dyj = member.y - yj;
                const T dx = member.x - xk;
                const T dy = member.y - yk;
                const bool waiting = member.node > followed;
                const bool nearer = dx * dx + dy * dy < dxj * dxj + dyj * dyj;
                pool_[moved] = member;
                moved += static_cast<size_t>(waiting & nearer);
                members[kept] = member;
                kept += static_cast<int32_t>(waiting & !nearer);
            }
            for (size_t m = top_; m < moved; ++m) store_near(near_, pool_[m].node, k);
            top_ = moved;
            s.count = kept;
        }
        set(k) = SetRange{static_cast<int32_t>(start), static_cast<int32_t>(top_ - start)};
        if (top_ > start) order_[static_cast<size_t>(sets_in_order_++)] = k;
    }

private:
    SetRange& set(int32_t i) { return sets_[static_cast<size_t>(i - 1)]; }
    const Point& at(int32_t i) const { return at_[static_cast<size_t>(i - 1)]; }

    // Moves the sets down to the start of the pool, in their order, dropping
    // the members left behind by the scans. Every node is in at most one set,
    // so the sets fill at most N members; new sets are appended after the last
    // one, so room for N more between two compactions suffices.
    void compact() {
        size_t to = 0;
        int32_t kept = 0;
        for (int32_t i = 0; i < sets_in_order_; ++i) {
            const int32_t j = order_[static_cast<size_t>(i)];
            SetRange& s = set(j);
            if (s.count == 0) continue;
            if (static_cast<size_t>(s.begin) != to)
                std::copy(pool_.get() + s.begin, pool_.get() + s.begin + s.count, pool_.get() + to);
            s.begin = static_cast<int32_t>(to);
            to += static_cast<size_t>(s.count);
            order_[static_cast<size_t>(kept++)] = j;
        }
        sets_in_order_ = kept;
        top_ = to;
    }

    int32_t n_;
    int32_t* near_;
    const int32_t* inside_;
    size_t capacity_;
    detail::WorkArray<Member> pool_;
    detail::WorkArray<SetRange> sets_; // by record
    detail::WorkArray<int32_t> order_; // records with a set, in the order of their sets in the pool
    detail::WorkArray<Point> at_;      // by record
    int32_t sets_in_order_ = 0;
    size_t top_ = 0; // the first free member of the pool
};

// The sets' steps, run after each insertion on the inserting thread, or on a
// thread of their own that follows the insertions through the log of their
// neighbours. The insertion of node K waits only until the sets have taken
// the step of node K - kSetLead - 1; the steps after that it applies itself.
template <typename T>
class SetSteps {
public:
    SetSteps(NearestSets<T>& sets, int32_t* near, bool threaded) : sets_(sets), near_(near) {
        log_.resize(kLoggedSteps);
        if (!threaded) return;
        try {
            worker_ = std::thread([this] { follow(); });
        } catch (const std::system_error&) {
            // No thread to be had: the steps run on this one.
        }
    }
    ~SetSteps() {
        stop_.store(true, std::memory_order_release);
        if (worker_.joinable()) worker_.join();
    }
    SetSteps(const SetSteps&) = delete;
    SetSteps& operator=(const SetSteps&) = delete;

    // The record whose set holds node NUMBER (at XK, YK) when its insertion
    // comes, all insertions before it done: the sets' answer after the step
    // of node NUMBER - kSetLead - 1, moved on through the steps since by the
    // sets' own rule (to the node of a step whose neighbours include the
    // holder, when strictly nearer than the holder).
    int32_t nearest(SlotMesh<T>& m, int32_t number, T xk, T yk) {
        const int32_t settled = number - kSetLead - 1;
        if (settled > done_seen_) {
            int spins = 0;
            while ((done_seen_ = done_.load(std::memory_order_acquire)) < settled) wait_a_little(spins);
        }
        int32_t holder = load_near(near_, number);
        for (int32_t t = std::max(4, settled + 1); t < number; ++t) {
            const LoggedStep& e = logged(t);
            if (!e.holds(holder)) continue;
            const T dxj = xk - m.x(holder);
            const T dyj = yk - m.y(holder);
            const T dx = xk - m.x(e.record);
            const T dy = yk - m.y(e.record);
            if (dx * dx + dy * dy < dxj * dxj + dyj * dyj) holder = e.record;
        }
        return holder;
    }

    // Node NUMBER was inserted as record K with these neighbours.
    void inserted(int32_t number, int32_t k, const Slot* s, int32_t count) {
        LoggedStep& e = log_[static_cast<size_t>(number & (kLoggedSteps - 1))];
        e.take(k, s, count);
        if (worker_.joinable()) {
            logged_.store(number, std::memory_order_release);
        } else {
            sets_.step(e, number);
            done_seen_ = number;
        }
    }

private:
    const LoggedStep& logged(int32_t t) const { return log_[static_cast<size_t>(t & (kLoggedSteps - 1))]; }

    // The worker: each logged step in turn, until told to stop.
    void follow() {
        for (int32_t t = 4;; ++t) {
            int spins = 0;
            while (logged_.load(std::memory_order_acquire) < t) {
                if (stop_.load(std::memory_order_acquire)) return;
                wait_a_little(spins);
            }
            sets_.step(logged(t), t);
            done_.store(t, std::memory_order_release);
        }
    }

    NearestSets<T>& sets_;
    int32_t* near_;
    std::vector<LoggedStep> log_;
    int32_t done_seen_ = 3; // the last step the sets are known to have taken
    alignas(64) std::atomic<int32_t> logged_{3};
    alignas(64) std::atomic<int32_t> done_{3};
    alignas(64) std::atomic<bool> stop_{false};
    std::thread worker_;
};

} // namespace slot_layout

// Builds the Delaunay triangulation of nodes 1..N (N >= 3) in their order. On
// any status but 0 the lists describe the nodes 1..K-1 inserted so far and
// LEND is 0 for the rest. The views must cover N nodes and list_capacity(N)
// entries. kNoWorkMemory when the work storage cannot be had (nothing is
// changed then); it takes about N records of 128 bytes, 2N set members of two
// coordinates and a node number, N coordinate pairs and 6N integers, besides
// the odd neighbour array of a node of high degree.
//
// The location of node K starts at NEAR(K), an inserted node close to K kept
// by the nearest-node sets: every uninserted node I belongs to the set of one
// inserted node NEAR(I). Nodes 4..N start in the set of the nearest of nodes
// 1, 2, 3 (the first in that order on a tie). After K is inserted, every
// uninserted node in the set of a neighbour of K that is strictly nearer to K
// moves to K's set. Only the membership of the sets matters to the result.
// With SETS_ON_THREAD the sets are kept on a second thread (SetSteps), which
// gives the same NEAR(K) as keeping them after each insertion. STARTS, when
// given, receives NEAR(K) of every node K from 4 on as its location starts.
template <typename T>
int32_t build_on_records(int32_t n, OneBased<const T> x, OneBased<const T> y, IndexView list, IndexView lptr,
                         IndexView lend, int32_t& lnew, bool sets_on_thread, std::vector<int32_t>* starts = nullptr) {
    using slot_layout::NodeSlots;
    using slot_layout::Slot;
    const size_t nodes = static_cast<size_t>(n);
    const auto near_storage = detail::allocate_work_array<int32_t>(nodes);
    const auto record_storage = detail::allocate_work_array<NodeSlots<T>>(nodes);
    const auto inside_storage = detail::allocate_work_array<int32_t>(nodes);
    const auto outside_storage = detail::allocate_work_array<int32_t>(nodes);
    if (!near_storage || !record_storage || !inside_storage || !outside_storage) return kNoWorkMemory;
    slot_layout::NearestSets<T> sets(n, near_storage.get(), inside_storage.get());
    if (!sets.ready()) return kNoWorkMemory;
    slot_layout::spatial_order<T>(n, x, y, inside_storage.get(), outside_storage.get());
    slot_layout::SlotMesh<T> m(record_storage.get(), n, inside_storage.get(), outside_storage.get());
    const T tolerance = family_state<T>().swap_tolerance;
    int32_t* const near = near_storage.get();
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

    sets.start(x, y);
    slot_layout::SetSteps<T> steps(sets, near, sets_on_thread);

    // The work on node K stays around NEAR(K), and every node lies far from the
    // one before, so each insertion would wait for memory at every step. The
    // insertions before K fetch what K will read, in steps that each use what
    // the step before brought: kFarthest insertions ahead the record of
    // NEAR(K) is prefetched and kFar ahead read, kMid ahead the records of its
    // neighbours are prefetched, kNear ahead the records of their own
    // neighbours (the nodes across the arcs that K's swaps test). The read
    // makes sure the record is there for the steps after it (measured: with
    // prefetches alone they wait more often). NEAR(K) may still change before
    // K's turn (and is read here as the sets last left it); what was fetched
    // is then only of less use. Nothing here changes the structure.
    constexpr int32_t kFarthest = 32;
    constexpr int32_t kFar = 16;
    constexpr int32_t kMid = 8;
    constexpr int32_t kNear = 4;
    const auto prefetch_record = [&](int32_t i) {
        const char* r = reinterpret_cast<const char*>(&m.node(i));
        __builtin_prefetch(r);
        __builtin_prefetch(r + 64);
    };
    const auto prefetch_ahead = [&](int32_t k) {
        if (k + kFarthest <= n) prefetch_record(slot_layout::load_near(near, k + kFarthest));
        if (k + kFar <= n) {
            const char* r = reinterpret_cast<const char*>(&m.node(slot_layout::load_near(near, k + kFar)));
            const int32_t read = *reinterpret_cast<const volatile int32_t*>(r);
            static_cast<void>(read);
            __builtin_prefetch(r + 64);
        }
        if (k + kMid <= n) {
            const int32_t start = slot_layout::load_near(near, k + kMid);
            const int32_t count = m.count(start);
            const Slot* s = m.slots(start);
            for (int32_t i = 0; i < count; ++i) prefetch_record(std::abs(s[i].node));
        }
        if (k + kNear <= n) {
            const int32_t start = slot_layout::load_near(near, k + kNear);
            const int32_t count = m.count(start);
            const Slot* s = m.slots(start);
            for (int32_t i = 0; i < count; ++i) {
                const int32_t j = std::abs(s[i].node);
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
        const int32_t start = steps.nearest(m, number, xk, yk);
        if (starts) starts->push_back(m.outside(start));
        const int32_t status = slot_layout::insert_node<T>(m, number, start, next_entry, tolerance);
        if (status != kTriangulationOk) return finish(status);
        steps.inserted(number, k, m.slots(k), m.count(k));
        prefetch_ahead(number);
    }
    return finish(kTriangulationOk);
}

// build_on_records, the builder of TRMESH and TRMESH8, with the sets on a
// thread of their own from kSetThreadNodes nodes on. A storage failure comes
// before the lists are written out, so nothing is changed then.
template <typename T>
int32_t build_in_order(int32_t n, OneBased<const T> x, OneBased<const T> y, IndexView list, IndexView lptr,
                       IndexView lend, int32_t& lnew) {
    try {
        return build_on_records<T>(n, x, y, list, lptr, lend, lnew, n >= slot_layout::kSetThreadNodes);
    } catch (const std::bad_alloc&) {
        return kNoWorkMemory;
    }
}

} // namespace triangulation
