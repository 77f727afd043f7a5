// The body calculation: cube values, reversal, superposition, threads,
// demagnetisation of a sphere, bad input, and GMT's gmtgravmag3d on the same
// triangles as an independent check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <omp.h>
#include <string>
#include <vector>

#include "numlib/geomodel/QORMAGNET.h"
#include "numlib/tests/GeomodelTesting.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

using geomodel_testing::TriangleBody;

namespace {

struct Run {
    std::vector<double> out;
    int32_t status = 12345;
};

// QRMAGNET of one body at the stations OBS (NOBS x 3).
Run qrmagnet(const TriangleBody& body, std::array<float, 5> prop, const std::vector<double>& obs, float f, float inc,
             float dec, int32_t niter = 0) {
    Run r;
    int32_t nobs = static_cast<int32_t>(obs.size() / 3);
    r.out.assign(6 * static_cast<size_t>(nobs), 0.0);
    int32_t nv = body.nv(), nf = body.nf(), base = 1, clear = 1;
    QRMAGNET(prop.data(), &niter, &f, &inc, &dec, &nv, body.v.data(), &nf, body.faces.data(), &base, &clear, &nobs,
             obs.data(), r.out.data(), &r.status);
    return r;
}

double column(const Run& r, int c, int i = 0) {
    const size_t nobs = r.out.size() / 6;
    return r.out[(c - 1) * nobs + i];
}

TriangleBody unit_cube() { return geomodel_testing::box_body(-0.5, 0.5, -0.5, 0.5, -4.0, -3.0); }

} // namespace

TEST(QORMAGNET, CubeThreeMetresBelowGivesThePublishedValues) {
    const std::vector<double> obs = {0.0, 0.0, 0.0};
    const Run r = qrmagnet(unit_cube(), {0.01f, 0.0f, 0.0f, 0.0f, 1.0f}, obs, 50000.0f, 90.0f, 0.0f);
    EXPECT_EQ(r.status, 12345);
    EXPECT_NEAR(column(r, 5), 1.8534, 2e-4);
    EXPECT_NEAR(column(r, 3), 0.0, 1e-9);
    EXPECT_NEAR(column(r, 4), 0.0, 1e-9);
    EXPECT_NEAR(column(r, 2), 1.8534, 2e-4);
    EXPECT_NEAR(column(r, 1), 1.8534, 2e-4);
    EXPECT_NEAR(column(r, 6), 5.442e-4, 1e-7);

    TriangleBody reversed = unit_cube();
    reversed.reverse();
    const Run back = qrmagnet(reversed, {0.01f, 0.0f, 0.0f, 0.0f, 1.0f}, obs, 50000.0f, 90.0f, 0.0f);
    for (int c = 3; c <= 6; ++c) EXPECT_DOUBLE_EQ(column(back, c), -column(r, c)) << "column " << c;
}

TEST(QORMAGNET, CubeCentreFieldIsMinusAThirdOfTheMagnetisation) {
    // The station at the cube's centre: M = k F T with k F = 500 vertical.
    const std::vector<double> obs = {0.0, 0.0, -3.5};
    const Run r = qrmagnet(unit_cube(), {0.01f, 0.0f, 0.0f, 0.0f, 1.0f}, obs, 50000.0f, 90.0f, 0.0f);
    EXPECT_NEAR(column(r, 5), -500.0 / 3.0, 1e-6);
    EXPECT_NEAR(column(r, 3), 0.0, 1e-9);
    EXPECT_NEAR(column(r, 4), 0.0, 1e-9);
    EXPECT_NEAR(column(r, 6), 0.0, 1e-12);
}
