// The locator's fit, handles, drags, digitised and clipped baselines.
#include "app/sections/LocatorGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sections::LocatorState;
using sections::ModelBox;
using sections::SectionDefinition;

constexpr double kPlanW = 6860, kPlanH = 4070, kSideH = 2780;

TEST(LocatorGeometryTest, TheFitKeepsTheModelsProportionsAndTheSideScaleWithinItsBand) {
    LocatorState s;
    sections::fit_locator(s, {0, 2000, 0, 500, -100, 0}, kPlanW, kPlanH, kSideH);  // wider than the picture
    EXPECT_EQ(s.mx, 50.0f);
    EXPECT_NEAR(s.my, (kPlanH - (kPlanW - 100) / 4.0) / 2.0, 1e-3);
    EXPECT_NEAR(s.sx, (kPlanW - 100) / 2000.0, 1e-4);
    EXPECT_NEAR(s.sy, s.sx, 1e-3);
    // 100 m of elevation at the plan's scale is 338 twips: under half the side
    // picture, so it is stretched to leave 150 twips above and below.
    EXPECT_NEAR(s.sz, (kSideH - 300) / 100.0, 1e-4);

    LocatorState tall;
    sections::fit_locator(tall, {0, 500, 0, 2000, 0, 600}, kPlanW, kPlanH, kSideH);
    EXPECT_EQ(tall.my, 50.0f);
    EXPECT_NEAR(tall.mx, (kPlanW - (kPlanH - 100) * 0.25) / 2.0, 1e-3);
    // 600 m at the plan scale (1.985 twips/m) is 1191 twips + 300 within 1390..2780: kept.
    EXPECT_EQ(tall.sz, tall.sx);

    // The mapping and its inverse agree.
    const auto t = sections::plan_twips(s, 1234.5, 321.0);
    EXPECT_NEAR(sections::world_x(s, t[0]), 1234.5, 1e-2);
    EXPECT_NEAR(sections::world_y(s, t[1]), 321.0, 1e-2);
}

TEST(LocatorGeometryTest, AFlatOrEmptyModelStillGivesFiniteScales) {
    LocatorState s;
    sections::fit_locator(s, {100, 100, 5, 5, 7, 7}, kPlanW, kPlanH, kSideH);
    EXPECT_TRUE(std::isfinite(s.sx) && std::isfinite(s.sy) && std::isfinite(s.sz));
    EXPECT_TRUE(std::isfinite(s.mx) && std::isfinite(s.my));
    EXPECT_TRUE(std::isfinite(sections::world_x(s, 500)));
}

TEST(LocatorGeometryTest, AzimuthsRunClockwiseFromNorth) {
    const struct {
        double dx, dy, azimuth;
    } cases[] = {{1, 1, 45}, {-1, 1, -45}, {-1, -1, -135}, {0, -1, 180}, {1, 0, 90}, {-1, 0, -90}, {0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(sections::azimuth_of(c.dx, c.dy), c.azimuth, 1e-6) << c.dx << "," << c.dy;
}

class BaselineTest : public ::testing::Test {
protected:
    LocatorState st;
    SectionDefinition s;
    void SetUp() override {
        sections::reset_section_state();
        sections::fit_locator(st, {0, 1000, 0, 1000, -200, 0}, kPlanW, kPlanH, kSideH);
        s.X1 = 100, s.Y1 = 500, s.X2 = 900, s.Y2 = 500, s.Top = 0, s.Bottom = -200;
        s.PlanWidth = 200, s.PlanLevel = -50;
        sections::derive_baseline(s);
        st.start_x = s.X1, st.start_y = s.Y1;
    }
    double world(double twips) const { return twips / st.sx; }  // a distance in twips as world units
};

TEST_F(BaselineTest, PlanPicksFollowTheDistancesOnScreen) {
    EXPECT_NEAR(s.LineAzimuth, 90.0, 1e-6);  // through the factor 57.29577951
    EXPECT_EQ(sections::plan_handle(st, s, 100 + world(99), 500), sections::kHandleStart);
    EXPECT_EQ(sections::plan_handle(st, s, 900 - world(99), 500 + world(49)), sections::kHandleEnd);
    EXPECT_EQ(sections::plan_handle(st, s, 500, 500 - world(49)), sections::kHandleLine);
    EXPECT_EQ(sections::plan_handle(st, s, 500, 500 + 100 + world(40)), sections::kHandleSlabEdge);
    EXPECT_EQ(sections::plan_handle(st, s, 950, 600), sections::kHandleNone);  // slab edge beyond the ends
    EXPECT_EQ(sections::plan_handle(st, s, 500, 530 + world(60)), sections::kHandleNone);
    // A short line on screen: within reach of both ends the start wins.
    SectionDefinition shortline = s;
    shortline.X2 = 100 + world(150);
    sections::derive_baseline(shortline);
    EXPECT_EQ(sections::plan_handle(st, shortline, 100 + world(75), 500), sections::kHandleStart);
}

TEST_F(BaselineTest, SidePicksNeedTheBoxEdgesIncluded) {
    EXPECT_EQ(sections::side_handle(st, s, 100, -100, false), sections::kHandleStartX);  // on the edge
    EXPECT_EQ(sections::side_handle(st, s, 99, -100, false), sections::kHandleNone);     // just outside
    EXPECT_EQ(sections::side_handle(st, s, 500, 0, false), sections::kHandleTop);
    EXPECT_EQ(sections::side_handle(st, s, 500, -50, true), sections::kHandleSlabLevel);
    EXPECT_EQ(sections::side_handle(st, s, 500, -50, false), sections::kHandleBox);
}

TEST_F(BaselineTest, DragsRewriteTheSectionWithinTheirLimits) {
    sections::start_baseline_drag(st, s, sections::kHandleTop, 500, 0);
    sections::drag_baseline(st, s, 500, -300);  // below the bottom: no change
    EXPECT_EQ(s.Top, 0.0);
    sections::drag_baseline(st, s, 500, -20);
    EXPECT_EQ(s.Top, -20.0);
    EXPECT_DOUBLE_EQ(s.CentreZ, -110.0);
    sections::start_baseline_drag(st, s, sections::kHandleSlabLevel, 500, -50);
    sections::drag_baseline(st, s, 500, 10);  // outside the box
    EXPECT_EQ(s.PlanLevel, -50.0);
    sections::start_baseline_drag(st, s, sections::kHandleLine, 500, 500);
    sections::drag_baseline(st, s, 510, 480);
    EXPECT_EQ(s.X1, 110.0);
    EXPECT_EQ(s.Y2, 480.0);
    sections::start_baseline_drag(st, s, sections::kHandleEndX, 910, -100);
    sections::drag_baseline(st, s, 110, -100);  // the end's x moved onto the start's: the line turns
    EXPECT_EQ(s.Length, 0.0);
    EXPECT_EQ(s.DirX, 0.0);
}

TEST_F(BaselineTest, DigitisedLinesShorterThanTenUnitsChangeNothing) {
    const ModelBox model{0, 1000, 0, 1000, -200, 0};
    const SectionDefinition before = s;
    EXPECT_FALSE(sections::digitised_baseline(s, model, {0, 0}, {9.9, 0}));
    EXPECT_EQ(s.X1, before.X1);
    EXPECT_FALSE(sections::section_windows().section_defined);
    ASSERT_TRUE(sections::digitised_baseline(s, model, {0, 0}, {0, 300}));
    EXPECT_EQ(s.Length, 300.0);
    EXPECT_EQ(s.LineAzimuth, 0.0);
    EXPECT_EQ(s.LeftThickness, 50.0);
    EXPECT_EQ(s.SectionStep, 50.0);
    EXPECT_EQ(s.PlanWidth, 200.0);
    EXPECT_TRUE(sections::section_windows().section_defined);
}

TEST_F(BaselineTest, ClippingSpansTheWindowAndKeepsTheDirection) {
    const ModelBox model{0, 1000, 0, 1000, -200, 0};
    ASSERT_TRUE(sections::clip_baseline(s, st, model));
    EXPECT_NEAR(s.X1, 0.0, 1e-9);
    EXPECT_NEAR(s.X2, 1000.0, 1e-9);
    EXPECT_NEAR(s.LineAzimuth, 90.0, 1e-6);
    // A north-west line: its start stays to the south-east.
    s.X1 = 600, s.Y1 = 400, s.X2 = 400, s.Y2 = 600;
    sections::derive_baseline(s);
    ASSERT_TRUE(sections::clip_baseline(s, st, model));
    EXPECT_GT(s.X1, s.X2);
    EXPECT_NEAR(s.LineAzimuth, -45.0, 1e-6);
    // A line outside the window.
    s.X1 = 2000, s.Y1 = 0, s.X2 = 2000, s.Y2 = 100;
    sections::derive_baseline(s);
    const SectionDefinition before = s;
    EXPECT_FALSE(sections::clip_baseline(s, st, model));
    EXPECT_EQ(s.X1, before.X1);
}

TEST(LocatorGeometryTest, ThePlanWorldFileNamesTheTopLeftPixelCentre) {
    // 200 x 100 pixels over 2 x 50 by 2 x 25 display units at scale 0.1: 1000 x 500 m.
    EXPECT_EQ(sections::plan_world_file_text(200, 100, 50, 25, 0.1, 5000, 8000),
              "5.0000000\r\n0\r\n0\r\n-5.0000000\r\n4502.5000000\r\n8247.5000000\r\n");
}

} // namespace
