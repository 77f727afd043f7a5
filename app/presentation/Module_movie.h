#pragma once
// Module_movie: the movie of the 3D view. A movie is an initial view followed by
// timed events played one after another (pauses, turns of the view at a fixed
// rate, moves of the view to a target view, changes to one graphic item, moves of
// one clip plane). This module holds the event list, lays it on the time line,
// checks it, reads and writes it as a movie definition file (.3dm), computes the
// view of every frame ahead of a run, applies the item and clip-plane events of
// each frame as the animation loop shows it, and saves and restores the model view
// around a run.
//
// The .3dm file is text, one value group per line, CR LF line ends, numbers in the
// Basic Print form (a blank before a non-negative number; singles to 7
// significant digits, doubles to 15), texts as whole lines without quotes:
//   "3D Movie Defintion File V1.0"      the header; a reader compares its first
//                                       23 characters only
//   n                                   number of events
//   1 / scale, pan x, pan y, pan z      the initial view, one per line
//   qx qy qz qw                         its rotation quaternion
// then for each event 28 lines: description; start end duration; mode;
// 1 / view scale (1 when the scale is not above 0); view pan x, y, z (one a
// line); view quaternion; rotation quaternion (axis and degrees per second);
// item index (ignored on reading); item path (names joined by "\"); item action;
// the 16 parameters, one a line. Texts are Windows-1252.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scene/ViewRecord.h"

class VBTreeView;

namespace Module_movie {

// Event modes (the order of the Movie Maker's event list).
inline constexpr std::int32_t kPause = 0;
inline constexpr std::int32_t kRotate = 1;
inline constexpr std::int32_t kTranslate = 2;
inline constexpr std::int32_t kModifyItem = 3;
inline constexpr std::int32_t kClippingPlane = 4;
// Item actions of a Modify Graphic Item event.
inline constexpr std::int32_t kToggleVisibility = 0;
inline constexpr std::int32_t kTranslateItem = 1;
// Ramps of a Translate Item event (parameter 1).
inline constexpr std::int32_t kLinear = 0;
inline constexpr std::int32_t kPower = 1;
inline constexpr std::int32_t kReciprocalPower = 2;
// Clip planes of a Clipping Plane event (parameter 4).
enum ClipPlane : std::int32_t { kLeft = 0, kRight, kFront, kBack, kTop, kBottom, kNear, kFar };
// Parameter 5 of a Clipping Plane event that resets the plane.
inline constexpr float kResetPlane = -99999.0f;

inline constexpr const char* kFileHeader = "3D Movie Defintion File V1.0";
inline constexpr std::size_t kHeaderCompared = 23;
inline constexpr int kHeaderLines = 7;
inline constexpr int kEventLines = 28;
inline constexpr int kParamCount = 16;
// The longest run: frame counts are 32-bit.
inline constexpr double kMostFrames = 2147483647.0;
// Playback runs at this rate when the Movie Maker opens with none set.
inline constexpr std::int32_t kDefaultFrameRate = 30;

struct MovieEvent {
    std::string Description;
    float StartTime = 0.0f;
    float EndTime = 0.0f;
    float Duration = 0.0f;
    std::int32_t Mode = kPause;
    bool RatesReady = false;           // ViewRate worked out for the current frame build
    view3d::ViewRecord ViewRate{};     // change of the view per second (Translate); never stored
    view3d::ViewRecord View{};         // target view of a Translate event
    std::array<double, 4> Rotation{};  // axis and degrees per second of a Rotate event (x, y, z, w)
    std::int32_t ItemIndex = 0;        // item of a Modify Graphic Item event; -1 not found on reading
    std::string ItemPath;              // the item's tree path, names joined by "\"
    std::int32_t ItemAction = kToggleVisibility;
    std::array<float, kParamCount + 1> Param{};  // Param[1] .. Param[16]; Param[0] unused

    MovieEvent();
};

// A view with nothing defined (scale 0, a zero quaternion), as a new event has.
view3d::ViewRecord undefined_view();
// Scale above 0 and |w| + |(x, y, z)| at least 0.01.
bool view_defined(const view3d::ViewRecord& view);
bool rotation_defined(const std::array<double, 4>& q);

// What save_model_view keeps.
struct SavedModelView {
    bool saved = false;
    view3d::ViewRecord view{};
    std::array<double, 4> spin_quaternion{};
    std::vector<float> item_shift;  // per item slot from 1 (index 0 unused)
    std::vector<float> item_shown;  // 0 off, else on
    std::array<double, 8> clip{};   // x min, x max, y min, y max, z min, z max, near, far
};

struct State {
    std::vector<MovieEvent> movie_events = std::vector<MovieEvent>(1);  // 0 is the editing and copy buffer
    std::int32_t movie_event_count = 0;
    view3d::ViewRecord movie_initial_view = undefined_view();
    std::int32_t movie_frame_rate = 0;
    float movie_length = 0.0f;
    std::string movie_file_name;
    std::vector<view3d::ViewRecord> movie_frame_views;
    SavedModelView saved_model_view;
    // The main window's model tree: item visibility is its nodes' check boxes.
    VBTreeView* model_tree = nullptr;
};

State& state();
// The movie as the program starts (tests).
void reset_state();

// ---- the event list (Movie Maker, recording set-up) -------------------------------

// Lays the events one after another from time 0 and sets movie_length.
void update_movie_event_times();
// Copies event `from` onto slot `to` (0 is the buffer); status -1 after a message
// when `from` does not exist, else left as it was.
void copy_movie_event(std::int32_t from, std::int32_t to, std::int32_t& status);
// 0 when the list may be played or saved; -1 after a message.
void validate_movie_events(std::int32_t& status);

// ---- movie definition files --------------------------------------------------------

// Replaces the initial view and the list by the file's. The whole file is read
// and checked first; a file that is not a movie definition file, is cut short or
// holds a value out of range is refused with "The specified file does not have
// the correct format" and the movie in hand is kept. status 0 or -1.
void read_movie_definitions(const std::string& path, std::int32_t& status);
// Writes the initial view and the list to `path` through a temporary file renamed
// over it at the end: the old file stays whole when anything fails. False with the
// reason in `error`.
bool write_movie_definitions(const std::string& path, std::string& error);
// The text of the file write_movie_definitions writes.
std::string movie_definition_text();

// The tree path of item `index` of the item list: its ancestors' names and its
// own, trimmed, joined by "\"; "" for a free slot or an index outside the list.
std::string item_tree_path(std::int32_t index);
// The first item in use whose tree path equals `path` without regard to case;
// -1 when none.
std::int32_t find_item_by_path(const std::string& path);

// ---- playback ----------------------------------------------------------------------

// The frame count of a movie of `length` seconds at `rate` frames per second,
// rounded half to even; -1 when it is 2^31 or more (or not a number).
std::int64_t movie_frame_count(double length, std::int32_t rate);
// Fills movie_frame_views, entries 0 to `frame_count`, for movie_frame_rate.
void build_movie_frames(std::int32_t frame_count);
// The item and clip-plane events of frame k, then the current view becomes frame k's.
void apply_movie_events_at_frame(std::int32_t k);
// The animation loop's frame: apply_movie_events_at_frame of its frame index.
void apply_movie_frame();

// Saves and restores the view, the spin, every item's vertical shift and
// visibility and the clip planes. A restore puts back only what the last save
// saved (nothing before any save; items added since keep theirs).
void save_model_view();
void restore_model_view();

// Shows or hides item `index` (its Show flag and its node's check box).
void set_item_shown(std::int32_t index, bool shown);

// Sets the animation loop's two movie hooks to this module.
void install_movie_hooks();

// Play (index 0) or Record (index 1) of the Movie Maker, frames per second as
// typed. Returns true when a run was started.
bool start_movie_run(std::int32_t index, const std::string& frames_per_second_text);

} // namespace Module_movie
