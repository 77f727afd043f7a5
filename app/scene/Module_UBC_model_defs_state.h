#pragma once
// The state of Module_UBC_model_defs that the primitives and the view read: the
// current block model of geophysical inversion, its rectilinear mesh (UBCMesh) and
// its cell values (UBCModel), as the mesh and model readers leave them, and the
// current code and colour lookup table. The readers and writers are the block
// model's (app/blockmodel). Arrays keep the 1-based indices of the mesh files:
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

// ---- Code and colour lookup tables (read by read_lookup_table) ----------------------

struct LookupEntry {
    std::string code;             // trimmed
    std::int32_t colour = 0;      // red + 256 green + 65536 blue
    std::int32_t group = 0;       // index into lookup_groups
    std::int32_t extra_number = 0;
    float extra_value_1 = 1.0f;
    float extra_value_2 = 0.0f;
    float extra_value_3 = 1.0f;
};

struct LookupGroup {
    std::string name;             // group 0 is always "Ungrouped"
    std::int32_t number = 0;
    std::int32_t flag = 1;
};

struct LookupTable {
    std::vector<LookupEntry> lookup_entries;  // element 0 unused: entries 1 .. lookup_entry_count
    std::int32_t lookup_entry_count = 0;      // 0: no table loaded
    std::vector<LookupGroup> lookup_groups;   // 0 .. capacity (32, or g + 32)
    std::int32_t lookup_group_count = 0;      // groups declared by a counted layout 3
};

// The main program's current lookup table, which the lookup panel shows and the
// child-node colouring reads.
LookupTable& current_lookup_table();

} // namespace Module_UBC_model_defs
