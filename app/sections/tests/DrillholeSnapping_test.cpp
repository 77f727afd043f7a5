// Drill-hole snapping: where a click on an interval lands, the top-and-bottom
// pair, and "Generate intercepts automatically" over every hole.
#include "app/sections/DrillholeSnapping.h"

#include "app/sections/DigitiseStep.h"
#include "app/sections/tests/SnapHoleFixture.h"

#include <gtest/gtest.h>

namespace {

using sections::DigitisingState;

sections::DigitisedPoint model_only(double x, double y, double z) { return {x, y, z, x, y, z}; }

// The worked hole: four samples, intervals 12, 10 and 8 from the top.
snaptest::Hole worked_hole() { return {"DH1", 0, 0, 100, {0, 10, 20, 30}, {12, 10, 8, 0}}; }

DigitisingState field_options(std::int32_t action) {
    DigitisingState o;
    o.snap_to_hole = true;
    o.snap_to_field = true;
    o.snap_field = 1;
    o.snap_field_position = 1;
    o.snap_operator = 0;  // >=
    o.snap_threshold = 10.0f;
    o.snap_action = action;
    return o;
}

TEST(DrillholeSnappingTest, ClicksWalkTheStrictConditionAndGenerationTheInclusiveOne) {
    const auto set = snaptest::make_set({worked_hole()});
    // Action 2 on the first interval: the interval of value 10 fails the strict
    // test, so the bottom is the second sample.
    auto p = sections::place_on_hole(set, field_options(2), 1, 1, {0, 0, 95});
    EXPECT_EQ(p.row, 2);
    EXPECT_EQ(p.point[2], 90.0);
    // Action 1 on a non-matching interval: its bottom sample.
    p = sections::place_on_hole(set, field_options(1), 1, 3, {0, 0, 75});
    EXPECT_EQ(p.row, 4);
    // Action 1 on the first interval: the first sample, not tested.
    p = sections::place_on_hole(set, field_options(1), 1, 1, {0, 0, 95});
    EXPECT_EQ(p.row, 1);
    // Action 3 with the field: the top, then the bottom from the interval after it.
    p = sections::place_on_hole(set, field_options(3), 1, 1, {0, 0, 95});
    EXPECT_EQ(p.row, 1);
    ASSERT_TRUE(p.bottom);
    EXPECT_EQ(p.bottom_row, 2);

    sections::DigitisedPointSet points;
    const auto options = field_options(3);
    EXPECT_EQ(sections::generate_intercepts(points, set, options, 1.0, model_only), 2);
    ASSERT_EQ(points.point_count(), 2);
    EXPECT_EQ(points.point_type[1], 1);  // top at the first sample
    EXPECT_EQ(points.point_type[2], 3);  // the interval of value 10 matches: bottom at the third
    EXPECT_EQ(points.hole_index[2], 1);
    EXPECT_EQ(points.point_name[1], "DH1");
}

TEST(DrillholeSnappingTest, WithoutTheFieldThePointLiesOnTheIntervalAtThePickedCoordinate) {
    const auto set = snaptest::make_set({worked_hole()});
    DigitisingState o;
    o.snap_to_hole = true;
    o.snap_action = 3;
    o.snap_separation = 7.5f;
    // A vertical interval: t from z; above the top gives t below 0.
    auto p = sections::place_on_hole(set, o, 1, 1, {3, 4, 104});
    EXPECT_EQ(p.row, 1);
    EXPECT_DOUBLE_EQ(p.point[2], 104.0);
    EXPECT_DOUBLE_EQ(p.point[0], 0.0);
    ASSERT_TRUE(p.bottom);
    EXPECT_DOUBLE_EQ((*p.bottom)[2], 104.0 - 7.5);
    EXPECT_EQ(p.bottom_row, -1);
}

TEST(DrillholeSnappingTest, GenerationSkipsUnusedAndEmptyHolesAndYieldsPairsOrNothing) {
    const auto set = snaptest::make_set({
        {"DH1", 0, 0, 100, {0, 100, 200, 300}, {12, 10, 8, 0}},
        {"DH2", 500, 0, 100, {0, 100}, {12, 0}, false},          // not used
        {"DH3", 900, 0, 100, {0}, {12}},                          // one sample
        {"DH4", 0, 0, 100, {0, 100, 200}, {12, 12, 0}},           // at DH1's points: too close
        {"DH5", 1500, 0, 100, {0, 100, 200}, {0, 12, 0}},         // one matching interval
    });
    sections::DigitisedPointSet points;
    EXPECT_EQ(sections::generate_intercepts(points, set, field_options(3), 25.0, model_only), 4);
    ASSERT_EQ(points.point_count(), 4);
    EXPECT_EQ(points.point_name[3], "DH5");
    EXPECT_EQ(points.point_type[3], set.HolePointRange[5][0] + 1);
    EXPECT_EQ(points.point_type[4], set.HolePointRange[5][0] + 2);
}

TEST(DrillholeSnappingTest, GenerationIsRefusedBeforeAnythingChanges) {
    DigitisingState o = field_options(1);
    EXPECT_EQ(sections::intercepts_refusal(o, "Ore"), "");
    EXPECT_EQ(sections::intercepts_refusal(o, "  "), "No name has been specified for defining the data");
    o.snap_field_categories = 3;
    o.snap_value = 0;
    EXPECT_EQ(sections::intercepts_refusal(o, "Ore"), "You need to select the field value");
    o.snap_field_position = 0;
    EXPECT_EQ(sections::intercepts_refusal(o, "Ore"), "You need to select the field to snap to");
}

TEST(DrillholeSnappingTest, HolePickNamesDecodeOnlyToIntervalsOfUsedHoles) {
    const auto set = snaptest::make_set({worked_hole(), {"DH2", 500, 0, 100, {0, 10}, {12, 0}, false}});
    sections::HolePick pick;
    ASSERT_TRUE(sections::decode_hole_pick(set, 1000 + 2, pick));
    EXPECT_EQ(pick.hole, 1);
    EXPECT_EQ(pick.row, 3);
    EXPECT_FALSE(sections::decode_hole_pick(set, 1000 + 3, pick));  // past the last interval
    EXPECT_FALSE(sections::decode_hole_pick(set, 2000, pick));      // an unused hole
    EXPECT_FALSE(sections::decode_hole_pick(set, 3000, pick));      // no such hole
    EXPECT_FALSE(sections::decode_hole_pick(set, 999, pick));       // hole 0
}

} // namespace
