#pragma once
// The scene's materials and the saved lighting defaults.
//
// OpenGLMaterialTable: 29 materials; slot 0 is the material being edited, slots 1
// to 28 the predefined materials (filled once at start-up, never changed). A
// material is copied into an item's lighting block, never referenced by it.
//
// The scene lighting values themselves are the 3-D view's (view3d::ViewLighting);
// their defaults are kept in the settings, section "Orvelle": the six numbers with
// two decimals, the two flags as "Yes" or "No".
#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct ThreeD_Graphic_Item;

namespace mainwindow {

struct OpenGLMaterial {
    std::string Name;
    std::array<float, 4> Ambient{0, 0, 0, 0};
    std::array<float, 4> Diffuse{0, 0, 0, 0};
    std::array<float, 4> Specular{0, 0, 0, 0};
    std::array<float, 4> Emmissive{0, 0, 0, 0};
    float EmmissiveIntensity = 0.0f;
    float shininess = 0.0f;
};

inline constexpr std::size_t kMaterialCount = 28;
using OpenGLMaterialTable = std::array<OpenGLMaterial, kMaterialCount + 1>;

OpenGLMaterialTable& material_table();

// Fills slots 1 to 28 with the predefined materials.
void init_openGL_materials();

// The settings keys of the lighting defaults, in their reading order.
inline constexpr const char* kLightingKeys[] = {
    "LightmodelAmbientIntensity", "openGLLightAmbientIntensity", "openGLLightDiffuseIntensity",
    "openGLLightSpecularIntensity", "LightDirectionAzimuth",     "LightDirectionInclination",
    "TwoSidedLighting",            "LightFollowsViewer",
};

// The built-in lighting values, then the stored defaults over them: a number is
// taken when it is numeric and 0 or more, a flag is on only for exactly "Yes".
void load_orvelle_lighting_defaults();
// Stores the present lighting values as the defaults.
void save_lighting_defaults();
// The stored default of number `k` (0 to 5 of kLightingKeys), when it is numeric
// and 0 or more.
std::optional<float> stored_lighting_number(int k);
// Stores `value` as the default of number `k`, with two decimals.
void store_lighting_number(int k, float value);

// Copies `material` into the item's lighting block (with its emissive
// intensity when `with_intensity`).
void apply_material(const OpenGLMaterial& material, ThreeD_Graphic_Item& item, bool with_intensity);

} // namespace mainwindow
