/*
 * Appends binary records to the scratch buffer of OpenGL_display_list, field by field and without
 * padding. The three append functions follow one course: they return with nothing written while
 * opengl_ready is false, reserve the bytes their record needs, then append the fields in a fixed
 * order. The reserved sizes are sums worked out by hand from the field widths, so a field added to
 * a record must also be added to its sum.
 */
#include "app/modelfiles/OpenGL_binary_models_records.h"

#include <bit>
#include <stdexcept>

#include "app/foundation/Module_output_VRML_defs.h"
#include "app/items/OpenGL_display_list.h"
#include "base/Cp1252.h"

namespace OpenGL_binary_models {

namespace {

using OpenGL_display_list::append_scratch;

bool has_angles(int16_t code) { return code == 205 || code == 206 || code == 215 || code == 216; }

// Single-precision tables go out as one run of bytes: the host's floats are
// already in the records' little-endian IEEE form.
static_assert(std::endian::native == std::endian::little);
void put_floats(std::span<const float> values) {
    OpenGL_display_list::append_scratch_bytes(reinterpret_cast<const uint8_t*>(values.data()), values.size_bytes());
}

} // namespace

void append_points(int16_t code, const std::array<float, 3>& position, const std::array<float, 3>& sizes,
                   int32_t value_flag, float value, float angle1, float angle2, float angle3) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    // The largest form: code 2, position 12, sizes 12, angles 12 and value 4 make 42 bytes.
    // Shorter forms reserve more than they use.
    OpenGL_display_list::reserve_scratch(42);
    // A code of 0 or less writes no code, so the fields continue whatever was appended before.
    if (code > 0) append_scratch<int16_t>(code);
    for (float v : position) append_scratch<float>(v);
    for (float v : sizes) append_scratch<float>(v);
    if (has_angles(code)) {
        append_scratch<float>(angle1);
        append_scratch<float>(angle2);
        append_scratch<float>(angle3);
    }
    if (value_flag == 1) append_scratch<float>(value);
}

void append_records(int16_t code, const std::array<float, 3>& position, float size, const std::array<float, 3>& angles,
                    int32_t colour, const std::string& text) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    const std::string ansi = base::utf8_to_cp1252(text);
    // The fixed part is 2 + 12 + 4 + 12 + 4 + 4 = 38 bytes. The text is measured after its
    // conversion, since a character of several UTF-8 bytes takes one byte in the ANSI text.
    OpenGL_display_list::reserve_scratch(38 + static_cast<int32_t>(ansi.size()));
    append_scratch<int16_t>(code);
    for (float v : position) append_scratch<float>(v);
    append_scratch<float>(size);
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
    // A colour texture stores one single per vertex, other kinds store two.
    const size_t per_coordinate = OpenGL_display_list::item_texture_kind(item) == TextureStyle::kColourTexture ? 1 : 2;
    const size_t c = static_cast<size_t>(corners);
    // The sizes are checked before anything is appended, so a refused mesh leaves no partial
    // record, and the first() calls below stay within their spans.
    if (vertex_count < 0 || face_count < 0 || vertices.size() < 3 * v || faces.size() < c * f ||
        (no_normals == 0 && normals.size() < 3 * v) || coordinates.size() < per_coordinate * v)
        throw std::out_of_range("Subscript out of range");
    // The six header fields take 20 bytes and the closing int16 takes 2. Three vertices with
    // normals, one triangle and two coordinates per vertex give 20 + 36 + 12 + 36 + 24 + 2 = 130.
    const size_t length = 20 + 12 * v + 4 * c * f + (no_normals == 0 ? 12 * v : 0) + 4 * per_coordinate * v + 2;
    if (length > static_cast<size_t>(INT32_MAX)) throw std::length_error("the mesh is too large for one record");
    OpenGL_display_list::reserve_scratch(static_cast<int32_t>(length));
    append_scratch<int16_t>(kTexturedVertexArrayRecord);
    append_scratch<int32_t>(static_cast<int32_t>(length));
    append_scratch<int16_t>(no_normals);
    append_scratch<int32_t>(per_vertex);
    append_scratch<int32_t>(vertex_count);
    append_scratch<int32_t>(face_count);
    put_floats(vertices.first(3 * v));
    OpenGL_display_list::append_scratch_bytes(reinterpret_cast<const uint8_t*>(faces.data()), 4 * c * f);
    if (no_normals == 0) put_floats(normals.first(3 * v));
    put_floats(coordinates.first(per_coordinate * v));
    append_scratch<int16_t>(0);
}

} // namespace OpenGL_binary_models
