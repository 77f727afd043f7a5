#pragma once
// OpenGL_display_list, the naming of a new item of geometry: finds or makes the
// item named `name` under `parent` in the model tree and a numbered "Polygon " child
// under it that receives the geometry.
#include "app/items/OpenGL_display_list_items.h"

#include <cstdint>
#include <string>

class VBTreeView;

namespace OpenGL_display_list {

// `answer` 7 (the No of an earlier question) leaves an existing item alone (item
// -1). An existing item with children is used; one without children but with
// geometry becomes a parent: a new empty item of the name takes its place and the
// old item goes under it (through the copy tree); an existing empty item is made
// anew. Then the first free part name "Polygon n" (n from 1, or from
// `first_number` when `part_count` is 2 or more) is created under it as an item of
// type 1012: its index in `target`, its name in `part_name`. status 0, or -1 after a
// failure ("An error occurred while creating the name for the new item: ").
void new_item_name(VBTreeView& tree, VBTreeView& copy_tree, std::int32_t answer, std::int32_t parent,
                   const std::string& name, std::int32_t& item, std::int32_t part_count, std::int32_t first_number,
                   std::int16_t type, std::int32_t& target, std::string& part_name, std::int32_t& status);

} // namespace OpenGL_display_list
