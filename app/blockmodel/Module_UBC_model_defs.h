#pragma once
// Module_UBC_model_defs: the current block model of geophysical inversion, its
// rectilinear mesh (UBCMesh) and its cell values (UBCModel), the rock-type table
// the modelling nodes build models from, and the mesh, model and bounds files of
// the UBC inversion codes. Arrays keep the 1-based indices of the mesh files:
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
#include <cstdint>
#include <string>
#include <vector>

#include "app/foundation/BasicArray.h"

namespace items {
class ProgressBar;
}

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

// ---- the mesh -------------------------------------------------------------------------

// Dimensions the per-axis arrays of the mesh for nx, ny, nz cells: widths and
// centres 1..n, nodes 1..n+1, every element 0.
void allocate_mesh_arrays(UBCMeshDefinition& mesh);

// Nodes, centres, padding counts and minimum core widths from the counts, origin,
// widths, format code and air cells. A width that is not positive shows "Bad x
// cell " (y, z) with the cell's index and width, sets that axis's count to 0 and
// ends the computation: callers test the counts.
void compute_mesh_nodes(UBCMeshDefinition& mesh);

// Clears the current block model before a new mesh is read, then
// reset_model_value_limits.
void reset_block_model();

// ---- UBC mesh files -------------------------------------------------------------------
// The plain text form (each line ends with CR LF): the cell counts nx ny nz; the
// origin x0 y0 z0 (z0 the top) in the number form of Str; then the x, the y and the
// z cell widths, each axis on lines of its own, equal widths in runs "n*w" (a width
// within 0.001 of the run's first width joins the run), items right-aligned in 11
// characters with a blank after, at most 11 items a line, the last item unpadded.
// An extended file adds a trailer after the z widths: "Mesh format:", "Mesh topo
// drape:", "Number of air cells:", "Number of sea cells:" lines (in this order, each
// optional), then a "Topography" block of (nx+1) x (ny+1) node elevations and a
// "Trapezoidal" block of (nx+1) x (ny+1) node x y pairs, rows south to north.

// Writes the mesh of the given node lists (origin: the first node of each axis)
// and cell widths (at least one per axis), through a temporary file. True when the
// file was written; false after the message "An error occurred while writing the
// mesh file: " and the reason (an existing file is then untouched).
bool write_ubc_mesh(const std::string& path, const std::array<std::vector<double>, 3>& nodes,
                    const std::array<std::vector<double>, 3>& widths);
// The same for a whole mesh record (its nodes and widths).
bool write_ubc_mesh(const std::string& path, const UBCMeshDefinition& mesh);

// Reads a UBC mesh file (plain, node mode "number of grid nodes", or with a
// trailer) into `mesh` and computes its nodes. status 0 when the read ended
// normally (the node computation may still have set a count to 0), -1 after the
// message of a failure.
void read_ubc_mesh(const std::string& path, UBCMeshDefinition& mesh, std::int32_t& status);

// Builds the current mesh (state().UBCMesh) from state().mesh_file: UBC meshes,
// node-list meshes ("Number of north"), two-axis block meshes; inversion meshes are
// recognised (the coordinate dialog) and GOCAD voxets and VTK files skipped. status
// 0 and mesh_loaded 1 on success; -1 after a reported failure; unchanged when no
// mesh was built for another reason.
void load_model_mesh(std::int32_t& status);

// ---- rock types -------------------------------------------------------------------------

// Fills the rock-type table from the settings store ("RockTypesNumber" and the
// "RockTypes..._n" keys of section "Orvelle"). A count that is missing, not a
// number, below 1 or above kMaxRockTypes leaves the table as it is.
void load_rock_types();

// ---- UBC model and bounds files -------------------------------------------------------
// One line per cell, z fastest from the top down, then x west to east, then y south
// to north, each line ended by CR LF: a model line is a blank and the value in the
// pattern "0.00000E+00"; a bounds line a blank, the low bound, a blank and the high
// bound, or the literal " -1.0 1.0".

inline constexpr std::int32_t kModelFile = 1;
inline constexpr std::int32_t kBoundsFile = 2;

// The cells of a model to write: each cell's rock-type number (-1e32 or below: no
// value) and its mixture (second rock-type number, fraction of the cell).
struct CellRockTypes {
    BasicArray<float> cell_rock_types;  // (x, y, z)
    BasicArray<float> cell_mixture;     // (1..2, x, y, z)
};

// Writes a model (mode 1) or bounds (mode 2) file of the cells first..last-1 of
// each axis, taking each cell's property from the rock-type table. status 0 when
// the file was written; -1 after the message "An error occured while writing the
// model file: " and the reason (an existing file is then untouched).
void write_ubc_model(std::int32_t mode, std::int32_t property_code, const std::string& path,
                     std::int32_t x_first, std::int32_t x_last, std::int32_t y_first, std::int32_t y_last,
                     std::int32_t z_first, std::int32_t z_last, float background, float divisor, float reference,
                     float lower_default, float upper_default, const CellRockTypes& cells,
                     items::ProgressBar* progress_bar, std::int32_t& status);

} // namespace Module_UBC_model_defs
