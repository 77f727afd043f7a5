#pragma once
// Module_UBC_model_defs: the current block model of geophysical inversion and the
// mesh, model and bounds files of the UBC inversion codes. The model's records
// (UBCMesh, UBCModel, the rock-type table, state()) are scene state, declared in
// app/scene/Module_UBC_model_defs_state.h with the layout of their arrays.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scene/Module_UBC_model_defs_state.h"

namespace items {
class ProgressBar;
}

namespace Module_UBC_model_defs {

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
