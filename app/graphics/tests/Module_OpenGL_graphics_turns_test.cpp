// The one VRML rotation written for a primitive's successive axis turns: its
// matrix must be the product of the turns' matrices in the order the drawing
// issues them (glRotate multiplies on the right).
#include "app/graphics/Module_OpenGL_graphics_turns.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <vector>

namespace {

using Module_OpenGL_graphics::AxisTurn;
using Module_OpenGL_graphics::combined_rotation;

using Matrix = std::array<std::array<double, 3>, 3>;

// Only the case of two half turns uses this, where a turn must be exactly half a circle for the
// product to collapse onto the third axis.
constexpr double kPi = 3.14159265358979323846;

// The right-handed turn by `radians` about the unit axis (x, y, z), as glRotate makes it.
Matrix turn(double x, double y, double z, double radians) {
    // The nine entries below are the axis-angle rotation matrix for column vectors. It holds only
    // for an axis of length 1, so callers must pass a unit axis.
    const double c = std::cos(radians), s = std::sin(radians), g = 1.0 - c;
    return {{{c + g * x * x, g * x * y - s * z, g * x * z + s * y},
             {g * x * y + s * z, c + g * y * y, g * y * z - s * x},
             {g * x * z - s * y, g * y * z + s * x, c + g * z * z}}};
}

Matrix product(const Matrix& a, const Matrix& b) {
    // The sums below add into m with +=, so it has to start at zero.
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
}

// Compares matrices rather than axis and angle, because one rotation can be written in two ways:
// the opposite axis with the opposite angle turns the same.
TEST(CombinedRotation, TheOneRotationTurnsAsTheDrawingsTurnsInTheirOrder) {
    const struct {
        const char* name;
        std::vector<AxisTurn> turns;
    } cases[] = {
        {"one turn about x", {{0, 0.3}}},
        {"about z, then x", {{2, 0.5}, {0, 1.1}}},
        {"about x, then z: another rotation", {{0, 1.1}, {2, 0.5}}},
        {"three turns", {{2, 0.7}, {0, -0.4}, {1, 1.3}}},
        {"two half turns make a half turn about the third axis", {{0, kPi}, {1, kPi}}},
    };
    // The second and third cases hold the same two turns in opposite order, so a result that
    // ignored the order would fail one of them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A turn by zero is the identity matrix, the neutral start for the product.
        Matrix expected = turn(1, 0, 0, 0.0);
        // Each new turn goes on the right. The comparisons give 1 for the turn's own axis and 0
        // for the others, so axis 2 becomes (0, 0, 1).
        for (const AxisTurn& t : c.turns)
            expected = product(expected, turn(t.axis == 0, t.axis == 1, t.axis == 2, t.radians));
        const auto rotation = combined_rotation(c.turns);
        ASSERT_TRUE(rotation.has_value());
        // The axis comes back as text, so its three numbers are read out again before use.
        std::istringstream in(rotation->axis);
        double x = 0, y = 0, z = 0;
        ASSERT_TRUE(in >> x >> y >> z) << rotation->axis;
        const double length = std::sqrt(x * x + y * y + z * z);
        EXPECT_NEAR(length, 1.0, 1e-6);
        // The axis is divided by its length because turn() needs a unit axis and the written
        // digits may be slightly off.
        const Matrix written = turn(x / length, y / length, z / length, rotation->radians);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(written[i][j], expected[i][j], 1e-6) << i << ", " << j;
    }
}

TEST(CombinedRotation, OneTurnKeepsItsAxisTextAndTurnsThatCancelGiveNoTurn) {
    // No turns at all gives an empty result, unlike turns that cancel, which give a result with a
    // zero angle.
    EXPECT_FALSE(combined_rotation({}).has_value());
    const char* axes[] = {"1 0 0", "0 1 0", "0 0 1"};
    for (int axis = 0; axis < 3; ++axis) {
        // The angle is compared exactly and keeps its minus sign: a single turn is passed on as it
        // is, not rewritten as a positive turn about the opposite axis.
        const auto one = combined_rotation({{axis, -0.25}});
        ASSERT_TRUE(one.has_value());
        EXPECT_EQ(one->axis, axes[axis]);
        EXPECT_EQ(one->radians, -0.25);
    }
    // 0.6 and -0.6 about y add up to nothing. The axis is then fixed as z, although both turns
    // were about y.
    const auto none = combined_rotation({{1, 0.6}, {1, -0.6}});
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->axis, "0 0 1");
    EXPECT_EQ(none->radians, 0.0);
}

} // namespace
