#pragma once
// Mouse and keyboard navigation of the main 3D view: the drags of the mouse tools
// (trackball rotation, pan, scale), the zoom clicks, a quick rotation released as a
// spin, and the keys that turn the view, move the crosshair and steer the spin.
// The handlers change the view state (ViewRecord, ViewInteraction) and ask the
// window for repaints through ViewActions, so they run without a window in tests.
//
// Buttons: 1 left, 2 right, 4 middle. Shift: 1 Shift, 2 Ctrl, 4 Alt (sums).
// x and y are pixels of the view widget; the view y is y - top_panel_height.
#include <cstdint>
#include <functional>

namespace view3d {

struct ViewActions {
    std::function<void()> paint;            // the Paint event: repaints unless busy
    std::function<void()> paint_display;    // redraws the view at once (drags)
    std::function<void()> start_animation;  // starts or restarts the spin
    std::function<void()> beep;
    std::function<void(std::int32_t format, bool whole_window)> snapshot;  // F5 (0 bitmap), F6 (1 JPEG)
    std::function<std::int32_t()> now_ms;   // millisecond clock
    // The clicking tools' needs of the window.
    std::function<std::int32_t()> pick;     // picks at pick_x, pick_y; the chosen name, 0 for none
    std::function<std::int32_t()> tree_node_count;
    std::function<void(std::int32_t node)> select_tree_node;  // focus when shown, select, scroll into view
    std::function<void(int panel)> status_changed;            // panel 1..4 of status_text was written
    std::function<void()> draw_rubber_line;                   // shows rubber_line over the last picture
    std::function<void()> create_interpretation_feature;      // a new feature at the crosshair
    // One digitising step of the main view at pick_x, pick_y (button, shift).
    std::function<void(int button, int shift)> digitise_step;
    std::function<void()> annotate;  // the annotation editor
    // Page Up (-1) and Page Down (1): one step of the section window against or
    // along its normal, when that window is open.
    std::function<void(int direction)> step_section;
    // The divider between the view and the right-hand panel: where it stands,
    // in view pixels (negative while no panel is shown), and one step of a
    // divider drag that puts it at `left` (the window keeps the panel wider than
    // kMinimumPanelWidth).
    std::function<float()> panel_left;
    std::function<void(float left)> move_divider;
};

// The pointer turns to the sizing arrow this many pixels left of the panel.
inline constexpr float kDividerMargin = 5.0f;
// A divider drag never makes the right-hand panel this narrow or narrower.
inline constexpr int kMinimumPanelWidth = 100;

inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;

// Zoom factor of one zoom click.
inline constexpr float kZoomFactor = 1.2f;
// A Select-mode rotation released within this time after its press, having moved
// more than kFlickDistance pixels, becomes a spin of at most kMaxSpinAngle radians.
inline constexpr std::int32_t kFlickTimeMs = 500;
inline constexpr float kFlickDistance = 2.0f;
inline constexpr double kMaxSpinAngle = 0.025;
// Keyboard steps.
inline constexpr double kSpinKeyStep = 0.00125;
inline constexpr double kCrosshairStep = 0.1;
inline constexpr double kCrosshairFineStep = 0.01;
inline constexpr double kRadianDegrees = 57.29577951;

// Key codes the view handles (the platform's virtual-key codes).
enum ViewKey : int {
    kKeyEscape = 27,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyF5 = 116,
    kKeyF6 = 117,
    kKeyPlus = 187,
    kKeyMinus = 189,
    kKeySlash = 191,
    kKeyBackslash = 220,
};

void view_mouse_down(int button, int shift, float x, float y, const ViewActions& actions);
void view_mouse_move(int button, int shift, float x, float y, const ViewActions& actions);
void view_mouse_up(int button, int shift, float x, float y, const ViewActions& actions);

// The view's key handling; key_code is set to 0 when the key is consumed.
void view_key_down(int& key_code, int shift, const ViewActions& actions);

// The rotation increment of the arrow keys, degrees (a display option).
double& rotation_increment();

// Stops a running animation (the flags cleared).
void clear_animation_flags();

} // namespace view3d
