#pragma once
// The scene's graphic item record and the texture-style slot it names.
//
// ThreeD_Graphic_Item: one item of the scene. Its geometry is a byte stream of
// graphic records (BinaryData, see GraphicRecord.h); the rest says where it stands
// in the item hierarchy and how it is drawn. Positions in BinaryData, in
// ReadPosition and in the texture slots' ImageDataPosition and RecordPosition are
// 1-based, as the stored model files hold them: byte p is BinaryData[p - 1].
// BinaryData.size() is the buffer's upper bound; BinaryDataLength the bytes in use.
// Booleans are Basic booleans (-1 true, 0 false).
//
// TextureStyle: one slot of the texture-style table, referenced by an item's
// ItemTextureIndex (0 = no texture): a colour-table texture (Kind 1, one value per
// vertex through a 1-D texture) or an image draped over the geometry (Kind 2).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ThreeD_Graphic_Item {
    static constexpr std::size_t kNameLength = 64;

    std::string Name;                  // blank-padded to 64 characters once set; empty in a never-used slot
    std::int16_t Type = 0;             // kind code of the first record (1000 Frame ... 2001+ modelling node)
    std::int32_t NumChildren = 0;
    std::int32_t ChildOf = -1;         // parent item; 0 top level; -1 free slot
    std::int16_t Show = 0;             // the item's own visibility (its node's check box)
    std::int16_t Expanded = 0;         // its node is expanded
    std::int16_t PreSelected = 0;      // never used
    std::int16_t Selected = 0;         // checked in the append-selection tree
    std::string PathName;              // "\" + node texts joined by "\"
    std::int16_t TransparencyInList = 0;  // the display list depends on Transparency
    std::array<float, 3> Shift{};      // element 0 is the vertical display shift
    std::int32_t UseLighting = 0;      // 1 lit, 0 unlit
    std::int32_t UseOnlyDiffuseColour = 0;  // below 0: keep the previous item's material
    float DiffuseIntensity = 0.0f;
    std::array<float, 3> RGB{};        // a negative red means no colour is set
    float AmbientIntensity = 0.0f;
    std::array<float, 3> AmbientRGB{};
    float SpecularIntensity = 0.0f;
    std::array<float, 3> SpecularRGB{};
    float EmmissiveIntensity = 0.0f;   // -1 not yet set
    std::array<float, 3> EmmissiveRGB{};
    float shininess = 0.0f;            // -1 not yet set
    std::int32_t UseBackColour = 0;    // not 0: material on front faces only; 1: back faces red
    std::array<float, 3> BackRGB{};
    float Transparency = 0.0f;         // 0 opaque to 1 invisible
    std::int32_t PolygonMode = 0;      // 0 points, 1 lines, other filled
    std::int32_t SmoothMode = 0;       // 1 smooth
    std::int32_t glNumber = 0;         // display list; below 1 none
    std::int32_t ReadPosition = 0;
    std::int32_t BinaryDataLength = 0;
    std::vector<std::uint8_t> BinaryData;
    std::int32_t VertexCount = 0;      // vertices (or primitive records) met by the last compile
    std::int32_t FaceCount = 0;
    std::int32_t FaceCorners = 0;
    std::int32_t Reserved = 0;
    std::vector<std::uint8_t> ReservedData;
    std::int32_t ItemTextureIndex = 0; // texture-style slot; 0 none

    // Name blank-padded, or cut, to 64 characters.
    void set_name(std::string_view name);
};

// The item's name as the list tests it: trimmed of blanks, cut before its first
// NUL and trimmed again (an empty result marks a free or unnamed slot).
std::string item_name_key(const ThreeD_Graphic_Item& item);
// The name trimmed of blanks only (a node's label).
std::string trimmed_item_name(const ThreeD_Graphic_Item& item);

struct TextureStyle {
    static constexpr std::size_t kReservedBytes = 256;
    static constexpr std::size_t kEqualisationEntries = 4096;

    std::int32_t InUse = 0;            // 1 while the slot belongs to an item
    std::int32_t glTexture = 0;        // OpenGL texture name; 0 or less: not created yet
    std::int32_t Kind = 0;             // 0 none, 1 colour-table texture, 2 image texture
    std::array<std::uint8_t, kReservedBytes> ReservedValues{};  // carried unchanged
    std::int32_t NumColours = 0;
    std::vector<std::uint8_t> Colours;  // red, green, blue, alpha of entry 0, then entry 1 ...
    double ValueMin = 0.0;
    double ValueMax = 0.0;
    double ClipMin = 0.0;
    double ClipMax = 0.0;
    std::int32_t ClipBelowMin = 0;     // 1: values below ClipMin are transparent
    std::int32_t ClipAboveMax = 0;     // 1: values above ClipMax are transparent
    std::int32_t StretchMode = 0;      // 1 "Linear", 2 "Histogram", 3 "Log"
    std::int32_t InvertColours = 0;    // 2 reversed, anything else not
    std::array<float, kEqualisationEntries> EqualisationTable{};  // entries 1..4096 at 0..4095
    std::vector<std::uint8_t> TextureColours;  // the working 1-D texture table, same layout as Colours
    std::int16_t TransparentColours = 0;
    std::int32_t ImageComponents = 0;  // 3 red, green, blue; other: one luminance byte
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    std::int32_t ImageDataPosition = 0;  // 1-based index of the first pixel byte in the item's BinaryData
    std::int32_t ImageDataLength = 0;
    // Carried from the image record and written back unchanged.
    std::array<double, 5> ImageGeometryFirst{};
    std::array<std::int32_t, 2> ImageGeometryCounts{};
    std::array<double, 5> ImageGeometrySecond{};
    std::int32_t RecordPosition = 0;   // 1-based index of the record's Kind field
    std::int32_t RecordLength = 0;     // bytes from the Kind field to the end, pixels excluded
};
