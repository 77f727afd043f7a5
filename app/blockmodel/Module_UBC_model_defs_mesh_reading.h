#pragma once
// What the mesh loader and the UBC mesh reader share: the memory budget of a
// mesh, the run-time failure text, the block lists of a two-axis block mesh and
// the node-list mesh reader.
#include <cstdint>
#include <string>
#include <vector>

#include "app/blockmodel/Module_UBC_model_defs.h"

namespace Module_UBC_model_defs {

class TextLines;

// The most cells one axis of a mesh may declare (the per-axis arrays of a mesh
// at that size take about 100 MB).
inline constexpr std::int32_t kMostAxisCells = 4'000'000;
// The most cells an axis of a two-axis block mesh collects.
inline constexpr std::int32_t kMostBlockCells = 64384;

inline constexpr const char* kMeshReadError = "An error occurred while reading the mesh file : ";

// The x and z cell widths of a two-axis block mesh, top cell first for z.
struct MeshBlocks {
    std::vector<double> x_widths;
    std::vector<double> z_widths;
};

// read_ubc_mesh; with `blocks` the file is not read: the mesh's counts are taken
// as they stand and the x and z widths from the blocks, the y cells 100 wide.
void read_ubc_mesh_with_blocks(const std::string& path, UBCMeshDefinition& mesh, const MeshBlocks* blocks,
                               std::int32_t& status);

// Reads the rest of a node-list mesh ("Number of north") from the line after its
// counts line: earth, sea and air cell thicknesses, then the node lines (northing,
// easting, depth), whose distinct eastings and northings give the plan nodes and
// whose depths the topography. status 0, or -1 after the message of a failure.
void read_nonuniform_mesh(TextLines& lines, UBCMeshDefinition& mesh, std::int32_t& status);

} // namespace Module_UBC_model_defs
