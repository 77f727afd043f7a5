/*
 * Holds the shared coordinate system state and turns projection parameters into the numeric
 * projection record, whose slots are numbered from 1. validate_projection_definition checks a
 * definition, then calls complete_projection_record, which hands the parameters to CRDPRM; slot 1,
 * the projection code, finally decides the status. fill_projection_record computes a record with
 * this module's own constants and helper formulas, taking angles in degrees and working in
 * radians.
 */
#include "gridview/coordsys/Module_projections_coordsys.h"

#include <cmath>

#include "common/foundation/Module_API_utilities_folders.h"
#include "numlib/include/quantrel.h"
#include "platform/UiServices.h"

// Indexed by projection code from 0, so entry 3, Lambert Conformal, matches kLambertConformal.
const char* const kProjectionCodeNames[kProjectionCodeCount] = {
    "Local Grid",        "Australian Map Grid", "Universal Transverse Mercator", "Lambert Conformal",
    "Albers Equal Area", "Equidistant Conic",   "EPSG: 3857"};

// Indexed by ellipsoid code from 1 and in step with kEllipsoidConstants: code 20 is WGS84 here and
// 6378137, 298.257223563 there. A new ellipsoid needs the same position in both.
const char* const kEllipsoidCodeNames[kEllipsoidCodeCount + 1] = {"",
                                                                  "Australian National Spheroid",
                                                                  "International Spheroid",
                                                                  "Clark 1866",
                                                                  "Clark 1880",
                                                                  "Bessel 1841",
                                                                  "Airy 1830",
                                                                  "Everest 1830 (1937 Adjustment)",
                                                                  "Fischer 1960",
                                                                  "Fischer 1968",
                                                                  "GRS67",
                                                                  "GRS75",
                                                                  "GRS80/GDA94/MGA94",
                                                                  "Hayford 1910 (International)",
                                                                  "Hough 1956",
                                                                  "Krassovsky 1940",
                                                                  "South American 1969",
                                                                  "WGS60",
                                                                  "WGS66",
                                                                  "WGS72",
                                                                  "WGS84",
                                                                  "Everest 1830 (1967 Adjustment)",
                                                                  "Everest 1830 (Modified)",
                                                                  "Mercator (Spherical)"};

namespace Module_projections {

namespace {

// This module's own constants (the numeric library uses full-precision pi).
constexpr double kDegreeFactor = 0.017453292;
// Not tied to kDegreeFactor, which has fewer digits: 90 degrees becomes 1.57079628, slightly less
// than kPi / 2, so lambert_t stays just above zero at the north pole.
constexpr double kPi = 3.14159265358979;

// Projection codes of the record.
constexpr int32_t kLambertConformal = 3;
constexpr int32_t kAlbersEqualArea = 4;
constexpr int32_t kEquidistantConic = 5;

bool is_conic(int32_t projection) {
    return projection == kLambertConformal || projection == kAlbersEqualArea || projection == kEquidistantConic;
}

struct EllipsoidConstants {
    double a;
    double inverse_flattening;  // 0: a sphere
};

// CRDPRM's ellipsoids by code 1..23.
constexpr EllipsoidConstants kEllipsoidConstants[24] = {
    {0, 0},
    {6378160, 298.25},         {6378388, 297},           {6378206.4, 294.9786982},   {6378249.145, 293.465},
    {6377397.155, 299.1528128}, {6377563.396, 299.3249646}, {6377276.345, 300.8017},  {6378166, 298.3},
    {6378150, 298.3},           {6378160, 298.247167427},  {6378140, 298.257},        {6378137, 298.257222101},
    {6378388, 297},             {6378270, 297},            {6378245, 298.3},          {6378160, 298.25},
    {6378165, 298.3},           {6378145, 298.25},         {6378135, 298.26},         {6378137, 298.257223563},
    {6377298.556, 300.8017},    {6377304.063, 300.8017},   {6378137, 0}};

// The radius of the parallel at phi as a fraction of the semi-major axis: 1 on the equator and, on
// a sphere, simply cos(phi).
double cone_m(double phi, double e2) {
    const double s = std::sin(phi);
    return std::cos(phi) / std::sqrt(1.0 - e2 * s * s);
}

// The conformal latitude term of the Lambert cone: 1 on the equator, falling towards 0 at the
// north pole and growing southwards. With e = 0 the power is 1 and only the tangent remains.
double lambert_t(double phi, double e) {
    const double es = e * std::sin(phi);
    return std::tan(kPi / 4.0 - phi / 2.0) / std::pow((1.0 - es) / (1.0 + es), e / 2.0);
}

// The equal-area latitude term. For a sphere the logarithm would be 0 / 0, so its limit -s is
// used, which makes the result 2 sin(phi), or 1 at 30 degrees.
double albers_q(double phi, double e, double e2) {
    const double s = std::sin(phi);
    const double log_term = e > 0.0 ? std::log((1.0 - e * s) / (1.0 + e * s)) / (2.0 * e) : -s;
    return (1.0 - e2) * (s / (1.0 - e2 * s * s) - log_term);
}

// Distance along the meridian from the equator to phi, by a series kept up to the e2 cubed terms.
// It is negative in the south, and on a sphere it reduces to a * phi.
double meridian_arc(double a, double e2, double phi) {
    const double e4 = e2 * e2, e6 = e4 * e2;
    return a * ((1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * phi -
                (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2.0 * phi) +
                (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4.0 * phi) -
                (35.0 * e6 / 3072.0) * std::sin(6.0 * phi));
}

} // namespace

// One object for the whole program, created at the first call; callers get a reference, so a
// change made by one is seen by the others.
CoordsysState& coordsys_state() {
    static CoordsysState state;
    return state;
}

std::string epsg_definitions_file() {
    return Module_API_utilities::startup_folders().install_folder + "/QOR_EPSG_definitions.dat";
}

// With f = 1 / inverse_flattening this is 2f - f * f, about 0.00669438 for 298.257223563. Zero or
// less means a sphere, and returning early also avoids the division by zero.
double eccentricity_squared(double inverse_flattening) {
    if (inverse_flattening <= 0.0) return 0.0;
    return (2.0 - 1.0 / inverse_flattening) / inverse_flattening;
}

// Writes slots 1, 2 and 8 to 13 for every projection, then either the non-conic or the conic
// group. Slots 0, 3 and 4 are not touched, nor are those of the other group, so a reused array
// keeps old values there.
void fill_projection_record(int32_t& ellipsoid, int32_t projection, int32_t hemisphere, double longitude_origin,
                            double latitude_origin, double standard_parallel_1, double standard_parallel_2,
                            double false_easting, double false_northing, double scale_factor, double zone_width,
                            std::array<double, 21>& r) {
    r[1] = projection;
    r[2] = hemisphere;
    // The parameter is a reference, so the caller's code is corrected too: 0 and 24 both come back
    // as 1.
    if (ellipsoid < 2 || ellipsoid > 23) ellipsoid = 1;
    const EllipsoidConstants& ell = kEllipsoidConstants[ellipsoid];
    const double a = ell.a;
    // These starting values describe a sphere and stand when the inverse flattening is 0;
    // otherwise all four are replaced.
    double f = 0.0, b = a, e2 = 0.0, ep2 = 0.0;
    if (ell.inverse_flattening > 0.0) {
        f = 1.0 / ell.inverse_flattening;
        b = (1.0 - f) * a;
        e2 = 1.0 - (1.0 - f) * (1.0 - f);
        ep2 = 1.0 / ((1.0 - f) * (1.0 - f)) - 1.0;
    }
    const double e = std::sqrt(e2);
    r[8] = a;
    r[9] = b;
    r[10] = e;
    r[11] = e2;
    r[12] = ep2;
    r[13] = f;

    if (!is_conic(projection)) {
        // Stored in degrees as passed, whereas the latitude in slot 7 and the conic longitude in
        // slot 17 are in radians.
        r[5] = longitude_origin;
        r[6] = zone_width;
        r[7] = latitude_origin * kDegreeFactor;
        r[14] = scale_factor;
        r[15] = false_easting;
        r[16] = false_northing;
        return;
    }
    r[15] = false_easting;
    r[16] = false_northing;
    r[17] = longitude_origin * kDegreeFactor;
    const double phi0 = latitude_origin * kDegreeFactor;
    // Sorting the parallels makes the result independent of the order they were given in: 36 and
    // 18 yield the same cone as 18 and 36.
    const double phi1 = std::fmin(standard_parallel_1, standard_parallel_2) * kDegreeFactor;
    const double phi2 = std::fmax(standard_parallel_1, standard_parallel_2) * kDegreeFactor;
    const double m1 = cone_m(phi1, e2), m2 = cone_m(phi2, e2);
    // Equal parallels make the tangent cone, whose constant is the limit
    // sin(phi1) of each formula below (as the numeric library takes it).
    const bool tangent = phi1 == phi2;
    double n = 0.0, k = 0.0, rho0 = 0.0;
    if (projection == kLambertConformal) {
        const double t1 = lambert_t(phi1, e), t2 = lambert_t(phi2, e), t0 = lambert_t(phi0, e);
        // n is the cone constant, k the scale that makes the first parallel true to length, and
        // rho0 the radius at the latitude of origin. On a sphere with both parallels and the
        // origin at 45 degrees, rho0 equals a.
        n = tangent ? std::sin(phi1) : (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
        k = m1 / (n * std::pow(t1, n));
        rho0 = a * k * std::pow(t0, n);
    } else if (projection == kAlbersEqualArea) {
        const double q1 = albers_q(phi1, e, e2), q2 = albers_q(phi2, e, e2), q0 = albers_q(phi0, e, e2);
        n = tangent ? std::sin(phi1) : (m1 * m1 - m2 * m2) / (q2 - q1);
        // On a sphere with both parallels and the origin at 30 degrees, m1 squared is 0.75, n is
        // 0.5 and q1 is 1, so k is 1.25 and rho0 is a * sqrt(0.75) / 0.5, about 1.732 a.
        k = m1 * m1 + n * q1;
        rho0 = a * std::sqrt(k - n * q0) / n;
    } else {
        const double big_m1 = meridian_arc(a, e2, phi1), big_m2 = meridian_arc(a, e2, phi2);
        n = tangent ? std::sin(phi1) : a * (m1 - m2) / (big_m2 - big_m1);
        // The arc is divided by a to keep k free of units; rho0 then shrinks by exactly the arc as
        // the origin moves north.
        k = m1 / n + big_m1 / a;
        rho0 = a * k - meridian_arc(a, e2, phi0);
    }
    r[18] = n;
    r[19] = k;
    r[20] = rho0;
}

// Code 0 or below clears only slot 1, which marks the record as unused; the other slots keep what
// they held.
void complete_projection_record(CoordinateSystemRecord& c) {
    if (c.projection <= 0) {
        c.projection_record[1] = 0.0;
        return;
    }
    CRDPRM(&c.ellipsoid, &c.projection, &c.hemisphere, &c.longitude_origin.value, &c.latitude_origin.value,
           &c.standard_parallel_1.value, &c.standard_parallel_2.value, &c.false_easting.value,
           &c.false_northing.value, &c.scale_factor.value, &c.zone_width, &c.projection_record[1]);
}

// ierr stays -1 and status 0 until the checks pass, and the first failure shows its message and
// returns before the record is touched.
void validate_projection_definition(CoordinateSystemRecord& c, int32_t& ierr) {
    ierr = -1;
    c.status = 0;
    auto fail = [](const char* text) { platform::ui().message_box(text, platform::vbOKOnly, ""); };
    auto outside = [](double v, double limit) { return v < -limit || v > limit; };
    if (c.projection < 0 || c.projection > 6) return fail("The projection is undefined");
    if (is_conic(c.projection)) {
        const double sp1 = c.standard_parallel_1.value, sp2 = c.standard_parallel_2.value;
        if (outside(c.longitude_origin.value, 360.0)) return fail("The Central meridian is invalid");
        if (outside(c.latitude_origin.value, 89.0)) return fail("The Central latitude is invalid");
        // A parallel of -999 or less counts as not given and skips its range check; the test for
        // distinct parallels depends on the first one alone.
        if (sp1 > -999.0 && outside(sp1, 89.0)) return fail("Standard latitude 1 is invalid");
        if (sp2 > -999.0 && outside(sp2, 89.0)) return fail("Standard latitude 2 is invalid");
        if (sp1 > -999.0 && sp1 == sp2) return fail("Standard latitudes 1 and 2 must be distinct");
    } else if (c.projection > 0 && c.projection < 6) {
        // Only codes 1 and 2 get here, as 3 to 5 were taken by the conic branch; 0 and 6 have no
        // parameter checks.
        if (c.zone_number < 0) return fail("The zone number is invalid");
        if (outside(c.zone_width, 360.0) || c.zone_width < 0.0) return fail("The zone width value is invalid");
    }
    complete_projection_record(c);
    ierr = 0;
    // A local grid passes with ierr 0 yet keeps status 0, because its slot 1 was cleared.
    if (c.projection_record[1] > 0.0) c.status = -1;
}

} // namespace Module_projections
