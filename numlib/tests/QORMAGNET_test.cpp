// The body calculation: cube values, reversal, superposition, threads,
// demagnetisation of a sphere, bad input, and GMT's gmtgravmag3d on the same
// triangles as an independent check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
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

struct BodyRun {
    std::vector<double> out;
    int32_t status = 12345;
};

// QRMAGNET of one body at the stations OBS (NOBS x 3).
BodyRun qrmagnet(const TriangleBody& body, std::array<float, 5> prop, const std::vector<double>& obs, float f, float inc,
             float dec, int32_t niter = 0) {
    BodyRun r;
    int32_t nobs = static_cast<int32_t>(obs.size() / 3);
    r.out.assign(6 * static_cast<size_t>(nobs), 0.0);
    int32_t nv = body.nv(), nf = body.nf(), base = 1, clear = 1;
    QRMAGNET(prop.data(), &niter, &f, &inc, &dec, &nv, body.v.data(), &nf, body.faces.data(), &base, &clear, &nobs,
             obs.data(), r.out.data(), &r.status);
    return r;
}

double column(const BodyRun& r, int c, int i = 0) {
    const size_t nobs = r.out.size() / 6;
    return r.out[(c - 1) * nobs + i];
}

TriangleBody unit_cube() { return geomodel_testing::box_body(-0.5, 0.5, -0.5, 0.5, -4.0, -3.0); }

} // namespace

TEST(QORMAGNET, CubeThreeMetresBelowGivesThePublishedValues) {
    const std::vector<double> obs = {0.0, 0.0, 0.0};
    const BodyRun r = qrmagnet(unit_cube(), {0.01f, 0.0f, 0.0f, 0.0f, 1.0f}, obs, 50000.0f, 90.0f, 0.0f);
    EXPECT_EQ(r.status, 12345);
    EXPECT_NEAR(column(r, 5), 1.8534, 2e-4);
    EXPECT_NEAR(column(r, 3), 0.0, 1e-9);
    EXPECT_NEAR(column(r, 4), 0.0, 1e-9);
    EXPECT_NEAR(column(r, 2), 1.8534, 2e-4);
    EXPECT_NEAR(column(r, 1), 1.8534, 2e-4);
    EXPECT_NEAR(column(r, 6), 5.442e-4, 1e-7);

    TriangleBody reversed = unit_cube();
    reversed.reverse();
    const BodyRun back = qrmagnet(reversed, {0.01f, 0.0f, 0.0f, 0.0f, 1.0f}, obs, 50000.0f, 90.0f, 0.0f);
    for (int c = 3; c <= 6; ++c) EXPECT_DOUBLE_EQ(column(back, c), -column(r, c)) << "column " << c;
}

TEST(QORMAGNET, CubeCentreFieldIsMinusAThirdOfTheMagnetisation) {
    // The station at the cube's centre: M = k F T with k F = 500 vertical.
    const std::vector<double> obs = {0.0, 0.0, -3.5};
    const BodyRun r = qrmagnet(unit_cube(), {0.01f, 0.0f, 0.0f, 0.0f, 1.0f}, obs, 50000.0f, 90.0f, 0.0f);
    EXPECT_NEAR(column(r, 5), -static_cast<double>(0.01f) * 50000.0 / 3.0, 1e-9);
    EXPECT_NEAR(column(r, 3), 0.0, 1e-9);
    EXPECT_NEAR(column(r, 4), 0.0, 1e-9);
    EXPECT_NEAR(column(r, 6), 0.0, 1e-12);
}

// A station in the plane of a face, inside the face or beyond it, on the
// diagonal two triangles share, or on a side face, takes the field just outside
// the body there (the charge sheet's normal component jumps across the face).
TEST(QORMAGNET, StationOnAFacePlaneTakesTheFieldJustOutside) {
    struct Case {
        double x, y, z;     // on the plane of a face
        double ox, oy, oz;  // the face's outward direction
    };
    const Case cases[] = {
        {0.2, 0.1, -3.0, 0, 0, 1},    // inside the top face
        {0.0, 0.0, -3.0, 0, 0, 1},    // on the diagonal the top face's triangles share
        {0.1, 0.1, -3.0, 0, 0, 1},    // the same, nearer one corner
        {-0.3, -0.3, -3.0, 0, 0, 1},  // the same, nearer the other
        {0.7, 0.1, -3.0, 0, 0, 1},    // the top face's plane beyond the cube
        {-0.3, 0.2, -4.0, 0, 0, -1},  // inside the bottom face
        {0.5, 0.1, -3.3, 1, 0, 0},    // inside the east face
        {-0.2, 0.5, -3.6, 0, 1, 0},   // inside the north face
    };
    for (const Case& c : cases) {
        const double step = 1e-7;
        const BodyRun on = qrmagnet(unit_cube(), {0.01f, 30.0f, 20.0f, 0.5f, 1.0f}, {c.x, c.y, c.z}, 50000.0f, 60.0f,
                                    10.0f);
        const BodyRun out = qrmagnet(unit_cube(), {0.01f, 30.0f, 20.0f, 0.5f, 1.0f},
                                     {c.x + step * c.ox, c.y + step * c.oy, c.z + step * c.oz}, 50000.0f, 60.0f, 10.0f);
        for (int col = 3; col <= 6; ++col)
            EXPECT_NEAR(column(on, col), column(out, col), 1e-3) << "station " << c.x << ' ' << c.y << ' ' << c.z
                                                                 << " column " << col;
    }
    // A station on a corner, where the edges' log terms are left out, still
    // gets finite values.
    const BodyRun corner = qrmagnet(unit_cube(), {0.01f, 30.0f, 20.0f, 0.5f, 1.0f}, {0.5, 0.5, -3.0}, 50000.0f, 60.0f,
                                    10.0f);
    for (int col = 1; col <= 6; ++col) EXPECT_TRUE(std::isfinite(column(corner, col))) << "column " << col;
}

namespace {

// QORMAGNET over several bodies given by their count table.
BodyRun qormagnet(int32_t nb, int32_t ibody, const std::vector<float>& prop, const std::vector<int32_t>& counts,
              const std::vector<double>& v, const std::vector<int32_t>& faces, const std::vector<double>& obs,
              int32_t niter = 0, int32_t clear = 1, std::vector<double> start = {}) {
    BodyRun r;
    int32_t nobs = static_cast<int32_t>(obs.size() / 3);
    r.out = start.empty() ? std::vector<double>(6 * static_cast<size_t>(nobs), 0.0) : start;
    int32_t nv = static_cast<int32_t>(v.size() / 3), nf = static_cast<int32_t>(faces.size() / 3), base = 1;
    float f = 50000.0f, inc = 60.0f, dec = 10.0f;
    QORMAGNET(&nb, &ibody, prop.data(), &niter, &f, &inc, &dec, counts.data(), &nv, v.data(), &nf, faces.data(),
              &base, &clear, &nobs, obs.data(), r.out.data(), &r.status);
    return r;
}

// Two bodies in one vertex and face table (the second numbered after the first).
struct TwoBodies {
    std::vector<double> v;
    std::vector<int32_t> faces;
    std::vector<int32_t> counts;
};
TwoBodies two_bodies(const TriangleBody& a, const TriangleBody& b) {
    TwoBodies t;
    t.v = a.v;
    t.v.insert(t.v.end(), b.v.begin(), b.v.end());
    t.faces = a.faces;
    for (int32_t n : b.faces) t.faces.push_back(n + a.nv());
    t.counts = {0, 0, a.nv(), a.nf(), a.nv() + b.nv(), a.nf() + b.nf()};
    return t;
}

std::string gmt_number_format() { return " --FORMAT_FLOAT_OUT=%.15g"; }

} // namespace

// gmtgravmag3d (Okabe's method) on the same 1280 triangles, its corners taken in
// the opposite order and its observation level positive down: gravity (its G
// 6.674e-11 scaled to 0.00667), the anomaly B.T (magnetisation kF / (400 pi)
// A/m) and each component through a field direction along it.
TEST(QORMAGNET, EllipsoidAgreesWithGmtGravmag3d) {
    const TriangleBody body = geomodel_testing::ellipsoid(50.0, -30.0, -400.0, 300.0, 200.0, 150.0, 3);
    ASSERT_EQ(body.nf(), 1280);
    testsupport::TempDir dir;
    const std::string raw = dir.file("body.raw"), xy = dir.file("stations.xy");
    {
        std::ofstream out(raw);
        out.precision(17);
        for (int32_t f = 0; f < body.nf(); ++f) {
            for (int c : {0, 2, 1}) {
                const int32_t v = body.faces[3 * f + c] - 1;
                out << body.v[3 * v] << ' ' << body.v[3 * v + 1] << ' ' << body.v[3 * v + 2] << ' ';
            }
            out << '\n';
        }
    }
    const std::vector<double> obs = geomodel_testing::station_grid(9, -1000.0, 1000.0, 0.0);
    const int n = static_cast<int>(obs.size() / 3);
    {
        std::ofstream out(xy);
        out.precision(17);
        for (int i = 0; i < n; ++i) out << obs[i] << ' ' << obs[n + i] << '\n';
    }
    const BodyRun r = qrmagnet(body, {0.01f, 0.0f, 0.0f, 0.0f, 1.0f}, obs, 50000.0f, 60.0f, 10.0f);
    ASSERT_EQ(r.status, 12345);

    const double m = 0.01 * 50000.0 / (400.0 * M_PI);
    auto gmt = [&](const std::string& options) {
        const auto text = oracle::run("gmt gmtgravmag3d -Tr'" + raw + "' -F'" + xy + "' -L0 " + options +
                                      gmt_number_format());
        EXPECT_TRUE(text.has_value()) << "gmt gmtgravmag3d did not run";
        std::vector<double> values;
        const std::vector<double> numbers = geomodel_testing::numbers_of(text.value_or(""));
        for (size_t i = 2; i < numbers.size(); i += 3) values.push_back(numbers[i]);
        EXPECT_EQ(values.size(), static_cast<size_t>(n));
        values.resize(n);
        return values;
    };
    const double g_scale = static_cast<double>(0.00667f) / 0.006674;
    struct Case {
        int column;
        std::string options;
        double scale;
    };
    char field[160];
    std::vector<Case> cases = {{6, "-C1000", g_scale}};
    for (auto [column, direction] : {std::pair{2, "10/60"}, {4, "0/0"}, {3, "90/0"}, {5, "0/90"}}) {
        std::snprintf(field, sizeof field, "-H%s/%.15g/10/60", direction, m);
        cases.push_back({column, field, 1.0});
    }
    for (const Case& c : cases) {
        const std::vector<double> peer = gmt(c.options);
        double largest = 0.0;
        for (double p : peer) largest = std::max(largest, std::fabs(p * c.scale));
        ASSERT_GT(largest, 0.0);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(column(r, c.column, i), peer[i] * c.scale, 2e-5 * largest) << c.options << " station " << i;
    }
}

TEST(QORMAGNET, BodiesOneAtATimeSumToAllAtOnce) {
    const TriangleBody a = geomodel_testing::box_body(-50, 30, -20, 40, -120, -60);
    const TriangleBody b = geomodel_testing::ellipsoid(80, 60, -200, 60, 40, 50, 2);
    const TwoBodies t = two_bodies(a, b);
    const std::vector<float> prop = {0.02f, 0.05f, 30.0f, 45.0f, -20.0f, 10.0f, 0.5f, 300.0f, 2.7f, 3.1f};
    const std::vector<double> obs = geomodel_testing::station_grid(6, -300, 300, 5.0);
    const BodyRun all = qormagnet(2, -1, prop, t.counts, t.v, t.faces, obs);
    const BodyRun first = qormagnet(2, 1, prop, t.counts, t.v, t.faces, obs);
    const BodyRun both = qormagnet(2, 2, prop, t.counts, t.v, t.faces, obs, 0, 0, first.out);
    for (size_t i = 0; i < all.out.size(); ++i) EXPECT_NEAR(both.out[i], all.out[i], 1e-12 * (1 + std::fabs(all.out[i])));
    // The second body alone is not the first.
    const BodyRun second = qormagnet(2, 2, prop, t.counts, t.v, t.faces, obs);
    EXPECT_GT(std::fabs(column(second, 6, 3) - column(first, 6, 3)), 1e-3);

    // QRMAGNETBIF builds the same count table from per-body counts.
    int32_t nb = 2, niter = 0, base = 1, clear = 1, nobs = static_cast<int32_t>(obs.size() / 3), status = 7;
    const int32_t nvb[2] = {a.nv(), b.nv()}, nfb[2] = {a.nf(), b.nf()};
    float f = 50000.0f, inc = 60.0f, dec = 10.0f;
    std::vector<double> bif(all.out.size(), 0.0);
    QRMAGNETBIF(&nb, prop.data(), &niter, &f, &inc, &dec, nvb, t.v.data(), nfb, t.faces.data(), &base, &clear, &nobs,
                obs.data(), bif.data(), &status);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(bif, all.out);

    // Two identical bodies give twice the field of one.
    const TwoBodies twin = two_bodies(a, a);
    const std::vector<float> same = {0.02f, 0.02f, 30.0f, 30.0f, -20.0f, -20.0f, 0.5f, 0.5f, 2.7f, 2.7f};
    const BodyRun doubled = qormagnet(2, -1, same, twin.counts, twin.v, twin.faces, obs);
    const BodyRun single = qormagnet(2, 1, same, twin.counts, twin.v, twin.faces, obs);
    for (int c = 3; c <= 6; ++c)
        for (int i = 0; i < nobs; ++i)
            EXPECT_NEAR(column(doubled, c, i), 2 * column(single, c, i), 1e-12 * (1 + std::fabs(column(single, c, i))));
}

TEST(QORMAGNET, OneThreadAndFourGiveTheSameBits) {
    const TriangleBody body = geomodel_testing::ellipsoid(0, 0, -300, 200, 150, 100, 2);
    const std::vector<double> obs = geomodel_testing::station_grid(15, -600, 600, 0.0);
    const int before = omp_get_max_threads();
    omp_set_num_threads(1);
    const BodyRun one = qrmagnet(body, {0.05f, 20.0f, 40.0f, 0.8f, 2.0f}, obs, 50000.0f, 60.0f, 10.0f, 4);
    omp_set_num_threads(4);
    const BodyRun four = qrmagnet(body, {0.05f, 20.0f, 40.0f, 0.8f, 2.0f}, obs, 50000.0f, 60.0f, 10.0f, 4);
    omp_set_num_threads(before);
    EXPECT_EQ(one.out, four.out);
}

TEST(QORMAGNET, MagnetisationRules) {
    const std::vector<double> obs = {0.0, 0.0, 0.0};
    // With Q = 0 and no demagnetisation the field is proportional to k.
    const BodyRun k1 = qrmagnet(unit_cube(), {0.01f, 0.0f, 0.0f, 0.0f, 0.0f}, obs, 50000.0f, 60.0f, 10.0f);
    const BodyRun k2 = qrmagnet(unit_cube(), {0.02f, 0.0f, 0.0f, 0.0f, 0.0f}, obs, 50000.0f, 60.0f, 10.0f);
    for (int c = 3; c <= 5; ++c) EXPECT_DOUBLE_EQ(column(k2, c), 2 * column(k1, c));
    // k = 0: column 4 is the remanent intensity in nT; a positive inclination points up,
    // so a vertical remanence of 500 nT gives the induced field's opposite.
    const BodyRun up = qrmagnet(unit_cube(), {0.0f, 0.0f, 90.0f, 500.0f, 0.0f}, obs, 50000.0f, 90.0f, 0.0f);
    EXPECT_NEAR(column(up, 5), -1.8534, 2e-4);
    // k != 0: R = Q k F; Q = 1 with the remanence along the field doubles the induced field.
    const BodyRun q = qrmagnet(unit_cube(), {0.01f, 0.0f, -90.0f, 1.0f, 0.0f}, obs, 50000.0f, 90.0f, 0.0f);
    EXPECT_NEAR(column(q, 5), 2 * 1.8534, 4e-4);
}

// The remanence enters the charges once: switching demagnetisation on for a body
// with k = 0 leaves its field as it was (it used to come out doubled).
TEST(QORMAGNET, RemanenceIsNotDoubledByDemagnetisation) {
    const TriangleBody body = geomodel_testing::ellipsoid(0, 0, -200, 100, 100, 100, 2);
    const std::vector<double> obs = geomodel_testing::station_grid(5, -300, 300, 0.0);
    const BodyRun plain = qrmagnet(body, {0.0f, 30.0f, 45.0f, 400.0f, 0.0f}, obs, 50000.0f, 60.0f, 10.0f, 0);
    const BodyRun swept = qrmagnet(body, {0.0f, 30.0f, 45.0f, 400.0f, 0.0f}, obs, 50000.0f, 60.0f, 10.0f, 5);
    EXPECT_EQ(swept.out, plain.out);
}

// A demagnetised sphere: every station's field shrinks by one factor
// 1 / (1 + k N), N close to the sphere's 1/3 (0.355 for this faceted one).
TEST(QORMAGNET, DemagnetisedSphereShrinksByOneFactor) {
    const TriangleBody sphere = geomodel_testing::ellipsoid(0, 0, -500, 200, 200, 200, 3);
    const std::vector<double> obs = geomodel_testing::station_grid(7, -900, 900, 0.0);
    const float k = 2.0f;
    const BodyRun plain = qrmagnet(sphere, {k, 0.0f, 0.0f, 0.0f, 0.0f}, obs, 50000.0f, 60.0f, 10.0f, 0);
    const BodyRun demag = qrmagnet(sphere, {k, 0.0f, 0.0f, 0.0f, 0.0f}, obs, 50000.0f, 60.0f, 10.0f, 10);
    const double ratio = column(demag, 5, 24) / column(plain, 5, 24);
    const double n = (1.0 / ratio - 1.0) / k;
    EXPECT_NEAR(n, 0.355, 0.01);
    for (int c = 3; c <= 5; ++c)
        for (int i = 0; i < 49; ++i) {
            const double p = column(plain, c, i);
            if (std::fabs(p) < 1e-3 * std::fabs(column(plain, 5, 24))) continue;
            EXPECT_NEAR(column(demag, c, i) / p, ratio, 2e-3) << "column " << c << " station " << i;
        }
}

namespace {

// The damped sweeps of a body's demagnetisation written over a dense table:
// A(j, i) = n_j . (field at face j's centroid of a unit charge on face i), no
// self term; each sweep's value k A sigma goes through the damping schedule
// (f doubled while the first sweep's values exceed their thresholds, then
// halved pass by pass through 1.25 and the 4-byte 1.1 down to 1).
std::vector<double> damped_sweeps(const std::vector<double>& a, const std::vector<double>& sigma0, double k,
                                  int niter) {
    const size_t n = sigma0.size();
    std::vector<double> sigma = sigma0, sweep(n);
    double smax = 0.0;
    for (double s : sigma) smax = std::max(smax, std::fabs(s));
    double f = 1.0;
    int m = 0;
    bool first = true;
    for (;;) {
        for (int t = 1; t <= niter; ++t) {
            for (size_t j = 0; j < n; ++j) {
                double sum = 0.0;
                for (size_t i = 0; i < n; ++i) sum += a[j * n + i] * sigma[i];
                sweep[j] = k * sum;
            }
            if (first && t == 1)
                for (size_t j = 0; j < n; ++j) {
                    const double threshold = std::fabs(sigma[j]) > smax / 100.0 ? 0.5 * std::fabs(sigma[j]) : smax / 100.0;
                    while (std::fabs(sweep[j]) / f > threshold) f *= 2.0, ++m;
                }
            double smax_new = 0.0;
            for (size_t j = 0; j < n; ++j) {
                sigma[j] = (sweep[j] / f + sigma0[j]) / (1.0 + 0.5 * k / f);
                smax_new = std::max(smax_new, std::fabs(sigma[j]));
            }
            const bool settled = f > 1.0 && std::fabs(smax_new - smax) < std::fabs(smax) / 100.0;
            smax = smax_new;
            if (settled) break;
        }
        first = false;
        if (f <= 1.0) break;
        f = m >= 2 ? f / 2.0 : m == 1 ? 1.25 : m == 0 ? static_cast<double>(1.1f) : 1.0;
        --m;
    }
    return sigma;
}

} // namespace

// The demagnetisation of one body against the same damped sweeps over a dense
// table, for susceptibilities that start the damping at different doublings
// and for one, three and ten sweeps a pass; the face sums taken from the
// cached table and recomputed each sweep (as for a body too large for the
// cache) give the same charges, left in both of the faces' charge fields.
TEST(QORMAGNET, DemagnetisationFollowsTheDampedSweeps) {
    // An irregular body: an ellipsoid with its corners moved by up to 4 m.
    // Its face 22 alone needs the most doublings of the damping, and is put
    // first so that the doubling is seen to read the first face too.
    TriangleBody body = geomodel_testing::ellipsoid(0, 0, -500, 200, 150, 100, 1);
    for (size_t i = 0; i < body.v.size(); ++i) body.v[i] += 4.0 * std::sin(1.7 * static_cast<double>(i) + 0.3);
    std::swap_ranges(body.faces.begin(), body.faces.begin() + 3, body.faces.begin() + 3 * 21);
    const int32_t nv = body.nv(), nf = body.nf();
    const int32_t counts[4] = {0, 0, nv, nf};
    const std::vector<double> obs = {10.0, 20.0, 0.0};
    struct Case {
        float k;
        int32_t niter;
    };
    for (const Case c : {Case{0.3f, 1}, Case{2.0f, 1}, Case{2.0f, 3}, Case{8.0f, 3}, Case{40.0f, 3}, Case{2.0f, 10}}) {
        SCOPED_TRACE("k " + std::to_string(c.k) + ", " + std::to_string(c.niter) + " sweeps");
        float prop[5] = {c.k, 30.0f, 45.0f, 0.5f, 0.0f};
        const geomodel::BodyInput in{1, prop, c.niter, 50000.0f, 60.0f, 10.0f, counts, nv, body.v.data(), nf,
                                     body.faces.data(), 1, 1, obs.data()};
        std::vector<double> face_data(static_cast<size_t>(geomodel::kFaceRecordSize) * nf),
            corner_data(static_cast<size_t>(geomodel::kCornerRecordSize) * 5 * nf);
        const geomodel::FaceTable faces{face_data.data(), 1, nf};
        const geomodel::CornerTable corners{corner_data.data(), nf};
        geomodel::fill_body_records(in, 1, 50000.0, obs[0], obs[1], obs[2], faces, corners);
        const std::vector<double> records = face_data;

        // The dense table and the starting charges, face by face.
        std::vector<geomodel::KernelFace> unit;
        geomodel::gather_kernel_faces(faces, corners, 1, nf, unit);
        ASSERT_EQ(unit.size(), static_cast<size_t>(nf));
        for (auto& u : unit) u.charge = 1.0 / geomodel::kFourPi;
        std::vector<double> a(static_cast<size_t>(nf) * nf, 0.0), sigma0(nf);
        for (int32_t j = 1; j <= nf; ++j) {
            sigma0[j - 1] = faces.at(1, j, geomodel::kSigma0);
            const double n = faces.at(1, j, geomodel::kCentroidY), e = faces.at(1, j, geomodel::kCentroidX),
                         d = -faces.at(1, j, geomodel::kCentroidZ);
            for (int32_t i = 1; i <= nf; ++i) {
                if (i == j) continue;
                const geomodel::FieldSums s = geomodel::sum_faces(&unit[i - 1], 1, -1, n, e, d);
                a[static_cast<size_t>(j - 1) * nf + (i - 1)] = faces.at(1, j, geomodel::kNormalN) * s.bn +
                                                              faces.at(1, j, geomodel::kNormalE) * s.be +
                                                              faces.at(1, j, geomodel::kNormalD) * s.bd;
            }
        }
        const std::vector<double> expected = damped_sweeps(a, sigma0, c.k, c.niter);
        double largest = 0.0, moved = 0.0;
        for (int32_t j = 0; j < nf; ++j) {
            largest = std::max(largest, std::fabs(expected[j]));
            moved = std::max(moved, std::fabs(expected[j] - sigma0[j]));
        }
        ASSERT_GT(largest, 0.0);
        EXPECT_GT(moved, 0.05 * largest); // the charges move well beyond rounding

        for (const int64_t cache_bytes : {geomodel::kDemagCacheBytes, int64_t{0}}) {
            SCOPED_TRACE(cache_bytes ? "cached sums" : "recomputed sums");
            face_data = records;
            geomodel::demagnetise_body(in, 1, faces, corners, cache_bytes);
            for (int32_t j = 1; j <= nf; ++j) {
                EXPECT_NEAR(faces.at(1, j, geomodel::kSigma), expected[j - 1], 1e-11 * largest) << "face " << j;
                EXPECT_EQ(faces.at(1, j, geomodel::kSweepValue), faces.at(1, j, geomodel::kSigma)) << "face " << j;
            }
        }
    }
}

TEST(QORMAGNET, BadInputComputesNothing) {
    const TriangleBody cube = unit_cube();
    const std::vector<double> obs = {0.0, 1.0, 0.0, 0.0, 0.0, 0.0};
    const std::vector<double> marked(12, 3.25);
    const std::vector<float> prop = {0.01f, 0.0f, 0.0f, 0.0f, 1.0f};
    // No face in the count table.
    const BodyRun empty = qormagnet(1, -1, prop, {0, 0, 8, 0}, cube.v, cube.faces, obs, 0, 1, marked);
    EXPECT_EQ(empty.status, geomodel::kBodyNothingToCompute);
    EXPECT_EQ(empty.out, marked);
    // Two bodies whose vertex counts both run from 8 to 8: no vertex, nothing
    // computed, though the first counts faces.
    std::vector<float> two_props = prop;
    two_props.insert(two_props.end(), prop.begin(), prop.end());
    const BodyRun no_vertex = qormagnet(2, -1, two_props, {8, 0, 8, 12, 8, 12}, cube.v, cube.faces, obs, 0, 1, marked);
    EXPECT_EQ(no_vertex.status, geomodel::kBodyNothingToCompute);
    EXPECT_EQ(no_vertex.out, marked);
    // Counts that run backwards (a body with fewer vertices or faces than the
    // one before it ends) are bad input.
    const std::vector<std::vector<int32_t>> backwards_counts = {{0, 0, 8, 12, 4, 12}, {0, 0, 8, 12, 8, 6}};
    for (const std::vector<int32_t>& counts : backwards_counts) {
        const BodyRun backwards = qormagnet(2, -1, two_props, counts, cube.v, cube.faces, obs, 0, 1, marked);
        EXPECT_EQ(backwards.status, geomodel::kBodyBadInput) << counts[4] << ' ' << counts[5];
        EXPECT_EQ(backwards.out, marked);
    }
    // A body number beyond NB computes nothing and leaves OUT and the status alone.
    const BodyRun beyond = qormagnet(1, 2, prop, {0, 0, 8, 12}, cube.v, cube.faces, obs, 0, 1, marked);
    EXPECT_EQ(beyond.status, 12345);
    // Not-a-number and infinite vertices and stations, a face naming a missing vertex.
    for (int which = 0; which < 5; ++which) {
        std::vector<double> v = cube.v, o = obs;
        std::vector<int32_t> faces = cube.faces;
        std::vector<float> p = prop;
        if (which == 0) v[4] = std::nan("");
        if (which == 1) o[4] = INFINITY;
        if (which == 2) faces[7] = 9;
        if (which == 3) p[4] = std::nan("");
        if (which == 4) v.back() = std::nan("");  // the last vertex's depth
        const BodyRun r = qormagnet(1, -1, p, {0, 0, 8, 12}, v, faces, o, 3, 1, marked);
        EXPECT_EQ(r.status, geomodel::kBodyBadInput) << which;
        EXPECT_EQ(r.out, marked) << which;
    }
    // Collinear and repeated corners contribute nothing and stop nothing.
    TriangleBody with_flat = cube;
    with_flat.v.insert(with_flat.v.end(), {5.0, 5.0, -1.0, 6.0, 6.0, -1.0, 7.0, 7.0, -1.0});
    with_flat.faces.insert(with_flat.faces.end(), {9, 10, 11, 1, 1, 2});
    const std::vector<double> one = {0.0, 0.0, 0.0};
    const BodyRun flat = qrmagnet(with_flat, {0.01f, 0.0f, 0.0f, 0.0f, 1.0f}, one, 50000.0f, 90.0f, 0.0f, 3);
    const BodyRun plain = qrmagnet(cube, {0.01f, 0.0f, 0.0f, 0.0f, 1.0f}, one, 50000.0f, 90.0f, 0.0f, 3);
    for (int c = 1; c <= 6; ++c) EXPECT_NEAR(column(flat, c), column(plain, c), 1e-12);
}

TEST(QORMAGNET, CalculationWithCallersTablesAndABodyBeyondTheCount) {
    const TriangleBody cube = unit_cube();
    std::vector<double> faces(18 * 12), corners(4 * 12 * 5), out(6, 9.0);
    const std::vector<double> obs = {0.0, 0.0, 0.0};
    float prop[5] = {0.01f, 0.0f, 0.0f, 0.0f, 1.0f}, f = 50000.0f, inc = 90.0f, dec = 0.0f;
    int32_t niter = 0, nv = cube.nv(), nf = cube.nf(), base = 1, clear = 1, nobs = 1, maxf = 12, status = 4;
    QRMAGNETCALC(prop, &niter, &f, &inc, &dec, &nv, cube.v.data(), &nf, cube.faces.data(), &base, &clear, &nobs,
                 obs.data(), out.data(), &maxf, faces.data(), corners.data(), &status);
    EXPECT_NEAR(out[4], 1.8534, 2e-4);
    EXPECT_NEAR(out[5], 5.442e-4, 1e-7);
    EXPECT_EQ(status, 4);
    // Body 2 of one: OUT cleared, the derived columns recomputed from zeros.
    int32_t nb = 1, body = 2;
    const int32_t counts[4] = {0, 0, nv, nf};
    std::fill(out.begin(), out.end(), 9.0);
    QORMAGNETCALC(&nb, &body, prop, &niter, &f, &inc, &dec, counts, &nv, cube.v.data(), &nf, cube.faces.data(), &base,
                  &clear, &nobs, obs.data(), out.data(), &maxf, faces.data(), corners.data(), &status);
    EXPECT_EQ(out, std::vector<double>(6, 0.0));
    // Tables too small for the cube's 12 faces (one short, one face): the body is
    // left out, OUT cleared; no room at all (maxF 0): nothing is done.
    for (int32_t small : {11, 1, 0}) {
        std::fill(out.begin(), out.end(), 9.0);
        QRMAGNETCALC(prop, &niter, &f, &inc, &dec, &nv, cube.v.data(), &nf, cube.faces.data(), &base, &clear, &nobs,
                     obs.data(), out.data(), &small, faces.data(), corners.data(), &status);
        EXPECT_EQ(out, std::vector<double>(6, small > 0 ? 0.0 : 9.0)) << small;
    }
}

// The face-sum kernel on the tables a calculation has filled: the cube's values
// 3 m above it, the field at an offset from the first station, and each face
// left out in turn (the faces' shares add up to the whole).
TEST(QORMAGNET, FaceSumKernelOnTheCallersTables) {
    const TriangleBody cube = unit_cube();
    std::vector<double> faces(18 * 12), corners(4 * 12 * 5), out(12, 0.0);
    const std::vector<double> obs = {0.0, 0.3, 0.0, -0.2, 0.0, -1.5}; // x, y, z of two stations
    float prop[5] = {0.01f, 0.0f, 0.0f, 0.0f, 1.0f}, f = 50000.0f, inc = 60.0f, dec = 10.0f;
    int32_t niter = 0, nv = cube.nv(), nf = cube.nf(), base = 1, clear = 1, nobs = 2, maxf = 12, status = 4;
    QRMAGNETCALC(prop, &niter, &f, &inc, &dec, &nv, cube.v.data(), &nf, cube.faces.data(), &base, &clear, &nobs,
                 obs.data(), out.data(), &maxf, faces.data(), corners.data(), &status);
    const int32_t counts[4] = {0, 0, nv, nf};
    double bn = 9, be = 9, bd = 9, g = 9;
    geomodel::QORSUMFACE(1, 1, -1, counts, 0.0, 0.0, 0.0, bn, be, bd, g, maxf, faces.data(), corners.data());
    EXPECT_NEAR(bd, out[2 * 4 + 0], 1e-12);
    EXPECT_NEAR(g, 5.442e-4, 1e-7);
    EXPECT_NEAR(g, out[2 * 5 + 0], 1e-15);
    EXPECT_NEAR(bn, out[2 * 3 + 0], 1e-12);
    EXPECT_NEAR(be, out[2 * 2 + 0], 1e-12);
    // The second station as an offset (x, y, z up) from the first.
    double bn2 = 9, be2 = 9, bd2 = 9, g2 = 9;
    geomodel::QORSUMFACE(1, 1, -1, counts, 0.3, -0.2, -1.5, bn2, be2, bd2, g2, maxf, faces.data(), corners.data());
    EXPECT_NEAR(bn2, out[2 * 3 + 1], 1e-12);
    EXPECT_NEAR(be2, out[2 * 2 + 1], 1e-12);
    EXPECT_NEAR(bd2, out[2 * 4 + 1], 1e-12);
    EXPECT_NEAR(g2, out[2 * 5 + 1], 1e-15);
    EXPECT_GT(std::fabs(bn2 - bn), 0.1);
    // Face j left out: the rest; the twelve left-out shares sum to the whole.
    double sum[4] = {0, 0, 0, 0};
    for (int32_t j = 1; j <= 12; ++j) {
        double rn = 9, re = 9, rd = 9, rg = 9;
        geomodel::QORSUMFACE(1, 1, j, counts, 0.3, -0.2, -1.5, rn, re, rd, rg, maxf, faces.data(), corners.data());
        const double share[4] = {bn2 - rn, be2 - re, bd2 - rd, g2 - rg};
        EXPECT_GT(std::fabs(share[0]) + std::fabs(share[1]) + std::fabs(share[2]), 1e-3) << "face " << j;
        for (int c = 0; c < 4; ++c) sum[c] += share[c];
    }
    EXPECT_NEAR(sum[0], bn2, 1e-9);
    EXPECT_NEAR(sum[1], be2, 1e-9);
    EXPECT_NEAR(sum[2], bd2, 1e-9);
    EXPECT_NEAR(sum[3], g2, 1e-12);
}
