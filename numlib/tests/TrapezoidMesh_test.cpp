// Trapezoid meshes: the cell test on unit squares and on a deformed, rotated
// mesh (checked against python3-shapely's point-in-polygon), the tolerance
// scale, collapsed sides, the bounds tables and the remembered cell.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "numlib/interp/TrapezoidMesh.h"
#include "testsupport/OracleCommand.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

struct Mesh {
    int32_t nx, ny;
    std::vector<double> nodes, table, xs, ys;
    double sina = 0.0, cosa = 1.0, tol = 0.0;

    Mesh(int32_t cx, int32_t cy) : nx(cx), ny(cy) {
        nodes.assign(static_cast<std::size_t>((nx + 1) * (ny + 1) * 2), 0.0);
        table.assign(static_cast<std::size_t>((nx + 1) * (ny + 1) * 6), 0.0);
        xs.assign(static_cast<std::size_t>((nx + 1) * 4), 0.0);
        ys.assign(static_cast<std::size_t>((ny + 1) * 4), 0.0);
    }
    double& x(int32_t j, int32_t i) { return nodes[static_cast<std::size_t>((i - 1) * (nx + 1) + (j - 1))]; }
    double& y(int32_t j, int32_t i) {
        return nodes[static_cast<std::size_t>((nx + 1) * (ny + 1) + (i - 1) * (nx + 1) + (j - 1))];
    }
    // Bounds tables from the rotated node coordinates of each line.
    void bounds() {
        const double ox = x(1, 1), oy = y(1, 1);
        for (int32_t j = 1; j <= nx + 1; ++j) {
            double lo = 1e300, hi = -1e300;
            for (int32_t i = 1; i <= ny + 1; ++i) {
                const double u = (x(j, i) - ox) * cosa - (y(j, i) - oy) * sina;
                lo = std::min(lo, u);
                hi = std::max(hi, u);
            }
            xs[static_cast<std::size_t>(2 * (nx + 1) + j - 1)] = lo;
            xs[static_cast<std::size_t>(3 * (nx + 1) + j - 1)] = hi;
        }
        for (int32_t i = 1; i <= ny + 1; ++i) {
            double lo = 1e300, hi = -1e300;
            for (int32_t j = 1; j <= nx + 1; ++j) {
                const double w = (x(j, i) - ox) * sina + (y(j, i) - oy) * cosa;
                lo = std::min(lo, w);
                hi = std::max(hi, w);
            }
            ys[static_cast<std::size_t>(2 * (ny + 1) + i - 1)] = lo;
            ys[static_cast<std::size_t>(3 * (ny + 1) + i - 1)] = hi;
        }
    }
    void convert() { CNVTRAPEZOID(&nx, &ny, nodes.data(), table.data(), &tol); }
    bool in(double px, double py, int32_t j, int32_t i) const {
        return INTRAPEZOID(&px, &py, &j, &i, &nx, &ny, xs.data(), ys.data(), nodes.data(), table.data(), &sina, &cosa,
                           &tol) == -1;
    }
    std::pair<int32_t, int32_t> find(double px, double py, int32_t j = 0, int32_t i = 0) {
        FINDTRAPEZOID(&px, &py, &j, &i, &nx, &ny, xs.data(), ys.data(), nodes.data(), table.data(), &sina, &cosa, &tol);
        return {j, i};
    }
};

Mesh unit_squares(int32_t nx, int32_t ny) {
    Mesh m(nx, ny);
    for (int32_t i = 1; i <= ny + 1; ++i)
        for (int32_t j = 1; j <= nx + 1; ++j) {
            m.x(j, i) = j - 1;
            m.y(j, i) = i - 1;
        }
    m.bounds();
    return m;
}

TEST(TrapezoidMesh, UnitSquares) {
    Mesh m = unit_squares(3, 2);
    m.convert();
    EXPECT_TRUE(m.in(0.5, 0.5, 1, 1));
    EXPECT_FALSE(m.in(0.5, 0.5, 2, 1));
    EXPECT_TRUE(m.in(1.5, 0.5, 2, 1));
    // The shared side belongs to both cells; the search gives the lower column.
    EXPECT_TRUE(m.in(1.0, 0.5, 1, 1));
    EXPECT_TRUE(m.in(1.0, 0.5, 2, 1));
    EXPECT_EQ(m.find(1.0, 0.5), std::make_pair(1, 1));
    EXPECT_EQ(m.find(2.5, 1.5), std::make_pair(3, 2));
    // Beyond the bounds tables: no cell.
    EXPECT_EQ(m.find(3.5, 0.5), std::make_pair(-1, -1));
    EXPECT_EQ(m.find(1.5, -0.2), std::make_pair(-1, -1));
}

TEST(TrapezoidMesh, ToleranceFollowsTheCoordinateScale) {
    for (auto [scale, expected] : {std::pair{1000.0, 1e-12}, std::pair{1e6, 1e-9}, std::pair{1e20, 1000.0}}) {
        Mesh m = unit_squares(2, 2);
        m.x(3, 3) = scale;
        m.convert();
        // 10 times the first power of ten lost when added to the scale.
        EXPECT_GT(m.tol, expected / 20.0) << scale;
        EXPECT_LT(m.tol, expected * 20.0) << scale;
        EXPECT_EQ(scale + m.tol / 10.0, scale);
        if (m.tol < 1000.0) EXPECT_NE(scale + m.tol, scale);
    }
}

TEST(TrapezoidMesh, CollapsedSideKeepsItsEntries) {
    Mesh m = unit_squares(3, 1);
    m.x(2, 1) = m.x(1, 1); // segment 1 of row line 1 has length 0
    m.y(2, 1) = m.y(1, 1);
    std::fill(m.table.begin(), m.table.end(), 7.0);
    m.convert();
    EXPECT_EQ(m.table[0], 7.0); // TABLE(1, 1, 1) untouched
    // Segment 2 runs from node (1, 1) (the start stays) to node (3, 1): along +x, a = 0, b = -1.
    EXPECT_NEAR(m.table[1], 0.0, 1e-15);
    EXPECT_NEAR(m.table[static_cast<std::size_t>(2 * 4 * 2 + 1)], -1.0, 1e-15);
}

TEST(TrapezoidMesh, RememberedCellIsKeptWhenItHoldsThePoint) {
    Mesh m = unit_squares(4, 4);
    m.convert();
    // A point on the side of cells 2 and 3: remembered 3 stays 3, a fresh search gives 2.
    EXPECT_EQ(m.find(2.0, 1.5, 3, 2), std::make_pair(3, 2));
    EXPECT_EQ(m.find(2.0, 1.5), std::make_pair(2, 2));
    // The same for a remembered cell in the first column (on a side between rows)
    // and in the first row (on a side between columns).
    EXPECT_EQ(m.find(0.5, 2.0, 1, 3), std::make_pair(1, 3));
    EXPECT_EQ(m.find(0.5, 2.0), std::make_pair(1, 2));
    EXPECT_EQ(m.find(3.0, 0.5, 4, 1), std::make_pair(4, 1));
    EXPECT_EQ(m.find(3.0, 0.5), std::make_pair(3, 1));
    // A remembered cell that no longer holds it: searched.
    EXPECT_EQ(m.find(0.5, 3.5, 3, 2), std::make_pair(1, 4));
}

// A deformed, rotated mesh: every search result agrees with shapely's test of
// the quadrilateral, and points shapely puts in no cell find none.
TEST(TrapezoidMesh, DeformedMeshAgreesWithShapely) {
    const int32_t nx = 6, ny = 4;
    Mesh m(nx, ny);
    const double angle = 0.4;
    std::mt19937 random(4);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    for (int32_t i = 1; i <= ny + 1; ++i)
        for (int32_t j = 1; j <= nx + 1; ++j) {
            const double u = 500.0 * (j - 1) + 100.0 * jitter(random), w = 300.0 * (i - 1) + 60.0 * jitter(random);
            m.x(j, i) = 431000.0 + u * std::cos(angle) - w * std::sin(angle);
            m.y(j, i) = 6120000.0 + u * std::sin(angle) + w * std::cos(angle);
        }
    // The bounds tables rotate back: u along the mesh rows.
    m.sina = -std::sin(angle);
    m.cosa = std::cos(angle);
    m.bounds();
    std::vector<std::pair<double, double>> points;
    std::uniform_real_distribution<double> pu(-300.0, 3300.0), pw(-200.0, 1400.0);
    for (int k = 0; k < 400; ++k) {
        const double u = pu(random), w = pw(random);
        points.push_back({431000.0 + u * std::cos(angle) - w * std::sin(angle),
                          6120000.0 + u * std::sin(angle) + w * std::cos(angle)});
    }
    testsupport::TempDir dir;
    std::ostringstream text;
    text.precision(17);
    for (int32_t i = 1; i <= ny; ++i)
        for (int32_t j = 1; j <= nx; ++j)
            text << j << ' ' << i << ' ' << m.x(j, i) << ' ' << m.y(j, i) << ' ' << m.x(j + 1, i) << ' '
                 << m.y(j + 1, i) << ' ' << m.x(j + 1, i + 1) << ' ' << m.y(j + 1, i + 1) << ' ' << m.x(j, i + 1)
                 << ' ' << m.y(j, i + 1) << '\n';
    text << "points\n";
    for (auto [px, py] : points) text << px << ' ' << py << '\n';
    const std::string data = dir.write("cells.txt", text.str());
    const std::string script = R"PY(
import sys
from shapely.geometry import Point, Polygon
cells, points, part = [], [], 0
for line in open(sys.argv[1]):
    if line.startswith("points"):
        part = 1
        continue
    v = line.split()
    if not v:
        continue
    if part == 0:
        c = [float(q) for q in v[2:]]
        cells.append((int(v[0]), int(v[1]), Polygon([(c[0], c[1]), (c[2], c[3]), (c[4], c[5]), (c[6], c[7])])))
    else:
        points.append(Point(float(v[0]), float(v[1])))
for p in points:
    print(" ".join("%d,%d" % (j, i) for j, i, poly in cells if poly.covers(p)) or "none")
)PY";
    const auto out = oracle::run_python(dir, script, "'" + data + "'");
    ASSERT_TRUE(out.has_value()) << "shapely oracle did not run";
    std::istringstream lines(*out);
    int32_t j = 0, i = 0;
    int found = 0;
    for (auto [px, py] : points) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        auto [fj, fi] = m.find(px, py, j, i);
        if (line == "none") {
            EXPECT_EQ(fj, -1) << px << " " << py;
        } else {
            ++found;
            EXPECT_NE(line.find(std::to_string(fj) + "," + std::to_string(fi)), std::string::npos)
                << px << " " << py << " shapely: " << line;
        }
        if (fj > 0) {
            j = fj;
            i = fi;
        }
    }
    EXPECT_GT(found, 200);
}

TEST(VectorCross, ProductAndLength) {
    const double a1 = 1, a2 = 2, a3 = 3, b1 = -2, b2 = 0.5, b3 = 4;
    double c1 = 0, c2 = 0, c3 = 0, len = 0;
    VECCROSS(&a1, &a2, &a3, &b1, &b2, &b3, &c1, &c2, &c3, &len);
    EXPECT_EQ(c1, 2 * 4 - 3 * 0.5);
    EXPECT_EQ(c2, 3 * -2 - 1 * 4);
    EXPECT_EQ(c3, 1 * 0.5 - 2 * -2);
    EXPECT_DOUBLE_EQ(len, std::sqrt(c1 * c1 + c2 * c2 + c3 * c3));
}

// Each argument missing in turn, or a mesh of no cells: the conversion
// writes nothing, the cell test answers "not in the cell" and the search
// "no cell".
TEST(TrapezoidMesh, MissingArgumentsAndEmptyMeshes) {
    Mesh m = unit_squares(2, 2);
    m.convert();
    const std::vector<double> built = m.table;
    const double px = 0.5, py = 0.5, tol = m.tol;
    const int32_t one = 1, zero = 0;
    for (int skip = 0; skip <= 5; ++skip) {
        std::vector<double> table(built.size(), 7.0);
        double t = -3.0;
        const int32_t rows = skip == 5 ? zero : m.ny;
        CNVTRAPEZOID(skip == 0 ? nullptr : &m.nx, skip == 1 ? nullptr : &rows, skip == 2 ? nullptr : m.nodes.data(),
                     skip == 3 ? nullptr : table.data(), skip == 4 ? nullptr : &t);
        EXPECT_EQ(t, -3.0) << "argument " << skip;
        EXPECT_EQ(table[1], 7.0) << "argument " << skip;
    }
    for (int skip = -1; skip <= 7; ++skip) {
        const int32_t r = INTRAPEZOID(skip == 0 ? nullptr : &px, skip == 1 ? nullptr : &py, skip == 2 ? nullptr : &one,
                                      skip == 3 ? nullptr : &one, skip == 4 ? nullptr : &m.nx,
                                      skip == 5 ? nullptr : &m.ny, nullptr, nullptr, nullptr,
                                      skip == 6 ? nullptr : built.data(), nullptr, nullptr, skip == 7 ? nullptr : &tol);
        EXPECT_EQ(r, skip == -1 ? -1 : 0) << "argument " << skip;
    }
    for (int skip = -1; skip <= 12; ++skip) {
        int32_t j = 0, i = 0;
        double t = m.tol;
        const int32_t columns = skip == 11 ? 0 : m.nx, rows = skip == 12 ? 0 : m.ny;
        FINDTRAPEZOID(skip == 0 ? nullptr : &px, skip == 1 ? nullptr : &py, &j, &i, skip == 2 ? nullptr : &columns,
                      skip == 3 ? nullptr : &rows, skip == 4 ? nullptr : m.xs.data(),
                      skip == 5 ? nullptr : m.ys.data(), skip == 6 ? nullptr : m.nodes.data(),
                      skip == 7 ? nullptr : m.table.data(), skip == 8 ? nullptr : &m.sina,
                      skip == 9 ? nullptr : &m.cosa, skip == 10 ? nullptr : &t);
        EXPECT_EQ(std::make_pair(j, i), skip == -1 ? std::make_pair(1, 1) : std::make_pair(-1, -1))
            << "argument " << skip;
    }
}

} // namespace
