#pragma once
// The International Geomagnetic Reference Field: the IAGA reference synthesis
// (spherical harmonics to degree 13 with the geodetic-to-geocentric rotation on
// the WGS84 spheroid) over the coefficient vectors of generations 14, 12 and 11,
// and the GEOPACK-style geocentric evaluation with its set-up on generation 10.
//
// A coefficient vector holds, epoch by epoch from 1900 in five-year steps, the
// Gauss coefficients g(n,m), h(n,m) (h after g for m > 0; degree 10 before 1995,
// 13 from 1995) and last the secular variation (nT/year), as single-precision
// values (the published values rounded to float).
#include <array>
#include <cstdint>

namespace geodesy {

// One generation's vector and the dates it serves.
struct IgrfTable {
    const float* coefficients;
    int size;
    double last_epoch;   // the last main-field epoch: later dates extrapolate
    double last_date;    // the last date accepted
    int last_offset;     // offset of the last main-field model in the vector
};
const IgrfTable& igrf14();
const IgrfTable& igrf12();
const IgrfTable& igrf11();
const IgrfTable& igrf10();

// Statuses of IGRF10.
constexpr int32_t kIgrfBadKind = -101;
constexpr int32_t kIgrfBadDate = -102;
constexpr int32_t kIgrfBadRadius = -103;
constexpr int32_t kIgrfBadLatitude = -104;
constexpr int32_t kIgrfBadLongitude = -105;
constexpr int32_t kIgrfBadColatitude = -106;
constexpr int32_t kIgrfLongitudeAtLimit = -107;

// Value given where a result has no defined value (D and the rates of D and I
// where the horizontal intensity is 0; IGRF_GEO at r <= 0).
constexpr double kIgrfUndefined = -1.0e32;
// F of a date outside the table's range.
constexpr double kIgrfOutOfRange = 1.0e8;

struct IgrfComponents {
    double x = 0.0;  // north (nT or nT/year)
    double y = 0.0;  // east
    double z = 0.0;  // vertical, down positive
    double f = 0.0;  // total intensity (meaningless for the secular variation)
};

// IGRF_SYNTH and its twins: mode 0 main field, 1 secular variation; kind 1
// geodetic (height above the spheroid, km), 2 geocentric (radius, km).
IgrfComponents igrf_synthesis(const IgrfTable& table, int mode, double date, int kind, double altitude_km,
                              double colatitude_deg, double elongitude_deg);
// Both modes at once (the main field and its secular variation), each equal
// to igrf_synthesis of that mode, in about the time of one.
void igrf_field_and_rate(const IgrfTable& table, double date, int kind, double altitude_km, double colatitude_deg,
                         double elongitude_deg, IgrfComponents& field, IgrfComponents& rate);

// Degrees and minutes (DM_TO_DEG, DEG_TO_DM).
double dm_to_deg(int32_t degrees, int32_t minutes);
void deg_to_dm(double value, int32_t& degrees, int32_t& minutes);

// GEOPACK's geocentric field at r (earth radii), theta, phi (radians).
void igrf_geo(double r, double theta, double phi, double& br, double& btheta, double& bphi, const double* g,
              const double* h, const double* rec);

// The sun of a date and time (SUN_POSITION); false for a year outside 1901..2099
// (the results are then left alone).
bool sun_position(int32_t year, int32_t day, int32_t hour, int32_t minute, int32_t second, double& gst,
                  double& ecliptic_longitude, double& right_ascension, double& declination);

// The frame quantities that IGRF_GEO_SETUP derives with the coefficients.
struct GeomagneticFrame {
    double sin_theta0 = 0, cos_theta0 = 0, sin_lambda0 = 0, cos_lambda0 = 0;
    double st0_cl0 = 0, st0_sl0 = 0, ct0_sl0 = 0, ct0_cl0 = 0;
    double sin_tilt = 0, cos_tilt = 0, tilt = 0;
    double sin_gse_gsm = 0, cos_gse_gsm = 0, gse_gsm = 0;
    double cos_mag_sm = 0, sin_mag_sm = 0, mag_sm_hours = 0;
    double cos_gst = 0, sin_gst = 0;
    std::array<double, 9> geo_to_gsm{};  // column by column, as FRAME_ROTATE takes it
};

// IGRF_GEO_SETUP: G, H, REC (105 each) for a date on generation 10, and the frame.
void igrf_geo_setup(int32_t year, int32_t day, int32_t hour, int32_t minute, int32_t second, double* g, double* h,
                    double* rec, GeomagneticFrame& frame);

// FRAME_ROTATE: direction > 0 gives v2 = A v1, otherwise v1 = A^T v2.
void frame_rotate(double& x1, double& y1, double& z1, double& x2, double& y2, double& z2, int32_t direction,
                  const double* matrix);

} // namespace geodesy
