/*
 * Turns mouse and key events of the main view into changes of the current view's rotation, scale
 * and pan, and calls back for the repaint. A press chooses a drag and stores its start in the
 * shared interaction state; moves compute the view anew from that start; the release ends the drag
 * or turns a quick rotation into a spin. Digitising and tool handlers get a press before the drags
 * do. The painting, pick_pass, pointer_guard and busy flags decide which events are dropped, so a
 * handler that sets one has to have it cleared again.
 */
#include "app/view3d/ViewNavigation.h"

#include <cmath>

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/DrawingState.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/CursorReadout.h"
#include "app/view3d/OpenGL_pick.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewPointer.h"
#include "app/view3d/ViewTools.h"
#include "common/foundation/ProgramState.h"

namespace view3d {

namespace {

namespace U = Module_OpenGL_utils;

bool busy() { return program::state().busy_flag != program::kFalse; }
void set_busy(bool on) { program::state().busy_flag = on ? program::kTrue : program::kFalse; }

void call(const std::function<void()>& f) {
    if (f) f();
}

// Copies the whole view at the press; moves add their offset to this copy, not to the previous
// move's result. With pan_pointer false the pointer picture stays as it is.
void start_pan(ViewInteraction& vi, bool pan_pointer = true) {
    vi.panning = true;
    vi.drag_view = current_view();
    if (pan_pointer) set_view_pointer(ViewPointer::Pan);
}

// Keeps the scale at the press, which view_mouse_move divides by the drag's factor.
void start_scaling(ViewInteraction& vi) {
    vi.scaling = true;
    vi.drag_start_scale = current_view().scale;
    set_view_pointer(ViewPointer::Dolly);
}

// Without a callback the answer is -1, which divider_pointer takes as no panel.
float panel_left(const ViewActions& actions) { return actions.panel_left ? actions.panel_left() : -1.0f; }

// The pointer over the divider: the sizing arrow near the panel, the crosshair
// elsewhere unless a tool's picture or the zoom pointer shows; a divider drag
// moves the panel's edge with the pointer.
void divider_pointer(float x, int mode, const ViewActions& actions) {
    ViewInteraction& vi = view_interaction();
    const ViewPointer pointer = current_view_pointer();
    if (pointer == ViewPointer::SizeWestEast && vi.splitter_drag) {
        // The offset was taken at the press as edge minus pointer, so the edge does not jump: edge
        // 800 grabbed at 797 gives 3, and a pointer at 700 puts it at 703.
        if (actions.move_divider) actions.move_divider(x + vi.splitter_offset);
        return;
    }
    const float left = panel_left(actions);
    if (left >= 0.0f && x > left - kDividerMargin) {
        set_view_pointer(ViewPointer::SizeWestEast);
        set_busy(false);
    } else if (!is_custom_pointer(pointer) && mode != kModeZoomIn && mode != kModeZoomOut) {
        if (pointer != ViewPointer::Crosshair) set_view_pointer(ViewPointer::Crosshair);
        vi.splitter_drag = false;
    }
}

// Turns the view by a step about one axis and repaints. The step is combined with the current
// rotation, so repeated keys add up, and it overwrites spin_quaternion, the same field that drags
// and the animation use.
void turn_view(double axis_x, double axis_y, double axis_z, double degrees, const ViewActions& actions) {
    ViewInteraction& vi = view_interaction();
    U::Vector axis{axis_x, axis_y, axis_z, 0.0};
    U::axis_angle_to_quaternion(axis, degrees / kRadianDegrees, vi.spin_quaternion);
    ViewRecord& view = current_view();
    U::Quaternion turned{};
    U::multiply_quaternions(vi.spin_quaternion, view.Rotation, turned, 0);
    view.Rotation = turned;
    call(actions.paint);
}

} // namespace

// Degrees per arrow key press; returned by reference so that callers can change it.
double& rotation_increment() {
    static double increment = 0.25;
    return increment;
}

void clear_animation_flags() {
    ViewInteraction& vi = view_interaction();
    vi.animating = false;
    vi.animation_paused = false;
    // A capture stopped early keeps the frames it has, in a finalised file.
    if (animation_capture().avi_recording) end_avi_capture(true);
}

// The order of the tests is the order of precedence: digitising, then the two coordinate tools,
// then the crosshair, then the drags. Each handler that takes the press ends it here.
void view_mouse_down(int button, int shift, float x, float y, const ViewActions& actions) {
    ViewInteraction& vi = view_interaction();
    if (vi.painting || vi.pick_pass) return;
    // The view's y starts below the top panel: with a panel of 30 pixels, y 130 becomes 100.
    const float view_y = y - vi.top_panel_height;
    vi.down_x = x;
    vi.down_y = view_y;
    ViewRecord& view = current_view();
    if (digitising_click(button, shift, x, view_y, actions)) return;
    if (vi.mouse_mode == kModeSurfaceCoordinate || vi.mouse_mode == kModeIdentify) {
        tool_mouse_down(x, view_y, actions, button, shift);
        return;
    }
    if (vi.mouse_mode == kModeSelect && vi.crosshair_on && crosshair_click(button, actions)) return;
    switch (button) {
    case kMiddleButton:
        if (vi.mouse_mode == kModeSelect) start_pan(vi);
        return;
    case kRightButton:
        if (vi.mouse_mode == kModeSelect) {
            if (shift == 0)
                start_scaling(vi);
            else
                start_pan(vi);
        } else if (vi.mouse_mode == kModePanView) {
            // The Pan View tool pans with the right button too; view_mouse_move then takes
            // vertical movement as depth.
            start_pan(vi, false);
        }
        return;
    case kLeftButton:
        break;
    default:
        return;
    }
    switch (vi.mouse_mode) {
    case kModeSelect:
        // view_mouse_up measures from this origin whether the drag was a flick.
        vi.drag_origin_x = x;
        vi.drag_origin_y = view_y;
        if (shift != 0) {
            start_pan(vi);
        } else if (current_view_pointer() == ViewPointer::SizeWestEast) {
            // Pressed over the divider: the panel's edge follows the pointer.
            vi.splitter_drag = true;
            vi.splitter_offset = panel_left(actions) - x;
            // Held for the whole divider drag, during which view_key_down ignores keys;
            // view_mouse_up clears it.
            set_busy(true);
        } else {
            vi.rotating = true;
            // The rotation at the press is the base to which every move applies its turn.
            vi.drag_view = view;
            set_view_pointer(ViewPointer::Rotate);
            vi.drag_start_time = actions.now_ms ? actions.now_ms() : 0;
        }
        return;
    case kModeScaleView:
        vi.scaling = true;
        vi.drag_start_scale = view.scale;
        return;
    case kModeZoomIn:
    case kModeZoomOut: {
        // The scope closes before the paint call, so it covers only the change of scale and pan.
        program::BusyScope scope;
        if (vi.mouse_mode == kModeZoomIn)
            view.scale *= kZoomFactor;
        else
            view.scale /= kZoomFactor;
        // The point under the pointer comes to the centre of the view.
        view.PanX = static_cast<float>(-vi.cursor_display[0]);
        view.PanY = static_cast<float>(-vi.cursor_display[1]);
        view.PanZ = static_cast<float>(-vi.cursor_display[2]);
    }
        call(actions.paint);
        return;
    case kModePanView:
        start_pan(vi);
        return;
    case kModeRotateView:
        // No origin or time is stored, since view_mouse_up starts a spin only in Select mode.
        vi.rotating = true;
        vi.drag_view = view;
        return;
    default:
        return;
    }
}

void view_mouse_move(int button, int /*shift*/, float x, float y, const ViewActions& actions) {
    ViewInteraction& vi = view_interaction();
    ViewRecord& view = current_view();
    const ViewSize& size = view_size();
    if (graphics::drawing_state().gl_view_dc == 0) return;
    vi.pointer_window = 0;
    // Distance, scale and view height must not be zero because the drag arithmetic below divides
    // by or depends on them. The pointer_guard test stops a second move from entering while a
    // callback of the first still runs.
    if (vi.animating || vi.pick_pass || view.Distance == 0.0f || view.scale == 0.0f || size.view_height == 0 ||
        vi.image_output_running || vi.pointer_guard)
        return;
    vi.pointer_guard = true;
    // The destructor drops the guard on each way out, early returns and exceptions included; a
    // guard left set would block all later moves.
    struct GuardScope {
        ~GuardScope() { view_interaction().pointer_guard = false; }
    } guard;
    vi.last_move_x = x;
    vi.last_move_y = y;
    const float view_y = y - vi.top_panel_height;
    const int mode = vi.mouse_mode;
    if (mode == kModeSelect || mode == kModeZoomIn || mode == kModeZoomOut || mode == kModeSurfaceCoordinate) {
        OpenGL::unproject_cursor(x, view_y);
        if (mode != kModeSurfaceCoordinate) display_coords(actions);
        // This tool stops here: it draws its rubber line while a button is held and never reaches
        // the divider or the drags.
        if (mode == kModeSurfaceCoordinate) {
            if (button != 0) rubber_line_move(x, view_y, actions);
            return;
        }
        // A crosshair that is not fixed follows the pointer, so the move itself needs a repaint.
        if (vi.crosshair_on && !vi.crosshair_fixed) call(actions.paint);
        divider_pointer(x, mode, actions);
    }
    // A width of 0 is replaced by 100 to keep the divisions below defined.
    const double w = size.view_width != 0 ? size.view_width : 100;
    const double h = size.view_height;
    if (vi.scaling) {
        if (std::fabs(vi.down_y - view_y) > 1.0f) {
            // In a view 400 high, a drag 100 pixels up divides the starting scale by 1.25, so 2
            // becomes 1.6; a drag 100 down divides by 0.75 and gives about 2.67.
            view.scale = static_cast<float>(vi.drag_start_scale / ((vi.down_y - view_y) / h + 1.0));
            call(actions.paint_display);
        }
    } else if (vi.rotating) {
        // Maps pixels to -1..1 with y upwards: in an 800 x 400 view, x 600 gives 0.5 and y 100
        // gives 0.5.
        const double x1 = (2.0 * vi.down_x - w) / w;
        const double y1 = (h - 2.0 * vi.down_y) / h;
        const double x2 = (2.0 * x - w) / w;
        const double y2 = (h - 2.0 * view_y) / h;
        U::trackball_rotation(x1, y1, x2, y2, vi.spin_quaternion);
        U::Quaternion turned{};
        // The turn runs from the press point to the pointer and is applied to the rotation at the
        // press, so rounding does not build up and returning to the press point undoes the drag.
        U::multiply_quaternions(vi.spin_quaternion, vi.drag_view.Rotation, turned, 0);
        view.Rotation = turned;
        call(actions.paint_display);
    } else if (vi.panning) {
        // Distance over scale is the model length that the view width stands for: distance 100 at
        // scale 2 gives 50, so 80 pixels in a view 800 wide move the model by 5.
        const double d = view.Distance / view.scale;
        const double vx = (x - vi.down_x) / w * d;
        double vy = 0.0;
        double vz = 0.0;
        // Both vertical components are measured against the view width, so a
        // drag moves the model the same distance per pixel in every direction.
        if (button == kRightButton)
            vz = (view_y - vi.down_y) / w * d;
        else
            vy = (vi.down_y - view_y) / w * d;
        // The matrix rows turn the screen offset into pan components; with the identity matrix vx
        // goes wholly to PanX, vy to PanY and vz to PanZ.
        const auto& r = view_rendering().rotation_matrix;
        view.PanX = static_cast<float>(vi.drag_view.PanX + r[0] * vx + r[1] * vy + r[2] * vz);
        view.PanY = static_cast<float>(vi.drag_view.PanY + r[4] * vx + r[5] * vy + r[6] * vz);
        view.PanZ = static_cast<float>(vi.drag_view.PanZ + r[8] * vx + r[9] * vy + r[10] * vz);
        call(actions.paint_display);
    }
}

void view_mouse_up(int button, int shift, float x, float y, const ViewActions& actions) {
    ViewInteraction& vi = view_interaction();
    if (graphics::drawing_state().gl_view_dc == 0) return;
    const float view_y = y - vi.top_panel_height;
    if (vi.mouse_mode == kModeSurfaceCoordinate) tool_mouse_up(x, view_y, actions);
    // Only a rotation begun in Select mode can become a spin, so this must run before the drag
    // flags are cleared below.
    if (vi.rotating && vi.drag_start_time != -1 && vi.mouse_mode == kModeSelect) {
        const std::int32_t now = actions.now_ms ? actions.now_ms() : 0;
        // The clock wraps: the difference is taken in unsigned arithmetic.
        const std::uint32_t elapsed = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(vi.drag_start_time);
        // A quick release beyond kFlickDistance on either axis starts the spin, while a quick one
        // within it ends a running animation. A slower release does neither and just leaves the
        // view as turned.
        if (elapsed < static_cast<std::uint32_t>(kFlickTimeMs)) {
            if (std::fabs(vi.drag_origin_x - x) > kFlickDistance || std::fabs(vi.drag_origin_y - view_y) > kFlickDistance) {
                vi.animating = true;
                double angle = 0.0;
                U::Vector axis{};
                U::quaternion_to_axis_angle(vi.spin_quaternion, angle, axis);
                // A larger turn is rebuilt about the same axis at the limit, which bounds the
                // speed of the spin.
                if (std::fabs(angle) > kMaxSpinAngle) U::axis_angle_to_quaternion(axis, kMaxSpinAngle, vi.spin_quaternion);
            } else {
                clear_animation_flags();
            }
            vi.animation_paused = false;
            set_busy(false);
        }
    }
    const bool shift_click = button == kLeftButton && shift == kShiftMask && vi.mouse_mode == kModeSelect && !vi.animating;
    // Ends a divider drag and drops the busy flag set at the press; left set, it would keep
    // view_key_down from acting.
    if (!shift_click && vi.mouse_mode != kModeSurfaceCoordinate && current_view_pointer() == ViewPointer::SizeWestEast) {
        vi.splitter_drag = false;
        set_busy(false);
        call(actions.paint);
    }
    vi.rotating = vi.panning = vi.scaling = false;
    if (vi.mouse_mode == kModeSelect) set_view_pointer(ViewPointer::Crosshair);
    // Comes last so that the drag flags are already clear: view_key_down returns at once while
    // rotating is set, and the keys that steer or stop the spin would be lost.
    if (vi.animating) call(actions.start_animation);
}

// A key that was acted on is set to 0 for the caller; an early return leaves it unchanged. While
// the animation runs the keys steer the spin, otherwise they change the view directly.
void view_key_down(int& key_code, int shift, const ViewActions& actions) {
    ViewInteraction& vi = view_interaction();
    if (vi.rotating) return;
    if (vi.animating) {
        auto& spin = vi.spin_quaternion;
        switch (key_code) {
        case kKeyEscape:
            clear_animation_flags();
            set_busy(false);
            break;
        // The arrows nudge the x or y component of the spin, with the same signs as the single
        // turns made when nothing is animating.
        case kKeyLeft: spin[1] += kSpinKeyStep; break;
        case kKeyRight: spin[1] -= kSpinKeyStep; break;
        case kKeyUp: spin[0] += kSpinKeyStep; break;
        case kKeyDown: spin[0] -= kSpinKeyStep; break;
        case kKeyPlus:
        case kKeyMinus: {
            // Changes only the angle and keeps the axis: 0.05 becomes 0.055 with plus and 0.045
            // with minus.
            double angle = 0.0;
            U::Vector axis{};
            U::quaternion_to_axis_angle(spin, angle, axis);
            U::axis_angle_to_quaternion(axis, angle * (key_code == kKeyPlus ? 1.1 : 0.9), spin);
            break;
        }
        case kKeySlash:
            spin = {0.0, -kSpinKeyStep, 0.0, spin[3]};
            current_view().Rotation = {1.0, 0.0, 0.0, 1.0};
            break;
        case kKeyBackslash:
            spin = {0.0, -kSpinKeyStep, 0.0, spin[3]};
            current_view().Rotation[0] = current_view().Rotation[1] = current_view().Rotation[2] = 0.0;
            break;
        default: return;
        }
        key_code = 0;
        return;
    }
    // Tested only after the animation branch, so Escape can stop a spin even while the busy flag
    // is set.
    if (busy()) return;
    ViewRecord& view = current_view();
    const double increment = rotation_increment();
    switch (key_code) {
    case kKeySlash:
        // 0.7071 is the sine and cosine of 45 degrees, half the angle, so this is a turn of 90
        // degrees about x. Backslash below sets the identity, no turn at all.
        view.Rotation = {0.7071, 0.0, 0.0, 0.7071};
        call(actions.paint);
        break;
    case kKeyBackslash:
        view.Rotation = {0.0, 0.0, 0.0, 1.0};
        call(actions.paint);
        break;
    case kKeyF5:
    case kKeyF6:
        if (actions.snapshot) actions.snapshot(key_code == kKeyF5 ? 0 : 1, shift == kShiftMask);
        break;
    case kKeyPageUp:
    case kKeyPageDown:
        // The section window steps; the key is not consumed.
        if (actions.step_section) actions.step_section(key_code == kKeyPageUp ? -1 : 1);
        return;
    case kKeyLeft: turn_view(0, 1, 0, increment, actions); break;
    case kKeyRight: turn_view(0, 1, 0, -increment, actions); break;
    case kKeyUp:
    case kKeyDown: {
        const double sign = key_code == kKeyUp ? 1.0 : -1.0;
        if (vi.crosshair_on) {
            const double step = shift == kShiftMask ? kCrosshairFineStep : kCrosshairStep;
            const ClipPair& near_far = clip_plane_state().near_far;
            const double depth = view.Distance + vi.crosshair_depth + sign * step;
            // Only the limit in the direction of the key is tested, so a crosshair already outside
            // the near and far distances can still be brought back. A refused step beeps and
            // leaves the key unconsumed.
            if ((sign < 0 && depth < near_far.clip_min) || (sign > 0 && depth > near_far.clip_max)) {
                call(actions.beep);
                return;
            }
            vi.crosshair_depth += sign * step;
            // Replays the last pointer position without a button, so the readout and a free
            // crosshair are worked out again after the change of depth.
            view_mouse_move(0, shift, vi.last_move_x, vi.last_move_y, actions);
        } else if (shift == kShiftMask) {
            turn_view(0, 0, 1, sign * increment, actions);
        } else {
            turn_view(1, 0, 0, sign * increment, actions);
        }
        break;
    }
    default: return;
    }
    key_code = 0;
}

} // namespace view3d
