#include "app/mainwindow/OpenGLMaterials.h"

#include "app/foundation/Module_debug.h"
#include "app/scene/ThreeD_Graphic_Item.h"
#include "app/scene/ViewLighting.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"

namespace mainwindow {

namespace {

struct MaterialRow {
    const char* name;
    float ambient[3];
    float diffuse[3];
    float diffuse_alpha;
    float specular[3];
    float shininess_fraction;
};

constexpr MaterialRow kMaterials[kMaterialCount] = {
    {"EMERALD", {0.0215f, 0.1745f, 0.0215f}, {0.07568f, 0.61424f, 0.07568f}, 0.55f, {0.633f, 0.727811f, 0.633f}, 0.6f},
    {"JADE", {0.135f, 0.2225f, 0.1575f}, {0.54f, 0.89f, 0.63f}, 0.95f, {0.316228f, 0.316228f, 0.316228f}, 0.1f},
    {"OBSIDIAN", {0.05375f, 0.05f, 0.06625f}, {0.18275f, 0.17f, 0.22525f}, 0.82f, {0.332741f, 0.328634f, 0.346435f}, 0.3f},
    {"PEARL", {0.25f, 0.20725f, 0.20725f}, {1.0f, 0.829f, 0.829f}, 0.922f, {0.296648f, 0.296648f, 0.296648f}, 0.088f},
    {"RUBY", {0.1745f, 0.01175f, 0.01175f}, {0.61424f, 0.04136f, 0.04136f}, 0.55f, {0.727811f, 0.626959f, 0.626959f}, 0.6f},
    {"TURQUOISE", {0.1f, 0.18725f, 0.1745f}, {0.396f, 0.74151f, 0.69102f}, 0.8f, {0.297254f, 0.30829f, 0.306678f}, 0.1f},
    {"BRASS", {0.329412f, 0.223529f, 0.027451f}, {0.780392f, 0.568627f, 0.113725f}, 1.0f, {0.992157f, 0.941176f, 0.807843f}, 0.21794872f},
    {"BRONZE", {0.2125f, 0.1275f, 0.054f}, {0.714f, 0.4284f, 0.18144f}, 1.0f, {0.393548f, 0.271906f, 0.166721f}, 0.2f},
    {"CHROME", {0.25f, 0.25f, 0.25f}, {0.4f, 0.4f, 0.4f}, 1.0f, {0.774597f, 0.774597f, 0.774597f}, 0.6f},
    {"COPPER", {0.19125f, 0.0735f, 0.0225f}, {0.7038f, 0.27048f, 0.0828f}, 1.0f, {0.256777f, 0.137622f, 0.086014f}, 0.1f},
    {"GOLD", {0.24725f, 0.1995f, 0.0745f}, {0.75164f, 0.60648f, 0.22648f}, 1.0f, {0.628281f, 0.555802f, 0.366065f}, 0.4f},
    {"SILVER", {0.19225f, 0.19225f, 0.19225f}, {0.50754f, 0.50754f, 0.50754f}, 1.0f, {0.508273f, 0.508273f, 0.508273f}, 0.4f},
    {"BLACK PLASTIC", {0, 0, 0}, {0.01f, 0.01f, 0.01f}, 1.0f, {0.5f, 0.5f, 0.5f}, 0.25f},
    {"CYAN PLASTIC", {0, 0.1f, 0.06f}, {0.5098039f, 0.5098039f, 0.5098039f}, 1.0f, {0.50196075f, 0.50196075f, 0.50196075f}, 0.25f},
    {"GREEN PLASTIC", {0, 0, 0.01f}, {0.1f, 0.35f, 0.1f}, 1.0f, {0.45f, 0.55f, 0.45f}, 0.25f},
    {"RED PLASTIC", {0, 0, 0}, {0.5f, 0, 0}, 1.0f, {0.7f, 0.6f, 0.6f}, 0.25f},
    {"WHITE PLASTIC", {0, 0, 0}, {0.55f, 0.55f, 0.55f}, 1.0f, {0.7f, 0.7f, 0.7f}, 0.25f},
    {"YELLOW PLASTIC", {0, 0, 0}, {0.5f, 0.5f, 0.01f}, 1.0f, {0.6f, 0.6f, 0.5f}, 0.25f},
    {"BLACK RUBBER", {0, 0, 0}, {0.325f, 0.325f, 0.325f}, 1.0f, {0.65f, 0.65f, 0.65f}, 0.9375f},
    {"CYAN RUBBER", {0, 0.05f, 0.05f}, {0.4f, 0.5f, 0.5f}, 1.0f, {0.04f, 0.7f, 0.7f}, 0.078125f},
    {"GREEN RUBBER", {0, 0.05f, 0}, {0.4f, 0.5f, 0.4f}, 1.0f, {0.04f, 0.7f, 0.04f}, 0.078125f},
    {"RED RUBBER", {0.05f, 0, 0}, {0.5f, 0.4f, 0.4f}, 1.0f, {0.7f, 0.04f, 0.04f}, 0.078125f},
    {"WHITE RUBBER", {0.05f, 0.05f, 0.05f}, {0.5f, 0.5f, 0.5f}, 1.0f, {0.7f, 0.7f, 0.7f}, 0.078125f},
    {"YELLOW RUBBER", {0.05f, 0.05f, 0}, {0.5f, 0.5f, 0.4f}, 1.0f, {0.7f, 0.7f, 0.04f}, 0.078125f},
    {"BRIGHT WHITE", {0.2f, 0.2f, 0.2f}, {1, 1, 1}, 1.0f, {0.8f, 0.8f, 0.8f}, 0.4f},
    {"LESS BRIGHT WHITE", {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, 1.0f, {0.5f, 0.5f, 0.5f}, 0.35f},
    {"WARM WHITE", {0.3f, 0.2f, 0.2f}, {1, 0.9f, 0.8f}, 1.0f, {0.4f, 0.2f, 0.2f}, 0.35f},
    {"COOL WHITE", {0.2f, 0.2f, 0.3f}, {0.8f, 0.9f, 1}, 1.0f, {0.2f, 0.2f, 0.4f}, 0.35f},
};

void trace(const std::string& line) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, line);
}

std::string read(const char* key) {
    using namespace Module_API_utilities;
    return get_setting(state().settings_tree, kApplication, "Orvelle", key, kNoValue);
}

void write(const char* key, const std::string& value) {
    using namespace Module_API_utilities;
    std::int32_t status = 0;
    save_setting(state().settings_tree, kApplication, "Orvelle", key, value, status);
}

} // namespace

OpenGLMaterialTable& material_table() {
    static OpenGLMaterialTable table;
    return table;
}

void init_openGL_materials() {
    OpenGLMaterialTable& table = material_table();
    for (std::size_t slot = 1; slot <= kMaterialCount; ++slot) {
        const MaterialRow& row = kMaterials[slot - 1];
        OpenGLMaterial& m = table[slot];
        m = OpenGLMaterial{};
        m.Name = row.name;
        for (int k = 0; k < 3; ++k) {
            m.Ambient[k] = row.ambient[k] * 3.0f;
            m.Diffuse[k] = row.diffuse[k];
            m.Specular[k] = row.specular[k];
        }
        m.Ambient[3] = 1.0f;
        m.Diffuse[3] = slot <= 6 ? row.diffuse_alpha : 1.0f;
        m.Specular[3] = 1.0f;
        m.shininess = row.shininess_fraction * 128.0f;
    }
}

void load_orvelle_lighting_defaults() {
    view3d::init_lighting_defaults();
    view3d::ViewLighting& l = view3d::view_lighting();
    float* numbers[] = {&l.LightmodelAmbientIntensity, &l.LightAmbientIntensity, &l.LightDiffuseIntensity,
                        &l.LightSpecularIntensity,     &l.LightDirectionAzimuth, &l.LightDirectionInclination};
    static constexpr const char* kTraceNames[] = {
        "LightmodelAmbientIntensity", "LightAmbientIntensity", "LightDiffuseIntensity", "LightSpecularIntensity",
        "LightDirectionAzimuth",      "LightDirectionInclination", "TwoSidedLighting", "LightFollowsViewer"};
    for (int k = 0; k < 6; ++k) {
        trace(std::string("Get the ") + kTraceNames[k]);
        if (const std::optional<float> number = stored_lighting_number(k)) *numbers[k] = *number;
    }
    std::int16_t* flags[] = {&l.TwoSidedLighting, &l.LightFollowsViewer};
    for (int k = 0; k < 2; ++k) {
        trace(std::string("Get the ") + kTraceNames[6 + k]);
        const std::string value = read(kLightingKeys[6 + k]);
        if (value != Module_API_utilities::kNoValue) *flags[k] = value == "Yes" ? -1 : 0;
    }
    l.LightingApplied = 0;
}

void save_lighting_defaults() {
    const view3d::ViewLighting& l = view3d::view_lighting();
    const float numbers[] = {l.LightmodelAmbientIntensity, l.LightAmbientIntensity, l.LightDiffuseIntensity,
                             l.LightSpecularIntensity,     l.LightDirectionAzimuth, l.LightDirectionInclination};
    for (int k = 0; k < 6; ++k) store_lighting_number(k, numbers[k]);
    write(kLightingKeys[6], l.TwoSidedLighting != 0 ? "Yes" : "No");
    write(kLightingKeys[7], l.LightFollowsViewer != 0 ? "Yes" : "No");
}

std::optional<float> stored_lighting_number(int k) {
    const std::string value = read(kLightingKeys[k]);
    if (value == Module_API_utilities::kNoValue || !base::IsNumeric(value)) return std::nullopt;
    const double number = base::CDbl(value);
    if (number < 0) return std::nullopt;
    return static_cast<float>(number);
}

void store_lighting_number(int k, float value) { write(kLightingKeys[k], base::Format(value, "0.00")); }

void apply_material(const OpenGLMaterial& material, ThreeD_Graphic_Item& item, bool with_intensity) {
    for (int k = 0; k < 3; ++k) {
        item.RGB[k] = material.Diffuse[k];
        item.AmbientRGB[k] = material.Ambient[k];
        item.SpecularRGB[k] = material.Specular[k];
        item.EmmissiveRGB[k] = material.Emmissive[k];
    }
    item.shininess = material.shininess;
    if (with_intensity) item.EmmissiveIntensity = material.EmmissiveIntensity;
}

} // namespace mainwindow
