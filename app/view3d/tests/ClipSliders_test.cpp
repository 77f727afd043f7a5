// The clip sliders' mappings both ways, near/far limits that would leave them
// undefined refused, and each Reset putting its own pair back to the model.
#include "app/view3d/ClipSliders.h"

#include "app/scene/ClipPlaneState.h"
#include "app/scene/DrawingState.h"
#include "app/scene/WorldDisplay.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OffscreenGl.h"

#include <GL/gl.h>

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

// Every pair moved off the model first, so a reset shows which pairs it puts back.
void scatter_pairs() {
    ClipPlaneState& c = clip_plane_state();
    for (ClipPair* pair : {&c.front_back, &c.left_right, &c.top_bottom, &c.near_far, &c.section}) {
        pair->lower_limit = -999;
        pair->upper_limit = 999;
        pair->clip_min = -7;
        pair->clip_max = 7;
    }
    c.section.lower_limit = -50;
    c.section.upper_limit = 60;
    c.active_member = 4;
    c.planes_applied = true;
}

bool spans(const ClipPair& pair, double low, double high) {
    return pair.lower_limit == low && pair.clip_min == low && pair.upper_limit == high && pair.clip_max == high;
}

class ClipReset : public testsupport::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        clip_plane_state() = ClipPlaneState{};
        graphics::reset_drawing_state();
        world_display().ModelMin = {10, 20, -30};
        world_display().ModelMax = {110, 220, -3};
        world_display().ViewDistance = 40.0f;
    }
    void TearDown() override {
        graphics::reset_drawing_state();
        world_display() = WorldDisplay{};
        clip_plane_state() = ClipPlaneState{};
        GlTest::TearDown();
    }
};

TEST_F(ClipReset, EachResetPutsBackItsOwnPairAndOnlyThat) {
    // Pairs: front/back on y, left/right on x, top/bottom on z, near/far from 1 to
    // twice the view distance, the section pair to its own limits; 6 changes none.
    struct Case {
        std::int16_t which;
        bool y, x, z, near_far, section;
    };
    const Case cases[] = {{0, true, true, true, true, true},       {1, true, false, false, false, false},
                          {2, false, true, false, false, false},   {3, false, false, true, false, false},
                          {4, false, false, false, true, false},   {5, false, false, false, false, true},
                          {6, false, false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        scatter_pairs();
        OpenGL::reset_clip_planes(c.which);
        const ClipPlaneState& s = clip_plane_state();
        EXPECT_EQ(spans(s.front_back, 20, 220), c.y);
        EXPECT_EQ(spans(s.left_right, 10, 110), c.x);
        EXPECT_EQ(spans(s.top_bottom, -30, -3), c.z);
        EXPECT_EQ(spans(s.near_far, 1, 80), c.near_far);
        EXPECT_EQ(s.section.clip_min == -50 && s.section.clip_max == 60, c.section);
        EXPECT_EQ(s.section.lower_limit, -50);  // the section's limits are its own
        EXPECT_EQ(s.active_member, 0);
        EXPECT_FALSE(s.planes_applied);
    }
    // A view distance of 0 reads as 125: near 1, far 250.
    world_display().ViewDistance = 0.0f;
    OpenGL::reset_clip_planes(4);
    EXPECT_TRUE(spans(clip_plane_state().near_far, 1, 250));
}

TEST_F(ClipReset, TheOpenGlPlanesGoOffOnlyWhenTheMainViewHasAContext) {
    GLint planes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    ASSERT_GE(planes, 6);
    const auto enable_all = [planes] {
        for (GLint i = 0; i < planes; ++i) glEnable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
    };
    const auto count_on = [planes] {
        int on = 0;
        for (GLint i = 0; i < planes; ++i) on += glIsEnabled(static_cast<GLenum>(GL_CLIP_PLANE0 + i)) ? 1 : 0;
        return on;
    };
    // No main view yet: the pairs are set and OpenGL is left alone.
    enable_all();
    OpenGL::reset_clip_planes(6);
    EXPECT_EQ(count_on(), planes);
    // With the main view's context: every plane is off, whatever pair was named.
    graphics::drawing_state().gl_view_dc = 1;
    OpenGL::reset_clip_planes(6);
    EXPECT_EQ(count_on(), 0);
    glDisable(GL_CLIP_PLANE0);
}

} // namespace
