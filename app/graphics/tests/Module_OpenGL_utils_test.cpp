// Vector and quaternion maths, the virtual trackball and view angles, colour
// desaturation and box outcodes: the worked cases of the rotation maths, and the
// quaternion product checked against the product of the rotation matrices.
#include "app/graphics/Module_OpenGL_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "app/scene/Desaturation.h"
#include "app/scene/ViewRecord.h"
#include "testsupport/TempDir.h"

namespace {

namespace U = Module_OpenGL_utils;
using U::Quaternion;
using U::Vector;

constexpr double kPi = 3.14159265358979;
constexpr double kDegree = kPi / 180.0;
// Leaves room for a few rounding errors in double arithmetic and nothing more. Checks with a
// tolerance of 0 demand the exact value.
constexpr double kTight = 1e-12;

Quaternion about(double ax, double ay, double az, double degrees) {
    // A named variable rather than a temporary, because the conversion scales the axis to length 1
    // in the caller's own vector.
    Vector axis{ax, ay, az, 0.0};
    Quaternion q{};
    U::axis_angle_to_quaternion(axis, degrees * kDegree, q);
    return q;
}

void expect_near(const std::array<double, 4>& actual, const std::array<double, 4>& expected, double tolerance) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

void expect_near3(const Vector& actual, double x, double y, double z, double tolerance) {
    EXPECT_NEAR(actual[0], x, tolerance);
    EXPECT_NEAR(actual[1], y, tolerance);
    EXPECT_NEAR(actual[2], z, tolerance);
}

// Elements are stored row by row, row r and column c at r * 4 + c. The result starts at zero
// because the loops add into it.
U::Matrix product(const U::Matrix& a, const U::Matrix& b) {
    U::Matrix m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) m[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    return m;
}

TEST(VectorMaths, CrossProductsAndInPlaceResults) {
    Vector a{1, 2, 3, 9};
    const Vector b{4, 5, 6, 9};
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) gives (-3, 6, -3). Writing into an operand works only if
    // the result does not feed back into later terms. Element 3 is set to 0 here, while sums and
    // differences below leave it alone.
    U::cross_product(a, b, a);   // the result into its own first operand
    expect_near(a, {-3, 6, -3, 0}, kTight);
    double x = 0, y = 0, z = 0;
    U::cross_product_components(1, 0, 0, 0, 1, 0, x, y, z);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(z, 1.0);

    Vector s{1, 2, 3, 7};
    // All three arguments are the same vector. The first three elements double, and the 7 in
    // element 3 stays.
    U::add_vectors(s, s, s);
    expect_near(s, {2, 4, 6, 7}, 0);
    U::subtract_vectors(s, Vector{1, 1, 1, 0}, s);
    expect_near(s, {1, 3, 5, 7}, 0);
    // 1 + 3 + 5 = 9: the 100 in element 3 does not count.
    EXPECT_EQ(U::dot_product(s, Vector{1, 1, 1, 100}), 9.0);
    Vector copy{};
    // A copy takes all four elements along, so the 7 arrives too, while set_vector writes only the
    // first three and leaves it there.
    U::copy_vector(s, copy);
    expect_near(copy, {1, 3, 5, 7}, 0);
    U::set_vector(copy, 3, 0, 4);
    EXPECT_EQ(copy[3], 7.0);
    EXPECT_EQ(U::vector_length(copy), 5.0);
    U::normalise_vector(copy);
    expect_near(copy, {0.6, 0, 0.8, 7}, kTight);
    Vector zero{0, 0, 0, 3};
    // A vector of length zero has no direction and is left as it is, without a division by zero.
    U::normalise_vector(zero);
    expect_near(zero, {0, 0, 0, 3}, 0);
}

TEST(QuaternionMaths, ProductsConjugatesAndOperandOrder) {
    const Quaternion identity{0, 0, 0, 1};
    const double t = 40.0 * kDegree;
    // Quaternions are stored as x, y, z, w, with the sine and cosine of half the angle. This one
    // turns by 40 degrees about z.
    Quaternion p{0, 0, std::sin(t / 2), std::cos(t / 2)};
    Quaternion r{};
    U::multiply_quaternions(p, identity, r, 0);
    expect_near(r, p, kTight);
    // The output may be either input.
    Quaternion p2 = p;
    U::multiply_quaternions(p2, identity, p2, 0);
    expect_near(p2, p, kTight);
    Quaternion q2 = identity;
    U::multiply_quaternions(p, q2, q2, 0);
    expect_near(q2, p, kTight);

    // The flag conjugates one operand, which reverses its turn, so a quaternion combined with
    // itself cancels out to the identity.
    U::multiply_quaternions(p, p, r, U::kConjugateFirst);
    expect_near(r, identity, kTight);
    U::multiply_quaternions(p, p, r, U::kConjugateSecond);
    expect_near(r, identity, kTight);
    U::multiply_quaternions(p, p, r, 0);
    // Two turns of 40 degrees make 80, whose half angle is t itself.
    expect_near(r, {0, 0, std::sin(t), std::cos(t)}, kTight);

    // p = 90 degrees about z, q = 90 degrees about x: r = q (x) p turns by p first.
    const Quaternion z90 = about(0, 0, 1, 90);
    const Quaternion x90 = about(1, 0, 0, 90);
    Quaternion zx{}, xz{};
    U::multiply_quaternions(z90, x90, zx, 0);
    U::multiply_quaternions(x90, z90, xz, 0);
    // The two orders differ only in the sign of y, so swapped operands are caught by that one
    // element.
    expect_near(zx, {0.5, -0.5, 0.5, 0.5}, kTight);
    expect_near(xz, {0.5, 0.5, 0.5, 0.5}, kTight);
    // (1, 0, 0) turned by z90 goes to (0, 1, 0), then by x90 to (0, 0, 1).
    Vector turned{};
    U::rotate_vector_by_quaternion(zx, Vector{1, 0, 0, 0}, turned, 1);
    expect_near3(turned, 0, 0, 1, kTight);
}

TEST(QuaternionMaths, ProductMatchesTheProductOfTheRotationMatrices) {
    // A fixed seed, so that a failing round can be repeated with the same numbers.
    std::mt19937 random(12);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int k = 0; k < 50; ++k) {
        Quaternion p{unit(random), unit(random), unit(random), unit(random)};
        Quaternion q{unit(random), unit(random), unit(random), unit(random)};
        // Four random numbers seldom have length 1, and only unit quaternions stand for plain
        // rotations.
        U::normalise_quaternion(p);
        U::normalise_quaternion(q);
        Quaternion r{};
        U::multiply_quaternions(p, q, r, 0);
        U::Matrix mp{}, mq{}, mr{};
        U::quaternion_to_matrix(mp, p);
        U::quaternion_to_matrix(mq, q);
        U::quaternion_to_matrix(mr, r);
        // Matrices act on column vectors, so the one applied first stands on the right.
        const U::Matrix expected = product(mq, mp);   // p first, then q
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(mr[i], expected[i], 1e-12);
        // The matrix turns a vector as rotate_vector_by_quaternion does.
        const Vector v{unit(random), unit(random), unit(random), 0};
        Vector turned{};
        U::rotate_vector_by_quaternion(r, v, turned, 1);
        // The rotated vector comes back with length 1, so the matrix result is divided by the
        // original length before the two are compared.
        const double length = U::vector_length(v);
        for (int row = 0; row < 3; ++row) {
            const double e = (mr[row * 4] * v[0] + mr[row * 4 + 1] * v[1] + mr[row * 4 + 2] * v[2]) / length;
            EXPECT_NEAR(turned[row], e, 1e-12);
        }
    }
}

TEST(QuaternionMaths, DegenerateAndClampedInputs) {
    Quaternion zero{0, 0, 0, 0};
    // A quaternion of zero length becomes the identity, no turn at all, instead of being divided
    // by zero.
    U::normalise_quaternion(zero);
    expect_near(zero, {0, 0, 0, 1}, 0);

    Quaternion identity{0, 0, 0, 1};
    // The start values are ones the conversion would not give, so any element it skips can be told
    // from one it has set.
    double angle = -1;
    Vector axis{7, 7, 7, 5};
    U::quaternion_to_axis_angle(identity, angle, axis);
    EXPECT_EQ(angle, 0.0);
    expect_near(axis, {0, 0, 0, 5}, 0);   // element 3 not written

    // Rounding can push w slightly above 1, where the arc cosine is undefined. The conversion
    // brings it back to 1, and does so in the caller's quaternion.
    Quaternion beyond{0, 0, 0, 1.0000001};
    U::quaternion_to_axis_angle(beyond, angle, axis);
    EXPECT_EQ(beyond[3], 1.0);

    Quaternion half_turn{0, 0, 1, 0};
    U::quaternion_to_axis_angle(half_turn, angle, axis);
    EXPECT_DOUBLE_EQ(angle, kPi);
    expect_near3(axis, 0, 0, 1, 0);

    // The axis has length 2 and is shortened to 1 in place, which the last check of this pair
    // confirms.
    Vector long_axis{0, 0, 2, 0};
    Quaternion q{};
    U::axis_angle_to_quaternion(long_axis, kPi, q);
    expect_near(q, {0, 0, 1, std::cos(kPi / 2)}, kTight);
    expect_near(long_axis, {0, 0, 1, 0}, 0);

    Vector zero_axis{0, 0, 0, 0};
    U::axis_angle_to_quaternion(zero_axis, kPi / 2, q);
    expect_near(q, {0, 0, 0, std::cos(kPi / 4)}, kTight);
}

TEST(QuaternionMaths, RotatingVectorsAndPoints) {
    const Quaternion x90 = about(1, 0, 0, 90);
    Vector r{};
    // A quarter turn about x takes z to -y. The length 5 is lost, and a direction of -1 turns the
    // opposite way, giving +y.
    U::rotate_vector_by_quaternion(x90, Vector{0, 0, 5, 0}, r, 1);
    expect_near3(r, 0, -1, 0, kTight);   // a unit vector
    U::rotate_vector_by_quaternion(x90, Vector{0, 0, 5, 0}, r, -1);
    expect_near3(r, 0, 1, 0, kTight);
    U::rotate_vector_by_quaternion(x90, Vector{0, 0, 0, 0}, r, 1);
    expect_near(r, {-x90[0], -x90[1], -x90[2], x90[3]}, kTight);   // conj(q)

    double x = 0, y = 0, z = 0;
    U::rotate_point_about_axis(kPi / 2, 0, 0, 1, 1, 0, 0, x, y, z);
    EXPECT_NEAR(x, 0, kTight);
    EXPECT_NEAR(y, 1, kTight);
    EXPECT_NEAR(z, 0, kTight);
}

TEST(QuaternionMaths, MatrixOfAQuarterTurnAboutZ) {
    U::Matrix m{};
    U::quaternion_to_matrix(m, about(0, 0, 1, 90));
    // Row by row, the first column is (0, 1, 0): the x axis goes to the y axis. A transposed
    // matrix would have the -1 in the second row instead.
    const U::Matrix expected{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], kTight) << i;
}

// ---- trackball and view angles ---------------------------------------------------

class TrackballTest : public testing::Test {
protected:
    // The trackball reads its scale from the shared view, so the old value is kept and put back
    // after each test.
    testsupport::ScopedValue<float> scale_{view3d::current_view().scale, 1.0f};
};

TEST_F(TrackballTest, DragsGiveTheWorkedRotations) {
    struct Case {
        const char* name;
        float scale;
        double x1, y1, x2, y2;
        Quaternion expected;
        double degrees;
    } cases[] = {
        {"no drag", 1.0f, 0.3, 0.2, 0.3, 0.2, {0, 0, 0, 1}, 0.0},
        {"right by half the view", 1.0f, 0, 0, 0.5, 0, {0, -0.258819, 0, 0.965926}, 30.0},
        {"up by half the view", 0.5f, 0, 0, 0, 0.5, {0.258819, 0, 0, 0.965926}, 30.0},
        {"to the edge: the hyperbolic sheet", 1.0f, 0, 0, 1, 0, {0, -0.559017, 0, 0.829156}, 67.975687},
        {"scale 4: radius 2", 4.0f, 0, 0, 0.5, 0, {0, -0.126004, 0, 0.992030}, 14.477512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view3d::current_view().scale = c.scale;
        // Filled with nines, so that the case without a drag must really write the identity.
        Quaternion q{9, 9, 9, 9};
        U::trackball_rotation(c.x1, c.y1, c.x2, c.y2, q);
        expect_near(q, c.expected, 1e-6);
        EXPECT_NEAR(2.0 * std::acos(q[3]) / kDegree, c.degrees, 1e-5);
    }
}

TEST(ViewAngles, SphereHeights) {
    // At the centre the height is the radius. At distance 1 the point is beyond the sphere's
    // share, and the height is half the squared radius over the distance, 0.5.
    EXPECT_DOUBLE_EQ(U::project_to_sphere(1, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(U::project_to_sphere(1, 1, 0), 0.5);
    const double d = 0.707106781186548;
    // The sphere and the outer sheet meet at the radius divided by the square root of 2, where
    // both give 0.7071. Testing on each side of it shows there is no jump.
    EXPECT_NEAR(U::project_to_sphere(1, d, 0), 0.7071, 1e-4);
    EXPECT_NEAR(U::project_to_sphere(1, d - 1e-9, 0), 0.7071, 1e-4);
}

TEST(ViewAngles, DirectionsToAzimuthAndElevationAndBack) {
    struct Case {
        Vector v;
        double elevation;
        double azimuth;
    } cases[] = {
        {{0, 0, 0, 0}, 0, 0},
        {{0, 0, 3, 0}, kPi / 2, 0},
        {{1, 1, 0, 0}, 0, kPi / 4},
        {{0, -1, 0, 0}, 0, kPi},
        {{1, 0, 0, 0}, 0, kPi / 2},
        {{0, 0, -2, 0}, -kPi / 2, 0},
    };
    for (const Case& c : cases) {
        double elevation = -9, azimuth = -9;
        Vector v = c.v;
        U::vector_to_azimuth_elevation(v, elevation, azimuth);
        EXPECT_NEAR(elevation, c.elevation, 1e-9);
        EXPECT_NEAR(azimuth, c.azimuth, 1e-9);
        expect_near(v, c.v, 0);   // the caller's vector stays as it was
    }
    Vector v{0, 0, 0, 4};
    U::azimuth_elevation_to_vector(0, kPi / 2, v);
    expect_near(v, {1, 0, 0, 4}, 1e-12);
    // Straight up, the azimuth no longer matters, so an arbitrary one must still give the z axis.
    U::azimuth_elevation_to_vector(kPi / 2, 1.234, v);
    expect_near3(v, 0, 0, 1, 1e-12);
}

TEST(ViewAngles, QuaternionsFromAndToAngles) {
    Quaternion q{};
    // The arguments are the turn, then the elevation and azimuth of its axis. An elevation of 90
    // degrees makes the axis z, so this is a quarter turn about z.
    U::angles_to_quaternion(kPi / 2, kPi / 2, 0, q);
    expect_near(q, {0, 0, 0.7071068, 0.7071068}, 1e-7);
    double angle = 0, elevation = 0, azimuth = 0;
    U::quaternion_to_azimuth_elevation(q, angle, elevation, azimuth);
    EXPECT_NEAR(angle, kPi / 2, 1e-9);
    // Looser than its neighbours, because near the pole a tiny error in z becomes a much larger
    // one in the angle.
    EXPECT_NEAR(elevation, kPi / 2, 1e-6);
    EXPECT_NEAR(azimuth, 0, 1e-9);
    // A slanted axis survives the round trip.
    U::angles_to_quaternion(1.0, 0.3, -2.0, q);
    U::quaternion_to_azimuth_elevation(q, angle, elevation, azimuth);
    EXPECT_NEAR(angle, 1.0, 1e-6);
    EXPECT_NEAR(elevation, 0.3, 1e-6);
    EXPECT_NEAR(azimuth, -2.0, 1e-6);
}

TEST(ViewAngles, LengthAndAnglesOfTheViewerPosition) {
    struct Case {
        double x, y, z;
        double length, elevation, azimuth;
    } cases[] = {
        {0, 0, 0, 0, kPi / 2, 0},
        {0, 0, -5, 5, -kPi / 2, 0},
        {0, 0, 7, 7, kPi / 2, 0},
        {0, -1, 0, 1, 0, 0},
        {1, 0, 0, 1, 0, -kPi / 2},
        {0, 1, 0, 1, 0, -kPi},
        {3, 0, 4, 5, std::asin(0.8), -kPi / 2},
    };
    for (const Case& c : cases) {
        double length = -1, elevation = -1, azimuth = -1;
        U::vector_length_and_angles(c.x, c.y, c.z, length, elevation, azimuth);
        EXPECT_NEAR(length, c.length, 1e-12);
        EXPECT_NEAR(elevation, c.elevation, 1e-9);
        EXPECT_NEAR(azimuth, c.azimuth, 1e-9);
    }
}

// ---- desaturation and outcodes ---------------------------------------------------

TEST(Desaturation, AnaglyphRemixes) {
    // The remix reads its strength and mode from shared state, so both are saved here and set anew
    // for every case.
    auto& state = view3d::desaturation();
    testsupport::ScopedValue<float> percent(state.DesaturationPercent, 0.0f);
    testsupport::ScopedValue<std::int32_t> mode(state.DesaturationMode, 0);
    struct Case {
        float percent;
        std::int32_t mode;
        std::array<float, 3> in;
        std::array<float, 3> out;
    } cases[] = {
        {0.0f, 1, {1, 0, 0}, {1, 0, 0}},
        {-5.0f, 2, {0, 1, 0}, {0, 1, 0}},
        {1.0f, 1, {1, 0, 0}, {0.75f, 0, 0}},
        {1.0f, 1, {0, 1, 0}, {0.375f, 1, 0.375f}},
        {1.0f, 1, {1, 1, 1}, {1, 1, 1}},
        {1.0f, 1, {-1, 0, 0}, {-0.75f, 0, 0}},
        {1.0f, 2, {0, 0, 1}, {0.375f, 0.375f, 1}},
        {1.0f, 2, {0, 1, 0}, {0, 0.75f, 0}},
        {10.0f, 0, {0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f}},
        {10.0f, 3, {0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f}},
    };
    for (const Case& c : cases) {
        state.DesaturationPercent = c.percent;
        state.DesaturationMode = c.mode;
        float r = c.in[0], g = c.in[1], b = c.in[2];
        U::desaturate_colour(r, g, b);
        EXPECT_FLOAT_EQ(r, c.out[0]);
        EXPECT_FLOAT_EQ(g, c.out[1]);
        EXPECT_FLOAT_EQ(b, c.out[2]);
    }
}

TEST(BoxOutcode, OneBitPerAxisAndSide) {
    struct Case {
        double x, y, z;
        std::int32_t code;
    } cases[] = {
        {0.5, 0.5, 0.5, 0}, {0, 0, 0, 0}, {1, 1, 1, 0},   // centre and both corners
        {-1, 2, 0.5, 9}, {2, 2, 2, 42}, {-1, -1, -1, 21}, {0.5, 0.5, 1.5, 32},
    };
    for (const Case& c : cases) EXPECT_EQ(U::box_outcode(c.x, c.y, c.z, 0, 0, 0, 1, 1, 1), c.code);
    // An inverted box: each axis still gives at most one bit.
    EXPECT_EQ(U::box_outcode(0.5, 0.5, 0.5, 1, 1, 1, 0, 0, 0), 21);
}

} // namespace
