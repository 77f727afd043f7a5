// OpenGL_display_list: the item list and the texture-style table, the item
// operations and the OpenGL names of display lists and textures.
#include "app/items/OpenGL_display_list_items.h"

#include "app/graphics/Module_OpenGL_graphics_buffers.h"
#include "app/items/OpenGL_display_list_buffers.h"
#include "app/scene/DrawingState.h"
#include "base/BasicNumbers.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

#include <GL/gl.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string_view>

namespace {

// Holds the scene's items and texture slots in one process-wide state and ties the OpenGL names
// they carry to their lifetime. A slot is first allocated, then filled and given default graphics
// and lighting. Freeing runs the other way, from the item through its texture slot and display
// list to the buffered meshes and lists that continue that list. Items refer to parents and
// textures by index, so tables can grow without breaking those links, while C++ references into
// them do not survive growth. Routines that walk a parent chain or subtree bound the walk, because
// loaded data may contain a cycle.
constexpr std::string_view kSubscriptOutOfRange = "Subscript out of range";

void show_failure(const std::string& text, const std::exception& e) {
    platform::ui().message_box(text + e.what(), platform::vbOKOnly, "");
}

// The device context handle is the only thing tested. Which context is current on the calling
// thread is not looked at, so that remains a condition for the callers.
bool opengl_ready() { return graphics::drawing_state().gl_view_dc != 0; }

struct FixedItem {
    const char* name;
    std::int16_t type;
    std::int32_t polygon_mode;  // 0: keep the default
};

// The order is fixed by the slot numbers: entry i - 1 describes slot i, so "Major Mesh" at index 2
// lands in slot 3, which is kMajorMeshItem. The default a 0 polygon mode keeps is the 2 set by
// init_item_graphics.
constexpr std::array<FixedItem, 4> kFixedItems{{
    {"Frame", OpenGL_display_list::kFrameKind, 1},
    {"Labels", OpenGL_display_list::kLabelsKind, 0},
    {"Major Mesh", OpenGL_display_list::kMajorMeshKind, 1},
    {"Minor Mesh", OpenGL_display_list::kMinorMeshKind, 0},
}};

// delete_gl_list takes its argument by value, so the variable has to be set to -1 here. That
// happens even when OpenGL is not ready and nothing was deleted.
void delete_grid_mesh_list(std::int32_t& list) {
    if (list > 0) OpenGL_display_list::delete_gl_list(list);
    list = -1;
}

} // namespace

// Cuts or pads the name to kNameLength characters. "Frame" is 5 characters and gets 59 spaces. A
// name holding one two-byte letter gets 63 spaces and occupies 65 bytes, so the byte length of
// Name must not be taken as fixed.
void ThreeD_Graphic_Item::set_name(std::string_view name) {
    // Names are UTF-8 in memory: the 64 characters are counted as characters, so
    // that a name is never cut inside one.
    std::size_t characters = 0;
    std::size_t end = 0;
    while (end < name.size() && characters < kNameLength) {
        // Takes the lead byte, then the inner loop takes the bytes of the form 10xxxxxx that
        // continue the same character. The count therefore rises once per character, and end
        // always stops on a character boundary.
        ++end;
        while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
        ++characters;
    }
    Name.assign(name.substr(0, end));
    Name.append(kNameLength - characters, ' ');
}

// Gives the name used to decide whether an item is blank. The text is cut at the first NUL, and
// the second trim removes the spaces that stood before it: "Frame", two spaces, a NUL and
// leftovers become "Frame". A name that starts with a NUL yields an empty key.
std::string item_name_key(const ThreeD_Graphic_Item& item) {
    std::string name = base::Trim(item.Name);
    const auto nul = name.find('\0');
    if (nul != std::string::npos) name.resize(nul);
    return base::Trim(name);
}

// Unlike item_name_key, this does not cut at a NUL, so the two can differ for the same item. Name
// comparisons and tree captions use this form, blank tests the other.
std::string trimmed_item_name(const ThreeD_Graphic_Item& item) { return base::Trim(item.Name); }

namespace OpenGL_display_list {

namespace {

// The constants name the last slot, not the count, hence the + 1: 32 gives 33 slots, 0 to 32.
State fresh_state() {
    State s;
    s.items.assign(static_cast<size_t>(kInitialLastSlot) + 1, ThreeD_Graphic_Item{});
    s.append_buffer.assign(1, ThreeD_Graphic_Item{});
    s.textures.assign(static_cast<size_t>(kInitialLastSlot) + 1, TextureStyle{});
    s.items[0].BinaryData.assign(kScratchBlock, 0);
    return s;
}

} // namespace

// The state is built on the first call and stays at the same address for the whole run. References
// to the State may be kept, but references to elements of its vectors end when those vectors are
// resized or reset.
State& state() {
    static State s = fresh_state();
    return s;
}

// No OpenGL name is deleted here. Display lists and textures still in use have to be released
// beforehand, for example through init_graphics_list. The continuation map of the display lists
// lies outside State and is not touched.
void reset_state() {
    // The blocks of the item list, the texture table and the scratch item's
    // records are kept (the items and slots are destroyed and made anew): the
    // texture table alone is half a megabyte, and models are closed and opened
    // many times in a run.
    State& s = state();
    // The vectors must be moved out before the State{} assignment below, which would otherwise
    // replace them and lose their memory blocks. clear() destroys the elements but keeps the
    // capacity that the later assign calls fill again.
    ItemList items = std::move(s.items);
    TextureStyleTable textures = std::move(s.textures);
    ItemBytes scratch = items.empty() ? ItemBytes{} : std::move(items[0].BinaryData);
    items.clear();
    textures.clear();
    // Returns the remaining fields to their defaults as well: the ready flag and push count to 0,
    // the selected item and the grid mesh lists to -1.
    s = State{};
    items.assign(static_cast<size_t>(kInitialLastSlot) + 1, ThreeD_Graphic_Item{});
    textures.assign(static_cast<size_t>(kInitialLastSlot) + 1, TextureStyle{});
    scratch.assign(kScratchBlock, 0);
    items[0].BinaryData = std::move(scratch);
    s.items = std::move(items);
    s.textures = std::move(textures);
    s.append_buffer.assign(1, ThreeD_Graphic_Item{});
}

ThreeD_Graphic_Item& item(int32_t slot) { return item_at(state().items, slot); }

// The returned reference is valid only until the list is resized, so fetch it again after anything
// that may call allocate_item_slot.
ThreeD_Graphic_Item& item_at(ItemList& list, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throw std::out_of_range(std::string(kSubscriptOutOfRange));
    return list[static_cast<std::size_t>(index)];
}

TextureStyle& texture_slot_at(TextureStyleTable& table, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        throw std::out_of_range(std::string(kSubscriptOutOfRange));
    return table[static_cast<std::size_t>(index)];
}

// item_list_ready is cleared first and set to -1 only after the last fixed item is complete. A
// failure part way, or a flag other than 1, therefore leaves it at 0.
void init_graphics_list(std::int32_t flag) {
    State& s = state();
    try {
        s.item_list_ready = 0;
        s.selected_item = -1;
        ItemList& list = s.items;
        // The fixed items need slots 1 to 4, so a list of 4 elements or fewer is enlarged to 33
        // before anything is written to them.
        if (list.size() <= static_cast<std::size_t>(kFixedItemCount)) list.resize(static_cast<std::size_t>(kInitialLastSlot) + 1);
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].ChildOf >= 0) free_item(list, s.textures, static_cast<std::int32_t>(i));
            // Still needed after free_item, which leaves ChildOf of slots 0 to 4 as it was and
            // swallows its own failures.
            list[i].ChildOf = -1;
        }
        if (flag != 1) return;
        for (std::int32_t i = 1; i <= kFixedItemCount; ++i) {
            const FixedItem& fixed = kFixedItems[static_cast<std::size_t>(i - 1)];
            ThreeD_Graphic_Item& item = item_at(list, i);
            item.set_name(fixed.name);
            item.Type = fixed.type;
            item.NumChildren = 0;
            item.ChildOf = 0;
            item.Show = -1;
            // The order of the next steps matters. init_item_graphics sets PolygonMode to 2 and
            // general lighting values, so the fixed mode and the lighting of the type have to come
            // after it. init_item_lighting also relies on Type having been set above.
            init_item_graphics(item);
            if (fixed.polygon_mode != 0) item.PolygonMode = fixed.polygon_mode;
            init_item_lighting(item);
        }
        s.item_list_ready = -1;
    } catch (const std::exception& e) {
        show_failure("An error occurred while initialising the graphics list: ", e);
    }
}

// The slot is only found, not reserved: until the caller gives it both a name and a ChildOf of 0
// or more, the next call returns the same index. Growth invalidates references into the list.
std::int32_t allocate_item_slot(ItemList& list) {
    try {
        for (std::size_t i = kFirstModelItem; i < list.size(); ++i) {
            if (item_name_key(list[i]).empty() || list[i].ChildOf < 0) return static_cast<std::int32_t>(i);
        }
        const auto last = static_cast<std::int32_t>(list.size()) - 1;
        // With 33 slots all taken, last is 32, the result is 33 and the list grows to 289. A list
        // holding only slot 0 gives 5 rather than 1, since the lower slots are kept for the fixed
        // items.
        const std::int32_t result = std::max(last + 1, kFirstModelItem);
        list.resize(static_cast<std::size_t>(last + kItemListGrowth + 1));
        platform::ui().process_events();
        return result;
    } catch (const std::exception& e) {
        show_failure("There was an error while setting the tree list index for the new item: ", e);
        // Slot 0 is the scratch item and is never a valid result, so 0 can stand for failure.
        // Callers must test for it before writing to the slot.
        return 0;
    }
}

// The parent's NumChildren and the ChildOf of the item's own children are not adjusted here. Name
// is also kept, so only ChildOf marks the slot as free.
void free_item(ItemList& list, TextureStyleTable& textures, std::int32_t index) {
    try {
        ThreeD_Graphic_Item& item = item_at(list, index);
        if (index > kFixedItemCount) {
            // The parent's texture has to be compared while ChildOf and ItemTextureIndex still
            // hold their values, because the steps below clear both.
            if (item.ChildOf > 0 && static_cast<std::size_t>(item.ChildOf) < list.size()) {
                const ThreeD_Graphic_Item& parent = list[static_cast<std::size_t>(item.ChildOf)];
                if (parent.ItemTextureIndex > 0 && item.ItemTextureIndex > 0) {
                    TextureStyle& parent_slot = texture_slot_at(textures, parent.ItemTextureIndex);
                    const TextureStyle& own_slot = texture_slot_at(textures, item.ItemTextureIndex);
                    // The texture goes with the item; the parent makes it again when needed.
                    if (parent_slot.glTexture == own_slot.glTexture) parent_slot.glTexture = 0;
                }
            }
            item.ChildOf = -1;
            item.PathName.clear();
            item.NumChildren = 0;
        }
        delete_item_graphics(item, -1);
        // The grid meshes belong to the main list's mesh items; the same slots of
        // another list (the append buffer) own none of them.
        if (&list != &state().items) return;
        GridMeshLists& meshes = state().meshes;
        if (index == kMajorMeshItem) {
            delete_grid_mesh_list(meshes.Major_XYMesh);
            delete_grid_mesh_list(meshes.Major_YZMesh);
            delete_grid_mesh_list(meshes.Major_XZMesh);
        } else if (index == kMinorMeshItem) {
            delete_grid_mesh_list(meshes.Minor_XYMesh);
            delete_grid_mesh_list(meshes.Minor_YZMesh);
            delete_grid_mesh_list(meshes.Minor_XZMesh);
        }
    } catch (const std::exception&) {
        // A failure ends the operation silently.
    }
}

// The texture slot is looked up in the global table, whichever list the item belongs to. With
// reset 0 the geometry stays in BinaryData and only the OpenGL side is dropped.
void delete_item_graphics(ThreeD_Graphic_Item& item, std::int16_t reset) {
    try {
        TextureStyleTable& textures = texture_style_table();
        if (item.ItemTextureIndex > 0 && static_cast<std::size_t>(item.ItemTextureIndex) < textures.size()) {
            TextureStyle& slot = textures[static_cast<std::size_t>(item.ItemTextureIndex)];
            // A slot already marked unused is left alone, so its texture name is not deleted
            // through an outdated index. Setting InUse to 0 hands the slot back to
            // allocate_texture_slot.
            if (slot.InUse > 0) {
                if (slot.glTexture > 0) delete_texture(slot.glTexture);
                slot.InUse = 0;
            }
        }
        item.ItemTextureIndex = 0;
        if (item.glNumber > 0) delete_gl_list(item.glNumber);
        item.glNumber = -1;
        if (reset != 0) {
            item.VertexCount = 0;
            item.FaceCount = 0;
            // The buffer keeps one zero byte and is not empty, so BinaryDataLength, not the
            // vector's size, tells whether the item has geometry.
            item.BinaryData.assign(1, 0);
            item.BinaryDataLength = 0;
            item.ReadPosition = 0;
        }
    } catch (const std::exception& e) {
        show_failure("An error occurred while deleting the item graphics: ", e);
    }
}

// The old graphics go first, because the deletion needs the glNumber and ItemTextureIndex that are
// overwritten further down. Name, Type, Show and the parent links are not changed.
void init_item_graphics(ThreeD_Graphic_Item& item) {
    try {
        delete_item_graphics(item, -1);
        item.TransparencyInList = 0;
        item.Shift = {0.0f, 0.0f, 0.0f};
        item.UseLighting = 1;
        item.UseOnlyDiffuseColour = 1;
        item.DiffuseIntensity = 1.0f;
        item.RGB = {1.0f, 1.0f, 1.0f};
        item.AmbientIntensity = 1.0f;
        item.AmbientRGB = {1.0f, 1.0f, 1.0f};
        item.SpecularIntensity = 1.0f;
        item.SpecularRGB = {0.3f, 0.3f, 0.3f};
        // The -1 here and in shininess lies outside the ranges check_item_list accepts.
        // init_item_lighting normally replaces both values with those of the item's type.
        item.EmmissiveIntensity = -1.0f;
        item.EmmissiveRGB = {0.3f, 0.3f, 0.3f};
        item.shininess = -1.0f;
        item.UseBackColour = 0;
        item.BackRGB = {1.0f, 1.0f, 1.0f};
        item.Transparency = 0.0f;
        item.PolygonMode = 2;
        item.SmoothMode = 1;
        item.glNumber = -1;
        item.ReadPosition = 0;
        item.ItemTextureIndex = 0;
    } catch (const std::exception& e) {
        show_failure("An error occurred while initialising the item graphics: ", e);
    }
}

// Frame (1000) and Labels (1001) are unlit, while the two mesh kinds, 1002 and 1003, have no case
// of their own and take the lit default. A new type also falls there unless it is listed.
LightingDefaults lighting_defaults_of_type(std::int16_t type) {
    switch (type) {
    case 1012:
    case 1020: return {64.0f, 0.2f, 1};
    case 1080:
    case 1090:
    case 1100:
    case 1130: return {128.0f, 0.2f, 1};
    case 1000:
    case 1001:
    case 1011:
    case 1014:
    case 1040:
    case 1050:
    case 1060:
    case 1070:
    case 1110:
    case 1120: return {64.0f, 0.0f, 0};
    default: return {64.0f, 0.0f, 1};
    }
}

// Type must be set before the call, and the call must follow init_item_graphics, which would
// overwrite the same fields with its general values.
void init_item_lighting(ThreeD_Graphic_Item& item) {
    try {
        item.SpecularIntensity = 1.0f;
        const LightingDefaults defaults = lighting_defaults_of_type(item.Type);
        item.shininess = defaults.shininess;
        item.EmmissiveIntensity = defaults.emissive_intensity;
        item.UseLighting = defaults.use_lighting;
    } catch (const std::exception& e) {
        show_failure("An error occurred while initialising the item lighting parameters: ", e);
    }
}

// As with item slots, nothing is reserved: the caller must set InUse before asking again. Growth
// moves the table, which ends the life of pointers obtained from texture_of.
std::int32_t allocate_texture_slot() {
    try {
        TextureStyleTable& table = texture_style_table();
        if (table.empty()) table.resize(1);
        const auto count = static_cast<std::int32_t>(table.size()) - 1;
        for (std::int32_t i = 1; i <= count; ++i)
            if (table[static_cast<std::size_t>(i)].InUse == 0) return i;
        // With slots 1 to 32 in use, count is 32, the table grows to 65 elements and slot 33 is
        // returned. An empty table first gets slot 0, then grows to 33 and returns 1.
        table.resize(static_cast<std::size_t>(count + kTextureTableGrowth + 1));
        return count + 1;
    } catch (const std::exception& e) {
        show_failure("There was an error while setting the texture index for the new item: ", e);
        return 0;
    }
}

// An index beyond the table gives nullptr just like an item without a texture, whereas
// item_texture_kind reports that case with a message and -1.
TextureStyle* texture_of(const ThreeD_Graphic_Item& item) {
    TextureStyleTable& table = texture_style_table();
    if (item.ItemTextureIndex <= 0 || static_cast<std::size_t>(item.ItemTextureIndex) >= table.size()) return nullptr;
    return &table[static_cast<std::size_t>(item.ItemTextureIndex)];
}

std::int32_t item_texture_kind(const ThreeD_Graphic_Item& item) {
    try {
        // A blank or free item counts as having no texture even if an old index is still stored in
        // it.
        if (item_name_key(item).empty() || item.ChildOf < 0 || item.ItemTextureIndex <= 0) return 0;
        return texture_slot_at(texture_style_table(), item.ItemTextureIndex).Kind;
    } catch (const std::exception& e) {
        platform::ui().message_box(e.what(), platform::vbOKOnly, "");
        return -1;
    }
}

// Indexes of 0 or below stand for the level above all items and count as visible. Fixed items
// answer with their own Show value as stored, so test the result against 0 rather than -1. An
// index or parent outside the list ends in 0, hidden.
std::int16_t is_item_visible(const ItemList& list, std::int32_t index) {
    try {
        if (index <= 0) return -1;
        if (static_cast<std::size_t>(index) >= list.size()) throw std::out_of_range(std::string(kSubscriptOutOfRange));
        const ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(index)];
        if (item.Show == 0) return 0;
        if (index <= kFixedItemCount) return item.Show;
        // A parent chain can only be as long as the list; a longer walk is a cycle
        // in corrupt data, which is left as it stands.
        std::size_t steps = 0;
        // The walk ends at a parent of 0 or below. If item 7 lies under 6 and 6 under 5, hiding 5
        // makes all three invisible although the Show of 6 and 7 is unchanged.
        for (std::int32_t parent = item.ChildOf; parent > 0 && steps < list.size(); ++steps) {
            if (static_cast<std::size_t>(parent) >= list.size()) throw std::out_of_range(std::string(kSubscriptOutOfRange));
            const ThreeD_Graphic_Item& ancestor = list[static_cast<std::size_t>(parent)];
            if (ancestor.Show == 0) return 0;
            parent = ancestor.ChildOf;
        }
        return -1;
    } catch (const std::exception&) {
        return 0;
    }
}

// An item is a leaf when its NumChildren is below 1, whatever other items name it as parent. The
// starting item itself counts as one if it is a leaf. shown_only looks at the leaf's own Show and
// ignores hidden ancestors.
std::int32_t count_descendant_leaves(const ItemList& list, std::int16_t shown_only, std::int32_t index) {
    try {
        // Events are handled before the index is checked, so a change a handler makes to the list
        // is already included in the size and links read below.
        platform::ui().process_events();
        if (index < 0 || static_cast<std::size_t>(index) >= list.size())
            throw std::out_of_range(std::string(kSubscriptOutOfRange));
        // One pass builds the children of every item from 5 up, in index order; the
        // count then walks the subtree once (each item is visited at most once, so a
        // cycle in corrupt data cannot loop).
        std::vector<std::vector<std::int32_t>> children(list.size());
        for (std::size_t i = kFirstModelItem; i < list.size(); ++i) {
            const std::int32_t parent = list[i].ChildOf;
            // Free slots, with ChildOf -1, and parents beyond the list are dropped here, so every
            // index that reaches the pending stack is valid.
            if (parent >= 0 && static_cast<std::size_t>(parent) < list.size())
                children[static_cast<std::size_t>(parent)].push_back(static_cast<std::int32_t>(i));
        }
        std::vector<char> visited(list.size(), 0);
        std::vector<std::int32_t> pending{index};
        std::int32_t count = 0;
        while (!pending.empty()) {
            const std::int32_t i = pending.back();
            pending.pop_back();
            if (visited[static_cast<std::size_t>(i)]) continue;
            visited[static_cast<std::size_t>(i)] = 1;
            const ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(i)];
            if (item.NumChildren < 1) {
                if (shown_only == 0 || item.Show != 0) ++count;
                continue;
            }
            for (const std::int32_t child : children[static_cast<std::size_t>(i)]) pending.push_back(child);
        }
        return count;
    } catch (const std::exception&) {
        return 0;
    }
}

// Two refusals end with status -1: a fixed item's name at top level, where found keeps its
// incoming value, and an answer of No, where found is -1. Callers should therefore read status
// before found.
void find_item_to_overwrite(const ItemList& list, std::int16_t ask, std::int32_t parent, const std::string& name,
                            std::int32_t& found, std::int32_t confirm, std::int32_t& status) {
    try {
        status = 0;
        if (parent < 1) {
            for (std::int32_t i = 1; i <= kFixedItemCount && static_cast<std::size_t>(i) < list.size(); ++i) {
                // This comparison is exact, including case, and takes the name as passed. Model
                // items below are compared without regard to case and with the name trimmed.
                if (name == trimmed_item_name(list[static_cast<std::size_t>(i)])) {
                    platform::ui().message_box("You cannot overwrite annotation nodes", platform::vbOKOnly, "");
                    status = -1;
                    return;
                }
            }
        }
        found = -1;
        const std::string wanted = base::Trim(name);
        for (std::size_t i = kFirstModelItem; i < list.size(); ++i) {
            const ThreeD_Graphic_Item& item = list[i];
            // Freed slots keep their old name, so without this test a parent of -1 could match a
            // deleted item.
            if (item.ChildOf < 0) continue;
            if (!base::text_equal_nocase(trimmed_item_name(item), wanted) || item.ChildOf != parent) continue;
            if (ask != 0 && confirm == 0) {
                constexpr const char* kTitle = "The specified 3D Object already exists";
                // Yes is the preset answer, so an item with neither children nor geometry is
                // offered for overwriting without a question. A confirm value other than 0 skips
                // the question for the others too.
                int answer = platform::vbYes;
                if (item.NumChildren > 0) {
                    answer = platform::ui().message_box(
                        "You are replacing an existing parent node. Do you wish to overwrite it with the new 3D Object: " +
                            name + "?",
                        platform::vbYesNo, kTitle);
                } else if (item.BinaryDataLength > 0) {
                    answer = platform::ui().message_box(
                        "You are replacing an existing graphic node. Do you wich to overwrite it with the new parent item: " +
                            name + "?",
                        platform::vbYesNo, kTitle);
                }
                if (answer == platform::vbNo) {
                    status = -1;
                    return;
                }
            }
            found = static_cast<std::int32_t>(i);
            return;
        }
    } catch (const std::exception& e) {
        show_failure("An error occurred while updating the item name: ", e);
        status = -1;
    }
}

// Name, type, parent links, visibility, geometry, texture index and glNumber are not copied. The
// two items thus never share a display list through this call, and freeing one cannot delete the
// list of the other. Both indexes are checked before the first field is written.
void copy_item_header(std::int32_t source, std::int32_t target) {
    try {
        ItemList& list = item_list();
        const ThreeD_Graphic_Item& from = item_at(list, source);
        ThreeD_Graphic_Item& to = item_at(list, target);
        to.UseLighting = from.UseLighting;
        to.UseOnlyDiffuseColour = from.UseOnlyDiffuseColour;
        to.Transparency = from.Transparency;
        to.TransparencyInList = from.TransparencyInList;
        to.PolygonMode = from.PolygonMode;
        to.SmoothMode = from.SmoothMode;
        to.DiffuseIntensity = from.DiffuseIntensity;
        to.AmbientIntensity = from.AmbientIntensity;
        to.SpecularIntensity = from.SpecularIntensity;
        to.EmmissiveIntensity = from.EmmissiveIntensity;
        to.Shift = from.Shift;
        to.RGB = from.RGB;
        to.AmbientRGB = from.AmbientRGB;
        to.SpecularRGB = from.SpecularRGB;
        to.EmmissiveRGB = from.EmmissiveRGB;
        to.BackRGB = from.BackRGB;
        to.shininess = from.shininess;
        to.UseBackColour = from.UseBackColour;
    } catch (const std::exception& e) {
        show_failure("An error occurred while copying the item header: ", e);
    }
}

// The caller must set status beforehand, since success leaves it alone. A limit of 0 or less
// switches off the upper bound on the data length. Free slots are checked as well, which is why a
// ChildOf of -1 passes.
void check_item_list(ItemList& list, std::int32_t limit, std::int32_t& status) {
    const auto last = static_cast<std::int32_t>(list.size()) - 1;
    // A comparison with NaN is false, so a value that is not a number fails every range.
    const auto within = [](double value, double low, double high) { return value >= low && value <= high; };
    for (std::int32_t i = 1; i <= last; ++i) {
        ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(i)];
        // Links and counts are bounded by the last slot so that later code can use them as
        // indexes. Transparency may exceed 1 slightly: 1.0005 passes and 1.01 fails.
        const bool passed = item.ChildOf >= -1 && item.ChildOf <= last && item.NumChildren >= 0 &&
                            item.NumChildren <= last && item.BinaryDataLength >= 0 &&
                            (limit <= 0 || item.BinaryDataLength <= limit) && within(item.Transparency, 0.0, 1.001) &&
                            (item.UseLighting == 0 || item.UseLighting == 1) &&
                            within(item.SpecularIntensity, 0.0, 1.0);
        if (!passed) {
            status = -1;
            return;
        }
        // These two fields are repaired instead of failing the list: a shininess of 200 or NaN
        // becomes 64. OpenGL accepts only 0 to 128 for it. Items before a failing one may already
        // have been repaired when the check stops.
        if (!within(item.shininess, 0.0, 128.0)) item.shininess = 64.0f;
        if (!within(item.EmmissiveIntensity, 0.0, 64.0)) item.EmmissiveIntensity = 0.0f;
    }
}

void fill_tree_from_items(std::int32_t /*mode*/, std::int32_t count, ItemList& items, double& total, VBTreeView& tree) {
    total = 0.0;
    const std::int32_t last = std::min<std::int32_t>(count, static_cast<std::int32_t>(items.size()) - 1);
    // Nodes are added in item order, so node i is normally item i; the map keeps a
    // child in its parent's place even when an earlier item got no node.
    std::vector<std::int32_t> node_of_item(static_cast<std::size_t>(std::max(last, 0)) + 1, 0);
    for (std::int32_t i = 1; i <= last; ++i) {
        ThreeD_Graphic_Item& item = items[static_cast<std::size_t>(i)];
        std::int32_t relative = 0;
        // A parent has to stand before its child in the list. For a later one the map still holds
        // 0, the same value that a top-level item passes.
        if (item.ChildOf >= 1 && item.ChildOf <= last) relative = node_of_item[static_cast<std::size_t>(item.ChildOf)];
        const std::int32_t node =
            tree.AddNode(relative, VBTreeView::rLast, QString::number(i), QString::fromStdString(trimmed_item_name(item)));
        node_of_item[static_cast<std::size_t>(i)] = node;
        item.Selected = 0;
        // Fixed items are never checked, but as ancestors they still count: the loop below clears
        // the mark as soon as one ancestor is hidden. A parent beyond the list ends the walk with
        // the mark unchanged, unlike in is_item_visible.
        bool checked = i >= kFirstModelItem && item.Show != 0;
        std::size_t steps = 0;
        for (std::int32_t parent = item.ChildOf; checked && parent >= 1 && steps < items.size(); ++steps) {
            if (static_cast<std::size_t>(parent) >= items.size()) break;
            const ThreeD_Graphic_Item& ancestor = items[static_cast<std::size_t>(parent)];
            checked = ancestor.Show != 0;
            parent = ancestor.ChildOf;
        }
        if (checked && node > 0) {
            tree.setNodeChecked(node, true);
            tree.setNodeBold(node, true);
            // Only checked items add to the total, so it is the data size of the items marked
            // Selected, not of the whole list.
            total += item.BinaryDataLength;
            item.Selected = -1;
        }
    }
}

// The name is -1 from the start, so every early exit leaves a value that the deleting routines
// ignore. glGenLists returns 0 on failure, which is not passed on.
void new_gl_list(std::int32_t& name) {
    name = -1;
    try {
        if (!opengl_ready()) return;
        const GLuint list = glGenLists(1);
        if (list > 0) name = static_cast<std::int32_t>(list);
    } catch (...) {
        name = -1;
    }
}

// While OpenGL is not ready, the continuations stay in the map together with the list. Callers
// must clear their own copy of the name, as delete_item_graphics does.
void delete_gl_list(std::int32_t name) {
    if (name <= 0 || !opengl_ready()) return;
    glDeleteLists(static_cast<GLuint>(name), 1);
    release_list_continuations(name);
}

void release_list_continuations(std::int32_t name) {
    auto& continuations = list_continuations();
    if (continuations.empty()) return;
    const auto found = continuations.find(name);
    if (found == continuations.end()) return;
    for (ListContinuation& c : found->second) {
        Module_OpenGL_graphics::release_buffered_mesh(c.mesh);
        if (c.list > 0) glDeleteLists(c.list, 1);
    }
    // The entry must go along with the list, because OpenGL may hand out the same number again. A
    // new list of that number would otherwise be drawn with the old item's meshes.
    continuations.erase(found);
}

std::unordered_map<std::int32_t, std::vector<ListContinuation>>& list_continuations() {
    static std::unordered_map<std::int32_t, std::vector<ListContinuation>> continuations;
    return continuations;
}

// With list 12 and two continuations, the order is list 12, first mesh, its list, second mesh, its
// list. Drawing order and OpenGL state depend on this sequence. Readiness is not tested here, so a
// current context is required.
void call_item_list(std::int32_t name) {
    if (name <= 0) return;
    glCallList(static_cast<GLuint>(name));
    const auto& continuations = list_continuations();
    if (continuations.empty()) return;
    const auto found = continuations.find(name);
    if (found == continuations.end()) return;
    for (const ListContinuation& c : found->second) {
        Module_OpenGL_graphics::draw_buffered_mesh(c.mesh);
        // A mesh with nothing after it has no continuing list, so 0 is skipped here and in the
        // release.
        if (c.list > 0) glCallList(c.list);
    }
}

std::size_t buffered_mesh_count(std::int32_t name) {
    const auto& continuations = list_continuations();
    const auto found = continuations.find(name);
    return found == continuations.end() ? 0 : found->second.size();
}

void new_texture(std::int32_t& name) {
    name = -1;
    try {
        if (!opengl_ready()) return;
        GLuint texture = 0;
        glGenTextures(1, &texture);
        if (texture > 0) name = static_cast<std::int32_t>(texture);
    } catch (...) {
        name = -1;
    }
}

// The unbinding and disabling happen even for a name of 0 or below, so callers that are in the
// middle of textured drawing must set up their texture state again. If OpenGL is not ready, the
// name keeps its value.
void delete_texture(std::int32_t& name) {
    if (!opengl_ready()) return;
    glBindTexture(GL_TEXTURE_1D, 0);
    glDisable(GL_TEXTURE_1D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    if (name > 0) {
        const auto texture = static_cast<GLuint>(name);
        glDeleteTextures(1, &texture);
    }
    name = 0;
}

} // namespace OpenGL_display_list
