// The built-in MapInfo catalogue and the EPSG code maps: the maps' edge
// numbers, and the EPSG columns against PROJ's registry and GDAL's MapInfo
// datum numbers.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using Module_projections::coordsys_state;

class CatalogueTables : public ::testing::Test {
protected:
    void SetUp() override { Module_projections::build_reference_tables(); }
};

TEST_F(CatalogueTables, MapsGiveTheirPositionsAndTheirMissingValues) {
    const auto& s = coordsys_state();
    EXPECT_EQ(s.units_count, 13);
    EXPECT_EQ(s.ellipsoid_table_count, 58);
    EXPECT_EQ(s.projection_type_count, 34);
    EXPECT_EQ(s.datum_table_count, 191);
    EXPECT_EQ(s.datum_number_map[36], 37);  // the later of number 36's two entries
    EXPECT_EQ(s.datum_number_map[151], -1);
    EXPECT_EQ(s.datum_number_map[500], -1);
    EXPECT_EQ(s.datum_number_map[1022], 191);
    EXPECT_EQ(s.datum_number_map[104], 105);
    EXPECT_EQ(s.projection_type_map[31], 0);
    EXPECT_EQ(s.projection_type_table[s.projection_type_map[8]].mapinfo_number, 8);
    for (int code = 10; code <= 29; ++code) EXPECT_EQ(s.units_map[code], 0) << code;
    EXPECT_EQ(s.units_table[s.units_map[7]].short_name, "m");
    EXPECT_EQ(s.units_table[s.units_map[0]].short_name, "mi");
    EXPECT_EQ(s.ellipsoid_table[29].name, "");
    EXPECT_EQ(s.ellipsoid_table[0].name, "GRS 80");
    EXPECT_NEAR(s.ellipsoid_table[28].eccentricity_squared, 0.00669438, 1e-8);
    EXPECT_EQ(s.ellipsoid_table[12].eccentricity_squared, 0.0);  // a sphere
    EXPECT_EQ(s.datum_table[68].region, "Canal Zone");
    EXPECT_EQ(s.datum_table[68].epsg_code, 0);
    EXPECT_EQ(s.datum_table[s.datum_number_map[153]].region, "");
    // Windows-1252 texts: "São Braz", "South Chile (near 53×S)".
    EXPECT_EQ(s.datum_table[s.datum_number_map[89]].name, "S\xE3o Braz");
    EXPECT_EQ(s.datum_table[36].region, "South Chile (near 53\xD7S)");
}

TEST_F(CatalogueTables, SecondBuildLeavesTheSameTables) {
    auto& s = coordsys_state();
    s.datum_table[5].name = "changed";
    s.datum_number_map[500] = 7;
    s.units_map[20] = 3;
    Module_projections::build_reference_tables();
    EXPECT_EQ(s.datum_table[5].name, "Arc 1950");
    EXPECT_EQ(s.datum_number_map[500], -1);
    EXPECT_EQ(s.units_map[20], 0);
    EXPECT_EQ(s.datum_table_count, 191);
}

TEST_F(CatalogueTables, EveryEpsgDatumPairNamesADatumEntryWithThatCode) {
    const auto& s = coordsys_state();
    std::set<int32_t> seen;
    for (int32_t i = 0; i < load_coordinate_file::epsg_datum_pair_count(); ++i) {
        int32_t epsg = 0, number = 0;
        load_coordinate_file::epsg_datum_pair(i, epsg, number);
        EXPECT_TRUE(seen.insert(epsg).second) << epsg << " twice";
        bool found = false;
        for (int32_t p = 1; p <= s.datum_table_count; ++p)
            found |= s.datum_table[p].mapinfo_number == number && s.datum_table[p].epsg_code == epsg;
        EXPECT_TRUE(found) << "EPSG datum " << epsg << " -> MapInfo " << number;
        EXPECT_EQ(load_coordinate_file::epsg_datum_to_mapinfo_datum(epsg), number);
    }
    EXPECT_EQ(seen.size(), 146u);
    EXPECT_EQ(load_coordinate_file::epsg_datum_to_mapinfo_datum(6304), 148);  // Voirol 1874
    EXPECT_EQ(load_coordinate_file::epsg_datum_to_mapinfo_datum(6326), 0);
}

TEST(EpsgCodeMaps, MethodsAndEllipsoidsMapAsListed) {
    using namespace load_coordinate_file;
    const std::map<int32_t, int32_t> projection_types = {{9807, 2}, {9808, 2}, {9824, 2}, {1051, 3}, {9802, 3},
                                                         {9803, 3}, {9826, 3}, {9822, 4}, {1119, 5}, {1024, 6},
                                                         {9801, -1}, {9804, -1}, {0, -1}};
    for (const auto& [method, code] : projection_types) EXPECT_EQ(epsg_method_to_projection_type(method), code);
    EXPECT_EQ(epsg_method_to_mapinfo_projection(9805), 10);
    EXPECT_EQ(epsg_method_to_mapinfo_projection(9834), 2);
    EXPECT_EQ(epsg_method_to_mapinfo_projection(9802), 0);
    EXPECT_EQ(epsg_ellipsoid_to_ellipsoid_code(7015), 7);  // Everest 1830 (1937 Adjustment)
    EXPECT_EQ(epsg_ellipsoid_to_ellipsoid_code(7030), 20);
    EXPECT_EQ(epsg_ellipsoid_to_ellipsoid_code(7020), -1);
    EXPECT_EQ(epsg_ellipsoid_to_ellipsoid_code(0), -1);
}

// Each ellipsoid row with an EPSG code against PROJ's registry: a within 1 mm,
// 1/f within 1e-6 relative. MapInfo's own definitions of five ellipsoids differ
// from EPSG's, and must keep differing (a transcription slip would show).
TEST_F(CatalogueTables, EllipsoidsAgreeWithProjRegistry) {
    testsupport::TempDir dir;
    std::ostringstream codes;
    const auto& s = coordsys_state();
    for (int32_t p = 0; p < s.ellipsoid_table_count; ++p)
        if (s.ellipsoid_table[p].epsg_code > 0) codes << ' ' << s.ellipsoid_table[p].epsg_code;
    const auto out = oracle::run_python(dir, R"(
import sqlite3, sys
db = sqlite3.connect('/usr/share/proj/proj.db')
for code in sys.argv[1:]:
    a, rf, b = db.execute("select e.semi_major_axis*u.conv_factor, e.inv_flattening, e.semi_minor_axis*u.conv_factor "
        "from ellipsoid e join unit_of_measure u on u.auth_name=e.uom_auth_name and u.code=e.uom_code "
        "where e.auth_name='EPSG' and e.code=?", (code,)).fetchone()
    if rf is None: rf = 0.0 if b == a else a / (a - b)
    print(code, repr(a), repr(rf))
)", codes.str());
    ASSERT_TRUE(out);
    std::map<int32_t, std::pair<double, double>> proj;
    std::istringstream in(*out);
    int32_t code;
    double a, rf;
    while (in >> code >> a >> rf) proj[code] = {a, rf};
    const std::set<std::string> mapinfo_own = {"War Office", "Clarke 1858", "Clarke 1880 (modified for Jamaica)",
                                               "Clarke 1880 (modified for Palestine)", "Struve 1860"};
    int checked = 0;
    for (int32_t p = 0; p < s.ellipsoid_table_count; ++p) {
        const EllipsoidEntry& e = s.ellipsoid_table[p];
        if (e.epsg_code <= 0) continue;
        ASSERT_TRUE(proj.count(e.epsg_code)) << e.epsg_code;
        const auto [pa, prf] = proj[e.epsg_code];
        const bool agrees = std::abs(pa - e.semi_major_axis) <= 0.001 &&
                            std::abs(prf - e.inverse_flattening) <= 1e-6 * std::max(1.0, prf);
        EXPECT_EQ(agrees, mapinfo_own.count(e.name) == 0) << p << " " << e.name;
        ++checked;
    }
    EXPECT_EQ(checked, 46);
}

// Each datum row's ellipsoid against two oracles: GDAL's MapInfo datum table
// (CoordSys "Earth Projection 1, n") and PROJ's ellipsoid of the row's EPSG
// datum; a within 1 m, 1/f within 1e-3 relative, and at least one must agree.
// Both differ for six rows the catalogue keeps as MapInfo lists them. Every
// EPSG code is a datum PROJ holds (two retired codes aside), every method code
// an operation method (Swiss Oblique Mercator's 9814 retired aside).
TEST_F(CatalogueTables, DatumEllipsoidsAndCodesAgreeWithGdalOrProj) {
    testsupport::TempDir dir;
    const auto& s = coordsys_state();
    std::ostringstream rows;
    for (int32_t p = 1; p <= s.datum_table_count; ++p)
        rows << ' ' << s.datum_table[p].mapinfo_number << ':' << s.datum_table[p].epsg_code;
    for (int32_t p = 1; p <= s.projection_type_count; ++p) rows << " m:" << s.projection_type_table[p].epsg_method;
    const auto out = oracle::run_python(dir, R"(
import sqlite3, sys
from osgeo import osr
osr.UseExceptions()
db = sqlite3.connect('/usr/share/proj/proj.db')
for row in sys.argv[1:]:
    n, code = row.split(':')
    code = int(code)
    if n == 'm':
        known = code <= 0 or db.execute("select 1 from conversion_method where auth_name='EPSG' and code=?",
                                        (code,)).fetchone() is not None
        print('m', code, int(known))
        continue
    sr = osr.SpatialReference()
    sr.ImportFromMICoordSys('CoordSys Earth Projection 1, ' + n)
    pa, prf, known = 0.0, -1.0, code <= 0
    if code > 0:
        r = db.execute("select e.semi_major_axis*u.conv_factor, e.inv_flattening, e.semi_minor_axis*u.conv_factor "
            "from geodetic_datum d join ellipsoid e on e.auth_name=d.ellipsoid_auth_name and e.code=d.ellipsoid_code "
            "join unit_of_measure u on u.auth_name=e.uom_auth_name and u.code=e.uom_code "
            "where d.auth_name='EPSG' and d.code=?", (code,)).fetchone()
        if r:
            known = True
            pa, prf, pb = r
            if prf is None: prf = 0.0 if pb == pa else pa / (pa - pb)
    print(n, repr(sr.GetSemiMajor()), repr(sr.GetInvFlattening()), repr(pa), repr(prf), int(known))
)", rows.str());
    ASSERT_TRUE(out);
    const std::set<int32_t> both_differ = {79, 93, 129, 157, 159, 1002};
    const std::set<int32_t> retired = {6558, 5209};
    std::istringstream in(*out);
    int32_t p = 0, methods = 0;
    std::string n;
    while (in >> n) {
        if (n == "m") {
            int32_t code = 0, known = 0;
            in >> code >> known;
            EXPECT_TRUE(known || code == 9814) << "method " << code;
            ++methods;
            continue;
        }
        double ga, grf, pa, prf;
        int32_t known;
        in >> ga >> grf >> pa >> prf >> known;
        const DatumEntry& d = s.datum_table[++p];
        ASSERT_EQ(std::to_string(d.mapinfo_number), n);
        EXPECT_TRUE(known || retired.count(d.epsg_code)) << n << " EPSG " << d.epsg_code;
        const EllipsoidEntry& e = s.ellipsoid_table[d.ellipsoid];
        auto same = [&](double a, double rf) {
            return std::abs(a - e.semi_major_axis) < 1.0 &&
                   std::abs(rf - e.inverse_flattening) < 1e-3 * std::max(1.0, e.inverse_flattening);
        };
        EXPECT_EQ(same(ga, grf) || same(pa, prf), both_differ.count(d.mapinfo_number) == 0)
            << n << " " << d.name << ": ellipsoid " << d.ellipsoid;
    }
    EXPECT_EQ(p, 191);
    EXPECT_EQ(methods, 34);
}

// GDAL's MapInfo datum number of a geographic CRS on each EPSG datum of the
// pairs: equal to ours, or naming another entry of the same EPSG datum (MapInfo
// lists some datums twice). GDAL gives 104 for datums it does not know. Three
// differ: GDAL takes Indian 1975 (6240) as Pakistan's Indian (129, no EPSG
// datum), Michigan's NAD 27 (6268) as plain NAD 27, and RT90 (6124) as the
// three-parameter "RT 90" (112) where the table gives the 7-parameter 1011.
TEST_F(CatalogueTables, EpsgDatumPairsAgreeWithGdal) {
    testsupport::TempDir dir;
    std::ostringstream codes;
    for (int32_t i = 0; i < load_coordinate_file::epsg_datum_pair_count(); ++i) {
        int32_t epsg = 0, number = 0;
        load_coordinate_file::epsg_datum_pair(i, epsg, number);
        codes << ' ' << epsg;
    }
    const auto out = oracle::run_python(dir, R"(
import sqlite3, re, sys
from osgeo import osr
osr.UseExceptions()
db = sqlite3.connect('/usr/share/proj/proj.db')
for d in sys.argv[1:]:
    r = db.execute("select code from geodetic_crs where auth_name='EPSG' and datum_auth_name='EPSG' and datum_code=? "
                   "and type='geographic 2D' order by deprecated, code limit 1", (d,)).fetchone()
    n = -1
    if r:
        try:
            s = osr.SpatialReference(); s.ImportFromEPSG(int(r[0]))
            m = re.search(r'Earth Projection 1, (\d+)', s.ExportToMICoordSys())
            if m: n = int(m.group(1))
        except Exception:
            pass
    print(d, n)
)", codes.str());
    ASSERT_TRUE(out);
    const auto& s = coordsys_state();
    std::istringstream in(*out);
    int32_t epsg, gdal_number;
    int agreed = 0;
    while (in >> epsg >> gdal_number) {
        const int32_t ours = load_coordinate_file::epsg_datum_to_mapinfo_datum(epsg);
        if (gdal_number < 0 || (gdal_number == 104 && ours != 104)) continue;
        if (epsg == 6240 || epsg == 6268 || epsg == 6124) {
            EXPECT_NE(gdal_number, ours);
            continue;
        }
        const bool same_datum = gdal_number <= 1022 && s.datum_number_map[gdal_number] > 0 &&
                                s.datum_table[s.datum_number_map[gdal_number]].epsg_code == epsg;
        EXPECT_TRUE(gdal_number == ours || same_datum) << epsg << ": GDAL " << gdal_number << ", ours " << ours;
        ++agreed;
    }
    EXPECT_GT(agreed, 60);
}

} // namespace
