// The user's projections in the settings: loading, merging, comparing and
// the priority order, under a temporary settings home.
#include <gtest/gtest.h>

#include "gridview/coordsys/CoordsysSettings.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "gridview/viewer/Module_API_utilities_settings.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

namespace {

using Module_projections::coordsys_state;
using Module_projections::projections_equal;

// Reads a section's name and data rows directly from the settings store, so tests see what was
// really written and not what the loader holds in memory.
std::vector<Module_API_utilities::SettingRow> stored(const std::string& section) {
    std::vector<Module_API_utilities::SettingRow> rows;
    const int32_t n = Module_API_utilities::enumerate_setting_values("Varnholm\\" + section, rows);
    // Trimmed to the returned count, so that the number of rows is the number of stored values.
    rows.resize(n);
    return rows;
}

// Gives each test an empty settings store in a temporary home. The loaded list lives in global
// state that survives a test, so its count and order are reset here.
class ProjectionPreferences : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = coordsys_state();
        s.projection_preference_count = 0;
        s.projection_order.clear();
    }
    void put(const std::string& name, const std::string& data) {
        // A failed assertion in a helper returns from the helper only; the test is marked as
        // failed but carries on.
        ASSERT_TRUE(CoordsysSettings::save("Projection", name, data));
    }
    testsupport::TempConfigHome home_;
    platform::ScopedScriptedUi ui_;
};

// Fourteen fields separated by semicolons: the fourth is the origin longitude, the tenth the scale
// factor, the twelfth the zone number, the thirteenth the EPSG code and the last the ER Mapper
// name, here empty.
const char* kUtm49 = "1;2;2;-177;0;0;0;500000;10000000;0.9996;6;49;0;";

TEST_F(ProjectionPreferences, SettingTextOfAUtmZone) {
    CoordinateSystemRecord c;
    // Only three fields are set afterwards, so the false origin and the scale of 0.9996 in the
    // expected text come from the cleared record's defaults.
    load_coordinate_file::clear_QOR_projection(c);
    c.projection = 2;
    c.longitude_origin.value = -177;
    c.zone_number = 49;
    EXPECT_EQ(Module_projections::projection_setting_text(c), kUtm49);
}

TEST_F(ProjectionPreferences, NoValueLeavesTheOrderUntouched) {
    // Neither name exists as a projection. Reconciling would drop both, so finding them intact
    // shows that an empty store ends the load before the order is touched.
    ASSERT_TRUE(CoordsysSettings::save("ProjectionPriority", "OrderList", "X;Y"));
    load_coordinate_file::load_projection_preferences();
    EXPECT_EQ(coordsys_state().projection_preference_count, 0);
    EXPECT_EQ(CoordsysSettings::read("ProjectionPriority", "OrderList"), "X;Y");
}

TEST_F(ProjectionPreferences, LoadDeletesMalformedValuesAndRewritesOldNames) {
    put("Short", "1;2;2;-177;0;0;0;500000;10000000;0.9996;6");  // 11 fields
    put("Empty", "");
    // The data is valid, but nothing stands before the bar, so there is no name to keep it under
    // and the value is deleted.
    put("|Bar only", kUtm49);
    // The old form has twelve fields and carries the ER Mapper name in the value's name. Loading
    // stores it again as "Zone 55" with an EPSG code of 0 and SUTM55 appended, which makes
    // fourteen.
    put("Zone 55|SUTM55", "1;2;2;147;0;0;0;500000;10000000;0.9996;6;0");
    put("Lambert", "12;3;2;134;0;-18;-36;0;0;1;6;0;3112;LCC");
    load_coordinate_file::load_projection_preferences();
    const auto& s = coordsys_state();
    ASSERT_EQ(s.projection_preference_count, 2);
    EXPECT_EQ(s.projection_preferences[1].name, "Zone 55");
    EXPECT_EQ(s.projection_preferences[1].erm_name, "SUTM55");
    EXPECT_EQ(s.projection_preferences[1].status, -1);
    EXPECT_EQ(s.projection_preferences[2].epsg_code, 3112);
    EXPECT_EQ(s.projection_preferences[2].erm_name, "LCC");
    const auto rows = stored("Projection");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "Zone 55");
    EXPECT_EQ(rows[0][1], "1;2;2;147;0;0;0;500000;10000000;0.9996;6;0;0;SUTM55");
    EXPECT_EQ(rows[1][0], "Lambert");
    // No order was stored, so the list is written in loading order.
    EXPECT_EQ(CoordsysSettings::read("ProjectionPriority", "OrderList"), "Zone 55;Lambert");
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(ProjectionPreferences, OldNamesWithAnEmptyErMapperPart) {
    // The ER Mapper name is what stands between the first bar and the next: here
    // nothing, and the rest of the name is dropped.
    put("Zone 56||Old", "1;2;2;153;0;0;0;500000;10000000;0.9996;6;0");
    load_coordinate_file::load_projection_preferences();
    const auto& s = coordsys_state();
    ASSERT_EQ(s.projection_preference_count, 1);
    EXPECT_EQ(s.projection_preferences[1].name, "Zone 56");
    EXPECT_EQ(s.projection_preferences[1].erm_name, "");
    const auto rows = stored("Projection");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Zone 56");
    EXPECT_EQ(rows[0][1], "1;2;2;153;0;0;0;500000;10000000;0.9996;6;0;0;");
}

TEST_F(ProjectionPreferences, AStoreThatCannotBeWrittenIsReported) {
    // A plain file where the settings folder belongs: nothing can be written.
    home_.write("Varnholm", "not a folder");
    EXPECT_FALSE(CoordsysSettings::save("Projection", "Zone 56", kUtm49));
    EXPECT_EQ(CoordsysSettings::read("Projection", "Zone 56"), std::nullopt);
    auto& s = coordsys_state();
    // Entries count from 1, so one projection needs two slots; slot 0 is unused.
    s.projection_preferences.resize(2);
    load_coordinate_file::clear_QOR_projection(s.projection_preferences[1]);
    s.projection_preferences[1].name = "Zone 56";
    s.projection_preference_count = 1;
    Module_projections::save_projection_definitions(0);
    ASSERT_EQ(ui_->calls.size(), 1u);
    EXPECT_EQ(ui_->calls[0].prompt, "An error occurred while adding the saving the coordinate system definitions: "
                                    "The settings could not be written");
}

TEST_F(ProjectionPreferences, EqualDefinitionsLeaveTheLaterName) {
    put("First", kUtm49);
    // Only the EPSG code and the ER Mapper name differ from the first, and neither counts in the
    // comparison. The earlier value is removed from the store too, not just from the list.
    put("Second", "1;2;2;-177;0;0;0;500000;10000000;0.9996;6;49;32749;X");
    load_coordinate_file::load_projection_preferences();
    const auto& s = coordsys_state();
    ASSERT_EQ(s.projection_preference_count, 1);
    EXPECT_EQ(s.projection_preferences[1].name, "Second");
    const auto rows = stored("Projection");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Second");
}

// A field that is not a number keeps the record default, not the value of the
// definition read before it.
TEST_F(ProjectionPreferences, NonNumberFieldKeepsTheDefaultNotThePreviousValue) {
    // The two longitudes differ, so both definitions survive the merge, and the scale of 0.5 here
    // is what B would wrongly show if values carried over.
    put("A", "1;2;2;-177;0;0;0;123;10000000;0.5;6;49;0;");
    put("B", "1;2;2;-171;0;0;0;500000;10000000;abc;6;49;0;");
    load_coordinate_file::load_projection_preferences();
    const auto& s = coordsys_state();
    ASSERT_EQ(s.projection_preference_count, 2);
    EXPECT_EQ(s.projection_preferences[2].scale_factor.value, 0.9996);
}

TEST_F(ProjectionPreferences, OrderIsReconciledWithTheList) {
    put("A", kUtm49);
    put("B", "1;2;2;-171;0;0;0;500000;10000000;0.9996;6;49;0;");
    put("C", "1;2;2;-165;0;0;0;500000;10000000;0.9996;6;49;0;");
    // X is not in the list and goes, the second A is a duplicate and goes, and "c" comes out in
    // the list's own spelling as C.
    ASSERT_TRUE(CoordsysSettings::save("ProjectionPriority", "OrderList", "B;A;X;A;c"));
    load_coordinate_file::load_projection_preferences();
    EXPECT_EQ(CoordsysSettings::read("ProjectionPriority", "OrderList"), "B;A;C");
    // The list's first entry, named first, keeps its place before the others.
    ASSERT_TRUE(CoordsysSettings::save("ProjectionPriority", "OrderList", "A;C"));
    load_coordinate_file::load_projection_preferences();
    // B was missing from the stored order, so it is added after the names already there.
    EXPECT_EQ(CoordsysSettings::read("ProjectionPriority", "OrderList"), "A;C;B");
}

TEST(ProjectionsEqual, Cases) {
    CoordinateSystemRecord utm;
    load_coordinate_file::clear_QOR_projection(utm);
    utm.projection = 2;
    utm.longitude_origin.value = -177;
    utm.zone_number = 55;
    CoordinateSystemRecord b = utm;
    // With a zone number the longitude follows from the zone: 6 * 55 - 183 = 147. The record's own
    // -177 is ignored, so it equals a zoneless record at 147.
    b.zone_number = 0;
    b.longitude_origin.value = 147;
    EXPECT_TRUE(projections_equal(utm, b));
    b = utm;
    b.epsg_code = 28355;
    b.erm_name = "x";
    b.hemisphere = 1;
    EXPECT_TRUE(projections_equal(utm, b));
    b = utm;
    b.false_easting.value += 0.000005;
    EXPECT_TRUE(projections_equal(utm, b));
    // The difference is now 0.000025, after 0.000005 still passed, so the tolerance lies between
    // the two.
    b.false_easting.value += 0.00002;
    EXPECT_FALSE(projections_equal(utm, b));
    b = utm;
    b.scale_factor.value = 1;
    EXPECT_FALSE(projections_equal(utm, b));
    CoordinateSystemRecord lcc;
    load_coordinate_file::clear_QOR_projection(lcc);
    lcc.projection = 3;
    lcc.standard_parallel_1.value = -999;
    lcc.standard_parallel_2.value = 30;
    b = lcc;
    // -999 and -1000, neither a possible latitude, compare as equal. The scale factor does not
    // count for projection 3, though it decided the result for projection 2 above.
    b.standard_parallel_1.value = -1000;
    b.scale_factor.value = 2;
    EXPECT_TRUE(projections_equal(lcc, b));
    b.standard_parallel_1.value = 30;
    EXPECT_FALSE(projections_equal(lcc, b));
}

TEST(ProjectionsEqual, FindGivesTheFirstEqualEntry) {
    auto& s = coordsys_state();
    s.projection_preference_count = 0;
    CoordinateSystemRecord c;
    load_coordinate_file::clear_QOR_projection(c);
    EXPECT_EQ(Module_projections::find_projection_index(c), -1);
    // All three slots equal the record at first, and slot 1 is then changed. The expected answer
    // of 2 shows that the search begins at 1 and never reports slot 0.
    s.projection_preferences.assign(3, c);
    s.projection_preferences[1].projection = 2;
    s.projection_preference_count = 2;
    EXPECT_EQ(Module_projections::find_projection_index(c), 2);
    // This test has no fixture to clean up after it, so it empties the shared list itself.
    s.projection_preference_count = 0;
}

} // namespace
