#include "app/view3d/AnimationCapture.h"

#include "app/graphics/Module_OpenGL_graphics_capture.h"
#include "app/view3d/AnimationLoop.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace view3d {

std::size_t padded_row_bytes(std::int32_t width) { return (static_cast<std::size_t>(std::max(width, 0)) * 3 + 3) / 4 * 4; }

AnimationCapture& animation_capture() {
    static AnimationCapture capture;
    return capture;
}

bool begin_avi_capture(const std::string& path, std::int32_t width, std::int32_t height, std::int32_t frames,
                       std::int32_t frames_per_second) {
    AnimationCapture& c = animation_capture();
    if (c.avi_recording) end_avi_capture(false);
    // Every recording may fill the whole of its format (a limit lowered for an
    // earlier one does not carry over).
    c.avi.set_size_limit(AviWriter::kMostFileBytes);
    if (!c.avi.open(path, width, height, frames_per_second)) return false;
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
    const std::vector<std::uint8_t>& pixels = Module_OpenGL_graphics::frame_capture().frame_pixels;
    // The frame is painted at the recording's size (the view renders it into a
    // framebuffer object of that size); a frame of another size is refused by
    // the writer.
    const bool written = width == c.avi.width() && height == c.avi.height() && c.avi.write_frame(pixels.data(), pixels.size());
    if (!written && c.avi.full()) {
        // The file is as large as its format allows: it ends here, complete, with
        // the frames it holds.
        const std::int32_t frames = c.avi.frame_count();
        const bool ended = end_avi_capture(false);
        if (ended)
            platform::ui().message_box("The AVI file has reached the 4 GB limit of its format: the recording ends with " +
                                           std::to_string(frames) + " frames",
                                       platform::vbOKOnly, "");
        else
            platform::ui().message_box("An error occurred while writing the AVI file: " + c.avi.error(),
                                       platform::vbOKOnly, "");
        return false;
    }
    if (!written) {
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

AviCaptureEnd finish_avi_capture() {
    AnimationCapture& c = animation_capture();
    if (!c.avi_recording) return AviCaptureEnd::Failed;
    c.avi_recording = false;
    c.capture_paused = false;
    AviCaptureEnd end = AviCaptureEnd::Failed;
    if (c.avi.frame_count() == 0) {
        // A capture stopped before its first frame has nothing to keep: the
        // partial file goes, and a file the user chose to overwrite stays as it was.
        c.avi.abandon();
        end = AviCaptureEnd::NoFrames;
    } else if (c.avi.finish()) {
        end = AviCaptureEnd::Complete;
    }
    // The capture buttons go back to their normal roles however the capture ended.
    if (animation_hooks().buttons) animation_hooks().buttons(CaptureButtonRoles::Normal);
    return end;
}

void report_avi_capture_end(AviCaptureEnd end) {
    std::string text;
    switch (end) {
    case AviCaptureEnd::Complete: text = "AVI export complete"; break;
    case AviCaptureEnd::NoFrames: text = "The AVI capture ended before its first frame: no AVI file was written"; break;
    case AviCaptureEnd::Failed: text = "An error occurred while writing the AVI file: " + animation_capture().avi.error(); break;
    }
    platform::ui().message_box(text, platform::vbOKOnly, "");
}

bool end_avi_capture(bool report) {
    if (!animation_capture().avi_recording) return false;
    const AviCaptureEnd end = finish_avi_capture();
    if (report) report_avi_capture_end(end);
    return end == AviCaptureEnd::Complete;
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
