#pragma once
// The padded input of a wavenumber-domain transform: a working grid placed in
// a larger lattice of the same spacing, a plane taken off (modes 0 and 1), every
// dummy of the lattice filled by the level pyramid, the borders optionally
// tapered by a raised cosine (to 0, or to the mean in modes 2 and above), and
// the plane recorded in the padded grid's header (ZMIN = B, ZMAX = C, ZMED = A,
// ZMEAN = the mean, PRCS = the mode).
#include <cstdint>
#include <functional>
#include <string>

namespace gridproc {

struct PaddingRequest {
    std::string name;          // the working grid to pad
    int32_t taper = 0;         // 1: taper the borders after the fill
    int32_t taper_width = 0;   // W
    int32_t co = 0, ro = 0;    // padded columns west of and rows south of the data
    int32_t nxp = 0, nyp = 0;  // padded lattice
    std::string outname;
    float zmin = 0.0f, zmax = 0.0f; // handed to the level pyramid
    float mean = 0.0f;         // of the input's valid values
    int32_t mode = 0;          // 0, 1: plane off, taper to 0; 2 and above: taper to the mean
    float a = 0.0f, b = 0.0f, c = 0.0f; // the plane a + b x + c y
    bool scratch = false;      // the output is the caller's scratch file: not synced to disk
};

// The raised-cosine weights w(1) = 0, w(k) = (1 - cos((k - 1) pi / m)) / 2.
float padding_taper_weight(int32_t k, int32_t m);

// The raised-cosine taper of a padded grid's borders over M1 = max(W, CO - W +
// 4) columns and M2 = max(W, RO - W + 4) rows from each edge, toward 0 in
// modes 0 and 1 and toward the mean above. Rows come from row_of(r) (1 =
// south; nullptr on a failed read) and go back through put_row. False when a
// row cannot be read or written.
bool taper_padded_rows(int32_t nxp, int32_t nyp, int32_t width, int32_t co, int32_t ro, int32_t mode, float mean,
                       const std::function<float*(int32_t)>& row_of,
                       const std::function<bool(int32_t, const float*)>& put_row);

// GENERATE_PADDED_GRID: 0; kInputUnusable when the input's header cannot be
// read or the input opened; kArgumentsRefused when the data do not fit the
// padded lattice at the offsets; kInputShort; the level pyramid's status. The
// output appears only when complete.
int32_t generate_padded_grid(const PaddingRequest& req);

} // namespace gridproc
