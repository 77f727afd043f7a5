#pragma once
// The binary model writer (layout in OpenGL_binary_models_format.h): the whole
// model in memory written in the current layout "2.006", whatever version it was
// read from, so that a file never announces an older layout than it holds.
//
// The file is written to a temporary file in the target's folder and renamed over
// the target only when it is complete: a write that fails (a full disk, a folder
// that cannot be written, an item that cannot be written) reports the failure and
// leaves any file of that name as it was.
//
// Items are written in model-tree order: the tree is first brought in line with
// the item list (items without a node are freed), its node count is the item
// count, and a depth-first walk from the root writes every header (each with its
// parent's position in the file) and then every data block in the same order.
//
// Three modes: plain; transformed, where every position goes through the model's
// point transform into a frame of its own (written with an identity transform);
// and empty (save mode 2022), where only the four fixed items keep their geometry.
//
// Colour textures of models read from files before "2.006": that format reserved
// no palette entry, the current one reserves entry 0 of the 1-D texture. The
// records are written unchanged; under the current rule a linear ramp without
// clipping, normal or inverted, gives the same texture table, and a clipped or
// stretched ramp differs by at most one palette entry of N at the ramp's ends.
#include <cstdint>
#include <string>

class VBTreeView;

namespace OpenGL_binary_models {

inline constexpr const char* kModelOutputComplete = "3D Model output complete";
inline constexpr const char* kWriteErrorPrefix = "An error occurred while writing the binary model: ";
inline constexpr const char* kItemWriteErrorPrefix = "An error occurred while writing the binary model item: ";
inline constexpr const char* kTreeWriteErrorPrefix = "An error occurred while writing the tree list to the binary model: ";
// A path holding this name is the periodic backup: no completion message.
inline constexpr const char* kBackupFileName = "current.bin";

// Checks the frame mesh before anything is written: an axis of N cells (N > 0)
// must hold N + 1 nodes, or is rebuilt evenly between the model limits when N is 2
// or more and the limits differ; an axis of 0 cells is given its two stored values
// (the model limits) when it holds another number. Otherwise shows "The current x
// node mesh is invalid" (y, z) and returns false.
bool check_frame_mesh();

// Writes the model to `path` (apply_transform non-zero: through the model's point
// transform), with `tree` the main model tree. Shows "3D Model output complete"
// unless `silent` is non-zero or the path names the backup. Returns 0, or -1 after
// the failure's message, the file at `path` unchanged.
std::int32_t write_binary_model(std::int32_t silent, const std::string& path, std::int16_t apply_transform,
                                VBTreeView& tree);

} // namespace OpenGL_binary_models
