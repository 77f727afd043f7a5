#pragma once
// The main window's process-wide values that start-up sets, the settings store
// keeps and shutdown writes back: viewing values, digitising and 3-D
// point defaults, snapshot and scale-bar formats, the opening-demo flags, the
// model-changed flag of the periodic backup and the animation's spin.
//
// The stereo settings and the colour desaturation belong to the 3-D view
// (view3d::stereo_settings(), view3d::desaturation()); they are not kept here.
//
// Booleans are Basic booleans: -1 true, 0 false. Colours are red + 256 green +
// 65536 blue.
#include <array>
#include <cstdint>
#include <string>

namespace mainwindow {

// The program's version, major.minor.revision.
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 0;
// "1.0.0".
std::string version_text();
// The present local date and time as "dd-mmm-yyyy hh:nn" ("14-Dec-2026 09:05").
std::string trace_date_time();

// Built-in values of the start-up.
inline constexpr float kDefaultViewDistance = 160.0f;
inline constexpr float kDefaultBaseDistance = 125.0f;
inline constexpr float kDefaultEyeSeparation = 20.0f;
inline constexpr std::int32_t kBlue = 16711680;
inline constexpr std::array<float, 3> kDefaultPan{-18.4863f, -5.325337f, 0.0f};
inline constexpr std::array<double, 4> kDefaultRotation{0.2489549, 0.3898014, 0.6281246, 0.6257283};
inline constexpr std::array<double, 4> kDefaultSpin{3.05735e-05, 0.001235923, 0.0007130951, 0.9999989};

// The eight values of the scale bar, in their stored order.
struct ShellState {
    std::int16_t snapshot_model_only = -1;
    std::int32_t snapshot_format = 0;     // 0 BMP, other JPEG
    float label_text_size = 5.0f;
    std::array<std::int16_t, 2> crosshair_flags{0, 0};
    std::array<std::int16_t, 4> capture_flags{0, 0, 0, 0};  // AVI capture and movie playback
    float base_distance = kDefaultBaseDistance;
    float near_clip = 1.0f;
    float far_clip = 2.0f * kDefaultBaseDistance;
    std::array<double, 4> spin = kDefaultSpin;
    std::int16_t animating = 0;
    std::int16_t animation_restart = 0;
    std::int16_t view_translation = 0;    // the renderer applies the pan translation
    // Opening demo and model state.
    std::int16_t demo_running = 0;
    std::int16_t model_changed = 0;       // the model differs from its file: the backup writes it
    std::int16_t panels_shown = 0;
    // Logical pixels per inch across the screen, from the system initialisation.
    std::int32_t logical_pixels_per_inch = 96;
    std::int32_t image_resolution = 0;    // the texture size the driver accepted for the globe
};

ShellState& shell_state();
// Puts the built-in values back (tests).
void reset_shell_state();

// True when the program runs as itself: its file name, upper-cased, contains "ORVELLE".
bool standalone_identity();

} // namespace mainwindow
