// The view distance that shows a whole model after a view reset: its plan inside
// the picture with a tenth to spare (the tangent of half the field of view and the
// picture's proportions), its exaggerated foot before the far plane, and the least
// distance; distances worked by hand.
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewInteraction.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

class FittingViewDistanceTest : public ::testing::Test {
protected:
    void TearDown() override {
        view3d::view_size() = view3d::ViewSize{};
        view3d::reset_view_interaction();
    }
};

TEST_F(FittingViewDistanceTest, ThePlanFitsThePictureAndTheFootTheFarPlane) {
    struct Case {
        const char* name;
        std::int16_t width, height;
        float fov;
        std::array<float, 3> low, high;     // the scaled limits
        std::array<float, 3> offset;        // the display offset
        float exaggeration;
        float least;
        double expected;
    };
    // With a field of view of 90 degrees the picture's half height at distance d
    // is d, a fitted reach r needs d = 1.1 r (1.1 r / proportion across).
    const Case cases[] = {
        {"square picture, x reaches farthest", 100, 100, 90, {-10, -5, 0}, {10, 5, 0}, {0, 0, 0}, 1, 1, 11.0},
        {"wide picture, y reaches farthest", 200, 100, 90, {-10, -8, 0}, {10, 8, 0}, {0, 0, 0}, 1, 1, 8.8},
        {"tall picture, x reaches farthest", 100, 200, 90, {-10, -8, 0}, {10, 8, 0}, {0, 0, 0}, 1, 1, 22.0},
        {"the farther side of a model off centre", 100, 100, 90, {-2, -1, 0}, {30, 1, 0}, {0, 0, 0}, 1, 1, 33.0},
        {"the far low side", 100, 100, 90, {-25, -1, 0}, {3, 1, 0}, {0, 0, 0}, 1, 1, 27.5},
        {"y low side", 100, 100, 90, {-1, -12, 0}, {1, 3, 0}, {0, 0, 0}, 1, 1, 13.2},
        {"reach from the display offset", 100, 100, 90, {-10, 0, 0}, {40, 2, 0}, {25, 1, 0}, 1, 1, 38.5},
        {"the foot below the origin", 100, 100, 90, {-1, -1, -50}, {1, 1, -10}, {0, 0, 0}, 1, 1, 55.0},
        {"the foot exaggerated", 100, 100, 90, {-1, -1, -50}, {1, 1, -10}, {0, 0, 0}, 2, 1, 110.0},
        {"the foot from the display offset", 100, 100, 90, {-1, -1, -50}, {1, 1, -10}, {0, 0, -20}, 1, 1, 33.0},
        {"a model above the origin has no foot", 100, 100, 90, {-1, -1, 10}, {1, 1, 60}, {0, 0, 0}, 1, 1, 1.1},
        {"no exaggeration set counts as none", 100, 100, 90, {-1, -1, -50}, {1, 1, -10}, {0, 0, 0}, 0, 1, 55.0},
        {"the least distance", 100, 100, 90, {-1, -1, 0}, {1, 1, 0}, {0, 0, 0}, 1, 10, 10.0},
        {"a view of no size counts as 100 square", 0, 0, 90, {-10, -5, 0}, {10, 5, 0}, {0, 0, 0}, 1, 1, 11.0},
        {"no height: 100 high", 200, 0, 90, {-10, -8, 0}, {10, 8, 0}, {0, 0, 0}, 1, 1, 8.8},
        {"no width: 100 wide", 0, 200, 90, {-10, -8, 0}, {10, 8, 0}, {0, 0, 0}, 1, 1, 22.0},
        {"the usual field of view", 100, 100, 45, {-1, -10, 0}, {1, 10, 0}, {0, 0, 0}, 1, 1,
         11.0 / std::tan(22.5 * 3.14159265358979323846 / 180.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view3d::view_size() = {c.width, c.height};
        view3d::view_rendering().field_of_view = c.fov;
        view3d::WorldDisplay w;
        w.ScaledMin = c.low;
        w.ScaledMax = c.high;
        w.DisplayOffset = c.offset;
        w.VerticalExaggeration = c.exaggeration;
        EXPECT_NEAR(OpenGL::fitting_view_distance(w, c.least), c.expected, 1e-4 * c.expected);
    }
}

} // namespace
