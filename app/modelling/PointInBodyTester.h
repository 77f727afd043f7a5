#pragma once
// The point-in-body tester: decides whether points lie inside one closed
// triangulated surface. It is created once through platform::ComponentRegistry
// under kPointInBodyTesterName and keeps the last surface it was given.
//
// How it decides: a vertical line through the point meets the surface at a set of
// heights (the crossings); the point is inside when an odd number of crossings
// lie strictly above it. A point exactly on the surface therefore goes with the
// space above it: inside on a body's floor, outside on its roof. Of two bodies
// stacked on a common face only the upper one claims a point on that face.
//
// Where the vertical line runs exactly through an edge or a vertex of the surface
// in plan, each triangle claims the line only when it passes through the
// triangle's inside or one of its top-left edges (the half-open rule of
// rasterisers, applied to the triangle turned anticlockwise in plan), so a line
// through a shared edge or vertex meets each sheet of the surface once. Every
// plan test of an edge is made with the edge's ends in one fixed order, so the two
// triangles beside an edge see the same number. Triangles that are vertical (no
// area in plan) have no crossing.
//
// A plan index (a grid of buckets over the surface's plan extent, each listing the
// triangles whose plan box meets it) makes the crossings of one line cost the
// triangles of one bucket. column_crossings gives the crossings of a whole column
// at once, so a column of cells is filled with one line.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/ComponentRegistry.h"

namespace modelling {

inline constexpr const char* kPointInBodyTesterName = "QORFacetBody.PointInBodyTester";

class PointInBodyTester : public platform::Component {
public:
    // Dispatch position 0. Takes the surface: `vertex_count` vertices (x, y, z per
    // vertex, double) and `face_count` triangles (three 0-based vertex numbers
    // each). 0 when accepted; -1 for counts below 1, arrays shorter than the
    // counts, a corner outside the vertices or a coordinate that is not finite (the
    // tester then holds no surface and finds every point outside).
    virtual std::int32_t set_body(std::int32_t vertex_count, std::span<const double> vertices,
                                  std::int32_t face_count, std::span<const std::int32_t> faces) = 0;
    // Dispatch position 2: 0 or more when (x, y, z) lies inside the surface last
    // given, -1 when it does not.
    virtual std::int32_t point_inside(double x, double y, double z) = 0;
    // The crossings of the vertical line through (x, y), ascending, into
    // `crossings` (replaced). A height z is inside when an odd number of them are
    // above it. The number of crossings.
    virtual std::int32_t column_crossings(double x, double y, std::vector<double>& crossings) = 0;
};

// A new tester (what the registered factory makes).
std::unique_ptr<PointInBodyTester> make_point_in_body_tester();

// The program's one tester, registered and made on first use; nullptr when it
// cannot be made.
PointInBodyTester* point_in_body_tester();

void register_point_in_body_tester();

// Whether height z is inside by the crossings of its column (ascending): an odd
// number of them strictly above z.
bool inside_by_crossings(std::span<const double> crossings, double z);

} // namespace modelling
