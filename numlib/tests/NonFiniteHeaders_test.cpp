// Headers whose extents, spacings or z multiplier are not finite numbers (NaN,
// an infinity, or finite fields whose spacing or extent overflows) are refused
// by GRDRDH with the reader's bad-header status; a mutation fuzz found them
// accepted with status 0. Each row is a valid grid of its format with one field
// changed; the unchanged grids read with status 0 and finite geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "numlib/gridfile/FixedLayoutHeaders.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/HeaderReaders.h"
#include "numlib/tests/FixedLayoutImages.h"
#include "testsupport/TempDir.h"

namespace {

using namespace gridfile;
using fixed_layout_test::FileImage;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kInf64 = std::numeric_limits<double>::infinity();

// Statuses of the text and Surfer readers, as GRDRDH returns them.
constexpr int32_t kSurfer6TextIncomplete = -2020;
constexpr int32_t kSurfer6BinaryShort = -2021;
constexpr int32_t kDollarGridBadRecord2 = -2024;
constexpr int32_t kDollarGridBadRecord3 = -2026;
constexpr int32_t kGxfBadRwsep = -2704;
constexpr int32_t kGxfBadXorigin = -2708;
constexpr int32_t kGxfBadYorigin = -2709;

// Files are made larger than the 256 bytes that the format detection reads.

// Surfer 6 binary: 10 x 8 nodes over 0..90 by 0..70.
FileImage surfer6_binary() {
    FileImage f(56 + 4 * 80);
    f.text(0, "DSBB").i16(4, 10).i16(6, 8);
    f.f64(8, 0).f64(16, 90).f64(24, 0).f64(32, 70).f64(40, 1).f64(48, 6);
    return f;
}

std::string value_rows(int rows, int columns) {
    std::string text;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) text += std::to_string(1000 + 10 * j + i) + (i + 1 < columns ? " " : "\n");
    return text;
}

std::string surfer6_text(const std::string& x_line, const std::string& y_line) {
    return "DSAA\n10 8\n" + x_line + "\n" + y_line + "\n1000 1079\n" + value_rows(8, 10);
}

std::string gxf(const std::string& rows_spacing, const std::string& x_origin, const std::string& y_origin,
                const std::string& x_spacing = "10") {
    return "#POINTS\n100\n#ROWS\n2\n#PTSEPARATION\n" + x_spacing + "\n#RWSEPARATION\n" + rows_spacing +
           "\n#XORIGIN\n" + x_origin + "\n#YORIGIN\n" + y_origin + "\n#GRID\n1 2 3\n";
}

// $$GRID$$ records with fields at their fixed columns (1-based, right-aligned).
std::string placed(std::vector<std::pair<size_t, std::string>> fields) {
    std::string line;
    for (const auto& [last, text] : fields) {
        if (line.size() < last) line.resize(last, ' ');
        line.replace(last - text.size(), text.size(), text);
    }
    return line + "\n";
}

std::string dollar_grid(const std::string& west, const std::string& lowest, const std::string& highest) {
    return placed({{8, "$$GRID$$"}, {12, "3"}, {16, "2"}}) +
           placed({{18, "2"}, {22, "0"}, {50, west}, {60, "10"}, {80, "20"}, {90, "0"}}) +
           placed({{10, "10"}, {20, "10"}, {50, lowest}, {60, highest}}) + "::;:<:\n=:>:?:\n" +
           std::string(200, ' ') + "\n";
}

struct Case {
    const char* what;
    const char* file_name;
    std::string bytes;
    int32_t status;
};

TEST(NonFiniteHeaders, NonFiniteExtentsSpacingsAndMultipliersAreRefusedByEveryReader) {
    const double huge = 1e308;
    const std::vector<Case> cases = {
        {"$$BINARY$$ as made", "g.bgd", fixed_layout_test::dollar_binary().bytes(), 0},
        {"$$BINARY$$ spacing NaN", "g.bgd", fixed_layout_test::dollar_binary().f32(120, kNan).bytes(),
         kFixedLayoutNotFinite},
        {"$$BINARY$$ western edge infinite", "g.bgd", fixed_layout_test::dollar_binary().f32(88, -kInf).bytes(),
         kFixedLayoutNotFinite},
        {"Encom as made", "encom.grd", fixed_layout_test::encom().bytes(), 0},
        {"Encom first node infinite", "encom.grd", fixed_layout_test::encom().f32(204, kInf).bytes(),
         kFixedLayoutNotFinite},
        {"Encom row spacing NaN", "encom.grd", fixed_layout_test::encom().f32(228, kNan).bytes(),
         kFixedLayoutNotFinite},
        {"Geopak as made", "geopak.grd", fixed_layout_test::geopak().bytes(), 0},
        {"Geopak z multiplier NaN", "geopak.grd", fixed_layout_test::geopak().f32(10, kNan).bytes(),
         kFixedLayoutNotFinite},
        {"Geopak z multiplier infinite", "geopak.grd", fixed_layout_test::geopak().f32(10, kInf).bytes(),
         kFixedLayoutNotFinite},
        {"Geopak column spacing infinite", "geopak.grd", fixed_layout_test::geopak().f32(42, kInf).bytes(),
         kFixedLayoutNotFinite},
        {"Vulcan as made", "vulcan.grd", fixed_layout_test::vulcan().bytes(), 0},
        // (A Vulcan file is told by counts that agree with its extents and
        // spacings: the fields changed here still pass that test.)
        {"Vulcan eastern extent infinite", "vulcan.grd", fixed_layout_test::vulcan().f64(40, -kInf64).bytes(),
         kFixedLayoutNotFinite},
        {"Vulcan row spacing infinite", "vulcan.grd", fixed_layout_test::vulcan().f64(24, kInf64).bytes(),
         kFixedLayoutNotFinite},
        {"Newmont as made", "newmont.grd", fixed_layout_test::newmont().bytes(), 0},
        {"Newmont northern row NaN", "newmont.grd", fixed_layout_test::newmont().f32(21, kNan).bytes(),
         kFixedLayoutNotFinite},
        {"Newmont column spacing infinite", "newmont.grd", fixed_layout_test::newmont().f32(5, kInf).bytes(),
         kFixedLayoutNotFinite},
        {"Surfer 6 binary as made", "s6.grd", surfer6_binary().bytes(), 0},
        {"Surfer 6 binary extent NaN", "s6.grd", surfer6_binary().f64(32, std::nan("")).bytes(), kSurfer6BinaryShort},
        {"Surfer 6 binary extents too far apart for a finite spacing", "s6.grd",
         surfer6_binary().f64(8, -huge).f64(16, huge).bytes(), kSurfer6BinaryShort},
        {"Surfer 6 text as made", "s6.grd", surfer6_text("0 90", "0 70"), 0},
        {"Surfer 6 text extent NaN", "s6.grd", surfer6_text("NaN 90", "0 70"), kSurfer6TextIncomplete},
        {"Surfer 6 text extents too far apart for a finite spacing", "s6.grd", surfer6_text("0 90", "-1e308 1e308"),
         kSurfer6TextIncomplete},
        {"GXF as made", "g.gxf", gxf("10", "0", "0"), 0},
        {"GXF row spacing infinite", "g.gxf", gxf("Inf", "0", "0"), kGxfBadRwsep},
        {"GXF y origin NaN", "g.gxf", gxf("10", "0", "NaN"), kGxfBadYorigin},
        {"GXF eastern edge overflowing", "g.gxf", gxf("10", "1e308", "0", "1e307"), kGxfBadXorigin},
        {"$$GRID$$ as made", "coded.grd", dollar_grid("0", "0", "400"), 0},
        {"$$GRID$$ western edge infinite", "coded.grd", dollar_grid("1E999", "0", "400"), kDollarGridBadRecord2},
        {"$$GRID$$ lowest value infinite", "coded.grd", dollar_grid("0", "-1E999", "400"), kDollarGridBadRecord3},
        // A flat grid is a grid: its levels all stand for the lowest value,
        // through the largest finite multiplier.
        {"$$GRID$$ flat", "coded.grd", dollar_grid("0", "7", "7"), 0},
        {"$$GRID$$ range too narrow to divide by", "coded.grd", dollar_grid("0", "0", "1E-320"), 0},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write(c.file_name, c.bytes);
        GridHeaderRecords records;
        const GridHeaders h = records.view();
        EXPECT_EQ(read_grid_header(path, h), c.status);
        if (c.status == 0) {
            EXPECT_TRUE(geometry_is_finite(h));
            EXPECT_GT(h[x_spacing], 0.0);
        }
    }
}

} // namespace
