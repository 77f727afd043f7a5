// GEO_CELL_INTERPOLATION against GDAL's cubic resampling (Keys' cubic
// convolution, a = -0.5): gdalwarp -r cubic resamples our working grid, read
// through an EHdr header, onto a lattice shifted by a fraction of a cell, and
// the interior nodes of that lattice agree with our values at the same points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "GeosoftGridTesting.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GridHeaders.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

TEST(GeoCellInterpolationOracle, AgreesWithGdalwarpCubic) {
    ASSERT_TRUE(oracle::program_exists("/usr/bin/gdalwarp")) << "gdalwarp (gdal-bin) is needed";
    testsupport::TempDir dir;
    const int32_t nx = 48, ny = 40;
    const double x0 = 500000.0, y0 = 7100000.0, d = 25.0;
    // Rows from the north, as the EHdr header describes them.
    std::vector<float> north_first;
    for (int32_t r = ny - 1; r >= 0; --r)
        for (int32_t c = 0; c < nx; ++c)
            north_first.push_back(static_cast<float>(std::sin(c / 5.3) * 40.0 + std::cos(r / 4.1) * 25.0 + 0.3 * c));
    const std::string grid = geosoft_test::write_real_grid(dir, "input.grd", nx, ny, -2, north_first, x0, y0, d, d);
    std::ostringstream hdr;
    hdr.precision(17);
    hdr << "BYTEORDER I\nLAYOUT BIL\nNROWS " << ny << "\nNCOLS " << nx
        << "\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\nSKIPBYTES 512\nULXMAP " << x0 << "\nULYMAP " << y0 + (ny - 1) * d
        << "\nXDIM " << d << "\nYDIM " << d << "\n";
    dir.write("input.hdr", hdr.str());

    // Target pixel centres 0.3 and 0.6 cells beyond our nodes.
    const double sx = 0.3 * d, sy = 0.6 * d;
    const int32_t tx = nx - 1, ty = ny - 1;
    const double west = x0 + sx - d / 2, south = y0 + sy - d / 2;
    std::ostringstream command;
    command.precision(17);
    // The same projected system on both sides: gdalwarp refuses a raster without one.
    command << "gdalwarp -q -overwrite -s_srs EPSG:32632 -t_srs EPSG:32632 -r cubic -of EHdr -ot Float32 -te " << west << ' ' << south << ' '
            << west + tx * d << ' ' << south + ty * d << " -ts " << tx << ' ' << ty << " '" << grid << "' '"
            << dir.file("warped.bil") << "' 2>&1";
    ASSERT_TRUE(oracle::run(command.str()).has_value()) << command.str();
    const std::string raw = testsupport::TempDir::read(dir.file("warped.bil"));
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(tx) * ty * 4);

    gridfile::GridHeaderRecords records;
    ASSERT_EQ(gridfile::read_grid_header(grid, records.view()), 0);
    std::vector<double> xs, ys;
    std::vector<float> expected;
    // Interior target nodes: their 4 x 4 blocks lie inside the grid.
    for (int32_t r = 2; r < ty - 3; ++r)
        for (int32_t c = 2; c < tx - 3; ++c) {
            xs.push_back(x0 + sx + c * d);
            ys.push_back(y0 + sy + (ty - 1 - r) * d);
            float v = 0.0f;
            std::memcpy(&v, raw.data() + (static_cast<std::size_t>(r) * tx + c) * 4, 4);
            expected.push_back(v);
        }
    const int32_t source = 0;
    int32_t mode = 1, n = static_cast<int32_t>(xs.size()), status = 0;
    std::vector<float> z(xs.size());
    GEO_CELL_INTERPOLATION(&source, grid.c_str(), static_cast<int32_t>(grid.size()), records.iheader, records.rheader,
                           nullptr, &mode, &n, xs.data(), ys.data(), z.data(), &status);
    ASSERT_EQ(status, 0);
    for (std::size_t k = 0; k < xs.size(); ++k)
        EXPECT_NEAR(z[k], expected[k], 2e-5 * (1.0 + std::fabs(expected[k]))) << xs[k] << " " << ys[k];
}

} // namespace
