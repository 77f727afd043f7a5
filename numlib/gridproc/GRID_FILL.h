#pragma once
// Dummy-node filling of a grid file into a new working grid on the same
// lattice: by the level pyramid (every dummy gets a value) or by the hole fill
// of the grid extension (interior holes only).
#include <cstdint>
#include <string>

namespace gridproc {

constexpr int32_t kFillByHoles = 0; // METHOD 0; any other METHOD: the level pyramid

struct FillResult {
    float zmin = 0.0f, zmax = 0.0f; // range of the output grid's valid values
    int32_t nfill = 0;
};

// GRID_FILL: the header reader's negative status when NAME's header cannot be
// read; kInputUnusable when NAME cannot be opened; else the status of the fill.
int32_t grid_fill(const std::string& name, const std::string& outname, int32_t method, int32_t limit,
                  FillResult& result);

} // namespace gridproc
