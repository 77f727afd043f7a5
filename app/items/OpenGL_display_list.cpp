/*
 * Keeps the scene's item table and texture table in one shared state object and manages the life
 * of their slots, together with the OpenGL lists and textures the slots name. Slots are reused,
 * not erased, so an index stays valid: a negative ChildOf marks a free item, InUse 0 a free
 * texture. A new item's records gather in the scratch item: start_item_records writes the code,
 * the append functions add bytes after BinaryDataLength, and finish_item_records copies the result
 * to its target. Calls into OpenGL are made only while opengl_ready() holds.
 */
#include "app/items/OpenGL_display_list.h"

#include <algorithm>
#include <exception>
#include <string>

#include <GL/gl.h>

#include "app/foundation/Module_output_VRML_defs.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

namespace OpenGL_display_list {

namespace {

// The fault text follows the prefix directly, so a prefix brings its own closing colon and space.
void show_fault(const char* prefix, const std::exception& fault) {
    platform::ui().message_box(std::string(prefix) + fault.what(), platform::vbOKOnly, "");
}

// Gives a name exactly kNameLength characters: a longer one loses its tail, a shorter one is
// filled with blanks.
std::string padded_name(const std::string& name) {
    std::string out = name.substr(0, ThreeD_Graphic_Item::kNameLength);
    out.resize(ThreeD_Graphic_Item::kNameLength, ' ');
    return out;
}

// -1 is the mark for no list, so a second call on the same number deletes nothing.
void delete_list_number(int32_t& list) {
    if (list > 0) delete_gl_list(list);
    list = -1;
}

} // namespace

// The state is built on the first call, so it is ready whichever code asks first. The tables hold
// one entry more than the last slot number because slots count from 0; texture_count is the
// highest texture index, not the table's size.
State& state() {
    static State s = [] {
        State fresh;
        fresh.items.resize(static_cast<size_t>(kInitialLastSlot) + 1);
        fresh.textures.resize(static_cast<size_t>(kInitialLastSlot) + 1);
        fresh.texture_count = kInitialLastSlot;
        return fresh;
    }();
    return s;
}

// Repeats the starting sizes of state(). It makes no OpenGL call itself, and references into the
// tables taken before it must not be used afterwards.
void reset_state() {
    State& s = state();
    s = State{};
    s.items.resize(static_cast<size_t>(kInitialLastSlot) + 1);
    s.textures.resize(static_cast<size_t>(kInitialLastSlot) + 1);
    s.texture_count = kInitialLastSlot;
}

// Frees the occupied items, then with flag 1 sets up the four fixed ones; with another flag the
// list stays empty and marked not ready.
void init_graphics_list(int32_t flag) {
    State& s = state();
    try {
        // Lowered first and raised only after the last fixed item is complete, so a fault on the
        // way leaves the list marked not ready.
        s.item_list_ready = 0;
        s.selected_item = -1;
        for (size_t i = 0; i < s.items.size(); ++i) {
            if (s.items[i].ChildOf >= 0) free_item(s.items, s.textures, static_cast<int32_t>(i));
            // Needed although free_item has run: that function leaves ChildOf alone for slots up
            // to kMinorMeshItem.
            s.items[i].ChildOf = -1;
        }
        if (flag != 1) return;
        if (s.items.size() <= static_cast<size_t>(kMinorMeshItem)) s.items.resize(static_cast<size_t>(kInitialLastSlot) + 1);
        const char* names[] = {"Frame", "Labels", "Major Mesh", "Minor Mesh"};
        const int16_t kinds[] = {kFrameKind, kLabelsKind, kMajorMeshKind, kMinorMeshKind};
        // Slot s takes entry s - 1 of both arrays, so slot 1 is "Frame" and slot 4 "Minor Mesh";
        // the arrays must keep the slot order.
        for (int32_t slot = kFrameItem; slot <= kMinorMeshItem; ++slot) {
            ThreeD_Graphic_Item& it = s.items[static_cast<size_t>(slot)];
            it.Name = padded_name(names[slot - 1]);
            it.Type = kinds[slot - 1];
            it.NumChildren = 0;
            it.ChildOf = 0;
            it.Show = -1;
            init_item_graphics(it);
            // Must follow init_item_graphics, which sets PolygonMode to 2. The lighting comes
            // after it too, since it replaces the shininess and intensities set there, choosing
            // them by the Type stored above.
            if (slot == kFrameItem || slot == kMajorMeshItem) it.PolygonMode = 1;
            init_item_lighting(it);
        }
        s.item_list_ready = -1;
    } catch (const std::exception& fault) {
        show_fault("An error occurred while initialising the graphics list: ", fault);
    }
}

// Finds the first free slot from kFirstModelItem up, or grows the list. The slot is not reserved:
// until the caller fills it, another call may return the same one. 0 reports a fault. Growth can
// move the items, so references to them must be taken again.
int32_t allocate_item_slot(ThreeD_Graphic_Item_List& list) {
    try {
        for (size_t i = static_cast<size_t>(kFirstModelItem); i < list.size(); ++i) {
            if (Module_QORVBUtils::trim_at_nul(list[i].Name).empty() || list[i].ChildOf < 0)
                return static_cast<int32_t>(i);
        }
        // With a full list of 40 items, slot 40 is returned and the list grows to 40 +
        // kItemListGrowth. The maximum keeps a short list from handing out a slot below
        // kFirstModelItem.
        const size_t first_new = std::max(list.size(), static_cast<size_t>(kFirstModelItem));
        list.resize(first_new + static_cast<size_t>(kItemListGrowth));
        for (size_t i = first_new; i < list.size(); ++i) list[i].ChildOf = -1;
        platform::ui().process_events();
        return static_cast<int32_t>(first_new);
    } catch (const std::exception& fault) {
        show_fault("There was an error while setting the tree list index for the new item: ", fault);
        return 0;
    }
}

// Clears a slot without removing it, so the other indices hold. Fixed items lose only their
// graphics and keep their place; later ones are also marked free. An index outside the list throws
// in at() and ends in the silent catch.
void free_item(ThreeD_Graphic_Item_List& list, std::vector<TextureStyle>& textures, int32_t index) {
    try {
        ThreeD_Graphic_Item& it = list.at(static_cast<size_t>(index));
        if (index > kMinorMeshItem) {
            // A texture shared with the parent goes with the item: the parent's is
            // made again when next needed.
            if (it.ChildOf > 0 && static_cast<size_t>(it.ChildOf) < list.size()) {
                const ThreeD_Graphic_Item& parent = list[static_cast<size_t>(it.ChildOf)];
                const int32_t mine = it.ItemTextureIndex, theirs = parent.ItemTextureIndex;
                // The larger index is tested for both: 3 and 12 need a table of at least 13
                // entries. Equal texture names mean one shared texture, and the parent must forget
                // it before delete_item_graphics deletes it below.
                if (mine > 0 && theirs > 0 && static_cast<size_t>(std::max(mine, theirs)) < textures.size() &&
                    textures[static_cast<size_t>(theirs)].glTexture == textures[static_cast<size_t>(mine)].glTexture)
                    textures[static_cast<size_t>(theirs)].glTexture = 0;
            }
            it.ChildOf = -1;
            it.PathName.clear();
            it.NumChildren = 0;
        }
        // Comes after the parent's texture check because it sets ItemTextureIndex to 0.
        delete_item_graphics(it, -1);
        GridMeshLists& m = state().meshes;
        if (index == kMajorMeshItem) {
            delete_list_number(m.Major_XYMesh);
            delete_list_number(m.Major_XZMesh);
            delete_list_number(m.Major_YZMesh);
        } else if (index == kMinorMeshItem) {
            delete_list_number(m.Minor_XYMesh);
            delete_list_number(m.Minor_XZMesh);
            delete_list_number(m.Minor_YZMesh);
        }
    } catch (const std::exception&) {
        // Freeing ends silently on a fault.
    }
}

// Drops the item's texture and list. With reset 0 the record stream and counts stay, so a list can
// be made from them again; otherwise they go too.
void delete_item_graphics(ThreeD_Graphic_Item& item, int16_t reset) {
    try {
        // Looked up before ItemTextureIndex is cleared below, as the index is the only way to the
        // style. InUse 0 then gives the slot back to allocate_texture_slot.
        TextureStyle* style = texture_of(item);
        if (style != nullptr && style->InUse > 0) {
            if (style->glTexture > 0) delete_texture(style->glTexture);
            style->InUse = 0;
        }
        item.ItemTextureIndex = 0;
        if (item.glNumber > 0) delete_gl_list(item.glNumber);
        item.glNumber = -1;
        if (reset != 0) {
            item.VertexCount = 0;
            item.FaceCount = 0;
            item.BinaryData.assign(1, 0);
            item.BinaryDataLength = 0;
            item.ReadPosition = 0;
        }
    } catch (const std::exception& fault) {
        show_fault("An error occurred while deleting the item graphics: ", fault);
    }
}

// Deletes the old graphics before setting defaults, since overwriting glNumber first would lose
// the list's name. Name, Type and ChildOf are left as they are.
void init_item_graphics(ThreeD_Graphic_Item& item) {
    try {
        delete_item_graphics(item, -1);
        item.TransparencyInList = 0;
        item.Shift = {0, 0, 0};
        item.UseLighting = 1;
        item.UseOnlyDiffuseColour = 1;
        item.DiffuseIntensity = 1.0f;
        item.RGB = {1, 1, 1};
        item.AmbientIntensity = 1.0f;
        item.AmbientRGB = {1, 1, 1};
        item.SpecularIntensity = 1.0f;
        item.SpecularRGB = {0.3f, 0.3f, 0.3f};
        item.EmmissiveIntensity = -1.0f;
        item.EmmissiveRGB = {0.3f, 0.3f, 0.3f};
        item.shininess = -1.0f;
        item.UseBackColour = 0;
        item.BackRGB = {1, 1, 1};
        item.Transparency = 0.0f;
        item.PolygonMode = 2;
        item.SmoothMode = 1;
        item.glNumber = -1;
    } catch (const std::exception& fault) {
        show_fault("An error occurred while initialising the item graphics: ", fault);
    }
}

// Chooses the lighting from Type, which must be set before. Type 1012 gets shininess 64, emissive
// intensity 0.2 and lighting on; 1080 differs in shininess, 128; 1000 gets 64, 0 and lighting off.
// A type not listed is lit, without emission.
void init_item_lighting(ThreeD_Graphic_Item& item) {
    item.SpecularIntensity = 1.0f;
    switch (item.Type) {
    case 1012:
    case 1020:
        item.shininess = 64, item.EmmissiveIntensity = 0.2f, item.UseLighting = 1;
        break;
    case 1080:
    case 1090:
    case 1100:
    case 1130:
        item.shininess = 128, item.EmmissiveIntensity = 0.2f, item.UseLighting = 1;
        break;
    case 1000:
    case 1001:
    case 1011:
    case 1014:
    case 1040:
    case 1050:
    case 1060:
    case 1070:
    case 1110:
    case 1120:
        item.shininess = 64, item.EmmissiveIntensity = 0, item.UseLighting = 0;
        break;
    default:
        item.shininess = 64, item.EmmissiveIntensity = 0, item.UseLighting = 1;
        break;
    }
}

// Searches from 1 because index 0 means no texture. If 20 slots are all in use, 21 is returned and
// the table grows by kTextureTableGrowth. The caller must set InUse to claim the slot; 0 reports a
// fault.
int32_t allocate_texture_slot() {
    State& s = state();
    try {
        for (int32_t i = 1; i <= s.texture_count && static_cast<size_t>(i) < s.textures.size(); ++i)
            if (s.textures[static_cast<size_t>(i)].InUse == 0) return i;
        const int32_t first_new = s.texture_count + 1;
        s.texture_count += kTextureTableGrowth;
        s.textures.resize(static_cast<size_t>(s.texture_count) + 1);
        return first_new;
    } catch (const std::exception& fault) {
        show_fault("There was an error while setting the texture index for the new item: ", fault);
        return 0;
    }
}

// Null when the item has no texture or its index lies past the table. The pointer holds only until
// the table is resized, as allocate_texture_slot may do.
TextureStyle* texture_of(const ThreeD_Graphic_Item& item) {
    std::vector<TextureStyle>& t = state().textures;
    if (item.ItemTextureIndex <= 0 || static_cast<size_t>(item.ItemTextureIndex) >= t.size()) return nullptr;
    return &t[static_cast<size_t>(item.ItemTextureIndex)];
}

int32_t item_texture_kind(const ThreeD_Graphic_Item& item) {
    if (Module_QORVBUtils::trim_at_nul(item.Name).empty() || item.ChildOf < 0 || item.ItemTextureIndex <= 0) return 0;
    const TextureStyle* style = texture_of(item);
    // The index is above 0 here, so null can only mean that it lies past the table's end; -1 sets
    // this apart from 0, no texture.
    if (style == nullptr) {
        platform::ui().message_box("An error occurred while copying the item header: Subscript out of range",
                                   platform::vbOKOnly, "");
        return -1;
    }
    return style->Kind;
}

// The number stays -1 when OpenGL is not ready or gives no name.
void new_gl_list(int32_t& list) {
    list = -1;
    if (!Module_output_VRML_defs::opengl_ready()) return;
    const GLuint made = glGenLists(1);
    if (made > 0) list = static_cast<int32_t>(made);
}

void delete_gl_list(int32_t list) {
    if (list > 0 && Module_output_VRML_defs::opengl_ready()) glDeleteLists(static_cast<GLuint>(list), 1);
}

void new_texture(int32_t& name) {
    name = -1;
    if (!Module_output_VRML_defs::opengl_ready()) return;
    GLuint made = 0;
    glGenTextures(1, &made);
    if (made > 0) name = static_cast<int32_t>(made);
}

// Unbinds and disables both texture targets, so a caller that goes on drawing textures must enable
// and bind again. While OpenGL is not ready the name is kept.
void delete_texture(int32_t& name) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    glBindTexture(GL_TEXTURE_1D, 0);
    glDisable(GL_TEXTURE_1D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    if (name > 0) {
        const GLuint texture = static_cast<GLuint>(name);
        glDeleteTextures(1, &texture);
    }
    name = 0;
}

// Starts a stream with its code, low byte first: 600 is stored as 88, 2. Bytes of an earlier item
// may remain behind these two; BinaryDataLength alone says what counts.
void start_item_records(int16_t code) {
    ThreeD_Graphic_Item& scratch = item(kScratchItem);
    if (scratch.BinaryData.size() < static_cast<size_t>(kScratchBlock)) scratch.BinaryData.assign(kScratchBlock, 0);
    const uint16_t bits = static_cast<uint16_t>(code);
    scratch.BinaryData[0] = static_cast<uint8_t>(bits & 0xFF);
    scratch.BinaryData[1] = static_cast<uint8_t>(bits >> 8);
    scratch.BinaryDataLength = 2;
    scratch.ReadPosition = 0;
}

// Hands the gathered stream to the target. `extra` counts bytes past the used ones, and 2 asks for
// a closing zero code. While OpenGL is not ready, neither item changes.
void finish_item_records(int32_t target, int32_t extra) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    ThreeD_Graphic_Item& scratch = item(kScratchItem);
    ThreeD_Graphic_Item& to = item(target);
    const int32_t length = scratch.BinaryDataLength + extra;
    if (length < 5) {
        to.BinaryData.assign(1, 0);
    } else {
        to.BinaryDataLength = length;
        // The extra bytes can reach past the buffer's end, which the copy below must not.
        if (scratch.BinaryData.size() < static_cast<size_t>(length)) scratch.BinaryData.resize(static_cast<size_t>(length), 0);
        to.BinaryData.assign(scratch.BinaryData.begin(), scratch.BinaryData.begin() + length);
        platform::ui().process_events();
        // Written explicitly because the scratch buffer may still hold an earlier item's bytes
        // there.
        if (extra == 2 && length > 1) {
            to.BinaryData[static_cast<size_t>(length - 2)] = 0;
            to.BinaryData[static_cast<size_t>(length - 1)] = 0;
        }
    }
    platform::ui().process_events();
    to.ReadPosition = 0;
    scratch.BinaryDataLength = 0;
}

void reserve_scratch(int32_t bytes) {
    ThreeD_Graphic_Item& scratch = item(kScratchItem);
    const size_t need = static_cast<size_t>(scratch.BinaryDataLength) + static_cast<size_t>(bytes);
    if (need <= scratch.BinaryData.size()) return;
    // Whole 65536-byte blocks, at least half as many again as held, so that long
    // builds copy the buffer a logarithmic number of times.
    const size_t block = static_cast<size_t>(kScratchBlock);
    // Holding 65536 bytes and needing 70000 gives 131072, the rounded need; holding 655360 and
    // needing one more gives 983040, as half again exceeds the rounded 720896.
    const size_t size = std::max((need + block - 1) / block * block, scratch.BinaryData.size() / 2 * 3);
    scratch.BinaryData.resize(size, 0);
}

// `bytes` must not point into the scratch buffer, since reserving may move it; the write position
// is taken after that for the same reason.
void append_scratch_bytes(const uint8_t* bytes, size_t count) {
    reserve_scratch(static_cast<int32_t>(count));
    ThreeD_Graphic_Item& scratch = item(kScratchItem);
    std::copy(bytes, bytes + count, scratch.BinaryData.begin() + scratch.BinaryDataLength);
    scratch.BinaryDataLength += static_cast<int32_t>(count);
}

} // namespace OpenGL_display_list
