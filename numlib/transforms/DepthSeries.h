#pragma once
// Multilayer continuation (filter 114): the field continued (or, with the
// second option, band-passed) to the centres of layers one step thick from the
// start depth down to the end depth, stacked as a block model, with its
// gradients: a UBC mesh "<stem>.msh" and models "<stem>.mod", "_vgrad.mod",
// "_theta.mod", "_AS.mod", "_hgrad.mod" (one E12.5 value per line, rows
// south to north, columns west to east, layers top down innermost), and the
// ridge cells of the depth-weighted horizontal gradient "<stem>_extrema.dat".
#include <cstdint>
#include <string>
#include <vector>

#include "numlib/transforms/WorkGrids.h"

namespace transforms {

// Layers between start and end depth at `step` (all in grid intervals), the
// count the block model has; 0 when there is none.
int32_t depth_series_layers(float start, float end, float step);

// TRS_DEPTH_CONTINUATION: the levels of the record's P1 (start), P2 (end), P3
// (step) continued from `spectrum` by filter `ifilt` (114 or 103); model
// (nx x ny x nz, rows from the north, level after level) receives them with
// -1e32 where `valid` (nx x ny from the north) is 0. P1 is restored.
void trs_depth_continuation(int32_t ifilt, FftLattice& lattice, const std::vector<std::complex<float>>& spectrum,
                            const std::vector<std::uint8_t>& valid, int32_t nz, std::vector<float>& model);

// TRS_MODEL_GRADIENTS: the mesh, the model, its gradients and the extrema
// table beside `outgrid`. xylim: x min, x max, y min, y max of the grid.
// Returns 0, or -1 when a file cannot be written.
int32_t trs_model_gradients(const std::string& outgrid, int32_t nx, int32_t ny, int32_t nz, const double* xylim,
                            double dx, double dy, std::vector<float>& model);

} // namespace transforms
