/*
 * Builds, combines and applies rotations held as quaternions, and converts them to and from
 * axis-angle and azimuth-elevation form. A mouse drag becomes a rotation by lifting both points
 * onto a trackball surface and passing the axis and angle between them to
 * axis_angle_to_quaternion. Products go through multiply_quaternions, which renormalises its
 * result so that rounding does not build up over a chain of turns. Outside state enters in two
 * places: trackball_rotation reads the view scale and desaturate_colour the desaturation settings.
 */
#include "app/graphics/Module_OpenGL_utils.h"

#include <cmath>

#include "app/scene/Desaturation.h"
#include "app/scene/ViewRecord.h"
#include "common/foundation/UTIL_numeric.h"

namespace Module_OpenGL_utils {

namespace {
// The foundation routines' pi, and its half.
constexpr double kPi = 3.14159265358979;
constexpr double kHalfPi = kPi / 2.0;
// Below this (in single precision) the sine of half the angle counts as zero and
// the quaternion's vector part is taken as the axis as it stands.
constexpr float kAxisSineFloor = 5e-6f;
// Where the trackball's sphere gives way to its hyperbolic sheet, as a fraction
// of the radius (1 / sqrt(2)).
constexpr double kSheetStart = 0.707106781186548;
// Squared horizontal length below which a direction has azimuth 0.
constexpr double kVerticalSquaredLength = 5e-7;
// vector_length_and_angles: shortest vector with a direction, and the relative
// horizontal length below which a vector counts as vertical.
constexpr double kShortestVector = 1e-5;
constexpr double kVerticalRatio = 1e-6;

double arc_sine(double x) { return UTIL::arc_sine(x); }
double arc_cosine(double x) { return UTIL::arc_cosine(x); }
// The foundation's angle of (a, b) from the b axis towards a; it may replace a
// zero b by a tiny value, which stays in this local copy.
double vector_angle(double a, double b) { return UTIL::vector_angle(a, b); }
} // namespace

// ---- vectors -------------------------------------------------------------------

void add_vectors(const Vector& a, const Vector& b, Vector& r) {
    for (int i = 0; i < 3; ++i) r[i] = a[i] + b[i];
}

void subtract_vectors(const Vector& a, const Vector& b, Vector& r) {
    for (int i = 0; i < 3; ++i) r[i] = a[i] - b[i];
}

void copy_vector(const Vector& source, Vector& target) { target = source; }

void set_vector(Vector& v, double x, double y, double z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void scale_vector(Vector& v, double f) {
    for (int i = 0; i < 3; ++i) v[i] *= f;
}

double vector_length(const Vector& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void normalise_vector(Vector& v) {
    const double length = vector_length(v);
    if (length > 0.0) scale_vector(v, 1.0 / length);
}

double dot_product(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross_product(const Vector& a, const Vector& b, Vector& r) {
    Vector t{};
    cross_product_components(a[0], a[1], a[2], b[0], b[1], b[2], t[0], t[1], t[2]);
    t[3] = 0.0;
    r = t;
}

void cross_product_components(double x1, double y1, double z1, double x2, double y2, double z2, double& x,
                              double& y, double& z) {
    x = y1 * z2 - z1 * y2;
    y = z1 * x2 - x1 * z2;
    z = x1 * y2 - y1 * x2;
}

// ---- quaternions and rotations -------------------------------------------------

void multiply_quaternions(const Quaternion& p, const Quaternion& q, Quaternion& r, std::int32_t flag) {
    Vector a = p;
    Vector b = q;
    // Negating the vector part gives the conjugate, which is the inverse of a unit quaternion. The
    // scalar part is the same in both, so pw and qw can be read from the unchanged inputs.
    if (flag == kConjugateFirst) scale_vector(a, -1.0);
    if (flag == kConjugateSecond) scale_vector(b, -1.0);
    Vector c{};
    cross_product(b, a, c);   // second operand first: the product is q (x) p
    const double pw = p[3];
    const double qw = q[3];
    Quaternion result{};
    result[3] = pw * qw - dot_product(a, b);
    for (int i = 0; i < 3; ++i) result[i] = qw * a[i] + pw * b[i] + c[i];
    normalise_quaternion(result);
    r = result;
}

void normalise_quaternion(Quaternion& q) {
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (n > 0.0) {
        for (double& e : q) e /= n;
    } else {
        q = {0.0, 0.0, 0.0, 1.0};
    }
}

void quaternion_to_matrix(Matrix& m, const Quaternion& q) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // Laid out for column vectors: a quarter turn about z, (0, 0, 0.707, 0.707), gives m[1] = -1
    // and m[4] = 1, which takes +x to +y. OpenGL reads such an array column by column and would
    // see the transpose, the inverse turn.
    m = {1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y - z * w), 2.0 * (x * z + y * w), 0.0,
         2.0 * (x * y + z * w), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z - x * w), 0.0,
         2.0 * (x * z - y * w), 2.0 * (y * z + x * w), 1.0 - 2.0 * (x * x + y * y), 0.0,
         0.0, 0.0, 0.0, 1.0};
}

void axis_angle_to_quaternion(Vector& axis, double angle, Quaternion& q) {
    normalise_vector(axis);
    copy_vector(axis, q);
    scale_vector(q, std::sin(angle / 2.0));
    // Written last, because copy_vector also brought over element 3 of the axis.
    q[3] = std::cos(angle / 2.0);
}

void quaternion_to_axis_angle(Quaternion& q, double& angle, Vector& axis) {
    if (q[3] < -1.0) q[3] = -1.0;
    if (q[3] > 1.0) q[3] = 1.0;
    angle = 2.0 * arc_cosine(q[3]);
    float s = static_cast<float>(std::sqrt(1.0 - q[3] * q[3]));
    // A tiny sine is not divided by, yet normalise_vector still brings a small non-zero vector
    // part to unit length. Only a zero vector part leaves a zero axis, which combined_rotation
    // tests for to recognise turns that cancel out.
    if (s < kAxisSineFloor) s = 1.0f;
    for (int i = 0; i < 3; ++i) axis[i] = q[i] / s;
    normalise_vector(axis);
}

void rotate_vector_by_quaternion(const Quaternion& q, const Vector& v, Vector& r, double direction) {
    const Quaternion pure{v[0], v[1], v[2], 0.0};
    Quaternion turned{};
    // Direction 1 gives flags 2 (no conjugation) and then -1, so the products are q v and (q v)
    // conj(q). Direction -1 gives flags -2 and then 1 (no conjugation), so they are conj(q) v and
    // (conj(q) v) q. Other directions do not select these pairs.
    multiply_quaternions(pure, q, turned, static_cast<std::int32_t>(std::nearbyint(2.0 * direction)));
    multiply_quaternions(q, turned, r, static_cast<std::int32_t>(std::nearbyint(-direction)));
}

void rotate_point_about_axis(double angle, double ux, double uy, double uz, double px, double py, double pz,
                             double& x, double& y, double& z) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Rodrigues' formula written out as a matrix. It holds for a unit axis only; a quarter turn
    // about (0, 0, 1) has c = 0, s = 1, g = 1 and takes (1, 0, 0) to (0, 1, 0).
    const double g = 1.0 - c;
    x = px * (c + g * ux * ux) + py * (g * ux * uy - s * uz) + pz * (g * ux * uz + s * uy);
    y = px * (g * ux * uy + s * uz) + py * (c + g * uy * uy) + pz * (g * uy * uz - s * ux);
    z = px * (g * ux * uz - s * uy) + py * (g * uy * uz + s * ux) + pz * (c + g * uz * uz);
}

// ---- virtual trackball and view angles -----------------------------------------

double project_to_sphere(double r, double x, double y) {
    const double d = std::sqrt(x * x + y * y);
    // Both surfaces have height r / sqrt(2) where they meet, so a drag across the border does not
    // jump. With r = 1, a distance of 0.6 gives 0.8 and a distance of 1 gives 0.5.
    if (d < r * kSheetStart) return std::sqrt(r * r - d * d);
    return r * r / (2.0 * d);
}

void trackball_rotation(double x1, double y1, double x2, double y2, Quaternion& q) {
    if (x1 == x2 && y1 == y2) {
        q = {0.0, 0.0, 0.0, 1.0};
        return;
    }
    const float scale = view3d::current_view().scale;
    const float radius = scale > 1.0f ? static_cast<float>(std::sqrt(static_cast<double>(scale))) : 1.0f;
    Vector p1{};
    Vector p2{};
    set_vector(p1, x1, y1, project_to_sphere(radius, x1, y1));
    set_vector(p2, x2, y2, project_to_sphere(radius, x2, y2));
    Vector axis{};
    // The operand order sets the sense of the turn; swapping p1 and p2 would reverse it.
    cross_product(p2, p1, axis);
    Vector d{};
    subtract_vectors(p1, p2, d);
    // Half the chord over the radius is the sine of half the angle. Points on the sheet can lie
    // more than a diameter apart: with radius 1, (-1, -1) to (1, 1) gives about 1.41, which is cut
    // to 1 and turns by pi.
    double t = vector_length(d) / (2.0 * radius);
    if (t > 1.0) t = 1.0;
    if (t < -1.0) t = -1.0;
    const double angle = 2.0 * arc_sine(t);
    axis_angle_to_quaternion(axis, angle, q);
}

void vector_to_azimuth_elevation(const Vector& v, double& elevation, double& azimuth) {
    const double length = vector_length(v);
    if (length == 0.0) {
        elevation = 0.0;
        azimuth = 0.0;
        return;
    }
    elevation = arc_sine(v[2] / length);
    // This limit is absolute, not relative to the length: a horizontal part shorter than about
    // 0.0007 counts as vertical.
    if (v[0] * v[0] + v[1] * v[1] < kVerticalSquaredLength) {
        azimuth = 0.0;
    } else {
        azimuth = vector_angle(v[0], v[1]);
    }
}

void azimuth_elevation_to_vector(double elevation, double azimuth, Vector& v) {
    v[0] = std::sin(azimuth) * std::cos(elevation);
    v[1] = std::cos(azimuth) * std::cos(elevation);
    v[2] = std::sin(elevation);
}

void quaternion_to_azimuth_elevation(Quaternion& q, double& angle, double& elevation, double& azimuth) {
    Vector axis{};
    quaternion_to_axis_angle(q, angle, axis);
    vector_to_azimuth_elevation(axis, elevation, azimuth);
}

void angles_to_quaternion(double angle, double elevation, double azimuth, Quaternion& q) {
    const double s = std::sin(angle / 2.0);
    q[3] = std::cos(angle / 2.0);
    // The axis components must keep the convention of azimuth_elevation_to_vector, or the angles
    // would not survive the round trip through quaternion_to_azimuth_elevation.
    q[2] = std::sin(elevation) * s;
    q[0] = std::sin(azimuth) * std::cos(elevation) * s;
    q[1] = std::cos(azimuth) * std::cos(elevation) * s;
    normalise_quaternion(q);
}

void vector_length_and_angles(double x, double y, double z, double& length, double& elevation, double& azimuth) {
    length = std::sqrt(x * x + y * y + z * z);
    // The negated comparison also catches a length that is not a number.
    if (!(length > kShortestVector)) {
        elevation = kHalfPi;
        azimuth = 0.0;
        return;
    }
    const double h = std::sqrt(x * x + y * y);
    if (h < kVerticalRatio * length) {
        azimuth = 0.0;
        elevation = z > 0.0 ? kHalfPi : -kHalfPi;
        return;
    }
    elevation = arc_sine(z / length);
    // Negating the angle of (x, -y) yields the azimuth of (-x, -y): for (1, 0, 0) the inner angle
    // is pi/2 and the result -pi/2, the direction of -x.
    azimuth = -vector_angle(x, -y);
}

// ---- colour desaturation and box outcodes --------------------------------------

void desaturate_colour(float& red, float& green, float& blue) {
    const view3d::Desaturation& state = view3d::desaturation();
    // The percentage acts as a switch only; its size does not change the mix.
    if (!(state.DesaturationPercent > 0.0f)) return;
    const double r = red, g = green, b = blue;
    switch (state.DesaturationMode) {
    case 1:   // red/blue glasses: green is shared out to red and blue
        // The weights add up to 1.125, so white would exceed the range without the limit. Red 0.4,
        // green 0.8 and blue 0.2 become red 0.6 and blue 0.45, with green left at 0.8.
        red = static_cast<float>(UTIL::min_of(0.75 * r + 0.375 * g, 1.0));
        blue = static_cast<float>(UTIL::min_of(0.375 * g + 0.75 * b, 1.0));
        break;
    case 2:   // red/green glasses: blue is shared out to red and green
        red = static_cast<float>(UTIL::min_of(0.75 * r + 0.375 * b, 1.0));
        green = static_cast<float>(UTIL::min_of(0.75 * g + 0.375 * b, 1.0));
        break;
    default:
        break;
    }
}

std::int32_t box_outcode(double x, double y, double z, double xmin, double ymin, double zmin, double xmax,
                         double ymax, double zmax) {
    // Each axis adds at most one bit, so 0 means inside: for a box from 0 to 1, the point (-1,
    // 0.5, 2) gives 1 + 32 = 33. Two points whose codes share a bit lie beyond the same face, so
    // the segment between them misses the box.
    std::int32_t code = 0;
    if (x < xmin) code += 1;
    else if (x > xmax) code += 2;
    if (y < ymin) code += 4;
    else if (y > ymax) code += 8;
    if (z < zmin) code += 16;
    else if (z > zmax) code += 32;
    return code;
}

} // namespace Module_OpenGL_utils
