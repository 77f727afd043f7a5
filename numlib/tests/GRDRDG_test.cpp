// Tests of the conversion of grid files into working grids: window and
// decimation rules, storage orders, statistics, failures; the maker's own
// Geosoft grids against their expected values; and a real GXF file against
// GDAL's reading of it (grids GDAL and GMT write: GRDRDG_oracle_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "numlib/gridfile/BinaryLineDecoding.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GRDRDG.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/include/quantrel.h"
#include "numlib/tests/CompressedGridTesting.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "numlib/tests/GridConversionTesting.h"
#include "numlib/tests/HeaderReaderTesting.h"
#include "testsupport/TempDir.h"

namespace {

using namespace gridfile;
using namespace conversion_test;

// ---- synthetic Geosoft sources -------------------------------------------

// Values of an nx x ny test grid; every 7th node a dummy when `with_dummies`.
Grid test_grid(int32_t nx, int32_t ny, bool with_dummies = true) {
    Grid g{nx, ny, {}};
    for (int32_t j = 1; j <= ny; ++j)
        for (int32_t i = 1; i <= nx; ++i)
            g.values.push_back(with_dummies && (i * 3 + j * 5) % 7 == 0 ? -1e32f : static_cast<float>(i * 100 + j) / 8.0f);
    return g;
}

// The grid's values in the stored order of storage sense `kx` (1, -2 or -1).
std::vector<float> stored_order(const Grid& g, int32_t kx) {
    std::vector<float> out;
    if (kx == 1 || kx == -2) {
        for (int32_t r = 0; r < g.ny; ++r) {
            const int32_t row = kx == 1 ? r + 1 : g.ny - r;
            for (int32_t i = 1; i <= g.nx; ++i) out.push_back(g.at(row, i));
        }
    } else {
        for (int32_t i = 1; i <= g.nx; ++i)
            for (int32_t j = 1; j <= g.ny; ++j) out.push_back(g.at(j, i));
    }
    return out;
}

std::string geosoft_source(const testsupport::TempDir& dir, const std::string& name, const Grid& g, int32_t kx,
                           double zmult = 1.0, double zbase = 0.0) {
    geosoft_test::RawHeader h;
    h.kx = kx;
    h.ne = kx == -1 ? g.ny : g.nx;
    h.nv = kx == -1 ? g.nx : g.ny;
    h.x0 = 100.0;
    h.y0 = -50.0;
    // DE is the spacing along a stored line: along a column (y) when stored by columns.
    h.de = kx == -1 ? 3.0 : 2.0;
    h.dv = kx == -1 ? 2.0 : 3.0;
    h.zmult = zmult;
    h.zbase = zbase;
    return geosoft_test::write_grid(dir, name, h, geosoft_test::float_bytes(stored_order(g, kx)));
}

struct WindowCase {
    const char* what;
    ConversionWindow window; // map coordinates of the 100/-50, 2 x 3 grid below
    WindowSelection expected; // hand-worked
};

class ConversionWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ConversionWindows, SelectsTheNodesOfTheWindowForEveryStorageOrder) {
    const WindowCase& wc = GetParam();
    SCOPED_TRACE(wc.what);
    testsupport::TempDir dir;
    const Grid g = test_grid(11, 9);
    std::string first_output;
    for (int32_t kx : {1, -2, -1}) {
        SCOPED_TRACE(kx);
        const std::string source = geosoft_source(dir, "kx" + std::to_string(kx) + ".grd", g, kx);
        const std::string output = dir.file("out" + std::to_string(kx) + ".grd");
        const Converted c = convert(source, output, wc.window);
        ASSERT_EQ(c.header_status, 0);
        ASSERT_EQ(c.status, 0);
        expect_window(output, g, wc.expected, 0.0);
        GridHeaders h = const_cast<GridHeaderRecords&>(c.records).view();
        EXPECT_EQ(h[work_column_count], wc.expected.ncols);
        EXPECT_EQ(h[work_row_count], wc.expected.nrows);
        EXPECT_DOUBLE_EQ(h[work_x_min], 100.0 + (wc.expected.i1 - 1) * 2.0);
        EXPECT_DOUBLE_EQ(h[work_x_max], 100.0 + (wc.expected.i2 - 1) * 2.0);
        EXPECT_DOUBLE_EQ(h[work_y_min], -50.0 + (wc.expected.j1 - 1) * 3.0);
        EXPECT_DOUBLE_EQ(h[work_y_max], -50.0 + (wc.expected.j2 - 1) * 3.0);
        EXPECT_DOUBLE_EQ(h[work_x_spacing], wc.expected.xinc * 2.0);
        EXPECT_DOUBLE_EQ(h[work_y_spacing], wc.expected.yinc * 3.0);
        // Storage orders of the same grid give byte-identical working grids.
        const std::string bytes = testsupport::TempDir::read(output);
        if (first_output.empty())
            first_output = bytes;
        else
            EXPECT_EQ(bytes, first_output);
    }

    // Through the export: the same file; a window with steps of 1 or more is
    // handed back as it was asked (clamped or not), the whole grid gives its
    // extent and steps of 1.
    const std::string source = dir.file("kx1.grd");
    const std::string output = dir.file("export.grd");
    GridHeaderRecords r;
    int32_t status = 1;
    GRDRDH(source.c_str(), static_cast<int32_t>(source.size()), r.iheader, r.rheader, r.cheader, 512, &status);
    ASSERT_EQ(status, 0);
    ConversionWindow w = wc.window;
    GRDRDGD(source.c_str(), static_cast<int32_t>(source.size()), output.c_str(), static_cast<int32_t>(output.size()),
            r.iheader, r.rheader, &w.x1, &w.x2, &w.xinc, &w.y1, &w.y2, &w.yinc, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(testsupport::TempDir::read(output), first_output);
    const bool whole = wc.window.xinc < 1 || wc.window.yinc < 1;
    const ConversionWindow returned = whole ? ConversionWindow{100.0, 120.0, 1, -50.0, -26.0, 1} : wc.window;
    EXPECT_EQ(w.x1, returned.x1);
    EXPECT_EQ(w.x2, returned.x2);
    EXPECT_EQ(w.xinc, returned.xinc);
    EXPECT_EQ(w.y1, returned.y1);
    EXPECT_EQ(w.y2, returned.y2);
    EXPECT_EQ(w.yinc, returned.yinc);
}

INSTANTIATE_TEST_SUITE_P(
    GRDRDG, ConversionWindows,
    ::testing::Values(
        WindowCase{"whole grid (step 0)", {0, 0, 0, 0, 0, 0}, {1, 11, 1, 9, 1, 1, 11, 9}},
        WindowCase{"edges within 0.0005 spacing take the edge nodes",
                   {100.0 + 0.0005 * 2, 120.0 - 0.0005 * 2, 1, -50.0 + 0.0005 * 3, -26.0 - 0.0005 * 3, 1},
                   {1, 11, 1, 9, 1, 1, 11, 9}},
        WindowCase{"X1 at 2.5 spacings starts at column 3",
                   {100.0 + 2.5 * 2, 100.0 + 7.2 * 2, 1, -50.0 + 1.2 * 3, -50.0 + 6.9 * 3, 1},
                   {3, 8, 2, 7, 1, 1, 6, 6}},
        WindowCase{"nx 11 by 3: last column 10", {0.0, 500.0, 3, -100.0, 100.0, 1}, {1, 10, 1, 9, 3, 1, 4, 9}},
        WindowCase{"ny 9 by 2: last row 9", {0.0, 500.0, 1, -100.0, 100.0, 2}, {1, 11, 1, 9, 1, 2, 11, 5}},
        // One increment below 1 is enough to take the whole grid.
        WindowCase{"X step 0 alone: whole grid", {100.0 + 2.5 * 2, 100.0 + 7.2 * 2, 0, -50.0 + 1.2 * 3, -50.0 + 6.9 * 3, 1},
                   {1, 11, 1, 9, 1, 1, 11, 9}},
        WindowCase{"Y step 0 alone: whole grid", {100.0 + 2.5 * 2, 100.0 + 7.2 * 2, 1, -50.0 + 1.2 * 3, -50.0 + 6.9 * 3, 0},
                   {1, 11, 1, 9, 1, 1, 11, 9}},
        WindowCase{"decimated window",
                   {100.0 + 1.5 * 2, 100.0 + 9.9 * 2, 2, -50.0 + 0.7 * 3, -50.0 + 7.1 * 3, 3},
                   {2, 10, 1, 7, 2, 3, 5, 3}}));

// Grids a single node wide or high: lines of one value, stored by rows or by
// columns, binary and text, keep every value.
TEST(GRDRDG, GridsOneNodeWideOrHighKeepEveryValue) {
    testsupport::TempDir dir;
    for (const auto& [nx, ny] : {std::pair{1, 5}, std::pair{5, 1}}) {
        const Grid g = test_grid(nx, ny, false);
        for (int32_t kx : {1, -2, -1}) {
            SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny) + " KX " + std::to_string(kx));
            const std::string source = geosoft_source(dir, "thin.grd", g, kx);
            const std::string output = dir.file("thin_out.grd");
            const Converted c = convert(source, output);
            ASSERT_EQ(c.header_status, 0);
            ASSERT_EQ(c.status, 0);
            expect_window(output, g, {1, nx, 1, ny, 1, 1, nx, ny}, 0.0);
        }
        // The same values as Arc/Info text, northern row first.
        std::string text = "ncols " + std::to_string(nx) + "\nnrows " + std::to_string(ny) +
                           "\nxllcorner 0\nyllcorner 0\ncellsize 2\n";
        for (int32_t row = ny; row >= 1; --row) {
            for (int32_t col = 1; col <= nx; ++col) text += std::to_string(g.at(row, col)) + " ";
            text += "\n";
        }
        SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny) + " text");
        const std::string source = dir.write("thin.asc", text);
        const std::string output = dir.file("thin_text.grd");
        const Converted c = convert(source, output);
        ASSERT_EQ(c.header_status, 0);
        ASSERT_EQ(c.status, 0);
        expect_window(output, g, {1, nx, 1, ny, 1, 1, nx, ny}, 1e-6);
    }
}

TEST(GRDRDG, WholeGridConversionReturnsTheExtentAndStepsThroughTheExport) {
    testsupport::TempDir dir;
    const std::string source = geosoft_source(dir, "g.grd", test_grid(6, 4), 1);
    const std::string output = dir.file("w.grd");
    GridHeaderRecords r;
    int32_t status = 1;
    GRDRDH(source.c_str(), static_cast<int32_t>(source.size()), r.iheader, r.rheader, r.cheader, 512, &status);
    ASSERT_EQ(status, 0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int32_t step = 0; // one variable as both steps, as the viewers pass it
    GRDRDGD(source.c_str(), static_cast<int32_t>(source.size()), output.c_str(), static_cast<int32_t>(output.size()),
            r.iheader, r.rheader, &x1, &x2, &step, &y1, &y2, &step, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(x1, 100.0);
    EXPECT_EQ(x2, 110.0);
    EXPECT_EQ(y1, -50.0);
    EXPECT_EQ(y2, -41.0);
    EXPECT_EQ(step, 1);

    // GRDRDG under its own name gives the same file.
    const std::string output_g = dir.file("wg.grd");
    GridHeaderRecords again;
    GRDRDH(source.c_str(), static_cast<int32_t>(source.size()), again.iheader, again.rheader, again.cheader, 512,
           &status);
    ASSERT_EQ(status, 0);
    double gx1 = 0, gx2 = 0, gy1 = 0, gy2 = 0;
    int32_t gstep = 0;
    status = 1;
    GRDRDG(source.c_str(), static_cast<int32_t>(source.size()), output_g.c_str(), static_cast<int32_t>(output_g.size()),
           again.iheader, again.rheader, &gx1, &gx2, &gstep, &gy1, &gy2, &gstep, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(testsupport::TempDir::read(output_g), testsupport::TempDir::read(output));
    EXPECT_EQ(gx2, 110.0);
    EXPECT_EQ(gstep, 1);

    // The single-precision twin gives the same file and narrows the header back.
    const std::string output_s = dir.file("ws.grd");
    float rs[kRHeaderSize];
    GridHeaderRecords fresh;
    GRDRDH(source.c_str(), static_cast<int32_t>(source.size()), fresh.iheader, fresh.rheader, fresh.cheader, 512,
           &status);
    for (int k = 0; k < kRHeaderSize; ++k) rs[k] = static_cast<float>(fresh.rheader[k]);
    float fx1 = 0.0f, fx2 = 0.0f, fy1 = 0.0f, fy2 = 0.0f;
    int32_t xs = 0, ys = 0;
    GRDRDGS(source.c_str(), static_cast<int32_t>(source.size()), output_s.c_str(),
            static_cast<int32_t>(output_s.size()), fresh.iheader, rs, &fx1, &fx2, &xs, &fy1, &fy2, &ys, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(testsupport::TempDir::read(output_s), testsupport::TempDir::read(output));
    EXPECT_EQ(fx2, 110.0f);
    EXPECT_EQ(fy1, -50.0f);
    EXPECT_EQ(xs, 1);
    for (int k = 0; k < kRHeaderSize; ++k) EXPECT_EQ(rs[k], static_cast<float>(r.rheader[k])) << "element " << k + 1;

    // Missing records or window arguments are refused, not followed.
    const std::string refused = dir.file("refused.grd");
    status = 0;
    GRDRDGD(source.c_str(), static_cast<int32_t>(source.size()), refused.c_str(), static_cast<int32_t>(refused.size()),
            r.iheader, nullptr, &x1, &x2, &step, &y1, &y2, &step, &status);
    EXPECT_EQ(status, grdrdg_status::kRefused);
    status = 0;
    GRDRDGD(source.c_str(), static_cast<int32_t>(source.size()), refused.c_str(), static_cast<int32_t>(refused.size()),
            r.iheader, r.rheader, &x1, &x2, &step, &y1, &y2, nullptr, &status);
    EXPECT_EQ(status, grdrdg_status::kRefused);
    EXPECT_FALSE(geosoft_test::file_exists(refused));
}

TEST(GRDRDG, StatisticsGoToTheRecordsAndTheOutputHeader) {
    testsupport::TempDir dir;
    const Grid g = test_grid(9, 8);
    const std::string output = dir.file("w.grd");
    const Converted c = convert(geosoft_source(dir, "g.grd", g, -2), output);
    ASSERT_EQ(c.status, 0);
    double sum = 0, sum2 = 0, lo = 1e300, hi = -1e300;
    int valid = 0, dummies = 0;
    for (float v : g.values) {
        if (is_dummy(v)) {
            ++dummies;
            continue;
        }
        ++valid;
        sum += v;
        sum2 += static_cast<double>(v) * v;
        lo = std::min<double>(lo, v);
        hi = std::max<double>(hi, v);
    }
    const double mean = sum / valid;
    const double sd = std::sqrt(sum2 / valid - mean * mean);
    GridHeaders h = const_cast<GridHeaderRecords&>(c.records).view();
    EXPECT_EQ(h[valid_count], valid);
    EXPECT_EQ(h[dummy_count], dummies);
    EXPECT_EQ(h[z_min], lo);
    EXPECT_EQ(h[z_max], hi);
    EXPECT_NEAR(h[z_mean], mean, 1e-9 * std::fabs(mean));
    EXPECT_NEAR(h[z_std_dev], sd, 1e-6 * sd);
    EXPECT_EQ(h[display_min], 1e32);
    EXPECT_EQ(h[display_max], -1e32);
    EXPECT_EQ(geosoft_test::field<float>(output, 160), static_cast<float>(lo));
    EXPECT_EQ(geosoft_test::field<float>(output, 164), static_cast<float>(hi));
    EXPECT_EQ(geosoft_test::field<float>(output, 168), -1e32f); // the median is not computed
    EXPECT_EQ(geosoft_test::field<float>(output, 172), static_cast<float>(h[z_mean]));
    EXPECT_EQ(geosoft_test::field<double>(output, 176), h[z_std_dev]);
}

// The squares of the running statistics were once taken in single precision:
// one value above about 1.8e19 made the standard deviation +inf, status 0.
TEST(GRDRDG, ValuesAboveSinglePrecisionSquaresGiveAFiniteDeviation) {
    testsupport::TempDir dir;
    const Grid g{2, 3, {3e19f, -3e19f, 1e19f, -1e19f, 2e19f, -2e19f}};
    double sum2 = 0.0;
    for (const float v : g.values) sum2 += static_cast<double>(v) * v;
    const double expected = std::sqrt(sum2 / 6.0); // the mean is 0
    for (const int32_t kx : {1, -1}) {
        SCOPED_TRACE(kx);
        const std::string output = dir.file("w" + std::to_string(kx) + ".grd");
        const Converted c = convert(geosoft_source(dir, "g" + std::to_string(kx) + ".grd", g, kx), output);
        ASSERT_EQ(c.status, 0);
        GridHeaders h = const_cast<GridHeaderRecords&>(c.records).view();
        EXPECT_EQ(h[z_mean], 0.0);
        ASSERT_TRUE(std::isfinite(h[z_std_dev]));
        EXPECT_NEAR(h[z_std_dev], expected, 1e-12 * expected);
        EXPECT_EQ(geosoft_test::field<double>(output, 176), h[z_std_dev]);
    }
}

TEST(GRDRDG, AllDummyGridHasDummyStatistics) {
    testsupport::TempDir dir;
    Grid g = test_grid(5, 4);
    for (float& v : g.values) v = -1e32f;
    const std::string output = dir.file("w.grd");
    const Converted c = convert(geosoft_source(dir, "g.grd", g, 1), output);
    ASSERT_EQ(c.status, 0);
    GridHeaders h = const_cast<GridHeaderRecords&>(c.records).view();
    EXPECT_EQ(h[valid_count], 0);
    EXPECT_EQ(h[dummy_count], 20);
    for (RH e : {z_min, z_max, z_mean, z_std_dev}) EXPECT_EQ(h[e], kDummy);
    EXPECT_EQ(geosoft_test::field<float>(output, 160), -1e32f);
    EXPECT_EQ(geosoft_test::field<float>(output, 172), -1e32f);
}

// With base 0, a multiplier of 1.005 lies below the 1 % threshold that
// column-stored grids once had: only one rule for both orders scales both.
TEST(GRDRDG, ZMultiplierAppliesAlikeToRowAndColumnStoredGrids) {
    testsupport::TempDir dir;
    const Grid g = test_grid(7, 5);
    Grid expected = g;
    for (float& v : expected.values)
        if (!is_dummy(v)) v = static_cast<float>(static_cast<double>(v) / 1.005);
    for (int32_t kx : {1, -1}) {
        SCOPED_TRACE(kx);
        const std::string output = dir.file("w" + std::to_string(kx) + ".grd");
        const Converted c = convert(geosoft_source(dir, "g" + std::to_string(kx) + ".grd", g, kx, 1.005, 0.0), output);
        ASSERT_EQ(c.status, 0);
        expect_window(output, expected, WindowSelection{1, 7, 1, 5, 1, 1, 7, 5}, 0.0);
    }
}

TEST(GRDRDG, FailuresLeaveNoOutput) {
    testsupport::TempDir dir;
    const Grid g = test_grid(6, 5);
    const std::string good = geosoft_source(dir, "g.grd", g, 1);
    const std::string output = dir.file("w.grd");

    // Windows that only touch the grid's edges (x 100 to 110, y -50 to -38) cover no node.
    const struct {
        const char* what;
        ConversionWindow window;
    } outside[] = {
        {"window east of the grid", {110.0, 200.0, 1, -50.0, 0.0, 1}},
        {"window ending on the west edge", {0.0, 100.0, 1, -50.0, 0.0, 1}},
        {"window starting on the north edge", {100.0, 110.0, 1, -38.0, 0.0, 1}},
        {"window ending on the south edge", {100.0, 110.0, 1, -90.0, -50.0, 1}},
    };
    for (const auto& o : outside) {
        SCOPED_TRACE(o.what);
        const Converted c = convert(good, output, o.window);
        EXPECT_EQ(c.status, grdrdg_status::kRefused);
    }
    {
        SCOPED_TRACE("truncated binary source");
        const std::string bytes = testsupport::TempDir::read(good);
        const std::string cut = dir.write("cut.grd", bytes.substr(0, bytes.size() - 10));
        GridHeaderRecords r;
        GridHeaders h = r.view();
        ASSERT_EQ(read_grid_header(good, h), 0); // the description of the complete file
        ConversionWindow w;
        EXPECT_EQ(convert_to_working_grid(cut, output, h, w), grdrdg_status::kGridLargerThanFile);
    }
    {
        SCOPED_TRACE("ArcInfo grid ending early at row 7");
        std::string text = "ncols 3\nnrows 9\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
        for (int row = 1; row <= 6; ++row) text += "1 2 3\n";
        const std::string arc = dir.write("short.asc", text);
        const Converted c = convert(arc, output);
        ASSERT_EQ(c.header_status, 0);
        EXPECT_EQ(c.status, -1007);
    }
    EXPECT_FALSE(geosoft_test::file_exists(output));
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);

    {
        SCOPED_TRACE("an output that cannot be created");
        const Converted c = convert(good, dir.file("no/such/folder/w.grd"));
        EXPECT_EQ(c.status, grdrdg_status::kOutputUnwritable);
    }
    {
        SCOPED_TRACE("a failed conversion keeps an older output as it was");
        const std::string older = dir.write("older.grd", "older contents");
        const std::string bytes = testsupport::TempDir::read(good);
        const std::string cut = dir.write("cut2.grd", bytes.substr(0, 600));
        GridHeaderRecords r;
        GridHeaders h = r.view();
        ASSERT_EQ(read_grid_header(good, h), 0);
        ConversionWindow w;
        EXPECT_EQ(convert_to_working_grid(cut, older, h, w), grdrdg_status::kGridLargerThanFile);
        EXPECT_EQ(testsupport::TempDir::read(older), "older contents");
    }
}

// A grid too large for one block of the row conversion: rows are made on
// several threads into a ring of blocks and counted and written block by
// block. Values of mixed magnitudes and signs make the double sums depend on
// their order; zeros of both signs make the minimum depend on which comes first.
Grid many_block_grid() {
    constexpr int32_t nx = 2304; // 4 MiB blocks of 455 rows: 5 blocks, more than the ring holds
    constexpr int32_t ny = 2100;
    Grid g{nx, ny, {}};
    g.values.reserve(static_cast<size_t>(nx) * ny);
    uint32_t seed = 12345;
    for (int32_t j = 1; j <= ny; ++j)
        for (int32_t i = 1; i <= nx; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const float unit = static_cast<float>(seed >> 8) / 16777216.0f; // 0 .. 1
            const float scale = std::pow(10.0f, static_cast<float>(static_cast<int>(seed % 9) - 4));
            g.values.push_back((i * 5 + j * 3) % 101 == 0 ? -1e32f : 1.0f + (unit - 0.25f) * scale);
        }
    return g;
}

TEST(GRDRDG, GridsOfManyBlocksGiveTheValuesAndStatisticsOfOnePassInFileOrder) {
    testsupport::TempDir dir;
    Grid g = many_block_grid();
    // The smallest value is zero, as -0 in the southern row and +0 further north.
    float smallest = 1e30f;
    for (const float v : g.values)
        if (!is_dummy(v)) smallest = std::min(smallest, v);
    for (float& v : g.values)
        if (!is_dummy(v) && v < 0.0f) v = -v - smallest;
    g.values[static_cast<size_t>(g.nx) * 2 + 7] = -0.0f;   // row 3 from the south
    g.values[static_cast<size_t>(g.nx) * 2090 + 9] = 0.0f; // row 2091

    for (const int32_t kx : {1, -2}) {
        SCOPED_TRACE(kx);
        const std::string source = geosoft_source(dir, "big" + std::to_string(kx) + ".grd", g, kx);
        // File order: rows from the south (kx 1) or from the north (kx -2).
        double sum = 0.0, sum2 = 0.0;
        float lo = 0.0f, hi = 0.0f;
        int64_t valid = 0;
        for (int32_t r = 0; r < g.ny; ++r) {
            const int32_t row = kx == 1 ? r + 1 : g.ny - r;
            for (int32_t i = 1; i <= g.nx; ++i) {
                const float v = g.at(row, i);
                if (is_dummy(v)) continue;
                if (valid == 0 || v < lo) lo = v;
                if (valid == 0 || v > hi) hi = v;
                ++valid;
                sum += v;
                sum2 += static_cast<double>(v) * v;
            }
        }
        const std::string output = dir.file("w" + std::to_string(kx) + ".grd");
        const Converted c = convert(source, output);
        ASSERT_EQ(c.status, 0);
        expect_window(output, g, WindowSelection{1, g.nx, 1, g.ny, 1, 1, g.nx, g.ny}, 0.0);
        GridHeaders h = const_cast<GridHeaderRecords&>(c.records).view();
        EXPECT_EQ(h[valid_count], valid);
        EXPECT_EQ(h[dummy_count], static_cast<int64_t>(g.nx) * g.ny - valid);
        EXPECT_EQ(h[z_max], hi);
        EXPECT_EQ(h[z_min], 0.0);
        ASSERT_EQ(std::signbit(lo), kx == 1);
        EXPECT_EQ(std::signbit(h[z_min]), std::signbit(lo)) << "the first zero in file order is the minimum";
        EXPECT_EQ(h[z_mean], sum / static_cast<double>(valid));
        const double mean = sum / static_cast<double>(valid);
        EXPECT_EQ(h[z_std_dev], std::sqrt(sum2 / static_cast<double>(valid) - mean * mean));

        // A window with steps over the same blocks.
        const ConversionWindow window{100.0 + 2.0 * 101.3, 100.0 + 2.0 * 2250.0, 3, -50.0 + 3.0 * 17.5, -50.0 + 3.0 * 2001.0, 2};
        WindowSelection expected;
        ASSERT_EQ(select_window(h, window, expected), 0);
        const Converted w = convert(source, output, window);
        ASSERT_EQ(w.status, 0);
        expect_window(output, g, expected, 0.0);
    }

    // A source cut short in a late block is refused before the first block,
    // and the output it was to replace stays as it was; no temporary file is left.
    const std::string good = dir.file("big1.grd");
    const std::string bytes = testsupport::TempDir::read(good);
    const std::string cut = dir.write("cut.grd", bytes.substr(0, bytes.size() * 9 / 10));
    const std::string older = dir.write("older.grd", "older contents");
    GridHeaderRecords r;
    GridHeaders h = r.view();
    ASSERT_EQ(read_grid_header(good, h), 0);
    ConversionWindow whole;
    EXPECT_EQ(convert_to_working_grid(cut, older, h, whole), grdrdg_status::kGridLargerThanFile);
    EXPECT_EQ(testsupport::TempDir::read(older), "older contents");
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

TEST(GRDRDG, DescriptionsThatCannotBeConverted) {
    testsupport::TempDir dir;
    const std::string good = geosoft_source(dir, "g.grd", test_grid(4, 4), 1);
    struct Case {
        const char* what;
        int32_t code;
        int32_t element_size;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"PCI raster", kFormatPci, 1, grdrdg_status::kRefused},
        {"BIL raster", kFormatBil, 1, grdrdg_status::kRefused},
        {"BIP raster", kFormatBip, 1, grdrdg_status::kRefused},
        {"format code 15", kFormatRaster, 4, grdrdg_status::kFormatNotConvertible},
        {"format code 0", 0, 4, grdrdg_status::kFormatNotConvertible},
        {"format code 26", 26, 4, grdrdg_status::kFormatNotConvertible},
        {"Surfer V6 with element size 0", kFormatSurfer6, 0, grdrdg_status::kFormatNotConvertible},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GridHeaderRecords r;
        GridHeaders h = r.view();
        ASSERT_EQ(read_grid_header(good, h), 0);
        h[format_code] = k.code;
        h[element_size] = k.element_size;
        ConversionWindow w;
        EXPECT_EQ(convert_to_working_grid(good, dir.file("w.grd"), h, w), k.expected);
        EXPECT_FALSE(geosoft_test::file_exists(dir.file("w.grd")));
    }
    // A description of no lattice: no columns, no rows, a spacing that is not finite.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        GridHeaderRecords r;
        GridHeaders h = r.view();
        ASSERT_EQ(read_grid_header(good, h), 0);
        if (k == 0) h[column_count] = 0;
        if (k == 1) h[row_count] = 0;
        if (k == 2) h[y_spacing] = std::numeric_limits<double>::infinity();
        ConversionWindow w;
        EXPECT_EQ(convert_to_working_grid(good, dir.file("w.grd"), h, w), grdrdg_status::kRefused);
        EXPECT_FALSE(geosoft_test::file_exists(dir.file("w.grd")));
    }
    GridHeaderRecords r;
    GridHeaders h = r.view();
    ASSERT_EQ(read_grid_header(good, h), 0);
    ConversionWindow w;
    EXPECT_EQ(convert_to_working_grid("", dir.file("w.grd"), h, w), grdrdg_status::kRefused);
}

// Every binary format the header readers describe as plain stored lines
// (element size, kind, header and line bytes in the records) is read as the
// same lines as a Geosoft grid of that description.
TEST(GRDRDG, PlainBinaryFormatsReadTheLinesTheirDescriptionGives) {
    testsupport::TempDir dir;
    const Grid g = test_grid(7, 6);
    const std::string source = geosoft_source(dir, "g.grd", g, -2);
    const std::string geosoft_output = dir.file("geosoft.grd");
    ASSERT_EQ(convert(source, geosoft_output).status, 0);
    const std::string expected = testsupport::TempDir::read(geosoft_output);
    for (const int32_t code : {kFormatDollarBinary, kFormatGeosolutions, kFormatEncom, kFormatSurfer7, kFormatFlt,
                               kFormatGeodass, kFormatVulcan, kFormatNetcdf, kFormatGmt, kFormatNewmont,
                               kFormatGeodysy}) {
        SCOPED_TRACE(code);
        GridHeaderRecords r;
        GridHeaders h = r.view();
        ASSERT_EQ(read_grid_header(source, h), 0);
        h[format_code] = code;
        ConversionWindow w;
        const std::string output = dir.file("w" + std::to_string(code) + ".grd");
        ASSERT_EQ(convert_to_working_grid(source, output, h, w), 0);
        EXPECT_EQ(testsupport::TempDir::read(output), expected);
        EXPECT_EQ(h[work_column_count], 7);
        EXPECT_EQ(h[valid_count] + h[dummy_count], 42);
    }
}

// Every storage sense, its stored lines written in file order (rows or
// columns, from either end, each run from either end), gives the working grid
// of the same values, whole and through a decimated window. The description's
// sense is set after the header read; the file is a Geosoft grid of the
// stored lines' shape.
TEST(GRDRDG, EveryStorageSenseGivesTheSameWorkingGrid) {
    testsupport::TempDir dir;
    const Grid g = test_grid(5, 4);
    const ConversionWindow decimated{100.0 + 1.5 * 2, 100.0 + 4.0 * 2, 2, -50.0 + 0.9 * 3, -50.0 + 3.0 * 3, 1};
    const WindowSelection decimated_nodes{2, 4, 1, 4, 2, 1, 2, 4};
    for (const int32_t sense : {1, -2, 3, -4, -1, 2, -3, 4}) {
        SCOPED_TRACE(sense);
        const StorageLayout layout = *storage_layout(sense);
        const int32_t lines = layout.by_columns ? g.nx : g.ny, per_line = layout.by_columns ? g.ny : g.nx;
        std::vector<float> stored;
        for (int32_t k = 1; k <= lines; ++k) {
            const int32_t line = layout.lines_from_far_end ? lines - k + 1 : k;
            for (int32_t v = 1; v <= per_line; ++v) {
                const int32_t along = layout.values_from_far_end ? per_line - v + 1 : v;
                stored.push_back(layout.by_columns ? g.at(along, line) : g.at(line, along));
            }
        }
        geosoft_test::RawHeader raw;
        raw.kx = layout.by_columns ? -1 : 1;
        raw.ne = per_line;
        raw.nv = lines;
        raw.x0 = 100.0;
        raw.y0 = -50.0;
        raw.de = layout.by_columns ? 3.0 : 2.0;
        raw.dv = layout.by_columns ? 2.0 : 3.0;
        const std::string source =
            geosoft_test::write_grid(dir, "sense.grd", raw, geosoft_test::float_bytes(stored));
        GridHeaderRecords r;
        GridHeaders h = r.view();
        ASSERT_EQ(read_grid_header(source, h), 0);
        h[storage_sense] = sense;
        ConversionWindow whole;
        const std::string output = dir.file("sense_out.grd");
        ASSERT_EQ(convert_to_working_grid(source, output, h, whole), 0);
        expect_window(output, g, {1, 5, 1, 4, 1, 1, 5, 4}, 0.0);
        ConversionWindow window = decimated;
        ASSERT_EQ(convert_to_working_grid(source, output, h, window), 0);
        expect_window(output, g, decimated_nodes, 0.0);
    }
}

// The big-endian record variant of a Geosoft grid: its rows are byte-reversed
// reals between record length words, and convert to the stored values.
TEST(GRDRDG, BigEndianGeosoftRecordGridGivesItsValues) {
    testsupport::TempDir dir;
    const std::string source = dir.write("rv.grd", geosoft_test::record_variant(0, 90, 5, 25, 10, 5, -99999, 5, 10));
    Grid expected{10, 5, {}};
    for (int k = 0; k < 50; ++k) expected.values.push_back(static_cast<float>(k));
    const std::string output = dir.file("w.grd");
    const Converted whole = convert(source, output);
    ASSERT_EQ(whole.header_status, 0);
    ASSERT_EQ(whole.status, 0);
    expect_window(output, expected, WindowSelection{1, 10, 1, 5, 1, 1, 10, 5}, 0.0);
    GridHeaders h = const_cast<GridHeaderRecords&>(whole.records).view();
    EXPECT_EQ(h[z_min], 0.0);
    EXPECT_EQ(h[z_max], 49.0);
    EXPECT_EQ(h[z_mean], 24.5);
    const Converted window = convert(source, output, ConversionWindow{20.0, 70.0, 2, 10.0, 20.0, 1});
    ASSERT_EQ(window.status, 0);
    expect_window(output, expected, WindowSelection{3, 7, 2, 4, 2, 1, 3, 3}, 0.0);
}

// A text grid of more row blocks than the conversion holds at once, with a bad
// value in its first stored row: the status of that row comes back at once,
// every thread stops, and no output is left.
TEST(GRDRDG, TextGridOfManyBlocksFailingInItsFirstRowStops) {
    testsupport::TempDir dir;
    constexpr int32_t nx = 2304; // 455 rows a block: 5 blocks, more than the ring holds
    constexpr int32_t ny = 2100;
    std::string text = "ncols 2304\nnrows 2100\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    std::string row;
    for (int32_t i = 1; i <= nx; ++i) row += "1 ";
    row += "\n";
    text.reserve(text.size() + row.size() * ny);
    text += "1 x" + row.substr(3);
    for (int32_t r = 2; r <= ny; ++r) text += row;
    const std::string source = dir.write("bad.asc", text);
    const std::string output = dir.file("w.grd");
    const Converted c = convert(source, output);
    ASSERT_EQ(c.header_status, 0);
    EXPECT_EQ(c.status, -1001);
    EXPECT_FALSE(geosoft_test::file_exists(output));
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

// ---- the maker's own Geosoft grids -----------------------------------------

// The 50 x 49 expected values (southern row first; NaN for dummies) from om_expected.nc.
std::optional<Grid> expected_om_grid(const std::filesystem::path& folder) {
    if (!header_test::have_program("ncdump")) return std::nullopt;
    const auto text = oracle::run("ncdump -v __xarray_dataarray_variable__ '" + (folder / "om_expected.nc").string() + "'");
    if (!text) return std::nullopt;
    const size_t at = text->find("__xarray_dataarray_variable__ =");
    if (at == std::string::npos) return std::nullopt;
    std::string body = text->substr(at + std::strlen("__xarray_dataarray_variable__ ="));
    body = body.substr(0, body.find(';'));
    Grid g{50, 49, {}};
    std::stringstream in(body);
    std::string field;
    while (std::getline(in, field, ',')) {
        const size_t first = field.find_first_not_of(" \n\t");
        if (first == std::string::npos) continue;
        field = field.substr(first, field.find_last_not_of(" \n\t") - first + 1);
        g.values.push_back(field == "_" ? -1e32f : std::stof(field));
    }
    if (g.values.size() != 50u * 49u) return std::nullopt;
    return g;
}

TEST(GRDRDG, MakersGeosoftGridsGiveTheirExpectedValues) {
    const auto folder = geosoft_test::real_grid_folder();
    if (!folder) GTEST_SKIP() << "no real Geosoft grids";
    const auto expected = expected_om_grid(*folder);
    if (!expected) FAIL() << "ncdump unavailable";
    testsupport::TempDir dir;
    for (const char* name : {"om_byte.grd", "om_short.grd", "om_long.grd", "om_float.grd", "om_double.grd",
                             "om_order.grd", "om_rotate.grd", "om_compress.grd"}) {
        SCOPED_TRACE(name);
        const std::string output = dir.file(std::string("w_") + name);
        const Converted c = convert((*folder / name).string(), output);
        ASSERT_EQ(c.header_status, 0);
        ASSERT_EQ(c.status, 0);
        GridHeaders h = const_cast<GridHeaderRecords&>(c.records).view();
        // Integer grids hold the values scaled by their multiplier and rounded.
        const double tolerance = 0.5 / std::fabs(h[z_multiplier]) + 1e-6;
        const WorkingGrid out = read_working_grid(output);
        ASSERT_EQ(out.header.ne, 50);
        ASSERT_EQ(out.header.nv, 49);
        EXPECT_EQ(out.header.es, 4);
        EXPECT_EQ(out.header.zmult, 1.0);
        int mismatches = 0;
        for (int32_t row = 1; row <= 49; ++row)
            for (int32_t col = 1; col <= 50; ++col) {
                const float e = expected->at(row, col);
                const float got = out.at(row, col);
                const bool ok = is_dummy(e) ? got == -1e32f : std::fabs(static_cast<double>(got) - e) <= tolerance;
                if (!ok && ++mismatches <= 3) ADD_FAILURE() << row << "," << col << ": " << got << " vs " << e;
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(h[valid_count], 1795);
    }
}

TEST(GRDRDG, MakersIncompleteGridIsNotConverted) {
    const auto folder = geosoft_test::real_grid_folder();
    if (!folder) GTEST_SKIP() << "no real Geosoft grids";
    testsupport::TempDir dir;
    const std::string output = dir.file("w.grd");
    const Converted c = convert((*folder / "incomplete_grid.grd").string(), output);
    // Refused by the header reader, or by the conversion as larger than its file.
    EXPECT_TRUE(c.header_status < 0 || c.status == grdrdg_status::kGridLargerThanFile)
        << c.header_status << " " << c.status;
    EXPECT_FALSE(geosoft_test::file_exists(output));
}

TEST(GRDRDG, CompressedGridConvertsToTheSameWorkingGridAsItsUncompressedTwin) {
    const auto folder = geosoft_test::real_grid_folder();
    if (!folder) GTEST_SKIP() << "no real Geosoft grids";
    testsupport::TempDir dir;
    std::optional<testsupport::ScopedCurrentFolder> in_dir(std::in_place, dir.path());
    // The expanded copy is made in the current folder.
    const Converted compressed = convert((*folder / "om_small_compress.grd").string(), dir.file("c.grd"),
                                         ConversionWindow{0, 1e9, 2, -1e9, 1e9, 2});
    const Converted plain = convert((*folder / "om_small_double.grd").string(), dir.file("p.grd"),
                                    ConversionWindow{0, 1e9, 2, -1e9, 1e9, 2});
    in_dir.reset();
    ASSERT_EQ(compressed.status, 0);
    ASSERT_EQ(plain.status, 0);
    const WorkingGrid c = read_working_grid(dir.file("c.grd"));
    const WorkingGrid p = read_working_grid(dir.file("p.grd"));
    EXPECT_EQ(c.header.es, 4);
    EXPECT_EQ(c.header.ne, 3);
    EXPECT_EQ(c.values, p.values);
    // Only the two outputs remain: the expanded copy is gone.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2);
}

// Runs `body` in a child process on which folder permissions bind: run as
// root, the child first takes the identity of the unprivileged user, since
// root may write into any folder. The child's result, or nullopt when the
// child could not be run or did not report.
std::optional<int32_t> in_unprivileged_child(const std::function<int32_t()>& body) {
    constexpr uid_t kUnprivileged = 65534; // "nobody"
    constexpr int32_t kNotDropped = 1;
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        int32_t result = kNotDropped;
        const bool dropped = ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(kUnprivileged) == 0 &&
                                                  ::setuid(kUnprivileged) == 0);
        if (dropped) result = body();
        [[maybe_unused]] const ssize_t sent = ::write(channel[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(channel[1]);
    int32_t result = 0;
    const ssize_t got = child > 0 ? ::read(channel[0], &result, sizeof result) : -1;
    ::close(channel[0]);
    int wait_status = 0;
    if (child > 0) ::waitpid(child, &wait_status, 0);
    if (got != static_cast<ssize_t>(sizeof result)) return std::nullopt;
    return result;
}

TEST(GRDRDG, CompressedGridExpandsInTheTemporaryFolderWhenTheCurrentFolderIsReadOnly) {
    // A 7 x 6 grid of 4-byte reals in two zlib blocks, and its uncompressed twin.
    const Grid g = test_grid(7, 6);
    const std::string rows = geosoft_test::float_bytes(stored_order(g, 1));
    compressed_grid_test::CompressedGrid packed;
    packed.ne = 7;
    packed.nv = 6;
    packed.rows_per_block = 4;
    packed.blocks = {compressed_grid_test::zlib_block(rows.substr(0, 4 * 7 * 4)),
                     compressed_grid_test::zlib_block(rows.substr(4 * 7 * 4))};
    // Every other column from the second to the sixth, all rows.
    const ConversionWindow window{100.25 + 2.5, 100.25 + 2.5 * 5, 2, -100.0, 100.0, 1};

    testsupport::TempDir dir;
    const std::string source = dir.write("packed.grd", packed.bytes());
    const std::string twin = dir.write("twin.grd", packed.expanded(rows));
    const Converted plain = convert(twin, dir.file("plain.grd"), window);
    ASSERT_EQ(plain.status, 0);
    const WorkingGrid expected = read_working_grid(dir.file("plain.grd"));
    ASSERT_EQ(expected.header.ne, 3);

    // The child works in a folder it cannot write; the scratch folder and the
    // output folder are open to it.
    namespace fs = std::filesystem;
    const fs::path work = dir.path() / "work";
    const fs::path scratch = dir.path() / "scratch";
    const fs::path out = dir.path() / "out";
    for (const fs::path& folder : {work, scratch, out}) fs::create_directory(folder);
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(work, fs::perms(0555));
    fs::permissions(scratch, fs::perms(0777));
    fs::permissions(out, fs::perms(0777));

    struct Case {
        const char* what;
        std::optional<std::string> temp, tmpdir;
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"TEMP unset: TMPDIR", std::nullopt, scratch.string(), 0},
        {"TEMP blank: TMPDIR", std::string(), scratch.string(), 0},
        {"TEMP before TMPDIR", scratch.string(), work.string(), 0},
        {"TEMP unset and TMPDIR read-only", std::nullopt, work.string(), grdrdg_status::kNoTempName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string output = (out / "w.grd").string();
        // The environment and the current folder change in the child alone.
        const auto status = in_unprivileged_child([&] {
            const auto set = [](const char* name, const std::optional<std::string>& value) {
                if (value) ::setenv(name, value->c_str(), 1);
                else ::unsetenv(name);
            };
            set("TEMP", c.temp);
            set("TMPDIR", c.tmpdir);
            if (::chdir(work.c_str()) != 0) return int32_t{1};
            return convert(source, output, window).status;
        });
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, c.status);
        if (*status == 0) {
            const WorkingGrid got = read_working_grid(output);
            EXPECT_EQ(got.header.ne, 3);
            EXPECT_EQ(got.header.nv, 6);
            EXPECT_EQ(got.values, expected.values);
        } else {
            EXPECT_FALSE(geosoft_test::file_exists(output));
        }
        fs::remove(output);
        EXPECT_TRUE(fs::is_empty(scratch)) << "the expanded copy is removed";
        EXPECT_TRUE(fs::is_empty(work));
    }
    // The conversion closes every file it opened, the expanded copy's check
    // included: the next free handle is the one free before it.
    {
        testsupport::ScopedCurrentFolder here(scratch);
        const std::string probe = dir.write("probe.bin", "x");
        const int32_t before = gridfile::open_byte_stream(probe);
        ASSERT_NE(before, gridfile::kNoHandle);
        gridfile::close_byte_stream(before);
        ASSERT_EQ(convert(source, (out / "again.grd").string(), window).status, 0);
        const int32_t after = gridfile::open_byte_stream(probe);
        gridfile::close_byte_stream(after);
        EXPECT_EQ(after, before);
    }
}

// ---- a real GXF file against GDAL's reading --------------------------------

TEST(GRDRDG, RealGxfFileMatchesGdalsReading) {
    const auto folder = geosoft_test::real_grid_folder();
    if (!folder) GTEST_SKIP() << "no real grids";
    if (!header_test::have_program("gdal_translate")) FAIL() << "gdal_translate unavailable";
    testsupport::TempDir dir;
    const std::string gxf = (*folder / "mag5001.gxf").string();
    const auto oracle = gdal_values(dir, gxf, 132, 148);
    ASSERT_TRUE(oracle.has_value());
    const std::string output = dir.file("w.grd");
    const Converted c = convert(gxf, output, ConversionWindow{-1e9, 1e9, 2, -1e9, 1e9, 3});
    ASSERT_EQ(c.header_status, 0);
    ASSERT_EQ(c.status, 0);
    expect_window(output, *oracle, WindowSelection{1, 131, 1, 148, 2, 3, 66, 50}, 1e-6);
}

// $$GRID$$ rows, from the south, each value its code over the z multiplier
// plus the z base that the header gives; with a fourth header line a "~c"
// repeat fills the row.
TEST(GRDRDG, DollarGridRowsAreDecodedWithTheHeadersScale) {
    testsupport::TempDir dir;
    for (const bool extra_line : {false, true}) {
        SCOPED_TRACE(extra_line ? "repeats" : "whole values");
        const std::string source =
            dir.write("coded.grd", dollar_grid(extra_line, extra_line ? "A~#\nDEF\n" : "ABC\nDEF\n"));
        const std::string output = dir.file("coded_out.grd");
        const Converted c = convert(source, output);
        ASSERT_EQ(c.header_status, 0);
        ASSERT_EQ(c.status, 0);
        GridHeaders h = const_cast<GridHeaderRecords&>(c.records).view();
        const auto level = [&](int code) { return static_cast<float>(code / h[z_multiplier] + h[z_base]); };
        Grid expected{3, 2, {}};
        for (int code : {7, extra_line ? 7 : 8, extra_line ? 7 : 9, 10, 11, 12}) expected.values.push_back(level(code));
        expect_window(output, expected, WindowSelection{1, 3, 1, 2, 1, 1, 3, 2}, 1e-6);
        // The southern row alone: the northern one is read after it and dropped.
        const Converted south = convert(source, output, ConversionWindow{0.0, 30.0, 1, 0.0, 6.0, 1});
        ASSERT_EQ(south.status, 0);
        expect_window(output, expected, WindowSelection{1, 3, 1, 1, 1, 1, 3, 1}, 1e-6);
    }
}

TEST(GRDRDG, ZmapColumnsAreReadInOrderAndTransposed) {
    testsupport::TempDir dir;
    // 4 columns of 3 rows from (0, 100) to (30, 120); each column stored north
    // to south in 15-character fields, 5 per line; column c, stored value r is
    // 10 c + r, and the null 1.0E+30 stands at column 2, row 1.
    std::string text = "! comment\n@GRD1, GRID, 5\n15, 1.0E+30, , 7, 1\n3, 4, 0.0, 30.0, 100.0, 120.0\n"
                       "0.0, 0.0, 0.0\n@\n";
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row) {
            const std::string field = column == 2 && row == 1 ? "1.0E+30" : std::to_string(column * 10 + row);
            text += std::string(15 - field.size(), ' ') + field;
        }
        text += "\n";
    }
    const std::string zmap = dir.write("g.dat", text);
    Grid expected{4, 3, {}};
    for (int j = 1; j <= 3; ++j)
        for (int c = 0; c < 4; ++c)
            expected.values.push_back(c == 2 && j == 2 ? -1e32f : static_cast<float>(c * 10 + (3 - j)));
    const std::string output = dir.file("w.grd");
    const Converted whole = convert(zmap, output);
    ASSERT_EQ(whole.header_status, 0);
    ASSERT_EQ(whole.status, 0);
    expect_window(output, expected, WindowSelection{1, 4, 1, 3, 1, 1, 4, 3}, 0.0);
    // Every second column from the second: the first and third are read and dropped.
    const Converted window = convert(zmap, output, ConversionWindow{10.0, 100.0, 2, 0.0, 200.0, 1});
    ASSERT_EQ(window.status, 0);
    expect_window(output, expected, WindowSelection{2, 4, 1, 3, 2, 1, 2, 3}, 0.0);
}

TEST(GRDRDG, ErMapperIntegerGridKeepsItsValues) {
    if (!header_test::have_program("gdal_translate")) FAIL() << "gdal_translate unavailable";
    testsupport::TempDir dir;
    const std::string arc = dir.write("i.asc", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                                               "12345 -12345 7\n1 2 3000\n");
    const std::string ers = dir.file("i.ers");
    ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of ERS -ot Int32 '" + arc + "' '" + ers + "'"));
    const std::string output = dir.file("w.grd");
    const Converted c = convert(ers, output);
    ASSERT_EQ(c.header_status, 0);
    ASSERT_EQ(c.status, 0);
    Grid expected{3, 2, {1, 2, 3000, 12345, -12345, 7}};
    expect_window(output, expected, WindowSelection{1, 3, 1, 2, 1, 1, 3, 2}, 0.0);
}

TEST(GRDRDG, EhdrBilRasterIsRefused) {
    if (!header_test::have_program("gdal_translate")) FAIL() << "gdal_translate unavailable";
    testsupport::TempDir dir;
    const std::string arc = dir.write("b.asc", "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n3 4\n");
    const std::string bil = dir.file("b.bil");
    ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of EHdr -ot Byte '" + arc + "' '" + bil + "'"));
    const Converted c = convert(bil, dir.file("w.grd"));
    if (c.header_status != 0) FAIL() << "the header reader does not describe this .bil";
    EXPECT_EQ(c.status, grdrdg_status::kRefused);
}

} // namespace
