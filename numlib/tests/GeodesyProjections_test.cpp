// Projection record, point and line conversions, datum shifts: the record's
// edge cases, and PROJ (cs2cs, cct) as the independent oracle of every
// projection and of the coordinate-frame datum shift.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

// Checks coordinate projections and datum shifts that are driven by a twenty-value parameter
// record. CRDPRM fills the record first; LL2EN, EN2LL, their line forms and the edge searches then
// read it, with the zone passed separately. Random points are projected, compared with cs2cs for a
// matching PROJ string and converted back, and the datum test does the same with DEFINE_DATUM,
// CONVERT_DATUM and cct. Scalars go in and out by address, so inputs sit in named variables. Slots
// count from 1 through slot(), one higher than the index into r.
struct Record {
    double r[20] = {};
    double slot(int k) const { return r[k - 1]; }
};

// Takes its values by copy so that CRDPRM, which wants addresses and may write a corrected
// ellipsoid code back, works on locals and not on the caller's data. The hemisphere is fixed at 2,
// so a southern false northing such as 10000000 has to be given in fn.
Record make_record(int32_t ellipsoid, int32_t projection, double lon0, double lat0, double spar1, double spar2,
                   double fe, double fn, double k0 = 0.9996, double zone_width = 6.0)
{
    Record rec;
    const int32_t hemisphere = 2;
    CRDPRM(&ellipsoid, &projection, &hemisphere, &lon0, &lat0, &spar1, &spar2, &fe, &fn, &k0, &zone_width, rec.r);
    return rec;
}

TEST(GeodesyRecordTest, EllipsoidCodesAndSlots)
{
    // Four codes outside the accepted table, and 1 itself, end as ellipsoid 1. CRDPRM writes the
    // replacement back through its first argument, hence the copy into e. r[7] is slot 8, the
    // semi-major axis, and r[12] is slot 13, the flattening.
    for (int32_t code : {0, 1, 24, -5}) {
        int32_t e = code;
        const int32_t p = 2, h = 1;
        const double zero = 0, k0 = 0.9996, zw = 6;
        double r[20] = {};
        CRDPRM(&e, &p, &h, &zero, &zero, &zero, &zero, &zero, &zero, &k0, &zw, r);
        EXPECT_EQ(e, 1);
        EXPECT_EQ(r[7], 6378160.0);
        EXPECT_DOUBLE_EQ(r[12], 1.0 / 298.25);
    }
    // For GRS80 the derived slots are the semi-minor axis (9), the first eccentricity squared (11)
    // and the second (12). Slot 5 keeps the central meridian of zone 1 in degrees, from which
    // six-degree zones count: zone 55 lies at -177 + 54 * 6 = 147.
    const Record grs80 = make_record(12, 2, -177, 0, 0, 0, 500000, 10000000);
    EXPECT_NEAR(grs80.slot(9), 6356752.31414036, 1e-7);
    EXPECT_NEAR(grs80.slot(11), 0.00669438002290079, 1e-16);
    EXPECT_NEAR(grs80.slot(12), 0.00673949677547903, 1e-16);
    EXPECT_EQ(grs80.slot(5), -177.0);
    // On a sphere both axes are equal, so slot 9 repeats the radius and the eccentricity and
    // flattening slots 10 to 13 must be exactly 0, not merely small.
    const Record sphere = make_record(23, 6, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(sphere.slot(9), 6378137.0);
    for (int k = 10; k <= 13; ++k)
        EXPECT_EQ(sphere.slot(k), 0.0);
    // The order of the standard parallels does not matter.
    const Record a = make_record(12, 3, 134, 0, -36, -18, 0, 0);
    const Record b = make_record(12, 3, 134, 0, -18, -36, 0, 0);
    // Compares with exact equality, which holds if the parallels are put in one order before
    // anything is computed from them; the same formulas run on swapped inputs could differ in the
    // last bits.
    for (int k = 1; k <= 20; ++k)
        EXPECT_EQ(a.slot(k), b.slot(k)) << k;
    // A conic record leaves the Transverse Mercator slots alone and vice versa.
    Record c;
    // None of the arguments below equals 7, so a slot that still holds 7 after a call was not
    // written by it.
    for (double& v : c.r)
        v = 7.0;
    int32_t e = 12, p = 3, h = 2;
    const double lon0 = 134, lat0 = -10, s1 = -20, s2 = -30, fe = 1, fn = 2, k0 = 1, zw = 6;
    CRDPRM(&e, &p, &h, &lon0, &lat0, &s1, &s2, &fe, &fn, &k0, &zw, c.r);
    EXPECT_EQ(c.slot(5), 7.0);
    EXPECT_EQ(c.slot(14), 7.0);
    // The record is deliberately not refilled between the calls: slot 17 can hold the conic origin
    // longitude in radians, 134 / 57.29578 = 2.3387, only if the Transverse Mercator call left it
    // alone. The expected value divides by 180/pi because multiplying by pi/180 can round
    // differently, and the comparison is exact.
    p = 2;
    CRDPRM(&e, &p, &h, &lon0, &lat0, &s1, &s2, &fe, &fn, &k0, &zw, c.r);
    EXPECT_EQ(c.slot(17), lon0 / (180.0 / 3.141592653589793));  // left from the conic call
}

TEST(GeodesyRecordTest, MeridianDistanceOnASphereIsAPhi)
{
    // With zero eccentricity the meridian arc is a circle's arc, here 6371000 * 0.7 = 4459700 m,
    // so the terms in e2 must all vanish.
    const double a = 6371000.0, e2 = 0.0, phi = 0.7;
    double m = 0;
    MERID(&a, &e2, &phi, &m);
    EXPECT_DOUBLE_EQ(m, a * phi);
}

// One projection described twice, as a record and as a PROJ string. Both must be changed together,
// or the comparison measures the difference between two projections. A zone of 0 goes with the
// projections that have no zones.
struct ProjectionCase {
    const char* name;
    Record rec;
    int32_t zone;
    std::string proj;  // the same projection in PROJ's terms
    double lon0, lat0;    // centre of the test points
    double span;          // +-degrees around it
    double bound = 1e-3;        // metres from PROJ, worst point
    double round_trip = 1e-8;   // degrees back, worst point
};

std::vector<ProjectionCase> projection_cases()
{
    // The conic and Mercator rows leave k0 at make_record's 0.9996 while their PROJ strings carry
    // no such scale. Agreement within a millimetre therefore also shows that k0 does not enter
    // these projections; the Transverse Mercator rows without zones pass 1.0 to match +k_0=1.
    return {
        {"utm55", make_record(12, 2, -177, 0, 0, 0, 500000, 10000000), 55,
         "+proj=utm +zone=55 +south +ellps=GRS80", 147, -35, 3.0},
        {"tm_nozone", make_record(20, 7, 21, 0, 0, 0, 100000, 0, 1.0), 0,
         "+proj=tmerc +lon_0=21 +lat_0=0 +k_0=1 +x_0=100000 +y_0=0 +ellps=WGS84", 21, 50, 2.0},
        // Far from the central meridian, where the series' highest terms count
        // and PROJ's exact transverse Mercator parts from them: the series' own
        // worst here is 0.033 m from PROJ and 1.0e-5 degrees back.
        {"tm_wide", make_record(20, 7, 21, 0, 0, 0, 100000, 0, 1.0), 0,
         "+proj=tmerc +lon_0=21 +lat_0=0 +k_0=1 +x_0=100000 +y_0=0 +ellps=WGS84", 21, 50, 14.0, 0.05, 2e-5},
        {"lambert", make_record(12, 3, 134, -32, -36, -18, 1000000, 2000000), 0,
         "+proj=lcc +lat_1=-36 +lat_2=-18 +lat_0=-32 +lon_0=134 +x_0=1000000 +y_0=2000000 +ellps=GRS80", 134,
         -27, 15.0},
        {"albers", make_record(3, 4, -96, 23, 29.5, 45.5, 0, 0), 0,
         "+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 +x_0=0 +y_0=0 +ellps=clrk66", -96, 37, 15.0},
        {"equidistant", make_record(20, 5, 10, 40, 35, 55, 0, 0), 0,
         "+proj=eqdc +lat_1=35 +lat_2=55 +lat_0=40 +lon_0=10 +x_0=0 +y_0=0 +ellps=WGS84", 10, 45, 15.0},
        {"mercator", make_record(23, 6, 0, 0, 0, 0, 0, 0), 0,
         "+proj=merc +a=6378137 +b=6378137 +lon_0=0 +x_0=0 +y_0=0 +k=1", 0, 0, 80.0},
    };
}

TEST(GeodesyProjectionTest, SameGridCoordinatesAsProjAndRoundTrips)
{
    testsupport::TempDir dir;
    for (const ProjectionCase& c : projection_cases()) {
        // A new engine with a fixed seed for each case gives a case the same points whatever rows
        // stand before it, so adding or removing a row does not move the others' worst values.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<double> lon, lat;
        for (int i = 0; i < 200; ++i) {
            lon.push_back(c.lon0 + c.span * u(random));
            // Latitude spread is capped at 9 degrees however wide the longitudes go: the wide
            // Transverse Mercator case covers latitudes 41 to 59, and Mercator covers 80 degrees
            // of longitude on each side but latitudes -9 to 9.
            lat.push_back(c.lat0 + std::min(c.span, 9.0) * u(random));
        }
        std::ostringstream text;
        // Seventeen significant digits bring a double back unchanged from text, so cs2cs starts
        // from the very points that LL2EN gets.
        text.precision(17);
        for (std::size_t i = 0; i < lon.size(); ++i)
            text << lon[i] << ' ' << lat[i] << '\n';
        const std::string input = dir.write(std::string(c.name) + ".txt", text.str());
        // Cuts the ellipsoid out of the projection string so that both sides of cs2cs use the same
        // one and the result is projection alone. For utm55 this yields "+ellps=GRS80"; for
        // Mercator "+a=6378137", to which +b is added. If no space follows, find gives npos and
        // substr runs to the end of the string.
        const std::size_t shape = c.proj.find("+ellps") != std::string::npos ? c.proj.find("+ellps") : c.proj.find("+a=");
        const std::string ellipsoid = c.proj.substr(shape, c.proj.find(' ', shape) - shape) +
                                      (c.proj.find("+b=") != std::string::npos ? " +b=6378137" : "");
        const auto out = oracle::run("cs2cs -f %.6f +proj=longlat " + ellipsoid + " +to " + c.proj + " " + input);
        ASSERT_TRUE(out.has_value()) << "cs2cs (proj-bin) is missing";
        const auto lines = oracle::lines_of(*out);
        // Must hold before the loop, which pairs output line i with input point i. Six printed
        // decimals are a micrometre, far below the tightest bound of 1e-3 m.
        ASSERT_EQ(lines.size(), lon.size()) << c.name;
        double worst = 0, worst_back = 0;
        for (std::size_t i = 0; i < lon.size(); ++i) {
            double e = 0, n = 0, pe = 0, pn = 0;
            int32_t status = -1;
            LL2EN(&lon[i], &lat[i], &c.zone, &e, &n, c.rec.r, &status);
            ASSERT_EQ(status, 0) << c.name;
            std::istringstream(lines[i]) >> pe >> pn;
            worst = std::max({worst, std::fabs(e - pe), std::fabs(n - pn)});
            // The way back starts from LL2EN's own unrounded result and not from PROJ's, so
            // worst_back measures how well the two routines undo each other. Its usual bound of
            // 1e-8 degrees is about 1.1 mm on the ground.
            double lon2 = 0, lat2 = 0;
            EN2LL(&e, &n, &c.zone, &lon2, &lat2, c.rec.r, &status);
            ASSERT_EQ(status, 0) << c.name;
            worst_back = std::max({worst_back, std::fabs(lon2 - lon[i]), std::fabs(lat2 - lat[i])});
        }
        EXPECT_LE(worst, c.bound) << c.name;
        EXPECT_LE(worst_back, c.round_trip) << c.name;
    }
}

TEST(GeodesyProjectionTest, RefusalsAndWrapping)
{
    const Record utm = make_record(12, 2, -177, 0, 0, 0, 500000, 10000000);
    struct Case {
        double lat;
        int32_t zone;
        int32_t status;
    };
    // The latitude limit of 89.9 is itself accepted and holds on both sides of the equator. Zone
    // 60 is the last one accepted, while a negative zone such as -3 is not refused. The -7 put
    // into e shows that a refused call leaves its output alone.
    for (const Case& c : {Case{89.9, 55, 0}, Case{89.90001, 55, 1}, Case{-89.90001, 55, 1}, Case{10, 61, 1},
                          Case{10, 60, 0}, Case{10, -3, 0}}) {
        double e = -7, n = -7, lon = 150;
        int32_t status = -1;
        LL2EN(&lon, &c.lat, &c.zone, &e, &n, utm.r, &status);
        EXPECT_EQ(status, c.status) << c.lat << ' ' << c.zone;
        if (status != 0)
            EXPECT_EQ(e, -7.0);
    }
    // A negative zone width is refused for codes 2 and below only; a width of 0 is a zone width.
    struct WidthCase {
        int32_t code;
        double zone_width;
        int32_t status;
    };
    for (const WidthCase& c : {WidthCase{2, 0.0, 0}, WidthCase{2, -6.0, 1}, WidthCase{1, -0.5, 1},
                               WidthCase{7, -6.0, 0}}) {
        // LL2EN has no width argument: the width reaches it through the record, so each case needs
        // a record of its own. The point itself is an ordinary one, which leaves the width and the
        // code as the cause of a refusal.
        const Record rec = make_record(12, c.code, -177, 0, 0, 0, 500000, 10000000, 0.9996, c.zone_width);
        double e = -7, n = -7, lon = 150, lat = -30;
        const int32_t zone = 55;
        int32_t status = -1;
        LL2EN(&lon, &lat, &zone, &e, &n, rec.r, &status);
        EXPECT_EQ(status, c.status) << c.code << ' ' << c.zone_width;
        if (status != 0)
            EXPECT_EQ(e, -7.0);
    }
    // Projection code 0 is refused by LL2EN even for a point half a degree from the origin
    // longitude.
    const Record local = make_record(12, 0, 3, 0, 0, 0, 0, 0, 1.0);
    double e = 0, n = 0, lon = 3.5, lat = 10;
    int32_t zone = 0, status = -1;
    LL2EN(&lon, &lat, &zone, &e, &n, local.r, &status);
    EXPECT_EQ(status, 1);
    // Transverse Mercator: longitude 359 around a central meridian of 3 is 4 degrees west.
    const Record tm = make_record(20, 7, 3, 0, 0, 0, 0, 0, 1.0);
    // Less the central meridian these are 356 and -4 degrees, the same direction. Without
    // wrapping, the first would go into the series as 356 and give a quite different easting.
    double e1 = 0, n1 = 0, e2 = 0, n2 = 0, l1 = 359, l2 = -1;
    LL2EN(&l1, &lat, &zone, &e1, &n1, tm.r, &status);
    LL2EN(&l2, &lat, &zone, &e2, &n2, tm.r, &status);
    EXPECT_NEAR(e1, e2, 1e-6);
    // Spherical Mercator does not wrap: 3a east is 171.887... degrees.
    const Record merc = make_record(23, 6, 0, 0, 0, 0, 0, 0);
    // On a sphere the longitude is easting over radius, here 3 radians. The record's k0 is 0.9996,
    // and using it would give 171.956 degrees instead of 171.887.
    double east = 3 * 6378137.0, north = 0;
    EN2LL(&east, &north, &zone, &lon, &lat, merc.r, &status);
    EXPECT_NEAR(lon, 3 * 180.0 / 3.141592653589793, 1e-9);
}

TEST(GeodesyProjectionTest, LineConversionsMarkFailedPoints)
{
    const Record utm = make_record(12, 2, -177, 0, 0, 0, 500000, 10000000);
    // The arrays are converted in place, longitudes becoming eastings and latitudes northings. The
    // middle point lies beyond the 89.9 limit, and as the line form has no status argument, both
    // its values become -1e32. The checks on the points around it show that the failure does not
    // spoil its neighbours.
    std::vector<double> x = {147.0, 147.5, 148.0}, y = {-35.0, 89.95, -36.0};
    const int32_t n = 3, zone = 55;
    LL2EN_LINE(&n, x.data(), y.data(), &zone, utm.r);
    EXPECT_EQ(x[1], -1.0e32);
    EXPECT_EQ(y[1], -1.0e32);
    EN2LL_LINE(&n, x.data(), y.data(), &zone, utm.r);
    EXPECT_NEAR(x[0], 147.0, 1e-8);
    EXPECT_NEAR(y[2], -36.0, 1e-8);
    std::vector<float> xf = {147.0f, 148.0f}, yf = {-35.0f, -36.0f};
    const int32_t two = 2;
    LL2EN_LINE_4(&two, xf.data(), yf.data(), &zone, utm.r);
    double e = 0, nn = 0, lon = 148, lat = -36;
    int32_t status;
    LL2EN(&lon, &lat, &zone, &e, &nn, utm.r, &status);
    // Whole degrees are exact in single precision, so both forms start from equal inputs. Exact
    // equality then asks the float form to work in double and round once, at the end.
    EXPECT_EQ(xf[1], static_cast<float>(e));
}

TEST(GeodesyProjectionTest, EdgeSearchesMeetTheWindow)
{
    const Record utm = make_record(12, 2, -177, 0, 0, 0, 500000, 10000000);
    const int32_t zone = 55;
    // A window whose geographic limits are those of its grid corners near the centre line.
    double window[8] = {400000, 600000, 6000000, 6200000, 145.9, 148.1, -36.1, -34.2};
    // In window come the easting limits, the northing limits, the longitude limits and the
    // latitude limits, in that order. Each search below holds one coordinate fixed and overwrites
    // the two start values with the places where that line meets a pair of limits; the result is
    // then checked by converting it the other way.
    const float tol = 1.0f;
    double north = 6100000, east1 = 450000, east2 = 550000;
    CLCEST(window, &tol, &zone, utm.r, &north, &east1, &east2);
    double lon = 0, lat = 0;
    int32_t status;
    EN2LL(&east1, &north, &zone, &lon, &lat, utm.r, &status);
    // 1e-5 degrees of longitude is roughly 0.9 m at this latitude.
    EXPECT_NEAR(lon, 145.9, 1e-5);
    EN2LL(&east2, &north, &zone, &lon, &lat, utm.r, &status);
    EXPECT_NEAR(lon, 148.1, 1e-5);
    // Both latitudes start from the same -35 and still end on opposite edges, the first on the
    // lower northing and the second on the upper.
    double lat1 = -35, lat2 = -35, lonf = 147;
    CLCLAT(window, &tol, &zone, utm.r, &lonf, &lat1, &lat2);
    double e = 0, n = 0;
    LL2EN(&lonf, &lat1, &zone, &e, &n, utm.r, &status);
    EXPECT_NEAR(n, 6000000, 1e-3);
    LL2EN(&lonf, &lat2, &zone, &e, &n, utm.r, &status);
    EXPECT_NEAR(n, 6200000, 1e-3);
    // Along the zone's central meridian to the window's latitudes, and along
    // a parallel to its eastings.
    double east = 500000, north1 = 6050000, north2 = 6150000;
    CLCNTH(window, &tol, &zone, utm.r, &east, &north1, &north2);
    EN2LL(&east, &north1, &zone, &lon, &lat, utm.r, &status);
    EXPECT_NEAR(lat, -36.1, 1e-7);
    EN2LL(&east, &north2, &zone, &lon, &lat, utm.r, &status);
    EXPECT_NEAR(lat, -34.2, 1e-7);
    double latf = -35, lon1 = 146.5, lon2 = 147.5;
    CLCLON(window, &tol, &zone, utm.r, &latf, &lon1, &lon2);
    LL2EN(&lon1, &latf, &zone, &e, &n, utm.r, &status);
    EXPECT_NEAR(e, 400000, 1e-3);
    LL2EN(&lon2, &latf, &zone, &e, &n, utm.r, &status);
    EXPECT_NEAR(e, 600000, 1e-3);
}

TEST(GeodesyDatumTest, SameShiftAsProjCoordinateFrameHelmert)
{
    int32_t direction = 0;
    const Record grs80 = make_record(12, 2, -177, 0, 0, 0, 500000, 10000000);
    const Record intl = make_record(2, 2, -177, 0, 0, 0, 500000, 10000000);
    // Shifts in metres, rotations in arc seconds and scale in parts per million. The same seven
    // numbers are written out again in the cct command below and must stay equal to these.
    const double dx = -117.763, dy = -51.51, dz = 139.061, rx = -0.292, ry = -0.443, rz = -0.277, ds = -0.191;
    double datum[17] = {};
    DEFINE_DATUM(&dx, &dy, &dz, &rx, &ry, &rz, &ds, datum);
    testsupport::TempDir dir;
    std::ostringstream text;
    text.precision(17);
    std::vector<std::array<double, 3>> points;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 0; i < 100; ++i) {
        // The elements of a braced list are evaluated from left to right, so longitude, latitude
        // and height take their random numbers in that order.
        points.push_back({180.0 * u(random), 89.0 * u(random), 5000.0 * u(random)});
        text << points.back()[0] << ' ' << points.back()[1] << ' ' << points.back()[2] << '\n';
    }
    const std::string input = dir.write("points.txt", text.str());
    // Goes from geodetic to cartesian on GRS80, through the Helmert shift, and back to geodetic on
    // the International ellipsoid. The coordinate_frame convention fixes the sign of the
    // rotations, and +exact asks for the full rotation matrix in place of the small-angle one.
    const auto out = oracle::run(
        "cct -d 12 +proj=pipeline +step +proj=cart +ellps=GRS80 +step +proj=helmert +x=-117.763 +y=-51.51 "
        "+z=139.061 +rx=-0.292 +ry=-0.443 +rz=-0.277 +s=-0.191 +convention=coordinate_frame +exact +step +inv "
        "+proj=cart +ellps=intl " + input);
    ASSERT_TRUE(out.has_value()) << "cct (proj-bin) is missing";
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        double lon1 = points[i][0], lat1 = points[i][1], h1 = points[i][2], lon2 = 0, lat2 = 0, h2 = 0;
        CONVERT_DATUM(&direction, &lon1, &lat1, &h1, grs80.r, &lon2, &lat2, &h2, intl.r, datum);
        double plon, plat, ph;
        std::istringstream(lines[i]) >> plon >> plat >> ph;
        // The one-step inverse is good to about a millimetre at these heights.
        EXPECT_NEAR(lon2, plon, 1e-8);
        EXPECT_NEAR(lat2, plat, 1e-8);
        EXPECT_NEAR(h2, ph, 1e-3);
        // Back again.
        const int32_t back = -1;
        // The argument order stays the same for the way back: direction -1 makes the second point
        // the input and the first the output, so the zeros here are overwritten.
        double lon0 = 0, lat0 = 0, h0 = 0;
        CONVERT_DATUM(&back, &lon0, &lat0, &h0, grs80.r, &lon2, &lat2, &h2, intl.r, datum);
        EXPECT_NEAR(lon0, points[i][0], 1e-9);
        EXPECT_NEAR(lat0, points[i][1], 1e-9);
        EXPECT_NEAR(h0, points[i][2], 1e-4);
    }
}

TEST(GeodesyDatumTest, RecordDerivedOnFirstUseAndIdentity)
{
    const double zero = 0, one_second = 1;
    double datum[17];
    DEFINE_DATUM(&zero, &zero, &zero, &zero, &zero, &one_second, &zero, datum);
    // A one-second turn about Z fills two mirrored matrix places with opposite signs. A point at X
    // = 6378137 m thereby gets Y of about -30.9 m, which is why the longitude below must be
    // negative.
    EXPECT_DOUBLE_EQ(datum[9], std::sin(4.84813681109536e-6));
    EXPECT_DOUBLE_EQ(datum[11], -std::sin(4.84813681109536e-6));
    // A point on the X axis moves to a small negative Y.
    const Record wgs = make_record(20, 2, 0, 0, 0, 0, 0, 0);
    int32_t forward = 0;
    double lon = 0, lat = 0, h = 0, lon2, lat2, h2;
    CONVERT_DATUM(&forward, &lon, &lat, &h, wgs.r, &lon2, &lat2, &h2, wgs.r, datum);
    EXPECT_LT(lon2, 0.0);
    // Seven parameters are given and the other ten places are zero. The first conversion with such
    // a record has to derive the rest and store it in raw, which must then match, place by place,
    // what DEFINE_DATUM wrote into full.
    double raw[17] = {1, 2, 3, 0.1, 0.2, 0.3, 1.5};
    double full[17];
    DEFINE_DATUM(&raw[0], &raw[1], &raw[2], &raw[3], &raw[4], &raw[5], &raw[6], full);
    double a1 = 10, b1 = 20, c1 = 30, a2, b2, c2, a3, b3, c3;
    CONVERT_DATUM(&forward, &a1, &b1, &c1, wgs.r, &a2, &b2, &c2, wgs.r, raw);
    CONVERT_DATUM(&forward, &a1, &b1, &c1, wgs.r, &a3, &b3, &c3, wgs.r, full);
    EXPECT_EQ(a2, a3);
    EXPECT_EQ(c2, c3);
    for (int k = 0; k < 17; ++k)
        EXPECT_EQ(raw[k], full[k]);
    // Identity on one ellipsoid from -500 m to 50 km, and the earth's centre does not crash.
    DEFINE_DATUM(&zero, &zero, &zero, &zero, &zero, &zero, &zero, datum);
    for (double height : {-500.0, 0.0, 50000.0}) {
        double x = 17, y = -63, hh = height;
        CONVERT_DATUM(&forward, &x, &y, &hh, wgs.r, &lon2, &lat2, &h2, wgs.r, datum);
        EXPECT_NEAR(lon2, 17, 1e-10);
        EXPECT_NEAR(lat2, -63, 1e-10);
        EXPECT_NEAR(h2, height, 1e-5);
    }
    // At the pole the cosine of the latitude vanishes, so a height found by dividing by it would
    // fail. The longitude is not checked, as it has no meaning there.
    double pole_lat = 90;
    CONVERT_DATUM(&forward, &lon, &pole_lat, &h, wgs.r, &lon2, &lat2, &h2, wgs.r, datum);
    EXPECT_NEAR(lat2, 90.0, 1e-10);
    EXPECT_NEAR(h2, 0.0, 1e-5);
    // The earth's centre (a metres below 0, 0) comes back as the point a metres below 0, 0.
    double centre_lon = 0, centre_lat = 0, centre_h = -wgs.slot(8);
    CONVERT_DATUM(&forward, &centre_lon, &centre_lat, &centre_h, wgs.r, &lon2, &lat2, &h2, wgs.r, datum);
    EXPECT_EQ(lon2, 0.0);
    EXPECT_EQ(lat2, 0.0);
    EXPECT_EQ(h2, -wgs.slot(8));
}

} // namespace
