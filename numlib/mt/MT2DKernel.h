#pragma once
// The pieces of the two-dimensional MT forward kernel: layered reference
// fields, the finite-element system of one polarisation and its band solve,
// the fields at the sites, and the air layers of the mesh. Everything that
// depends on the frequency lives in a FrequencyContext, so that frequencies can
// be solved at once on several threads with the same results as one by one.
#include <array>
#include <complex>
#include <cstdint>
#include <vector>

#include "numlib/mt/MT2D_STATE.h"

namespace mt {

using cfloat = std::complex<float>;
using cdouble = std::complex<double>;

constexpr float kPiF = 3.14159274f;
constexpr float kMu0F = 4.0e-7f * kPiF;        // 1.2566371e-6 in 4-byte reals
constexpr float kEps0F = 8.85433e-12f;
constexpr float kAirConductivity = 1e-30f;
constexpr int32_t kMaxLayers = 32;

// Complex arithmetic spelled out: the library's single-precision steps, with
// no runtime call for infinities (the values here are finite or already lost).
inline cfloat cmul(cfloat a, cfloat b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
// Quotient carried out in 8-byte reals and rounded to single precision.
inline cfloat cdiv(cfloat a, cfloat b) {
    const double br = b.real(), bi = b.imag();
    const double den = br * br + bi * bi;
    return {static_cast<float>((a.real() * br + a.imag() * bi) / den),
            static_cast<float>((a.imag() * br - a.real() * bi) / den)};
}

// The layered reference model: the layering of the first block column.
struct LayeredModel {
    int32_t layers = 1;                    // L, 1..32
    std::array<float, kMaxLayers + 1> depth{};  // DEPTH(1..L-1), metres below the reference surface
    std::array<float, kMaxLayers + 1> res{};    // RES(1..L), ohm-metres
};

// Plane-wave quantities of the layered model at one frequency (LAYERED_RECURSION).
struct LayeredFields {
    const LayeredModel* model = nullptr;
    float omega_mu0 = 0.0f;
    std::array<cfloat, kMaxLayers + 1> k{}, a{}, ex{}, ex2{}, th{}, amp{};
    std::array<cfloat, kMaxLayers + 2> refl{};  // R(1..L)
    std::array<float, kMaxLayers + 1> h{};
};

// LAYERED_RECURSION: wavenumbers, reflection coefficients and amplitudes.
void LAYERED_RECURSION(const LayeredModel& model, float omega_mu0, float omega_eps0, LayeredFields& out);
// LAYERED_FIELD: kind 1 the electric field, 2 the magnetic field, at depth z
// (metres below the reference surface, negative in the air).
cfloat LAYERED_FIELD(const LayeredFields& f, int32_t kind, float z);

// What MT2D_FIELDS derives from the mesh once per call (air layers in place).
struct MeshGeometry {
    int32_t nair = 0;           // air layers at the top
    int32_t ny = 0, nz = 0;     // node columns and rows (air included)
    int32_t n_codes = 0;        // N = fixed resistivities + model parameters
    std::vector<float> y;       // Y(1..NY), centred
    std::vector<float> z;       // Z(1..NZ), 0 at the top of the earth part
    std::vector<int32_t> srow;  // surface node row per node column
    LayeredModel edge;
    int32_t top = 0;            // node row of the reference surface
};

// Everything one polarisation pass at one frequency works on.
struct FrequencyContext {
    float omega_mu0 = 0.0f, omega_eps0 = 0.0f;
    int32_t mode = kModeTE;     // kModeTE or kModeTM for this pass
    int32_t first_row = 1;      // first solved node row
    int32_t nzs = 0;            // solved rows per column
    int32_t n = 0;              // unknowns
    int32_t width = 0;          // band columns, NZS + 2
    LayeredFields layered;
    std::vector<cfloat> background;   // BACKGROUND(r), per block row
    std::vector<cfloat> primary;      // PRIMARY(r), per node row
    std::vector<cfloat> primary_aux;  // PRIMARY_AUX(r)
    std::vector<cfloat> band;         // BAND, row-major: band(i, k) at (i-1) width + k-1
    std::vector<cfloat> rhs;          // RHS, then the secondary field U
    cfloat& band_at(int32_t i, int32_t k) { return band[static_cast<std::size_t>(i - 1) * width + (k - 1)]; }
    cfloat& u(int32_t i) { return rhs[static_cast<std::size_t>(i - 1)]; }
    // Node number of node row r in node column c.
    int32_t node(int32_t r, int32_t c) const { return (r - first_row + 1) + nzs * (c - 1); }
};

// MT2D_FE_SOLVE: assembles and solves the system of ctx.mode at ctx's frequency.
void MT2D_FE_SOLVE(const MT2D_STATE& s, const MeshGeometry& g, FrequencyContext& ctx);
// BAND_SOLVE: band elimination and substitution of N unknowns with M band
// columns, A row-major (A(i, k) = M(i, i+k-1)), B replaced by the solution.
// Entries that are exactly zero are skipped; no pivoting.
void BAND_SOLVE(int32_t n, int32_t m, cfloat* a, cfloat* b);

// SITE_FIELDS: the second field component at the surface node of column c
// (for TE also the vertical magnetic field).
struct SiteField {
    cfloat normal{};   // FIELD_NORMAL
    cfloat tangent{};  // FIELD_TANGENT
};
SiteField SITE_FIELDS(const MT2D_STATE& s, const MeshGeometry& g, FrequencyContext& ctx, int32_t c);
// SURFACE_SLOPE: the ground-surface angle (radians) at node row rs of column c.
float SURFACE_SLOPE(const MT2D_STATE& s, const MeshGeometry& g, int32_t c, int32_t rs);
// THREE_POINT_SLOPE: derivative of the parabola through (-hl, fl), (0, f0),
// (hr, fr) at the left end (flag < 0), the centre (0) or the right end (> 0).
cfloat THREE_POINT_SLOPE(cfloat fl, cfloat f0, cfloat fr, float hl, float hr, int32_t flag);

// Air layers: mode 3 sets nair 0 and changes nothing; modes 1 and 2 insert ten
// rows of air, growing geometrically up to the half-width of the mesh.
void ADD_AIR_LAYERS(MT2D_STATE& s, int32_t mode, float half_width, int32_t& nair);
void REMOVE_AIR_LAYERS(MT2D_STATE& s, int32_t& nair);

// MT2D_FIELDS: TRI_SIGMA and the response tables of every site and frequency.
void MT2D_FIELDS(MT2D_STATE& s);
// MT2D_FORWARD: resistivities from the parameters P, then one modelled value per
// datum of D (site, frequency, type; 2500 rows by 3 columns, column-major) into
// OUT(1..DATA_COUNT) and the statics constraint sums after them.
void MT2D_FORWARD(MT2D_STATE& s, const float* p, const float* d, float* out);

} // namespace mt
