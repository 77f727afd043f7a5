// The transform output writer: values from the padded result at the offset,
// the trend added back in both storage senses, kept dummies, the header of new
// and appended files, and GDAL reading the written grid through a raw sidecar.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridproc/APPEND_GRID_FILE.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/tests/GridProcTesting.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using gridproc_test::kDummy;
using gridproc_test::Lattice;

// A 5 by 4 input grid and a 9 by 8 padded grid on disk, both open as byte streams, with their
// values kept in memory to compare against. Each test builds its own and adjusts the request it
// gets from it.
struct Fixture {
    testsupport::TempDir dir;
    Lattice in{5, 4, 100.0, 200.0, 2.0, 3.0, 1};
    Lattice pad{9, 8, 0.0, 0.0, 2.0, 3.0, 1};
    std::vector<float> input, padded;
    int32_t inunit = 0, padunit = 0;

    explicit Fixture(int32_t kx) {
        // Set before the grids are made, so that both files and the later read_ground calls use
        // the same storage sense.
        in.kx = pad.kx = kx;
        input = gridproc_test::ground_values(in, [](double x, double y) { return float(x + y); });
        // Index 6 is column 2 of row 2 (1 * 5 + 1). The padded grid has an ordinary value at the
        // matching node, so a dummy in the output there can only come from the input grid.
        input[6] = kDummy;
        padded = gridproc_test::ground_values(pad, [](double x, double y) { return float(1000 + x * 10 + y); });
        inunit = gridfile::open_byte_stream(gridproc_test::write_grid(dir, "in.grd", in, input));
        padunit = gridfile::open_byte_stream(gridproc_test::write_grid(dir, "pad.grd", pad, padded));
    }
    // The body runs before the members are destroyed, so both streams are closed while dir still
    // exists.
    ~Fixture() {
        gridfile::close_byte_stream(inunit);
        gridfile::close_byte_stream(padunit);
    }
    // The request carries the fixture's open handles, so it must not be used after the fixture is
    // gone.
    gridproc::AppendGridRequest request(const std::string& out) const {
        gridproc::AppendGridRequest r;
        r.outname = out;
        r.inunit = inunit;
        r.padunit = padunit;
        r.kx = in.kx;
        r.extent[0] = in.x0;
        r.extent[2] = in.y0;
        r.dx = in.dx;
        r.dy = in.dy;
        r.nx = in.nx;
        r.ny = in.ny;
        r.nxpad = pad.nx;
        r.nypad = pad.ny;
        // With these offsets the output is the window of columns 3 to 7 and rows 4 to 7 of the
        // padded grid, which leaves a margin on each side.
        r.ioff = 2;
        r.joff = 3;
        return r;
    }
    // Column and row count from 1: padded_at(3, 4) is element 3 * 9 + 2 = 29, the value expected
    // at the output's first node.
    float padded_at(int32_t col, int32_t row) const { return padded[std::size_t(row - 1) * pad.nx + col - 1]; }
};

TEST(APPEND_GRID_FILE, TakesThePaddedValuesAtTheOffsetAndKeepsDummiesWhenAsked) {
    // A negative keep_dummy carries the input's dummy into the output; with 0 the padded value
    // replaces it.
    for (int32_t keep : {-1, 0}) {
        Fixture f(1);
        auto req = f.request(f.dir.file("out.grd"));
        req.keep_dummy = keep;
        float zmin = 0, zmax = 0;
        ASSERT_EQ(gridproc::append_grid_file(req, zmin, zmax), 0);
        const auto out = gridproc_test::read_ground(req.outname, f.in);
        for (int r = 1; r <= f.in.ny; ++r)
            for (int c = 1; c <= f.in.nx; ++c) {
                const std::size_t k = std::size_t(r - 1) * f.in.nx + c - 1;
                if (keep < 0 && k == 6)
                    EXPECT_EQ(out[k], kDummy);
                else
                    EXPECT_EQ(out[k], f.padded_at(c + 2, r + 3)) << r << "," << c;
            }
        EXPECT_EQ(geosoft_test::field<float>(req.outname, 160), zmin);
        EXPECT_EQ(geosoft_test::field<float>(req.outname, 164), zmax);
        // The padded values rise with both x and y, so the extremes sit at opposite corners of the
        // window. The dummy node is not a corner, so the range is the same for both values of
        // keep.
        EXPECT_EQ(zmin, f.padded_at(3, 4));
        EXPECT_EQ(zmax, f.padded_at(7, 7));
        // The variance is stored as a double but holds the single precision dummy widened, which
        // is not equal to the double literal -1e32.
        EXPECT_EQ(geosoft_test::field<double>(req.outname, 176), double(-1e32f));
        EXPECT_EQ(geosoft_test::field<int32_t>(req.outname, 8), 5);
        EXPECT_EQ(geosoft_test::field<double>(req.outname, 36), 100.0);
    }
    // Another dummy of the caller's goes into the statistics not computed: the
    // median, the mean and the variance.
    Fixture f(1);
    auto req = f.request(f.dir.file("other.grd"));
    req.dummy = -99999.0f;
    float zmin = 0, zmax = 0;
    ASSERT_EQ(gridproc::append_grid_file(req, zmin, zmax), 0);
    EXPECT_EQ(geosoft_test::field<float>(req.outname, 168), -99999.0f);
    EXPECT_EQ(geosoft_test::field<float>(req.outname, 172), -99999.0f);
    // This dummy is exact in both precisions, so no cast through float is needed here.
    EXPECT_EQ(geosoft_test::field<double>(req.outname, 176), -99999.0);
}

TEST(APPEND_GRID_FILE, TrendIsTheSamePlaneInBothStorageSensesAndSkippedForFilter112) {
    for (int32_t kx : {1, -2})
        for (int32_t filter : {101, 112}) {
            Fixture f(kx);
            auto req = f.request(f.dir.file("t.grd"));
            req.trend = 1;
            req.filter = filter;
            req.a0 = 5.0f;
            req.bx = 0.5f;
            req.by = 0.25f;
            float zmin = 0, zmax = 0;
            ASSERT_EQ(gridproc::append_grid_file(req, zmin, zmax), 0);
            const auto out = gridproc_test::read_ground(req.outname, f.in);
            // The distance that by multiplies, with dy 3 and 4 rows: 0 in the south and 9 in the
            // north for kx 1, 12 and 3 for kx -2. The additions are then 5 and 7.25, or 8 and
            // 5.75.
            const double south_y = kx == 1 ? 0.0 : f.in.dy * f.in.ny; // column 1, southern row
            const double north_y = kx == 1 ? f.in.dy * (f.in.ny - 1) : f.in.dy;
            const float add_s = filter == 112 ? 0.0f : float(5.0 + 0.25 * south_y);
            const float add_n = filter == 112 ? 0.0f : float(5.0 + 0.25 * north_y);
            EXPECT_NEAR(out[0], f.padded_at(3, 4) + add_s, 1e-3) << kx;
            // Element 15 is column 1 of the northern row, taken from row 7 of the padded grid.
            EXPECT_NEAR(out[std::size_t(f.in.ny - 1) * f.in.nx], f.padded_at(3, 4 + f.in.ny - 1) + add_n, 1e-3);
            // Column 5 lies four steps east of column 1, where the x term is zero: 0.5 * 2 * 4 =
            // 4.
            const float add_x = filter == 112 ? 0.0f : float(0.5 * f.in.dx * 4);
            EXPECT_NEAR(out[4], f.padded_at(7, 4) + add_s + add_x, 1e-3);
        }
}

TEST(APPEND_GRID_FILE, AppendKeepsAnExistingHeaderAndWritesOneForANewFile) {
    Fixture f(1);
    auto req = f.request(f.dir.file("a.grd"));
    req.append = 1;
    float zmin = 0, zmax = 0;
    // No file of this name exists yet, so append mode has to write the header itself.
    ASSERT_EQ(gridproc::append_grid_file(req, zmin, zmax), 0);
    EXPECT_EQ(geosoft_test::field<int32_t>(req.outname, 0), 4);   // ES
    EXPECT_EQ(geosoft_test::field<int32_t>(req.outname, 12), 4);  // NV
    EXPECT_EQ(geosoft_test::field<float>(req.outname, 160), -1e32f); // DUMMY: append mode leaves the statistics
    // An existing grid keeps its header bytes and gets the rows.
    const std::string existing = gridproc_test::write_grid(f.dir, "e.grd", f.in, std::vector<float>(20, 7.0f));
    // Saved before the call, because the call writes into this same file.
    const std::string header = testsupport::TempDir::read(existing).substr(0, 512);
    req.outname = existing;
    ASSERT_EQ(gridproc::append_grid_file(req, zmin, zmax), 0);
    EXPECT_EQ(testsupport::TempDir::read(existing).substr(0, 512), header);
    // The file was filled with 7, so a padded value at the first node shows that the old rows were
    // overwritten, not followed by new ones.
    EXPECT_EQ(gridproc_test::read_ground(existing, f.in)[0], f.padded_at(3, 4));
}

TEST(APPEND_GRID_FILE, AllDummyResultAndUnreadableInputs) {
    Fixture f(1);
    auto req = f.request(f.dir.file("d.grd"));
    // A padded grid of dummies.
    const int32_t dummies =
        gridfile::open_byte_stream(gridproc_test::write_grid(f.dir, "dp.grd", f.pad, std::vector<float>(72, kDummy)));
    // Only the request is redirected; the fixture still owns its own padded stream and closes it,
    // while this extra one is closed below.
    req.padunit = dummies;
    float zmin = 0, zmax = 0;
    ASSERT_EQ(gridproc::append_grid_file(req, zmin, zmax), 0);
    // With no value to narrow them, the bounds keep their starting values, so a minimum above the
    // maximum marks a grid without data. The call still returns 0.
    EXPECT_EQ(zmin, 1e30f);
    EXPECT_EQ(zmax, -1e30f);
    EXPECT_EQ(geosoft_test::field<float>(req.outname, 160), 1e30f);
    EXPECT_EQ(geosoft_test::field<float>(req.outname, 164), -1e30f);
    gridfile::close_byte_stream(dummies);
    // A handle that is not open: no output made.
    req.padunit = 999;
    // A fresh name, so that the file can exist afterwards only if the failing call made it.
    req.outname = f.dir.file("none.grd");
    EXPECT_EQ(gridproc::append_grid_file(req, zmin, zmax), gridproc::kInputShort);
    EXPECT_FALSE(geosoft_test::file_exists(req.outname));
    EXPECT_EQ(geosoft_test::temporary_files_in(f.dir.path()), 0);
}

// GDAL reads the written grid as raw 4-byte reals after the 512-byte header
// (an EHdr sidecar); its statistics are the range in our header.
TEST(APPEND_GRID_FILE, GdalReadsTheGridAndItsRange) {
    // A missing gdalinfo fails the test instead of skipping it.
    ASSERT_TRUE(oracle::program_exists("/usr/bin/gdalinfo"));
    Fixture f(-2);
    auto req = f.request(f.dir.file("g.bil"));
    req.keep_dummy = -1;
    float zmin = 0, zmax = 0;
    ASSERT_EQ(gridproc::append_grid_file(req, zmin, zmax), 0);
    // The sidecar shares the grid's stem, which is how GDAL pairs the two. NODATA keeps the dummy
    // node out of the statistics.
    f.dir.write("g.hdr", "BYTEORDER I\nLAYOUT BIL\nNROWS 4\nNCOLS 5\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\n"
                         "SKIPBYTES 512\nNODATA -1e32\n");
    const auto info = oracle::run("gdalinfo -stats -json '" + req.outname + "' 2>/dev/null");
    ASSERT_TRUE(info);
    auto number_after = [&](const std::string& key) {
        const auto at = info->find("\"" + key + "\":");
        EXPECT_NE(at, std::string::npos) << key;
        // Skips the key, its two quotes and the colon; stod then stops at the first character
        // after the number.
        return std::stod(info->substr(at + key.size() + 3));
    };
    // GDAL's figures come back as decimal text, hence a comparison that allows a few units in the
    // last place.
    EXPECT_FLOAT_EQ(float(number_after("minimum")), zmin);
    EXPECT_FLOAT_EQ(float(number_after("maximum")), zmax);
    // One kept dummy among 20 nodes leaves 19 valid, which is 95 percent. The open-ended match
    // accepts further decimals.
    EXPECT_NE(info->find("\"STATISTICS_VALID_PERCENT\":\"95"), std::string::npos) << *info;
}

} // namespace
