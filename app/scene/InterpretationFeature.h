#pragma once
// One parametric interpretation body: its type, texts, reference point, size and
// orientation, physical properties, label settings, tessellation controls and, for
// polygon sets (types 100 to 102), its vertices. Unset numbers hold -1e32.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct InterpretationFeature {
    static constexpr int32_t kExtraProperties = 17;  // indexes 0 to 16; 1 to 4 are used
    static constexpr int32_t kSettingsWords = 32;
    static constexpr int32_t kReservedWords = 14;

    int32_t FeatureType = 0;     // InterpretationBodyType code
    std::string Description;
    int32_t AnomalyClass = 0;
    std::string Author;
    std::string Label;
    int32_t LabelColour = 0;     // packed red, green, blue; white is -1
    int32_t LineStyle = 0;       // InterpretationLineStyle code
    double East = 0, North = 0, Top = 0;
    double Length = 0, Width = 0, Depth = 0;
    float Dip = 0, Strike = 0, Plunge = 0;  // degrees
    float Susceptibility = 0, Density = 0, Conductivity = 0, Resistivity = 0, Chargeability = 0;
    std::array<std::string, kExtraProperties> PropertyName;
    std::array<std::string, kExtraProperties> PropertyValue;
    // Label size, rotations, offsets, remanence and property bounds, stored as one block.
    std::array<float, kSettingsWords> SettingsBlock{};
    int32_t VertexCount = 0;
    // Polygon-set vertices (1 To 2, 1 To VertexCount, 1 To 3), the first index
    // varying fastest: element (j, i, k) at (j - 1) + 2 (i - 1) + 2 VertexCount (k - 1).
    std::vector<float> Vertices;
    float shellThickness = 0;
    int32_t numSectors = 0;
    int32_t numSegments = 0;
    float endThickness = 0;
    float maxTriangleSize = 0;
    std::array<int32_t, kReservedWords> ReservedWords{};
};

// Body types with a vertex list.
inline bool has_vertex_list(int32_t feature_type) { return feature_type >= 100 && feature_type <= 102; }
