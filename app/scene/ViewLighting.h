#pragma once
// The lighting settings of the 3D view and the rotation of its current view, as
// set_lighting reads them. The view owns them: its defaults, the settings store,
// the lighting sliders and check boxes of the display-list panel and the
// "Restore standard lighting" command set them, and each such change clears
// LightingApplied so that the next paint sends the lights again.
//
// Booleans are Basic booleans: -1 true, 0 false.
#include <array>
#include <cstdint>

namespace view3d {

// Built-in lighting values.
inline constexpr float kDefaultLightmodelAmbientIntensity = 0.0f;
inline constexpr float kDefaultAmbientIntensity = 0.14f;
inline constexpr float kDefaultDiffuseIntensity = 0.72f;
inline constexpr float kDefaultSpecularIntensity = 0.3f;
inline constexpr float kDefaultLightAzimuth = 0.0f;       // degrees from +y toward +x
inline constexpr float kDefaultLightInclination = 90.0f;  // degrees above the x-y plane

struct ViewLighting {
    // Not given to OpenGL: kept in the settings and the model files.
    float LightmodelAmbientIntensity = kDefaultLightmodelAmbientIntensity;  // 0..1
    float LightAmbientIntensity = kDefaultAmbientIntensity;    // 0..1
    float LightDiffuseIntensity = kDefaultDiffuseIntensity;    // 0..1
    float LightSpecularIntensity = kDefaultSpecularIntensity;  // 0..1
    float LightDirectionAzimuth = kDefaultLightAzimuth;
    float LightDirectionInclination = kDefaultLightInclination;
    std::int16_t LightFollowsViewer = -1;  // the light shines from the viewer's direction
    std::int16_t TwoSidedLighting = -1;    // a second light shines from the opposite side
    std::int16_t LightingApplied = 0;      // the current settings have been sent to OpenGL
    // Rotation matrix of the current view (column-major, as OpenGL takes it):
    // elements 2, 6 and 10 are the unit vector from the look-at point toward the
    // eye, elements 1, 5 and 9 the up vector.
    std::array<float, 16> ViewRotationMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

ViewLighting& view_lighting();

// The built-in lighting values, with LightingApplied cleared (the view's
// init_lighting_defaults); the view rotation is left as it is.
void init_lighting_defaults();

} // namespace view3d
