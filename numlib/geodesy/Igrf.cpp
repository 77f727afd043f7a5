// IGRF synthesis (IAGA's reference program igrf14syn, after Malin & Barraclough
// 1981 for the Legendre recursion) and the GEOPACK geocentric evaluation
// (Tsyganenko's IGRF_GEO, RECALC and SUN), see Igrf.h.
#include "numlib/geodesy/Igrf.h"

#include <cmath>

#include "quantrel.h"

namespace geodesy {

extern const float kIgrf14[];
extern const int kIgrf14_size;
extern const float kIgrf12[];
extern const int kIgrf12_size;
extern const float kIgrf11[];
extern const int kIgrf11_size;
extern const float kIgrf10[];
extern const int kIgrf10_size;

const IgrfTable& igrf14()
{
    static const IgrfTable t{kIgrf14, kIgrf14_size, 2025.0, 2035.0, 3450};
    return t;
}
const IgrfTable& igrf12()
{
    static const IgrfTable t{kIgrf12, kIgrf12_size, 2015.0, 2025.0, 3060};
    return t;
}
const IgrfTable& igrf11()
{
    static const IgrfTable t{kIgrf11, kIgrf11_size, 2010.0, 2020.0, 2865};
    return t;
}
const IgrfTable& igrf10()
{
    static const IgrfTable t{kIgrf10, kIgrf10_size, 2005.0, 2010.0, 2670};
    return t;
}

namespace {

// Constants of the synthesis, single-precision values as the synthesis holds them.
constexpr double kReferenceRadius = static_cast<double>(6371.2f);  // km
constexpr double kA2 = 40680632.0;                                 // WGS84 a^2, km^2
constexpr double kB2 = 40408296.0;                                 // WGS84 b^2, km^2
constexpr double kDegToRad = static_cast<double>(0.017453292f);
constexpr double kStep = static_cast<double>(0.2f);
constexpr double kFact = static_cast<double>(static_cast<float>(180.0 / 3.141592654));  // 57.2957763671875
constexpr double kMinimumRadius = 3485.0;                                               // km
constexpr int kMaxPairs = 105;

} // namespace

namespace {

// The recursion's factors by term k (2..105): for m != n the factors of the
// three-term recursion, for m == n the one of the sectoral step. They depend
// on the degree and order only.
struct RecursionFactors {
    double one[kMaxPairs + 1] = {}, two[kMaxPairs + 1] = {}, three[kMaxPairs + 1] = {};
    RecursionFactors()
    {
        int n = 0, m = 1;
        for (int k = 2; k <= kMaxPairs; ++k) {
            if (n < m) {
                m = 0;
                ++n;
            }
            const double fn = n, gn = n - 1;
            if (m != n) {
                const double gmm = static_cast<double>(m) * m;
                one[k] = std::sqrt(fn * fn - gmm);
                two[k] = std::sqrt(gn * gn - gmm) / one[k];
                three[k] = (fn + gn) / one[k];
            } else if (k != 3) {
                one[k] = std::sqrt(1.0 - 0.5 / m);
            }
            ++m;
        }
    }
};

const RecursionFactors& recursion_factors()
{
    static const RecursionFactors f;
    return f;
}

// The synthesis for the modes modes[0 .. count - 1] (0 main field, 1 secular
// variation) at one place and date: the geometry and the Legendre functions
// are shared, and each mode's sums take the same terms in the same order as a
// synthesis of that mode alone.
template <int count>
void synthesise(const IgrfTable& table, const int* modes, double date, int kind, double altitude_km,
                double colatitude_deg, double elongitude_deg, IgrfComponents* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = IgrfComponents{};
    if (!(date >= 1900.0 && date <= table.last_date)) {
        for (int i = 0; i < count; ++i)
            out[i].f = kIgrfOutOfRange;
        return;
    }
    int offset, length, pairs;
    double w1[2], w2[2];
    if (date >= table.last_epoch) {
        offset = table.last_offset;
        length = 195;
        pairs = 105;
        for (int i = 0; i < count; ++i) {
            if (modes[i] == 0) {
                w2[i] = date - table.last_epoch;
                w1[i] = 1.0;
            } else {
                w1[i] = 0.0;
                w2[i] = 1.0;
            }
        }
    } else {
        const double u = kStep * (date - 1900.0);
        const int j = static_cast<int>(u);
        const double fraction = u - j;
        if (date < 1995.0) {
            length = 120;
            pairs = 66;
            offset = 120 * j;
        } else {
            length = 195;
            pairs = 105;
            offset = 2280 + 195 * static_cast<int>(kStep * (date - 1995.0));
        }
        for (int i = 0; i < count; ++i) {
            if (modes[i] == 0) {
                w2[i] = fraction;
                w1[i] = 1.0 - fraction;
            } else {
                w1[i] = -kStep;
                w2[i] = kStep;
            }
        }
    }
    const float* c = table.coefficients + offset;
    const float* c_next = c + length;

    const double theta = colatitude_deg * kDegToRad, phi = elongitude_deg * kDegToRad;
    double ct = std::cos(theta), st = std::sin(theta);
    double r = altitude_km, cd = 1.0, sd = 0.0;
    if (kind == 1) {
        const double s1 = kA2 * st * st, s2 = kB2 * ct * ct, s3 = s1 + s2;
        const double rho = std::sqrt(s3);
        r = std::sqrt(altitude_km * (altitude_km + 2.0 * rho) + (kA2 * s1 + kB2 * s2) / s3);
        cd = (altitude_km + rho) / r;
        sd = (kA2 - kB2) / rho * ct * st / r;
        const double old = ct;
        ct = ct * cd - st * sd;
        st = st * cd + old * sd;
    }
    const double ratio = kReferenceRadius / r;
    double rr = ratio * ratio;

    const RecursionFactors& factor = recursion_factors();
    double p[kMaxPairs + 1] = {}, q[kMaxPairs + 1] = {}, cl[14] = {}, sl[14] = {};
    p[1] = 1.0;
    p[3] = st;
    q[3] = ct;
    cl[1] = std::cos(phi);
    sl[1] = std::sin(phi);
    double x[2] = {}, y[2] = {}, z[2] = {};
    int l = 1, n = 0, m = 1;
    for (int k = 2; k <= pairs; ++k) {
        if (n < m) {
            m = 0;
            ++n;
            rr *= ratio;
        }
        const double fn = n;
        if (m != n) {
            const double two = factor.two[k], three = factor.three[k];
            const int i = k - n, j = i - n + 1;
            p[k] = three * ct * p[i] - two * p[j];
            q[k] = three * (ct * q[i] - st * p[i]) - two * q[j];
        } else if (k != 3) {
            const double one = factor.one[k];
            const int j = k - n - 1;
            p[k] = one * st * p[j];
            q[k] = one * (st * q[j] + ct * p[j]);
            cl[m] = cl[m - 1] * cl[1] - sl[m - 1] * sl[1];
            sl[m] = sl[m - 1] * cl[1] + cl[m - 1] * sl[1];
        }
        // The weighted coefficient at position l (1-based) of the model.
        const double g0 = static_cast<double>(c[l - 1]), g1 = static_cast<double>(c_next[l - 1]);
        if (m == 0) {
            for (int i = 0; i < count; ++i) {
                const double a = (w1[i] * g0 + w2[i] * g1) * rr;
                x[i] += a * q[k];
                z[i] -= (fn + 1.0) * a * p[k];
            }
            l += 1;
        } else {
            const double h0 = static_cast<double>(c[l]), h1 = static_cast<double>(c_next[l]);
            for (int i = 0; i < count; ++i) {
                const double a = (w1[i] * g0 + w2[i] * g1) * rr;
                const double b = (w1[i] * h0 + w2[i] * h1) * rr;
                const double s = a * cl[m] + b * sl[m];
                x[i] += s * q[k];
                z[i] -= (fn + 1.0) * s * p[k];
                if (st == 0.0)
                    y[i] += (a * sl[m] - b * cl[m]) * q[k] * ct;
                else
                    y[i] += (a * sl[m] - b * cl[m]) * m * p[k] / st;
            }
            l += 2;
        }
        ++m;
    }
    for (int i = 0; i < count; ++i) {
        out[i].x = x[i] * cd + z[i] * sd;
        out[i].z = z[i] * cd - x[i] * sd;
        out[i].y = y[i];
        out[i].f = std::sqrt(out[i].x * out[i].x + out[i].y * out[i].y + out[i].z * out[i].z);
    }
}

} // namespace

IgrfComponents igrf_synthesis(const IgrfTable& table, int mode, double date, int kind, double altitude_km,
                              double colatitude_deg, double elongitude_deg)
{
    IgrfComponents out;
    synthesise<1>(table, &mode, date, kind, altitude_km, colatitude_deg, elongitude_deg, &out);
    return out;
}

void igrf_field_and_rate(const IgrfTable& table, double date, int kind, double altitude_km, double colatitude_deg,
                         double elongitude_deg, IgrfComponents& field, IgrfComponents& rate)
{
    const int modes[2] = {0, 1};
    IgrfComponents out[2];
    synthesise<2>(table, modes, date, kind, altitude_km, colatitude_deg, elongitude_deg, out);
    field = out[0];
    rate = out[1];
}

double dm_to_deg(int32_t degrees, int32_t minutes)
{
    return degrees >= 0 ? degrees + minutes / 60.0 : degrees - minutes / 60.0;
}

void deg_to_dm(double value, int32_t& degrees, int32_t& minutes)
{
    const int sign = value < 0.0 ? -1 : 1;
    int32_t d = static_cast<int32_t>(std::fabs(value));
    int32_t m = static_cast<int32_t>(std::round((std::fabs(value) - d) * 60.0));
    if (m == 60) {
        m = 0;
        ++d;
    }
    if (d != 0) {
        degrees = sign * d;
        minutes = m;
    } else {
        degrees = 0;
        minutes = sign * m;
    }
}

void igrf_geo(double r, double theta, double phi, double& br, double& btheta, double& bphi, const double* g,
              const double* h, const double* rec)
{
    constexpr double kPoleSine = static_cast<double>(1.0e-5f);
    if (!(r > 0.0)) {
        br = btheta = bphi = kIgrfUndefined;
        return;
    }
    const double c = std::cos(theta), s = std::sin(theta), cf = std::cos(phi), sf = std::sin(phi);
    const double pp = 1.0 / r;
    int nm = 3 + 30 / static_cast<int>(r + 2.0);
    if (nm > 13)
        nm = 13;
    const int k = nm + 1;
    double a[15], b[15];
    double power = pp;
    for (int n = 1; n <= k; ++n) {
        power *= pp;  // pp^(n + 1)
        a[n] = power;
        b[n] = n * power;
    }
    double p = 1.0, d = 0.0, sr = 0.0, st = 0.0, sfs = 0.0, x = 0.0, y = 1.0;
    for (int m = 1; m <= k; ++m) {
        if (m > 1) {
            const double xo = x;
            x = xo * cf + y * sf;
            y = y * cf - xo * sf;
        }
        double q = p, z = d, bi = 0.0, p2 = 0.0, d2 = 0.0;
        for (int n = m; n <= k; ++n) {
            const int mn = n * (n - 1) / 2 + m;
            const double e = g[mn - 1], hh = h[mn - 1];
            const double w = e * y + hh * x;
            sr += b[n] * w * q;
            st -= a[n] * w * z;
            if (m > 1)
                bi += a[n] * (e * x - hh * y) * (s < kPoleSine ? z : q);
            const double dp = c * z - s * q - rec[mn - 1] * d2;
            const double pm = c * q - rec[mn - 1] * p2;
            d2 = z;
            p2 = q;
            z = dp;
            q = pm;
        }
        d = s * d + c * p;
        p = s * p;
        if (m > 1)
            sfs += bi * (m - 1);
    }
    br = sr;
    btheta = st;
    if (s < kPoleSine)
        bphi = c < 0.0 ? -sfs : sfs;
    else
        bphi = sfs / s;
}

bool sun_position(int32_t year, int32_t day, int32_t hour, int32_t minute, int32_t second, double& gst,
                  double& ecliptic_longitude, double& right_ascension, double& declination)
{
    constexpr double kRad = static_cast<double>(57.295779513f);
    constexpr double kTwoPi = static_cast<double>(6.2831853f);
    constexpr double kPiF = static_cast<double>(3.14159265f);
    if (year < 1901 || year > 2099)
        return false;
    const double fday = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    const double dj = 365.0 * (year - 1900) + (year - 1901) / 4 + day - 0.5 + fday;
    const double t = dj / 36525.0;
    const double vl = std::fmod(static_cast<double>(279.696678f) + static_cast<double>(0.9856473354f) * dj, 360.0);
    gst = std::fmod(static_cast<double>(279.690983f) + 180.0 + 360.0 * fday + static_cast<double>(0.9856473354f) * dj,
                    360.0) /
          kRad;
    const double g = std::fmod(static_cast<double>(358.475845f) + static_cast<double>(0.985600267f) * dj, 360.0) / kRad;
    double slong = (vl + (static_cast<double>(1.91946f) - static_cast<double>(0.004789f) * t) * std::sin(g) +
                    static_cast<double>(0.020094f) * std::sin(2.0 * g)) /
                   kRad;
    if (slong > kTwoPi)
        slong -= kTwoPi;
    if (slong < 0.0)
        slong += kTwoPi;
    const double obliq = (static_cast<double>(23.45229f) - static_cast<double>(0.0130125f) * t) / kRad;
    const double slp = slong - static_cast<double>(9.924e-5f);
    const double sind = std::sin(obliq) * std::sin(slp);
    const double cosd = std::sqrt(1.0 - sind * sind);
    declination = std::atan(sind / cosd);
    right_ascension = kPiF - std::atan2((std::cos(obliq) / std::sin(obliq)) * (sind / cosd), -std::cos(slp) / cosd);
    ecliptic_longitude = slong;
    return true;
}

void igrf_geo_setup(int32_t year, int32_t day, int32_t hour, int32_t minute, int32_t second, double* g, double* h,
                    double* rec, GeomagneticFrame& fr)
{
    const int32_t iy = year < 1965 ? 1965 : (year > 2010 ? 2010 : year);
    for (int n = 1; n <= 14; ++n) {
        const int n2 = 2 * n - 1;
        const int n2b = n2 * (n2 - 2);
        for (int m = 1; m <= n; ++m) {
            const int mn = n * (n - 1) / 2 + m;
            rec[mn - 1] = static_cast<double>(static_cast<float>((n - m) * (n + m - 2)) / static_cast<float>(n2b));
        }
    }
    // g(n, m) and h(n, m) of the epoch model starting at `offset` of generation 10.
    const float* c = igrf10().coefficients;
    auto position = [](int n, int m) { return n * n - 1 + (m == 0 ? 0 : 2 * m - 1); };  // 0-based
    auto model_offset = [](int epoch) { return epoch < 1995 ? 120 * (epoch - 1900) / 5 : 2280 + 195 * (epoch - 1995) / 5; };
    auto fill = [&](int offset, int max_degree, double* gg, double* hh) {
        for (int n = 1; n <= 14; ++n)
            for (int m = 1; m <= n; ++m) {
                const int deg = n - 1, ord = m - 1, mn = n * (n - 1) / 2 + m;
                gg[mn - 1] = hh[mn - 1] = 0.0;
                if (deg == 0 || deg > max_degree)
                    continue;
                const int pos = offset + position(deg, ord);
                gg[mn - 1] = c[pos];
                hh[mn - 1] = ord == 0 ? 0.0 : static_cast<double>(c[pos + 1]);
            }
    };
    double g1[105], h1[105], g2[105], h2[105];
    if (iy < 2005) {
        const int e = 1965 + 5 * ((iy - 1965) / 5);
        const double f2 = static_cast<double>(
            (static_cast<float>(iy) + static_cast<float>(day - 1) / 365.25f - static_cast<float>(e)) / 5.0f);
        fill(model_offset(e), e < 1995 ? 10 : 13, g1, h1);
        fill(model_offset(e + 5), e + 5 < 1995 ? 10 : 13, g2, h2);
        for (int i = 0; i < 105; ++i) {
            g[i] = g1[i] * (1.0 - f2) + g2[i] * f2;
            h[i] = h1[i] * (1.0 - f2) + h2[i] * f2;
        }
    } else {
        const double dt = static_cast<double>(static_cast<float>(iy) + static_cast<float>(day - 1) / 365.25f - 2005.0f);
        fill(model_offset(2005), 13, g1, h1);
        fill(model_offset(2005) + 195, 8, g2, h2);  // the 2005-10 secular variation
        for (int i = 0; i < 105; ++i) {
            g[i] = i < 45 ? g1[i] + dt * g2[i] : g1[i];
            h[i] = i < 45 ? h1[i] + dt * h2[i] : h1[i];
        }
    }
    // Schmidt normalisation factors for the recursion of igrf_geo.
    double s = 1.0;
    for (int n = 2; n <= 14; ++n) {
        const int mn = n * (n - 1) / 2 + 1;
        s = s * (2 * n - 3) / (n - 1);
        g[mn - 1] *= s;
        h[mn - 1] *= s;
        double p = s;
        for (int m = 2; m <= n; ++m) {
            const double aa = m == 2 ? 2.0 : 1.0;
            p *= std::sqrt(aa * (n - m + 1) / (n + m - 2));
            g[mn + m - 2] *= p;
            h[mn + m - 2] *= p;
        }
    }
    // The dipole axis.
    const double g10 = -g[1], g11 = g[2], h11 = h[2];
    const double sq = g11 * g11 + h11 * h11, sqq = std::sqrt(sq), sqr = std::sqrt(g10 * g10 + sq);
    fr.sin_lambda0 = -h11 / sqq;
    fr.cos_lambda0 = -g11 / sqq;
    fr.sin_theta0 = sqq / sqr;
    fr.cos_theta0 = g10 / sqr;
    fr.st0_cl0 = fr.sin_theta0 * fr.cos_lambda0;
    fr.st0_sl0 = fr.sin_theta0 * fr.sin_lambda0;
    fr.ct0_sl0 = fr.cos_theta0 * fr.sin_lambda0;
    fr.ct0_cl0 = fr.cos_theta0 * fr.cos_lambda0;
    double gst = 0, slong = 0, srasn = 0, sdec = 0;
    sun_position(iy, day, hour, minute, second, gst, slong, srasn, sdec);
    const double s1 = std::cos(srasn) * std::cos(sdec), s2 = std::sin(srasn) * std::cos(sdec), s3 = std::sin(sdec);
    fr.cos_gst = std::cos(gst);
    fr.sin_gst = std::sin(gst);
    const double cgst = fr.cos_gst, sgst = fr.sin_gst;
    const double dip1 = fr.st0_cl0 * cgst - fr.st0_sl0 * sgst;
    const double dip2 = fr.st0_cl0 * sgst + fr.st0_sl0 * cgst;
    const double dip3 = fr.cos_theta0;
    double y1 = dip2 * s3 - dip3 * s2, y2 = dip3 * s1 - dip1 * s3, y3 = dip1 * s2 - dip2 * s1;
    const double yy = std::sqrt(y1 * y1 + y2 * y2 + y3 * y3);
    y1 /= yy;
    y2 /= yy;
    y3 /= yy;
    const double z1 = s2 * y3 - s3 * y2, z2 = s3 * y1 - s1 * y3, z3 = s1 * y2 - s2 * y1;
    const float fdj = static_cast<float>(365 * (iy - 1900) + (iy - 1901) / 4 + day) - 0.5f +
                      static_cast<float>(hour * 3600 + minute * 60 + second) / 86400.0f;
    const double t = static_cast<double>(fdj) / 36525.0;
    const double obl = (static_cast<double>(23.45229f) - static_cast<double>(0.0130125f) * t) /
                       static_cast<double>(57.2957795f);
    const double dz1 = 0.0, dz2 = -std::sin(obl), dz3 = std::cos(obl);
    const double dy1 = dz2 * s3 - dz3 * s2, dy2 = dz3 * s1 - dz1 * s3, dy3 = dz1 * s2 - dz2 * s1;
    fr.cos_gse_gsm = y1 * dy1 + y2 * dy2 + y3 * dy3;
    fr.sin_gse_gsm = y1 * dz1 + y2 * dz2 + y3 * dz3;
    fr.gse_gsm = std::asin(fr.sin_gse_gsm);
    fr.sin_tilt = dip1 * s1 + dip2 * s2 + dip3 * s3;
    fr.cos_tilt = std::sqrt(1.0 - fr.sin_tilt * fr.sin_tilt);
    fr.tilt = std::asin(fr.sin_tilt);
    const double ex1 = fr.ct0_cl0 * cgst - fr.ct0_sl0 * sgst, ex2 = fr.ct0_cl0 * sgst + fr.ct0_sl0 * cgst,
                 ex3 = -fr.sin_theta0;
    const double ey1 = -(fr.sin_lambda0 * cgst + fr.cos_lambda0 * sgst),
                 ey2 = -(fr.sin_lambda0 * sgst - fr.cos_lambda0 * cgst);
    fr.cos_mag_sm = y1 * ey1 + y2 * ey2;
    fr.sin_mag_sm = y1 * ex1 + y2 * ex2 + y3 * ex3;
    fr.mag_sm_hours = (std::atan2(fr.sin_mag_sm, fr.cos_mag_sm) + static_cast<double>(3.1415926535f)) *
                      static_cast<double>(3.8197186342f);
    auto row = [&](double v1, double v2, double v3, int r) {
        fr.geo_to_gsm[r] = v1 * cgst + v2 * sgst;       // A(r, 1)
        fr.geo_to_gsm[3 + r] = -v1 * sgst + v2 * cgst;  // A(r, 2)
        fr.geo_to_gsm[6 + r] = v3;                      // A(r, 3)
    };
    row(s1, s2, s3, 0);
    row(y1, y2, y3, 1);
    row(z1, z2, z3, 2);
}

void frame_rotate(double& x1, double& y1, double& z1, double& x2, double& y2, double& z2, int32_t direction,
                  const double* a)
{
    // a is column by column: A(i, j) = a[(j - 1) * 3 + (i - 1)].
    if (direction > 0) {
        x2 = a[0] * x1 + a[3] * y1 + a[6] * z1;
        y2 = a[1] * x1 + a[4] * y1 + a[7] * z1;
        z2 = a[2] * x1 + a[5] * y1 + a[8] * z1;
    } else {
        x1 = a[0] * x2 + a[1] * y2 + a[2] * z2;
        y1 = a[3] * x2 + a[4] * y2 + a[5] * z2;
        z1 = a[6] * x2 + a[7] * y2 + a[8] * z2;
    }
}

} // namespace geodesy

using namespace geodesy;

extern "C" QUANTREL_API void IGRF10(const int32_t* kind, const double* date, const double* latitude,
                                    const double* longitude, const double* height, double* declination,
                                    double* inclination, double* intensity, double* declination_rate,
                                    double* inclination_rate, double* intensity_rate, int32_t* status)
{
    if (*kind != 1 && *kind != 2) {
        *status = kIgrfBadKind;
        return;
    }
    if (!(*date >= 1900.0 && *date <= 2035.0)) {
        *status = kIgrfBadDate;
        return;
    }
    const double alt = *height / 1000.0;
    if (*kind == 2 && !(alt > kMinimumRadius)) {
        *status = kIgrfBadRadius;
        return;
    }
    if (!(*latitude >= -90.0 && *latitude <= 90.0)) {
        *status = kIgrfBadLatitude;
        return;
    }
    if (!(*longitude >= -360.0 && *longitude <= 360.0)) {
        *status = kIgrfBadLongitude;
        return;
    }
    const double colat = 90.0 - *latitude;
    if (!(colat >= 0.0 && colat <= 180.0)) {
        *status = kIgrfBadColatitude;
        return;
    }
    if (std::fabs(*longitude) == 360.0) {
        *status = kIgrfLongitudeAtLimit;
        return;
    }
    IgrfComponents f, v;
    igrf_field_and_rate(igrf14(), *date, *kind, alt, colat, *longitude, f, v);
    const double h = std::sqrt(f.x * f.x + f.y * f.y);
    *intensity = f.f;
    *inclination = std::atan2(f.z, h) * kFact;
    *intensity_rate = 0.0;
    if (h == 0.0) {
        *declination = kIgrfUndefined;
        *declination_rate = kIgrfUndefined;
        *inclination_rate = kIgrfUndefined;
        *intensity_rate = f.f == 0.0 ? 0.0 : f.z * v.z / f.f;
    } else {
        const double hdot = (f.x * v.x + f.y * v.y) / h;
        *declination = std::atan2(f.y, f.x) * kFact;
        *declination_rate = 60.0 * kFact * (f.x * v.y - f.y * v.x) / (h * h);
        *inclination_rate = 60.0 * kFact * (h * v.z - f.z * hdot) / (f.f * f.f);
        *intensity_rate = (f.z * v.z + h * hdot) / f.f;
    }
    *status = 0;
}

extern "C" QUANTREL_API void IGRF_GEO(const double* r, const double* theta, const double* phi, double* br,
                                      double* btheta, double* bphi, const double* g, const double* h,
                                      const double* rec)
{
    igrf_geo(*r, *theta, *phi, *br, *btheta, *bphi, g, h, rec);
}
