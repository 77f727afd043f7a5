#pragma once
// The state of Module_UBC_model_defs that the primitives, the view and the block
// model's modules read: the current block model of geophysical inversion, its
// rectilinear mesh (UBCMesh) and its cell values (UBCModel), as the mesh and model
// readers leave them, the rock-type table the modelling nodes build models from,
// and the current code and colour lookup table. The readers and writers are the
// block model's (app/blockmodel). Arrays keep the 1-based indices of the mesh files:
//
//   nodes_x, nodes_y   1 .. count + 1, running sums of the widths from the
//                      origin, increasing
//   nodes_z            1 .. nz + 1, index 1 the mesh top, decreasing downwards
//   widths_*, centres_* 1 .. count; widths_z from the top cell down
//   topography         (1 .. nx + 1, 1 .. ny + 1), the elevation at each x-y node
//                      of an extended mesh file's "Topography" block; a node the
//                      file left without a number holds kMissingTopography
//   trapezoidal_nodes  (1 .. nx + 1, 1 .. ny + 1, 1 .. 2), the real x and y of
//                      every plan node of a "Trapezoidal" block
//
// The z cells are numbered from the top: the air cells first, then the sea cells,
// then the earth cells.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/foundation/BasicArray.h"

namespace Module_UBC_model_defs {

// The value of a topography node that holds no number.
inline constexpr float kMissingTopography = -1e32f;

// Mesh format codes (the "Mesh format:" line of an extended mesh file, or what
// the mesh loader recognised).
inline constexpr std::int32_t kPlainMesh = 0;
inline constexpr std::int32_t kNodeListMesh = 1;       // "Number of north": air, sea and earth cells
inline constexpr std::int32_t kInversionMesh = 2;
inline constexpr std::int32_t kNonuniformMesh = 3;     // top on the topography
inline constexpr std::int32_t kTrapezoidalMesh = 4;
inline constexpr std::int32_t kDrapedMesh = 5;         // draped below the topography
inline constexpr std::int32_t kBlockMeshReading = -100;  // two-axis block mesh while it is read

// Indices of the padding counts in clip_cells.
inline constexpr std::size_t kPadXLow = 0, kPadXHigh = 1, kPadYLow = 2, kPadYHigh = 3, kPadZTop = 4,
                             kPadZBottom = 5;

struct UBCMeshDefinition {
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    double x0 = 0.0;   // west edge
    double y0 = 0.0;   // south edge
    double z0 = 0.0;   // top elevation
    BasicArray<double> widths_x;
    BasicArray<double> widths_y;
    BasicArray<double> widths_z;
    BasicArray<double> nodes_x;
    BasicArray<double> nodes_y;
    BasicArray<double> nodes_z;
    BasicArray<double> centres_x;
    BasicArray<double> centres_y;
    BasicArray<double> centres_z;
    // The padding cells found at each end: west, east, south, north, the cells
    // above the core at the top (the air cells of the formats that have them) and
    // the padding at the bottom. The iso-surface leaves them out.
    std::array<std::int32_t, 6> clip_cells{};
    std::int32_t air_cells = 0;
    std::int32_t sea_cells = 0;
    std::int32_t earth_cells = 0;
    bool has_topography = false;
    float topography_min = 0.0f;
    float topography_max = 0.0f;
    std::int32_t topo_drape = 0;      // 1: the mesh holds a topography with relief and a format above 0
    float drape_reference = 0.0f;     // the reference surface: z0, or the top of the earth cells
    BasicArray<float> topography;
    std::int32_t format_code = 0;     // kPlainMesh ... kDrapedMesh, or what a "Mesh format:" line gave
    // "Mesh topo drape: a b": drape_top = a, drape_base = b, drape_span = a - b.
    float drape_top = 0.0f;
    float drape_base = 0.0f;
    float drape_span = 0.0f;
    std::int32_t trapezoidal = 0;     // 1: the file held a "Trapezoidal" block
    BasicArray<double> trapezoidal_nodes;
    // The smallest positive width among the core cells of each axis.
    double min_core_dx = 0.0;
    double min_core_dy = 0.0;
    double min_core_dz = 0.0;
};

struct UBCModelDefinition {
    // nx x ny x nz single-precision cell values, as handed to the iso-surface
    // builder; no reader fills them yet.
    BasicArray<float> cell_values;
};

// One rock type: a display colour and five physical properties, each as value,
// minimum, maximum and two carried numbers, and the remanence.
struct RockType {
    std::string name;           // unique in the table, compared without letter case
    std::string description;
    std::int32_t colour = 0;    // red + 256 green + 65536 blue
    std::int32_t spare_number = 0;
    std::array<float, 5> susceptibility{};  // 10^-6 SI
    std::array<float, 5> density{};         // g/cc
    std::array<float, 5> conductivity{};
    std::array<float, 5> resistivity{};     // Ohm.m
    std::array<float, 5> chargeability{};   // mV/V
    std::array<float, 3> remanence{};       // intensity J, inclination I, declination D

    // Property group 1 susceptibility, 2 density, 3 conductivity, 4 resistivity,
    // 5 chargeability (the order of the record and of list files).
    std::array<float, 5>& property(int group);
    const std::array<float, 5>& property(int group) const;
};

// Property groups of a RockType.
inline constexpr int kSusceptibility = 1, kDensity = 2, kConductivity = 3, kResistivity = 4, kChargeability = 5;

// The property group a model file's property code selects: codes 1 to 3
// susceptibility, 4 density, 5 resistivity, 7 conductivity, 9 chargeability; 0
// for any other code.
int property_group_of_code(std::int32_t property_code);

// The room the rock-type table grows by.
inline constexpr std::int32_t kRockTypeRoomStep = 16;
// The largest rock-type count a settings store or list file may declare.
inline constexpr std::int32_t kMaxRockTypes = 1024;

struct State {
    UBCMeshDefinition UBCMesh;
    UBCModelDefinition UBCModel;
    std::string mesh_file;       // the mesh file of the current block model; empty until one is named
    std::int32_t mesh_loaded = 0;  // 1 once load_model_mesh has built UBCMesh
    // The rock-type table: entries 1 .. rock_type_count in use, entry 0 unused, the
    // rest room for new entries.
    std::vector<RockType> rock_types = std::vector<RockType>(kRockTypeRoomStep + 1);
    std::int32_t rock_type_count = 0;
    // Least and greatest value the body definitions map to colours; nothing sets
    // it, and while least is not below greatest each file's own range is used.
    std::array<float, 2> BodyColourRange{};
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
