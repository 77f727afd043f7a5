// The scratch-buffer record writers, the display mapping and output transform, and
// the clip-slider steps.
#include "app/items/OpenGL_binary_models_points.h"
#include "app/items/OpenGL_binary_models_records.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/tests/ItemsTestSupport.h"
#include "app/modelfiles/OpenGL_binary_models_clip.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/ModelState.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/WorldDisplay.h"

#include <cmath>

namespace {

using namespace OpenGL_binary_models;

// Runs the record writers, the display and output mappings and the clip-slider steps on small
// inputs and compares the results with values worked out by hand. The fixture resets the shared
// scene, model and view state and starts item 0 as the buffer that the writers append to. A record
// test then appends, takes a reader past the two-byte kind code and reads the fields back in the
// order they were appended. The inputs sit in global state, such as the output transform, the
// world display, the frame mesh and the clip pairs, so a test must set them before the call it
// checks. The later fixtures build on this one to get the same clean start.
class RecordWriterTest : public itemstest::SceneTest {
protected:
    void SetUp() override {
        itemstest::SceneTest::SetUp();
        modelfiles::reset_model_state();
        view3d::reset_view_state();
        OpenGL_display_list::start_item_records(1080);
    }
    ThreeD_Graphic_Item& scratch() { return OpenGL_display_list::item(0); }
    // The records after the kind code.
    base::ByteReader records() {
        // The reader's length is fixed here, so take it after the last append. The buffer must
        // already hold its two-byte kind code, or the subtraction would go below zero and wrap to
        // a huge size.
        return base::ByteReader(scratch().BinaryData.data() + 2, static_cast<std::size_t>(scratch().BinaryDataLength - 2));
    }
    std::int32_t written() const { return OpenGL_display_list::item(0).BinaryDataLength - 2; }
};

TEST_F(RecordWriterTest, RecordLengthsFollowTheirLayouts) {
    struct Case {
        const char* name;
        std::function<void()> append;
        std::int32_t bytes;
    };
    ThreeD_Graphic_Item image_item;  // an item without a colour texture: two coordinates per vertex
    const std::vector<float> v(9, 1.0f), t(6, 0.5f);
    const std::vector<std::int32_t> f{0, 1, 2};
    // The lengths are sums of fields. A colour is a 2-byte code and three floats, 14. The box
    // marker is 2 + 12 + 12 and a 4-byte value, 30; its orientation is not stored, while the
    // oriented sphere spends 12 bytes on one. The label text is five bytes of UTF-8 but adds only
    // 3 to the 38, one byte per character. The drill hole is 2 + 12 + 16 + 12, 42, as two of its
    // lengths are doubles.
    const Case cases[] = {
        {"colour", [] { append_record_14({1, 0, 0}); }, 14},
        {"marker without its code", [] { append_points(0, {1, 2, 3}, {1, 1, 1}, 0, 0, 0, 0, 0); }, 24},
        {"oriented sphere without a value", [] { append_points(206, {1, 2, 3}, {1, 1, 1}, 0, 0, 9, 9, 9); }, 38},
        {"box marker with a value", [] { append_points(212, {1, 2, 3}, {1, 1, 1}, 1, 0.5f, 0, 0, 0); }, 30},
        {"label without text", [] { append_records(101, {1, 2, 3}, 2, {0, 0, 0}, 255, ""); }, 38},
        {"label", [] { append_records(101, {1, 2, 3}, 2, {0, 0, 0}, 255, "\xc3\xa9t\xc3\xa9"); }, 41},
        {"graphic object",
         [this] { append_graphic_object_record(scratch(), {1, 2, 3}, {1, 2, 3, 4}, {0, 0, 0}, 1, 12); }, 50},
        {"drill hole", [this] { append_drillhole_records(scratch(), 1, 0, 0, 2.0, 3.0, {1, 2, 3}, 0, 0); }, 42},
        {"drill hole with a value", [this] { append_drillhole_records(scratch(), 1, 0, 0, 2.0, 3.0, {1, 2, 3}, 1, 0.5f); },
         46},
        // L = 20 + 12 v + 12 f + 8 v + 2 for an image texture without normals.
        {"textured vertex array", [&] { append_item_records(image_item, 1, 0, 3, 3, 1, v, {}, t, f); },
         20 + 36 + 12 + 24 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting again drops the previous case's bytes, so each length is measured from zero.
        OpenGL_display_list::start_item_records(1080);
        c.append();
        EXPECT_EQ(written(), c.bytes);
    }
    // The record's own length is its first field.
    base::ByteReader in = records();
    // The buffer still holds the last case, the textured array. Its stored length of 94 counts the
    // whole record, including the code, the length field itself and the closing two bytes.
    EXPECT_EQ(in.i16(), 600);
    EXPECT_EQ(in.i32(), 20 + 36 + 12 + 24 + 2);

    // Nothing without an OpenGL context.
    graphics::drawing_state().gl_view_dc = 0;
    OpenGL_display_list::start_item_records(1080);
    // The length is set by hand so that the final count does not depend on what the start call
    // does without a context.
    scratch().BinaryDataLength = 2;
    append_record_14({1, 0, 0});
    append_points(100, {1, 2, 3}, {1, 1, 1}, 0, 0, 0, 0, 0);
    append_graphic_object_record(scratch(), {1, 2, 3}, {1, 2, 3, 4}, {0, 0, 0}, 1, 12);
    EXPECT_EQ(written(), 0);
}

// With scale 2 and offset 1, a position p becomes 2p + 1, so (1, 2, 3) is stored as (3, 5, 7),
// while a length is only doubled. The five records lie back to back, so a wrong skip would
// misalign every later read.
TEST_F(RecordWriterTest, TheOutputTransformMovesPositionsAndScalesLengths) {
    OutputTransform& out = output_transform();
    out.active = -1;
    out.scale = 2.0;
    out.offset = {1.0, 1.0, 1.0};
    const std::array<float, 3> position{1, 2, 3};
    append_points(202, position, {1, 1, 1}, 0, 0, 0, 0, 0);
    append_graphic_object_record(scratch(), position, {1, 2, 3, 4}, {30, 0, 0}, 1, 12);
    append_drillhole_records(scratch(), 1.5f, 0, 0, 2.0, 3.0, position, 0, 0);
    append_records(101, position, 2.0f, {0, 0, 0}, 0, "x");
    append_record_14({0.5f, 0.5f, 0.5f});
    base::ByteReader in = records();
    EXPECT_EQ(in.i16(), 202);
    for (float expected : {3.0f, 5.0f, 7.0f, 2.0f, 2.0f, 2.0f}) EXPECT_EQ(in.f32(), expected);
    EXPECT_EQ(in.i16(), 207);
    // Of the four dimensions only the first three are doubled; the fourth stays 4, and so does the
    // rotation of 30.
    for (float expected : {3.0f, 5.0f, 7.0f, 2.0f, 4.0f, 6.0f, 4.0f, 30.0f, 0.0f, 0.0f}) EXPECT_EQ(in.f32(), expected);
    in.skip(8);
    EXPECT_EQ(in.i16(), 104);
    EXPECT_EQ(in.f32(), 1.5f);  // angles unchanged
    in.skip(8);
    EXPECT_EQ(in.f64(), 4.0);
    EXPECT_EQ(in.f64(), 6.0);
    for (float expected : {3.0f, 5.0f, 7.0f}) EXPECT_EQ(in.f32(), expected);
    EXPECT_EQ(in.i16(), 101);
    for (float expected : {3.0f, 5.0f, 7.0f, 4.0f}) EXPECT_EQ(in.f32(), expected);
    // This passes the label's 20 remaining fixed bytes and the single byte of its text, which
    // brings the reader to the colour record.
    in.skip(12 + 4 + 4 + 1);
    EXPECT_EQ(in.i16(), 102);
    EXPECT_EQ(in.f32(), 0.5f);  // colours pass unchanged
}

TEST_F(RecordWriterTest, ATexturedVertexArrayHoldsItsTablesInOrderAndOnlyItsVerticesMove) {
    OutputTransform& out = output_transform();
    out.active = -1;
    out.scale = 2.0;
    out.offset = {1.0, 1.0, 1.0};
    ThreeD_Graphic_Item image_item;
    const std::vector<float> vertices{0, 0, 0, 1, 0, 0, 0, 1, 2};
    const std::vector<float> normals{0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::vector<float> coordinates{0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.125f};
    // The corners are not in ascending order, so a writer that numbered them by position instead
    // of copying this table would fail.
    const std::vector<std::int32_t> faces{2, 0, 1};
    append_item_records(image_item, 0, 1, 3, 3, 1, vertices, normals, coordinates, faces);
    append_drillhole_records(scratch(), 1.0f, 0, 0, 2.0, 3.0, {1, 2, 3}, 1, 0.75f);

    base::ByteReader in = records();
    EXPECT_EQ(in.i16(), 600);
    // The sum is 130: 20 bytes of header, 36 of vertices, 12 of face corners, 36 of normals, 24 of
    // texture coordinates and the closing 2.
    EXPECT_EQ(in.i32(), 20 + 36 + 12 + 36 + 24 + 2);
    EXPECT_EQ(in.i16(), 0);  // normals follow
    EXPECT_EQ(in.i32(), 1);  // per-vertex flag as given
    EXPECT_EQ(in.i32(), 3);
    EXPECT_EQ(in.i32(), 1);
    for (float expected : {1.0f, 1.0f, 1.0f, 3.0f, 1.0f, 1.0f, 1.0f, 3.0f, 5.0f}) EXPECT_EQ(in.f32(), expected);
    for (std::int32_t expected : faces) EXPECT_EQ(in.i32(), expected);
    for (float expected : normals) EXPECT_EQ(in.f32(), expected);  // normals are not moved
    for (float expected : coordinates) EXPECT_EQ(in.f32(), expected);
    EXPECT_EQ(in.i16(), 0);  // the closing zero
    EXPECT_EQ(vertices[3], 1.0f);  // the caller's vertices are kept

    // A symbol with a texture value is record 114 and ends with that value.
    EXPECT_EQ(in.i16(), 114);
    // The skip covers three float angles, two double lengths and the float position.
    in.skip(12 + 16 + 12);
    EXPECT_EQ(in.f32(), 0.75f);
    EXPECT_EQ(in.remaining(), 0u);
}

// ---- display mapping and output transform ---------------------------------------------

class DisplayMappingTest : public RecordWriterTest {};

// Each coordinate becomes (p - origin) x scale - offset: 110 gives 10 x 0.5 - 1 = 4 and 220 gives
// 20 x 0.5 - 1 = 9. The first argument counts points, not floats, and a height of -1e32 marks a
// missing value that must pass through unscaled.
TEST_F(DisplayMappingTest, PointsBecomeDisplayCoordinatesAndMissingHeightsStay) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldOrigin = {100, 200, 0};
    w.WorldScale = 0.5f;
    w.DisplayOffset = {1, 1, 1};
    std::vector<float> points{110, 220, -1e32f, 102, 204, 8};
    points_to_display_coordinates(2, points);
    EXPECT_EQ(points, (std::vector<float>{4, 9, -1e32f, 0, 1, 3}));
    std::vector<float> untouched{110, 220, 5};
    points_to_display_coordinates(0, untouched);
    graphics::drawing_state().gl_view_dc = 0;
    points_to_display_coordinates(1, untouched);
    EXPECT_EQ(untouched, (std::vector<float>{110, 220, 5}));
}

// A display x of 12.5 stands for the world value (12.5 + 3) / 0.1 + 1000 = 1155, and mapping that
// into an equal output frame gives 12.5 again. The comparison allows for the rounding of this
// round trip.
TEST_F(DisplayMappingTest, AnIdentityTransformIntoTheSameFrameLeavesPointsAlone) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldOrigin = {1000, 2000, 50};
    w.WorldScale = 0.1f;
    w.DisplayOffset = {3, -4, 2};
    OutputTransform& out = output_transform();
    out.output_origin = w.WorldOrigin;
    out.scale = w.WorldScale;
    out.output_centre = w.DisplayOffset;
    float x = 12.5f, y = -7.25f, z = 1.0f;
    transform_point(x, y, z);
    EXPECT_FLOAT_EQ(x, 12.5f);
    EXPECT_FLOAT_EQ(y, -7.25f);
    EXPECT_FLOAT_EQ(z, 1.0f);
}

TEST_F(DisplayMappingTest, TransformedLimitsOfAQuarterTurnSwapThePlanWidths) {
    PointTransform t;
    t.angle = 90.0;
    t.elevation_shift = 10.0;
    t.elevation_scale = 2.0;
    // The transform is prepared after its fields are set and before the limits use it.
    Module_point_transform::prepare_transform(t);
    double x0 = 0, x1 = 100, y0 = 0, y1 = 40, z0 = -5, z1 = 5;
    transform_limits(t, x0, x1, y0, y1, z0, z1);
    // Only the widths are compared in plan, 100 by 40 becoming 40 by 100. The heights are exact
    // and show the order of the steps: shift first, then scale.
    EXPECT_NEAR(x1 - x0, 40.0, 1e-4);  // the program turns degrees with a rounded pi
    EXPECT_NEAR(y1 - y0, 100.0, 1e-4);
    EXPECT_EQ(z0, (-5.0 + 10.0) * 2.0);
    EXPECT_EQ(z1, (5.0 + 10.0) * 2.0);

    PointTransform flat = t;
    flat.x_scale = 0.0;  // a scale that is not positive changes nothing
    // The limits are both input and output, so they are set back before the second call.
    x0 = 0, x1 = 100, y0 = 0, y1 = 40, z0 = -5, z1 = 5;
    transform_limits(flat, x0, x1, y0, y1, z0, z1);
    EXPECT_EQ((std::array<double, 6>{x0, x1, y0, y1, z0, z1}), (std::array<double, 6>{0, 100, 0, 40, -5, 5}));
}

// ---- clip steps -----------------------------------------------------------------------

class ClipStepTest : public RecordWriterTest {
protected:
    void SetUp() override {
        RecordWriterTest::SetUp();
        view3d::clip_plane_state() = view3d::ClipPlaneState{};
    }
    view3d::ClipPlaneState& clip() { return view3d::clip_plane_state(); }
};

// The step is the extent over the larger of the mesh cells and 20, and a position is the distance
// from the lower limit in steps, rounded and held between 0 and the count. In the first case 1000
// / 20 = 50, so clip values 100 and 900 land on 2 and 18. In the third, -60 and 10 would land on
// -5 and 30 and are held to 0 and 25.
TEST_F(ClipStepTest, AxisPairsTakeTheMeshCellsButAtLeastTwentySteps) {
    struct Case {
        int axis;
        std::int32_t cells;
        double lower, upper, clip_min, clip_max;
        std::int32_t count;
        float step;
        std::int32_t min_position, max_position;
    };
    const Case cases[] = {
        {0, 10, 0, 1000, 100, 900, 20, 50.0f, 2, 18},
        {1, 40, 0, 80, 3, 80, 40, 2.0f, 2, 40},     // 1.5 steps rounds to the even 2
        {2, 25, -50, 0, -60, 10, 25, 2.0f, 0, 25},  // held to the slider
        {0, 0, 5, 5, 5, 5, 0, 1.0f, 0, 0},          // no extent: no steps, nothing fails
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        view3d::ClipPair& pair = c.axis == 0 ? clip().left_right : c.axis == 1 ? clip().front_back : clip().top_bottom;
        // A step already in the pair would be kept, so each case starts from an unset one.
        pair = view3d::ClipPair{};
        pair.lower_limit = c.lower;
        pair.upper_limit = c.upper;
        pair.clip_min = c.clip_min;
        pair.clip_max = c.clip_max;
        modelfiles::frame_mesh()[static_cast<std::size_t>(c.axis)].cells = c.cells;
        if (c.axis == 0) set_clip_step_x();
        if (c.axis == 1) set_clip_step_y();
        if (c.axis == 2) set_clip_step_z();
        EXPECT_EQ(pair.step_count, c.count);
        EXPECT_EQ(pair.step, c.step);
        EXPECT_EQ(pair.min_position, c.min_position);
        EXPECT_EQ(pair.max_position, c.max_position);
    }
    // A chosen step is kept; only the positions follow the clip values.
    clip().left_right.clip_min = 500;
    // A fresh calculation with 100 cells would give 100 steps of 10 and position 50; the kept step
    // of 50 gives 500 / 50 = 10.
    modelfiles::frame_mesh()[0].cells = 100;
    clip().left_right.lower_limit = 0;
    clip().left_right.upper_limit = 1000;
    clip().left_right.step = 50.0f;
    clip().left_right.step_count = 20;
    set_clip_step_x();
    EXPECT_EQ(clip().left_right.step_count, 20);
    EXPECT_EQ(clip().left_right.min_position, 10);
}

// On a logarithmic scale 16 lies about halfway between 1 and 250, hence position 32 of 64. A
// linear scale would put it near 4.
TEST_F(ClipStepTest, NearAndFarPositionsAreLogarithmic) {
    view3d::ClipPair& pair = clip().near_far;
    pair.lower_limit = 1;
    pair.upper_limit = 250;
    pair.clip_min = 16;
    pair.clip_max = 250;
    set_clip_step_near_far();
    EXPECT_EQ(pair.step_count, 64);
    EXPECT_EQ(pair.min_position, 32);
    EXPECT_EQ(pair.max_position, 64);
    pair.clip_min = 0.5;  // below the base distance: a negative logarithm
    set_clip_step_near_far();
    EXPECT_EQ(pair.min_position, 0);
    pair = view3d::ClipPair{};
    pair.lower_limit = pair.upper_limit = pair.clip_min = pair.clip_max = 1;  // no range
    set_clip_step_near_far();
    EXPECT_EQ(pair.min_position, 0);
    EXPECT_EQ(pair.max_position, 0);
}

TEST_F(ClipStepTest, TheSectionPairSpansTheModelAcrossTheLineOnItsStepGrid) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.ModelMin = {0, -12.4, 0};
    w.ModelMax = {10, 37.6, 0};
    SectionLine line{0, 0, 10, 0, 1, 0, 10};
    // The first step is the model's x extent over the mesh's x cells.
    modelfiles::frame_mesh()[0].cells = 2;
    // The y count differs from the x count so that a step taken from the wrong axis would not come
    // out as 5.
    modelfiles::frame_mesh()[1].cells = 7;
    view3d::ClipPair& pair = clip().section;
    const view3d::ClipPair before = pair;
    set_clip_step_section(SectionLine{});  // no section: nothing changes
    EXPECT_EQ(pair.step_count, before.step_count);
    // The line runs along x, so the pair spans y. The limits go to the nearest grid line: -12.4 /
    // 5 = -2.48 gives -10 and 37.6 / 5 = 7.52 gives 40. The clip values stay inside both the model
    // and these limits, so the minimum is -10 but the maximum is 37.6, whose position (37.6 + 10)
    // / 5 = 9.52 rounds to 10.
    set_clip_step_section(line);
    EXPECT_EQ(pair.step, 5.0f);
    EXPECT_EQ(pair.lower_limit, -10.0);
    EXPECT_EQ(pair.upper_limit, 40.0);
    EXPECT_EQ(pair.step_count, 10);
    EXPECT_EQ(pair.clip_min, -10.0);
    EXPECT_EQ(pair.clip_max, 37.6);
    EXPECT_EQ(pair.max_position, 10);

    // A diagonal line, keeping the step: the corners lie (x + y) / sqrt(2)
    // across it, -8.77 (the south-west corner alone), -1.70, 26.59 and 33.66,
    // so the limits on the 5-unit grid are -10 and 35.
    const double r = std::sqrt(0.5);
    set_clip_step_section(SectionLine{0, 0, 10, -10, r, -r, 10 / r});
    EXPECT_EQ(pair.step, 5.0f);
    EXPECT_NEAR(pair.lower_limit, -10.0, 1e-12);
    EXPECT_NEAR(pair.upper_limit, 35.0, 1e-12);
    EXPECT_EQ(pair.step_count, 9);
    // The clip maximum ends on the upper limit of 35, not on the farthest corner at 33.66.
    EXPECT_NEAR(pair.clip_max, 35.0, 1e-12);
    EXPECT_EQ(pair.max_position, 9);
}

} // namespace
