// Drill-hole snapping: where a click on an interval lands, the top-and-bottom
// pair, and "Generate intercepts automatically" over every hole.
#include "app/sections/DrillholeSnapping.h"

#include "app/sections/DigitiseStep.h"
#include "app/sections/tests/SnapHoleFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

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

// A hole whose intervals carry 0, 0, 12, 11 and 8 from the top; its last
// sample holds 12, which belongs to no interval. The hole after it matches
// everywhere, so a walk that ran past the first hole's end would land there.
snaptest::Hole run_hole() { return {"DH1", 0, 0, 100, {0, 10, 20, 30, 40, 50}, {0, 0, 12, 11, 8, 12}}; }

TEST(DrillholeSnappingTest, ClickWalksFollowTheRunOfMatchingIntervalsAndStopAtTheHoleEnds) {
    const auto set = snaptest::make_set({run_hole(), {"DH2", 0, 0, 100, {60, 70, 80}, {12, 12, 12}}});
    struct Case {
        std::int32_t action, op, categories;
        float threshold;
        std::int32_t code, clicked, row, bottom_row;
    };
    const Case cases[] = {
        {1, 0, 0, 10.0f, 0, 4, 3, -1},  // 11 and 12 match, the 0 above ends the walk
        {2, 0, 0, 10.0f, 0, 3, 5, -1},  // 11 matches, 8 ends it
        {2, 0, 0, 10.0f, 0, 5, 6, -1},  // from the last interval: the last sample, not the next hole
        {1, 1, 0, 11.5f, 0, 5, 4, -1},  // "<=": 8 and 11 below, 12 ends it
        {2, 1, 0, 11.5f, 0, 3, 6, -1},  // "<=" down to the last sample
        {3, 0, 0, 10.0f, 0, 4, 3, 5},   // top, then the bottom walked from the interval after it
        {1, 0, 3, 0.0f, 12, 3, 3, -1},  // code 12: the interval above holds 0
        {2, 0, 3, 0.0f, 12, 2, 4, -1},  // code 12 below, then 11
    };
    for (const Case& c : cases) {
        DigitisingState o = field_options(c.action);
        o.snap_operator = c.op;
        o.snap_field_categories = c.categories;
        o.snap_threshold = c.threshold;
        o.snap_value = c.code;
        const auto p = sections::place_on_hole(set, o, 1, c.clicked, {0, 0, 0});
        const std::string at = "action " + std::to_string(c.action) + " click " + std::to_string(c.clicked);
        EXPECT_EQ(p.row, c.row) << at;
        EXPECT_EQ(p.point[2], 100.0 - 10.0 * (c.row - 1)) << at;
        EXPECT_EQ(p.bottom.has_value(), c.action == 3) << at;
        EXPECT_EQ(p.bottom_row, c.bottom_row) << at;
    }
}

TEST(DrillholeSnappingTest, GenerationTakesTheFirstAndLastMatchingIntervalsOfEachAction) {
    const auto set = snaptest::make_set({run_hole()});
    struct Case {
        std::int32_t action, op;
        float threshold;
        std::vector<std::int32_t> rows;
    };
    const Case cases[] = {
        {1, 0, 10.0f, {3}},     // the first interval at least 10
        {2, 0, 10.0f, {5}},     // the last one (11) gives its bottom; the last sample's 12 is no interval
        {3, 0, 10.0f, {3, 5}},
        {1, 1, 11.0f, {1}},     // "<=" takes 11 and below
        {2, 1, 11.0f, {6}},
        {3, 1, -1.0f, {}},      // nothing matches: no point
    };
    for (const Case& c : cases) {
        DigitisingState o = field_options(c.action);
        o.snap_operator = c.op;
        o.snap_threshold = c.threshold;
        sections::DigitisedPointSet points;
        EXPECT_EQ(sections::generate_intercepts(points, set, o, 1.0, model_only),
                  static_cast<std::int32_t>(c.rows.size()))
            << "action " << c.action;
        ASSERT_EQ(points.point_count(), static_cast<std::int32_t>(c.rows.size()));
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(points.point_type[i + 1], c.rows[i]) << "action " << c.action;
            EXPECT_EQ(points.points[i + 1][2], 100.0 - 10.0 * (c.rows[i] - 1)) << "action " << c.action;
        }
    }
}

// A hole whose only match is its last sample (which ends no interval) gives no
// top, and the search does not run on into the next hole's samples.
TEST(DrillholeSnappingTest, GenerationLooksOnlyAtTheHolesOwnIntervals) {
    const auto set = snaptest::make_set(
        {{"DH1", 0, 0, 100, {0, 10, 20}, {0, 0, 12}}, {"DH2", 500, 0, 100, {0, 10}, {12, 12}}});
    sections::DigitisedPointSet tops;
    EXPECT_EQ(sections::generate_intercepts(tops, set, field_options(1), 1.0, model_only), 1);
    ASSERT_EQ(tops.point_count(), 1);
    EXPECT_EQ(tops.hole_index[1], 2);
    EXPECT_EQ(tops.points[1][0], 500.0);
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

    // An inclined interval: t from the component of largest magnitude, X on a
    // tie with Y.
    struct Case {
        std::array<double, 3> step, picked, expected;
    };
    const Case cases[] = {
        {{30, -5, -10}, {6, 0, 0}, {6, -1, 98}},     // X longest: t 0.2
        {{4, 20, -10}, {0, 15, 0}, {3, 15, 92.5}},   // Y longest: t 0.75
        {{10, -10, -5}, {2, -8, 0}, {2, -2, 99}},    // X and Y tie: X gives t 0.2
        {{2, 2, -8}, {0, 0, 98}, {0.5, 0.5, 98}},    // Z longest: t 0.25
        {{0.004, 0, -0.004}, {9, 9, 9}, {0.002, 0, 99.998}},  // shorter than 0.01: the middle
    };
    for (const Case& c : cases) {
        auto inclined = snaptest::make_set({worked_hole()});
        double* second = &inclined.Points[2 * static_cast<std::size_t>(inclined.columns())];
        second[1] = c.step[0];
        second[2] = c.step[1];
        second[3] = 100.0 + c.step[2];
        o.snap_action = 1;
        p = sections::place_on_hole(inclined, o, 1, 1, c.picked);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p.point[static_cast<std::size_t>(k)], c.expected[static_cast<std::size_t>(k)], 1e-9)
                << "step " << c.step[0] << " " << c.step[1] << " " << c.step[2] << " axis " << k;
        EXPECT_FALSE(p.bottom);
    }
}

TEST(DrillholeSnappingTest, GenerationSkipsUnusedAndEmptyHolesAndYieldsPairsOrNothing) {
    const auto set = snaptest::make_set({
        {"DH1", 0, 0, 100, {0, 100, 200, 300}, {12, 10, 8, 0}},
        {"DH2", 500, 0, 100, {0, 100}, {12, 0}, false},          // not used
        {"DH3", 900, 0, 100, {0}, {12}},                          // one sample
        {"DH4", 0, 0, 100, {0, 100, 200}, {12, 12, 0}},           // at DH1's points: too close
        {"DH5", 1500, 0, 100, {0, 100, 200}, {0, 12, 0}},         // one matching interval
        {"DH6", 0, 0, 150, {0, 250}, {12, 0}},                    // its bottom at DH1's: the top goes too
        {"DH7", 0, 0, 150, {0, 400}, {12, 0}},                    // its top where DH6's was taken back
    });
    sections::DigitisedPointSet points;
    EXPECT_EQ(sections::generate_intercepts(points, set, field_options(3), 25.0, model_only), 6);
    ASSERT_EQ(points.point_count(), 6);
    EXPECT_EQ(points.point_name[3], "DH5");
    EXPECT_EQ(points.point_type[3], set.HolePointRange[5][0] + 1);
    EXPECT_EQ(points.point_type[4], set.HolePointRange[5][0] + 2);
    EXPECT_EQ(points.point_name[5], "DH7");
    EXPECT_EQ(points.points[5][2], 150.0);
    EXPECT_EQ(points.points[6][2], -250.0);
    EXPECT_EQ(points.hole_index[6], 7);

    // A snap distance of 0 keeps no point away: DH4's and DH6's land on DH1's.
    sections::DigitisedPointSet close;
    EXPECT_EQ(sections::generate_intercepts(close, set, field_options(3), 0.0, model_only), 10);

    // Holes whose sample range leaves the table yield nothing and read nothing
    // outside it.
    auto bad = snaptest::make_set({{"DH1", 0, 0, 100, {0, 100, 200}, {12, 12, 0}},
                                   {"DH2", 900, 0, 100, {0, 100, 200}, {12, 12, 0}}});
    bad.HolePointRange[1] = {0, 3};
    bad.HolePointRange[2] = {4, 9};
    sections::DigitisedPointSet none;
    EXPECT_EQ(sections::generate_intercepts(none, bad, field_options(3), 25.0, model_only), 0);
    EXPECT_EQ(none.point_count(), 0);
    // A table shorter than its sample count: nothing is read.
    auto cut = snaptest::make_set({{"DH1", 0, 0, 100, {0, 100, 200}, {12, 12, 0}}});
    cut.Points.resize(cut.Points.size() - 1);
    EXPECT_EQ(sections::generate_intercepts(none, cut, field_options(3), 25.0, model_only), 0);
    EXPECT_EQ(none.point_count(), 0);
}

// A field or a sample outside the table matches nothing: a click walk stays on
// the interval it starts from.
TEST(DrillholeSnappingTest, AFieldOrARowOutsideTheTableMatchesNothing) {
    const auto set = snaptest::make_set({run_hole()});
    const std::int32_t rows = set.PointCount;
    struct Case {
        std::int32_t field, row;
        bool matches;
    };
    const Case cases[] = {{1, 3, true}, {0, 3, false}, {2, 3, false}, {1, 0, false}, {1, rows + 1, false},
                          {1, rows, true}};
    for (const Case& c : cases)
        EXPECT_EQ(sections::interval_matches(set, [&] {
                      DigitisingState o = field_options(1);
                      o.snap_field = c.field;
                      return o;
                  }(), c.row, false),
                  c.matches)
            << "field " << c.field << " row " << c.row;
    DigitisingState o = field_options(2);
    o.snap_field = 2;
    EXPECT_EQ(sections::place_on_hole(set, o, 1, 3, {0, 0, 0}).row, 4) << "no walk past the clicked interval";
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
