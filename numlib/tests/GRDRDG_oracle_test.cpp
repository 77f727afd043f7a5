// Grids written by GDAL and GMT in every format the header reader recognises,
// converted into working grids whole, windowed and decimated, node by node
// against an outside reading of the same file: GDAL's (gdal_translate to raw
// 4-byte reals) where GDAL reads the format, GMT's own (grd2xyz to raw 4-byte
// reals) where only GMT does. The outside tool's geometry (gdalinfo, gmt
// grdinfo) places the window and checks the extent of the converted nodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "numlib/gridfile/GRDRDG.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "numlib/tests/GridConversionTesting.h"
#include "numlib/tests/HeaderReaderTesting.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using namespace gridfile;
using namespace conversion_test;

// ---- sources ----------------------------------------------------------------

enum class Source {
    small,  // 23 x 17 nodes from (1012.5, 2012.5) by 25, dummies and negative values, 3 decimals
    tile3,  // 1201 x 1201 2-byte heights over the one-degree cell from 6 E, 45 N, voids and negative heights
    tile1   // the same heights resampled by GDAL (nearest node) to 3601 x 3601
};

constexpr int32_t kSmallColumns = 23;
constexpr int32_t kSmallRows = 17;
constexpr const char* kSmallGmtRegion = "-R1012.5/1562.5/2012.5/2412.5 -I25";
constexpr const char* kSmallGmtPixelRegion = "-R1000/1575/2000/2425 -I25 -r";

// Writes src.asc (ArcInfo ASCII, -9999 for no data) and src.f32 (the same
// values as raw 4-byte reals from the northern row, NaN for no data).
constexpr const char* kSmallSourceScript = R"(import struct, sys
nx, ny = 23, 17
folder = sys.argv[1]
values = []
for r in range(ny):
    row = []
    for c in range(nx):
        row.append(None if (r * 7 + c * 3) % 11 == 0 else "%.3f" % ((c - 11) * 1.25 + (r - 8) ** 2 * 0.5 + r * 0.013))
    values.append(row)
with open(folder + "/src.asc", "w") as f:
    f.write("ncols %d\nnrows %d\nxllcorner 1000\nyllcorner 2000\ncellsize 25\nNODATA_value -9999\n" % (nx, ny))
    for row in values:
        f.write(" ".join("-9999" if v is None else v for v in row) + "\n")
with open(folder + "/src.f32", "wb") as f:
    for row in values:
        f.write(b"".join(struct.pack("<f", float("nan") if v is None else float(v)) for v in row))
print("ok")
)";

// Writes src.bil and src.hdr: 2-byte heights from -300 to 1699 with voids
// (-32768) on a pattern, rows from the north.
constexpr const char* kTileSourceScript = R"(import array, sys
n = 1201
folder = sys.argv[1]
a = array.array("h", [0]) * (n * n)
for j in range(n):
    for i in range(n):
        a[j * n + i] = -32768 if (i * 3 + j * 5) % 97 == 0 else (i * 7 + j * 13) % 2000 - 300
if sys.byteorder != "little":
    a.byteswap()
with open(folder + "/src.bil", "wb") as f:
    a.tofile(f)
with open(folder + "/src.hdr", "w") as f:
    f.write("BYTEORDER I\nLAYOUT BIL\nNROWS 1201\nNCOLS 1201\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\n"
            "ULXMAP 6\nULYMAP 46\nXDIM 0.000833333333333333333\nYDIM 0.000833333333333333333\nNODATA -32768\n")
print("ok")
)";

// ---- windows ----------------------------------------------------------------

// A window in spacings from the first node of each axis (the map coordinates
// come from the outside tool's geometry), with the selection worked by hand.
struct Window {
    const char* what;
    double x1, x2;
    int32_t xinc; // below 1: the whole grid
    double y1, y2;
    int32_t yinc;
    WindowSelection expected;
};

const std::vector<Window> kSmallWindows = {
    {"whole", 0, 0, 0, 0, 0, 0, {1, 23, 1, 17, 1, 1, 23, 17}},
    {"window", 2.5, 15.2, 1, 1.2, 12.7, 1, {3, 16, 2, 13, 1, 1, 14, 12}},
    {"decimated window", 2.5, 15.2, 3, 1.2, 12.7, 2, {3, 15, 2, 12, 3, 2, 5, 6}},
    {"decimated beyond the grid", -1e4, 1e4, 4, -1e4, 1e4, 5, {1, 21, 1, 16, 4, 5, 6, 4}},
};

const std::vector<Window> kTile3Windows = {
    {"whole", 0, 0, 0, 0, 0, 0, {1, 1201, 1, 1201, 1, 1, 1201, 1201}},
    {"window", 99.6, 1000.3, 1, 0.0, 1199.9, 1, {100, 1001, 1, 1200, 1, 1, 902, 1200}},
    {"decimated window", 99.6, 1000.3, 7, 600.3, 1e4, 11, {100, 996, 601, 1195, 7, 11, 129, 55}},
};

const std::vector<Window> kTile1Windows = {
    {"whole", 0, 0, 0, 0, 0, 0, {1, 3601, 1, 3601, 1, 1, 3601, 3601}},
    {"window", 299.6, 3000.3, 1, 0.0, 3599.9, 1, {300, 3001, 1, 3600, 1, 1, 2702, 3600}},
    {"decimated window", 299.6, 3000.3, 7, 1800.3, 1e5, 11, {300, 2995, 1801, 3594, 7, 11, 386, 164}},
};

const std::vector<Window>& windows_of(Source source) {
    switch (source) {
    case Source::small: return kSmallWindows;
    case Source::tile3: return kTile3Windows;
    case Source::tile1: break;
    }
    return kTile1Windows;
}

// ---- the cases ----------------------------------------------------------------

enum class Tool { gdal, gmt };

struct OracleCase {
    const char* name;
    Tool writer;
    Source source;
    const char* file;
    // GDAL: the gdal_translate options (driver first); GMT: the grid format
    // id, written with gmt xyz2grd and read back by GMT with the same id.
    const char* how;
    Tool reader;
    bool pixel = false;             // GMT: pixel registration
    const char* gdal_env = nullptr; // a GDAL setting held TRUE while writing and reading
};

std::ostream& operator<<(std::ostream& out, const OracleCase& c) { return out << c.name; }

// GDAL reads and writes a ZMap extent as outer node positions only when told
// to, as the header reader takes it.
constexpr const char* kZmapPixelIsPoint = "ZMAP_PIXEL_IS_POINT";

const std::vector<OracleCase> kCases = {
    // Written by GDAL, read by GDAL.
    {"gdal_AAIGrid", Tool::gdal, Source::small, "g.asc", "-of AAIGrid", Tool::gdal},
    {"gdal_GSAG", Tool::gdal, Source::small, "g_gsag.grd", "-of GSAG", Tool::gdal},
    {"gdal_GSBG", Tool::gdal, Source::small, "g_gsbg.grd", "-of GSBG", Tool::gdal},
    {"gdal_GS7BG", Tool::gdal, Source::small, "g_gs7.grd", "-of GS7BG", Tool::gdal},
    {"gdal_ERS", Tool::gdal, Source::small, "g.ers", "-of ERS", Tool::gdal},
    {"gdal_ERS_Int16", Tool::gdal, Source::small, "g.ers", "-of ERS -ot Int16", Tool::gdal},
    {"gdal_ERS_Int32", Tool::gdal, Source::small, "g.ers", "-of ERS -ot Int32", Tool::gdal},
    {"gdal_ERS_Float64", Tool::gdal, Source::small, "g.ers", "-of ERS -ot Float64", Tool::gdal},
    {"gdal_EHdr_flt", Tool::gdal, Source::small, "g.flt", "-of EHdr -ot Float32", Tool::gdal},
    {"gdal_netCDF", Tool::gdal, Source::small, "g.cdf", "-of netCDF -co FORMAT=NC", Tool::gdal},
    {"gdal_netCDF_Int16", Tool::gdal, Source::small, "g.cdf", "-of netCDF -co FORMAT=NC -ot Int16", Tool::gdal},
    {"gdal_netCDF_Float64", Tool::gdal, Source::small, "g.cdf", "-of netCDF -co FORMAT=NC -ot Float64", Tool::gdal},
    {"gdal_netCDF_64bit_offsets", Tool::gdal, Source::small, "g.cdf", "-of netCDF -co FORMAT=NC2", Tool::gdal},
    {"gdal_ZMap", Tool::gdal, Source::small, "g.dat", "-of ZMap", Tool::gdal, false, kZmapPixelIsPoint},
    {"gdal_SRTMHGT_3", Tool::gdal, Source::tile3, "N45E006.hgt", "-of SRTMHGT -a_srs EPSG:4326", Tool::gdal},
    {"gdal_SRTMHGT_1", Tool::gdal, Source::tile1, "N45E006.hgt", "-of SRTMHGT -a_srs EPSG:4326", Tool::gdal},
    {"gdal_DTED_1", Tool::gdal, Source::tile3, "n45e006.dt1", "-of DTED -a_srs EPSG:4326", Tool::gdal},
    {"gdal_DTED_2", Tool::gdal, Source::tile1, "n45e006.dt2", "-of DTED -a_srs EPSG:4326", Tool::gdal},
    // Written by GMT, read by GDAL where GDAL reads the format.
    {"gmt_sf", Tool::gmt, Source::small, "g.grd", "sf", Tool::gdal},
    {"gmt_nf", Tool::gmt, Source::small, "g.nc", "nf", Tool::gdal},
    {"gmt_nf_pixel", Tool::gmt, Source::small, "g.nc", "nf", Tool::gdal, true},
    {"gmt_ns", Tool::gmt, Source::small, "g.nc", "ns", Tool::gdal},
    {"gmt_ni", Tool::gmt, Source::small, "g.nc", "ni", Tool::gdal},
    {"gmt_nd", Tool::gmt, Source::small, "g.nc", "nd", Tool::gdal},
    {"gmt_ef", Tool::gmt, Source::small, "g.asc", "ef", Tool::gdal},
    {"gmt_ei", Tool::gmt, Source::small, "g.asc", "ei", Tool::gdal},
    // Written by GMT, read by GMT: GDAL 3.6 reads netCDF bytes as unsigned
    // where the format (and GMT) has them signed, and reads neither GMT's
    // native grids nor its older netCDF layout.
    {"gmt_nb", Tool::gmt, Source::small, "g.nc", "nb", Tool::gmt},
    {"gmt_bf", Tool::gmt, Source::small, "g.grd", "bf", Tool::gmt},
    {"gmt_cf", Tool::gmt, Source::small, "g.grd", "cf", Tool::gmt},
    {"gmt_cf_pixel", Tool::gmt, Source::small, "g.grd", "cf", Tool::gmt, true},
    {"gmt_cs", Tool::gmt, Source::small, "g.grd", "cs", Tool::gmt},
    {"gmt_ci", Tool::gmt, Source::small, "g.grd", "ci", Tool::gmt},
    {"gmt_cb", Tool::gmt, Source::small, "g.grd", "cb", Tool::gmt},
    {"gmt_cd", Tool::gmt, Source::small, "g.grd", "cd", Tool::gmt},
};

bool tool_present(Tool tool) {
    return tool == Tool::gdal ? header_test::have_program("gdal_translate") && header_test::have_program("gdalinfo")
                              : header_test::have_program("gmt");
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Writes the case's grid into the folder; its path, or nothing when a tool fails.
std::optional<std::string> write_fixture(const testsupport::TempDir& dir, const OracleCase& c) {
    const std::string folder = dir.path().string();
    const char* script = c.source == Source::small ? kSmallSourceScript : kTileSourceScript;
    if (!geosoft_test::python(dir, script, quoted(folder))) return std::nullopt;
    const std::string path = dir.file(c.file);
    if (c.writer == Tool::gdal) {
        const std::string source = dir.file(c.source == Source::small ? "src.asc" : "src.bil");
        const std::string size = c.source == Source::tile1 ? " -outsize 3601 3601 -r nearest" : "";
        if (!header_test::make_fixture(std::string("gdal_translate -q ") + c.how + size + " " + quoted(source) + " " +
                                       quoted(path)))
            return std::nullopt;
        if (std::string(c.how).find("EHdr") != std::string::npos) {
            // A float grid (.flt) carries the ESRI form of its .hdr, which GDAL reads too.
            std::filesystem::remove(path + ".aux.xml");
            dir.write(std::filesystem::path(c.file).replace_extension(".hdr").string(),
                      "ncols 23\nnrows 17\nxllcorner 1000\nyllcorner 2000\ncellsize 25\n"
                      "NODATA_value -9999\nbyteorder LSBFIRST\n");
        }
        return path;
    }
    // GMT writes netCDF files in the classic format when told to (netCDF-4 is refused).
    const std::string command = "cd " + quoted(folder) + " && gmt xyz2grd src.f32 -ZTLf " +
                                (c.pixel ? kSmallGmtPixelRegion : kSmallGmtRegion) + " -G" +
                                quoted(path + "=" + c.how) + " --IO_NC4_CHUNK_SIZE=classic";
    if (!header_test::make_fixture(command)) return std::nullopt;
    return path;
}

// The outside reading of a grid: its node geometry and values.
struct OracleReading {
    header_test::OracleGrid geometry;
    Grid values;
};

std::optional<OracleReading> gdal_reading(const testsupport::TempDir& dir, const std::string& path) {
    const auto geometry = header_test::gdal_grid(dir, path);
    if (!geometry) return std::nullopt;
    auto values = gdal_values(dir, path, geometry->columns, geometry->rows);
    if (!values) return std::nullopt;
    return OracleReading{*geometry, std::move(*values)};
}

std::optional<OracleReading> gmt_reading(const std::string& grid, bool pixel) {
    auto geometry = header_test::gmt_grid(grid);
    if (!geometry) return std::nullopt;
    if (pixel) {
        // grdinfo gives a pixel-registered grid's outer cell edges.
        geometry->x_min += geometry->x_spacing / 2;
        geometry->x_max -= geometry->x_spacing / 2;
        geometry->y_min += geometry->y_spacing / 2;
        geometry->y_max -= geometry->y_spacing / 2;
    }
    const auto bytes = oracle::run("gmt grd2xyz " + quoted(grid) + " -ZTLf 2>/dev/null");
    if (!bytes || bytes->size() != static_cast<size_t>(geometry->columns) * geometry->rows * 4) return std::nullopt;
    return OracleReading{*geometry, from_north_first(*bytes, geometry->columns, geometry->rows)};
}

class GdalAndGmtGrids : public ::testing::TestWithParam<OracleCase> {};

TEST_P(GdalAndGmtGrids, ConvertToTheValuesTheToolsRead) {
    const OracleCase& c = GetParam();
    if (!tool_present(c.writer) || !tool_present(c.reader) || !geosoft_test::have_python())
        FAIL() << "GDAL, GMT or python unavailable";
    testsupport::TempDir dir;
    std::optional<testsupport::ScopedEnv> setting;
    if (c.gdal_env) setting.emplace(c.gdal_env, "TRUE");
    const auto path = write_fixture(dir, c);
    ASSERT_TRUE(path.has_value());
    const auto oracle = c.reader == Tool::gdal ? gdal_reading(dir, *path)
                                               : gmt_reading(*path + "=" + c.how, c.pixel);
    ASSERT_TRUE(oracle.has_value());
    const header_test::OracleGrid& g = oracle->geometry;

    for (const Window& w : windows_of(c.source)) {
        SCOPED_TRACE(w.what);
        ConversionWindow window;
        if (w.xinc > 0)
            window = ConversionWindow{g.x_min + w.x1 * g.x_spacing, g.x_min + w.x2 * g.x_spacing, w.xinc,
                                      g.y_min + w.y1 * g.y_spacing, g.y_min + w.y2 * g.y_spacing, w.yinc};
        const std::string output = dir.file("w.grd");
        const Converted converted = convert(*path, output, window);
        ASSERT_EQ(converted.header_status, 0);
        ASSERT_EQ(converted.status, 0);
        GridHeaders h = const_cast<GridHeaderRecords&>(converted.records).view();
        header_test::expect_grid_matches(h, g);
        expect_window(output, oracle->values, w.expected, 1e-6);

        // The converted nodes lie where the outside tool places them.
        const WindowSelection& s = w.expected;
        const double tolerance = 1e-9 * std::max(1.0, std::fabs(g.x_max) + std::fabs(g.y_max));
        EXPECT_NEAR(h[work_x_min], g.x_min + (s.i1 - 1) * g.x_spacing, tolerance);
        EXPECT_NEAR(h[work_x_max], g.x_min + (s.i2 - 1) * g.x_spacing, tolerance);
        EXPECT_NEAR(h[work_y_min], g.y_min + (s.j1 - 1) * g.y_spacing, tolerance);
        EXPECT_NEAR(h[work_y_max], g.y_min + (s.j2 - 1) * g.y_spacing, tolerance);
        EXPECT_NEAR(h[work_x_spacing], s.xinc * g.x_spacing, 1e-12 * s.xinc * g.x_spacing);
        EXPECT_NEAR(h[work_y_spacing], s.yinc * g.y_spacing, 1e-12 * s.yinc * g.y_spacing);
        EXPECT_EQ(h[work_column_count], s.ncols);
        EXPECT_EQ(h[work_row_count], s.nrows);
    }
}

INSTANTIATE_TEST_SUITE_P(GRDRDG, GdalAndGmtGrids, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OracleCase>& info) { return std::string(info.param.name); });

} // namespace
