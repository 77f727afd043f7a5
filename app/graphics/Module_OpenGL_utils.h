#pragma once
// Module_OpenGL_utils: the rotation maths of the 3D view and two small colour and
// clipping helpers.
//
//   Vectors      four doubles, x, y, z in elements 0 to 2; element 3 is carried
//                along by copy_vector and set to 0 by cross_product, and otherwise
//                not used by the arithmetic.
//   Quaternions  four doubles (x, y, z, w), the scalar part last. The rotation by
//                t radians about the unit axis a is (a sin(t/2), cos(t/2)); the
//                identity is (0, 0, 0, 1).
//   Matrices     16 values, row-major as quaternion_to_matrix lays them out.
//   Angles       radians throughout; the callers convert to and from degrees.
//   Azimuth      in the x-y plane from +y towards +x (+x is pi/2); elevation above
//                the x-y plane, positive towards +z.
//
// Outputs may be the same arrays as the inputs for add_vectors, subtract_vectors,
// cross_product and multiply_quaternions (they work on copies and write last);
// the outputs of cross_product_components and rotate_point_about_axis must be
// other variables than their inputs.
#include <array>
#include <cstdint>

namespace Module_OpenGL_utils {

using Vector = std::array<double, 4>;
using Quaternion = std::array<double, 4>;
using Matrix = std::array<double, 16>;

// ---- vectors -------------------------------------------------------------------

void add_vectors(const Vector& a, const Vector& b, Vector& r);        // r = a + b
void subtract_vectors(const Vector& a, const Vector& b, Vector& r);   // r = a - b
void copy_vector(const Vector& source, Vector& target);               // all four elements
void set_vector(Vector& v, double x, double y, double z);             // element 3 untouched
void scale_vector(Vector& v, double f);                               // components times f
double vector_length(const Vector& v);
// Scales v to unit length; a zero vector is left as it is.
void normalise_vector(Vector& v);
double dot_product(const Vector& a, const Vector& b);
// r = a x b, element 3 of r set to 0.
void cross_product(const Vector& a, const Vector& b, Vector& r);
// (x, y, z) = (x1, y1, z1) x (x2, y2, z2).
void cross_product_components(double x1, double y1, double z1, double x2, double y2, double z2, double& x,
                              double& y, double& z);

// ---- quaternions and rotations -------------------------------------------------

// Conjugation flags of multiply_quaternions.
inline constexpr std::int32_t kConjugateFirst = -1;   // p is inverted before the product
inline constexpr std::int32_t kConjugateSecond = -2;  // q is inverted before the product

// r = q (x) p in Hamilton's product (the rotation p followed by the rotation q),
// after conjugating p (flag -1) or q (flag -2); r is normalised.
void multiply_quaternions(const Quaternion& p, const Quaternion& q, Quaternion& r, std::int32_t flag);
// To unit length; a zero quaternion becomes the identity.
void normalise_quaternion(Quaternion& q);
// The rotation matrix of a unit quaternion.
void quaternion_to_matrix(Matrix& m, const Quaternion& q);
// The rotation by `angle` about `axis`; the caller's axis is normalised in place,
// the result is not normalised again (a zero axis gives (0, 0, 0, cos(angle/2))).
void axis_angle_to_quaternion(Vector& axis, double angle, Quaternion& q);
// The angle (0 to 2 pi) and unit axis of q. w is first clamped to -1..1 in the
// caller's quaternion; element 3 of the axis is not written.
void quaternion_to_axis_angle(Quaternion& q, double& angle, Vector& axis);
// r = the direction of v turned by q (direction 1) or by its inverse (-1): a unit
// vector in elements 0 to 2, element 3 (close to) 0. A zero v gives conj(q).
void rotate_vector_by_quaternion(const Quaternion& q, const Vector& v, Vector& r, double direction);
// (x, y, z) = (px, py, pz) turned by `angle` about the axis (ux, uy, uz) through the
// origin, counter-clockwise seen from the axis tip. The axis is not normalised.
void rotate_point_about_axis(double angle, double ux, double uy, double uz, double px, double py, double pz,
                             double& x, double& y, double& z);

// ---- virtual trackball and view angles -----------------------------------------

// Height of the trackball surface of radius r over (x, y): the sphere inside
// r / sqrt(2) of the centre, the hyperbolic sheet r^2 / (2 d) outside.
double project_to_sphere(double r, double x, double y);
// The rotation of a drag from (x1, y1) to (x2, y2), the view spanning -1..1 in
// both directions with y upwards. The trackball radius is sqrt(view scale) for a
// view scale above 1, else 1. Equal points give the identity.
void trackball_rotation(double x1, double y1, double x2, double y2, Quaternion& q);
// Elevation and azimuth of the direction of v; a zero vector gives 0 and 0, a
// vertical one azimuth 0.
void vector_to_azimuth_elevation(const Vector& v, double& elevation, double& azimuth);
// v = the unit vector of the direction; element 3 not written.
void azimuth_elevation_to_vector(double elevation, double azimuth, Vector& v);
// The rotation angle of q and the elevation and azimuth of its axis (w of q may be
// clamped in place).
void quaternion_to_azimuth_elevation(Quaternion& q, double& angle, double& elevation, double& azimuth);
// q = the rotation by `angle` about the axis of the given elevation and azimuth.
void angles_to_quaternion(double angle, double elevation, double azimuth, Quaternion& q);
// The length of (x, y, z), its elevation, and the azimuth of its reversed
// horizontal direction (-x, -y), from -pi (included) to pi (excluded). A vector
// not longer than 1e-5 gives elevation pi/2 and azimuth 0.
void vector_length_and_angles(double x, double y, double z, double& length, double& elevation, double& azimuth);

// ---- colour desaturation and box outcodes --------------------------------------

// Remixes a colour in place for anaglyph glasses while the view's desaturation is
// on: mode 1 (red/blue) folds green into red and blue, mode 2 (red/green) folds
// blue into red and green, each channel limited to 1; other modes change nothing.
void desaturate_colour(float& red, float& green, float& blue);

// Cohen-Sutherland outcode of (x, y, z) against the box: 1 x < xmin, else 2 x > xmax;
// 4 y < ymin, else 8 y > ymax; 16 z < zmin, else 32 z > zmax. A point on a face
// counts as inside.
std::int32_t box_outcode(double x, double y, double z, double xmin, double ymin, double zmin, double xmax,
                         double ymax, double zmax);

} // namespace Module_OpenGL_utils
