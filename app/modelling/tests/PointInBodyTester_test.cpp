// The point-in-body tester: the rule for points on the surface, lines through
// edges and vertices of the surface in plan, refused surfaces, and agreement
// with a numpy winding-number oracle on jittered spheres and nested boxes.
#include "app/modelling/PointInBodyTester.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "app/modelling/tests/BodyFixtures.h"
#include "platform/ComponentRegistry.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using bodytest::Body;
using modelling::PointInBodyTester;

class PointInBodyTesterTest : public testing::Test {
protected:
    void SetUp() override {
        platform::ComponentRegistry::instance().release_all();
        tester_ = modelling::point_in_body_tester();
        ASSERT_NE(tester_, nullptr);
    }
    void TearDown() override { platform::ComponentRegistry::instance().release_all(); }
    std::int32_t set(const Body& b) { return tester_->set_body(b.vertex_count(), b.vertices, b.face_count(), b.faces); }
    bool inside(double x, double y, double z) { return tester_->point_inside(x, y, z) >= 0; }

    PointInBodyTester* tester_ = nullptr;
};

TEST_F(PointInBodyTesterTest, MadeOnceThroughTheRegistry) {
    EXPECT_EQ(modelling::point_in_body_tester(), tester_);
}

TEST_F(PointInBodyTesterTest, BoxInsideOutsideAndOnItsFaces) {
    ASSERT_EQ(set(bodytest::box({0, 0, 0}, {10, 10, 10})), 0);
    struct Case {
        double x, y, z;
        bool inside;
        const char* what;
    };
    const Case cases[] = {
        {5, 5, 5, true, "centre"},
        {5, 5, 11, false, "above"},
        {5, 5, -1, false, "below"},
        {11, 5, 5, false, "beside"},
        {5, 5, 10, false, "on the top face: the body above owns it"},
        {5, 5, 0, true, "on the bottom face"},
        {5, 5, 9.999999, true, "just under the top"},
        // Lines through the box's plan edges and corners, and through the
        // diagonal shared by each face's two triangles.
        {0, 5, 5, true, "on the x-low wall"},
        {10, 5, 5, false, "on the x-high wall"},
        {5, 0, 5, false, "on the y-low wall"},
        {5, 10, 5, true, "on the y-high wall"},
        {0, 0, 5, false, "on the corner edge at the origin (a bottom edge's end)"},
        {0, 10, 5, true, "on the corner edge of the two owned walls"},
        {10, 10, 5, false, "on the far corner edge"},
        {3, 3, 5, true, "under the top's diagonal"},
        {7, 7, 2, true, "under the diagonal, low"},
    };
    for (const Case& c : cases) EXPECT_EQ(inside(c.x, c.y, c.z), c.inside) << c.what;
    std::vector<double> crossings;
    EXPECT_EQ(tester_->column_crossings(3, 3, crossings), 2);
    EXPECT_EQ(crossings, (std::vector<double>{0.0, 10.0}));
    EXPECT_EQ(tester_->column_crossings(0, 10, crossings), 2) << "one crossing per sheet through a corner";
}

TEST_F(PointInBodyTesterTest, TwoBoxesSharingAFaceClaimItOnce) {
    // Two bodies stacked with a common face at z = 5, and two side by side with a
    // common wall at x = 5: a point on the common face belongs to exactly one.
    PointInBodyTester& t = *tester_;
    const Body lower = bodytest::box({0, 0, 0}, {10, 10, 5}), upper = bodytest::box({0, 0, 5}, {10, 10, 10});
    const Body west = bodytest::box({0, 0, 0}, {5, 10, 10}), east = bodytest::box({5, 0, 0}, {10, 10, 10});
    auto claims = [&](const Body& b, double x, double y, double z) {
        t.set_body(b.vertex_count(), b.vertices, b.face_count(), b.faces);
        return t.point_inside(x, y, z) >= 0;
    };
    for (double x : {0.0, 2.5, 5.0, 7.5}) {
        EXPECT_NE(claims(lower, x, 4.0, 5.0), claims(upper, x, 4.0, 5.0)) << x;
        EXPECT_FALSE(claims(lower, x, 4.0, 5.0)) << "the upper body owns the common face";
    }
    for (double y : {2.5, 5.0, 7.5, 10.0}) EXPECT_NE(claims(west, 5.0, y, 3.0), claims(east, 5.0, y, 3.0)) << y;
}

TEST_F(PointInBodyTesterTest, RefusedSurfacesFindNothingInside) {
    const Body cube = bodytest::box({0, 0, 0}, {1, 1, 1});
    Body bad = cube;
    bad.faces[0] = 8;
    ASSERT_EQ(set(cube), 0);
    EXPECT_EQ(tester_->set_body(8, cube.vertices, 0, cube.faces), -1);
    EXPECT_FALSE(inside(0.5, 0.5, 0.5));
    EXPECT_EQ(set(bad), -1);
    EXPECT_FALSE(inside(0.5, 0.5, 0.5));
    EXPECT_EQ(tester_->set_body(9, cube.vertices, 12, cube.faces), -1) << "vertices beyond the array";
    Body unbounded = cube;
    unbounded.vertices[4] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(set(unbounded), -1) << "a vertex that is not a number";
    EXPECT_FALSE(inside(0.5, 0.5, 0.5));
}

// Points on a lattice that runs through vertices and edges of the surfaces in plan,
// against the generalised winding number (sum of solid angles) from numpy.
TEST_F(PointInBodyTesterTest, AgreesWithANumpyWindingNumber) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    Body body = bodytest::sphere({0, 0, 0}, 6.0, 9, 12);
    for (std::size_t i = 3; i + 3 < body.vertices.size(); ++i) body.vertices[i] += jitter(random);
    // A hollow: a smaller box inside the sphere, facing inwards, is part of the
    // same surface; points inside it are outside the body.
    Body hollow = bodytest::box({-1.1, -1.1, -1.1}, {1.1, 1.1, 1.1});
    hollow.reverse_faces();
    body.append(hollow);
    ASSERT_EQ(set(body), 0);

    std::vector<std::array<double, 3>> points;
    std::string text;
    for (double x = -7; x <= 7; x += 0.5)
        for (double y = -7; y <= 7; y += 0.5)
            for (double z = -7.25; z <= 7; z += 0.5) {
                points.push_back({x, y, z});
                text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
            }
    testsupport::TempDir dir;
    dir.write("body.txt", bodytest::as_text(body));
    dir.write("points.txt", text);
    const auto out = oracle::run_python(dir, R"PY(
import sys, numpy as np
with open(sys.argv[1]) as f:
    n, m, c = map(int, f.readline().split())
    v = np.array([list(map(float, f.readline().split())) for _ in range(n)])
    faces = np.array([list(map(int, f.readline().split())) for _ in range(m)])
p = np.loadtxt(sys.argv[2])
w = np.zeros(len(p))
for t in faces:
    a, b, c = v[t[0]] - p, v[t[1]] - p, v[t[2]] - p
    la, lb, lc = np.linalg.norm(a, axis=1), np.linalg.norm(b, axis=1), np.linalg.norm(c, axis=1)
    num = np.einsum('ij,ij->i', a, np.cross(b, c))
    den = la * lb * lc + np.einsum('ij,ij->i', a, b) * lc + np.einsum('ij,ij->i', b, c) * la + np.einsum('ij,ij->i', c, a) * lb
    w += 2 * np.arctan2(num, den)
w /= 4 * np.pi
print(''.join('1' if x > 0.5 else '0' for x in w))
)PY",
                                        "'" + dir.file("body.txt") + "' '" + dir.file("points.txt") + "'");
    ASSERT_TRUE(out.has_value()) << "numpy oracle did not run";
    const std::string expected = out->substr(0, points.size());
    ASSERT_EQ(expected.size(), points.size());
    std::int32_t inside_count = 0, disagreements = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool ours = inside(points[i][0], points[i][1], points[i][2]);
        inside_count += ours;
        if (ours != (expected[i] == '1')) {
            ++disagreements;
            ADD_FAILURE() << "point " << points[i][0] << " " << points[i][1] << " " << points[i][2];
            if (disagreements > 5) break;
        }
    }
    EXPECT_GT(inside_count, 1000);
    // The column form gives the same answers, a column at a time.
    std::vector<double> crossings;
    tester_->column_crossings(0.5, 0.25, crossings);
    EXPECT_EQ(crossings.size(), 4u);
    EXPECT_TRUE(modelling::inside_by_crossings(crossings, 3.0));
    EXPECT_FALSE(modelling::inside_by_crossings(crossings, 0.0));
    // A point on the surface goes with the space above it.
    EXPECT_FALSE(modelling::inside_by_crossings(crossings, -1.1)) << "the hollow's floor";
    EXPECT_TRUE(modelling::inside_by_crossings(crossings, 1.1)) << "the hollow's ceiling";
}

} // namespace
