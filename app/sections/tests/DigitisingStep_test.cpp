// The digitising click over installed services: points added at the cursor or
// at a picked item, existing points selected, a surface grown and closed, the
// general pick, the "Drillhole Data" of an identified interval, top-and-bottom
// pairs, the trace lines, and SelectionMode back to idle on every way out.
#include "app/sections/DigitisingStep.h"

#include "app/sections/tests/SnapHoleFixture.h"
#include "app/view3d/OpenGL_snap_drillholes.h"
#include "app/view3d/ViewInteraction.h"
#include "app/scene/WorldDisplay.h"
#include "platform/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using sections::DigitiseClick;
using sections::DigitiseServices;

class DigitisingStepTest : public ::testing::Test {
protected:
    platform::ScopedScriptedUi ui;
    DigitiseServices sv;
    std::array<double, 3> cursor{};
    std::vector<std::uint32_t> next_hit;  // one record to return, or empty for no hit
    std::int32_t shown = 0, closed = 0, selected_node = 0, repaints = 0;

    void SetUp() override {
        sections::reset_section_state();
        view3d::reset_view_state();
        view3d::view_interaction() = view3d::ViewInteraction{};
        sections::digitising_state().snap_distance = 25.0f;
        sv.selection_pass = [this](std::int32_t, std::vector<std::uint32_t>& buffer) {
            EXPECT_NE(sections::section_windows().section_select, sections::kSelectNone);
            buffer = next_hit;
            return next_hit.empty() ? 0 : 1;
        };
        sv.unproject = [this](std::int32_t, double, double, double, std::array<double, 3>& display) {
            display = cursor;
            return true;
        };
        sv.model_of_display = [](const std::array<double, 3>& d) { return d; };
        sv.display_of_model = [](double x, double y, double z) { return std::array<double, 3>{x, y, z}; };
        sv.cursor_model = [this](std::int32_t) { return cursor; };
        sv.node_count = [] { return 10; };
        sv.item_of_node = [](std::int32_t node) { return node + 4; };
        sv.item_name = [](std::int32_t item) { return "Item " + std::to_string(item) + "   "; };
        sv.select_tree_node = [this](std::int32_t node) { selected_node = node; };
        sv.show_point = [this](std::int32_t p) { shown = p; };
        sv.surface_closed = [this] { ++closed; };
        sv.repaint = [this] { ++repaints; };
    }
    void TearDown() override {
        OpenGL::drillhole_snap_set() = OpenGL::DrillholeSnapSet{};
        sections::reset_section_state();
    }
    void click(double x, double y, double z, std::int32_t button = 1) {
        cursor = {x, y, z};
        DigitiseClick c;
        c.window = 1;
        c.button = button;
        c.height = 400;
        sections::process_digitised_location_paper(c, sv);
        EXPECT_EQ(sections::section_windows().section_select, sections::kSelectNone);
    }
};

TEST_F(DigitisingStepTest, PointModeAddsSectionPicksAndItemPicksAndSelectsNearPoints) {
    click(0, 0, 0);
    ASSERT_EQ(sections::digitised_points().point_count(), 1);
    EXPECT_EQ(sections::digitised_points().point_name[1], "Section pick");
    EXPECT_EQ(sections::digitised_points().hole_index[1], -1);
    EXPECT_EQ(shown, 1);
    next_hit = {1, 0x10000000u, 0, 1003};  // tree node 3: item 7
    click(100, 0, 0);
    ASSERT_EQ(sections::digitised_points().point_count(), 2);
    EXPECT_EQ(sections::digitised_points().point_name[2], "Item 7");
    EXPECT_EQ(sections::digitised_points().point_type[2], 1);
    next_hit.clear();
    click(10, 0, 0);  // within 25 of point 1: selects it
    EXPECT_EQ(sections::digitised_points().point_count(), 2);
    EXPECT_EQ(sections::digitised_points().selected_point, 1);
    // A right click that hits nothing only beeps.
    click(500, 500, 0, 2);
    EXPECT_EQ(ui->beep_count, 1);
    EXPECT_EQ(sections::digitised_points().point_count(), 2);
    // A right click that hits anything selects the nearest point at any
    // distance and, in Point mode, adds nothing.
    next_hit = {1, 0x10000000u, 0, 6};
    click(500, 0, 0, 2);
    EXPECT_EQ(ui->beep_count, 1);
    EXPECT_EQ(sections::digitised_points().point_count(), 2);
    EXPECT_EQ(sections::digitised_points().selected_point, 2);
    EXPECT_EQ(shown, 2);
}

TEST_F(DigitisingStepTest, ThePickedNameGivesTheNewPointItsKind) {
    sv.item_of_node = [](std::int32_t node) { return node; };
    struct Case {
        std::vector<std::uint32_t> hit;
        std::int32_t type;
        const char* name;
    };
    const Case cases[] = {
        {{}, 0, "Section pick"},                    // no hit: at the cursor
        {{1, 0x10000000u, 0, 6}, 0, "Section pick"},  // an overlay
        {{1, 0x10000000u, 0, 1001}, 1, "Item 1"},     // the first tree node
        {{1, 0x10000000u, 0, 1010}, 1, "Item 10"},    // the last tree node
        {{1, 0x10000000u, 0, 1011}, 0, "Section pick"},  // past the tree: no item
        // In Point mode an edge name counts for nothing: the record's last name wins.
        {{2, 0x10000000u, 0, 2010, 1002}, 1, "Item 2"},
    };
    std::int32_t row = 0;
    for (const Case& c : cases) {
        next_hit = c.hit;
        click(100.0 * row, 0, 0);
        ++row;
        const auto& s = sections::digitised_points();
        ASSERT_EQ(s.point_count(), row) << row;
        EXPECT_EQ(s.point_type[static_cast<std::size_t>(row)], c.type) << row;
        EXPECT_EQ(s.hole_index[static_cast<std::size_t>(row)], -1) << row;
        EXPECT_EQ(s.point_name[static_cast<std::size_t>(row)], c.name) << row;
    }
}

TEST_F(DigitisingStepTest, TopAndBottomAddsTheLowerPointOfEachClick) {
    sections::digitising_state().snap_action = 3;
    sections::digitising_state().snap_separation = 5.0f;
    sv.display_of_model = [](double x, double y, double z) { return std::array<double, 3>{2 * x, 3 * y, 4 * z}; };
    next_hit = {1, 0x10000000u, 0, 1003};  // tree node 3: item 7
    click(10, 20, 30);
    const auto& s = sections::digitised_points();
    ASSERT_EQ(s.point_count(), 2);
    EXPECT_EQ(s.points[1], (sections::DigitisedPoint{10, 20, 30, 20, 60, 120}));
    EXPECT_EQ(s.points[2], (sections::DigitisedPoint{10, 20, 25, 20, 60, 100}));
    EXPECT_EQ(s.point_type[2], 1);
    EXPECT_EQ(s.hole_index[2], -1);
    EXPECT_EQ(s.point_name[2], "Item 7");
    EXPECT_EQ(s.selected_point, 2);
    EXPECT_EQ(shown, 2);
}

TEST_F(DigitisingStepTest, IdentifyOnATraceShowsTheIntervalAndAddsNothing) {
    // One hole, samples 10 apart; field 1 coded with three categories.
    OpenGL::DrillholeSnapSet& holes = OpenGL::drillhole_snap_set();
    holes = snaptest::make_set({{"DH7", 500, 600, 100, {0, 10, 20, 30, 40, 50}, {2, 0, 4, 1.5, 3}}}, 3);
    holes.CategoryValues = {{}, {8, 0, "Clay"}, {8, 0, "Sand"}, {8, 0, "Gravel"}};
    auto& dig = sections::digitising_state();
    dig.snap_to_hole = true;
    dig.snap_traces_shown = true;
    dig.snap_field = 1;
    dig.snap_field_categories = 3;
    sections::section_windows().digitise_open = true;
    std::vector<sections::DrillholeDataDisplay> shown_data;
    sv.show_drillhole_data = [&](const sections::DrillholeDataDisplay& d) { shown_data.push_back(d); };
    std::int32_t resets = 0;
    sv.reset_toolbar = [&] { ++resets; };
    struct Case {
        std::uint32_t interval;
        const char* value;
    };
    const Case cases[] = {
        {0, "Sand"},
        {1, "N/A"},  // code 0: no category
        {2, "N/A"},  // code 4: past the categories
        {3, "N/A"},  // 1.5: not a code
        {4, "Gravel"},
    };
    for (const Case& c : cases) {
        next_hit = {1, 0x10000000u, 0, 1000 + c.interval};
        cursor = {500, 600, 95};
        DigitiseClick k;
        k.window = 1;
        k.mouse_mode = 8;  // Identify
        EXPECT_EQ(sections::process_digitised_location_paper(k, sv), 0);
        ASSERT_EQ(shown_data.size(), c.interval + 1);
        const sections::DrillholeDataDisplay& d = shown_data.back();
        EXPECT_EQ(d.hole, "DH7");
        EXPECT_EQ(d.interval, std::to_string(c.interval + 1));
        EXPECT_EQ(d.field_name, "Grade");
        EXPECT_EQ(d.field_value, c.value) << "interval " << c.interval;
        EXPECT_EQ(d.position, (std::array<double, 3>{500, 600, 95}));
    }
    EXPECT_EQ(resets, 5);
    EXPECT_EQ(sections::digitised_points().point_count(), 0);

    // A numeric field shows its value in general number format.
    dig.snap_field_categories = 0;
    next_hit = {1, 0x10000000u, 0, 1003};
    DigitiseClick k;
    k.window = 1;
    k.mouse_mode = 8;
    sections::process_digitised_location_paper(k, sv);
    ASSERT_EQ(shown_data.size(), 6u);
    EXPECT_EQ(shown_data.back().field_value, "1.5");

    // A name that is no interval of a hole (an overlay, a hole out of range)
    // beeps and returns the view to the Select mode; nothing else changes.
    for (const std::uint32_t name : {6u, 2000u}) {
        next_hit = {1, 0x10000000u, 0, name};
        sections::process_digitised_location_paper(k, sv);
    }
    EXPECT_EQ(ui->beep_count, 2);
    EXPECT_EQ(resets, 8);
    EXPECT_EQ(shown_data.size(), 6u);
    EXPECT_EQ(sections::digitised_points().point_count(), 0);
    // The same miss from a Shift-click in the 3-D view beeps but keeps the mode.
    DigitiseClick shift_click;
    shift_click.window = 0;
    shift_click.shift = 1;
    next_hit = {1, 0x10000000u, 0, 6};
    sections::process_digitised_location_paper(shift_click, sv);
    EXPECT_EQ(ui->beep_count, 3);
    EXPECT_EQ(resets, 8);
    EXPECT_EQ(sections::digitised_points().point_count(), 0);

    // A field of a single category shows that category's text.
    dig.snap_field_categories = 1;
    holes.CategoryCount = 1;
    next_hit = {1, 0x10000000u, 0, 1003};  // value 1.5: not a code
    sections::process_digitised_location_paper(k, sv);
    next_hit = {1, 0x10000000u, 0, 1003 - 3};  // value 2: past the one category
    sections::process_digitised_location_paper(k, sv);
    ASSERT_EQ(shown_data.size(), 8u);
    EXPECT_EQ(shown_data[6].field_value, "N/A");
    EXPECT_EQ(shown_data[7].field_value, "N/A");
    holes.Points[static_cast<std::size_t>(1 + 3) * static_cast<std::size_t>(holes.columns()) + 5] = 1;  // interval 3: code 1
    next_hit = {1, 0x10000000u, 0, 1003};
    sections::process_digitised_location_paper(k, sv);
    ASSERT_EQ(shown_data.size(), 9u);
    EXPECT_EQ(shown_data[8].field_value, "Clay");

    // Field 0 is the table's first entry and is named as well.
    holes.FieldNames[0] = "From";
    dig.snap_field = 0;
    sections::process_digitised_location_paper(k, sv);
    ASSERT_EQ(shown_data.size(), 10u);
    EXPECT_EQ(shown_data[9].field_name, "From");
}

TEST_F(DigitisingStepTest, ADrillholeClickPlacesThePointOnTheIntervalAndNamesItAfterTheHole) {
    // DH7 runs down from z 100 in 10 m samples; interval 2 is row 3, z 80 to 70.
    OpenGL::drillhole_snap_set() = snaptest::make_set({{"DH7", 500, 600, 100, {0, 10, 20, 30, 40, 50}, {}}});
    auto& dig = sections::digitising_state();
    struct Case {
        bool window_open;
        std::int32_t action;
        std::int32_t points;                       // added by the click
        std::array<double, 3> first, second;       // model positions
        std::int32_t type, hole, second_type;
        const char* name;
    };
    const Case cases[] = {
        // Snapped onto the interval at the picked depth.
        {true, 1, 1, {500, 600, 75}, {}, 3, 1, 0, "DH7"},
        // Top and bottom: the second point Separation below, with no bottom row.
        {true, 3, 2, {500, 600, 75}, {500, 600, 71}, 3, 1, -1, "DH7"},
        // The digitising window closed: no hole pick, the point stays at the
        // cursor with interval row and hole 0 and hole 0's empty name.
        {false, 1, 1, {497, 603, 75}, {}, 0, 0, 0, ""},
        {false, 3, 2, {497, 603, 75}, {497, 603, 71}, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        sections::reset_section_state();
        dig.snap_to_hole = true;
        dig.snap_separation = 4.0f;
        dig.snap_distance = 25.0f;
        dig.snap_action = c.action;
        sections::section_windows().digitise_open = c.window_open;
        shown = 0;
        next_hit = {1, 0x10000000u, 0, 1002};
        cursor = {497, 603, 75};
        DigitiseClick k;
        k.window = 0;
        k.shift = 1;  // Shift-click in the 3-D view
        sections::process_digitised_location_paper(k, sv);
        const auto& s = sections::digitised_points();
        ASSERT_EQ(s.point_count(), c.points) << c.window_open << " " << c.action;
        EXPECT_EQ((std::array<double, 3>{s.points[1][0], s.points[1][1], s.points[1][2]}), c.first);
        EXPECT_EQ(s.point_type[1], c.type);
        EXPECT_EQ(s.hole_index[1], c.hole);
        EXPECT_EQ(s.point_name[1], c.name);
        if (c.points == 2) {
            EXPECT_EQ((std::array<double, 3>{s.points[2][0], s.points[2][1], s.points[2][2]}), c.second);
            EXPECT_EQ(s.point_type[2], c.second_type);
            EXPECT_EQ(s.hole_index[2], c.hole);
            EXPECT_EQ(s.point_name[2], c.name);
        }
        EXPECT_EQ(s.selected_point, c.points);
        EXPECT_EQ(shown, c.points);  // the new point shown, the window opened
    }
    // In the section, plan and slave windows a plain click picks the hole too.
    for (const std::int32_t window : {1, 2, 3}) {
        sections::reset_section_state();
        dig.snap_to_hole = true;
        dig.snap_distance = 25.0f;
        dig.snap_action = 1;
        sections::section_windows().digitise_open = true;
        next_hit = {1, 0x10000000u, 0, 1002};
        cursor = {497, 603, 75};
        DigitiseClick k;
        k.window = window;
        sections::process_digitised_location_paper(k, sv);
        const auto& s = sections::digitised_points();
        ASSERT_EQ(s.point_count(), 1) << window;
        EXPECT_EQ((std::array<double, 3>{s.points[1][0], s.points[1][1], s.points[1][2]}),
                  (std::array<double, 3>{500, 600, 75}))
            << window;
        EXPECT_EQ(s.point_name[1], "DH7") << window;
    }
    // A second click snapped onto the same place beeps and adds nothing.
    sections::reset_section_state();
    dig.snap_to_hole = true;
    dig.snap_distance = 25.0f;
    sections::section_windows().digitise_open = true;
    DigitiseClick k;
    k.window = 0;
    k.shift = 1;
    for (int n = 0; n < 2; ++n) {
        cursor = {497, 603, 75};
        sections::process_digitised_location_paper(k, sv);
    }
    EXPECT_EQ(sections::digitised_points().point_count(), 1);
    EXPECT_EQ(ui->beep_count, 1);
}

TEST_F(DigitisingStepTest, TheGeneralPickOfIdentifyReturnsToSelectOnlyForAHit) {
    std::int32_t resets = 0;
    sv.reset_toolbar = [&] { ++resets; };
    struct Case {
        std::int32_t mode, button;
        std::vector<std::uint32_t> hit;
        std::int32_t resets, node;
        bool snap = false;
    };
    const Case cases[] = {
        {8, 1, {1, 0x10000000u, 0, 1004}, 1, 4},  // Identify on an item
        {8, 2, {1, 0x10000000u, 0, 1004}, 0, 4},  // a right click keeps the mode
        {8, 1, {1, 0x10000000u, 0, 0}, 0, 0},     // name 0: nothing changes
        {4, 1, {1, 0x10000000u, 0, 1004}, 0, 4},  // Zoom Out selects the node only
        {8, 1, {1, 0x10000000u, 0, 1011}, 1, 0},  // past the tree: no node
        // Snapping on with the digitising window closed: a plain left click
        // takes no record's name, so nothing is picked.
        {8, 1, {1, 0x10000000u, 0, 1004}, 0, 0, true},
    };
    for (const Case& c : cases) {
        sections::digitising_state().snap_to_hole = c.snap;
        resets = 0;
        selected_node = 0;
        view3d::view_interaction() = view3d::ViewInteraction{};
        next_hit = c.hit;
        cursor = {1, 2, 3};
        DigitiseClick k;
        k.window = 0;
        k.mouse_mode = c.mode;
        k.button = c.button;
        sections::process_digitised_location_paper(k, sv);
        EXPECT_EQ(resets, c.resets) << c.mode << " " << c.button << " " << c.hit[3];
        EXPECT_EQ(selected_node, c.node) << c.mode << " " << c.button << " " << c.hit[3];
        EXPECT_EQ(view3d::view_interaction().marker_shown, c.hit[3] >= 1 && !c.snap) << c.hit[3];
        EXPECT_EQ(sections::digitised_points().point_count(), 0);
    }
}

TEST_F(DigitisingStepTest, TraceLinesFollowTheStep) {
    std::vector<std::string> lines;
    sv.trace = [&](const std::string& line) { lines.push_back(line); };
    next_hit = {1, 0x10000000u, 0, 6};
    click(12.34, -3.5, 40.76);
    const std::vector<std::string> expected = {
        "process_digitised_location_paper: iWin 1 m_hits 0 Shift 0 Button 1",
        "process_digitised_location_paper: do_section_select 1",
        "process_digitised_location_paper: PaintSection 1",
        "process_digitised_location_paper: pick: 12.3  -3.5  40.8",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), expected);

    // Each window names its pass; a miss gives the cursor's position, or "no
    // pick" when the pass wanted a hit (a right click with points to choose).
    struct Case {
        std::int32_t window, button, shift;
        std::vector<std::string> lines;  // from the pass on
    };
    const Case cases[] = {
        {0, 1, 1, {"PaintDisplay 0", "mouse loc: 7.5  -2.0  1.3"}},
        {2, 1, 0, {"PaintPlan 0", "mouse loc: 7.5  -2.0  1.3"}},
        {3, 1, 0, {"PaintSection 0", "mouse loc: 7.5  -2.0  1.3"}},
        {1, 2, 0, {"PaintSection 0", "no pick"}},
    };
    next_hit.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.window << ", button " << c.button);
        lines.clear();
        cursor = {7.5, -2.0, 1.25};
        DigitiseClick k;
        k.window = c.window;
        k.button = c.button;
        k.shift = c.shift;
        k.height = 400;
        sections::process_digitised_location_paper(k, sv);
        ASSERT_GE(lines.size(), 2 + c.lines.size());
        EXPECT_EQ(lines[0], "process_digitised_location_paper: iWin " + std::to_string(c.window) + " m_hits 0 Shift " +
                                std::to_string(c.shift) + " Button " + std::to_string(c.button));
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(lines[2 + i], "process_digitised_location_paper: " + c.lines[i]);
    }
}

TEST_F(DigitisingStepTest, SurfaceClicksGrowAndCloseATetrahedron) {
    sections::digitising_state().digitise_action = sections::kDigitiseSurface;
    click(0, 0, 0);
    click(100, 0, 0);
    click(0, 100, 0);
    click(30, 30, 100);
    EXPECT_EQ(sections::digitised_points().face_count(), 2);
    click(1, 1, 0);   // on point 1: closes a facet
    click(0, 99, 1);  // on point 3: closes the surface
    const auto& s = sections::digitised_points();
    EXPECT_EQ(s.point_count(), 4);
    EXPECT_EQ(s.face_count(), 4);
    EXPECT_EQ(s.surface_closed, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(sections::digitising_state().digitising_paused);
}

// In Surface mode a click on the two-point segment or on an open edge makes
// that the current edge, and a Shift-click in a section window that hits no
// open edge picks again for the facets and selects the facet hit; neither
// adds a point.
TEST_F(DigitisingStepTest, SurfaceEdgeAndFacetPicksSelectWithoutAdding) {
    sections::digitising_state().digitise_action = sections::kDigitiseSurface;
    std::vector<std::int32_t> passes;
    std::vector<std::uint32_t> repeat_hit;  // the record of a facet re-pick pass
    sv.selection_pass = [&](std::int32_t, std::vector<std::uint32_t>& buffer) {
        passes.push_back(sections::section_windows().section_select);
        buffer = passes.back() == 3 ? repeat_hit : next_hit;
        return buffer.empty() ? 0 : 1;
    };
    auto& s = sections::digitised_points();
    click(0, 0, 0);
    click(100, 0, 0);
    ASSERT_EQ(s.point_count(), 2);
    // The second point sets up the two-point segment as the current edge.
    EXPECT_EQ(s.selected_face, 0);
    EXPECT_EQ(s.selected_edge, 1);
    EXPECT_EQ(s.edge_start, 1);
    EXPECT_EQ(s.edge_end, 2);
    s.selected_edge = 0;
    next_hit = {1, 0x10000000u, 0, 1011};  // NodeCount + 1001: the two-point segment
    click(50, 0, 0);
    EXPECT_EQ(s.point_count(), 2);
    EXPECT_EQ(s.selected_face, 0);
    EXPECT_EQ(s.selected_edge, 1);
    next_hit.clear();
    click(0, 100, 0);
    ASSERT_EQ(s.face_count(), 1);
    EXPECT_EQ(s.selected_face, 1);  // growing on from the first facet
    next_hit = {1, 0x10000000u, 0, 2014};  // NodeCount + 2000 + 3 * 1 + (2 - 1): edge 2 of facet 1
    click(50, 50, 0);
    EXPECT_EQ(s.point_count(), 3);
    EXPECT_EQ(s.selected_face, 1);
    EXPECT_EQ(s.selected_edge, 2);

    s.selected_face = 0;
    passes.clear();
    next_hit.clear();
    repeat_hit = {1, 0x10000000u, 0, 2011};  // facet 1, filled
    cursor = {30, 30, 0};
    DigitiseClick k;
    k.window = 1;
    k.shift = 1;
    sections::process_digitised_location_paper(k, sv);
    EXPECT_EQ(passes, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(s.selected_face, 1);
    EXPECT_EQ(s.point_count(), 3);
    EXPECT_EQ(s.face_count(), 1);
    EXPECT_EQ(sections::section_windows().section_select, sections::kSelectNone);
}

// In Surface mode a click on a graphic item, the last tree node included, adds
// a point named after the item (only names past the tree are edges and the
// segment), and a Shift-click in the 3-D view digitises: the facet re-pick
// belongs to the section-type windows.
TEST_F(DigitisingStepTest, SurfaceClicksOnItemsAndShiftClicksInTheViewAddPoints) {
    sections::digitising_state().digitise_action = sections::kDigitiseSurface;
    sv.item_of_node = [](std::int32_t node) { return node; };
    std::vector<std::int32_t> passes;
    sv.selection_pass = [&](std::int32_t, std::vector<std::uint32_t>& buffer) {
        passes.push_back(sections::section_windows().section_select);
        buffer = next_hit;
        return next_hit.empty() ? 0 : 1;
    };
    click(0, 0, 0);
    next_hit = {1, 0x10000000u, 0, 1010};  // NodeCount + 1000: the last tree node
    click(100, 0, 0);
    const auto& s = sections::digitised_points();
    ASSERT_EQ(s.point_count(), 2);
    EXPECT_EQ(s.point_name[2], "Item 10");
    EXPECT_EQ(s.point_type[2], 1);
    next_hit = {1, 0x10000000u, 0, 1001};  // the first tree node
    click(0, 100, 0);
    ASSERT_EQ(s.point_count(), 3);
    EXPECT_EQ(s.face_count(), 1);
    EXPECT_EQ(s.point_name[3], "Item 1");

    next_hit.clear();
    passes.clear();
    cursor = {100, 100, 10};
    DigitiseClick k;
    k.window = 0;
    k.shift = 1;
    sections::process_digitised_location_paper(k, sv);
    EXPECT_EQ(passes, std::vector<std::int32_t>{1}) << "no facet re-pick in the 3-D view";
    ASSERT_EQ(s.point_count(), 4);
    EXPECT_EQ(s.face_count(), 2);
    EXPECT_EQ(s.point_name[4], "Section pick");
    EXPECT_EQ(s.selected_point, 4);
    EXPECT_EQ(shown, 4);
}

// In Surface mode a facet that cannot be built adds nothing: a third point in
// line with the first two is refused quietly, and a point snapped onto a drill
// hole at an existing point beeps.
TEST_F(DigitisingStepTest, SurfacePointsThatMakeNoFacetAreNotAdded) {
    auto& dig = sections::digitising_state();
    dig.digitise_action = sections::kDigitiseSurface;
    const auto& s = sections::digitised_points();
    click(0, 0, 0);
    click(100, 0, 0);
    click(200, 0, 0);  // in line with the segment
    EXPECT_EQ(s.point_count(), 2);
    EXPECT_EQ(s.face_count(), 0);
    EXPECT_EQ(ui->beep_count, 0);
    click(0, 100, 0);
    ASSERT_EQ(s.face_count(), 1);

    // DH7 runs down from z 100 at (500, 600); interval 2 spans z 80 to 70.
    OpenGL::drillhole_snap_set() = snaptest::make_set({{"DH7", 500, 600, 100, {0, 10, 20, 30, 40, 50}, {}}});
    dig.snap_to_hole = true;
    sections::section_windows().digitise_open = true;
    DigitiseClick k;
    k.window = 0;
    k.shift = 1;
    for (int n = 0; n < 2; ++n) {
        next_hit = {1, 0x10000000u, 0, 1002};
        cursor = {497, 603, 75};
        sections::process_digitised_location_paper(k, sv);
    }
    ASSERT_EQ(s.point_count(), 4);
    EXPECT_EQ((std::array<double, 3>{s.points[4][0], s.points[4][1], s.points[4][2]}),
              (std::array<double, 3>{500, 600, 75}));
    EXPECT_EQ(s.point_name[4], "DH7");
    EXPECT_EQ(s.face_count(), 2);
    EXPECT_EQ(ui->beep_count, 1) << "the second snap lands on point 4";
}

TEST_F(DigitisingStepTest, TheGeneralPickSetsTheLocationAndItsMarkerAndSelectsTheNode) {
    view3d::world_display().VerticalExaggeration = 2.0f;
    next_hit = {1, 0x10000000u, 0, 1005};
    cursor = {10, 20, 30};
    DigitiseClick c;
    c.window = 0;
    c.mouse_mode = 3;  // Zoom In
    sections::process_digitised_location_paper(c, sv);
    const auto& v = view3d::view_interaction();
    EXPECT_TRUE(v.marker_shown);
    EXPECT_EQ(v.marker_kind, 1);
    EXPECT_EQ(v.pick_world, (std::array<double, 3>{10, 20, 30}));
    EXPECT_EQ(v.marker_display[2], 60.0);
    EXPECT_EQ(selected_node, 5);
    EXPECT_EQ(sections::digitised_points().point_count(), 0);
}

TEST_F(DigitisingStepTest, AFailureShowsItsMessageAndLeavesTheSelectionIdle) {
    sv.selection_pass = [](std::int32_t, std::vector<std::uint32_t>&) -> std::int32_t {
        throw std::runtime_error("no context");
    };
    DigitiseClick c;
    sections::process_digitised_location_paper(c, sv);
    EXPECT_EQ(sections::section_windows().section_select, sections::kSelectNone);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "An error occurred while processing the digitised point: no context");
}

} // namespace
