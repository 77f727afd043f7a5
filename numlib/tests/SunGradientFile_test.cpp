// GRDDRV and GRDDRVS: the companding table and codes, the stencils at edges and
// dummies, the file's header and rows, the memory and scratch stores giving the
// same file, and the codes against numpy's central differences.
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/OracleCommand.h"
#include "RenderTesting.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/imaging/SunGradientFile.h"
#include "quantrel.h"

namespace {

using render_test::Grid;

using render_test::kDummy;
// Both markers are negative so that they cannot be mistaken for an expected code: the tables below
// use 0 and 129 literally, and a node with a gradient is checked against 9 to 246. The names
// describe the code and not the ground, since a component that rises to the east or north gives a
// code that falls below 129.
constexpr int16_t kFalls = -1;
constexpr int16_t kRises = -2;

// The headers GRDRDH gives a working grid written by write_working_grid.
struct Headers {
    gridfile::GridHeaderRecords records;
    int32_t status = 0;
    // The status is kept instead of being asserted here, so a test has to check it before it
    // passes the records on; GRDDRV takes its headers from them and not from the grid file alone.
    explicit Headers(const std::string& grid) {
        GRDRDH(grid.data(), static_cast<int32_t>(grid.size()), records.iheader, records.rheader, records.cheader, 512,
               &status);
    }
};

// The status starts at 99, which is neither success nor one of the refusals expected below, so a
// call that returns without setting it fails the comparison. Names go in with their lengths, which
// lets a test pass blanks or a name with a zero byte in it.
int32_t grddrv(const std::string& grid, Headers& h, const std::string& sun) {
    int32_t ierr = 99;
    GRDDRV(grid.data(), static_cast<int32_t>(grid.size()), h.records.iheader, h.records.rheader, sun.data(),
           static_cast<int32_t>(sun.size()), &ierr);
    return ierr;
}

// Codes of the sun file: [pass row from the north][east codes, then north codes].
std::vector<std::vector<int16_t>> sun_rows(const std::string& sun, int nx) {
    const std::vector<int16_t> all = geosoft_test::stored_elements<int16_t>(sun);
    std::vector<std::vector<int16_t>> rows;
    // With 5 columns a row is 10 codes: 0 to 4 are the east codes and 5 to 9 the north codes. A
    // file with no rows gives an empty list, and a last row that is not complete is dropped, so
    // tests that depend on the row count compare it themselves.
    for (size_t at = 0; at + 2 * nx <= all.size(); at += 2 * nx) rows.emplace_back(all.begin() + at, all.begin() + at + 2 * nx);
    return rows;
}

TEST(SunGradientFile, CompandingTableAndCodes) {
    const auto t = imaging::sun_companding_table();
    EXPECT_EQ(t[0], 246);
    EXPECT_EQ(t[2047], 129);
    EXPECT_EQ(t[2048], 126);
    EXPECT_EQ(t[4095], 9);
    // At least 4096 entries share the 238 values from 9 to 246, so many neighbours must be equal.
    // The check therefore allows ties and refuses only a rise.
    for (size_t i = 1; i < t.size(); ++i) ASSERT_LE(t[i], t[i - 1]) << i;
    struct Case {
        float g;
        int16_t code;
    };
    // The maximum is 2, so components of 50 and -50 lie far outside the table and must take the
    // same end codes as 2 and -2. A component of 0 must give 129, the value at index 2047, and not
    // the 126 that follows it.
    for (const Case& c : std::vector<Case>{{2.0f, 9}, {-2.0f, 246}, {0.0f, 129}, {50.0f, 9}, {-50.0f, 246}})
        EXPECT_EQ(imaging::sun_gradient_code(c.g, 2.0f, t), c.code) << c.g;
}

TEST(SunGradientFile, HeaderAndRowLayout) {
    testsupport::TempDir dir;
    Grid g{5, 4, {}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) g.south_first.push_back(static_cast<float>(3 * c + r * r));
    // The arguments after the sense are the origin (100, 200), the column spacing 10 and the row
    // spacing 20. They all differ, so a header field filled from the wrong one shows up below.
    const std::string grid = render_test::write_working_grid(dir, "h.grd", g, 1, 100.0, 200.0, 10.0, 20.0);
    Headers h(grid);
    ASSERT_EQ(h.status, 0);
    const std::string sun = dir.file("h.sun");
    ASSERT_EQ(grddrv(grid, h, sun), 0);
    const std::string bytes = testsupport::TempDir::read(sun);
    // A header of 512 bytes, then 4 rows of 5 columns with 4 bytes a node, because each node has
    // two 2-byte codes: 592 bytes in all.
    ASSERT_EQ(bytes.size(), 512u + 4u * 5u * 4u);
    using geosoft_test::field;
    EXPECT_EQ(field<int32_t>(sun, 0), 2);
    EXPECT_EQ(field<int32_t>(sun, 4), 0);
    // The file counts codes and not columns, so 5 columns are stored as 10 elements a row. The
    // spacing along the row is halved to match, from 10 to the 5.0 expected at offset 20.
    EXPECT_EQ(field<int32_t>(sun, 8), 10);
    EXPECT_EQ(field<int32_t>(sun, 12), 4);
    // The grid was written with sense 1, south row first, but its gradient file has the north row
    // first. The row lookups in the later tests depend on this order.
    EXPECT_EQ(field<int32_t>(sun, 16), -2);
    EXPECT_EQ(field<double>(sun, 20), 5.0);
    EXPECT_EQ(field<double>(sun, 28), 20.0);
    EXPECT_EQ(field<double>(sun, 36), 100.0);
    EXPECT_EQ(field<double>(sun, 44), 200.0);
    EXPECT_EQ(field<double>(sun, 68), 1.0);
    EXPECT_EQ(field<float>(sun, 160), 0.0f);
    // Value rising to the east: low east codes; north codes fall with the rise northwards.
    const auto rows = sun_rows(sun, 5);
    // The values grow by 3 a column in each row, so the east component rises at the edge columns
    // too, where a neighbour is absent on one side. The loop stops at 5 to stay in the east half
    // of the row.
    for (const auto& row : rows)
        for (int k = 0; k < 5; ++k) EXPECT_LT(row[k], 129);
}

TEST(SunGradientFile, EdgeCasesOfTheStencils) {
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        Grid grid;
        // Rows from the north; empty: header only. kFalls stands for any code
        // below 129 (a rising component), kRises for any above.
        std::vector<std::vector<int16_t>> expected;
    };
    // Grids are listed south row first and the expected codes north row first, so the two lists
    // run in opposite directions. In "east and west dummies" the first expected row belongs to the
    // values 0, 4, 0: the east codes go below, at and above 129, and the middle north code is
    // above 129 because the value drops from 5 to 4 northwards. A node without a gradient has 0 in
    // both halves.
    const std::vector<Case> cases = {
        {"constant grid", Grid{3, 2, std::vector<float>(6, 7.0f)},
         {{129, 129, 129, 129, 129, 129}, {129, 129, 129, 129, 129, 129}}},
        {"one column", Grid{1, 3, {1.0f, 2.0f, 3.0f}}, {}},
        {"one row", Grid{3, 1, {0.0f, 1.0f, 2.0f}}, {{kFalls, kFalls, kFalls, 129, 129, 129}}},
        {"east and west dummies", Grid{3, 3, {0, 1, 0, kDummy, 5, kDummy, 0, 4, 0}},
         {{kFalls, 129, kRises, 129, kRises, 129}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
        {"every node a dummy", Grid{2, 2, std::vector<float>(4, kDummy)}, {}},
        // A dummy south-west corner: the centre takes the cross stencil.
        {"rising east, one corner a dummy", Grid{3, 3, {kDummy, 1, 2, 0, 1, 2, 0, 1, 2}},
         {{kFalls, kFalls, kFalls, 129, 129, 129},
          {kFalls, kFalls, kFalls, 129, 129, 129},
          {0, kFalls, kFalls, 0, 129, 129}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string grid = render_test::write_working_grid(dir, "e.grd", c.grid);
        Headers h(grid);
        ASSERT_EQ(h.status, 0);
        // The cases share one output name, so each successful call has to replace the file before
        // it. The one-column case follows a file of 536 bytes and must leave exactly 512.
        const std::string sun = dir.file("e.sun");
        ASSERT_EQ(grddrv(grid, h, sun), 0);
        const auto rows = sun_rows(sun, c.grid.nx);
        // A grid that yields no gradient at all is still a success with status 0. The size is
        // compared because an empty row list alone would not show a stray partial row.
        if (c.expected.empty()) {
            EXPECT_EQ(testsupport::TempDir::read(sun).size(), 512u);
            continue;
        }
        // This has to be fatal, since the loop below indexes the expected rows by the rows found
        // in the file.
        ASSERT_EQ(rows.size(), c.expected.size());
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t k = 0; k < rows[r].size(); ++k) {
                const int16_t want = c.expected[r][k];
                const int16_t got = rows[r][k];
                // The limits 9 and 246 are the ends of the companding table. The lower one matters
                // most: without it a 0, the code of a node without a gradient, would pass as a
                // rising component.
                if (want == kFalls)
                    EXPECT_TRUE(got >= 9 && got < 129) << "row " << r << " code " << k << ": " << got;
                else if (want == kRises)
                    EXPECT_TRUE(got > 129 && got <= 246) << "row " << r << " code " << k << ": " << got;
                else
                    EXPECT_EQ(got, want) << "row " << r << " code " << k;
            }
    }
}

// The gradient file of a 3 x 2 grid of one value, written in `dir`.
std::string flat_sun(const testsupport::TempDir& dir, std::string& grid) {
    // The grid's path goes back through the parameter because one test needs the grid file itself
    // as a wrong input. A constant grid makes all the codes 129, so a reader's output can be
    // compared with a single value.
    grid = render_test::write_working_grid(dir, "r.grd", Grid{3, 2, std::vector<float>(6, 7.0f)});
    Headers h(grid);
    // A fatal assertion is possible only in a function that returns void, so these checks record a
    // failure and let the caller go on with the path.
    EXPECT_EQ(h.status, 0);
    const std::string sun = dir.file("r.sun");
    EXPECT_EQ(grddrv(grid, h, sun), 0);
    return sun;
}

// The renderer's row reader takes whole rows into a span that holds them.
TEST(SunGradientFile, RowReaderRefusesShortSpansAndRowsOutside) {
    testsupport::TempDir dir;
    std::string grid;
    const std::string sun = flat_sun(dir, grid);
    imaging::SunGradientRows rows;
    ASSERT_TRUE(rows.open(sun, 3, 2));
    // Three columns need a span of 6 codes. The fill of -1 differs from the expected 129, so codes
    // that were not read stand out.
    std::vector<int16_t> out(6, -1);
    rows.read_row(2, out);
    EXPECT_EQ(out, std::vector<int16_t>(6, 129));
    // One element too few must be noticed before anything is copied: the span still holds its -1
    // values after the exception.
    std::vector<int16_t> short_span(5, -1);
    EXPECT_THROW(rows.read_row(1, short_span), std::out_of_range);
    EXPECT_EQ(short_span, std::vector<int16_t>(5, -1));
    // Rows count from 1, so in this file of two rows both 0 and 3 lie outside.
    EXPECT_THROW(rows.read_row(0, out), std::out_of_range);
    EXPECT_THROW(rows.read_row(3, out), std::out_of_range);
}

TEST(SunGradientFile, ScratchStoreAndSinglePrecisionTwinWriteTheSameFile) {
    testsupport::TempDir dir;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> v(0.0f, 500.0f);
    Grid g{31, 17, {}};
    // A dummy at each 13th value falls in different columns from row to row, because 13 does not
    // divide the 31 columns: 0, 13 and 26 in the first row, then 8 and 21 in the second. The
    // stencils thus meet dummies on different sides, and the fixed seed keeps the grid the same on
    // each run.
    for (int i = 0; i < 31 * 17; ++i) g.south_first.push_back(i % 13 == 0 ? kDummy : v(rng));
    const std::string grid = render_test::write_working_grid(dir, "s.grd", g);
    Headers h(grid);
    ASSERT_EQ(h.status, 0);
    ASSERT_EQ(grddrv(grid, h, dir.file("memory.sun")), 0);
    // GRDDRV has no argument for the store, so the scratch store is asked for through the function
    // beneath it, with the same headers.
    ASSERT_EQ(imaging::write_sun_gradient_file(grid, h.records.iheader, h.records.rheader, dir.file("scratch.sun"),
                                               imaging::GradientStore::scratch),
              0);
    float single[22];
    // The comparison below covers the file's header as well as its codes. An origin or spacing
    // that a float cannot hold exactly, such as 0.1, could make the two files differ through this
    // narrowing alone.
    for (int i = 0; i < 22; ++i) single[i] = static_cast<float>(h.records.rheader[i]);
    const std::string twin = dir.file("twin.sun");
    int32_t ierr = 99;
    GRDDRVS(grid.data(), static_cast<int32_t>(grid.size()), h.records.iheader, single, twin.data(),
            static_cast<int32_t>(twin.size()), &ierr);
    ASSERT_EQ(ierr, 0);
    const std::string memory = testsupport::TempDir::read(dir.file("memory.sun"));
    EXPECT_EQ(memory, testsupport::TempDir::read(dir.file("scratch.sun")));
    EXPECT_EQ(memory, testsupport::TempDir::read(twin));
}

TEST(SunGradientFile, RefusalsAndUnreadableGrids) {
    testsupport::TempDir dir;
    const std::string grid = render_test::write_working_grid(dir, "r.grd", Grid{2, 2, {1, 2, 3, 4}});
    Headers h(grid);
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(grddrv("  ", h, dir.file("a.sun")), -1);
    // The length is given because a string made from the literal alone would stop at its leading
    // zero byte and be empty, which would repeat the blank-name case.
    EXPECT_EQ(grddrv(grid, h, std::string("\0x.sun", 6)), -1);
    // A second set of records takes the change, since h must stay valid for the calls that follow.
    Headers other(grid);
    other.records.iheader[0] = 9;  // not a Geosoft grid: refused with a status
    EXPECT_EQ(grddrv(grid, other, dir.file("b.sun")), -1);
    const std::string bytes = testsupport::TempDir::read(grid);
    // The headers in h still describe the complete grid of four values, so the lost byte can come
    // to light only when the file is compared with them or read.
    const std::string cut = dir.write("cut.grd", bytes.substr(0, bytes.size() - 1));
    EXPECT_EQ(grddrv(cut, h, dir.file("c.sun")), imaging::kSunGridUnreadable);
    // Headers that give no lattice of 4-byte values: refused, or the grid unreadable.
    struct HeaderCase {
        const char* what;
        int field;
        int32_t value;
        int32_t status;
    };
    // The two large column counts sit on either side of the 32-bit limit. Twice 2^30 is
    // 2147483648, one more than an int32_t holds, and is refused; twice 2^30 - 1 is 2147483646,
    // which fits, so that case gets as far as the file and finds too few values there.
    const HeaderCase headers[] = {
        {"no columns", gridfile::column_count, 0, imaging::kSunRefused},
        {"no rows", gridfile::row_count, 0, imaging::kSunRefused},
        {"more columns than two codes a column can count", gridfile::column_count, (1 << 30), imaging::kSunRefused},
        {"the most columns two codes a column can count", gridfile::column_count, (1 << 30) - 1,
         imaging::kSunGridUnreadable},
        {"2-byte values", gridfile::element_size, 2, imaging::kSunGridUnreadable},
        {"a negative header size", gridfile::header_size, -512, imaging::kSunGridUnreadable},
        {"one row more than the file holds", gridfile::row_count, 3, imaging::kSunGridUnreadable},
    };
    for (const HeaderCase& c : headers) {
        SCOPED_TRACE(c.what);
        Headers changed(grid);
        // The field names count from 1, as in the Fortran-style headers, while the array starts at
        // 0. Fresh records for each case keep one change from carrying over to the next.
        changed.records.iheader[c.field - 1] = c.value;
        EXPECT_EQ(grddrv(grid, changed, dir.file("d.sun")), c.status);
    }
    // Missing headers or status.
    int32_t ierr = 99;
    const std::string sun = dir.file("e.sun");
    GRDDRV(grid.data(), static_cast<int32_t>(grid.size()), nullptr, h.records.rheader, sun.data(),
           static_cast<int32_t>(sun.size()), &ierr);
    EXPECT_EQ(ierr, imaging::kSunRefused);
    ierr = 99;
    GRDDRV(grid.data(), static_cast<int32_t>(grid.size()), h.records.iheader, nullptr, sun.data(),
           static_cast<int32_t>(sun.size()), &ierr);
    EXPECT_EQ(ierr, imaging::kSunRefused);
    ierr = 99;
    GRDDRVS(grid.data(), static_cast<int32_t>(grid.size()), h.records.iheader, nullptr, sun.data(),
            static_cast<int32_t>(sun.size()), &ierr);
    EXPECT_EQ(ierr, imaging::kSunRefused);
    // Without a status there is nothing to compare, so these two calls must simply return. That
    // they wrote nothing is seen from the check on e.sun, the name shared by all the calls with a
    // missing argument.
    GRDDRV(grid.data(), static_cast<int32_t>(grid.size()), h.records.iheader, h.records.rheader, sun.data(),
           static_cast<int32_t>(sun.size()), nullptr);
    float single[22] = {};
    GRDDRVS(grid.data(), static_cast<int32_t>(grid.size()), h.records.iheader, single, sun.data(),
            static_cast<int32_t>(sun.size()), nullptr);
    for (const char* name : {"a.sun", "b.sun", "c.sun", "d.sun", "e.sun"})
        EXPECT_FALSE(geosoft_test::file_exists(dir.file(name))) << name;
    // A refused call must leave neither its output nor a temporary file; the unreadable grids
    // matter here because they are refused later than a bad name.
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

// The renderer opens a gradient file only when it holds 2-byte codes, row by row,
// two codes a column for the grid's columns and rows, every row present.
TEST(SunGradientFile, RowReaderOpensOnlyAWholeFileOfTheGridsLattice) {
    testsupport::TempDir dir;
    std::string grid;
    const std::string sun = flat_sun(dir, grid);
    const std::string bytes = testsupport::TempDir::read(sun);
    imaging::SunGradientRows rows;
    ASSERT_TRUE(rows.open(sun, 3, 2));
    // A field of the header changed: es at 0, ne at 8, nv at 12, kx at 16.
    const auto with_field = [&](size_t at, int32_t value) {
        std::string changed = bytes;
        std::memcpy(changed.data() + at, &value, sizeof value);
        return dir.write("changed.sun", changed);
    };
    struct Case {
        const char* what;
        std::string name;
        int32_t nx, ny;
    };
    // The grid and its gradient file are both 536 bytes long: 6 values of 4 bytes, or 12 codes of
    // 2, after the header. Size alone cannot tell them apart, so the header has to. Asking for
    // fewer rows or columns than the file has is refused too, although the data would suffice.
    const Case cases[] = {
        {"one column more", sun, 4, 2},
        {"one column fewer", sun, 2, 2},
        {"one row more", sun, 3, 3},
        {"one row fewer", sun, 3, 1},
        {"the grid itself (4-byte values)", grid, 3, 2},
        {"the last byte cut", dir.write("cut.sun", bytes.substr(0, bytes.size() - 1)), 3, 2},
        {"shorter than a header", dir.write("short.sun", bytes.substr(0, 511)), 3, 2},
        {"no such file", dir.file("none.sun"), 3, 2},
        {"stored by columns", with_field(16, -1), 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reader is the one that opened the good file above, so the first refusal must also
        // let go of that file. Row 1 and a span of 6 would be valid for it, which leaves the
        // closed state as the reason for the exception.
        EXPECT_FALSE(rows.open(c.name, c.nx, c.ny));
        std::vector<int16_t> out(6, -1);
        EXPECT_THROW(rows.read_row(1, out), std::out_of_range) << "a refused file leaves nothing open";
    }
    EXPECT_TRUE(rows.open(with_field(16, 1), 3, 2)) << "south row first is read as well";
}

// numpy's central differences, averaged over the three rows as the full block
// does, rank the interior nodes as the codes do (codes fall as the component rises).
TEST(SunGradientFile, CodesFollowNumpyGradients) {
    ASSERT_TRUE(oracle::python_has_module("numpy")) << "numpy not available";
    testsupport::TempDir dir;
    // The script repeats these sizes and the spacings 20 and 10 as literals, so they have to
    // change together.
    constexpr int nx = 40, ny = 30;
    Grid g{nx, ny, {}};
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c)
            g.south_first.push_back(static_cast<float>(50.0 * std::sin(c * 0.21) * std::cos(r * 0.17) + 0.3 * c * r));
    // Sense -2 stores the north row first. That is why the script turns the rows round before it
    // takes differences, so that a positive north component means a rise to the north.
    const std::string grid = render_test::write_working_grid(dir, "n.grd", g, -2, 0.0, 0.0, 10.0, 20.0);
    Headers h(grid);
    ASSERT_EQ(h.status, 0);
    const std::string sun = dir.file("n.sun");
    ASSERT_EQ(grddrv(grid, h, sun), 0);
    const auto script = R"(
import sys, numpy as np
nx, ny = 40, 30
raw = np.fromfile(sys.argv[1], dtype='<f4', offset=512).reshape(ny, nx)   # north row first
z = raw[::-1, :].astype(np.float64)                                        # south row first
gy, gx = np.gradient(z, 20.0, 10.0)
for r in range(1, ny - 1):
    for c in range(1, nx - 1):
        ge = gx[r-1:r+2, c].mean()
        gn = gy[r, c-1:c+2].mean()
        print(r, c, repr(ge), repr(gn))
)";
    const auto out = oracle::run_python(dir, script, "'" + grid + "'");
    ASSERT_TRUE(out);
    const auto rows = sun_rows(sun, nx);
    ASSERT_EQ(rows.size(), static_cast<size_t>(ny));
    struct Node {
        double ge, gn;
        int east, north;
    };
    std::vector<Node> nodes;
    std::istringstream in(*out);
    int r = 0, c = 0;
    double ge = 0, gn = 0;
    while (in >> r >> c >> ge >> gn) {
        // The script counts rows from the south and the gradient file from the north: row 1 of 30
        // is at index 28.
        const auto& row = rows[static_cast<size_t>(ny - 1 - r)];
        nodes.push_back({ge, gn, row[c], row[nx + c]});
    }
    // Only interior nodes are printed, 38 x 28 = 1064 of them. Reading stops at the first item
    // that does not parse, so the count also shows output that was cut short.
    ASSERT_EQ(nodes.size(), static_cast<size_t>((nx - 2) * (ny - 2)));
    for (const Node& a : nodes) {
        EXPECT_EQ(a.east < 129, a.ge > 1e-3) << a.ge << " " << a.east;
        for (const Node& b : nodes) {
            // Codes are ranked instead of computed, so the test needs no scale. The margin of 1e-4
            // leaves out pairs too close to order reliably, and equal codes are accepted because
            // companding gives one code to a range of components.
            if (a.ge > b.ge + 1e-4) {
                ASSERT_LE(a.east, b.east) << a.ge << " against " << b.ge;
            }
            if (a.gn > b.gn + 1e-4) {
                ASSERT_LE(a.north, b.north) << a.gn << " against " << b.gn;
            }
        }
    }
}

// One spike on a gentle eastward ramp: every component but the few beside the
// spike falls in the first histogram bin, so the robust maximum is the largest
// component times 1/2048, and the ramp's east codes are those of its slope
// over that maximum (u about 0.4, far from both ends of the companding table).
// The largest component comes from numpy's central differences at the nodes
// beside the spike.
TEST(SunGradientFile, ARampUnderOneSpikeIsScaledByTheFirstBin) {
    ASSERT_TRUE(oracle::python_has_module("numpy")) << "numpy not available";
    testsupport::TempDir dir;
    constexpr int nx = 40, ny = 30;
    Grid g{nx, ny, {}};
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) g.south_first.push_back(static_cast<float>(0.0326 * c));
    // The spike stands at row 15, column 15, far enough from the edges for its neighbours to have
    // full stencils.
    g.south_first[15 * nx + 15] += 1000.0f;
    const std::string grid = render_test::write_working_grid(dir, "s.grd", g, 1, 0.0, 0.0, 10.0, 10.0);
    Headers h(grid);
    ASSERT_EQ(h.status, 0);
    const std::string sun = dir.file("s.sun");
    ASSERT_EQ(grddrv(grid, h, sun), 0);
    const auto script = R"(
import sys, numpy as np
z = np.fromfile(sys.argv[1], dtype='<f4', offset=512).reshape(30, 40).astype(np.float64)   # south row first
gy, gx = np.gradient(z, 10.0, 10.0)
m = 0.0
for r in range(1, 29):
    for c in range(1, 39):
        m = max(m, abs(gx[r-1:r+2, c].mean()), abs(gy[r, c-1:c+2].mean()))
print(repr(m))
)";
    const auto out = oracle::run_python(dir, script, "'" + grid + "'");
    ASSERT_TRUE(out);
    const double gmax0 = std::stod(*out);
    // One spike of 1000 gives a central difference of 1000 / 20 = 50 beside it, and averaging over
    // three rows leaves about 16.7.
    ASSERT_GT(gmax0, 10.0);
    const float gmax = static_cast<float>(gmax0 / 2048.0);
    const auto table = imaging::sun_companding_table();
    // The ramp climbs 0.0326 a column over a spacing of 10, hence 0.00326. With a maximum of about
    // 16.7 / 2048 = 0.00814 the ratio is 0.4.
    const int16_t ramp_code = imaging::sun_gradient_code(0.00326f, gmax, table);
    ASSERT_LT(ramp_code, 120); // well away from the flat code 129
    const auto rows = sun_rows(sun, nx);
    ASSERT_EQ(rows.size(), static_cast<size_t>(ny));
    for (int r = 2; r < ny - 2; ++r)
        for (int c = 2; c < nx - 2; ++c) {
            // The stencils reach one node to each side, so the spike can affect only the 3 x 3
            // block around it. Leaving out 5 x 5 nodes keeps a spare ring.
            if (std::abs(r - 15) <= 2 && std::abs(c - 15) <= 2) continue;
            const int16_t east = rows[static_cast<size_t>(ny - 1 - r)][static_cast<size_t>(c)];
            EXPECT_NEAR(east, ramp_code, 1) << r << "," << c;
        }
}

} // namespace
