#pragma once
// The body calculation behind QORMAGNET and its four companions: magnetic
// field and vertical gravity of bodies bounded by triangular faces, each
// uniformly magnetised (induced plus remanent) and optionally corrected for
// self-demagnetisation.
#include <cstdint>

#include "numlib/geomodel/QORSUMFACE.h"

namespace geomodel {

// Status values of QORMAGNET.
constexpr int32_t kBodyNothingToCompute = -1;    // the count table gives no vertex or no face
constexpr int32_t kBodyCornerTable = -1002;      // the CornerRecord table could not be obtained
constexpr int32_t kBodyFaceTable = -1003;        // the FaceRecord table could not be obtained
constexpr int32_t kBodyBadInput = -1004;         // a coordinate, property or field value is not a finite
                                                 // number, or the tables name faces or vertices they lack

// Degrees to radians, as the calculation converts its angles.
constexpr double kDegree = 0.017453292519943295;

// The arguments every step of the calculation reads.
struct BodyInput {
    int32_t nb;
    const float* prop;        // NB x 5
    int32_t niter;
    float field, inc, dec;
    const int32_t* counts;    // pairs (vertices, faces) at positions 0..NB
    int32_t nv;
    const double* vertices;   // 3 x NV
    int32_t nf;
    const int32_t* iface;     // 3 x NF
    int32_t index_base;
    int32_t nobs;
    const double* obs;        // NOBS x 3
};

// Magnetisation of body b as a field in nT: R r plus the induced k F T.
struct Magnetisation {
    double k = 0.0;
    double remanent[3] = {0.0, 0.0, 0.0}; // R r in (N, E, D)
    double total[3] = {0.0, 0.0, 0.0};    // M = k F T + R r
};
Magnetisation body_magnetisation(const float* prop, int32_t nb, int32_t body, double field, const double t[3]);

// Fills the FaceRecord and CornerRecord entries of body b (its faces taken
// relative to the first observation point at x0, y0, z0).
void fill_body_records(const BodyInput& in, int32_t body, double field, double x0, double y0, double z0,
                       const FaceTable& faces, const CornerTable& corners);

// Largest cached face-to-centroid coefficient table of a demagnetisation
// (one 8-byte real per face pair): above it every sweep recomputes the sums.
constexpr int64_t kDemagCacheBytes = int64_t{256} << 20;

// The demagnetisation iteration of body b: damped sweeps that leave in field 10
// of its faces the charge densities sigma with sigma (1 + k/2) = sigma0 + n.(k B_d).
// The face sums come from a cached table when it fits CACHE_BYTES, and are
// recomputed each sweep otherwise; both give the same charges.
void demagnetise_body(const BodyInput& in, int32_t body, const FaceTable& faces, const CornerTable& corners,
                      int64_t cache_bytes = kDemagCacheBytes);

// Whether every value the calculation reads is a finite number and every face
// and vertex number lies inside its table.
bool body_input_is_sound(const BodyInput& in);

// QORMAGNETCALC's work: selected bodies into OUT (NOBS x 6).
void body_calculation(const BodyInput& in, int32_t ibody, int32_t clear, double* out, const FaceTable& faces,
                      const CornerTable& corners);

} // namespace geomodel
