#pragma once
// OpenGL_binary_models, the GOCAD TSurf export: one ASCII TSurf object per call,
// added after the objects already in the file (GOCAD ASCII file formats: a
// "GOCAD TSurf 1.0" line, a HEADER { } block with name and colour, the
// GOCAD_ORIGINAL_COORDINATE_SYSTEM block, the declaration of one vertex property,
// then TFACE with "PVRTX id x y z value" per vertex and "TRGL a b c" per
// triangle, vertex numbers counted from 1 in every object, and "END").
// Lines end in CR LF; numbers use "." as decimal mark.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "app/modelfiles/OpenGL_binary_models_facets.h"

namespace OpenGL_binary_models {

// The TSurf object of a body. `corners` is 3 for triangles, else faces have four
// corners and give the triangles (a, b, c) and (a, c, d). `colour` is red, green,
// blue (0 to 1) and transparency. With `has_vertex_values` each vertex carries the
// value of its texture position in the item's colour texture; else every vertex
// carries `property_value` when `property_name` is set, and -1 otherwise.
void write_gocad_tsurf(const std::string& path, std::int32_t item, const std::string& name,
                       std::int32_t vertex_count, std::int32_t corners, std::int32_t face_count,
                       std::span<const double> vertices, const FaceTable& faces, const std::array<float, 4>& colour,
                       std::int16_t has_vertex_values, std::span<const float> vertex_values,
                       const std::string& property_name, float property_value, const std::string& property_code);

} // namespace OpenGL_binary_models
