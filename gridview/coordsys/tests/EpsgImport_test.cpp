// The EPSG import from the fixture database through the Access reader: the
// reference counts, the chain, unit and usage cases, a failed import that
// leaves the registry as it was, and the imported registry's round trip
// through the definitions file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "base/BasicNumbers.h"

#include "common/foundation/Module_API_utilities_folders.h"
#include "gridview/coordsys/CoordsysSettings.h"
#include "gridview/coordsys/EPSGDefinitionsFile.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using Module_projections::coordsys_state;

const std::string kData = std::string(ORVELLE_SOURCE_DIR) + "/gridview/coordsys/tests/data";

class EpsgImport : public ::testing::Test {
protected:
    void SetUp() override { coordsys_state().registry = EPSGRegistry{}; }
    void TearDown() override {
        coordsys_state().registry = EPSGRegistry{};
        Module_API_utilities::reset_startup_folders();
    }
    int32_t import(const std::string& file) {
        EXPECT_TRUE(CoordsysSettings::save("EPSG_projections_database", "FileName", file));
        int32_t status = 0;
        Module_projections::import_epsg_database(0, coordsys_state().registry.epsg_definitions, status);
        return status;
    }
    const EPSGProjectedCRS* crs(int32_t code) {
        const auto& d = coordsys_state().registry.epsg_definitions;
        for (int32_t i = 1; i <= d.projected_crs_count; ++i)
            if (d.projected_crs[i].crs_code == code) return &d.projected_crs[i];
        return nullptr;
    }
    // A registry made by make_epsg_mdb.py with `arguments`, imported.
    int32_t import_made(const std::string& arguments) {
        const std::string tool = std::string(ORVELLE_SOURCE_DIR) + "/gridview/coordsys/tests/tools/make_epsg_mdb.py";
        const std::string mdb = made_.file("made.mdb");
        std::filesystem::remove(mdb);
        EXPECT_TRUE(oracle::run(std::string(oracle::kPython) + " '" + tool + "' " + arguments + " '" + mdb + "'"))
            << arguments;
        return import(mdb);
    }
    const EPSGEllipsoid* ellipsoid(int32_t code) {
        const auto& d = coordsys_state().registry.epsg_definitions;
        for (int32_t i = 1; i <= d.ellipsoid_count; ++i)
            if (d.ellipsoids[i].ellipsoid_code == code) return &d.ellipsoids[i];
        return nullptr;
    }
    const EPSGTransformation* transformation(int32_t code) {
        const auto& d = coordsys_state().registry.epsg_definitions;
        for (int32_t i = 1; i <= d.transformation_count; ++i)
            if (d.transformations[i].coord_op_code == code) return &d.transformations[i];
        return nullptr;
    }
    testsupport::TempConfigHome home_;
    testsupport::TempDir made_;
    platform::ScopedScriptedUi ui_;
};

TEST_F(EpsgImport, FixtureGivesTheReferenceFigures) {
    ASSERT_EQ(import(kData + "/epsg_fixture.mdb"), 0);
    EXPECT_TRUE(ui_->messages().empty());
    const EPSGRegistry& g = coordsys_state().registry;
    const EPSGDefinitions& d = g.epsg_definitions;
    EXPECT_EQ(d.projected_crs_count, 31);
    EXPECT_EQ(g.datum_group_count, 14);
    EXPECT_EQ(d.transformation_count, 64);
    int complete = 0;
    for (int32_t i = 1; i <= d.projected_crs_count; ++i) complete += d.projected_crs[i].parameters_complete != 0;
    EXPECT_EQ(complete, 23);
    EXPECT_EQ(crs(990002)->datum_index, 0);
    EXPECT_EQ(crs(990002)->base_crs_code, 0);  // its base is not in the registry
    EXPECT_EQ(crs(990003)->datum_index, 0);  // a cycle of bases ends, unresolved
    EXPECT_EQ(crs(990003)->base_crs_code, 0);
    EXPECT_EQ(crs(990001)->datum_code, 6283);
    // Groups tile crs_by_datum and follow the datum names.
    int32_t placed = 0;
    for (int32_t k = 1; k <= g.datum_group_count; ++k) {
        const auto& row = g.datum_group_table[k];
        EXPECT_EQ(row[0], g.datum_group_table[k - 1][1] + 1);
        EXPECT_EQ(row[2], d.datums[row[3]].crs_count);
        for (int32_t p = row[0]; p <= row[1]; ++p) EXPECT_EQ(d.projected_crs[g.crs_by_datum[p]].datum_index, row[3]);
        placed += row[2];
        if (k > 1)
            EXPECT_LE(base::UCase(d.datums[g.datum_group_table[k - 1][3]].datum_name),
                      base::UCase(d.datums[row[3]].datum_name));
    }
    EXPECT_EQ(placed, d.projected_crs_count - 2);  // all but 990002 and 990003
    EXPECT_EQ(CoordsysSettings::read("EPSG_projections_database", "FileName"), kData + "/epsg_fixture.mdb");
}

TEST_F(EpsgImport, UnitsAnglesAndUsages) {
    ASSERT_EQ(import(kData + "/epsg_fixture.mdb"), 0);
    const EPSGProjectedCRS* ny = crs(2263);  // Lambert in US survey feet, angles in DMS
    ASSERT_TRUE(ny);
    EXPECT_NEAR(ny->latitude_of_origin, 40.1666666666667, 1e-12);
    EXPECT_NEAR(ny->standard_parallel_1, 41.0333333333333, 1e-12);
    EXPECT_NEAR(ny->false_easting, 300000.0, 1e-6);
    EXPECT_EQ(ny->length_unit_code, 9001);
    EXPECT_EQ(ny->parameters_complete, -1);
    const EPSGProjectedCRS* mixed = crs(990004);
    EXPECT_NEAR(mixed->false_easting, 500000.0, 0.001);
    EXPECT_NEAR(mixed->false_northing, 10000000.0, 1e-6);  // millimetres, code 1025 below 9001
    EXPECT_EQ(crs(990005)->parameters_complete, 0);        // unit 999999 unknown
    EXPECT_EQ(crs(990010)->parameters_complete, 0);        // method 9801
    EXPECT_EQ(crs(990007)->extent_index, 0);               // no usage
    const auto& d = coordsys_state().registry.epsg_definitions;
    // The MapInfo unit numbers of the length units, -1 for the others.
    const std::map<int32_t, int32_t> mapinfo = {{9093, 0}, {9036, 1}, {9002, 3}, {9096, 4}, {1025, 5},
                                                {1033, 6}, {9001, 7}, {9003, -1}, {9030, -1}};
    size_t seen = 0;
    for (int32_t i = 1; i <= d.length_unit_count; ++i) {
        const EPSGLengthUnit& u = d.length_units[i];
        EXPECT_DOUBLE_EQ(u.factor, u.factor_b / u.factor_c) << u.uom_code;
        const auto it = mapinfo.find(u.uom_code);
        if (it == mapinfo.end()) continue;
        EXPECT_EQ(u.mapinfo_unit, it->second) << u.uom_code;
        ++seen;
    }
    EXPECT_EQ(seen, mapinfo.size());
    EXPECT_EQ(d.extents[crs(990011)->extent_index].extent_code, 990301);  // its own usage, not the datum's
    EXPECT_EQ(transformation(990501), nullptr);  // two Helmert values
    EXPECT_EQ(transformation(990502), nullptr);  // a file reference first
    ASSERT_NE(transformation(990503), nullptr);  // three values before 8666
    EXPECT_EQ(transformation(990503)->rx, -1e32);
    ASSERT_NE(transformation(990504), nullptr);  // dx, dy, dz before the file reference that stops it
    EXPECT_EQ(transformation(990504)->rx, -1e32);
    ASSERT_NE(transformation(990506), nullptr);  // a Null value skipped among three
    EXPECT_EQ(transformation(990506)->dy, -1e32);
    const EPSGTransformation* mas = transformation(990505);
    ASSERT_NE(mas, nullptr);
    EXPECT_NEAR(mas->rx, -0.0394924, 1e-12);
    EXPECT_NEAR(mas->rz, -0.0328979, 1e-12);
    EXPECT_NEAR(mas->sc, -0.009994, 1e-12);
}

// Registries made from PROJ's proj.db whose unit table lacks a unit: the
// false origin of a CRS in that unit stays as the registry gave it, under the
// registry's unit code, with no unit row, and the CRS is incomplete; one in
// metres is held in metres whether or not the table has the metre, and is
// complete only when its unit has a row (the first row too). A CRS whose angles
// are in a unit the table lacks (grads, for the Levant stereographic) keeps its
// metre false origin but is incomplete.
TEST_F(EpsgImport, RegistriesLackingAUnitOfAFalseOrigin) {
    const std::string tool = std::string(ORVELLE_SOURCE_DIR) + "/gridview/coordsys/tests/tools/make_epsg_mdb.py";
    struct Case {
        const char* dropped;  // --drop-unit options
        int32_t code;
        double false_easting;
        int32_t unit_code;
        int32_t unit_row_code;  // uom_code of the unit row named, 0 for none
        bool complete;
    };
    const Case cases[] = {
        {"", 2263, 300000.0, 9001, 9003, true},
        {"", 27700, 400000.0, 9001, 9001, true},
        {"", 22780, 0.0, 9001, 9001, true},
        {"--drop-unit 9003", 2263, 984250.0, 9003, 0, false},
        {"--drop-unit 9003", 27700, 400000.0, 9001, 9001, true},
        {"--drop-unit 9001", 27700, 400000.0, 9001, 0, false},
        // Every length unit below the metre left out: the metre is row 1.
        {"--drop-unit 1025 --drop-unit 1026 --drop-unit 1027 --drop-unit 1033 --drop-unit 1034 --drop-unit 1042",
         27700, 400000.0, 9001, 9001, true},
        {"--drop-unit 9105", 22780, 0.0, 9001, 9001, false},
        {"--drop-unit 9105", 27700, 400000.0, 9001, 9001, true},
        // Grads with a factor of 0: a unit without a factor, as if missing.
        {"--zero-unit 9105", 22780, 0.0, 9001, 9001, false},
        {"--infinite-unit 9105", 22780, 0.0, 9001, 9001, false},
        // US survey feet with no usable factor (0, or a division by 0): the
        // unit row is named, the value stays in feet, the CRS incomplete.
        {"--zero-unit 9003", 2263, 984250.0, 9003, 9003, false},
        {"--infinite-unit 9003", 2263, 984250.0, 9003, 9003, false},
    };
    testsupport::TempDir dir;
    const char* made = nullptr;
    for (const Case& c : cases) {
        if (made != c.dropped) {
            coordsys_state().registry = EPSGRegistry{};
            const std::string mdb = dir.file("r.mdb");
            std::filesystem::remove(mdb);
            ASSERT_TRUE(oracle::run(std::string(oracle::kPython) + " '" + tool + "' --crs 2263,22780,27700,28355,32755 " +
                                    c.dropped + " '" + mdb + "'"));
            ASSERT_EQ(import(mdb), 0) << c.dropped;
            made = c.dropped;
        }
        const EPSGProjectedCRS* r = crs(c.code);
        ASSERT_NE(r, nullptr) << c.code;
        const auto& d = coordsys_state().registry.epsg_definitions;
        EXPECT_NEAR(r->false_easting, c.false_easting, 1e-6) << c.code << " " << c.dropped;
        EXPECT_EQ(r->length_unit_code, c.unit_code) << c.code << " " << c.dropped;
        EXPECT_EQ(r->length_unit_index > 0 ? d.length_units[r->length_unit_index].uom_code : 0, c.unit_row_code)
            << c.code << " " << c.dropped;
        EXPECT_EQ(r->parameters_complete, c.complete ? -1 : 0) << c.code << " " << c.dropped;
    }
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(EpsgImport, FailuresLeaveTheRegistryAsItWas) {
    EPSGRegistry before;
    before.epsg_definitions.projected_crs_count = 1;
    before.epsg_definitions.projected_crs.resize(2);
    before.epsg_definitions.projected_crs[1].crs_name = "kept";
    coordsys_state().registry = before;
    EXPECT_EQ(import(kData + "/damaged_fixture.mdb"), -1);
    ASSERT_FALSE(ui_->messages().empty());
    EXPECT_EQ(ui_->messages().back().rfind("There was an error opening the projection database: ", 0), 0u)
        << ui_->messages().back();
    EXPECT_EQ(coordsys_state().registry.epsg_definitions.projected_crs[1].crs_name, "kept");
    ui_->calls.clear();
    EXPECT_EQ(import(kData + "/no_user_tables.mdb"), -1);
    EXPECT_EQ(ui_->messages().back(), "The database could not be opened");
    EXPECT_EQ(coordsys_state().registry.epsg_definitions.projected_crs[1].crs_name, "kept");
    EXPECT_EQ(CoordsysSettings::read("EPSG_projections_database", "FileName"), kData + "/no_user_tables.mdb");
    // A registry without a projected CRS: refused quietly, nothing replaced.
    ui_->calls.clear();
    testsupport::TempDir dir;
    const std::string tool = std::string(ORVELLE_SOURCE_DIR) + "/gridview/coordsys/tests/tools/make_epsg_mdb.py";
    ASSERT_TRUE(oracle::run(std::string(oracle::kPython) + " '" + tool + "' --crs \"\" '" + dir.file("g.mdb") + "'"));
    EXPECT_EQ(import(dir.file("g.mdb")), -1);
    EXPECT_TRUE(ui_->messages().empty());
    EXPECT_EQ(coordsys_state().registry.epsg_definitions.projected_crs[1].crs_name, "kept");
    // So is one without length or angle units, ellipsoids, prime meridians,
    // datums, extents, usages, or transformations (one CRS alone has none).
    for (const char* arguments :
         {"--crs 28355,32755 --drop-unit-type length", "--crs 28355,32755 --drop-unit-type angle",
          "--crs 28355,32755 --drop-row Ellipsoid:*", "--crs 28355,32755 --drop-row 'Prime Meridian:*'",
          "--crs 28355,32755 --drop-row Datum:*", "--crs 28355,32755 --drop-row Extent:*",
          "--crs 28355,32755 --drop-row Usage:*", "--crs 28355"}) {
        EXPECT_EQ(import_made(arguments), -1) << arguments;
        EXPECT_TRUE(ui_->messages().empty()) << arguments;
        EXPECT_EQ(coordsys_state().registry.epsg_definitions.projected_crs[1].crs_name, "kept") << arguments;
    }
}

TEST_F(EpsgImport, ModeOneAsksForTheFile) {
    using Kind = platform::ScriptedUiServices::Kind;
    int32_t status = 0;
    Module_projections::import_epsg_database(1, coordsys_state().registry.epsg_definitions, status);  // cancelled
    EXPECT_EQ(status, -1);
    ASSERT_EQ(ui_->calls.size(), 1u);
    EXPECT_EQ(ui_->calls[0].kind, Kind::OpenFile);
    EXPECT_EQ(ui_->calls[0].title, "Select the EPSG definition file");
    ui_->plan_open_file({true, kData + "/epsg_fixture.mdb", 1});
    status = 0;
    Module_projections::import_epsg_database(1, coordsys_state().registry.epsg_definitions, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(coordsys_state().registry.epsg_definitions.projected_crs_count, 31);
}

TEST_F(EpsgImport, ImportedRegistrySavesAndReadsBack) {
    ASSERT_EQ(import(kData + "/epsg_fixture.mdb"), 0);
    testsupport::TempDir dir;
    int32_t status = -1;
    load_coordinate_file::save_epsg_definitions(dir.file("d.dat"), status);
    ASSERT_EQ(status, 0);
    const std::vector<uint8_t> saved = EPSGDefinitionsFile::encode(coordsys_state().registry);
    coordsys_state().registry = EPSGRegistry{};
    Module_projections::read_epsg_definitions(dir.file("d.dat"), status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(EPSGDefinitionsFile::encode(coordsys_state().registry), saved);
}

// Ellipsoids given by a and 1/f get b, those given by a and b get 1/f, a
// sphere keeps 1/f absent, and axes in feet come to metres (1/f, a ratio,
// unchanged) while the unit row still names the feet; without that unit row
// the axes stay as read.
TEST_F(EpsgImport, EllipsoidsGetTheAxisTheyLackInMetres) {
    struct Case {
        const char* arguments;
        int32_t code;
        double a, b, r;
        int32_t uom, unit_row_code;
    };
    const double feet = 0.30480060960121924;
    const double michigan_a = 20926631.531, michigan_b = 20855688.674;
    const Case cases[] = {
        {"--crs 22780,26801,28355,3785,32755", 7019, 6378137.0, (1.0 - 1.0 / 298.257222101) * 6378137.0, 298.257222101,
         9001, 9001},
        {"--crs 22780,26801,28355,3785,32755", 7011, 6378249.2, 6356515.0, 6378249.2 / (6378249.2 - 6356515.0), 9001, 9001},
        {"--crs 22780,26801,28355,3785,32755", 7059, 6378137.0, 6378137.0, -1e32, 9001, 9001},
        {"--crs 22780,26801,28355,3785,32755", 7009, michigan_a * feet, michigan_b * feet,
         michigan_a / (michigan_a - michigan_b), 9001, 9003},
        {"--crs 26801,28355,32755 --drop-unit 9003", 7009, michigan_a, michigan_b, michigan_a / (michigan_a - michigan_b), 9003, 0},
    };
    const char* made = nullptr;
    for (const Case& c : cases) {
        if (made != c.arguments) {
            ASSERT_EQ(import_made(c.arguments), 0) << c.arguments;
            made = c.arguments;
        }
        const EPSGEllipsoid* e = ellipsoid(c.code);
        ASSERT_NE(e, nullptr) << c.code;
        const auto& d = coordsys_state().registry.epsg_definitions;
        EXPECT_DOUBLE_EQ(e->semi_major_axis, c.a) << c.code << " " << c.arguments;
        EXPECT_DOUBLE_EQ(e->semi_minor_axis, c.b) << c.code << " " << c.arguments;
        EXPECT_DOUBLE_EQ(e->inverse_flattening, c.r) << c.code << " " << c.arguments;
        EXPECT_EQ(e->uom_code, c.uom) << c.code << " " << c.arguments;
        EXPECT_EQ(e->length_unit_index > 0 ? d.length_units[e->length_unit_index].uom_code : 0, c.unit_row_code)
            << c.code << " " << c.arguments;
    }
}

// A CRS on a geographic CRS of datum 6326 is put under 1152; a registry
// without datum 1152 (or its other CRS's datum) leaves it in no group, and
// when no datum then holds a CRS the group tables stay as the registry before
// had them. A conversion
// missing from the operations gives no method and an incomplete CRS.
TEST_F(EpsgImport, DatumsAndMethodsTheRegistryLacks) {
    ASSERT_EQ(import_made("--crs 28355,32755"), 0);
    const auto& g = coordsys_state().registry;
    const auto& d = g.epsg_definitions;
    ASSERT_NE(crs(32755), nullptr);
    EXPECT_EQ(crs(32755)->datum_code, 1152);
    ASSERT_GT(crs(32755)->datum_index, 0);
    EXPECT_EQ(d.datums[crs(32755)->datum_index].datum_code, 1152);
    EXPECT_EQ(d.datums[crs(32755)->datum_index].crs_count, 1);
    EXPECT_EQ(crs(28355)->method_code, 9807);
    EXPECT_EQ(g.datum_group_count, 2);
    const auto groups = g.datum_group_table;
    const auto by_datum = g.crs_by_datum;

    ASSERT_EQ(import_made("--crs 28355,32755 --drop-row Datum:1152 --drop-row Datum:6283"), 0);
    EXPECT_EQ(crs(32755)->datum_code, 1152);
    EXPECT_EQ(crs(32755)->datum_index, 0);
    EXPECT_EQ(crs(28355)->datum_index, 0);
    EXPECT_EQ(g.datum_group_count, 2);
    EXPECT_EQ(g.datum_group_table, groups);
    EXPECT_EQ(g.crs_by_datum, by_datum);

    ASSERT_EQ(import_made("--crs 28355,32755 --drop-row Coordinate_Operation:17355"), 0);
    EXPECT_EQ(crs(28355)->method_code, 0);
    EXPECT_EQ(crs(28355)->method_name, "");
    EXPECT_EQ(crs(28355)->parameters_complete, 0);
    EXPECT_EQ(crs(32755)->method_code, 9807);
    EXPECT_EQ(crs(32755)->parameters_complete, -1);
    EXPECT_TRUE(ui_->messages().empty());
}

// Helmert values in metres, arc-seconds and parts per million whatever unit
// the registry gives them in; a unit without a factor, or one the registry
// lacks, leaves the value as read. An angle in the supplier's degree needs no
// unit row.
TEST_F(EpsgImport, HelmertAndParameterUnits) {
    struct Case {
        const char* arguments;
        double dx, rx, sc;
    };
    const Case cases[] = {
        {"", 0.06155, -0.0394924, -0.009994},
        {"--param-unit 8605:1025", 0.06155e-3, -0.0394924, -0.009994},
        {"--param-unit 8605:999999", 0.06155, -0.0394924, -0.009994},
        {"--param-unit 8608:9104", 0.06155, -39.4924, -0.009994},
        {"--drop-unit 1031", 0.06155, -39.4924, -0.009994},
        {"--zero-unit 1031", 0.06155, -39.4924, -0.009994},
        {"--param-unit 8611:9202", 0.06155, -0.0394924, -9.994},
        {"--param-unit 8611:9201", 0.06155, -0.0394924, -9.994e6},
        {"--param-unit 8611:999999", 0.06155, -0.0394924, -9.994},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(import_made(std::string("--crs 28355,32755 --edge-cases ") + c.arguments), 0) << c.arguments;
        const EPSGTransformation* t = transformation(990505);
        ASSERT_NE(t, nullptr) << c.arguments;
        EXPECT_NEAR(t->dx, c.dx, 1e-12 * std::abs(c.dx)) << c.arguments;
        EXPECT_NEAR(t->rx, c.rx, 1e-12 * std::abs(c.rx)) << c.arguments;
        EXPECT_NEAR(t->sc, c.sc, 1e-12 * std::abs(c.sc)) << c.arguments;
    }
    ASSERT_EQ(import_made("--crs 28355,32755 --param-unit 8802:9122 --drop-unit 9122"), 0);
    EXPECT_EQ(crs(28355)->longitude_of_origin, 147.0);
    EXPECT_EQ(crs(28355)->parameters_complete, -1);
}

// The file: the remembered one when it exists, else the data folder's
// QOR_EPSG_projections.mdb, else none (status -1, nothing said). In mode 1 the
// dialog proposes the remembered file, in its folder, and the current folder
// comes back afterwards.
TEST_F(EpsgImport, WhichFileIsRead) {
    using Kind = platform::ScriptedUiServices::Kind;
    testsupport::TempDir data;
    Module_API_utilities::startup_folders().data_folder = data.path().string();
    const std::string fallback = data.file("QOR_EPSG_projections.mdb");
    EXPECT_EQ(import(data.file("gone.mdb")), -1);
    EXPECT_TRUE(ui_->calls.empty());
    EXPECT_EQ(coordsys_state().registry.epsg_definitions.projected_crs_count, 0);
    std::filesystem::copy_file(kData + "/epsg_fixture.mdb", fallback);
    EXPECT_EQ(import(data.file("gone.mdb")), 0);
    EXPECT_EQ(coordsys_state().registry.epsg_definitions.projected_crs_count, 31);
    EXPECT_EQ(CoordsysSettings::read("EPSG_projections_database", "FileName"), fallback);

    ASSERT_TRUE(CoordsysSettings::save("EPSG_projections_database", "FileName", kData + "/epsg_fixture.mdb"));
    testsupport::ScopedCurrentFolder cwd(data.path());
    std::filesystem::path during;
    ui_->while_open = [&](const platform::ScriptedUiServices::Call&) { during = std::filesystem::current_path(); };
    ui_->calls.clear();
    int32_t status = 0;
    Module_projections::import_epsg_database(1, coordsys_state().registry.epsg_definitions, status);  // cancelled
    ui_->while_open = nullptr;
    EXPECT_EQ(status, -1);
    const auto asked = ui_->calls_of(Kind::OpenFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].file.initial_name, "epsg_fixture.mdb");
    EXPECT_EQ(std::filesystem::canonical(asked[0].file.initial_folder), std::filesystem::canonical(kData));
    EXPECT_EQ(std::filesystem::canonical(during), std::filesystem::canonical(kData));
    EXPECT_EQ(std::filesystem::current_path(), data.path());
}

} // namespace
