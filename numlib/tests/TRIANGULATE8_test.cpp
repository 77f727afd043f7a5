// Gridding by triangulation: TRIANGULATE8 and TRIANGULATE on point files made
// here. The exact "trngl.log" lines, which points are accepted, the failures,
// the output name, blanking outside the hull and by distance, blank nodes
// under the value transforms, points at one place, and the grid against
// gdal_grid's linear (Delaunay) interpolation of the same points, read back by
// GDAL through an EHdr description of the working grid.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/include/quantrel.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "numlib/tests/PointFileTesting.h"
#include "numlib/tests/TriangulationTesting.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using geosoft_test::field;
using geosoft_test::file_exists;
using geosoft_test::stored_elements;

// Blank value expected in output nodes whatever DUMMY the call passes, and also the default DUMMY
// here. Tests compare nodes with it for exact equality, so it has to stay the same 4-byte real
// that the gridding writes.
constexpr float kBlank = -1.0e32f;

using Point = point_file_test::PointRecord;

// A point file: X, Y as 8-byte reals (or 4-byte), then the channels; TAIL stray
// bytes of an incomplete record at the end.
std::string point_file(const testsupport::TempDir& dir, const std::string& name, const std::vector<Point>& points,
                       bool eight_byte = true, int tail = 0) {
    // TAIL bytes go after the last complete record. With 8-byte coordinates, a TAIL below 16
    // cannot even hold X and Y.
    std::string bytes = point_file_test::point_file_bytes(points, eight_byte);
    bytes.append(static_cast<size_t>(tail), '\x05');
    return dir.write(name, bytes);
}

// The arguments of one call.
struct Gridding {
    // The names are strings passed with an explicit length, so a test can include trailing blanks
    // or an embedded NUL and have them reach the routine.
    std::string outfile = "out.grd";
    std::string datafile = "points.bin";
    // The default grid covers 0..100 in X and Y: 11 nodes at spacing 10 each way, 121 nodes in
    // all. The point sets of most tests are laid out for this extent.
    double x0 = 0, y0 = 0, dx = 10, dy = 10;
    int32_t nx = 11, ny = 11;
    float radius = 0;
    int32_t zchan = 1;
    float dummy = kBlank;
    int32_t nchan = 1, xytype = 1, transform = 0, kx = 1;
    // -7 is a marker that lets a test see whether a failed call left ZMIN untouched. IER likewise
    // starts at 99, which is neither the 0 of success nor the -1 of failure.
    float zmin = -7, zmax = -7;
    int32_t ier = 99;

    // Resets the triangulation state before the call, so one gridding does not start from what the
    // previous one left. The fields are passed by address and keep their results: a second go() on
    // the same object starts with the IER, ZMIN and ZMAX of the first.
    Gridding& go() {
        RESET_TRIANGULATION_STATE();
        TRIANGULATE8(outfile.data(), static_cast<int32_t>(outfile.size()), &x0, &y0, &dx, &dy, &nx, &ny, &radius,
                     datafile.data(), static_cast<int32_t>(datafile.size()), &zchan, &dummy, &nchan, &xytype,
                     &transform, &kx, &zmin, &zmax, &ier);
        return *this;
    }
};

// Reads the log from the current folder, which the fixture points at its temporary folder. Without
// a readable log the result is empty, so check the size before indexing.
std::vector<std::string> log_lines() {
    std::ifstream in("trngl.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The nodes of a grid file written with KX = 1, row 1 (at Y0) first.
std::vector<float> grid_nodes(const std::string& path) { return stored_elements<float>(path); }

class Triangulate8Test : public ::testing::Test {
protected:
    // The order of these two members matters: `here` is initialised from `dir`, and being declared
    // later it is destroyed first, before the folder object it refers to.
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here{dir.path()};
};

// Points on the triangle (0, 0), (100, 0), (0, 100) and inside it.
std::vector<Point> triangle_points() {
    // The long side is the line x + y = 100, so with the default grid the nodes beyond it, such as
    // (100, 50) and (100, 100), lie outside the hull.
    return {{0, 0, {1}}, {100, 0, {2}}, {0, 100, {3}}, {30, 30, {4}}, {10, 60, {5}}};
}

TEST_F(Triangulate8Test, LogHoldsTheParametersAndCounts) {
    // Channels 1 and 3 are all zero, so reading the wrong channel would show up as a zero in the
    // logged range. The fourth point holds the dummy in channel 2 and is dropped, which leaves 4
    // points with values from 1.5 to 7.25. The outer points sit exactly on the grid's border:
    // 1000.5 + 3 * 10 = 1030.5 and 2000.25 + 2 * 12.5 = 2025.25.
    point_file(dir, "pts.bin",
               {{1000.5, 2000.25, {0, 1.5, 0}},
                {1030.5, 2000.25, {0, 7.25, 0}},
                {1000.5, 2025.25, {0, 3, 0}},
                {1020.5, 2020.25, {0, -9999, 0}},
                {1020.5, 2010.25, {0, 2, 0}}});
    Gridding r;
    r.datafile = "pts.bin   "; // trailing blanks in the passed length
    r.x0 = 1000.5;
    r.y0 = 2000.25;
    r.dx = 10;
    r.dy = 12.5;
    r.nx = 4;
    r.ny = 3;
    r.zchan = 2;
    r.nchan = 3;
    r.dummy = -9999;
    r.go();
    ASSERT_EQ(r.ier, 0);
    // The whole log is compared, so an additional line fails as well. The three lowest points
    // (1.5, 2 and 3) are not on one line, hence no lines about the first, second and third point
    // follow the range.
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               " X origin      1000.50",
                               " Y origin        2000.25",
                               " X cell size      10.0000",
                               " Y cell size      12.5000",
                               " Num columns       4",
                               " Num rows       3",
                               " Z channel      2",
                               " Max channel      3",
                               " null data    -9999.000",
                               " readbindata : pts.bin   ",
                               " num data :        4",
                               " num data :        4",
                               " zmin,zmax :       1.5000      7.2500",
                           }));
}

TEST_F(Triangulate8Test, ALogThatCannotBeWrittenDoesNotStopTheGridding) {
    // A folder that already has the log's name makes opening the log for writing fail.
    std::filesystem::create_directory("trngl.log");
    point_file(dir, "points.bin", triangle_points());
    Gridding r;
    r.go();
    EXPECT_EQ(r.ier, 0);
    EXPECT_EQ(grid_nodes("out.grd").size(), 121u);
}

TEST_F(Triangulate8Test, PointsOnTheBorderAreKeptAndOthersFiltered) {
    // Extent 0..100 x 0..100. Accepted: the four corners exactly, one inside.
    std::vector<Point> points = {
        {0, 0, {1}}, {100, 0, {2}}, {100, 100, {3}}, {0, 100, {4}}, {50, 40, {5}},
        {100.000001, 50, {6}},                        // beyond XMAX
        {50, -1e-9, {7}},                             // below Y0
        {40, 60, {kBlank}},                           // the dummy
        {std::numeric_limits<double>::quiet_NaN(), 50, {8}}, // no position
    };
    // The 11 stray bytes are shorter than the coordinates of one record and must not turn into a
    // tenth point.
    point_file(dir, "points.bin", points, true, 11);
    Gridding r;
    r.go();
    ASSERT_EQ(r.ier, 0);
    const std::vector<std::string> log = log_lines();
    ASSERT_GE(log.size(), 13u);
    EXPECT_EQ(log[10], " num data :        5");
    EXPECT_EQ(log[8], " null data ************") << "-1e32 does not fit F12.3";
    // The rejected points carry 6, 7, 8 and the dummy, so accepting one of them would widen this
    // range as well as raise the count. The border test has no tolerance: 1e-6 beyond XMAX or 1e-9
    // below Y0 is already outside.
    EXPECT_EQ(log[12], " zmin,zmax :       1.0000      5.0000");
}

TEST_F(Triangulate8Test, TransformsSkipAndChangeValues) {
    // Logarithm: 0 and -1 are skipped. Signed logarithm: 0.5 stays, 2 becomes
    // 1 + ln 2, -3 becomes -1 - ln 3.
    std::vector<Point> points = {{0, 0, {0.5f}}, {100, 0, {2}}, {0, 100, {-3}}, {50, 50, {0}}, {20, 20, {-1}}};
    point_file(dir, "points.bin", points);
    Gridding r;
    r.transform = 2;
    r.go();
    // Only 0.5 and 2 have a logarithm; -3, 0 and -1 are skipped. Two points cannot form a
    // triangle, so the call fails and the log ends at the count, with no range line.
    EXPECT_EQ(r.ier, -1) << "only 2 positive values";
    EXPECT_EQ(log_lines().back(), " num data :        2");

    r.transform = 3;
    r.go();
    ASSERT_EQ(r.ier, 0);
    const std::vector<std::string> log = log_lines();
    EXPECT_EQ(log[10], " num data :        5");
    // The logged range is in transformed values: -1 - ln 3 = -2.0986 and 1 + ln 2 = 1.6931.
    EXPECT_EQ(log[12], " zmin,zmax :      -2.0986      1.6931");
    // Back-transformed, node (1, 1) holds 0.5 again and node (11, 1) about 2.
    const std::vector<float> g = grid_nodes("out.grd");
    // These three nodes coincide with data points. 0.5 is unchanged by the signed logarithm and is
    // compared more tightly; 2 and -3 go through a logarithm and back, hence the tolerance. Index
    // 110 = 10 * 11 is the first node of row 11, at (0, 100).
    EXPECT_FLOAT_EQ(g[0], 0.5f);
    EXPECT_NEAR(g[10], 2.0f, 1e-5);
    EXPECT_NEAR(g[110], -3.0f, 1e-5);
}

TEST_F(Triangulate8Test, FailuresWriteNoGrid) {
    // An empty point list means that no point file is written for that case.
    struct Case {
        const char* what;
        std::vector<Point> points;
        int32_t zchan, nchan;
        const char* datafile;
        const char* last_log_line;
    };
    // In the collinear case the search for a first triangle logs the three lowest points, (0, 0)
    // to (20, 20), and then finds no point off their line, so the third point is the last log
    // line.
    const Case cases[] = {
        {"two points", {{0, 0, {1}}, {100, 100, {2}}}, 1, 1, "points.bin", " num data :        2"},
        {"a missing point file", {}, 1, 1, "absent.bin", " num data :        0"},
        {"ZCHAN beyond NCHAN", triangle_points(), 2, 1, "points.bin", " num data :        0"},
        {"ZCHAN 0", triangle_points(), 0, 1, "points.bin", " num data :        0"},
        {"all points on a line",
         {{0, 0, {1}}, {10, 10, {2}}, {20, 20, {3}}, {30, 30, {4}}},
         1,
         1,
         "points.bin",
         " third point :      20.0000     20.0000"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("points.bin");
        if (!c.points.empty()) point_file(dir, "points.bin", c.points);
        Gridding r;
        r.zchan = c.zchan;
        r.nchan = c.nchan;
        r.datafile = c.datafile;
        r.go();
        EXPECT_EQ(r.ier, -1) << c.what;
        EXPECT_FALSE(file_exists("out.grd")) << c.what;
        // A failed call leaves ZMIN as the caller set it.
        EXPECT_EQ(r.zmin, -7.0f) << c.what;
        EXPECT_EQ(log_lines().back(), c.last_log_line) << c.what;
    }
}

TEST_F(Triangulate8Test, OutputNameRules) {
    point_file(dir, "points.bin", triangle_points());
    struct Case {
        std::string outfile;
        const char* written;
        int32_t ier;
    };
    // Names holding a NUL are built with an explicit length, since construction from a plain
    // literal would stop at the NUL; "cut.grd", the NUL and the 10 characters after it make 18. A
    // null `written` means that no file may appear.
    const Case cases[] = {
        {"x", "outfile.grd", 0},
        {"     ", "outfile.grd", 0},
        {std::string("cut.grd\0rest of it", 18), "cut.grd", 0},
        {"named.grd   ", "named.grd", 0},
        {"ab", nullptr, -1}, // too short for the grid writer
        {std::string("\0abcdef", 7), "outfile.grd", 0}, // empty before its NUL, as a blank name
    };
    for (const Case& c : cases) {
        // Clears the output of the previous case, including a possible file "ab" without
        // extension, so that the count below sees only what this call wrote.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().extension() == ".grd" || entry.path().filename() == "ab") std::filesystem::remove(entry);
        Gridding r;
        r.outfile = c.outfile;
        r.go();
        EXPECT_EQ(r.ier, c.ier) << c.outfile;
        int grids = 0;
        // Counts every entry except the input and the log, so a grid written under an unexpected
        // name is noticed too.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            grids += entry.path().filename() != "points.bin" && entry.path().filename() != "trngl.log";
        EXPECT_EQ(grids, c.written ? 1 : 0) << c.outfile;
        if (!c.written) continue;
        EXPECT_TRUE(file_exists(c.written)) << c.outfile;
    }
}

TEST_F(Triangulate8Test, CollinearFirstPointsAreLoggedAndExchanged) {
    // In order of value the first three lie on the line y = x; the fourth does not.
    point_file(dir, "points.bin", {{0, 0, {1}}, {50, 50, {2}}, {100, 100, {3}}, {0, 100, {4}}, {100, 0, {5}}});
    Gridding r;
    r.go();
    ASSERT_EQ(r.ier, 0);
    const std::vector<std::string> log = log_lines();
    // The usual 13 lines plus three for the collinear points.
    ASSERT_EQ(log.size(), 16u);
    EXPECT_EQ(log[13], " first point :       0.0000      0.0000");
    EXPECT_EQ(log[14], " second point :      50.0000     50.0000");
    EXPECT_EQ(log[15], " third point :     100.0000    100.0000");
    // The square is covered: no node blank, and the corners keep their values.
    const std::vector<float> g = grid_nodes("out.grd");
    // The data run from 1 to 5 and a blank is -1e32, so a positive value means the node was
    // interpolated.
    for (const float v : g) EXPECT_GT(v, 0.0f);
    EXPECT_EQ(g[0], 1.0f);
    EXPECT_EQ(g[10], 5.0f);
    EXPECT_EQ(g[110], 4.0f);
    EXPECT_EQ(g[120], 3.0f);
}

TEST_F(Triangulate8Test, NodesOutsideTheHullAndFarFromVerticesAreBlank) {
    // The triangle (0, 0), (100, 0), (0, 100) with two inner points, values of
    // the plane z = 3 + 0.5 x - 0.25 y.
    const auto plane = [](double x, double y) { return 3 + 0.5 * x - 0.25 * y; };
    // Linear interpolation reproduces a plane exactly in any triangle, so the expected node values
    // do not depend on how the points were triangulated. Only the blanking by distance does, which
    // is why qhull's triangles are needed for it.
    std::vector<double> px{0, 100, 0, 30, 10}, py{0, 0, 100, 30, 60};
    std::vector<Point> points;
    for (size_t k = 0; k < px.size(); ++k) points.push_back({px[k], py[k], {static_cast<float>(plane(px[k], py[k]))}});
    point_file(dir, "points.bin", points);
    // With RADIUS 30 a node is blank unless a vertex of its Delaunay triangle
    // (qhull's) lies nearer than 30; nodes on an arc whose two triangles
    // disagree are not checked.
    const auto qhull = triangulation_testing::qhull_triangles(px, py);
    if (!qhull) FAIL() << "qdelaunay absent or failed";
    // Tells whether a node should be blank at RADIUS 30. The result is empty if two triangles
    // sharing the node disagree, or if no triangle holds it. The corner numbers in `tri` count
    // from 1, and the corners run counterclockwise, so a node is inside when it is on the left of,
    // or on, each side.
    const auto far_from_vertices = [&](double x, double y) -> std::optional<bool> {
        std::optional<bool> far;
        for (const auto& tri : *qhull) {
            bool inside = true;
            for (int e = 0; e < 3; ++e) {
                const size_t a = static_cast<size_t>(tri[e] - 1), b = static_cast<size_t>(tri[(e + 1) % 3] - 1);
                inside &= triangulation_testing::orient(px[a], py[a], px[b], py[b], x, y) >= 0;
            }
            if (!inside) continue;
            bool near = false;
            // The comparison is strict. Node (30, 0) lies in the triangle (0, 0), (100, 0), (30,
            // 30); its nearest corners are exactly 30 away, so it counts as far and must be blank.
            for (const int32_t v : tri) near |= std::hypot(px[static_cast<size_t>(v - 1)] - x, py[static_cast<size_t>(v - 1)] - y) < 30.0;
            if (far && *far != !near) return std::nullopt;
            far = !near;
        }
        return far;
    };
    int blank_by_distance = 0;
    // Zero and negative radii set no distance limit, and 1e6 exceeds every distance here, so the
    // first three runs must blank only the nodes outside the hull.
    for (const float radius : {0.0f, -5.0f, 1e6f, 30.0f}) {
        Gridding r;
        r.radius = radius;
        r.go();
        ASSERT_EQ(r.ier, 0);
        const std::vector<float> g = grid_nodes("out.grd");
        ASSERT_EQ(g.size(), 121u);
        float lowest = 1e30f, highest = -1e30f;
        for (int32_t j = 1; j <= 11; ++j)
            for (int32_t i = 1; i <= 11; ++i) {
                const double x = (i - 1) * 10.0, y = (j - 1) * 10.0;
                const float v = g[static_cast<size_t>((j - 1) * 11 + i - 1)];
                // Nodes on x + y = 100 itself belong to the hull and must hold a value.
                if (x + y > 100) {
                    EXPECT_EQ(v, kBlank) << radius << ": outside the hull " << x << " " << y;
                    continue;
                }
                if (radius == 30.0f) {
                    const std::optional<bool> far = far_from_vertices(x, y);
                    // For an undecided node a blank is accepted, but if it holds a value, that
                    // value still has to lie on the plane and counts towards the range.
                    if (!far && v == kBlank) continue;
                    if (far && *far) {
                        EXPECT_EQ(v, kBlank) << x << " " << y;
                        ++blank_by_distance;
                        continue;
                    }
                }
                EXPECT_NEAR(v, plane(x, y), 2e-5) << radius << ": " << x << " " << y;
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        // ZMIN and ZMAX describe the non-blank nodes of the finished grid, not the input points,
        // so they are rebuilt here from the nodes. The grid file must carry the same minimum.
        EXPECT_EQ(r.zmin, lowest);
        EXPECT_EQ(r.zmax, highest);
        EXPECT_EQ(field<float>("out.grd", 160), lowest);
    }
    // Guards against a run in which the distance check never applied and the loop above proved
    // nothing about it.
    EXPECT_GT(blank_by_distance, 3) << "the fixture blanks nodes by distance";
}

TEST_F(Triangulate8Test, BlankNodesStayBlankUnderEveryTransformAndDummy) {
    point_file(dir, "points.bin", triangle_points());
    for (const int32_t transform : {0, 2, 3}) {
        for (const float dummy : {kBlank, -9999.0f, 0.0f}) {
            Gridding r;
            r.transform = transform;
            r.dummy = dummy;
            r.go();
            ASSERT_EQ(r.ier, 0);
            const std::vector<float> g = grid_nodes("out.grd");
            SCOPED_TRACE(std::to_string(transform) + " " + std::to_string(dummy));
            EXPECT_EQ(g[120], kBlank) << "node (100, 100) lies outside the hull";
            // Index 65 = 5 * 11 + 10 is the last node of row 6.
            EXPECT_EQ(g[65], kBlank) << "node (100, 50)";
            // The data run from 1 to 5. Were a blank counted in the range, or put through the
            // inverse logarithm, where a power of -1e32 gives 0, ZMIN would fall below this bound.
            EXPECT_GT(r.zmin, 0.5f);
            EXPECT_LT(r.zmax, 6.0f);
        }
    }
}

TEST_F(Triangulate8Test, APointAtThePlaceOfAnEarlierOneIsDroppedAndTheRestUsed) {
    std::vector<Point> points;
    std::mt19937 rng(6);
    std::uniform_real_distribution<double> u(0, 100);
    // The values rise from 1 to 100.5 in steps of 0.5 and are all different, so the order by
    // value, which decides between points at one place, is unambiguous.
    for (int k = 0; k < 200; ++k) points.push_back({u(rng), u(rng), {static_cast<float>(k) * 0.5f + 1}});
    point_file(dir, "points.bin", points);
    Gridding plain;
    plain.outfile = "plain.grd";
    plain.go();
    ASSERT_EQ(plain.ier, 0);

    // Point 10 repeated with a higher value: the lower one, the original, is kept.
    std::vector<Point> repeated = points;
    repeated.push_back({points[9].x, points[9].y, {500}});
    point_file(dir, "points.bin", repeated);
    Gridding r;
    r.outfile = "repeated.grd";
    r.go();
    ASSERT_EQ(r.ier, 0);
    // The count still includes the repeated point; it is dropped only later, during triangulation.
    EXPECT_EQ(log_lines()[11], " num data :      201");
    // Comparing whole files shows that the dropped point left no trace in the nodes or in the
    // header.
    EXPECT_EQ(testsupport::TempDir::read("repeated.grd"), testsupport::TempDir::read("plain.grd"));

    // Repeated with a lower value: that one is kept instead.
    repeated.back().channels[0] = -20;
    point_file(dir, "points.bin", repeated);
    std::vector<Point> replaced = points;
    replaced[9].channels[0] = -20;
    r.outfile = "lower.grd";
    r.go();
    // Both griddings read the same file name, so the call on `repeated` has to come before this
    // overwrites its input.
    point_file(dir, "points.bin", replaced);
    plain.outfile = "replaced.grd";
    plain.go();
    ASSERT_EQ(r.ier, 0);
    EXPECT_EQ(testsupport::TempDir::read("lower.grd"), testsupport::TempDir::read("replaced.grd"));
}

TEST_F(Triangulate8Test, SinglePrecisionEntryGivesTheSameGridFromFourByteCoordinates) {
    std::vector<Point> points;
    std::mt19937 rng(2);
    // The grid spans 12.5..605 by -2.25..554, so some of these points can fall outside it, and
    // both entries have to filter them alike.
    std::uniform_real_distribution<double> u(-50, 650);
    for (int k = 0; k < 300; ++k) {
        const double x = u(rng), y = u(rng);
        points.push_back({x, y, {static_cast<float>(x * 0.1), static_cast<float>(std::sin(x / 90) * y)}});
    }
    // Writes 4-byte coordinates, which the 8-byte entry is told about through XYTYPE 0.
    // TRIANGULATE has no such argument.
    point_file(dir, "points.bin", points, false);
    Gridding r;
    r.outfile = "eight.grd";
    r.x0 = 12.5;
    r.y0 = -2.25;
    r.dx = 7.5;
    r.dy = 6.25;
    r.nx = 80;
    r.ny = 90;
    r.radius = 40;
    r.zchan = 2;
    r.nchan = 2;
    r.xytype = 0;
    r.go();
    ASSERT_EQ(r.ier, 0);

    const std::string single_name = "single.grd";
    // These four numbers are exact in 4-byte reals, so both entries work with identical grid
    // geometry and the files can be compared byte for byte.
    const float x0 = 12.5f, y0 = -2.25f, dx = 7.5f, dy = 6.25f;
    float zmin = 0, zmax = 0;
    int32_t ier = 99;
    // This call does not go through go(), so it has to reset the state itself.
    RESET_TRIANGULATION_STATE();
    TRIANGULATE(single_name.data(), static_cast<int32_t>(single_name.size()), &x0, &y0, &dx, &dy, &r.nx, &r.ny,
                &r.radius, r.datafile.data(), static_cast<int32_t>(r.datafile.size()), &r.zchan, &r.dummy, &r.nchan,
                &r.transform, &r.kx, &zmin, &zmax, &ier);
    ASSERT_EQ(ier, 0);
    EXPECT_EQ(zmin, r.zmin);
    EXPECT_EQ(zmax, r.zmax);
    EXPECT_EQ(testsupport::TempDir::read("single.grd"), testsupport::TempDir::read("eight.grd"));
}

// Reads an "x y z" listing of gdal_translate -of XYZ into a map keyed by node (i, j).
std::map<std::pair<int, int>, double> xyz_nodes(const std::string& text, double x0, double y0, double dx, double dy) {
    // Rounding to the nearest node absorbs small errors in the printed coordinates. Keying by node
    // also makes the row order of the two listings irrelevant.
    std::map<std::pair<int, int>, double> nodes;
    std::istringstream in(text);
    double x, y, z;
    while (in >> x >> y >> z) nodes[{static_cast<int>(std::lround((x - x0) / dx)), static_cast<int>(std::lround((y - y0) / dy))}] = z;
    return nodes;
}

TEST_F(Triangulate8Test, AgreesWithGdalGridLinear) {
    if (!oracle::program_exists("/usr/bin/gdal_grid") || !oracle::program_exists("/usr/bin/gdal_translate"))
        FAIL() << "GDAL absent";
    const double x0 = 500000, y0 = 7000000, dx = 10, dy = 10;
    const int32_t nx = 120, ny = 90;
    std::mt19937 rng(77);
    // The grid reaches x0 + 1190 and y0 + 890, and the points stay 5 inside it on each side. All
    // are accepted, while the outermost ring of nodes lies outside the hull, so blanks are
    // compared too.
    std::uniform_real_distribution<double> ux(x0 + 5, x0 + 1185), uy(y0 + 5, y0 + 885);
    std::vector<Point> points;
    std::string csv = "x,y,z\n";
    // 17 significant digits carry an 8-byte real through text unchanged, and 9 do so for a 4-byte
    // real, so GDAL starts from the same values.
    char line[128];
    for (int k = 0; k < 2000; ++k) {
        const double x = ux(rng), y = uy(rng);
        const float z = static_cast<float>(1000 + 80 * std::sin((x - x0) / 150) * std::cos((y - y0) / 110));
        points.push_back({x, y, {z}});
        // GDAL gets the points relative to the origin: its Delaunay triangulation
        // (qhull) lifts the points onto a paraboloid, which at survey coordinates
        // of 10^6 loses the precision to choose between nearly cocircular nodes.
        std::snprintf(line, sizeof line, "%.17g,%.17g,%.9g\n", x - x0, y - y0, static_cast<double>(z));
        csv += line;
    }
    point_file(dir, "points.bin", points);
    dir.write("points.csv", csv);
    // Tells GDAL which CSV columns are the coordinates. The layer name has to match the -l option
    // of gdal_grid below.
    dir.write("points.vrt", "<OGRVRTDataSource><OGRVRTLayer name=\"points\"><SrcDataSource>points.csv</SrcDataSource>"
                            "<GeometryType>wkbPoint</GeometryType>"
                            "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\"/>"
                            "</OGRVRTLayer></OGRVRTDataSource>\n");
    Gridding r;
    r.outfile = "ours.grd";
    r.x0 = x0;
    r.y0 = y0;
    r.dx = dx;
    r.dy = dy;
    r.nx = nx;
    r.ny = ny;
    r.kx = -2; // northern row first, as an EHdr raster
    r.go();
    ASSERT_EQ(r.ier, 0);
    std::ostringstream hdr;
    hdr.precision(17);
    // SKIPBYTES steps over the 512-byte header of the grid. ULXMAP and ULYMAP give the centre of
    // the upper left cell, here the northernmost row at y0 + 89 * 10 = 7000890, which fits the row
    // order chosen by KX = -2.
    hdr << "BYTEORDER I\nLAYOUT BIL\nNROWS " << ny << "\nNCOLS " << nx << "\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\n"
        << "SKIPBYTES 512\nULXMAP " << x0 << "\nULYMAP " << y0 + (ny - 1) * dy << "\nXDIM " << dx << "\nYDIM " << dy
        << "\nNODATA -1e32\n";
    dir.write("ours.hdr", hdr.str());

    const std::string q = " >/dev/null 2>&1";
    ASSERT_TRUE(oracle::run("gdal_translate -q -of XYZ -co SIGNIFICANT_DIGITS=12 ours.grd ours.xyz" + q));
    std::ostringstream grid;
    grid.precision(17);
    // gdal_grid takes the outer edges of the raster and interpolates at cell centres, so the
    // extent reaches half a cell beyond the nodes: -5 to 1195 in 120 cells puts the centres at 0,
    // 10, ..., 1190. With radius=0 a node outside the triangulation gets the nodata value rather
    // than that of a nearest point.
    grid << "gdal_grid -q -l points -zfield z"
         << " -a linear:radius=0:nodata=-9999 -ot Float64 -txe " << -dx / 2 << " " << (nx - 0.5) * dx << " -tye "
         << -dy / 2 << " " << (ny - 0.5) * dy << " -outsize " << nx << " " << ny
         << " points.vrt gdal.tif" << q;
    ASSERT_TRUE(oracle::run(grid.str())) << grid.str();
    ASSERT_TRUE(oracle::run("gdal_translate -q -of XYZ -co SIGNIFICANT_DIGITS=12 gdal.tif gdal.xyz" + q));

    const auto ours = xyz_nodes(testsupport::TempDir::read(dir.file("ours.xyz")), x0, y0, dx, dy);
    // GDAL's points were written relative to the origin, so its nodes are keyed from (0, 0) and
    // ours from (x0, y0).
    const auto theirs = xyz_nodes(testsupport::TempDir::read(dir.file("gdal.xyz")), 0, 0, dx, dy);
    // A full count also shows that no two listed nodes fell on the same key.
    ASSERT_EQ(ours.size(), static_cast<size_t>(nx * ny));
    ASSERT_EQ(theirs.size(), ours.size());
    int compared = 0;
    for (const auto& [node, value] : ours) {
        ASSERT_TRUE(theirs.count(node)) << node.first << " " << node.second;
        const double other = theirs.at(node);
        if (other == -9999) {
            // Blanks are recognised by a threshold, since the value has been through decimal text.
            // Blanks must agree in both directions: where GDAL has a value, ours must have one
            // too.
            EXPECT_LT(value, -1e30) << "blank: " << node.first << " " << node.second;
            continue;
        }
        ASSERT_GT(value, -1e30) << node.first << " " << node.second;
        // Both nodes are rounded to 4-byte reals (spacing 6.1e-5 near 1000).
        EXPECT_NEAR(value, other, 1.3e-4) << node.first << " " << node.second;
        ++compared;
    }
    // At least 9720 of the 10800 nodes must be exceeded, so the agreement cannot come from two
    // mostly blank grids.
    EXPECT_GT(compared, nx * ny * 9 / 10);
}

} // namespace
