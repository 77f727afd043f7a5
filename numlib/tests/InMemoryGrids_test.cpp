// GEOLOAD, GEOSTAT, GEOHIST (and GEOHISTS) and RASHST: the in-memory dummy
// rule, statistics relative to the first value, one and two histogram passes,
// loading a working grid directly and other grids through conversion, the
// load's failures, and byte counts of BIL and one-file-per-band rasters with
// the band files kept inside the raster's folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "numlib/gridfile/GRDRDH.h"
#include "numlib/imaging/InMemoryGrids.h"
#include "numlib/tests/GridImagingTesting.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"

namespace {

using namespace imaging_test;
using namespace gridfile;

TEST(GeoStat, WorkedCases) {
    struct Case {
        const char* what;
        std::vector<float> values;
        double dummy;
        double zmin, zmax, mean, std_dev;
        int32_t nvalid, ndummy;
    };
    const std::vector<Case> cases = {
        {"-99999 is the dummy, -1e32 a value", {-99999, 1, -1e32f, 3}, -99999, static_cast<double>(-1e32f), 3, 0, 0, 3,
         1},
        {"near ten million", {10000000, 10000001, 10000002, 1e32f}, 1e32, 10000000, 10000002, 10000001,
         std::sqrt(2.0 / 3.0), 3, 1},
        {"dummies only", {-1e32f, -1e32f}, -1e32, -1e32, -1e32, -1e32, -1e32, 0, 2},
        {"a NaN is a dummy", {1, std::nanf(""), 3, 5}, -1e32, 1, 5, 3, std::sqrt(8.0 / 3.0), 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryGrid g = memory_grid(static_cast<int32_t>(c.values.size()), 1, c.values, c.dummy);
        int32_t nvalid = 0, ndummy = 0, ierr = 7;
        GEOSTAT(g.values.data(), g.ih(), g.rh(), &nvalid, &ndummy, &ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(nvalid, c.nvalid);
        EXPECT_EQ(ndummy, c.ndummy);
        EXPECT_EQ(g.ih()[valid_count - 1], c.nvalid);
        EXPECT_EQ(g.ih()[dummy_count - 1], c.ndummy);
        EXPECT_EQ(g.rh()[z_min - 1], c.nvalid > 0 ? c.zmin : -1e32);
        EXPECT_EQ(g.rh()[z_max - 1], c.zmax);
        if (c.nvalid > 0 && c.zmin > -1e31) {
            EXPECT_NEAR(g.rh()[z_mean - 1], c.mean, 1e-9);
            EXPECT_NEAR(g.rh()[z_std_dev - 1], c.std_dev, 1e-9);
        }
    }
    // A grid of no columns, or of no rows, is refused.
    for (const auto& [nx, ny] : {std::pair{0, 3}, std::pair{3, 0}}) {
        MemoryGrid empty = memory_grid(nx, ny, {}, -1e32);
        int32_t nvalid = 0, ndummy = 0, ierr = 7;
        GEOSTAT(nullptr, empty.ih(), empty.rh(), &nvalid, &ndummy, &ierr);
        EXPECT_EQ(ierr, imaging::kInMemoryRefused) << nx << " x " << ny;
    }
}

TEST(GeoHist, OnePassTwoPassesAndConstantGrids) {
    std::vector<float> values(1000);
    std::iota(values.begin(), values.end(), 0.0f);
    // A fraction of 1, or above it, clips nothing: one pass over the whole range.
    for (const float fraction : {1.0f, 1.5f}) {
        MemoryGrid g = memory_grid(100, 10, values, -1e32);
        const HistResult r = geohist(g, fraction, 10);
        ASSERT_EQ(r.ierr, 0);
        EXPECT_EQ(r.lo, 0.0f) << fraction;
        EXPECT_EQ(r.hi, 999.0f) << fraction;
        EXPECT_EQ(r.ncount, 998) << "the extremes themselves are not counted";
        EXPECT_FLOAT_EQ(r.binw, 99.9f);
        EXPECT_EQ(r.cum.back(), 1.0f);
        EXPECT_EQ(*std::max_element(r.hist.begin(), r.hist.end()), 1.0f);
    }
    {
        // A value whose quotient by the bin width rounds up to NBINS goes to the last bin.
        MemoryGrid g = memory_grid(3, 1, {0.0f, std::nextafter(7.0f, 0.0f), 7.0f}, -1e32);
        const HistResult r = geohist(g, 1.0f, 3);
        ASSERT_EQ(r.ierr, 0);
        EXPECT_EQ(r.ncount, 1);
        EXPECT_EQ(r.hist, (std::vector<float>{0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(r.cum, (std::vector<float>{0.0f, 0.0f, 1.0f}));
    }
    {
        MemoryGrid g = memory_grid(100, 10, values, -1e32);
        const HistResult r = geohist(g, 0.9f, 20);
        ASSERT_EQ(r.ierr, 0);
        const float first_bin = 999.0f / 20.0f;
        EXPECT_LE(r.hi, 999.0f - first_bin) << "the clipped range ends at least one bin lower";
        EXPECT_GT(r.lo, 0.0f);
        EXPECT_EQ(g.rh()[display_min - 1], r.lo);
        EXPECT_EQ(g.rh()[display_max - 1], r.hi);
    }
    {
        // A spike in the second of ten bins (2, 50, then 12 in each of four
        // bins) with 5 % cut at each end: the range first ends at bins 2 and 5,
        // then widens to the share of the spike (bin 1) and of the top (bin 8).
        std::vector<float> spike = {0.0f, 100.0f, 5.0f, 5.0f};
        spike.insert(spike.end(), 50, 15.0f);
        for (const float v : {25.0f, 35.0f, 45.0f, 55.0f}) spike.insert(spike.end(), 12, v);
        MemoryGrid g = memory_grid(static_cast<int32_t>(spike.size()), 1, spike, -1e32);
        const HistResult r = geohist(g, 0.9f, 10);
        ASSERT_EQ(r.ierr, 0);
        EXPECT_EQ(r.lo, 0.0f);
        EXPECT_EQ(r.hi, 70.0f);
    }
    // No value to bin: a constant grid, a range narrower than a millionth of
    // its ends, and values only at the two ends (which are never binned).
    for (const std::vector<float>& flat : {std::vector<float>{5, 5, 5, 5}, std::vector<float>{1e6f, 1e6f + 0.5f, 1e6f, 1e6f},
                                           std::vector<float>{1, 5, 1, 5}}) {
        MemoryGrid g = memory_grid(2, 2, flat, -1e32);
        const HistResult r = geohist(g, 1.0f, 8);
        ASSERT_EQ(r.ierr, 0);
        EXPECT_EQ(r.ncount, 0) << flat[1];
        EXPECT_EQ(r.binw, 0.0f) << flat[1];
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(r.hist[k], 1.0f);
            EXPECT_EQ(r.cum[k], static_cast<float>(k));
        }
    }
    // A grid of no columns or no bins leaves the count and the bin width as the
    // caller had them; a grid without valid values has them set to 0 first.
    struct Refused {
        const char* what;
        int32_t nx, nbins;
        double dummy;
        float value, left;
        int32_t ny = 2;
    };
    for (const Refused& c : {Refused{"no bins", 2, 0, -1e32, 5, -1}, Refused{"no valid value", 2, 4, 5.0, 5, 0},
                             Refused{"only dummies of -99999", 2, 4, -99999.0, -99999.0f, 0},
                             Refused{"no columns", 0, 4, -1e32, 5, -1}, Refused{"no rows", 2, 4, -1e32, 5, -1, 0}}) {
        MemoryGrid g = memory_grid(c.nx, c.ny, std::vector<float>(4, c.value), c.dummy);
        const HistResult r = geohist(g, 1.0f, c.nbins);
        EXPECT_EQ(r.ierr, imaging::kInMemoryRefused) << c.what;
        EXPECT_EQ(r.ncount, static_cast<int32_t>(c.left)) << c.what;
        EXPECT_EQ(r.binw, c.left) << c.what;
    }
    // Stored statistics taken as the display range are refused when their
    // minimum is not a number or is the dummy.
    for (const float zmin : {std::nanf(""), -1e32f}) {
        MemoryGrid g = memory_grid(2, 2, {1, 2, 3, 4}, -1e32);
        g.rh()[z_min - 1] = zmin;
        g.rh()[z_max - 1] = 4;
        g.rh()[display_min - 1] = 1;
        g.rh()[display_max - 1] = 4;
        EXPECT_EQ(geohist(g, 1.0f, 4).ierr, imaging::kInMemoryRefused) << zmin;
    }
    // A display minimum at the dummy has the statistics computed again, over
    // stored ones that no longer fit the grid.
    {
        MemoryGrid g = memory_grid(2, 2, {1, 2, 3, 4}, -1e32);
        g.rh()[z_min - 1] = 2;
        g.rh()[z_max - 1] = 3;
        g.rh()[display_min - 1] = -1e32;
        const HistResult r = geohist(g, 1.0f, 4);
        ASSERT_EQ(r.ierr, 0);
        EXPECT_EQ(r.lo, 1.0f);
        EXPECT_EQ(r.hi, 4.0f);
        EXPECT_EQ(g.rh()[z_min - 1], 1.0);
        EXPECT_EQ(g.ih()[valid_count - 1], 4);
    }
}

// GEOHISTS takes the real header in single precision, works on it widened and
// stores it back: the same histogram and display range as GEOHIST.
TEST(GeoHist, SinglePrecisionHeaderTwinMatches) {
    std::vector<float> values(1000);
    std::iota(values.begin(), values.end(), 0.0f);
    MemoryGrid g = memory_grid(100, 10, values, -1e32);
    std::vector<float> single(g.rh(), g.rh() + kRHeaderSize);
    const HistResult r = geohist(g, 0.9f, 20);
    ASSERT_EQ(r.ierr, 0);
    float fraction = 0.9f, binw = -1, lo = -1, hi = -1;
    int32_t nbins = 20, ncount = -1, ierr = 7;
    std::vector<float> hist(20, -1.0f), cum(20, -1.0f);
    GEOHISTS(values.data(), g.ih(), single.data(), &fraction, &nbins, hist.data(), cum.data(), &binw, &lo, &hi,
             &ncount, &ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(hist, r.hist);
    EXPECT_EQ(cum, r.cum);
    EXPECT_EQ(binw, r.binw);
    EXPECT_EQ(lo, r.lo);
    EXPECT_EQ(hi, r.hi);
    EXPECT_EQ(ncount, r.ncount);
    EXPECT_EQ(single[display_min - 1], r.lo);
    EXPECT_EQ(single[display_max - 1], r.hi);
    EXPECT_EQ(single[z_max - 1], 999.0f);
    EXPECT_EQ(single[dummy_value - 1], -1e32f);
}

int32_t geoload(const std::string& name, GridHeaderRecords& r, std::vector<float>& grid) {
    int32_t ierr = 7;
    GEOLOAD(name.c_str(), static_cast<int32_t>(name.size()), r.iheader, r.rheader, grid.data(), &ierr);
    return ierr;
}

TEST(GeoLoad, WorkingGridDirectlyTextGridConvertedSizesChecked) {
    testsupport::TempDir dir;
    testsupport::TempDir temp;
    testsupport::ScopedEnv temp_env("TEMP", temp.path().string());
    const std::vector<float> stored = {1, 2, 3, 4, 5, 6};
    const std::string working = geosoft_test::write_real_grid(dir, "w.grd", 3, 2, -2, stored);
    GridHeaderRecords r;
    ASSERT_EQ(read_grid_header(working, r.view()), 0);
    std::vector<float> grid(6, -7);
    EXPECT_EQ(geoload(working, r, grid), 0);
    EXPECT_EQ(grid, stored) << "rows in the order of the file";

    r.iheader[column_count - 1] = 2;
    std::vector<float> small(4, -7);
    EXPECT_EQ(geoload(working, r, small), imaging::kLoadSizeDisagrees);
    EXPECT_EQ(small, std::vector<float>(4, -7));
    r.iheader[column_count - 1] = 0;
    EXPECT_EQ(geoload(working, r, small), imaging::kLoadBadSize);
    r.iheader[column_count - 1] = 3;
    r.iheader[row_count - 1] = 0;
    EXPECT_EQ(geoload(working, r, small), imaging::kLoadBadSize);
    EXPECT_EQ(small, std::vector<float>(4, -7));
    EXPECT_EQ(geoload("   ", r, small), imaging::kLoadFailed);

    // Working grids stored from the south, of two rows, of one row and of one
    // column, are read as they lie (southern row first), with no temporary
    // file: a missing TEMP folder does not matter.
    {
        testsupport::ScopedEnv no_temp("TEMP", dir.file("no/such/folder"));
        for (const int32_t rows : {2, 1, 6}) {
            const std::string south = geosoft_test::write_real_grid(dir, "south.grd", 6 / rows, rows, 1, stored);
            GridHeaderRecords sr;
            ASSERT_EQ(read_grid_header(south, sr.view()), 0);
            std::vector<float> as_stored(6, -7);
            EXPECT_EQ(geoload(south, sr, as_stored), 0) << rows;
            EXPECT_EQ(as_stored, stored) << rows;
        }
    }

    // An ArcInfo text grid, southern row last in the file: converted, northern row first.
    const std::string text = dir.write("t.asc", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                                                "NODATA_value -9999\n1 2 3\n4 -9999 6\n");
    GridHeaderRecords t;
    ASSERT_EQ(read_grid_header(text, t.view()), 0);
    std::vector<float> converted(6, -7);
    ASSERT_EQ(geoload(text, t, converted), 0);
    EXPECT_EQ(converted, (std::vector<float>{1, 2, 3, 4, -1e32f, 6}));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "the temporary grid is deleted";

    // A Surfer 6 binary grid of 4-byte reals is converted too, not read as if
    // its values followed a working grid's header.
    std::string dsbb = "DSBB";
    const auto put = [&dsbb](const auto v) { dsbb.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(int16_t{10});
    put(int16_t{8});
    for (double v : {0.0, 9.0, 0.0, 7.0, 11.0, 90.0}) put(v);
    std::vector<float> north_first;
    for (int row = 1; row <= 8; ++row)  // the file holds the southern row first
        for (int col = 1; col <= 10; ++col) put(static_cast<float>(10 * row + col));
    for (int row = 8; row >= 1; --row)
        for (int col = 1; col <= 10; ++col) north_first.push_back(static_cast<float>(10 * row + col));
    const std::string surfer = dir.write("s.grd", dsbb);
    GridHeaderRecords sh;
    ASSERT_EQ(read_grid_header(surfer, sh.view()), 0);
    std::vector<float> from_surfer(80, -7);
    ASSERT_EQ(geoload(surfer, sh, from_surfer), 0);
    EXPECT_EQ(from_surfer, north_first);

    // The converted grid holds another number of values than the caller's 2 x 2.
    t.iheader[column_count - 1] = 2;
    EXPECT_EQ(geoload(text, t, small), imaging::kLoadSizeDisagrees);
    EXPECT_EQ(small, std::vector<float>(4, -7));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

std::string double_bytes(const std::vector<double>& values) {
    std::string out(values.size() * sizeof(double), '\0');
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// Geosoft grids that are not already 4-byte reals by rows without scaling are
// converted, their values scaled (stored / ZMULT + ZBASE), the northern row first.
TEST(GeoLoad, GeosoftGridsOtherThanWorkingGridsAreConverted) {
    testsupport::TempDir dir;
    testsupport::TempDir temp;
    testsupport::ScopedEnv temp_env("TEMP", temp.path().string());
    struct Case {
        const char* what;
        geosoft_test::RawHeader header;
        std::string data;
    };
    geosoft_test::RawHeader shorts, doubles, scaled, by_columns;
    shorts.es = 2;
    shorts.sf = 1;
    doubles.es = 8;
    shorts.zbase = 100.0;
    shorts.zmult = 10.0;
    scaled.zmult = 10.0;
    by_columns.kx = 2;
    for (geosoft_test::RawHeader* h : {&shorts, &doubles, &scaled, &by_columns}) {
        h->ne = 3;
        h->nv = 2;
    }
    by_columns.ne = 2; // two values down each of three columns, from the north
    by_columns.nv = 3;
    const Case cases[] = {
        {"2-byte integers, based and scaled", shorts, geosoft_test::short_bytes({10, 20, 30, 40, 50, 60})},
        {"8-byte reals", doubles, double_bytes({1, 2, 3, 4, 5, 6})},
        {"4-byte reals, scaled", scaled, geosoft_test::float_bytes({10, 20, 30, 40, 50, 60})},
        {"4-byte reals by columns", by_columns, geosoft_test::float_bytes({1, 4, 2, 5, 3, 6})},
    };
    const std::vector<std::vector<float>> expected = {{104, 105, 106, 101, 102, 103}, {4, 5, 6, 1, 2, 3}, {4, 5, 6, 1, 2, 3}, {1, 2, 3, 4, 5, 6}};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].what);
        const std::string name = geosoft_test::write_grid(dir, "g" + std::to_string(k) + ".grd", cases[k].header,
                                                          cases[k].data);
        GridHeaderRecords r;
        ASSERT_EQ(read_grid_header(name, r.view()), 0);
        std::vector<float> grid(6, -7);
        ASSERT_EQ(geoload(name, r, grid), 0);
        EXPECT_EQ(grid, expected[k]);
        EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    }
}

// What a load cannot do: each a status, the caller's array untouched.
TEST(GeoLoad, FailuresLeaveTheArrayAsItWas) {
    testsupport::TempDir dir;
    testsupport::TempDir temp;
    const std::string working = geosoft_test::write_real_grid(dir, "w.grd", 3, 2, 1, {1, 2, 3, 4, 5, 6});
    const std::string text = dir.write("t.asc", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                                                "NODATA_value -9999\n1 2 3\n4 5 6\n");
    const std::string truncated = geosoft_test::write_real_grid(dir, "short.grd", 3, 2, 1, {1, 2, 3, 4, 5});
    GridHeaderRecords wh, th;
    ASSERT_EQ(read_grid_header(working, wh.view()), 0);
    ASSERT_EQ(read_grid_header(text, th.view()), 0);
    struct Case {
        const char* what;
        std::string name;
        GridHeaderRecords header;
        std::string temp_folder;
        int32_t status;
    };
    GridHeaderRecords huge = wh;
    huge.iheader[column_count - 1] = 65536;
    huge.iheader[row_count - 1] = 65536;
    const Case cases[] = {
        {"the file ends before its values", truncated, wh, temp.path().string(), imaging::kLoadFailed},
        {"no such file", dir.file("absent.grd"), wh, temp.path().string(), imaging::kLoadFailed},
        {"more values than one call holds", working, huge, temp.path().string(), imaging::kLoadBadSize},
        {"no temporary folder for a conversion", text, th, dir.file("no/such/folder"), imaging::kLoadNoTempName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScopedEnv temp_env("TEMP", c.temp_folder);
        GridHeaderRecords r = c.header;
        std::vector<float> grid(6, -7);
        EXPECT_EQ(geoload(c.name, r, grid), c.status);
        EXPECT_EQ(grid, std::vector<float>(6, -7));
        EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    }
}

// RASHST over the window x1..x2, y1..y2 (none when all four are 0); its status.
int32_t rashst(const std::string& name, GridHeaderRecords& rec, std::vector<int32_t>& hist, double x1 = 0,
               double x2 = 0, double y1 = 0, double y2 = 0) {
    int32_t ierr = 7;
    RASHST(name.c_str(), static_cast<int32_t>(name.size()), rec.iheader, rec.rheader, rec.cheader, 512, hist.data(),
           &x1, &x2, &y1, &y2, &ierr);
    return ierr;
}

// The headers of a 2 x 2 PCI raster of one band kept in a file of its own,
// named in the band's text record.
GridHeaderRecords pci_band_file_headers(const std::string& band_file) {
    GridHeaderRecords rec;
    auto h = rec.view();
    h[format_code] = kFormatPci;
    h[element_size] = 3;
    h[column_count] = 2;
    h[row_count] = 2;
    h[band_count] = 1;
    h.set_text(2, std::string(64, ' ') + band_file);
    return rec;
}

// The headers of a BIL byte raster of nx x ny cells and `bands` bands, whose
// three channels read the bands `first`, `second` and `third`.
GridHeaderRecords bil_headers(int32_t nx, int32_t ny, int32_t bands, int32_t first, int32_t second, int32_t third) {
    GridHeaderRecords rec;
    auto h = rec.view();
    h[format_code] = kFormatBil;
    h[band_count] = bands;
    h[element_size] = 8;
    h[column_count] = nx;
    h[row_count] = ny;
    h[row_lead_bytes] = first;
    h[row_trail_bytes] = second;
    h[first_value_column] = third;
    return rec;
}

// A three-band 8-bit BIL raster of 4 x 3 pixels: band b of pixel k on row r is
// 10 b + k + 4 (r - 1), except byte values 0 and 255 placed to be dropped.
TEST(RasHst, CountsBilBandsOverWindowsAndDropsZeroAnd255) {
    testsupport::TempDir dir;
    const int32_t nx = 4, ny = 3, bands = 3;
    std::string bytes;
    for (int r = 1; r <= ny; ++r)
        for (int b = 1; b <= bands; ++b)
            for (int k = 1; k <= nx; ++k) bytes += static_cast<char>(10 * b + k + 4 * (r - 1));
    bytes[0] = 0;
    bytes[1] = static_cast<char>(255);
    const std::string name = dir.write("r.bil", bytes);
    GridHeaderRecords rec = bil_headers(nx, ny, bands, 3, 2, 1);
    auto h = rec.view();
    h[x_min] = 0;
    h[y_min] = 0;
    h[x_spacing] = 1;
    h[y_spacing] = 1;
    std::vector<int32_t> hist(3 * 4096, -7);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int32_t ierr = 7;
    ierr = rashst(name, rec, hist, x1, x2, y1, y2);
    ASSERT_EQ(ierr, 0);
    // Channel 1 reads band 3: values 31..34, 35..38, 39..42.
    for (int v = 31; v <= 42; ++v) EXPECT_EQ(hist[v], 1) << v;
    EXPECT_EQ(std::accumulate(hist.begin(), hist.begin() + 256, 0), 12);
    // Channel 3 reads band 1, whose bytes 0 and 255 are not reported.
    EXPECT_EQ(hist[2 * 4096 + 0], 0);
    EXPECT_EQ(hist[2 * 4096 + 255], 0);
    EXPECT_EQ(std::accumulate(hist.begin() + 2 * 4096, hist.begin() + 2 * 4096 + 256, 0), 10);
    EXPECT_EQ(hist[256], -7) << "entries above 256 are untouched";

    // Window x 0.5..2.5, y 0.5..2.5: columns 1..3; rows 3 - trunc(2.5) = 1 to 3 - trunc(0.5) = 3.
    x1 = 0.5, x2 = 2.5, y1 = 0.5, y2 = 2.5;
    ierr = rashst(name, rec, hist, x1, x2, y1, y2);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(std::accumulate(hist.begin(), hist.begin() + 256, 0), 9);
    EXPECT_EQ(hist[34], 0) << "column 4 lies outside the window";
    // The same window on a raster whose first column lies at x 100.
    h[x_min] = 100;
    x1 = 100.5, x2 = 102.5;
    ierr = rashst(name, rec, hist, x1, x2, y1, y2);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(std::accumulate(hist.begin(), hist.begin() + 256, 0), 9);
    EXPECT_EQ(hist[34], 0);
    // On a raster whose last row lies at y 200, the window y 200.5..201.5 takes
    // rows 3 - trunc(1.5) = 2 to 3 - trunc(0.5) = 3.
    h[y_min] = 200;
    y1 = 200.5, y2 = 201.5;
    ierr = rashst(name, rec, hist, x1, x2, y1, y2);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(std::accumulate(hist.begin(), hist.begin() + 256, 0), 6);
    for (int v : {35, 36, 37, 39, 40, 41}) EXPECT_EQ(hist[v], 1) << v;
    EXPECT_EQ(hist[31], 0) << "row 1 lies outside the window";
    h[y_min] = 0;
    y1 = 0.5, y2 = 2.5;
    // A window needs both spacings above 0.
    h[y_spacing] = 0;
    ierr = rashst(name, rec, hist, x1, x2, y1, y2);
    EXPECT_EQ(ierr, imaging::kRasterRefused);
    h[y_spacing] = 1;
    h[x_min] = 0;
    x1 = 0.5, x2 = 0.7;
    ierr = rashst(name, rec, hist, x1, x2, y1, y2);
    EXPECT_EQ(ierr, imaging::kRasterEmptyWindow);

    // A raster of no rows is refused.
    h[row_count] = 0;
    ierr = rashst(name, rec, hist, x1, x2, y1, y2);
    EXPECT_EQ(ierr, imaging::kRasterRefused);
    h[row_count] = 3;

    h[row_lead_bytes] = 4; // no band 4
    x1 = x2 = 0;
    ierr = rashst(name, rec, hist, x1, x2, y1, y2);
    EXPECT_EQ(ierr, imaging::kRasterRefused);
    h[row_lead_bytes] = 3;
    h[row_count] = 4; // more rows than the file holds
    ierr = rashst(name, rec, hist, x1, x2, y1, y2);
    EXPECT_EQ(ierr, imaging::kRasterUnreadable);
    h[row_count] = 3;

    // Each refusal from the raster above, counted whole or over x and y 0.5 to 2.5.
    struct Refusal {
        const char* what;
        std::function<void(GridHeaderRecords&)> change;
        std::string name;
        bool window;
        int32_t status;
    };
    const auto set = [](IH field, int32_t v) { return [=](GridHeaderRecords& r) { r.iheader[field - 1] = v; }; };
    const Refusal refusals[] = {
        {"a blank name", [](GridHeaderRecords&) {}, "  ", false, imaging::kRasterRefused},
        {"not a byte raster", set(format_code, kFormatGeosoft), name, false, imaging::kRasterRefused},
        {"no columns", set(column_count, 0), name, false, imaging::kRasterRefused},
        {"no bands", set(band_count, 0), name, false, imaging::kRasterRefused},
        {"a header size below 0", set(header_size, -1), name, false, imaging::kRasterRefused},
        {"a channel reading band 0", set(row_trail_bytes, 0), name, false, imaging::kRasterRefused},
        {"a window with no x spacing", [](GridHeaderRecords& r) { r.rheader[x_spacing - 1] = 0; }, name, true,
         imaging::kRasterRefused},
        {"a window of one row", [](GridHeaderRecords& r) { r.rheader[y_spacing - 1] = 4; }, name, true,
         imaging::kRasterEmptyWindow},
        {"no such file", [](GridHeaderRecords&) {}, dir.file("absent.bil"), false, imaging::kRasterUnreadable},
    };
    for (const Refusal& c : refusals) {
        GridHeaderRecords changed = rec;
        c.change(changed);
        std::fill(hist.begin(), hist.end(), -7);
        EXPECT_EQ(c.window ? rashst(c.name, changed, hist, 0.5, 2.5, 0.5, 2.5) : rashst(c.name, changed, hist),
                  c.status)
            << c.what;
        EXPECT_EQ(hist[33], -7) << c.what;
    }
}

// A fourth channel reads band IHDR(13) of an interleaved raster into a fourth
// column; a PCI raster has three channels whatever IHDR(13) holds.
TEST(RasHst, FourthChannelOfAnInterleavedRaster) {
    testsupport::TempDir dir;
    std::string bytes; // 2 x 2 cells, band b holding 100 + b
    for (int r = 0; r < 2; ++r)
        for (int b = 1; b <= 4; ++b) bytes += std::string(2, static_cast<char>(100 + b));
    const std::string name = dir.write("b4.bil", bytes);
    GridHeaderRecords rec = bil_headers(2, 2, 4, 1, 2, 3);
    rec.iheader[ih_unused_13 - 1] = 4;
    std::vector<int32_t> hist(4 * 4096, -7);
    ASSERT_EQ(rashst(name, rec, hist), 0);
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(hist[std::size_t(ch) * 4096 + 101 + ch], 4) << ch;
        EXPECT_EQ(std::accumulate(hist.begin() + ch * 4096, hist.begin() + ch * 4096 + 256, 0), 4) << ch;
    }

    // PCI, one file per band: the fourth column is left alone.
    const std::string pci = dir.write("r.pix", std::string(1024, ' '));
    GridHeaderRecords p = pci_band_file_headers("band1.raw");
    auto h = p.view();
    dir.write("band1.raw", std::string(4, '\x09'));
    h[ih_unused_13] = 1;
    std::fill(hist.begin(), hist.end(), -7);
    ASSERT_EQ(rashst(pci, p, hist), 0);
    EXPECT_EQ(hist[9], 4);
    EXPECT_EQ(hist[3 * 4096 + 9], -7);
}

TEST(RasHst, SamplesEvery4thColumnAnd2ndRowOfA2000By1000Raster) {
    testsupport::TempDir dir;
    const std::string name = dir.write("big.bil", std::string(2000 * 1000, '\x07'));
    GridHeaderRecords rec = bil_headers(2000, 1000, 1, 0, 0, 0);
    std::vector<int32_t> hist(3 * 4096, 0);
    int32_t ierr = 7;
    ierr = rashst(name, rec, hist);
    ASSERT_EQ(ierr, 0);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(hist[ch * 4096 + 7], 500 * 500) << "single band in every column";
}

// One file per band: the band's name in its record is opened only in the
// raster's own folder, whatever folder the record names.
TEST(RasHst, BandFilesAreOpenedOnlyInTheRastersFolder) {
    testsupport::TempDir outside;
    testsupport::TempDir dir;
    outside.write("secret.raw", std::string(4, '\x09'));
    const std::string name = dir.write("r.pix", std::string(1024, ' '));
    GridHeaderRecords rec = pci_band_file_headers("");
    auto h = rec.view();
    auto band_record = [&](const std::string& file) { h.set_text(2, std::string(64, ' ') + file); };
    // The record names the other folder from the raster's own (the two are side
    // by side): a short name, whatever the machine's temporary folder is.
    band_record("../" + outside.path().filename().string() + "/secret.raw");
    std::vector<int32_t> hist(3 * 4096, 0);
    int32_t ierr = 7;
    auto run = [&] {
        ierr = rashst(name, rec, hist);
    };
    run();
    EXPECT_EQ(ierr, imaging::kRasterRefused) << "secret.raw is not in the raster's folder";
    dir.write("secret.raw", std::string(4, '\x05'));
    run();
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(hist[5], 4);
    EXPECT_EQ(hist[9], 0);
    band_record("..\\..\\secret.raw");
    run();
    EXPECT_EQ(ierr, 0) << "a Windows path keeps only its file name";
    EXPECT_EQ(hist[5], 4);
}

// The band a channel reads may be any band of an interleaved raster, beyond
// the 15 that a raster of one file per band can name: band 16 of a 16-band
// BIL raster is counted; with one file per band, band 15 is the last.
TEST(RasHst, ChannelsReadTheLastBandOfEachLayout) {
    testsupport::TempDir dir;
    std::vector<int32_t> hist(3 * 4096, 0);
    int32_t ierr = 7;
    {
        std::string bytes;  // 2 x 2 cells, band b holding 100 + b
        for (int r = 0; r < 2; ++r)
            for (int b = 1; b <= 16; ++b) bytes += std::string(2, static_cast<char>(100 + b));
        const std::string name = dir.write("b16.bil", bytes);
        GridHeaderRecords rec = bil_headers(2, 2, 16, 16, 1, 2);
        ierr = rashst(name, rec, hist);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(hist[116], 4);
        EXPECT_EQ(hist[4096 + 101], 4);
        EXPECT_EQ(hist[2 * 4096 + 102], 4);
    }
    {
        const std::string name = dir.write("r.pix", std::string(1024, ' '));
        GridHeaderRecords rec = pci_band_file_headers("");
        auto h = rec.view();
        for (int b = 1; b <= 15; ++b) {
            const std::string file = "band" + std::to_string(b) + ".raw";
            dir.write(file, std::string(4, static_cast<char>(b)));
            h.set_text(b + 1, std::string(64, ' ') + file);
        }
        h[band_count] = 15;
        h[row_lead_bytes] = 15;
        h[row_trail_bytes] = 1;
        h[first_value_column] = 2;
        std::fill(hist.begin(), hist.end(), 0);
        ierr = rashst(name, rec, hist);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(hist[15], 4);
        EXPECT_EQ(hist[4096 + 1], 4);
        EXPECT_EQ(hist[2 * 4096 + 2], 4);
        // A sixteenth band has no record to name its file.
        h[band_count] = 16;
        h[row_lead_bytes] = 16;
        EXPECT_EQ(rashst(name, rec, hist), imaging::kRasterRefused);
    }
}

// An ER Mapper raster of byte cells, written by GDAL and named by its .ers
// header, is counted from its data file (GRDRDH describes its cells as 1-byte
// elements; the routine once refused every such raster).
TEST(RasHst, ErMapperByteRasterWrittenByGdalIsCounted) {
    testsupport::TempDir dir;
    const int32_t nx = 5, ny = 4, bands = 3;
    std::string bytes; // band b, row r, column k holds 40 b + 5 r + k
    for (int r = 1; r <= ny; ++r)
        for (int b = 1; b <= bands; ++b)
            for (int k = 1; k <= nx; ++k) bytes += static_cast<char>(40 * b + 5 * r + k);
    dir.write("src.bil", bytes);
    dir.write("src.hdr", "BYTEORDER I\nLAYOUT BIL\nNROWS 4\nNCOLS 5\nNBANDS 3\nNBITS 8\n"
                         "ULXMAP 0.5\nULYMAP 3.5\nXDIM 1\nYDIM 1\n");
    ASSERT_TRUE(oracle::run("gdal_translate -q -of ERS '" + dir.file("src.bil") + "' '" + dir.file("r.ers") +
                            "' >/dev/null 2>&1"));
    const std::string name = dir.file("r.ers");
    GridHeaderRecords rec;
    int32_t ierr = 7;
    GRDRDH(name.c_str(), static_cast<int32_t>(name.size()), rec.iheader, rec.rheader, rec.cheader, 512, &ierr);
    ASSERT_EQ(ierr, 0);
    auto h = rec.view();
    ASSERT_EQ(h[format_code], kFormatErMapper);
    h[row_lead_bytes] = 1; // red, green, blue from bands 1, 2, 3
    h[row_trail_bytes] = 2;
    h[first_value_column] = 3;
    std::vector<int32_t> hist(3 * 4096, -1);
    ierr = rashst(name, rec, hist);
    ASSERT_EQ(ierr, 0);
    for (int b = 1; b <= bands; ++b) {
        std::vector<int32_t> expected(256, 0);
        for (int r = 1; r <= ny; ++r)
            for (int k = 1; k <= nx; ++k) ++expected[40 * b + 5 * r + k];
        for (int v = 0; v < 256; ++v) EXPECT_EQ(hist[(b - 1) * 4096 + v], expected[v]) << "band " << b << " value " << v;
    }
}

} // namespace
