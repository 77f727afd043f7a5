// Hole patching from the facet-body processor's edge list: L - 2 triangles per
// hole of L edges facing the way the body does, no hole in a closed body, and the
// failure when loop rows stand out of order.
#include "app/modelling/HolePatching.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/modelling/tests/BodyFixtures.h"
#include "platform/ComponentRegistry.h"

namespace {

using bodytest::Body;
using modelling::EdgeTable;

class HolePatchingTest : public testing::Test {
protected:
    void SetUp() override { platform::ComponentRegistry::instance().release_all(); }
    void TearDown() override { platform::ComponentRegistry::instance().release_all(); }

    // Loads the body and returns its edge list.
    EdgeTable edge_list(const Body& b, std::int32_t& rows) {
        modelling::FacetBodyProcessor* p = modelling::facet_body_processor();
        EXPECT_EQ(p->LoadBody(1, b.corners, b.vertex_count(), b.vertices, b.face_count(), b.faces), 0);
        rows = p->EdgeCount();
        EdgeTable t(rows + 1);
        EXPECT_EQ(p->GetEdgeList(t), rows);
        return t;
    }
    // The patched body's volume, closed flag and body count.
    void check_closed(Body b, const modelling::HolePatches& patches, double volume) {
        b.faces.insert(b.faces.end(), patches.triangles.begin(), patches.triangles.end());
        modelling::FacetBodyProcessor* p = modelling::facet_body_processor();
        ASSERT_EQ(p->LoadBody(1, 3, b.vertex_count(), b.vertices, b.face_count(), b.faces), 0);
        ASSERT_EQ(p->BodyCount(), 1);
        std::int32_t closed[2], verts[2], faces[2];
        double av[4];
        p->BodyStatistics(0, closed, verts, faces, av);
        EXPECT_EQ(closed[0], 1);
        EXPECT_NEAR(av[1], volume, 1e-9) << "patches face outwards with the body";
    }
};

TEST_F(HolePatchingTest, AnOpenPolygonGetsLMinusTwoTriangles) {
    // A sphere without its north cap: a hole of 11 edges.
    Body sphere = bodytest::sphere({0, 0, 0}, 5.0, 8, 11);
    Body capless;
    capless.vertices = sphere.vertices;
    capless.faces.assign(sphere.faces.begin() + 3 * 11, sphere.faces.end());
    std::int32_t rows = 0;
    EdgeTable t = edge_list(capless, rows);
    const modelling::HolePatches patches = modelling::patch_holes(t, rows);
    EXPECT_FALSE(patches.failed);
    EXPECT_EQ(patches.holes, 1);
    EXPECT_EQ(patches.triangle_count, 11 - 2);
    for (std::int32_t r = 0; r < rows; ++r) EXPECT_GE(t(r, modelling::kEdgeSecondFace), 0) << "no open row left";

    // The patched body is closed; its volume is the sphere's less the cap's
    // cone beyond the flat patch, and positive.
    modelling::FacetBodyProcessor* p = modelling::facet_body_processor();
    ASSERT_EQ(p->LoadBody(1, 3, sphere.vertex_count(), sphere.vertices, sphere.face_count(), sphere.faces), 0);
    std::int32_t c[2], v[2], f[2];
    double av[4];
    p->BodyStatistics(0, c, v, f, av);
    const double full = av[1];
    Body patched = capless;
    patched.faces.insert(patched.faces.end(), patches.triangles.begin(), patches.triangles.end());
    ASSERT_EQ(p->LoadBody(1, 3, patched.vertex_count(), patched.vertices, patched.face_count(), patched.faces), 0);
    ASSERT_EQ(p->BodyCount(), 1);
    p->BodyStatistics(0, c, v, f, av);
    EXPECT_EQ(c[0], 1);
    EXPECT_GT(av[1], 0.0);
    EXPECT_LT(av[1], full);
    EXPECT_GT(av[1], 0.9 * full);
}

TEST_F(HolePatchingTest, TwoHolesInTwoBodies) {
    Body a = bodytest::box({0, 0, 0}, {1, 1, 1});
    a.drop_face(3);
    a.drop_face(2);  // the top square: a hole of 4 edges
    Body b = bodytest::box({5, 0, 0}, {7, 1, 1});
    b.drop_face(0);  // one bottom triangle: a hole of 3 edges
    Body both = a;
    both.append(b);
    std::int32_t rows = 0;
    EdgeTable t = edge_list(both, rows);
    const modelling::HolePatches patches = modelling::patch_holes(t, rows);
    EXPECT_EQ(patches.holes, 2);
    EXPECT_EQ(patches.triangle_count, 2 + 1);
    Body first;
    first.vertices = both.vertices;
    first.faces = both.faces;
    first.faces.resize(10 * 3);
    check_closed(first, {false, 1, {patches.triangles.begin(), patches.triangles.begin() + 6}, 2}, 1.0);
}

TEST_F(HolePatchingTest, AClosedBodyHasNoHole) {
    std::int32_t rows = 0;
    EdgeTable t = edge_list(bodytest::box({0, 0, 0}, {1, 1, 1}), rows);
    const modelling::HolePatches patches = modelling::patch_holes(t, rows);
    EXPECT_FALSE(patches.failed);
    EXPECT_EQ(patches.holes, 0);
    EXPECT_EQ(patches.triangle_count, 0);
}

TEST_F(HolePatchingTest, LoopRowsOutOfOrderNeedMoreScansAndCanFail) {
    // A hand-made edge list of one square hole (rows of one loop, 0 -> 1 -> 2 ->
    // 3 -> 0) and one shared edge; fields 2 open (-1) and 6 body 0.
    auto table = [](std::initializer_list<std::array<std::int32_t, 2>> open_rows) {
        EdgeTable t(static_cast<std::int32_t>(open_rows.size()) + 2);
        std::int32_t r = 0;
        for (const auto& e : open_rows) {
            t(r, modelling::kEdgeFirstVertex) = e[0];
            t(r, modelling::kEdgeSecondVertex) = e[1];
            t(r, modelling::kEdgeSecondFace) = -1;
            t(r, modelling::kEdgeBody) = 0;
            ++r;
        }
        t(r, modelling::kEdgeFirstVertex) = 0;
        t(r, modelling::kEdgeSecondVertex) = 2;
        t(r, modelling::kEdgeSecondFace) = 3;
        t(r, modelling::kEdgeBody) = 0;
        return t;
    };
    // In loop order: one scan.
    EdgeTable in_order = table({{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    modelling::HolePatches p = modelling::patch_holes(in_order, 5);
    EXPECT_FALSE(p.failed);
    EXPECT_EQ(p.triangles, (std::vector<std::int32_t>{1, 3, 2, 1, 0, 3}));
    // Reversed after the first row: each scan takes one row, three scans in all,
    // within the limit of rows - 1 = 4.
    EdgeTable reversed = table({{0, 1}, {3, 0}, {2, 3}, {1, 2}});
    p = modelling::patch_holes(reversed, 5);
    EXPECT_FALSE(p.failed);
    EXPECT_EQ(p.holes, 1);
    EXPECT_EQ(p.triangle_count, 2);
    // A loop that never closes (its last row missing) runs out of scans.
    EdgeTable broken = table({{0, 1}, {1, 2}, {2, 3}});
    p = modelling::patch_holes(broken, 4);
    EXPECT_TRUE(p.failed);
    // One open row alone cannot close.
    EdgeTable single = table({{0, 1}});
    p = modelling::patch_holes(single, 1);
    EXPECT_TRUE(p.failed);
    // A chain caught in a cycle that misses its start grows with every scan.
    EdgeTable cycle = table({{0, 1}, {1, 2}, {2, 1}});
    p = modelling::patch_holes(cycle, 3);
    EXPECT_TRUE(p.failed);
    // Two triangular holes meeting at vertex 0, their rows interleaved: the second
    // loop passes vertex 0 after the first loop's row from 0 has been closed, and
    // must not take it again.
    EdgeTable bow_tie = table({{1, 2}, {2, 0}, {3, 0}, {0, 1}, {0, 4}, {4, 3}});
    p = modelling::patch_holes(bow_tie, 7);
    EXPECT_FALSE(p.failed);
    EXPECT_EQ(p.holes, 2);
    EXPECT_EQ(p.triangles, (std::vector<std::int32_t>{2, 1, 0, 0, 3, 4}));
}

} // namespace
