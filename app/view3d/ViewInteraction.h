#pragma once
// The interaction state of the main 3D view (pointer, keyboard and tool flags),
// the stereo settings and the rendering state of the main view. One instance of
// each for the process, read and written on the user-interface thread only; the
// flags busy (program::state().busy_flag), painting, pick_pass and pointer_guard
// keep handlers from acting in the middle of another's work.
#include <array>
#include <cstdint>
#include <string>

#include "app/scene/ViewRecord.h"

class VBTreeView;

namespace view3d {

// The mouse tools of the toolbar.
enum MouseMode : std::int32_t {
    kModeSelect = 1,
    kModeScaleView = 2,
    kModeZoomIn = 3,
    kModeZoomOut = 4,
    kModePanView = 5,
    kModeRotateView = 6,
    kModeSurfaceCoordinate = 7,
    kModeIdentify = 8,
    kModeCollaboration = 12,
};

struct ViewInteraction {
    std::int32_t mouse_mode = kModeSelect;
    bool painting = false;
    bool pick_pass = false;
    bool pointer_guard = false;
    bool image_output_running = false;
    float top_panel_height = 0.0f;       // pixels above the view inside the widget (0: the view is its own widget)
    float down_x = 0.0f, down_y = 0.0f;  // last press: x and view y
    float drag_origin_x = 0.0f, drag_origin_y = 0.0f;
    std::int32_t drag_start_time = 0;    // ms clock of the last Select-mode rotation press; -1 once Rotate View was pressed
    float drag_start_scale = 0.0f;
    ViewRecord drag_view;
    bool rotating = false, panning = false, scaling = false;
    bool splitter_drag = false;
    float splitter_offset = 0.0f;
    bool animating = false;
    bool animation_paused = false;
    std::array<double, 4> spin_quaternion{0.0, 0.0, 0.0, 1.0};
    bool crosshair_on = false, crosshair_fixed = false;
    double crosshair_depth = 0.0;
    std::array<double, 3> cursor_display{}, cursor_world{};
    float last_move_x = 0.0f, last_move_y = 0.0f;
    std::int32_t pointer_window = 0;     // 0 main view, 1 section, 2 plan, 3 slave section
    double pick_x = 0.0, pick_y = 0.0;   // pixels, y from the top of the view
    std::array<double, 3> pick_window{}, pick_object{}, pick_world{};
    std::int32_t hit_count = 0;
    bool marker_shown = false;
    std::int32_t marker_kind = 0;        // 0 none, 1 a point, 2 the measured line
    std::array<double, 3> marker_display{};
    std::array<double, 3> measure_start{}, measure_vector{};
    double measure_length = 0.0, measure_azimuth = 0.0, measure_inclination = 0.0;
    std::array<float, 4> rubber_line{};  // x0, x1, y0, y1 in view pixels
    bool rubber_line_shown = false;
    std::array<std::string, 4> status_text{};
    bool section_identify = false;
    bool section_pointer_stale = false, plan_pointer_stale = false;
};

// Anaglyph glass colours of the stereo settings.
enum AnaglyphMode : std::int32_t {
    kAnaglyphNone = 0,
    kAnaglyphRedBlue = 1,
    kAnaglyphRedGreen = 2,
    kAnaglyphRedCyan = 3,
    kAnaglyphBlueRed = 4,
    kAnaglyphGreenRed = 5,
    kAnaglyphCyanRed = 6,
};

inline constexpr float kDefaultEyeSeparation = 20.0f;  // tenths of a degree
inline constexpr float kDefaultFocalDistance = 160.0f;

struct StereoSettings {
    bool stereo_on = false;
    float eye_separation = kDefaultEyeSeparation;
    float focal_distance = kDefaultFocalDistance;
    std::int32_t stereo_view = 0;        // 0 both eyes, 1 left, 2 right
    std::int32_t anaglyph_mode = kAnaglyphNone;
    bool start_in_stereo = false;
};

inline constexpr float kFieldOfView = 45.0f;  // degrees, vertical
inline constexpr int kSelectBufferSize = 4096;

// The rendering state of the main view. The "OpenGL ready" flag itself is the
// drawing state's gl_view_dc (app/scene/DrawingState.h).
struct ViewRendering {
    bool hardware_stereo = false;        // the granted format has left and right back buffers
    bool perspective = true;
    float field_of_view = kFieldOfView;
    bool black_background = true;
    bool select_mode_active = false;
    bool startup_complete = true;        // false: the scene is drawn without the pan translation
    std::array<double, 16> saved_modelview{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<double, 16> saved_projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<std::int32_t, 4> viewport{0, 0, 0, 0};
    std::array<std::uint32_t, kSelectBufferSize> select_buffer{};
    std::array<float, 16> rotation_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row-major R
    std::array<double, 6> eye_position{};      // E then the look-at point
    float eye_distance = 0.0f;
    std::array<double, 3> viewer_world{};
    std::array<double, 3> centre_world{};
    std::array<std::string, 6> viewer_panels{};  // texts of the viewer status bar
    const VBTreeView* model_tree = nullptr;      // the tree the scene traversal walks
    // A failure while painting is reported once, not on every repaint; cleared when
    // the model changes.
    bool paint_error_reported = false;
    std::string last_paint_error;
    bool select_overflow = false;                // the last selection pass ran out of buffer
};

ViewInteraction& view_interaction();
StereoSettings& stereo_settings();
ViewRendering& view_rendering();
// Start values for all three (tests, and the view's release).
void reset_view_interaction();

} // namespace view3d
