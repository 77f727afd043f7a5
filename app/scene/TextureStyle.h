#pragma once
// One slot of the texture-style table: how a textured item is coloured, either
// through a colour table indexed by a texture position per vertex (a 1-D texture,
// Kind 1) or by an image draped over its geometry (a 2-D texture, Kind 2). An
// item names its slot by its ItemTextureIndex; slot 0 is never handed out.
#include <array>
#include <cstdint>
#include <vector>

struct TextureStyle {
    static constexpr int32_t kNoTexture = 0;
    static constexpr int32_t kColourTexture = 1;
    static constexpr int32_t kImageTexture = 2;
    static constexpr int32_t kEqualisationLevels = 4096;
    static constexpr int32_t kInvertedColours = 2;

    int32_t InUse = 0;       // 1 while the slot belongs to an item
    int32_t glTexture = 0;   // OpenGL texture name; 0 or less: not made yet
    int32_t Kind = kNoTexture;
    std::array<uint8_t, 256> ReservedValues{};  // carried unchanged

    // Colour-table texture (Kind 1).
    int32_t NumColours = 0;
    // Red, green, blue and a fourth byte of each entry, entry after entry (4 x
    // NumColours bytes; empty when not dimensioned).
    std::vector<uint8_t> Colours;
    double ValueMin = 0, ValueMax = 0;  // the values texture positions 0 and 1 stand for
    double ClipMin = 0, ClipMax = 0;    // the clip range of the colour bar's splitters
    int32_t ClipBelowMin = 0;           // 1: the colour ramp starts at ClipMin
    int32_t ClipAboveMax = 0;           // 1: the colour ramp ends at ClipMax
    int32_t StretchMode = 1;            // 1 linear, 2 histogram-equalised, 3 logarithmic, 4 exponential
    int32_t InvertColours = 1;          // 2: colours reversed
    // Equalised level (0 to 1) of each of 4096 equal steps of the value range;
    // level q (1 to 4096) is element q - 1.
    std::array<float, kEqualisationLevels> EqualisationTable{};
    // The working RGBA table uploaded as the 1-D texture, laid out like Colours;
    // rebuilt from Colours and the settings, never stored.
    std::vector<uint8_t> TextureColours;
    int16_t TransparentColours = 0;     // Basic boolean: entries outside the clip range are transparent

    // Image texture (Kind 2).
    int32_t ImageComponents = 0;   // 3 red, green, blue; any other value one luminance byte per pixel
    int32_t ImageWidth = 0, ImageHeight = 0;
    int32_t ImageDataPosition = 0;  // 1-based index of the first pixel byte in the item's BinaryData
    int32_t ImageDataLength = 0;
    std::array<double, 5> ImageGeometryA{};  // carried unchanged
    std::array<int32_t, 2> ImageGeometryB{};
    std::array<double, 5> ImageGeometryC{};

    int32_t RecordPosition = 0;  // 1-based index of the texture record's Kind field in BinaryData
    int32_t RecordLength = 0;
};
