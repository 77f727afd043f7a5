#include "app/view3d/AnimationLoop.h"

#include <cmath>
#include <optional>

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/ViewRecord.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace view3d {

namespace {

// The spin turns by the angle of spin_quaternion per this many milliseconds.
constexpr double kSpinAngleTimeMs = 10.0;

void call(const std::function<void()>& f) {
    if (f) f();
}

void set_buttons(CaptureButtonRoles roles) {
    if (animation_hooks().buttons) animation_hooks().buttons(roles);
}

void set_panel(int panel, const std::string& text) {
    if (animation_hooks().viewer_panel) animation_hooks().viewer_panel(panel, text);
}

// An input box answer as a whole number (halves to the even number); nothing for
// an empty or non-numeric answer.
std::optional<double> numeric_answer(const std::optional<std::string>& answer) {
    if (!answer || answer->empty() || !base::IsNumeric(*answer)) return std::nullopt;
    const double value = base::Val(*answer);
    if (!std::isfinite(value) || std::fabs(value) > 2.0e9) return std::nullopt;
    return value;
}

// Pause enabled, the rest of the capture buttons disabled, the loop going again.
void continue_capture() {
    AnimationCapture& c = animation_capture();
    set_buttons(CaptureButtonRoles::Capturing);
    c.capture_paused = false;
    ViewInteraction& vi = view_interaction();
    vi.animating = true;
    vi.animation_paused = false;
    call(animation_hooks().start_animation);
}

void turn_free_spin() {
    namespace U = Module_OpenGL_utils;
    AnimationCapture& c = animation_capture();
    const std::int32_t now = animation_hooks().now_ms ? animation_hooks().now_ms() : c.last_frame_time;
    // The clock wraps at 2^32 ms: the difference of two readings is still right.
    const std::int32_t elapsed =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(c.last_frame_time));
    if (elapsed <= 0) return;  // two passes within one clock tick: no turn
    c.last_frame_time = now;
    double angle = 0.0;
    U::Vector axis{};
    U::quaternion_to_axis_angle(view_interaction().spin_quaternion, angle, axis);
    U::Quaternion step{};
    U::axis_angle_to_quaternion(axis, angle * static_cast<double>(elapsed) / kSpinAngleTimeMs, step);
    U::Quaternion turned{};
    U::multiply_quaternions(step, current_view().Rotation, turned, 0);
    current_view().Rotation = turned;
}

void turn_capture_step() {
    namespace U = Module_OpenGL_utils;
    U::Quaternion turned{};
    U::multiply_quaternions(view_interaction().spin_quaternion, current_view().Rotation, turned, 0);
    current_view().Rotation = turned;
}

} // namespace

AnimationHooks& animation_hooks() {
    static AnimationHooks hooks;
    return hooks;
}

std::string frame_panel_text(std::int32_t frame_index, std::int32_t frame_count) {
    return "Frame " + base::Format_integer(frame_index, "0") + " of " + base::Format_integer(frame_count, "0");
}

std::string paused_panel_text(std::int32_t frame_index, std::int32_t frame_count) {
    return "Paused at " + frame_panel_text(frame_index, frame_count);
}

std::string time_panel_text(std::int32_t frame_index, std::int32_t frames_per_second) {
    const double seconds = frames_per_second > 0 ? static_cast<double>(frame_index) / frames_per_second : 0.0;
    return "Time: " + base::Format(seconds, "0.000");
}

void end_counted_run() {
    AnimationCapture& c = animation_capture();
    ViewInteraction& vi = view_interaction();
    vi.animating = false;
    // The file is closed now; the user hears of it once the view is back.
    const bool recorded = c.avi_recording;
    const AviCaptureEnd end = recorded ? finish_avi_capture() : AviCaptureEnd::Failed;
    c.capture_paused = false;
    if (c.movie_playing) {
        c.movie_playing = false;
        call(animation_hooks().restore_movie_view);
    }
    set_buttons(CaptureButtonRoles::Normal);
    // The view shows what the run left: the model view a movie restored, or the
    // turned view of a capture, painted afresh rather than its last frame.
    call(animation_hooks().paint);
    if (recorded) report_avi_capture_end(end);
}

PassOutcome animate_pass() {
    ViewInteraction& vi = view_interaction();
    AnimationCapture& c = animation_capture();
    const AnimationHooks& hooks = animation_hooks();
    if (!vi.animating) return PassOutcome::Stopped;
    const bool counted = c.avi_recording || c.movie_playing;
    // Another operation holds the view: this pass yields nothing.
    if (program::state().busy_flag != program::kFalse) return PassOutcome::Running;
    // A capture whose last frame is written (Stop answered Yes) only closes.
    if (counted && c.frame_index >= c.frame_count) {
        end_counted_run();
        return PassOutcome::Ended;
    }
    if (c.capture_paused && c.avi_recording) {
        set_panel(1, paused_panel_text(c.frame_index, c.frame_count));
        set_buttons(CaptureButtonRoles::Paused);
        return PassOutcome::Paused;
    }

    if (c.movie_playing)
        call(hooks.apply_movie_frame);
    else if (!c.avi_recording)
        turn_free_spin();
    else
        turn_capture_step();
    call(hooks.paint);
    if (!counted) return PassOutcome::Running;
    if (!vi.animating) return PassOutcome::Stopped;

    if (c.avi_recording) {
        // capture_view_frame counts the frame; a failed write has ended the capture
        // with its reason shown.
        const bool written = hooks.write_frame ? hooks.write_frame() : false;
        if (!written) {
            vi.animating = false;
            end_counted_run();
            return PassOutcome::Ended;
        }
    } else {
        c.frame_index += 1;
    }
    set_panel(1, frame_panel_text(c.frame_index, c.frame_count));
    set_panel(2, time_panel_text(c.frame_index, c.frames_per_second));
    if (c.frame_index >= c.frame_count) {
        end_counted_run();
        return PassOutcome::Ended;
    }
    if (c.avi_recording) {
        if (c.extra_frames > 0 && c.frame_index >= c.pause_frame) c.capture_paused = true;
        if (c.capture_paused) {
            set_buttons(CaptureButtonRoles::Paused);
            set_panel(1, paused_panel_text(c.frame_index, c.frame_count));
            return PassOutcome::Paused;
        }
    }
    return PassOutcome::Running;
}

void start_capture_run() {
    AnimationCapture& c = animation_capture();
    c.capture_paused = false;
    c.frame_index = 0;
    c.extra_frames = 0;
    c.pause_frame = kDefaultPauseFrame;
    continue_capture();
}

void start_movie_run(std::int32_t frame_count, std::int32_t frames_per_second) {
    AnimationCapture& c = animation_capture();
    c.frame_count = frame_count;
    c.frames_per_second = frames_per_second;
    c.frame_index = 0;
    c.extra_frames = 0;
    c.pause_frame = kDefaultPauseFrame;
    c.movie_playing = true;
    ViewInteraction& vi = view_interaction();
    vi.animating = true;
    vi.animation_paused = true;
    if (animation_hooks().animate_caption) animation_hooks().animate_caption("Stop");
}

bool capture_pause() {
    AnimationCapture& c = animation_capture();
    if (!c.avi_recording) return false;
    c.capture_paused = true;
    set_buttons(CaptureButtonRoles::Paused);
    return true;
}

bool capture_resume() {
    AnimationCapture& c = animation_capture();
    if (!c.avi_recording) return false;
    const std::optional<double> value =
        numeric_answer(platform::ui().input_box("Enter the required number of extra frames to capture",
                                                "Resume AVI captue", base::Format_integer(c.extra_frames, "0")));
    if (!c.avi_recording || !value) return true;
    c.extra_frames = static_cast<std::int32_t>(base::Round(*value));
    if (c.extra_frames < 0) {
        c.extra_frames = 0;
        c.pause_frame = c.frame_count;
    } else {
        c.pause_frame = c.frame_index + c.extra_frames;
    }
    continue_capture();
    return true;
}

bool capture_extend() {
    AnimationCapture& c = animation_capture();
    if (!c.avi_recording) return false;
    const std::optional<double> value = numeric_answer(platform::ui().input_box(
        "Enter the required number of frames", "Extend AVI captue", base::Format_integer(c.frame_count, "0")));
    if (!c.avi_recording || !value || !(*value > 0.0)) return true;
    const std::int32_t frames = static_cast<std::int32_t>(base::Round(*value));
    if (frames > 0) c.frame_count = frames;
    return true;
}

bool capture_stop() {
    AnimationCapture& c = animation_capture();
    if (!c.avi_recording) return false;
    if (platform::ui().message_box("Terminate the AVI capture?", platform::vbYesNo, "") != platform::vbYes) return true;
    if (!c.avi_recording) return true;
    c.frame_index = c.frame_count;
    continue_capture();
    return true;
}

void animate_button_click(const std::string& caption) {
    ViewInteraction& vi = view_interaction();
    AnimationCapture& c = animation_capture();
    const AnimationHooks& hooks = animation_hooks();
    const auto set_caption = [&hooks](const std::string& text) {
        if (hooks.animate_caption) hooks.animate_caption(text);
    };
    if (caption == "Animate") {
        vi.animating = true;
        vi.animation_paused = false;
        call(hooks.start_animation);
        return;
    }
    if (!c.movie_playing) {
        clear_animation_flags();
        set_caption("Animate");
        return;
    }
    if (!c.avi_recording) {
        vi.animating = false;
        c.capture_paused = false;
        c.movie_playing = false;
        set_caption("Animate");
        call(hooks.restore_movie_view);
        set_buttons(CaptureButtonRoles::Normal);
        call(hooks.paint);
        return;
    }
    if (platform::ui().message_box("Terminate the AVI capture?", platform::vbYesNo, "") != platform::vbYes) return;
    c.frame_index = c.frame_count;
    continue_capture();
}

} // namespace view3d
