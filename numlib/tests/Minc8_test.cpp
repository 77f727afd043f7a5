// MINC8 / MINC, the minimum-curvature gridding driver: names and log, the
// parameter file, argument checks, the search radius, iteration limit and
// rotation rules, blanking, and the gridded surfaces themselves (a plane
// reproduced, agreement with GMT's surface, a rotated run against the same
// data rotated by hand, a run forced into several blocks against the
// single-block run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "numlib/support/ExportGuard.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/tests/MincTesting.h"
#include "numlib/triangulation/Minc8.h"
#include "numlib/triangulation/MincRunState.h"
#include "numlib/triangulation/MincStages.h"
#include "testsupport/OracleCommand.h"

namespace {

using minc_test::MincCall;
using minc_test::Point;
using triangulation::minc_state;

std::vector<std::string> log_lines(const std::string& path) {
    return oracle::lines_of(testsupport::TempDir::read(path));
}

// A smooth surface of about 250 units range.
float smooth(double x, double y, double scale) {
    return static_cast<float>(100.0 * std::sin(x / (0.15 * scale)) * std::cos(y / (0.2 * scale)) + 0.05 * x * 1000.0 / scale);
}

std::vector<Point> random_points(int count, double width, double height, unsigned seed, double scale) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(0.0, width), y(0.0, height);
    std::vector<Point> points;
    for (int k = 0; k < count; ++k) {
        const double px = x(random), py = y(random);
        points.push_back({px, py, smooth(px, py, scale)});
    }
    return points;
}

TEST(Minc8, NamesFollowTheOutputNameAndTheCurrentFolder) {
    struct Case {
        std::string outfile;
        std::optional<std::string> folder;
        std::string output, log, working;
    };
    const Case cases[] = {
        {"", "/w", "outfile.grd", "/w/minc.log", "/w/~mincrt"},
        {"x", "/w/", "outfile.grd", "/w/minc.log", "/w/~mincrt"},
        {"ab", "/w", "ab", "/w/minc.log", "/w/~mincrt"}, // two characters are a name
        // The log goes to the current folder, not the output's.
        {"C:\\g\\area.grd", "/w", "C:\\g\\area.grd", "/w/area_minc.log", "/w/~mincrt"},
        {"/data/grids/area.grd", "/w", "/data/grids/area.grd", "/w/area_minc.log", "/w/~mincrt"},
        {"/data/~scratch.grd", "/w", "/data/~scratch.grd", "/w/minc.log", "/w/~mincrt"},
        {"area.grd", "/w", "area.grd", "/w/minc.log", "/w/~mincrt"},
        {"/data/area.grd", std::nullopt, "/data/area.grd", "minc.log", "~mincrt"},
        // A folder that already ends with "\\" takes no second separator.
        {"", "C:\\w\\", "outfile.grd", "C:\\w\\minc.log", "C:\\w\\~mincrt"},
        // No base name: nothing between the last separator and the extension,
        // a name too short for an extension, or only blanks there.
        {"C:\\g\\ab", "/w", "C:\\g\\ab", "/w/minc.log", "/w/~mincrt"},
        {"a\\b", "/w", "a\\b", "/w/minc.log", "/w/~mincrt"},
        {"C:\\g\\   .grd", "/w", "C:\\g\\   .grd", "/w/minc.log", "/w/~mincrt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outfile);
        const auto n = triangulation::minc_names(c.outfile, "in.bin", c.folder);
        EXPECT_EQ(n.output, c.output);
        EXPECT_EQ(n.log, c.log);
        EXPECT_EQ(n.working, c.working);
        EXPECT_EQ(n.input, "in.bin");
    }
}

TEST(Minc8, ArgumentChecksComeFirstAndLeaveNoLog) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    minc_test::write_points(dir, "points.bin", random_points(50, 20, 20, 1, 20));
    struct Case {
        const char* what;
        void (*change)(MincCall&);
        int32_t status;
    };
    const Case cases[] = {
        {"NX 0", [](MincCall& c) { c.nx = 0; }, -5},
        {"NY -3", [](MincCall& c) { c.ny = -3; }, -6},
        {"DX 0", [](MincCall& c) { c.dx = 0.0; }, -7},
        {"DY negative", [](MincCall& c) { c.dy = -1.0; }, -8},
        {"DX not a number", [](MincCall& c) { c.dx = std::nan(""); }, -7},
        {"NCHAN 0", [](MincCall& c) { c.nchan = 0; }, -9},
        {"ZCHAN 0", [](MincCall& c) { c.zchan = 0; }, -9},
        {"ZCHAN beyond NCHAN", [](MincCall& c) { c.zchan = 2; }, -9},
        {"no input name", [](MincCall& c) { c.infile = "   "; }, -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MincCall call;
        c.change(call);
        EXPECT_EQ(call.run(), c.status);
        EXPECT_FALSE(std::filesystem::exists(dir.file("minc.log")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.grd")));
    }
    MincCall missing;
    missing.infile = "absent.bin";
    EXPECT_EQ(missing.run(), triangulation::kMincNoDataFile);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.grd")));

    // A rotated run needs data with an extent in the turned frame.
    minc_test::write_points(dir, "one.bin", {{5.0, 5.0, 1.0f}});
    MincCall single_point;
    single_point.infile = "one.bin";
    single_point.rotation = 30.0f;
    EXPECT_EQ(single_point.run(), -1000);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.grd")));
}

// Scratch streams that cannot be made end the run with a status, never the process.
TEST(Minc8, ScratchFailureIsAStatus) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    minc_test::write_points(dir, "points.bin", random_points(50, 20, 20, 1, 20));
    testsupport::ScopedEnv temp("TEMP", dir.file("no/such/folder"));
    MincCall call;
    EXPECT_EQ(call.run(), triangulation::kMincScratchFailed);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.grd")));
    // The log tells how far the run got.
    const auto lines = log_lines(dir.file("minc.log"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), " Search radius (cells)     1  ");
}

TEST(Minc8, LogRecordsTheSettingsThePartitionAndEachBlock) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    std::vector<Point> points = random_points(200, 50, 40, 3, 50);
    for (Point& p : points) {
        p.x += 100.0;
        p.y += 200.0;
        p.z = std::clamp(p.z, -12.0f, 307.0f);
    }
    points[0].z = -12.25f;
    points[1].z = 307.5f;
    minc_test::write_points(dir, "points.bin", points, true, 3, 2);
    MincCall call;
    call.outfile = dir.file("grids/../area.grd");
    call.x0 = 100.0;
    call.y0 = 200.0;
    call.dx = 2.5;
    call.dy = 2.5;
    call.nx = 21;
    call.ny = 17;
    call.zchan = 2;
    call.nchan = 3;
    call.search = 10.0f;
    std::filesystem::create_directory(dir.file("grids"));
    ASSERT_EQ(call.run(), 0);
    const auto lines = log_lines(dir.file("area_minc.log"));
    const std::vector<std::string> head = {
        " x origin             100.00  ",
        " y origin             200.00  ",
        " x cell size          2.5000  ",
        " y cell size          2.5000  ",
        " num columns              21  ",
        " num rows                 17  ",
        " z channel                 2  ",
        " max chan                  3  ",
        " search radius        10.000  ",
        " rotation angle         0.000 ",
        " null data        -0.100E+33  ",
        " Search radius (cells)     4  ", // 10 / (2.5 sqrt 2) = 2.83 cells, + 1.5 truncated
        " Masking columns          29  ",
        " Masking rows             25  ",
        " number tiers              1  ",
        " sections/tier             1  ",
        " columns/block            25  ",
        " rows/block               21  ",
        " Panel Overlap             1  ",
        " Number of data          200  ",
        " Minimum value      -12.2500  ",
        " Maximum value      307.5000  ",
        " ",
        triangulation::kMincBlockHeading,
    };
    ASSERT_GE(lines.size(), head.size() + 1);
    for (size_t k = 0; k < head.size(); ++k) EXPECT_EQ(lines[k], head[k]) << "line " << k + 1;
    // The block's result line: tier in column 5, section in 11, two exponent
    // fields, the iterations, the factor and the ending.
    const std::string& result = lines[head.size()];
    ASSERT_EQ(result.size(), 61u);
    EXPECT_EQ(result.substr(0, 11), "    1     1");
    EXPECT_EQ(result.substr(15, 2), "0.");
    EXPECT_EQ(result.substr(21, 1), "E");
    EXPECT_EQ(result.substr(29, 2), "0.");
    EXPECT_EQ(result.substr(35, 1), "E");
    EXPECT_EQ(result.substr(52, 1), ".");
    const int code = std::stoi(result.substr(55));
    EXPECT_TRUE(code == -1000 || code == -1001 || code == -1002) << result;
    // The search radius of 4 cells runs the masking step.
    EXPECT_EQ(minc_state().l, 4);
}

TEST(Minc8, ParameterFileOverridesTheLatticeAndIsLogged) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    minc_test::write_points(dir, "points.bin", random_points(100, 20, 20, 4, 20));
    dir.write("minc_pars.dat", "0.0, 0.0 1.0 1.0 22 21 0.0\nsome title\n1 2\n1,2,3,4\n");
    MincCall call;
    ASSERT_EQ(call.run(), 0);
    EXPECT_EQ(call.nx, 22);
    EXPECT_EQ(call.ny, 21);
    const auto lines = log_lines(dir.file("minc.log"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], " read par file ");
    EXPECT_EQ(lines[1], " x cells shifted           21          22");
    EXPECT_EQ(lines[6], " num columns              22  ");
    const auto grid = gridfile::read_working_grid(dir.file("out.grd"));
    EXPECT_EQ(grid.header.ne, 22);
    EXPECT_EQ(grid.header.nv, 21);

    // MINC: the origin moves for the grid, not for the caller.
    dir.write("minc_pars.dat", "5.0 -3.0 1.0 1.0 21 21 0.0\n\n0 0\n0 0 0 0\n");
    float x0 = 0.0f, y0 = 0.0f, dx = 1.0f, dy = 1.0f, search = 0.0f, dummy = -1e32f, zmin = 0.0f, zmax = 0.0f,
          rotation = 0.0f;
    int32_t nx = 21, ny = 21, zchan = 1, nchan = 1, vmode = 0, kx = 1, status = 0;
    const std::string out = "twin.grd", in = "points.bin";
    RESET_MINC_STATE();
    MINC(out.c_str(), static_cast<int32_t>(out.size()), &x0, &y0, &dx, &dy, &nx, &ny, &search, in.c_str(),
         static_cast<int32_t>(in.size()), &zchan, &dummy, &nchan, &vmode, &kx, &zmin, &zmax, &rotation, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(x0, 0.0f);
    EXPECT_EQ(y0, 0.0f);
    const auto twin = gridfile::read_working_grid(dir.file("twin.grd"));
    EXPECT_EQ(twin.header.x0, 5.0);
    EXPECT_EQ(twin.header.y0, -3.0);
    const auto twin_log = log_lines(dir.file("minc.log"));
    ASSERT_GE(twin_log.size(), 3u);
    EXPECT_EQ(twin_log[1], " x origin shifted       0.0000      5.0000");
    EXPECT_EQ(twin_log[2], " y origin shifted       0.0000     -3.0000");

    // A single row is a lattice too: the file's one row replaces the caller's 21.
    dir.write("minc_pars.dat", "0 0 1 1 21 1 0\nt\n1 2\n1 2 3 4\n");
    MincCall one_row;
    one_row.run();
    EXPECT_EQ(one_row.ny, 1);
    const auto one_row_log = log_lines(dir.file("minc.log"));
    ASSERT_GE(one_row_log.size(), 2u);
    EXPECT_EQ(one_row_log[1], " y cells shifted           21           1");
}

TEST(Minc8, ParameterFileThatCannotBeUsedIsLoggedAndLeftAside) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    minc_test::write_points(dir, "points.bin", random_points(100, 20, 20, 4, 20));
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"0 0 1 1 22 21 0\n", " par file unreadable: not used"},           // lines 2 to 4 missing
        {"0 0 one 1 22 21 0\nt\n1 2\n1 2 3 4\n", " par file unreadable: not used"},
        {"0 0 1 1 0 21 0\nt\n1 2\n1 2 3 4\n", " par file values invalid: not used"}, // no columns
        {"0 0 -1 1 21 21 0\nt\n1 2\n1 2 3 4\n", " par file values invalid: not used"},
        {"0 0 1 0 21 21 0\nt\n1 2\n1 2 3 4\n", " par file values invalid: not used"}, // y cell 0
        // A slash ends the first line's values: the rows and search keep no value.
        {"0 0 1 1 22 /\nt\n1 2\n1 2 3 4\n", " par file values invalid: not used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dir.write("minc_pars.dat", c.text);
        MincCall call;
        ASSERT_EQ(call.run(), 0);
        EXPECT_EQ(call.nx, 21);
        const auto lines = log_lines(dir.file("minc.log"));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.line);
    }
}

TEST(Minc8, IterationLimitSearchCellsAndRotationFollowTheRules) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    minc_test::write_points(dir, "points.bin", random_points(150, 20, 20, 5, 20));
    struct Case {
        const char* what;
        int32_t status;
        float search;
        float rotation;
        int32_t maxit, l;
        float angle;
        double dy = 1.0;
    };
    const float half_diagonal = std::sqrt(2.0f) / 2.0f;
    const Case cases[] = {
        {"limit 100", 100, 0.0f, 0.0f, 100, 1, 0.0f},
        {"limit 0", 0, 0.0f, 0.0f, 512, 1, 0.0f},
        {"limit 31", 31, 0.0f, 0.0f, 512, 1, 0.0f},
        {"search wider than the lattice", 0, 25.0f, 0.0f, 512, 1, 0.0f},
        // 21 wide, 10.5 high: a search of 15 is taller than the lattice.
        {"search taller than the lattice", 0, 15.0f, 0.0f, 512, 1, 0.0f, 0.5},
        {"search of half a cell diagonal", 0, half_diagonal, 0.0f, 512, 2, 0.0f},
        {"search of 3 cells", 0, 3.0f * std::sqrt(2.0f), 0.0f, 512, 4, 0.0f},
        {"rotation 0.05 is none", 0, 0.0f, 0.05f, 512, 1, 0.0f},
        {"rotation 190", 0, 0.0f, 190.0f, 512, 1, -10.0f},
        {"rotation -30", 0, 0.0f, -30.0f, 512, 1, 30.0f},
        // A whole turn is none: the grid goes to the output name directly (a
        // fault fixed: the name was chosen by the unreduced angle, the
        // lattice by the reduced one, and the grid was left under the
        // working grid's name).
        {"rotation 360 is none", 0, 0.0f, 360.0f, 512, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MincCall call;
        call.status = c.status;
        call.search = c.search;
        call.rotation = c.rotation;
        call.dy = c.dy;
        ASSERT_EQ(call.run(), 0);
        EXPECT_TRUE(std::filesystem::exists(dir.file("out.grd")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("~mincrt.tmp")));
        std::filesystem::remove(dir.file("out.grd"));
        EXPECT_EQ(minc_state().maxit, c.maxit);
        EXPECT_EQ(minc_state().l, c.l);
        EXPECT_FLOAT_EQ(minc_state().angle, c.angle);
        if (c.angle == 0.0f) {
            EXPECT_EQ(minc_state().nxr, 21);
            EXPECT_EQ(minc_state().nyr, 21);
        }
    }
}

TEST(Minc8, LogarithmicValuesComeBackInDataUnits) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    std::vector<Point> points;
    std::mt19937 random(6);
    std::uniform_real_distribution<double> position(0.0, 20.0), value(10.0, 100.0);
    for (int k = 0; k < 80; ++k) points.push_back({position(random), position(random), static_cast<float>(value(random))});
    points.push_back({3.0, 3.0, 10.0f});
    points.push_back({17.0, 17.0, 100.0f});
    points.push_back({4.0, 5.0, -7.0f}); // not above 0: skipped under the logarithm
    points.push_back({5.0, 5.0, 0.0f});
    minc_test::write_points(dir, "points.bin", points);
    MincCall call;
    call.vmode = 2;
    ASSERT_EQ(call.run(), 0);
    const auto lines = log_lines(dir.file("minc.log"));
    ASSERT_GE(lines.size(), 22u);
    EXPECT_EQ(lines[19], " Number of data           82  ");
    EXPECT_EQ(lines[20], " Minimum value       10.0000  ");
    EXPECT_EQ(lines[21], " Maximum value      100.0000  ");
    const auto grid = gridfile::read_working_grid(dir.file("out.grd"));
    const auto [lo, hi] = std::minmax_element(grid.values.begin(), grid.values.end());
    EXPECT_GT(*lo, 0.0f); // exponentials
    EXPECT_EQ(call.zmin, *lo);
    EXPECT_EQ(call.zmax, *hi);
    EXPECT_EQ(grid.header.zmin, *lo);
}

// Any argument left null, one at a time, is refused and nothing is written.
TEST(Minc8, NullArgumentsAreRefused) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    minc_test::write_points(dir, "points.bin", {{1.0, 1.0, 5.0f}, {9.0, 9.0, 6.0f}, {1.0, 9.0, 7.0f}});
    for (int k = 0; k < 15; ++k) {
        const auto p = [k](auto* pointer, int i) { return i == k ? nullptr : pointer; };
        MincCall c;
        RESET_MINC_STATE();
        MINC8(c.outfile.c_str(), static_cast<int32_t>(c.outfile.size()), p(&c.x0, 0), p(&c.y0, 1), p(&c.dx, 2),
              p(&c.dy, 3), p(&c.nx, 4), p(&c.ny, 5), p(&c.search, 6), c.infile.c_str(),
              static_cast<int32_t>(c.infile.size()), p(&c.zchan, 7), p(&c.dummy, 8), p(&c.nchan, 9), &c.xyprec,
              p(&c.vmode, 10), p(&c.kx, 11), p(&c.zmin, 12), p(&c.zmax, 13), p(&c.rotation, 14), &c.status);
        EXPECT_EQ(c.status, numlib::kStatusInternalError) << "argument " << k;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.grd"))) << "argument " << k;
    }
    // XYPREC null; then no status at all, when nothing is run.
    for (const bool status : {true, false}) {
        MincCall c;
        RESET_MINC_STATE();
        MINC8(c.outfile.c_str(), static_cast<int32_t>(c.outfile.size()), &c.x0, &c.y0, &c.dx, &c.dy, &c.nx, &c.ny,
              &c.search, c.infile.c_str(), static_cast<int32_t>(c.infile.size()), &c.zchan, &c.dummy, &c.nchan,
              status ? nullptr : &c.xyprec, &c.vmode, &c.kx, &c.zmin, &c.zmax, &c.rotation,
              status ? &c.status : nullptr);
        if (status) EXPECT_EQ(c.status, numlib::kStatusInternalError);
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.grd"))) << status;
        EXPECT_FALSE(std::filesystem::exists(dir.file("minc.log"))) << status;
    }
    // MINC's own single-precision origin and cell sizes.
    for (int k = 0; k < 4; ++k) {
        const auto p = [k](auto* pointer, int i) { return i == k ? nullptr : pointer; };
        const float x0 = 0.0f, y0 = 0.0f, dx = 1.0f, dy = 1.0f;
        MincCall c;
        RESET_MINC_STATE();
        MINC(c.outfile.c_str(), static_cast<int32_t>(c.outfile.size()), p(&x0, 0), p(&y0, 1), p(&dx, 2), p(&dy, 3),
             &c.nx, &c.ny, &c.search, c.infile.c_str(), static_cast<int32_t>(c.infile.size()), &c.zchan, &c.dummy,
             &c.nchan, &c.vmode, &c.kx, &c.zmin, &c.zmax, &c.rotation, &c.status);
        EXPECT_EQ(c.status, numlib::kStatusInternalError) << "argument " << k;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.grd"))) << "argument " << k;
    }
}

// The signed logarithm keeps the sign of values below -1: a field of -50
// everywhere comes back as -50, one of +50 as +50, and one of 0.5 (within
// -1 to 1, which the transform leaves alone) as 0.5.
TEST(Minc8, SignedLogarithmKeepsTheSignOfTheValues) {
    for (const float level : {-50.0f, 50.0f, 0.5f}) {
        SCOPED_TRACE(level);
        testsupport::TempDir dir;
        testsupport::ScopedCurrentFolder here(dir.path());
        std::vector<Point> points;
        for (int gy = 0; gy <= 20; gy += 2)
            for (int gx = 0; gx <= 20; gx += 2) points.push_back({gx + 0.3, gy + 0.2, level});
        minc_test::write_points(dir, "points.bin", points);
        MincCall call;
        call.vmode = 3;
        ASSERT_EQ(call.run(), 0);
        const auto grid = gridfile::read_working_grid(dir.file("out.grd"));
        for (int32_t j = 3; j <= 19; ++j)
            for (int32_t i = 3; i <= 19; ++i) EXPECT_NEAR(grid.at(j, i), level, 0.05f) << i << ", " << j;
        // The range handed back and logged is in data units too.
        EXPECT_NEAR(call.zmin, level, 0.05f);
        EXPECT_NEAR(call.zmax, level, 0.05f);
        const auto lines = log_lines(dir.file("minc.log"));
        ASSERT_GE(lines.size(), 22u);
        EXPECT_EQ(lines[20], std::string(" Minimum value      ") +
                                 (level < 0 ? "-50.0000" : level > 1 ? " 50.0000" : "  0.5000") + "  ");
    }
}

// Data in the western half only: with a search radius of 3 cells, nodes far
// east of the data are blank, and blank stays blank through the logarithm's
// inverse whatever the caller's dummy.
TEST(Minc8, NodesBeyondTheSearchRadiusAreBlankInEveryValueMode) {
    for (int32_t vmode : {0, 2, 3}) {
        for (float dummy : {-1e32f, 0.0f, -9999.0f}) {
            SCOPED_TRACE("VMODE " + std::to_string(vmode) + " dummy " + std::to_string(dummy));
            testsupport::TempDir dir;
            testsupport::ScopedCurrentFolder here(dir.path());
            std::vector<Point> points;
            for (int gy = 0; gy <= 30; gy += 2)
                for (int gx = 0; gx <= 12; gx += 2) points.push_back({gx + 0.3, gy + 0.2, 5.0f + 0.1f * gx + 0.05f * gy});
            // Just beyond the top row and the last column, among the blank columns:
            // points that shape the surface but, outside the lattice, hold no node
            // of the mask, so the nodes next to them stay blank.
            points.push_back({30.0, 30.8, 6.0f});
            points.push_back({40.8, 15.0, 6.0f});
            minc_test::write_points(dir, "points.bin", points);
            MincCall call;
            call.nx = 41;
            call.ny = 31;
            call.search = 3.0f * std::sqrt(2.0f);
            call.vmode = vmode;
            call.dummy = dummy;
            ASSERT_EQ(call.run(), 0);
            const auto grid = gridfile::read_working_grid(dir.file("out.grd"));
            int blank = 0;
            for (int32_t j = 1; j <= 31; ++j) {
                for (int32_t i = 1; i <= 41; ++i) {
                    const float v = grid.at(j, i);
                    if (i >= 22) {
                        EXPECT_EQ(v, -1e32f) << i << ", " << j;
                    }
                    if (i <= 12 && j >= 3 && j <= 29) {
                        EXPECT_GT(v, 4.0f) << i << ", " << j;
                    }
                    blank += v == -1e32f;
                }
            }
            EXPECT_GT(blank, 20 * 31);
            EXPECT_GT(call.zmin, 4.0f);
            EXPECT_LT(call.zmax, 10.0f);
        }
    }
}

// A 2 x 2 block of data nodes in the middle of the lattice, with a search
// radius of 3 cells: what stays is the same on every side of the block (the
// window is centred on each node), reaches past the block and never beyond
// the 7 x 7 window around a data node. Two pairs of single data nodes 4 cells
// apart, one pair along a column and one along a row, each alone in its own
// window, are isolated and leave nothing; a pair 3 cells apart along a column
// (north-east, nodes 35, 30 and 35, 33) is not isolated and stays.
TEST(Minc8, BlankingIsCentredOnTheDataWithinTheSearchWindow) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    minc_test::write_points(dir, "points.bin",
                            {{19.0, 19.0, 5.0f}, {20.0, 19.0, 5.0f}, {19.0, 20.0, 5.0f}, {20.0, 20.0, 5.0f},
                             {4.0, 29.0, 5.0f}, {4.0, 33.0, 5.0f}, {29.0, 4.0, 5.0f}, {33.0, 4.0, 5.0f},
                             {34.0, 29.0, 5.0f}, {34.0, 32.0, 5.0f}});
    MincCall call;
    call.nx = 41;
    call.ny = 41;
    call.search = 2.0f * std::sqrt(2.0f);
    ASSERT_EQ(call.run(), 0);
    ASSERT_EQ(minc_state().l, 3);
    const auto grid = gridfile::read_working_grid(dir.file("out.grd"));
    // The data lie on nodes 20 and 21 along both axes; node i mirrors node 41 - i.
    const auto kept = [&](int32_t i, int32_t j) { return grid.at(j, i) != -1e32f; };
    EXPECT_TRUE(kept(35, 30) && kept(35, 33));
    int count = 0;
    for (int32_t j = 1; j <= 40; ++j)
        for (int32_t i = 1; i <= 40; ++i) {
            if (!kept(i, j) || (i >= 31 && j >= 26)) continue;
            ++count;
            EXPECT_TRUE(i >= 17 && i <= 24 && j >= 17 && j <= 24) << i << ", " << j;
            EXPECT_TRUE(kept(41 - i, j) && kept(i, 41 - j)) << i << ", " << j;
            EXPECT_NEAR(grid.at(j, i), 5.0f, 1e-3f) << i << ", " << j;
        }
    EXPECT_GT(count, 4);
}

// A rotated run of data far from the lattice's origin (some 10^8 cells): the
// working lattice covers the data where they lie, a few cells across.
TEST(Minc8, RotatedLatticeCoversDataFarFromTheOrigin) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    std::vector<Point> points = random_points(60, 20, 20, 13, 20);
    for (Point& p : points) {
        p.x += 1e8;
        p.y += 3e8;
    }
    minc_test::write_points(dir, "points.bin", points);
    MincCall call;
    call.rotation = 30.0f;
    ASSERT_EQ(call.run(), 0);
    EXPECT_LE(minc_state().nxr, 29);
    EXPECT_LE(minc_state().nyr, 29);
    EXPECT_TRUE(std::filesystem::exists(dir.file("out.grd")));
}

TEST(Minc8, ReproducesAPlane) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-1.5, 1.5);
    std::vector<Point> points;
    auto plane = [](double x, double y) { return 100.0 + 2.0 * x - 3.0 * y; };
    for (int gy = 0; gy <= 10; ++gy) {
        for (int gx = 0; gx <= 10; ++gx) {
            const double x = std::clamp(4.0 * gx + jitter(random), 0.0, 40.0);
            const double y = std::clamp(4.0 * gy + jitter(random), 0.0, 40.0);
            points.push_back({x, y, static_cast<float>(plane(x, y))});
        }
    }
    minc_test::write_points(dir, "points.bin", points);
    MincCall call;
    call.nx = 41;
    call.ny = 41;
    ASSERT_EQ(call.run(), 0);
    const auto grid = gridfile::read_working_grid(dir.file("out.grd"));
    double worst = 0.0, worst_inside = 0.0;
    for (int32_t j = 1; j <= 41; ++j) {
        for (int32_t i = 1; i <= 41; ++i) {
            const double error = std::fabs(grid.at(j, i) - plane(i - 1, j - 1));
            worst = std::max(worst, error);
            if (i > 4 && i < 38 && j > 4 && j < 38) worst_inside = std::max(worst_inside, error);
        }
    }
    // The data span 200 units. The relaxation stops on its own test long before
    // the free edges settle completely; inside the data it holds the plane closely.
    // The unchanged engine: 0.011 inside, 0.095 at the edges.
    EXPECT_LT(worst_inside, 0.03);
    EXPECT_LT(worst, 0.2);
}

// Root-mean-square and largest difference of two grids of the same lattice
// over the nodes both hold, with the range of the first.
struct Comparison {
    double rms = 0.0;
    double worst = 0.0;
    double range = 0.0;
    int64_t nodes = 0;
};

Comparison compare(const std::vector<float>& a, const std::vector<float>& b) {
    Comparison c;
    double sum = 0.0;
    float lo = 1e30f, hi = -1e30f;
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
        if (!(a[k] > -1e30f) || !(b[k] > -1e30f)) continue;
        const double difference = static_cast<double>(a[k]) - b[k];
        sum += difference * difference;
        c.worst = std::max(c.worst, std::fabs(difference));
        lo = std::min(lo, a[k]);
        hi = std::max(hi, a[k]);
        ++c.nodes;
    }
    c.rms = c.nodes ? std::sqrt(sum / c.nodes) : 0.0;
    c.range = hi - lo;
    return c;
}

// The grid's values in ground order (southern row first).
std::vector<float> ground_values(const gridfile::WorkingGrid& g) {
    std::vector<float> v;
    for (int32_t j = 1; j <= g.header.nv; ++j)
        for (int32_t i = 1; i <= g.header.ne; ++i) v.push_back(g.at(j, i));
    return v;
}

TEST(Minc8, AgreesWithGmtSurfaceOnSmoothData) {
    if (!oracle::program_exists("/usr/bin/gmt")) FAIL() << "GMT is not installed";
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    const auto points = random_points(4000, 100.0, 100.0, 8, 100.0);
    minc_test::write_points(dir, "points.bin", points);
    {
        std::ofstream text(dir.file("points.xyz"));
        text.precision(10);
        for (const Point& p : points) text << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
    const std::string gmt = "cd '" + dir.path().string() + "' && gmt surface points.xyz -R0/100/0/100 -I1 -T0 -Ggmt.nc " +
                            "2>/dev/null && gmt grd2xyz gmt.nc -ZBLf > gmt.bin";
    ASSERT_TRUE(oracle::run(gmt).has_value());
    const std::string raw = testsupport::TempDir::read(dir.file("gmt.bin"));
    ASSERT_EQ(raw.size(), 101u * 101u * 4u);
    std::vector<float> reference(101 * 101);
    std::memcpy(reference.data(), raw.data(), raw.size());

    MincCall call;
    call.nx = 101;
    call.ny = 101;
    ASSERT_EQ(call.run(), 0);
    const Comparison c = compare(ground_values(gridfile::read_working_grid(dir.file("out.grd"))), reference);
    EXPECT_EQ(c.nodes, 101 * 101);
    // Well under 1 % of the range (the two solvers differ: GMT works by multigrid to its own tolerance).
    // The unchanged engine: rms 1.1e-4 and a worst node 2.3e-3 of the range.
    EXPECT_LT(c.rms, 3e-4 * c.range) << "rms " << c.rms << " of a range of " << c.range;
    EXPECT_LT(c.worst, 6e-3 * c.range) << "worst node " << c.worst << " of a range of " << c.range;
}

// A run whose memory budget forces several blocks agrees with the run in one
// block, node for node: sections side by side (each tied to the block on its
// left) and tiers of sections (each block tied to the one below as well).
TEST(Minc8, SeveralBlocksAgreeWithOneBlock) {
    struct Case {
        const char* what;
        int32_t nx, ny;
        int64_t budget;  // one block of the whole lattice needs about 6.6 nx ny words
        int32_t sections, tiers;
        double rms, worst;  // bounds, in parts of the range
    };
    // The unchanged engine differs from the single block by an rms of 7e-6 and
    // 4e-6 of the range, and at its worst node by 2.3e-4 and 3.0e-4: the
    // bounds are about three times these.
    const Case cases[] = {
        {"two sections", 701, 91, 400000, 2, 1, 2e-5, 1e-3},
        {"two tiers of two sections", 508, 508, 800000, 2, 2, 2e-5, 1e-3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        testsupport::TempDir dir;
        testsupport::ScopedCurrentFolder here(dir.path());
        minc_test::write_points(dir, "points.bin",
                                random_points(k.nx * k.ny / 7, k.nx - 1, k.ny - 1, 9, 300.0));
        MincCall single;
        single.outfile = "single.grd";
        single.nx = k.nx;
        single.ny = k.ny;
        ASSERT_EQ(single.run(), 0);
        ASSERT_EQ(minc_state().s * minc_state().t, 1);

        MincCall split = single;
        split.outfile = "split.grd";
        RESET_MINC_STATE();
        minc_state().memory_budget_words = k.budget;
        ASSERT_EQ(split.run(false), 0);
        EXPECT_EQ(minc_state().s, k.sections);
        EXPECT_EQ(minc_state().t, k.tiers);
        EXPECT_EQ(minc_state().o, 10);
        const auto lines = log_lines(dir.file("minc.log"));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(triangulation::kMincBlockHeading)),
                  k.sections * k.tiers);
        minc_state().memory_budget_words = triangulation::kMincMemoryBudgetWords;

        const Comparison c = compare(ground_values(gridfile::read_working_grid(dir.file("single.grd"))),
                                     ground_values(gridfile::read_working_grid(dir.file("split.grd"))));
        EXPECT_EQ(c.nodes, int64_t{k.nx} * k.ny);
        EXPECT_LT(c.rms, k.rms * c.range) << "rms " << c.rms << " of a range of " << c.range;
        EXPECT_LT(c.worst, k.worst * c.range) << "worst node " << c.worst << " of a range of " << c.range;
    }
}

// A quarter turn puts the working lattice on the output lattice node for
// node: the rotated run equals an unrotated run on the points turned by hand.
TEST(Minc8, RotatedRunEqualsTheDataRotatedByHand) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    std::vector<Point> points = random_points(600, 30.0, 20.0, 10, 30.0);
    // Corners on whole cells, so that the working lattice's origin is a node of the output lattice.
    for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{30.0, 0.0}, std::pair{0.0, 20.0}, std::pair{30.0, 20.0}})
        points.push_back({x, y, smooth(x, y, 30.0)});
    minc_test::write_points(dir, "points.bin", points);
    MincCall rotated;
    rotated.outfile = "rotated.grd";
    rotated.nx = 31;
    rotated.ny = 21;
    rotated.rotation = 90.0f;
    // Another run's working grid in the same folder is neither used nor removed.
    dir.write("~mincrt0000.tmp", "another run");
    ASSERT_EQ(rotated.run(), 0);
    EXPECT_EQ(testsupport::TempDir::read(dir.file("~mincrt0000.tmp")), "another run");
    EXPECT_FALSE(std::filesystem::exists(dir.file("~mincrt0001.tmp"))) << "the run's own working grid is removed";

    // ROTATION 90 turns the frame by a = -90 degrees: frame (ex, ey) = (-y, x).
    std::vector<Point> turned;
    for (const Point& p : points) turned.push_back({-p.y, p.x, p.z});
    minc_test::write_points(dir, "turned.bin", turned);
    MincCall by_hand;
    by_hand.outfile = "by_hand.grd";
    by_hand.infile = "turned.bin";
    by_hand.x0 = -20.0;
    by_hand.y0 = 0.0;
    by_hand.nx = 21;
    by_hand.ny = 31;
    ASSERT_EQ(by_hand.run(), 0);

    const auto a = gridfile::read_working_grid(dir.file("rotated.grd"));
    const auto b = gridfile::read_working_grid(dir.file("by_hand.grd"));
    double worst = 0.0;
    int compared = 0;
    for (int32_t j = 1; j <= 21; ++j) {
        for (int32_t i = 1; i <= 31; ++i) {
            const float va = a.at(j, i);
            const float vb = b.at(i, 21 - j + 1); // output (x, y) is frame (-y, x)
            ASSERT_GT(va, -1e30f) << i << ", " << j;
            worst = std::max(worst, static_cast<double>(std::fabs(va - vb)));
            ++compared;
        }
    }
    EXPECT_EQ(compared, 31 * 21);
    EXPECT_LT(worst, 0.002);  // 0.00085 from the unchanged engine
}

// Under any turn the working lattice holds a plane, and the resampled output
// too (cubic convolution reproduces planes); a wrong sense of rotation would
// put the data in the wrong places and tilt the plane.
TEST(Minc8, RotatedRunReproducesAPlane) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    auto plane = [](double x, double y) { return 500.0 + 3.0 * x + 1.0 * y; };
    std::vector<Point> points;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> position(-5.0, 45.0);
    for (int k = 0; k < 1500; ++k) {
        const double x = position(random), y = position(random);
        points.push_back({x, y, static_cast<float>(plane(x, y))});
    }
    minc_test::write_points(dir, "points.bin", points);
    for (float rotation : {30.0f, -125.0f}) {
        SCOPED_TRACE(rotation);
        MincCall call;
        call.nx = 41;
        call.ny = 41;
        call.rotation = rotation;
        ASSERT_EQ(call.run(), 0);
        const auto grid = gridfile::read_working_grid(dir.file("out.grd"));
        double worst = 0.0;
        for (int32_t j = 8; j <= 34; ++j)
            for (int32_t i = 8; i <= 34; ++i) worst = std::max(worst, std::fabs(grid.at(j, i) - plane(i - 1, j - 1)));
        EXPECT_LT(worst, 0.02);  // 0.0073 and 0.0062 from the unchanged engine
        // The range returned and stored is that of the resampled grid.
        float lo = 1e30f, hi = -1e30f;
        for (float v : grid.values)
            if (v > -1e30f) lo = std::min(lo, v), hi = std::max(hi, v);
        EXPECT_EQ(call.zmin, lo);
        EXPECT_EQ(call.zmax, hi);
        EXPECT_EQ(grid.header.zmin, lo);
        EXPECT_EQ(grid.header.zmax, hi);
    }
}

// Runs that end after the log is open: a status, no output grid, no working grid.
TEST(Minc8, LatticesTooLargeAndDataThatCannotBeUsedAreAStatus) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    minc_test::write_points(dir, "points.bin", random_points(60, 20, 20, 12, 20));
    minc_test::write_points(dir, "nulls.bin", {{1.0, 1.0, -1e32f}, {9.0, 9.0, -1e32f}, {1.0, 9.0, -1e32f}});
    struct Case {
        const char* what;
        void (*change)(MincCall&);
        int32_t status;
    };
    const Case cases[] = {
        {"more than 2^28 columns", [](MincCall& c) { c.nx = (1 << 28) + 1; }, triangulation::kMincNoRecords},
        {"rotated, the data wider than 2^28 cells",
         [](MincCall& c) {
             c.rotation = 30.0f;
             c.dx = 1e-8;
         },
         triangulation::kMincNoRecords},
        {"rotated, the data taller than 2^28 cells",
         [](MincCall& c) {
             c.rotation = 30.0f;
             c.dy = 1e-8;
         },
         triangulation::kMincNoRecords},
        {"rotated, no point file",
         [](MincCall& c) {
             c.rotation = 30.0f;
             c.infile = "absent.bin";
         },
         triangulation::kMincNoDataFile},
        {"only null values", [](MincCall& c) { c.infile = "nulls.bin"; }, triangulation::kMincNoFlags},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MincCall call;
        c.change(call);
        EXPECT_EQ(call.run(), c.status);
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.grd")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("~mincrt0000.tmp")));
        EXPECT_TRUE(std::filesystem::exists(dir.file("minc.log")));
        std::filesystem::remove(dir.file("minc.log"));
    }
}

TEST(Minc8, OutputThatCannotBeWrittenIsAFailureStatus) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    minc_test::write_points(dir, "points.bin", random_points(60, 20, 20, 12, 20));
    MincCall call;
    call.outfile = dir.file("missing/out.grd");
    EXPECT_EQ(call.run(), -1);
    MincCall rotated;
    rotated.outfile = dir.file("missing/out.grd");
    rotated.rotation = 20.0f;
    EXPECT_LT(rotated.run(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("~mincrt.tmp")));
}

} // namespace
