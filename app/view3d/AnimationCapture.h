#pragma once
// The frame counters of an animation capture and its open AVI file. A capture
// turns the view by spin_quaternion once per frame, paints, reads the frame back
// from the framebuffer the view draws into and appends it to the AVI file; after
// the last frame the file is finalised and "AVI export complete" is shown only
// when the whole file was written. A capture ended early (a reset, Esc, closing)
// is finalised with the frames it has.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/view3d/AviWriter.h"

namespace view3d {

inline constexpr std::int32_t kDefaultPauseFrame = 10000;

struct AnimationCapture {
    std::int32_t last_frame_time = 0;
    bool avi_recording = false;
    bool movie_playing = false;
    std::int32_t frame_index = 0;
    std::int32_t frame_count = 0;
    std::int32_t extra_frames = 0;
    std::int32_t pause_frame = kDefaultPauseFrame;
    bool capture_paused = false;
    std::int32_t frames_per_second = 25;
    AviWriter avi;
    std::string avi_path;
};

AnimationCapture& animation_capture();

// Opens the AVI file for frames of width x height; false (the reason in
// animation_capture().avi.error(), nothing shown) when it cannot be made.
bool begin_avi_capture(const std::string& path, std::int32_t width, std::int32_t height, std::int32_t frames,
                       std::int32_t frames_per_second);

// Reads `viewport` of the framebuffer bound for reading (context current, the
// frame just painted at the capture's size) and appends it. A frame that would
// carry the file past the 4 GB its format can hold ends the capture with the
// frames it has, a complete file, and says so. False (the capture ended with a
// message) when the write failed, or the frame is not of the capture's size.
// Neither way loses the frames written.
bool capture_view_frame(const std::array<std::int32_t, 4>& viewport);

// The bytes of one row of a frame of `width` pixels (3 bytes each, padded to 4).
std::size_t padded_row_bytes(std::int32_t width);

// How a capture ended.
enum class AviCaptureEnd {
    Complete,  // the file holds every frame written
    NoFrames,  // stopped before its first frame: no file made, one of that name untouched
    Failed,    // the file could not be finished (the writer's error() says why)
};

// Finalises an open capture (nothing to do: Failed).
AviCaptureEnd finish_avi_capture();
// Tells the user how a capture ended: "AVI export complete", that no frame was
// recorded, or the reason the file could not be finished.
void report_avi_capture_end(AviCaptureEnd end);
// Finalises an open capture and, with `report`, tells the user how it ended.
// True when its file is complete.
bool end_avi_capture(bool report);

// Puts the counters and flags back to their start values, dropping a capture
// still open without a file (tests).
void reset_animation_capture();

} // namespace view3d
