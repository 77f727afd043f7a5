// The facet mesh of digitised points: Point-mode triangles against scipy's
// Delaunay, lower twins, the walls example, the side filter and elevation colours.
#include "app/sections/FacetMesh.h"

#include "app/sections/FacetGrowth.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

using sections::FacetMeshRequest;

std::array<double, 3> shifted(double x, double y, double z) { return {x - 100, y - 200, z}; }

sections::DigitisedPointSet points_of(const std::vector<std::array<double, 3>>& xyz) {
    sections::DigitisedPointSet s;
    for (const auto& p : xyz)
        s.add_point({p[0], p[1], p[2], 0, 0, 0});
    return s;
}

std::set<std::array<std::int32_t, 3>> sorted_triangles(const std::vector<std::array<std::int32_t, 3>>& facets) {
    std::set<std::array<std::int32_t, 3>> out;
    for (auto f : facets) {
        std::sort(f.begin(), f.end());
        out.insert(f);
    }
    return out;
}

TEST(FacetMeshTest, PointModeTrianglesAreScipysDelaunayTriangles) {
    // Points in general position (no four on a circle).
    std::vector<std::array<double, 3>> xyz;
    unsigned seed = 12345;
    for (int i = 0; i < 40; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double x = (seed >> 8) % 10007 / 10.0;
        seed = seed * 1103515245u + 12345u;
        const double y = (seed >> 8) % 9973 / 10.0;
        xyz.push_back({x, y, i * 1.5});
    }
    const auto set = points_of(xyz);
    FacetMeshRequest request;
    const auto mesh = sections::build_facet_mesh(set, request, shifted);
    ASSERT_FALSE(mesh.facets.empty());
    EXPECT_EQ(mesh.vertices.size(), 40u);
    EXPECT_FLOAT_EQ(mesh.vertices[3][0], static_cast<float>(xyz[3][0] - 100));

    testsupport::TempDir dir;
    std::ostringstream points;
    points.precision(17);
    for (const auto& p : xyz)
        points << p[0] << ' ' << p[1] << '\n';
    const std::string path = dir.write("points.txt", points.str());
    const auto out = oracle::run_python(dir, R"PY(
import sys, numpy
from scipy.spatial import Delaunay
p = numpy.loadtxt(sys.argv[1])
for s in Delaunay(p).simplices:
    print(' '.join(str(int(v)) for v in sorted(s)))
)PY",
                                        path);
    ASSERT_TRUE(out) << "python3-scipy is needed";
    std::set<std::array<std::int32_t, 3>> expected;
    for (const auto& line : oracle::lines_of(*out)) {
        std::istringstream in(line);
        std::array<std::int32_t, 3> t{};
        in >> t[0] >> t[1] >> t[2];
        expected.insert(t);
    }
    EXPECT_EQ(sorted_triangles(mesh.facets), expected);
}

TEST(FacetMeshTest, TopAndBottomPairsGetLowerTwinsAndWallsAlongTheOpenEdge) {
    // Three pairs: tops at z 10, bottoms at z 0.
    const auto set = points_of({{0, 0, 10}, {0, 0, 0}, {100, 0, 10}, {100, 0, 0}, {0, 100, 10}, {0, 100, 0}});
    FacetMeshRequest request;
    request.paired = true;
    auto mesh = sections::build_facet_mesh(set, request, shifted);
    ASSERT_EQ(mesh.facets.size(), 2u);
    const auto upper = mesh.facets[0];
    EXPECT_EQ(mesh.facets[1], (std::array<std::int32_t, 3>{upper[2] + 3, upper[1] + 3, upper[0] + 3}));
    ASSERT_EQ(mesh.vertices.size(), 6u);
    EXPECT_FLOAT_EQ(mesh.vertices[3][2], 0.0f);  // vertex 3 is the first bottom

    // The Part's own walls example: upper (0, 1, 2), twin (5, 4, 3).
    std::vector<std::array<std::int32_t, 3>> facets = {{0, 1, 2}, {5, 4, 3}};
    sections::close_at_edge(facets);
    const std::vector<std::array<std::int32_t, 3>> walls = {{0, 1, 2}, {5, 4, 3}, {1, 0, 3}, {1, 3, 4},
                                                             {2, 1, 4}, {2, 4, 5}, {0, 2, 5}, {0, 5, 3}};
    EXPECT_EQ(facets, walls);

    request.close_at_edge = true;
    mesh = sections::build_facet_mesh(set, request, shifted);
    EXPECT_EQ(mesh.facets.size(), 8u);
}

TEST(FacetMeshTest, EdgeClosingMatchesEveryFreeSlotSoSharedEdgesGetNoInnerWalls) {
    // Two upper facets sharing edge 1-2, with their twins (+4).
    std::vector<std::array<std::int32_t, 3>> facets = {{0, 1, 2}, {2, 1, 3}, {6, 5, 4}, {7, 5, 6}};
    sections::close_at_edge(facets);
    // Four open edges (the square's sides): 8 walls, none on the diagonal 1-2.
    ASSERT_EQ(facets.size(), 4u + 8u);
    for (std::size_t i = 4; i < facets.size(); ++i) {
        const auto& f = facets[i];
        const bool diagonal = (f[0] == 1 && f[1] == 2) || (f[0] == 2 && f[1] == 1);
        EXPECT_FALSE(diagonal) << i;
    }
}

TEST(FacetMeshTest, SurfaceModeUsesEveryPointAndTheSideFilterKeepsPairsWhole) {
    sections::DigitisedPointSet s;
    std::int32_t index = 0;
    for (auto p : {std::array<double, 3>{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {30, 30, 100}}) {
        sections::grow_with_new_point(s, {p[0], p[1], p[2], 0, 0, 0}, 25.0, index);
        if (s.point_count() == 2)
            sections::start_two_point_segment(s);
    }
    FacetMeshRequest request;
    request.mode = sections::kDigitiseSurface;
    request.paired = true;  // Surface mode: every point is a vertex, no twins, no walls
    request.close_at_edge = true;
    auto mesh = sections::build_facet_mesh(s, request, shifted);
    EXPECT_EQ(mesh.vertices.size(), 4u);
    ASSERT_EQ(mesh.facets.size(), 2u);
    EXPECT_EQ(mesh.facets[1], (std::array<std::int32_t, 3>{2, 1, 3}));
    // Both facets have the side 0-100-141.4 (the shared edge); the others are shorter.
    for (const auto& [limit, kept] : std::vector<std::pair<std::string, std::size_t>>{
             {"0", 2}, {"", 2}, {"abc", 2}, {"141.43", 2}, {"141", 0}}) {
        request.max_side_length = limit;
        EXPECT_EQ(sections::build_facet_mesh(s, request, shifted).facets.size(), kept) << limit;
    }
    // Pairs in Point mode: an upper facet too long whose twin is short survives whole.
    const auto pairs = points_of({{0, 0, 500}, {0, 0, 0}, {10, 0, 0}, {10, 0, -1}, {0, 10, 0}, {0, 10, -1}});
    FacetMeshRequest filtered;
    filtered.paired = true;
    filtered.max_side_length = "20";
    EXPECT_EQ(sections::build_facet_mesh(pairs, filtered, shifted).facets.size(), 2u);
    filtered.max_side_length = "5";
    EXPECT_EQ(sections::build_facet_mesh(pairs, filtered, shifted).facets.size(), 0u);
    // An odd count leaves the last point out.
    auto odd = pairs;
    odd.add_point({50, 50, 50, 0, 0, 0});
    filtered.max_side_length = "";
    EXPECT_EQ(sections::build_facet_mesh(odd, filtered, shifted).vertices.size(), 6u);
}

TEST(FacetMeshTest, ElevationColoursRunFromBlueToRedOverTheAutomaticOrTypedRange) {
    const auto set = points_of({{0, 0, 10}, {100, 0, 20}, {0, 100, 30}});
    FacetMeshRequest request;
    request.colour_by_elevation = true;
    auto mesh = sections::build_facet_mesh(set, request, shifted);
    ASSERT_TRUE(mesh.use_colours);
    ASSERT_TRUE(mesh.min_text && mesh.max_text);
    EXPECT_EQ(*mesh.min_text, "10.00");
    EXPECT_EQ(*mesh.max_text, "30.00");
    EXPECT_NEAR(mesh.colours[0][2], 1.0f, 0.05f);  // lowest blue
    EXPECT_NEAR(mesh.colours[0][0], 0.0f, 0.05f);
    EXPECT_NEAR(mesh.colours[2][0], 1.0f, 0.05f);  // highest red
    EXPECT_NEAR(mesh.colours[2][2], 0.0f, 0.05f);
    // A typed range clamps; a maximum not above the minimum makes both automatic.
    request.min_elevation = "20";
    request.max_elevation = "25";
    mesh = sections::build_facet_mesh(set, request, shifted);
    EXPECT_FALSE(mesh.min_text);
    EXPECT_EQ(mesh.colours[0], mesh.colours[1]);  // both at or below 20: blue
    request.min_elevation = "100";
    request.max_elevation = "50";
    mesh = sections::build_facet_mesh(set, request, shifted);
    EXPECT_EQ(*mesh.min_text, "10.00");
    // All at one elevation: no colours, boxes untouched.
    FacetMeshRequest flat;
    flat.colour_by_elevation = true;
    mesh = sections::build_facet_mesh(points_of({{0, 0, 5}, {100, 0, 5}, {0, 100, 5}}), flat, shifted);
    EXPECT_FALSE(mesh.use_colours);
    EXPECT_FALSE(mesh.min_text);
}

} // namespace
