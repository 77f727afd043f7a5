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
#include <string>
#include <vector>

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
    std::string mesh_file;       // the mesh file of the current block model; empty until one is named
    std::int32_t mesh_loaded = 0;  // 1 once the mesh file has been read
};

State& state();

// ---- UBC mesh files ---------------------------------------------------------------
// The plain text form (each line ends with CR LF): the cell counts nx ny nz; the
// origin x0 y0 z0 (z0 the top) in the number form of Str; then the x, the y and the
// z cell widths, each axis on lines of its own, equal widths in runs "n*w" (a width
// within 0.001 of the run's first width joins the run), items right-aligned in 11
// characters with a blank after, at most 11 items a line, the last item unpadded.

// Writes the mesh of the given node lists (origin: the first node of each axis)
// and cell widths (at least one per axis). Written through a temporary file; a
// failure shows "An error occurred while writing the mesh file: " and the reason.
void write_ubc_mesh(const std::string& path, const std::array<std::vector<double>, 3>& nodes,
                    const std::array<std::vector<double>, 3>& widths);

// Reads the plain form of the current mesh file (mesh_file) into UBCMesh: counts,
// widths and the nodes from the origin (z downward). status 0, or -1 after the
// message of a failure ("An error occurred while reading the mesh file : ").
void load_model_mesh(std::int32_t& status);

} // namespace Module_UBC_model_defs
