// The small internal kernels of grid processing: the squared horizontal
// gradient on an open grid file, the relaxation fill in memory, and the DXF
// polyline reader (fixtures written by ezdxf).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridproc/GRID_HGRAD_SQUARED.h"
#include "numlib/gridproc/GRID_RELAX_FILL.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/READ_DXF_POLYLINE.h"
#include "numlib/tests/GridProcTesting.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using gridproc_test::kDummy;
using gridproc_test::Lattice;

// Writes the ground values to a grid file, lets the kernel rewrite that file in place through an
// open unit, and returns the stored result in ground order. The optional strings receive the first
// 512 bytes from before and after the run, so a caller can check that only the data part changed.
std::vector<float> gradient_of(const testsupport::TempDir& dir, const Lattice& l, const std::vector<float>& ground,
                               std::string* header_before = nullptr, std::string* header_after = nullptr) {
    const std::string path = gridproc_test::write_grid(dir, "g.grd", l, ground);
    if (header_before) *header_before = testsupport::TempDir::read(path).substr(0, 512);
    const int32_t unit = gridfile::open_byte_stream(path);
    EXPECT_GT(unit, 0);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a vector.
    EXPECT_EQ(gridproc::grid_hgrad_squared(l.nx, l.ny, l.dx, l.dy, unit), 0);
    // The unit is closed first, since the file is read again by its path below.
    gridfile::close_byte_stream(unit);
    if (header_after) *header_after = testsupport::TempDir::read(path).substr(0, 512);
    return gridproc_test::read_ground(path, l);
}

TEST(GRID_HGRAD_SQUARED, PlaneGivesItsSlopeSquaredInsideAndZeroOnTheBorders) {
    testsupport::TempDir dir;
    // The spacings differ on purpose of the check: with DX and DY exchanged the slopes would come
    // out as 0.2 and -3.75 instead of 0.5 and -1.5, and the expected 2.5 would be missed.
    const Lattice l{7, 6, 0.0, 0.0, 2.0, 5.0, 1};
    const auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(3 + 0.5 * x - 1.5 * y); });
    std::string before, after;
    const auto g = gradient_of(dir, l, ground, &before, &after);
    EXPECT_EQ(before, after);
    for (int r = 0; r < l.ny; ++r)
        for (int c = 0; c < l.nx; ++c) {
            // Border nodes lack a neighbour on at least one side, so the kernel is expected to
            // write 0 there rather than a one-sided slope.
            const bool border = r == 0 || c == 0 || r == l.ny - 1 || c == l.nx - 1;
            EXPECT_NEAR(g[r * l.nx + c], border ? 0.0 : 0.25 + 2.25, 1e-5) << r << "," << c;
        }
}

// The kernel overwrites the grid it reads, so a node must not see results already written for its
// neighbours. At column 2, row 1 the original neighbours give (10 - 2) / 2 = 4 and (8 - 4) / 2 =
// 2, hence 20; with the western neighbour already replaced by its own result 8, the sum would drop
// to 5.
TEST(GRID_HGRAD_SQUARED, QuadraticUsesTheOriginalValuesAtEveryNode) {
    testsupport::TempDir dir;
    const Lattice l{6, 5};
    const auto ground = gridproc_test::ground_values(l, [](double x, double y) { return float(x * x + y * y); });
    const auto g = gradient_of(dir, l, ground);
    // Central differences of a quadratic are exact, 2c and 2r at unit spacing, so the tolerance
    // only has to absorb float rounding.
    for (int r = 1; r < l.ny - 1; ++r)
        for (int c = 1; c < l.nx - 1; ++c) EXPECT_NEAR(g[r * l.nx + c], 4.0 * (c * c + r * r), 1e-3);
}

TEST(GRID_HGRAD_SQUARED, SmallGridsBecomeZerosAndDummiesMarkTheirWindows) {
    testsupport::TempDir dir;
    // With fewer than three nodes in one direction every node is a border node, so the input value
    // 9 must be replaced by 0 throughout.
    for (const Lattice& l : {Lattice{5, 2}, Lattice{2, 5}, Lattice{5, 1}, Lattice{1, 5}}) {
        const auto g = gradient_of(dir, l, std::vector<float>(std::size_t(l.nx) * l.ny, 9.0f));
        for (float v : g) EXPECT_EQ(v, 0.0f);
    }
    // No row or no column: refused, the file untouched.
    {
        // The file itself is a valid 3 by 3 grid; only the counts passed to the kernel are wrong,
        // so the refusal can come from nothing else.
        const std::string path = gridproc_test::write_grid(dir, "none.grd", Lattice{3, 3}, std::vector<float>(9, 9.0f));
        const std::string before = testsupport::TempDir::read(path);
        const int32_t unit = gridfile::open_byte_stream(path);
        ASSERT_GT(unit, 0);
        EXPECT_EQ(gridproc::grid_hgrad_squared(0, 3, 1.0, 1.0, unit), gridproc::kGradientUnitUnusable);
        EXPECT_EQ(gridproc::grid_hgrad_squared(3, 0, 1.0, 1.0, unit), gridproc::kGradientUnitUnusable);
        gridfile::close_byte_stream(unit);
        EXPECT_EQ(testsupport::TempDir::read(path), before);
    }
    const Lattice l{5, 5};
    auto ground = gridproc_test::ground_values(l, [](double x, double) { return float(x); });
    ground[2 * 5 + 2] = kDummy; // the centre
    const auto g = gradient_of(dir, l, ground);
    // The nine interior nodes all have the centre in their 3 by 3 window. The diagonal ones, such
    // as (1, 1), must become dummies too, although a difference along rows and columns alone would
    // not touch the centre from there.
    for (int r = 1; r < 4; ++r)
        for (int c = 1; c < 4; ++c) EXPECT_EQ(g[r * 5 + c], kDummy);
    // A border node keeps the 0 rule even when the grid holds a dummy.
    EXPECT_EQ(g[0], 0.0f);
}

TEST(GRID_RELAX_FILL, SingleHoleConvergesToTheWeightedMeanOfItsNeighbours) {
    std::vector<float> g(25);
    // Squares modulo 17 scatter the values, so a wrong weight or a wrong neighbour does not cancel
    // out by symmetry.
    for (int k = 0; k < 25; ++k) g[k] = float(k * k % 17);
    g[12] = kDummy;
    // Takes the column first and the row second, and reads the live array. The expected mean is
    // therefore computed before the fill runs, though none of the eight neighbours is a dummy.
    const auto n = [&](int c, int r) { return g[r * 5 + c]; };
    // Diagonal neighbours weigh 0.5 and direct ones 1, which adds up to 6. Here the diagonals 2,
    // 13, 1, 1 give 8.5 and the direct ones 15, 2, 16, 0 give 33, so the mean is 41.5 / 6, about
    // 6.917.
    const float expected =
        (0.5f * (n(1, 1) + n(3, 1) + n(1, 3) + n(3, 3)) + (n(2, 1) + n(1, 2) + n(3, 2) + n(2, 3))) / 6.0f;
    ASSERT_EQ(gridproc::grid_relax_fill(5, 5, g.data(), 100, 0.0f, 1e-6f), 0);
    EXPECT_NEAR(g[12], expected, 1e-4);
    // A valid node must keep its exact value, here 576 % 17 = 15.
    EXPECT_EQ(g[24], float(24 * 24 % 17));
}

TEST(GRID_RELAX_FILL, SweepLimitsAndGridsWithoutWork) {
    // Factor 0: exactly one sweep, the hole moves halfway from the fill toward its mean.
    std::vector<float> g(25, 4.0f);
    g[12] = kDummy;
    // The hole starts at the fill 0 and its neighbours' mean is 4, so one half step ends at 2. A
    // second sweep would already give 3.
    ASSERT_EQ(gridproc::grid_relax_fill(5, 5, g.data(), 0, 0.0f, 0.0f), 0);
    EXPECT_FLOAT_EQ(g[12], 2.0f);
    // No dummies: nothing changes. No valid node: every node takes the fill.
    std::vector<float> full = {1, 2, 3, 4, 5, 6};
    const auto copy = full;
    ASSERT_EQ(gridproc::grid_relax_fill(3, 2, full.data(), 5, 0.0f, 0.0f), 0);
    EXPECT_EQ(full, copy);
    std::vector<float> empty(16, kDummy);
    ASSERT_EQ(gridproc::grid_relax_fill(4, 4, empty.data(), 5, 7.5f, 0.0f), 0);
    for (float v : empty) EXPECT_EQ(v, 7.5f);
    // One row or one column has no interior: its dummies take the fill.
    for (const auto& [nx, ny] : {std::pair{4, 1}, std::pair{1, 4}}) {
        // The same four values serve as one row and as one column, so both shapes must give the
        // same result.
        std::vector<float> line = {3.0f, kDummy, 5.0f, kDummy};
        ASSERT_EQ(gridproc::grid_relax_fill(nx, ny, line.data(), 5, 7.5f, 0.0f), 0) << nx;
        EXPECT_EQ(line, (std::vector<float>{3.0f, 7.5f, 5.0f, 7.5f})) << nx;
    }
    EXPECT_EQ(gridproc::grid_relax_fill(0, 4, empty.data(), 5, 7.5f, 0.0f), gridproc::kArgumentsRefused);
    // A negative factor with a tolerance that is never met still ends.
    EXPECT_EQ(gridproc::relax_sweep_limit(10, 20, -1), 81);
    // The limit depends on the factor as well as the grid size: for the same 10 by 20 nodes,
    // factor 3 allows 13 sweeps.
    EXPECT_EQ(gridproc::relax_sweep_limit(10, 20, 3), 13);
    // Two distant valid corners leave a large area to relax. No size of change can fall below a
    // tolerance of -1, so only the sweep limit ends the run; the status is checked, not the
    // values.
    std::vector<float> wide(30 * 30, kDummy);
    wide[0] = 1.0f;
    wide[899] = 1000.0f;
    ASSERT_EQ(gridproc::grid_relax_fill(30, 30, wide.data(), -1, 0.0f, -1.0f), 0);
}

TEST(GRID_RELAX_FILL, BorderDummiesKeepTheFillValue) {
    std::vector<float> g(25, 10.0f);
    g[2] = kDummy;  // southern row
    g[12] = kDummy; // centre
    // The centre's eight neighbours are all 10 and do not include the southern dummy, so the
    // centre climbs from the fill -3 towards 10, while the border dummy is never relaxed and stays
    // at exactly -3.
    ASSERT_EQ(gridproc::grid_relax_fill(5, 5, g.data(), 50, -3.0f, 1e-7f), 0);
    EXPECT_EQ(g[2], -3.0f);
    EXPECT_GT(g[12], 9.0f);
}

// ezdxf writes R12 POLYLINE entities; our reader must give their vertices.
std::string ezdxf_polyline(const testsupport::TempDir& dir, const std::string& name, const std::string& points,
                           bool closed) {
    // The points argument is Python source spliced into the script. The LINE before the wanted
    // polyline and the second polyline at (900, 900) are there to be ignored: the reader must skip
    // other entities and stop after the first polyline.
    const auto out = oracle::run_python(dir, "import ezdxf, sys\n"
                                                   "doc = ezdxf.new('R12')\n"
                                                   "msp = doc.modelspace()\n"
                                                   "msp.add_line((0, 0), (5, 5))\n"
                                                   "msp.add_polyline2d(" + points + ", close=" +
                                                   (closed ? "True" : "False") + ")\n"
                                                   "msp.add_polyline2d([(900, 900), (901, 901)])\n"
                                                   "doc.saveas(sys.argv[1])\n"
                                                   "print('ok')\n",
                                              dir.file(name));
    // A failed script is recorded here without ending the caller, and the path is returned all the
    // same.
    EXPECT_TRUE(out) << "ezdxf";
    return dir.file(name);
}

TEST(READ_DXF_POLYLINE, ReadsTheFirstPolylineThatEzdxfWrites) {
    ASSERT_TRUE(oracle::python_has_module("ezdxf"));
    testsupport::TempDir dir;
    const std::string open = ezdxf_polyline(dir, "open.dxf", "[(1.5, 2), (10, 2.25), (10, 20), (-3.125, 20)]", false);
    // Ten slots are more than needed, so the count has to come from the reader and not from the
    // array size.
    std::vector<double> x(10, 0), y(10, 0);
    int32_t n = 0;
    ASSERT_EQ(gridproc::read_dxf_polyline(1, open, 0.01, n, x.data(), y.data(), 10), 0);
    ASSERT_EQ(n, 4);
    // Exact comparison works because 1.5, 2.25 and -3.125 have exact binary forms and lose nothing
    // on the way through the text.
    EXPECT_EQ(x[0], 1.5);
    EXPECT_EQ(y[1], 2.25);
    EXPECT_EQ(x[3], -3.125);
    EXPECT_EQ(y[3], 20.0);
    // Closed: the first vertex is appended (ezdxf writes the flags code right-aligned, " 70").
    const std::string closed = ezdxf_polyline(dir, "closed.dxf", "[(0, 0), (10, 0), (10, 10)]", true);
    // Three drawn vertices and the appended first one make four. The last check of this test gives
    // room for only three, so it is the closing vertex that no longer fits.
    ASSERT_EQ(gridproc::read_dxf_polyline(1, closed, 0.01, n, x.data(), y.data(), 10), 0);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(x[3], 0.0);
    EXPECT_EQ(y[3], 0.0);
    // Count mode gives the same count and writes nothing.
    std::vector<double> untouched(10, 77.0);
    // Both coordinate pointers may share one array with a capacity of 0, because mode 0 must not
    // store through either.
    int32_t counted = 0;
    ASSERT_EQ(gridproc::read_dxf_polyline(0, closed, 0.01, counted, untouched.data(), untouched.data(), 0), 0);
    EXPECT_EQ(counted, 4);
    EXPECT_EQ(untouched[0], 77.0);
    // Arrays too small for the vertices are refused.
    EXPECT_EQ(gridproc::read_dxf_polyline(1, closed, 0.01, n, x.data(), y.data(), 3), gridproc::kDxfFailed);
}

// Builds DXF text from group pairs: the code on one line, its value on the next, each ended by CR
// LF. Codes are written without padding, unlike those of ezdxf.
std::string dxf_text(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string s;
    for (const auto& [code, value] : pairs) s += code + "\r\n" + value + "\r\n";
    return s;
}

TEST(READ_DXF_POLYLINE, MergesCloseVerticesAndClosesOnlyWhenTheEndIsFar) {
    testsupport::TempDir dir;
    // Left-aligned codes, a closed flag, a vertex within the tolerance of the one before it,
    // and a last vertex that repeats the first.
    const std::string text = dxf_text({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "POLYLINE"}, {"66", "1"},
                                       {"70", "1"}, {"0", "VERTEX"}, {"10", "0.0"}, {"20", "0.0"},
                                       {"0", "VERTEX"}, {"10", "5.0"}, {"20", "0.0"}, {"0", "VERTEX"},
                                       {"10", "5.05"}, {"20", "0.0"}, {"0", "VERTEX"}, {"10", "5.0"},
                                       {"20", "5.0"}, {"0", "VERTEX"}, {"10", "0.0"}, {"20", "0.05"},
                                       {"0", "SEQEND"}, {"0", "ENDSEC"}, {"0", "EOF"}});
    const std::string path = dir.write("hand.dxf", text);
    std::vector<double> x(10), y(10);
    int32_t n = 0;
    // With tolerance 0.1 the vertex (5.05, 0) lies 0.05 from (5, 0) and is dropped, which leaves
    // four of the five. The last one, (0, 0.05), lies 0.05 from the start, so the closed flag adds
    // no fifth point.
    ASSERT_EQ(gridproc::read_dxf_polyline(1, path, 0.1, n, x.data(), y.data(), 10), 0);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(x[1], 5.0); // the earlier of the two close vertices
    EXPECT_EQ(y[2], 5.0);
    EXPECT_EQ(y[3], 0.05); // the end lies within the tolerance of the start: not extended
}

// Arrays of the size count mode gives take the vertices, however the count
// rises and falls on the way: a last vertex merged into the one before it, or
// vertices past the room that later y groups merge back.
TEST(READ_DXF_POLYLINE, ArraysOfTheCountedSizeTakeTheVertices) {
    using Groups = std::vector<std::pair<std::string, std::string>>;
    // One vertex sequence with the count and the last point that both modes must agree on.
    struct Case {
        const char* what;
        Groups vertices; // the groups after the first two vertices (0,0) and (5,0)
        int32_t count;
        double last_x, last_y;
    };
    // In the first case (5, 5.05) merges into (5, 5), leaving three vertices. The other two repeat
    // a coordinate group inside one vertex and must end with just the two fixed vertices, so the
    // last point is (5, 0).
    const Case cases[] = {
        {"last vertex merged into the one before it",
         {{"0", "VERTEX"}, {"10", "5.0"}, {"20", "5.0"}, {"0", "VERTEX"}, {"10", "5.0"}, {"20", "5.05"}}, 3, 5.0, 5.0},
        {"a vertex past the room merged by its second y group",
         {{"0", "VERTEX"}, {"10", "5.0"}, {"20", "3.0"}, {"20", "3.0"}}, 2, 5.0, 0.0},
        {"two x groups past the room, two y groups merge both back",
         {{"0", "VERTEX"}, {"10", "5.0"}, {"10", "5.0"}, {"20", "0.0"}, {"20", "0.0"}}, 2, 5.0, 0.0},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Flag 0 keeps the polyline open, so no closing vertex enters the expected counts.
        Groups groups{{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "POLYLINE"}, {"70", "0"}, {"0", "VERTEX"},
                      {"10", "0.0"},    {"20", "0.0"},      {"0", "VERTEX"},   {"10", "5.0"}, {"20", "0.0"}};
        groups.insert(groups.end(), c.vertices.begin(), c.vertices.end());
        groups.insert(groups.end(), {{"0", "SEQEND"}, {"0", "EOF"}});
        const std::string path = dir.write("seam.dxf", dxf_text(groups));
        int32_t counted = 0;
        // Count mode has to work without arrays at all: null pointers and a capacity of 0.
        ASSERT_EQ(gridproc::read_dxf_polyline(0, path, 0.1, counted, nullptr, nullptr, 0), 0);
        ASSERT_EQ(counted, c.count);
        // The arrays have exactly the counted size and no spare slot, so a temporary excess over
        // the final count must be handled without a refusal and without storing past the end.
        std::vector<double> x(static_cast<size_t>(counted)), y(static_cast<size_t>(counted));
        int32_t n = 0;
        ASSERT_EQ(gridproc::read_dxf_polyline(1, path, 0.1, n, x.data(), y.data(), counted), 0);
        EXPECT_EQ(n, c.count);
        // As the size equals the count, back() is the last vertex that was kept.
        EXPECT_EQ(x.back(), c.last_x);
        EXPECT_EQ(y.back(), c.last_y);
    }
}

TEST(READ_DXF_POLYLINE, Refusals) {
    testsupport::TempDir dir;
    std::vector<double> x(10), y(10);
    int32_t n = 5;
    EXPECT_EQ(gridproc::read_dxf_polyline(1, dir.file("missing.dxf"), 0.1, n, x.data(), y.data(), 10),
              gridproc::kDxfFailed);
    // Trying to read a file that does not exist must not create it.
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("missing.dxf")));
    const std::string no_entities = dir.write("a.dxf", dxf_text({{"0", "SECTION"}, {"2", "HEADER"}, {"0", "EOF"}}));
    EXPECT_EQ(gridproc::read_dxf_polyline(1, no_entities, 0.1, n, x.data(), y.data(), 10), gridproc::kDxfFailed);
    // The count is reset even on a refusal: it came in as 5 and no vertex was found.
    EXPECT_EQ(n, 0);
    const std::string one = dir.write("b.dxf", dxf_text({{"2", "ENTITIES"}, {"0", "POLYLINE"}, {"0", "VERTEX"},
                                                         {"10", "1"}, {"20", "2"}, {"0", "SEQEND"}}));
    // A single vertex does not make a polyline, so the call fails, yet the count still reports the
    // one that was read.
    EXPECT_EQ(gridproc::read_dxf_polyline(1, one, 0.1, n, x.data(), y.data(), 10), gridproc::kDxfFailed);
    EXPECT_EQ(n, 1);
    // A coordinate that is not a number fails the read rather than counting as 0.
    const std::string bad = dir.write("c.dxf", dxf_text({{"2", "ENTITIES"}, {"0", "POLYLINE"}, {"0", "VERTEX"},
                                                         {"10", "1"}, {"20", "two"}, {"0", "SEQEND"}}));
    EXPECT_EQ(gridproc::read_dxf_polyline(1, bad, 0.1, n, x.data(), y.data(), 10), gridproc::kDxfFailed);
    // Polyline flags beyond any integer word: the file is damaged, whichever bit
    // the number would have had (1e30 and 5e9 are even, 4294967297 odd).
    for (const char* flags : {"1e30", "-1e30", "5e9", "4294967297", "1e400"}) {
        // Two proper vertices follow the flags, so the flags value is the only reason for a
        // refusal.
        const std::string huge = dir.write("d.dxf", dxf_text({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "POLYLINE"},
                                                              {"70", flags}, {"0", "VERTEX"}, {"10", "1"}, {"20", "2"},
                                                              {"0", "VERTEX"}, {"10", "5"}, {"20", "6"}, {"0", "SEQEND"}}));
        // Count mode must refuse the same files as read mode; otherwise a caller would size arrays
        // for a file that cannot be read.
        EXPECT_EQ(gridproc::read_dxf_polyline(0, huge, 0.1, n, nullptr, nullptr, 0), gridproc::kDxfFailed) << flags;
        EXPECT_EQ(gridproc::read_dxf_polyline(1, huge, 0.1, n, x.data(), y.data(), 10), gridproc::kDxfFailed) << flags;
    }
    // The largest flags words a writer uses are read as before.
    for (const char* flags : {"1", "65535", "-32767", "2147483647"}) {
        const std::string word = dir.write("e.dxf", dxf_text({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "POLYLINE"},
                                                              {"70", flags}, {"0", "VERTEX"}, {"10", "1"}, {"20", "2"},
                                                              {"0", "VERTEX"}, {"10", "5"}, {"20", "6"}, {"0", "SEQEND"}}));
        ASSERT_EQ(gridproc::read_dxf_polyline(1, word, 0.1, n, x.data(), y.data(), 10), gridproc::kDxfRead) << flags;
        // All four values are odd, the negative one included, so the low bit closes the polyline
        // and the two vertices become three.
        EXPECT_EQ(n, 3) << flags << ": odd flags close the polyline";
    }
}

} // namespace
