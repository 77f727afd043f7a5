#pragma once
// VRML_util: the mesh utilities under the facet bodies.
//
//   transform_vertices_*       scale, turn and move a body built round the origin
//                              into the model, turning its normals with it
//   generate_facet_normals*    one unit normal per vertex, the normalised
//                              area-weighted sum of the normals of its facets
//   weld_duplicate_vertices    merge vertices at the same single-precision offset
//                              from vertex 1 and renumber the elements' corners
//   drape_surface_below_topography  move a surface built on the flat block-model
//                              mesh vertically so that it follows the topography
//
// Mesh layout as everywhere: x, y, z of each vertex adjacent (3 values per
// vertex), normals the same, facets as consecutive runs of 0-based vertex numbers.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace VRML_util {

// ---- vertex transforms -----------------------------------------------------------
//
// In this order, over vertices 1 to count: scale by (sx, sy, sz); the first angle
// about y (x' = c x - s z, z' = s x + c z), applied when it is not 0 and above
// -180; the third angle about x (y' = c y + s z, z' = c z - s y), same limits; the
// second angle about z (x' = c x + s y, y' = c y - s x), when not 0 and above
// -360; then the translation. Each step turns by minus its angle. Degrees become
// radians through the factor 0.017453292, sine and cosine are rounded to single
// precision and each rotation reads its two coordinates as singles, so the double
// members carry single-precision rotations; scaling and translation work at the
// precision of the vertices. Normals (single precision) are turned, never scaled
// or moved, while `rotate_normals` is non-zero.
//
// With `shear` non-zero the first angle shears instead of turning: d = -c sz / s
// (single precision) is added to x of vertices k to count, k = count/2 + 1 rounded
// half to even (the far face of a plate or dyke body), and the normals are left.
//
// Arrays smaller than the count (the normals only when they are turned) throw
// std::out_of_range before anything is changed.
void transform_vertices_single(std::int32_t count, const std::array<float, 3>& scale,
                               const std::array<float, 3>& angles, const std::array<float, 3>& translation,
                               std::int16_t rotate_normals, std::int16_t shear, std::span<float> vertices,
                               std::span<float> normals);
void transform_vertices_double(std::int32_t count, const std::array<double, 3>& scale,
                               const std::array<double, 3>& angles, const std::array<double, 3>& translation,
                               std::int16_t rotate_normals, std::int16_t shear, std::span<double> vertices,
                               std::span<float> normals);
void transform_vertices_double_single_params(std::int32_t count, const std::array<float, 3>& scale,
                                             const std::array<float, 3>& angles,
                                             const std::array<float, 3>& translation, std::int16_t rotate_normals,
                                             std::int16_t shear, std::span<double> vertices,
                                             std::span<float> normals);

// ---- facet normals ---------------------------------------------------------------
//
// Adds each facet's (B - A) x (C - A), from its first three corners, to its three
// vertices' normals (a facet with twice its area at most 1e-6 adds nothing), then
// normalises every normal; a vertex no facet reached gets (0, 0, 1). The normals
// array is neither sized nor cleared: what it holds on entry is summed too.
// `corners_per_facet` is the length of each facet's run in `facets` (at least 3).
// A fault (a corner outside the vertices, arrays smaller than the counts) shows
// "An error occurred while generating the facet normals: " and its description,
// before any normal is changed.
void generate_facet_normals(std::int32_t vertex_count, std::int32_t facet_count, std::span<const std::int32_t> facets,
                            std::span<const float> vertices, std::span<float> normals,
                            std::int32_t corners_per_facet = 3);
// The same with double-precision positions (so small facets far from the origin
// keep their normals); the normals stay single precision.
void generate_facet_normals_double(std::int32_t vertex_count, std::int32_t facet_count,
                                   std::span<const std::int32_t> facets, std::span<const double> vertices,
                                   std::span<float> normals, std::int32_t corners_per_facet = 3);

// ---- vertex welding --------------------------------------------------------------
//
// Vertices whose offsets from vertex 1, each rounded to single precision, have the
// same bit patterns in x, y and z become one vertex (+0 and -0 differ). The
// distinct vertices come out in ascending order of the unsigned bit patterns of
// (dx, dy, dz), compared in that order, so the group of vertex 1 is distinct
// vertex 1; a group keeps the double coordinates of its first vertex in input
// order. The elements' corners are renumbered (every element stays, even one whose
// corners now coincide) and `vertex_count` becomes the distinct count; when nothing
// merges, everything is left as it was. `mode` 0 is the only mode: keys from the
// exact bit patterns.
//
// No error trap of its own: a vertex count below 1, arrays smaller than the counts
// or a corner outside the vertices throw std::out_of_range for the caller's
// handler, before anything is changed.
void weld_duplicate_vertices(std::int32_t mode, std::int32_t corners_per_element, std::int32_t& vertex_count,
                             std::int32_t element_count, std::vector<std::int32_t>& elements,
                             std::vector<double>& vertices);
// The same weld leaving `vertices` as they are: the welded table (the first
// `vertex_count` vertices copied when nothing merges) goes to `welded`.
void weld_duplicate_vertices(std::int32_t mode, std::int32_t corners_per_element, std::int32_t& vertex_count,
                             std::int32_t element_count, std::vector<std::int32_t>& elements,
                             std::span<const double> vertices, std::vector<double>& welded);

// ---- draping below topography ----------------------------------------------------
//
// Moves z of every vertex of the chosen array (the double-precision one while
// `use_double` is non-zero) by the current block-model mesh's topography,
// interpolated bilinearly in the x-y cell holding the vertex (cells found with the
// numeric library's INTERV; outside the mesh the edge cell's slope is extended):
// for mesh format 5, z = zt + s (z - Ztop) with s = (zt - drape_base) / drape_span
// (1 when the span is not above 0); for any other format, z = z + zt - reference.
// A vertex in a cell with a node that holds no topography keeps its height.
// `status` 0 when done; -1 after a fault, shown as "An error occurred while draping
// the surface below the topo: " and its description.
void drape_surface_below_topography(std::int32_t vertex_count, std::span<float> vertices_single,
                                    std::span<double> vertices_double, std::int16_t use_double,
                                    float reference_elevation, std::int32_t& status);

// ---- module state ----------------------------------------------------------------

struct State {
    // Per vertex (index 0 = vertex 1), the number of facets that added to its normal
    // in the last normal generation; sized anew by every call and left allocated
    // (the VRML vertex-array builder releases it).
    std::vector<std::int32_t> vertex_facet_counts;
};

State& state();

} // namespace VRML_util
