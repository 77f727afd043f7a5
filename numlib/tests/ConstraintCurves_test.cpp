// The steps of the constraint curves: the arc forcing (FORCE_EDGE, EDGE8), the
// optimisation of the new arcs (OPTIMIZE_ARCS, OPTIM8), the failure messages,
// and ADDCST / ADDCST8 on lists that are corrupt or not Delaunay.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/include/quantrel.h"
#include "numlib/tests/ConstrainedDelaunayOracle.h"
#include "numlib/tests/ConstraintTesting.h"
#include "numlib/tests/TriangulationTesting.h"
#include "numlib/triangulation/ConstraintCurves.h"

namespace {

using namespace triangulation_testing;
using triangulation::IndexView;
using triangulation::OneBased;
using triangulation::OneBased2D;

class ConstraintCurvesTest : public ::testing::Test {
protected:
    // SetUp runs before each test body, so the reset comes before any triangulation is built,
    // including the one made in Ladder's constructor.
    void SetUp() override { RESET_TRIANGULATION_STATE(); }
};

// A ladder: a bottom row (0..6, 0) and a top row (0.5..5.5, 2) of nodes, with
// node 1 at (-1, 1) left of it and node 15 at (7, 1) right of it. The segment
// 1-15 crosses every rung of the ladder.
struct Ladder {
    std::vector<double> x{-1}, y{1};
    Lists t{15};
    int32_t ier = 99;
    Ladder() {
        // The nodes alternate between the rows: pass i adds bottom node 2i + 2 and top node 2i +
        // 3. The bottom row is therefore 2, 4, ... 14 and the top row 3, 5, ... 13; for i = 6
        // there is no top node.
        for (int i = 0; i <= 6; ++i) {
            x.push_back(i);
            y.push_back(0);
            if (i < 6) {
                x.push_back(i + 0.5);
                y.push_back(2);
            }
        }
        x.push_back(7);
        y.push_back(1);
        std::vector<double> w(x.size(), 0);
        int32_t n = 15;
        TRMESH8(&n, x.data(), y.data(), w.data(), t.list.data(), t.lptr.data(), t.lend.data(), &t.lnew, &ier);
    }
    // The views point into this ladder's own vectors, so they hold only while it lives and its
    // vectors keep their size. The list views are writable: the forcing edits the triangulation in
    // place.
    OneBased<const double> xs() const { return {x.data(), 15}; }
    OneBased<const double> ys() const { return {y.data(), 15}; }
    IndexView list() { return {t.list.data(), static_cast<std::ptrdiff_t>(t.list.size())}; }
    IndexView lptr() { return {t.lptr.data(), static_cast<std::ptrdiff_t>(t.lptr.size())}; }
    IndexView lend() { return {t.lend.data(), 15}; }
};

// The arcs of the lists that cross the segment A-B properly.
int32_t arcs_crossing(const Lists& t, int32_t n, const std::vector<double>& x, const std::vector<double>& y, int32_t a,
                      int32_t b) {
    // Node numbers start at 1 and the vectors at 0, hence the i - 1.
    const auto X = [&](int32_t i) { return static_cast<long double>(x[static_cast<size_t>(i - 1)]); };
    const auto Y = [&](int32_t i) { return static_cast<long double>(y[static_cast<size_t>(i - 1)]); };
    int32_t count = 0;
    for (int32_t k = 1; k <= n; ++k) {
        for (const int32_t v : neighbours_of(t, k)) {
            // The last neighbour of a boundary node is stored with a minus sign, so the sign is
            // dropped to get the node number.
            const int32_t j = std::abs(v);
            // Each arc stands in the lists of both its ends; it is counted only from the end with
            // the smaller number.
            if (j < k) continue;
            const long double s1 = orient(X(a), Y(a), X(b), Y(b), X(k), Y(k));
            const long double s2 = orient(X(a), Y(a), X(b), Y(b), X(j), Y(j));
            const long double s3 = orient(X(k), Y(k), X(j), Y(j), X(a), Y(a));
            const long double s4 = orient(X(k), Y(k), X(j), Y(j), X(b), Y(b));
            // Both tests are strict: the ends of each line must lie on opposite sides of the
            // other. An arc that starts at A or B gives a zero product and is not counted. In the
            // ladder, 2-3 runs from y = 0 to y = 2 and crosses the segment at y = 1, while 1-2
            // only touches its end.
            if (s1 * s2 < 0 && s3 * s4 < 0) ++count;
        }
    }
    return count;
}

TEST_F(ConstraintCurvesTest, ForcingAnArcAcrossALadder) {
    Ladder l;
    ASSERT_EQ(l.ier, 0);
    const int32_t crossing = arcs_crossing(l.t, 15, l.x, l.y, 1, 15);
    // The rungs of the Delaunay triangulation are the zigzag 2-3, 3-4, ... 13-14, which makes 12
    // crossing arcs. The bound guards against a ladder that no longer gives the forcing much to
    // do.
    ASSERT_GE(crossing, 11);
    // The work space takes one pair of node numbers for each crossed arc, so 15 columns are enough
    // for the 12 rungs. LWK states that room on entry.
    std::vector<int32_t> work(2 * 15, 0);
    int32_t lwk = 15;
    testing::internal::CaptureStdout();
    const int32_t status = triangulation::EDGE8(1, 15, l.xs(), l.ys(), lwk, OneBased2D<int32_t>(work.data(), 2, 15),
                                                l.list(), l.lptr(), l.lend());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lwk, crossing) << "LWK returns the number of arcs that crossed";
    EXPECT_TRUE(adjacent(l.t, 1, 15));
    EXPECT_EQ(check_structure(l.t, 15, l.x, l.y), std::vector<std::string>{});
    // The arc 1-15 is passed along because a forced arc need not be Delaunay; the other arcs must
    // still meet the circle test, up to rounding.
    EXPECT_LE(worst_incircle(l.t, 15, l.x, l.y, {arc(1, 15)}), 1e-12L);
    // The comparison with CGAL runs only where the oracle was built with it; elsewhere the
    // structure and circle checks above have to do.
    if (cgal_available()) {
        const auto cdt = cgal_constrained_delaunay(l.x, l.y, {{1, 15}});
        ASSERT_TRUE(cdt.has_value());
        EXPECT_EQ(triangles_of(l.t, 15), *cdt);
    }

    // Forcing it again finds the arc: nothing to do, LWK 0.
    const Lists forced = l.t;
    lwk = 15;
    // The ends are given the other way round this time: an arc has no direction, so 15-1 must be
    // found as 1-15.
    EXPECT_EQ(triangulation::EDGE8(15, 1, l.xs(), l.ys(), lwk, OneBased2D<int32_t>(work.data(), 2, 15), l.list(),
                                   l.lptr(), l.lend()),
              0);
    EXPECT_EQ(lwk, 0);
    EXPECT_EQ(l.t.list, forced.list);
    EXPECT_EQ(l.t.lptr, forced.lptr);
    // No work space is needed for an arc that is there: LWK 0 is accepted.
    lwk = 0;
    EXPECT_EQ(triangulation::EDGE8(1, 15, l.xs(), l.ys(), lwk, OneBased2D<int32_t>(work.data(), 2, 0), l.list(),
                                   l.lptr(), l.lend()),
              0);
    EXPECT_EQ(lwk, 0);
    EXPECT_EQ(l.t.list, forced.list);
}

TEST_F(ConstraintCurvesTest, TheSingleFamilyForcesTheLadderAlike) {
    Ladder d;
    ASSERT_EQ(d.ier, 0);
    // The same lists in the single family's arrays (every coordinate and every
    // product of the forcing is exact in single precision).
    std::vector<float> xf(d.x.begin(), d.x.end()), yf(d.y.begin(), d.y.end());
    // The copy must be taken before EDGE8 edits d.t, so that both families start from the same
    // triangulation.
    Lists f = d.t;
    // Both calls share this array, and the second gets it with whatever the first left in it.
    std::vector<int32_t> work(2 * 15, 0);
    int32_t lwk_d = 15;
    int32_t lwk_f = 15;
    EXPECT_EQ(triangulation::EDGE8(1, 15, d.xs(), d.ys(), lwk_d, OneBased2D<int32_t>(work.data(), 2, 15), d.list(),
                                   d.lptr(), d.lend()),
              0);
    EXPECT_EQ(triangulation::FORCE_EDGE<float>(1, 15, OneBased<const float>(xf.data(), 15),
                                               OneBased<const float>(yf.data(), 15), lwk_f,
                                               OneBased2D<int32_t>(work.data(), 2, 15),
                                               IndexView(f.list.data(), static_cast<std::ptrdiff_t>(f.list.size())),
                                               IndexView(f.lptr.data(), static_cast<std::ptrdiff_t>(f.lptr.size())),
                                               IndexView(f.lend.data(), 15)),
              0);
    EXPECT_EQ(lwk_f, lwk_d);
    // The arrays are compared entry by entry, which asks for more than the same triangles: both
    // families must make the same edits and place them in the same entries.
    EXPECT_EQ(f.list, d.t.list);
    EXPECT_EQ(f.lptr, d.t.lptr);
    EXPECT_EQ(f.lend, d.t.lend);
}

TEST_F(ConstraintCurvesTest, ForcingRefusesBadArgumentsAndRunsOutOfRoom) {
    struct Case {
        const char* what;
        int32_t in1, in2, lwk;
        int32_t lend1; // LEND(1) for the call; 0 keeps it
        int32_t status;
        bool changes;
    };
    const Case cases[] = {
        {"equal ends", 1, 1, 15, 0, 1, false},
        {"IN1 below 1", 0, 15, 15, 0, 1, false},
        {"IN2 beyond N", 1, 16, 15, 0, 1, false},
        {"negative LWK", 1, 15, -1, 0, 1, false},
        {"LEND(IN1) below 1", 1, 15, 15, -3, 1, false},
        {"LEND(IN1) beyond the entries", 1, 15, 15, 1000, 1, false},
        {"more crossing arcs than LWK pairs", 1, 15, 3, 0, 2, false},
    };
    for (const Case& c : cases) {
        Ladder l;
        ASSERT_EQ(l.ier, 0);
        // Because 0 means "keep", no case can set LEND(1) to 0 itself.
        if (c.lend1 != 0) l.t.E(1) = c.lend1;
        // The snapshot is taken after the case's own damage, so the comparison below shows only
        // what the call changed.
        const Lists before = l.t;
        std::vector<int32_t> work(2 * 15, 0);
        int32_t lwk = c.lwk;
        testing::internal::CaptureStdout();
        EXPECT_EQ(triangulation::EDGE8(c.in1, c.in2, l.xs(), l.ys(), lwk,
                                       OneBased2D<int32_t>(work.data(), 2, std::max(c.lwk, 0)), l.list(), l.lptr(),
                                       l.lend()),
                  c.status)
            << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
        // This matters most for the last case: 12 arcs cross but there is room for 3 pairs, and
        // the shortage has to be noticed before the first swap, or the lists would come back half
        // changed.
        EXPECT_EQ(l.t.list, before.list) << c.what;
        EXPECT_EQ(l.t.lptr, before.lptr) << c.what;
    }
}

// A quadrilateral 1 (0,0), 2 (4,-1), 3 (8,0), 4 (4,1) with its long diagonal
// 1-3: the triangles (1,2,3) and (1,3,4). The Delaunay diagonal is 2-4.
struct Kite {
    std::vector<double> x{0, 4, 8, 4}, y{0, -1, 0, 1};
    // Each row lists a node's neighbours counterclockwise. All four nodes are on the boundary, so
    // each row ends with a negative number. The angles at 2 and 4 that face the arc 1-3 are about
    // 152 degrees each; their sum of 304 exceeds 180, so the arc fails the circle test.
    Lists t = lists_from_neighbours({{2, 3, -4}, {3, -1}, {4, 1, -2}, {1, -3}});
    OneBased<const double> xs() const { return {x.data(), 4}; }
    OneBased<const double> ys() const { return {y.data(), 4}; }
    IndexView list() { return {t.list.data(), static_cast<std::ptrdiff_t>(t.list.size())}; }
    IndexView lptr() { return {t.lptr.data(), static_cast<std::ptrdiff_t>(t.lptr.size())}; }
    IndexView lend() { return {t.lend.data(), 4}; }
    // `pairs` holds two node numbers for each arc and is rewritten when an arc is swapped. NA is
    // passed separately from the size of `pairs`, so a case can ask for none or for a negative
    // number. `nit` is the limit of passes on entry and the passes made on return.
    int32_t optimise(std::vector<int32_t>& pairs, int32_t na, int32_t& nit) {
        return triangulation::OPTIM8(xs(), ys(), na, list(), lptr(), lend(), nit,
                                     OneBased2D<int32_t>(pairs.data(), 2, static_cast<std::ptrdiff_t>(pairs.size() / 2)));
    }
};

TEST_F(ConstraintCurvesTest, OptimisationSwapsTheBadDiagonalAndCountsItsPasses) {
    {
        Kite k;
        ASSERT_EQ(check_structure(k.t, 4, k.x, k.y), std::vector<std::string>{});
        std::vector<int32_t> pairs{1, 3};
        int32_t nit = 6;
        EXPECT_EQ(k.optimise(pairs, 1, nit), 0);
        EXPECT_EQ(nit, 2) << "one pass swaps, the next finds nothing to swap";
        EXPECT_EQ(pairs, (std::vector<int32_t>{4, 2})) << "the pair becomes the new arc";
        EXPECT_TRUE(adjacent(k.t, 2, 4));
        EXPECT_FALSE(adjacent(k.t, 1, 3));
        EXPECT_EQ(check_structure(k.t, 4, k.x, k.y), std::vector<std::string>{});
    }
    {
        Kite k;
        std::vector<int32_t> pairs{1, 3};
        // With a single pass allowed the swap is still made, but no pass is left to confirm that
        // nothing more changes. Status 1 therefore comes with the pair and the lists already
        // updated.
        int32_t nit = 1;
        EXPECT_EQ(k.optimise(pairs, 1, nit), 1) << "still swapping in the last pass allowed";
        EXPECT_EQ(nit, 1);
        EXPECT_EQ(pairs, (std::vector<int32_t>{4, 2}));
    }
}

// Bad arguments and NA = 0 are settled before any pass, so NIT returns 0. The last two cases are
// settled in the first pass and return 1. A hull arc such as 1-2 has only one triangle, so there
// is no quadrilateral whose diagonal could be swapped.
TEST_F(ConstraintCurvesTest, OptimisationStatuses) {
    struct Case {
        const char* what;
        std::vector<int32_t> pairs;
        int32_t na, nit_in;
        int32_t status, nit_out;
    };
    const Case cases[] = {
        {"NA below 0", {1, 3}, -1, 5, 2, 0},
        {"NIT below 1", {1, 3}, 1, 0, 2, 0},
        {"no arcs", {1, 3}, 0, 5, 0, 0},
        {"hull arcs are left alone", {1, 2, 4, 1}, 2, 5, 0, 1},
        {"a pair that is not an arc", {2, 4}, 1, 5, 3, 1},
    };
    for (const Case& c : cases) {
        Kite k;
        const Lists before = k.t;
        // OPTIM8 writes to both the pairs and NIT, so each call works on copies and the table
        // stays as it is.
        std::vector<int32_t> pairs = c.pairs;
        int32_t nit = c.nit_in;
        EXPECT_EQ(k.optimise(pairs, c.na, nit), c.status) << c.what;
        EXPECT_EQ(nit, c.nit_out) << c.what;
        EXPECT_EQ(k.t.list, before.list) << c.what;
        EXPECT_EQ(k.t.lptr, before.lptr) << c.what;
    }
}

TEST_F(ConstraintCurvesTest, OptimisationRefusesASwapTheListsDoNotAgreeOn) {
    // Node 1's list shows the quadrilateral 2, 3, 4 round the arc 1-3, but node
    // 3's list has lost node 4: no swap may be made on it.
    Kite k;
    // Compared with Kite's own lists only the third row differs: {4, 1, -2} has become {1, -2}.
    // Node 4 still names 3 as its neighbour, so the two ends of the arc 3-4 disagree.
    k.t = lists_from_neighbours({{2, 3, -4}, {3, -1}, {1, -2}, {1, -3}});
    const Lists before = k.t;
    std::vector<int32_t> pairs{1, 3};
    int32_t nit = 6;
    EXPECT_EQ(k.optimise(pairs, 1, nit), 4);
    EXPECT_EQ(nit, 1);
    // A swap edits the lists of all four corners, so one given up halfway would show in these
    // comparisons.
    EXPECT_EQ(k.t.list, before.list);
    EXPECT_EQ(k.t.lptr, before.lptr);
    EXPECT_EQ(k.t.lend, before.lend);
}

TEST_F(ConstraintCurvesTest, FailureMessagesAreTheFormattedRecords) {
    // The node numbers and NIT get four places, as in a Fortran I4 field: 3 is printed after three
    // blanks and -12 after one, while 12345 needs five places and becomes four asterisks. For the
    // EDGE message `a` and `b` are IN1 and IN2, for the OPTIM message NIT and IER.
    const struct {
        int32_t a, b;
        bool edge;
        const char* text;
    } cases[] = {
        {3, 4, true,
         "\n\n     *** Error in EDGE:  Invalid triangulation or null triangles on boundary\n"
         "         IN1 =   3, IN2=   4\n\n"},
        {12345, -12, true,
         "\n\n     *** Error in EDGE:  Invalid triangulation or null triangles on boundary\n"
         "         IN1 =****, IN2= -12\n\n"},
        {9, 1, false, "\n\n     *** Error in OPTIM:  NIT =    9, IER = 1 ***\n\n"},
        {30000, 4, false, "\n\n     *** Error in OPTIM:  NIT = ****, IER = 4 ***\n\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        if (c.edge)
            triangulation::write_edge_failure(c.a, c.b);
        else
            triangulation::write_optimisation_failure(c.a, c.b);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    }
}

// A cloud with a square hole whose sides need forcing, for the robustness tests.
Scene<double> hole_scene() {
    // The corners run counterclockwise from (300, 300), so the region is the inside of the square
    // and scene_with_curves drops the free points that fall there or too near a side. The scene
    // thus has fewer than 150 free points, followed by the four corners as its last nodes.
    return scene_with_curves<double>(3, 150, {Polygon{{300, 700, 690, 310}, {300, 310, 700, 690}}});
}

// Runs ADDCST8 on `t` in place and returns its status. What it prints is captured on every call,
// and handed over only if the caller gives a string.
int32_t addcst8(const Scene<double>& s, Lists& t, std::string* output = nullptr) {
    int32_t ncc = static_cast<int32_t>(s.lcc.size());
    int32_t n = s.n();
    // 99 is not a status the tests accept, so a call that never sets IER is noticed.
    int32_t ier = 99;
    testing::internal::CaptureStdout();
    ADDCST8(&ncc, s.lcc.data(), &n, s.x.data(), s.y.data(), t.list.data(), t.lptr.data(), t.lend.data(), &ier);
    const std::string text = testing::internal::GetCapturedStdout();
    if (output) *output = text;
    return ier;
}

// Gives the plain Delaunay triangulation of all the nodes, the corners of the curve included but
// its sides not yet forced; that is left to ADDCST8. The lists also carry LNEW, from which the
// random test takes the range of entries to damage.
Lists triangulate8(Scene<double>& s) {
    Lists t(s.n());
    std::vector<double> w(s.x.size(), 0);
    int32_t n = s.n();
    int32_t ier = 99;
    TRMESH8(&n, s.x.data(), s.y.data(), w.data(), t.list.data(), t.lptr.data(), t.lend.data(), &t.lnew, &ier);
    EXPECT_EQ(ier, 0);
    return t;
}

TEST_F(ConstraintCurvesTest, CorruptListsGiveAStatusNotAHang) {
    Scene<double> s = hole_scene();
    const Lists valid = triangulate8(s);
    // All four sides must be missing, otherwise ADDCST8 could find the first one in place and the
    // damaged list might not be put to the test by the forcing.
    ASSERT_EQ(missing_arcs(valid, s.lcc, s.n()).size(), 4u);
    // The first arc forced runs from the hole's last corner to its first: the
    // faults below sit in the last corner's list, where the forcing begins.
    const int32_t start = s.n();
    struct Case {
        const char* what;
        void (*corrupt)(Lists&, int32_t node);
        int32_t status;
    };
    const Case cases[] = {
        {"a list that never comes back to its last entry",
         [](Lists& t, int32_t node) {
             // LEND gives a node's last entry, and that entry's pointer leads round to the first.
             // Here the first entry is made to point to itself, so a walk that waits for the last
             // entry would circle on it for ever.
             const int32_t lp = t.P(t.E(node));
             t.P(lp) = lp;
         },
         1},
        {"a pointer beyond the entries", [](Lists& t, int32_t node) { t.P(t.E(node)) = 1 << 30; }, 1},
        {"a pointer of 0", [](Lists& t, int32_t node) { t.P(t.E(node)) = 0; }, 1},
        {"a neighbour number beyond N", [](Lists& t, int32_t node) { t.L(t.P(t.E(node))) = 100000; }, 3},
    };
    for (const Case& c : cases) {
        Lists t = valid;
        c.corrupt(t, start);
        std::string output;
        EXPECT_EQ(addcst8(s, t, &output), c.status) << c.what;
        // An invalid pointer is an invalid argument (no message); a node number
        // out of range an invalid triangulation, with the arc's message.
        const std::string message = c.status == 3 ? "\n\n     *** Error in EDGE:  Invalid triangulation or null triangles "
                                                    "on boundary\n         IN1 = " +
                                                        std::to_string(start) + ", IN2= " + std::to_string(s.lcc[0]) +
                                                        "\n\n"
                                                  : "";
        // The expected text puts one blank before each number, which fills the four places of the
        // format only while the node numbers have three digits. A scene of another size would need
        // other padding.
        EXPECT_EQ(output, message) << c.what;
    }
}

TEST_F(ConstraintCurvesTest, RandomlyCorruptedListsGiveAStatusInEitherFamily) {
    Scene<double> s = hole_scene();
    const Lists valid = triangulate8(s);
    const int32_t n = s.n();
    std::vector<float> xf(s.x.begin(), s.x.end()), yf(s.y.begin(), s.y.end());
    std::mt19937 rng(99);
    // The range goes from just below -N to far beyond N. It gives impossible pointers and node
    // numbers, but also plausible ones that lead to the wrong place. With N = 130 it would be -133
    // to 771.
    std::uniform_int_distribution<int32_t> value(-n - 3, 6 * n - 9);
    std::uniform_int_distribution<int> which(0, 2);
    // LNEW is the first free entry, so the draws stop one before it and every change hits an entry
    // in use.
    std::uniform_int_distribution<int32_t> entry(1, valid.lnew - 1);
    std::uniform_int_distribution<int32_t> node(1, n);
    std::vector<int32_t> seen(6, 0);
    for (int trial = 0; trial < 600; ++trial) {
        Lists t = valid;
        // One, two or three changes in turn: trial 0 makes one, trial 2 makes three, trial 3 one
        // again.
        const int changes = 1 + trial % 3;
        for (int c = 0; c < changes; ++c) {
            switch (which(rng)) {
            case 0: t.L(entry(rng)) = value(rng); break;
            case 1: t.P(entry(rng)) = value(rng); break;
            default: t.E(node(rng)) = value(rng); break;
            }
        }
        // The copy for the single family has to be made now, since ADDCST8 edits `t`.
        Lists tf = t;
        const int32_t ier = addcst8(s, t);
        // Which status comes back is left open, as some damage does no harm; the call must end and
        // give a value from 0 to 5. The assertion also keeps the index into `seen` within its six
        // counters.
        ASSERT_TRUE(ier >= 0 && ier <= 5) << trial << ": " << ier;
        ++seen[static_cast<size_t>(ier)];

        int32_t ncc = 1;
        int32_t nodes = n;
        int32_t ier_f = 99;
        testing::internal::CaptureStdout();
        ADDCST(&ncc, s.lcc.data(), &nodes, xf.data(), yf.data(), tf.list.data(), tf.lptr.data(), tf.lend.data(),
               &ier_f);
        testing::internal::GetCapturedStdout();
        // The two statuses are not compared with each other: the coordinates are rounded to single
        // precision here, and the families may take different paths through damaged lists.
        ASSERT_TRUE(ier_f >= 0 && ier_f <= 5) << trial << ": " << ier_f;
    }
    // The corruptions reach the checks of pointers, of node numbers and of the arcs.
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[3] + seen[4] + seen[5], 0);
}

TEST_F(ConstraintCurvesTest, ATriangulationThatIsNotDelaunayIsConstrainedAllTheSame) {
    // Scramble the Delaunay lists by swapping diagonals of strictly convex
    // quadrilaterals at random: a valid triangulation, far from Delaunay.
    Scene<double> s = hole_scene();
    Lists t = triangulate8(s);
    const int32_t n = s.n();
    const auto X = [&](int32_t i) { return static_cast<long double>(s.x[static_cast<size_t>(i - 1)]); };
    const auto Y = [&](int32_t i) { return static_cast<long double>(s.y[static_cast<size_t>(i - 1)]); };
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> pick(1, n);
    int32_t swaps = 0;
    // The limit on attempts ends the loop even when few picks can be swapped, since boundary nodes
    // and quadrilaterals that are not convex use up an attempt without a swap.
    for (int attempt = 0; attempt < 4000 && swaps < 300; ++attempt) {
        const int32_t a = pick(rng);
        const std::vector<int32_t> nb = neighbours_of(t, a);
        if (nb.back() < 0) continue; // interior nodes only: every arc has two triangles
        const size_t i = static_cast<size_t>(rng() % nb.size());
        const int32_t b = nb[i];
        // Neighbours are in counterclockwise order, so the one before B lies to the right of A-B
        // and the one after it to the left. Adding the size before subtracting 1 avoids going
        // below zero in unsigned arithmetic: with 5 neighbours and i = 0 the index is 4.
        const int32_t right = nb[(i + nb.size() - 1) % nb.size()];
        const int32_t left = nb[(i + 1) % nb.size()];
        // Quadrilateral a, right, b, left: strictly convex when each diagonal separates the others.
        if (!(orient(X(a), Y(a), X(b), Y(b), X(left), Y(left)) > 0 &&
              orient(X(a), Y(a), X(b), Y(b), X(right), Y(right)) < 0 &&
              orient(X(left), Y(left), X(right), Y(right), X(a), Y(a)) < 0 &&
              orient(X(left), Y(left), X(right), Y(right), X(b), Y(b)) > 0))
            continue;
        // An entry of 0 after the call is taken to mean that no swap was made, and such an attempt
        // is not counted.
        int32_t entry = 0;
        triangulation::SWAP_DIAGONAL(left, right, a, b,
                                     IndexView(t.list.data(), static_cast<std::ptrdiff_t>(t.list.size())),
                                     IndexView(t.lptr.data(), static_cast<std::ptrdiff_t>(t.lptr.size())),
                                     IndexView(t.lend.data(), n), entry);
        if (entry != 0) ++swaps;
    }
    // The scramble itself must leave a valid triangulation, otherwise a failure further down could
    // not be put down to ADDCST8.
    ASSERT_EQ(check_structure(t, n, s.x, s.y), std::vector<std::string>{});
    ASSERT_GT(worst_incircle(t, n, s.x, s.y), 0.01L) << "the scramble should break the Delaunay property";
    std::string output;
    EXPECT_EQ(addcst8(s, t, &output), 0) << output;
    // Only the presence of the four sides and a valid structure are asked of the result. The
    // circle test is not repeated, because the input was not Delaunay to begin with.
    EXPECT_EQ(missing_arcs(t, s.lcc, n), std::vector<Arc>{});
    EXPECT_EQ(check_structure(t, n, s.x, s.y), std::vector<std::string>{});
}

} // namespace
