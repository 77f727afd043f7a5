// Tests of the two-point coordinate transform: preparation and its active test,
// definition from two point pairs, inversion, application in both directions
// (checked against PROJ's cct 2-D Helmert similarity), and the .crd file with its
// dialogs.
#include "common/foundation/Module_point_transform.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>

namespace {

namespace mpt = Module_point_transform;
namespace fs = std::filesystem;

// Stands for a missing height in these tests. It lies below the -1e30 limit at and under which
// apply_transform hands a height back untouched, so it must come out bit for bit as it went in.
constexpr double kMissing = -1e32;
// First line of each written .crd file, matched character for character, blanks included. The
// reading tests use other first lines such as "h", because the reader passes over that line
// whatever its text.
const std::string kHeader = "     Station        Depth      East       North";

// A record whose every field differs from the identity.
PointTransform scrambled() {
    // Tests that expect a refusal hand this record in and compare it afterwards with a fresh
    // scrambled(), so a change to a single field shows. Cosine 0.3 and sine 0.4 belong to no angle
    // (0.09 + 0.16 = 0.25, not 1), so they also betray an unwanted preparation.
    PointTransform t;
    t.active = -1;
    t.angle = 12;
    t.cosine = 0.3;
    t.sine = 0.4;
    t.x_scale = 5;
    t.y_scale = 6;
    t.original_x_origin = 7;
    t.original_y_origin = 8;
    t.new_x_origin = 9;
    t.new_y_origin = 10;
    t.second_pair_defined = -1;
    t.original_x2 = 11;
    t.original_y2 = 12;
    t.new_x2 = 13;
    t.new_y2 = 14;
    t.elevation_shift = 15;
    t.elevation_scale = 16;
    return t;
}

PointTransform by_parameters(double angle, double x_scale, double y_scale, double ox, double oy,
                             double nx, double ny, double shift = 0, double elevation_scale = 1) {
    // The order matters: init_transform fills the fields that are not passed in, the parameters go
    // over them, and prepare_transform comes last because it derives cosine, sine and the active
    // flag from them. The second point pair keeps its initial values and stays marked as not
    // defined.
    PointTransform t;
    mpt::init_transform(t);
    t.angle = angle;
    t.x_scale = x_scale;
    t.y_scale = y_scale;
    t.original_x_origin = ox;
    t.original_y_origin = oy;
    t.new_x_origin = nx;
    t.new_y_origin = ny;
    t.elevation_shift = shift;
    t.elevation_scale = elevation_scale;
    mpt::prepare_transform(t);
    return t;
}

// Plain coordinate triple, so that a test can compare points before and after; the module itself
// takes three separate references.
struct Point {
    double x, y, z;
};

// The point is taken by value: apply_transform overwrites the coordinates it is given, and the
// copy keeps the caller's point intact for later comparison.
Point apply(const PointTransform& t, int32_t direction, Point p) {
    mpt::apply_transform(t, direction, p.x, p.y, p.z);
    return p;
}

// ---- the record and its preparation ---------------------------------------------------

TEST(ModulePointTransform, InitGivesTheIdentity) {
    // Starting from a record with wrong values everywhere makes each check below prove that
    // init_transform wrote that field, which a zero-initialised record would not do.
    PointTransform t = scrambled();
    mpt::init_transform(t);
    EXPECT_EQ(t.active, 0);
    EXPECT_EQ(t.angle, 0);
    EXPECT_EQ(t.cosine, 1);
    EXPECT_EQ(t.sine, 0);
    EXPECT_EQ(t.x_scale, 1);
    EXPECT_EQ(t.y_scale, 1);
    EXPECT_EQ(t.original_x_origin, 0);
    EXPECT_EQ(t.original_y_origin, 0);
    EXPECT_EQ(t.new_x_origin, 0);
    EXPECT_EQ(t.new_y_origin, 0);
    EXPECT_EQ(t.second_pair_defined, 0);
    // The second pair starts at (1, 1) on both sides while the origins are (0, 0), so even an
    // untouched record describes two distinct points and the identity mapping.
    EXPECT_EQ(t.original_x2, 1);
    EXPECT_EQ(t.original_y2, 1);
    EXPECT_EQ(t.new_x2, 1);
    EXPECT_EQ(t.new_y2, 1);
    EXPECT_EQ(t.elevation_shift, 0);
    EXPECT_EQ(t.elevation_scale, 1);
    // The identity must give exactly the input, so the point is compared with EXPECT_EQ and no
    // tolerance.
    const Point p = apply(t, mpt::kForward, {123.5, -7, 42});
    EXPECT_EQ(p.x, 123.5);
    EXPECT_EQ(p.y, -7);
    EXPECT_EQ(p.z, 42);
}

TEST(ModulePointTransform, PrepareSetsTheActiveFlag) {
    // Each case makes one small change to the identity and names the flag that should follow: -1
    // for active, 0 for a transform that does nothing worth applying.
    struct Case {
        const char* name;
        void (*change)(PointTransform&);
        int16_t active;
    };
    // The cases come in pairs around the tolerances. Whole turns are taken off the angle first, so
    // 360.005 counts as 0.005 and is ignored, while -0.02 is active. An elevation scale may be off
    // by 5e-5 but not 2e-4, an x scale by 5e-7 but not 2e-6. Shifts and origin differences have no
    // such slack here: 1e-12 and 1e-9 already count. A zero scale becomes 1 and is thus inactive.
    const std::vector<Case> cases = {
        {"identity", [](PointTransform&) {}, 0},
        {"angle 360", [](PointTransform& t) { t.angle = 360; }, 0},
        {"angle -720", [](PointTransform& t) { t.angle = -720; }, 0},
        {"angle 360.005", [](PointTransform& t) { t.angle = 360.005; }, 0},
        {"angle 0.5", [](PointTransform& t) { t.angle = 0.5; }, -1},
        {"angle -0.02", [](PointTransform& t) { t.angle = -0.02; }, -1},
        {"elevation scale 1.00005", [](PointTransform& t) { t.elevation_scale = 1.00005; }, 0},
        {"elevation scale 1.0002", [](PointTransform& t) { t.elevation_scale = 1.0002; }, -1},
        {"elevation scale 0", [](PointTransform& t) { t.elevation_scale = 0; }, 0},
        {"elevation shift", [](PointTransform& t) { t.elevation_shift = 1e-12; }, -1},
        {"x scale 1 + 5e-7", [](PointTransform& t) { t.x_scale = 1 + 5e-7; }, 0},
        {"x scale 1 + 2e-6", [](PointTransform& t) { t.x_scale = 1 + 2e-6; }, -1},
        {"y scale 0.99", [](PointTransform& t) { t.y_scale = 0.99; }, -1},
        {"zero scales", [](PointTransform& t) { t.x_scale = 0; t.y_scale = 0; }, 0},
        {"equal origins", [](PointTransform& t) { t.original_x_origin = t.new_x_origin = 5e6; }, 0},
        {"x origins differ", [](PointTransform& t) { t.new_x_origin = 1e-9; }, -1},
        {"y origins differ", [](PointTransform& t) { t.original_y_origin = 3; }, -1},
    };
    for (const auto& c : cases) {
        PointTransform t;
        mpt::init_transform(t);
        t.active = c.active == 0 ? -1 : 0;  // the flag is recomputed, never kept
        // The change goes in after init_transform, which would wipe it, and before the
        // preparation, which must see it.
        c.change(t);
        mpt::prepare_transform(t);
        EXPECT_EQ(t.active, c.active) << c.name;
        // Holds for the zero-scale cases too, since the preparation replaces a zero scale by 1.
        // The inverse direction divides by these scales, so a zero left here would matter later.
        EXPECT_NE(t.x_scale, 0) << c.name;
        EXPECT_NE(t.y_scale, 0) << c.name;
        EXPECT_NE(t.elevation_scale, 0) << c.name;
    }
}

TEST(ModulePointTransform, PrepareUsesItsOwnDegreeFactor) {
    // 0.017453292 is about 5.2e-10 less than pi/180, which at 30 degrees shifts the angle by about
    // 1.6e-8 radians. The exact comparison therefore fails if the module switches to a
    // full-precision constant, and the tolerances of later tests build on the short factor.
    PointTransform t = by_parameters(30, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(t.cosine, std::cos(30 * 0.017453292));
    EXPECT_EQ(t.sine, std::sin(30 * 0.017453292));
    // The zeros are set on the scrambled record, so the 1 expected for each scale can come from
    // nothing but the preparation: no init_transform has run on it.
    PointTransform z = scrambled();
    z.x_scale = 0;
    z.y_scale = 0;
    z.elevation_scale = 0;
    mpt::prepare_transform(z);
    EXPECT_EQ(z.x_scale, 1);
    EXPECT_EQ(z.y_scale, 1);
    EXPECT_EQ(z.elevation_scale, 1);
}

// ---- definition from two point pairs ---------------------------------------------------

TEST(ModulePointTransform, ComputeFromPointsWorkedExample) {
    PointTransform t;
    mpt::init_transform(t);
    // Starts at a value that is neither success (0) nor failure (-1), so the check proves that the
    // call set it.
    int32_t result = 99;
    mpt::compute_transform_from_points(0, 0, 100, 200, 10, 0, 100, 180, 0, 1, t, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(t.active, -1);
    EXPECT_EQ(t.second_pair_defined, -1);
    // The original segment (10, 0) has bearing 0 and the new one (0, -20) bearing 90, as bearings
    // here grow clockwise from +x. The angle is new minus original. An arctangent scaled by
    // 57.29577951 would miss 90 by 4.8e-9, so the tolerance of 1e-12 demands that an upright
    // segment gets its right angle without that factor.
    EXPECT_NEAR(t.angle, 90, 1e-12);
    // New length over original length: 20 / 10 = 2. Two pairs fix a single factor, so both scales
    // receive it.
    EXPECT_DOUBLE_EQ(t.x_scale, 2);
    EXPECT_DOUBLE_EQ(t.y_scale, 2);
    EXPECT_EQ(t.new_x_origin, 100);
    EXPECT_EQ(t.new_y_origin, 200);
    // Cosine and sine are left for the preparation.
    EXPECT_EQ(t.cosine, 1);
    EXPECT_EQ(t.sine, 0);
    // Without this step cosine and sine are still 1 and 0, and the forward mapping would scale and
    // shift the point but not turn it.
    mpt::prepare_transform(t);
    const Point p = apply(t, mpt::kForward, {10, 0, kMissing});
    // By hand: x = 100 + 2 * (10 cos 90) = 100 and y = 200 + 2 * (-10 sin 90) = 180. The short
    // degree factor leaves a cosine of about 4.7e-8, moving x by about 1e-6, hence the tolerance
    // of 1e-5.
    EXPECT_NEAR(p.x, 100, 1e-5);
    EXPECT_NEAR(p.y, 180, 1e-5);
    EXPECT_EQ(p.z, kMissing);
}

TEST(ModulePointTransform, BearingsOfTheOriginalSegment) {
    // The new segment points along +x (bearing 0), so the angle is minus the
    // original segment's bearing; it is not brought into any range.
    struct Case {
        // Offset from the first to the second original point, and the angle expected for it.
        double dx, dy, angle;
    };
    // These cover the four axis directions and three of the four diagonals, plus a 3-4-5 segment
    // in the remaining quadrant. Example: the original along +y has bearing -90, so the angle is 0
    // - (-90) = 90.
    const std::vector<Case> cases = {
        {0, 1, 90}, {-1, 0, -180}, {0, -1, -90}, {1, 0, 0}, {1, 1, 45}, {-1, 1, 135}, {-1, -1, -135},
        {3, -4, -std::atan(4.0 / 3) * 57.29577951}};
    for (const auto& c : cases) {
        PointTransform t;
        mpt::init_transform(t);
        int32_t result = -1;
        // The original segment starts at (5, 5) instead of zero, so a bearing taken from
        // coordinates and not from their differences would fail.
        mpt::compute_transform_from_points(5, 5, 0, 0, 5 + c.dx, 5 + c.dy, 10, 0, 0, 1, t, result);
        ASSERT_EQ(result, 0);
        // The degree factor 57.29577951 is 5e-11 short: 45 degrees read 2.4e-9 low.
        EXPECT_NEAR(t.angle, c.angle, 5e-9) << c.dx << ", " << c.dy;
    }
    // Original along -x (bearing 180), new along +y (bearing -90): the raw
    // difference -270 is kept.
    PointTransform t;
    int32_t result = -1;
    mpt::compute_transform_from_points(0, 0, 0, 0, -1, 0, 0, 1, 0, 1, t, result);
    ASSERT_EQ(result, 0);
    // Folding the result into -180..180 would give 90, the same rotation but a different stored
    // number, and would fail here.
    EXPECT_NEAR(t.angle, -90 - 180, 1e-9);
}

TEST(ModulePointTransform, ComputeFromPointsReproducesBothPairs) {
    struct Case {
        double x1, y1, nx1, ny1, x2, y2, nx2, ny2;
    };
    // Besides the worked example: map-sized coordinates, two quite different segments, a turn with
    // the first point at zero, a half turn about a point that keeps its place, and a pair only
    // about 1.1 apart that grows to about 300.
    const std::vector<Case> cases = {
        {0, 0, 100, 200, 10, 0, 100, 180},
        {1000, 2000, 512345.5, 6987654.25, 1500, 2100, 512800, 6987400},
        {-5, 3, 7, -9, -20, -40, 30, 11},
        {0, 0, 0, 0, 0, 100, -100, 0},
        {10, 10, 10, 10, 20, 10, 0, 10},
        {0.25, 0.5, 1e5, 2e5, 0.75, -0.5, 1e5 - 300, 2e5 + 17},
    };
    for (const auto& c : cases) {
        PointTransform t;
        mpt::init_transform(t);
        int32_t result = -1;
        mpt::compute_transform_from_points(c.x1, c.y1, c.nx1, c.ny1, c.x2, c.y2, c.nx2, c.ny2, 3, 2, t,
                                           result);
        ASSERT_EQ(result, 0);
        // Defining the transform leaves cosine and sine alone, so it has to be prepared before it
        // can be applied.
        mpt::prepare_transform(t);
        // Length of the new segment. An error in the angle moves the second point in proportion to
        // it, so the tolerance below scales with it.
        const double size = std::hypot(c.nx2 - c.nx1, c.ny2 - c.ny1);
        // The preparation's degree factor is short of pi/180 by 3e-8 of the angle.
        const double tolerance = 1e-6 * size + 1e-9 * std::fabs(c.nx1) + 1e-9 * std::fabs(c.ny1);
        const Point p1 = apply(t, mpt::kForward, {c.x1, c.y1, 10});
        const Point p2 = apply(t, mpt::kForward, {c.x2, c.y2, kMissing});
        EXPECT_NEAR(p1.x, c.nx1, tolerance);
        EXPECT_NEAR(p1.y, c.ny1, tolerance);
        EXPECT_NEAR(p2.x, c.nx2, tolerance);
        EXPECT_NEAR(p2.y, c.ny2, tolerance);
        // Fixes the order of the height steps: the shift is added first, then the sum is scaled,
        // giving (10 + 3) * 2 = 26. Scaling first would give 23.
        EXPECT_EQ(p1.z, (10 + 3) * 2);
        EXPECT_EQ(p2.z, kMissing);
    }
}

TEST(ModulePointTransform, ComputeRefusesCoincidentPairPoints) {
    struct Case {
        double x1, y1, nx1, ny1, x2, y2, nx2, ny2;
    };
    // Either segment being too short is enough for a refusal: a zero original length would leave
    // the scale undefined, and a zero new length would give a scale of 0 and no bearing. The
    // near-miss cases show that the test is a distance limit and not equality.
    const std::vector<Case> cases = {
        {5, 5, 0, 0, 5, 5, 10, 0},            // original points equal
        {5, 5, 0, 0, 5.00005, 5, 10, 0},      // original points 0.00005 apart
        {0, 0, 7, 7, 10, 0, 7, 7},            // new points equal
        {0, 0, 7, 7, 10, 0, 7, 7.00009},      // new points 0.00009 apart
    };
    for (const auto& c : cases) {
        // A fresh set of scripted answers for each case keeps the message list of one case from
        // counting in the next.
        platform::ScopedScriptedUi ui;
        PointTransform t = scrambled();
        // Starts as success, so the -1 must have been written by the call.
        int32_t result = 0;
        mpt::compute_transform_from_points(c.x1, c.y1, c.nx1, c.ny1, c.x2, c.y2, c.nx2, c.ny2, 0, 1, t,
                                           result);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(t, scrambled());
        // This refusal is silent at this level. The message about identical coordinates belongs to
        // the file reader, which applies its own, wider limit.
        EXPECT_TRUE(ui->messages().empty());
    }
}

TEST(ModulePointTransform, ComputeReportsOverflow) {
    const double inf = std::numeric_limits<double>::infinity();
    const double big = std::numeric_limits<double>::max();
    struct Case {
        double x1, y1, nx1, ny1, x2, y2, nx2, ny2, shift;
    };
    // Three routes to a value that is not finite: the difference big - (-big), an infinite new
    // origin, and a shift that is not a number. All three end in the same message, and the
    // transform stays as it was even where the trouble lies in the shift and not in the geometry.
    const std::vector<Case> cases = {
        {-big, 0, 0, 0, big, 0, 10, 0, 0},  // the original length overflows
        {0, 0, inf, 0, 10, 0, 10, 0, 0},
        {0, 0, 0, 0, 10, 0, 10, 0, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        platform::ScopedScriptedUi ui;
        PointTransform t = scrambled();
        int32_t result = 0;
        mpt::compute_transform_from_points(c.x1, c.y1, c.nx1, c.ny1, c.x2, c.y2, c.nx2, c.ny2, c.shift, 1,
                                           t, result);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(t, scrambled());
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(ui->messages()[0], "An error occurred while calculating the transform parameters: Overflow");
    }
}

// ---- application and inversion ------------------------------------------------------------

const std::vector<PointTransform>& sample_transforms() {
    // Built on first use and kept for the whole run, so references to elements stay valid. Several
    // tests pick by position: [1] is the quarter turn with scale 2, [2] has unequal scales and a
    // height change. Keep the order when adding to the list.
    static const std::vector<PointTransform> transforms = {
        by_parameters(0, 1, 1, 0, 0, 0, 0),
        by_parameters(90, 2, 2, 0, 0, 100, 200),
        by_parameters(-37.5, 0.5, 3, 1000, 2000, 512345.25, 6987654.5, 12, 0.3048),
        by_parameters(400, 1.5, 1.5, -10, 20, 30, -40, -100, 2),
        by_parameters(180, 1e-3, 1e-3, 5e5, 7e6, 0, 0, 0, 1),
    };
    return transforms;
}

// The fourth point is the original origin of the last sample transform, so it maps onto that
// transform's new origin. The others cover zero, negative, ordinary and very small coordinates.
const std::vector<Point> kSamplePoints = {
    {0, 0, 0}, {10, 0, 5}, {-123.25, 456.5, -1000}, {5e5, 7e6, 250.75}, {1e-3, -2e-3, 1e-3}};

TEST(ModulePointTransform, ForwardThenInverseReturnsThePoint) {
    for (const auto& t : sample_transforms()) {
        for (const auto& p : kSamplePoints) {
            const Point there = apply(t, mpt::kForward, p);
            const Point back = apply(t, mpt::kInverse, there);
            // Rounding in the new coordinates is divided by the scale on the way back, so small
            // scales need more room. For point (10, 0) and scale 1e-3 this is 1e-9 * 11 / 1e-3 =
            // 1.1e-5.
            const double tolerance = 1e-9 * (1 + std::fabs(p.x) + std::fabs(p.y)) / std::min(t.x_scale, 1.0);
            EXPECT_NEAR(back.x, p.x, tolerance) << t.angle;
            EXPECT_NEAR(back.y, p.y, tolerance) << t.angle;
            EXPECT_NEAR(back.z, p.z, 1e-9 * (1 + std::fabs(p.z)));
        }
    }
}

TEST(ModulePointTransform, MissingHeightsPassThrough) {
    // This sample has shift 12 and elevation scale 0.3048, so a height that was transformed by
    // mistake would differ from its input.
    const PointTransform& t = sample_transforms()[2];
    for (double z : {kMissing, -1e30, -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(apply(t, mpt::kForward, {1, 2, z}).z, z);
        EXPECT_EQ(apply(t, mpt::kInverse, {1, 2, z}).z, z);
    }
    // Just above the limit a height is transformed.
    EXPECT_NE(apply(t, mpt::kForward, {1, 2, -9.99e29}).z, -9.99e29);
}

TEST(ModulePointTransform, DirectionOtherThanMinusOneIsForward) {
    const PointTransform& t = sample_transforms()[1];
    const Point forward = apply(t, mpt::kForward, {3, 4, 5});
    // The value -2 is there to rule out a test on the sign: the inverse is taken for -1 itself,
    // and other numbers mean forward.
    for (int32_t direction : {0, 2, -2, 1000}) {
        const Point p = apply(t, direction, {3, 4, 5});
        EXPECT_EQ(p.x, forward.x);
        EXPECT_EQ(p.y, forward.y);
        EXPECT_EQ(p.z, forward.z);
    }
}

TEST(ModulePointTransform, ScalesNotAboveZeroLeaveThePointAlone) {
    for (auto [xs, ys] : std::vector<std::pair<double, double>>{{0, 1}, {1, 0}, {-2, 1}, {1, -2},
                                                               {std::nan(""), 1}}) {
        // A copy of the shared sample, spoiled after its preparation. Preparing it again would
        // turn a zero scale into 1 and hide the case under test.
        PointTransform t = sample_transforms()[2];
        t.x_scale = xs;
        t.y_scale = ys;
        for (int32_t direction : {mpt::kForward, mpt::kInverse}) {
            // One bad scale is enough to leave all three coordinates alone, the height included.
            // NaN compares false with everything, so the guard has to ask whether the scale is
            // above zero; asking whether it is at or below zero would let NaN through.
            const Point p = apply(t, direction, {3, 4, 5});
            EXPECT_EQ(p.x, 3);
            EXPECT_EQ(p.y, 4);
            EXPECT_EQ(p.z, 5);
        }
    }
}

TEST(ModulePointTransform, InverseWithZeroElevationScaleKeepsTheHeight) {
    PointTransform t = sample_transforms()[1];
    t.elevation_scale = 0;
    // The inverse divides the height by the elevation scale, so a zero scale has to skip that
    // step. Forward, the zero is an ordinary factor and (3 + 0) * 0 gives 0.
    EXPECT_EQ(apply(t, mpt::kInverse, {1, 2, 3}).z, 3);
    EXPECT_EQ(apply(t, mpt::kForward, {1, 2, 3}).z, 0);
}

TEST(ModulePointTransform, InvertByParametersUndoesEqualScales) {
    for (const auto& original : sample_transforms()) {
        // With unequal scales the result depends on whether scaling or turning comes first, and
        // the inverse needs them in the opposite order. Negating the angle and taking reciprocal
        // scales therefore undoes a transform only when both scales are equal.
        if (original.x_scale != original.y_scale) {
            continue;
        }
        PointTransform inverse = original;
        mpt::invert_transform(mpt::kByParameters, inverse);
        EXPECT_EQ(inverse.angle, -original.angle);
        EXPECT_EQ(inverse.x_scale, 1 / original.x_scale);
        EXPECT_EQ(inverse.new_x_origin, original.original_x_origin);
        EXPECT_EQ(inverse.original_y_origin, original.new_y_origin);
        EXPECT_EQ(inverse.active, original.active);  // stale until prepared
        EXPECT_EQ(inverse.cosine, original.cosine);
        // Needed before use: the angle has changed sign, but the stored sine still belongs to the
        // original angle and would turn the points the wrong way.
        mpt::prepare_transform(inverse);
        for (const auto& p : kSamplePoints) {
            const Point there = apply(original, mpt::kForward, p);
            const Point back = apply(inverse, mpt::kForward, there);
            const double tolerance = 1e-9 * (1 + std::fabs(p.x) + std::fabs(p.y)) / std::min(original.x_scale, 1.0);
            EXPECT_NEAR(back.x, p.x, tolerance);
            EXPECT_NEAR(back.y, p.y, tolerance);
            // The heights come back because the shift is rescaled as well. For shift -100 and
            // scale 2, height 5 goes to (5 - 100) * 2 = -190; the inverse has shift 200 and scale
            // 0.5, and (-190 + 200) * 0.5 = 5.
            EXPECT_NEAR(back.z, p.z, 1e-9 * (1 + std::fabs(p.z)));
        }
    }
}

TEST(ModulePointTransform, InvertByParametersZeroScalesBecomeOne) {
    PointTransform t = scrambled();
    t.x_scale = 0;
    t.y_scale = 4;
    t.elevation_scale = 0;
    t.elevation_shift = 2.5;
    mpt::invert_transform(mpt::kByParameters, t);
    // A zero scale has no reciprocal and counts as 1, while the other axis is still inverted: 1 /
    // 4 = 0.25.
    EXPECT_EQ(t.x_scale, 1);
    EXPECT_EQ(t.y_scale, 0.25);
    // The inverted shift is minus shift times scale. Getting -2.5 means that the zero scale
    // already counts as 1 at that point; with the zero itself the shift would vanish.
    EXPECT_EQ(t.elevation_shift, -2.5);
    EXPECT_EQ(t.elevation_scale, 1);
    // The same with the axes exchanged, to show that each scale is guarded by itself.
    PointTransform u = scrambled();
    u.x_scale = 4;
    u.y_scale = 0;
    mpt::invert_transform(mpt::kByParameters, u);
    EXPECT_EQ(u.x_scale, 0.25);
    EXPECT_EQ(u.y_scale, 1);
}

TEST(ModulePointTransform, InvertByPointPairsSwapsThePairs) {
    PointTransform t;
    int32_t result = -1;
    mpt::compute_transform_from_points(1000, 2000, 512345.5, 6987654.25, 1500, 2100, 512800, 6987400, 10,
                                       0.5, t, result);
    ASSERT_EQ(result, 0);
    mpt::prepare_transform(t);
    // Kept for the round trip, because the inversion below works in place.
    const PointTransform original = t;
    mpt::invert_transform(mpt::kByPointPairs, t);
    // In this mode the angle and scales are left as they were and no longer fit the swapped pairs.
    // The record is usable again only after it has been defined from those pairs and prepared.
    EXPECT_EQ(t.angle, original.angle);
    EXPECT_EQ(t.x_scale, original.x_scale);
    EXPECT_EQ(t.original_x_origin, original.new_x_origin);
    EXPECT_EQ(t.new_y_origin, original.original_y_origin);
    EXPECT_EQ(t.original_x2, original.new_x2);
    EXPECT_EQ(t.new_y2, original.original_y2);
    // From z' = (z + 10) * 0.5 follows z = (z' - 5) * 2, so the shift becomes -5 and the scale 2.
    EXPECT_EQ(t.elevation_shift, -10 * 0.5);
    EXPECT_EQ(t.elevation_scale, 2);
    // Defined again from the swapped pairs it maps new coordinates back.
    mpt::compute_transform_from_points(t.original_x_origin, t.original_y_origin, t.new_x_origin,
                                       t.new_y_origin, t.original_x2, t.original_y2, t.new_x2, t.new_y2,
                                       t.elevation_shift, t.elevation_scale, t, result);
    // The call above reads its inputs from the same record that it writes to, so it depends on
    // compute_transform_from_points being done with the inputs before it stores results over them.
    ASSERT_EQ(result, 0);
    mpt::prepare_transform(t);
    for (const auto& p : kSamplePoints) {
        const Point there = apply(original, mpt::kForward, p);
        const Point back = apply(t, mpt::kForward, there);
        // Both directions carry the preparation's short degree factor, which
        // cancels; what is left is rounding at map-coordinate magnitudes.
        EXPECT_NEAR(back.x, p.x, 1e-6 * (1 + std::fabs(p.x - 1000)));
        EXPECT_NEAR(back.y, p.y, 1e-6 * (1 + std::fabs(p.y - 2000)));
        EXPECT_NEAR(back.z, p.z, 1e-9 * (1 + std::fabs(p.z)));
    }
}

// ---- independent check against PROJ ---------------------------------------------------------

// cct's 2-D Helmert similarity (+theta given) maps x' = s(x cos t + y sin t) + tx,
// y' = s(-x sin t + y cos t) + ty, with t in arc-seconds, clockwise for positive
// values, and s a plain factor. Our forward mapping is that similarity applied to
// offsets from the original origin, with the angle converted by 0.017453292 per
// degree, so cct gets the angle that factor really gives.
TEST(ModulePointTransform, AgreesWithCctHelmert) {
    const std::string cct = "/usr/bin/cct";
    // Fails instead of skipping, so a machine without the program cannot pass with this comparison
    // left out.
    if (!oracle::program_exists(cct)) FAIL() << "no " << cct;
    struct Case {
        double angle, scale, ox, oy, nx, ny;
    };
    // Each case has one scale for both axes, because the similarity has a single factor and cannot
    // express two.
    const std::vector<Case> cases = {{90, 2, 0, 0, 100, 200},
                                     {-37.5, 0.5, 1000, 2000, 512345.25, 6987654.5},
                                     {123.456, 1.25, -10, 20, 30, -40},
                                     {359, 0.01, 5e5, 7e6, 1000, 1000}};
    const std::vector<Point> points = {{0, 0, 0}, {10, 0, 0}, {-123.25, 456.5, 0}, {1500, 2500, 0}};
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        const PointTransform t = by_parameters(c.angle, c.scale, c.scale, c.ox, c.oy, c.nx, c.ny);
        // From degrees to radians by the module's own factor, then to arc-seconds by the true pi.
        // For 90 degrees this gives about 323999.9904 and not 324000. Sending the plain angle
        // would make the two results differ by the error of the factor.
        const double arc_seconds = c.angle * 0.017453292 * 180 / M_PI * 3600;
        std::ostringstream input;
        // 17 significant digits carry a double through text without loss; the stream's default of
        // 6 would spoil map coordinates.
        input.precision(17);
        for (const auto& p : points) {
            // The reference program knows nothing of the original origin, so it is subtracted
            // here. The two zeros fill the height and time columns of its input.
            input << p.x - c.ox << " " << p.y - c.oy << " 0 0\n";
        }
        const std::string in_file = dir.write("in.txt", input.str());
        std::ostringstream command;
        command.precision(17);
        command << cct << " -d 9 +proj=helmert +x=" << c.nx << " +y=" << c.ny << " +theta=" << arc_seconds
                << " +s=" << c.scale << " " << in_file;
        auto output = oracle::run(command.str());
        ASSERT_TRUE(output) << command.str();
        const auto lines = oracle::lines_of(*output);
        // Checked with ASSERT because the loop below indexes the lines by point number.
        ASSERT_EQ(lines.size(), points.size()) << *output;
        for (size_t i = 0; i < points.size(); ++i) {
            std::istringstream fields(lines[i]);
            double x = 0, y = 0;
            fields >> x >> y;
            const Point ours = apply(t, mpt::kForward, points[i]);
            // The output has nine decimals, so up to 5e-10 is lost in printing alone; the relative
            // part covers rounding at large coordinates.
            EXPECT_NEAR(ours.x, x, 2e-9 * (1 + std::fabs(x))) << command.str() << " point " << i;
            EXPECT_NEAR(ours.y, y, 2e-9 * (1 + std::fabs(y))) << command.str() << " point " << i;

            // cct's inverse of our forward result gives back the offsets.
            const std::string back_file =
                dir.write("back.txt", [&] {
                    // Our full-precision result is written out, not the rounded line read from the
                    // program, so both inverses start from the same point.
                    std::ostringstream s;
                    s.precision(17);
                    s << ours.x << " " << ours.y << " 0 0\n";
                    return s.str();
                }());
            std::ostringstream inverse;
            inverse.precision(17);
            inverse << cct << " -I -d 9 +proj=helmert +x=" << c.nx << " +y=" << c.ny
                    << " +theta=" << arc_seconds << " +s=" << c.scale << " " << back_file;
            auto back = oracle::run(inverse.str());
            ASSERT_TRUE(back);
            std::istringstream back_fields(*back);
            double bx = 0, by = 0;
            back_fields >> bx >> by;
            const Point ours_back = apply(t, mpt::kInverse, ours);
            // The module's inverse adds the original origin again, which the program's offsets
            // lack, so it is taken off first. Errors in the input are divided by the scale on the
            // way back, a hundredfold growth at scale 0.01, hence the division here.
            EXPECT_NEAR(ours_back.x - c.ox, bx, 2e-9 * (1 + std::fabs(ours.x)) / c.scale);
            EXPECT_NEAR(ours_back.y - c.oy, by, 2e-9 * (1 + std::fabs(ours.y)) / c.scale);
        }
    }
}

// ---- the .crd file ------------------------------------------------------------------------

PointTransform from_pairs(double x1, double y1, double nx1, double ny1, double x2, double y2, double nx2,
                          double ny2, double shift, double scale) {
    // The record is returned without preparation, so its cosine and sine are still 1 and 0. That
    // is enough for writing a file, which holds the two point pairs and the elevation numbers.
    PointTransform t;
    mpt::init_transform(t);
    int32_t result = -1;
    mpt::compute_transform_from_points(x1, y1, nx1, ny1, x2, y2, nx2, ny2, shift, scale, t, result);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_EQ(result, 0);
    return t;
}

TEST(ModulePointTransformFile, WritesFourCrLfLines) {
    testsupport::TempDir dir;
    const PointTransform t = from_pairs(0, 0, 100, 200, 10, 0, 100, 180, 0, 1);
    const std::string path = dir.file("simple.crd");
    int32_t result = -1;
    mpt::write_transform_file(path, t, result);
    ASSERT_EQ(result, 0);
    // Each pair line holds original x and y, then new x and y; the last line holds elevation shift
    // and scale. The whole text is compared, so line ends, separators and the absence of trailing
    // decimals are fixed too.
    EXPECT_EQ(testsupport::TempDir::read(path),
              kHeader + "\r\n0 0 100 200\r\n10 0 100 180\r\n0 1\r\n");

    // Chosen for the number format: fractions keep their leading zero, 15 digits survive, and a
    // large value is written as 1E+20, with a capital E and a signed exponent.
    const PointTransform u = from_pairs(-0.5, 0.125, 512345.123456789, 6987654.5, 1e20, -2.25, 1, 0, -3.5, 0.3048);
    mpt::write_transform_file(path, u, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(testsupport::TempDir::read(path),
              kHeader + "\r\n-0.5 0.125 512345.123456789 6987654.5\r\n1E+20 -2.25 1 0\r\n-3.5 0.3048\r\n");
}

TEST(ModulePointTransformFile, WriteThenReadRoundTrip) {
    testsupport::TempDir dir;
    // Values such as 1/3 have no finite decimal form, and the last transform spreads its numbers
    // from 1e-20 to 1e15, to test the written digits at both ends.
    const std::vector<PointTransform> transforms = {
        from_pairs(0, 0, 100, 200, 10, 0, 100, 180, 0, 1),
        from_pairs(1.0 / 3, 2.0 / 3, 512345.123456789, 6987654.987654321, 1000.1, -2000.2, 1e-5, 3e7, -12.5, 0.3048),
        from_pairs(-1e6, 2e-4, 0.1, 0.2, 1e6, 2e-4, 0.3, 10.7, 1e-20, 1e15),
    };
    for (const auto& written : transforms) {
        const std::string path = dir.file("round.crd");
        int32_t result = -1;
        mpt::write_transform_file(path, written, result);
        ASSERT_EQ(result, 0);
        PointTransform read = scrambled();
        mpt::read_transform_file(path, read, result);
        ASSERT_EQ(result, 0);
        // A relative limit of 1e-14 asks for about 15 significant digits, not for bit equality. A
        // value written as 0 must come back as exactly 0, since the allowance is then 0.
        auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-14 * std::fabs(b); };
        EXPECT_TRUE(same(read.original_x_origin, written.original_x_origin));
        EXPECT_TRUE(same(read.original_y_origin, written.original_y_origin));
        EXPECT_TRUE(same(read.new_x_origin, written.new_x_origin));
        EXPECT_TRUE(same(read.new_y_origin, written.new_y_origin));
        EXPECT_TRUE(same(read.original_x2, written.original_x2));
        EXPECT_TRUE(same(read.original_y2, written.original_y2));
        EXPECT_TRUE(same(read.new_x2, written.new_x2));
        EXPECT_TRUE(same(read.new_y2, written.new_y2));
        EXPECT_TRUE(same(read.elevation_shift, written.elevation_shift));
        EXPECT_TRUE(same(read.elevation_scale, written.elevation_scale));
        // The angle is not stored in the file. It is computed again from coordinates that went
        // through text, so it is given more room than the coordinates themselves.
        EXPECT_NEAR(read.angle, written.angle, 1e-9);
        EXPECT_NEAR(read.x_scale, written.x_scale, 1e-12 * written.x_scale);
        EXPECT_EQ(read.active, -1);
        EXPECT_EQ(read.second_pair_defined, -1);
    }
}

TEST(ModulePointTransformFile, ReadsTheAcceptedLayouts) {
    struct Case {
        const char* name;
        std::string text;
        double x1, y1, nx1, ny1, x2, y2, nx2, ny2, shift, scale;
    };
    // A pair line with exactly four fields is read as fields 1 to 4; otherwise fields 2 to 5 are
    // used, the first being a label, and missing ones are 0. So "1 2 3" gives 2, 3, 0, 0. Labelled
    // files need no elevation line and get shift 0 and scale 1. A number is read from the start of
    // its field, so "100abc" is 100, and D works as an exponent letter: "2D2" is 200.
    const std::vector<Case> cases = {
        {"labelled lines", "header\r\nP1 100 200 5000 6000\r\nP2 200 200 5100 6000\r\n", 100, 200, 5000, 6000,
         200, 200, 5100, 6000, 0, 1},
        {"labelled lines ignore a fourth line", "h\nP1 100 200 5000 6000\nP2 200 200 5100 6000\n9 9\n", 100,
         200, 5000, 6000, 200, 200, 5100, 6000, 0, 1},
        {"commas", "h\r\n0,0,100,200\r\n10,0,100,180\r\n2.5,3\r\n", 0, 0, 100, 200, 10, 0, 100, 180, 2.5, 3},
        {"LF line ends", "h\n0 0 100 200\n10 0 100 180\n0 1\n", 0, 0, 100, 200, 10, 0, 100, 180, 0, 1},
        {"CR line ends", "h\r0 0 100 200\r10 0 100 180\r7 2\r", 0, 0, 100, 200, 10, 0, 100, 180, 7, 2},
        {"elevation over two lines", "h\r\n0 0 100 200\r\n10 0 100 180\r\n5\r\n-2\r\n", 0, 0, 100, 200,
         10, 0, 100, 180, 5, -2},
        {"no final line end", "h\r\n0 0 100 200\r\n10 0 100 180\r\n0 1", 0, 0, 100, 200, 10, 0, 100, 180, 0, 1},
        {"leading numbers of fields", "h\r\n0 0 100abc 200\r\n10 0 100 180xyz\r\n0 1\r\n", 0, 0, 100, 200, 10,
         0, 100, 180, 0, 1},
        {"blanks and TABs", "h\r\n  0\t0   100  200  \r\n10 0 100 180\r\n 0 , 1\r\n", 0, 0, 100, 200, 10, 0,
         100, 180, 0, 1},
        {"grid and map points exactly 1 apart", "h\r\n0 0 100 200\r\n1 0 100 201\r\n0 1\r\n", 0, 0, 100, 200, 1, 0,
         100, 201, 0, 1},
        {"as many fields as the reader holds", "h\r\nP1 100 200 5000 6000" + [] {
             std::string more;  // 59 more fields: 64 in all
             for (int i = 0; i < 59; ++i) more += " 0";
             return more;
         }() + "\r\nP2 200 200 5100 6000\r\n", 100, 200, 5000, 6000, 200, 200, 5100, 6000, 0, 1},
        {"TAB between the elevation numbers", "h\r\n0 0 100 200\r\n10 0 100 180\r\n5\t-2\r\n", 0, 0, 100, 200,
         10, 0, 100, 180, 5, -2},
        {"three fields read as 2 to 5", "h\r\n1 2 3\r\nx 10 0 100 180\r\n", 2, 3, 0, 0, 10, 0, 100, 180, 0, 1},
        {"exponent forms", "h\r\n1E+3 -2.5E-1 1e4 2D2\r\n2000 -0.25 20000 200\r\n0 1\r\n", 1000, -0.25, 1e4,
         200, 2000, -0.25, 20000, 200, 0, 1},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        platform::ScopedScriptedUi ui;
        const std::string path = dir.write("in.crd", c.text);
        // Begins with wrong values, so each check below proves that the field was filled from the
        // file or, for the elevation, by its default.
        PointTransform t = scrambled();
        int32_t result = -1;
        mpt::read_transform_file(path, t, result);
        ASSERT_EQ(result, 0) << c.name;
        // An accepted layout must not raise a message, even where parts of the text were passed
        // over.
        EXPECT_TRUE(ui->messages().empty()) << c.name;
        // Exact comparison: reading must give the same doubles as the literals in the case table.
        EXPECT_EQ(t.original_x_origin, c.x1) << c.name;
        EXPECT_EQ(t.original_y_origin, c.y1) << c.name;
        EXPECT_EQ(t.new_x_origin, c.nx1) << c.name;
        EXPECT_EQ(t.new_y_origin, c.ny1) << c.name;
        EXPECT_EQ(t.original_x2, c.x2) << c.name;
        EXPECT_EQ(t.original_y2, c.y2) << c.name;
        EXPECT_EQ(t.new_x2, c.nx2) << c.name;
        EXPECT_EQ(t.new_y2, c.ny2) << c.name;
        EXPECT_EQ(t.elevation_shift, c.shift) << c.name;
        EXPECT_EQ(t.elevation_scale, c.scale) << c.name;
    }
}

TEST(ModulePointTransformFile, RefusedFilesLeaveTheTransformUnchanged) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;  // nullptr: no message
    };
    const std::string sixty_five_fields = [] {
        std::string s;
        // One field more than the 64 that the layout test accepts. The multiples of 10 keep the
        // points well apart, so a reader that cut the line short would find valid pairs and
        // succeed; the refusal can only come from the count.
        for (int i = 0; i < 65; ++i) s += std::to_string(i * 10) + " ";
        return s;
    }();
    // Text and missing lines read as 0, so both points land on (0, 0) and the message about
    // identical grid points appears. The elevation numbers are stricter: missing or non-numeric
    // ones refuse the file, without a message, as do overflowing values. Points must be at least 1
    // apart; (0.3, 0.4) gives 0.5 and is too close. The byte strings carry explicit lengths
    // because a zero byte would otherwise end them.
    const std::vector<Case> cases = {
        {"empty file", "", "The start and end grid coordinates cannot be identical"},
        {"header only", kHeader + "\r\n", "The start and end grid coordinates cannot be identical"},
        {"grid points 0.5 apart", "h\r\n0 0 100 200\r\n0.5 0 100 180\r\n0 1\r\n",
         "The start and end grid coordinates cannot be identical"},
        {"map points 0.5 apart", "h\r\n0 0 100 200\r\n10 0 100.3 200.4\r\n0 1\r\n",
         "The start and end map coordinates cannot be identical"},
        {"text instead of numbers", "h\r\nA B C D\r\nE F G H\r\n0 1\r\n",
         "The start and end grid coordinates cannot be identical"},
        {"elevation line missing", "h\r\n0 0 100 200\r\n10 0 100 180\r\n", nullptr},
        {"elevation scale missing", "h\r\n0 0 100 200\r\n10 0 100 180\r\n5\r\n", nullptr},
        {"elevation not numeric", "h\r\n0 0 100 200\r\n10 0 100 180\r\nabc def\r\n", nullptr},
        {"elevation overflows", "h\r\n0 0 100 200\r\n10 0 100 180\r\n1e999 1\r\n", nullptr},
        {"coordinate overflows", "h\r\n0 0 1e999 200\r\n10 0 100 180\r\n0 1\r\n", nullptr},
        {"more fields than the reader holds", "h\r\n" + sixty_five_fields + "\r\n10 0 100 180\r\n0 1\r\n",
         nullptr},
        {"more fields than the reader holds in the second pair",
         "h\r\n0 0 100 200\r\n" + sixty_five_fields + "\r\n0 1\r\n", nullptr},
        {"binary bytes", std::string("\x00\x01\xff\xfe\r\n\x80\x81", 8),
         "The start and end grid coordinates cannot be identical"},
        {"binary bytes in the elevation line", "h\r\n0 0 100 200\r\n10 0 100 180\r\n" + std::string("\x01\x80\xff\x00", 4),
         nullptr},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        platform::ScopedScriptedUi ui;
        const std::string path = dir.write("bad.crd", c.text);
        PointTransform t = scrambled();
        int32_t result = 0;
        mpt::read_transform_file(path, t, result);
        EXPECT_EQ(result, -1) << c.name;
        EXPECT_EQ(t, scrambled()) << c.name;
        if (c.message) {
            // Comparing the whole list also proves that there is exactly one message: grid and map
            // coordinates are not both reported.
            EXPECT_EQ(ui->messages(), std::vector<std::string>{c.message}) << c.name;
        } else {
            EXPECT_TRUE(ui->messages().empty()) << c.name;
        }
    }
}

TEST(ModulePointTransformFile, MissingUnreadableOrHugeFilesGiveMinusOne) {
    testsupport::TempDir dir;
    // The content at the start is valid, and 2 MiB of blanks follow. The refusal is thus due to
    // the size and not to the text.
    const std::string huge = dir.write("huge.crd", "h\r\n0 0 100 200\r\n10 0 100 180\r\n0 1\r\n" +
                                                       std::string(2 << 20, ' '));
    fs::create_directory(dir.path() / "folder.crd");
    // A path that does not exist, a folder, an oversized file and an empty path all give -1 in
    // silence, with the record unchanged. A caller that wants to tell the user has to do so
    // itself.
    for (const std::string& path : {dir.file("missing.crd"), dir.file("folder.crd"), huge, std::string()}) {
        platform::ScopedScriptedUi ui;
        PointTransform t = scrambled();
        int32_t result = 0;
        mpt::read_transform_file(path, t, result);
        EXPECT_EQ(result, -1) << path;
        EXPECT_EQ(t, scrambled()) << path;
        EXPECT_TRUE(ui->messages().empty()) << path;
    }
}

TEST(ModulePointTransformFile, FailedWritesLeaveNothingHalfWritten) {
    testsupport::TempDir dir;
    const PointTransform t = from_pairs(0, 0, 100, 200, 10, 0, 100, 180, 0, 1);
    int32_t result = 0;
    mpt::write_transform_file(dir.file("no/such/folder/a.crd"), t, result);
    EXPECT_EQ(result, -1);
    fs::create_directory(dir.path() / "folder.crd");
    // The target name is taken by a folder, which must survive as a folder and not be replaced by
    // the new file.
    mpt::write_transform_file(dir.file("folder.crd"), t, result);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder.crd"));
    mpt::write_transform_file("", t, result);
    EXPECT_EQ(result, -1);

    // A write that runs out of room (here a file size limit) keeps the good file.
    const std::string good = std::string(kHeader) + "\r\n1 2 3 4\r\n5 6 7 8\r\n0 1\r\n" + std::string(200, ' ');
    const std::string path = dir.write("good.crd", good);
    {
        // The header line alone has 47 characters, so 20 bytes are used up before the first
        // coordinate. The inner scope ends the limit before the file is read back and checked.
        testsupport::FileSizeLimit small(20);
        // If the limit could not be set, the write would succeed and the checks below would blame
        // the wrong thing.
        ASSERT_TRUE(small.active());
        mpt::write_transform_file(path, t, result);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(testsupport::TempDir::read(path), good);
    // No temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    // The order in which a directory is listed is unspecified, so the names are sorted before the
    // comparison. The exact list also shows that the failed write to "no/such/folder" created no
    // folders.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.crd", "good.crd"}));
}

TEST(ModulePointTransformFile, WriteReplacesAnExistingFileAndKeepsItsPermissions) {
    testsupport::TempDir dir;
    // Longer than the new content, so a write that did not shorten or replace the file would leave
    // an old tail behind and fail the text comparison.
    const std::string path = dir.write("old.crd", "old text that is longer than the new file will be ............"
                                                  "..................................................\r\n");
    // A mode unlike the usual default for new files. A write that puts a new file in place of the
    // old one has to carry this mode over, or the check at the end fails.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const PointTransform t = from_pairs(0, 0, 100, 200, 10, 0, 100, 180, 0, 1);
    int32_t result = -1;
    mpt::write_transform_file(path, t, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(testsupport::TempDir::read(path), kHeader + "\r\n0 0 100 200\r\n10 0 100 180\r\n0 1\r\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// ---- message titles ---------------------------------------------------------------------------

// Sets the name the hosting program gives itself for the life of a scope.
class ScopedProgramName {
public:
    // The member initialiser saves the old name before the body sets the new one. Reversing the
    // two would lose the name to restore. The name is static in Qt, so no application object is
    // needed.
    explicit ScopedProgramName(const char* name) : saved_(QCoreApplication::applicationName()) {
        QCoreApplication::setApplicationName(QString::fromUtf8(name));
    }
    ~ScopedProgramName() { QCoreApplication::setApplicationName(saved_); }
    // A copy would restore the saved name a second time, possibly in the middle of another scope.
    ScopedProgramName(const ScopedProgramName&) = delete;
    ScopedProgramName& operator=(const ScopedProgramName&) = delete;

private:
    QString saved_;
};

// The module titled its message boxes "Orvelle" whichever program hosted it,
// the grid viewer's host included: each box now carries its host's title.
TEST(ModulePointTransformDialogs, MessagesTitledOrvelleInEveryHost) {
    testsupport::TempDir dir;
    // This file, the next one and the infinite coordinate below each lead to a different message
    // box, so three separate places that set a title are covered.
    const std::string grid_close = dir.write("grid.crd", "h\r\n0 0 100 200\r\n0.5 0 100 180\r\n0 1\r\n");
    const std::string map_close = dir.write("map.crd", "h\r\n0 0 100 200\r\n10 0 100.3 200.4\r\n0 1\r\n");
    // With two host names a fixed title can match one pass at most; the box must take its title
    // from the running program.
    for (const char* host : {"Orvelle", "Grid Survey Viewer"}) {
        SCOPED_TRACE(host);
        const ScopedProgramName program(host);
        platform::ScopedScriptedUi ui;
        PointTransform t = scrambled();
        int32_t result = 0;
        mpt::read_transform_file(grid_close, t, result);
        mpt::read_transform_file(map_close, t, result);
        mpt::compute_transform_from_points(0, 0, std::numeric_limits<double>::infinity(), 0, 10, 0, 10, 0, 0, 1, t,
                                           result);
        const auto boxes = ui->calls_of(platform::ScriptedUiServices::Kind::MessageBox);
        // The count comes first: without boxes the loop below would check nothing and pass.
        ASSERT_EQ(boxes.size(), 3u);
        for (const auto& box : boxes) EXPECT_EQ(box.title, host) << box.prompt;
    }
}

// ---- choosing a file --------------------------------------------------------------------------

TEST(ModulePointTransformDialogs, ChooseAndReadAsksForACrdFile) {
    testsupport::TempDir dir;
    fs::create_directory(dir.path() / "start");
    fs::create_directory(dir.path() / "files");
    const std::string path = dir.write("files/site.crd", "h\r\n0 0 100 200\r\n10 0 100 180\r\n0 1\r\n");
    // The test works in one folder and picks a file from another, so that a dialog or reader that
    // changes the current folder is noticed by the check further down.
    testsupport::ScopedCurrentFolder cwd(dir.path() / "start");
    platform::ScopedScriptedUi ui;
    ui->plan_open_file({true, path, 1});
    PointTransform t = scrambled();
    // A name from an earlier choice. It must be replaced by the chosen path, and the dialog must
    // open with "*.crd" and not with this name.
    std::string name = "previous.crd";
    int32_t result = -1;
    mpt::choose_and_read_transform_file(t, name, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(name, path);
    EXPECT_EQ(t.new_y2, 180);
    EXPECT_NEAR(t.angle, 90, 1e-12);
    // Relative paths elsewhere in a program depend on the current folder, so choosing a file must
    // leave it as it was.
    EXPECT_EQ(fs::current_path(), dir.path() / "start");
    const auto calls = ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file.title, "Specify the name of Coordinate transformation file");
    EXPECT_EQ(calls[0].file.initial_name, "*.crd");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(calls[0].file.filter,
              (Pairs{{"Coordinate Files (*.crd)", "*.crd"}, {"All files (*.*)", "*.*"}}));
}

TEST(ModulePointTransformDialogs, ChooseAndReadCancelledOrRefused) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder cwd(dir.path());
    {
        platform::ScopedScriptedUi ui;  // no planned answer: the dialog is cancelled
        PointTransform t = scrambled();
        std::string name = "previous.crd";
        int32_t result = 0;
        mpt::choose_and_read_transform_file(t, name, result);
        EXPECT_EQ(result, -1);
        // After a cancel the name holds the pattern shown in the dialog and neither the old name
        // nor an empty one. Callers have to go by the result, not by whether the name is filled.
        EXPECT_EQ(name, "*.crd");
        EXPECT_EQ(t, scrambled());
    }
    {
        platform::ScopedScriptedUi ui;
        const std::string path = dir.write("close.crd", "h\r\n0 0 100 200\r\n0.5 0 100 180\r\n0 1\r\n");
        // Here the dialog is answered and it is the reader that refuses, since the grid points are
        // 0.5 apart. The reader's message and its -1 must pass through, and the record must stay
        // untouched.
        ui->plan_open_file({true, path, 1});
        PointTransform t = scrambled();
        std::string name;
        int32_t result = 0;
        mpt::choose_and_read_transform_file(t, name, result);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(t, scrambled());
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"The start and end grid coordinates cannot be identical"});
        EXPECT_EQ(fs::current_path(), dir.path());
    }
}

TEST(ModulePointTransformDialogs, ChooseAndWriteSavesTheChosenFile) {
    testsupport::TempDir dir;
    fs::create_directory(dir.path() / "start");
    testsupport::ScopedCurrentFolder cwd(dir.path() / "start");
    const PointTransform t = from_pairs(0, 0, 100, 200, 10, 0, 100, 180, 0, 1);
    {
        platform::ScopedScriptedUi ui;
        // The target lies outside the current folder, so the file can only be found there if the
        // chosen path is used in full.
        ui->plan_save_file({true, dir.file("saved.crd"), 1});
        std::string name;
        int32_t result = -1;
        mpt::choose_and_write_transform_file(t, name, result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(name, dir.file("saved.crd"));
        EXPECT_EQ(testsupport::TempDir::read(name), kHeader + "\r\n0 0 100 200\r\n10 0 100 180\r\n0 1\r\n");
        EXPECT_EQ(fs::current_path(), dir.path() / "start");
        const auto calls = ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].file.title, "Specify the name of Coordinate transformation file");
        // The default extension is given without a dot, unlike the pattern below it.
        EXPECT_EQ(calls[0].file.default_extension, "crd");
        EXPECT_EQ(calls[0].file.initial_name, "*.crd");
    }
    {
        platform::ScopedScriptedUi ui;  // cancelled
        std::string name;
        int32_t result = 0;
        mpt::choose_and_write_transform_file(t, name, result);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(name, "*.crd");
        // On Linux "*.crd" is a legal file name, so a write that went ahead after the cancel would
        // create exactly this file in the current folder.
        EXPECT_FALSE(fs::exists(dir.path() / "start" / "*.crd"));
    }
}

} // namespace
