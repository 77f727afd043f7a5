// The integer list operations shared by both triangulation families, the
// random start index, the index sort and permutation, and the family state.
#include "numlib/triangulation/TriangulationLists.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/include/quantrel.h"
#include "numlib/tests/TriangulationTesting.h"
#include "numlib/triangulation/DelaunayInsertion.h"

namespace {

using namespace triangulation;
using triangulation_testing::Lists;
using triangulation_testing::lists_from_neighbours;
using triangulation_testing::neighbours_of;

// The view does not own its storage: what the list routines write lands in the vector, so the
// vector must outlive the view and must not be resized while it is in use.
IndexView view(std::vector<int32_t>& v) { return IndexView(v.data(), static_cast<std::ptrdiff_t>(v.size())); }

// Covers the room made by extra_nodes too, since it runs over the whole of LEND. A node not yet
// linked has LEND 0 and gives an empty list.
std::vector<std::vector<int32_t>> all_neighbours(const Lists& t) {
    std::vector<std::vector<int32_t>> out;
    for (int32_t k = 1; k <= static_cast<int32_t>(t.lend.size()); ++k) out.push_back(neighbours_of(t, k));
    return out;
}

// The unit square (0,0), (1,0), (1,1), (0,1) split by the diagonal 1-3.
Lists square_with_diagonal_13() { return lists_from_neighbours({{2, 3, -4}, {3, -1}, {4, 1, -2}, {1, -3}}); }

TEST(TriangulationLists, NeighborPointerFindsExactEntriesAndNeverTheNegatedLast) {
    Lists t = square_with_diagonal_13();
    // Node 1: entries 1, 2, 3 hold 2, 3, -4.
    EXPECT_EQ(NEIGHBOR_POINTER(t.E(1), 2, view(t.list), view(t.lptr)), 1);
    EXPECT_EQ(NEIGHBOR_POINTER(t.E(1), 3, view(t.list), view(t.lptr)), 2);
    // A miss returns the starting entry itself, here 3. A caller therefore has to read LIST at the
    // returned entry before treating it as a hit.
    EXPECT_EQ(NEIGHBOR_POINTER(t.E(1), 4, view(t.list), view(t.lptr)), t.E(1)) << "-4 must not match 4";
    EXPECT_EQ(NEIGHBOR_POINTER(t.E(1), 7, view(t.list), view(t.lptr)), t.E(1)) << "absent node";
    EXPECT_EQ(COUNT_NEIGHBORS(t.E(1), view(t.lptr)), 3);
    // Node 2 holds entries 4 and 5 (3 and -1). The negated last entry counts as a neighbour like
    // the others.
    EXPECT_EQ(COUNT_NEIGHBORS(t.E(2), view(t.lptr)), 2);
}

TEST(TriangulationLists, NeighborListScansEndOnACorruptCycle) {
    Lists t = square_with_diagonal_13();
    t.P(1) = 2;
    t.P(2) = 1; // node 1's list now cycles through entries 1 and 2 and never returns to entry 3
    // The scan starts at entry 3, whose pointer leads to 1, then runs 1, 2, 1, 2 and so on.
    // Waiting to come back to 3 would loop forever, so the search needs a limit of its own; it
    // must still report a miss by returning the start.
    EXPECT_EQ(NEIGHBOR_POINTER(t.E(1), 4, view(t.list), view(t.lptr)), t.E(1));
    // With four nodes LPTR has 6*4 - 12 = 12 elements, so the count may not exceed 12 even though
    // the cycle has no end.
    EXPECT_LE(COUNT_NEIGHBORS(t.E(1), view(t.lptr)), static_cast<int32_t>(t.lptr.size()));
}

TEST(TriangulationLists, InsertNeighborLinksAfterTheGivenEntry) {
    // One extra node gives room for 12 entries, of which the triangle uses 6, so LNEW starts at 7.
    // The insertion takes entry 7 and relinks 1 -> 7 -> 2. Only node 1's side of the arc is
    // written; the opposite entry in node 4's list is not made here.
    Lists t = lists_from_neighbours({{2, -3}, {3, -1}, {1, -2}}, 1);
    const int32_t before = t.lnew;
    INSERT_NEIGHBOR(4, 1, view(t.list), view(t.lptr), t.lnew); // after node 1's entry of 2
    EXPECT_EQ(t.lnew, before + 1);
    EXPECT_EQ(neighbours_of(t, 1), (std::vector<int32_t>{2, 4, -3}));
}

TEST(TriangulationLists, AddInteriorNodeJoinsTheThreeVertices) {
    // Triangle (0,0), (1,0), (0,1); node 4 inside.
    Lists t = lists_from_neighbours({{2, -3}, {3, -1}, {1, -2}}, 1);
    ADD_INTERIOR_NODE(4, 1, 2, 3, view(t.list), view(t.lptr), view(t.lend), t.lnew);
    // Six entries are added to the triangle's six: three for node 4's own list and one in the list
    // of each vertex. This agrees with LNEW = 2NA + 1 for the 6 arcs of four nodes with three on
    // the hull.
    EXPECT_EQ(t.lnew, 13);
    EXPECT_EQ(all_neighbours(t), (std::vector<std::vector<int32_t>>{{2, 4, -3}, {3, 4, -1}, {1, 4, -2}, {1, 2, 3}}));
    const std::vector<double> x{0, 1, 0, 0.25}, y{0, 0, 1, 0.25};
    EXPECT_TRUE(triangulation_testing::check_structure(t, 4, x, y).empty());
}

TEST(TriangulationLists, AddBoundaryNodeJoinsTheVisibleChain) {
    // Triangle (0,0), (1,0), (0,1); node 4 at (1,1) sees nodes 3 (rightmost) and 2.
    Lists t = lists_from_neighbours({{2, -3}, {3, -1}, {1, -2}}, 1);
    ASSERT_TRUE(ADD_BOUNDARY_NODE(4, 3, 2, view(t.list), view(t.lptr), view(t.lend), t.lnew));
    // Node 3 was {1, -2}: its last entry turns positive and -4 follows, because its last hull
    // neighbour is now node 4. Node 2 gets 4 as its new first neighbour, and node 1, outside the
    // chain, is unchanged.
    EXPECT_EQ(all_neighbours(t), (std::vector<std::vector<int32_t>>{{2, -3}, {4, 3, -1}, {1, 2, -4}, {3, -2}}));
    const std::vector<double> x{0, 1, 0, 1}, y{0, 0, 1, 1};
    EXPECT_TRUE(triangulation_testing::check_structure(t, 4, x, y).empty());

    // A node that sees three hull nodes makes the middle one interior.
    Lists u = lists_from_neighbours({{2, 3, -4}, {3, -1}, {4, 1, -2}, {1, -3}}, 1); // the square
    // Node 5 at (2, 0.5) right of the square sees 3 (rightmost) and 2 only; at
    // (0.5, -1) below it sees 2 and 1. Take (2, -1): it sees 3, 2 and 1.
    ASSERT_TRUE(ADD_BOUNDARY_NODE(5, 3, 1, view(u.list), view(u.lptr), view(u.lend), u.lnew));
    // The new node's list runs along the chain from the rightmost node to the leftmost, which is
    // negated because node 5 lies on the hull.
    EXPECT_EQ(neighbours_of(u, 5), (std::vector<int32_t>{3, 2, -1}));
    EXPECT_EQ(neighbours_of(u, 2).back(), 1) << "node 2 is interior now";
    const std::vector<double> x5{0, 1, 1, 0, 2}, y5{0, 0, 1, 1, -1};
    EXPECT_TRUE(triangulation_testing::check_structure(u, 5, x5, y5).empty());
}

TEST(TriangulationLists, AddBoundaryNodeReportsAChainThatNeverReachesI2) {
    Lists t = lists_from_neighbours({{2, -3}, {3, -1}, {1, -2}}, 1);
    // The hull is the cycle 1, 2, 3, so a walk from node 3 never meets node 4. The routine has to
    // notice this and return false. The state of the lists after a failure is not checked.
    EXPECT_FALSE(ADD_BOUNDARY_NODE(4, 3, 4, view(t.list), view(t.lptr), view(t.lend), t.lnew));
}

TEST(TriangulationLists, SwapDiagonalReplacesTheArcAndRefusesAdjacentNodes) {
    Lists t = square_with_diagonal_13();
    // Neither 0 (refused) nor a valid entry, so the check after the swap shows that the routine
    // set it.
    int32_t entry = -1;
    // Triangles (1,3,4) and (3,1,2): the diagonal 1-3 becomes 4-2.
    SWAP_DIAGONAL(4, 2, 1, 3, view(t.list), view(t.lptr), view(t.lend), entry);
    // The swap reuses entries: nodes 1 and 3 each lose one, nodes 2 and 4 each gain one, and the
    // total stays at 10 for 5 arcs.
    EXPECT_EQ(all_neighbours(t), (std::vector<std::vector<int32_t>>{{2, -4}, {3, 4, -1}, {4, -2}, {1, 2, -3}}));
    ASSERT_GT(entry, 0);
    EXPECT_EQ(t.L(entry), 4) << "the entry of NEW1 in NEW2's list";
    const std::vector<double> x{0, 1, 1, 0}, y{0, 0, 1, 1};
    EXPECT_TRUE(triangulation_testing::check_structure(t, 4, x, y).empty());

    // Nodes 4 and 2 are now joined, so a second identical swap would store the same arc twice. The
    // refusal must be reported as 0 and leave all three arrays untouched.
    const Lists before = t;
    SWAP_DIAGONAL(4, 2, 1, 3, view(t.list), view(t.lptr), view(t.lend), entry);
    EXPECT_EQ(entry, 0);
    EXPECT_EQ(t.list, before.list);
    EXPECT_EQ(t.lptr, before.lptr);
    EXPECT_EQ(t.lend, before.lend);
}

TEST(TriangulationLists, RandomIndexFollowsWichmannHill) {
    // Seeds 1, 2, 3 -> 171, 344, 510: u = 171/30269 + 344/30307 + 510/30323 = 0.0338188;
    // then 29241, 28861, 26054: u = 2.7775418 - 2 = 0.7775418.
    int32_t s1 = 1, s2 = 2, s3 = 3;
    // The index is the integer part of 1000u, plus 1: 33.8 gives 34 and, on the next call, 777.5
    // gives 778. The seeds are updated in place, which makes the second call continue the
    // sequence. For example, s2 goes 2 * 172 = 344, then 344 * 172 = 59168, less 30307 = 28861.
    EXPECT_EQ(RANDOM_INDEX(1000, s1, s2, s3), 34);
    EXPECT_EQ(s1, 171);
    EXPECT_EQ(s2, 344);
    EXPECT_EQ(s3, 510);
    EXPECT_EQ(RANDOM_INDEX(1000, s1, s2, s3), 778);
    EXPECT_EQ(s1, 29241);
    EXPECT_EQ(s2, 28861);
    EXPECT_EQ(s3, 26054);
    for (int i = 0; i < 10000; ++i) {
        const int32_t r = RANDOM_INDEX(7, s1, s2, s3);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 7);
    }
}

TEST(TriangulationLists, SortIndexEqualKeysTakeTheOrderOfTheProcedure) {
    // Twelve equal keys (J-I = 11): R becomes 0.4140625, the central element is
    // number 5; the scans stop at every element, so pairs (2,11), (3,10), (4,9),
    // (5,8), (6,7) are exchanged and the parts 1..6 and 7..12 are left, both
    // shorter than 12 and finished by (stable) insertion.
    std::vector<int32_t> keys(12, 5), ind(12, 0);
    SORT_INDEX<int32_t>(12, OneBased<const int32_t>(keys.data(), 12), view(ind));
    // A stable sort would give 1 to 12 in order. Fixing the exact result means a replacement sort
    // that orders ties differently fails here, even if it sorts the keys correctly.
    EXPECT_EQ(ind, (std::vector<int32_t>{1, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 12}));

    // Eleven or fewer: straight insertion, equal keys in input order.
    std::vector<int32_t> small{3, 1, 3, 1, 2}, small_ind(5, 0);
    SORT_INDEX<int32_t>(5, OneBased<const int32_t>(small.data(), 5), view(small_ind));
    EXPECT_EQ(small_ind, (std::vector<int32_t>{2, 4, 5, 1, 3}));
}

TEST(TriangulationLists, SortIndexSortsLikeAReferenceSort) {
    std::mt19937 rng(7);
    // Besides empty and single inputs, 11, 12 and 13 lie around the length at which partitioning
    // takes over from plain insertion.
    for (const int32_t n : {0, 1, 2, 11, 12, 13, 100, 4097, 100000}) {
        for (const int32_t distinct : {1, 3, 1000, 1 << 30}) {
            std::uniform_int_distribution<int32_t> pick(0, distinct - 1);
            std::vector<int32_t> keys(static_cast<size_t>(n));
            for (int32_t& k : keys) k = pick(rng);
            std::vector<int32_t> ind(static_cast<size_t>(n), 0);
            SORT_INDEX<int32_t>(n, OneBased<const int32_t>(keys.data(), n), view(ind));
            // Keys are compared rather than indices, because the order among equal keys need not
            // match that of another sort.
            std::vector<int32_t> sorted_by_ind;
            for (const int32_t i : ind) sorted_by_ind.push_back(keys[static_cast<size_t>(i - 1)]);
            std::vector<int32_t> reference = keys;
            std::sort(reference.begin(), reference.end());
            EXPECT_EQ(sorted_by_ind, reference) << "n " << n << " distinct " << distinct;
            // Matching keys alone would not be enough: for keys 5, 5 an IND of 1, 1 would pass the
            // check above.
            std::vector<int32_t> perm = ind;
            std::sort(perm.begin(), perm.end());
            std::vector<int32_t> identity(static_cast<size_t>(n));
            std::iota(identity.begin(), identity.end(), 1);
            EXPECT_EQ(perm, identity) << "IND is a permutation";
        }
    }
    // Real keys and sorted, reversed and organ-pipe inputs.
    std::vector<float> real(5000);
    // Rises from 0 to 1250 at the middle, then falls to 0.5, so nearly every key occurs twice.
    // Multiples of 0.5 this small are exact in float.
    for (size_t i = 0; i < real.size(); ++i) real[i] = static_cast<float>(i < 2500 ? i : 5000 - i) * 0.5f;
    std::vector<int32_t> ind(real.size());
    SORT_INDEX<float>(5000, OneBased<const float>(real.data(), 5000), view(ind));
    for (size_t p = 1; p < ind.size(); ++p)
        ASSERT_LE(real[static_cast<size_t>(ind[p - 1] - 1)], real[static_cast<size_t>(ind[p] - 1)]);
}

TEST(TriangulationLists, PermuteByIndexFollowsTheCyclesAndRestoresTheIndex) {
    std::mt19937 rng(3);
    for (const int32_t n : {1, 2, 9, 1000}) {
        std::vector<int32_t> ind(static_cast<size_t>(n));
        std::iota(ind.begin(), ind.end(), 1);
        std::shuffle(ind.begin(), ind.end(), rng);
        std::vector<float> a(static_cast<size_t>(n));
        // The values are distinct and exact in float, so each one identifies the position it came
        // from.
        for (int32_t i = 0; i < n; ++i) a[static_cast<size_t>(i)] = static_cast<float>(i) * 1.5f + 0.25f;
        const std::vector<float> before = a;
        const std::vector<int32_t> ind_before = ind;
        // IND says where each element comes from: with IND = {3, 1, 2}, {10, 20, 30} becomes {30,
        // 10, 20}. IND is passed writable, so the next check makes sure it comes back intact and
        // can be applied to further arrays.
        PERMUTE_BY_INDEX<float>(n, view(ind), OneBased<float>(a.data(), n));
        EXPECT_EQ(ind, ind_before);
        for (int32_t i = 1; i <= n; ++i)
            ASSERT_EQ(a[static_cast<size_t>(i - 1)], before[static_cast<size_t>(ind[static_cast<size_t>(i - 1)] - 1)]);
    }
}

TEST(TriangulationState, ResetRestoresBothFamiliesAndTheFamiliesStayApart) {
    // The states are shared by the whole process, so values left by an earlier test must be
    // cleared first.
    RESET_TRIANGULATION_STATE();
    EXPECT_EQ(single_precision_state().swap_tolerance, 0.0f);
    EXPECT_EQ(double_precision_state().swap_tolerance, 0.0);

    set_swap_tolerance<float>();
    // Exact comparison is sound because 20 times a power of two is not rounded.
    EXPECT_EQ(single_precision_state().swap_tolerance, 20.0f * std::ldexp(1.0f, -24));
    EXPECT_FLOAT_EQ(single_precision_state().swap_tolerance, 1.1920929e-6f);
    EXPECT_EQ(double_precision_state().swap_tolerance, 0.0) << "the double family keeps its own";
    set_swap_tolerance<double>();
    EXPECT_EQ(double_precision_state().swap_tolerance, 20.0 * std::ldexp(1.0, -53));
    EXPECT_DOUBLE_EQ(double_precision_state().swap_tolerance, 2.220446049250313e-15);

    // A reference taken before the reset: the seed checks at the end also require the reset to
    // write into this same object.
    TriangulationState<float>& s = single_precision_state();
    RANDOM_INDEX(10, s.seed1, s.seed2, s.seed3);
    EXPECT_EQ(double_precision_state().seed1, 1);
    RESET_TRIANGULATION_STATE();
    EXPECT_EQ(single_precision_state().swap_tolerance, 0.0f);
    EXPECT_EQ(double_precision_state().swap_tolerance, 0.0);
    EXPECT_EQ(s.seed1, 1);
    EXPECT_EQ(s.seed2, 2);
    EXPECT_EQ(s.seed3, 3);
}

TEST(TriangulationLists, ShiftBlockMovesOverlappingRanges) {
    struct Case {
        int32_t first, last, k;
        std::vector<int32_t> expected; // the array 1..8 afterwards
    };
    const Case cases[] = {
        {2, 5, 2, {1, 2, 3, 2, 3, 4, 5, 8}},  // up, overlapping: copied from the top down
        {4, 8, -3, {4, 5, 6, 7, 8, 6, 7, 8}}, // down, overlapping: copied from the bottom up
        {1, 7, 1, {1, 1, 2, 3, 4, 5, 6, 7}},
        {5, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}},  // empty range
        {1, 8, 0, {1, 2, 3, 4, 5, 6, 7, 8}},  // no move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + " by " + std::to_string(c.k));
        std::vector<int32_t> a(8);
        std::iota(a.begin(), a.end(), 1);
        // Moving 2..5 up by 2 shows why direction matters: copying 2 into place 4 first would
        // destroy the 4 still due at place 6. Places outside the target range keep their old
        // values, such as 2 and 3 here.
        SHIFT_BLOCK(c.first, c.last, c.k, IndexView(a.data(), 8));
        EXPECT_EQ(a, c.expected);
    }
}

} // namespace
