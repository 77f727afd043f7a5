// The whole EPSG registry (made from PROJ's proj.db by our Access writer at
// test time) through the import: the reference figures, and a sample of the
// complete projected CRSs against projinfo's PROJ strings.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "gridview/coordsys/CoordsysSettings.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using Module_projections::coordsys_state;

// Builds a complete registry database in a temporary folder, imports it into the shared registry
// and compares the result with PROJ. Import mode 0 takes its file from the saved setting, so the
// database must be made and its name saved before the import runs. Totals and group order are
// checked over the whole registry, then selected rows are compared with projinfo's output, which
// proj_values turns into numbers by key.
const std::string kTools = std::string(ORVELLE_SOURCE_DIR) + "/gridview/coordsys/tests/tools";

// The +name=value numbers of a PROJ string.
std::map<std::string, double> proj_values(const std::string& text) {
    // Splits on white space: "+lat_0=-33" is stored as lat_0 = -33, while a flag without "=", such
    // as "+no_defs", is skipped.
    std::map<std::string, double> v;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        const size_t eq = word.find('=');
        if (word.rfind("+", 0) != 0 || eq == std::string::npos) continue;
        // std::stod throws on text values such as "+proj=lcc"; those are left out and the loop
        // goes on.
        try {
            v[word.substr(1, eq - 1)] = std::stod(word.substr(eq + 1));
        } catch (...) {
        }
    }
    return v;
}

TEST(EpsgWholeRegistry, ImportMatchesProj) {
    testsupport::TempConfigHome home;
    platform::ScopedScriptedUi ui;
    testsupport::TempDir dir;
    const std::string mdb = dir.file("all.mdb");
    ASSERT_TRUE(oracle::run(std::string(oracle::kPython) + " '" + kTools + "/make_epsg_mdb.py' --all '" + mdb + "'"));
    ASSERT_TRUE(CoordsysSettings::save("EPSG_projections_database", "FileName", mdb));
    int32_t status = 0;  // a negative status on entry refuses the import
    Module_projections::import_epsg_database(0, coordsys_state().registry.epsg_definitions, status);
    ASSERT_EQ(status, 0) << (ui->messages().empty() ? std::string("no message") : ui->messages().back());
    const EPSGRegistry& g = coordsys_state().registry;
    const EPSGDefinitions& d = g.epsg_definitions;
    EXPECT_EQ(d.projected_crs_count, 5500);
    EXPECT_EQ(g.datum_group_count, 406);
    EXPECT_EQ(d.transformation_count, 1531);
    int complete = 0, unresolved = 0;
    for (int32_t i = 1; i <= d.projected_crs_count; ++i) {
        complete += d.projected_crs[i].parameters_complete != 0;
        unresolved += d.projected_crs[i].datum_index == 0;
    }
    EXPECT_EQ(complete, 5073);
    EXPECT_EQ(unresolved, 0);
    ASSERT_GE(g.datum_group_count, 3);
    EXPECT_EQ(d.datums[g.datum_group_table[1][3]].datum_name, "Abidjan 1987");
    EXPECT_EQ(d.datums[g.datum_group_table[2][3]].datum_name, "AbInvA96_2020 Intermediate Reference Frame");
    EXPECT_EQ(d.datums[g.datum_group_table[3][3]].datum_name, "Accra");

    // A sample of complete CRSs of the methods the panel takes, angles in
    // degrees and lengths in metres, against projinfo.
    int compared = 0;
    for (int32_t i = 1; i <= d.projected_crs_count; ++i) {
        const EPSGProjectedCRS& c = d.projected_crs[i];
        // Two codes are always candidates; the step of 97 adds at most 56 of the 5500 rows, which
        // limits the number of projinfo runs.
        const bool sample = c.crs_code == 2263 || c.crs_code == 3112 || i % 97 == 0;
        if (!sample || !c.parameters_complete) continue;
        if (c.method_code != 9807 && c.method_code != 9802 && c.method_code != 9822) continue;
        const auto out = oracle::run("projinfo -q -o PROJ EPSG:" + std::to_string(c.crs_code));
        ASSERT_TRUE(out) << c.crs_code;
        const auto v = proj_values(*out);
        auto check = [&](const char* key, double ours) {
            const auto it = v.find(key);
            // A key missing from the string is not compared: a UTM string, for example, gives
            // "+zone" instead of lon_0.
            if (it == v.end()) return;
            // The tolerance is relative, with a floor of 1e-9: a false easting of 500000 may
            // differ by 0.0005, a scale factor of 0.9996 by 1e-9.
            EXPECT_NEAR(ours, it->second, 1e-9 * std::max(1.0, std::abs(it->second))) << key << " of " << c.crs_code;
        };
        check("lon_0", c.longitude_of_origin);
        check("lat_0", c.latitude_of_origin);
        check("x_0", c.false_easting);
        check("y_0", c.false_northing);
        if (c.method_code == 9807) check("k", c.scale_factor);
        // The two conic methods are compared by their parallels, Transverse Mercator by its scale
        // factor.
        if (c.method_code != 9807) {
            check("lat_1", c.standard_parallel_1);
            check("lat_2", c.standard_parallel_2);
        }
        ++compared;
    }
    // Guards against the filters above leaving so few rows that the comparison would pass almost
    // unused.
    EXPECT_GT(compared, 20);
}

} // namespace
