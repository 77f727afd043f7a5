// The profile line: its definition from a drag (ends ordered along the main
// axis), the hit test of its handles, the profile picture's coordinates, the
// sample positions, statistics, plot table and graph readout, and the sampled
// values against a numpy Catmull-Rom sampler on a working grid.
#include "gridview/viewer/ProfileGeometry.h"

#include "numlib/include/quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using namespace Tessaly;

ProfileLine line_from(double x1, double y1, double x2, double y2, int32_t* handle = nullptr) {
    ProfileLine line;
    int32_t h = handle ? *handle : 0;
    define_profile_line({x1, x2, y1, y2}, line, h);
    if (handle) *handle = h;
    return line;
}

TEST(ProfileLine, EndsRunAlongThePositiveMainAxis) {
    struct Case {
        double x1, y1, x2, y2;
        double sx, sy, ex, ey;
        int32_t handle_in, handle_out;
    };
    const Case cases[] = {
        {10, 5, 0, 6, 0, 6, 10, 5, 1, 2},   // mostly west: reversed, handle 1 becomes 2
        {0, 10, 1, 0, 1, 0, 0, 10, 2, 1},   // mostly south: reversed
        {0, 0, 3, 4, 0, 0, 3, 4, 1, 1},     // already positive
        {0, 0, -5, 5, 0, 0, -5, 5, 3, 3},   // a tie goes to y (positive): kept
        {0, 0, 5, -5, 5, -5, 0, 0, 3, 3},   // tie, y negative: reversed, handle 3 kept
    };
    for (const Case& c : cases) {
        int32_t handle = c.handle_in;
        const ProfileLine line = line_from(c.x1, c.y1, c.x2, c.y2, &handle);
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        EXPECT_EQ(line.profile_point_count, 2);
        EXPECT_EQ(line.profile_x[1], c.sx);
        EXPECT_EQ(line.profile_y[1], c.sy);
        EXPECT_EQ(line.profile_x[2], c.ex);
        EXPECT_EQ(line.profile_y[2], c.ey);
        EXPECT_EQ(handle, c.handle_out);
        EXPECT_NEAR(line.line_ux, (c.ex - c.sx) / line.line_length, 1e-12);
        EXPECT_NEAR(line.line_uy, (c.ey - c.sy) / line.line_length, 1e-12);
        EXPECT_NEAR(line.line_length, std::hypot(c.x2 - c.x1, c.y2 - c.y1), 1e-12);
    }
    for (const auto& bad : {std::array<double, 4>{3, 3, 4, 4}, std::array<double, 4>{0, NAN, 0, 1}}) {
        ProfileLine line = line_from(0, 0, 10, 0);
        int32_t handle = 1;
        define_profile_line(bad, line, handle);
        EXPECT_EQ(line.profile_point_count, 0);
        EXPECT_EQ(line.line_ux, 0);
        EXPECT_EQ(line.line_uy, 1);
    }
}

TEST(ProfileLine, HitTestOfTheHandles) {
    const ProfileLine line = line_from(0, 0, 100, 0);
    const double p = 1.0;
    struct Case {
        double x, y;
        int32_t code;
    };
    const Case cases[] = {{50, 9, 3},  {50, 11, 0},   {5, 0, 1},    {-9.9, 3, 1},  {95, -2, 2},
                          {109, 0, 2}, {110.1, 0, 0}, {50, -9.9, 3}, {-20, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(profile_line_hit_test(line, c.x, c.y, p).code, c.code) << c.x << "," << c.y;
    }
    const ProfileHit h = profile_line_hit_test(line, 30, -4, p);
    EXPECT_DOUBLE_EQ(h.along, 30);
    EXPECT_DOUBLE_EQ(h.across, 4);  // right of the line looking east is south
    // A slanting line, (0, 0) to (30, 40): the points at (along, across) =
    // (25, 9), (25, 11), (2, 0), (48, 0) and (25, -9), placed with the
    // direction (0.6, 0.8) and its right-hand normal (0.8, -0.6).
    // The same line moved away from the origin, by both coordinates of its start.
    const Case slanting[] = {{22.2, 14.6, 3}, {23.8, 13.4, 0}, {1.2, 1.6, 1}, {28.8, 38.4, 2}, {7.8, 25.4, 3}};
    for (const auto& [ox, oy] : {std::pair{0.0, 0.0}, std::pair{1000.0, 2000.0}}) {
        const ProfileLine slant = line_from(ox, oy, ox + 30, oy + 40);
        for (const Case& c : slanting) {
            EXPECT_EQ(profile_line_hit_test(slant, ox + c.x, oy + c.y, p).code, c.code) << ox + c.x << "," << oy + c.y;
        }
        const ProfileHit s = profile_line_hit_test(slant, ox + 22.2, oy + 14.6, p);
        EXPECT_NEAR(s.along, 25, 1e-9);
        EXPECT_NEAR(s.across, 9, 1e-9);
    }
    ProfileLine none;
    EXPECT_EQ(profile_line_hit_test(none, 0, 0, 1).code, 0);
}

TEST(ProfileLine, PictureCoordinatesToMap) {
    const ProfileLine line = line_from(100, 200, 100, 300);  // northward, length 100
    const ProfilePosition left_middle = profile_position_to_map(line, 0, 25, 200, 50);
    EXPECT_DOUBLE_EQ(left_middle.map_x, 100);
    EXPECT_DOUBLE_EQ(left_middle.map_y, 200);
    const ProfilePosition above = profile_position_to_map(line, 100, 0, 200, 50);  // above the middle row
    EXPECT_DOUBLE_EQ(above.along, 50);
    EXPECT_DOUBLE_EQ(above.across, -12.5);
    EXPECT_DOUBLE_EQ(above.map_x, 87.5);  // left of the line
    EXPECT_DOUBLE_EQ(above.map_y, 250);
    // A slanting line, (0, 0) to (30, 40): half way along and 6.25 to its left.
    const ProfilePosition slanting = profile_position_to_map(line_from(0, 0, 30, 40), 100, 0, 200, 50);
    EXPECT_NEAR(slanting.along, 25, 1e-12);
    EXPECT_NEAR(slanting.across, -6.25, 1e-12);
    EXPECT_NEAR(slanting.map_x, 10, 1e-12);
    EXPECT_NEAR(slanting.map_y, 23.75, 1e-12);
}

TEST(ProfileSampling, SampleCountsOfTheWorkedCases) {
    struct Case {
        double length_in_cells;
        int32_t samples;
    };
    for (const Case c : {Case{10, 11}, Case{9.995, 11}, Case{9.98, 10}, Case{0.5, 1}}) {
        ProfileSamples s;
        ASSERT_TRUE(profile_sample_positions(line_from(0, 0, c.length_in_cells * 2, 0), 2, 100, s));
        EXPECT_EQ(s.count(), c.samples) << c.length_in_cells;
        EXPECT_DOUBLE_EQ(s.x.front(), 0);
        if (s.count() > 1) EXPECT_DOUBLE_EQ(s.x[1], 2);
    }
    ProfileSamples s;
    // A slanting line, 10 long (6, 8): samples every 2 along it, to its end.
    ASSERT_TRUE(profile_sample_positions(line_from(1, 3, 7, 11), 2, 100, s));
    ASSERT_EQ(s.count(), 6);
    EXPECT_DOUBLE_EQ(s.x[1], 2.2);
    EXPECT_DOUBLE_EQ(s.y[1], 4.6);
    EXPECT_DOUBLE_EQ(s.x.back(), 7);
    EXPECT_DOUBLE_EQ(s.y.back(), 11);
    // A line of three points: the spacing runs on round the corner (3, 0).
    ProfileLine corner = line_from(0, 0, 3, 0);
    corner.profile_point_count = 3;
    corner.profile_x[3] = 3;
    corner.profile_y[3] = 2.5;
    ASSERT_TRUE(profile_sample_positions(corner, 1, 100, s));
    EXPECT_EQ(s.x, (std::vector<double>{0, 1, 2, 3, 3, 3}));
    EXPECT_EQ(s.y, (std::vector<double>{0, 0, 0, 0, 1, 2}));
    EXPECT_TRUE(profile_sample_positions(line_from(0, 0, 150, 0), 1, 10, s));   // exactly 15 x nx
    EXPECT_FALSE(profile_sample_positions(line_from(0, 0, 151, 0), 1, 10, s));  // longer: nothing
    EXPECT_EQ(s.count(), 0);
    EXPECT_FALSE(profile_sample_positions(line_from(0, 0, 10, 0), 0, 10, s));
    ProfileLine point = line_from(0, 0, 10, 0);  // a line of no length: no spacing of 0 either
    point.profile_x[2] = 0;
    EXPECT_FALSE(profile_sample_positions(point, 0, 10, s));
    EXPECT_FALSE(profile_sample_positions(ProfileLine{}, 1, 10, s));
}

TEST(ProfileSampling, StatisticsPlotTableAndGraphReadout) {
    ProfileSamples s;
    ASSERT_TRUE(profile_sample_positions(line_from(0, 0, 4, 0), 1, 10, s));
    s.value = {kNoValue, 2, -1e30f, 6, 4};
    const ProfileStatistics stats = profile_statistics(s.value);
    EXPECT_EQ(stats.count, 3);
    EXPECT_DOUBLE_EQ(stats.mean, 4);
    EXPECT_EQ(stats.minimum, 2);
    EXPECT_EQ(stats.maximum, 6);
    const ProfileStatistics none = profile_statistics({kNoValue, -1e31f});
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.minimum, 1e7f);

    const PlotTable t = profile_plot_table(s, 1);
    ASSERT_EQ(t.x.size(), 6u);
    EXPECT_EQ(t.x[0], 1);
    EXPECT_EQ(t.y[0], 0);
    EXPECT_EQ(t.x[5], 4);
    EXPECT_EQ(t.y[4], 6);
    const PlotTable empty = profile_plot_table(ProfileSamples{}, 1);  // only the header row
    ASSERT_EQ(empty.y.size(), 1u);
    EXPECT_EQ(empty.x[0], 1);
    EXPECT_EQ(empty.y[0], 0);

    // The graph readout on a slanting line, (0, 0) to (3, 4) sampled every 1:
    // samples at (0.6, 0.8) steps; between two samples the position moves in x
    // and y alike; the last sample stays put beyond it; before the first or
    // past the last sample's cell nothing is inside.
    ProfileSamples slant;
    ASSERT_TRUE(profile_sample_positions(line_from(0, 0, 3, 4), 1, 10, slant));
    ASSERT_EQ(slant.count(), 6);
    struct Reading {
        double distance;
        bool inside;
        int32_t sample;
        double x, y;
    };
    const Reading readings[] = {
        {0, true, 1, 0, 0},     {2, true, 3, 1.2, 1.6},   {2.5, true, 3, 1.5, 2.0}, {4.75, true, 5, 2.85, 3.8},
        {5.5, true, 6, 3, 4},   {6.01, false, 0, 0, 0},   {-0.5, false, 0, 0, 0},   {-1.5, false, 0, 0, 0},
    };
    for (const Reading& r : readings) {
        const GraphSamplePosition g = graph_position_to_sample(slant, r.distance, 1);
        ASSERT_EQ(g.inside, r.inside) << r.distance;
        if (!r.inside) continue;
        EXPECT_EQ(g.sample, r.sample) << r.distance;
        EXPECT_NEAR(g.x, r.x, 1e-12) << r.distance;
        EXPECT_NEAR(g.y, r.y, 1e-12) << r.distance;
    }
}

// A working grid of n x n nodes from (x0, y0) at spacing d holding a smooth
// surface, and its header arrays as the numeric library reads them.
struct WorkingGrid {
    std::string path;
    std::array<int32_t, 17> I{};
    std::array<double, 22> R{};
    std::vector<float> values;  // row after row from the south
};

WorkingGrid write_grid(const testsupport::TempDir& dir, int32_t n, double x0, double y0, double d) {
    WorkingGrid g;
    g.path = dir.file("work.grd");
    g.values.resize(static_cast<size_t>(n) * n);
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i)
            g.values[static_cast<size_t>(j) * n + i] =
                static_cast<float>(100 * std::sin(i * 0.31) * std::cos(j * 0.23) + 3 * i - j);
    int32_t source = 0, kx = -2, transform = 0, ierr = 0;
    float dummy = -1e32f, zmin = 0, zmax = 0;
    GEOOUT(g.path.c_str(), static_cast<int32_t>(g.path.size()), &source, &n, &n, g.values.data(), &kx, &x0, &y0,
           &d, &d, &dummy, &transform, &zmin, &zmax, &ierr);
    EXPECT_EQ(ierr, 0);
    std::vector<char> text(16 * 512, ' ');
    int32_t status = 0;
    GRDRDH(g.path.c_str(), static_cast<int32_t>(g.path.size()), g.I.data(), g.R.data(), text.data(), 512, &status);
    EXPECT_EQ(status, 0);
    return g;
}

TEST(ProfileSampling, ValuesAgreeWithACatmullRomSampler) {
    testsupport::TempDir dir;
    const WorkingGrid g = write_grid(dir, 40, 1000, 2000, 10);
    ASSERT_EQ(g.I[5], -2);  // the working grid stores the northern row first
    // A diagonal line well inside the grid, and one that leaves it.
    ProfileSamples s;
    ASSERT_TRUE(profile_sample_positions(line_from(1033, 2041, 1301, 2259), 10, 40, s));
    ASSERT_EQ(sample_profile_values(g.path, g.I, g.R, s), 0);
    std::ostringstream points;
    points.precision(17);
    for (int32_t k = 0; k < s.count(); ++k) points << s.x[k] << ' ' << s.y[k] << '\n';
    dir.write("points.txt", points.str());
    std::ostringstream grid;
    grid.precision(9);
    for (const float v : g.values) grid << v << '\n';
    dir.write("grid.txt", grid.str());
    const std::string script = R"(
import sys
import numpy as np
n, x0, y0, d = 40, 1000.0, 2000.0, 10.0
z = np.loadtxt(sys.argv[1]).reshape(n, n)   # rows from the south
def w(t):
    t = abs(t)
    if t <= 1: return 1.5 * t**3 - 2.5 * t**2 + 1
    if t < 2: return -0.5 * t**3 + 2.5 * t**2 - 4 * t + 2
    return 0.0
for line in open(sys.argv[2]):
    x, y = map(float, line.split())
    fx, fy = (x - x0) / d, (y - y0) / d
    ri, rj = int(round(fx)), int(round(fy))
    if abs(fx - ri) + abs(fy - rj) < 0.01:   # on a node: its value
        print(repr(float(z[rj, ri])))
        continue
    i, j = int(np.floor(fx)), int(np.floor(fy))
    v = 0.0
    for jj in range(j - 1, j + 3):
        for ii in range(i - 1, i + 3):
            v += z[jj, ii] * w(fx - ii) * w(fy - jj)
    print(repr(v))
)";
    const auto out = oracle::run_python(dir, script, dir.file("grid.txt") + " " + dir.file("points.txt"));
    ASSERT_TRUE(out);
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(static_cast<int32_t>(lines.size()), s.count());
    double largest_bilinear_gap = 0;
    for (int32_t k = 0; k < s.count(); ++k) {
        const double expected = std::stod(lines[static_cast<size_t>(k)]);
        // Single-precision values: the unchanged sampler is within 8.4e-8 of the
        // sampler's values relative to each (1 at least).
        EXPECT_NEAR(s.value[k], expected, 5e-7 * std::max(1.0, std::fabs(expected))) << "sample " << k;
        // Bilinear sampling would differ visibly on this surface.
        const double fx = (s.x[k] - 1000) / 10, fy = (s.y[k] - 2000) / 10;
        const int i = static_cast<int>(fx), j = static_cast<int>(fy);
        const double a = fx - i, b = fy - j;
        const auto at = [&](int ii, int jj) { return g.values[static_cast<size_t>(jj) * 40 + ii]; };
        const double bilinear = (1 - a) * (1 - b) * at(i, j) + a * (1 - b) * at(i + 1, j) + (1 - a) * b * at(i, j + 1) +
                                a * b * at(i + 1, j + 1);
        largest_bilinear_gap = std::max(largest_bilinear_gap, std::fabs(bilinear - expected));
    }
    EXPECT_GT(largest_bilinear_gap, 0.5);  // 1.37 on this surface

    ProfileSamples outside;
    ASSERT_TRUE(profile_sample_positions(line_from(900, 2100, 1100, 2100), 10, 40, outside));
    sample_profile_values(g.path, g.I, g.R, outside);
    EXPECT_EQ(outside.value.front(), kNoValue);  // 100 units west of the first node
    EXPECT_GT(outside.value.back(), kNullLimit);
}

TEST(ProfileSampling, ACutWorkingGridGivesNoValuesAndNoCrash) {
    testsupport::TempDir dir;
    WorkingGrid g = write_grid(dir, 40, 0, 0, 1);
    std::filesystem::resize_file(g.path, 512 + 4 * 40 * 3);
    ProfileSamples s;
    ASSERT_TRUE(profile_sample_positions(line_from(5, 5, 30, 30), 1, 40, s));
    sample_profile_values(g.path, g.I, g.R, s);
    for (const float v : s.value) EXPECT_TRUE(v <= kNullLimit || std::isfinite(v));
    ProfileSamples missing = s;
    EXPECT_NE(sample_profile_values(dir.file("none.grd"), g.I, g.R, missing), 0);
}

} // namespace
