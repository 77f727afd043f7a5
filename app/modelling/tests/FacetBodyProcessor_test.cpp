// The facet-body processor as the component registry makes it: bodies, closed
// flags, counts, areas and signed volumes, the bodies handed out in their own
// numbering, and the edge list with its open edges chained into loops. Checked
// against numpy (areas, signed volumes, open edges from directed-edge counts),
// admesh (parts, volume, disconnected edges) and scipy's connected components.
#include "app/modelling/FacetBodyProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "app/modelling/tests/BodyFixtures.h"
#include "platform/ComponentRegistry.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using bodytest::Body;
using modelling::EdgeTable;
using modelling::FacetBodyProcessor;

struct Stats {
    std::vector<std::int32_t> closed, verts, faces;
    std::vector<double> area_volume;
};

class FacetBodyProcessorTest : public testing::Test {
protected:
    void SetUp() override {
        platform::ComponentRegistry::instance().release_all();
        processor_ = modelling::facet_body_processor();
        ASSERT_NE(processor_, nullptr);
    }
    void TearDown() override { platform::ComponentRegistry::instance().release_all(); }

    std::int32_t load(const Body& b) {
        return processor_->LoadBody(1, b.corners, b.vertex_count(), b.vertices, b.face_count(), b.faces);
    }
    Stats stats() {
        const std::int32_t nb = processor_->BodyCount();
        Stats s;
        const std::size_t n = static_cast<std::size_t>(std::max(nb, 0)) + 1;
        s.closed.assign(n, -7);
        s.verts.assign(n, -7);
        s.faces.assign(n, -7);
        s.area_volume.assign(2 * n, -7.0);
        EXPECT_EQ(processor_->BodyStatistics(0, s.closed, s.verts, s.faces, s.area_volume), nb);
        return s;
    }
    EdgeTable edges() {
        const std::int32_t e = processor_->EdgeCount();
        EdgeTable table(e + 1);
        EXPECT_EQ(processor_->GetEdgeList(table), e);
        return table;
    }

    FacetBodyProcessor* processor_ = nullptr;
};

TEST_F(FacetBodyProcessorTest, MadeOnceThroughTheRegistry) {
    EXPECT_EQ(modelling::facet_body_processor(), processor_);
    EXPECT_EQ(platform::ComponentRegistry::instance().get_as<FacetBodyProcessor>(modelling::kFacetBodyProcessorName),
              processor_);
}

TEST_F(FacetBodyProcessorTest, ClosedCubeCountsAreaAndVolume) {
    const Body cube = bodytest::box({0, 0, 0}, {2, 3, 4});
    ASSERT_EQ(load(cube), 0);
    EXPECT_EQ(processor_->EdgeCount(), 18);
    ASSERT_EQ(processor_->BodyCount(), 1);
    const Stats s = stats();
    EXPECT_EQ(s.closed[0], 1);
    EXPECT_EQ(s.verts[0], 8);
    EXPECT_EQ(s.faces[0], 12);
    EXPECT_NEAR(s.area_volume[0], 2 * (6 + 8 + 12), 1e-12);
    EXPECT_NEAR(s.area_volume[1], 24.0, 1e-12);
    EXPECT_EQ(s.closed[1], -7) << "entries beyond the bodies are left alone";
}

TEST_F(FacetBodyProcessorTest, InwardFacesGiveANegativeVolume) {
    Body cube = bodytest::box({0, 0, 0}, {1, 1, 1});
    cube.reverse_faces();
    ASSERT_EQ(load(cube), 0);
    ASSERT_EQ(processor_->BodyCount(), 1);
    EXPECT_NEAR(stats().area_volume[1], -1.0, 1e-12);
}

TEST_F(FacetBodyProcessorTest, VolumeKeepsItsPrecisionFarFromTheOrigin) {
    // A 1 m cube at UTM-sized coordinates.
    const Body cube = bodytest::box({512345.25, 7012345.5, -1234.0}, {512346.25, 7012346.5, -1233.0});
    ASSERT_EQ(load(cube), 0);
    EXPECT_NEAR(stats().area_volume[1], 1.0, 1e-9);
}

TEST_F(FacetBodyProcessorTest, QuadrilateralFacesAndRepeatedCorners) {
    Body quads = bodytest::box_quads({0, 0, 0}, {1, 2, 3});
    ASSERT_EQ(load(quads), 0);
    EXPECT_EQ(processor_->EdgeCount(), 12);
    Stats s = stats();
    EXPECT_EQ(s.closed[0], 1);
    EXPECT_EQ(s.faces[0], 6);
    EXPECT_NEAR(s.area_volume[0], 22.0, 1e-12);
    EXPECT_NEAR(s.area_volume[1], 6.0, 1e-12);
    // Its corners' normals: the faces' area-weighted normals (areas 6, 3 and 2
    // across x, y and z) away from the box's centre.
    std::int32_t v = 8, f = 6;
    std::vector<double> vertices(24);
    std::vector<float> normals(24);
    std::vector<std::int32_t> faces(24);
    ASSERT_EQ(processor_->GetBody(1, 0, v, vertices, normals, f, faces), 6);
    for (int k = 0; k < 8; ++k) {
        const double d[3] = {vertices[3 * k] - 0.5, vertices[3 * k + 1] - 1.0, vertices[3 * k + 2] - 1.5};
        const double weight[3] = {6.0 / 7.0, 3.0 / 7.0, 2.0 / 7.0};
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(normals[3 * k + axis], std::copysign(weight[axis], d[axis]), 1e-6) << k;
    }

    // A triangle stored in a four-corner table repeats its third corner: no edge
    // from a corner to itself.
    Body mixed;
    mixed.corners = 4;
    mixed.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mixed.faces = {0, 1, 2, 2};
    ASSERT_EQ(load(mixed), 0);
    EXPECT_EQ(processor_->EdgeCount(), 3);
    s = stats();
    EXPECT_EQ(s.closed[0], 0);
    EXPECT_EQ(s.verts[0], 3);
    EXPECT_NEAR(s.area_volume[0], 0.5, 1e-15);

    // A face folded back along one edge (3-1, then 1-3) that shares its other
    // edge with two triangles: one body of three faces, six edges, open.
    Body folded;
    folded.corners = 4;
    folded.vertices = {0, 0, 0, 1, 0, 0, 9, 9, 9, 0, 1, 0, -1, 1, 0, 1, 1, 1};
    folded.faces = {0, 3, 1, 3, 3, 0, 4, 4, 0, 3, 5, 5};
    ASSERT_EQ(load(folded), 0);
    EXPECT_EQ(processor_->BodyCount(), 1);
    EXPECT_EQ(processor_->EdgeCount(), 6);
    s = stats();
    EXPECT_EQ(s.closed[0], 0);
    EXPECT_EQ(s.faces[0], 3);
    EXPECT_EQ(s.verts[0], 5);
}

// Edges shared by more faces than two, or by two faces running along them the
// same way: the edge list names the second face, and the body is not closed.
TEST_F(FacetBodyProcessorTest, EdgesOfThreeFacesOrOfFacesRunningTheSameWay) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> faces;
        std::int32_t edges;
    };
    const std::vector<Case> cases = {
        {"a fin on edge 0-1", {0, 1, 2, 1, 0, 3, 0, 1, 4}, 7},
        {"a neighbour the same way round", {0, 1, 2, 0, 1, 3}, 5},
    };
    for (const Case& c : cases) {
        Body body;
        body.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1};
        body.faces = c.faces;
        ASSERT_EQ(load(body), 0) << c.what;
        ASSERT_EQ(processor_->BodyCount(), 1) << c.what;
        EXPECT_EQ(stats().closed[0], 0) << c.what;
        const std::int32_t e = processor_->EdgeCount();
        ASSERT_EQ(e, c.edges) << c.what;
        const EdgeTable t = edges();
        std::int32_t shared = 0;
        for (std::int32_t r = 0; r < e; ++r) {
            EXPECT_EQ(t(r, modelling::kEdgeBody), 0) << c.what;
            const std::int32_t a = t(r, modelling::kEdgeFirstVertex), b = t(r, modelling::kEdgeSecondVertex);
            if (std::min(a, b) == 0 && std::max(a, b) == 1) {
                ++shared;
                EXPECT_EQ(t(r, modelling::kEdgeSecondFace), 1) << c.what;
            } else {
                EXPECT_LT(t(r, modelling::kEdgeSecondFace), 0) << c.what;
            }
        }
        EXPECT_EQ(shared, 1) << c.what;
        // A table without room for every edge is refused.
        EdgeTable small(e - 1);
        EXPECT_LT(processor_->GetEdgeList(small), 0) << c.what;
    }
}

TEST_F(FacetBodyProcessorTest, BodiesAreNumberedByTheirFirstFace) {
    // Faces of two cubes interleaved: the cube holding face 0 is body 0.
    Body a = bodytest::box({10, 0, 0}, {12, 2, 2});
    const Body b = bodytest::box({0, 0, 0}, {1, 1, 1});
    Body both;
    both.vertices = b.vertices;
    both.vertices.insert(both.vertices.end(), a.vertices.begin(), a.vertices.end());
    for (int f = 0; f < 12; ++f) {
        for (int c = 0; c < 3; ++c) both.faces.push_back(a.faces[3 * f + c] + 8);
        for (int c = 0; c < 3; ++c) both.faces.push_back(b.faces[3 * f + c]);
    }
    ASSERT_EQ(load(both), 0);
    ASSERT_EQ(processor_->BodyCount(), 2);
    const Stats s = stats();
    EXPECT_NEAR(s.area_volume[1], 8.0, 1e-12);  // the 2 m cube first
    EXPECT_NEAR(s.area_volume[3], 1.0, 1e-12);
    EXPECT_EQ(s.closed[0], 1);
    EXPECT_EQ(s.closed[1], 1);

    // Body 1 in its own numbering: its 8 vertices in the order of their loaded
    // numbers (0..7), its faces in loaded order, outward unit normals.
    std::int32_t v = 8, f = 12;
    std::vector<double> vertices(24);
    std::vector<float> normals(24);
    std::vector<std::int32_t> faces(36);
    EXPECT_EQ(processor_->GetBody(1, 1, v, vertices, normals, f, faces), 12);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(f, 12);
    EXPECT_EQ(vertices, b.vertices);
    EXPECT_EQ(faces, b.faces);
    for (int k = 0; k < 8; ++k) {
        // Corner k of the unit cube points away from its centre.
        const double d[3] = {b.vertices[3 * k] - 0.5, b.vertices[3 * k + 1] - 0.5, b.vertices[3 * k + 2] - 0.5};
        const double dotp = d[0] * normals[3 * k] + d[1] * normals[3 * k + 1] + d[2] * normals[3 * k + 2];
        EXPECT_GT(dotp, 0.0);
        EXPECT_NEAR(std::hypot(normals[3 * k], normals[3 * k + 1], normals[3 * k + 2]), 1.0, 1e-6);
    }
    // Asked again, the same answer (the partition is kept).
    std::vector<std::int32_t> again(36);
    v = 8;
    f = 12;
    EXPECT_EQ(processor_->GetBody(1, 1, v, vertices, normals, f, again), 12);
    EXPECT_EQ(again, faces);
    // More room than the body needs: the rest is left as it was (loaded vertex 8,
    // the next after the body's last, is not copied into it).
    std::vector<double> roomy_vertices(27, -1.0);
    std::vector<float> roomy_normals(27, -1.0f);
    std::vector<std::int32_t> roomy_faces(39, -1);
    v = 9;
    f = 13;
    EXPECT_EQ(processor_->GetBody(1, 1, v, roomy_vertices, roomy_normals, f, roomy_faces), 12);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(std::vector<double>(roomy_vertices.begin(), roomy_vertices.begin() + 24), b.vertices);
    EXPECT_EQ(std::vector<double>(roomy_vertices.begin() + 24, roomy_vertices.end()), std::vector<double>(3, -1.0));
    EXPECT_EQ(std::vector<float>(roomy_normals.begin() + 24, roomy_normals.end()), std::vector<float>(3, -1.0f));
    EXPECT_EQ(std::vector<std::int32_t>(roomy_faces.begin() + 36, roomy_faces.end()), std::vector<std::int32_t>(3, -1));
    // Too little room in any one of the five, or no such body: nothing delivered
    // and nothing written.
    struct Room {
        const char* what;
        std::int32_t body, v, f;
        std::size_t vertices, normals, faces;
    };
    const Room rooms[] = {
        {"vertex count", 1, 7, 12, 24, 24, 36}, {"face count", 1, 8, 11, 24, 24, 36},
        {"vertices", 1, 8, 12, 23, 24, 36},     {"normals", 1, 8, 12, 24, 23, 36},
        {"faces", 1, 8, 12, 24, 24, 35},        {"body -1", -1, 8, 12, 24, 24, 36},
        {"body 2", 2, 8, 12, 24, 24, 36},
    };
    for (const Room& r : rooms) {
        std::vector<double> vs(r.vertices, -1.0);
        std::vector<float> ns(r.normals, -1.0f);
        std::vector<std::int32_t> fs(r.faces, -1);
        v = r.v;
        f = r.f;
        EXPECT_EQ(processor_->GetBody(1, r.body, v, vs, ns, f, fs), 0) << r.what;
        EXPECT_EQ(vs, std::vector<double>(r.vertices, -1.0)) << r.what;
        EXPECT_EQ(ns, std::vector<float>(r.normals, -1.0f)) << r.what;
        EXPECT_EQ(fs, std::vector<std::int32_t>(r.faces, -1)) << r.what;
    }
}

TEST_F(FacetBodyProcessorTest, VerticesOfFacesWithNoAreaPointUp) {
    // Two triangles along one line (no area), sharing an edge.
    Body flat;
    flat.vertices = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    flat.faces = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(load(flat), 0);
    ASSERT_EQ(processor_->BodyCount(), 1);
    std::int32_t v = 5, f = 2;
    std::vector<double> vertices(15, -1.0);
    std::vector<float> normals(15, -1.0f);
    std::vector<std::int32_t> faces(6, -1);
    EXPECT_EQ(processor_->GetBody(1, 0, v, vertices, normals, f, faces), 2);
    EXPECT_EQ(v, 4);
    std::vector<float> up;
    for (int k = 0; k < 4; ++k) up.insert(up.end(), {0.0f, 0.0f, 1.0f});
    up.insert(up.end(), 3, -1.0f);
    EXPECT_EQ(normals, up);
    EXPECT_EQ(faces, flat.faces);
}

TEST_F(FacetBodyProcessorTest, UnusableBodiesAreRefused) {
    const Body cube = bodytest::box({0, 0, 0}, {1, 1, 1});
    struct Case {
        const char* what;
        std::int32_t corners, n, m;
        Body body;
    };
    Body outside = cube;
    outside.faces[5] = 8;
    Body nan = cube;
    nan.vertices[4] = std::nan("");
    const std::vector<Case> cases = {
        {"no faces", 3, 8, 0, cube},        {"no vertices", 3, 0, 12, cube},
        {"two corners", 2, 8, 12, cube},    {"counts beyond the arrays", 3, 9, 12, cube},
        {"corner outside", 3, 8, 12, outside}, {"not a number", 3, 8, 12, nan},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load(cube), 0);
        EXPECT_LT(processor_->LoadBody(1, c.corners, c.n, c.body.vertices, c.m, c.body.faces), 0) << c.what;
        EXPECT_EQ(processor_->EdgeCount(), -1) << c.what;
        EXPECT_EQ(processor_->BodyCount(), 0) << c.what;
        // Nothing of the earlier cube is handed out any more.
        std::int32_t v = 8, f = 12;
        std::vector<double> vertices(24);
        std::vector<float> normals(24);
        std::vector<std::int32_t> faces(36);
        EXPECT_LE(processor_->GetBody(1, 0, v, vertices, normals, f, faces), 0) << c.what;
        EdgeTable table(19);
        EXPECT_LT(processor_->GetEdgeList(table), 0) << c.what;
    }
}

TEST_F(FacetBodyProcessorTest, OpenEdgesChainHeadToTailInTheirFacesDirection) {
    // A cube without its top (two triangles) and a separate open square.
    // Loaded square first as well: its first vertex's first edge is open, so the
    // edge list's first edge starts a loop.
    Body cube_top_off = bodytest::box({0, 0, 0}, {1, 1, 1});
    cube_top_off.drop_face(3);
    cube_top_off.drop_face(2);
    Body square;
    square.vertices = {5, 5, 0, 6, 5, 0, 6, 6, 0, 5, 6, 0};
    square.faces = {0, 1, 2, 0, 2, 3};
    for (const bool square_first : {false, true}) {
        SCOPED_TRACE(square_first ? "square first" : "cube first");
        Body open_cube = square_first ? square : cube_top_off;
        open_cube.append(square_first ? cube_top_off : square);
        const std::int32_t sq = square_first ? 0 : 8;  // the square's first vertex
        const std::int32_t square_body = square_first ? 0 : 1;
        ASSERT_EQ(load(open_cube), 0);
        ASSERT_EQ(processor_->BodyCount(), 2);
        const Stats s = stats();
        EXPECT_EQ(s.closed[0], 0);
        EXPECT_EQ(s.closed[1], 0);
        const std::int32_t e = processor_->EdgeCount();
        EXPECT_EQ(e, 17 + 5);
        const EdgeTable t = edges();
        // Rows grouped by body, each body's open edges first.
        std::int32_t row = 0;
        for (std::int32_t body = 0; body < 2; ++body) {
            const std::int32_t first = row;
            while (row < e && t(row, modelling::kEdgeBody) == body && t(row, modelling::kEdgeSecondFace) < 0) ++row;
            EXPECT_EQ(row - first, 4) << "four open edges in body " << body;
            for (std::int32_t r = first; r + 1 < row; ++r)
                EXPECT_EQ(t(r, modelling::kEdgeSecondVertex), t(r + 1, modelling::kEdgeFirstVertex));
            EXPECT_EQ(t(row - 1, modelling::kEdgeSecondVertex), t(first, modelling::kEdgeFirstVertex)) << "the loop closes";
            while (row < e && t(row, modelling::kEdgeBody) == body) {
                EXPECT_GE(t(row, modelling::kEdgeSecondFace), 0);
                EXPECT_EQ(t(row, modelling::kEdgeFaceCount), 2);
                EXPECT_EQ(t(row, modelling::kEdgeMisoriented), 0);
                ++row;
            }
        }
        EXPECT_EQ(row, e);
        // The square's open loop runs the way its faces do: anticlockwise from above.
        std::map<std::int32_t, std::int32_t> next;
        for (std::int32_t r = 0; r < e; ++r)
            if (t(r, modelling::kEdgeBody) == square_body && t(r, modelling::kEdgeSecondFace) < 0)
                next[t(r, modelling::kEdgeFirstVertex)] = t(r, modelling::kEdgeSecondVertex);
        EXPECT_EQ(next.size(), 4u);
        EXPECT_EQ(next[sq], sq + 1);
        EXPECT_EQ(next[sq + 1], sq + 2);
        EXPECT_EQ(next[sq + 2], sq + 3);
        EXPECT_EQ(next[sq + 3], sq);
    }
}

// The same numbers from numpy: area, signed volume, and the open edges (an
// undirected edge used once) from counts of directed edges.
TEST_F(FacetBodyProcessorTest, AgreesWithNumpyOnRandomSpheresAndOpenPatches) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    Body body = bodytest::sphere({100.0, 200.0, -50.0}, 10.0, 12, 17);
    for (double& x : body.vertices) x += jitter(random);
    const std::int32_t first_vertices = body.vertex_count();
    Body second = bodytest::sphere({150.0, 200.0, -50.0}, 4.0, 7, 9);
    second.reverse_faces();
    second.drop_face(11);
    second.drop_face(30);
    body.append(second);
    ASSERT_EQ(load(body), 0);
    ASSERT_EQ(processor_->BodyCount(), 2);
    const Stats s = stats();
    std::int32_t open_edges = 0;
    const EdgeTable t = edges();
    for (std::int32_t r = 0; r < processor_->EdgeCount(); ++r) open_edges += t(r, modelling::kEdgeSecondFace) < 0;

    testsupport::TempDir dir;
    dir.write("body.txt", bodytest::as_text(body));
    const auto out = oracle::run_python(dir, R"PY(
import sys, numpy as np
with open(sys.argv[1]) as f:
    n, m, c = map(int, f.readline().split())
    v = np.array([list(map(float, f.readline().split())) for _ in range(n)])
    faces = np.array([list(map(int, f.readline().split())) for _ in range(m)])
a, b, d = v[faces[:, 0]], v[faces[:, 1]], v[faces[:, 2]]
centre = (v.min(axis=0) + v.max(axis=0)) / 2
first = faces[:, 0] < int(sys.argv[2])  # the first sphere's faces use its vertices only
areas = np.linalg.norm(np.cross(b - a, d - a), axis=1) / 2
vols = np.einsum('ij,ij->i', a - centre, np.cross(b - centre, d - centre)) / 6
und = np.sort(np.concatenate([faces[:, [0, 1]], faces[:, [1, 2]], faces[:, [2, 0]]]), axis=1)
_, counts = np.unique(und, axis=0, return_counts=True)
print(f"{areas[first].sum():.12f} {vols[first].sum():.12f} {areas[~first].sum():.12f} {vols[~first].sum():.12f} {(counts == 1).sum()}")
)PY",
                                        "'" + dir.file("body.txt") + "' " + std::to_string(first_vertices));
    ASSERT_TRUE(out.has_value()) << "numpy oracle did not run";
    std::istringstream in(*out);
    double a0, v0, a1, v1;
    int open_count;
    in >> a0 >> v0 >> a1 >> v1 >> open_count;
    EXPECT_NEAR(s.area_volume[0], a0, 1e-9);
    EXPECT_NEAR(s.area_volume[1], v0, 1e-9);
    EXPECT_NEAR(s.area_volume[2], a1, 1e-9);
    EXPECT_NEAR(s.area_volume[3], v1, 1e-9);
    EXPECT_LT(s.area_volume[3], 0.0);
    EXPECT_EQ(open_edges, open_count);
    EXPECT_EQ(s.closed[0], 1);
    EXPECT_EQ(s.closed[1], 0);
}

// admesh reads the same triangles as an STL (exact edge matching, parts through
// its normal-direction check, volume): the number of parts and the volume of
// closed bodies. admesh spins on some bodies at the origin and with holes, so
// those are checked against numpy above.
TEST_F(FacetBodyProcessorTest, AgreesWithAdmesh) {
    ASSERT_TRUE(oracle::program_exists("/usr/bin/admesh")) << "admesh is missing (scripts/install-deps)";
    Body body = bodytest::box({100, 50, 10}, {102, 52, 12});
    body.append(bodytest::sphere({110, 50, 10}, 3.0, 10, 14));
    body.append(bodytest::box({120, 50, 10}, {121, 51.5, 11}));
    ASSERT_EQ(load(body), 0);
    const std::int32_t nb = processor_->BodyCount();
    ASSERT_EQ(nb, 3);
    const Stats s = stats();
    double volume = 0.0;
    for (std::int32_t b = 0; b < nb; ++b) {
        EXPECT_EQ(s.closed[static_cast<std::size_t>(b)], 1);
        volume += s.area_volume[2 * static_cast<std::size_t>(b) + 1];
    }
    testsupport::TempDir dir;
    bodytest::write_stl(dir.file("bodies.stl"), body);
    const auto out = oracle::run("/usr/bin/admesh -e -d -v '" + dir.file("bodies.stl") + "' 2>&1");
    ASSERT_TRUE(out.has_value());
    auto value = [&](const std::string& key) {
        const auto at = out->find(key);
        if (at == std::string::npos) return std::string();
        std::istringstream in(out->substr(at + key.size()));
        std::string word;
        in >> word;
        return word;
    };
    EXPECT_EQ(value("Number of parts       :"), "3");
    EXPECT_NEAR(std::stod(value("Volume   :")), volume, 1e-4 * volume);
    EXPECT_EQ(value("Total disconnected facets        :"), "0");
}

// Components against scipy's connected_components on the face adjacency of a
// random soup of triangles over few vertices.
TEST_F(FacetBodyProcessorTest, BodiesMatchScipyConnectedComponents) {
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> corner(0, 399);
    Body soup;
    for (int i = 0; i < 400; ++i) soup.vertices.insert(soup.vertices.end(), {double(i % 20), double(i / 20), double(i % 7)});
    while (soup.face_count() < 150) {
        const std::int32_t a = corner(random), b = corner(random), c = corner(random);
        if (a != b && b != c && a != c) soup.faces.insert(soup.faces.end(), {a, b, c});
    }
    ASSERT_EQ(load(soup), 0);
    const std::int32_t nb = processor_->BodyCount();
    const Stats s = stats();
    std::int32_t total = 0;
    for (std::int32_t b = 0; b < nb; ++b) total += s.faces[static_cast<std::size_t>(b)];
    EXPECT_EQ(total, 150);

    testsupport::TempDir dir;
    dir.write("soup.txt", bodytest::as_text(soup));
    const auto out = oracle::run_python(dir, R"PY(
import sys, numpy as np
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import connected_components
with open(sys.argv[1]) as f:
    n, m, c = map(int, f.readline().split())
    [f.readline() for _ in range(n)]
    faces = np.array([list(map(int, f.readline().split())) for _ in range(m)])
edges = {}
rows, cols = [], []
for k, t in enumerate(faces):
    for i in range(3):
        e = tuple(sorted((t[i], t[(i + 1) % 3])))
        if e in edges:
            rows.append(edges[e]); cols.append(k)
        else:
            edges[e] = k
g = coo_matrix((np.ones(len(rows)), (rows, cols)), shape=(m, m))
count, labels = connected_components(g, directed=False)
# Components numbered by first face, with their sizes.
order = {}
for l in labels:
    order.setdefault(l, len(order))
sizes = [0] * count
for l in labels:
    sizes[order[l]] += 1
print(count, *sizes)
)PY",
                                        "'" + dir.file("soup.txt") + "'");
    ASSERT_TRUE(out.has_value()) << "scipy oracle did not run";
    std::istringstream in(*out);
    std::int32_t count;
    in >> count;
    ASSERT_EQ(nb, count);
    for (std::int32_t b = 0; b < nb; ++b) {
        std::int32_t size;
        in >> size;
        EXPECT_EQ(s.faces[static_cast<std::size_t>(b)], size) << "body " << b;
    }
}

} // namespace
