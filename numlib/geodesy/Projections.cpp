// Projection record and point conversions (see Projections.h for the record's
// layout and the references).
#include "numlib/geodesy/Projections.h"

#include <cmath>

#include "quantrel.h"

namespace geodesy {

namespace {

// Slot k of a record (1-based, as the record is documented).
inline double slot(const double* record, int k)
{
    return record[k - 1];
}

int projection_code(const double* record)
{
    return static_cast<int>(std::round(slot(record, 1)));  // halves away from zero
}

// Snyder 15-9: t(phi) of the Lambert conformal conic.
double lambert_t(double phi, double e)
{
    const double es = e * std::sin(phi);
    return std::tan(kPi / 4.0 - phi / 2.0) / std::pow((1.0 - es) / (1.0 + es), e / 2.0);
}

// Snyder 14-12 (3-12): q(phi) of the Albers conic, with its spherical limit 2 sin(phi).
double albers_q(double phi, double e, double e2)
{
    const double s = std::sin(phi);
    // The ellipsoidal form divides by 2e, so a sphere needs this separate branch.
    if (e == 0.0)
        return 2.0 * s;
    return (1.0 - e2) * (s / (1.0 - e2 * s * s) - (1.0 / (2.0 * e)) * std::log((1.0 - e * s) / (1.0 + e * s)));
}

// Snyder 14-15: m(phi) = cos(phi) / sqrt(1 - e^2 sin^2(phi)).
double cone_m(double phi, double e2)
{
    const double s = std::sin(phi);
    return std::cos(phi) / std::sqrt(1.0 - e2 * s * s);
}

// The meridian distance in the expanded order, as the conic set-up and the
// equidistant conic evaluate it.
double meridian_distance_expanded(double a, double e2, double phi)
{
    // The same series as meridian_distance, through e^6, with the coefficients multiplied out. The
    // two agree algebraically but can differ in the last bits, so swapping one for the other
    // changes results slightly.
    const double e4 = e2 * e2, e6 = e4 * e2;
    return a * ((1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * phi -
                (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2.0 * phi) +
                (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4.0 * phi) -
                (35.0 * e6 / 3072.0) * std::sin(6.0 * phi));
}

// Iterations of the inverse conics stop on a change below this (radians).
constexpr double kConicTolerance = 1.0e-12;
constexpr int kConicIterations = 100;
// The footpoint latitude of the inverse Transverse Mercator: a residual still
// above the tolerance at the 98th evaluation fails the point.
constexpr int kFootpointEvaluations = 98;

} // namespace

// The code is corrected in the caller's variable as well: 0, 24 or -5 all come back as 1, and
// CRDPRM passes this change on to its own caller.
Ellipsoid ellipsoid_of(int32_t& code)
{
    static constexpr Ellipsoid table[24] = {
        {6378160.0, 298.25},           // 0: unused (code 1 stands for every code outside 2..23)
        {6378160.0, 298.25},           // 1 Australian National Spheroid
        {6378388.0, 297.0},            // 2 International
        {6378206.4, 294.9786982},      // 3 Clark 1866
        {6378249.145, 293.465},        // 4 Clark 1880
        {6377397.155, 299.1528128},    // 5 Bessel 1841
        {6377563.396, 299.3249646},    // 6 Airy 1830
        {6377276.345, 300.8017},       // 7 Everest 1830 (1937 Adjustment)
        {6378166.0, 298.3},            // 8 Fischer 1960
        {6378150.0, 298.3},            // 9 Fischer 1968
        {6378160.0, 298.247167427},    // 10 GRS67
        {6378140.0, 298.257},          // 11 GRS75
        {6378137.0, 298.257222101},    // 12 GRS80
        {6378388.0, 297.0},            // 13 Hayford 1910
        {6378270.0, 297.0},            // 14 Hough 1956
        {6378245.0, 298.3},            // 15 Krassovsky 1940
        {6378160.0, 298.25},           // 16 South American 1969
        {6378165.0, 298.3},            // 17 WGS60
        {6378145.0, 298.25},           // 18 WGS66
        {6378135.0, 298.26},           // 19 WGS72
        {6378137.0, 298.257223563},    // 20 WGS84
        {6377298.556, 300.8017},       // 21 Everest 1830 (1967 Adjustment)
        {6377304.063, 300.8017},       // 22 Everest 1830 (Modified)
        {6378137.0, 0.0},              // 23 sphere (spherical Mercator)
    };
    if (code < 2 || code > 23)
        code = 1;
    return table[code];
}

// Slots 3 and 4 are not written, the conics leave 5, 6, 7 and 14 alone, and the other projections
// leave 17 to 20 alone, so a reused buffer keeps old values there. The record must have room for
// 20 doubles.
void fill_projection_record(int32_t& ellipsoid, int32_t projection, int32_t hemisphere, double lon0, double lat0,
                            double spar1, double spar2, double false_e, double false_n, double k0, double zone_width,
                            double* r)
{
    auto set = [r](int k, double v) { r[k - 1] = v; };
    set(1, projection);
    set(2, hemisphere);
    const Ellipsoid ell = ellipsoid_of(ellipsoid);
    const double a = ell.a;
    set(8, a);
    double f = 0.0, b = a, e2 = 0.0, ep2 = 0.0;
    // An inverse flattening of 0 marks a sphere; skipping the block avoids the division and leaves
    // f, e2 and ep2 at 0 and b equal to a. For WGS84 the block gives f = 0.00335281, b =
    // 6356752.314 and e2 = 0.00669438.
    if (ell.inverse_flattening > 0.0) {
        f = 1.0 / ell.inverse_flattening;
        b = (1.0 - f) * a;
        e2 = 1.0 - (1.0 - f) * (1.0 - f);
        ep2 = 1.0 / ((1.0 - f) * (1.0 - f)) - 1.0;
    }
    const double e = std::sqrt(e2);
    set(13, f);
    set(9, b);
    set(11, e2);
    set(10, e);
    set(12, ep2);

    if (projection == kLambertConformal || projection == kAlbersEqualArea || projection == kEquidistantConic) {
        set(15, false_e);
        set(16, false_n);
        set(17, lon0 / kDegreesPerRadian);
        const double phi0 = lat0 / kDegreesPerRadian;
        // Sorting the parallels makes the result independent of the order given: 45 and 33 become
        // phi1 = 33 and phi2 = 45 degrees.
        const double phi1 = std::fmin(spar1, spar2) / kDegreesPerRadian;
        const double phi2 = std::fmax(spar1, spar2) / kDegreesPerRadian;
        const double m1 = cone_m(phi1, e2), m2 = cone_m(phi2, e2);
        // Equal parallels: the tangent cone, whose constant is the limit sin(phi1)
        // of all three formulas.
        const bool tangent = phi1 == phi2;
        // In each branch k is chosen so that rho at phi1 equals a * m1 / n, which makes that
        // parallel true to scale. rho0 is the radius at the latitude origin and must use the same
        // formula as geographic_to_grid, or the origin would not land on the false northing.
        double n = 0.0, k = 0.0, rho0 = 0.0;
        if (projection == kLambertConformal) {
            const double t1 = lambert_t(phi1, e), t2 = lambert_t(phi2, e), t0 = lambert_t(phi0, e);
            // With equal parallels both differences are 0 and the quotient would be NaN, hence the
            // tangent case. On a sphere with parallels 33 and 45 degrees, m1 / m2 = 1.186 and t1 /
            // t2 = 1.311, so n = ln 1.186 / ln 1.311 = 0.630.
            n = tangent ? std::sin(phi1) : (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
            k = m1 / (n * std::pow(t1, n));
            rho0 = a * k * std::pow(t0, n);
        } else if (projection == kAlbersEqualArea) {
            const double q1 = albers_q(phi1, e, e2), q2 = albers_q(phi2, e, e2), q0 = albers_q(phi0, e, e2);
            n = tangent ? std::sin(phi1) : (m1 * m1 - m2 * m2) / (q2 - q1);
            k = m1 * m1 + n * q1;
            rho0 = a * std::sqrt(k - n * q0) / n;
        } else {
            const double big_m1 = meridian_distance_expanded(a, e2, phi1);
            const double big_m2 = meridian_distance_expanded(a, e2, phi2);
            n = tangent ? std::sin(phi1) : a * (m1 - m2) / (big_m2 - big_m1);
            k = m1 / n + big_m1 / a;
            rho0 = a * k - meridian_distance_expanded(a, e2, phi0);
        }
        set(18, n);
        set(19, k);
        set(20, rho0);
        return;
    }
    set(5, lon0);
    set(6, zone_width);
    set(7, lat0 / kDegreesPerRadian);
    set(14, k0);
    set(15, false_e);
    set(16, false_n);
}

// The series is nested in powers of e2 and is odd in phi, so southern latitudes give negative
// distances. Both Transverse Mercator directions call it, so the footpoint search inverts the same
// function that the forward conversion uses.
double meridian_distance(double a, double e2, double phi)
{
    return a * ((1.0 + e2 * (-0.25 + e2 * (-3.0 / 64.0 - 5.0 * e2 / 256.0))) * phi +
                e2 * (e2 * ((15.0 / 256.0) * (1.0 + 3.0 * e2 / 4.0) * std::sin(4.0 * phi) -
                            (35.0 / 3072.0) * e2 * std::sin(6.0 * phi)) -
                      (3.0 / 8.0) * (1.0 + e2 * (0.25 + 15.0 * e2 / 128.0)) * std::sin(2.0 * phi)));
}

int32_t geographic_to_grid(double lon, double lat, int32_t zone, const double* r, double& easting, double& northing)
{
    const int code = projection_code(r);
    // These limits apply to all projections, even those that ignore the zone, and are tested
    // before any output is written. Keeping latitude off the poles also keeps cos(phi) from
    // vanishing in s / c below. The limit is the float 89.9 widened to double, about 89.9000015,
    // so 89.900001 still passes. The conics never write slot 6, hence the test on the code.
    if (std::fabs(lat) > kLatitudeLimit || zone > 60 || code == kLocalGrid || (code <= 2 && slot(r, 6) < 0.0))
        return kPointRefused;
    const double a = slot(r, 8), e = slot(r, 10), e2 = slot(r, 11);
    const double phi = lat / kDegreesPerRadian;
    if (code == kSphericalMercator) {
        easting = slot(r, 15) + a * (lon - slot(r, 5)) / kDegreesPerRadian;
        northing = slot(r, 16) + a * std::log(std::tan(kPi / 4.0 + phi / 2.0));
        return kConverted;
    }
    if (code == kLambertConformal || code == kAlbersEqualArea || code == kEquidistantConic) {
        const double n = slot(r, 18), k = slot(r, 19), rho0 = slot(r, 20);
        const double theta = n * (lon / kDegreesPerRadian - slot(r, 17));
        double rho = 0.0;
        if (code == kLambertConformal)
            rho = a * k * std::pow(lambert_t(phi, e), n);
        else if (code == kAlbersEqualArea)
            rho = a * std::sqrt(k - n * albers_q(phi, e, e2)) / n;
        else
            rho = a * (k - meridian_distance_expanded(a, e2, phi) / a);
        // A point at the latitude origin on the central meridian has rho = rho0 and theta = 0, so
        // it falls on the false origin. With a negative n, rho and rho0 are negative too and the
        // same two lines hold.
        easting = slot(r, 15) + rho * std::sin(theta);
        northing = slot(r, 16) + rho0 - rho * std::cos(theta);
        return kConverted;
    }
    // Transverse Mercator, Redfearn's series.
    double dlon = zone >= 1 ? lon - slot(r, 5) - (zone - 1) * slot(r, 6) : lon - slot(r, 5);
    // Zone 1 is centred on slot 5 and each later zone lies one width further east. With slot 5 =
    // -177 and width 6, zone 31 is centred on -177 + 30 * 6 = 3, so lon = 5 gives dlon = 2. The
    // wrap then takes the short way round the globe: lon = 179 against a meridian of -177 gives
    // 356, which becomes -4. Without it the series, meant for small offsets, would get a huge
    // angle.
    if (dlon < -180.0)
        dlon += 360.0;
    else if (dlon > 180.0)
        dlon -= 360.0;
    const double omega = dlon / kDegreesPerRadian;
    const double s = std::sin(phi), c = std::cos(phi), t = s / c, t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double w = 1.0 - e2 * s * s;
    const double nu = a / std::sqrt(w);
    const double psi = w / (1.0 - e2);
    const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi3 * psi;
    const double ww = omega * omega * c * c;
    const double k0 = slot(r, 14), phi0 = slot(r, 7);
    // Nested form of a series in odd powers of omega * cos(phi): the divisors 6, 20 and 42
    // multiply up to 3!, 5! and 7!.
    const double e_prime =
        nu * omega * c *
        (1.0 + (ww / 6.0) * ((psi - t2) + (ww / 20.0) * (4.0 * psi3 * (1.0 - 6.0 * t2) + psi2 * (1.0 + 8.0 * t2) -
                                                          2.0 * psi * t2 + t4 +
                                                          (ww / 42.0) * (61.0 - 479.0 * t2 + 179.0 * t4 - t6))));
    // The even-power counterpart, with divisors 2, 12, 30 and 56. Subtracting the distance at phi0
    // makes northing count from the latitude origin instead of the equator.
    const double n_prime =
        meridian_distance(a, e2, phi) - meridian_distance(a, e2, phi0) +
        nu * s * c * (omega * omega / 2.0) *
            (1.0 + (ww / 12.0) * ((4.0 * psi2 + psi - t2) +
                                  (ww / 30.0) * (8.0 * psi4 * (11.0 - 24.0 * t2) - 28.0 * psi3 * (1.0 - 6.0 * t2) +
                                                 psi2 * (1.0 - 32.0 * t2) - 2.0 * psi * t2 + t4 +
                                                 (ww / 56.0) * (1385.0 - 3111.0 * t2 + 543.0 * t4 - t6))));
    easting = slot(r, 15) + k0 * e_prime;
    northing = slot(r, 16) + k0 * n_prime;
    return kConverted;
}

// Mirrors geographic_to_grid branch by branch and returns degrees. The conic and Transverse
// Mercator paths solve for latitude in local variables first, so a point that fails to converge
// leaves lon and lat untouched.
int32_t grid_to_geographic(double easting, double northing, int32_t zone, const double* r, double& lon, double& lat)
{
    const int code = projection_code(r);
    const double a = slot(r, 8), e = slot(r, 10), e2 = slot(r, 11);
    if (code == kSphericalMercator) {
        lat = (kPi / 2.0 - 2.0 * std::atan(std::exp(-(northing - slot(r, 16)) / a))) * kDegreesPerRadian;
        lon = slot(r, 5) + (easting - slot(r, 15)) / a * kDegreesPerRadian;
        return kConverted;
    }
    if (code == kLambertConformal || code == kAlbersEqualArea || code == kEquidistantConic) {
        const double n = slot(r, 18), k = slot(r, 19), rho0 = slot(r, 20);
        double x = easting - slot(r, 15);
        double y = rho0 - (northing - slot(r, 16));
        // rho carries the sign of n, as it does in the forward formulas. Flipping x and y for n <
        // 0 cancels that sign before atan2; otherwise theta would be off by pi.
        const double rho = std::copysign(std::sqrt(x * x + y * y), n);
        if (n < 0.0) {
            x = -x;
            y = -y;
        }
        const double theta = std::atan2(x, y);
        double phi = 0.0;
        bool converged = true;
        if (code == kLambertConformal) {
            const double t = std::pow(rho / (a * k), 1.0 / n);
            phi = kPi / 2.0 - 2.0 * std::atan(t);
            converged = false;
            // Each pass puts the previous latitude into the eccentricity factor and solves for the
            // next one. On a sphere the factor is 1, so the first pass repeats the starting value
            // and ends the loop.
            for (int i = 0; i < kConicIterations && !converged; ++i) {
                const double es = e * std::sin(phi);
                const double next = kPi / 2.0 - 2.0 * std::atan(t * std::pow((1.0 - es) / (1.0 + es), e / 2.0));
                converged = std::fabs(next - phi) < kConicTolerance;
                phi = next;
            }
        } else if (code == kAlbersEqualArea) {
            const double q = (k - (rho * n / a) * (rho * n / a)) / n;
            // The spherical latitude is the starting value. Clamping q / 2 to -1..1 keeps asin
            // from returning NaN when a grid point lies outside the projection's range.
            phi = std::asin(std::fmax(-1.0, std::fmin(1.0, q / 2.0)));
            converged = false;
            for (int i = 0; i < kConicIterations && !converged; ++i) {
                const double s = std::sin(phi), w = 1.0 - e2 * s * s;
                // -s is the limit of the logarithmic term as e goes to 0, where the written form
                // would give NaN.
                const double log_term =
                    e == 0.0 ? -s : (1.0 / (2.0 * e)) * std::log((1.0 - e * s) / (1.0 + e * s));
                // A Newton step: the leading factor is the reciprocal of the derivative of q / (1
                // - e2), and the bracket is the error remaining in that quantity.
                const double change = w * w / (2.0 * std::cos(phi)) * (q / (1.0 - e2) - s / w + log_term);
                phi += change;
                converged = std::fabs(change) < kConicTolerance;
            }
        } else {
            const double e4 = e2 * e2, e6 = e4 * e2;
            // a * k - rho is the meridian distance; dividing it by the phi coefficient of the
            // series gives the rectifying latitude mu, which the closed series below turns into
            // phi. Nothing is iterated, so converged stays true. On a sphere e1 is 0 and phi = mu.
            const double mu = (a * k - rho) / (a * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0));
            const double root = std::sqrt(1.0 - e2);
            const double e1 = (1.0 - root) / (1.0 + root);
            const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_3 * e1;
            phi = mu + (3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0) * std::sin(2.0 * mu) +
                  (21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0) * std::sin(4.0 * mu) +
                  (151.0 * e1_3 / 96.0) * std::sin(6.0 * mu) + (1097.0 * e1_4 / 512.0) * std::sin(8.0 * mu);
        }
        if (!converged)
            return kNotConverged;
        lon = (theta / n + slot(r, 17)) * kDegreesPerRadian;
        lat = phi * kDegreesPerRadian;
        return kConverted;
    }
    // Transverse Mercator, Redfearn's inverse series.
    const double b = slot(r, 9), k0 = slot(r, 14), phi0 = slot(r, 7);
    const double x = easting - slot(r, 15);
    const double y = (northing - slot(r, 16)) / k0;
    const double m0 = meridian_distance(a, e2, phi0);
    double fp = y / b + phi0;
    bool converged = false;
    // Newton's method for the latitude whose meridian distance is m0 + y; rho, the radius of
    // curvature along the meridian, is the derivative. The residual is the one from before the
    // step, so the last correction is still applied when the test passes.
    for (int i = 0; i < kFootpointEvaluations && !converged; ++i) {
        const double residual = m0 + y - meridian_distance(a, e2, fp);
        const double s = std::sin(fp), w = 1.0 - e2 * s * s;
        const double rho = (1.0 - e2) * (a / std::sqrt(w)) / w;
        fp += residual / rho;
        converged = std::fabs(residual) <= kFloat1em6;
    }
    if (!converged)
        return kNotConverged;
    const double s = std::sin(fp), w = 1.0 - e2 * s * s;
    const double nu = a / std::sqrt(w);
    const double rho = (1.0 - e2) * nu / w;
    const double psi = nu / rho, psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi3 * psi;
    const double t = std::tan(fp), t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double big_x = x / (k0 * nu), x2 = big_x * big_x;
    const double ca = 12.0 * t2 + 9.0 * psi * (1.0 - t2) - 4.0 * psi2;
    const double cb = 360.0 * t4 + 180.0 * psi * t2 * (5.0 - 3.0 * t2) + 15.0 * psi2 * (15.0 * t4 - 98.0 * t2 + 15.0) -
                      12.0 * psi3 * (21.0 - 71.0 * t2) + 8.0 * psi4 * (11.0 - 24.0 * t2);
    const double cc = 1385.0 + 3633.0 * t2 + 4095.0 * t4 + 1575.0 * t6;
    const double phi = fp - (t * psi * x2 / 2.0) * (1.0 - (x2 / 12.0) * (ca - (x2 / 30.0) * (cb - (x2 / 56.0) * cc)));
    const double cd = 24.0 * t4 + 72.0 * psi * t2 + psi2 * (9.0 - 68.0 * t2) - 4.0 * psi3 * (1.0 - 6.0 * t2);
    const double cg = 61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6;
    const double dlon =
        big_x / std::cos(fp) * (1.0 - (x2 / 6.0) * ((psi + 2.0 * t2) - (x2 / 20.0) * (cd - (x2 / 42.0) * cg)));
    lat = phi * kDegreesPerRadian;
    // Adds back the zone offset that the forward conversion took off, so both directions need the
    // same zone number. The sum is not folded into -180..180: -177 - 4 is returned as -181, which
    // geographic_to_grid turns back into an offset of -4.
    lon = slot(r, 5) + dlon * kDegreesPerRadian + (zone >= 1 ? (zone - 1) * slot(r, 6) : 0.0);
    return kConverted;
}

namespace {

// One search of the edge routines: moves `moved` until the converted
// coordinate lies within `tolerance` of `target`, at most ten conversions.
// `convert` returns false when the conversion fails; the search then stops with
// the moved value as it stands.
template <class Convert>
void edge_search(double& moved, double target, double slope, double tolerance, Convert convert)
{
    // slope is the change in moved per unit of the converted coordinate, held fixed for the
    // search. If it is 100000 and the longitude is 0.002 too large, moved drops by 200. The tenth
    // correction is applied without a further conversion to check it.
    for (int i = 0; i < 10; ++i) {
        double converted = 0.0;
        if (!convert(moved, converted))
            return;
        const double miss = converted - target;
        if (std::fabs(miss) <= tolerance)
            return;
        moved -= miss * slope;
    }
}

double search_tolerance(float tol)
{
    // Evaluated in single precision and only then widened. A tol of 10 gives about 0.001.
    return static_cast<double>((0.01f * tol) / 100.0f);
}

} // namespace

} // namespace geodesy

using namespace geodesy;

extern "C" QUANTREL_API void CRDPRM(int32_t* ellipsoid, const int32_t* projection, const int32_t* hemisphere,
                                    const double* lon0, const double* lat0, const double* spar1, const double* spar2,
                                    const double* false_e, const double* false_n, const double* k0,
                                    const double* zone_width, double* projrec)
{
    fill_projection_record(*ellipsoid, *projection, *hemisphere, *lon0, *lat0, *spar1, *spar2, *false_e, *false_n,
                           *k0, *zone_width, projrec);
}

extern "C" QUANTREL_API void MERID(const double* a, const double* e2, const double* phi, double* m)
{
    *m = meridian_distance(*a, *e2, *phi);
}

extern "C" QUANTREL_API void LL2EN(const double* lon, const double* lat, const int32_t* zone, double* easting,
                                   double* northing, const double* projrec, int32_t* status)
{
    *status = geographic_to_grid(*lon, *lat, *zone, projrec, *easting, *northing);
}

extern "C" QUANTREL_API void EN2LL(const double* easting, const double* northing, const int32_t* zone, double* lon,
                                   double* lat, const double* projrec, int32_t* status)
{
    *status = grid_to_geographic(*easting, *northing, *zone, projrec, *lon, *lat);
}

// Finds the two eastings at which the longitude along a fixed northing equals window[4] and
// window[5]. Those longitudes must differ, since the slope divides by their difference. east1 and
// east2 are both starting guesses and results.
extern "C" QUANTREL_API void CLCEST(const double* window, const float* tol, const int32_t* zone, const double* projrec,
                                    const double* northing, double* east1, double* east2)
{
    const double slope = (window[1] - window[0]) / (window[5] - window[4]);
    // The tolerance is a grid length; dividing by the slope turns it into degrees to match the
    // longitude being compared. With 0.001 and 100000 per degree it becomes 1e-8.
    const double tolerance = search_tolerance(*tol) / slope;
    auto convert = [&](double e, double& lon) {
        double lat = 0.0;
        return grid_to_geographic(e, *northing, *zone, projrec, lon, lat) == kConverted;
    };
    edge_search(*east1, window[4], slope, tolerance, convert);
    edge_search(*east2, window[5], slope, tolerance, convert);
}

// The same search for northings along a fixed easting, with latitude targets window[6] and
// window[7].
extern "C" QUANTREL_API void CLCNTH(const double* window, const float* tol, const int32_t* zone, const double* projrec,
                                    const double* easting, double* north1, double* north2)
{
    const double slope = (window[3] - window[2]) / (window[7] - window[6]);
    const double tolerance = search_tolerance(*tol) / slope;
    auto convert = [&](double n, double& lat) {
        double lon = 0.0;
        return grid_to_geographic(*easting, n, *zone, projrec, lon, lat) == kConverted;
    };
    edge_search(*north1, window[6], slope, tolerance, convert);
    edge_search(*north2, window[7], slope, tolerance, convert);
}

// The reverse direction: for a fixed longitude, finds the latitudes whose northings are window[2]
// and window[3]. The slope is now degrees per grid unit.
extern "C" QUANTREL_API void CLCLAT(const double* window, const float* tol, const int32_t* zone, const double* projrec,
                                    const double* lon, double* lat1, double* lat2)
{
    const double slope = (window[7] - window[6]) / (window[3] - window[2]);
    // Northings are compared here, so the tolerance stays in grid units and is not divided by the
    // slope.
    const double tolerance = search_tolerance(*tol);
    auto convert = [&](double lat, double& n) {
        double e = 0.0;
        return geographic_to_grid(*lon, lat, *zone, projrec, e, n) == kConverted;
    };
    edge_search(*lat1, window[2], slope, tolerance, convert);
    edge_search(*lat2, window[3], slope, tolerance, convert);
}

// As CLCLAT, but for the longitudes along a fixed latitude whose eastings are window[0] and
// window[1].
extern "C" QUANTREL_API void CLCLON(const double* window, const float* tol, const int32_t* zone, const double* projrec,
                                    const double* lat, double* lon1, double* lon2)
{
    const double slope = (window[5] - window[4]) / (window[1] - window[0]);
    const double tolerance = search_tolerance(*tol);
    auto convert = [&](double lon, double& e) {
        double n = 0.0;
        return geographic_to_grid(lon, *lat, *zone, projrec, e, n) == kConverted;
    };
    edge_search(*lon1, window[0], slope, tolerance, convert);
    edge_search(*lon2, window[1], slope, tolerance, convert);
}
