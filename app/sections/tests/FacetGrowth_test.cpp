// Facet surface growth: the worked tetrahedron sequence, the refusals, edge and
// facet picks, and the last-facet deletion, with the invariants checked after
// every step.
#include "app/sections/FacetGrowth.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace {

using sections::DigitisedPoint;
using sections::DigitisedPointSet;
using sections::GrowthResult;

DigitisedPoint at(double x, double y, double z) { return {x, y, z, x, y, z}; }

// Symmetric neighbours, corners in range, a ring through the boundary links that
// visits each boundary point once, and the current edge read from its facet.
void expect_invariants(const DigitisedPointSet& s) {
    const int m = s.face_count();
    for (int k = 1; k <= m; ++k) {
        const auto& f = s.faces[static_cast<std::size_t>(k)];
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(f[c], 1);
            EXPECT_LE(f[c], s.point_count());
        }
        for (int e = 1; e <= 3; ++e) {
            const int w = f[static_cast<std::size_t>(e + 2)];
            if (w == 0)
                continue;
            ASSERT_GE(w, 1);
            ASSERT_LE(w, m);
            const auto& g = s.faces[static_cast<std::size_t>(w)];
            // w runs the shared edge the other way and records k across it.
            const int a = f[static_cast<std::size_t>(e - 1)], b = f[static_cast<std::size_t>(e % 3)];
            bool found = false;
            for (int ge = 1; ge <= 3; ++ge)
                if (g[static_cast<std::size_t>(ge - 1)] == b && g[static_cast<std::size_t>(ge % 3)] == a) {
                    EXPECT_EQ(g[static_cast<std::size_t>(ge + 2)], k) << "facet " << k << " edge " << e;
                    found = true;
                }
            EXPECT_TRUE(found) << "facet " << k << " edge " << e;
        }
    }
    if (s.selected_face >= 1) {
        const auto& f = s.faces[static_cast<std::size_t>(s.selected_face)];
        EXPECT_EQ(s.edge_start, f[static_cast<std::size_t>(s.selected_edge % 3)]);
        EXPECT_EQ(s.edge_end, f[static_cast<std::size_t>(s.selected_edge - 1)]);
    }
}

std::vector<int> ring_from(const DigitisedPointSet& s, int start) {
    std::vector<int> out{start};
    int p = s.boundary_links[static_cast<std::size_t>(start)][0];
    while (p != start && out.size() <= static_cast<std::size_t>(s.point_count())) {
        out.push_back(p);
        p = s.boundary_links[static_cast<std::size_t>(p)][0];
    }
    return out;
}

class FacetGrowthTest : public ::testing::Test {
protected:
    DigitisedPointSet s;
    std::int32_t index = 0;
    GrowthResult add(double x, double y, double z) { return sections::grow_with_new_point(s, at(x, y, z), 25.0, index); }
    void four_points() {
        ASSERT_EQ(add(0, 0, 0), GrowthResult::added);
        ASSERT_EQ(add(100, 0, 0), GrowthResult::added);
        sections::start_two_point_segment(s);
        // The current edge is the segment from point 1 to point 2, edge 1 of no facet.
        ASSERT_EQ(s.selected_face, 0);
        ASSERT_EQ(s.selected_edge, 1);
        ASSERT_EQ(s.edge_start, 1);
        ASSERT_EQ(s.edge_end, 2);
        ASSERT_EQ(add(0, 100, 0), GrowthResult::added);
        ASSERT_EQ(add(30, 30, 100), GrowthResult::added);
    }
};

TEST_F(FacetGrowthTest, TheTetrahedronSequenceClosesTheSurfaceOnce) {
    four_points();
    ASSERT_EQ(s.face_count(), 2);
    EXPECT_EQ(s.faces[1], (sections::DigitisedFace{1, 2, 3, 0, 2, 0}));
    EXPECT_EQ(s.faces[2], (sections::DigitisedFace{3, 2, 4, 1, 0, 0}));
    EXPECT_EQ(ring_from(s, 1), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(s.edge_start, 4);
    EXPECT_EQ(s.edge_end, 2);
    expect_invariants(s);

    EXPECT_EQ(sections::close_onto_point(s, 1), GrowthResult::added);
    EXPECT_EQ(s.faces[3][0], 4);
    EXPECT_EQ(s.faces[3][1], 2);
    EXPECT_EQ(s.faces[3][2], 1);
    EXPECT_EQ(s.boundary_links[2], (std::array<std::int32_t, 2>{1, 1}));
    EXPECT_EQ(ring_from(s, 1), (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(s.edge_start, 4);
    EXPECT_EQ(s.edge_end, 1);
    expect_invariants(s);

    EXPECT_EQ(sections::close_onto_point(s, 3), GrowthResult::closed);
    EXPECT_EQ(s.face_count(), 4);
    EXPECT_EQ(s.surface_closed, 1);
    EXPECT_EQ(s.selected_face, 0);
    expect_invariants(s);
    for (int k = 1; k <= 4; ++k)
        for (int e = 3; e < 6; ++e)
            EXPECT_NE(s.faces[static_cast<std::size_t>(k)][static_cast<std::size_t>(e)], 0);
    // Every facet's normal points out of the closed body (the same winding).
    const std::array<double, 3> centre{32.5, 32.5, 25.0};
    int positive = 0;
    for (int k = 1; k <= 4; ++k) {
        const auto& f = s.faces[static_cast<std::size_t>(k)];
        const auto& n = s.face_normals[static_cast<std::size_t>(k)];
        const auto& p = s.points[static_cast<std::size_t>(f[0])];
        positive += (p[0] - centre[0]) * n[0] + (p[1] - centre[1]) * n[1] + (p[2] - centre[2]) * n[2] > 0;
    }
    EXPECT_TRUE(positive == 0 || positive == 4);
}

TEST_F(FacetGrowthTest, RefusalsChangeNothing) {
    ASSERT_EQ(add(0, 0, 0), GrowthResult::added);
    ASSERT_EQ(add(100, 0, 0), GrowthResult::added);
    sections::start_two_point_segment(s);
    // A third point on the line of the first two.
    EXPECT_EQ(add(200, 0, 0), GrowthResult::refused);
    EXPECT_EQ(s.point_count(), 2);
    EXPECT_EQ(s.face_count(), 0);
    ASSERT_EQ(add(0, 100, 0), GrowthResult::added);
    ASSERT_EQ(add(30, 30, 100), GrowthResult::added);
    const DigitisedPointSet before = s;
    auto same = [&] {
        EXPECT_EQ(s.faces, before.faces);
        EXPECT_EQ(s.boundary_links, before.boundary_links);
        EXPECT_EQ(s.edge_start, before.edge_start);
        EXPECT_EQ(s.edge_end, before.edge_end);
        EXPECT_EQ(s.point_count(), before.point_count());
    };
    EXPECT_EQ(add(35, 30, 100), GrowthResult::too_close);  // 5 from point 4
    same();
    // A current edge with an end that is no point: refused, not grown onto it.
    for (const auto& ends : {std::array<std::int32_t, 2>{4, 0}, std::array<std::int32_t, 2>{0, 2}}) {
        s.edge_start = ends[0];
        s.edge_end = ends[1];
        EXPECT_EQ(add(60, 60, 0), GrowthResult::refused) << ends[0] << " -> " << ends[1];
        EXPECT_EQ(s.faces, before.faces);
        EXPECT_EQ(s.point_count(), before.point_count());
    }
    s.edge_start = before.edge_start;
    s.edge_end = before.edge_end;
    EXPECT_EQ(add(60, 60, 0), GrowthResult::added);  // 37 from point 3 and 4: a facet on edge 4 -> 2
    EXPECT_EQ(s.face_count(), 3);
}

TEST_F(FacetGrowthTest, ClosingRefusesTheEdgeEndsInteriorPointsAndNonNeighbours) {
    four_points();
    ASSERT_EQ(sections::close_onto_point(s, 1), GrowthResult::added);
    const DigitisedPointSet before = s;
    // The current edge runs 4 -> 1; point 2 is interior (links equal).
    for (int p : {4, 1, 2, 0, 9})
        EXPECT_EQ(sections::close_onto_point(s, p), GrowthResult::refused) << p;
    EXPECT_EQ(s.faces, before.faces);
    EXPECT_EQ(s.boundary_links, before.boundary_links);
    // A current edge with an end that is no point closes onto nothing.
    for (const auto& ends : {std::array<std::int32_t, 2>{0, 1}, std::array<std::int32_t, 2>{4, 0},
                             std::array<std::int32_t, 2>{4, 9}}) {
        s.edge_start = ends[0];
        s.edge_end = ends[1];
        EXPECT_EQ(sections::close_onto_point(s, 3), GrowthResult::refused) << ends[0] << " -> " << ends[1];
        EXPECT_EQ(s.faces, before.faces);
        EXPECT_EQ(s.boundary_links, before.boundary_links);
    }
}

// The facet beside the point closed onto may be the newest one, on either side
// of the current edge: with an earlier facet's open edge current, closing onto
// the newest facet's far point fills the corner between them.
TEST_F(FacetGrowthTest, ClosingFindsTheNeighbourOnEitherSideWhenItIsTheNewestFacet) {
    struct Case {
        const char* name;
        sections::EdgePick edge;  // an open edge of facet 1
        sections::DigitisedFace face;  // the new facet: its corners and neighbours
        std::int32_t start, end;  // the current edge after it
        std::vector<int> ring;
    };
    const Case cases[] = {
        // 1 -> 3: facet 2 runs 4 -> 3 beyond the edge's end.
        {"beyond the end", {1, 3}, {1, 3, 4, 1, 2, 0}, 1, 4, {1, 2, 4}},
        // 2 -> 1: facet 2 runs 2 -> 4 before the edge's start.
        {"before the start", {1, 1}, {2, 1, 4, 1, 0, 2}, 4, 1, {1, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s = DigitisedPointSet{};
        four_points();
        sections::select_edge(s, c.edge);
        const auto links_before = s.boundary_links;
        ASSERT_EQ(sections::close_onto_point(s, 4), GrowthResult::added);
        ASSERT_EQ(s.face_count(), 3);
        EXPECT_EQ(s.faces[3], c.face);
        EXPECT_EQ(s.point_count(), 4);
        EXPECT_EQ(s.selected_face, 3);
        EXPECT_EQ(s.edge_start, c.start);
        EXPECT_EQ(s.edge_end, c.end);
        EXPECT_EQ(ring_from(s, 1), c.ring);
        expect_invariants(s);
        // Deleting it again (a facet with one side shared besides the first)
        // gives the ring back as it was, and point 4, which facet 2 added and
        // still uses, stays.
        ASSERT_TRUE(sections::delete_last_facet(s));
        EXPECT_EQ(s.face_count(), 2);
        EXPECT_EQ(s.point_count(), 4);
        EXPECT_EQ(s.boundary_links, links_before);
        expect_invariants(s);
    }
}

// Growing on an edge that runs against the ring: the boundary links stay a ring
// both ways round (each point is its next point's previous one).
TEST_F(FacetGrowthTest, GrowingOnAnEdgeAgainstTheRingKeepsBothLinks) {
    four_points();
    sections::select_edge(s, {1, 1});  // 2 -> 1
    ASSERT_EQ(s.edge_start, 2);
    ASSERT_EQ(s.edge_end, 1);
    ASSERT_EQ(add(50, -60, 0), GrowthResult::added);
    expect_invariants(s);
    const std::vector<int> ring = ring_from(s, 1);
    EXPECT_EQ(ring, (std::vector<int>{1, 5, 2, 4, 3}));
    for (int p : ring) {
        const int next = s.boundary_links[static_cast<std::size_t>(p)][0];
        EXPECT_EQ(s.boundary_links[static_cast<std::size_t>(next)][1], p) << p << " -> " << next;
    }
}

// A new point is too close by its own position only: one far from every point
// grows a facet even where its y, taken as x, would lie on point 4.
TEST_F(FacetGrowthTest, ANewPointIsTooCloseByItsOwnPositionOnly) {
    four_points();
    EXPECT_EQ(add(300, 30, 100), GrowthResult::added);
    EXPECT_EQ(s.point_count(), 5);
    EXPECT_EQ(add(300, 30, 110), GrowthResult::too_close);
}

// Closing onto a point refuses an edge of the facet beside it that already has
// a facet across it: facet 1's edge 3 -> 1 is marked shared by hand.
TEST_F(FacetGrowthTest, ClosingAcrossAnEdgeAlreadySharedIsRefused) {
    four_points();
    sections::select_edge(s, {2, 3});  // 3 -> 4
    ASSERT_EQ(s.edge_start, 3);
    ASSERT_EQ(s.edge_end, 4);
    DigitisedPointSet open = s;
    EXPECT_EQ(sections::close_onto_point(open, 1), GrowthResult::added);  // beside facet 1's edge 3 -> 1
    s.faces[1][5] = 2;
    const DigitisedPointSet before = s;
    EXPECT_EQ(sections::close_onto_point(s, 1), GrowthResult::refused);
    EXPECT_EQ(s.faces, before.faces);
    EXPECT_EQ(s.boundary_links, before.boundary_links);
}

TEST_F(FacetGrowthTest, EdgeAndFacetPicksDecodeOnlyToExistingParts) {
    four_points();
    const int nodes = 7;
    sections::EdgePick pick;
    // Edge e of facet k is named nodes + 2000 + 3k + (e - 1).
    ASSERT_TRUE(sections::decode_edge_pick(s, nodes, nodes + 2000 + 3 * 1 + 2, pick));
    EXPECT_EQ(pick.face, 1);
    EXPECT_EQ(pick.edge, 3);
    EXPECT_FALSE(sections::decode_edge_pick(s, nodes, nodes + 2000 + 3 * 3, pick));  // facet 3 does not exist
    EXPECT_FALSE(sections::decode_edge_pick(s, nodes, nodes + 1500, pick));
    EXPECT_TRUE(sections::decode_edge_pick(s, nodes, nodes + 1001, pick));  // the segment
    EXPECT_EQ(pick.face, 0);

    sections::select_edge(s, {1, 3});
    EXPECT_EQ(s.edge_start, 1);
    EXPECT_EQ(s.edge_end, 3);
    expect_invariants(s);

    EXPECT_EQ(sections::decode_facet_pick(s, nodes, nodes + 2002), 2);
    EXPECT_EQ(sections::decode_facet_pick(s, nodes, nodes + 2003), 0);
    // Facet 2 has edge 1 shared and edge 2 open: the click makes edge 2 current.
    ASSERT_TRUE(sections::select_facet(s, 2));
    EXPECT_EQ(s.selected_edge, 2);
    EXPECT_EQ(s.edge_start, 4);
    EXPECT_EQ(s.edge_end, 2);
}

TEST_F(FacetGrowthTest, DeletingTheLastFacetRestoresTheRingAndTheNextFacetGrowsAgain) {
    four_points();
    const auto links_before = s.boundary_links;
    ASSERT_EQ(sections::close_onto_point(s, 1), GrowthResult::added);
    ASSERT_TRUE(sections::delete_last_facet(s));
    EXPECT_EQ(s.face_count(), 2);
    EXPECT_EQ(s.point_count(), 4);  // the closing facet added no point
    EXPECT_EQ(s.boundary_links, links_before);
    EXPECT_EQ(s.faces[1][3], 0);   // facet 1 no longer records the deleted facet
    EXPECT_EQ(s.selected_face, 0);
    EXPECT_EQ(s.surface_closed, 0);
    // The facet that added point 4 takes the point with it.
    ASSERT_TRUE(sections::delete_last_facet(s));
    EXPECT_EQ(s.point_count(), 3);
    EXPECT_EQ(ring_from(s, 1), (std::vector<int>{1, 2, 3}));
    // With one facet left, the points and facets go.
    ASSERT_TRUE(sections::delete_last_facet(s));
    EXPECT_EQ(s.point_count(), 0);
    EXPECT_EQ(s.face_count(), 0);
}

// After a deletion the next facet is built on the current edge as it stands
// (4 -> 1, no longer an edge of any facet). Closing onto point 3 fills the notch
// 4 - 3 - 1, sharing an edge with each of facets 1 and 2, but edges 1 -> 2,
// 2 -> 4 and the new facet's 4 -> 1 stay open: growth carries on from the latest
// earlier facet with an open edge (facet 2, edge 2, 4 -> 2), not the first one.
TEST_F(FacetGrowthTest, FillingANotchWithEdgesOpenElsewhereCarriesOnFromTheLatestOpenFacet) {
    four_points();
    ASSERT_EQ(sections::close_onto_point(s, 1), GrowthResult::added);
    ASSERT_TRUE(sections::delete_last_facet(s));
    ASSERT_EQ(s.edge_start, 4);
    ASSERT_EQ(s.edge_end, 1);

    ASSERT_EQ(sections::close_onto_point(s, 3), GrowthResult::added);
    EXPECT_EQ(s.surface_closed, 0);
    ASSERT_EQ(s.face_count(), 3);
    EXPECT_EQ(s.faces[3], (sections::DigitisedFace{4, 1, 3, 0, 1, 2}));
    EXPECT_EQ(s.selected_face, 2);
    EXPECT_EQ(s.selected_edge, 2);
    EXPECT_EQ(s.edge_start, 4);
    EXPECT_EQ(s.edge_end, 2);
    EXPECT_EQ(ring_from(s, 1), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(s.boundary_links[3][0], s.boundary_links[3][1]);  // point 3 left the boundary
    expect_invariants(s);

    // The next point grows on that edge.
    ASSERT_EQ(add(90, 90, 120), GrowthResult::added);
    EXPECT_EQ(s.faces[4], (sections::DigitisedFace{4, 2, 5, 2, 0, 0}));
    EXPECT_EQ(s.faces[2][4], 4);
    EXPECT_EQ(ring_from(s, 1), (std::vector<int>{1, 2, 5, 4}));
    expect_invariants(s);
}

// After a deletion the current facet is 0, so a facet built on the edge as it
// stands records no facet across it, and the facet that ran that edge the other
// way keeps it open. When such a facet then fills a gap, the search for the next
// open edge runs from the facet before it down to facet 1, and takes a facet's
// first open edge in the order 1, 2, 3.
TEST_F(FacetGrowthTest, AfterADeletionAFilledGapCarriesOnFromTheLatestOpenEdge) {
    struct Step {
        char op;  // 'c' close onto point a, 'e' pick edge b of facet a, 'd' delete the last facet
        int a, b;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        sections::DigitisedFace last;  // the facet that filled the gap
        std::int32_t face, edge, start, end;  // where growth carries on
    };
    const Case cases[] = {
        // The tetrahedron closed, its last facet deleted and closed again on
        // 1 -> 3: facet 1's edge 3 -> 1 is the only open edge left.
        {"facet 1, edge 3", {{'c', 1, 0}, {'e', 1, 3}, {'c', 4, 0}, {'d', 0, 0}, {'c', 4, 0}},
         {1, 3, 4, 0, 2, 3}, 1, 3, 1, 3},
        // Facet (1, 3, 4) built on 1 -> 3 after the deletion, then point 2 closed
        // onto: facet 3's edge 1 and facet 1's edge 3 are open, and facet 3 is later.
        {"facet 3, edge 1", {{'c', 1, 0}, {'e', 1, 3}, {'d', 0, 0}, {'c', 4, 0}, {'c', 2, 0}},
         {1, 4, 2, 3, 2, 1}, 3, 1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s = DigitisedPointSet{};
        four_points();
        GrowthResult r = GrowthResult::refused;
        for (const Step& st : c.steps) {
            if (st.op == 'c')
                r = sections::close_onto_point(s, st.a);
            else if (st.op == 'e')
                sections::select_edge(s, {st.a, st.b});
            else
                ASSERT_TRUE(sections::delete_last_facet(s));
            ASSERT_NE(r, GrowthResult::refused);
        }
        EXPECT_EQ(r, GrowthResult::added);
        EXPECT_EQ(s.surface_closed, 0);
        ASSERT_EQ(s.face_count(), 4);
        EXPECT_EQ(s.faces[4], c.last);
        EXPECT_EQ(s.selected_face, c.face);
        EXPECT_EQ(s.selected_edge, c.edge);
        EXPECT_EQ(s.edge_start, c.start);
        EXPECT_EQ(s.edge_end, c.end);
    }
}

TEST(FacetGrowthNormalTest, TheNormalIsTheUnitCrossProductOfTheEdgesFromTheLastCorner) {
    // (B - C) x (A - C) for A (1, 2, 3), B (4, 0, 5), C (2, 6, 1): (4, -8, -14) / sqrt(276).
    std::array<float, 3> n{};
    ASSERT_TRUE(sections::facet_normal(at(1, 2, 3), at(4, 0, 5), at(2, 6, 1), n));
    EXPECT_NEAR(n[0], 0.24077171, 1e-6);
    EXPECT_NEAR(n[1], -0.48154341, 1e-6);
    EXPECT_NEAR(n[2], -0.84270097, 1e-6);
    // Collinear corners: no normal, and the one given stays as it was.
    n = {0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(sections::facet_normal(at(0, 0, 0), at(1, 1, 1), at(3, 3, 3), n));
    EXPECT_EQ(n, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
}

TEST(SnapPointIndexTest, RoundedDistanceHalvesToEvenAndTheFirstInIndexOrderWins) {
    DigitisedPointSet s;
    s.add_point(at(24.6, 0, 0));
    s.add_point(at(24.4, 0, 0));
    s.add_point(at(1, 0, 0));
    EXPECT_EQ(sections::snap_point_index(s, {0, 0, 0}, 25.0), 2);  // 24.6 rounds to 25, not below
    EXPECT_EQ(sections::snap_point_index(s, {0, 0, 0}, 1.0), 0);   // 1 rounds to 1
    DigitisedPointSet half;
    half.add_point(at(24.5, 0, 0));  // 24.5 rounds to 24 (even)
    EXPECT_EQ(sections::snap_point_index(half, {0, 0, 0}, 25.0), 1);
    // The distance is taken in all three coordinates: 3, 4 and 12 apart is 13.
    DigitisedPointSet apart;
    apart.add_point(at(13, 24, 32));
    EXPECT_EQ(sections::snap_point_index(apart, {10, 20, 20}, 13.0), 0);
    EXPECT_EQ(sections::snap_point_index(apart, {10, 20, 20}, 13.5), 1);
    EXPECT_EQ(sections::snap_point_index(apart, {16, 28, 44}, 13.5), 1);  // the other way round
}

} // namespace
