#pragma once
// The animation loop of the main view: one pass turns the view (by the time
// elapsed in a free spin, by one spin step per frame in an AVI capture, by the
// movie's frame view when a movie plays), repaints it, and in a counted run
// (a capture or a movie) writes the frame, counts it in the viewer-position
// panels ("Frame k of N", "Time: s.sss"), pauses where the capture asks to and
// ends the run after the last frame. The view's timers call one pass at a time,
// so the message loop runs between passes and the capture buttons (Pause,
// Resume, Extend, Stop) act on the flags between two passes.
//
// A pass never runs while another operation holds the busy flag: it yields
// nothing and the next pass tries again, so a capture never writes a frame it
// did not paint.
#include <cstdint>
#include <functional>
#include <string>

namespace view3d {

// What the item-operations buttons do: their normal roles (Delete, Move, Up,
// Down), the roles of a running capture (Pause enabled; Resume, Extend, Stop
// disabled) or of a paused one (Pause disabled; Resume, Extend, Stop enabled).
enum class CaptureButtonRoles { Normal, Capturing, Paused };

// What a pass asks of the view and of the window around it. Unset hooks are
// skipped.
struct AnimationHooks {
    std::function<void()> paint;                     // repaints the view at once (a frame to read follows)
    std::function<bool()> write_frame;               // reads the painted frame and appends it to the AVI
    std::function<std::int32_t()> now_ms;            // the millisecond clock
    std::function<void(int, const std::string&)> viewer_panel;  // panel 1 or 2 of the viewer-position bar
    std::function<void(CaptureButtonRoles)> buttons;
    std::function<void(const std::string&)> animate_caption;     // caption of the Animate button
    std::function<void()> start_animation;           // arms the one-shot start of the loop
    std::function<void()> apply_movie_frame;         // the movie's view and events of frame_index
    std::function<void()> restore_movie_view;        // the view and items as they were before the movie
};

// The hooks of the process's one main view and window.
AnimationHooks& animation_hooks();

enum class PassOutcome {
    Running,  // the loop goes on
    Stopped,  // `animating` was clear
    Paused,   // the capture paused; the loop waits for Resume or Stop
    Ended,    // the counted run ended (the file closed)
};

// One pass of the loop.
PassOutcome animate_pass();

// Texts of the viewer-position panels during a counted run.
std::string frame_panel_text(std::int32_t frame_index, std::int32_t frame_count);
std::string paused_panel_text(std::int32_t frame_index, std::int32_t frame_count);
std::string time_panel_text(std::int32_t frame_index, std::int32_t frames_per_second);

// Arms a capture that begin_avi_capture opened: the counters of a new capture,
// the capture roles of the buttons, and the loop started.
void start_capture_run();

// Arms the run of a movie of `frame_count` frames at `frames_per_second` (the
// movie maker's Play): the loop starts at the next paint of the view and shows
// the movie's frame views (hook apply_movie_frame) until the last frame, then
// restore_movie_view puts the view back.
void start_movie_run(std::int32_t frame_count, std::int32_t frames_per_second);

// The capture buttons. Each acts only while a capture is open and returns true
// when it acted (false: the click is the button's normal one).
bool capture_pause();
// Asks "Enter the required number of extra frames to capture"; an answer
// rounded half to even, negative meaning "to the end".
bool capture_resume();
// Asks "Enter the required number of frames"; a value above 0 becomes the count.
bool capture_extend();
// Asks "Terminate the AVI capture?"; Yes lets the next pass close the file.
bool capture_stop();

// The Animate button: starts a free spin, or stops the spin or the movie.
void animate_button_click(const std::string& caption);

// Ends the counted run: the AVI file finalised ("AVI export complete" only for
// a complete file), the movie's view restored, the buttons back to normal.
void end_counted_run();

} // namespace view3d
