// The spline gridding SPLN2G8 / SPLN2G through its exports: reproduction of
// linear data to float rounding and of quadratic data closely, the statuses
// of its edge cases, the defaults written back, blanking far from data kept
// through the value transforms, finer output cells, the unrotated and rotated
// paths (the rotated run against the same points rotated by hand, with no
// working file left behind), agreement with GMT's surface on smooth data, and
// the output read back independently by GDAL through an EHdr sidecar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/gridfile/GeoRot.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/tests/PointFileTesting.h"
#include "numlib/triangulation/Spln2g8.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using triangulation::kSplnBadArguments;
using triangulation::kSplnTooFewPoints;

// Positions are doubles and the value a float, the width in which a channel is stored.
struct Point {
    double x, y;
    float z;
};

// Writes a point file: X, Y (8 or 4 bytes), then channel 1 = a marker and channel 2 = z.
void write_points(const std::string& path, const std::vector<Point>& points, bool eight_byte) {
    // A read of the wrong channel would bring in 99 instead of z and fail the value checks.
    constexpr float kMarker = 99.0f;
    std::vector<point_file_test::PointRecord> records;
    records.reserve(points.size());
    for (const Point& p : points) records.push_back({p.x, p.y, {kMarker, p.z}});
    point_file_test::write_point_file(path, records, eight_byte);
}

// Uniform random points over the given rectangle with f as their value, the same set for the same
// seed. f sees the full double position; its result is rounded to float.
std::vector<Point> random_points(int n, double x0, double y0, double width, double height,
                                 const std::function<double(double, double)>& f, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> ux(x0, x0 + width), uy(y0, y0 + height);
    std::vector<Point> p;
    for (int i = 0; i < n; ++i) {
        // Two declarators, not two arguments of one call: x is then drawn before y for certain,
        // while the order of evaluation of arguments is left to the compiler.
        const double x = ux(gen), y = uy(gen);
        p.push_back({x, y, static_cast<float>(f(x, y))});
    }
    return p;
}

// One call of SPLN2G8 with its arguments as fields.
struct Call {
    std::string outfile, datafile;
    // The default lattice has 31 x 21 nodes 10 apart and covers x from 1000 to 1300 and y from
    // 2000 to 2200; most tests scatter their points over just that area.
    double x0 = 1000.0, y0 = 2000.0, dx = 10.0, dy = 10.0;
    int32_t nx = 31, ny = 21;
    // With radius 0 the tests expect values at all nodes; a positive radius blanks nodes farther
    // than that from the data.
    float radius = 0.0f;
    // z is in channel 2 of 2, and xytype 1 goes with 8-byte coordinates in the point file.
    // Transform 0 leaves values as they are, and kx 1 stores the southern row first.
    int32_t zchan = 2, nchan = 2, xytype = 1, transform = 0, kx = 1;
    float dummy = -9999.0f, angle = 0.0f;
    // Zero asks for output cells of the working size; the call writes the size it used back here.
    double odx = 0.0, ody = 0.0;
    // Zero in misfit, maxit, factor and weight selects the defaults, which are written back as
    // well.
    float misfit = 0.0f;
    int32_t maxit = 0;
    float factor = 0.0f, weight = 0.0f;
    float zmin = 0.0f, zmax = 0.0f;
    // Starts at 1 so that a call which leaves the status alone isn't taken for a success.
    int32_t onx = 0, ony = 0, ier = 1;

    // Passes the fields by address, so the object holds the results and the settings in effect
    // afterwards. A second run, or a copy made after a run, starts from those written-back values
    // and not from the zeros.
    int32_t run() {
        SPLN2G8(outfile.c_str(), static_cast<int32_t>(outfile.size()), &x0, &y0, &dx, &dy, &nx, &ny, &radius,
                datafile.c_str(), static_cast<int32_t>(datafile.size()), &zchan, &dummy, &nchan, &xytype, &transform,
                &kx, &zmin, &zmax, &angle, &odx, &ody, &onx, &ony, &misfit, &maxit, &factor, &weight, &ier);
        return ier;
    }
};

// The output grid, southern row first.
struct Output {
    gridfile::WorkingGrid grid;
    // Reads the whole grid at once, so the object stays usable when the file is replaced later.
    explicit Output(const std::string& path) : grid(gridfile::read_working_grid(path)) {}
    int32_t nx() const { return grid.header.ne; }
    int32_t ny() const { return grid.header.nv; }
    // Node (column p, row q), 0-based from the south-west.
    float at(int32_t p, int32_t q) const { return grid.at(q + 1, p + 1); }
    double x(int32_t p) const { return grid.header.x0 + p * grid.header.de; }
    double y(int32_t q) const { return grid.header.y0 + q * grid.header.dv; }
};

// Blank nodes hold exactly this float and are compared with plain equality.
constexpr float kBlank = -1e32f;

// Any argument left null, one at a time, is refused before anything is read
// or written.
TEST(Spln2g8, NullArgumentsAreRefused) {
    testsupport::TempDir dir;
    Call c;
    c.datafile = dir.file("points.bin");
    c.outfile = dir.file("never.grd");
    write_points(c.datafile, random_points(20, 1000.0, 2000.0, 300.0, 200.0, [](double, double) { return 1.0; }, 1),
                 true);
    // One pass for each of the 24 numeric pointer arguments; the two names and the status stay
    // valid.
    for (int k = 0; k < 24; ++k) {
        // Hands back the pointer, or null if it is the one chosen for this pass. Being generic, it
        // serves double, float and integer arguments alike.
        const auto p = [k](auto* pointer, int i) { return i == k ? nullptr : pointer; };
        int32_t ier = 1;
        SPLN2G8(c.outfile.c_str(), static_cast<int32_t>(c.outfile.size()), p(&c.x0, 0), p(&c.y0, 1), p(&c.dx, 2),
                p(&c.dy, 3), p(&c.nx, 4), p(&c.ny, 5), p(&c.radius, 6), c.datafile.c_str(),
                static_cast<int32_t>(c.datafile.size()), p(&c.zchan, 7), p(&c.dummy, 8), p(&c.nchan, 9),
                p(&c.xytype, 10), p(&c.transform, 11), p(&c.kx, 12), p(&c.zmin, 13), p(&c.zmax, 14), p(&c.angle, 15),
                p(&c.odx, 16), p(&c.ody, 17), p(&c.onx, 18), p(&c.ony, 19), p(&c.misfit, 20), p(&c.maxit, 21),
                p(&c.factor, 22), p(&c.weight, 23), &ier);
        EXPECT_EQ(ier, triangulation::kSplnBadArguments) << "argument " << k;
        // The output name is shared by all passes, so a file left by any of them would show here.
        EXPECT_FALSE(std::filesystem::exists(c.outfile)) << "argument " << k;
    }
    // The single-precision entry's own reals (origin, cell sizes, output cell
    // sizes), then no status at all: nothing is run.
    const float x0 = 1000.0f, y0 = 2000.0f, dx = 10.0f, dy = 10.0f, odx = 0.0f, ody = 0.0f;
    // Indices 0 to 5 are the reals whose type differs from the 8-byte entry; index 6 is the status
    // itself.
    for (int k = 0; k < 7; ++k) {
        const auto p = [k](auto* pointer, int i) { return i == k ? nullptr : pointer; };
        int32_t ier = 1;
        SPLN2G(c.outfile.c_str(), static_cast<int32_t>(c.outfile.size()), p(&x0, 0), p(&y0, 1), p(&dx, 2), p(&dy, 3),
               &c.nx, &c.ny, &c.radius, c.datafile.c_str(), static_cast<int32_t>(c.datafile.size()), &c.zchan,
               &c.dummy, &c.nchan, &c.transform, &c.kx, &c.zmin, &c.zmax, &c.angle, p(&odx, 4), p(&ody, 5), &c.onx,
               &c.ony, &c.misfit, &c.maxit, &c.factor, &c.weight, p(&ier, 6));
        // On the last pass the status pointer is null, so the local ier keeps its 1 and there is
        // nothing to compare; the absent output is the evidence.
        if (k < 6) EXPECT_EQ(ier, triangulation::kSplnBadArguments) << "argument " << k;
        EXPECT_FALSE(std::filesystem::exists(c.outfile)) << "argument " << k;
    }
    // All arguments are valid here except the status.
    SPLN2G8(c.outfile.c_str(), static_cast<int32_t>(c.outfile.size()), &c.x0, &c.y0, &c.dx, &c.dy, &c.nx, &c.ny,
            &c.radius, c.datafile.c_str(), static_cast<int32_t>(c.datafile.size()), &c.zchan, &c.dummy, &c.nchan,
            &c.xytype, &c.transform, &c.kx, &c.zmin, &c.zmax, &c.angle, &c.odx, &c.ody, &c.onx, &c.ony, &c.misfit,
            &c.maxit, &c.factor, &c.weight, nullptr);
    EXPECT_FALSE(std::filesystem::exists(c.outfile));
}

// A plane has no curvature, so smoothing costs it nothing and the result may differ from it by
// rounding alone.
TEST(Spln2g8, ReproducesLinearDataToFloatRounding) {
    testsupport::TempDir dir;
    auto plane = [](double x, double y) { return 50.0 + 0.2 * (x - 1000.0) - 0.35 * (y - 2000.0); };
    Call c;
    c.datafile = dir.file("points.bin");
    c.outfile = dir.file("plane.grd");
    write_points(c.datafile, random_points(400, 1000.0, 2000.0, 300.0, 200.0, plane, 1), true);
    ASSERT_EQ(c.run(), 0);
    const Output out(c.outfile);
    ASSERT_EQ(out.nx(), 31);
    ASSERT_EQ(out.ny(), 21);
    // The data range is about 130: float rounding of values and positions (a few parts in 10^6).
    double worst = 0.0;
    for (int32_t q = 0; q < out.ny(); ++q)
        for (int32_t p = 0; p < out.nx(); ++p) worst = std::max(worst, std::fabs(out.at(p, q) - plane(out.x(p), out.y(q))));
    EXPECT_LT(worst, 3e-4);
    // The plane is lowest at the north-west corner, 50 - 70 = -20, and highest at the south-east
    // corner, 50 + 60 = 110. Both are nodes of the lattice, so the returned range must reach them.
    EXPECT_NEAR(c.zmin, plane(1000.0, 2200.0), 2e-3);
    EXPECT_NEAR(c.zmax, plane(1300.0, 2000.0), 2e-3);
    // Exact equality: the header has to carry the very floats that the call returns.
    EXPECT_EQ(out.grid.header.zmin, c.zmin);
    EXPECT_EQ(out.grid.header.zmax, c.zmax);
}

// A quadratic has constant curvature, which the smoothing does act on, so the limits are far wider
// than for the plane.
TEST(Spln2g8, ReproducesQuadraticDataClosely) {
    testsupport::TempDir dir;
    auto quadratic = [](double x, double y) {
        const double u = (x - 1000.0) / 100.0, v = (y - 2000.0) / 100.0;
        return 10.0 + 3.0 * u * u - 2.0 * u * v + 1.5 * v * v - 4.0 * v;
    };
    // 2000 points; and 20000 ordered from west to east, so that the points of
    // the east come from the scratch file's later blocks (8192 points each).
    auto ordered = random_points(20000, 1000.0, 2000.0, 300.0, 200.0, quadratic, 12);
    // 20000 points make blocks of 8192, 8192 and 3616. After the sort the last block holds just
    // the eastern end, and losing or misreading it would spoil that part of the surface.
    std::sort(ordered.begin(), ordered.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    for (const auto& points : {random_points(2000, 1000.0, 2000.0, 300.0, 200.0, quadratic, 2), ordered}) {
        SCOPED_TRACE(points.size());
        // A new Call for each set, since a run writes its settings back.
        Call c;
        c.datafile = dir.file("points.bin");
        c.outfile = dir.file("quadratic.grd");
        write_points(c.datafile, points, true);
        ASSERT_EQ(c.run(), 0);
        const Output out(c.outfile);
        // The range is about 40; the smoothing bends the surface a little near the edges.
        double worst = 0.0, sum = 0.0;
        for (int32_t q = 0; q < out.ny(); ++q)
            for (int32_t p = 0; p < out.nx(); ++p) {
                const double e = std::fabs(out.at(p, q) - quadratic(out.x(p), out.y(q)));
                worst = std::max(worst, e);
                sum += e * e;
            }
        // The mean error over the 651 nodes has the tighter limit; a single node near an edge may
        // be off by up to 0.05.
        EXPECT_LT(std::sqrt(sum / (out.nx() * out.ny())), 0.01);
        EXPECT_LT(worst, 0.05);
    }
}

// Each case writes its points, changes one thing in a default call and states the status it must
// give. An output file may exist exactly when that status is 0.
TEST(Spln2g8, EdgeCaseStatuses) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::vector<Point> points;
        // Changes the call after the names are set and the point file is written, so a case can
        // also point it at a file that isn't there.
        std::function<void(Call&)> setup;
        int32_t status;
    };
    // Three points well inside the default lattice, enough for a grid by themselves.
    const Point a{1010, 2010, 1.0f}, b{1100, 2050, 2.0f}, d{1200, 2150, 4.0f};
    // The memory cases rely on the output having NX * DX / ODX columns. Cells of 1e-4 give about
    // 3.1 million x 2.1 million nodes, some 26 TB of floats. A column size of 1e-7 gives 3.1e9
    // nodes in a row, more than a 32-bit integer holds. A lattice of 2e9 x 2e9 nodes already fails
    // at an earlier array, hence its other status.
    const Case cases[] = {
        {"three points are enough", {a, b, d}, [](Call&) {}, 0},
        {"two points are too few", {a, b}, [](Call&) {}, kSplnTooFewPoints},
        // The lattice's edges belong to it: corners (1, 1), (NX, NY) and (1, NY).
        {"points on the lattice's edges count", {{1000, 2000, 1.0f}, {1300, 2200, 2.0f}, {1000, 2200, 3.0f}},
         [](Call&) {}, 0},
        {"points just outside the edges do not count", {{1000, 1999.9, 1.0f}, {1300.1, 2200, 2.0f}, a, b},
         [](Call&) {}, kSplnTooFewPoints},
        {"null values do not count", {a, b, {1200, 2150, -9999.0f}}, [](Call&) {}, kSplnTooFewPoints},
        {"missing values do not count", {a, b, {1200, 2150, -1e32f}}, [](Call&) {}, kSplnTooFewPoints},
        {"points outside the lattice do not count", {a, b, {900, 2150, 4.0f}}, [](Call&) {}, kSplnTooFewPoints},
        {"no finite value", {a, b, {1200, 2150, NAN}}, [](Call&) {}, kSplnTooFewPoints},
        {"logarithm of values not above 0",
         {{1010, 2010, 0.0f}, {1100, 2050, -2.0f}, {1200, 2150, -4.0f}},
         [](Call& c) { c.transform = 2; },
         kSplnTooFewPoints},
        {"no point file", {a, b, d}, [](Call& c) { c.datafile += ".absent"; }, kSplnTooFewPoints},
        {"channel beyond the record", {a, b, d}, [](Call& c) { c.zchan = 3; }, kSplnTooFewPoints},
        {"channel 0", {a, b, d}, [](Call& c) { c.zchan = 0; }, kSplnTooFewPoints},
        {"one column", {a, b, d}, [](Call& c) { c.nx = 1; }, kSplnBadArguments},
        {"one row", {a, b, d}, [](Call& c) { c.ny = 1; }, kSplnBadArguments},
        {"two columns are a lattice", {{1000, 2010, 1.0f}, {1005, 2100, 2.0f}, {1010, 2150, 3.0f}},
         [](Call& c) { c.nx = 2; }, 0},
        {"two rows are a lattice", {{1010, 2000, 1.0f}, {1100, 2005, 2.0f}, {1200, 2010, 3.0f}},
         [](Call& c) { c.ny = 2; }, 0},
        {"cell size 0", {a, b, d}, [](Call& c) { c.dy = 0.0; }, kSplnBadArguments},
        {"cell size not finite", {a, b, d}, [](Call& c) { c.dx = INFINITY; }, kSplnBadArguments},
        {"x origin not a number", {a, b, d}, [](Call& c) { c.x0 = NAN; }, kSplnBadArguments},
        {"y origin not finite", {a, b, d}, [](Call& c) { c.y0 = -INFINITY; }, kSplnBadArguments},
        {"an output larger than the machine's memory", {a, b, d},
         [](Call& c) { c.odx = c.ody = 1e-4; },
         triangulation::kSplnNoCouplings},
        {"an output row of billions of nodes", {a, b, d}, [](Call& c) { c.odx = 1e-7; },
         triangulation::kSplnNoCouplings},
        {"a lattice larger than the machine's memory", {a, b, d},
         [](Call& c) { c.nx = c.ny = 2000000000; },
         triangulation::kSplnNoCountArray},
        {"rotated without extent", {a, a, a}, [](Call& c) { c.angle = 30.0f; }, triangulation::kSplnEmptyExtent},
        {"rotated, no point file", {a, b, d},
         [](Call& c) {
             // The rotated path first needs the extent of the points, so an absent file gives the
             // empty-extent status here and not the too-few-points status of the unrotated case.
             c.angle = 30.0f;
             c.datafile += ".absent";
         },
         triangulation::kSplnEmptyExtent},
        {"output name too short", {a, b, d}, [](Call& c) { c.outfile = "ab"; }, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Call c;
        c.datafile = dir.file("points.bin");
        c.outfile = dir.file("out.grd");
        // The folder is shared by all cases, and a grid left from an earlier one would make the
        // existence check meaningless.
        std::filesystem::remove(c.outfile);
        write_points(c.datafile, k.points, true);
        k.setup(c);
        EXPECT_EQ(c.run(), k.status);
        // Asks for the default name and not for c.outfile, as one case changes the name to "ab".
        EXPECT_EQ(std::filesystem::exists(dir.file("out.grd")), k.status == 0);
    }
}

// The data scratch file goes to the library's temporary folder (TEMP) and
// leaves nothing there; a folder that cannot hold it is a status, not a grid.
TEST(Spln2g8, ScratchFileGoesToTheTemporaryFolder) {
    testsupport::TempDir dir;
    auto plane = [](double x, double y) { return 0.1 * x + 0.2 * y; };
    const std::string scratch = dir.file("scratch");
    // Separate from the folder with the points and the grid, so that anything found in it must be
    // the library's.
    std::filesystem::create_directory(scratch);
    struct Case {
        const char* name;
        std::string temp;
        int32_t status;
    };
    const Case cases[] = {
        {"a folder that holds it", scratch, 0},
        {"a folder that does not exist", dir.file("no/such/folder"), triangulation::kSplnScratchFailed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Lives for one pass of the loop, so each case runs with its own TEMP.
        const testsupport::ScopedEnv temp("TEMP", k.temp);
        Call c;
        c.datafile = dir.file("points.bin");
        c.outfile = dir.file("out.grd");
        std::filesystem::remove(c.outfile);
        write_points(c.datafile, random_points(50, 1000.0, 2000.0, 300.0, 200.0, plane, 3), true);
        EXPECT_EQ(c.run(), k.status);
        EXPECT_EQ(std::filesystem::exists(c.outfile), k.status == 0);
        // Checked after the failing case too, when the folder must still be as empty as before.
        EXPECT_TRUE(std::filesystem::is_empty(scratch));
    }
}

// Runs one Call three times. The first has settings out of range, the second settings in range
// that must survive, the third swaps the two kinds of bad output cell size between x and y.
TEST(Spln2g8, DefaultsAreWrittenBack) {
    testsupport::TempDir dir;
    Call c;
    c.datafile = dir.file("points.bin");
    c.outfile = dir.file("out.grd");
    write_points(c.datafile, random_points(50, 1000, 2000, 300, 200, [](double x, double) { return x; }, 3), true);
    c.misfit = -1.0f;
    c.maxit = 0;
    c.factor = 0.0f;
    c.weight = -2.0f;
    c.odx = 15.0; // larger than DX
    c.ody = -1.0; // not positive
    ASSERT_EQ(c.run(), 0);
    // Zero and negative settings alike are replaced: misfit by 0.1, maxit by 25, factor by 1.5,
    // weight by 1.
    EXPECT_EQ(c.misfit, 0.1f);
    EXPECT_EQ(c.maxit, 25);
    EXPECT_EQ(c.factor, 1.5f);
    EXPECT_EQ(c.weight, 1.0f);
    // An output cell size that isn't positive or is larger than the working cell falls back to the
    // working cell.
    EXPECT_EQ(c.odx, 10.0);
    EXPECT_EQ(c.ody, 10.0);
    EXPECT_EQ(c.onx, 31);
    EXPECT_EQ(c.ony, 21);
    // Values in range are kept.
    c.misfit = 0.5f;
    c.maxit = 3;
    c.factor = 1.2f;
    c.weight = 2.0f;
    c.odx = 5.0;
    c.ody = 10.0;
    ASSERT_EQ(c.run(), 0);
    EXPECT_EQ(c.misfit, 0.5f);
    EXPECT_EQ(c.maxit, 3);
    EXPECT_EQ(c.factor, 1.2f);
    EXPECT_EQ(c.weight, 2.0f);
    EXPECT_EQ(c.odx, 5.0);
    // 31 columns of 10 divided into cells of 5 give 62, not the 61 that would end on the last
    // working node; the extra column lies beyond it.
    EXPECT_EQ(c.onx, 62);
    EXPECT_EQ(c.ony, 21);
    // The other way round: ODY larger than DY, ODX not positive.
    c.odx = -5.0;
    c.ody = 12.0;
    ASSERT_EQ(c.run(), 0);
    EXPECT_EQ(c.odx, 10.0);
    EXPECT_EQ(c.ody, 10.0);
    EXPECT_EQ(c.onx, 31);
    EXPECT_EQ(c.ony, 21);
}

// Points filling only the western half of the lattice.
std::vector<Point> western_points(const std::function<double(double, double)>& f) {
    // The points end at x = 1140, while the lattice goes on to 1300.
    return random_points(600, 1000.0, 2000.0, 140.0, 200.0, f, 4);
}

// Blanking must survive each value transform and the rotation: a blank that was itself transformed
// back would no longer equal the blank value. Kept nodes are compared with the plain function, so
// the transform has to be undone before output.
TEST(Spln2g8, NodesFarFromDataAreBlankThroughEveryTransform) {
    testsupport::TempDir dir;
    // Stays at 2 or above over the lattice, because a logarithm needs values greater than 0.
    auto positive = [](double x, double y) { return 2.0 + 0.01 * (x - 1000.0) + 0.005 * (y - 2000.0); };
    for (const int32_t transform : {0, 2, 3}) {
        for (const float angle : {0.0f, 20.0f}) {
            SCOPED_TRACE("transform " + std::to_string(transform) + ", angle " + std::to_string(angle));
            Call c;
            c.datafile = dir.file("points.bin");
            c.outfile = dir.file("blanked.grd");
            c.transform = transform;
            c.angle = angle;
            // Nodes past x = 1180 are at least 50 from the nearest possible point, twice this
            // radius. The strip between 1120 and 1180 isn't checked, as blanking there depends on
            // where the random points fell.
            c.radius = 25.0f;
            write_points(c.datafile, western_points(positive), true);
            ASSERT_EQ(c.run(), 0);
            const Output out(c.outfile);
            int blank = 0, kept = 0;
            for (int32_t q = 0; q < out.ny(); ++q)
                for (int32_t p = 0; p < out.nx(); ++p) {
                    const float v = out.at(p, q);
                    if (out.x(p) > 1180.0) {
                        // More than the search distance from every point.
                        EXPECT_EQ(v, kBlank) << p << "," << q;
                        ++blank;
                    } else if (out.x(p) < 1120.0 && out.y(q) > 2020.0 && out.y(q) < 2180.0) {
                        // Columns x = 1000 to 1110 and rows y = 2030 to 2170, well within the
                        // data, where the surface must follow the function.
                        EXPECT_NEAR(v, positive(out.x(p), out.y(q)), 0.02) << p << "," << q;
                        ++kept;
                    }
                }
            // Guards against loops that checked nothing. The conditions select 12 x 21 = 252 blank
            // nodes and 12 x 15 = 180 kept ones.
            EXPECT_GT(blank, 100);
            EXPECT_GT(kept, 100);
            // The range must leave blanks out: -1e32 would break the lower limit. The function
            // reaches 4.65 at x = 1165, the farthest the radius allows, just below the upper
            // limit.
            EXPECT_GT(c.zmin, 1.9f);
            EXPECT_LT(c.zmax, 4.7f);
        }
    }
}

TEST(Spln2g8, FinerOutputCellsSampleTheSameSpline) {
    testsupport::TempDir dir;
    auto wave = [](double x, double y) { return std::sin((x - 1000.0) / 60.0) * std::cos((y - 2000.0) / 45.0); };
    const auto points = random_points(1500, 1000.0, 2000.0, 300.0, 200.0, wave, 5);
    Call coarse, fine;
    coarse.datafile = fine.datafile = dir.file("points.bin");
    write_points(coarse.datafile, points, true);
    coarse.outfile = dir.file("coarse.grd");
    fine.outfile = dir.file("fine.grd");
    // Halves the cells in x and quarters them in y, so a mix-up of the two directions shows.
    fine.odx = 5.0;
    fine.ody = 2.5;
    ASSERT_EQ(coarse.run(), 0);
    ASSERT_EQ(fine.run(), 0);
    // 31 * 10 / 5 = 62 columns and 21 * 10 / 2.5 = 84 rows.
    EXPECT_EQ(fine.onx, 62);
    EXPECT_EQ(fine.ony, 84);
    const Output a(coarse.outfile), b(fine.outfile);
    EXPECT_EQ(b.grid.header.de, 5.0);
    EXPECT_EQ(b.grid.header.dv, 2.5);
    // Every working node appears unchanged in the finer grid; the nodes between
    // follow the surface; the nodes past the last working node are blank.
    for (int32_t q = 0; q < b.ny(); ++q)
        for (int32_t p = 0; p < b.nx(); ++p) {
            // The last working node is at p = 60 (x = 1300) and q = 80 (y = 2200), which leaves
            // column 61 and rows 81 to 83 without a surface.
            if (p > 60 || q > 80) {
                EXPECT_EQ(b.at(p, q), kBlank) << p << "," << q;
            } else if (p % 2 == 0 && q % 4 == 0) {
                // Nodes shared by both grids must be equal to the last bit. Fine node (10, 8) is
                // at x = 1050, y = 2020, which is working node (5, 2).
                EXPECT_EQ(b.at(p, q), a.at(p / 2, q / 4)) << p << "," << q;
            } else {
                EXPECT_NEAR(b.at(p, q), wave(b.x(p), b.y(q)), 0.05) << p << "," << q;
            }
        }
}

// Runs the same points through both entries and expects the same file. Any difference in how the
// arguments or coordinates are widened would show.
TEST(Spln2g8, SinglePrecisionEntryMatches) {
    testsupport::TempDir dir;
    auto wave = [](double x, double y) { return std::sin((x - 1000.0) / 60.0) + (y - 2000.0) / 100.0; };
    // Coordinates that 4-byte reals hold exactly.
    std::vector<Point> points = random_points(300, 1000.0, 2000.0, 300.0, 200.0, wave, 6);
    for (Point& p : points) {
        // Multiples of 1/64 fit a float exactly at this size: below 4096 its steps are 1/4096 or
        // finer. Unrounded positions would differ between the two point files.
        p.x = std::round(p.x * 64.0) / 64.0;
        p.y = std::round(p.y * 64.0) / 64.0;
    }
    Call c;
    c.datafile = dir.file("points8.bin");
    c.outfile = dir.file("double.grd");
    c.radius = 30.0f;
    write_points(c.datafile, points, true);
    ASSERT_EQ(c.run(), 0);

    const std::string single_points = dir.file("points4.bin"), single_out = dir.file("single.grd");
    write_points(single_points, points, false);
    const float x0 = 1000.0f, y0 = 2000.0f, dx = 10.0f, dy = 10.0f, radius = 30.0f, dummy = -9999.0f, angle = 0.0f;
    const float odx = 0.0f, ody = 0.0f;
    const int32_t nx = 31, ny = 21, zchan = 2, nchan = 2, transform = 0, kx = 1;
    float zmin = 0, zmax = 0, misfit = 0, factor = 0, weight = 0;
    int32_t onx = 0, ony = 0, maxit = 0, ier = 1;
    // This entry has no coordinate type argument; its point file holds 4-byte coordinates.
    SPLN2G(single_out.c_str(), static_cast<int32_t>(single_out.size()), &x0, &y0, &dx, &dy, &nx, &ny, &radius,
           single_points.c_str(), static_cast<int32_t>(single_points.size()), &zchan, &dummy, &nchan, &transform, &kx,
           &zmin, &zmax, &angle, &odx, &ody, &onx, &ony, &misfit, &maxit, &factor, &weight, &ier);
    ASSERT_EQ(ier, 0);
    EXPECT_EQ(onx, 31);
    EXPECT_EQ(maxit, 25);
    EXPECT_EQ(zmin, c.zmin);
    EXPECT_EQ(zmax, c.zmax);
    // Compares the files byte for byte, header included.
    EXPECT_TRUE(testsupport::TempDir::read(single_out) == testsupport::TempDir::read(c.outfile));
}

// Files in the current folder whose names begin with "~".
int working_files_in(const std::filesystem::path& folder) {
    // Counts entries of the folder itself and doesn't look into subfolders.
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().front() == '~') ++n;
    return n;
}

TEST(Spln2g8, SmallAnglesAreNoRotationAndLeaveNoWorkingFile) {
    testsupport::TempDir dir;
    // Working files are made in the current folder, so the test moves into its own one; the
    // relative output names land there too.
    const testsupport::ScopedCurrentFolder here(dir.path());
    auto wave = [](double x, double y) { return std::sin((x - 1000.0) / 60.0) + (y - 2000.0) / 100.0; };
    write_points(dir.file("points.bin"), random_points(500, 1000.0, 2000.0, 300.0, 200.0, wave, 7), true);
    Call straight;
    straight.datafile = dir.file("points.bin");
    straight.outfile = "straight.grd";
    straight.radius = 30.0f;
    ASSERT_EQ(straight.run(), 0);
    // Whole turns count as none: 360.05 leaves 0.05 and -720.05 leaves -0.05, as close to zero as
    // the plain 0.09 cases.
    for (const float angle : {0.09f, -0.09f, 360.05f, -720.05f}) {
        SCOPED_TRACE(angle);
        // Copied after the first run, so it carries the written-back defaults; they are in range
        // and thus kept.
        Call c = straight;
        c.outfile = "small.grd";
        c.angle = angle;
        ASSERT_EQ(c.run(), 0);
        EXPECT_TRUE(testsupport::TempDir::read(dir.file("small.grd")) == testsupport::TempDir::read(dir.file("straight.grd")));
    }
    EXPECT_EQ(working_files_in(dir.path()), 0);
}

// Bilinear value of the grid at (x, y), or nothing outside it or beside a blank.
std::optional<double> bilinear(const Output& g, double x, double y) {
    const double fx = (x - g.grid.header.x0) / g.grid.header.de, fy = (y - g.grid.header.y0) / g.grid.header.dv;
    // Floor and not a plain cast, which would turn -0.5 into column 0 and accept a point west of
    // the grid.
    const int32_t p = static_cast<int32_t>(std::floor(fx)), q = static_cast<int32_t>(std::floor(fy));
    // All four corners must exist, so a point exactly on the last column or row counts as outside.
    if (p < 0 || q < 0 || p + 1 >= g.nx() || q + 1 >= g.ny()) return std::nullopt;
    const double tx = fx - p, ty = fy - q;
    const float a = g.at(p, q), b = g.at(p + 1, q), c = g.at(p, q + 1), d = g.at(p + 1, q + 1);
    // One blank corner is enough to refuse, because its -1e32 would swamp the weighted mean.
    if (a <= -1e30f || b <= -1e30f || c <= -1e30f || d <= -1e30f) return std::nullopt;
    return (1 - ty) * ((1 - tx) * a + tx * b) + ty * ((1 - tx) * c + tx * d);
}

// Grids the points once with ANGLE set and once after turning them by hand with ANGLE 0, then
// compares the two node by node in the turned frame. It also checks the returned range and that
// working files are gone after success and after failure.
TEST(Spln2g8, RotatedRunAgreesWithTheSamePointsRotatedByHand) {
    testsupport::TempDir dir;
    const testsupport::ScopedCurrentFolder here(dir.path());
    auto wave = [](double x, double y) { return 20.0 * std::sin((x - 1000.0) / 80.0) + 0.05 * (y - 2000.0); };
    const double x0 = 1000.0, y0 = 2000.0;
    const float angle = 30.0f;
    // A block of points rotated by 30 degrees about (x0, y0), as a survey laid out at an angle.
    std::vector<Point> points;
    {
        const double t = angle * 3.14159265358979 / 180.0;
        std::mt19937 gen(8);
        std::uniform_real_distribution<double> u(0.0, 250.0), v(0.0, 150.0);
        for (int i = 0; i < 2500; ++i) {
            // (a, b) are coordinates along and across a 250 x 150 block. The value is taken at the
            // rotated position, so the function itself stays in map coordinates.
            const double a = u(gen), b = v(gen);
            const double x = x0 + a * std::cos(t) - b * std::sin(t), y = y0 + a * std::sin(t) + b * std::cos(t);
            points.push_back({x, y, static_cast<float>(wave(x, y))});
        }
    }
    write_points(dir.file("points.bin"), points, true);
    Call rotated;
    rotated.datafile = dir.file("points.bin");
    rotated.outfile = "rotated.grd";
    // The block spans about x 925 to 1217 and y 2000 to 2255. This lattice, x 900 to 1250 and y
    // 1990 to 2280, holds all of it and leaves empty corners to be blanked.
    rotated.x0 = x0 - 100.0;
    rotated.y0 = y0 - 10.0;
    rotated.nx = 36;
    rotated.ny = 30;
    rotated.angle = angle;
    rotated.radius = 12.0f;
    ASSERT_EQ(rotated.run(), 0);
    EXPECT_EQ(working_files_in(dir.path()), 0);
    EXPECT_EQ(rotated.onx, 36);
    EXPECT_EQ(rotated.ony, 30);
    const Output r(dir.file("rotated.grd"));
    // The output is back in map coordinates, with the origin that was asked for.
    ASSERT_EQ(r.grid.header.x0, rotated.x0);
    ASSERT_EQ(r.grid.header.ne, 36);

    // The same points turned into the lattice's frame by hand (the engine turns
    // its frame by -ANGLE about X0, Y0), gridded without rotation.
    const double s = std::sin(-angle * 3.1415925f / 180.0f), c = std::cos(-angle * 3.1415925f / 180.0f);
    std::vector<Point> turned;
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
    for (const Point& p : points) {
        const double ux = p.x - rotated.x0, uy = p.y - rotated.y0;
        // With s = -0.5 and c = 0.866 a point 100 out at 30 degrees, (86.6, 50), becomes (50,
        // 86.6) at 60 degrees. The same formula must be used for the output nodes below, or the
        // two grids won't line up.
        const Point q{rotated.x0 + c * ux + s * uy, rotated.y0 - s * ux + c * uy, p.z};
        xmin = std::min(xmin, q.x);
        xmax = std::max(xmax, q.x);
        ymin = std::min(ymin, q.y);
        ymax = std::max(ymax, q.y);
        turned.push_back(q);
    }
    write_points(dir.file("turned.bin"), turned, true);
    // Copied after the rotated run, so radius, cell sizes and solver settings are the same; the
    // lines below replace names, angle, origin and size.
    Call by_hand = rotated;
    by_hand.datafile = dir.file("turned.bin");
    by_hand.outfile = "by_hand.grd";
    by_hand.angle = 0.0f;
    by_hand.x0 = xmin;
    by_hand.y0 = ymin;
    // Rounding up puts the last node at or beyond the farthest point: a width of 234.5 gives 24
    // intervals, 25 nodes and a reach of 240.
    by_hand.nx = static_cast<int32_t>(std::ceil((xmax - xmin) / 10.0)) + 1;
    by_hand.ny = static_cast<int32_t>(std::ceil((ymax - ymin) / 10.0)) + 1;
    ASSERT_EQ(by_hand.run(), 0);
    const Output h(dir.file("by_hand.grd"));

    // Each node of the rotated output, taken into the turned frame, against the hand-made grid.
    int compared = 0, blank = 0;
    for (int32_t q = 0; q < r.ny(); ++q)
        for (int32_t p = 0; p < r.nx(); ++p) {
            const double ux = r.x(p) - rotated.x0, uy = r.y(q) - rotated.y0;
            const double tx = rotated.x0 + c * ux + s * uy, ty = rotated.y0 - s * ux + c * uy;
            const auto expected = bilinear(h, tx, ty);
            const float v = r.at(p, q);
            // With no value on the hand-made side, which includes a spot beside a blank, the
            // rotated node may be either blank or filled, so it is counted but not judged.
            if (!expected) {
                if (v == kBlank) ++blank;
                continue;
            }
            // The frame grid reaches the last working node: the rotated output
            // has a value wherever the hand-made grid has one.
            EXPECT_NE(v, kBlank) << p << "," << q;
            // A failed EXPECT goes on, and without this the blank value would fail the comparisons
            // below as well.
            if (v == kBlank) continue;
            EXPECT_NEAR(v, *expected, 0.25) << p << "," << q;
            // Well inside the block of points the surface follows the function.
            const double t = angle * 3.14159265358979 / 180.0, dx = r.x(p) - x0, dy = r.y(q) - y0;
            // Turns the node back into the block's own along and across coordinates, so that the
            // margin of 10 is measured from the block's edges.
            const double along = std::cos(t) * dx + std::sin(t) * dy, across = -std::sin(t) * dx + std::cos(t) * dy;
            if (along > 10.0 && along < 240.0 && across > 10.0 && across < 140.0) {
                EXPECT_NEAR(v, wave(r.x(p), r.y(q)), 0.3) << p << "," << q;
            }
            ++compared;
        }
    // Makes sure that both kinds of node occurred and the loop wasn't passed through without a
    // comparison.
    EXPECT_GT(compared, 300);
    EXPECT_GT(blank, 100);
    // The range returned is the range the output holds, also in its header.
    float lo = 1e32f, hi = -1e32f;
    // Blanks are skipped, and the start values lie beyond any real value, so the first real one
    // sets both ends.
    for (const float v : r.grid.values)
        if (v > -1e30f) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    EXPECT_EQ(rotated.zmin, lo);
    EXPECT_EQ(rotated.zmax, hi);
    EXPECT_EQ(r.grid.header.zmin, lo);
    EXPECT_EQ(r.grid.header.zmax, hi);

    // An output that cannot be written: the writer's status, and still no working file left.
    Call nowhere = rotated;
    nowhere.outfile = dir.file("no such folder/rotated.grd");
    // The failure comes from the step that turns the grid back, and its status must reach the
    // caller unchanged.
    EXPECT_EQ(nowhere.run(), gridfile::kGeoRotCannotWrite);
    EXPECT_EQ(working_files_in(dir.path()), 0);
}

// True if the command gave a result; its error output is dropped.
bool run(const std::string& command) { return oracle::run(command + " 2>/dev/null").has_value(); }

// Compares with an independent gridding program and with the function itself, so an error common
// to both programs would still show in the second measure.
TEST(Spln2g8, AgreesWithGmtSurfaceOnSmoothData) {
    if (!oracle::program_exists("/usr/bin/gmt")) FAIL() << "gmt is absent";
    testsupport::TempDir dir;
    auto smooth = [](double x, double y) {
        return 100.0 * std::sin((x - 1000.0) / 90.0) * std::cos((y - 2000.0) / 70.0) + 0.1 * (x - 1000.0);
    };
    const auto points = random_points(6000, 1000.0, 2000.0, 400.0, 300.0, smooth, 9);
    Call c;
    c.datafile = dir.file("points.bin");
    c.outfile = dir.file("spline.grd");
    // 81 x 61 nodes 5 apart cover 400 x 300, the same nodes that -R1000/1400/2000/2300 and -I5
    // describe.
    c.nx = 81;
    c.ny = 61;
    c.dx = c.dy = 5.0;
    write_points(c.datafile, points, true);
    ASSERT_EQ(c.run(), 0);
    const Output ours(c.outfile);

    {
        // The enclosing block closes the file, so that it is completely written before gmt opens
        // it.
        std::ofstream xyz(dir.file("points.xyz"));
        xyz.precision(12);
        for (const Point& p : points) xyz << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
    const std::string nc = dir.file("surface.nc");
    // -T0 sets the tension to zero, which makes it a minimum curvature surface, the kind closest
    // to this spline.
    ASSERT_TRUE(run("gmt surface '" + dir.file("points.xyz") + "' -R1000/1400/2000/2300 -I5 -T0 -G'" + nc + "'"));
    const auto text = oracle::run("gmt grd2xyz '" + nc + "'");
    ASSERT_TRUE(text.has_value());
    double sum = 0.0, sum_true = 0.0;
    int n = 0;
    for (const auto& line : oracle::lines_of(*text)) {
        double x = 0, y = 0, v = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &v) != 3) continue;
        // Rounds to the nearest node, as coordinates printed as text may fall slightly short of it
        // and a cast would then pick the neighbour.
        const int32_t p = static_cast<int32_t>(std::lround((x - 1000.0) / 5.0));
        const int32_t q = static_cast<int32_t>(std::lround((y - 2000.0) / 5.0));
        // Fatal, because p and q index the grid next.
        ASSERT_TRUE(p >= 0 && p < 81 && q >= 0 && q < 61) << line;
        const double d = ours.at(p, q) - v;
        sum += d * d;
        const double t = ours.at(p, q) - smooth(x, y);
        sum_true += t * t;
        ++n;
    }
    // Each of the 4941 nodes has to appear; a few good lines would otherwise satisfy the limits
    // below.
    ASSERT_EQ(n, 81 * 61);
    // The data range is about 240: the two surfaces agree to 0.1 % of it, and
    // ours follows the function closer still.
    EXPECT_LT(std::sqrt(sum / n), 0.24);
    EXPECT_LT(std::sqrt(sum_true / n), 0.1);
}

// Reads the raw values with GDAL and compares them with the project's own reader, which checks the
// 512-byte header offset, the row order and the byte order independently.
TEST(Spln2g8, GdalReadsTheOutputThroughAnEhdrSidecar) {
    if (!oracle::program_exists("/usr/bin/gdal_translate")) FAIL() << "gdal_translate is absent";
    testsupport::TempDir dir;
    auto wave = [](double x, double y) { return std::sin((x - 1000.0) / 60.0) + (y - 2000.0) / 100.0; };
    Call c;
    c.datafile = dir.file("points.bin");
    c.outfile = dir.file("grid.grd");
    c.kx = -2; // northern row first, as an EHdr raster lies
    c.radius = 25.0f;
    write_points(c.datafile, western_points(wave), true);
    ASSERT_EQ(c.run(), 0);
    // The first value in the file is the north-west node, x = 1000, y = 2000 + 20 * 10 = 2200,
    // which the sidecar names as the centre of the upper left cell. The stream is a temporary and
    // closes at the end of the statement, so the sidecar is complete before GDAL runs.
    std::ofstream(dir.file("grid.hdr")) << "BYTEORDER I\nLAYOUT BIL\nNROWS 21\nNCOLS 31\nNBANDS 1\nNBITS 32\n"
                                           "PIXELTYPE FLOAT\nSKIPBYTES 512\nULXMAP 1000\nULYMAP 2200\nXDIM 10\nYDIM 10\n"
                                           "NODATA -1e32\n";
    const std::string xyz = dir.file("grid.xyz");
    ASSERT_TRUE(run("gdal_translate -q -of XYZ '" + c.outfile + "' '" + xyz + "'"));
    const Output out(c.outfile);
    std::ifstream in(xyz);
    std::string line;
    int n = 0, blank = 0;
    while (std::getline(in, line)) {
        double x = 0, y = 0, v = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &v) != 3) continue;
        const int32_t p = static_cast<int32_t>(std::lround((x - 1000.0) / 10.0));
        const int32_t q = static_cast<int32_t>(std::lround((y - 2000.0) / 10.0));
        ASSERT_TRUE(p >= 0 && p < 31 && q >= 0 && q < 21) << line;
        // Output gives rows from the south whatever the stored order, so q counted from y = 2000
        // fits both readers. Blanks are compared in the same way as values.
        EXPECT_FLOAT_EQ(static_cast<float>(v), out.at(p, q)) << line;
        if (out.at(p, q) == kBlank) ++blank;
        ++n;
    }
    EXPECT_EQ(n, 31 * 21);
    // The points end at x = 1140, so the 14 columns from 1170 on are more than 25 away from any of
    // them.
    EXPECT_GT(blank, 50);
}

} // namespace
