#pragma once
// Corrections of gravity observations: the spherical-cap Bouguer correction
// (LaFehr, T. R. (1991), "An exact solution for the gravity curvature (Bullard
// B) correction", Geophysics 56(8), 1179-1184) and the vertical earth tide of
// the moon and the sun (Longman, I. M. (1959), "Formulas for computing the
// tidal accelerations due to the moon and the sun", JGR 64(12), 2351-2355).
#include <cstdint>

namespace geodesy {

constexpr double kGravityUndefined = -1.0e32;  // result of an unusable argument

// Bouguer correction (mGal) of a cap of radius `cap_km` below a station `height_km`
// above a sphere of radius `radius_km` (both replaced by defaults when unusable).
double spherical_cap_correction(double radius_km, double cap_km, double height_km);

struct TideResult {
    double total = 0.0;  // 1.2 (moon + sun), mGal
    double sun = 0.0;
    double moon = 0.0;
    double latitude_rad = 0.0;      // the station's latitude in radians (diagnostic)
    double radius = 0.0;            // its geocentric distance in 1e11 cm (diagnostic)
};

// The tide of ETIDE, without its diagnostic line; false (results -1e32) for a
// month outside 1..12.
bool earth_tide(int32_t year, int32_t month, int32_t day, int32_t hour, double minute, double zone, double lon,
                double lat, double elevation, TideResult& out);

// The diagnostic record ETIDE writes to standard output.
void write_tide_diagnostic(double latitude_rad, double radius);

} // namespace geodesy
