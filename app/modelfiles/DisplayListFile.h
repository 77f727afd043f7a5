#pragma once
// The display-list file (".3dl"): how the items of a model are displayed, apart from
// the model. Text, Windows-1252, each line ended by CR LF, "." as decimal mark:
//
//   "[3D Display List Definitions] "
//   "Number of items: " N              N the slots of the item list, free ones counted
//   per slot 1 to N, two lines:
//     "Name: " and the item's path in the model tree ("Name: " alone for a free slot)
//     expanded shown transparency shift polygon-mode smooth-mode
//       e.g. "-1 -1 0.5000 0.0000 2 1": -1/0 flags, "0.0000" numbers, whole numbers
//
// Entries are matched to the model's items by their path, without regard to case;
// an entry whose path the model does not hold, and a free slot's entry, are passed
// over and the entries after them still apply.
#include <cstdint>
#include <string>

#include "app/scene/ThreeD_Graphic_Item.h"

class VBTreeView;

namespace modelfiles {

inline constexpr const char* kDisplayListMarker = "[3D Display List Definitions]";
inline constexpr const char* kNoGraphicItems = "The model doesn't contain any graohic items";
inline constexpr const char* kWrongTextFormat = "The specified file did not have the correct format";

// The file's text for the item list; the expanded flag of an item comes from its
// node in `tree` (-1 when it has none). status -1 when no slot from 5 on is in use.
std::string display_list_text(const ThreeD_Graphic_Item_List& items, const VBTreeView& tree, std::int32_t& status);

// Writes the text to `path` through a temporary file (throws base::FileError);
// shows "The model doesn't contain any graohic items" (status -1) and writes all the same.
void write_display_list_file(const std::string& path, const ThreeD_Graphic_Item_List& items, const VBTreeView& tree,
                             std::int32_t& status);

// Reads the file and applies its entries to the items found by path in `tree`:
// the expanded flag and Show when they differ, Transparency and the first Shift
// when they differ by more than 0.01, PolygonMode and SmoothMode when they differ.
// `changed` counts the items changed. status -1 (with "The specified file did not
// have the correct format", nothing changed) without the marker line before the
// file's last line or with an entry count of 0 or less. Throws base::FileError.
void read_display_list_file(const std::string& path, ThreeD_Graphic_Item_List& items, const VBTreeView& tree,
                            std::int32_t& changed, std::int32_t& status);

} // namespace modelfiles
