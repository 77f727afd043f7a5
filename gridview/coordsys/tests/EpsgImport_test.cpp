// The EPSG import from the fixture database through the Access reader: the
// reference counts, the chain, unit and usage cases, a failed import that
// leaves the registry as it was, and the imported registry's round trip
// through the definitions file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "base/BasicNumbers.h"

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
    void TearDown() override { coordsys_state().registry = EPSGRegistry{}; }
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
    const EPSGTransformation* transformation(int32_t code) {
        const auto& d = coordsys_state().registry.epsg_definitions;
        for (int32_t i = 1; i <= d.transformation_count; ++i)
            if (d.transformations[i].coord_op_code == code) return &d.transformations[i];
        return nullptr;
    }
    testsupport::TempConfigHome home_;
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
    EXPECT_EQ(crs(990003)->datum_index, 0);  // a cycle of bases ends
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

} // namespace
