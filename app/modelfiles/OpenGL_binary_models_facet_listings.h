#pragma once
// OpenGL_binary_models, the text listings of a facet body (lines end in CR LF,
// numbers "0" or "0.0000" with "." as decimal mark, fields separated by ", "):
//
// ASC    "Name: " name | "Corners per face: 3" | "Colour: " r g b | "Transparency: "
//        t | "No Points: " n | "No Faces: " triangles | "Vertex: " x, y, z per vertex
//        | "Index : " a, b, c per triangle (vertex numbers counted from 1)
// XYZ    i, x, y, z per point, and the value of the item's colour texture as a
//        fifth field when the body carries values; the collected polyline points
//        when there are no faces
// M      "Vertex " i, x, y, z per vertex | "Face " f, a, b, c per triangle
// other  x y z of corners 1, 2, 3 per triangle, each followed by a blank
//
// Four-corner faces are written as the triangles (1, 2, 3) and (1, 3, 4).
#include "app/modelfiles/OpenGL_binary_models_facets.h"

namespace OpenGL_binary_models {

void write_asc(const FacetExport& body);
void write_xyz(const FacetExport& body);
void write_vertex_face_listing(const FacetExport& body);
void write_corner_listing(const FacetExport& body);

// The value a texture position stands for in the item's colour texture:
// ValueMin + (ValueMax - ValueMin) x position in double precision, kept as a single.
float texture_position_value(std::int32_t item, float position);

} // namespace OpenGL_binary_models
