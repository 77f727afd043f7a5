// Seven-parameter datum shifts between ellipsoids: geographic to earth-centred
// Cartesian coordinates, the coordinate-frame similarity transformation (EPSG
// method 9607, rotations of the axes, taken exactly) and back by Bowring's
// one-step formula (Bowring, B. R. (1985), "The accuracy of geodetic latitude
// and height equations", Survey Review 28(218), 202-206).
//
// The datum record: 17 doubles numbered from 1: DX, DY, DZ (m), RX, RY, RZ
// (arc-seconds), DS (ppm); 8 the scale s = 1 + DS 1e-6 (0 marks a record not
// yet derived); 9..17 the rotation matrix A row by row.
#include <cmath>

#include "numlib/geodesy/Projections.h"
#include "quantrel.h"

namespace geodesy {

namespace {

constexpr double kArcSecond = 4.84813681109536e-6;   // radians
constexpr double kPpm = static_cast<double>(1.0e-6f);

void derive_datum(double* d)
{
    d[7] = 1.0 + d[6] * kPpm;
    const double rx = d[3] * kArcSecond, ry = d[4] * kArcSecond, rz = d[5] * kArcSecond;
    const double cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry);
    const double cz = std::cos(rz), sz = std::sin(rz);
    d[8] = cy * cz;
    d[9] = cy * sz;
    d[10] = -sy;
    d[11] = sx * sy * cz - cx * sz;
    d[12] = cx * cz + sx * sy * sz;
    d[13] = sx * cy;
    d[14] = cx * sy * cz + sx * sz;
    d[15] = cx * sy * sz - sx * cz;
    d[16] = cx * cy;
}

// Geographic (degrees, metres) to Cartesian on the ellipsoid of a projection record.
void to_cartesian(double lon, double lat, double h, const double* rec, double& x, double& y, double& z)
{
    const double a = rec[7], e2 = rec[10];
    const double phi = lat / kDegreesPerRadian, lambda = lon / kDegreesPerRadian;
    const double s = std::sin(phi);
    const double nu = a / std::sqrt(1.0 - e2 * s * s);
    x = (nu + h) * std::cos(phi) * std::cos(lambda);
    y = (nu + h) * std::cos(phi) * std::sin(lambda);
    z = (nu * (1.0 - e2) + h) * s;
}

void to_geographic(double x, double y, double z, const double* rec, double& lon, double& lat, double& h)
{
    const double a = rec[7], b = rec[8], e2 = rec[10], ep2 = rec[11], f = rec[12];
    const double p = std::sqrt(x * x + y * y);
    const double r = std::sqrt(p * p + z * z);
    if (r == 0.0) {
        // The earth's centre has no geographic position: the point below the
        // origin of longitude and latitude, a metres down.
        lon = 0.0;
        lat = 0.0;
        h = -a;
        return;
    }
    const double u = p == 0.0 ? std::copysign(kPi / 2.0, z) : std::atan((z / p) * ((1.0 - f) + e2 * a / r));
    const double su = std::sin(u), cu = std::cos(u);
    const double phi = std::atan2(z + ep2 * b * su * su * su, p - e2 * a * cu * cu * cu);
    const double lambda = std::atan2(y, x);
    const double s = std::sin(phi);
    h = p * std::cos(phi) + z * s - a * std::sqrt(1.0 - e2 * s * s);
    lon = lambda * kDegreesPerRadian;
    lat = phi * kDegreesPerRadian;
}

} // namespace

} // namespace geodesy

using namespace geodesy;

extern "C" QUANTREL_API void DEFINE_DATUM(const double* dx, const double* dy, const double* dz, const double* rx,
                                          const double* ry, const double* rz, const double* ds, double* datum)
{
    datum[0] = *dx;
    datum[1] = *dy;
    datum[2] = *dz;
    datum[3] = *rx;
    datum[4] = *ry;
    datum[5] = *rz;
    datum[6] = *ds;
    derive_datum(datum);
}

extern "C" QUANTREL_API void CONVERT_DATUM(const int32_t* direction, double* lon1, double* lat1, double* h1,
                                           const double* projrec1, double* lon2, double* lat2, double* h2,
                                           const double* projrec2, double* datum)
{
    if (datum[7] == 0.0)
        derive_datum(datum);
    const double* a = datum + 8;  // A(i, j) = a[3 (i - 1) + (j - 1)]
    const double s = datum[7];
    if (*direction >= 0) {
        double x1, y1, z1;
        to_cartesian(*lon1, *lat1, *h1, projrec1, x1, y1, z1);
        const double x2 = datum[0] + s * (a[0] * x1 + a[1] * y1 + a[2] * z1);
        const double y2 = datum[1] + s * (a[3] * x1 + a[4] * y1 + a[5] * z1);
        const double z2 = datum[2] + s * (a[6] * x1 + a[7] * y1 + a[8] * z1);
        to_geographic(x2, y2, z2, projrec2, *lon2, *lat2, *h2);
    } else {
        double x2, y2, z2;
        to_cartesian(*lon2, *lat2, *h2, projrec2, x2, y2, z2);
        const double dx = x2 - datum[0], dy = y2 - datum[1], dz = z2 - datum[2];
        const double x1 = (a[0] * dx + a[3] * dy + a[6] * dz) / s;
        const double y1 = (a[1] * dx + a[4] * dy + a[7] * dz) / s;
        const double z1 = (a[2] * dx + a[5] * dy + a[8] * dz) / s;
        to_geographic(x1, y1, z1, projrec1, *lon1, *lat1, *h1);
    }
}
