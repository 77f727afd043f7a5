#pragma once
// Tessellated spheres of Module_OpenGL_graphics: a closed triangle mesh of a
// sphere, an ellipsoid or a hollow ellipsoidal shell, with a unit normal per
// vertex, optionally turned to its orientation and moved to its centre, and drawn
// (or written during a VRML export) through vertex3D unless told not to.
//
// The mesh starts as a sphere of diameter 1 cut into latitude rings from the south
// pole up to the equator: the ring next to the pole has `sectors` vertices, and the
// count doubles from one ring to the next while the ring radius still grows by more
// than a quarter. The northern half mirrors the southern one. Vertex numbering of
// one surface of T vertices: 0 the south pole, the rings up to the equator, copies
// of the rings below the equator from the equator down (z negated), T - 1 the north
// pole. A shell's inner surface follows at T to 2T - 1 and faces the cavity.
//
// Resolution: sectors = num_sectors / 2 and segments (rings of the southern half) =
// num_segments / 2, each rounded half to even and raised by one when positive and
// odd; at least 8 sectors and 4 segments. The southern half of the unit sphere may
// have at most 64384 vertices (256 sectors by 128 segments fit; 200 by 200 do not).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Module_OpenGL_graphics {

// The most vertices the southern half of the unit sphere may have, its pole and
// equator included.
inline constexpr std::int32_t kMostSouthernSphereVertices = 64384;

// Arguments in order: no draw (non-zero: build only), apply transform (non-zero:
// turn about y by `plunge`, about x by `dip`, about z by `strike`, each by the
// negated angle in degrees, then move to `centre`), the centre, the full sizes along
// the body's x, y and z, the shell thickness (above 0: hollow), the three angles,
// the resolution, the counts built (out), the vertex, facet and normal arrays
// (sized anew with exactly the counts), and the colours handed to vertex3D unread.
//
// Nothing is written when a size is 0, or when a shell is not thinner than half of
// every size. A fault (the southern half too large) shows "An error occurred while
// creating the sphere: " and its description; the vertex count and arrays are then
// untouched and the facet count holds the part of the tally reached.
void create_sphere(std::int32_t no_draw, std::int16_t apply_transform, const std::array<float, 3>& centre,
                   float size_x, float size_y, float size_z, float shell_thickness, float dip, float strike,
                   float plunge, std::int32_t num_sectors, std::int32_t num_segments, std::int32_t& vertex_count,
                   std::int32_t& facet_count, std::vector<float>& vertices, std::vector<std::int32_t>& facets,
                   std::vector<float>& normals, std::span<const float> colours);

// The twin with the centre and the vertices in double precision (the unit sphere
// stays single precision), drawn through vertex3D_double.
void create_sphere_double(std::int32_t no_draw, std::int16_t apply_transform, const std::array<double, 3>& centre,
                          float size_x, float size_y, float size_z, float shell_thickness, float dip, float strike,
                          float plunge, std::int32_t num_sectors, std::int32_t num_segments,
                          std::int32_t& vertex_count, std::int32_t& facet_count, std::vector<double>& vertices,
                          std::vector<std::int32_t>& facets, std::vector<float>& normals,
                          std::span<const float> colours);

} // namespace Module_OpenGL_graphics
