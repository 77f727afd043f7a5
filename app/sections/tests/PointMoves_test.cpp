// Moving the current point: plain steps, steps along a hole, breaks of a coded
// field, the hole's ends and the order of a top-and-bottom pair.
#include "app/sections/PointMoves.h"

#include "app/sections/tests/SnapHoleFixture.h"

#include <gtest/gtest.h>

namespace {

using sections::MoveResult;

std::array<double, 3> doubled(double x, double y, double z) { return {2 * x, 2 * y, 2 * z}; }

class PointMovesTest : public ::testing::Test {
protected:
    sections::DigitisedPointSet s;
    sections::DigitisingState options;
    // Codes 1, 1, 2, 2, 2, 3 on the intervals from the top; seven samples 10 apart.
    OpenGL::DrillholeSnapSet holes =
        snaptest::make_set({{"DH1", 0, 0, 100, {0, 10, 20, 30, 40, 50, 60}, {1, 1, 2, 2, 2, 3, 0}}}, 3);

    void on_hole(std::int32_t row, double z, double x = 0, double y = 0) {
        const std::int32_t i = s.add_point({x, y, z, 0, 0, 0});
        s.point_type[static_cast<std::size_t>(i)] = row;
        s.hole_index[static_cast<std::size_t>(i)] = 1;
        s.selected_point = i;
    }
    MoveResult z(int v, sections::ZMoveOptions how = {}) {
        return sections::move_current_point_z(s, holes, options, how, v, doubled);
    }
    double depth() const { return 100.0 - s.points[static_cast<std::size_t>(s.selected_point)][2]; }
    std::int32_t row() const { return s.point_type[static_cast<std::size_t>(s.selected_point)]; }
};

TEST_F(PointMovesTest, PlainPointsStepInXYAndZWithTheirDisplayColumns) {
    s.add_point({10, 20, 30, 0, 0, 0});
    s.selected_point = 1;
    EXPECT_EQ(sections::move_current_point_xy(s, 0, 1, 2.5, doubled), MoveResult::moved);
    EXPECT_EQ(s.points[1][0], 12.5);
    EXPECT_EQ(s.points[1][3], 25.0);
    sections::ZMoveOptions how;
    how.step = 4;
    EXPECT_EQ(z(-1, how), MoveResult::moved);  // the upper arrow raises the point
    EXPECT_EQ(s.points[1][2], 34.0);
    EXPECT_EQ(s.points[1][5], 68.0);
    EXPECT_EQ(z(0, how), MoveResult::none);
    s.selected_point = 0;
    EXPECT_EQ(z(1, how), MoveResult::none);
}

TEST_F(PointMovesTest, StepsFollowTheHoleAndStopAtItsEnds) {
    on_hole(2, 100 - 12);  // depth 12
    sections::ZMoveOptions how;
    how.step = 5;
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_NEAR(depth(), 17.0, 1e-9);
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_NEAR(depth(), 22.0, 1e-9);
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_NEAR(depth(), 17.0, 1e-9);
    how.step = 100;
    EXPECT_EQ(z(1, how), MoveResult::moved);  // past the end: on the last sample
    EXPECT_NEAR(depth(), 60.0, 1e-9);
    EXPECT_EQ(row(), 6);
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_NEAR(depth(), 60.0, 1e-9);
    EXPECT_EQ(z(-1, how), MoveResult::moved);  // and up past the top: on the first
    EXPECT_NEAR(depth(), 0.0, 1e-9);
    EXPECT_EQ(row(), 1);
}

TEST_F(PointMovesTest, BreaksOfACodedFieldAndTheHoleEnds) {
    options.snap_field = 1;
    options.snap_field_categories = 3;
    sections::ZMoveOptions how;
    how.to_break = true;
    on_hole(2, 90);  // the second sample
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(row(), 3);  // where code 2 begins
    EXPECT_NEAR(depth(), 20.0, 1e-9);
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(row(), 6);  // where code 3 begins
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(row(), 6);  // the sample before the last: no lower
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_EQ(row(), 1);
}

TEST_F(PointMovesTest, AHoleAwayFromTheOriginKeepsItsPlanPositionAndItsLastRun) {
    // Collar (5, 7, 100), samples 10 apart; code 2 runs from the second sample
    // to the end of the hole.
    holes = snaptest::make_set({{"DH2", 5, 7, 100, {0, 10, 20, 30, 40}, {1, 2, 2, 2, 2}}}, 2);
    on_hole(2, 100 - 12, 5, 7);  // depth 12
    sections::ZMoveOptions how;
    how.step = 5;
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_NEAR(depth(), 17.0, 1e-9);
    const auto& p = s.points[1];
    EXPECT_EQ(p[0], 5.0);
    EXPECT_EQ(p[1], 7.0);
    EXPECT_EQ(p[3], 10.0);
    EXPECT_EQ(p[4], 14.0);
    options.snap_field = 1;
    options.snap_field_categories = 2;
    how.to_break = true;
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(row(), 4) << "the run reaches the end: the sample before the last";
    EXPECT_NEAR(depth(), 30.0, 1e-9);
    EXPECT_EQ(p[0], 5.0);
    EXPECT_EQ(p[1], 7.0);
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_EQ(row(), 2) << "up: where code 2 begins";
    EXPECT_NEAR(depth(), 10.0, 1e-9);
}

TEST_F(PointMovesTest, APairKeepsItsOrderAndAnUnknownHoleIsReported) {
    on_hole(1, 95);   // top, depth 5
    on_hole(2, 85);   // bottom, depth 15
    sections::ZMoveOptions how;
    how.paired = true;
    how.step = 10;
    s.selected_point = 2;
    EXPECT_EQ(z(-1, how), MoveResult::refused);  // up to the top's depth
    EXPECT_NEAR(depth(), 15.0, 1e-9);
    s.selected_point = 1;
    EXPECT_EQ(z(-1, how), MoveResult::moved);    // a top moving up is never refused
    EXPECT_EQ(z(1, how), MoveResult::moved);     // down to 10: above its bottom at 15
    how.step = 12;
    EXPECT_EQ(z(1, how), MoveResult::refused);   // 17 would pass the bottom
    s.hole_index[1] = 7;
    EXPECT_EQ(z(1, how), MoveResult::invalid_hole);
}

} // namespace
