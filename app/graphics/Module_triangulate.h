#pragma once
// Module_triangulate: the triangulation of digitised point sets in the plane of
// their first two coordinates, and the checks that prepare a polygon outline
// before it is filled. The two groups do not call each other.
//
// Arrays are the callers' 1-based tables held in vectors: point (or vertex) i of
// x, y and z is element i - 1. Orientation values, with x growing to the right
// and y upward: -1 counter-clockwise (a left turn), 1 clockwise (a right turn),
// 0 neither. Faces come back clockwise; a usable polygon is left clockwise.
//
// Failures trap themselves: a fault shows its message (OK button, the program's
// title) and sets the status as each routine says.
#include <cstdint>
#include <vector>

namespace Module_triangulate {

// Orientation values.
inline constexpr int32_t kCounterClockwise = -1;
inline constexpr int32_t kClockwise = 1;
inline constexpr int32_t kStraight = 0;

// ---- point-set triangulation ---------------------------------------------------------

// Joins points 1..n of (x, y) into Delaunay triangles covering their convex hull.
// Four corner points of a box a quarter of the larger side beyond the points'
// bounding box are written at n + 1 .. n + 4 (x and y are enlarged to reach them
// when shorter) and stay there. With keep_corners non-zero the corner points are
// triangulated with the points and the faces using them are kept; otherwise the
// faces join the points only. A point that coincides exactly with an earlier
// point belongs to no face. Fewer than three distinct points, or points on one
// line, give no face (with keep_corners, the faces that join the line to the
// corners).
//
// `faces` holds three 1-based point numbers per face, clockwise, face j at
// elements 3(j - 1) .. 3(j - 1) + 2; the caller sizes it (room for 3n faces) and
// it is not enlarged. `face_count` receives the number of faces. `status` becomes
// -1 on a failure (with "An error occurred while creating the triangulation: "
// and the reason) and is left unchanged otherwise.
void triangulate_points(int32_t n, std::vector<double>& x, std::vector<double>& y, int16_t keep_corners,
                        int32_t& face_count, std::vector<int32_t>& faces, int32_t& status);

// True when (px, py) lies inside or on the circumcircle of the triangle
// (x1, y1), (x2, y2), (x3, y3). The circle is cached in (centre_x, centre_y,
// squared_radius): used as it is when squared_radius is above 0, else computed
// and stored. A triangle whose three y values lie within 1e-6 of each other is
// flat: the answer is false and nothing is stored.
bool in_circumcircle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3,
                     double& centre_x, double& centre_y, double& squared_radius);

// ---- polygon checks ------------------------------------------------------------------

// Prepares an outline in place for filling: drops a last vertex that repeats the
// first, refuses fewer than three vertices or no area, makes the order clockwise
// and removes vertices that make the corner at vertex 2 straight. Status 0 when
// the outline is usable, -1 when refused. z travels with its vertices.
void check_polygon_validity(int32_t& n, std::vector<double>& x, std::vector<double>& y, std::vector<float>& z,
                            int32_t& status);

// Drops one repeated closing vertex (closer than 0.00001 to vertex 1), refuses
// (status -1) fewer than three vertices or a zero signed area, and reverses a
// counter-clockwise outline in place (status 0).
void check_polygon_orientation(int32_t& n, std::vector<double>& x, std::vector<double>& y, std::vector<float>& z,
                               int32_t& status);

// The orientation of the whole polygon from the sign of its signed area taken
// about the centre of its bounding box (no tolerance); 0 for fewer than 3 vertices.
int32_t polygon_orientation(int32_t n, const std::vector<double>& x, const std::vector<double>& y);

// Removes vertex 2 while vertices 1, 2 and 3 lie on one line (status 0 once the
// corner turns, -1 when three or fewer vertices are left on a line).
void remove_collinear_first_corner(int32_t& n, std::vector<double>& x, std::vector<double>& y,
                                   std::vector<float>& z, int32_t& status);

// The turn of A, B, C taken in this order, with an absolute dead band of 1e-6 on
// the cross product.
int32_t orientation(double ax, double ay, double bx, double by, double cx, double cy);

} // namespace Module_triangulate
