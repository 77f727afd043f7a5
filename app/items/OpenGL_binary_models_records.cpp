/*
 * Builds binary records for the item compiler, fixing the field order and byte size of each kind.
 * Graphic objects and drillholes go straight into an item's stream through a RecordAppender, while
 * colours, points, labels and textured meshes go to the shared scratch buffer, where space is
 * reserved before the first field. Positions and lengths pass through the output transform on the
 * way, so a record holds transformed values while one is active. Every append function returns
 * without writing while OpenGL is not ready.
 */
#include "app/items/OpenGL_binary_models_records.h"

#include <bit>
#include <stdexcept>

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/items/OpenGL_binary_models_points.h"
#include "app/items/OpenGL_display_list.h"
#include "app/scene/GraphicRecord.h"
#include "app/scene/OutputTransform.h"
#include "base/Cp1252.h"

namespace OpenGL_binary_models {

namespace {

using OpenGL_display_list::append_scratch;

// These four codes carry three extra angles, 12 bytes, between the sizes and the optional value.
bool has_angles(int16_t code) { return code == 205 || code == 206 || code == 215 || code == 216; }

// Single-precision tables go out as one run of bytes: the host's floats are
// already in the records' little-endian IEEE form.
static_assert(std::endian::native == std::endian::little);
void put_floats(std::span<const float> values) {
    // The count is in bytes, so 9 floats append 36.
    OpenGL_display_list::append_scratch_bytes(reinterpret_cast<const uint8_t*>(values.data()), values.size_bytes());
}

// A position as the output transform writes it.
std::array<float, 3> output_position(std::array<float, 3> p) {
    const OutputTransform& out = output_transform();
    if (out.active == 0) return p;
    // A point transform takes precedence, and the scale and offset are then not applied.
    if (out.uses_point_transform != 0) {
        transform_point(p[0], p[1], p[2]);
        return p;
    }
    // With scale 2 and offset 10, a coordinate of 3 becomes 16; output_length turns a length of 3
    // into 6, since a shift does not change lengths.
    for (std::size_t axis = 0; axis < 3; ++axis) p[axis] = static_cast<float>(p[axis] * out.scale + out.offset[axis]);
    return p;
}

// A length as the output transform writes it: scaled in scale-and-shift mode only.
template <class T>
T output_length(T length) {
    const OutputTransform& out = output_transform();
    if (out.active == 0 || out.uses_point_transform != 0) return length;
    return static_cast<T>(length * out.scale);
}

// Appends one record to an item's stream through the record appender.
template <base::PackedNumber T>
void put(RecordAppender& out, T value) {
    out.put<T>(value);
}

} // namespace

void append_record_14(const std::array<float, 3>& colour) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    // 2 bytes of code and three 4-byte colour components.
    OpenGL_display_list::reserve_scratch(14);
    append_scratch<int16_t>(kColourRecord);
    for (float v : colour) append_scratch<float>(v);
}

void append_graphic_object_record(ThreeD_Graphic_Item& item, const std::array<float, 3>& position,
                                  const std::array<float, 4>& sizes, const std::array<float, 3>& angles,
                                  int32_t object_type, int32_t sides) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    // 50 bytes: code 2, position 12, sizes 16, angles 12, type 4 and sides 4.
    RecordAppender out(item, 50);
    put<int16_t>(out, kGraphicObjectRecord);
    for (float v : output_position(position)) put<float>(out, v);
    // The first three sizes are lengths and follow the output scale; the fourth is written
    // unchanged.
    for (std::size_t i = 0; i < 4; ++i) put<float>(out, i < 3 ? output_length(sizes[i]) : sizes[i]);
    for (float v : angles) put<float>(out, v);
    put<int32_t>(out, object_type);
    put<int32_t>(out, sides);
}

void append_drillhole_records(ThreeD_Graphic_Item& item, float angle, float orient1, float orient2, double width,
                              double length, const std::array<float, 3>& position, int32_t texture_flag,
                              float texture_value) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    // 46 bytes is the longer form, with the texture value; without it the fields add up to 42.
    RecordAppender out(item, 46);
    put<int16_t>(out, texture_flag == 1 ? kDrillholeValueRecord : kDrillholeRecord);
    put<float>(out, angle);
    put<float>(out, orient1);
    put<float>(out, orient2);
    // Width and length stay 8-byte doubles, unlike the single-precision fields around them.
    put<double>(out, output_length(width));
    put<double>(out, output_length(length));
    for (float v : output_position(position)) put<float>(out, v);
    if (texture_flag == 1) put<float>(out, texture_value);
}

void append_points(int16_t code, const std::array<float, 3>& position, const std::array<float, 3>& sizes,
                   int32_t value_flag, float value, float angle1, float angle2, float angle3) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    OpenGL_display_list::reserve_scratch(42);
    // A code of 0 or less writes the fields alone, with no code in front and no angles.
    if (code > 0) append_scratch<int16_t>(code);
    for (float v : output_position(position)) append_scratch<float>(v);
    for (float v : sizes) append_scratch<float>(output_length(v));
    if (has_angles(code)) {
        append_scratch<float>(angle1);
        append_scratch<float>(angle2);
        append_scratch<float>(angle3);
    }
    // The value depends on the flag alone, not on the code, so the two must agree for a reader to
    // find the record's end.
    if (value_flag == 1) append_scratch<float>(value);
}

void append_records(int16_t code, const std::array<float, 3>& position, float size, const std::array<float, 3>& angles,
                    int32_t colour, const std::string& text) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    // Converted first because the length field counts Windows-1252 bytes: "é" is two bytes in
    // UTF-8 but one here.
    const std::string ansi = base::utf8_to_cp1252(text);
    OpenGL_display_list::reserve_scratch(38 + static_cast<int32_t>(ansi.size()));
    append_scratch<int16_t>(code);
    for (float v : output_position(position)) append_scratch<float>(v);
    append_scratch<float>(output_length(size));
    for (float v : angles) append_scratch<float>(v);
    append_scratch<int32_t>(colour);
    append_scratch<int32_t>(static_cast<int32_t>(ansi.size()));
    OpenGL_display_list::append_scratch_bytes(reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size());
}

void append_item_records(const ThreeD_Graphic_Item& item, int16_t no_normals, int32_t per_vertex, int32_t corners,
                         int32_t vertex_count, int32_t face_count, std::span<const float> vertices,
                         std::span<const float> normals, std::span<const float> coordinates,
                         std::span<const int32_t> faces) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    const size_t v = static_cast<size_t>(vertex_count), f = static_cast<size_t>(face_count);
    const size_t per_coordinate = OpenGL_display_list::item_texture_kind(item) == TextureStyle::kColourTexture ? 1 : 2;
    const size_t c = static_cast<size_t>(corners);
    // Negative counts are tested first, so the sizes wrapped by the casts above are never used.
    // Arrays may be longer than needed; only their leading part is written.
    if (vertex_count < 0 || face_count < 0 || vertices.size() < 3 * v || faces.size() < c * f ||
        (no_normals == 0 && normals.size() < 3 * v) || coordinates.size() < per_coordinate * v)
        throw std::out_of_range("Subscript out of range");
    // Covers the whole record, from the 20-byte header with its code to the 2-byte trailer. Three
    // vertices, one triangle, normals and one coordinate per vertex give 20 + 36 + 12 + 36 + 12 +
    // 2 = 118.
    const size_t length = 20 + 12 * v + 4 * c * f + (no_normals == 0 ? 12 * v : 0) + 4 * per_coordinate * v + 2;
    // The length is stored as a signed 32-bit field. Both checks come before the reserve, so a
    // rejected mesh leaves the scratch buffer untouched.
    if (length > static_cast<size_t>(INT32_MAX)) throw std::length_error("the mesh is too large for one record");
    OpenGL_display_list::reserve_scratch(static_cast<int32_t>(length));
    append_scratch<int16_t>(kTexturedVertexArrayRecord);
    append_scratch<int32_t>(static_cast<int32_t>(length));
    append_scratch<int16_t>(no_normals);
    append_scratch<int32_t>(per_vertex);
    append_scratch<int32_t>(vertex_count);
    append_scratch<int32_t>(face_count);
    if (output_transform().active != 0) {
        // The transform works on a copy, which leaves the caller's vertices unchanged.
        std::vector<float> moved(vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(3 * v));
        OpenGL_display_list::transform_vertex_array(vertex_count, moved);
        put_floats(moved);
    } else {
        put_floats(vertices.first(3 * v));
    }
    OpenGL_display_list::append_scratch_bytes(reinterpret_cast<const uint8_t*>(faces.data()), 4 * c * f);
    if (no_normals == 0) put_floats(normals.first(3 * v));
    put_floats(coordinates.first(per_coordinate * v));
    // This closing zero is the last 2 bytes counted in the length.
    append_scratch<int16_t>(0);
}

} // namespace OpenGL_binary_models
