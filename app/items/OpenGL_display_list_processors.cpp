// The colour, box, marker and graphic-object records of the item compiler.
#include "app/items/OpenGL_display_list_processors.h"

#include "app/graphics/Module_OpenGL_graphics_boxes.h"
#include "app/graphics/Module_OpenGL_graphics_markers.h"
#include "app/graphics/Module_OpenGL_graphics_objects.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/items/OpenGL_binary_models_points.h"
#include "app/scene/DrawingState.h"
#include "app/scene/GraphicRecord.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/WorldDisplay.h"

#include <GL/gl.h>

#include <string>
#include <vector>

namespace OpenGL_display_list {

namespace {

// Reads the fields of a record in their stored order through a RecordCursor, noting where those
// start that may have to be written again. While a copy is being made, positions and sizes go
// through the shared OutputTransform and the processor returns without drawing. Otherwise the
// vertical exaggeration is applied and the shape is handed to the graphics module, so copied
// records hold heights without exaggeration. A colour record draws nothing itself but sets the
// current colour in the shared drawing state.
constexpr float kNoAngle = -1e32f;
constexpr std::int32_t kDefaultSideCount = 12;
// More sides than this are finer than a pixel on any screen; a count beyond it
// is a damaged record, not a rounder object.
constexpr std::int32_t kMostSideCount = 4096;

bool opengl_ready() { return graphics::drawing_state().gl_view_dc != 0; }

// The braces matter: they fix the reads to run from left to right, which function arguments would
// not.
std::array<float, 3> read_point(RecordCursor& cur) { return {cur.read<float>(), cur.read<float>(), cur.read<float>()}; }

// A position read at `at` and written to the copy, transformed.
void copy_position(RecordCursor& cur, std::int32_t at, std::array<float, 3> p) {
    const OutputTransform& out = output_transform();
    if (out.uses_point_transform != 0) {
        OpenGL_binary_models::transform_point(p[0], p[1], p[2]);
    } else {
        // Scale first, then offset: 3 with scale 2 and offset 10 becomes 16. `p` is a copy, so the
        // caller's point stays as read.
        for (std::size_t axis = 0; axis < 3; ++axis) p[axis] = static_cast<float>(p[axis] * out.scale + out.offset[axis]);
    }
    cur.put_array<float>(at, std::span<const float>(p));
}

// A size is a length, so it takes the scale but no offset.
float copied_size(float size) {
    const OutputTransform& out = output_transform();
    return out.uses_point_transform != 0 ? size : static_cast<float>(size * out.scale);
}

// Decides whether three angles are read. A wrong answer would shift every field after them.
bool has_orientation(std::int16_t code) {
    return code == GraphicRecord::kOrientedBoxMarker || code == GraphicRecord::kOrientedSphereMarker ||
           code == GraphicRecord::kOrientedBoxMarkerWithValue || code == GraphicRecord::kOrientedSphereMarkerWithValue;
}

// The range takes in 213, 215 and 216; 214 lies inside it but is no marker record, so it is left
// out.
bool has_value(std::int16_t code) { return code >= GraphicRecord::kBoxMarkerWithValue && code <= 216 && code != 214; }

// Any other code that reaches this test is drawn as a box.
bool is_sphere(std::int16_t code) {
    return code == GraphicRecord::kSphereBoxMarker || code == GraphicRecord::kSphereBoxMarkerWithValue ||
           code == GraphicRecord::kOrientedSphereMarker || code == GraphicRecord::kOrientedSphereMarkerWithValue;
}

} // namespace

void process_colour_record(ThreeD_Graphic_Item& item, std::int32_t& position, std::array<float, 3>& colour,
                           std::int16_t apply) {
    // Returns before a cursor exists, so `position` is not advanced.
    if (!opengl_ready()) return;
    RecordCursor cur(item, position, GraphicRecord::kColour);
    const std::int32_t at = cur.position();
    // Three singles take 12 bytes, asked for before the caller's colour is overwritten.
    cur.require(12);
    colour = read_point(cur);
    // The copy takes the colour as read, before desaturation, and leaves the current colour alone.
    if (cur.copying()) {
        cur.put_array<float>(at, std::span<const float>(colour));
        return;
    }
    if (colour[0] >= 0.0f) Module_OpenGL_utils::desaturate_colour(colour[0], colour[1], colour[2]);
    if (apply != 0 && colour[0] >= 0.0f && graphics::primitive_output() == graphics::PrimitiveOutput::Draw)
        glColor3f(colour[0], colour[1], colour[2]);
    auto& current = graphics::drawing_state().current_colour;
    current[0] = colour[0];
    current[1] = colour[1];
    current[2] = colour[2];
}

void process_marker_records(std::int16_t code, ThreeD_Graphic_Item& item, std::int32_t& position) {
    if (!opengl_ready()) return;
    RecordCursor cur(item, position, code);
    const std::int32_t position_at = cur.position();
    std::array<float, 3> point = read_point(cur);
    const std::int32_t size_at = cur.position();
    std::array<float, 3> size = read_point(cur);
    // Codes without orientation pass this marker value for all three angles.
    std::array<float, 3> angles{kNoAngle, kNoAngle, kNoAngle};
    if (has_orientation(code)) {
        const std::int32_t at = cur.position();
        angles = read_point(cur);
        // Angles are not transformed, so they can be written back at once, unlike position and
        // size.
        cur.put_array<float>(at, std::span<const float>(angles));
    }
    // A code without a value passes -1 on to the marker.
    const float value = has_value(code) ? cur.read_copied<float>() : -1.0f;
    if (cur.copying()) {
        copy_position(cur, position_at, point);
        const std::array<float, 3> scaled{copied_size(size[0]), copied_size(size[1]), copied_size(size[2])};
        cur.put_array<float>(size_at, std::span<const float>(scaled));
        return;
    }
    const float exaggeration = view3d::world_display().VerticalExaggeration;
    point[2] *= exaggeration;
    size[2] *= exaggeration;
    // Must come before the choice of kind, which would otherwise turn the outline into a box
    // marker.
    if (code == GraphicRecord::kBoxOutline) {
        Module_OpenGL_graphics::create_bounding_box(point, size);
        return;
    }
    const std::int32_t kind = is_sphere(code) ? Module_OpenGL_graphics::kMarkerSphere : Module_OpenGL_graphics::kMarkerBox;
    Module_OpenGL_graphics::create_location_marker(kind, point, size, value, angles[0], angles[1], angles[2]);
}

void process_graphic_object_record(ThreeD_Graphic_Item& item, std::int32_t& position) {
    if (!opengl_ready()) return;
    RecordCursor cur(item, position, GraphicRecord::kGraphicObject);
    const std::int32_t position_at = cur.position();
    std::array<float, 3> point = read_point(cur);
    const std::int32_t sizes_at = cur.position();
    std::array<float, 4> sizes{};
    cur.read_array_into(std::span<float>(sizes));
    const std::int32_t angles_at = cur.position();
    const std::array<float, 3> angles = read_point(cur);
    cur.put_array<float>(angles_at, std::span<const float>(angles));
    const std::int32_t shape = cur.read_copied<std::int32_t>();
    const std::int32_t sides_at = cur.position();
    std::int32_t sides = cur.read<std::int32_t>();
    // Replaced before the write below, so a stored 0 reaches the copy as 12.
    if (sides <= 0) sides = kDefaultSideCount;
    // 4096 still passes and 4097 throws, before anything is drawn.
    if (sides > kMostSideCount)
        throw RecordError("record " + std::to_string(GraphicRecord::kGraphicObject) + " has " + std::to_string(sides) +
                          " sides, more than " + std::to_string(kMostSideCount));
    cur.put<std::int32_t>(sides_at, sides);
    if (cur.copying()) {
        copy_position(cur, position_at, point);
        std::array<float, 4> scaled{};
        for (std::size_t i = 0; i < sizes.size(); ++i) scaled[i] = copied_size(sizes[i]);
        cur.put_array<float>(sizes_at, std::span<const float>(scaled));
        return;
    }
    const float exaggeration = view3d::world_display().VerticalExaggeration;
    point[2] *= exaggeration;
    // The shape decides which sizes are vertical. With exaggeration 2, sizes 1, 2, 3, 4 become 1,
    // 4, 6, 4 for a non-zero shape and 1, 2, 3, 8 for shape 0.
    if (shape != 0) {
        sizes[1] *= exaggeration;
        sizes[2] *= exaggeration;
    } else {
        sizes[3] *= exaggeration;
    }
    // The object is built in working arrays of its own, so that a mesh being
    // gathered in the shared buffer is left whole.
    std::vector<std::int32_t> facets;
    std::vector<float> vertices;
    std::vector<float> normals;
    std::int32_t vertex_count = 0;
    std::int32_t facet_count = 0;
    // The fourth size is passed after two zeros, not directly behind the third, so the argument
    // order differs from the record's.
    Module_OpenGL_graphics::create_graphic_object(0, shape, -1, vertex_count, facet_count, point, sizes[0], sizes[1],
                                                  sizes[2], 0.0f, 0.0f, sizes[3], angles[0], angles[1], angles[2],
                                                  sides, 1, facets, vertices, normals, {});
}

} // namespace OpenGL_display_list
