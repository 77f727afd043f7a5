// Facet bodies of interpretation features (counts, extents, orientation, closed
// bodies checked by numpy), face subdivision, plate corners and the fault-body
// builder.
#include "app/interpretation/Module_BIF_builder.h"
#include "app/interpretation/Module_interpretation_plates.h"
#include "app/interpretation/tests/InterpretationTestSupport.h"
#include "testsupport/OracleCommand.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using interptest::InterpretationTest;
using Module_interpretation::FacetBody;

InterpretationFeature feature(std::int32_t type, double length, double width, double depth) {
    InterpretationFeature f;
    f.FeatureType = type;
    f.East = 1000;
    f.North = 2000;
    f.Top = 100;
    f.Length = length;
    f.Width = width;
    f.Depth = depth;
    f.Susceptibility = -1e32f;
    f.Density = -1e32f;
    f.Conductivity = -1e32f;
    f.Resistivity = -1e32f;
    f.Chargeability = -1e32f;
    return f;
}

FacetBody convert(const InterpretationFeature& f) {
    FacetBody body;
    std::int32_t status = 0;
    Module_interpretation::convert_feature(f, body, status);
    return body;
}

struct Extent {
    std::array<double, 3> low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
    double size(int a) const { return high[static_cast<std::size_t>(a)] - low[static_cast<std::size_t>(a)]; }
    double centre(int a) const { return (high[static_cast<std::size_t>(a)] + low[static_cast<std::size_t>(a)]) / 2; }
};

Extent extent_of(const FacetBody& body) {
    Extent e;
    for (std::int32_t v = 0; v < body.vertex_count; ++v)
        for (std::size_t a = 0; a < 3; ++a) {
            const double c = body.vertices[3 * static_cast<std::size_t>(v) + a];
            e.low[a] = std::min(e.low[a], c);
            e.high[a] = std::max(e.high[a], c);
        }
    return e;
}

// numpy's signed volume of the body (positive for outward triangles) and whether
// every edge is used by exactly two triangles, once each way.
struct Closure {
    double volume = 0;
    bool manifold = false;
};

Closure numpy_closure(const testsupport::TempDir& dir, const FacetBody& body) {
    std::ofstream out(dir.file("body.txt"));
    out.precision(17);
    out << body.vertex_count << " " << body.triangle_count << "\n";
    for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(body.vertex_count); ++i) out << body.vertices[i] << "\n";
    for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(body.triangle_count); ++i) out << body.triangles[i] << "\n";
    out.close();
    const std::string script = R"(
import numpy as np, sys
data = open(sys.argv[1]).read().split()
nv, nt = int(data[0]), int(data[1])
v = np.array(data[2:2 + 3 * nv], dtype=float).reshape(nv, 3)
t = np.array(data[2 + 3 * nv:2 + 3 * nv + 3 * nt], dtype=int).reshape(nt, 3)
a, b, c = v[t[:, 0]], v[t[:, 1]], v[t[:, 2]]
volume = np.einsum('ij,ij->i', a, np.cross(b, c)).sum() / 6.0
# weld equal positions, then count directed edges
keys = {}
ids = np.array([keys.setdefault(tuple(np.round(p, 6)), len(keys)) for p in v])
edges = {}
for tri in ids[t]:
    for i in range(3):
        e = (tri[i], tri[(i + 1) % 3])
        edges[e] = edges.get(e, 0) + 1
ok = all(n == 1 and edges.get((e[1], e[0]), 0) == 1 for e, n in edges.items() if e[0] != e[1])
print("%.6f %d" % (volume, 1 if ok else 0))
)";
    const std::optional<std::string> printed = oracle::run_python(dir, script, dir.file("body.txt"));
    EXPECT_TRUE(printed.has_value()) << "numpy did not run";
    Closure c;
    if (printed) {
        std::istringstream in(*printed);
        int ok = 0;
        in >> c.volume >> ok;
        c.manifold = ok == 1;
    }
    return c;
}

class BodyTest : public InterpretationTest {
protected:
    void SetUp() override {
        InterpretationTest::SetUp();
        view3d::world_display().PlotScale = 10000.0f;
    }
};

TEST_F(BodyTest, BoxFamilySizesExtentsAndClosure) {
    struct Case {
        const char* name;
        InterpretationFeature f;
        std::array<double, 3> size;  // x, y, z extents
        double volume;
        double top;                  // highest z
    };
    InterpretationFeature line = feature(5, 200, -1e32, -1e32);
    InterpretationFeature prism = feature(4, 100, 50, 20);
    InterpretationFeature plate0 = feature(7, 100, 50, 10);  // Depth is the thickness, Width the depth extent
    const std::vector<Case> cases = {
        {"box", feature(3, 100, 50, 20), {50, 100, 20}, 100000, 110},
        {"point", feature(0, -1e32, -1e32, -1e32), {12.5, 12.5, 12.5}, 12.5 * 12.5 * 12.5, 106.25},
        {"line", line, {12.5, 200, 12.5}, 12.5 * 12.5 * 200, 106.25},
        {"edge", feature(8, 300, 999, 999), {12.5, 300, 12.5}, 12.5 * 12.5 * 300, 106.25},
        {"disk", feature(13, 300, 5, 5), {12.5, 300, 12.5}, 12.5 * 12.5 * 300, 106.25},
        {"prism", prism, {50, 100, 20}, 100000, 100},
        {"flat plate", plate0, {10, 100, 50}, 50000, 100},
    };
    for (const Case& c : cases) {
        const FacetBody body = convert(c.f);
        ASSERT_EQ(body.vertex_count, 8) << c.name;
        ASSERT_EQ(body.triangle_count, 12) << c.name;
        const Extent e = extent_of(body);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(e.size(a), c.size[static_cast<std::size_t>(a)], 1e-3) << c.name << a;
        EXPECT_NEAR(e.centre(0), 1000, 1e-3) << c.name;
        EXPECT_NEAR(e.high[2], c.top, 1e-3) << c.name;
        const Closure closure = numpy_closure(dir, body);
        EXPECT_NEAR(closure.volume, c.volume, 1e-3 * c.volume) << c.name;
        EXPECT_TRUE(closure.manifold) << c.name;
    }
}

TEST_F(BodyTest, ADippingPlateIsShearedDownDipAndTurnedByItsStrike) {
    InterpretationFeature plate = feature(7, 100, 50, 10);
    plate.Dip = 45;
    FacetBody body = convert(plate);
    Extent e = extent_of(body);
    EXPECT_NEAR(e.size(0), 10 + 50, 1e-3);  // thickness plus the down-dip run of 50 at 45 degrees
    EXPECT_NEAR(numpy_closure(dir, body).volume, 50000, 1);
    plate.Strike = 90;
    body = convert(plate);
    e = extent_of(body);
    EXPECT_NEAR(e.size(0), 100, 1e-3);       // the length now runs east
    EXPECT_NEAR(e.size(1), 60, 1e-3);
    EXPECT_LT(e.low[1], 2000 - 50);          // dipping toward strike + 90: south
    // Without Width the plate is the flat rectangle.
    plate.Width = 0;
    body = convert(plate);
    EXPECT_EQ(body.vertex_count, 4);
    EXPECT_EQ(body.triangle_count, 2);
}

TEST_F(BodyTest, SpheresAndCylindersComeFromTheirBuildersAtTheirPosition) {
    InterpretationFeature sphere = feature(1, 10, 99, 77);
    FacetBody body = convert(sphere);
    ASSERT_GT(body.vertex_count, 0);
    Extent e = extent_of(body);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(e.size(a), 10, 0.5) << a;
    EXPECT_NEAR(e.centre(0), 1000, 1e-3);
    EXPECT_NEAR(e.centre(2), 100, 1e-3);

    InterpretationFeature cylinder = feature(6, 100, 20, 20);
    body = convert(cylinder);
    ASSERT_GT(body.triangle_count, 0);
    e = extent_of(body);
    EXPECT_NEAR(e.size(1), 100, 1e-3);
    EXPECT_NEAR(e.size(0), e.size(2), 1e-3);  // round without an eccentricity
    const Closure c = numpy_closure(dir, body);
    EXPECT_GT(c.volume, 0.0);
    EXPECT_TRUE(c.manifold);

    cylinder.Width = 0;
    cylinder.Depth = 0;
    EXPECT_EQ(convert(cylinder).vertex_count, 0);
}

TEST_F(BodyTest, TheFirstEccentricityNameDecidesEvenWhenItsValueIsNoNumber) {
    InterpretationFeature cylinder = feature(6, 100, 20, 20);
    cylinder.PropertyName[2] = "eccentricity";
    cylinder.PropertyValue[2] = "0.5";
    cylinder.PropertyName[3] = "ECCENT";
    cylinder.PropertyValue[3] = "3";
    const Extent half = extent_of(convert(cylinder));
    EXPECT_NEAR(half.size(2) / half.size(0), 0.5, 1e-3);
    cylinder.PropertyValue[2] = "flat";
    const Extent round = extent_of(convert(cylinder));
    EXPECT_NEAR(round.size(2) / round.size(0), 1.0, 1e-3);
}

TEST_F(BodyTest, PropertiesAndTypesWithoutASolid) {
    InterpretationFeature f = feature(102, 1, 1, 1);
    FacetBody body = convert(f);
    EXPECT_EQ(body.vertex_count, 0);
    EXPECT_EQ(body.property_name, "susceptibility");
    EXPECT_FLOAT_EQ(body.property_value, -1.0f);
    EXPECT_EQ(body.property_code, "sus");
    f.FeatureType = -3;
    f.Conductivity = 0.02f;
    body = convert(f);
    EXPECT_EQ(body.triangle_count, 0);
    EXPECT_EQ(body.property_name, "Conductivity");
    EXPECT_EQ(body.property_code, "con");
    EXPECT_FLOAT_EQ(body.property_value, 0.02f);
    // A ribbon of one point has no strip.
    f.FeatureType = 101;
    f.VertexCount = 1;
    f.Vertices.assign(6, 0.0f);
    EXPECT_EQ(convert(f).triangle_count, 0);
}

TEST_F(BodyTest, RibbonsAndPolygonSetsTakeTheirVerticesFromTheFeaturePosition) {
    InterpretationFeature ribbon = feature(101, 0, 0, 0);
    ribbon.VertexCount = 3;
    ribbon.Vertices.assign(18, 0.0f);
    for (std::size_t i = 1; i <= 3; ++i) {
        ribbon.Vertices[vertex_slot(1, i, 1, 3)] = static_cast<float>(10 * i);
        ribbon.Vertices[vertex_slot(2, i, 1, 3)] = static_cast<float>(10 * i);
        ribbon.Vertices[vertex_slot(2, i, 3, 3)] = -50.0f;
    }
    FacetBody body = convert(ribbon);
    EXPECT_EQ(body.vertex_count, 6);
    EXPECT_EQ(body.triangle_count, 4);
    EXPECT_NEAR(extent_of(body).low[2], 50, 1e-9);

    InterpretationFeature set = feature(100, 0, 0, 0);
    set.VertexCount = 4;
    set.Vertices.assign(24, 0.0f);
    const float square[4][2] = {{0, 0}, {0, 30}, {30, 30}, {30, 0}};
    for (std::size_t j = 1; j <= 2; ++j)
        for (std::size_t i = 1; i <= 4; ++i) {
            set.Vertices[vertex_slot(j, i, 1, 4)] = square[i - 1][0];
            set.Vertices[vertex_slot(j, i, 2, 4)] = square[i - 1][1];
            set.Vertices[vertex_slot(j, i, 3, 4)] = j == 1 ? 0.0f : -20.0f;
        }
    body = convert(set);
    ASSERT_GT(body.triangle_count, 8);
    const Extent e = extent_of(body);
    EXPECT_NEAR(e.size(0), 30, 1e-9);
    EXPECT_NEAR(e.size(2), 20, 1e-9);
}

TEST_F(BodyTest, SubdivisionCutsFacesThatNeedItAndLeavesTheRestWhole) {
    InterpretationFeature box = feature(3, 100, 100, 100);
    box.maxTriangleSize = 30;
    FacetBody body = convert(box);
    EXPECT_EQ(body.vertex_count, 150);
    EXPECT_EQ(body.triangle_count, 192);
    Closure c = numpy_closure(dir, body);
    EXPECT_NEAR(c.volume, 1e6, 1);
    EXPECT_TRUE(c.manifold);

    box = feature(3, 10, 10, 10);  // no face needs a cut: the box stays as it was
    box.maxTriangleSize = 30;
    body = convert(box);
    EXPECT_EQ(body.vertex_count, 8);
    EXPECT_EQ(body.triangle_count, 12);

    box = feature(3, 40, 10, 10);  // the long faces are cut, the ends stay whole
    box.maxTriangleSize = 30;
    body = convert(box);
    EXPECT_EQ(body.triangle_count, 4 * 4 + 2 * 2);
    EXPECT_NEAR(numpy_closure(dir, body).volume, 4000, 1e-3);

    // The diagonal alternates from cell to cell.
    ASSERT_GE(body.triangles.size(), 12u);
    EXPECT_EQ(body.triangles[2], body.triangles[4]);   // first cell: (a, b, c), (a, c, d)
    EXPECT_EQ(body.triangles[7], body.triangles[9]);   // second cell: (a, b, d), (b, c, d)
}

TEST_F(BodyTest, ASubdividedPlateKeepsTheShearOfTheWholeSlab) {
    InterpretationFeature plate = feature(7, 100, 60, 10);
    plate.Dip = 60;
    plate.Strike = 30;
    const Extent whole = extent_of(convert(plate));
    plate.maxTriangleSize = 7;
    const FacetBody cut = convert(plate);
    EXPECT_GT(cut.triangle_count, 12);
    const Extent e = extent_of(cut);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(e.low[static_cast<std::size_t>(a)], whole.low[static_cast<std::size_t>(a)], 1e-3);
        EXPECT_NEAR(e.high[static_cast<std::size_t>(a)], whole.high[static_cast<std::size_t>(a)], 1e-3);
    }
    const Closure c = numpy_closure(dir, cut);
    EXPECT_NEAR(c.volume, 100 * 60 * 10, 1);
    EXPECT_TRUE(c.manifold);
}

TEST_F(BodyTest, FeatureItemsConvertThroughTheItemList) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = feature(3, 10, 10, 10);
    ThreeD_Graphic_Item& item = itemstest::make_item(5, "Box", 0, 1201);
    item.BinaryData = {0xB1, 0x04};
    item.BinaryDataLength = 2;
    OpenGL_display_list::store_interpretation_feature(5);
    f = InterpretationFeature{};
    std::int16_t world = -1;
    std::int32_t vertices = 0, triangles = 0, status = 0;
    Module_interpretation::convert_interpretation_item(5, world, vertices, triangles, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(world, -1);
    EXPECT_EQ(vertices, 8);
    EXPECT_EQ(triangles, 12);
    EXPECT_EQ(Module_interpretation::current_feature().FeatureType, 3);
}

// ---- plate corners --------------------------------------------------------------------

TEST(PlateCorners, AVerticalPlateHangsBelowItsTopEdge) {
    std::vector<float> v(24, 0.0f);
    Module_interpretation::plate_corner_vertices(10, 100, 200, 0, 0, 90, 0, 0, v);
    const float top[4][3] = {{0, 100, 0}, {0, -100, 0}, {10, -100, 0}, {10, 100, 0}};
    for (std::size_t j = 1; j <= 4; ++j)
        for (std::size_t k = 1; k <= 3; ++k) {
            EXPECT_NEAR(v[vertex_slot(1, j, k, 4)], top[j - 1][k - 1], 1e-4) << j << k;
            const double below = k == 3 ? -100.0 : top[j - 1][k - 1];
            EXPECT_NEAR(v[vertex_slot(2, j, k, 4)], below, 1e-4) << j << k;
        }
    EXPECT_GT(v[vertex_slot(2, 1, 1, 4)], 0.0f);  // cos(90 x 0.017453292) is not quite 0
}

TEST(PlateCorners, DepthZeroAtFortyFiveDegreesAndAHorizontalPlate) {
    std::vector<float> v(24, 0.0f);
    Module_interpretation::plate_corner_vertices(10, 0, 200, 0, 0, 45, 0, 0, v);
    EXPECT_NEAR(v[vertex_slot(2, 1, 3, 4)], -1000, 1e-3);
    EXPECT_NEAR(v[vertex_slot(2, 1, 1, 4)], 1000, 1e-1);
    Module_interpretation::plate_corner_vertices(10, 50, 200, 0, 0, 0, 0, 0, v);
    for (std::size_t j = 1; j <= 4; ++j) {
        EXPECT_TRUE(std::isfinite(v[vertex_slot(2, j, 1, 4)]));
        EXPECT_FLOAT_EQ(v[vertex_slot(2, j, 1, 4)], v[vertex_slot(1, j, 1, 4)]);
        EXPECT_FLOAT_EQ(v[vertex_slot(2, j, 3, 4)], -50.0f);
    }
    std::vector<float> short_list(12, 0.0f);
    EXPECT_THROW(Module_interpretation::plate_corner_vertices(1, 1, 1, 0, 0, 45, 0, 0, short_list), std::out_of_range);
}

// ---- the fault-body builder -----------------------------------------------------------

class BodyBuilderTest : public ::testing::Test {
protected:
    // A one-level body of the trace, sectioned.
    Module_BIF_builder::InterpretationBodyFeature& build(const std::vector<std::array<double, 2>>& trace, float dip,
                                                         float depth, float thickness) {
        std::vector<double> xs(trace.size() + 1), ys(trace.size() + 1);
        for (std::size_t i = 0; i < trace.size(); ++i) {
            xs[i + 1] = trace[i][0];
            ys[i + 1] = trace[i][1];
        }
        auto& table = Module_BIF_builder::body_features();
        Module_BIF_builder::allocate_feature_arrays(0, table, 1, static_cast<std::int32_t>(trace.size()), xs, ys, dip,
                                                    0.0f, depth, thickness);
        std::int32_t status = -1;
        Module_BIF_builder::BIF_calculate_body_section(0, table, status);
        EXPECT_EQ(status, 0);
        return table[0];
    }
};

TEST_F(BodyBuilderTest, OffsetsAreUnitNormalsMitredAtCornersAndTurnedBackOnReversal) {
    auto& straight = build({{0, 0}, {10, 0}}, 60, 10, 2);
    EXPECT_FLOAT_EQ(straight.Section[straight.at(1, 0)].OffsetX, 0.0f);
    EXPECT_FLOAT_EQ(straight.Section[straight.at(1, 0)].OffsetY, 1.0f);  // left of an eastward walk: north
    EXPECT_NEAR(straight.DipDirection[straight.at(1, 1)], 180.0f, 1e-3);

    auto& corner = build({{0, 0}, {10, 0}, {10, 10}}, 60, 10, 2);
    const auto& mid = corner.Section[corner.at(2, 0)];
    EXPECT_NEAR(std::hypot(mid.OffsetX, mid.OffsetY), std::sqrt(2.0), 1e-5);

    auto& back = build({{0, 0}, {10, 0}, {0, 0}}, 60, 10, 2);
    EXPECT_FLOAT_EQ(back.Section[back.at(2, 0)].OffsetY, 1.0f);  // the segment before's left normal
}

TEST_F(BodyBuilderTest, DipsAreClampedAndNormalsAveragedAcrossTheWrap) {
    auto& flat = build({{0, 0}, {10, 0}}, 0, 1, 0);
    EXPECT_FLOAT_EQ(flat.Dip[flat.at(1, 1)], 1.0f);
    const auto& s = flat.Section[flat.at(1, 1)];
    EXPECT_NEAR(std::hypot(s.X - 0.0, s.Y - 0.0), 1.0 / std::tan(1 * 0.017453292), 1e-2);
    auto& steep = build({{0, 0}, {10, 0}}, 180, 1, 0);
    EXPECT_FLOAT_EQ(steep.Dip[steep.at(1, 1)], 179.0f);
    // Normals at 170 and -170 degrees average to 180, not 0.
    const double a = 80 * 0.017453292;  // segments at azimuths 80 and 100: normals 170 and -170
    auto& wrap = build({{0, 0}, {10 * std::sin(a), 10 * std::cos(a)}, {20 * std::sin(a), 0}}, 60, 10, 0);
    EXPECT_NEAR(std::fabs(wrap.DipDirection[wrap.at(2, 1)]), 180.0f, 0.01f);
}

TEST_F(BodyBuilderTest, SlabsAndSheetsHaveTheirCountsAndAClosedSlabItsVolume) {
    build({{0, 0}, {100, 0}, {200, 50}}, 90, 50, 10);
    std::int32_t vertices = 0, facets = 0;
    std::vector<std::int32_t> f;
    std::vector<double> v;
    Module_BIF_builder::build_body_from_feature(0, 1, 3, false, vertices, facets, f, v);
    EXPECT_EQ(vertices, 2 * 3 + 2 * 3 + 4 * 2 + 2 * 3 * 2);
    EXPECT_EQ(facets, 2 * 2 + 2 * 2 + 4 + 4 * 2);
    FacetBody body;
    body.vertices = v;
    body.triangles = f;
    body.vertex_count = vertices;
    body.triangle_count = facets;
    testsupport::TempDir dir;
    const Closure c = numpy_closure(dir, body);
    EXPECT_TRUE(c.manifold);
    EXPECT_NEAR(c.volume, (100 + std::hypot(100.0, 50.0)) * 10 * 50, 0.02 * 100 * 10 * 50);

    Module_BIF_builder::build_body_from_feature(0, 1, 3, true, vertices, facets, f, v);
    EXPECT_EQ(vertices, 2 * 3 + 4 * 2 + 2 * 3 * 2);
    EXPECT_EQ(facets, 2 * 2 + 4 + 4 * 2);

    build({{0, 0}, {100, 0}}, 45, 50, 0);
    Module_BIF_builder::build_body_from_feature(0, 1, 2, false, vertices, facets, f, v);
    EXPECT_EQ(vertices, 4);
    EXPECT_EQ(facets, 2);
    EXPECT_NEAR(v[3 * 1 + 1], -50, 1e-3);  // level 1 of point 1, 50 south (dipping to the right)
}

} // namespace
