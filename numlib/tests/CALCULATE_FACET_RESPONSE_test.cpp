// Plane facets: the cube values, reversal, the unit-charge columns, degenerate
// and many-cornered facets, the closed-form prism (Plouff/Nagy, numpy), GMT on a
// dipping slab, gradients as differences of the gravity, datum and debug modes.
#include <gtest/gtest.h>

#include <omp.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/geomodel/CALCULATE_FACET_RESPONSE.h"
#include "numlib/tests/GeomodelTesting.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

// A set of facets sharing one corner count, with their vertex table.
struct Facets {
    int32_t ncorn = 0;
    std::vector<double> v;       // 3 x NV
    std::vector<int32_t> table;  // NCORN x NFACE, 1-based vertex numbers
    int32_t nface() const { return static_cast<int32_t>(table.size() / ncorn); }
};

Facets box_facets(double x0, double x1, double y0, double y1, double z0, double z1) {
    Facets f;
    f.ncorn = 4;
    f.v = geomodel_testing::box_corners(x0, x1, y0, y1, z0, z1);
    for (const auto& q : geomodel_testing::box_quads()) f.table.insert(f.table.end(), q.begin(), q.end());
    return f;
}

Facets unit_cube() { return box_facets(-0.5, 0.5, -0.5, 0.5, -4.0, -3.0); }

// A prism whose top and bottom are sheared along x: a slab dipping east.
Facets dipping_slab() {
    Facets f = box_facets(-100, 100, -150, 150, -260, -60);
    for (int c = 0; c < 8; ++c)
        if (f.v[3 * c + 2] < -100) f.v[3 * c] += 120.0; // the base lies further east
    return f;
}

struct Props {
    float j = 1.0f, rho = 1.0f;
    float d[3] = {0.0f, 0.0f, 1.0f};
    double field[3] = {0.0, 0.0, 1.0};
};

// CALCULATE_FACET_RESPONSE_V2 facet by facet into OUT (NOBS x 5).
std::vector<double> v2(const Facets& f, const Props& p, const std::vector<double>& obs, int32_t* status = nullptr) {
    int32_t nobs = static_cast<int32_t>(obs.size() / 3), offset = 0, st = 99, ncorn = f.ncorn;
    std::vector<double> out(5 * static_cast<size_t>(nobs), 0.0);
    for (int32_t facet = 1; facet <= f.nface(); ++facet)
        CALCULATE_FACET_RESPONSE_V2(&p.j, &p.rho, nullptr, &p.d[0], &p.d[1], &p.d[2], &p.field[0], &p.field[1],
                                    &p.field[2], &ncorn, f.v.data(), &facet, f.table.data(), &offset, &nobs,
                                    obs.data(), out.data(), &st);
    if (status) *status = st;
    return out;
}

// CALCULATE_FACET_RESPONSE_V3 once into OUT (NOBS x 15).
std::vector<double> v3(const Facets& f, const Props& p, const std::vector<double>& obs, int32_t control = 0,
                       int32_t* status = nullptr, const std::vector<float>& k = {}, const std::vector<float>& rho = {}) {
    int32_t nobs = static_cast<int32_t>(obs.size() / 3), offset = 0, ncorn = f.ncorn, nface = f.nface();
    std::vector<float> kk = k.empty() ? std::vector<float>{p.j} : k;
    std::vector<float> rr = rho.empty() ? std::vector<float>{p.rho} : rho;
    int32_t nprop = static_cast<int32_t>(kk.size());
    std::vector<double> out(15 * static_cast<size_t>(nobs), 0.0);
    CALCULATE_FACET_RESPONSE_V3(&ncorn, f.v.data(), &nface, f.table.data(), &offset, &nprop, kk.data(), rr.data(),
                                &p.d[0], &p.d[1], &p.d[2], &p.field[0], &p.field[1], &p.field[2], &nobs, obs.data(),
                                out.data(), &control);
    if (status) *status = control;
    return out;
}

// The first version: corners in north-east-down relative to the first station.
std::vector<double> v1(const Facets& f, int32_t magnetic, int32_t gravity, const float m[3],
                       const std::vector<double>& obs, std::array<double, 3> field = {0.0, 0.0, 1.0}) {
    int32_t nobs = static_cast<int32_t>(obs.size() / 3), n = f.ncorn;
    std::vector<double> out(5 * static_cast<size_t>(nobs), 0.0);
    const double fn = field[0], fe = field[1], fd = field[2];
    const double x1 = obs[0], y1 = obs[nobs], z1 = obs[2 * nobs];
    for (int32_t facet = 0; facet < f.nface(); ++facet) {
        std::vector<double> cn(n + 1), ce(n + 1), cd(n + 1), en(n), ee(n), ed(n);
        for (int32_t k = 0; k < n; ++k) {
            const double* v = &f.v[3 * (f.table[facet * n + k] - 1)];
            cn[k] = v[1] - y1, ce[k] = v[0] - x1, cd[k] = z1 - v[2];
        }
        CALCULATE_FACET_RESPONSE(&magnetic, &gravity, &m[0], &m[1], &m[2], &fn, &fe, &fd, &n, cn.data(), ce.data(),
                                 cd.data(), en.data(), ee.data(), ed.data(), &nobs, obs.data(), out.data());
        // The closing corner repeats the first; the last edge runs back to it.
        EXPECT_EQ(std::vector<double>({cn[n], ce[n], cd[n]}), std::vector<double>({cn[0], ce[0], cd[0]}));
        EXPECT_DOUBLE_EQ(en[0], cn[1] - cn[0]);
        EXPECT_DOUBLE_EQ(en[n - 1], cn[0] - cn[n - 1]);
        EXPECT_DOUBLE_EQ(ee[n - 1], ce[0] - ce[n - 1]);
        EXPECT_DOUBLE_EQ(ed[n - 1], cd[0] - cd[n - 1]);
    }
    return out;
}

Facets reversed(Facets f) {
    for (int32_t facet = 0; facet < f.nface(); ++facet)
        std::reverse(f.table.begin() + facet * f.ncorn, f.table.begin() + (facet + 1) * f.ncorn);
    return f;
}

} // namespace

TEST(CALCULATE_FACET_RESPONSE, CubeThreeMetresBelowInEveryVersion) {
    const std::vector<double> obs = {0.0, 0.0, 0.0};
    const float m[3] = {0.0f, 0.0f, 1.0f};
    const std::vector<double> first = v1(unit_cube(), 1, 1, m, obs);
    EXPECT_NEAR(first[4], -0.04658, 1e-5);
    EXPECT_NEAR(first[2], 0.0, 1e-12);
    EXPECT_NEAR(first[3], 0.0, 1e-12);
    EXPECT_NEAR(first[1], 0.081593, 1e-6);

    int32_t status = 99;
    const std::vector<double> second = v2(unit_cube(), Props{}, obs, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(second[4], -0.04658, 1e-5);
    EXPECT_NEAR(second[1], 5.442e-4, 1e-7);
    EXPECT_NEAR(second[0], 0.04658, 1e-5); // F = down: F.B = B_D

    Props gravity_only;
    gravity_only.j = 0.0f;
    const std::vector<double> third = v3(unit_cube(), gravity_only, obs, 0, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(third[1], 5.442e-4, 1e-7);
    EXPECT_NEAR(third[10], 3.107, 1e-3);
    for (int c : {0, 2, 3, 4, 11, 12, 13, 14}) EXPECT_EQ(third[c], 0.0) << "column " << c + 1;

    // Corners in the opposite order change the sign of every column.
    const std::vector<double> back1 = v1(reversed(unit_cube()), 1, 1, m, obs);
    const std::vector<double> back2 = v2(reversed(unit_cube()), Props{}, obs);
    for (int c = 0; c < 5; ++c) {
        EXPECT_NEAR(back1[c], -first[c], 1e-12) << c;
        EXPECT_NEAR(back2[c], -second[c], 1e-12) << c;
    }
}

// With J = 0 the second version leaves column 1 alone and adds the field of a
// unit surface charge to columns 3 to 5 (kept as the library has always done).
TEST(CALCULATE_FACET_RESPONSE, GravityOnlyCallAddsTheUnitChargeField) {
    Facets top = unit_cube();
    top.table = {5, 6, 7, 8};
    const std::vector<double> obs = {0.2, 0.1, 0.0, 1.0, -2.0, 0.5};
    Props gravity_only;
    gravity_only.j = 0.0f;
    Props unit_charge; // the top's normal is up: d = (0, 0, -1) in north-east-down gives sigma = 1
    unit_charge.d[2] = -1.0f;
    unit_charge.rho = 0.0f;
    const std::vector<double> a = v2(top, gravity_only, obs), b = v2(top, unit_charge, obs);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_EQ(a[1 + 0], a[1]);
    for (int c = 2; c < 5; ++c)
        for (int i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(a[c * 2 + i], b[c * 2 + i]);
    EXPECT_NE(a[4 * 2], 0.0);
}

TEST(CALCULATE_FACET_RESPONSE, DegenerateFacetsAndPointsOnEdges) {
    // Collinear corners: no contribution, the status left alone.
    Facets flat;
    flat.ncorn = 3;
    flat.v = {0, 0, -1, 1, 1, -1, 2, 2, -1};
    flat.table = {1, 2, 3};
    const std::vector<double> obs = {0.3, 0.0, 0.0};
    int32_t status = 99;
    EXPECT_EQ(v2(flat, Props{}, obs, &status), std::vector<double>(5, 0.0));
    EXPECT_EQ(status, 99);
    EXPECT_EQ(v3(flat, Props{}, obs), std::vector<double>(15, 0.0));

    // Stations on an edge and on a corner of the cube give finite values in every version.
    const std::vector<double> on_edge = {0.0, 0.0, 0.0, 0.5, 0.0, -3.0, 0.5, 0.5, -3.0};
    const float m[3] = {0.0f, 0.0f, 1.0f};
    for (const std::vector<double>& out :
         {v1(unit_cube(), 1, 1, m, on_edge), v2(unit_cube(), Props{}, on_edge), v3(unit_cube(), Props{}, on_edge)})
        for (double x : out) EXPECT_TRUE(std::isfinite(x));

    // The second version's value at a station on an edge or a corner of a
    // facet is the linear extrapolation 2 f1 - f2 from the points one and two
    // metres out along the facet's normal (the first move already clears the
    // edge). The facet is the cube's top, its corners anticlockwise from above.
    Facets top;
    top.ncorn = 4;
    top.v = {-0.5, -0.5, -3.0, 0.5, -0.5, -3.0, 0.5, 0.5, -3.0, -0.5, 0.5, -3.0};
    top.table = {1, 2, 3, 4};
    Props magnetised;
    magnetised.d[0] = 0.6f, magnetised.d[1] = 0.0f, magnetised.d[2] = 0.8f;
    for (const std::array<double, 3>& p0 : {std::array<double, 3>{0.5, 0.1, -3.0}, std::array<double, 3>{0.5, 0.5, -3.0},
                                            std::array<double, 3>{-0.2, -0.5, -3.0}}) {
        const auto at = v2(top, magnetised, {p0[0], p0[1], p0[2]});
        const auto f1 = v2(top, magnetised, {p0[0], p0[1], p0[2] + 1.0});
        const auto f2 = v2(top, magnetised, {p0[0], p0[1], p0[2] + 2.0});
        for (std::size_t i = 0; i < at.size(); ++i) {
            const double want = 2 * f1[i] - f2[i];
            EXPECT_NEAR(at[i], want, 1e-12 + 1e-12 * std::fabs(want)) << p0[0] << ' ' << p0[1] << " column " << i;
        }
        EXPECT_NE(at, f1);
    }
}

// The two versions are computed apart (corner angles and moved points in the
// first, fan solid angles in the second): on a body without symmetry, magnetised
// and observed in a field with all three components, at stations in every
// quadrant around it, they agree column by column.
TEST(CALCULATE_FACET_RESPONSE, FirstAndSecondVersionsAgreeAroundAnAsymmetricBody) {
    const Facets slab = dipping_slab();
    Props p;
    p.j = 1.0f;
    p.rho = 1.0f;
    p.d[0] = 0.3f, p.d[1] = -0.5f, p.d[2] = 0.81f;
    p.field[0] = 0.45, p.field[1] = -0.3, p.field[2] = 0.84;
    const std::vector<std::array<double, 3>> stations = {
        {37, -25, 10}, {-140, 60, 3}, {260, -190, 50}, {-90, -230, 20}, {150, 210, 5}, {-310, 170, 40}};
    std::vector<double> obs(3 * stations.size());
    const size_t n = stations.size();
    for (size_t i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a) obs[a * n + i] = stations[i][a];
    const std::vector<double> first = v1(slab, 1, 1, p.d, obs, {p.field[0], p.field[1], p.field[2]});
    const std::vector<double> second = v2(slab, p, obs);
    const double gravity = static_cast<double>(0.00667f);
    for (int c = 0; c < 5; ++c) {
        double largest = 0.0;
        for (size_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(second[c * n + i]));
        ASSERT_GT(largest, 0.0) << "column " << c + 1;
        for (size_t i = 0; i < n; ++i) {
            const double want = c == 1 ? first[c * n + i] * gravity : first[c * n + i];
            EXPECT_NEAR(second[c * n + i], want, 1e-9 * largest) << "column " << c + 1 << " station " << i;
        }
    }
    // No column is zero by symmetry at these stations.
    for (size_t i = 0; i < n; ++i)
        for (int c : {0, 2, 3, 4}) EXPECT_GT(std::fabs(second[c * n + i]), 1e-6 * std::fabs(second[c * n])) << c;
}

// The first version moves a point off a level edge one tenth of the edge's
// east step north and of its north step east, and one metre up; its result is
// that of the moved point.
TEST(CALCULATE_FACET_RESPONSE, FirstVersionTakesTheMovedPointOffALevelEdge) {
    Facets top;
    top.ncorn = 4;
    top.v = {-0.5, -0.5, -3.0, 0.5, -0.5, -3.0, 0.5, 0.5, -3.0, -0.5, 0.5, -3.0};
    top.table = {1, 2, 3, 4};
    struct Case {
        std::array<double, 3> on_edge, moved;
    };
    const float m[3] = {0.6f, -0.3f, 0.74f};
    for (const Case& c : {Case{{0.5, 0.1, -3.0}, {0.6, 0.1, -2.0}},     // edge 2-3, north step 1
                          Case{{-0.2, 0.5, -3.0}, {-0.2, 0.4, -2.0}},   // edge 3-4, east step -1
                          Case{{-0.5, -0.3, -3.0}, {-0.6, -0.3, -2.0}}}) { // edge 4-1, north step -1
        SCOPED_TRACE(std::to_string(c.on_edge[0]) + " " + std::to_string(c.on_edge[1]));
        const std::vector<double> obs = {c.on_edge[0], c.moved[0], c.on_edge[1], c.moved[1], c.on_edge[2], c.moved[2]};
        const std::vector<double> out = v1(top, 1, 1, m, obs, {0.3, 0.2, 0.93});
        for (int col = 0; col < 5; ++col) {
            EXPECT_NE(out[2 * col + 1], 0.0) << col;
            EXPECT_NEAR(out[2 * col], out[2 * col + 1], 1e-12 * (1 + std::fabs(out[2 * col + 1]))) << col;
        }
    }
}

// Plouff's closed form of a right rectangular prism (numpy): vertical gravity and
// Gzz, against the two facet routines on its six faces.
TEST(CALCULATE_FACET_RESPONSE, PrismAgreesWithTheClosedForm) {
    const double x0 = -50, x1 = 30, y0 = -20, y1 = 40, z0 = -120, z1 = -60;
    const Facets prism = box_facets(x0, x1, y0, y1, z0, z1);
    const std::vector<double> obs = geomodel_testing::station_grid(7, -150, 150, 10.0);
    const int n = static_cast<int>(obs.size() / 3);
    testsupport::TempDir dir;
    std::ostringstream stations;
    stations.precision(17);
    for (int i = 0; i < n; ++i) stations << obs[i] << ' ' << obs[n + i] << ' ' << obs[2 * n + i] << '\n';
    const std::string data = dir.write("stations.txt", stations.str());
    const std::string script = R"PY(
import sys
import numpy as np
G = float(np.float32(0.00667)); GG = float(np.float32(66.7))
xs, ys, zs = (-50.0, 30.0), (-20.0, 40.0), (-120.0, -60.0)
for line in open(sys.argv[1]):
    px, py, pz = map(float, line.split())
    g = t = 0.0
    for i, x in enumerate(xs):
        for j, y in enumerate(ys):
            for k, z in enumerate(zs):
                X, Y, Z = x - px, y - py, pz - z   # Z positive down
                r = np.sqrt(X * X + Y * Y + Z * Z)
                mu = (-1) ** (i + j + k)
                g += mu * (Z * np.arctan(X * Y / (Z * r)) - X * np.log(r + Y) - Y * np.log(r + X))
                t += mu * np.arctan(X * Y / (Z * r))
    print(repr(G * g), repr(-GG * t))   # Gzz = -d(g)/d(elevation)
)PY";
    const auto out = oracle::run_python(dir, script, "'" + data + "'");
    ASSERT_TRUE(out.has_value()) << "numpy oracle did not run";
    const std::vector<double> expected = geomodel_testing::numbers_of(*out);
    ASSERT_EQ(expected.size(), 2u * n);
    Props gravity_only;
    gravity_only.j = 0.0f;
    const std::vector<double> second = v2(prism, gravity_only, obs);
    const std::vector<double> third = v3(prism, gravity_only, obs);
    double gmax = 0.0, tmax = 0.0;
    for (int i = 0; i < n; ++i) gmax = std::max(gmax, std::fabs(expected[2 * i])), tmax = std::max(tmax, std::fabs(expected[2 * i + 1]));
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(second[n + i], expected[2 * i], 1e-9 * gmax) << i;
        EXPECT_NEAR(third[n + i], expected[2 * i], 1e-9 * gmax) << i;
        EXPECT_NEAR(third[10 * n + i], expected[2 * i + 1], 1e-9 * tmax) << i;
    }
}

// The tensor's trace is 0 outside the body, and T_ED, T_ND, T_DD are the
// differences of the vertical gravity along x, y and down.
TEST(CALCULATE_FACET_RESPONSE, GradientsAreDifferencesOfTheGravity) {
    const Facets slab = dipping_slab();
    Props gravity_only;
    gravity_only.j = 0.0f;
    gravity_only.rho = 2.5f;
    const double h = 0.01;
    for (const auto& p : std::vector<std::array<double, 3>>{{37, -25, 10}, {-140, 60, 3}, {200, 0, 50}}) {
        const std::vector<double> at = v3(slab, gravity_only, {p[0], p[1], p[2]});
        auto g = [&](double dx, double dy, double dz) {
            return v3(slab, gravity_only, {p[0] + dx, p[1] + dy, p[2] + dz})[1];
        };
        const double ded = 1e4 * (g(h, 0, 0) - g(-h, 0, 0)) / (2 * h);
        const double dnd = 1e4 * (g(0, h, 0) - g(0, -h, 0)) / (2 * h);
        const double ddd = -1e4 * (g(0, 0, h) - g(0, 0, -h)) / (2 * h);
        const double scale = std::fabs(at[10]) + 1.0;
        EXPECT_NEAR(at[7], ded, 1e-5 * scale);
        EXPECT_NEAR(at[9], dnd, 1e-5 * scale);
        EXPECT_NEAR(at[10], ddd, 1e-5 * scale);
        EXPECT_NEAR(at[5] + at[8] + at[10], 0.0, 1e-9 * scale);
    }
}

// gmtgravmag3d on the slab's faces split into triangles (corners reversed, level
// positive down, G scaled).
TEST(CALCULATE_FACET_RESPONSE, DippingSlabAgreesWithGmtGravmag3d) {
    const Facets slab = dipping_slab();
    testsupport::TempDir dir;
    std::ostringstream raw;
    raw.precision(17);
    for (int32_t f = 0; f < slab.nface(); ++f) {
        const int32_t* q = &slab.table[4 * f];
        for (auto tri : {std::array<int32_t, 3>{q[0], q[2], q[1]}, std::array<int32_t, 3>{q[0], q[3], q[2]}}) {
            for (int32_t v : tri) raw << slab.v[3 * (v - 1)] << ' ' << slab.v[3 * (v - 1) + 1] << ' ' << slab.v[3 * (v - 1) + 2] << ' ';
            raw << '\n';
        }
    }
    const std::string raw_file = dir.write("slab.raw", raw.str());
    const std::vector<double> obs = geomodel_testing::station_grid(6, -400, 400, 0.0);
    const int n = static_cast<int>(obs.size() / 3);
    std::ostringstream xy;
    xy.precision(17);
    for (int i = 0; i < n; ++i) xy << obs[i] << ' ' << obs[n + i] << '\n';
    const std::string xy_file = dir.write("slab.xy", xy.str());
    const auto text = oracle::run("gmt gmtgravmag3d -Tr'" + raw_file + "' -F'" + xy_file +
                                  "' -L0 -C2500 --FORMAT_FLOAT_OUT=%.15g");
    ASSERT_TRUE(text.has_value()) << "gmt gmtgravmag3d did not run";
    const std::vector<double> numbers = geomodel_testing::numbers_of(*text);
    ASSERT_EQ(numbers.size(), 3u * n);
    Props gravity_only;
    gravity_only.j = 0.0f;
    gravity_only.rho = 2.5f;
    const std::vector<double> ours = v3(slab, gravity_only, obs);
    const double scale = static_cast<double>(0.00667f) / 0.006674;
    double largest = 0.0;
    for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(numbers[3 * i + 2]));
    for (int i = 0; i < n; ++i) EXPECT_NEAR(ours[n + i], numbers[3 * i + 2] * scale, 2e-5 * largest) << i;
}

TEST(CALCULATE_FACET_RESPONSE, SecondVersionFacetByFacetEqualsTheParallelVersion) {
    const geomodel_testing::TriangleBody body = geomodel_testing::ellipsoid(10, -20, -150, 90, 70, 50, 2);
    Facets f;
    f.ncorn = 3;
    f.v = body.v;
    f.table = body.faces;
    Props p;
    p.j = 0.05f;
    p.rho = 2.0f;
    p.d[0] = 0.3f, p.d[1] = 0.2f, p.d[2] = 0.9f;
    p.field[0] = 0.5, p.field[1] = 0.1, p.field[2] = 0.86;
    const std::vector<double> obs = geomodel_testing::station_grid(6, -300, 300, 5.0);
    const int n = static_cast<int>(obs.size() / 3);
    const std::vector<double> second = v2(f, p, obs), third = v3(f, p, obs);
    for (int c = 0; c < 5; ++c)
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(third[c * n + i], second[c * n + i], 1e-12 * (1 + std::fabs(second[c * n + i])));

    // One thread and four: the same bits.
    const int before = omp_get_max_threads();
    omp_set_num_threads(1);
    const std::vector<double> one = v3(f, p, obs);
    omp_set_num_threads(4);
    const std::vector<double> four = v3(f, p, obs);
    omp_set_num_threads(before);
    EXPECT_EQ(one, four);

    // FACET_FIELD, the single-precision form, agrees within 4-byte rounding.
    std::vector<float> vf(f.v.begin(), f.v.end()), of(obs.begin(), obs.end()), outf(5 * n, 0.0f);
    int32_t ncorn = 3, offset = 0, nobs = n, status = 99;
    for (int32_t facet = 1; facet <= f.nface(); ++facet)
        geomodel::FACET_FIELD(&p.j, &p.rho, nullptr, &p.d[0], &p.d[1], &p.d[2], &p.field[0], &p.field[1], &p.field[2],
                              &ncorn, vf.data(), &facet, f.table.data(), &offset, &nobs, of.data(), outf.data(),
                              &status);
    EXPECT_EQ(status, 0);
    for (int c = 0; c < 5; ++c) {
        double largest = 0.0;
        for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(second[c * n + i]));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(outf[c * n + i], second[c * n + i], 1e-4 * largest);
    }

    // A magnetic body alone, magnetised along y: its facets are kept, and the
    // parallel version still equals the second.
    p.rho = 0.0f;
    p.d[0] = 0.0f, p.d[1] = 1.0f, p.d[2] = 0.0f;
    const std::vector<double> second_y = v2(f, p, obs), third_y = v3(f, p, obs);
    double strongest = 0.0;
    for (int i = 0; i < 5 * n; ++i) strongest = std::max(strongest, std::fabs(second_y[i]));
    EXPECT_GT(strongest, 0.0);
    for (int i = 0; i < 5 * n; ++i) EXPECT_NEAR(third_y[i], second_y[i], 1e-12 * (1 + std::fabs(second_y[i])));
}

// A nine-cornered and a twelve-cornered facet equal their fans of triangles; a
// facet of two corners computes nothing.
TEST(CALCULATE_FACET_RESPONSE, ManyCorneredFacetsEqualTheirFans) {
    for (int corners : {9, 12}) {
        Facets poly, fan;
        poly.ncorn = corners;
        fan.ncorn = 3;
        for (int k = 0; k < corners; ++k) {
            const double a = 2 * M_PI * k / corners;
            // A tilted plane: z = -40 + 0.3 x - 0.2 y.
            const double x = 25 * std::cos(a) + 5, y = 18 * std::sin(a) - 3;
            poly.v.insert(poly.v.end(), {x, y, -40 + 0.3 * x - 0.2 * y});
            poly.table.push_back(k + 1);
        }
        fan.v = poly.v;
        for (int k = 2; k + 1 <= corners; ++k) fan.table.insert(fan.table.end(), {1, k, k + 1});
        Props p;
        p.j = 0.1f;
        p.d[0] = 0.2f, p.d[1] = -0.4f, p.d[2] = 0.8f;
        const std::vector<double> obs = geomodel_testing::station_grid(4, -60, 60, 0.0);
        const std::vector<double> a = v3(poly, p, obs), b = v3(fan, p, obs);
        const std::vector<double> c = v2(poly, p, obs), d = v2(fan, p, obs);
        for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-10 * (1 + std::fabs(b[i]))) << corners;
        for (size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(c[i], d[i], 1e-10 * (1 + std::fabs(d[i]))) << corners;
        const float m[3] = {0.2f, -0.4f, 0.8f};
        const std::vector<double> e = v1(poly, 1, 1, m, obs), g = v1(fan, 1, 1, m, obs);
        EXPECT_GT(std::fabs(g[0]), 0.0);
        for (size_t i = 0; i < e.size(); ++i) EXPECT_NEAR(e[i], g[i], 1e-9 * (1 + std::fabs(g[i]))) << corners;
    }
    Facets two;
    two.ncorn = 2;
    two.v = {0, 0, -1, 1, 0, -1};
    two.table = {1, 2};
    int32_t status = 99;
    EXPECT_EQ(v2(two, Props{}, {0.0, 0.0, 0.0}, &status), std::vector<double>(5, 0.0));
    EXPECT_EQ(status, 99);
    EXPECT_EQ(v3(two, Props{}, {0.0, 0.0, 0.0}, 0, &status), std::vector<double>(15, 0.0));
    EXPECT_EQ(status, -2);
}

TEST(CALCULATE_FACET_RESPONSE, ParallelVersionPropertiesAndDatumModes) {
    const Facets cube = unit_cube();
    const std::vector<double> obs = {0.0, 0.0, 0.0, 2.0, 1.0, 0.5};
    Props p;
    p.j = 0.0f;
    // One property for all facets, or one per facet.
    const std::vector<double> common = v3(cube, p, obs, 0, nullptr, {0.0f}, {2.0f});
    const std::vector<double> each = v3(cube, p, obs, 0, nullptr, std::vector<float>(6, 0.0f), std::vector<float>(6, 2.0f));
    EXPECT_EQ(common, each);
    std::vector<float> rho(6, 2.0f);
    rho[0] = 0.0f; // the bottom face carries no density: no longer a closed body
    EXPECT_NE(v3(cube, p, obs, 0, nullptr, std::vector<float>(6, 0.0f), rho)[0 + 2], common[2]);

    // Datum mode 2 with a body wholly above z = 0 computes nothing.
    const Facets above = box_facets(-1, 1, -1, 1, 5, 7);
    int32_t status = 77;
    EXPECT_EQ(v3(above, p, obs, 2, &status), std::vector<double>(30, 0.0));
    EXPECT_EQ(status, 0);
    // A body below z = 0 is computed alike in modes 1 and 0.
    EXPECT_EQ(v3(cube, p, obs, 1), v3(cube, p, obs, 0));
}

// A facet whose gravity term is not a number adds nothing at that point; the
// other facets keep their sums, whatever the thread count.
TEST(CALCULATE_FACET_RESPONSE, NotANumberGravityDropsOnlyThatFacet) {
    const Facets cube = unit_cube();
    Facets five = cube;
    five.table.erase(five.table.begin(), five.table.begin() + 4);
    Props p;
    p.j = 0.0f;
    const std::vector<double> obs = {0.0, 0.0, 0.0, 0.7, -0.4, 1.0};
    std::vector<float> rho(6, 1.0f);
    rho[0] = NAN;
    const std::vector<double> with_nan = v3(cube, p, obs, 0, nullptr, std::vector<float>(6, 0.0f), rho);
    const std::vector<double> without = v3(five, p, obs, 0, nullptr, std::vector<float>(5, 0.0f), std::vector<float>(5, 1.0f));
    EXPECT_EQ(with_nan, without);
    EXPECT_NE(with_nan[2], 0.0);
}

TEST(CALCULATE_FACET_RESPONSE, DebugControlWritesItsFilesInTheCurrentFolder) {
    testsupport::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    int32_t status = 0;
    Props p;
    const int threads = omp_get_max_threads();
    const std::vector<double> out = v3(unit_cube(), p, {0.0, 0.0, 0.0}, -1005, &status);
    EXPECT_EQ(omp_get_max_threads(), threads); // the caller's setting is left alone
    int32_t deeper = 0;
    v3(unit_cube(), p, {0.0, 0.0, 0.0}, -2003, &deeper);
    std::filesystem::current_path(before);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(out[1], 5.442e-4, 1e-7);
    const std::string args = testsupport::TempDir::read(dir.file("debug_calc_00005_args.dat"));
    const std::string gzz = testsupport::TempDir::read(dir.file("debug_calc_00005_gzz.dat"));
    EXPECT_EQ(args.substr(0, 25), "       4       0       6\n");
    EXPECT_NE(gzz.find("          0.0000          0.0000          0.0000          0.0005"), std::string::npos) << gzz;
    EXPECT_FALSE(std::filesystem::exists(dir.file("debug_calc_00005.dat")));
    EXPECT_EQ(deeper, 0);
    for (const char* name : {"debug_calc_01003_args.dat", "debug_calc_01003.dat", "debug_calc_01003_gzz.dat"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
}
