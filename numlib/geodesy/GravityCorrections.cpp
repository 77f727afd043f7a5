// Spherical-cap Bouguer correction and earth tide (see GravityCorrections.h).
#include "numlib/geodesy/GravityCorrections.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

#include <pthread.h>
#include <unistd.h>

#include "base/ListDirectedWriter.h"
#include "quantrel.h"

namespace geodesy {

namespace {

constexpr double kTwoPi = 6.28318530717958;
constexpr double kDtr = 0.0174532925199433;
constexpr double kBouguerFactor = kTwoPi * 6.673 * 2.67;  // mGal per km of rock of density 2.67
constexpr double kDefaultRadius = 6371.0;                  // km
constexpr double kDefaultCap = 166.7;                      // km

double frac(double x)
{
    return x - std::trunc(x);
}

double reduced_radians(double degrees)
{
    return std::fmod(degrees, 360.0) * kDtr;
}

} // namespace

double spherical_cap_correction(double radius_km, double cap_km, double h)
{
    const double r = (radius_km > 0.001 && radius_km < 1.0e6) ? radius_km : kDefaultRadius;
    const double s = (cap_km > 0.001 && cap_km < kTwoPi * r / 4.0) ? cap_km : kDefaultCap;
    if (!(h > -r))
        return kGravityUndefined;
    const double rp = r + h;
    const double alpha = s / rp, eta = r / rp, eps = h / rp;
    const double c = std::cos(alpha), sn = std::sin(alpha), s2 = std::sin(alpha / 2.0);
    const double d = std::sqrt((c - eta) * (c - eta) + sn * sn);
    const double u = ((c + eta) * eta + 3.0 * c * c - 2.0) * d;
    const double v = s2 * (4.0 * s2 * s2 - 6.0 * c * c);
    const double w = -3.0 * sn * sn * c;
    const double l = std::log(2.0 * (s2 - s2 * s2) / (c - eta + d));
    return kBouguerFactor * (h * (1.0 - eps + eps * eps / 3.0) - (rp / 3.0) * (u + v + w * l));
}

bool earth_tide(int32_t year, int32_t month, int32_t day, int32_t hour, double minute, double zone, double lon,
                double lat, double elevation, TideResult& out)
{
    static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (month < 1 || month > 12) {
        out.total = out.sun = out.moon = kGravityUndefined;
        return false;
    }
    int d = kDaysBefore[month - 1] + day;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (month > 2 && leap)
        d += 1;
    const double t = hour + minute * 0.01666666666667 - zone;
    const double l4 = std::trunc((year - 1897) * 0.25 + 1e-6);
    const double l100 = std::trunc((year - 1801) / 100.0 + 1e-6);
    const double l400 = std::trunc((year - 1601) / 400.0 + 1e-6);
    const double tc =
        (t * 0.041666666666667 + 365.0 * (year - 1900) - 0.5 + l4 - l100 + l400 + d) * 2.737850787e-5;
    const double phi = lat * kDtr;
    const double cphi = std::cos(phi), c2 = cphi * cphi;
    const double r = 0.00637816 * (0.99664712 + 0.003381028 * c2 - 0.000028152 * c2 * c2) + elevation * 1e-9;
    out.latitude_rad = phi;
    out.radius = r;

    const double i100 = std::trunc(100.0 * tc + 1e-6);
    const double f100 = 100.0 * (tc - i100 / 100.0);
    const double s = reduced_radians(270.43435833 + tc * (307.883141667 + tc * (-0.00113333 + 1.888888e-6 * tc)) +
                                     360.0 * frac(13.36 * i100) + 360.0 * frac(13.36 * f100));
    const double p = reduced_radians(334.32965777 + tc * (109.03403 + tc * (-0.010325 - 0.0000125 * tc)) +
                                     360.0 * frac(11.0 * tc));
    const double hs = reduced_radians(279.69668 + tc * (0.768925 + 0.000303 * tc) + 360.0 * f100);
    double n_deg = std::fmod(259.183275 + tc * (-134.14201 + tc * (0.00207777 + 0.000002 * tc)) - 360.0 * frac(5.0 * tc),
                             360.0);
    if (n_deg < 0.0)
        n_deg += 360.0;
    const double node = n_deg * kDtr;
    const double p1 = reduced_radians(281.22083 + tc * (1.71902 + tc * (0.000453 + 0.000003 * tc)));
    const double e1 = 0.01675104 - tc * (0.0000418 + 1.26e-7 * tc);

    const double cos_i = 0.91369 - 0.03569 * std::cos(node);
    const double sin_i = std::sqrt(1.0 - cos_i * cos_i);
    const double sin_nu = 0.08968 * std::sin(node) / sin_i;
    const double cos_nu = std::sqrt(1.0 - sin_nu * sin_nu);
    const double nu = std::atan2(sin_nu, cos_nu);
    double alpha = 2.0 * std::atan((0.39798 * std::sin(node) / sin_i) /
                                   (1.0 + std::cos(node) * cos_nu + 0.91739 * std::sin(node) * sin_nu));
    if (alpha < 0.0)
        alpha += kTwoPi;
    const double sigma = s - node + alpha;
    const double sp = s - p;
    const double l = sigma + 0.1098 * std::sin(sp) + 0.007535024 * std::sin(sp) * std::cos(sp) +
                     0.0154003 * std::sin(s - 2.0 * hs + p) + 0.00975199 * std::sin(2.0 * (s - hs));
    const double chi1 = hs + (lon + 15.0 * (t - 12.0)) * kDtr;
    const double chi = chi1 - nu;
    const double sphi = std::sin(phi);
    const double cos_theta = sphi * sin_i * std::sin(l) + cphi * (0.5 * (1.0 + cos_i) * std::cos(l - chi) +
                                                                  0.5 * (1.0 - cos_i) * std::cos(l + chi));
    const double inv_d = 2.59356456 + 0.14325025 * std::cos(sp) + 0.01572888 * std::cos(sp) * std::cos(sp) +
                         0.0200919 * std::cos(s - 2.0 * hs + p) + 0.01859186 * std::cos(2.0 * (s - hs));
    const double ct2 = cos_theta * cos_theta;
    const double gm = 0.49049 * r * inv_d * inv_d * inv_d *
                      (3.0 * ct2 - 1.0 + 1.5 * r * inv_d * cos_theta * (5.0 * ct2 - 3.0));
    const double l1 = hs + 2.0 * e1 * std::sin(hs - p1);
    const double inv_big_d = 0.006684559 * (1.0 + e1 * std::cos(hs - p1) / (1.0 - e1 * e1));
    const double cos_phi_sun =
        0.39798 * sphi * std::sin(l1) + cphi * (0.95869 * std::cos(l1 - chi1) + 0.0413 * std::cos(l1 + chi1));
    const double gs = 1.32916e7 * r * inv_big_d * inv_big_d * inv_big_d * (3.0 * cos_phi_sun * cos_phi_sun - 1.0);
    out.moon = gm;
    out.sun = gs;
    out.total = 1.2 * (gm + gs);
    return true;
}

void write_tide_diagnostic(double latitude_rad, double radius)
{
    const std::string line = base::list_directed_record(" etide ", latitude_rad, radius) + "\n";
    // One write of the whole record, with SIGPIPE held back: a closed pipe on
    // standard output must not end the host process.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    std::fflush(stdout);
    const ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
    if (written < 0 && errno == EPIPE) {
        // Take the SIGPIPE this write raised before the mask is restored.
        const timespec zero{0, 0};
        sigtimedwait(&block, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

} // namespace geodesy

using namespace geodesy;

extern "C" QUANTREL_API void GSCAP(const double* radius, const double* cap, const double* height, double* correction)
{
    *correction = spherical_cap_correction(*radius, *cap, *height);
}

extern "C" QUANTREL_API void ETIDE(const int32_t* year, const int32_t* month, const int32_t* day, const int32_t* hour,
                                   const double* minute, const double* zone, const double* lon, const double* lat,
                                   const double* elevation, double* total, double* sun, double* moon)
{
    TideResult r;
    if (earth_tide(*year, *month, *day, *hour, *minute, *zone, *lon, *lat, *elevation, r))
        write_tide_diagnostic(r.latitude_rad, r.radius);
    *total = r.total;
    *sun = r.sun;
    *moon = r.moon;
}
