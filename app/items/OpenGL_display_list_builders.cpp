// The builders of OpenGL_display_list that append point-array and vertex-array
// records to the scratch item.
#include "app/items/OpenGL_display_list.h"

#include <bit>
#include <stdexcept>

#include "app/foundation/Module_output_VRML_defs.h"
#include "app/view3d/WorldDisplay.h"

namespace OpenGL_display_list {

namespace {

constexpr double kUnsetHeight = -1e30;
constexpr int16_t kPointArray = 300;
constexpr int16_t kPointArrayWithValue = 302;
constexpr int16_t kVertexArrayBase = 500;

static_assert(std::endian::native == std::endian::little);
void put_floats(std::span<const float> values) {
    append_scratch_bytes(reinterpret_cast<const uint8_t*>(values.data()), values.size_bytes());
}

void append_point_array(float texture_coordinate, int32_t n, std::span<const float> vertices) {
    const bool with_value = texture_coordinate >= 0;
    reserve_scratch(6 + 12 * n + (with_value ? 4 : 0));
    append_scratch<int16_t>(with_value ? kPointArrayWithValue : kPointArray);
    append_scratch<int32_t>(n);
    put_floats(vertices.first(3 * static_cast<size_t>(n)));
    if (with_value) append_scratch<float>(texture_coordinate);
}

} // namespace

void build_surface_item(int16_t convert, float texture_coordinate, int32_t /*part_count*/, int32_t /*first_part*/,
                        int32_t vertex_count, std::span<float> vertices, const std::string& /*name*/) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    const size_t n = static_cast<size_t>(std::max(vertex_count, 0));
    if (vertices.size() < 3 * n) throw std::out_of_range("Subscript out of range");
    if (convert != 0) {
        const view3d::WorldDisplay& w = view3d::world_display();
        for (size_t i = 0; i < n; ++i) {
            for (int axis = 0; axis < 2; ++axis)
                vertices[3 * i + static_cast<size_t>(axis)] =
                    static_cast<float>(view3d::display_coordinate(w, axis, vertices[3 * i + static_cast<size_t>(axis)]));
            float& z = vertices[3 * i + 2];
            if (z > static_cast<float>(kUnsetHeight)) z = static_cast<float>(view3d::display_coordinate(w, 2, z));
        }
    }
    append_point_array(texture_coordinate, static_cast<int32_t>(n), vertices);
}

void build_body_from_polyline(int16_t convert, float texture_coordinate, int32_t /*part_count*/,
                              int32_t /*first_part*/, int32_t& point_count, std::span<const double> points,
                              int32_t body_mode, float body_value, const std::string& /*name*/, int32_t& status) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    if (body_mode == 1 && body_value > 0) {
        status = -1;
        return;
    }
    const size_t n = static_cast<size_t>(std::max(point_count, 0));
    if (points.size() < 3 * n) throw std::out_of_range("Subscript out of range");
    std::vector<float> vertices(3 * n);
    const view3d::WorldDisplay& w = view3d::world_display();
    for (size_t i = 0; i < n; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            const double value = points[3 * i + static_cast<size_t>(axis)];
            float& out = vertices[3 * i + static_cast<size_t>(axis)];
            if (convert == 0)
                out = static_cast<float>(value);
            else if (axis == 2 && value <= kUnsetHeight)
                out = 0.0f;
            else
                out = static_cast<float>(view3d::display_coordinate(w, axis, value));
        }
    }
    append_point_array(texture_coordinate, static_cast<int32_t>(n), vertices);
}

void append_vertex_array_record(int16_t no_normals, int32_t colour_mode, int32_t corners, int32_t vertex_count,
                                int32_t face_count, std::span<const float> vertices, std::span<const float> normals,
                                std::span<const float> colours, std::span<const int32_t> faces) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    const size_t n = static_cast<size_t>(vertex_count), f = static_cast<size_t>(face_count),
                 c = static_cast<size_t>(corners);
    if (vertex_count < 0 || face_count < 0 || corners < 1 || vertices.size() < 3 * n || faces.size() < c * f ||
        (no_normals == 0 && normals.size() < 3 * n) || (colour_mode == 1 && colours.size() < 3 * n))
        throw std::out_of_range("Subscript out of range");
    const size_t length = 16 + 12 * n + 4 * c * f + (no_normals == 0 ? 12 * n : 0) + (colour_mode == 1 ? 12 * n : 0) + 4;
    if (length > static_cast<size_t>(INT32_MAX)) throw std::length_error("the mesh is too large for one record");
    reserve_scratch(static_cast<int32_t>(length));
    append_scratch<int16_t>(static_cast<int16_t>(kVertexArrayBase + corners));
    append_scratch<int16_t>(no_normals);
    append_scratch<int32_t>(colour_mode);
    append_scratch<int32_t>(vertex_count);
    append_scratch<int32_t>(face_count);
    put_floats(vertices.first(3 * n));
    append_scratch_bytes(reinterpret_cast<const uint8_t*>(faces.data()), 4 * c * f);
    if (no_normals == 0) put_floats(normals.first(3 * n));
    if (colour_mode == 1) put_floats(colours.first(3 * n));
    append_scratch<int16_t>(0);
}

} // namespace OpenGL_display_list
