#pragma once
// Appending a model: the items chosen from the append buffer (a model file read
// beside the model in memory) are merged into the model, matched by their path in
// the model tree under an owner node the user picks.
//
//   selection  an item stays chosen only when all its ancestors are chosen
//   owner      a node of the model (or none: the top), optionally with a child name
//              under it; a new owner name is created as a plain node, an owner that
//              has geometry is refused
//   check      an appended item whose path exists in the model must agree with it
//              (geometry on both sides, or on neither); items with geometry on both
//              sides are conflicts, and the user chooses to overwrite them or not
//   merge      a counterpart with geometry is overwritten in its own slot and under
//              its own parent (when the answer is Yes); an item without counterpart
//              gets the plain nodes of its path made as needed and is copied into
//              the last one
// A Cancel or a refusal changes nothing in the model; only the merge does.
#include <cstdint>
#include <functional>

class VBTreeView;

namespace modelfiles {

inline constexpr const char* kAppendCancelled = "Append model operation has been cancelled";
inline constexpr const char* kNothingSelected = "No items were selected to append";
inline constexpr const char* kOwnerHasGeometry =
    "You cannot use that name as it belongs to an existing graphic object. Please try again";
inline constexpr const char* kInconsistentItems =
    "The items in the appended model are inconsistent with the items in the existing tree. Please try again";
inline constexpr const char* kOverwriteQuestion =
    "The current model has items with the same name as the appended model. Do you wish to overwrite the existing items?";
inline constexpr const char* kOverwriteTitle = "Overwtite existing items";
inline constexpr const char* kOwnerDialogTitle = "Select the Owner and (optional) Child node name for appending the model";
inline constexpr const char* kAppendErrorPrefix = "An error occurred while appending the 3d model file : ";

// Shows the append buffer for choosing (the items' append-selection flags are set)
// and returns the dialog result: 0 Continue, -1 Cancel.
using AppendSelection = std::function<std::int16_t()>;

// Merges the append buffer (mirrored in `append_tree`) into the main item list and
// `main_tree`. status -1 when the user cancels the selection or the owner choice,
// or selects nothing, or a node cannot be made; else 0.
void append_binary_model(VBTreeView& main_tree, VBTreeView& append_tree, const AppendSelection& select_items,
                         std::int32_t& status);

} // namespace modelfiles
