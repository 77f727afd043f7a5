#pragma once
// One graphic item of the scene: its name, kind, place in the item hierarchy,
// display attributes, OpenGL display list, texture slot and its geometry as a
// stream of graphic records (BinaryData). Booleans are Basic booleans (-1 true).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ThreeD_Graphic_Item {
    static constexpr size_t kNameLength = 64;

    std::string Name = std::string(kNameLength, ' ');  // blank-padded to 64 characters
    int16_t Type = 0;
    int32_t NumChildren = 0;
    int32_t ChildOf = -1;            // parent slot; 0 top level; -1 a free slot
    int16_t Show = 0;
    int16_t Expanded = 0;
    int16_t PreSelected = 0;
    int16_t Selected = 0;            // checked in the append-selection tree
    std::string PathName;            // "\" and the node path in the model tree
    int16_t TransparencyInList = 0;
    std::array<float, 3> Shift{0, 0, 0};  // element 0: the vertical display shift
    int32_t UseLighting = 1;
    int32_t UseOnlyDiffuseColour = 1;
    float DiffuseIntensity = 1.0f;
    std::array<float, 3> RGB{1, 1, 1};    // a negative red: no colour set
    float AmbientIntensity = 1.0f;
    std::array<float, 3> AmbientRGB{1, 1, 1};
    float SpecularIntensity = 1.0f;
    std::array<float, 3> SpecularRGB{0.3f, 0.3f, 0.3f};
    float EmmissiveIntensity = -1.0f;
    std::array<float, 3> EmmissiveRGB{0.3f, 0.3f, 0.3f};
    float shininess = -1.0f;
    int32_t UseBackColour = 0;
    std::array<float, 3> BackRGB{1, 1, 1};
    float Transparency = 0.0f;
    int32_t PolygonMode = 2;         // 0 points, 1 lines, other filled
    int32_t SmoothMode = 1;
    int32_t glNumber = -1;           // display list; below 1: none
    int32_t ReadPosition = 0;
    int32_t BinaryDataLength = 0;    // bytes of BinaryData in use
    // Byte k (1-based) of the record stream is element k - 1; bytes beyond
    // BinaryDataLength are spare capacity.
    std::vector<uint8_t> BinaryData = std::vector<uint8_t>(1, 0);
    int32_t VertexCount = 0;
    int32_t FaceCount = 0;
    int32_t FaceCorners = 3;
    int32_t Reserved = 0;
    int32_t ItemTextureIndex = 0;    // slot of the item's texture style; 0 none
};

// The scene's items, slot 0 the scratch item, 1 to 4 the fixed items.
using ThreeD_Graphic_Item_List = std::vector<ThreeD_Graphic_Item>;
