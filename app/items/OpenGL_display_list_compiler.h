#pragma once
// OpenGL_display_list, the display-list compiler: walks one item's BinaryData
// record by record and hands each record to its processor, which draws it with the
// graphics primitives. The same walk has four behaviours:
//
//   compile          mode 0 (or -1: texture colour tables not rebuilt) with
//                    display_list_mode not 0: the OpenGL calls go into a new
//                    display list of the item (glNumber), inside one attribute push
//   no OpenGL        display_list_mode 0: no list and no OpenGL call; the
//                    primitives write their VRML text while a VRML export is open
//   gather           mode 1 or more (the caller sets display_list_mode 0): the mesh
//                    records append their vertices and faces to the MeshBuffer
//   transformed copy while the OutputTransform is active: every record is written
//                    into transform_output_buffer at its own position, positions
//                    transformed, and nothing is drawn
//
// Large meshes: while an item's list is compiled, a mesh record big enough for a
// buffer object of its own is drawn from one (OpenGL_display_list_buffers.h): its
// bytes go straight from the record into the buffer, the list being recorded ends
// there and the records after it go into a continuation list. The item keeps its
// one list name; call_item_list draws the lot.
//
// Record groups: the primitives of a group kind (1100, 1101, 1130) or of a run of
// oriented symbols are gathered into the MeshBuffer and drawn as one mesh when the
// group ends (at the next kind record or code 0). A group holding colour records
// with a colour (not for 1101) is walked twice while display lists are made: the
// first pass draws what lies under no colour, the second re-walks the group and
// draws each stretch in its own colour.
//
// Codes 1 to 99 are two-byte separators without fields (version-1 inversion
// models keep one after each surface): the walk passes over them.
//
// The walk is bounds-checked: an unknown code, a count out of range, a face index
// outside its record's vertices or a record running past the item's bytes stops
// the walk with "An error occurred while processing the binary item " + the name +
// ": " + what went wrong; no byte beyond the item is read and no field is read as a
// code. The busy flag is held for the walk and given back as the caller had it.
// The message loop is not run per record.
#include "app/scene/ThreeD_Graphic_Item.h"

#include <cstdint>
#include <span>

class VBTreeView;

namespace items {
class ProgressBar;
}

namespace OpenGL_display_list {

// Puts what a walk reads and writes back to its start: the drawing state, the
// program state, the output transform and its buffer, the mesh buffer and line
// collection, the item list, append buffer and texture table; then makes the four
// fixed items and marks OpenGL ready (gl_view_dc 1) without an OpenGL call, so
// headless walks of a fresh model run as in the window.
void reset_scene();

// Compiles (or copies, or gathers) the item's records. `progress_bar` may be null.
// result 0 after a complete walk; -1 when it did not start (OpenGL not ready, two
// bytes or less), stopped on a failed record or failed.
void compile_item_list(ThreeD_Graphic_Item& item, std::int32_t mode, items::ProgressBar* progress_bar,
                       std::int32_t& result);

// Transforms vertices 1 to count (x, y, z each) in place while the OutputTransform
// is active: through the model's PointTransform (uses_point_transform), else each
// coordinate times scale plus its axis's offset. Does nothing otherwise. Throws
// std::out_of_range when the array is shorter than the count.
void transform_vertex_array(std::int32_t count, std::span<float> vertices);

// Ends the current run of primitives in the display list being recorded (a matrix
// push and pop, which change nothing drawn). Mesa's software rasteriser crashes
// when a display list whose recorded vertices mix points with lines is replayed in
// selection mode, as every pick replays the items; a state change between the
// records' primitives keeps them apart. Does nothing unless OpenGL calls are being
// made.
void separate_primitive_runs();

// Releases every item's display list and compiles again what needs it.
void compile_all_items(items::ProgressBar* progress_bar, const VBTreeView* tree);

// Compiles every item in use that has geometry, is visible through all its
// ancestors (in `tree`, or through the item list's Show flags when there is no
// tree) or is being copied under the OutputTransform, and has no display list (or
// every such item while display_list_mode is 0), with the progress bar.
void process_binary_model_definitions(items::ProgressBar* progress_bar, const VBTreeView* tree);

} // namespace OpenGL_display_list
