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

// Moves that have nothing to move: no current point, one beyond the last, no
// step, an axis other than X or Y. The point stays where it is.
TEST_F(PointMovesTest, MovesWithNothingToMoveLeaveThePoint) {
    s.add_point({10, 20, 30, 0, 0, 0});
    s.add_point({40, 50, 60, 0, 0, 0});
    struct Case {
        std::int32_t current;
        int axis, v;
    };
    const Case cases[] = {{0, 0, 1}, {3, 0, 1}, {3, 1, -1}, {1, 0, 0}, {1, -1, 1}, {1, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " " << c.axis << " " << c.v);
        s.selected_point = c.current;
        EXPECT_EQ(sections::move_current_point_xy(s, c.axis, c.v, 5, doubled), MoveResult::none);
        if (c.axis == 0) EXPECT_EQ(z(c.v), MoveResult::none);
        EXPECT_EQ(s.points[1], (sections::DigitisedPoint{10, 20, 30, 0, 0, 0}));
        EXPECT_EQ(s.points[2], (sections::DigitisedPoint{40, 50, 60, 0, 0, 0}));
    }
    // The last point and the Y axis: only Y and its display column change.
    s.selected_point = 2;
    EXPECT_EQ(sections::move_current_point_xy(s, 1, -1, 5, doubled), MoveResult::moved);
    EXPECT_EQ(s.points[2], (sections::DigitisedPoint{40, 45, 60, 80, 90, 120}));
}

// A hole whose samples cannot carry a move (one sample, a range outside the
// dataset) moves nothing.
TEST_F(PointMovesTest, AHoleWithoutAnIntervalMovesNothing) {
    on_hole(1, 90);
    const std::array<std::int32_t, 2> ranges[] = {{3, 3}, {0, 5}, {2, 8}};
    for (const auto& range : ranges) {
        holes.HolePointRange[1] = range;
        EXPECT_EQ(z(1), MoveResult::none) << range[0] << ".." << range[1];
        EXPECT_EQ(depth(), 10.0);
        EXPECT_EQ(row(), 1);
    }
}

// A point below the hole's last sample goes onto it (index L - 1); moving up it
// then steps from there. A sample index outside the hole counts as its nearest end.
TEST_F(PointMovesTest, APointOffTheHolesEndsOrWithAnIndexOutsideIt) {
    sections::ZMoveOptions how;
    how.step = 5;
    on_hole(6, 100 - 75);  // depth 75, below the last sample at 60
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(depth(), 60.0);
    EXPECT_EQ(row(), 6);
    s.points[1][2] = 100 - 75;
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_NEAR(depth(), 55.0, 1e-9);
    EXPECT_EQ(row(), 6);
    EXPECT_EQ(s.points[1][5], 2 * (100 - 55.0));

    on_hole(9, 100 - 55);  // index beyond the last sample: counts as 6
    how.step = 2;
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_NEAR(depth(), 57.0, 1e-9);
    EXPECT_EQ(row(), 6);
    on_hole(0, 100 - 12);  // index before the first sample: counts as 1
    how.step = 5;
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_NEAR(depth(), 17.0, 1e-9);
    EXPECT_EQ(row(), 2);
}

// The second hole of a dataset: its samples follow the first hole's, and its own
// first and last samples bound the moves.
TEST_F(PointMovesTest, ASecondHoleIsBoundedByItsOwnSamples) {
    holes = snaptest::make_set({{"DH1", 0, 0, 100, {0, 10, 20, 30}, {1, 1, 1, 1}},
                                {"DH2", 50, 60, 200, {0, 10, 20, 30, 40}, {4, 4, 5, 5, 0}}},
                               5);
    const std::int32_t i = s.add_point({50, 60, 200 - 15, 0, 0, 0});  // depth 15 on DH2
    s.point_type[static_cast<std::size_t>(i)] = 6;
    s.hole_index[static_cast<std::size_t>(i)] = 2;
    s.selected_point = i;
    sections::ZMoveOptions how;
    how.step = 100;
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_EQ(row(), 5) << "the first sample of the second hole";
    EXPECT_EQ(s.points[1], (sections::DigitisedPoint{50, 60, 200, 100, 120, 400}));
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(row(), 8);
    EXPECT_EQ(s.points[1][2], 200 - 40.0);
    options.snap_field = 1;
    options.snap_field_categories = 5;
    how.to_break = true;
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_EQ(row(), 7) << "where code 5 begins";
    EXPECT_EQ(s.points[1][2], 200 - 20.0);
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_EQ(row(), 5);
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_EQ(row(), 5) << "no higher than the hole's first sample";
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(row(), 7);
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(row(), 8) << "the sample before the last";
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(row(), 8);
}

// A numeric field breaks where the snapping condition stops holding; with no
// field (or one the dataset does not hold) a break move is a step move.
TEST_F(PointMovesTest, BreaksOfANumericFieldAndBreakMovesWithoutAField) {
    // Interval values 5, 1, 6, 7, 2, 8 from the top.
    holes = snaptest::make_set({{"DH1", 0, 0, 100, {0, 10, 20, 30, 40, 50, 60}, {5, 1, 6, 7, 2, 8, 0}}}, 0);
    options.snap_field = 1;
    options.snap_field_categories = 0;
    options.snap_operator = 0;  // at least the value
    options.snap_threshold = 5;
    sections::ZMoveOptions how;
    how.to_break = true;
    on_hole(3, 100 - 20);
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(row(), 5) << "through the 7 to where the 2 begins";
    EXPECT_NEAR(depth(), 40.0, 1e-9);
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_EQ(row(), 3) << "up through the 6 to where the 1 ends";
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_EQ(row(), 1);
    options.snap_operator = 1;  // at most the value
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(row(), 3) << "through the 1 to where the 6 begins";
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(row(), 4) << "the 7 does not meet the condition";

    for (const std::int32_t field : {0, 2}) {
        options.snap_field = field;
        on_hole(2, 100 - 12);
        how.step = 5;
        EXPECT_EQ(z(1, how), MoveResult::moved) << field;
        EXPECT_NEAR(depth(), 17.0, 1e-9) << field;
        EXPECT_EQ(row(), 2) << field;
    }
}

// Two samples at the same depth: a move that ends in that zero-length interval
// lands on its upper sample.
TEST_F(PointMovesTest, AZeroLengthIntervalPutsThePointOnItsUpperSample) {
    holes = snaptest::make_set({{"DH1", 0, 0, 100, {0, 10, 20, 20, 30, 40}, {1, 1, 2, 2, 2, 3}}}, 3);
    options.snap_field = 1;
    options.snap_field_categories = 3;
    sections::ZMoveOptions how;
    how.to_break = true;
    on_hole(1, 100);
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(s.points[1], (sections::DigitisedPoint{0, 0, 80, 0, 0, 160}));
    how.to_break = false;
    how.step = 5;
    on_hole(3, 100 - 25);  // 5 below sample 3
    EXPECT_EQ(z(-1, how), MoveResult::moved);
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(s.points[2], (sections::DigitisedPoint{0, 0, 80, 0, 0, 160}));
}

// A pair's order at its limits: a top may come down to just above its bottom but
// not onto it; a bottom may always go down and go up while it stays below its top;
// a top without a bottom after it is never refused.
TEST_F(PointMovesTest, APairAtTheLimitsOfItsOrder) {
    on_hole(1, 90);   // top, depth 10
    on_hole(2, 85);   // bottom, depth 15
    sections::ZMoveOptions how;
    how.paired = true;
    how.step = 5;
    s.selected_point = 1;
    EXPECT_EQ(z(1, how), MoveResult::refused) << "onto the bottom's depth";
    EXPECT_NEAR(depth(), 10.0, 1e-9);
    how.step = 4;
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_NEAR(depth(), 14.0, 1e-9);
    s.selected_point = 2;
    how.step = 2;
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_NEAR(depth(), 17.0, 1e-9);
    EXPECT_EQ(z(-1, how), MoveResult::moved) << "up to 15, still below the top at 14";
    EXPECT_NEAR(depth(), 15.0, 1e-9);
    on_hole(4, 100 - 35);  // a third point: a top with no bottom yet
    how.step = 20;
    EXPECT_EQ(z(1, how), MoveResult::moved);
    EXPECT_NEAR(depth(), 55.0, 1e-9);
}

// A pair whose two points share the hole's last (or first) sample: the top cannot
// go down past its bottom, nor the bottom up past its top, though the point is
// already at the hole's end.
TEST_F(PointMovesTest, APairSharingAnEndSampleOfTheHoleCannotPassItself) {
    on_hole(6, 100 - 60);  // top on the last sample
    on_hole(6, 100 - 60);  // its bottom there too
    on_hole(1, 100);       // top on the first sample
    on_hole(1, 100);       // its bottom there too
    sections::ZMoveOptions how;
    how.paired = true;
    how.step = 5;
    s.selected_point = 1;
    EXPECT_EQ(z(1, how), MoveResult::refused);
    EXPECT_EQ(depth(), 60.0);
    EXPECT_EQ(row(), 6);
    s.selected_point = 4;
    EXPECT_EQ(z(-1, how), MoveResult::refused);
    EXPECT_EQ(depth(), 0.0);
    EXPECT_EQ(row(), 1);
}

// A hole that bends: each step lands on the interval that holds the new depth,
// interpolated along that interval, up across a sample as well as down into the
// hole's last interval, and a step ending exactly at a sample's depth takes that
// sample's index.
TEST_F(PointMovesTest, ABentHoleIsFollowedIntervalByInterval) {
    // Straight down to depth 20, two intervals of 12 going 4 east and 8 north for
    // every 8 down, straight down 10, and 6 east for 8 down in the last interval.
    holes = snaptest::make_set({{"DH1", 0, 0, 100, {0, 10, 20, 32, 44, 54, 64}, {1, 1, 1, 1, 1, 1, 0}}}, 0);
    const double position[7][3] = {{0, 0, 100}, {0, 0, 90},   {0, 0, 80},  {4, 8, 72},
                                   {8, 16, 64}, {8, 16, 54}, {14, 16, 46}};
    for (int k = 0; k < 7; ++k)
        for (int j = 0; j < 3; ++j)
            holes.Points[static_cast<std::size_t>(k + 1) * static_cast<std::size_t>(holes.columns()) + 1 +
                         static_cast<std::size_t>(j)] = position[k][j];
    on_hole(5, 61.5, 8, 16);  // depth 46.5: 2.5 below sample 5
    sections::ZMoveOptions how;
    how.step = 5.5;
    EXPECT_EQ(z(-1, how), MoveResult::moved);  // depth 41: three quarters down from sample 4
    EXPECT_EQ(row(), 4);
    const auto& p = s.points[1];
    EXPECT_EQ(p, (sections::DigitisedPoint{7, 14, 66, 14, 28, 132}));
    how.step = 18;
    EXPECT_EQ(z(1, how), MoveResult::moved);  // depth 59: half way down the last interval
    EXPECT_EQ(row(), 6);
    EXPECT_EQ(p, (sections::DigitisedPoint{11, 16, 50, 22, 32, 100}));
    how.step = 27;
    EXPECT_EQ(z(-1, how), MoveResult::moved);  // depth 32: sample 4 itself
    EXPECT_EQ(row(), 4);
    EXPECT_EQ(p, (sections::DigitisedPoint{4, 8, 72, 8, 16, 144}));
}

} // namespace
