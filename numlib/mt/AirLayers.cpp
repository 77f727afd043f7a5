// Air layers of the 2-D mesh: the TE polarisation needs the air above the earth
// in the mesh, the TM one does not. Ten rows of air (code 0) go on top of the
// kept mesh, their thicknesses growing geometrically from the first earth
// layer's thickness t by a factor r with t (1 + r + ... + r^9) equal to the
// half-width of the mesh, so the air is as high as half the mesh is wide.
#include "numlib/mt/MT2DKernel.h"

namespace mt {

namespace {

constexpr int32_t kBisectionPasses = 50;
constexpr float kBisectionTolerance = 1e-4f;

// 1 + r + ... + r^9 by Horner's rule in 4-byte reals.
float geometric_sum(float r) {
    float p = 1.0f;
    for (int32_t k = 1; k < kAirLayers; ++k) p = p * r + 1.0f;
    return p;
}

float sign_of(float x) { return x < 0.0f ? -1.0f : 1.0f; }

} // namespace

void ADD_AIR_LAYERS(MT2D_STATE& s, int32_t mode, float half_width, int32_t& nair) {
    if (mode == kModeTM) {
        nair = 0;
        return;
    }
    if (mode != kModeBoth && mode != kModeTE) {
        REMOVE_AIR_LAYERS(s, nair);
        return;
    }
    const int32_t triangles = 4 * (s.NODEY - 1);
    // 1. Shift the mesh down by ten rows.
    if (s.NODEZ > 1) {
        for (int32_t k = s.NODEZ - 1; k >= 1; --k)
            s.NODE_SPACING_Z[static_cast<std::size_t>(k + kAirLayers - 1)] = s.NODE_SPACING_Z[static_cast<std::size_t>(k - 1)];
        for (int32_t r = s.NODEZ - 1; r >= 1; --r)
            for (int32_t k = 1; k <= triangles; ++k) s.code(r + kAirLayers, k) = s.code(r, k);
    }
    s.NODEZ += kAirLayers;
    nair = kAirLayers;

    // 2. Growth factor by bisection on [1, ratio].
    const float t = s.NODE_SPACING_Z[kAirLayers];
    const float ratio = half_width / t;
    float lo = 1.0f, hi = ratio, mid = lo;
    for (int32_t pass = 0; pass < kBisectionPasses; ++pass) {
        mid = (lo + hi) * 0.5f;
        if ((mid - lo) / mid >= kBisectionTolerance) {
            if (sign_of(geometric_sum(lo) - ratio) == sign_of(geometric_sum(mid) - ratio))
                lo = mid;
            else
                hi = mid;
        }
    }
    // 3-4. Thicknesses from the ground upwards, and air codes.
    float thickness = t;
    for (int32_t r = kAirLayers; r >= 1; --r) {
        s.NODE_SPACING_Z[static_cast<std::size_t>(r - 1)] = thickness;
        thickness *= mid;
    }
    for (int32_t r = 1; r <= kAirLayers; ++r)
        for (int32_t k = 1; k <= triangles; ++k) s.code(r, k) = 0;
}

void REMOVE_AIR_LAYERS(MT2D_STATE& s, int32_t& nair) {
    const int32_t m = nair;
    if (m == 0) return;
    const int32_t triangles = 4 * (s.NODEY - 1);
    const int32_t nz = s.NODEZ - m;
    for (int32_t r = 1; r <= nz - 1; ++r) {
        for (int32_t k = 1; k <= triangles; ++k) s.code(r, k) = s.code(r + m, k);
        s.NODE_SPACING_Z[static_cast<std::size_t>(r - 1)] = s.NODE_SPACING_Z[static_cast<std::size_t>(r + m - 1)];
    }
    s.NODEZ = nz;
    nair = 0;
}

} // namespace mt
