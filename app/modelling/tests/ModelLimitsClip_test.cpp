// Clipping a facet body at the model limits: the vertex map, whole faces kept,
// the three outcomes with their messages, the plan-only clip of a topography
// surface and the display transform with a vertical scale.
#include "app/modelling/ModelLimitsClip.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_view_setup.h"

namespace {

using modelling::ClipOutcome;
using modelling::ModelLimits;

const ModelLimits kLimits{{0, 0, 0}, {10, 10, 10}};

TEST(ModelLimitsClip, KeepsWholeFacesAndRenumbersInsideVertices) {
    // Vertex 1 outside (x = 11); vertex 3 exactly on xmax.
    const std::vector<double> v = {1, 1, 1, 11, 1, 1, 2, 2, 2, 10, 5, 5, 3, 3, 3};
    const std::vector<std::int32_t> f = {0, 1, 2,   // a corner outside: dropped
                                         0, 2, 3,   // kept
                                         2, 3, 4};  // kept
    const auto r = modelling::clip_to_limits(v, 5, f, 3, 3, kLimits, false);
    EXPECT_EQ(r.outcome, ClipOutcome::Clipped);
    EXPECT_EQ(r.vertex_map, (std::vector<std::int32_t>{0, -1, 1, 2, 3}));
    EXPECT_EQ(r.vertex_count, 4);
    EXPECT_EQ(r.face_count, 2);
    EXPECT_EQ(r.faces, (std::vector<std::int32_t>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(r.kept_vertices, (std::vector<std::int32_t>{0, 2, 3, 4}));
}

TEST(ModelLimitsClip, FacesOfMoreCornersAreDroppedByAnyCorner) {
    const std::vector<double> v = {1, 1, 1, 2, 1, 1, 2, 2, 1, 1, 2, 1, 1, 1, 20, 5, 5, 5};
    // A quadrilateral and a hexagon-as-two-quads... a six-corner face whose sixth
    // corner is outside, beside one wholly inside.
    const std::vector<std::int32_t> quads = {0, 1, 2, 4, 0, 1, 2, 3};
    auto r = modelling::clip_to_limits(v, 6, quads, 2, 4, kLimits, false);
    EXPECT_EQ(r.face_count, 1);
    EXPECT_EQ(r.faces, (std::vector<std::int32_t>{0, 1, 2, 3}));
    const std::vector<std::int32_t> hexagons = {0, 1, 2, 3, 5, 4, 0, 1, 2, 3, 5, 0};
    r = modelling::clip_to_limits(v, 6, hexagons, 2, 6, kLimits, false);
    EXPECT_EQ(r.face_count, 1);
}

TEST(ModelLimitsClip, OutcomesAndMessages) {
    const std::vector<double> inside = {1, 1, 1, 2, 1, 1, 2, 2, 1};
    const std::vector<double> outside = {-1, 1, 1, -2, 1, 1, -2, 2, 1};
    const std::vector<double> split = {1, 1, 1, 20, 1, 1, 2, 2, 1};
    const std::vector<std::int32_t> f = {0, 1, 2};
    struct Case {
        const std::vector<double>* v;
        ClipOutcome outcome;
        const char* message;
    };
    const Case cases[] = {
        {&inside, ClipOutcome::NoneOutside, "There are no nodes outside the model limits"},
        {&outside, ClipOutcome::NoneInside, "There are no nodes within the model limits"},
        {&split, ClipOutcome::NoFaces, "There are no faces in the clipped object"},
    };
    for (const Case& c : cases) {
        const auto r = modelling::clip_to_limits(*c.v, 3, f, 1, 3, kLimits, false);
        EXPECT_EQ(r.outcome, c.outcome) << c.message;
        EXPECT_STREQ(modelling::clip_outcome_message(r.outcome), c.message);
    }
    // No face at all is no short array: the vertices still decide, and nothing is kept.
    const auto none = modelling::clip_to_limits(split, 3, {}, 0, 3, kLimits, false);
    EXPECT_EQ(none.outcome, ClipOutcome::NoFaces);
    EXPECT_EQ(none.vertex_count, 2);
    EXPECT_TRUE(none.faces.empty());
    EXPECT_THROW(modelling::clip_to_limits(inside, 4, f, 1, 3, kLimits, false), std::out_of_range);
    const std::vector<std::int32_t> bad = {0, 1, 3};
    EXPECT_THROW(modelling::clip_to_limits(split, 3, bad, 1, 3, kLimits, false), std::out_of_range);
}

TEST(ModelLimitsClip, TopographyIsClippedInPlanOnly) {
    // Wholly above zmax but inside in x and y; one vertex beyond xmax.
    const std::vector<double> v = {1, 1, 50, 2, 1, 50, 2, 2, 50, 12, 2, 50};
    const std::vector<std::int32_t> f = {0, 1, 2, 1, 3, 2};
    EXPECT_EQ(modelling::clip_to_limits(v, 4, f, 2, 3, kLimits, false).outcome, ClipOutcome::NoneInside);
    const auto r = modelling::clip_to_limits(v, 4, f, 2, 3, kLimits, true);
    EXPECT_EQ(r.outcome, ClipOutcome::Clipped);
    EXPECT_EQ(r.face_count, 1);
}

TEST(ModelLimitsClip, DisplayTransformWithAVerticalScale) {
    // A vertex whose display z stands for a model z just above zmax is outside.
    view3d::reset_view_state();
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldOrigin = {100, 200, 0};
    w.WorldScale = 2.0f;
    w.DisplayOffset = {1, 1, 1};
    w.VerticalExaggeration = 2.0f;
    const auto d = OpenGL::world_to_display({105, 205, 10.001});
    EXPECT_DOUBLE_EQ(d[2], (10.001 * 2 - 1) * 2);
    const auto m = OpenGL::display_to_world(d);
    const std::vector<double> v = {m[0], m[1], m[2], 101, 201, 1, 102, 201, 1};
    const std::vector<std::int32_t> f = {0, 1, 2};
    const auto r = modelling::clip_to_limits(v, 3, f, 1, 3, {{100, 200, 0}, {110, 210, 10}}, false);
    EXPECT_EQ(r.vertex_map, (std::vector<std::int32_t>{-1, 0, 1}));
    view3d::reset_view_state();
}

} // namespace
