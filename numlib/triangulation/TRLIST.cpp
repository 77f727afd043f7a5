// TRLIST (see TRLIST.h) and its export.
#include "numlib/triangulation/TRLIST.h"

#include <cstdlib>

#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"

namespace triangulation {

namespace {

// Thrown inside TRLIST_WORK when the lists turn out invalid.
struct InvalidLists {};

// Read access to the caller's lists that refuses indexes outside the nodes and
// entries.
class CheckedLists {
public:
    CheckedLists(int32_t n, ConstIndexView list, ConstIndexView lptr, ConstIndexView lend)
        : n_(n), list_(list), lptr_(lptr), lend_(lend) {}

    int32_t last_entry(int32_t k) const { return entry(lend_(node(k))); }
    int32_t next(int32_t p) const { return entry(lptr_(p)); }
    int32_t value(int32_t p) const { return list_(p); }
    int32_t node(int32_t k) const {
        if (k < 1 || k > n_) throw InvalidLists{};
        return k;
    }
    // A node's list has at most N-1 entries.
    int32_t longest_list() const { return n_; }

private:
    int32_t entry(int32_t p) const {
        if (p < 1 || p > list_.size()) throw InvalidLists{};
        return p;
    }
    int32_t n_;
    ConstIndexView list_;
    ConstIndexView lptr_;
    ConstIndexView lend_;
};

// The triangle list being built.
class TriangleColumns {
public:
    TriangleColumns(int32_t* ltri, int32_t nrow, std::ptrdiff_t capacity) : t_(ltri, nrow, capacity) {}

    int32_t& operator()(int32_t row, int32_t column) const { return t_(row, column); }
    std::ptrdiff_t capacity() const { return t_.columns(); }

    // The latest column among LO..HI (whose first vertices do not decrease)
    // holding the triangle (I1, I2, I3); 0 when there is none.
    int32_t find(int32_t lo, int32_t hi, int32_t i1, int32_t i2, int32_t i3) const {
        if (hi < lo) return 0;
        // The last column whose first vertex is not above I1.
        int32_t a = lo;
        int32_t b = hi + 1;
        while (a < b) {
            const int32_t mid = a + (b - a) / 2;
            if (t_(1, mid) <= i1)
                a = mid + 1;
            else
                b = mid;
        }
        for (int32_t c = a - 1; c >= lo && t_(1, c) == i1; --c)
            if (t_(2, c) == i2 && t_(3, c) == i3) return c;
        return 0;
    }

private:
    numlib::OneBased2D<int32_t> t_;
};

} // namespace

int32_t TRLIST_WORK(int32_t ncc, ConstIndexView lcc, int32_t n, ConstIndexView list, ConstIndexView lptr,
                    ConstIndexView lend, int32_t nrow, int32_t& nt, int32_t* ltri, IndexView lct) {
    nt = 0;
    if (ncc < 0 || (nrow != 3 && nrow != 6 && nrow != 9) || n > kMaxNodes) return kTrlistBadArguments;
    // LCC1: the first constraint node (N+1 without curves). Every curve needs 3 nodes.
    int64_t lcc1 = static_cast<int64_t>(n) + 1;
    if (ncc == 0) {
        if (n < 3) return kTrlistBadArguments;
    } else {
        for (int32_t i = ncc; i >= 1; --i) {
            if (lcc1 - lcc(i) < 3) return kTrlistBadArguments;
            lcc1 = lcc(i);
        }
        if (lcc1 < 1) return kTrlistBadArguments;
    }
    const int32_t first_constraint_node = static_cast<int32_t>(lcc1);
    const bool with_neighbours = nrow >= 6;
    const bool with_arcs = nrow == 9;
    const CheckedLists m(n, list, lptr, lend);
    const TriangleColumns t(ltri, nrow, triangle_capacity(n));

    int32_t kt = 0;        // triangles stored
    int32_t ka = 0;        // arcs numbered
    int32_t pass1_end = 0; // the last column of pass 1

    // Stores triangle (N1, N2, N3) as column KT+1 and links its sides.
    const auto store = [&](int32_t n1, int32_t n2, int32_t n3, bool pass2) {
        if (kt >= t.capacity()) throw InvalidLists{};
        ++kt;
        t(1, kt) = n1;
        t(2, kt) = n2;
        t(3, kt) = n3;
        if (!with_neighbours) return;
        for (int32_t row = 4; row <= nrow; ++row) t(row, kt) = 0;
        for (int32_t i = 1; i <= 3; ++i) {
            // Side I1->I2 opposite vertex I; the neighbour (I1, I2, I3) lies across it.
            int32_t i1 = i == 1 ? n3 : i == 2 ? n1 : n2;
            int32_t i2 = i == 1 ? n2 : i == 2 ? n3 : n1;
            const int32_t lpl = m.last_entry(i1);
            int32_t lp = m.next(lpl);
            bool found = false;
            for (int32_t steps = 0;; ++steps) {
                if (m.value(lp) == i2) {
                    found = true;
                    break;
                }
                lp = m.next(lp);
                if (lp == lpl) break;
                if (steps > m.longest_list()) throw InvalidLists{};
            }
            int32_t kn = 0;
            int32_t l = 0; // the row of I3 in the neighbour's column, once rotated
            if (!found) {
                // I2 must be I1's last neighbour; negated, I2->I1 is a boundary arc.
                if (std::abs(m.value(lp)) != i2) throw InvalidLists{};
                found = m.value(lp) > 0;
            }
            if (found) {
                int32_t i3 = m.node(std::abs(m.value(m.next(lp))));
                if (i1 < i2 && i1 < i3) {
                    l = 3;
                } else if (i2 < i3) {
                    l = 2;
                    const int32_t held = i1;
                    i1 = i2;
                    i2 = i3;
                    i3 = held;
                } else {
                    l = 1;
                    const int32_t held = i1;
                    i1 = i3;
                    i3 = i2;
                    i2 = held;
                }
                // Not stored yet: the side is filled when the neighbour is.
                if (i1 > n1 && !pass2) continue;
                kn = pass2 ? t.find(pass1_end + 1, kt - 1, i1, i2, i3) : 0;
                if (kn == 0) kn = t.find(1, pass2 ? pass1_end : kt - 1, i1, i2, i3);
                if (kn == 0) continue;
                t(l + 3, kn) = kt;
            }
            t(i + 3, kt) = kn;
            if (with_arcs) {
                ++ka;
                t(i + 6, kt) = ka;
                if (kn != 0) t(l + 6, kn) = ka;
            }
        }
    };

    try {
        for (int pass = 1; pass <= (ncc > 0 ? 2 : 1); ++pass) {
            const bool pass2 = pass == 2;
            int32_t j = 0;                              // the curve that holds N1
            int32_t curve_end = first_constraint_node - 1; // its last node
            for (int32_t n1 = pass2 ? first_constraint_node : 1; n1 <= n - 2; ++n1) {
                if (n1 > curve_end) {
                    ++j;
                    curve_end = j < ncc ? lcc(j + 1) - 1 : n;
                    if (pass2) lct(j) = kt + 1;
                }
                // The consecutive neighbours N2, N3 of N1, both above N1.
                const int32_t lpln1 = m.last_entry(n1);
                int32_t lp2 = lpln1;
                for (int32_t steps = 0;; ++steps) {
                    lp2 = m.next(lp2);
                    const int32_t n2 = m.value(lp2);
                    const int32_t n3 = std::abs(m.value(m.next(lp2)));
                    if (n2 > n1 && n3 > n1) {
                        m.node(n2);
                        m.node(n3);
                        const bool constraint_triangle =
                            n1 >= first_constraint_node && n2 < n3 && n3 <= curve_end;
                        if (constraint_triangle == pass2) store(n1, n2, n3, pass2);
                    } else if (n2 == n1 || n3 == n1) {
                        throw InvalidLists{};
                    }
                    if (lp2 == lpln1) break;
                    if (steps > m.longest_list()) throw InvalidLists{};
                }
            }
            if (!pass2) pass1_end = kt;
        }
    } catch (const InvalidLists&) {
        return kTrlistInvalidLists;
    }
    nt = kt;
    return kTriangulationOk;
}

} // namespace triangulation

extern "C" QUANTREL_API void TRLIST(const int32_t* ncc, const int32_t* lcc, const int32_t* n, const int32_t* list,
                                    const int32_t* lptr, const int32_t* lend, const int32_t* nrow, int32_t* nt,
                                    int32_t* ltri, int32_t* lct, int32_t* ier) {
    using namespace triangulation;
    *ier = numlib::guarded([&] {
        const int32_t nodes = *n;
        const int32_t curves = *ncc > 0 ? *ncc : 0;
        const std::ptrdiff_t entries = nodes >= 3 && nodes <= kMaxNodes ? list_capacity(nodes) : 0;
        const std::ptrdiff_t node_count = nodes >= 1 && nodes <= kMaxNodes ? nodes : 0;
        return TRLIST_WORK(*ncc, ConstIndexView(lcc, curves), nodes, ConstIndexView(list, entries),
                           ConstIndexView(lptr, entries), ConstIndexView(lend, node_count), *nrow, *nt, ltri,
                           IndexView(lct, curves));
    });
    if (*ier != 0) *nt = 0;
}
