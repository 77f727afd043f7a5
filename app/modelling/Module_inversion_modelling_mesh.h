#pragma once
// The mesh of the mesh-creation dialog: reading the fields of one axis into the
// mesh definition, the depth of the non-uniform bottom, and building the working
// mesh (modelling_mesh) from the definition, padded or not.
//
// The built mesh: x and y cells of the definition's width from its minimum, z
// cells of the core height from its top down, then the non-uniform cells, each
// the one above times the multiplier. Padding adds, at both ends of x and y and
// at the bottom of z (only without a non-uniform bottom), four cells of 8, 4, 2
// and 1 cell widths from the outside in, so the x and y origin moves out by 15
// cell widths. The start values (x, y minimum and z top) pass through 32-bit reals.
#include <cstdint>
#include <string>

#include "app/modelling/Module_inversion_modelling.h"

namespace Module_inversion_modelling {

// The largest number of core cells (without padding) a mesh may hold.
inline constexpr double kMaxMeshCells = 26214400.0;  // 25 x 1048576

// The texts of one axis of the dialog; for z also the non-uniform count and the
// multiplier.
struct MeshAxisTexts {
    std::string min_val;
    std::string max_val;
    std::string cell_size;
    std::string nonuniform_count;   // z only; empty: no non-uniform cells
    std::string multiplier;         // z only
};

// Reads axis `axis` (0 x, 1 y, 2 z) into the definition. The first fault ends the
// read with its message in `message` (the caller shows it unless the read is
// silent) and false; the values read before it stay. `silent` also takes the
// multiplier unchecked, as the number its text begins with.
bool read_mesh_axis(MeshDefinitionRecord& definition, int axis, const MeshAxisTexts& texts, bool silent,
                    std::string& message);

// The bottom of the core and the non-uniform cells together (min_val entry 3).
double nonuniform_bottom(const MeshDefinitionRecord& definition);

// Cells of the core (x count x y count x z cells), as the dialog totals them.
float mesh_cell_total(const MeshDefinitionRecord& definition);

// Checks the definition and builds `mesh` from it: counts, widths, nodes and
// centres (nothing else of the mesh is touched). False with the message of the
// first fault, the mesh then unchanged.
bool determine_modelling_mesh(const MeshDefinitionRecord& definition, Module_UBC_model_defs::UBCMeshDefinition& mesh,
                              std::string& message);

// The definition prefilled from a mesh that holds cells, axis by axis, without the
// cells the mesh reader counted as padding.
void prefill_mesh_definition(const Module_UBC_model_defs::UBCMeshDefinition& mesh, MeshDefinitionRecord& definition);

// Whether grid g of the node has limits to copy into the definition.
bool grid_limits_usable(const ModellingNode& node, int grid);
// Copies the limits of grid g into the x and y axes and its column spacing into
// the z cell height; nothing when the grid has no usable limits.
void copy_grid_limits(const ModellingNode& node, int grid, MeshDefinitionRecord& definition);

} // namespace Module_inversion_modelling
