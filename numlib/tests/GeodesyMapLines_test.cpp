// Graticule steps, line densification and window runs: the documented cases,
// the guarded faults (unbounded output counts) and shapely as the oracle of the
// window runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

TEST(GeodesyGraticuleTest, DocumentedSteps)
{
    struct Case {
        double step, vmin, vmax;
        float reflen;
        double want_step, want_start, want_end;
    };
    const std::vector<Case> cases = {
        {0, 0, 1000, 1000, 50, 0, 1000},  {0, 0, 0.5, 20, 0.2, 0, 0.4}, {-5, 0, 1000, 2000, 100, 0, 1000},
        {1, -3.995, 10, 100, 1, -3, 10},  {0, 0, 3.6, 72, 1, 0, 3},
        // The last tick one hundredth of a step past the end is kept.
        {1, 0, 3.0 - double(0.01f), 100, 1, 0, 3},
    };
    for (const Case& c : cases) {
        double step = c.step, start = -77, end = -77;
        SETGRT(&step, &c.vmin, &c.vmax, &c.reflen, &start, &end);
        EXPECT_NEAR(step, c.want_step, 1e-12) << c.vmax;
        EXPECT_NEAR(start, c.want_start, 1e-12) << c.vmax;
        EXPECT_NEAR(end, c.want_end, 1e-12) << c.vmax;
    }
    // A given step of exactly 0.01 (as single precision holds it) is kept.
    {
        double step = double(0.01f), start = -77, end = -77, vmin = 0, vmax = 0.05;
        const float reflen = 1;
        SETGRT(&step, &vmin, &vmax, &reflen, &start, &end);
        EXPECT_EQ(step, double(0.01f));
        EXPECT_NEAR(start, 0.0, 1e-12);
        EXPECT_NEAR(end, 0.05, 1e-7);
    }
    double step = 0, start = -77, end = -77, vmin = 0, vmax = 10;
    const float tiny = 0.0005f;
    SETGRT(&step, &vmin, &vmax, &tiny, &start, &end);
    EXPECT_EQ(step, 10.0);
    EXPECT_EQ(start, -77.0);
}

TEST(GeodesyInterpLineTest, StraightLineAtRegularSpacing)
{
    // The plain line of length 100; the same line with a point closer to the
    // first than the thinning distance (0.1), dropped with its value; and work
    // arrays left holding a distance without the continuation mark, which
    // start at the first point as usual.
    struct Case {
        const char* what;
        std::vector<double> x, y;
        std::vector<float> v;
        double left_in_wx;
    };
    const std::vector<Case> cases = {
        {"two points", {0, 60}, {0, 80}, {0, 100}, 0.0},
        {"a near point thinned away", {0, 0.05, 60}, {50, 50, 130}, {0, 500, 100}, 0.0},
        {"a distance without the mark", {0, 60}, {0, 80}, {0, 100}, 7.0},
        {"away from the origin", {-30, 30}, {40, 120}, {-50, 50}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> x(20), y(20), wx(20), wy(20);
        std::vector<float> v(20), wv(20);
        std::copy(c.x.begin(), c.x.end(), x.begin());
        std::copy(c.y.begin(), c.y.end(), y.begin());
        std::copy(c.v.begin(), c.v.end(), v.begin());
        wx[0] = c.left_in_wx;
        int32_t n = static_cast<int32_t>(c.x.size());
        const float q = 10, reflen = 0;
        INTERP_LINE(&n, x.data(), y.data(), v.data(), &q, &reflen, wx.data(), wy.data(), wv.data());
        ASSERT_EQ(n, 11);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(x[i], c.x[0] + 6.0 * i, 1e-9);
            EXPECT_NEAR(y[i], c.y[0] + 8.0 * i, 1e-9);
            EXPECT_NEAR(v[i], c.v[0] + 10.0f * i, 1e-4);
            EXPECT_NEAR(wv[i], 10.0f * i, 1e-4);  // the distance along the line
        }
    }
}

TEST(GeodesyInterpLineTest, ValuesQuadraticInDistanceAreReproducedBetweenInnerPoints)
{
    // A straight line through unevenly spaced points whose values are
    // quadratic in the distance along it: each inner segment's cubic
    // reproduces the quadratic (its second differences agree on both sides).
    const std::vector<double> along = {0, 40, 100, 130, 200};
    std::vector<double> x(60), y(60), wx(60), wy(60);
    std::vector<float> v(60), wv(60);
    const auto value = [](double d) { return 5.0 + 0.3 * d + 0.02 * d * d; };
    for (std::size_t i = 0; i < along.size(); ++i) {
        x[i] = 10.0 + 0.6 * along[i];
        y[i] = -20.0 + 0.8 * along[i];
        v[i] = static_cast<float>(value(along[i]));
    }
    int32_t n = static_cast<int32_t>(along.size());
    const float q = 5, reflen = 0;
    INTERP_LINE(&n, x.data(), y.data(), v.data(), &q, &reflen, wx.data(), wy.data(), wv.data());
    ASSERT_EQ(n, 41);
    int checked = 0;
    for (int i = 0; i < n; ++i) {
        const double d = 5.0 * i;
        EXPECT_NEAR(x[i], 10.0 + 0.6 * d, 1e-9);
        if (d < 40.0 || d > 130.0) continue;
        EXPECT_NEAR(v[i], value(d), 2e-5 * value(d)) << d;
        ++checked;
    }
    EXPECT_EQ(checked, 19);
}

TEST(GeodesyInterpLineTest, ClosedSquareStaysClosedAndSmooth)
{
    // A square of side 100 away from the origin, run anticlockwise: the closed
    // curve's neighbours beyond the ends are the corners before and after the
    // closing point, so every side is shaped alike and a quarter turn about the
    // centre carries each output point onto the one a side later.
    std::vector<double> x(200), y(200), wx(200), wy(200);
    std::vector<float> v(200), wv(200);
    const double cx = 350, cy = 250;
    const double sx[5] = {400, 400, 300, 300, 400}, sy[5] = {200, 300, 300, 200, 200};
    for (int i = 0; i < 5; ++i)
        x[i] = sx[i], y[i] = sy[i];
    int32_t n = 5;
    const float q = 5, reflen = 0;
    INTERP_LINE(&n, x.data(), y.data(), v.data(), &q, &reflen, wx.data(), wy.data(), wv.data());
    // Length 400 at a spacing of 5: 81 points, 20 to a side.
    ASSERT_EQ(n, 81);
    EXPECT_NEAR(x[n - 1], x[0], 1e-9);
    EXPECT_NEAR(y[n - 1], y[0], 1e-9);
    EXPECT_EQ(x[0], 400.0);
    EXPECT_EQ(y[0], 200.0);
    for (int i = 0; i + 20 < n; ++i) {
        EXPECT_NEAR(x[i + 20], cx - (y[i] - cy), 1e-9) << i;
        EXPECT_NEAR(y[i + 20], cy + (x[i] - cx), 1e-9) << i;
    }
    // The curve bulges outside the square between corners and passes through
    // them without kinks: the turn between successive steps stays small.
    EXPECT_GT(x[10], 400.0);
    for (int i = 1; i + 1 < n; ++i) {
        const double a1 = std::atan2(y[i] - y[i - 1], x[i] - x[i - 1]);
        const double a2 = std::atan2(y[i + 1] - y[i], x[i + 1] - x[i]);
        double turn = std::fabs(a2 - a1);
        if (turn > M_PI)
            turn = 2 * M_PI - turn;
        EXPECT_LT(turn, 0.6) << i;
    }
}

TEST(GeodesyInterpLineTest, UnboundedCountsEmitNothing)
{
    struct Case {
        float q;
        double offset;
        float mark;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{-3, 0, 0}, Case{10, -5, -99999}, Case{10, 500, -99999}}) {
        std::vector<double> x = {0, 100, 200}, y = {0, 0, 0}, wx = {c.offset, 0, 0}, wy(3);
        std::vector<float> v(3), wv = {c.mark, 0, 0};
        int32_t n = 3;
        const float reflen = 0;
        INTERP_LINE(&n, x.data(), y.data(), v.data(), &c.q, &reflen, wx.data(), wy.data(), wv.data());
        EXPECT_EQ(n, 0) << c.q << ' ' << c.offset;
    }
    // No points and one point.
    std::vector<double> x(4), y(4), wx(4), wy(4);
    std::vector<float> v(4), wv(4);
    int32_t n = 0;
    const float q = 10, reflen = 0;
    INTERP_LINE(&n, x.data(), y.data(), v.data(), &q, &reflen, wx.data(), wy.data(), wv.data());
    EXPECT_EQ(n, 0);
    n = 1;
    x[0] = 3.0;
    y[0] = 4.0;
    wv[0] = 9.0f;
    INTERP_LINE(&n, x.data(), y.data(), v.data(), &q, &reflen, wx.data(), wy.data(), wv.data());
    EXPECT_EQ(n, 1);
    EXPECT_EQ(wx[0], 3.0);
    EXPECT_EQ(wy[0], 4.0);
    EXPECT_EQ(wv[0], 0.0f);
    // A continuation starts at its offset and emits nothing at the start.
    std::vector<double> cx = {0, 100}, cy = {0, 0}, cwx(40), cwy(40);
    std::vector<float> cv(40), cwv(40);
    cx.resize(40), cy.resize(40);
    cwx[0] = 5;
    cwv[0] = -99999;
    n = 2;
    INTERP_LINE(&n, cx.data(), cy.data(), cv.data(), &q, &reflen, cwx.data(), cwy.data(), cwv.data());
    ASSERT_GE(n, 2);
    EXPECT_NEAR(cx[0], 5.0, 1e-9);
    EXPECT_NEAR(cx[n - 1], 100.0, 1e-9);
}

TEST(GeodesyInterpLineTest, SinglePrecisionFormNeedsFourPoints)
{
    std::vector<float> x = {0, 100, 0, 0}, y(4), v(4), wx(4100), wy(4100), wv(4100);
    x.resize(4100), y.resize(4100), v.resize(4100);
    int32_t n = 2;
    const float q = 50, reflen = 100;  // spacing 50 on a line of 100: three points
    INTERP_LINE_4(&n, x.data(), y.data(), v.data(), &q, &reflen, wx.data(), wy.data(), wv.data());
    EXPECT_EQ(n, 0);
    x[0] = 0, x[1] = 100, n = 2;
    const float q2 = 10;
    INTERP_LINE_4(&n, x.data(), y.data(), v.data(), &q2, &reflen, wx.data(), wy.data(), wv.data());
    EXPECT_EQ(n, 11);
    EXPECT_NEAR(wv[10], 100.0f, 1e-3);
}

TEST(GeodesyWindowTest, PositionCodes)
{
    const double w[4] = {0, 10, 0, 10};
    // The edges belong to the window; past an edge: 1 west, 2 east, 4 south, 8 north, summed.
    const struct {
        double x, y;
        int32_t code;
    } cases[] = {{0, 5, 0},  {10, 5, 0},   {5, 0, 0},   {5, 10, 0},  {0, 0, 0},   {10, 10, 0},
                 {-1, 5, 1}, {10.5, 5, 2}, {5, -0.5, 4}, {5, 11, 8}, {-1, 11, 9}, {11, -1, 6}};
    for (const auto& c : cases) {
        double x = c.x, y = c.y;
        EXPECT_EQ(INWIN(&x, &y, w), c.code) << c.x << ", " << c.y;
        const float wf[4] = {0, 10, 0, 10};
        float xf = static_cast<float>(c.x), yf = static_cast<float>(c.y);
        EXPECT_EQ(INWIN4(&xf, &yf, wf), c.code) << c.x << ", " << c.y;
    }
    const float wf[4] = {0, 10, 0, 10};
    float xf = 11, yf = -1;
    EXPECT_EQ(INWIN4(&xf, &yf, wf), 6);
}

TEST(GeodesyWindowTest, RunsAgreeWithShapelyClipping)
{
    // A zig-zag through the window: every run's moved end points lie on the
    // window's boundary and the runs cover what shapely's intersection keeps
    // of the segments with an end inside.
    const double w[4] = {0, 10, 0, 10};
    // Runs separated by two outside points each (one point between would join them).
    std::vector<double> x = {-5, 5, 15, 16, 5, -5, -6, 5, 5, 15}, y = {5, 5, 5, 5.5, 6, 6, 6.5, 7, 8, 8};
    const std::vector<double> x0 = x, y0 = y;
    const int32_t n = static_cast<int32_t>(x.size());
    int32_t nseg = 0;
    std::vector<int32_t> istart(8), iend(8);
    WINDOW_LINE_TO_BOX(&n, x.data(), y.data(), w, &nseg, istart.data(), iend.data());
    ASSERT_EQ(nseg, 3);
    EXPECT_EQ(istart[1], 4);
    EXPECT_EQ(iend[2], 10);
    // The single-precision form cuts the same runs at the same points.
    {
        std::vector<float> xf(x0.begin(), x0.end()), yf(y0.begin(), y0.end());
        const int32_t grid_mode = 1;
        int32_t nseg_f = 0;
        std::vector<int32_t> start_f(8), end_f(8);
        WINDOW_LINE_4(&n, xf.data(), yf.data(), &grid_mode, w, &nseg_f, start_f.data(), end_f.data(), nullptr,
                      nullptr, &grid_mode, w);
        ASSERT_EQ(nseg_f, nseg);
        EXPECT_EQ(start_f, istart);
        EXPECT_EQ(end_f, iend);
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_NEAR(xf[k], x[k], 1e-4) << k;
            EXPECT_NEAR(yf[k], y[k], 1e-4) << k;
        }
    }
    testsupport::TempDir dir;
    std::ostringstream script;
    script << "from shapely.geometry import LineString, box\n"
              "b = box(0, 0, 10, 10)\n";
    script.precision(17);
    for (int32_t r = 0; r < nseg; ++r) {
        script << "line = LineString([";
        for (int32_t k = istart[r]; k <= iend[r]; ++k)
            script << "(" << x[k - 1] << "," << y[k - 1] << "),";
        script << "])\n"
                  "print(round(line.length - line.intersection(b).length, 6), round(b.exterior.distance(line.boundary), 6))\n";
    }
    const auto out = oracle::run_python(dir, script.str());
    ASSERT_TRUE(out.has_value()) << "python3-shapely is missing";
    for (const std::string& line : oracle::lines_of(*out)) {
        double outside = 1, boundary = 1;
        std::istringstream(line) >> outside >> boundary;
        EXPECT_LE(outside, 1e-4) << line;   // nothing of a run lies outside
        EXPECT_LE(boundary, 1e-4) << line;  // the run's ends lie on the edge
    }
    // A line entirely inside is one run and stays as it is; one whose only inside point is its last gives none.
    std::vector<double> ix = {1, 2, 3}, iy = {1, 2, 3};
    const int32_t three = 3;
    WINDOW_LINE_TO_BOX(&three, ix.data(), iy.data(), w, &nseg, istart.data(), iend.data());
    EXPECT_EQ(nseg, 1);
    EXPECT_EQ(istart[0], 1);
    EXPECT_EQ(iend[0], 3);
    EXPECT_EQ(ix[1], 2.0);
    std::vector<double> lx = {-5, -4, 5}, ly = {5, 5, 5};
    WINDOW_LINE_TO_BOX(&three, lx.data(), ly.data(), w, &nseg, istart.data(), iend.data());
    EXPECT_EQ(nseg, 0);
    // A line entering through the southern edge from as far below it as it ends above:
    // its first point moves onto the edge, staying on its own side.
    std::vector<double> sx = {5, 5, 5}, sy = {-3, 3, 6};
    WINDOW_LINE_TO_BOX(&three, sx.data(), sy.data(), w, &nseg, istart.data(), iend.data());
    ASSERT_EQ(nseg, 1);
    EXPECT_EQ(istart[0], 1);
    EXPECT_EQ(sx[0], 5.0);
    EXPECT_LE(sy[0], 0.0);
    EXPECT_GT(sy[0], -1e-4);
}

TEST(GeodesyWindowTest, OneOutsidePointJoinsGridRunsButSplitsGeographicRuns)
{
    const double w[8] = {0, 10, 0, 10, 0, 0, 0, 0};
    std::vector<double> x = {2, 4, 12, 6, 8}, y = {5, 5, 5, 5, 5};
    const int32_t n = 5, one = 1;
    int32_t nseg = 0;
    std::vector<int32_t> istart(4), iend(4);
    WINDOW_LINE(&n, x.data(), y.data(), &one, w, &nseg, istart.data(), iend.data(), nullptr, nullptr, &one, w);
    EXPECT_EQ(nseg, 1);
    EXPECT_EQ(x[2], 12.0);
    // The same line on a plain Mercator sphere, window in degrees.
    double rec[20] = {};
    int32_t ell = 23, proj = 6, hem = 1;
    const double z = 0, k0 = 1, zw = 6;
    CRDPRM(&ell, &proj, &hem, &z, &z, &z, &z, &z, &z, &k0, &zw, rec);
    const double deg = 6378137.0 * 3.141592653589793 / 180.0;
    std::vector<double> gx = {2 * deg, 4 * deg, 12 * deg, 6 * deg, 8 * deg}, gy(5, 5 * deg);
    const double gw[8] = {0, 0, 0, 0, 0, 10, 0, 10};
    const int32_t geographic = 2, zone = 0;
    WINDOW_LINE(&n, gx.data(), gy.data(), &geographic, gw, &nseg, istart.data(), iend.data(), nullptr, nullptr,
                &zone, rec);
    ASSERT_EQ(nseg, 2);
    // The first run starts at the first point, which lies inside.
    EXPECT_EQ(istart[0], 1);
    EXPECT_EQ(iend[0], 3);
    EXPECT_EQ(istart[1], 3);
    EXPECT_EQ(iend[1], 5);
    EXPECT_NEAR(gx[2] / deg, 10.0, 1e-4);
    // A line that leaves at once: its one run is the first two points.
    std::vector<double> lx = {5 * deg, 12 * deg}, ly(2, 5 * deg);
    const int32_t two = 2;
    WINDOW_LINE(&two, lx.data(), ly.data(), &geographic, gw, &nseg, istart.data(), iend.data(), nullptr, nullptr,
                &zone, rec);
    ASSERT_EQ(nseg, 1);
    EXPECT_EQ(istart[0], 1);
    EXPECT_EQ(iend[0], 2);
    EXPECT_NEAR(lx[1] / deg, 10.0, 1e-4);

    // The single-precision form in both modes.
    std::vector<float> xf = {2, 4, 12, 6, 8}, yf(5, 5.0f);
    WINDOW_LINE_4(&n, xf.data(), yf.data(), &one, w, &nseg, istart.data(), iend.data(), nullptr, nullptr, &one, w);
    EXPECT_EQ(nseg, 1);
    EXPECT_EQ(xf[2], 12.0f);
    std::vector<float> gxf, gyf(5, static_cast<float>(5 * deg));
    for (double d : {2, 4, 12, 6, 8})
        gxf.push_back(static_cast<float>(d * deg));
    WINDOW_LINE_4(&n, gxf.data(), gyf.data(), &geographic, gw, &nseg, istart.data(), iend.data(), nullptr, nullptr,
                  &zone, rec);
    ASSERT_EQ(nseg, 2);
    EXPECT_EQ(istart[0], 1);
    EXPECT_EQ(iend[0], 3);
    EXPECT_EQ(istart[1], 3);
    EXPECT_EQ(iend[1], 5);
    EXPECT_NEAR(gxf[2] / deg, 10.0, 1e-4);
}

} // namespace
