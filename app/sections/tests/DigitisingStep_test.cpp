// The digitising click over installed services: points added at the cursor or
// at a picked item, existing points selected, a surface grown and closed, the
// general pick, and SelectionMode back to idle on every way out.
#include "app/sections/DigitisingStep.h"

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
