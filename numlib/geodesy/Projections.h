#pragma once
// The projection record and the conversions between geographic and grid
// coordinates it describes: Transverse Mercator (zoned or not, Redfearn's
// series), Lambert conformal conic and Albers equal-area conic with two
// standard parallels, equidistant conic, and Mercator on a sphere.
//
// The record is 20 doubles numbered from 1 (slot k is rec[k - 1]):
//   1 projection code, 2 hemisphere code, 5 longitude origin (degrees; for
//   zoned TM the central meridian of zone 1), 6 zone width (degrees), 7 latitude
//   origin (radians), 8 a, 9 b, 10 e, 11 e^2, 12 e'^2, 13 f, 14 k0, 15 false
//   easting, 16 false northing, 17 central meridian (radians, conics), 18 cone
//   constant n, 19 F / C / G, 20 rho0.
// References: Snyder, J. P. (1987), "Map Projections: A Working Manual", USGS
// Professional Paper 1395 (conics: eqs. 15-1..15-11, 14-1..14-21, 16-1..16-16;
// Mercator 7-1, 7-2, 7-4); Redfearn, J. C. B. (1948), "Transverse Mercator
// formulae", Empire Survey Review 9(69), 318-322.
#include <cstdint>

namespace geodesy {

constexpr int kProjectionRecordSize = 20;

// Projection codes.
constexpr int kLocalGrid = 0;
constexpr int kAustralianMapGrid = 1;
constexpr int kUtm = 2;
constexpr int kLambertConformal = 3;
constexpr int kAlbersEqualArea = 4;
constexpr int kEquidistantConic = 5;
constexpr int kSphericalMercator = 6;

// Statuses of the conversions.
constexpr int32_t kConverted = 0;
constexpr int32_t kPointRefused = 1;     // LL2EN: latitude beyond 89.9, zone above 60, code 0, negative zone width
constexpr int32_t kNotConverged = 3;     // EN2LL: the footpoint or conic latitude did not converge

// Single-precision tolerances of the routines, as they compare in double.
constexpr double kFloat1em4 = static_cast<double>(1.0e-4f);
constexpr double kFloat1em5 = static_cast<double>(1.0e-5f);
constexpr double kFloat1em6 = static_cast<double>(1.0e-6f);
constexpr double kFloat1em3 = static_cast<double>(1.0e-3f);
constexpr double kFloat1em2 = static_cast<double>(1.0e-2f);
constexpr double kLatitudeLimit = static_cast<double>(89.9f);

constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 180.0 / kPi;

// The ellipsoid of a code: semi-major axis (m) and inverse flattening (0 for a
// sphere). A code outside 2..23 gives the pair of code 1 and `code` becomes 1.
struct Ellipsoid {
    double a;
    double inverse_flattening;
};
Ellipsoid ellipsoid_of(int32_t& code);

// Fills the projection record as CRDPRM does.
void fill_projection_record(int32_t& ellipsoid, int32_t projection, int32_t hemisphere, double lon0, double lat0,
                            double spar1, double spar2, double false_e, double false_n, double k0, double zone_width,
                            double* record);

// Meridian distance from the equator to latitude phi (radians), in the units of a.
double meridian_distance(double a, double e2, double phi);

// LL2EN and EN2LL on one point; the outputs are written only on success.
int32_t geographic_to_grid(double lon, double lat, int32_t zone, const double* record, double& easting,
                           double& northing);
int32_t grid_to_geographic(double easting, double northing, int32_t zone, const double* record, double& lon,
                           double& lat);

} // namespace geodesy
