#pragma once
// State of the model in memory that the model files carry:
//  - the model-format version text: the current format "2.006" at start-up,
//    replaced by the version text of every binary model file read. Texts are
//    compared character by character ("2.004" is later than "2.003"), as the
//    format gates of the readers and of the texture code do;
//  - the model's two-point coordinate transform, stored in its binary model file
//    (identity until one is read or defined);
//  - the frame mesh: the model's rectilinear block mesh, per axis x, y, z a cell
//    count N, two further counts and the N + 1 node positions (x and y ascending
//    from the axis minimum, z descending from its maximum) with the N cell widths;
//  - the documentation text, the current model path, the reserved values of the
//    file last read and the save mode of the model writer.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/foundation/Module_point_transform.h"

namespace modelfiles {

inline constexpr const char* kCurrentModelVersion = "2.006";

std::string& ModelVersion();

// True when `version` compares greater than `gate` as text.
inline bool version_later_than(std::string_view version, std::string_view gate) { return version > gate; }

PointTransform& model_point_transform();

// One axis of the frame mesh. Node k (1 .. N + 1) is nodes[k - 1] and width k
// (1 .. N) is widths[k - 1]; an axis of 0 cells or fewer holds two values in each
// list (the stored form of such an axis); an empty node list was never sized.
struct FrameMeshAxis {
    std::int32_t cells = 0;         // N
    std::int32_t first_cells = 0;   // cells ahead of the mesh core
    std::int32_t second_cells = 0;  // a companion count, kept unchanged
    std::vector<double> nodes;
    std::vector<double> widths;
};
using FrameMesh = std::array<FrameMeshAxis, 3>;  // x, y, z

// The save mode that makes the model writer keep only the fixed items' geometry.
inline constexpr std::int32_t kSaveEmptyModel = 2022;

struct ModelFileState {
    FrameMesh frame_mesh;
    std::string documentation;        // the model's free text (UTF-8 in memory)
    std::string current_model_path;   // the file the model was read from or last saved to
    std::vector<std::int32_t> reserved_values;  // read from the file and written back unchanged
    std::int32_t save_mode = 0;       // kSaveEmptyModel during Save Empty Model's write
};

ModelFileState& model_file_state();
inline FrameMesh& frame_mesh() { return model_file_state().frame_mesh; }
// Puts the version, the transform and the file state back to their start (tests).
void reset_model_state();

// Derives the widths of one axis from its nodes: node(i + 1) - node(i) for x and y,
// the absolute difference for z (axis 2); two zeros for an axis of 0 cells or fewer.
void derive_cell_widths(FrameMeshAxis& axis, int axis_index);

} // namespace modelfiles
