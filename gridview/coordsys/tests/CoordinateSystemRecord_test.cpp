// The coordinate-system record: defaults, validation messages, completion
// through CRDPRM, this module's own projection record against CRDPRM's, and
// completed records against PROJ's cs2cs.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "numlib/include/quantrel.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"

namespace {

using Module_projections::validate_projection_definition;

// Builds the conic cases from the cleared defaults, so the scale factor, zone width and each
// "used" flag keep their reset values. The false origin of 400000, 100000 differs from the default
// 500000, 10000000, so a converter that ignored the record's own offsets would miss the cs2cs
// results below. Ellipsoid code 20 goes with a=6378137 and rf=298.257223563 in those cases.
CoordinateSystemRecord conic(int32_t projection, double lon0, double lat0, double sp1, double sp2) {
    CoordinateSystemRecord c;
    // The reset comes first because it overwrites the projection, ellipsoid, hemisphere and origin
    // fields set below.
    load_coordinate_file::clear_QOR_projection(c);
    c.projection = projection;
    c.ellipsoid = 20;
    c.hemisphere = 1;
    c.longitude_origin.value = lon0;
    c.latitude_origin.value = lat0;
    c.standard_parallel_1.value = sp1;
    c.standard_parallel_2.value = sp2;
    c.false_easting.value = 400000;
    c.false_northing.value = 100000;
    return c;
}

// Dirties the record with values unlike the defaults, resets it, and checks field by field what
// was restored. A new field with a default needs both a dirty value above the reset and a check
// below it.
TEST(CoordinateSystemRecord, ResetGivesTheDefaultsAndLeavesTheRecordTail) {
    CoordinateSystemRecord c;
    c.name = "x";
    c.erm_name = "y";
    c.projection = 5;
    c.zone_width = 3;
    // Slots 1 and 2 are both dirtied because the reset treats them differently: it zeroes slot 1,
    // the projection code, and leaves slot 2 at 7.
    c.projection_record[1] = 3;
    c.projection_record[2] = 7;
    c.scale_factor = {1, 0};
    c.units = c.units_used = c.zone_number = c.epsg_code = 9;
    for (auto* v : {&c.longitude_origin, &c.latitude_origin, &c.standard_parallel_1, &c.standard_parallel_2,
                    &c.azimuth, &c.false_easting})
        *v = {5.0, -1};
    load_coordinate_file::clear_QOR_projection(c);
    // False easting was dirtied along with these but is checked apart: its default is 500000 with
    // the flag at -1, not zero with the flag at 0.
    for (const auto* v : {&c.longitude_origin, &c.latitude_origin, &c.standard_parallel_1, &c.standard_parallel_2,
                          &c.azimuth}) {
        EXPECT_EQ(v->value, 0.0);
        EXPECT_EQ(v->used, 0);
    }
    EXPECT_EQ(c.false_easting.value, 500000.0);
    EXPECT_EQ(c.false_easting.used, -1);
    EXPECT_EQ(c.false_northing.used, -1);
    EXPECT_EQ(c.range.used, 0);
    EXPECT_EQ(c.units, 1);
    EXPECT_EQ(c.units_used, 0);
    EXPECT_EQ(c.zone_number, 0);
    EXPECT_EQ(c.epsg_code, 0);
    EXPECT_EQ(c.status, -1);
    EXPECT_EQ(c.projection, 0);
    EXPECT_EQ(c.ellipsoid, 1);
    EXPECT_EQ(c.hemisphere, 2);
    EXPECT_EQ(c.name, "");
    EXPECT_EQ(c.erm_name, "");
    EXPECT_EQ(c.zone_width, 6.0);
    EXPECT_EQ(c.scale_factor.value, 0.9996);
    EXPECT_EQ(c.scale_factor.used, -1);
    EXPECT_EQ(c.false_northing.value, 10000000.0);
    EXPECT_EQ(c.range.value, 6.0);
    EXPECT_EQ(c.projection_record[1], 0.0);
    EXPECT_EQ(c.projection_record[2], 7.0);
}

// One row of the validation table. The record is held by value and copied again before validation,
// which writes to the record it is given.
struct ValidationCase {
    const char* what;
    CoordinateSystemRecord record;
    const char* message;  // nullptr: accepted
};

// Each row changes a valid record and states the message it must raise. A refusal sets ierr to -1
// and status to 0 and shows exactly one message; an accepted record gets ierr 0, status -1 and its
// projection code in slot 1, which shows that completion ran as well.
TEST(CoordinateSystemRecord, ValidationChecksInOrder) {
    CoordinateSystemRecord utm;
    load_coordinate_file::clear_QOR_projection(utm);
    utm.projection = 2;
    // Takes its record by value, so a row's change stays out of utm and the next row starts from
    // the valid record again.
    auto with = [](CoordinateSystemRecord c, auto change) {
        change(c);
        return c;
    };
    // Rows sit on or just past the limits: meridian -360 passes and 360.5 fails, latitude 89
    // passes and -89.1 fails, while parallels of exactly 90 or -90 already fail. A parallel of
    // -999 counts as absent, so it escapes the range check, and two of them are not refused as
    // equal. The zone number is checked for projection 2 but not for projection 6.
    const std::vector<ValidationCase> cases = {
        {"projection 7", with(utm, [](auto& c) { c.projection = 7; }), "The projection is undefined"},
        {"projection -1", with(utm, [](auto& c) { c.projection = -1; }), "The projection is undefined"},
        {"meridian 360.5", conic(3, 360.5, 0, 10, 20), "The Central meridian is invalid"},
        {"meridian -360", conic(3, -360, 0, 10, 20), nullptr},
        {"latitude 89", conic(4, 0, 89, 10, 20), nullptr},
        {"latitude -89.1", conic(4, 0, -89.1, 10, 20), "The Central latitude is invalid"},
        {"parallel 1 at 90", conic(5, 0, 0, 90, 20), "Standard latitude 1 is invalid"},
        {"parallel 2 at -90", conic(5, 0, 0, 10, -90), "Standard latitude 2 is invalid"},
        {"equal parallels", conic(3, 0, 0, 20, 20), "Standard latitudes 1 and 2 must be distinct"},
        {"no first parallel", conic(3, 0, 0, -999, 30), nullptr},
        {"no parallels at all", conic(3, 0, 0, -999, -999), nullptr},
        {"zone -1", with(utm, [](auto& c) { c.zone_number = -1; }), "The zone number is invalid"},
        {"width -1", with(utm, [](auto& c) { c.zone_width = -1; }), "The zone width value is invalid"},
        {"width 361", with(utm, [](auto& c) { c.zone_width = 361; }), "The zone width value is invalid"},
        {"width 0", with(utm, [](auto& c) { c.zone_width = 0; }), nullptr},
        {"spherical Mercator, zone -1", with(utm, [](auto& c) { c.projection = 6, c.zone_number = -1; }), nullptr},
    };
    for (const ValidationCase& t : cases) {
        // A new scripted UI for each row, so the message count below belongs to that row alone.
        platform::ScopedScriptedUi ui;
        CoordinateSystemRecord c = t.record;
        // 99 is neither 0 nor -1, so a validation that forgot to set ierr would fail in both
        // branches.
        int32_t ierr = 99;
        validate_projection_definition(c, ierr);
        if (t.message) {
            EXPECT_EQ(ierr, -1) << t.what;
            EXPECT_EQ(c.status, 0) << t.what;
            // An assertion that stops the test, because the next two lines index the first call.
            ASSERT_EQ(ui->calls.size(), 1u) << t.what;
            EXPECT_EQ(ui->calls[0].prompt, t.message) << t.what;
            EXPECT_EQ(ui->calls[0].title, "") << t.what;
        } else {
            EXPECT_EQ(ierr, 0) << t.what;
            EXPECT_EQ(c.status, -1) << t.what;
            EXPECT_TRUE(ui->calls.empty()) << t.what;
            EXPECT_EQ(c.projection_record[1], c.projection) << t.what;
        }
    }
}

// A cleared record has projection 0, the local grid. Validation accepts it with ierr 0 but leaves
// status at 0, where a completed record gets -1, so callers must read both values to tell the two
// outcomes apart.
TEST(CoordinateSystemRecord, LocalGridPassesButIsNotComplete) {
    platform::ScopedScriptedUi ui;
    CoordinateSystemRecord c;
    load_coordinate_file::clear_QOR_projection(c);
    // A code left over from an earlier projection. Validation has to zero it, or the record would
    // still look like projection 2 to a reader of slot 1.
    c.projection_record[1] = 2;
    int32_t ierr = 5;
    validate_projection_definition(c, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.projection_record[1], 0.0);
    // A local grid has no zone: its zone number and width are not checked.
    c.zone_number = -1;
    c.zone_width = -1;
    // Put back to a value validation does not return, so the second call must write the 0 itself.
    ierr = 5;
    validate_projection_definition(c, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(ui->calls.empty());
}

// Codes 0 and 24 are both replaced by 1 in the caller's record. Slot 8 is checked too, because the
// completed record must be built from the replacement and not from the code that came in.
TEST(CoordinateSystemRecord, OutOfRangeEllipsoidComesBackAsOne) {
    platform::ScopedScriptedUi ui;
    for (int32_t code : {0, 24}) {
        CoordinateSystemRecord c = conic(3, 147, -30, -20, -40);
        c.ellipsoid = code;
        int32_t ierr = 0;
        validate_projection_definition(c, ierr);
        EXPECT_EQ(c.ellipsoid, 1);
        EXPECT_EQ(c.projection_record[8], 6378160.0);
    }
}

// The argument is the inverse flattening: f = 1/298.257223563 = 0.00335281, and 2f - f*f =
// 0.00669438. Zero and negative arguments give exactly 0 instead of being divided into 1.
TEST(CoordinateSystemRecord, EccentricitySquared) {
    EXPECT_NEAR(Module_projections::eccentricity_squared(298.257223563), 0.00669437999014, 1e-13);
    EXPECT_EQ(Module_projections::eccentricity_squared(0), 0.0);
    EXPECT_EQ(Module_projections::eccentricity_squared(-5), 0.0);
}

// This module's projection record against CRDPRM's for every projection code
// and ellipsoid code: the slots from angles agree to 1e-7 relative (the module
// keeps its own degree factor and pi), the rest exactly.
TEST(FillProjectionRecord, AgreesWithCrdprm) {
    struct Angles {
        double lon0, lat0, sp1, sp2;
    };
    // The third set has equal parallels, which validation refuses for projection 3; here the fill
    // function is called directly, so both sides must still agree on it. The fourth is symmetric
    // about the equator and serves only the projections outside 3 to 5.
    const Angles angles[] = {{147, -37, -36, -38}, {-96, 23, 29.5, 45.5}, {10, 52, 52, 52}, {0, 0, -10, 10}};
    for (int32_t projection = 1; projection <= 6; ++projection)
        for (int32_t ellipsoid = 0; ellipsoid <= 24; ++ellipsoid)
            for (const Angles& g : angles) {
                // With parallels such as -10 and 10 the cone constant n is zero, the cone opens
                // into a cylinder, and conic formulas that divide by n have no finite result to
                // compare.
                if (projection >= 3 && projection <= 5 && g.lat0 == 0 && g.sp1 == -g.sp2) continue;  // n = 0
                // Twenty-one elements let slots 1 to 20 be indexed by their own numbers, with
                // element 0 spare. CRDPRM counts from the first element it is handed, hence
                // &theirs[1]. Both arrays start at zero, so a slot that neither side writes
                // compares equal.
                std::array<double, 21> ours{}, theirs{};
                // Separate copies, since either routine may replace an out-of-range code; codes 0
                // and 24 in the loop test that both replace it alike.
                int32_t e1 = ellipsoid, e2 = ellipsoid;
                const int32_t hemisphere = 1;
                const double fe = 500000, fn = 10000000, k = 0.9996, width = 6;
                Module_projections::fill_projection_record(e1, projection, hemisphere, g.lon0, g.lat0, g.sp1,
                                                           g.sp2, fe, fn, k, width, ours);
                CRDPRM(&e2, &projection, &hemisphere, &g.lon0, &g.lat0, &g.sp1, &g.sp2, &fe, &fn, &k, &width,
                       &theirs[1]);
                EXPECT_EQ(e1, e2);
                for (int slot = 1; slot <= 20; ++slot) {
                    // Slot 7 is compared with a tolerance for each projection, slots 17 to 20 only
                    // for projections 3 to 5. For the other projections those four must match
                    // exactly.
                    const bool from_angle = slot == 7 || slot >= 17;
                    if (from_angle && !(projection >= 3 && projection <= 5) && slot != 7) {
                        EXPECT_EQ(ours[slot], theirs[slot]);
                    } else if (from_angle) {
                        // The tolerance is relative above 1 and a flat 1e-7 below it: a slot of
                        // 2000000 may differ by 0.2. The module's factor 0.017453292 is about 3e-8
                        // relative below pi/180, inside that limit.
                        EXPECT_NEAR(ours[slot], theirs[slot], 1e-7 * std::max(1.0, std::abs(theirs[slot])))
                            << "projection " << projection << " ellipsoid " << ellipsoid << " slot " << slot;
                    } else {
                        EXPECT_EQ(ours[slot], theirs[slot])
                            << "projection " << projection << " ellipsoid " << ellipsoid << " slot " << slot;
                    }
                }
            }
}

// Exact comparisons pin the short factor: 45 * 0.017453292 is 0.78539814, while pi/4 is
// 0.78539816, so a switch to the full pi/180 fails here. Slot 5 keeps the longitude in degrees;
// for projection 3, slot 17 holds it in radians.
TEST(FillProjectionRecord, UsesItsOwnDegreeFactor) {
    std::array<double, 21> r{};
    int32_t ellipsoid = 20;
    Module_projections::fill_projection_record(ellipsoid, 2, 2, 147, 45, 0, 0, 5e5, 1e7, 0.9996, 6, r);
    EXPECT_EQ(r[7], 45 * 0.017453292);
    EXPECT_EQ(r[5], 147.0);
    Module_projections::fill_projection_record(ellipsoid, 3, 2, 147, -37, -36, -38, 5e5, 1e7, 1, 6, r);
    EXPECT_EQ(r[17], 147 * 0.017453292);
}

// Records completed by the validation convert points as PROJ does (1 mm).
TEST(FillProjectionRecord, CompletedRecordsConvertLikeCs2cs) {
    // A record and the PROJ definition of the same projection. The two are written out separately,
    // so a changed parameter must be changed in both.
    struct Case {
        CoordinateSystemRecord record;
        const char* proj;
    };
    // The scale 0.9996 and the false origin 500000, 10000000 in this case's PROJ string are the
    // cleared defaults; only projection, ellipsoid and central meridian are set. Ellipsoid 12 goes
    // with rf=298.257222101, unlike the conic cases.
    CoordinateSystemRecord utm;
    load_coordinate_file::clear_QOR_projection(utm);
    utm.projection = 2;
    utm.ellipsoid = 12;
    utm.longitude_origin.value = 147;
    const std::vector<Case> cases = {
        {utm, "+proj=tmerc +lon_0=147 +lat_0=0 +k=0.9996 +x_0=500000 +y_0=10000000 +a=6378137 +rf=298.257222101"},
        {conic(3, -96, 23, 29.5, 45.5),
         "+proj=lcc +lon_0=-96 +lat_0=23 +lat_1=29.5 +lat_2=45.5 +x_0=400000 +y_0=100000 +a=6378137 "
         "+rf=298.257223563"},
        {conic(4, 132, 0, -18, -36),
         "+proj=aea +lon_0=132 +lat_0=0 +lat_1=-18 +lat_2=-36 +x_0=400000 +y_0=100000 +a=6378137 "
         "+rf=298.257223563"},
        {conic(5, 20, 45, 40, 50),
         "+proj=eqdc +lon_0=20 +lat_0=45 +lat_1=40 +lat_2=50 +x_0=400000 +y_0=100000 +a=6378137 "
         "+rf=298.257223563"},
    };
    // Paired with the cases by index, so a case added above needs its own point here, or the loop
    // reads past the end of the array.
    const double points[][2] = {{146.5, -33.2}, {-100.25, 40.5}, {135.75, -25.5}, {18.5, 47.25}};
    for (size_t i = 0; i < cases.size(); ++i) {
        platform::ScopedScriptedUi ui;
        CoordinateSystemRecord c = cases[i].record;
        int32_t ierr = -1;
        validate_projection_definition(c, ierr);
        ASSERT_EQ(ierr, 0);
        const double lon = points[i][0], lat = points[i][1];
        // std::to_string keeps six decimals, so the points must have no more: a rounding of
        // 0.0000005 degrees is about 5 cm on the ground, far over the 1 mm limit, and only PROJ
        // would see it. The output is asked for in six decimals for the same reason.
        const auto out = oracle::run("echo '" + std::to_string(lon) + " " + std::to_string(lat) +
                                     "' | cs2cs -f %.6f +proj=longlat +a=6378137 +rf=298.257223563 +to " +
                                     cases[i].proj);
        ASSERT_TRUE(out) << cases[i].proj;
        std::istringstream in(*out);
        double e_proj = 0, n_proj = 0;
        in >> e_proj >> n_proj;
        const int32_t zone = 0;
        double e = 0, n = 0;
        int32_t status = -1;
        // The converters take the record from slot 1 on, as CRDPRM does.
        LL2EN(&lon, &lat, &zone, &e, &n, &c.projection_record[1], &status);
        ASSERT_EQ(status, 0);
        EXPECT_NEAR(e, e_proj, 0.001) << cases[i].proj;
        EXPECT_NEAR(n, n_proj, 0.001) << cases[i].proj;
        double lon_back = 0, lat_back = 0;
        // Goes back from our own e and n, not PROJ's, so this checks the inverse against the
        // forward conversion. 1e-8 degrees is about 1 mm.
        EN2LL(&e, &n, &zone, &lon_back, &lat_back, &c.projection_record[1], &status);
        ASSERT_EQ(status, 0);
        EXPECT_NEAR(lon_back, lon, 1e-8);
        EXPECT_NEAR(lat_back, lat, 1e-8);
    }
}

} // namespace
