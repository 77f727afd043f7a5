#pragma once
// Response of single plane facets (faces of closed bodies) by the solid angle
// the facet subtends and the line integrals along its edges; shared by the
// one-facet routines and the parallel many-facet CALCULATE_FACET_RESPONSE_V3.
#include <cstdint>
#include <vector>

namespace geomodel {

// 4-byte constants of the facet routines, widened.
constexpr double kFacetEpsilon = static_cast<double>(1e-6f);      // smallest |sigma| computed
constexpr double kFacetGravity = static_cast<double>(0.00667f);   // mGal for g/cm3 and metres
constexpr double kFacetGradient = static_cast<double>(66.7f);     // Eotvos for g/cm3 and metres
constexpr double kSolidAngleFloor = static_cast<double>(1e-8f);   // replaces a zero denominator
constexpr double kPi = 3.141592653589793;

// Solid angle of the triangle (ra, rb, rc) seen from the origin (Van Oosterom
// and Strackee), quadrant-aware: sign * 2 atan2(N, Dn).
double triangle_solid_angle(const double ra[3], const double rb[3], const double rc[3], int sign);

// Interior angle at corner b of the spherical polygon through the corner
// directions a (previous), b, c (next) seen from the point, for the facet
// normal n (first facet version).
double corner_angle(const double a[3], const double b[3], const double c[3], const double n[3]);

// A facet's corners in north-east-down metres relative to its first corner,
// with its edges and unit normal (the normalised fan sum of cross products).
struct FacetGeometry {
    int32_t n = 0;                  // corners
    std::vector<double> p;          // 3 x (n + 1), corner n + 1 = corner 1
    std::vector<double> e;          // 3 x n, e_k = P_(k+1) - P_k
    std::vector<double> length;     // n
    double normal[3] = {0.0, 0.0, 0.0};
    bool valid = false;             // false when the normal sum is zero
};
// Builds the geometry from corners given in (N, E, D) (3 x n, any origin).
void build_facet_geometry(const double* ned, int32_t n, FacetGeometry& g);

// The facet's terms at point p (N, E, D in the facet's frame): solid angle
// Omega, edge vector sum S and w = (P1 - p).n. Returns false (and computes
// nothing further) when `guard` is set and p lies on or next to an edge line.
struct FacetTerms {
    double omega = 0.0;
    double s[3] = {0.0, 0.0, 0.0};
    double w = 0.0;
    // Q = Omega n + S x n: the field of a unit surface charge; gravity term w Q_D.
    double q[3] = {0.0, 0.0, 0.0};
};
bool facet_terms(const FacetGeometry& g, const double p[3], bool guard, std::vector<double>& scratch,
                 FacetTerms& out);

// The single-precision form of CALCULATE_FACET_RESPONSE_V2: the vertex table,
// the stations and the results in 4-byte reals; STATUS is 0 also when the facet
// is skipped.
void FACET_FIELD(const float* j, const float* rho, const void* unused, const float* dn, const float* de,
                 const float* dd, const double* fn, const double* fe, const double* fd, const int32_t* ncorn,
                 const float* vertices, const int32_t* facet, const int32_t* corners, const int32_t* offset,
                 const int32_t* nobs, const float* obs, float* out, int32_t* status);

} // namespace geomodel
