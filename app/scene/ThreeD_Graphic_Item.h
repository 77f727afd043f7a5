#pragma once
// One graphic item of the scene: its name, kind, place in the item hierarchy,
// display attributes, OpenGL display list, texture slot and its geometry as a
// stream of graphic records (BinaryData, see GraphicRecord.h).
//
// Positions in BinaryData, in ReadPosition and in the texture slots'
// ImageDataPosition and RecordPosition are 1-based, as the stored model files hold
// them: byte k is BinaryData[k - 1]. BinaryData.size() is the buffer's upper bound;
// BinaryDataLength counts the bytes in use (bytes beyond it are spare capacity).
// Booleans are Basic booleans (-1 true, 0 false). A new record holds the display
// defaults of init_item_graphics and counts as a free slot (ChildOf -1, blank name).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/scene/ItemBytes.h"
#include "base/LargeBlockAllocator.h"

struct ThreeD_Graphic_Item {
    static constexpr size_t kNameLength = 64;

    std::string Name = std::string(kNameLength, ' ');  // blank-padded to 64 characters
    int16_t Type = 0;                // kind code of the first record (1000 Frame ... 2001+ modelling node)
    int32_t NumChildren = 0;
    int32_t ChildOf = -1;            // parent slot; 0 top level; -1 a free slot
    int16_t Show = 0;                // the item's own visibility (its node's check box)
    int16_t Expanded = 0;            // its node is expanded
    int16_t PreSelected = 0;         // never used
    int16_t Selected = 0;            // checked in the append-selection tree
    std::string PathName;            // "\" and the node path in the model tree
    int16_t TransparencyInList = 0;  // the display list depends on Transparency
    std::array<float, 3> Shift{0, 0, 0};  // element 0: the vertical display shift
    int32_t UseLighting = 1;         // 1 lit, 0 unlit
    int32_t UseOnlyDiffuseColour = 1;  // below 0: keep the previous item's material
    float DiffuseIntensity = 1.0f;
    std::array<float, 3> RGB{1, 1, 1};    // a negative red: no colour set
    float AmbientIntensity = 1.0f;
    std::array<float, 3> AmbientRGB{1, 1, 1};
    float SpecularIntensity = 1.0f;
    std::array<float, 3> SpecularRGB{0.3f, 0.3f, 0.3f};
    float EmmissiveIntensity = -1.0f;  // -1 not yet set
    std::array<float, 3> EmmissiveRGB{0.3f, 0.3f, 0.3f};
    float shininess = -1.0f;           // -1 not yet set
    int32_t UseBackColour = 0;         // not 0: material on front faces only; 1: back faces red
    std::array<float, 3> BackRGB{1, 1, 1};
    float Transparency = 0.0f;         // 0 opaque to 1 invisible
    int32_t PolygonMode = 2;           // 0 points, 1 lines, other filled
    int32_t SmoothMode = 1;            // 1 smooth
    int32_t glNumber = -1;             // display list; below 1: none
    int32_t ReadPosition = 0;
    int32_t BinaryDataLength = 0;      // bytes of BinaryData in use
    ItemBytes BinaryData = ItemBytes(1, 0);
    int32_t VertexCount = 0;           // vertices (or primitive records) met by the last compile
    int32_t FaceCount = 0;
    int32_t FaceCorners = 3;
    int32_t Reserved = 0;
    std::vector<uint8_t> ReservedData;
    int32_t ItemTextureIndex = 0;      // slot of the item's texture style; 0 none
    int32_t ModellingNodeIndex = 0;    // a modelling node's slot in the node table (kept in memory only)

    // Name blank-padded, or cut, to 64 characters.
    void set_name(std::string_view name);
};

// The scene's items, slot 0 the scratch item, 1 to 4 the fixed items. A list of
// some ten thousand items or more lies on huge pages: filling a fresh list of 10^5
// items (30 MB) then takes a page fault per 2 MB instead of one per 4 KB.
using ThreeD_Graphic_Item_List = std::vector<ThreeD_Graphic_Item, base::LargeBlockAllocator<ThreeD_Graphic_Item>>;

// The item's name as the list tests it: trimmed of blanks, cut before its first
// NUL and trimmed again (an empty result marks a free or unnamed slot).
std::string item_name_key(const ThreeD_Graphic_Item& item);
// The name trimmed of blanks only (a node's label).
std::string trimmed_item_name(const ThreeD_Graphic_Item& item);
