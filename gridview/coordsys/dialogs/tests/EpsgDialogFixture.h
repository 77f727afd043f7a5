#pragma once
// The EPSG Codes dialog's tests: the fixture registry imported once from the
// test database and given back to every test, the built-in tables, settings
// in a temporary folder, the install folder (the definitions file) in
// another, and scripted message and file dialogs.
#include <gtest/gtest.h>

#include <string>

#include "common/foundation/Module_API_utilities_folders.h"
#include "gridview/coordsys/CoordsysSettings.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/dialogs/Form_utility_define_EPSG_codes.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace epsg_dialog_test {

inline std::string fixture_mdb() {
    return std::string(ORVELLE_SOURCE_DIR) + "/gridview/coordsys/tests/data/epsg_fixture.mdb";
}

// The registry of the fixture database, imported on first use.
inline const EPSGRegistry& fixture_registry() {
    static const EPSGRegistry registry = [] {
        testsupport::TempConfigHome home;
        platform::ScopedScriptedUi ui;
        auto& s = Module_projections::coordsys_state();
        s.registry = EPSGRegistry{};
        CoordsysSettings::save("EPSG_projections_database", "FileName", fixture_mdb());
        int32_t status = 0;
        Module_projections::import_epsg_database(0, s.registry.epsg_definitions, status);
        EXPECT_EQ(status, 0);
        return s.registry;
    }();
    return registry;
}

class EpsgDialog : public ::testing::Test {
protected:
    void SetUp() override {
        const EPSGRegistry& registry = fixture_registry();
        auto& s = Module_projections::coordsys_state();
        s = Module_projections::CoordsysState{};
        Module_projections::build_reference_tables();
        s.registry = registry;
        Module_API_utilities::startup_folders().install_folder = install_.path().string();
        Module_API_utilities::startup_folders().data_folder = install_.file("data");
    }
    void TearDown() override {
        Module_API_utilities::reset_startup_folders();
        Module_projections::coordsys_state() = Module_projections::CoordsysState{};
    }
    // A registry made by make_epsg_mdb.py with `arguments` into `name` under the
    // test's folder, imported as the registry in use and, with
    // `through_definitions_file`, saved to the definitions file and read back.
    void import_made_registry(const std::string& arguments, const std::string& name,
                              bool through_definitions_file) {
        const std::string tool = std::string(ORVELLE_SOURCE_DIR) + "/gridview/coordsys/tests/tools/make_epsg_mdb.py";
        const std::string mdb = dir_.file(name);
        ASSERT_TRUE(oracle::run(std::string(oracle::kPython) + " '" + tool + "' " + arguments + " '" + mdb + "'"));
        auto& s = Module_projections::coordsys_state();
        s.registry = EPSGRegistry{};
        ASSERT_TRUE(CoordsysSettings::save("EPSG_projections_database", "FileName", mdb));
        int32_t status = 0;
        Module_projections::import_epsg_database(0, s.registry.epsg_definitions, status);
        ASSERT_EQ(status, 0);
        if (!through_definitions_file) return;
        load_coordinate_file::save_epsg_definitions(Module_projections::epsg_definitions_file(), status);
        ASSERT_EQ(status, 0);
        s.registry = EPSGRegistry{};
        Module_projections::read_epsg_definitions(Module_projections::epsg_definitions_file(), status);
        ASSERT_EQ(status, 0);
    }
    testsupport::TempConfigHome home_;
    testsupport::TempDir install_;
    testsupport::TempDir dir_;
    platform::ScopedScriptedUi ui_;
};

} // namespace epsg_dialog_test
