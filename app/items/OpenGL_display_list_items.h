#pragma once
// OpenGL_display_list, the item list: the scene's ThreeD_Graphic_Item_List, the
// texture-style table, and the operations that create, free, initialise, query,
// check and copy items and that hand out and release OpenGL display-list and
// texture names.
//
// The list is indexed from 0. Slot 0 is the scratch item whose BinaryData receives
// new records; slots 1 to 4 are the fixed items "Frame" (1000), "Labels" (1001),
// "Major Mesh" (1002) and "Minor Mesh" (1003); the model's items start at slot 5.
// A slot is free when its ChildOf is below 0 (for allocation also when its name is
// blank). The texture-style table is indexed from 0 and slot 0 is never handed out.
//
// Every operation traps its own failures and reports them as the table of each
// routine says; none passes one on. The GL-name operations do nothing while
// OpenGL is not ready (graphics::drawing_state().gl_view_dc is 0).
#include "app/scene/TextureStyle.h"
#include "app/scene/ThreeD_Graphic_Item.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class VBTreeView;

namespace OpenGL_display_list {

using ItemList = ThreeD_Graphic_Item_List;
using TextureStyleTable = std::vector<TextureStyle>;

// The fixed items.
inline constexpr int32_t kScratchItem = 0;
inline constexpr int32_t kFrameItem = 1;
inline constexpr int32_t kLabelsItem = 2;
inline constexpr int32_t kMajorMeshItem = 3;
inline constexpr int32_t kMinorMeshItem = 4;
inline constexpr int32_t kFixedItemCount = 4;
inline constexpr int32_t kFirstModelItem = 5;

// Slots of a new list and the steps of growth.
inline constexpr int32_t kInitialLastSlot = 32;
inline constexpr int32_t kItemListGrowth = 256;
inline constexpr int32_t kTextureTableGrowth = 32;
// The scratch buffer keeps at least this many bytes.
inline constexpr int32_t kScratchBlock = 65536;

// Item kind codes with a meaning for the operations here.
inline constexpr int16_t kFrameKind = 1000;
inline constexpr int16_t kLabelsKind = 1001;
inline constexpr int16_t kMajorMeshKind = 1002;
inline constexpr int16_t kMinorMeshKind = 1003;
inline constexpr int16_t kPolygonKind = 1012;
inline constexpr int16_t kFeatureKind = 1201;

// The grid-mesh display lists that the two mesh items own besides their own list
// (-1 = not made), named as the mesh builder reports them.
struct GridMeshLists {
    int32_t Major_XYMesh = -1;
    int32_t Major_YZMesh = -1;
    int32_t Major_XZMesh = -1;
    int32_t Minor_XYMesh = -1;
    int32_t Minor_YZMesh = -1;
    int32_t Minor_XZMesh = -1;
};

struct State {
    ThreeD_Graphic_Item_List items;       // ThreeD_Graphic_Item_List, slots 0 .. last
    ThreeD_Graphic_Item_List append_buffer;  // items of a model offered for appending
    TextureStyleTable textures;           // the texture-style table; its count is size() - 1
    int16_t item_list_ready = 0;          // the four fixed items exist
    int32_t attribute_pushes = 0;         // glPushAttrib calls of the display lists being made, not yet popped
    int32_t selected_item = -1;           // item shown in the node panel; -1 none
    GridMeshLists meshes;
};

State& state();
// The tables as the main window's initialisation makes them: the item list with
// slots 0 to 32 (every ChildOf -1), the append buffer with slot 0, the texture
// table with slots 0 to 32 (all zero) and the scratch item's BinaryData of 65536
// bytes. The first use of state() finds them so.
void reset_state();
// Shorthands for the global list and texture table.
inline ThreeD_Graphic_Item_List& item_list() { return state().items; }
inline TextureStyleTable& texture_style_table() { return state().textures; }
// The global item at `slot`; throws std::out_of_range outside the list.
ThreeD_Graphic_Item& item(int32_t slot);

// The item at `index`; throws std::out_of_range ("Subscript out of range") outside the list.
ThreeD_Graphic_Item& item_at(ItemList& list, std::int32_t index);
TextureStyle& texture_slot_at(TextureStyleTable& table, std::int32_t index);

// Frees every item in use and marks every slot free; with flag 1 creates the four
// fixed items and sets item_list_ready.
void init_graphics_list(std::int32_t flag);
// Index of a free slot from 5 up (the list grows by 256 when none is free); 0 on failure.
std::int32_t allocate_item_slot(ItemList& list);
// Releases the slot's GL objects and geometry; items above 4 are detached and marked free.
void free_item(ItemList& list, TextureStyleTable& textures, std::int32_t index);
// Releases the item's texture slot and display list; with `reset` (not 0) also its geometry.
void delete_item_graphics(ThreeD_Graphic_Item& item, std::int16_t reset);
// delete_item_graphics with reset, then the default display attributes.
void init_item_graphics(ThreeD_Graphic_Item& item);
// Specular 1 and the shininess, emissive intensity and lighting of the item's Type.
void init_item_lighting(ThreeD_Graphic_Item& item);
// A free texture slot from 1 up (the table grows by 32 when none is free); 0 on failure.
std::int32_t allocate_texture_slot();
// Kind of the item's texture slot; 0 none; -1 on failure.
std::int32_t item_texture_kind(const ThreeD_Graphic_Item& item);
// The texture slot of an item, nullptr when it has none.
TextureStyle* texture_of(const ThreeD_Graphic_Item& item);
// -1 when the item is shown and so is every ancestor, else 0.
std::int16_t is_item_visible(const ItemList& list, std::int32_t index);
// Leaf items at or below the index (with shown_only, only those shown themselves).
std::int32_t count_descendant_leaves(const ItemList& list, std::int16_t shown_only, std::int32_t index);
// Finds the item named `name` under `parent` (found -1 when none); status -1 when
// the name may not be used.
void find_item_to_overwrite(const ItemList& list, std::int16_t ask, std::int32_t parent, const std::string& name,
                            std::int32_t& found, std::int32_t confirm, std::int32_t& status);
// Copies the display attributes of item `source` to item `target` of the global list.
void copy_item_header(std::int32_t source, std::int32_t target);
// Status -1 when an item's fields are out of range (the first failure ends the
// check; status is untouched when all pass); repairs shininess and emissive intensity.
void check_item_list(ItemList& list, std::int32_t limit, std::int32_t& status);
// One node per item 1..count of `items` in `tree`, checked for the visible model
// items; `total` is the sum of their BinaryDataLength.
void fill_tree_from_items(std::int32_t mode, std::int32_t count, ItemList& items, double& total, VBTreeView& tree);

// glGenLists(1) into `name`; -1 when OpenGL is not ready or the call fails.
void new_gl_list(std::int32_t& name);
// glDeleteLists(name, 1) when the name is above 0, with the buffered meshes and
// continuation lists of an item's list; the variable keeps its value.
void delete_gl_list(std::int32_t name);

// Draws an item's display list `name`: the list, then for each mesh the compiler
// put into a buffer object, that mesh and the list that continues the item after
// it (OpenGL_display_list_buffers.h). Every drawing of an item's list goes through
// here. What is left current is what one list holding all of it would leave.
void call_item_list(std::int32_t name);
// How many buffered meshes the item's list draws beside itself (0 for a list
// without any).
std::size_t buffered_mesh_count(std::int32_t name);
// One texture name from glGenTextures; -1 when OpenGL is not ready or the call fails.
void new_texture(std::int32_t& name);
// Unbinds and disables the 1-D and 2-D textures, deletes the name when above 0 and sets it to 0.
void delete_texture(std::int32_t& name);

// The lighting defaults by type: shininess, emissive intensity and lighting.
struct LightingDefaults {
    float shininess;
    float emissive_intensity;
    std::int32_t use_lighting;
};
LightingDefaults lighting_defaults_of_type(std::int16_t type);

} // namespace OpenGL_display_list
