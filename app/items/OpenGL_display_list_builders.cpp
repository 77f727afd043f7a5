// The builders of OpenGL_display_list that append marker, point-array and
// vertex-array records to the scratch item.
#include "app/items/OpenGL_binary_models_points.h"
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_display_list_records.h"
#include "app/scene/DrawingState.h"
#include "app/scene/GraphicRecord.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/WorldDisplay.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace OpenGL_display_list {

namespace {

// Heights at or below this count as unset; build_body_from_polyline puts them at 0 when it
// converts.
constexpr double kUnsetHeight = -1e30;

bool opengl_ready() { return graphics::drawing_state().gl_view_dc != 0; }

// Writes a point array: code, count, 3 n singles and, for a texture coordinate of 0 or more, that
// value under a different code. Ten points take 6 + 120 = 126 bytes, or 130 with the value.
// Callers must have checked that `vertices` holds 3 n numbers.
void append_point_array(float texture_coordinate, std::int32_t n, std::span<const float> vertices) {
    const bool with_value = texture_coordinate >= 0;
    RecordAppender out(item(kScratchItem), 6 + 12 * static_cast<std::size_t>(n) + (with_value ? 4 : 0));
    out.put<std::int16_t>(with_value ? GraphicRecord::kPointArrayWithValue : GraphicRecord::kPointArray);
    out.put<std::int32_t>(n);
    out.put_array<float>(vertices.first(3 * static_cast<std::size_t>(n)));
    if (with_value) out.put<float>(texture_coordinate);
}

} // namespace

// Makes room for `bytes` more after the used ones; a negative length or request counts as 0.
void reserve_scratch(std::int32_t bytes) {
    ThreeD_Graphic_Item& scratch = item(kScratchItem);
    reserve_binary_data(scratch, static_cast<std::size_t>(std::max(scratch.BinaryDataLength, 0)) +
                                     static_cast<std::size_t>(std::max(bytes, 0)));
}

void append_scratch_bytes(const std::uint8_t* bytes, std::size_t count) {
    reserve_scratch(static_cast<std::int32_t>(count));
    ThreeD_Graphic_Item& scratch = item(kScratchItem);
    // The address is taken after the reserve, which may move the buffer. An empty append skips the
    // copy, so `bytes` may then be null.
    if (count > 0) std::memcpy(scratch.BinaryData.data() + scratch.BinaryDataLength, bytes, count);
    scratch.BinaryDataLength += static_cast<std::int32_t>(count);
}

// Size and extra value arrive as raw bytes, so one writer serves whole numbers and singles alike.
// The record takes 2 + 4 + 12 = 18 bytes, and 22 with the extra value, which is written only for
// flag 1.
void append_point_record(std::int16_t code, const std::array<std::uint8_t, 4>& size,
                         const std::array<float, 3>& position, std::int32_t extra_flag,
                         const std::array<std::uint8_t, 4>& extra_value) {
    if (!opengl_ready()) return;
    RecordAppender out(item(kScratchItem), extra_flag == 1 ? 22 : 18);
    out.put<std::int16_t>(code);
    out.put_bytes(size);
    out.put_array<float>(position);
    if (extra_flag == 1) out.put_bytes(extra_value);
}

// Encodes a whole-number size and leaves out the extra value; the next overload does the same for
// a single.
void append_point_record(std::int16_t code, std::int32_t size, const std::array<float, 3>& position) {
    std::array<std::uint8_t, 4> bytes{};
    base::ByteWriter::encode<std::int32_t>(size, bytes.data());
    append_point_record(code, bytes, position, 0, {});
}

void append_point_record(std::int16_t code, float size, const std::array<float, 3>& position) {
    std::array<std::uint8_t, 4> bytes{};
    base::ByteWriter::encode<float>(size, bytes.data());
    append_point_record(code, bytes, position, 0, {});
}

// Appends the vertices as one point array. With `convert` set they are converted in the caller's
// own array, so passing the same array again would convert it twice. A negative count is taken as
// 0.
void build_surface_item(std::int16_t convert, float texture_coordinate, std::int32_t /*part_count*/,
                        std::int32_t /*first_part*/, std::int32_t vertex_count, std::span<float> vertices,
                        const std::string& /*name*/) {
    if (!opengl_ready()) return;
    const std::size_t n = static_cast<std::size_t>(std::max(vertex_count, 0));
    // Tested before the conversion, so a short array is rejected with its values untouched: 4
    // vertices need 12 numbers.
    if (vertices.size() < 3 * n) throw std::out_of_range("Subscript out of range");
    if (convert != 0) OpenGL_binary_models::to_display_coordinates(static_cast<std::int32_t>(n), vertices);
    append_point_array(texture_coordinate, static_cast<std::int32_t>(n), vertices);
}

// Like build_surface_item, but reads doubles and works on its own copy, leaving `points`
// unchanged. `status` is written only when the body is refused, so the caller must set it
// beforehand.
void build_body_from_polyline(std::int16_t convert, float texture_coordinate, std::int32_t /*part_count*/,
                              std::int32_t /*first_part*/, std::int32_t& point_count, std::span<const double> points,
                              std::int32_t body_mode, float body_value, const std::string& /*name*/,
                              std::int32_t& status) {
    if (!opengl_ready()) return;
    // Mode 1 with a positive value appends nothing and answers -1; the return comes before the
    // point table is checked.
    if (body_mode == 1 && body_value > 0) {
        status = -1;
        return;
    }
    const std::size_t n = static_cast<std::size_t>(std::max(point_count, 0));
    if (points.size() < 3 * n) throw std::out_of_range("Subscript out of range");
    std::vector<float> vertices(3 * n);
    const view3d::WorldDisplay& w = view3d::world_display();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // Kept as a double until it is in display coordinates: near 500000 a single can only
            // step by about 0.03, so narrowing first would lose detail.
            const double value = points[3 * i + axis];
            float& out = vertices[3 * i + axis];
            if (convert == 0)
                out = static_cast<float>(value);
            else if (axis == 2 && value <= kUnsetHeight)
                out = 0.0f;
            else
                out = static_cast<float>(view3d::display_coordinate(w, static_cast<int>(axis), value));
        }
    }
    // The output transform works on display coordinates, so it comes after the loop and is left
    // out for unconverted points.
    if (convert != 0 && output_transform().active != 0)
        transform_vertex_array(static_cast<std::int32_t>(n), vertices);
    append_point_array(texture_coordinate, static_cast<std::int32_t>(n), vertices);
}

// Appends a mesh with `corners` corner numbers per face. The corner count is not stored by itself
// but is part of the record's code; the two flags in the header tell which optional arrays follow.
void append_vertex_array_record(std::int16_t no_normals, std::int32_t colour_mode, std::int32_t corners,
                                std::int32_t vertex_count, std::int32_t face_count, std::span<const float> vertices,
                                std::span<const float> normals, std::span<const float> colours,
                                std::span<const std::int32_t> faces) {
    if (!opengl_ready()) return;
    const std::size_t n = static_cast<std::size_t>(vertex_count), f = static_cast<std::size_t>(face_count),
                      c = static_cast<std::size_t>(corners);
    // The sign tests stand first because a negative count has become a huge size above. All tables
    // are checked before the first byte is written, so a throw leaves the scratch item as it was.
    if (vertex_count < 0 || face_count < 0 || corners < 1 || vertices.size() < 3 * n || faces.size() < c * f ||
        (no_normals == 0 && normals.size() < 3 * n) || (colour_mode == 1 && colours.size() < 3 * n))
        throw std::out_of_range("Subscript out of range");
    // The header is 2 + 2 + 3 * 4 = 16 bytes. For 4 vertices and 2 triangles with normals but no
    // colours, 16 + 48 + 24 + 48 + 4 = 140 bytes are requested.
    const std::size_t length =
        16 + 12 * n + 4 * c * f + (no_normals == 0 ? 12 * n : 0) + (colour_mode == 1 ? 12 * n : 0) + 4;
    // Lengths in an item's stream are signed 32-bit numbers, so a larger record could not be
    // counted.
    if (length > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("the mesh is too large for one record");
    RecordAppender out(item(kScratchItem), length);
    out.put<std::int16_t>(static_cast<std::int16_t>(GraphicRecord::kVertexArrayFirst + corners));
    out.put<std::int16_t>(no_normals);
    out.put<std::int32_t>(colour_mode);
    out.put<std::int32_t>(vertex_count);
    out.put<std::int32_t>(face_count);
    // The transform changes vertices in place and the caller's are read-only, so a copy is made,
    // but only when it is needed. Normals and colours are written as given.
    if (output_transform().active != 0) {
        std::vector<float> moved(vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(3 * n));
        transform_vertex_array(vertex_count, moved);
        out.put_array<float>(moved);
    } else {
        out.put_array<float>(vertices.first(3 * n));
    }
    // The order is fixed: faces, then normals, then colours, each optional array under the same
    // condition as in the length above.
    out.put_array<std::int32_t>(faces.first(c * f));
    if (no_normals == 0) out.put_array<float>(normals.first(3 * n));
    if (colour_mode == 1) out.put_array<float>(colours.first(3 * n));
    // A 2-byte zero closes the record, whichever optional arrays were written.
    out.put<std::int16_t>(0);
}

} // namespace OpenGL_display_list
