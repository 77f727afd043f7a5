// One registry CRS as a coordinate-system record: supported and unsupported
// methods, hemispheres from the extent, conic checks.
#include <gtest/gtest.h>

#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/ScriptedUiServices.h"

namespace {

using Module_projections::coordsys_state;

// Checks how a projected CRS turns into a CoordinateSystemRecord. A test takes a CRS from crs(),
// changes it where needed, and passes it to epsg_crs_to_coordinate_system, which answers through
// the record and the status. The CRS names its datum and extent by row number only, so SetUp must
// fill those tables in the shared registry of coordsys_state() first, and TearDown empties it for
// the next test. The scripted UI records calls, which separates a silent refusal from one with a
// message.
class EpsgCrsConversion : public ::testing::Test {
protected:
    void SetUp() override {
        EPSGDefinitions& d = coordsys_state().registry.epsg_definitions;
        d = EPSGDefinitions{};
        d.datum_count = 2;
        // Rows count from 1, so the vector is one longer than the count and index 0 is left to
        // mean no datum.
        d.datums.resize(3);
        d.datums[1].ellipsoid_code = 7030;
        d.datums[2].ellipsoid_code = 7020;
        d.extent_count = 4;
        d.extents.resize(5);
        d.extents[1].north_bound_lat = -10;
        d.extents[2].north_bound_lat = 0;
        // An absent bound, not a latitude: it is far below zero, yet must not be taken as
        // southern.
        d.extents[3].north_bound_lat = -1e32;
        d.extents[4].north_bound_lat = 45;
    }
    void TearDown() override { coordsys_state().registry = EPSGRegistry{}; }
    EPSGProjectedCRS crs(int32_t method, int32_t datum_index = 1, int32_t extent_index = 1) {
        EPSGProjectedCRS c;
        c.crs_code = 32755;
        c.crs_name = "WGS 84 / UTM zone 55S";
        c.method_code = method;
        c.datum_index = datum_index;
        c.extent_index = extent_index;
        c.longitude_of_origin = 147;
        c.scale_factor = 0.9996;
        c.false_easting = 500000;
        c.false_northing = 10000000;
        // -99999 marks a parallel that the registry did not give; a conic test replaces both.
        c.standard_parallel_1 = c.standard_parallel_2 = -99999;
        return c;
    }
    platform::ScopedScriptedUi ui_;
};

TEST_F(EpsgCrsConversion, TransverseMercatorOnWgs84) {
    // Starts at the refusal value, so the 0 expected below has to be written by the conversion.
    int32_t status = -1;
    const CoordinateSystemRecord c = Module_projections::epsg_crs_to_coordinate_system(crs(9807), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(c.projection, 2);
    EXPECT_EQ(c.ellipsoid, 20);
    EXPECT_EQ(c.units, 7);
    EXPECT_EQ(c.projection_record[1], 2.0);
    // The record's own status runs the other way from the output argument: -1 for a filled record,
    // 0 for a refused one.
    EXPECT_EQ(c.status, -1);
    EXPECT_EQ(c.hemisphere, 2);
    EXPECT_EQ(c.epsg_code, 32755);
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(EpsgCrsConversion, UnsupportedMethodOrEllipsoidSaysNothing) {
    int32_t status = 0;
    CoordinateSystemRecord c = Module_projections::epsg_crs_to_coordinate_system(crs(9801), status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.projection, -1);
    EXPECT_EQ(c.projection_record[1], 0.0);
    // The method is now a supported one; datum row 2, with ellipsoid 7020, is what causes the
    // refusal.
    c = Module_projections::epsg_crs_to_coordinate_system(crs(9807, 2), status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(c.ellipsoid, -1);
    EXPECT_EQ(load_coordinate_file::epsg_datum_ellipsoid(0), -1);
    EXPECT_TRUE(ui_->calls.empty());
}

TEST_F(EpsgCrsConversion, HemisphereFromTheExtent) {
    // Pairs of extent row and expected hemisphere. A north bound of -10 or exactly 0 gives 2,
    // while 45 gives 1. Row 3 also gives 1 because its bound is absent, and row 0, no extent at
    // all, gives 0.
    const std::pair<int32_t, int32_t> cases[] = {{1, 2}, {2, 2}, {3, 1}, {4, 1}, {0, 0}};
    for (const auto& [extent, hemisphere] : cases) {
        int32_t status = -1;
        const CoordinateSystemRecord c = Module_projections::epsg_crs_to_coordinate_system(crs(9807, 1, extent), status);
        EXPECT_EQ(c.hemisphere, hemisphere) << extent;
    }
}

TEST_F(EpsgCrsConversion, ConicChecks) {
    EPSGProjectedCRS lcc = crs(9802);
    lcc.latitude_of_origin = 23;
    lcc.standard_parallel_1 = 30;
    lcc.standard_parallel_2 = 30;
    int32_t status = 0;
    CoordinateSystemRecord c = Module_projections::epsg_crs_to_coordinate_system(lcc, status);
    EXPECT_EQ(status, -1);
    // Stops here if no message came, since the next line indexes the first call.
    ASSERT_EQ(ui_->calls.size(), 1u);
    EXPECT_EQ(ui_->calls[0].prompt, "Standard latitudes 1 and 2 must be distinct");
    EXPECT_EQ(c.status, 0);
    // With 30 and 45 the parallels differ, and the same CRS is accepted.
    lcc.standard_parallel_2 = 45;
    c = Module_projections::epsg_crs_to_coordinate_system(lcc, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(c.projection, 3);
    EXPECT_EQ(c.status, -1);
}

// A cone without its second parallel, a south-orientated Transverse Mercator
// and a CRS on the Paris meridian are not supported, without a message.
TEST_F(EpsgCrsConversion, UnsupportedFormsOfSupportedMethods) {
    EPSGProjectedCRS lcc = crs(9802);
    lcc.standard_parallel_1 = 30;
    // 30 and -99999 are distinct numbers, so a test for equal parallels alone would let this cone
    // through.
    lcc.standard_parallel_2 = -99999;
    int32_t status = 0;
    CoordinateSystemRecord c = Module_projections::epsg_crs_to_coordinate_system(lcc, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(c.projection_record[1], 0.0);
    c = Module_projections::epsg_crs_to_coordinate_system(crs(9808), status);
    EXPECT_EQ(status, -1);
    // Changes the datum row in the shared table, so crs(9807), accepted elsewhere, is now refused.
    coordsys_state().registry.epsg_definitions.datums[1].prime_meridian_code = 8903;  // Paris
    c = Module_projections::epsg_crs_to_coordinate_system(crs(9807), status);
    EXPECT_EQ(status, -1);
    // Only the meridian code differs from the refused call, which shows that it alone decided the
    // outcome.
    coordsys_state().registry.epsg_definitions.datums[1].prime_meridian_code = 8901;
    c = Module_projections::epsg_crs_to_coordinate_system(crs(9807), status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ui_->calls.empty());
}

} // namespace
