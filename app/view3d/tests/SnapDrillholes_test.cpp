// The drill-hole snapping file, written field by field by Python's struct module
// from the published layout: a sound file read whole, short and lying files
// refused with the set kept, the digitised points appended and snapped to, and
// the snapping drill holes drawn and named in the section windows.
#include "app/view3d/tests/View3dTestScene.h"

#include "app/scene/SectionState.h"
#include "app/view3d/OpenGL_pick.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/OpenGL_snap_drillholes.h"
#include "app/view3d/ViewOverlays.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Writes a .3dd file of two holes (DH001 vertical at (0, 0) with three samples,
// DH002 vertical at (10, 0) with two), fields "Grade" (numeric) and "Lith" (three
// categories: the text "Sand", the integer 42, the double 2.5; red, green, blue),
// a spare third hole slot, pick stride 1000, then spoils it as `variant` asks.
constexpr const char* kWriter = R"PY(
import struct, sys
path, variant = sys.argv[1], sys.argv[2]
def i32(*v): return struct.pack('<%di' % len(v), *v)
def f64(*v): return struct.pack('<%dd' % len(v), *v)
def text(s):
    b = s.encode('cp1252')
    return struct.pack('<H', len(b)) + b
holes, fields, points, table, stride, categories = 2, 2, 5, 3, 1000, 3
if variant == 'no_categories': categories = 0
if variant == 'fields_at_limit': fields = 32
if variant == 'holes_fill_table': holes = 3
if variant == 'stride_zero': stride = 0
if variant == 'stride_too_large': stride = 2**30
# The counts the header states; the lying variants state more than the file holds.
h = dict(holes=holes, fields=fields, points=points, table=table)
if variant == 'holes_above_table': h['holes'] = 4
if variant == 'lying_points': h['points'] = 2**31 - 1
if variant == 'lying_table': h['table'] = 100000000
if variant == 'too_many_fields': h['fields'] = 40
if variant == 'negative_points': h['points'] = -1
out = i32(h['holes'], h['fields'], h['points'], h['table'], 0, stride, categories, 0)
for name in ['', 'DH001', 'DH002', 'spare']:
    out += text(name)
ranges = [(1, 3), (4, 5), (0, 0)]
if variant == 'range_outside': ranges[1] = (4, 9)
for first, last in ranges:
    out += i32(first, last)
rows = [(0, 0, 0, 0, 5, 1), (0, 0, -10, 10, 12, 2), (0, 0, -20, 20, 20, 2), (10, 0, 0, 0, 8, 3), (10, 0, -10, 10, 9, 3)]
for x, y, z, depth, grade, lith in rows:
    out += f64(0, x, y, z, depth, grade, lith, *([0] * (fields - 2)), 0)
collars = [[0] * 6, [0, 0, 0, 0, 0, 1], [0, 10, 0, 0, 0, 1], [0] * 6]
for c in collars: out += f64(*c)
for h in range(holes + 1): out += f64(0, 1, 0, 0, 0)
for name in ['', 'Grade', 'Lith'] + [''] * 30: out += text(name)
out += i32(*([0, 0, 3 if variant != 'negative_field_categories' else -3] + [0] * 30))
out += i32(0, 0, 0, 0)
if categories > 0:
    out += struct.pack('<h', 8) + text('Sand')
    if variant == 'short_types':
        out += struct.pack('<hh', 2, -42)
        out += struct.pack('<hf', 4, 2.5)
    else:
        out += struct.pack('<hi', 3 if variant != 'bad_type' else 7, 42)
        out += struct.pack('<hd', 5, 2.5)
    out += i32(0x0000FF, 0x00FF00, 0xFF0000)
if variant == 'truncated_tail': out = out[:-3]
if variant == 'truncated_points': out = out[:200]
if variant == 'truncated_header': out = out[:20]
open(path, 'wb').write(out)
print(len(out))
)PY";

class SnapFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenGL::drillhole_snap_set() = OpenGL::DrillholeSnapSet{};
        sections::reset_section_state();
    }
    void TearDown() override {
        OpenGL::drillhole_snap_set() = OpenGL::DrillholeSnapSet{};
        sections::reset_section_state();
    }
    std::string write(const std::string& variant) {
        const std::string path = dir.file(variant + ".3dd");
        const auto out = oracle::run_python(dir, kWriter, path + " " + variant);
        EXPECT_TRUE(out.has_value()) << "python3 could not write the " << variant << " file";
        return path;
    }
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
};

TEST_F(SnapFileTest, ASoundFileIsReadWithItsHolesPointsAndCategories) {
    std::int32_t ierr = 0;
    const std::string path = write("valid");
    OpenGL::read_snap_drillholes(path, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_TRUE(ui->messages().empty());
    const OpenGL::DrillholeSnapSet& s = OpenGL::drillhole_snap_set();
    EXPECT_EQ(s.HoleCount, 2);
    EXPECT_EQ(s.FieldCount, 2);
    EXPECT_EQ(s.PointCount, 5);
    EXPECT_EQ(s.HoleTableSize, 3);
    EXPECT_EQ(s.PickStride, 1000);
    ASSERT_EQ(s.HoleNames.size(), 4u);
    EXPECT_EQ(s.HoleNames[1], "DH001");
    EXPECT_EQ(s.HoleNames[2], "DH002");
    EXPECT_EQ(s.HoleNames[3], "spare");
    EXPECT_EQ(s.HolePointRange[2], (std::array<std::int32_t, 2>{4, 5}));
    EXPECT_EQ(s.point(3, 3), -20.0);
    EXPECT_EQ(s.point(4, 1), 10.0);
    EXPECT_EQ(s.point(5, 5), 9.0);   // Grade of the last sample
    EXPECT_EQ(s.point(2, 6), 2.0);   // Lith of the second sample
    // A sample outside the table is refused, never read from the next row or
    // past the table's end.
    for (const auto& [row, column] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {0, 1}, {6, 1}, {5, -1}, {5, s.columns()}, {2, s.columns()}})
        EXPECT_THROW(s.point(row, column), std::out_of_range) << row << "," << column;
    EXPECT_EQ(s.HoleCollars[2][1], 10.0);
    EXPECT_EQ(s.HoleCollars[2][5], 1.0);
    EXPECT_EQ(s.HoleDirections[1][2], 1.0);
    EXPECT_EQ(s.FieldNames[1], "Grade");
    EXPECT_EQ(s.FieldNames[2], "Lith");
    EXPECT_EQ(s.FieldCategoryCounts[2], 3);
    ASSERT_EQ(s.CategoryCount, 3);
    EXPECT_EQ(s.CategoryValues[1].display_text(), "Sand");
    EXPECT_EQ(s.CategoryValues[2].type, 3);
    EXPECT_EQ(s.CategoryValues[2].number, 42.0);
    EXPECT_EQ(s.CategoryValues[3].number, 2.5);
    EXPECT_EQ(s.CategoryColours[3], 0xFF0000);
    EXPECT_EQ(sections::digitising_state().snap_file_path, path);
}

TEST_F(SnapFileTest, ShortLyingOrInconsistentFilesAreRefusedAndTheSetKept) {
    std::int32_t ierr = 0;
    OpenGL::read_snap_drillholes(write("valid"), ierr);
    ASSERT_EQ(ierr, 0);
    const std::string kept_path = sections::digitising_state().snap_file_path;
    struct Case {
        const char* variant;
        const char* reason;  // part of the message
    };
    const Case cases[] = {
        {"truncated_header", "too short"},
        {"truncated_points", "sample points"},
        {"truncated_tail", "categor"},
        {"lying_points", "sample points"},
        {"lying_table", "hole names"},
        {"holes_above_table", "hole table size"},
        {"too_many_fields", "field count"},
        {"range_outside", "outside rows"},
        {"bad_type", "type code"},
        {"negative_points", "point count -1 is negative"},
        {"negative_field_categories", "category count of a field -3 is negative"},
        {"stride_zero", "pick stride 0 is below 1"},
        {"stride_too_large", "too large for 2 holes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const std::string path = write(c.variant);
        ui->calls.clear();
        ierr = 0;
        OpenGL::read_snap_drillholes(path, ierr);
        EXPECT_EQ(ierr, -1);
        const auto messages = ui->messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("An error occurred while reading the drillhole dataset : ", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        const OpenGL::DrillholeSnapSet& s = OpenGL::drillhole_snap_set();
        EXPECT_EQ(s.HoleCount, 2);
        EXPECT_EQ(s.PointCount, 5);
        EXPECT_EQ(s.HoleNames.at(2), "DH002");
        EXPECT_EQ(s.CategoryCount, 3);
        EXPECT_EQ(sections::digitising_state().snap_file_path, kept_path);
    }
    ierr = 0;
    OpenGL::read_snap_drillholes(dir.file("missing.3dd"), ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(OpenGL::drillhole_snap_set().HoleCount, 2);
}

// The limits themselves are sound: 32 fields, and as many holes as the table has
// slots; the 16-bit integer and Single category values are read as well.
TEST_F(SnapFileTest, FilesAtTheirLimitsAndWithShortCategoryTypesAreRead) {
    std::int32_t ierr = 0;
    OpenGL::read_snap_drillholes(write("fields_at_limit"), ierr);
    ASSERT_EQ(ierr, 0) << (ui->messages().empty() ? "" : ui->messages()[0]);
    EXPECT_EQ(OpenGL::drillhole_snap_set().FieldCount, 32);
    EXPECT_EQ(OpenGL::drillhole_snap_set().point(5, 5), 9.0);
    EXPECT_EQ(OpenGL::drillhole_snap_set().point(5, 6), 3.0);
    EXPECT_EQ(OpenGL::drillhole_snap_set().FieldCategoryCounts[2], 3);

    OpenGL::read_snap_drillholes(write("holes_fill_table"), ierr);
    ASSERT_EQ(ierr, 0) << (ui->messages().empty() ? "" : ui->messages()[0]);
    EXPECT_EQ(OpenGL::drillhole_snap_set().HoleCount, 3);
    EXPECT_EQ(OpenGL::drillhole_snap_set().HoleDirections.size(), 4u);
    EXPECT_EQ(OpenGL::drillhole_snap_set().CategoryColours.at(3), 0xFF0000);

    OpenGL::read_snap_drillholes(write("short_types"), ierr);
    ASSERT_EQ(ierr, 0) << (ui->messages().empty() ? "" : ui->messages()[0]);
    const OpenGL::DrillholeSnapSet& s = OpenGL::drillhole_snap_set();
    ASSERT_EQ(s.CategoryCount, 3);
    EXPECT_EQ(s.CategoryValues[2].type, 2);
    EXPECT_EQ(s.CategoryValues[2].number, -42.0);
    EXPECT_EQ(s.CategoryValues[2].display_text(), "-42");
    EXPECT_EQ(s.CategoryValues[3].type, 4);
    EXPECT_EQ(s.CategoryValues[3].number, 2.5);
    EXPECT_EQ(s.CategoryColours.at(3), 0xFF0000);  // the colours follow the short values
}

// A new file replaces the whole set: one without categories leaves none of the
// previous file's colours behind.
TEST_F(SnapFileTest, AFileWithoutCategoriesReplacesThePreviousCategories) {
    std::int32_t ierr = 0;
    OpenGL::read_snap_drillholes(write("valid"), ierr);
    OpenGL::read_snap_drillholes(write("no_categories"), ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(OpenGL::drillhole_snap_set().CategoryCount, 0);
    EXPECT_EQ(OpenGL::drillhole_snap_set().CategoryColours.size(), 1u);
}

TEST_F(SnapFileTest, TheFieldFilterDrawsIntervalsByThresholdOrCategory) {
    std::int32_t ierr = 0;
    OpenGL::read_snap_drillholes(write("valid"), ierr);
    ASSERT_EQ(ierr, 0);
    const OpenGL::DrillholeSnapSet& s = OpenGL::drillhole_snap_set();
    sections::DigitisingState& ds = sections::digitising_state();
    struct Case {
        bool snap;
        std::int32_t field, categories, value, op;
        float threshold;
        std::array<bool, 5> shown;  // rows 1..5 as interval starts
    };
    // Grades 5, 12, 20, 8, 9; categories 1, 2, 2, 3, 3.
    const Case cases[] = {
        {false, 1, 0, 0, 0, 10, {true, true, true, true, true}},
        {true, 0, 0, 0, 0, 10, {true, true, true, true, true}},
        {true, 1, 0, 0, 0, 12, {false, true, true, false, false}},  // at or above 12
        {true, 1, 0, 0, 1, 12, {true, true, false, true, true}},    // at or below 12
        {true, 1, 0, 0, 2, 12, {false, false, false, false, false}},
        {true, 2, 3, 2, 0, 0, {false, true, true, false, false}},   // category 2
    };
    for (const Case& c : cases) {
        ds.snap_to_field = c.snap;
        ds.snap_field = c.field;
        ds.snap_field_categories = c.categories;
        ds.snap_value = c.value;
        ds.snap_operator = c.op;
        ds.snap_threshold = c.threshold;
        for (std::int32_t row = 1; row <= 5; ++row)
            EXPECT_EQ(OpenGL::snap_interval_shown(s, row), c.shown[static_cast<std::size_t>(row - 1)])
                << "field " << c.field << " operator " << c.op << " row " << row;
    }
    // The cursor's distance from a vertical hole is measured across.
    EXPECT_DOUBLE_EQ(OpenGL::snap_hole_distance(s, 2, {13, 4, -500}), 5.0);
    // From a hole with a t3 term of 0.0001 or more, along its direction terms:
    // collar (0, 0, 0), cursor (3, 4, -5), t = (0, 1, t3, t4).
    struct Inclined {
        double t3, t4, distance;
    };
    const Inclined inclined[] = {
        {1.0, 0.0, std::sqrt(9.0 + 25.0)},        // u 3, w -5
        {1.0, 2.0, 3.0 * std::sqrt(2.0)},         // w = 4 x 2 - 5 = 3
        {0.0001, 0.0, std::sqrt(9.0 + 0.0005 * 0.0005)},
        {0.00009, 0.0, 5.0},                      // below the term: measured across
    };
    OpenGL::DrillholeSnapSet& m = OpenGL::drillhole_snap_set();
    for (const Inclined& c : inclined) {
        m.HoleDirections[1] = {0, 0, 1, c.t3, c.t4, 0};
        EXPECT_DOUBLE_EQ(OpenGL::snap_hole_distance(m, 1, {3, 4, -5}), c.distance) << "t3 " << c.t3 << " t4 " << c.t4;
    }
}

TEST(DigitisedPoints, PointsGrowPastTheirCapacityAndKeepTheirDisplayCoordinates) {
    sections::reset_section_state();
    view3d::reset_view_state();
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldOrigin = {1000, 2000, 0};
    w.WorldScale = 0.5f;
    w.DisplayOffset = {1, 2, 3};
    w.VerticalExaggeration = 4.0f;
    std::int32_t ierr = 77;
    for (int i = 1; i <= 65; ++i) OpenGL::add_digitised_point(1000 + i, 2000, 10, ierr);
    const sections::DigitisedPointSet& pts = sections::digitised_points();
    ASSERT_EQ(pts.point_count(), 65);
    EXPECT_EQ(ierr, 77);
    EXPECT_EQ(pts.points[64][0], 1064.0);
    // Display: (world - origin) x scale - offset, without the exaggeration.
    EXPECT_EQ(pts.points[1][3], 1 * 0.5 - 1);
    EXPECT_EQ(pts.points[1][4], -2.0);
    EXPECT_EQ(pts.points[1][5], 10 * 0.5 - 3);
    sections::reset_section_state();
    view3d::reset_view_state();
}

TEST(DigitisedPoints, SnappingTakesTheFirstCloserPointWithinTheRoundedSnapDistance) {
    struct Case {
        const char* what;
        std::vector<double> distances;  // of points 1.. along x from the origin
        float snap;
        std::int32_t index;
    };
    const Case cases[] = {
        {"24.5 rounds to 24 and snaps", {24.5}, 25, 1},
        {"25.4 rounds to 25 and does not", {25.4}, 25, 0},
        {"the first qualifying row wins", {40, 30, 30, 30, 24.5, 30, 30, 30, 10}, 25, 5},
        {"a row no closer than an earlier one is not tested", {20, 20}, 25, 1},
        {"snap distance 0 never snaps", {0.2}, 0, 0},
        {"a negative snap distance never snaps", {0.0}, -1, 0},
        {"no points", {}, 25, 0},
    };
    for (const Case& c : cases) {
        sections::reset_section_state();
        sections::digitising_state().snap_distance = c.snap;
        std::int32_t ierr = 0;
        for (double d : c.distances) OpenGL::add_digitised_point(d, 0, 0, ierr);
        std::int32_t index = -5;
        OpenGL::find_snap_point(0, 0, 0, index);
        EXPECT_EQ(index, c.index) << c.what;
    }
    sections::reset_section_state();
}

// The snapping drill holes in the section window: drawn in blue when no field
// colours them, coloured by category, named by hole and interval in a pick.
class SnapDrawTest : public view3dtest::ViewSceneTest {
protected:
    void SetUp() override {
        ViewSceneTest::SetUp();
        sections::reset_section_state();
        OpenGL::drillhole_snap_set() = OpenGL::DrillholeSnapSet{};
        OpenGL::overlay_settings().line_width = 3.0f;
        std::int32_t ierr = 0;
        const auto out = oracle::run_python(dir, kWriter, dir.file("h.3dd") + " valid");
        ASSERT_TRUE(out.has_value());
        OpenGL::read_snap_drillholes(dir.file("h.3dd"), ierr);
        ASSERT_EQ(ierr, 0);
        view3d::current_view().Distance = view3dtest::kDistance;
        // A section along x from -10 to 20 through the holes, heights -25..5.
        sections::SectionDefinition& sd = sections::section_definition();
        sd.DirX = 1;
        sd.CentreX = 5;
        sd.CentreZ = -10;
        sd.VisibleLength = 30;
        sd.VisibleHeight = 30;
        sd.LeftThickness = 5;
        sd.RightThickness = 5;
        sections::section_windows().section_dc = 0x5EC1;
        sections::section_windows().section_area = {static_cast<std::int16_t>(gl().width()),
                                                     static_cast<std::int16_t>(gl().height()), 0};
        sections::digitising_state().snap_traces_shown = true;
        sections::section_windows().digitise_open = true;
    }
    void TearDown() override {
        OpenGL::drillhole_snap_set() = OpenGL::DrillholeSnapSet{};
        OpenGL::overlay_settings() = OpenGL::OverlaySettings{};
        sections::reset_section_state();
        ViewSceneTest::TearDown();
    }
    // Pixel of (x, z) in the section: x -10..20 across, z -25..5 up.
    std::array<int, 4> pixel_xz(double x, double z) {
        return gl().pixel(static_cast<int>(std::lround((x + 10.0) / 30.0 * gl().width())),
                          static_cast<int>(std::lround((z + 25.0) / 30.0 * gl().height())));
    }
    // A red upright square across the section line, x 2..8, z -20..-2.
    ThreeD_Graphic_Item& upright_item(std::int32_t slot, const std::string& name, std::int32_t parent) {
        ThreeD_Graphic_Item& it = itemstest::make_item(slot, name, parent, 1013);
        const fixtures::Mesh mesh{{2, 0, -20, 8, 0, -20, 8, 0, -2, 2, 0, -2},
                                  {0, 1, 2, 0, 2, 3},
                                  {0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0},
                                  {}};
        // In the item's own colour, which carries its transparency.
        itemstest::set_geometry(it, fixtures::stream(1013, {fixtures::vertex_array_record(503, mesh)}));
        it.RGB = {1, 0, 0};
        it.UseLighting = 0;
        return it;
    }
    testsupport::TempDir dir;
};

TEST_F(SnapDrawTest, TheHolesAreDrawnAndColouredByCategoryInTheSectionWindow) {
    OpenGL::paint_section_window(OpenGL::kSectionWindow);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_section_snap_holes_blue.png"));
    const auto blue = pixel_xz(0, -5);
    EXPECT_EQ(blue[2], 255);
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(pixel_xz(10, -5)[2], 255);
    EXPECT_EQ(pixel_xz(10, -15)[2], 0);  // DH002 ends at -10
    EXPECT_EQ(pixel_xz(5, -5)[2], 0);    // between the holes

    // Coloured by the categories of "Lith": DH001 starts with category 1 (red),
    // then 2 (green); DH002 is category 3 (blue).
    sections::digitising_state().snap_field = 2;
    sections::digitising_state().snap_field_categories = 3;
    OpenGL::paint_section_window(OpenGL::kSectionWindow);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_section_snap_holes_categories.png"));
    const auto first = pixel_xz(0, -5);
    EXPECT_EQ(first[0], 255);
    EXPECT_EQ(first[1], 0);
    const auto second = pixel_xz(0, -15);
    EXPECT_EQ(second[1], 255);
    EXPECT_EQ(second[0], 0);
    EXPECT_EQ(pixel_xz(10, -5)[2], 255);
}

// Snapping to one category value draws only its intervals, in that value's colour.
TEST_F(SnapDrawTest, AChosenCategoryValueIsDrawnAloneInItsColour) {
    sections::DigitisingState& ds = sections::digitising_state();
    ds.snap_to_field = true;
    ds.snap_field = 2;
    ds.snap_field_categories = 3;
    ds.snap_value = 2;
    ds.snap_value_colour = 0x00FF00;
    OpenGL::paint_section_window(OpenGL::kSectionWindow);
    const auto chosen = pixel_xz(0, -15);
    EXPECT_EQ(chosen[1], 255);
    EXPECT_EQ(chosen[0], 0);
    EXPECT_EQ(chosen[2], 0);
    EXPECT_EQ(pixel_xz(0, -5)[0] + pixel_xz(0, -5)[1] + pixel_xz(0, -5)[2], 0);  // category 1 not drawn
    EXPECT_EQ(pixel_xz(10, -5)[2], 0);                                            // category 3 not drawn
}

TEST_F(SnapDrawTest, ADrillholePickIsNamedByHoleAndIntervalOffset) {
    sections::section_windows().section_select = sections::kSelectDrillhole;
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.pick_pass = true;
    // DH001's second interval (rows 2 to 3, z -10 to -20).
    vi.pick_x = (0.0 + 10.0) / 30.0 * gl().width();
    vi.pick_y = gl().height() - (-15.0 + 25.0) / 30.0 * gl().height();
    const std::int32_t hits = OpenGL::paint_section_window(OpenGL::kSectionWindow);
    vi.pick_pass = false;
    ASSERT_GE(hits, 1);
    const auto& buffer = view3d::view_rendering().select_buffer;
    const OpenGL::PickChoice choice = OpenGL::choose_pick_record(buffer.data(), buffer.size(), hits);
    EXPECT_EQ(choice.name, 1000 * 1 + 1);
    EXPECT_EQ(choice.name / 1000, 1);
    EXPECT_EQ(choice.name % 1000, 1);
}

TEST_F(SnapDrawTest, AHoleSwitchedOffOrFarFromTheCursorIsNotDrawn) {
    OpenGL::drillhole_snap_set().HoleCollars[1][5] = 0.0;       // DH001 takes no part
    view3d::view_interaction().cursor_world = {10 + 10000.5, 0, 0};  // DH002 just beyond reach
    OpenGL::paint_section_window(OpenGL::kSectionWindow);
    EXPECT_EQ(pixel_xz(0, -5)[2], 0);
    EXPECT_EQ(pixel_xz(10, -5)[2], 0);
    view3d::view_interaction().cursor_world = {10 + 9999.0, 0, 0};
    OpenGL::paint_section_window(OpenGL::kSectionWindow);
    EXPECT_EQ(pixel_xz(10, -5)[2], 255);
    EXPECT_EQ(pixel_xz(0, -5)[2], 0);
}

// A drawing failure (here a chosen field the dataset does not have) is shown once,
// not on every repaint, and a new file shows it again.
TEST_F(SnapDrawTest, ADrawingFailureIsShownOncePerDataset) {
    sections::digitising_state().snap_to_field = true;
    sections::digitising_state().snap_field = 5;
    OpenGL::paint_section_window(OpenGL::kSectionWindow);
    OpenGL::paint_section_window(OpenGL::kSectionWindow);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while displaying the snapping drillholes: ", 0), 0u);
    std::int32_t ierr = 0;
    OpenGL::read_snap_drillholes(dir.file("h.3dd"), ierr);
    OpenGL::paint_section_window(OpenGL::kSectionWindow);
    EXPECT_EQ(ui->messages().size(), 2u);
}

// With the traces shown, the section window redraws the shown geology items half
// transparent over the holes; an item whose branch is hidden stays hidden.
TEST_F(SnapDrawTest, ShownGeologyItemsAreRedrawnHalfTransparentButNotThoseOfAHiddenBranch) {
    itemstest::make_item(5, "Geology", 0, 1013).PathName = "\\Geology";
    upright_item(6, "Rock", 5).PathName = "\\Geology\\Rock";
    reload_tree();
    OpenGL::paint_section_window(OpenGL::kSectionWindow);
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_section_snap_geology.png"));
    const auto red = pixel_xz(5, -10);
    EXPECT_GT(red[0], 100);
    EXPECT_LT(red[0], 250);  // blended at transparency 0.3
    EXPECT_EQ(item(6).Transparency, 0.0f);  // put back after the redraw

    item(5).Show = 0;
    OpenGL::paint_section_window(OpenGL::kSectionWindow);
    EXPECT_EQ(pixel_xz(5, -10)[0], 0);
}

// Main view: a pick among the digitised data draws none of the scene, a drill-hole
// pick only the holes.
TEST_F(SnapDrawTest, TheMainViewDrawsOnlyWhatADigitisingPickPicksAmong) {
    make_square(5, "Red", 0, 0, 0, 4, {1, 0, 0});
    reload_tree();
    paint();
    EXPECT_EQ(colour_at(2, 2)[0], 255);
    sections::section_windows().section_select = sections::kSelectDigitisedLine;
    paint();
    EXPECT_EQ(colour_at(2, 2)[0], 0);
    sections::section_windows().section_select = sections::kSelectNone;
    sections::digitising_state().snap_apply_to_main = true;
    paint();
    EXPECT_EQ(colour_at(2, 2)[0], 0);  // the traces replace the scene
}

// The pan of the main view does not move the section windows' scene.
TEST_F(SnapDrawTest, TheSectionWindowsDrawWithoutTheMainViewsPan) {
    sections::digitising_state().snap_traces_shown = false;
    upright_item(5, "Rock", 0);
    reload_tree();
    OpenGL::paint_section_window(OpenGL::kSectionWindow);
    EXPECT_EQ(pixel_xz(5, -10)[0], 255);
    const QImage before = gl().image();
    view3d::current_view().PanX = 7.0f;
    view3d::current_view().PanZ = -3.0f;
    OpenGL::paint_section_window(OpenGL::kSectionWindow);
    EXPECT_EQ(gl().image(), before);
}

} // namespace
