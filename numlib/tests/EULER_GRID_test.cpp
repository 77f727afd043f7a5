// Euler deconvolution: LINPACK QR against numpy and scipy, point sources with
// exact derivatives, windows of three sources against numpy's least squares
// window by window, the file layouts against gfortran, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/geomodel/EULER_GRID.h"
#include "numlib/geomodel/LSQ_QR.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/tests/GeomodelTesting.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

// Sources of T = A / r^3 (structural index 3), elevation zs (negative below the
// ground), with exact derivatives: Tz is the derivative downwards.
struct Source {
    double x, y, zs, a;
};

struct Planes {
    int nx = 0, ny = 0;
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
    std::vector<float> v; // NX x NY x 5: Tx, Ty, Tz, T, elevation
    float& at(int plane, int col, int row) {
        return v[(static_cast<size_t>(plane - 1) * ny + (row - 1)) * nx + (col - 1)];
    }
};

Planes point_sources(int nx, int ny, double x0, double y0, double d, const std::vector<Source>& sources,
                     float elevation = 0.0f) {
    Planes p;
    p.nx = nx, p.ny = ny, p.x0 = x0, p.y0 = y0, p.dx = d, p.dy = d;
    p.v.assign(static_cast<size_t>(nx) * ny * 5, 0.0f);
    for (int row = 1; row <= ny; ++row)
        for (int col = 1; col <= nx; ++col) {
            double t = 0, tx = 0, ty = 0, tz = 0;
            const double x = x0 + (col - 1) * d, y = y0 + (row - 1) * d;
            for (const Source& s : sources) {
                const double rx = x - s.x, ry = y - s.y, rz = elevation - s.zs;
                const double r2 = rx * rx + ry * ry + rz * rz, r = std::sqrt(r2);
                const double f = s.a / (r2 * r), g = -3.0 * f / r2;
                t += f, tx += g * rx, ty += g * ry, tz += -g * rz;
            }
            p.at(1, col, row) = static_cast<float>(tx);
            p.at(2, col, row) = static_cast<float>(ty);
            p.at(3, col, row) = static_cast<float>(tz);
            p.at(4, col, row) = static_cast<float>(t);
            p.at(5, col, row) = elevation;
        }
    return p;
}

struct Options {
    int32_t window = 7, step = 2;
    float si = 3.0f, top = 0.0f, bottom = 0.0f, background = 0.0f, misfit = 20.0f, height = 0.0f;
};

struct Result {
    int32_t status = 99, count = -5;
    std::string text;
};

Result decond(Planes& p, const Options& o, const std::string& path) {
    Result r;
    const int32_t nx = p.nx, ny = p.ny;
    EULER_DECOND(path.c_str(), static_cast<int32_t>(path.size()), &r.count, &o.window, &o.step, &p.x0, nullptr,
                 &p.y0, nullptr, &p.dx, &p.dy, &nx, &ny, p.v.data(), &o.si, &o.top, &o.bottom, &o.background,
                 &o.misfit, &o.height, &r.status);
    if (std::filesystem::exists(path)) r.text = testsupport::TempDir::read(path);
    return r;
}

// The solution lines of a file: X, Y, Z, FIT, Xcen, Ycen, Dist.
std::vector<std::vector<double>> solutions(const std::string& text) {
    std::vector<std::vector<double>> out;
    const std::vector<std::string> lines = oracle::lines_of(text);
    for (size_t i = 2; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        std::string l = lines[i];
        for (char& c : l)
            if (c == ',') c = ' ';
        out.push_back(geomodel_testing::numbers_of(l));
    }
    return out;
}

// Writes the NXP x NYP rows of `plane` (south row first) as a working grid
// (512-byte header) and opens it as a library unit.
int32_t grid_unit(const testsupport::TempDir& dir, const std::string& name, Planes& p, int plane,
                  int cut_rows = 0) {
    std::string bytes(512, '\0');
    for (int row = 1; row <= p.ny - cut_rows; ++row)
        bytes.append(reinterpret_cast<const char*>(&p.at(plane, 1, row)), 4 * static_cast<size_t>(p.nx));
    return gridfile::open_byte_stream(dir.write(name, bytes));
}

struct GridRun {
    int32_t status = 99, count = -5;
    std::string text;
};

// EULER_GRID on the planes written as files, the derivatives read from grids.
GridRun euler_grid(const testsupport::TempDir& dir, Planes& p, const Options& o, const std::string& path,
                   int32_t log_unit = 0, int cut_rows = 0) {
    const int32_t in = grid_unit(dir, "t.grd", p, 4, cut_rows);
    const int32_t units[3] = {grid_unit(dir, "tx.grd", p, 1), grid_unit(dir, "ty.grd", p, 2),
                              grid_unit(dir, "tz.grd", p, 3)};
    GridRun r;
    const int32_t sense = 1, nx = p.nx, ny = p.ny, zero = 0, source = 1, width = 0;
    const double xend = 0, yend = 0;
    const float dummy = -1e32f, coef = 0.0f;
    geomodel::EULER_GRID(&log_unit, path.c_str(), static_cast<int32_t>(path.size()), &r.count, &in, &sense, &nx, &ny, &p.dx,
               &p.dy, &p.x0, &xend, &p.y0, &yend, &dummy, &zero, &nx, &ny, &zero, &zero, &source, units, &width,
               &o.window, &coef, &o.step, &o.height, &o.background, &o.si, &o.top, &o.bottom, &o.misfit, &r.status);
    for (int32_t u : {in, units[0], units[1], units[2]}) gridfile::close_byte_stream(u);
    if (std::filesystem::exists(path)) r.text = testsupport::TempDir::read(path);
    return r;
}

} // namespace

// DQRDC / DQRSL against numpy's least squares and scipy's pivoted QR.
TEST(LSQ_QR, AgreesWithNumpyAndScipy) {
    const int n = 9, p = 3, ld = 12;
    std::vector<double> x(ld * p, 0.0), y(n);
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) x[j * ld + i] = std::sin(1.1 * i + 0.7 * j * j) * (j + 1) + (i == j ? 3 : 0);
    for (int i = 0; i < n; ++i) y[i] = std::cos(0.3 * i) + 0.5 * i;
    std::ostringstream text;
    text.precision(17);
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) text << x[j * ld + i] << ' ';
    for (double v : y) text << v << ' ';
    testsupport::TempDir dir;
    const std::string data = dir.write("a.txt", text.str());
    const auto out = oracle::run_python(dir, R"PY(
import sys
import numpy as np
import scipy.linalg
v = np.array(open(sys.argv[1]).read().split(), dtype=float)
a = v[:27].reshape(3, 9).T; y = v[27:]
b = np.linalg.lstsq(a, y, rcond=None)[0]
print(' '.join(repr(float(t)) for t in b))
print(' '.join(repr(float(t)) for t in y - a @ b))
q, r, piv = scipy.linalg.qr(a, pivoting=True)
print(' '.join(repr(float(abs(t))) for t in np.diag(r)), ' '.join(str(int(t) + 1) for t in piv))
)PY",
                                        "'" + data + "'");
    ASSERT_TRUE(out.has_value()) << "scipy oracle did not run";
    const std::vector<double> v = geomodel_testing::numbers_of(*out);
    ASSERT_EQ(v.size(), 3u + 9u + 6u);

    // No pivoting, one array as Y, QTY and RSD (the Euler routines' call).
    std::vector<double> a = x, rsd = y, b(3), qraux(3), work(3, -4.0);
    std::vector<int32_t> jpvt(3, -9);
    geomodel::LSQ_QR_DECOMPOSE(a.data(), ld, n, p, qraux.data(), jpvt.data(), work.data(), 0);
    EXPECT_EQ(jpvt, std::vector<int32_t>(3, -9));
    EXPECT_EQ(work, std::vector<double>(3, -4.0));
    int32_t info = 5;
    geomodel::LSQ_QR_SOLVE(a.data(), ld, n, p, qraux.data(), rsd.data(), nullptr, rsd.data(), b.data(), rsd.data(),
                           nullptr, 110, info);
    EXPECT_EQ(info, 0);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(b[j], v[j], 1e-12);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(rsd[i], v[3 + i], 1e-12);

    // Column pivoting (all columns free): scipy's permutation and |R| diagonal.
    std::vector<double> c = x;
    std::vector<int32_t> free(3, 0);
    geomodel::LSQ_QR_DECOMPOSE(c.data(), ld, n, p, qraux.data(), free.data(), work.data(), 1);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(std::fabs(c[j * ld + j]), v[12 + j], 1e-12);
        EXPECT_EQ(free[j], static_cast<int32_t>(v[15 + j]));
    }
    // QY of QTY gives Y back; XB + RSD = Y.
    std::vector<double> qty(n), qy(n), xb(n), r2(n), b2(3);
    a = x;
    geomodel::LSQ_QR_DECOMPOSE(a.data(), ld, n, p, qraux.data(), nullptr, nullptr, 0);
    geomodel::LSQ_QR_SOLVE(a.data(), ld, n, p, qraux.data(), y.data(), nullptr, qty.data(), b2.data(), r2.data(),
                           xb.data(), 1111, info);
    geomodel::LSQ_QR_SOLVE(a.data(), ld, n, p, qraux.data(), qty.data(), qy.data(), nullptr, nullptr, nullptr,
                           nullptr, 10000, info);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(qy[i], y[i], 1e-12);
        EXPECT_NEAR(xb[i] + r2[i], y[i], 1e-12);
    }

    // Exact rank loss: the third column a copy of the first gives INFO 3.
    std::vector<double> s = x;
    for (int i = 0; i < n; ++i) s[2 * ld + i] = 0.0;
    std::vector<double> rs = y;
    geomodel::LSQ_QR_DECOMPOSE(s.data(), ld, n, p, qraux.data(), nullptr, nullptr, 0);
    geomodel::LSQ_QR_SOLVE(s.data(), ld, n, p, qraux.data(), rs.data(), nullptr, rs.data(), b.data(), rs.data(),
                           nullptr, 110, info);
    EXPECT_EQ(info, 3);
    // One row: B = Y / X(1,1), RSD 0.
    double one = 4.0, yy = 2.0, bb = 0.0, rr = 7.0, qa = 0.0;
    geomodel::LSQ_QR_DECOMPOSE(&one, 1, 1, 1, &qa, nullptr, nullptr, 0);
    geomodel::LSQ_QR_SOLVE(&one, 1, 1, 1, &qa, &yy, nullptr, &yy, &bb, &rr, nullptr, 110, info);
    EXPECT_EQ(bb, 0.5);
    EXPECT_EQ(rr, 0.0);
    // A square system (K = N = P): B solves it, RSD is 0, XB is Y, and nothing
    // past the N-vectors is touched.
    {
        const int sq = 3;
        std::vector<double> m(ld * sq, 0.0), ys = {1.5, -2.0, 0.25}, qs(sq), bs(sq);
        for (int j = 0; j < sq; ++j)
            for (int i = 0; i < sq; ++i) m[j * ld + i] = x[j * ld + i];
        const std::vector<double> mx = m;
        std::vector<double> rs(sq + 1, 77.0), xs(sq + 1, 77.0);
        geomodel::LSQ_QR_DECOMPOSE(m.data(), ld, sq, sq, qraux.data(), nullptr, nullptr, 0);
        geomodel::LSQ_QR_SOLVE(m.data(), ld, sq, sq, qraux.data(), ys.data(), nullptr, qs.data(), bs.data(),
                               rs.data(), xs.data(), 111, info);
        EXPECT_EQ(info, 0);
        for (int i = 0; i < sq; ++i) {
            double row = 0.0;
            for (int j = 0; j < sq; ++j) row += mx[j * ld + i] * bs[j];
            EXPECT_NEAR(row, ys[i], 1e-12) << i;
            EXPECT_NEAR(xs[i], ys[i], 1e-12) << i;
            EXPECT_NEAR(rs[i], 0.0, 1e-12) << i;
        }
        EXPECT_EQ(xs[sq], 77.0);
        EXPECT_EQ(rs[sq], 77.0);
    }
    // DNRM2 keeps its scaling for tiny and huge values.
    const double tiny[3] = {3e-160, 4e-160, 0.0}, huge[2] = {3e200, 4e200};
    EXPECT_NEAR(geomodel::DNRM2(3, tiny, 1) / 5e-160, 1.0, 1e-15);
    EXPECT_NEAR(geomodel::DNRM2(2, huge, 1) / 5e200, 1.0, 1e-15);
}

// Every window over a single source of structural index 3 finds it.
TEST(EULER_DECON, EveryWindowOfOneSourceFindsIt) {
    Planes p = point_sources(60, 50, 1000.0, 2000.0, 10.0, {{1290.0, 2240.0, -80.0, 1e7}});
    testsupport::TempDir dir;
    const Result r = decond(p, Options{}, dir.file("one.csv"));
    ASSERT_EQ(r.status, 0);
    const auto s = solutions(r.text);
    ASSERT_EQ(static_cast<int32_t>(s.size()), r.count);
    EXPECT_EQ(r.count, 18 * 23); // rows (50 + 2 - 15) / 2, columns (60 + 2 - 15) / 2
    for (const auto& line : s) {
        ASSERT_EQ(line.size(), 7u);
        EXPECT_NEAR(line[0], 1290.0, 0.051);
        EXPECT_NEAR(line[1], 2240.0, 0.051);
        EXPECT_NEAR(line[2], -80.0, 1e-2);
        EXPECT_EQ(line[4], 0.0);
        EXPECT_EQ(line[5], 0.0);
    }
    // The single-precision form writes the same file.
    float x0 = 1000.0f, y0 = 2000.0f, dx = 10.0f, dy = 10.0f;
    const Options o;
    Result single;
    const std::string path = dir.file("single.csv");
    const int32_t nx = p.nx, ny = p.ny;
    EULER_DECON(path.c_str(), static_cast<int32_t>(path.size()), &single.count, &o.window, &o.step, &x0, nullptr, &y0,
                nullptr, &dx, &dy, &nx, &ny, p.v.data(), &o.si, &o.top, &o.bottom, &o.background, &o.misfit,
                &o.height, &single.status);
    EXPECT_EQ(testsupport::TempDir::read(path), r.text);
    EXPECT_EQ(single.count, r.count);

    // The same source streamed from grid files.
    const GridRun g = euler_grid(dir, p, Options{}, dir.file("grid.csv"));
    ASSERT_EQ(g.status, 0);
    const auto gs = solutions(g.text);
    ASSERT_EQ(static_cast<int32_t>(gs.size()), g.count);
    EXPECT_GT(g.count, 300);
    for (const auto& line : gs) {
        EXPECT_NEAR(line[0], 1290.0, 0.051);
        EXPECT_NEAR(line[1], 2240.0, 0.051);
        EXPECT_NEAR(line[2], -80.0, 1e-2);
        EXPECT_NEAR(line[6], -std::sqrt(std::pow(1290.0 - line[4], 2) + std::pow(2240.0 - line[5], 2) + 6400.0), 0.051);
    }

    // A grid tall enough for more than one pass of centre rows through the
    // row buffers: the windows of the second pass find the source as well.
    Planes tall = point_sources(40, 150, 1000.0, 2000.0, 10.0, {{1190.0, 2740.0, -80.0, 1e7}});
    const GridRun t = euler_grid(dir, tall, Options{}, dir.file("tall.csv"));
    ASSERT_EQ(t.status, 0);
    const auto ts = solutions(t.text);
    ASSERT_EQ(static_cast<int32_t>(ts.size()), t.count);
    EXPECT_GT(t.count, 900);
    for (const auto& line : ts) {
        EXPECT_NEAR(line[0], 1190.0, 0.2);
        EXPECT_NEAR(line[1], 2740.0, 0.2);
        EXPECT_NEAR(line[2], -80.0, 0.2);
    }
}

// One window (NX = NY = 2W + 1) whose equations have a zero right side: the
// solution is (0, 0, 0) exactly, so the level is the sensor height and the
// fixed bounds (z at most 50, above -10000) are met at their edges. The line
// holds X and Y of the centre, Z = e + z, FIT 0, Xcen and Ycen 0 and
// Dist = -|Z|.
TEST(EULER_DECON, LevelBoundsAndTheLineOfOneExactWindow) {
    const int w = 3, n = 2 * w + 1;
    Planes p;
    p.nx = n, p.ny = n, p.x0 = 100.0, p.y0 = 200.0, p.dx = 10.0, p.dy = 20.0;
    p.v.assign(static_cast<size_t>(n) * n * 5, 0.0f);
    for (int row = 1; row <= n; ++row)
        for (int col = 1; col <= n; ++col) {
            // Tx only on the centre column and Ty only on the centre row: their
            // terms of the right side vanish; SI = 0 and a level observation
            // surface leave nothing else.
            p.at(1, col, row) = col == w + 1 ? static_cast<float>(row) : 0.0f;
            p.at(2, col, row) = row == w + 1 ? static_cast<float>(col) : 0.0f;
            p.at(3, col, row) = 1.0f + 0.25f * static_cast<float>(row + 2 * col);
            p.at(4, col, row) = 5.0f;
            p.at(5, col, row) = 100.0f;
        }
    struct Case {
        float height;
        int32_t count;
    };
    const Case cases[] = {{50.0f, 1}, {50.5f, 0}, {-9999.5f, 1}, {-10000.0f, 0}, {-20.0f, 1}};
    testsupport::TempDir dir;
    // The grid is exactly one window wide and high: one centre at any step.
    for (const int32_t step : {2, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("step " + std::to_string(step));
            Options o;
            o.window = w;
            o.step = step;
            o.si = 0.0f;
            o.height = c.height;
            const Result r = decond(p, o, dir.file("exact.csv"));
            ASSERT_EQ(r.status, 0);
            EXPECT_EQ(r.count, c.count) << "height " << c.height;
            const auto s = solutions(r.text);
            ASSERT_EQ(static_cast<int32_t>(s.size()), r.count);
            if (s.empty()) continue;
            const double level = 100.0 + c.height;
            const std::vector<double> line = {130.0, 260.0, level, 0.0, 0.0, 0.0, -std::fabs(level)};
            ASSERT_EQ(s[0].size(), line.size());
            for (size_t k = 0; k < line.size(); ++k) EXPECT_NEAR(s[0][k], line[k], 1e-9) << "height " << c.height;
        }
    }
}

// Three sources: every window's least squares against numpy's, with the same
// acceptance rules, for the planes in memory and for the grid files.
TEST(EULER_DECON, ThreeSourcesAgreeWithNumpyWindowByWindow) {
    Planes p = point_sources(48, 44, 500.0, 800.0, 12.5,
                             {{700.0, 1000.0, -60.0, 5e6}, {880.0, 1150.0, -90.0, -8e6}, {640.0, 1190.0, -40.0, 2e6}});
    // Some invalid cells, one of them a centre.
    p.at(4, 20, 20) = -1e32f;
    p.at(5, 9, 9) = -1e32f;
    p.at(2, 30, 12) = -1e32f;
    Options o;
    o.window = 6;
    o.step = 3;
    o.misfit = 150.0f;
    o.top = -20.0f;
    o.bottom = -150.0f;
    o.background = 1.5f;
    testsupport::TempDir dir;
    const std::string planes = dir.file("planes.f32");
    std::ofstream(planes, std::ios::binary).write(reinterpret_cast<const char*>(p.v.data()), 4 * p.v.size());
    const std::string script = R"PY(
import sys
import numpy as np
nx, ny, W, step, grid = map(int, sys.argv[2:7])
si, top, bottom, bg, misfit, h, x0, y0, dx, dy = map(float, sys.argv[7:17])
P = np.fromfile(sys.argv[1], dtype=np.float32).reshape(5, ny, nx).astype(float)
hw = (W - 1) // 2
if grid:
    rows = [k - hw for k in range(hw + 1, ny + 1) if k % step == 0 and k - hw >= hw + 1]
    cols = range(hw + 1, hw + 1 + step * ((nx + step - 2 * hw - 1) // step), step)
    least = 6
else:
    rows = range(W + 1, W + 1 + step * ((ny + step - 2 * W - 1) // step), step)
    cols = range(W + 1, W + 1 + step * ((nx + step - 2 * W - 1) // step), step)
    least = 4
for M in rows:
    for J in cols:
        if grid:
            if not P[3, M - 1, J - 1] > -1e30: continue
            ec = 0.0
        else:
            ec = P[4, M - 1, J - 1]
            if not ec > -1e30: continue
        A, b = [], []
        for i in range(M - hw, M + hw + 1):
            for j in range(J - hw, J + hw + 1):
                v = P[:, i - 1, j - 1]
                if grid:
                    if not v[3] > -1e30: continue
                    rhs = (np.float32(v[0] * (j - J) * dx) + np.float32(v[1] * (i - M) * dy)
                           + np.float32(np.float32(si) * np.float32(v[3] - bg)))
                else:
                    if not all(v > -1e30): continue
                    rhs = si * (v[3] - bg) + v[2] * (v[4] - ec) + v[0] * (j - J) * dx + v[1] * (i - M) * dy
                A.append(v[:3]); b.append(rhs)
        if len(A) < least: continue
        A = np.array(A); b = np.array(b)
        s = np.linalg.lstsq(A, b, rcond=None)[0]
        r3 = (b - A @ s)[2]
        z = h - s[2]
        if not abs(r3) < misfit * abs(z) / 100: continue
        if (bottom < top and (z < bottom or z > top)) or z > 50 or z <= -10000: continue
        Z = z if grid else ec + z
        print(x0 + (J - 1) * dx + s[0], y0 + (M - 1) * dy + s[1], Z, 100 * abs(r3) / abs(Z))
)PY";
    auto compare = [&](const std::string& text, int grid) {
        char args[400];
        std::snprintf(args, sizeof args, " %d %d %d %d %d %.9g %.9g %.9g %.9g %.9g %.9g %.17g %.17g %.17g %.17g",
                      p.nx, p.ny, o.window, o.step, grid, o.si, o.top, o.bottom, o.background, o.misfit, o.height,
                      p.x0, p.y0, p.dx, p.dy);
        const auto out = oracle::run_python(dir, script, "'" + planes + "'" + args);
        ASSERT_TRUE(out.has_value()) << "numpy oracle did not run";
        const std::vector<double> expected = geomodel_testing::numbers_of(*out);
        const auto ours = solutions(text);
        ASSERT_EQ(ours.size() * 4, expected.size()) << "grid " << grid;
        ASSERT_GT(ours.size(), 20u);
        for (size_t k = 0; k < ours.size(); ++k) {
            EXPECT_NEAR(ours[k][0], expected[4 * k], 0.051 + 1e-4 * std::fabs(expected[4 * k])) << k;
            EXPECT_NEAR(ours[k][1], expected[4 * k + 1], 0.051 + 1e-4 * std::fabs(expected[4 * k + 1])) << k;
            EXPECT_NEAR(ours[k][2], expected[4 * k + 2], 1e-3 * (1 + std::fabs(expected[4 * k + 2]))) << k;
            EXPECT_NEAR(ours[k][3], expected[4 * k + 3], 1e-3 * (1 + std::fabs(expected[4 * k + 3]))) << k;
        }
    };
    const Result mem = decond(p, o, dir.file("mem.csv"));
    ASSERT_EQ(mem.status, 0);
    compare(mem.text, 0);
    const GridRun g = euler_grid(dir, p, o, dir.file("grid.csv"));
    ASSERT_EQ(g.status, 0);
    compare(g.text, 1);
}

// The heading and solution lines as gfortran writes the same values with the
// same edit descriptors.
TEST(EULER_GRID, LinesMatchGfortran) {
    testsupport::TempDir dir;
    const std::string source = dir.write("lines.f90", R"F(
program lines
  write(*, '(A,F3.1,A,I3,A,F6.1,A,I3,A,F6.1,A,F6.2)') '\Euler solutions structural index used: ', 2.5, &
    ', filter width : ', 7, ', threshold : ', 12.25, ', window step : ', 3, ', back mag : ', -42.75, &
    ', sensor height : ', 1.125
  write(*, '(F9.1,A,F10.1,A,F14.4,A,F14.4,A,F9.1,A,F10.1,A,F10.1)') 512345.25, ',', 7012345.5, ',', &
    -123.45678d0, ',', 3.14159d0, ',', 512300.0, ',', 7012300.0, ',', -131.7
end program
)F");
    const auto out = oracle::run("cd '" + dir.path().string() + "' && gfortran -o lines '" + source + "' && ./lines");
    ASSERT_TRUE(out.has_value()) << "gfortran did not run";
    const std::vector<std::string> lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), 2u);
    const std::string heading = geomodel::euler_heading(2.5f, 7, 12.25f, 3, -42.75f, 1.125f);
    EXPECT_EQ(heading.substr(0, heading.find('\n')), lines[0]);
    EXPECT_EQ(lines[0].size(), 145u);
    EXPECT_EQ(heading.substr(heading.find('\n') + 1),
              "        X,         Y,             Z,           FIT,     Xcen,      Ycen,    Dist\n");
    EXPECT_EQ(geomodel::euler_line(512345.25f, 7012345.5f, -123.45678, 3.14159, 512300.0f, 7012300.0f, -131.7f),
              lines[1] + "\n");
}

TEST(EULER_GRID, DerivativesFromThePaddedGridAndTheLogSummary) {
    // T = 2x + 3y: central differences give Tx = 2 and Ty = 3 everywhere; with a
    // zero vertical filter every window is singular and counts as a reject.
    Planes p;
    p.nx = 40, p.ny = 36, p.dx = 5.0, p.dy = 5.0;
    p.v.assign(static_cast<size_t>(p.nx) * p.ny * 5, 0.0f);
    for (int row = 1; row <= p.ny; ++row)
        for (int col = 1; col <= p.nx; ++col) p.at(4, col, row) = static_cast<float>(2.0 * 5 * col + 3.0 * 5 * row);
    testsupport::TempDir dir;
    const int32_t in = grid_unit(dir, "t.grd", p, 4), pad = grid_unit(dir, "pad.grd", p, 4);
    const int32_t log = gridfile::create_byte_stream(dir.file("transform.log"));
    ASSERT_GT(log, 0);
    ASSERT_TRUE(gridfile::write_bytes_at(log, 1, "log\n", 4));
    const int32_t units[3] = {0, 0, 0};
    const int32_t sense = 1, nx = p.nx, ny = p.ny, zero = 0, source = 0, width = 3, window = 5, step = 1;
    const double xend = 0, yend = 0;
    const float dummy = -1e32f, coef[4] = {0, 0, 0, 0}, h = 0, b = 0, si = 1, top = 10, bottom = -100, misfit = 50;
    int32_t count = -1, status = 99;
    const std::string path = dir.file("pad.csv");
    geomodel::EULER_GRID(&log, path.c_str(), static_cast<int32_t>(path.size()), &count, &in, &sense, &nx, &ny, &p.dx, &p.dy,
               &p.x0, &xend, &p.y0, &yend, &dummy, &pad, &nx, &ny, &zero, &zero, &source, units, &width, &window,
               coef, &step, &h, &b, &si, &top, &bottom, &misfit, &status);
    for (int32_t u : {in, pad, log}) gridfile::close_byte_stream(u);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 0);
    const std::string summary = testsupport::TempDir::read(dir.file("transform.log"));
    EXPECT_EQ(summary.substr(0, 4), "log\n");
    EXPECT_NE(summary.find(" x deriv range :       2.0000      2.0000\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(" y deriv range :       3.0000      3.0000\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(" total number of solutions :        0\n"), std::string::npos);
    // Rows 2..35 are computed, windows from the fifth of them (30 rows); centres
    // every column from 3 to 38.
    EXPECT_NE(summary.find(" total number of rejects :     1080\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("  total number of depths < zmin  :            0\n"), std::string::npos) << summary;

    // Every vertical filter coefficient 1: on the plane each pair of opposite
    // nodes sums to twice the centre, so Tz = (1 + 4 + 4) T / sqrt(dx dy) = 9 T / 5,
    // over T = 50 (column 2, row 2) to 915 (column 39, row 35).
    const int32_t in2 = grid_unit(dir, "t2.grd", p, 4), pad2 = grid_unit(dir, "pad2.grd", p, 4);
    const int32_t log2 = gridfile::create_byte_stream(dir.file("transform2.log"));
    ASSERT_GT(log2, 0);
    const float ones[4] = {1, 1, 1, 1};
    const std::string path2 = dir.file("pad2.csv");
    geomodel::EULER_GRID(&log2, path2.c_str(), static_cast<int32_t>(path2.size()), &count, &in2, &sense, &nx, &ny, &p.dx,
               &p.dy, &p.x0, &xend, &p.y0, &yend, &dummy, &pad2, &nx, &ny, &zero, &zero, &source, units, &width,
               &window, ones, &step, &h, &b, &si, &top, &bottom, &misfit, &status);
    for (int32_t u : {in2, pad2, log2}) gridfile::close_byte_stream(u);
    EXPECT_EQ(status, 0);
    const std::string summary2 = testsupport::TempDir::read(dir.file("transform2.log"));
    EXPECT_NE(summary2.find(" z deriv range :      90.0000   1647.0000\n"), std::string::npos) << summary2;

    // A padded grid 2 columns and 3 rows beyond the input on each side, the
    // input at those offsets in it, and coefficients that differ: C(1,1) = 1,
    // C(2,1) = 2 (the four edge nodes), C(2,2) = 4 (the diagonals, each taken
    // twice), C(1,2) unused; Tz = (1 + 4 x 2 + 4 x 4) T / 5 = 5 T over the
    // same nodes as above, T = 50 to 915.
    Planes wide;
    wide.nx = p.nx + 4, wide.ny = p.ny + 6, wide.dx = p.dx, wide.dy = p.dy;
    wide.v.assign(static_cast<size_t>(wide.nx) * wide.ny * 5, 0.0f);
    for (int row = 1; row <= wide.ny; ++row)
        for (int col = 1; col <= wide.nx; ++col)
            wide.at(4, col, row) = static_cast<float>(2.0 * 5 * (col - 2) + 3.0 * 5 * (row - 3));
    const int32_t in3 = grid_unit(dir, "t3.grd", p, 4), pad3 = grid_unit(dir, "pad3.grd", wide, 4);
    const int32_t log3 = gridfile::create_byte_stream(dir.file("transform3.log"));
    ASSERT_GT(log3, 0);
    const float distinct[4] = {1, 2, 3, 4};
    const int32_t nxp = wide.nx, nyp = wide.ny, col_off = 2, row_off = 3;
    const std::string path3 = dir.file("pad3.csv");
    geomodel::EULER_GRID(&log3, path3.c_str(), static_cast<int32_t>(path3.size()), &count, &in3, &sense, &nx, &ny,
               &p.dx, &p.dy, &p.x0, &xend, &p.y0, &yend, &dummy, &pad3, &nxp, &nyp, &col_off, &row_off, &source,
               units, &width, &window, distinct, &step, &h, &b, &si, &top, &bottom, &misfit, &status);
    for (int32_t u : {in3, pad3, log3}) gridfile::close_byte_stream(u);
    EXPECT_EQ(status, 0);
    const std::string summary3 = testsupport::TempDir::read(dir.file("transform3.log"));
    EXPECT_NE(summary3.find(" x deriv range :       2.0000      2.0000\n"), std::string::npos) << summary3;
    EXPECT_NE(summary3.find(" y deriv range :       3.0000      3.0000\n"), std::string::npos) << summary3;
    EXPECT_NE(summary3.find(" z deriv range :     250.0000   4575.0000\n"), std::string::npos) << summary3;
}

TEST(EULER_GRID, BadArgumentsAndShortGridsLeaveNoFile) {
    Planes p = point_sources(40, 40, 0.0, 0.0, 10.0, {{200.0, 200.0, -50.0, 1e6}});
    testsupport::TempDir dir;
    struct Case {
        Options o;
        int32_t status;
    };
    std::vector<Case> cases;
    auto with = [](auto change) {
        Options o;
        change(o);
        return o;
    };
    cases.push_back({with([](Options& o) { o.step = 0; }), geomodel::kEulerStep});
    cases.push_back({with([](Options& o) { o.step = 21; }), geomodel::kEulerStep});
    cases.push_back({with([](Options& o) { o.misfit = 0.5f; }), geomodel::kEulerMisfit});
    cases.push_back({with([](Options& o) { o.misfit = 200.5f; }), geomodel::kEulerMisfit});
    cases.push_back({with([](Options& o) { o.si = -0.1f; }), geomodel::kEulerIndex});
    cases.push_back({with([](Options& o) { o.si = 5.1f; }), geomodel::kEulerIndex});
    cases.push_back({with([](Options& o) { o.window = 13; }), geomodel::kEulerWindow}); // hw 6 > 40 / 8
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.csv");
        const GridRun g = euler_grid(dir, p, c.o, path);
        EXPECT_EQ(g.status, c.status);
        EXPECT_FALSE(std::filesystem::exists(path));
        // In memory the step has no upper limit and the window no size check.
        if (c.status != geomodel::kEulerWindow && c.o.step != 21) {
            const Result r = decond(p, c.o, path);
            EXPECT_EQ(r.status, c.status);
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
    // The limits themselves are accepted.
    Options edge;
    edge.misfit = 200.0f;
    edge.si = 5.0f;
    edge.step = 20;
    EXPECT_EQ(euler_grid(dir, p, edge, dir.file("edge.csv")).status, 0);
    // A grid cut short: -1007, and a solutions file already there is left as it was.
    const std::string keep = dir.write("keep.csv", "an earlier result\n");
    const GridRun cut = euler_grid(dir, p, Options{}, keep, 0, 5);
    EXPECT_EQ(cut.status, geomodel::kEulerFailed);
    EXPECT_EQ(cut.count, 0);
    EXPECT_EQ(testsupport::TempDir::read(keep), "an earlier result\n");
    // A window of size 1 writes nothing and counts nothing.
    Options one;
    one.window = 1;
    const GridRun g1 = euler_grid(dir, p, one, dir.file("w1.csv"));
    EXPECT_EQ(g1.status, 0);
    EXPECT_EQ(g1.count, 0);
    EXPECT_EQ(solutions(g1.text).size(), 0u);
    // A window wider than the grid has no centre: the two heading lines, count 0,
    // status 0, however large the window.
    for (int32_t window : {21, 50000, 2147483647}) {
        Options wide;
        wide.window = window;
        const Result r = decond(p, wide, dir.file("wide.csv"));
        EXPECT_EQ(r.status, 0) << window;
        EXPECT_EQ(r.count, 0) << window;
        EXPECT_EQ(oracle::lines_of(r.text).size(), 2u) << window;
    }
    // A window that fits the grid's height but not its width (either way round)
    // has no centre either.
    for (const auto& [nx, ny] : {std::pair{20, 60}, std::pair{60, 20}}) {
        Planes strip = point_sources(nx, ny, 0.0, 0.0, 10.0, {{100.0, 100.0, -50.0, 1e6}});
        Options wide;
        wide.window = 21;
        const Result r = decond(strip, wide, dir.file("strip.csv"));
        EXPECT_EQ(r.status, 0) << nx << " x " << ny;
        EXPECT_EQ(r.count, 0) << nx << " x " << ny;
        EXPECT_EQ(oracle::lines_of(r.text).size(), 2u) << nx << " x " << ny;
    }
    // Planes with no valid centre: the two heading lines, count 0, status 0.
    for (int row = 1; row <= p.ny; ++row)
        for (int col = 1; col <= p.nx; ++col) p.at(5, col, row) = -1e32f;
    const Result none = decond(p, Options{}, dir.file("none.csv"));
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(oracle::lines_of(none.text).size(), 2u);
}
