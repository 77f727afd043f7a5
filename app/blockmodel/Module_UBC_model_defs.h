#pragma once
// Module_UBC_model_defs: the current block model of geophysical inversion, its
// rectilinear mesh (UBCMesh) and its cell values (UBCModel), as the mesh and model
// readers leave them. Arrays keep the 1-based indices of the mesh files:
//
//   nodes_x, nodes_y   1 .. count + 1, running sums of the widths from the
//                      origin, increasing
//   nodes_z            1 .. nz + 1, index 1 the mesh top, decreasing downwards
//   widths_*, centres_* 1 .. count
//   topography         (1 .. nx + 1, 1 .. ny + 1), the elevation at each x-y node
//                      of an extended mesh file's "Topography" block; a node the
//                      file left without a number holds kMissingTopography
//   trapezoidal_nodes  (1 .. nx + 1, 1 .. ny + 1, 1 .. 2), the real x and y of
//                      every plan node of a "Trapezoidal" block
//
// "Mesh topo drape: a b" is kept as drape_base = b and drape_span = a - b.
#include <array>
#include <cstdint>

#include "app/foundation/BasicArray.h"

namespace Module_UBC_model_defs {

// The value of a topography node that holds no number.
inline constexpr float kMissingTopography = -1e32f;

struct UBCMeshDefinition {
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    BasicArray<double> widths_x;
    BasicArray<double> widths_y;
    BasicArray<double> widths_z;
    BasicArray<double> nodes_x;
    BasicArray<double> nodes_y;
    BasicArray<double> nodes_z;
    BasicArray<double> centres_x;
    BasicArray<double> centres_y;
    BasicArray<double> centres_z;
    // Cell layers left out at the west, east, south, north, top and bottom.
    std::array<std::int32_t, 6> clip_cells{};
    std::int32_t topo_drape = 0;      // 1: the mesh is draped below the topography
    float drape_reference = 0.0f;     // reference elevation of the draping
    BasicArray<float> topography;
    std::int32_t format_code = 0;     // the "Mesh format:" line of an extended mesh file
    float drape_base = 0.0f;
    float drape_span = 0.0f;
    std::int32_t trapezoidal = 0;     // 1: the file held a "Trapezoidal" block
    BasicArray<double> trapezoidal_nodes;
};

struct UBCModelDefinition {
    // nx x ny x nz single-precision cell values, as handed to the iso-surface
    // builder; no reader fills them yet.
    BasicArray<float> cell_values;
};

struct State {
    UBCMeshDefinition UBCMesh;
    UBCModelDefinition UBCModel;
};

State& state();

} // namespace Module_UBC_model_defs
