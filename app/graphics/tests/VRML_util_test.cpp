// Mesh utilities: vertex transforms (all three precisions), facet normals (numpy as
// an outside check of the area weighting), vertex welding (numpy's unique over the
// single-precision bit patterns as the outside check of groups and order) and the
// draping below a block-model topography (scipy's RegularGridInterpolator).
#include "app/graphics/VRML_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "testsupport/OracleCommand.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

namespace {

using VRML_util::generate_facet_normals;
using VRML_util::generate_facet_normals_double;
using VRML_util::weld_duplicate_vertices;

// ---- transforms --------------------------------------------------------------------

struct TransformCase {
    // Passed to SCOPED_TRACE, so a failing check says which row of the table it belongs to.
    const char* name;
    // Applied before the turns and the translation. run_transform compares it exactly with {1, 1,
    // 1} to decide whether the normals can be checked too.
    std::array<double, 3> scale;
    // In degrees: the first entry turns about y, the second about z and the third about x.
    std::array<double, 3> angles;
    std::array<double, 3> translation;
    // Flat x, y, z triples, so the length has to be a multiple of three. run_transform also uses
    // the same numbers as normals.
    std::vector<double> in;
    // Has to be as long as the input: the comparison loop runs over this length, so a shorter list
    // would leave coordinates unchecked.
    std::vector<double> out;
};

const std::vector<TransformCase>& transform_cases() {
    // The expected values fix both sign and order. In the combined case 90 about y takes (1, 0, 0)
    // to (0, 0, 1), which the turn about z leaves alone; the other order would end at (0, -1, 0).
    // The limits differ by axis: -180 and -270 still turn about z, while -180 is already ignored
    // about x and y.
    static const std::vector<TransformCase> cases = {
        {"nothing to do", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        {"first angle 90 about y", {1, 1, 1}, {90, 0, 0}, {0, 0, 0}, {1, 0, 0, 0, 0, 1}, {0, 0, 1, -1, 0, 0}},
        {"third angle 90 about x", {1, 1, 1}, {0, 0, 90}, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"second angle 90 about z", {1, 1, 1}, {0, 90, 0}, {0, 0, 0}, {1, 0, 0, 0, 1, 0}, {0, -1, 0, 1, 0, 0}},
        {"first angle acts before the second", {1, 1, 1}, {90, 90, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
        {"translation after the turns", {1, 1, 1}, {0, 90, 0}, {10, 0, 0}, {1, 0, 0}, {10, -1, 0}},
        {"scale first", {2, 3, 4}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {3, 4, 5}},
        {"-180 about y is not applied", {1, 1, 1}, {-180, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        {"-180 about x is not applied", {1, 1, 1}, {0, 0, -180}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}},
        {"-180 about z is applied", {1, 1, 1}, {0, -180, 0}, {0, 0, 0}, {1, 0, 0}, {-1, 0, 0}},
        {"-270 about z is applied", {1, 1, 1}, {0, -270, 0}, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        {"-270 about y is not applied", {1, 1, 1}, {-270, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        // Turned, the point would move about 0.19 in y (the sine of the rounded radians).
        {"-360 about z is not applied", {1, 1, 1}, {0, -360, 0}, {0, 0, 0}, {1e6, 0, 0}, {1e6, 0, 0}},
        {"unset angles (-1e32) are not applied", {1, 1, 1}, {-1e32, -1e32, -1e32}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
    };
    return cases;
}

// V is the element type of the vertices and P that of scale, angles and translation. They are
// separate because one of the three routines takes double vertices with single-precision
// parameters; normals are float for all three.
template <class V, class P>
std::vector<V> run_transform(const TransformCase& c, void (*transform)(std::int32_t, const std::array<P, 3>&,
                                                                      const std::array<P, 3>&,
                                                                      const std::array<P, 3>&, std::int16_t,
                                                                      std::int16_t, std::span<V>, std::span<float>)) {
    std::vector<V> vertices(c.in.begin(), c.in.end());
    // The normals start as a copy of the vertices, so that after the call they can be compared
    // with vertices that were turned but not moved.
    std::vector<float> normals(c.in.begin(), c.in.end());
    const auto n = static_cast<std::int32_t>(vertices.size() / 3);
    // The casts are required: a braced initialiser does not accept a double variable narrowed to
    // float.
    const std::array<P, 3> scale{static_cast<P>(c.scale[0]), static_cast<P>(c.scale[1]), static_cast<P>(c.scale[2])};
    const std::array<P, 3> angles{static_cast<P>(c.angles[0]), static_cast<P>(c.angles[1]),
                                  static_cast<P>(c.angles[2])};
    const std::array<P, 3> move{static_cast<P>(c.translation[0]), static_cast<P>(c.translation[1]),
                                static_cast<P>(c.translation[2])};
    // The first flag, -1, asks for the normals to be turned as well; the second, 0, leaves the
    // shear off.
    transform(n, scale, angles, move, -1, 0, vertices, normals);
    // The normals turn with the vertices but are never scaled or moved.
    if (c.scale == std::array<double, 3>{1, 1, 1}) {
        // The second run gives the reference for the normals: same points and angles, zero
        // translation, and the normals flag at 0 so that the empty array is accepted. With any
        // other scale these vertices would be stretched and could not stand for the normals.
        std::vector<V> turned_only(c.in.begin(), c.in.end());
        std::vector<float> unused;
        transform(n, scale, angles, std::array<P, 3>{}, 0, 0, turned_only, unused);
        for (std::size_t i = 0; i < normals.size(); ++i) EXPECT_NEAR(normals[i], turned_only[i], 1e-6);
    }
    return vertices;
}

// The tolerance of 1e-6 has to absorb the small cosine left over at 90 degrees, so an expected 0
// need not come out as an exact 0.
TEST(VertexTransforms, WorkedCasesInEveryPrecision) {
    for (const TransformCase& c : transform_cases()) {
        SCOPED_TRACE(c.name);
        // The template arguments are written out to match each routine's signature: vertex type
        // first, parameter type second.
        const auto single = run_transform<float, float>(c, VRML_util::transform_vertices_single);
        const auto dbl = run_transform<double, double>(c, VRML_util::transform_vertices_double);
        const auto mixed = run_transform<double, float>(c, VRML_util::transform_vertices_double_single_params);
        for (std::size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_NEAR(single[i], c.out[i], 1e-6) << i;
            EXPECT_NEAR(dbl[i], c.out[i], 1e-6) << i;
            EXPECT_NEAR(mixed[i], c.out[i], 1e-6) << i;
        }
    }
}

TEST(VertexTransforms, RotationsCarrySinglePrecisionEvenInTheDoubleMembers) {
    std::vector<double> vertices = {1.0 / 3.0, 0, 0};
    std::vector<float> none;
    VRML_util::transform_vertices_double(1, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0, 0, vertices, none);
    EXPECT_EQ(vertices[0], 1.0 / 3.0);   // no turn: full precision kept
    // A full turn about z should give the point back, but the result has passed through float. 1/3
    // has no exact float value, so the equality below would fail if the turn were skipped or
    // carried out in double.
    VRML_util::transform_vertices_double(1, {1, 1, 1}, {0, 360, 0}, {0, 0, 0}, 0, 0, vertices, none);
    EXPECT_EQ(vertices[0], static_cast<double>(static_cast<float>(vertices[0])));
    EXPECT_NEAR(vertices[0], 1.0 / 3.0, 1e-6);
    // The radian factor 0.017453292 leaves a cosine near 5e-8 at 90 degrees.
    std::vector<float> v = {1, 0, 0};
    VRML_util::transform_vertices_single(1, {1, 1, 1}, {0, 90, 0}, {0, 0, 0}, 0, 0, v, none);
    EXPECT_NE(v[0], 0.0f);
    EXPECT_NEAR(v[0], 0.0f, 1e-7);
}

// With the second flag at -1 the first angle no longer turns the points: it shifts the second half
// of the vertices along x. For eight vertices, indices 0 to 3 stay and 4 to 7 move by -2, with a z
// scale of 2 and an angle of 45 degrees.
TEST(VertexTransforms, ShearSlidesTheFarHalfOfAPlate) {
    std::vector<double> vertices;
    // x equals the index, so the expected x after the call is simply k or k - 2.
    for (int k = 0; k < 8; ++k) {
        vertices.insert(vertices.end(), {static_cast<double>(k), 0.0, 1.0});
    }
    std::vector<float> none;
    VRML_util::transform_vertices_double_single_params(8, {1, 1, 2}, {45, 0, 0}, {0, 0, 0}, 0, -1, vertices, none);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(vertices[k * 3 + 2], 2.0);   // scaled, not turned
        EXPECT_NEAR(vertices[k * 3], k < 4 ? k : k - 2.0, 1e-6);
    }
    // First sheared vertex for odd counts: 7 gives vertex 4, 9 gives vertex 6.
    for (const auto& [count, first] : {std::pair{7, 4}, std::pair{9, 6}}) {
        // All coordinates are zero, yet the shift is -1 at a scale of 1, so it does not come from
        // the z of the vertex itself. The first moved vertex, counted from one, fits count / 2 + 1
        // with halves rounded to even: 4.5 gives 4, 5.5 gives 6, and 8 vertices give 5.
        std::vector<float> v(static_cast<std::size_t>(count) * 3, 0.0f);
        VRML_util::transform_vertices_single(count, {1, 1, 1}, {45, 0, 0}, {0, 0, 0}, 0, -1, v, none);
        // The numbers count from one, so (first - 2) * 3 is the x of the last vertex that stays
        // and (first - 1) * 3 the x of the first that moves.
        EXPECT_EQ(v[(first - 2) * 3], 0.0f) << count;
        EXPECT_NEAR(v[(first - 1) * 3], -1.0f, 1e-6) << count;
    }
    // No angle: no shear either.
    std::vector<float> v = {5, 5, 5, 6, 6, 6};
    VRML_util::transform_vertices_single(2, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0, -1, v, none);
    EXPECT_EQ(v, (std::vector<float>{5, 5, 5, 6, 6, 6}));
}

TEST(VertexTransforms, ArraysShorterThanTheCountChangeNothing) {
    std::vector<float> v = {1, 2, 3};
    std::vector<float> none;
    // Two vertices need six values and there are three. The translation of 1 would show in the
    // final comparison if the first vertex had been moved before the throw.
    EXPECT_THROW(VRML_util::transform_vertices_single(2, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0, 0, v, none),
                 std::out_of_range);
    // Here the vertices are long enough, but the flag asks for normals and that array is empty.
    // The vertices must stay untouched in this case as well.
    EXPECT_THROW(VRML_util::transform_vertices_single(1, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, -1, 0, v, none),
                 std::out_of_range);
    EXPECT_EQ(v, (std::vector<float>{1, 2, 3}));
}

// ---- facet normals -----------------------------------------------------------------

class FacetNormalsTest : public testing::Test {
protected:
    // Stands in for the user interface while a test runs and records the messages, so that error
    // reports can be read back.
    platform::ScopedScriptedUi ui_;
};

TEST_F(FacetNormalsTest, OrientationFollowsTheCornerOrder) {
    const std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<float> normals(9, 0.0f);
    generate_facet_normals(3, 1, std::vector<std::int32_t>{0, 1, 2}, vertices, normals);
    EXPECT_EQ(normals, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    // The routine adds to what the array already holds. Without this reset the old (0, 0, 1) and
    // the new (0, 0, -1) would cancel, and a zero sum falls back to (0, 0, 1).
    std::fill(normals.begin(), normals.end(), 0.0f);
    generate_facet_normals(3, 1, std::vector<std::int32_t>{0, 2, 1}, vertices, normals);
    EXPECT_EQ(normals, (std::vector<float>{0, 0, -1, 0, 0, -1, 0, 0, -1}));
    // The count is 1 after two calls, so the counts start afresh with each call, unlike the
    // normals.
    EXPECT_EQ(VRML_util::state().vertex_facet_counts, (std::vector<std::int32_t>{1, 1, 1}));
}

TEST_F(FacetNormalsTest, FacetsThatAddNothing) {
    // Vertex 3 is unused; facet 2 has two equal corners; facets 3 and 4 are one
    // facet listed in both windings; facet 5 has three collinear corners; facet 6
    // is too small.
    const std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 2, 0, 0, 3, 0, 0, 0, 0, 0.0005f,
                                         0.0005f, 0, 0.0005f};
    // Corners 0, 6, 7 span a cross product of length 0.0005 * 0.0005 = 2.5e-7, under the 1e-6
    // limit that the numpy comparison further down also uses. Had it counted, it would have tilted
    // the normal of vertex 0 towards y.
    const std::vector<std::int32_t> facets = {0, 1, 1, 0, 1, 2, 0, 2, 1, 1, 4, 5, 0, 6, 7};
    // The 7s show that a vertex without a contributing facet has its old content replaced by (0,
    // 0, 1). The first three vertices start from zero because their sums build on the existing
    // values.
    std::vector<float> normals(24, 7.0f);
    std::fill(normals.begin(), normals.begin() + 9, 0.0f);
    generate_facet_normals(8, 5, facets, vertices, normals);
    for (int v = 0; v < 8; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(normals[v * 3], 0.0f);
        EXPECT_EQ(normals[v * 3 + 1], 0.0f);
        EXPECT_EQ(normals[v * 3 + 2], 1.0f);
    }
    // The two opposite windings cancel in the sum but both are counted, hence 2 for the first
    // three vertices. Vertices 4 to 7 do occur in facets, yet those facets were dropped and leave
    // no count.
    EXPECT_EQ(VRML_util::state().vertex_facet_counts, (std::vector<std::int32_t>{2, 2, 2, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(FacetNormalsTest, EarlierValuesAreSummedAndMoreCornersAreSkipped) {
    // Two quads (4 corners each); only the first three corners count.
    const std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    std::vector<float> normals = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The last argument is the number of corners stored per facet, that is, the step from one
    // facet to the next. The normal comes from corners 0, 1 and 2: (1, 0, 0) x (1, 1, 0) = (0, 0,
    // 1).
    generate_facet_normals(4, 1, std::vector<std::int32_t>{0, 1, 2, 3}, vertices, normals, 4);
    // Vertex 1: (3, 0, 0) + (0, 0, 1), normalised.
    EXPECT_NEAR(normals[0], 3.0 / std::sqrt(10.0), 1e-6);
    EXPECT_NEAR(normals[2], 1.0 / std::sqrt(10.0), 1e-6);
    EXPECT_EQ(normals[5], 1.0f);
    EXPECT_EQ(normals[11], 1.0f);   // the fourth corner: no facet reached it
}

TEST_F(FacetNormalsTest, FarFromTheOriginOnlyTheDoubleRoutineKeepsSmallFacets) {
    const double e = 6'500'000.0;   // a northing in metres
    // The legs are 1 cm long. Near 6.5 million neighbouring floats are 0.5 apart, so in the float
    // copy all three corners fall on one point. In double the cross product is about 0.01 * 0.01 =
    // 1e-4, well above the limit.
    const std::vector<double> vd = {e, e, 0, e + 0.01, e, 0, e, e + 0.01, 0};
    const std::vector<float> vs(vd.begin(), vd.end());
    std::vector<float> nd(9, 0.0f), ns(9, 0.0f);
    generate_facet_normals_double(3, 1, std::vector<std::int32_t>{0, 1, 2}, vd, nd);
    // Has to be the last of the two calls: the facet counts live in shared state, and the check
    // below reads those of the single-precision run.
    generate_facet_normals(3, 1, std::vector<std::int32_t>{0, 1, 2}, vs, ns);
    EXPECT_EQ(nd[2], 1.0f);
    EXPECT_EQ(VRML_util::state().vertex_facet_counts[0], 0);   // lost in single precision
}

TEST_F(FacetNormalsTest, AreaWeightedSumsAgreeWithNumpy) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    // Corners are drawn independently, so a facet may repeat a vertex; both sides have to drop
    // such facets.
    std::uniform_int_distribution<std::int32_t> pick(0, 39);
    std::vector<float> vertices(40 * 3);
    for (float& v : vertices) v = coordinate(random);
    std::vector<std::int32_t> facets(120 * 3);
    for (auto& f : facets) f = pick(random);
    std::vector<float> normals(vertices.size(), 0.0f);
    generate_facet_normals(40, 120, facets, vertices, normals);

    testsupport::TempDir dir;
    std::ostringstream data;
    // Nine significant digits bring a float back exactly, so numpy starts from the same vertices.
    data.precision(9);
    for (float v : vertices) data << v << ' ';
    data << '\n';
    for (auto f : facets) data << f << ' ';
    data << '\n';
    const std::string input = dir.write("mesh.txt", data.str());
    // The cross products are summed without normalising, which weights every facet by its area.
    // np.add.at is needed because a vertex index occurs many times in a column, and a plain
    // indexed += would keep one contribution per vertex. Vertices with a sum of 1e-6 or less get
    // (0, 0, 1), as in the C++ routine.
    const auto out = oracle::run_python(dir, R"PY(
import sys, numpy as np
lines = open(sys.argv[1]).read().split("\n")
v = np.array(lines[0].split(), dtype=np.float32).astype(np.float64).reshape(-1, 3)
f = np.array(lines[1].split(), dtype=np.int64).reshape(-1, 3)
n = np.cross(v[f[:, 1]] - v[f[:, 0]], v[f[:, 2]] - v[f[:, 0]])
keep = np.linalg.norm(n, axis=1) > 1e-6
acc = np.zeros_like(v)
for k in range(3):
    np.add.at(acc, f[keep, k], n[keep])
length = np.linalg.norm(acc, axis=1)
out = np.tile([0.0, 0.0, 1.0], (len(v), 1))
ok = length > 1e-6
out[ok] = acc[ok] / length[ok, None]
print(" ".join("%.9g" % x for x in out.ravel()))
)PY",
                                              "'" + input + "'");
    // An assertion that ends the test, because the next line dereferences the result.
    ASSERT_TRUE(out.has_value()) << "python3 with numpy is needed";
    std::istringstream expected(*out);
    for (std::size_t i = 0; i < normals.size(); ++i) {
        double e = 0;
        expected >> e;
        // The tolerance leaves room for the C++ side working from single-precision data and
        // results while numpy sums in double.
        EXPECT_NEAR(normals[i], e, 2e-5) << i;
    }
}

TEST_F(FacetNormalsTest, ACornerOutsideTheVerticesIsReportedBeforeAnyNormalChanges) {
    const std::vector<float> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<float> normals(9, 0.5f);
    // The first facet is valid and the second names vertex 3 of a mesh that ends at 2. As the
    // normals keep their 0.5, the corners must all be checked before the first facet is added.
    generate_facet_normals(3, 2, std::vector<std::int32_t>{0, 1, 2, 0, 1, 3}, vertices, normals);
    ASSERT_EQ(ui_->messages().size(), 1u);
    // Searching backwards from position 0 can match there and nowhere else, so this tests the
    // start of the message and leaves the details after it open.
    EXPECT_EQ(ui_->messages()[0].rfind("An error occurred while generating the facet normals: ", 0), 0u);
    EXPECT_EQ(ui_->calls[0].title, "");
    EXPECT_EQ(normals, std::vector<float>(9, 0.5f));
}

// ---- welding -----------------------------------------------------------------------

TEST(VertexWelding, TheWorkedSegments) {
    std::vector<double> vertices = {0, 0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0};
    std::vector<std::int32_t> segments = {0, 1, 2, 3};
    std::int32_t count = 4;
    // The count goes in as 4 and comes back as 3. Vertices 1 and 2 coincide, so corner 2 becomes
    // 1, corner 3 moves down to 2, and the vertex array shrinks to nine values.
    weld_duplicate_vertices(0, 2, count, 2, segments, vertices);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(vertices, (std::vector<double>{0, 0, 0, 1, 0, 0, 2, 0, 0}));
    EXPECT_EQ(segments, (std::vector<std::int32_t>{0, 1, 1, 2}));
}

TEST(VertexWelding, TheFormWithASeparateOutputWeldsTheSame) {
    // Merging and not merging, the input longer than the count: the same
    // corners and vertices as the in-place form, the input left as it was.
    struct Case {
        std::vector<double> input;
        std::int32_t count;
        std::vector<std::int32_t> segments;
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 9, 9, 9}, 5, {0, 1, 2, 3, 3, 4, 1, 2}},
        {{5, 5, 5, 1, 0, 0, -3, 0, 0, 4, 4, 4}, 3, {0, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        // The in-place form gets an array cut to the count, while the other form gets the full
        // input. The surplus 9, 9, 9 or 4, 4, 4 must therefore not reach the output.
        std::vector<double> in_place(c.input.begin(), c.input.begin() + 3 * c.count);
        std::vector<std::int32_t> segments_in_place = c.segments, segments = c.segments;
        const std::int32_t elements = static_cast<std::int32_t>(c.segments.size() / 2);
        std::int32_t count = c.count, separate_count = c.count;
        weld_duplicate_vertices(0, 2, count, elements, segments_in_place, in_place);
        const std::vector<double> input = c.input;
        // Starts with a leftover value to show that the output is replaced, not appended to.
        std::vector<double> welded = {42};
        weld_duplicate_vertices(0, 2, separate_count, elements, segments, std::span<const double>(input), welded);
        EXPECT_EQ(separate_count, count);
        EXPECT_EQ(segments, segments_in_place);
        EXPECT_EQ(welded, in_place);
        EXPECT_EQ(input, c.input);
    }
}

TEST(VertexWelding, EdgeCases) {
    {   // Nothing coincides: unchanged, in input order (not key order).
        std::vector<double> vertices = {5, 5, 5, 1, 0, 0, -3, 0, 0};
        std::vector<std::int32_t> segments = {0, 1, 1, 2};
        std::int32_t count = 3;
        weld_duplicate_vertices(0, 2, count, 2, segments, vertices);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(vertices, (std::vector<double>{5, 5, 5, 1, 0, 0, -3, 0, 0}));
        EXPECT_EQ(segments, (std::vector<std::int32_t>{0, 1, 1, 2}));
    }
    {   // +0 and -0 offsets differ; a segment that welds onto one vertex stays.
        // Vertices are compared by the bit patterns of their float offsets from vertex 0. Sorted
        // as unsigned numbers these are +0, 1e-9, -0, since the sign bit is the highest. Vertices
        // 0 and 2 become 0, vertex 3 becomes 1 and vertex 1 becomes 2, so the segments read 0, 0
        // and 2, 1.
        std::vector<double> vertices = {0, 0, 0, -0.0, 0, 0, 0, 0, 0, 1e-9, 0, 0};
        std::vector<std::int32_t> segments = {0, 2, 1, 3};
        std::int32_t count = 4;
        weld_duplicate_vertices(0, 2, count, 2, segments, vertices);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(segments, (std::vector<std::int32_t>{0, 0, 2, 1}));   // 1e-9 sorts before the sign bit
        EXPECT_TRUE(std::signbit(vertices[6]));
    }
    {   // Offsets that single precision cannot tell apart merge, far from vertex 1.
        // Floats near 500000 are 0.03125 apart, so the offset 500000.01 rounds to 500000 and the
        // two vertices share a key although their doubles differ.
        std::vector<double> vertices = {0, 0, 0, 500000.0, 0, 0, 500000.01, 0, 0};
        std::vector<std::int32_t> segments = {1, 2};
        std::int32_t count = 3;
        weld_duplicate_vertices(0, 2, count, 1, segments, vertices);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(segments, (std::vector<std::int32_t>{1, 1}));
        EXPECT_EQ(vertices[3], 500000.0);   // the first of the group in input order
    }
    {   // Key order differs from input order: every corner is renumbered, the first too.
        // The x offsets are 0, 2, 1, 1. Sorted by key, offset 1 gets number 1 and offset 2 gets
        // number 2, so old vertices 0, 1, 2, 3 become 0, 2, 1, 1.
        std::vector<double> vertices = {0, 0, 0, 2, 0, 0, 1, 0, 0, 1, 0, 0};
        std::vector<std::int32_t> segments = {2, 3, 1, 0};
        std::int32_t count = 4;
        weld_duplicate_vertices(0, 2, count, 2, segments, vertices);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(vertices, (std::vector<double>{0, 0, 0, 1, 0, 0, 2, 0, 0}));
        EXPECT_EQ(segments, (std::vector<std::int32_t>{1, 1, 2, 0}));
    }
    {   // One vertex.
        std::vector<double> vertices = {7, 8, 9};
        std::vector<std::int32_t> none;
        std::int32_t count = 1;
        weld_duplicate_vertices(0, 2, count, 0, none, vertices);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(vertices, (std::vector<double>{7, 8, 9}));
    }
}

TEST(VertexWelding, BadInputChangesNothing) {
    // The two vertices coincide, so a weld that started before checking the corners would already
    // have lowered the count to 1.
    std::vector<double> vertices = {0, 0, 0, 0, 0, 0};
    std::vector<std::int32_t> segments = {0, 2};
    std::int32_t count = 2;
    EXPECT_THROW(weld_duplicate_vertices(0, 2, count, 1, segments, vertices), std::out_of_range);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(segments, (std::vector<std::int32_t>{0, 2}));
    // There are no elements this time, so the empty vertex count alone must cause the throw: the
    // keys are offsets from the first vertex, and there is none.
    count = 0;
    EXPECT_THROW(weld_duplicate_vertices(0, 2, count, 0, segments, vertices), std::out_of_range);
}

TEST(VertexWelding, GroupsAndOrderAgreeWithNumpyUniqueOverTheBitPatterns) {
    // Points on a coarse lattice (many coincide), offset to map coordinates.
    std::mt19937 random(8);
    std::uniform_int_distribution<int> cell(0, 9);
    // The lattice has 10 * 10 * 10 = 1000 places for 3000 points, so at least 2000 of them must
    // merge.
    const int n = 3000;
    std::vector<double> vertices;
    for (int k = 0; k < n; ++k) {
        // The steps 0.5 and 0.25 are exact in binary. Points on the same place therefore have
        // identical bits, and rounding cannot split a group.
        vertices.push_back(420000.0 + cell(random) * 0.5);
        vertices.push_back(6100000.0 - cell(random) * 0.25);
        vertices.push_back(cell(random) - 4.5);
    }
    std::vector<std::int32_t> segments;
    // The chain k, k + 1 mentions every vertex, so the new number of each one can be read back
    // from the segments.
    for (int k = 0; k + 1 < n; ++k) segments.insert(segments.end(), {k, k + 1});
    // The weld overwrites the vertices, and both numpy and the last loop need the originals.
    const std::vector<double> input = vertices;
    std::int32_t count = n;
    weld_duplicate_vertices(0, 2, count, n - 1, segments, vertices);

    testsupport::TempDir dir;
    std::ostringstream data;
    // Seventeen significant digits bring a double back exactly.
    data.precision(17);
    for (double v : input) data << v << ' ';
    const std::string path = dir.write("vertices.txt", data.str());
    // Viewing the float offsets as unsigned integers makes np.unique sort rows by bit pattern,
    // negative offsets after positive ones. Its inverse array holds, for each input vertex, the
    // row number of its key, which is the number the weld should give it.
    const auto out = oracle::run_python(dir, R"PY(
import sys, numpy as np
v = np.array(open(sys.argv[1]).read().split(), dtype=np.float64).reshape(-1, 3)
keys = (v - v[0]).astype(np.float32).view(np.uint32)
unique, inverse = np.unique(keys, axis=0, return_inverse=True)
print(len(unique))
print(" ".join(str(int(i)) for i in inverse.ravel()))
)PY",
                                              "'" + path + "'");
    ASSERT_TRUE(out.has_value()) << "python3 with numpy is needed";
    std::istringstream expected(*out);
    int distinct = 0;
    expected >> distinct;
    // Ends the test on a mismatch, since the numbers read next are used as indices into the welded
    // vertices.
    ASSERT_EQ(count, distinct);
    std::vector<std::int32_t> new_number(n);
    for (auto& i : new_number) expected >> i;
    for (int k = 0; k + 1 < n; ++k) {
        ASSERT_EQ(segments[2 * k], new_number[k]) << k;
        ASSERT_EQ(segments[2 * k + 1], new_number[k + 1]) << k;
    }
    // Each distinct vertex keeps the coordinates of a vertex of its group.
    for (int k = 0; k < n; ++k) {
        // Compares offsets from the first input vertex after rounding to float, because that is
        // the equality that defines a group; the doubles within a group may differ.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(static_cast<float>(vertices[new_number[k] * 3 + c] - input[c]),
                      static_cast<float>(input[k * 3 + c] - input[c]));
    }
}

// ---- draping -----------------------------------------------------------------------

class DrapeTest : public testing::Test {
protected:
    // A 3 x 2 cell mesh, nodes x 0, 10, 30, 60 and y 100, 120, 150, top at 50.
    void SetUp() override {
        // The mesh is global state that the draping routine reads on its own, so it is rebuilt
        // before each test and cleared in TearDown to keep one test from affecting the next.
        auto& mesh = Module_UBC_model_defs::state().UBCMesh;
        mesh = {};
        mesh.nx = 3;
        mesh.ny = 2;
        mesh.nz = 1;
        // Bounds are inclusive and start at 1. There is one node more than cells in each
        // direction, and the topography below holds one height per x, y node.
        mesh.nodes_x.redim({{1, 4}});
        mesh.nodes_y.redim({{1, 3}});
        mesh.nodes_z.redim({{1, 2}});
        const double xs[] = {0, 10, 30, 60}, ys[] = {100, 120, 150};
        for (int i = 1; i <= 4; ++i) mesh.nodes_x(i) = xs[i - 1];
        for (int j = 1; j <= 3; ++j) mesh.nodes_y(j) = ys[j - 1];
        // Heights run downwards: the first z node is the top at 50, the second the bottom at 0.
        mesh.nodes_z(1) = 50.0;
        mesh.nodes_z(2) = 0.0;
        mesh.topography.redim({{1, 4}, {1, 3}});
        set_topography(20.0f);
    }
    void TearDown() override { Module_UBC_model_defs::state().UBCMesh = {}; }

    void set_topography(float value) {
        auto& t = Module_UBC_model_defs::state().UBCMesh.topography;
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 3; ++j) t(i, j) = value;
    }

    std::int32_t drape_double(std::vector<double>& v, float reference) {
        // Set to a value the routine is not expected to return, so a status that was left alone
        // would fail the checks for 0 and -1.
        std::int32_t status = 9;
        std::vector<float> unused;
        // The flag -1 selects the double array, so the single-precision one can stay empty. The
        // integer division drops an incomplete last vertex.
        VRML_util::drape_surface_below_topography(static_cast<std::int32_t>(v.size() / 3), unused, v, -1, reference,
                                                  status);
        return status;
    }

    platform::ScopedScriptedUi ui_;
};

TEST_F(DrapeTest, FlatTopographyAtTheReferenceMovesNothing) {
    // The third vertex lies outside the mesh in both x and y. The shift is topography minus
    // reference, 20 - 20 = 0, there as well.
    std::vector<double> v = {5, 110, -3, 60, 150, 7, -20, 90, 1};
    const auto before = v;
    EXPECT_EQ(drape_double(v, 20.0f), 0);
    EXPECT_EQ(v, before);
}

TEST_F(DrapeTest, DepthBelowTheReferenceBecomesDepthBelowTheTopography) {
    auto& t = Module_UBC_model_defs::state().UBCMesh.topography;
    t(2, 1) = 40.0f;   // node x = 10, y = 100
    std::vector<double> v = {10, 100, 5, 5, 100, 5, 10, 110, 5, 60, 150, 5, 70, 100, 5, 0, 100, 5};
    // The new height is z + topography - reference. On the raised node that is 5 + 40 - 20 = 25;
    // half way to a neighbour at 20 the topography is 30, which gives 15.
    EXPECT_EQ(drape_double(v, 20.0f), 0);
    EXPECT_DOUBLE_EQ(v[2], 25.0);   // on the raised node
    EXPECT_DOUBLE_EQ(v[5], 15.0);   // half way along x
    EXPECT_DOUBLE_EQ(v[8], 15.0);   // half way along y (cell 1 spans 20 in y)
    EXPECT_DOUBLE_EQ(v[11], 5.0);   // on the last node: the last cell with tx = ty = 1
    EXPECT_DOUBLE_EQ(v[14], 5.0);   // beyond the mesh, flat edge cell
    EXPECT_DOUBLE_EQ(v[17], 5.0);
}

TEST_F(DrapeTest, BeyondTheMeshTheEdgeCellsSlopeIsExtended) {
    auto& t = Module_UBC_model_defs::state().UBCMesh.topography;
    for (int j = 1; j <= 3; ++j) t(4, j) = 50.0f;   // x 30 .. 60 rises from 20 to 50
    // The last x cell runs from 30 to 60, so x = 90 lies two cell widths from its start. Holding
    // the edge height of 50 instead would give 30, not 60.
    std::vector<double> v = {90, 120, 0};
    EXPECT_EQ(drape_double(v, 20.0f), 0);
    EXPECT_DOUBLE_EQ(v[2], 60.0);   // tx = 2 in the last cell: 20 + 2 * 30, less the reference
}

TEST_F(DrapeTest, FormatFiveStretchesBetweenTheTopographyAndTheDrapeBase) {
    auto& mesh = Module_UBC_model_defs::state().UBCMesh;
    mesh.format_code = 5;
    mesh.drape_base = 0.0f;    // "Mesh topo drape: 50 0"
    mesh.drape_span = 50.0f;
    set_topography(30.0f);
    std::vector<double> v = {20, 120, 50, 20, 120, 0, 20, 120, 25};
    // The reference of 999 must have no effect for this format. The height is taken as a fraction
    // of the span above the base: 50 gives 1, 25 gives 0.5 and 0 gives 0, each multiplied by the
    // topography height of 30.
    EXPECT_EQ(drape_double(v, 999.0f), 0);
    EXPECT_DOUBLE_EQ(v[2], 30.0);   // the top onto the topography
    EXPECT_NEAR(v[5], 0.0, 2e-6);   // the base stays (s is held in single precision)
    EXPECT_NEAR(v[8], 15.0, 1e-6);  // half way stays half way
    mesh.drape_span = 0.0f;          // no span: a plain shift by topography below the top
    // With the top node at 50, the shift is 30 - 50 = -20, so 10 becomes -10. A zero span must not
    // be used as a divisor.
    std::vector<double> w = {20, 120, 10};
    EXPECT_EQ(drape_double(w, 999.0f), 0);
    EXPECT_DOUBLE_EQ(w[2], -10.0);
}

TEST_F(DrapeTest, AVertexNearMissingTopographyKeepsItsHeight) {
    set_topography(30.0f);
    auto& t = Module_UBC_model_defs::state().UBCMesh.topography;
    // Comes after set_topography, which would otherwise overwrite the marker.
    t(1, 1) = Module_UBC_model_defs::kMissingTopography;
    // The first vertex lies in the cell x 0 to 10, y 100 to 120, which has the marked node as a
    // corner. The second lies in the opposite corner cell and moves by 30 - 20, from -7 to 3. The
    // status stays 0 in spite of the gap.
    std::vector<double> v = {5, 110, -7, 45, 135, -7};
    EXPECT_EQ(drape_double(v, 20.0f), 0);
    EXPECT_EQ(v[2], -7.0);   // its cell has the missing node
    EXPECT_EQ(v[5], 3.0);    // elsewhere it follows the topography
}

TEST_F(DrapeTest, TheFlagChoosesTheArrayAndTheOtherIsLeft) {
    set_topography(25.0f);
    std::vector<float> single = {5, 110, 1};
    std::vector<double> dbl = {5, 110, 1};
    std::int32_t status = 9;
    // Flag 0 drapes the single-precision array: 1 + 25 - 20 = 6. The later call with -1 must leave
    // that 6 alone; a second shift would make it 11.
    VRML_util::drape_surface_below_topography(1, single, dbl, 0, 20.0f, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(single[2], 6.0f);
    EXPECT_EQ(dbl[2], 1.0);
    VRML_util::drape_surface_below_topography(1, single, dbl, -1, 20.0f, status);
    EXPECT_EQ(single[2], 6.0f);
    EXPECT_EQ(dbl[2], 6.0);
    // Reset so that the 0 expected after a call with no vertices has to come from that call.
    status = 9;
    VRML_util::drape_surface_below_topography(0, single, dbl, -1, 20.0f, status);
    EXPECT_EQ(status, 0);
}

TEST_F(DrapeTest, AShortArrayOrAMeshWithoutCellsIsReported) {
    std::vector<double> v = {5, 110};
    EXPECT_EQ(drape_double(v, 20.0f), 0);   // no whole vertex: nothing to do
    std::int32_t status = 0;
    std::vector<float> unused;
    // Claims two vertices, six values, for an array of two. Unlike the call above, where the count
    // came out as 0, this is an error.
    VRML_util::drape_surface_below_topography(2, unused, v, -1, 20.0f, status);
    EXPECT_EQ(status, -1);
    Module_UBC_model_defs::state().UBCMesh.nx = 0;
    std::vector<double> w = {5, 110, 1};
    EXPECT_EQ(drape_double(w, 20.0f), -1);
    // One message for each of the two failures and none for the empty call before them.
    ASSERT_EQ(ui_->messages().size(), 2u);
    EXPECT_EQ(ui_->messages()[0].rfind("An error occurred while draping the surface below the topo: ", 0), 0u);
}

TEST_F(DrapeTest, BilinearTopographyAgreesWithScipy) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> height(-50.0f, 300.0f);
    auto& t = Module_UBC_model_defs::state().UBCMesh.topography;
    std::ostringstream grid;
    grid.precision(9);
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 3; ++j) {
            t(i, j) = height(random);
            // Written with x as the outer loop, which matches the reshape(4, 3) on the Python
            // side.
            grid << t(i, j) << ' ';
        }
    }
    // The points stay within the nodes because RegularGridInterpolator by default raises an error
    // outside its grid; the extension past the edges has its own test above.
    std::uniform_real_distribution<double> x(0.0, 60.0), y(100.0, 150.0);
    std::vector<double> v;
    std::ostringstream points;
    points.precision(17);
    for (int k = 0; k < 200; ++k) {
        // Values in a braced list are evaluated from left to right, so x is drawn before y and the
        // sequence is repeatable for the fixed seed.
        v.insert(v.end(), {x(random), y(random), -100.0});
        points << v[k * 3] << ' ' << v[k * 3 + 1] << ' ';
    }
    ASSERT_EQ(drape_double(v, 0.0f), 0);

    testsupport::TempDir dir;
    const std::string g = dir.write("grid.txt", grid.str());
    const std::string p = dir.write("points.txt", points.str());
    // The heights are read as float32 first, to match the values stored in the mesh, and then
    // widened. The interpolator is linear by default, which on a two-dimensional grid is bilinear
    // within each cell.
    const auto out = oracle::run_python(dir, R"PY(
import sys, numpy as np
from scipy.interpolate import RegularGridInterpolator
t = np.array(open(sys.argv[1]).read().split(), dtype=np.float32).astype(np.float64).reshape(4, 3)
p = np.array(open(sys.argv[2]).read().split(), dtype=np.float64).reshape(-1, 2)
f = RegularGridInterpolator(([0, 10, 30, 60], [100, 120, 150]), t)
print(" ".join("%.17g" % z for z in f(p)))
)PY",
                                              "'" + g + "' '" + p + "'");
    ASSERT_TRUE(out.has_value()) << "python3 with scipy is needed";
    std::istringstream expected(*out);
    for (int k = 0; k < 200; ++k) {
        double zt = 0;
        expected >> zt;
        // Each vertex started at -100 and the reference was 0, so its new height is the
        // interpolated topography less 100. The tight tolerance requires the interpolation to run
        // in double.
        EXPECT_NEAR(v[k * 3 + 2], zt - 100.0, 1e-9) << k;
    }
}

} // namespace
