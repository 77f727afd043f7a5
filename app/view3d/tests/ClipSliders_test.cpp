// The clip sliders' mappings both ways, and near/far limits that would leave
// them undefined refused.
#include "app/view3d/ClipSliders.h"

#include "platform/ScriptedUiServices.h"

#include <gtest/gtest.h>

namespace {

using namespace view3d;

TEST(ClipSliders, PositionsAndValuesMapBothWays) {
    ClipPair linear;
    linear.lower_limit = 100.0;
    linear.upper_limit = 300.0;
    linear.step = 10.0f;
    linear.step_count = 20;
    struct Case {
        double value;
        std::int32_t position;
    };
    for (const Case c : {Case{100, 0}, Case{300, 20}, Case{125, 2}, Case{135, 4}, Case{50, 0}, Case{999, 20}}) {
        EXPECT_EQ(clip_position_of_value(linear, false, c.value), c.position) << c.value;  // 2.5 -> 2, 3.5 -> 4
    }
    EXPECT_EQ(clip_value_of_position(linear, false, 7), 170.0);

    ClipPair near_far;
    near_far.lower_limit = 1.0;
    near_far.upper_limit = 256.0;
    near_far.step_count = 64;
    for (const Case c : {Case{1, 0}, Case{256, 64}, Case{16, 32}, Case{2, 8}, Case{0.5, 0}, Case{0, 0}, Case{-4, 0}}) {
        EXPECT_EQ(clip_position_of_value(near_far, true, c.value), c.position) << c.value;
        if (c.value >= 1) {
            EXPECT_NEAR(clip_value_of_position(near_far, true, c.position), c.value, 1e-9);
        }
    }
    // A pair without limits yet maps everything to 0.
    EXPECT_EQ(clip_position_of_value(ClipPair{}, true, 5.0), 0);
    EXPECT_EQ(clip_position_of_value(ClipPair{}, false, 5.0), 0);
    // So does a logarithmic pair whose limits meet (its span has no logarithm).
    ClipPair closed = near_far;
    closed.upper_limit = closed.lower_limit;
    EXPECT_EQ(clip_position_of_value(closed, true, 2.0), 0);
    // Back from a position, a logarithmic pair with no steps, or without a lower
    // limit above 0, gives its lower limit.
    ClipPair stepless = near_far;
    stepless.step_count = 0;
    EXPECT_EQ(clip_value_of_position(stepless, true, 5), 1.0);
    ClipPair from_zero = near_far;
    from_zero.lower_limit = 0.0;
    EXPECT_EQ(clip_value_of_position(from_zero, true, 5), 0.0);
}

TEST(ClipSliders, NearFarLimitsThatLeaveTheMappingsUndefinedAreRefused) {
    platform::ScopedScriptedUi ui;
    clip_plane_state() = ClipPlaneState{};
    EXPECT_FALSE(set_near_far_limits(0.0, 100.0));
    EXPECT_FALSE(set_near_far_limits(10.0, 50.0));   // not above five times near
    EXPECT_FALSE(set_near_far_limits(10.0, 5.0));
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"The near clip distance must be greater than 0",
                                                         "The far clip distance must be more than five times the near clip distance",
                                                         "The far clip distance must be more than five times the near clip distance"}));
    EXPECT_EQ(clip_plane_state().near_far.clip_max, 0.0);  // nothing taken
    EXPECT_TRUE(set_near_far_limits(2.0, 10.5));
    EXPECT_EQ(clip_plane_state().near_far.lower_limit, 2.0);
    EXPECT_EQ(clip_plane_state().near_far.clip_min, 2.0);
    EXPECT_EQ(clip_plane_state().near_far.upper_limit, 10.5);
    EXPECT_EQ(clip_plane_state().near_far.clip_max, 10.5);
}

} // namespace
