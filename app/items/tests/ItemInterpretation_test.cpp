// Interpretation feature items turned into geometry: the VRML text the
// primitives write for a feature while a model is exported tells where the point,
// the body and the label went; the OpenGL state left after drawing tells what the
// line style and the label colour set.
#include "app/items/OpenGL_display_list.h"
#include "app/items/tests/RecordFixtures.h"

#include "app/graphics/tests/VrmlParseCheck.h"

#include "app/scene/Desaturation.h"
#include "app/scene/MeshBuffer.h"
#include "app/scene/Module_interpretation.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/WorldDisplay.h"
#include "base/ByteReader.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OffscreenGl.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace OpenGL_display_list;

using Point = std::array<double, 3>;

// ---- reading the VRML text back ------------------------------------------------------

std::vector<std::string> lines_of(const std::string& text) {
    // The text is cut at line feeds, and a carriage return before one is dropped, so output with
    // either line ending reads the same. Empty lines inside the text are kept, while a final line
    // feed adds no extra entry.
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// Finds digits wherever they stand, even inside a word, so callers pass only the part of a line
// they mean. "translation 20.5 40 0" gives {20.5, 40, 0}. Commas and brackets between the numbers
// are passed over, and exponents such as 1e-3 are read as one number.
std::vector<double> numbers_in(const std::string& text) {
    static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
    std::vector<double> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod(it->str()));
    return out;
}

// The translations of every Transform, in order.
std::vector<Point> translations(const std::string& vrml) {
    // Only a translation whose three numbers stand on the keyword's own line is taken. The tests
    // lean on the order: the feature's point comes first and its label last, which is why they can
    // read the label with back().
    std::vector<Point> out;
    for (const std::string& line : lines_of(vrml)) {
        const auto at = line.find("translation ");
        if (at == std::string::npos) continue;
        const std::vector<double> v = numbers_in(line.substr(at));
        if (v.size() >= 3) out.push_back({v[0], v[1], v[2]});
    }
    return out;
}

// Counts plain substrings, resuming one character after each hit. A search word must therefore be
// long enough not to match part of another node's name, hence "geometry Text" rather than "Text".
std::size_t count_of(const std::string& text, const std::string& word) {
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// The points of every multi-line coordinate list.
std::vector<Point> listed_points(const std::string& vrml) {
    // A list opened and closed on one line is left out, as are numbers on the opening and closing
    // lines. Points of several lists follow one another in the result, so an index into it depends
    // on the order in which the shapes were written.
    std::vector<Point> out;
    bool inside = false;
    for (const std::string& line : lines_of(vrml)) {
        if (line.find("point [") != std::string::npos && line.find(']') == std::string::npos) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (line.find(']') != std::string::npos) {
            inside = false;
            continue;
        }
        const std::vector<double> v = numbers_in(line);
        if (v.size() == 3) out.push_back({v[0], v[1], v[2]});
    }
    return out;
}

// The lengths of the index rows of every line set (indices before each -1).
std::vector<std::size_t> line_rows(const std::string& vrml) {
    // A row counts only if its last number is -1, and that terminator is not included: "0, 1, -1"
    // gives 2. Each row has to stand on a line of its own, after the line that opens the list.
    std::vector<std::size_t> out;
    bool inside = false;
    for (const std::string& line : lines_of(vrml)) {
        if (line.find("coordIndex [") != std::string::npos) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (line.find(']') != std::string::npos) {
            inside = false;
            continue;
        }
        const std::vector<double> v = numbers_in(line);
        if (!v.empty() && v.back() == -1) out.push_back(v.size() - 1);
    }
    return out;
}

// The limits start inside out so that the first point replaces both of them. An empty point list
// leaves them at 1e300 and -1e300, which makes the tests' comparisons fail instead of passing on
// nothing.
struct Extent {
    Point low{1e300, 1e300, 1e300};
    Point high{-1e300, -1e300, -1e300};
};
Extent extent_of(const std::vector<Point>& points) {
    Extent e;
    for (const Point& p : points)
        for (std::size_t a = 0; a < 3; ++a) {
            e.low[a] = std::min(e.low[a], p[a]);
            e.high[a] = std::max(e.high[a], p[a]);
        }
    return e;
}

// ---- the fixture -----------------------------------------------------------------------

InterpretationFeature& new_feature(std::int32_t type) {
    // There is a single current feature, and the returned reference is to it. Two references taken
    // in one test, such as f and g, name the same object, and the second call wipes what was set
    // through the first.
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = InterpretationFeature{};
    f.FeatureType = type;
    f.East = 10;
    f.North = 20;
    f.Top = 0;
    f.Length = 10;
    f.Width = 2;
    f.Depth = 3;
    f.SettingsBlock[0] = 2.5f;
    // -1e32 marks a value as not set. Here it asks for the default label offset, which the drawing
    // then writes over it; the size tests use the same mark for a missing Depth.
    f.SettingsBlock[4] = -1e32f;
    f.numSectors = 8;
    f.numSegments = 1;
    return f;
}

// Vertex i (1-based) of the feature's table gets points p1 and p2 (relative).
void set_vertex(InterpretationFeature& f, std::int32_t i, Point p1, Point p2) {
    // VertexCount must be set before the first call, since it fixes the table's stride. The table
    // holds all x values, then all y, then all z, with p1 and p2 side by side within an axis. With
    // m = 3 and i = 2, at is 2, so the y of p2 lands at 2 + 1 + 6 = 9. The index i has to lie
    // between 1 and m.
    const std::size_t m = static_cast<std::size_t>(f.VertexCount);
    f.Vertices.resize(6 * m, 0.0f);
    const std::size_t at = 2 * static_cast<std::size_t>(i - 1);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        f.Vertices[at + 2 * m * axis] = static_cast<float>(p1[axis]);
        f.Vertices[at + 1 + 2 * m * axis] = static_cast<float>(p2[axis]);
    }
}

// Needs no GL context: shapes are judged by the VRML text caught in a string stream. The settings
// changed here are global, so SetUp starts from a fresh scene and TearDown puts the font list,
// output transform, view and drawing state back for the tests that follow.
class InterpretationGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        itemstest::fresh_scene();
        view3d::reset_view_state();
        view3d::desaturation() = view3d::Desaturation{};
        Module_interpretation::reset_state();
        OpenGL::font_list_base()[0] = 1;  // labels are written as VRML text only
    }
    void TearDown() override {
        OpenGL::font_list_base()[0] = 0;
        output_transform() = OutputTransform{};
        view3d::reset_view_state();
        graphics::reset_drawing_state();
    }

    // Stores the current feature in an item and processes its record while a VRML
    // export is open; the text written.
    std::string exported(std::int32_t& status, std::int16_t code = 1201) {
        // The item starts with nothing but its record code; storing the feature then fills in the
        // record from the current feature. A test therefore has to finish setting up the feature
        // before it calls this.
        ThreeD_Graphic_Item& it = itemstest::make_item(5, "Feature", 0, 1201);
        itemstest::set_geometry(it, fixtures::code(code));
        store_interpretation_feature(5);
        std::ostringstream out;
        graphics::DrawingState& d = graphics::drawing_state();
        d.display_list_mode = 0;
        d.output_file_number = 1;
        d.output_file = &out;
        // Positions count from 1, so 3 is the first byte after the two-byte record code. For the
        // same reason a fully read record ends at BinaryDataLength + 1, the value kept in end.
        position = 3;
        // 7 is a marker that differs from the outcomes the tests expect, 0 and -1, so either of
        // those proves that the call really set the status.
        status = 7;
        process_interpretation_item(code, it, position, 0, status);
        // The drawing state holds a pointer to the local stream, so it has to be cleared before
        // this function returns and the stream is destroyed.
        d.output_file = nullptr;
        d.output_file_number = 0;
        d.display_list_mode = -1;
        end = it.BinaryDataLength + 1;
        return out.str();
    }
    // For features that should draw without trouble. The status check is not fatal, so the text is
    // still returned and the caller's own comparisons still run and report.
    std::string exported() {
        std::int32_t status = 0;
        std::string text = exported(status);
        EXPECT_EQ(status, 0);
        return text;
    }

    platform::ScopedScriptedUi ui;
    std::int32_t position = 0;
    std::int32_t end = 0;
};

// ---- the point and the label ---------------------------------------------------------------

TEST_F(InterpretationGeometryTest, APointHasItsLabelHalfAUnitToThePlusXSideAndKeepsThatOffset) {
    view3d::world_display().WorldScale = 2.0f;
    new_feature(0).Label = "P1";
    const std::string vrml = exported();
    EXPECT_EQ(position, end);
    EXPECT_EQ(count_of(vrml, "geometry PointSet"), 1u);
    EXPECT_EQ(count_of(vrml, "string  \"P1\""), 1u);
    // C = (10 x 2, 20 x 2, 0); the label at C + 0.5 display units in x.
    EXPECT_EQ(translations(vrml), (std::vector<Point>{{20, 40, 0}, {20.5, 40, 0}}));
    // The default offset is stored back in the feature in unscaled units: 0.5 display units at
    // WorldScale 2 is 0.25. Drawing again at another scale then moves the label together with the
    // model.
    const InterpretationFeature& f = Module_interpretation::current_feature();
    EXPECT_FLOAT_EQ(f.SettingsBlock[4], 0.25f);
    EXPECT_EQ(f.SettingsBlock[5], 0.0f);
    EXPECT_EQ(f.SettingsBlock[6], 0.0f);
}

TEST_F(InterpretationGeometryTest, TheDefaultOffsetClearsTheBodysRadius) {
    // The label's x is East plus the radius plus the half unit: 10 + 5 + 0.5 = 15.5. For the next
    // three types the clearance is 15 / 3 / 2 = 2.5, which gives 10 + 2.5 + 0.5 = 13.
    new_feature(1).Label = "S";  // a sphere of diameter Length 10
    EXPECT_EQ(translations(exported()).back(), (Point{15.5, 20, 0}));
    // Box, prism and ellipsoid: half the mean of the set sizes, (2 + 10 + 3) / 3 / 2.
    for (std::int32_t type : {2, 3, 4}) {
        new_feature(type).Label = "B";
        EXPECT_EQ(translations(exported()).back(), (Point{13.0, 20, 0})) << "type " << type;
    }
    // Other types keep no clearance beyond the half unit; an unset size is left out
    // of the mean.
    new_feature(5).Label = "L";
    EXPECT_EQ(translations(exported()).back(), (Point{10.5, 20, 0}));
    // With Depth unset the mean covers two sizes only: (2 + 10) / 2 = 6, half of it is 3, and the
    // label goes to 10 + 3 + 0.5 = 13.5. Counting the mark as a size would throw the label far
    // away.
    InterpretationFeature& f = new_feature(3);
    f.Label = "B";
    f.Depth = -1e32;
    EXPECT_EQ(translations(exported()).back(), (Point{13.5, 20, 0}));
}

TEST_F(InterpretationGeometryTest, AGivenLabelOffsetIsScaledAndNotExaggerated) {
    view3d::world_display().WorldScale = 2.0f;
    view3d::world_display().VerticalExaggeration = 3.0f;
    InterpretationFeature& f = new_feature(0);
    f.Top = 1;
    f.Label = "P";
    f.SettingsBlock[4] = 1;
    f.SettingsBlock[5] = -2;
    f.SettingsBlock[6] = 0.5f;
    // The point's height takes both factors, 1 x 2 x 3 = 6. The offset takes the scale alone: x is
    // 20 + 1 x 2 = 22, y is 40 - 2 x 2 = 36 and z is 6 + 0.5 x 2 = 7. An exaggerated offset would
    // have put z at 9.
    EXPECT_EQ(translations(exported()), (std::vector<Point>{{20, 40, 6}, {22, 36, 7}}));
}

TEST_F(InterpretationGeometryTest, ABlankLabelOrALabelOfNoSizeWritesNoText) {
    new_feature(0).Label = "   ";
    std::string vrml = exported();
    EXPECT_EQ(count_of(vrml, "geometry Text"), 0u);
    // With no text to place, the default offset is not worked out and the unset mark survives. A
    // label given later can still get its default position.
    EXPECT_EQ(Module_interpretation::current_feature().SettingsBlock[4], -1e32f);
    InterpretationFeature& f = new_feature(0);
    f.Label = "P";
    f.SettingsBlock[0] = 0.0f;
    vrml = exported();
    EXPECT_EQ(count_of(vrml, "geometry PointSet"), 1u);
    EXPECT_EQ(count_of(vrml, "geometry Text"), 0u);
}

// ---- bodies ----------------------------------------------------------------------------------

TEST_F(InterpretationGeometryTest, ADiskOfWidthTwoReachesFiveAcrossAndTenAlong) {
    // The feature lies at East 10 and North 20, so the limits read as 10 - 5 to 10 + 5 in x and 20
    // - 10 to 20 + 10 in y.
    new_feature(13);
    const Extent e = extent_of(listed_points(exported()));
    EXPECT_NEAR(e.low[0], 5.0, 1e-4);
    EXPECT_NEAR(e.high[0], 15.0, 1e-4);
    EXPECT_NEAR(e.low[1], 10.0, 1e-4);
    EXPECT_NEAR(e.high[1], 30.0, 1e-4);
    EXPECT_NEAR(e.high[2], 3.0, 1e-4);  // the vertical tube's length is the Depth
}

TEST_F(InterpretationGeometryTest, ACylinderWithEccentricityZeroIsRound) {
    // Zero and a negative value both fall back to a round section, so a property left at 0 does
    // not flatten the body to nothing.
    for (const char* value : {"0", "-2"}) {
        InterpretationFeature& f = new_feature(6);
        f.Depth = 2;
        // Extents are measured on the corner points of a polygon, not on a true circle. A sector
        // count divisible by four allows corners on both axes, so that the measured width can
        // equal the full diameter.
        f.numSectors = 16;
        f.PropertyName[1] = "eccentricity";
        f.PropertyValue[1] = value;
        const Extent e = extent_of(listed_points(exported()));
        EXPECT_NEAR(e.high[0] - e.low[0], 4.0, 1e-4) << value;   // diameter 2 Sx
        EXPECT_NEAR(e.high[2] - e.low[2], 4.0, 1e-4) << value;   // the same across z
        EXPECT_NEAR(e.high[1] - e.low[1], 10.0, 1e-4) << value;  // length Sy
    }
    InterpretationFeature& f = new_feature(6);
    f.Depth = 2;
    f.numSectors = 16;
    // The property is found in another slot, by a shortened name in capitals, so neither its place
    // nor its case matters. Its value acts as the ratio of the z axis to the x axis: 4 x 0.5 = 2.
    f.PropertyName[2] = "ECCENT";
    f.PropertyValue[2] = "0.5";
    const Extent e = extent_of(listed_points(exported()));
    EXPECT_NEAR(e.high[2] - e.low[2], 2.0, 1e-4);
}

// The bottom face's shift in x of a prism, which the spec puts at skew factor x Sz.
double prism_shift(const std::string& vrml) {
    // The top face is recognised by z near 0, so the feature's Top has to be 0. Both faces have
    // the same outline, and comparing their smallest x therefore gives the shift directly,
    // whatever the order of the points.
    const std::vector<Point> points = listed_points(vrml);
    double top = 1e300, bottom = 1e300;
    for (const Point& p : points) {
        if (std::fabs(p[2]) < 1e-3) top = std::min(top, p[0]);
        if (p[2] < -1e-3) bottom = std::min(bottom, p[0]);
    }
    return bottom - top;
}

TEST_F(InterpretationGeometryTest, APrismTakesItsSkewFromTheFirstPropertyNamedSoOnly) {
    InterpretationFeature& f = new_feature(4);
    f.Depth = 4;
    EXPECT_NEAR(prism_shift(exported()), 0.0, 1e-3);
    new_feature(4).Depth = 4;
    Module_interpretation::current_feature().PropertyName[1] = "Skew";
    Module_interpretation::current_feature().PropertyValue[1] = "0.5";
    EXPECT_NEAR(prism_shift(exported()), 0.5 * 4.0, 1e-3);
    // The first name that matches decides, even when its value is not a number. "large" gives no
    // skew, and the search does not go on to the 0.5 in the next slot.
    InterpretationFeature& g = new_feature(4);
    g.Depth = 4;
    g.PropertyName[1] = "skew factor";
    g.PropertyValue[1] = "large";
    g.PropertyName[2] = "SKEW";
    g.PropertyValue[2] = "0.5";
    EXPECT_NEAR(prism_shift(exported()), 0.0, 1e-3);
}

TEST_F(InterpretationGeometryTest, FoldArcsRunFromTheirStartToTheirEndAngle) {
    new_feature(11);
    // n = max(2, whole part of 10 / 3) = 3: the strike line and four arcs.
    EXPECT_EQ(line_rows(exported()), (std::vector<std::size_t>{2, 9, 9, 9, 9}));
    // The arc now spans -60 to 80 degrees, 140 in all, and its 15 points make 14 steps of 10
    // degrees on average. The two properties sit in slots 1 and 3 and are found by name.
    InterpretationFeature& f = new_feature(12);
    f.PropertyName[1] = "START ANGLE";
    f.PropertyValue[1] = "-60";
    f.PropertyName[3] = "End";
    f.PropertyValue[3] = "80";
    const std::string vrml = exported();
    EXPECT_EQ(line_rows(vrml), (std::vector<std::size_t>{2, 15, 15, 15, 15}));
    // The first arc point: (Sx sin a, ., Sx cos a - Sx) at a = -60 degrees, Sx = 2.
    const std::vector<Point> points = listed_points(vrml);
    // Points 0 and 1 belong to the strike line, so the first arc point has index 2. Its x is
    // -1.732 with no East of 10 added, because the fold's coordinates are local to the feature.
    ASSERT_GT(points.size(), 2u);
    EXPECT_NEAR(points[2][0], -1.732, 1e-3);
    EXPECT_NEAR(points[2][2], -1.0, 1e-3);
}

TEST_F(InterpretationGeometryTest, AFaultRibbonIsAStripAndAPolygonSetIsClosedWithoutPointOrLabel) {
    InterpretationFeature& f = new_feature(101);
    f.Label = "R";
    f.VertexCount = 3;
    set_vertex(f, 1, {0, 0, 0}, {0, 0, -5});
    set_vertex(f, 2, {10, 0, 0}, {10, 0, -5});
    set_vertex(f, 3, {20, 5, 0}, {20, 5, -5});
    std::string vrml = exported();
    // The mesh buffer still holds the ribbon after the export. Three vertices leave two gaps, each
    // filled with two triangles: 2 x 3 - 2 = 4.
    EXPECT_EQ(mesh_buffer().face_count, 4);  // 2 m - 2
    EXPECT_EQ(count_of(vrml, "geometry PointSet"), 1u);
    EXPECT_EQ(count_of(vrml, "geometry Text"), 1u);

    InterpretationFeature& g = new_feature(100);
    g.Label = "Set";
    g.VertexCount = 4;
    set_vertex(g, 1, {0, 0, 0}, {0, 0, -5});
    set_vertex(g, 2, {0, 10, 0}, {0, 10, -5});
    set_vertex(g, 3, {10, 10, 0}, {10, 10, -5});
    set_vertex(g, 4, {10, 0, 0}, {10, 0, -5});
    std::int32_t status = 0;
    vrml = exported(status);
    EXPECT_EQ(status, 0);
    // The outline closes from vertex 4 back to vertex 1, so four vertices have four gaps and 2 x 4
    // = 8 triangles. An open strip of the same vertices would have only 6.
    EXPECT_EQ(mesh_buffer().face_count, 8);  // the walls, 2 m
    EXPECT_EQ(count_of(vrml, "geometry PointSet"), 0u);
    EXPECT_EQ(count_of(vrml, "geometry Text"), 0u);
    EXPECT_EQ(count_of(vrml, "IndexedFaceSet"), 3u);  // two end faces and the walls
    const Extent e = extent_of(listed_points(vrml));
    EXPECT_NEAR(e.low[2], -5.0, 1e-4);
    EXPECT_NEAR(e.high[0], 20.0, 1e-4);
}

TEST_F(InterpretationGeometryTest, AnEightCornerBodyIsAHexahedronOfItsTopAndBottomPoints) {
    // Four vertices with two points each supply the eight corners. The coordinates are relative to
    // the feature, so x runs from 10 to 10 + 2 and y up to 20 + 2.
    InterpretationFeature& f = new_feature(102);
    f.VertexCount = 4;
    set_vertex(f, 1, {0, 0, -4}, {0, 0, 0});
    set_vertex(f, 2, {2, 0, -4}, {2, 0, 0});
    set_vertex(f, 3, {2, 2, -4}, {2, 2, 0});
    set_vertex(f, 4, {0, 2, -4}, {0, 2, 0});
    const std::string vrml = exported();
    const Extent e = extent_of(listed_points(vrml));
    EXPECT_NEAR(e.low[0], 10.0, 1e-4);
    EXPECT_NEAR(e.high[0], 12.0, 1e-4);
    EXPECT_NEAR(e.high[1], 22.0, 1e-4);
    EXPECT_NEAR(e.low[2], -4.0, 1e-4);
}

TEST_F(InterpretationGeometryTest, MalformedVertexBodiesAreReportedWithStatusMinusOne) {
    // One vertex leaves a ribbon no gap to fill, and five vertices do not make an eight-corner
    // body. Each case has to give exactly one message, and rfind with position 0 checks that the
    // message starts with the given text.
    InterpretationFeature& f = new_feature(101);
    f.VertexCount = 1;
    set_vertex(f, 1, {0, 0, 0}, {0, 0, -5});
    std::int32_t status = 0;
    exported(status);
    EXPECT_EQ(status, -1);
    InterpretationFeature& g = new_feature(102);
    g.VertexCount = 5;
    for (std::int32_t i = 1; i <= 5; ++i) set_vertex(g, i, {0, 0, 0}, {0, 0, 1});
    exported(status);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui->messages().size(), 2u);
    for (const std::string& m : ui->messages())
        EXPECT_EQ(m.rfind("An error occurred while processing the interpretation item: ", 0), 0u) << m;
}

// Sector and segment counts are the feature's own: beyond what a drawing can
// use they are refused with the item's message before anything is sized.
TEST_F(InterpretationGeometryTest, BodiesOfMoreSectorsOrSegmentsThanADrawingUsesAreRefused) {
    struct Case {
        std::int32_t type, sectors, segments;
    };
    // 2^30 sectors taken four times is 2^32, and adding 1 to 2147483647 already leaves the 32-bit
    // range, so the counts must be checked before they enter a size. The 4097 segments probe a
    // value just past a power of two.
    for (const Case c : {Case{6, 1 << 30, 1}, Case{6, 8, 2147483647}, Case{1, 1 << 30, 1}, Case{2, 8, 4097}}) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.sectors) + " " + std::to_string(c.segments));
        InterpretationFeature& f = new_feature(c.type);
        f.numSectors = c.sectors;
        f.numSegments = c.segments;
        std::int32_t status = 0;
        exported(status);
        EXPECT_EQ(status, -1);
        ASSERT_FALSE(ui->messages().empty());
        EXPECT_EQ(ui->messages().back().rfind("An error occurred while processing the interpretation item: ", 0), 0u)
            << ui->messages().back();
    }
    // The most a drawing uses is still drawn.
    ui->calls.clear();
    InterpretationFeature& f = new_feature(1);
    f.numSectors = 4096;
    f.numSegments = 4;
    std::int32_t status = -1;
    exported(status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ui->messages().empty());
}

// ---- modes ------------------------------------------------------------------------------------

TEST_F(InterpretationGeometryTest, UnderTheOutputTransformTheFeatureIsOnlyCopied) {
    new_feature(1).Label = "S";
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Feature", 0, 1201);
    itemstest::set_geometry(it, fixtures::code(1201));
    store_interpretation_feature(5);
    OutputTransform& t = output_transform();
    t.active = -1;
    t.scale = 2.0;
    t.offset = {1, 1, 1};
    // The transform works on this buffer, at the same offsets as in the item, so it must hold a
    // full copy of the item's bytes beforehand. The stream is opened as well, to show that nothing
    // is drawn into it in this mode.
    transform_output_buffer().assign(it.BinaryData.begin(), it.BinaryData.end());
    std::ostringstream out;
    graphics::DrawingState& d = graphics::drawing_state();
    d.display_list_mode = 0;
    d.output_file_number = 1;
    d.output_file = &out;
    std::int32_t at = 3;
    std::int32_t status = 7;
    process_interpretation_item(1201, it, at, 0, status);
    d.output_file = nullptr;
    d.output_file_number = 0;
    t = OutputTransform{};
    EXPECT_EQ(status, 0);
    // The position still moves to the end of the record although nothing is drawn, so that a
    // record after it would be read from the right place.
    EXPECT_EQ(at, it.BinaryDataLength + 1);
    EXPECT_TRUE(out.str().empty());
    // East is the first double after length, type, description, class and author.
    EXPECT_EQ(base::ByteReader::decode<double>(transform_output_buffer().data() + 2 + 20), 21.0);
}

TEST_F(InterpretationGeometryTest, BeforeOpenGLIsReadyNothingMoves) {
    new_feature(0);
    ThreeD_Graphic_Item& it = itemstest::make_item(5, "Feature", 0, 1201);
    itemstest::set_geometry(it, fixtures::code(1201));
    store_interpretation_feature(5);
    // A zero here stands for OpenGL not being ready. The call has to return before it touches its
    // outputs, so the start values 3 and 7 must both come back unchanged.
    graphics::drawing_state().gl_view_dc = 0;
    std::int32_t at = 3;
    std::int32_t status = 7;
    process_interpretation_item(1201, it, at, 0, status);
    graphics::drawing_state().gl_view_dc = 1;
    EXPECT_EQ(at, 3);
    EXPECT_EQ(status, 7);
}

TEST_F(InterpretationGeometryTest, TheExportedFeatureParsesAsVrml) {
    InterpretationFeature& f = new_feature(2);
    // Quotes in the label would end the VRML string early if written as they are. The check at the
    // end looks for them with a backslash in front, and the parser must have no complaint about
    // the three exports joined into one text.
    f.Label = "Ellipsoid \"E\"";
    std::string vrml = exported();
    new_feature(10);
    vrml += exported();
    new_feature(13);
    vrml += exported();
    const graphics_test::VrmlParse parse = graphics_test::parse_vrml_nodes(vrml);
    EXPECT_TRUE(parse.ran);
    EXPECT_EQ(parse.complaints, "");
    EXPECT_NE(parse.rewritten.find("Ellipsoid \\\"E\\\""), std::string::npos);
}

// ---- what drawing sets ---------------------------------------------------------------------

class InterpretationDrawingTest : public testsupport::GlTest {
protected:
    // The base class comes first, because it provides the context that GL calls need. TearDown
    // goes the other way round and restores the stipple to GL's defaults, factor 1 and all bits
    // set, before the base class finishes.
    void SetUp() override {
        testsupport::GlTest::SetUp();
        itemstest::fresh_scene();
        view3d::reset_view_state();
        view3d::desaturation() = view3d::Desaturation{};
        Module_interpretation::reset_state();
    }
    void TearDown() override {
        glDisable(GL_LINE_STIPPLE);
        glLineStipple(1, 0xFFFF);
        view3d::desaturation() = view3d::Desaturation{};
        graphics::reset_drawing_state();
        testsupport::GlTest::TearDown();
    }
    // Draws the current feature at once (no display list is being made).
    void draw() {
        // No output file is set, so the feature goes to OpenGL itself. The tests then query the
        // state left behind, not the pixels.
        ThreeD_Graphic_Item& it = itemstest::make_item(5, "Feature", 0, 1201);
        itemstest::set_geometry(it, fixtures::code(1201));
        store_interpretation_feature(5);
        std::int32_t at = 3;
        std::int32_t status = 7;
        process_interpretation_item(1201, it, at, 0, status);
        EXPECT_EQ(status, 0);
    }
    static std::array<GLfloat, 4> current_colour() {
        std::array<GLfloat, 4> c{};
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        return c;
    }
};

TEST_F(InterpretationDrawingTest, ALineStyleSetsItsStippleAndSwitchesItOffAfterTheBody) {
    new_feature(9).LineStyle = 3;  // a contact: lines
    draw();
    // Disabling the stipple changes only the enable flag. Pattern and repeat stay in the context,
    // so they can still be queried after the body is finished.
    GLint pattern = 0, repeat = 0;
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
    glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &repeat);
    EXPECT_EQ(pattern, 0xFF08);
    EXPECT_EQ(repeat, 2);
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
    // Each row is style, factor, pattern. Neighbouring rows differ in their pattern, so a style
    // that failed to set its own would show the one left by the previous drawing.
    for (const auto& [style, factor, bits] : std::vector<std::array<GLint, 3>>{{1, 1, 0x8888}, {2, 2, 0xF0F0},
                                                                                  {4, 2, 0x8080}, {5, 4, 0xF0F0}}) {
        new_feature(9).LineStyle = style;
        draw();
        glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
        glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &repeat);
        EXPECT_EQ(pattern, bits) << style;
        EXPECT_EQ(repeat, factor) << style;
    }
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(InterpretationDrawingTest, LineStyleZeroLeavesStipplingAsItWas) {
    // An arbitrary pattern with stippling switched on makes interference visible. Style 0 must
    // skip both the setting before the body and the switching off after it.
    glLineStipple(3, 0x1234);
    glEnable(GL_LINE_STIPPLE);
    new_feature(9).LineStyle = 0;
    draw();
    GLint pattern = 0;
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
    EXPECT_EQ(pattern, 0x1234);
    EXPECT_TRUE(glIsEnabled(GL_LINE_STIPPLE));
}

TEST_F(InterpretationDrawingTest, ALabelColourIsSetWithItsMaterialAndMinusOneKeepsTheColourInForce) {
    InterpretationFeature& f = new_feature(0);
    f.Label = "P";
    // The colour is packed with red in the lowest byte, then green, then blue, so 255 becomes (1,
    // 0, 0). The material is read from the front for one value and from the back for the other,
    // which covers both faces.
    f.LabelColour = 255;  // pure red
    glEnable(GL_LIGHTING);
    draw();
    const std::array<GLfloat, 4> red = current_colour();
    EXPECT_FLOAT_EQ(red[0], 1.0f);
    EXPECT_FLOAT_EQ(red[1], 0.0f);
    EXPECT_FLOAT_EQ(red[2], 0.0f);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    std::array<GLfloat, 4> specular{};
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular.data());
    EXPECT_FLOAT_EQ(specular[0], 0.2f);
    GLfloat shininess = 0;
    glGetMaterialfv(GL_BACK, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 64.0f);

    // The state is set to the opposite of what a coloured label leaves behind: green, lighting on,
    // colour material off. If -1 were treated as a colour, at least one of these would change.
    glColor3f(0.0f, 1.0f, 0.0f);
    glEnable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    InterpretationFeature& g = new_feature(0);
    g.Label = "P";
    g.LabelColour = -1;
    draw();
    EXPECT_FLOAT_EQ(current_colour()[1], 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
}

TEST_F(InterpretationDrawingTest, ADesaturatedViewDesaturatesTheLabelColour) {
    view3d::desaturation().DesaturationPercent = 100.0f;
    view3d::desaturation().DesaturationMode = 1;  // red/blue glasses
    InterpretationFeature& f = new_feature(0);
    f.Label = "P";
    f.LabelColour = 255 + 65536 * 255;  // magenta
    draw();
    const std::array<GLfloat, 4> c = current_colour();
    // The tolerance is much smaller than one colour level, so an unrounded 0.75 would fail against
    // 191 / 255, about 0.749.
    EXPECT_NEAR(c[0], 191.0f / 255.0f, 1e-6);  // 0.75 x red, rounded to a whole level
    EXPECT_NEAR(c[2], 191.0f / 255.0f, 1e-6);
}

} // namespace
