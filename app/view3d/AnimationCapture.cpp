#include "app/view3d/AnimationCapture.h"

#include "app/graphics/Module_OpenGL_graphics_capture.h"
#include "app/view3d/AnimationLoop.h"
#include "platform/UiServices.h"

namespace view3d {

AnimationCapture& animation_capture() {
    static AnimationCapture capture;
    return capture;
}

bool begin_avi_capture(const std::string& path, std::int32_t width, std::int32_t height, std::int32_t frames,
                       std::int32_t frames_per_second) {
    AnimationCapture& c = animation_capture();
    if (c.avi_recording) end_avi_capture(false);
    if (!c.avi.open(path, width, height, frames_per_second)) {
        platform::ui().message_box("An error occurred while starting the AVI capture: " + c.avi.error(),
                                   platform::vbOKOnly, "");
        return false;
    }
    c.avi_path = path;
    c.avi_recording = true;
    c.frame_index = 0;
    c.frame_count = frames;
    c.frames_per_second = frames_per_second;
    c.capture_paused = false;
    c.extra_frames = 0;
    c.pause_frame = kDefaultPauseFrame;
    return true;
}

bool capture_view_frame(const std::array<std::int32_t, 4>& viewport) {
    AnimationCapture& c = animation_capture();
    if (!c.avi_recording) return false;
    std::int32_t width = 0, height = 0;
    Module_OpenGL_graphics::read_frame_buffer(viewport, width, height, 1);
    const auto& pixels = Module_OpenGL_graphics::frame_capture().frame_pixels;
    if (!c.avi.write_frame(pixels.data(), pixels.size())) {
        const std::string reason = c.avi.error();
        c.avi.abandon();
        c.avi_recording = false;
        c.capture_paused = false;
        if (animation_hooks().buttons) animation_hooks().buttons(CaptureButtonRoles::Normal);
        platform::ui().message_box("An error occurred while writing the AVI file: " + reason, platform::vbOKOnly, "");
        return false;
    }
    c.frame_index += 1;
    return true;
}

bool end_avi_capture(bool report) {
    AnimationCapture& c = animation_capture();
    if (!c.avi_recording) return false;
    c.avi_recording = false;
    c.capture_paused = false;
    const bool ok = c.avi.finish();
    // The capture buttons go back to their normal roles however the capture ended.
    if (animation_hooks().buttons) animation_hooks().buttons(CaptureButtonRoles::Normal);
    if (report) {
        if (ok)
            platform::ui().message_box("AVI export complete", platform::vbOKOnly, "");
        else
            platform::ui().message_box("An error occurred while writing the AVI file: " + c.avi.error(),
                                       platform::vbOKOnly, "");
    }
    return ok;
}

void reset_animation_capture() {
    AnimationCapture& c = animation_capture();
    if (c.avi.is_open()) c.avi.abandon();
    c.last_frame_time = 0;
    c.avi_recording = false;
    c.movie_playing = false;
    c.frame_index = 0;
    c.frame_count = 0;
    c.extra_frames = 0;
    c.pause_frame = kDefaultPauseFrame;
    c.capture_paused = false;
    c.frames_per_second = 25;
    c.avi_path.clear();
}

} // namespace view3d
