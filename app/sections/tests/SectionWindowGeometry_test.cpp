// The section windows' arithmetic: drawing-area sizes, window-to-model positions,
// zooms, pans and the sideways step, with the worked cases of the windows; and the
// 3-D view turned to the section ("Show View").
#include "app/sections/SectionWindowGeometry.h"

#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "app/sections/Form_section.h"
#include "app/view3d/ViewInteraction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A section 1000 long and 500 high along +x from (0, 0), z -250..250, shown whole.
sections::SectionDefinition along_x(double length = 1000.0, double height = 500.0) {
    sections::SectionDefinition sd;
    sd.X1 = 0.0, sd.Y1 = 0.0, sd.X2 = length, sd.Y2 = 0.0;
    sd.Length = length;
    sd.DirX = 1.0, sd.DirY = 0.0;
    sd.Top = height / 2.0, sd.Bottom = -height / 2.0;
    sd.SectionHeight = height;
    sd.CentreX = length / 2.0, sd.CentreY = 0.0, sd.CentreZ = 0.0;
    sd.SectionStep = 50.0;
    sd.VerticalRatio = 1.0;
    sd.PlanWidth = height;
    sections::reset_to_whole_box(sd);
    return sd;
}

TEST(SectionWindowGeometry, DrawingAreaKeepsTheAreaAndItsLeastSizes) {
    struct Case {
        double W0, H0, e;
        bool ok;
        double w, h;
    };
    const Case cases[] = {
        {400, 200, 2.0, true, 400, 200},          // already of the aspect
        {400, 400, 1.0, true, 400, 400},
        {800, 200, 1.0, true, 400, 400},          // the same area, square
        {150, 150, 0.1, true, 200, 2000},         // too narrow: widened to 200 in proportion
        {1000, 120, 50.0, true, 5000, 100},       // too low: raised to 100 in proportion
        {100, 400, 1.0, false, 0, 0},             // 100 pixels or less: nothing
        {400, 100, 1.0, false, 0, 0},
        {400, 400, 0.0, false, 0, 0},             // no aspect
        {400, 400, INFINITY, false, 0, 0},
    };
    for (const Case& c : cases) {
        double w = 0.0, h = 0.0;
        SCOPED_TRACE(testing::Message() << c.W0 << " x " << c.H0 << " e " << c.e);
        ASSERT_EQ(sections::drawing_area_size(c.W0, c.H0, c.e, w, h), c.ok);
        if (!c.ok) continue;
        EXPECT_NEAR(w, c.w, 1e-6);
        EXPECT_NEAR(h, c.h, 1e-6);
    }
    // A section 1000 x 200 shown whole with V 2 has the aspect 2.5.
    double w = 0.0, h = 0.0;
    ASSERT_TRUE(sections::drawing_area_size(800, 320, 1000.0 / 200.0 / 2.0, w, h));
    EXPECT_NEAR(w, 800.0, 1e-9);
    EXPECT_NEAR(h, 320.0, 1e-9);
}

TEST(SectionWindowGeometry, WindowPositionsToModelPositions) {
    sections::SectionDefinition sd = along_x();
    // The middle of the window is the view centre; the top left the line's start at the top.
    auto p = sections::section_window_to_model(sd, 400, 200, 200, 100);
    EXPECT_NEAR(p[0], 500.0, 1e-9);
    EXPECT_NEAR(p[2], 0.0, 1e-9);
    p = sections::section_window_to_model(sd, 400, 200, 0, 0);
    EXPECT_NEAR(p[0], 0.0, 1e-9);
    EXPECT_NEAR(p[2], 250.0, 1e-9);
    // The slave window 50 to the left of a line along +x lies towards +y.
    p = sections::section_window_to_model(sd, 400, 200, 200, 100, 50.0);
    EXPECT_NEAR(p[0], 500.0, 1e-9);
    EXPECT_NEAR(p[1], 50.0, 1e-9);
    // The plan: v 0 on the line, positive on its left-hand side (up the window).
    auto q = sections::plan_window_to_model(sd, 400, 200, 200, 100);
    EXPECT_NEAR(q[3], 0.0, 1e-9);
    q = sections::plan_window_to_model(sd, 400, 200, 200, 0);
    EXPECT_NEAR(q[3], 250.0, 1e-9);
    EXPECT_NEAR(q[1], 250.0, 1e-9);
    EXPECT_EQ(q[2], sd.PlanLevel);
    // A zero drawing size gives the view centre, not a division by zero.
    p = sections::section_window_to_model(sd, 0, 0, 10, 10);
    EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[2]));
}

TEST(SectionWindowGeometry, ZoomByRectangleAndByClick) {
    // 200 x 100 pixels on a 400 x 200 window at zoom 1 of a 1000 x 500 section.
    sections::SectionDefinition sd = along_x();
    auto out = sections::zoom_by_rectangle(sd, sections::kActionZoomIn, 100, 50, 300, 150, 400, 200);
    EXPECT_TRUE(out.laid_out);
    EXPECT_TRUE(out.back_to_select);
    EXPECT_FLOAT_EQ(sd.VisibleLength, 500.0f);
    EXPECT_FLOAT_EQ(sd.VisibleHeight, 250.0f);
    EXPECT_FLOAT_EQ(sd.Zoom, 2.0f);
    EXPECT_FLOAT_EQ(sd.AlongOffset, 0.0f);

    // A rectangle narrower than one model unit does nothing and keeps the action.
    sd = along_x();
    out = sections::zoom_by_rectangle(sd, sections::kActionZoomIn, 100, 50, 100.3, 150, 400, 200);
    EXPECT_FALSE(out.laid_out);
    EXPECT_FALSE(out.back_to_select);
    EXPECT_FLOAT_EQ(sd.Zoom, 1.0f);

    // A single click in Zoom Out at zoom 1 resets to the whole box and returns to Select.
    sd = along_x();
    out = sections::zoom_by_click(sd, sections::kActionZoomOut, 300, 50, 400, 200);
    EXPECT_TRUE(out.back_to_select);
    EXPECT_FLOAT_EQ(sd.Zoom, 1.0f);
    EXPECT_FLOAT_EQ(sd.AlongOffset, 0.0f);
    EXPECT_FLOAT_EQ(sd.VisibleLength, 1000.0f);

    // A click in Zoom In recentres there, zooms by 1.2 and keeps the action; the
    // pans are clamped into the box.
    sd = along_x();
    out = sections::zoom_by_click(sd, sections::kActionZoomIn, 0, 0, 400, 200);
    EXPECT_FALSE(out.back_to_select);
    EXPECT_NEAR(sd.Zoom, 1.2, 1e-6);
    EXPECT_NEAR(sd.VisibleLength, 1000.0 / 1.2, 1e-3);
    EXPECT_NEAR(sd.AlongOffset, -(1000.0 - 1000.0 / 1.2) / 2.0, 1e-3);
    EXPECT_NEAR(sd.UpOffset, (500.0 - 500.0 / 1.2) / 2.0, 1e-3);

    // Zoom Out by a rectangle of half the view at zoom 4: back to zoom 2.
    sd = along_x();
    sd.Zoom = 4.0f, sd.VisibleLength = 250.0f, sd.VisibleHeight = 125.0f;
    out = sections::zoom_by_rectangle(sd, sections::kActionZoomOut, 100, 50, 300, 150, 400, 200);
    EXPECT_FLOAT_EQ(sd.Zoom, 2.0f);
    EXPECT_FLOAT_EQ(sd.VisibleLength, 500.0f);
}

TEST(SectionWindowGeometry, TypedZoomPanBarsAndDrags) {
    sections::SectionDefinition sd = along_x();
    bool reset = false;
    // 0.5 shows the whole box.
    sd.Zoom = 2.0f, sd.VisibleLength = 500.0f, sd.VisibleHeight = 250.0f, sd.AlongOffset = 100.0f;
    sections::zoom_from_box(sd, 0.5, reset);
    EXPECT_TRUE(reset);
    EXPECT_EQ(sd.AlongOffset, 0.0f);
    // 4 from 1 quarters the view.
    sd = along_x();
    EXPECT_TRUE(sections::zoom_from_box(sd, 4.0, reset));
    EXPECT_FALSE(reset);
    EXPECT_FLOAT_EQ(sd.VisibleLength, 250.0f);
    EXPECT_FALSE(sections::zoom_from_box(sd, 4.0005, reset));  // within 0.001

    // Bars: the pans from 0..256 and back.
    sd = along_x();
    sd.Zoom = 2.0f, sd.VisibleLength = 500.0f, sd.VisibleHeight = 250.0f;
    EXPECT_EQ(sections::pan_bar_along(sd), 128);
    EXPECT_EQ(sections::pan_along_of_bar(sd, 0), -250.0);
    EXPECT_EQ(sections::pan_up_of_bar(sd, 0), 125.0);
    sd.AlongOffset = -250.0f, sd.UpOffset = 125.0f;
    EXPECT_EQ(sections::pan_bar_along(sd), 0);
    EXPECT_EQ(sections::pan_bar_up(sd), 0);
    // A view as large as the box puts the bars in the middle.
    sd = along_x();
    EXPECT_EQ(sections::pan_bar_along(sd), 128);

    // A drag beyond the end stops along the line while the other axis still pans.
    sd = along_x();
    sd.Zoom = 2.0f, sd.VisibleLength = 500.0f, sd.VisibleHeight = 250.0f;
    EXPECT_TRUE(sections::pan_by_drag(sd, 0.0, 0.0, 300, 40, 400, 200));
    EXPECT_EQ(sd.AlongOffset, 0.0f);  // -375 passes -250: kept
    EXPECT_FLOAT_EQ(sd.UpOffset, 50.0f);
    EXPECT_TRUE(sections::pan_by_drag(sd, 0.0, 0.0, 100, 0, 400, 200));
    EXPECT_FLOAT_EQ(sd.AlongOffset, -125.0f);
}

TEST(SectionWindowGeometry, StepMovesTheLineAcrossItself) {
    // Page Down (1) with azimuth 90 (along +x) moves towards -y; -1 back.
    sections::SectionDefinition sd = along_x();
    sections::step_section(sd, 1);
    EXPECT_DOUBLE_EQ(sd.Y1, -50.0);
    EXPECT_DOUBLE_EQ(sd.Y2, -50.0);
    EXPECT_DOUBLE_EQ(sd.CentreY, -50.0);
    EXPECT_DOUBLE_EQ(sd.X1, 0.0);
    sections::step_section(sd, -1);
    EXPECT_DOUBLE_EQ(sd.Y1, 0.0);
    // Along +y (DirY 1) a step to the right goes to +x.
    sd.DirX = 0.0, sd.DirY = 1.0;
    sections::step_section(sd, 1);
    EXPECT_DOUBLE_EQ(sd.X1, 50.0);
}

TEST(SectionWindowGeometry, LayoutNeedsLengthRatioAndHeight) {
    sections::SectionDefinition sd = along_x();
    EXPECT_TRUE(sections::section_can_be_laid_out(sd));
    sd.VerticalRatio = 0.0;
    EXPECT_FALSE(sections::section_can_be_laid_out(sd));
    sd = along_x();
    sd.SectionHeight = 0.0;
    EXPECT_FALSE(sections::section_can_be_laid_out(sd));
    sd = along_x();
    sd.Length = 0.0;
    EXPECT_FALSE(sections::section_can_be_laid_out(sd));
}

} // namespace

namespace {

// "Show View": the 3-D view looks at the section's centre across the line from its
// right-hand side: a quarter turn about x, then a turn of 90 degrees less the azimuth
// about z, with the spin cleared.
TEST(SectionShowView, TheViewTurnsToTheSectionAndCentresOnIt) {
    sections::reset_section_state();
    view3d::reset_view_interaction();
    sections::SectionDefinition& sd = sections::section_definition();
    sd = along_x();
    sd.LineAzimuth = 90.0;
    view3d::WorldDisplay& w = view3d::world_display();
    const view3d::WorldDisplay kept = w;
    w.WorldOrigin = {100, 0, 0};
    w.WorldScale = 0.5f;
    w.DisplayOffset = {0, 0, 0};
    w.VerticalExaggeration = 2.0f;
    view3d::current_view().Distance = 100.0f;
    view3d::view_interaction().spin_quaternion = {0.1, 0.2, 0.3, 0.9};
    sections::Form_section::show_section_in_view();
    const view3d::ViewRecord& v = view3d::current_view();
    EXPECT_FLOAT_EQ(v.PanX, -(500.0f - 100.0f) * 0.5f);
    EXPECT_FLOAT_EQ(v.PanY, 0.0f);
    EXPECT_FLOAT_EQ(v.PanZ, 0.0f);
    // Azimuth 90: the z turn is 0, so the rotation is the quarter turn about x alone.
    EXPECT_NEAR(std::abs(v.Rotation[0]), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(v.Rotation[1], 0.0, 1e-6);
    EXPECT_NEAR(v.Rotation[2], 0.0, 1e-6);
    EXPECT_NEAR(std::abs(v.Rotation[3]), std::sqrt(0.5), 1e-6);
    EXPECT_EQ(view3d::view_interaction().spin_quaternion, (std::array<double, 4>{0, 0, 0, 1}));
    // The scale fits the visible height into the view's aperture, or the visible
    // length where the view is the taller for it: here 1000 x 500 at world scale
    // 0.5 and V 2 is 500 x 500 in display units.
    const double l = std::tan(view3d::view_rendering().field_of_view * 0.017453292 / 2.0) * 100.0;
    struct Fit {
        std::int16_t width, height;
        double scale;
    };
    const view3d::ViewSize kept_size = view3d::view_size();
    for (const Fit& f : {Fit{800, 400, l / 125.0}, Fit{400, 1000, l / 250.0}, Fit{500, 500, l / 125.0}}) {
        view3d::view_size() = {f.width, f.height};
        sections::Form_section::show_section_in_view();
        EXPECT_NEAR(v.scale, f.scale, 1e-4 * f.scale) << f.width << " x " << f.height;
    }
    view3d::view_size() = kept_size;
    // A centre off every axis, with a display offset: the pan is minus the centre's
    // display position on each axis, z times the vertical exaggeration.
    sd.CentreY = 250.0;
    sd.CentreZ = -30.0;
    w.WorldOrigin = {100, 40, 10};
    w.DisplayOffset = {1, 2, 3};
    sections::Form_section::show_section_in_view();
    EXPECT_FLOAT_EQ(v.PanX, -((sd.CentreX - 100.0f) * 0.5f - 1.0f));
    EXPECT_FLOAT_EQ(v.PanY, -((250.0f - 40.0f) * 0.5f - 2.0f));
    EXPECT_FLOAT_EQ(v.PanZ, -((-30.0f - 10.0f) * 0.5f - 3.0f) * 2.0f);
    w = kept;
    sections::reset_section_state();
    view3d::reset_view_interaction();
}

} // namespace
