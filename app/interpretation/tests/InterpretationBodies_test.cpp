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

// Builds a feature at the fixed point (1000, 2000, 100) that the extent checks below rely on. The
// physical properties start at -1e32, which the conversion passes over as unset, so a test sets
// only the one it wants found.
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

// Drops the status, so a test that expects no solid has to look at the vertex or triangle count of
// the returned body.
FacetBody convert(const InterpretationFeature& f) {
    FacetBody body;
    std::int32_t status = 0;
    Module_interpretation::convert_feature(f, body, status);
    return body;
}

struct Extent {
    // The bounds start inside out so that the first vertex replaces both. A body without vertices
    // keeps them, giving a size of -2e300, so tests where the count could be zero check it before
    // trusting an extent.
    std::array<double, 3> low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
    double size(int a) const { return high[static_cast<std::size_t>(a)] - low[static_cast<std::size_t>(a)]; }
    double centre(int a) const { return (high[static_cast<std::size_t>(a)] + low[static_cast<std::size_t>(a)]) / 2; }
};

Extent extent_of(const FacetBody& body) {
    Extent e;
    for (std::int32_t v = 0; v < body.vertex_count; ++v)
        for (std::size_t a = 0; a < 3; ++a) {
            // Vertices lie in one flat list as x, y, z triples, so vertex v starts at slot 3 * v.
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

// Writes the body as text, lets a Python script measure it and reads back one line with the volume
// and a 0 or 1. If the script gives no output the test is marked failed and the result stays at
// volume 0, not manifold, so the callers' own checks fail too.
Closure numpy_closure(const testsupport::TempDir& dir, const FacetBody& body) {
    std::ofstream out(dir.file("body.txt"));
    // Seventeen significant digits let a double survive the trip through text unchanged. Fewer
    // could shift corners that ought to coincide before the script compares them.
    out.precision(17);
    out << body.vertex_count << " " << body.triangle_count << "\n";
    for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(body.vertex_count); ++i) out << body.vertices[i] << "\n";
    for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(body.triangle_count); ++i) out << body.triangles[i] << "\n";
    // The file must be closed here, since buffered output might otherwise not be on disk when the
    // separate Python process opens it.
    out.close();
    // The volume sums a . (b x c) / 6 over the triangles, which is independent of the origin only
    // for a closed surface. Vertices are matched by position rounded to 6 decimals because the
    // faces of a body may carry their own copies of a corner. A directed edge must occur once and
    // its reverse once, which catches both holes and flipped triangles. Edges whose two ends weld
    // together are skipped.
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
    // The path is passed as the script's first argument, which it opens as sys.argv[1].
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
    // The base set-up runs first, so the plot scale assigned here is the one the tests see. It is
    // set again before each test, which keeps them independent of the order in which they run.
    void SetUp() override {
        InterpretationTest::SetUp();
        view3d::world_display().PlotScale = 10000.0f;
    }
};

// Checks the eight-corner shapes against one table. Length runs north along y, and for the box and
// prism Width runs east and Depth down. Lengths of -1e32 count as unset and come out as 12.5, and
// the edge and disk rows carry Width and Depth values that must be ignored.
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
    // The top column tells centred shapes from hanging ones. The box is centred on Top, so it
    // reaches 100 + 20 / 2 = 110, and the 12.5 shapes reach 100 + 6.25. The prism and the plate
    // hang below Top and stop at 100.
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
        // Eight vertices and twelve triangles mean that the six faces share their corners, with
        // two triangles each. These are assertions because the measurements after them mean little
        // for another shape.
        ASSERT_EQ(body.vertex_count, 8) << c.name;
        ASSERT_EQ(body.triangle_count, 12) << c.name;
        const Extent e = extent_of(body);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(e.size(a), c.size[static_cast<std::size_t>(a)], 1e-3) << c.name << a;
        EXPECT_NEAR(e.centre(0), 1000, 1e-3) << c.name;
        EXPECT_NEAR(e.high[2], c.top, 1e-3) << c.name;
        const Closure closure = numpy_closure(dir, body);
        // The tolerance is a thousandth of the expected volume, as the volumes run from about 1953
        // for the point to 100000 for the box.
        EXPECT_NEAR(closure.volume, c.volume, 1e-3 * c.volume) << c.name;
        EXPECT_TRUE(closure.manifold) << c.name;
    }
}

// Shearing moves the lower edge sideways but keeps the horizontal thickness of 10 and the vertical
// extent of 50, so the volume stays 100 * 10 * 50. A rigid turn would give an east extent of about
// 42.4 instead of 60.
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
    // With the thickness centred on the point, y would run from 2005 down to about 1945, clear of
    // the 1950 bound. A dip to the north would leave the low side near 1995, so this line fixes
    // the direction that the size checks cannot show.
    EXPECT_LT(e.low[1], 2000 - 50);          // dipping toward strike + 90: south
    // Without Width the plate is the flat rectangle.
    plate.Width = 0;
    body = convert(plate);
    EXPECT_EQ(body.vertex_count, 4);
    EXPECT_EQ(body.triangle_count, 2);
}

TEST_F(BodyTest, SpheresAndCylindersComeFromTheirBuildersAtTheirPosition) {
    // For a sphere only Length counts, as the diameter. The 99 and 77 would show up in the extents
    // if Width or Depth were read. The tolerance of 0.5 allows for flat facets that do not quite
    // reach the true surface.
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
    // Only the sign of the volume is checked, because flat facets enclose a little less than a
    // true cylinder. A positive value means the triangles face outward.
    EXPECT_GT(c.volume, 0.0);
    EXPECT_TRUE(c.manifold);

    // With neither cross-section size the cylinder has no radius to build from and the body comes
    // back empty.
    cylinder.Width = 0;
    cylinder.Depth = 0;
    EXPECT_EQ(convert(cylinder).vertex_count, 0);
}

// The ratio of height to width shows which property was used. The slot after the first match holds
// 3, so a search that went on past an unreadable value would give something other than a round
// section.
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

// Types without a solid still report a property. With everything unset the answer is
// susceptibility at -1, and once one value is set, that one is reported with its own name and
// code.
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
    // Six floats are two rows of one point with three coordinates. One point forms no segment, so
    // there is nothing to span with triangles.
    f.Vertices.assign(6, 0.0f);
    EXPECT_EQ(convert(f).triangle_count, 0);
}

// Feature vertices are offsets that the conversion adds to the feature's position. The slot
// function takes row, point and coordinate counted from 1, then the number of points in a row.
TEST_F(BodyTest, RibbonsAndPolygonSetsTakeTheirVerticesFromTheFeaturePosition) {
    InterpretationFeature ribbon = feature(101, 0, 0, 0);
    ribbon.VertexCount = 3;
    ribbon.Vertices.assign(18, 0.0f);
    // The second row repeats the first 50 lower, so three points give 2 * 3 vertices and two
    // segments of two triangles each. The lowest z is Top minus 50, which is 50.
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
    // The walls between the two squares take 4 * 2 = 8 triangles, so a count above 8 means the
    // ends are covered as well.
    ASSERT_GT(body.triangle_count, 8);
    const Extent e = extent_of(body);
    EXPECT_NEAR(e.size(0), 30, 1e-9);
    EXPECT_NEAR(e.size(2), 20, 1e-9);
}

TEST_F(BodyTest, SubdivisionCutsFacesThatNeedItAndLeavesTheRestWhole) {
    InterpretationFeature box = feature(3, 100, 100, 100);
    box.maxTriangleSize = 30;
    FacetBody body = convert(box);
    // A side of 100 with a limit of 30 is cut into 4 cells, as 100 / 30 is rounded up. Each face
    // then has 5 * 5 vertices and 4 * 4 * 2 triangles, which over six faces makes 150 and 192.
    EXPECT_EQ(body.vertex_count, 150);
    EXPECT_EQ(body.triangle_count, 192);
    Closure c = numpy_closure(dir, body);
    EXPECT_NEAR(c.volume, 1e6, 1);
    // The subdivided faces do not share vertices, so this holds only if the grid points along a
    // common edge land on the same positions from both sides.
    EXPECT_TRUE(c.manifold);

    box = feature(3, 10, 10, 10);  // no face needs a cut: the box stays as it was
    box.maxTriangleSize = 30;
    body = convert(box);
    EXPECT_EQ(body.vertex_count, 8);
    EXPECT_EQ(body.triangle_count, 12);

    box = feature(3, 40, 10, 10);  // the long faces are cut, the ends stay whole
    box.maxTriangleSize = 30;
    body = convert(box);
    // A side of 40 is cut in two while a side of 10 is left alone. The four long faces therefore
    // have two cells, or 4 triangles each, and the two ends have 2 triangles each, 20 in all.
    EXPECT_EQ(body.triangle_count, 4 * 4 + 2 * 2);
    EXPECT_NEAR(numpy_closure(dir, body).volume, 4000, 1e-3);

    // The diagonal alternates from cell to cell.
    ASSERT_GE(body.triangles.size(), 12u);
    // Two triangles of a cell are six consecutive indices. In the first cell slots 2 and 4 both
    // hold c, and in the second slots 7 and 9 both hold b, so each pair matches only for its own
    // diagonal.
    EXPECT_EQ(body.triangles[2], body.triangles[4]);   // first cell: (a, b, c), (a, c, d)
    EXPECT_EQ(body.triangles[7], body.triangles[9]);   // second cell: (a, b, d), (b, c, d)
}

// The shear has to be taken over the full depth extent and not from each small cell. The cut plate
// must then fill exactly the bounds of the uncut one, and the volume stays 100 * 60 * 10 whatever
// the dip and strike.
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
    // This is a reference to the shared current feature, so both assignments to f below change
    // what the item functions work on.
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = feature(3, 10, 10, 10);
    ThreeD_Graphic_Item& item = itemstest::make_item(5, "Box", 0, 1201);
    item.BinaryData = {0xB1, 0x04};
    item.BinaryDataLength = 2;
    OpenGL_display_list::store_interpretation_feature(5);
    // Clears the shared feature after it was stored, so the conversion can only succeed by loading
    // item 5 again. The last check confirms that the type was brought back.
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
    // Two faces of four corners with three coordinates need 24 floats, the top face in row 1 and
    // the bottom face in row 2.
    std::vector<float> v(24, 0.0f);
    Module_interpretation::plate_corner_vertices(10, 100, 200, 0, 0, 90, 0, 0, v);
    // Corners 1 and 2 are the ends of the near edge, corners 3 and 4 the ends of the far edge one
    // width away. The order goes around the face, starting at the end that lies along the strike.
    const float top[4][3] = {{0, 100, 0}, {0, -100, 0}, {10, -100, 0}, {10, 100, 0}};
    for (std::size_t j = 1; j <= 4; ++j)
        for (std::size_t k = 1; k <= 3; ++k) {
            EXPECT_NEAR(v[vertex_slot(1, j, k, 4)], top[j - 1][k - 1], 1e-4) << j << k;
            const double below = k == 3 ? -100.0 : top[j - 1][k - 1];
            EXPECT_NEAR(v[vertex_slot(2, j, k, 4)], below, 1e-4) << j << k;
        }
    EXPECT_GT(v[vertex_slot(2, 1, 1, 4)], 0.0f);  // cos(90 x 0.017453292) is not quite 0
}

// A plate struck 30 degrees east of north, dipping 60, plunging 10, its centre
// 20 along strike from the point: the top edge runs along the strike through
// the two ends, the far edge lies the width across it, and the bottom face lies
// the depth below, shifted down dip.
TEST(PlateCorners, AStruckPlungingPlateHasItsCornersAlongAndAcrossTheStrike) {
    const double k = 0.017453292, width = 10, depth = 100, length = 200, offset = 20;
    const double sS = std::sin(30 * k), cS = std::cos(30 * k), sP = std::sin(10 * k);
    // The sideways run that goes with the drop, depth / tan(dip). For a depth of 100 at 60 degrees
    // it is about 57.7.
    const double shift = std::cos(60 * k) * depth / std::sin(60 * k);
    std::vector<float> v(24, 0.0f);
    Module_interpretation::plate_corner_vertices(width, depth, length, offset, 30, 60, 0, 10, v);
    for (std::size_t j = 1; j <= 4; ++j) {
        // The offset moves the centre along the strike, so the ends lie at 100 + 20 = 120 and -100
        // + 20 = -80.
        const double along = j == 1 || j == 4 ? length / 2 + offset : -length / 2 + offset;
        const double across = j >= 3 ? width : 0.0;
        // The plunge only lowers points by their distance along strike and does not shorten the
        // horizontal length. Corner 1 comes out near (60, 103.9, -20.8).
        const double top[3] = {along * sS + across * cS, along * cS - across * sS, -along * sP};
        // Down dip is at a right angle to the strike, toward strike + 90. Corner 1 moves by about
        // (50, -28.9, -100) to (110, 75.1, -120.8).
        const double bottom[3] = {top[0] + shift * cS, top[1] - shift * sS, top[2] - depth};
        for (std::size_t c = 1; c <= 3; ++c) {
            EXPECT_NEAR(v[vertex_slot(1, j, c, 4)], top[c - 1], 1e-3) << "top " << j << " " << c;
            EXPECT_NEAR(v[vertex_slot(2, j, c, 4)], bottom[c - 1], 1e-3) << "bottom " << j << " " << c;
        }
    }
}

TEST(PlateCorners, DepthZeroAtFortyFiveDegreesAndAHorizontalPlate) {
    std::vector<float> v(24, 0.0f);
    Module_interpretation::plate_corner_vertices(10, 0, 200, 0, 0, 45, 0, 0, v);
    // A depth of 0 does not collapse the plate. At 45 degrees the bottom lies 1000 down and 1000
    // across.
    EXPECT_NEAR(v[vertex_slot(2, 1, 3, 4)], -1000, 1e-3);
    EXPECT_NEAR(v[vertex_slot(2, 1, 1, 4)], 1000, 1e-1);
    // With a dip of 0 the run depth / tan(dip) would divide by zero. The bottom is expected
    // straight below the top instead, at the given depth and with finite coordinates.
    Module_interpretation::plate_corner_vertices(10, 50, 200, 0, 0, 0, 0, 0, v);
    for (std::size_t j = 1; j <= 4; ++j) {
        EXPECT_TRUE(std::isfinite(v[vertex_slot(2, j, 1, 4)]));
        EXPECT_FLOAT_EQ(v[vertex_slot(2, j, 1, 4)], v[vertex_slot(1, j, 1, 4)]);
        EXPECT_FLOAT_EQ(v[vertex_slot(2, j, 3, 4)], -50.0f);
    }
    // Half of the 24 slots needed, which has to raise an exception and not write past the end of
    // the list.
    std::vector<float> short_list(12, 0.0f);
    EXPECT_THROW(Module_interpretation::plate_corner_vertices(1, 1, 1, 0, 0, 45, 0, 0, short_list), std::out_of_range);
}

// ---- the fault-body builder -----------------------------------------------------------

class BodyBuilderTest : public ::testing::Test {
protected:
    // A one-level body of the trace, sectioned.
    Module_BIF_builder::InterpretationBodyFeature& build(const std::vector<std::array<double, 2>>& trace, float dip,
                                                         float depth, float thickness) {
        // The builder counts points from 1, so both lists get an extra slot 0 that stays zero.
        std::vector<double> xs(trace.size() + 1), ys(trace.size() + 1);
        for (std::size_t i = 0; i < trace.size(); ++i) {
            xs[i + 1] = trace[i][0];
            ys[i + 1] = trace[i][1];
        }
        auto& table = Module_BIF_builder::body_features();
        Module_BIF_builder::allocate_feature_arrays(0, table, 1, static_cast<std::int32_t>(trace.size()), xs, ys, dip,
                                                    0.0f, depth, thickness);
        // The status starts at -1, so the check after the call passes only if the sectioning
        // really wrote 0.
        std::int32_t status = -1;
        Module_BIF_builder::BIF_calculate_body_section(0, table, status);
        EXPECT_EQ(status, 0);
        // The result refers to element 0 of the shared table. The next call to build overwrites
        // it, so a test must finish with one body before building another.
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
    // A mitred corner is longer than a unit normal by 1 / cos(half the turn). For a right angle
    // this is 1 / cos(45) = sqrt(2), which keeps the thickness even along both segments.
    EXPECT_NEAR(std::hypot(mid.OffsetX, mid.OffsetY), std::sqrt(2.0), 1e-5);

    // The two left normals, north and south, cancel when the trace doubles back, so no mitre can
    // be formed from them.
    auto& back = build({{0, 0}, {10, 0}, {0, 0}}, 60, 10, 2);
    EXPECT_FLOAT_EQ(back.Section[back.at(2, 0)].OffsetY, 1.0f);  // the segment before's left normal
}

TEST_F(BodyBuilderTest, DipsAreClampedAndNormalsAveragedAcrossTheWrap) {
    auto& flat = build({{0, 0}, {10, 0}}, 0, 1, 0);
    EXPECT_FLOAT_EQ(flat.Dip[flat.at(1, 1)], 1.0f);
    const auto& s = flat.Section[flat.at(1, 1)];
    // A dip of 0 would need an endless sideways run. Clamped to 1 degree, a depth of 1 moves the
    // point 1 / tan(1 degree), about 57.3.
    EXPECT_NEAR(std::hypot(s.X - 0.0, s.Y - 0.0), 1.0 / std::tan(1 * 0.017453292), 1e-2);
    auto& steep = build({{0, 0}, {10, 0}}, 180, 1, 0);
    EXPECT_FLOAT_EQ(steep.Dip[steep.at(1, 1)], 179.0f);
    // Normals at 170 and -170 degrees average to 180, not 0.
    const double a = 80 * 0.017453292;  // segments at azimuths 80 and 100: normals 170 and -170
    auto& wrap = build({{0, 0}, {10 * std::sin(a), 10 * std::cos(a)}, {20 * std::sin(a), 0}}, 60, 10, 0);
    // The absolute value is taken because 180 and -180 are the same direction and either sign may
    // come out.
    EXPECT_NEAR(std::fabs(wrap.DipDirection[wrap.at(2, 1)]), 180.0f, 0.01f);
}

TEST_F(BodyBuilderTest, SlabsAndSheetsHaveTheirCountsAndAClosedSlabItsVolume) {
    build({{0, 0}, {100, 0}, {200, 50}}, 90, 50, 10);
    std::int32_t vertices = 0, facets = 0;
    std::vector<std::int32_t> f;
    std::vector<double> v;
    Module_BIF_builder::build_body_from_feature(0, 1, 3, false, vertices, facets, f, v);
    // The terms are top, bottom, the two ends and the two long sides, where each face has its own
    // vertices. Here that is 6 + 6 + 8 + 12 = 32, with 4 + 4 + 4 + 8 = 20 facets.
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
    // The segments are 100 and about 111.8 long, which gives roughly 105900. The tolerance of 1000
    // leaves room for the mitred bend.
    EXPECT_NEAR(c.volume, (100 + std::hypot(100.0, 50.0)) * 10 * 50, 0.02 * 100 * 10 * 50);

    // The flag leaves out the bottom face, which takes away 2 vertices per point and 2 facets per
    // segment.
    Module_BIF_builder::build_body_from_feature(0, 1, 3, true, vertices, facets, f, v);
    EXPECT_EQ(vertices, 2 * 3 + 4 * 2 + 2 * 3 * 2);
    EXPECT_EQ(facets, 2 * 2 + 4 + 4 * 2);

    // A thickness of 0 gives a single sheet with one vertex per point and level, in place of the
    // closed slab.
    build({{0, 0}, {100, 0}}, 45, 50, 0);
    Module_BIF_builder::build_body_from_feature(0, 1, 2, false, vertices, facets, f, v);
    EXPECT_EQ(vertices, 4);
    EXPECT_EQ(facets, 2);
    EXPECT_NEAR(v[3 * 1 + 1], -50, 1e-3);  // level 1 of point 1, 50 south (dipping to the right)
}

// A trace allocated and sectioned on element 0 of the shared table with any level count
// and elevation, for the cases that set per-level values by hand.
Module_BIF_builder::InterpretationBodyFeature& allocate_trace(const std::vector<std::array<double, 2>>& trace,
                                                              std::int32_t levels, float dip, float z, float depth,
                                                              float thickness) {
    std::vector<double> xs(trace.size() + 1), ys(trace.size() + 1);
    for (std::size_t i = 0; i < trace.size(); ++i) {
        xs[i + 1] = trace[i][0];
        ys[i + 1] = trace[i][1];
    }
    auto& table = Module_BIF_builder::body_features();
    // Only allocates. The caller may change per-level values in the returned record first and then
    // has to call section before reading any section point.
    Module_BIF_builder::allocate_feature_arrays(0, table, levels, static_cast<std::int32_t>(trace.size()), xs, ys,
                                                dip, z, depth, thickness);
    return table[0];
}

void section(std::int32_t index = 0) {
    std::int32_t status = -1;
    Module_BIF_builder::BIF_calculate_body_section(index, Module_BIF_builder::body_features(), status);
    EXPECT_EQ(status, 0);
}

TEST_F(BodyBuilderTest, DipDirectionsAndMitredOffsetsAtEveryPointOfACorner) {
    // East then north: normals 180 (south) and 90 (east); the corner takes their mean.
    auto& r = build({{0, 0}, {10, 0}, {10, 10}}, 90, 10, 2);  // vertical: every level lies below the trace
    // The corner's offset is the sum of the left normals (0, 1) and (-1, 0), which for a right
    // angle is exactly the mitred vector. The dip direction there is the mean of 180 and 90.
    const struct {
        std::int32_t point;
        float dip_direction, offset_x, offset_y;
    } rows[] = {{1, 180, 0, 1}, {2, 135, -1, 1}, {3, 90, -1, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.point);
        EXPECT_NEAR(std::fabs(r.DipDirection[r.at(row.point, 1)]), row.dip_direction, 1e-3);
        for (std::int32_t j = 0; j <= 1; ++j) {
            const auto& s = r.Section[r.at(row.point, j)];
            EXPECT_NEAR(s.OffsetX, row.offset_x, 1e-5);
            EXPECT_NEAR(s.OffsetY, row.offset_y, 1e-5);
            EXPECT_NEAR(s.X1 - s.X, row.offset_x, 1e-5);  // half of thickness 2
            EXPECT_NEAR(s.Y1 - s.Y, row.offset_y, 1e-5);
            EXPECT_NEAR(s.X2 - s.X, -row.offset_x, 1e-5);
            EXPECT_NEAR(s.Y2 - s.Y, -row.offset_y, 1e-5);
        }
    }
}

TEST_F(BodyBuilderTest, SectionPointsStepDownTheDipFromTheTraceElevation) {
    // An eastward trace dips south; 45 degrees steps as far as it drops, 135 steps back north.
    const struct {
        // The step is depth / tan(dip) toward the dip direction. For a depth of 5 it is 5 to the
        // south at 45 degrees, and at 135 the tangent is negative, so the point moves north.
        float dip, north_step;
    } rows[] = {{45, -5}, {135, 5}, {90, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dip);
        auto& r = allocate_trace({{0, 0}, {10, 0}}, 1, row.dip, 100, 5, 2);
        section();
        for (std::int32_t i = 1; i <= 2; ++i) {
            const auto& top = r.Section[r.at(i, 0)];
            const auto& low = r.Section[r.at(i, 1)];
            EXPECT_DOUBLE_EQ(top.X, 10.0 * (i - 1));
            EXPECT_DOUBLE_EQ(top.Y, 0.0);
            EXPECT_FLOAT_EQ(top.Z, 100.0f);
            EXPECT_NEAR(low.X, 10.0 * (i - 1), 1e-4);
            EXPECT_NEAR(low.Y, row.north_step, 1e-4);
            EXPECT_FLOAT_EQ(low.Z, 95.0f);
            EXPECT_NEAR(top.SinAzimuth, 0.0f, 1e-6);
            // The stored azimuth is that of the dip direction, south, so its sine is 0 and its
            // cosine -1. It is not the azimuth of the trace, which runs east.
            EXPECT_NEAR(top.CosAzimuth, -1.0f, 1e-6);
            EXPECT_NEAR(low.SinDip, std::sin(row.dip * 0.017453292), 1e-6);
            EXPECT_NEAR(low.CosDip, std::cos(row.dip * 0.017453292), 1e-6);
            // The trace level has no segment above it, so it takes its dip from the first segment
            // below.
            EXPECT_FLOAT_EQ(top.SinDip, low.SinDip);
        }
    }
}

TEST_F(BodyBuilderTest, EachLevelStepsWithItsOwnValuesAndTheDeepestKeepsTheLastThickness) {
    auto& r = allocate_trace({{0, 0}, {10, 0}}, 2, 90, 0, 5, 2);
    for (const std::size_t size : {r.X.size(), r.Y.size(), r.Z.size()}) EXPECT_EQ(size, 3u);
    // Per-level arrays hold (points + 1) * (levels + 1) values, because point 0 is an unused slot
    // and level 0 stands for the trace itself.
    for (const std::size_t size : {r.DepthExtent.size(), r.Thickness.size(), r.Dip.size(), r.DipDirection.size(),
                                   r.Section.size()})
        EXPECT_EQ(size, 3u * 3u);
    for (std::int32_t i = 1; i <= 2; ++i) {  // level 1 is copied into level 2
        EXPECT_FLOAT_EQ(r.DepthExtent[r.at(i, 2)], 5.0f);
        EXPECT_FLOAT_EQ(r.Thickness[r.at(i, 2)], 2.0f);
        EXPECT_FLOAT_EQ(r.Dip[r.at(i, 2)], 90.0f);
        EXPECT_NEAR(std::fabs(r.DipDirection[r.at(i, 2)]), 180.0f, 1e-3);
        EXPECT_FLOAT_EQ(r.DepthExtent[r.at(i, 0)], 0.0f);  // level 0 stays zero
        r.DepthExtent[r.at(i, 2)] = 3;
        r.Thickness[r.at(i, 2)] = 6;
        // An out-of-range dip set by hand after allocation. Sectioning clamps it and writes the
        // result, 1, back into the record.
        r.Dip[r.at(i, 2)] = -10;
    }
    section();
    for (std::int32_t i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(r.Dip[r.at(i, 2)], 1.0f);
        const float half[] = {1, 3, 3};  // level j uses the thickness of segment j + 1, the deepest segment m's
        // Depths add up from level to level, so 5 and then 3 put level 2 at -8.
        const float z[] = {0, -5, -8};
        for (std::int32_t j = 0; j <= 2; ++j) {
            const auto& s = r.Section[r.at(i, j)];
            EXPECT_FLOAT_EQ(s.Z, z[j]);
            EXPECT_NEAR(s.Y1 - s.Y, half[j], 1e-5);
            EXPECT_NEAR(s.Y2 - s.Y, -half[j], 1e-5);
        }
        // A dip of 1 steps 3 / tan(1 degree) south below level 1.
        EXPECT_NEAR(r.Section[r.at(i, 2)].Y - r.Section[r.at(i, 1)].Y, -3 / std::tan(0.017453292), 0.05);
    }
    std::int32_t vertices = 0, facets = 0;
    Module_BIF_builder::count_body_facets(0, 1, 2, false, vertices, facets);
    EXPECT_EQ(vertices, 2 * 2 + 2 * 2 + 4 * 3 + 2 * 2 * 3);
    EXPECT_EQ(facets, 2 + 2 + 4 * 2 + 4 * 2);
}

TEST_F(BodyBuilderTest, OnePointAndCoincidentPointsPinchTheirEdges) {
    auto& one = build({{5, 5}}, 45, 10, 2);
    EXPECT_FLOAT_EQ(one.DipDirection[one.at(1, 1)], 0.0f);
    for (std::int32_t j = 0; j <= 1; ++j) {
        const auto& s = one.Section[one.at(1, j)];
        EXPECT_EQ(s.OffsetX, 0.0f);
        EXPECT_EQ(s.OffsetY, 0.0f);
        EXPECT_DOUBLE_EQ(s.X1, s.X);
        EXPECT_DOUBLE_EQ(s.Y2, s.Y);
    }
    // Without a segment the dip direction falls back to 0, north, so at 45 degrees the lower point
    // lies 10 north of y = 5.
    EXPECT_NEAR(one.Section[one.at(1, 1)].Y, 15.0, 1e-4);  // dips north
    std::int32_t vertices = 0, facets = 0;
    std::vector<std::int32_t> f;
    std::vector<double> v;
    Module_BIF_builder::build_body_from_feature(0, 1, 1, false, vertices, facets, f, v);
    EXPECT_EQ(vertices, 2 + 2 + 2 * 2 + 2 * 2 + 2 * 2);
    // A single point leaves the top, bottom and sides without segments, so only the two end faces
    // contribute facets, two each. The vertices of all the faces are still written.
    EXPECT_EQ(facets, 4);

    // The last two points coincide: the point before the zero-length segment keeps the
    // normal before it, and both pinch to a zero offset.
    auto& r = build({{0, 0}, {10, 0}, {10, 0}}, 60, 10, 2);
    const float dip_direction[] = {180, 180, 180};
    for (std::int32_t i = 1; i <= 3; ++i)
        EXPECT_NEAR(std::fabs(r.DipDirection[r.at(i, 1)]), dip_direction[i - 1], 1e-3);
    EXPECT_FLOAT_EQ(r.Section[r.at(1, 0)].OffsetY, 1.0f);
    for (std::int32_t i = 2; i <= 3; ++i) {
        EXPECT_EQ(r.Section[r.at(i, 0)].OffsetX, 0.0f);
        EXPECT_EQ(r.Section[r.at(i, 0)].OffsetY, 0.0f);
    }
    // The first two coincide: the first takes north (0) and pinches, the second takes the
    // next segment's unit left normal.
    auto& front = build({{0, 0}, {0, 0}, {10, 0}}, 60, 10, 2);
    EXPECT_FLOAT_EQ(front.DipDirection[front.at(1, 1)], 0.0f);
    EXPECT_EQ(front.Section[front.at(1, 0)].OffsetX, 0.0f);
    EXPECT_EQ(front.Section[front.at(1, 0)].OffsetY, 0.0f);
    EXPECT_NEAR(front.Section[front.at(2, 0)].OffsetX, 0.0f, 1e-6);
    EXPECT_NEAR(front.Section[front.at(2, 0)].OffsetY, 1.0f, 1e-6);
    EXPECT_NEAR(front.Section[front.at(3, 0)].OffsetY, 1.0f, 1e-6);
}

TEST_F(BodyBuilderTest, EveryFaceOfASlabEmitsItsVerticesAndWindingInOrder) {
    // East from (0,0) to (10,0), 45 degrees to the south, 5 deep, 2 thick.
    build({{0, 0}, {10, 0}}, 45, 5, 2);
    std::int32_t vertices = 0, facets = 0;
    std::vector<std::int32_t> f;
    std::vector<double> v;
    Module_BIF_builder::build_body_from_feature(0, 1, 2, false, vertices, facets, f, v);
    // Each of the 8 corners occurs three times, once for each face that meets there. The lower y
    // values are the upper ones, 1 and -1, shifted 5 south by the 45 degree dip.
    const double expected_vertices[][3] = {
        {0, 1, 0},   {0, -1, 0},  {10, 1, 0},  {10, -1, 0},                            // top
        {0, -4, -5}, {0, -6, -5}, {10, -4, -5}, {10, -6, -5},                         // bottom
        {0, 1, 0},   {0, -1, 0},  {0, -4, -5}, {0, -6, -5},                           // start
        {10, 1, 0},  {10, -1, 0}, {10, -4, -5}, {10, -6, -5},                         // end
        {0, 1, 0},   {0, -4, -5}, {10, 1, 0},  {10, -4, -5},                          // edge-1 side
        {0, -1, 0},  {0, -6, -5}, {10, -1, 0}, {10, -6, -5}};                         // edge-2 side
    // Opposite faces are wound in opposite order so that their normals all point outward. The
    // first top facet, for example, turns counterclockwise when seen from above.
    const std::int32_t expected_facets[][3] = {{0, 1, 2},    {2, 1, 3},    {4, 6, 5},    {5, 6, 7},
                                               {8, 10, 9},   {9, 10, 11},  {12, 13, 14}, {14, 13, 15},
                                               {16, 18, 17}, {17, 18, 19}, {20, 21, 22}, {22, 21, 23}};
    // The counts and list sizes are asserted first because the loops below index the lists
    // directly.
    ASSERT_EQ(vertices, 24);
    ASSERT_EQ(facets, 12);
    ASSERT_EQ(v.size(), 3u * 24);
    ASSERT_EQ(f.size(), 3u * 12);
    for (std::size_t k = 0; k < 24; ++k)
        for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(v[3 * k + c], expected_vertices[k][c], 1e-4) << k;
    for (std::size_t k = 0; k < 12; ++k)
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(f[3 * k + c], expected_facets[k][c]) << k;

    // Without a bottom the bottom face's four vertices and two facets go; the rest move up.
    Module_BIF_builder::build_body_from_feature(0, 1, 2, true, vertices, facets, f, v);
    ASSERT_EQ(vertices, 20);
    ASSERT_EQ(facets, 10);
    EXPECT_NEAR(v[3 * 4 + 1], 1, 1e-4);  // the start face follows the top
    // The third facet is now the first of the start face. It was 8, 10, 9 and drops by the four
    // bottom vertices to 4, 6, 5.
    EXPECT_EQ(f[3 * 2], 4);
    EXPECT_EQ(f[3 * 2 + 1], 6);
    EXPECT_EQ(f[3 * 2 + 2], 5);
}

TEST_F(BodyBuilderTest, APartOfTheTraceAndNegativeOrZeroThicknessSheets) {
    auto& r = build({{0, 0}, {10, 0}, {20, 0}}, 90, 5, 2);
    // Point 2 opens the range built below, yet a slab still results, so the thickness that decides
    // belongs to point 1 of the record and not to the start of the range.
    r.Thickness[r.at(2, 1)] = 0;  // only the first point's thickness decides slab or sheet
    std::int32_t vertices = 0, facets = 0;
    std::vector<std::int32_t> f;
    std::vector<double> v;
    Module_BIF_builder::build_body_from_feature(0, 2, 3, false, vertices, facets, f, v);
    EXPECT_EQ(vertices, 24);
    EXPECT_EQ(facets, 12);
    EXPECT_NEAR(v[0], 10, 1e-4);   // the top starts at point 2
    // The top face writes two vertices per point, so the third vertex is the first one of point 3.
    EXPECT_NEAR(v[3 * 2], 20, 1e-4);

    // A sheet lies on the section points at thickness 0 and half a negative thickness left of them.
    const struct {
        float thickness;
        double north;
    } rows[] = {{0, 0}, {-2, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.thickness);
        build({{0, 0}, {10, 0}}, 90, 5, row.thickness);
        Module_BIF_builder::build_body_from_feature(0, 1, 2, false, vertices, facets, f, v);
        ASSERT_EQ(vertices, 4);
        ASSERT_EQ(facets, 2);
        // A sheet is written point by point with its levels from the top down. For a thickness of
        // -2 it is shifted by 1 along the left normal, which is north for this eastward trace.
        const double expected[][3] = {{0, row.north, 0}, {0, row.north, -5}, {10, row.north, 0}, {10, row.north, -5}};
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(v[3 * k + c], expected[k][c], 1e-4) << k;
        const std::int32_t expected_facets[] = {0, 1, 2, 2, 1, 3};
        for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(f[k], expected_facets[k]);
    }
}

TEST_F(BodyBuilderTest, BadIndicesAndUnallocatedRecordsAreRaisedOrSkipped) {
    std::vector<Module_BIF_builder::InterpretationBodyFeature> table(2);
    const std::vector<double> xs{0, 0, 10}, ys{0, 0, 0};
    EXPECT_THROW(Module_BIF_builder::allocate_feature_arrays(2, table, 1, 2, xs, ys, 45, 0, 5, 2), std::out_of_range);
    EXPECT_THROW(Module_BIF_builder::allocate_feature_arrays(-1, table, 1, 2, xs, ys, 45, 0, 5, 2), std::out_of_range);
    // Three points need slots 1 to 3, but the lists end at slot 2.
    EXPECT_THROW(Module_BIF_builder::allocate_feature_arrays(1, table, 1, 3, xs, ys, 45, 0, 5, 2), std::out_of_range);
    Module_BIF_builder::allocate_feature_arrays(1, table, 1, 2, xs, ys, 45, 0, 5, 2);
    EXPECT_EQ(table[1].PointCount, 2);
    EXPECT_TRUE(table[0].X.empty());

    // Sectioning skips what it cannot reach and still reports 0.
    std::int32_t status = -1;
    // Unlike allocation, sectioning does not throw for an index past the end of the table.
    Module_BIF_builder::BIF_calculate_body_section(2, table, status);
    EXPECT_EQ(status, 0);
    status = -1;
    // Counts without arrays behind them imitate a record that was never allocated.
    table[0].PointCount = 3;
    table[0].LevelCount = 1;
    Module_BIF_builder::BIF_calculate_body_section(0, table, status);
    EXPECT_EQ(status, 0);
    status = -1;
    Module_BIF_builder::BIF_calculate_body_section(1, table, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(table[1].Section[table[1].at(2, 1)].X, 10, 1e-4);
    // A record whose arrays fall short of its counts, in any one array, is left as it was.
    const auto shorten = [](auto& array) { array.pop_back(); };
    for (int which = 0; which < 4; ++which) {
        SCOPED_TRACE(which);
        // Allocates afresh on each pass, so only one array is short at a time and the section
        // points left by the earlier call are cleared.
        Module_BIF_builder::allocate_feature_arrays(1, table, 1, 2, xs, ys, 45, 0, 5, 2);
        auto& r = table[1];
        if (which == 0) shorten(r.Thickness);
        if (which == 1) shorten(r.Dip);
        if (which == 2) shorten(r.DipDirection);
        if (which == 3) shorten(r.DepthExtent);
        status = -1;
        Module_BIF_builder::BIF_calculate_body_section(1, table, status);
        EXPECT_EQ(status, 0);
        // A sectioned record would hold 10 here and an offset of 1 on the next line, so the zeros
        // show that nothing was written.
        EXPECT_EQ(r.Section[r.at(2, 0)].X, 0.0);
        EXPECT_EQ(r.Section[r.at(1, 0)].OffsetY, 0.0f);
    }

    std::int32_t vertices = 0, facets = 0;
    std::vector<std::int32_t> f;
    std::vector<double> v;
    // The size of the shared table is the first index past its end.
    const auto shared = static_cast<std::int32_t>(Module_BIF_builder::body_features().size());
    EXPECT_THROW(Module_BIF_builder::count_body_facets(shared, 1, 2, false, vertices, facets), std::out_of_range);
    EXPECT_THROW(Module_BIF_builder::build_body_from_feature(shared, 1, 2, false, vertices, facets, f, v),
                 std::out_of_range);
    build({{0, 0}, {10, 0}}, 45, 5, 2);
    EXPECT_THROW(Module_BIF_builder::build_body_from_feature(0, 1, 3, false, vertices, facets, f, v),
                 std::out_of_range);
    // Points are counted from 1, so a range that starts at 0 is refused, as is one that runs past
    // the last point.
    EXPECT_THROW(Module_BIF_builder::build_body_from_feature(0, 0, 2, false, vertices, facets, f, v),
                 std::out_of_range);
    // Empties the shared record but leaves its counts claiming two points. Building throws on such
    // a record, while sectioning skips it and reports 0.
    Module_BIF_builder::body_features()[0] = Module_BIF_builder::InterpretationBodyFeature{};
    Module_BIF_builder::body_features()[0].PointCount = 2;
    Module_BIF_builder::body_features()[0].LevelCount = 1;
    EXPECT_THROW(Module_BIF_builder::build_body_from_feature(0, 1, 2, false, vertices, facets, f, v),
                 std::out_of_range);
}

} // namespace
