// CALCULATE_FACET_RESPONSE, CALCULATE_FACET_RESPONSE_V2 and FACET_FIELD: the
// contribution of one plane polygonal facet, a face of a closed body, to the
// magnetic field and the vertical gravity at a list of points.
//
// For a facet of unit normal n carrying the surface charge sigma, seen from p:
//   B = sigma (Omega n + S x n),  S = sum_k e_k I_k,
//   I_k = integral along edge k of dl / |q - p| (closed form, log of distances),
//   Omega the solid angle of the facet (signed by the side of p),
// and the gravity term w (Omega n_D + (S x n)_D), w = (P1 - p).n, summed over the
// facets of a closed body, is its vertical attraction per unit G rho.
// Solid angles of triangles: Van Oosterom and Strackee (1983), 2 atan2(N, Dn).
#include "numlib/geomodel/CALCULATE_FACET_RESPONSE.h"

#include <cmath>
#include <vector>

#include "numlib/support/ExportGuard.h"
#include "quantrel.h"

namespace geomodel {

namespace {

inline double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void cross(const double a[3], const double b[3], double c[3]) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}
inline double norm(const double a[3]) { return std::sqrt(dot(a, a)); }

} // namespace

// With ra, rb and rc three perpendicular unit vectors, numerator and denominator are both 1 and
// the result is 2 * pi / 4 = pi / 2, an eighth of the sphere. atan2 keeps the quadrant when the
// denominator is negative, so angles beyond pi are not lost. Swapping rb and rc flips the sign.
double triangle_solid_angle(const double ra[3], const double rb[3], const double rc[3], int sign) {
    double bc[3];
    cross(rb, rc, bc);
    const double numerator = dot(ra, bc);
    const double la = norm(ra), lb = norm(rb), lc = norm(rc);
    double denominator = la * lb * lc + dot(rb, rc) * la + dot(ra, rc) * lb + dot(ra, rb) * lc;
    if (denominator == 0.0) denominator = kSolidAngleFloor;
    return sign * 2.0 * std::atan2(numerator, denominator);
}

// Angle at the corner ray b between the planes through b and its neighbours a and c, as seen from
// the point. The sign of dot(n, a) tells the side of the facet and decides which neighbour comes
// first, so the interior angle is measured the same way from either side. A point in the plane
// gives 0.
double corner_angle(const double a[3], const double b[3], const double c[3], const double n[3]) {
    const double na = dot(n, a);
    if (na == 0.0) return 0.0;
    const double* e1 = na > 0.0 ? a : c;
    const double* e2 = na > 0.0 ? c : a;
    double u1[3], u2[3];
    cross(b, e2, u1);
    cross(b, e1, u2);
    const double l1 = norm(u1), l2 = norm(u2);
    if (l1 == 0.0 || l2 == 0.0) return 0.0;
    for (int i = 0; i < 3; ++i) u1[i] /= l1, u2[i] /= l2;
    const double cos_a = dot(u1, u2);
    if (!(std::fabs(cos_a) < 1.0)) return 0.0;
    double angle = std::acos(cos_a);
    // acos cannot tell an angle from its reflex; a negative product marks a corner that turns
    // inward, whose angle exceeds pi.
    if (dot(e1, u1) < 0.0) angle = 2.0 * kPi - angle;
    return angle;
}

// Corners are stored with the first repeated at the end, so edge k is p[k + 1] - p[k] without
// wrapping. With fewer than three corners or no area, valid stays false and normal is not set, so
// callers must test valid before using the result.
void build_facet_geometry(const double* ned, int32_t n, FacetGeometry& g) {
    g.n = n;
    g.valid = false;
    g.p.assign(3 * static_cast<size_t>(n + 1), 0.0);
    g.e.assign(3 * static_cast<size_t>(n), 0.0);
    g.length.assign(static_cast<size_t>(n), 0.0);
    if (n < 3) return;
    for (int32_t k = 0; k < n; ++k)
        for (int a = 0; a < 3; ++a) g.p[3 * k + a] = ned[3 * k + a];
    for (int a = 0; a < 3; ++a) g.p[3 * n + a] = g.p[a];
    for (int32_t k = 0; k < n; ++k) {
        for (int a = 0; a < 3; ++a) g.e[3 * k + a] = g.p[3 * (k + 1) + a] - g.p[3 * k + a];
        g.length[k] = norm(&g.e[3 * k]);
    }
    double sum[3] = {0.0, 0.0, 0.0};
    // Fan of triangles from corner 0. Their cross products add up to twice the area vector, and
    // parts outside a non-convex outline cancel. A unit square gives (0, 0, 1) twice, so the
    // normal is (0, 0, 2) / 2. Reversing the corner order reverses the normal.
    for (int32_t k = 1; k + 1 < n; ++k) {
        double a[3], b[3], c[3];
        for (int i = 0; i < 3; ++i) {
            a[i] = g.p[3 * k + i] - g.p[i];
            b[i] = g.p[3 * (k + 1) + i] - g.p[i];
        }
        cross(a, b, c);
        for (int i = 0; i < 3; ++i) sum[i] += c[i];
    }
    const double l = norm(sum);
    if (!(l > 0.0)) return;
    for (int i = 0; i < 3; ++i) g.normal[i] = sum[i] / l;
    g.valid = true;
}

// Needs a geometry whose valid flag is set. scratch is overwritten on each call and is passed in
// only to avoid allocating for every point. With guard set, a return of false means that the point
// is too close to an edge line and that out has not been written.
bool facet_terms(const FacetGeometry& g, const double p[3], bool guard, std::vector<double>& scratch,
                 FacetTerms& out) {
    const int32_t n = g.n;
    scratch.resize(4 * static_cast<size_t>(n + 1));
    double* r = scratch.data();          // 3 x (n + 1)
    double* rl = r + 3 * (n + 1);        // n + 1 lengths
    for (int32_t k = 0; k <= n; ++k) {
        for (int a = 0; a < 3; ++a) r[3 * k + a] = g.p[3 * k + a] - p[a];
        rl[k] = norm(&r[3 * k]);
    }
    if (guard) {
        for (int32_t k = 0; k < n; ++k) {
            double c[3];
            cross(&r[3 * k], &r[3 * (k + 1)], c);
            // The cross product vanishes anywhere on the line through the edge, not only between
            // its corners, and rl is 0 at a corner.
            if (rl[k + 1] * rl[k] * norm(c) < 1e-6) return false;
        }
    }
    const double* nrm = g.normal;
    out.w = dot(&r[0], nrm);
    const int sign = out.w >= 0.0 ? 1 : -1;
    double omega = 0.0;
    // The signed fan sum copes with non-convex outlines. Its own sign is then dropped and replaced
    // by the side of the point, so omega is negative or 0 when w >= 0.
    for (int32_t k = 1; k + 1 < n; ++k) omega += triangle_solid_angle(&r[0], &r[3 * k], &r[3 * (k + 1)], 1);
    out.omega = -sign * std::fabs(omega);

    double s[3] = {0.0, 0.0, 0.0};
    for (int32_t k = 0; k < n; ++k) {
        const double length = g.length[k];
        if (!(length > 0.0)) continue; // a repeated corner: no edge
        const double* e = &g.e[3 * k];
        // t is the projection of r_k on the edge direction, and the root below is the distance to
        // the next corner. The integral is divided by length because e is the full edge vector,
        // not a unit one.
        const double b = 2.0 * dot(&r[3 * k], e);
        const double t = b / (2.0 * length);
        const double rk = rl[k];
        double integral = 0.0;
        // The sum is 0 when the point lies on the edge's line ahead of corner k, where the general
        // expression would divide by 0.
        if (rk + t == 0.0)
            integral = std::log(std::fabs(length - rk) / rk) / length;
        else
            integral = std::log((std::sqrt(length * length + b + rk * rk) + length + t) / (rk + t)) / length;
        for (int a = 0; a < 3; ++a) s[a] += e[a] * integral;
    }
    for (int a = 0; a < 3; ++a) out.s[a] = s[a];
    out.q[0] = out.omega * nrm[0] + s[1] * nrm[2] - s[2] * nrm[1];
    out.q[1] = out.omega * nrm[1] + s[2] * nrm[0] - s[0] * nrm[2];
    out.q[2] = out.omega * nrm[2] + s[0] * nrm[1] - s[1] * nrm[0];
    return true;
}

namespace {

// The four results of a facet of the second version at one point (B_N, B_E,
// B_D per unit charge, gravity term), with the near-edge moves along the
// normal and the linear extrapolation back to the true point.
struct FacetValues {
    double q[3] = {0.0, 0.0, 0.0};
    double g = 0.0;
};

FacetValues values_of(const FacetTerms& t) {
    FacetValues v;
    for (int a = 0; a < 3; ++a) v.q[a] = t.q[a];
    v.g = t.w != 0.0 ? t.w * t.q[2] : 0.0;
    return v;
}

// Tries the true point first, then points 1, 2, up to 10 units along the normal until one passes
// the guard. The values there and twice as far out are extended linearly back, f(0) = 2 f(a) -
// f(2a), so 5 and 4 give 6. If all ten fail, the unguarded values at 10 units are used without
// extrapolation.
FacetValues second_version_values(const FacetGeometry& g, const double p0[3], std::vector<double>& scratch) {
    FacetTerms t;
    if (facet_terms(g, p0, true, scratch, t)) return values_of(t);
    const double* n = g.normal;
    for (int a = 1; a <= 10; ++a) {
        const double p1[3] = {p0[0] + a * n[0], p0[1] + a * n[1], p0[2] + a * n[2]};
        if (!facet_terms(g, p1, true, scratch, t)) continue;
        const FacetValues f1 = values_of(t);
        const double p2[3] = {2 * p1[0] - p0[0], 2 * p1[1] - p0[1], 2 * p1[2] - p0[2]};
        facet_terms(g, p2, false, scratch, t);
        const FacetValues f2 = values_of(t);
        FacetValues v;
        for (int i = 0; i < 3; ++i) v.q[i] = 2 * f1.q[i] - f2.q[i];
        v.g = 2 * f1.g - f2.g;
        return v;
    }
    const double last[3] = {p0[0] + 10 * n[0], p0[1] + 10 * n[1], p0[2] + 10 * n[2]};
    facet_terms(g, last, false, scratch, t);
    return values_of(t);
}

// The second version over an element type: double for CALCULATE_FACET_RESPONSE_V2,
// float for FACET_FIELD (arithmetic in 8-byte reals either way). Returns whether
// the facet was computed.
template <typename Real>
bool facet_field(float j, float rho, const float d[3], const double field[3], int32_t ncorn, const Real* vertices,
                 int32_t facet, const int32_t* corners, int32_t offset, int32_t nobs, const Real* obs, Real* out) {
    if (ncorn < 3) return false;
    // Facet and corner numbers count from 1. For facet 3 with 4 corners base is 8, and a corner
    // number of 5 with offset 0 starts at vertices + 12. The 64-bit products keep large meshes
    // from overflowing.
    const int64_t base = static_cast<int64_t>(facet - 1) * ncorn;
    const Real* first = vertices + 3 * (static_cast<int64_t>(corners[base]) + offset - 1);
    const double x1 = first[0], y1 = first[1], z1 = first[2];
    std::vector<double> ned(3 * static_cast<size_t>(ncorn));
    for (int32_t k = 0; k < ncorn; ++k) {
        const Real* v = vertices + 3 * (static_cast<int64_t>(corners[base + k]) + offset - 1);
        // Reorders (x, y, z) to (y, x, -z) relative to the facet's first corner. The observation
        // points below must use the same origin and order, or the differences in facet_terms would
        // be meaningless.
        ned[3 * k] = static_cast<double>(v[1]) - y1;
        ned[3 * k + 1] = static_cast<double>(v[0]) - x1;
        ned[3 * k + 2] = z1 - static_cast<double>(v[2]);
    }
    FacetGeometry g;
    build_facet_geometry(ned.data(), ncorn, g);
    if (!g.valid) return false;
    const double* n = g.normal;
    // The surface charge is the magnetisation's component along the normal. With j = 0 it is set
    // to 1, so the three component columns then receive the field of a unit charge.
    const double sigma = j == 0.0f ? 1.0 : static_cast<double>(j) * (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]);
    if ((j == 0.0f && rho == 0.0f) || (std::fabs(sigma) < kFacetEpsilon && rho == 0.0f)) return false;
    const double gravity = static_cast<double>(rho) * kFacetGravity;

    std::vector<double> scratch;
    for (int64_t i = 0; i < nobs; ++i) {
        const double p[3] = {static_cast<double>(obs[nobs + i]) - y1, static_cast<double>(obs[i]) - x1,
                             z1 - static_cast<double>(obs[2 * nobs + i])};
        const FacetValues v = second_version_values(g, p, scratch);
        const double b[3] = {sigma * v.q[0], sigma * v.q[1], sigma * v.q[2]};
        // Results are added to out, so the caller must clear it before the first facet of a body.
        // Its columns of nobs values are the field along (fn, fe, fd), gravity, then the second,
        // first and negated third components of b.
        if (j != 0.0f) out[i] = static_cast<Real>(out[i] + (field[0] * b[0] + field[1] * b[1] + field[2] * b[2]));
        if (rho != 0.0f) out[nobs + i] = static_cast<Real>(out[nobs + i] - gravity * v.g);
        out[2 * nobs + i] = static_cast<Real>(out[2 * nobs + i] + b[1]);
        out[3 * nobs + i] = static_cast<Real>(out[3 * nobs + i] + b[0]);
        out[4 * nobs + i] = static_cast<Real>(out[4 * nobs + i] - b[2]);
    }
    return true;
}

} // namespace

// The single-precision form of CALCULATE_FACET_RESPONSE_V2 (vertex table,
// stations and results in 4-byte reals); its status is 0 also when the facet
// is skipped.
void FACET_FIELD(const float* j, const float* rho, const void*, const float* dn, const float* de, const float* dd,
                 const double* fn, const double* fe, const double* fd, const int32_t* ncorn, const float* vertices,
                 const int32_t* facet, const int32_t* corners, const int32_t* offset, const int32_t* nobs,
                 const float* obs, float* out, int32_t* status) {
    const float d[3] = {*dn, *de, *dd};
    const double field[3] = {*fn, *fe, *fd};
    facet_field<float>(*j, *rho, d, field, *ncorn, vertices, *facet, corners, *offset, *nobs, obs, out);
    *status = 0;
}

namespace {

// The first version at one point: corner angles for the solid angle, and the
// point moved off an edge line (downwards, and along a level edge) up to ten
// times; the result is that of the moved point.
void first_version_point(const std::vector<double>& p, int32_t n, const double nrm[3], const double q0[3],
                         double terms[4], std::vector<double>& scratch) {
    scratch.resize(4 * static_cast<size_t>(n + 1));
    double* r = scratch.data();
    double* rl = r + 3 * (n + 1);
    double q[3] = {q0[0], q0[1], q0[2]};
    int32_t forced_edge = -1;
    // Attempt 0 tests the point as given. Each later one keeps the earlier moves and searches all
    // edges again, since leaving one edge can bring the point near another. After ten moves the
    // edge still near is recorded in forced_edge and the point is used where it is.
    for (int attempt = 0;; ++attempt) {
        for (int32_t k = 0; k <= n; ++k) {
            for (int a = 0; a < 3; ++a) r[3 * k + a] = p[3 * (k % n) + a] - q[a];
            rl[k] = norm(&r[3 * k]);
        }
        int32_t near = -1;
        for (int32_t k = 0; k < n && near < 0; ++k) {
            double c[3];
            cross(&r[3 * k], &r[3 * (k + 1)], c);
            // The cross product is the edge length times the distance from the edge's line; the
            // mean corner distance scales it. scale is tested first because it is 0 at a corner.
            const double scale = std::sqrt(rl[k] * rl[k + 1]);
            if (scale == 0.0 || norm(c) / scale < static_cast<double>(0.1f)) near = k;
        }
        if (near < 0) break;
        if (attempt == 10) {
            forced_edge = near;
            break;
        }
        const int32_t k = near, k1 = (near + 1) % n;
        const double a = attempt + 1;
        if (std::fabs(p[3 * k1 + 2] - p[3 * k + 2]) < static_cast<double>(0.1f)) {
            q[0] += a * (p[3 * k1 + 1] - p[3 * k + 1]) / 10.0;
            q[1] += a * (p[3 * k1] - p[3 * k]) / 10.0;
        }
        q[2] -= 1.0;
    }

    const double w = (p[0] - q[0]) * nrm[0] + (p[1] - q[1]) * nrm[1] + (p[2] - q[2]) * nrm[2];
    const int sign = w >= 0.0 ? 1 : -1;
    double omega = 0.0;
    // corner_angle returns 0 for a point in the plane, and the excess formula would then give (n -
    // 2) * pi instead of 0.
    if (w != 0.0) {
        double angles = 0.0;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t prev = (k + n - 1) % n;
            angles += corner_angle(&r[3 * prev], &r[3 * k], &r[3 * (k + 1)], nrm);
        }
        // Spherical excess: the corner angles minus those of a plane polygon. The centre of a cube
        // sees a face with four angles of 2 pi / 3, so 8 pi / 3 - 2 pi = 2 pi / 3, a sixth of the
        // full 4 pi.
        omega = -sign * (angles - (n - 2) * kPi);
    }
    double s[3] = {0.0, 0.0, 0.0};
    for (int32_t k = 0; k < n; ++k) {
        const int32_t k1 = (k + 1) % n;
        const double e[3] = {p[3 * k1] - p[3 * k], p[3 * k1 + 1] - p[3 * k + 1], p[3 * k1 + 2] - p[3 * k + 2]};
        const double length = norm(e);
        if (!(length > 0.0)) continue;
        const bool far_end = k == forced_edge && rl[k + 1] < rl[k];
        double b = 2.0 * dot(&r[3 * (far_end ? k + 1 : k)], e);
        double t = b / (2.0 * length);
        const double rk = rl[k];
        double edge_sign = 1.0;
        if (rk + t == 0.0) {
            b = -b, t = -t, edge_sign = -1.0;
        }
        double integral = 0.0;
        // At a corner rk and t are both 0, so reversing them changes nothing and the integral
        // stays 0 rather than dividing by 0.
        if (rk + t != 0.0)
            integral = std::log((std::sqrt(length * length + rk * rk + b) + length + t) / (rk + t)) / length;
        integral *= edge_sign;
        for (int a = 0; a < 3; ++a) s[a] += e[a] * integral;
    }
    terms[0] = omega * nrm[0] + s[1] * nrm[2] - s[2] * nrm[1];
    terms[1] = omega * nrm[1] + s[2] * nrm[0] - s[0] * nrm[2];
    terms[2] = omega * nrm[2] + s[0] * nrm[1] - s[1] * nrm[0];
    terms[3] = w != 0.0 ? w * terms[2] : 0.0;
}

} // namespace

} // namespace geomodel

extern "C" QUANTREL_API void CALCULATE_FACET_RESPONSE(const int32_t* magnetic, const int32_t* gravity,
                                                      const float* mn, const float* me, const float* md,
                                                      const double* fn, const double* fe, const double* fd,
                                                      const int32_t* n, double* cn, double* ce, double* cd,
                                                      double* en, double* ee, double* ed, const int32_t* nobs,
                                                      const double* obs, double* out) {
    numlib::guarded([&] {
        const int32_t corners = *n;
        if (corners < 3) return 0;
        // The corner arrays need room for n + 1 values, since the first corner is written after
        // the last. The edge arrays en, ee and ed are filled for the caller even if the facet
        // turns out to have no area.
        cn[corners] = cn[0], ce[corners] = ce[0], cd[corners] = cd[0];
        std::vector<double> p(3 * static_cast<size_t>(corners));
        for (int32_t k = 0; k < corners; ++k) {
            en[k] = cn[k + 1] - cn[k];
            ee[k] = ce[k + 1] - ce[k];
            ed[k] = cd[k + 1] - cd[k];
            p[3 * k] = cn[k], p[3 * k + 1] = ce[k], p[3 * k + 2] = cd[k];
        }
        geomodel::FacetGeometry g;
        geomodel::build_facet_geometry(p.data(), corners, g);
        if (!g.valid) return 0;
        // Only the lowest bit counts, so 1 and -1 switch a part on while 0 and 2 leave it off.
        const bool mag = (*magnetic & 1) != 0, grav = (*gravity & 1) != 0;
        const double* nrm = g.normal;
        const double sigma = static_cast<double>(*mn) * nrm[0] + static_cast<double>(*me) * nrm[1] +
                             static_cast<double>(*md) * nrm[2];
        if (mag && !grav && std::fabs(sigma) < geomodel::kFacetEpsilon) return 0;
        const int64_t count = *nobs;
        if (count < 1) return 0;
        // Stations are taken relative to the first one, with z reversed. The corners are used as
        // given, so they must already be in that frame.
        const double x1 = obs[0], y1 = obs[count], z1 = obs[2 * count];
        std::vector<double> scratch;
        for (int64_t i = 0; i < count; ++i) {
            const double q[3] = {obs[count + i] - y1, obs[i] - x1, z1 - obs[2 * count + i]};
            double t[4];
            geomodel::first_version_point(p, corners, nrm, q, t, scratch);
            if (mag) {
                const double b[3] = {sigma * t[0], sigma * t[1], sigma * t[2]};
                // Columns are laid out as in facet_field and accumulate in the same way, but here
                // the components are written only for the magnetic part, and the gravity term
                // carries no density or constant.
                out[i] += *fn * b[0] + *fe * b[1] + *fd * b[2];
                out[2 * count + i] += b[1];
                out[3 * count + i] += b[0];
                out[4 * count + i] -= b[2];
            }
            if (grav) out[count + i] -= t[3];
        }
        return 0;
    });
}

extern "C" QUANTREL_API void CALCULATE_FACET_RESPONSE_V2(const float* j, const float* rho, const void*,
                                                         const float* dn, const float* de, const float* dd,
                                                         const double* fn, const double* fe, const double* fd,
                                                         const int32_t* ncorn, const double* vertices,
                                                         const int32_t* facet, const int32_t* corners,
                                                         const int32_t* offset, const int32_t* nobs,
                                                         const double* obs, double* out, int32_t* status) {
    numlib::guarded([&] {
        const float d[3] = {*dn, *de, *dd};
        const double field[3] = {*fn, *fe, *fd};
        // A skipped facet leaves *status at the caller's value, so it must be set beforehand to
        // tell the two outcomes apart.
        if (geomodel::facet_field<double>(*j, *rho, d, field, *ncorn, vertices, *facet, corners, *offset, *nobs, obs,
                                          out))
            *status = 0;
        return 0;
    });
}
