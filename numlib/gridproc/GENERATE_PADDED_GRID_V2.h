#pragma once
// The padded grid made by front growth: the valid input values placed in a
// larger lattice, a plane fitted to the edge of the data (and taken off in
// modes 0 and 1), every dummy grown from the data by the confidence-weighted
// front fill (the same passes whether the padded grid is held in memory or
// worked through its file), an optional raised-cosine taper, and the plane recorded in the
// header (ZMIN = B, ZMAX = C, ZMED = A, ZMEAN = the mean, PRCS = the mode).
// Rows lie from the south in both input and output.
#include <cstdint>
#include <string>

namespace gridproc {

struct FrontPaddingRequest {
    int32_t inunit = 0;          // library handle of the input working grid
    int32_t kx = 1;              // written into the header; selects the plane's y
    int32_t nx = 0, ny = 0;
    double x0 = 0.0, y0 = 0.0;   // the input's first node
    double dx = 1.0, dy = 1.0;
    int32_t taper = 0;           // 1: taper
    int32_t n = 0;               // taper width and pass parameter of the fill
    int32_t co = 0, ro = 0;      // padded columns west of and rows south of the data
    int32_t nxp = 0, nyp = 0;
    std::string outname;
    int32_t mode = 0;            // 0, 1: plane off, fill and taper to 0; 2 and above: to the mean
};

struct FrontPaddingResult {
    float zmin = 0.0f, zmax = 0.0f; // of the valid input values
    float mean = 0.0f;              // of the valid input values, then of the edge samples
    float a = 0.0f, b = 0.0f, c = 0.0f;
};

// GENERATE_PADDED_GRID_V2. 0; kNoValidNode (-1) with four valid values or
// fewer (no output); kArgumentsRefused when the data do not fit the lattice at
// the offsets; kInputShort; kFirstOutputFailed; kOutputWriteFailed. The output
// appears only when complete.
int32_t generate_padded_grid_v2(const FrontPaddingRequest& req, FrontPaddingResult& result);

} // namespace gridproc
