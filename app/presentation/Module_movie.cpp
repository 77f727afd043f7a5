/*
 * Holds a movie as a list of timed events, reads and writes it as a text file of fixed line
 * positions, and turns it into frames for the 3D view. Everything shares one State object, whose
 * event slot 0 is an edit buffer, so the movie's own events start at 1. A run sets the times,
 * validates, builds a table of one view per frame, saves the model's look and then starts the
 * animation through hooks. Views are computed ahead and looked up by frame, while item shifts and
 * clip planes are moved step by step as each frame is applied. The saved look is put back by
 * another hook.
 */
#include "app/presentation/Module_movie.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/presentation/mAVIDecs.h"
#include "app/scene/ClipPlaneState.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/AnimationLoop.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "base/FileBytes.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace Module_movie {

namespace {

constexpr const char* kBadFormat = "The specified file does not have the correct format";
// A view counts as defined when |w| + |(x, y, z)| reaches this.
constexpr double kLeastQuaternion = 0.01;
// The deepest item hierarchy a path is built through (a loop in the parent
// indices ends there).
constexpr int kDeepestPath = 4096;

void tell(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

std::string whole(std::int64_t value) { return base::Format_integer(value, "0"); }

// The scalar part w is the last component, q[3]. For a unit quaternion this sum lies between 1 and
// about 1.414, far above kLeastQuaternion, so only a null or nearly null quaternion falls below
// the limit.
double quaternion_size(const std::array<double, 4>& q) {
    return std::fabs(q[3]) + std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
}

// Strips blanks only; tabs and other white space stay. Text made of nothing but blanks becomes
// empty.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string upper(std::string text) {
    // The unsigned char parameter matters: toupper is undefined for negative values, which bytes
    // above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// ---- reading ---------------------------------------------------------------------

// The lines of a movie file, CR LF or LF ends.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // A last line without a line end is still kept, and a final line end adds no empty line after
    // it. Empty lines in the middle are kept, since the readers find values by line position:
    // "a\n\nb" gives three lines.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// Exactly `count` finite numbers separated by blanks, tabs or commas.
std::optional<std::vector<double>> numbers_of(const std::string& line, std::size_t count) {
    std::vector<double> values;
    std::size_t at = 0;
    while (at < line.size()) {
        // A run of separators counts as one, so "1, ,2" holds two values, not three with an empty
        // one between.
        const std::size_t start = line.find_first_not_of(" \t,", at);
        if (start == std::string::npos) break;
        std::size_t end = line.find_first_of(" \t,", start);
        if (end == std::string::npos) end = line.size();
        const std::string token = line.substr(start, end - start);
        std::optional<double> value;
        try {
            value = base::try_CDbl(token);
        } catch (const std::exception&) {
            value.reset();
        }
        // One bad token rejects the whole line, so a caller never gets part of the values.
        // Infinite and NaN values are refused here, which lets the range checks in integer_of and
        // single_of compare plain numbers.
        if (!value || !std::isfinite(*value)) return std::nullopt;
        values.push_back(*value);
        at = end;
    }
    if (values.size() != count) return std::nullopt;
    return values;
}

std::optional<double> number_of(const std::string& line) {
    const auto values = numbers_of(line, 1);
    if (!values) return std::nullopt;
    return (*values)[0];
}

// A whole number that fits 32 bits (rounded half to even, as Input# stores it).
std::optional<std::int32_t> integer_of(const std::string& line) {
    const auto value = number_of(line);
    if (!value) return std::nullopt;
    const double rounded = base::Round(*value);
    // Tested before the cast, because converting a double outside the 32-bit range to an integer
    // is undefined.
    if (rounded < -2147483648.0 || rounded > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

std::optional<float> single_of(const std::string& line) {
    const auto value = number_of(line);
    if (!value || std::fabs(*value) > 3.4028234663852886e38) return std::nullopt;
    return static_cast<float>(*value);
}

// A stored reciprocal scale: its reciprocal when above 0, else 1.
float scale_of(float stored) { return stored > 0.0f ? 1.0f / stored : 1.0f; }

bool read_view(const std::vector<std::string>& lines, std::size_t at, view3d::ViewRecord& view) {
    // Uses five lines from `at` on without a bounds check; the caller has to know they exist. The
    // view is changed only after all five have parsed, so a failed read leaves it as it was.
    const auto scale = single_of(lines[at]);
    const auto x = single_of(lines[at + 1]);
    const auto y = single_of(lines[at + 2]);
    const auto z = single_of(lines[at + 3]);
    const auto q = numbers_of(lines[at + 4], 4);
    if (!scale || !x || !y || !z || !q) return false;
    // The file holds the reciprocal of the scale: a stored 4 becomes a scale of 0.25, and
    // reciprocal_line writes 0.25 back as 4.
    view.scale = scale_of(*scale);
    view.PanX = *x;
    view.PanY = *y;
    view.PanZ = *z;
    view.Rotation = {(*q)[0], (*q)[1], (*q)[2], (*q)[3]};
    return true;
}

// One event from its 28 lines, or nothing when a line does not hold its value.
std::optional<MovieEvent> read_event(const std::vector<std::string>& lines, std::size_t at) {
    MovieEvent e;
    // Positions from `at`: description 0, times 1, mode 2, view 3 to 7, rotation 8, item index 9,
    // item path 10, action 11, parameters from 12. movie_definition_text writes the same order, so
    // the two must change together. As in read_view, the caller guarantees that the lines exist.
    e.Description = trimmed(base::cp1252_to_utf8(lines[at]));
    const auto times = numbers_of(lines[at + 1], 3);
    const auto mode = integer_of(lines[at + 2]);
    if (!times || !mode) return std::nullopt;
    for (const double t : *times)
        if (std::fabs(t) > 3.4028234663852886e38) return std::nullopt;
    e.StartTime = static_cast<float>((*times)[0]);
    e.EndTime = static_cast<float>((*times)[1]);
    e.Duration = static_cast<float>((*times)[2]);
    // The mode test relies on the modes being numbered without gaps from kPause to kClippingPlane.
    if (e.Duration < 0.0f || *mode < kPause || *mode > kClippingPlane) return std::nullopt;
    e.Mode = *mode;
    if (!read_view(lines, at + 3, e.View)) return std::nullopt;
    const auto rotation = numbers_of(lines[at + 8], 4);
    const auto index = integer_of(lines[at + 9]);
    const auto action = integer_of(lines[at + 11]);
    if (!rotation || !index || !action) return std::nullopt;
    e.Rotation = {(*rotation)[0], (*rotation)[1], (*rotation)[2], (*rotation)[3]};
    // The index in the file must be a valid number but is not used: slots of the item list can
    // differ from one session to another. read_movie_definitions finds the item again by its path.
    e.ItemIndex = -1;
    e.ItemPath = trimmed(base::cp1252_to_utf8(lines[at + 10]));
    e.ItemAction = *action;
    for (int p = 1; p <= kParamCount; ++p) {
        const auto value = single_of(lines[at + 11 + static_cast<std::size_t>(p)]);
        if (!value) return std::nullopt;
        e.Param[static_cast<std::size_t>(p)] = *value;
    }
    return e;
}

// ---- writing ---------------------------------------------------------------------

std::string line_of(std::initializer_list<double> values) {
    std::string line;
    // The values are joined with nothing between them, so this depends on print_form setting its
    // numbers apart for numbers_of to split.
    for (const double v : values) line += base::print_form(v);
    return line;
}

std::string single_line(float value) { return base::print_form(value); }

// An undefined scale of 0 is written as 1 and reads back as 1. Such a view still counts as
// undefined afterwards, because its null quaternion is written unchanged.
std::string reciprocal_line(float scale) { return base::print_form(scale > 0.0f ? 1.0f / scale : 1.0f); }

void put_view(std::string& out, const view3d::ViewRecord& view) {
    const auto put = [&out](const std::string& line) { out += line + "\r\n"; };
    // Five lines in the order read_view expects them: reciprocal scale, three pans, quaternion.
    put(reciprocal_line(view.scale));
    put(single_line(view.PanX));
    put(single_line(view.PanY));
    put(single_line(view.PanZ));
    put(line_of({view.Rotation[0], view.Rotation[1], view.Rotation[2], view.Rotation[3]}));
}

// ---- playback --------------------------------------------------------------------

bool item_in_use(std::int32_t index) {
    // A negative ChildOf marks a free slot and slot 0 is never an item. An event whose item was
    // not found carries index -1 and fails here, which is how its playback is skipped.
    const auto& items = OpenGL_display_list::item_list();
    return index >= 1 && static_cast<std::size_t>(index) < items.size() &&
           items[static_cast<std::size_t>(index)].ChildOf >= 0;
}

// The clip value that plane `plane` moves.
double& plane_value(view3d::ClipPlaneState& clip, std::int32_t plane) {
    // Any value not listed falls to the far plane, so callers check the range first, as
    // apply_clip_event does.
    switch (plane) {
    case kLeft: return clip.left_right.clip_min;
    case kRight: return clip.left_right.clip_max;
    case kFront: return clip.front_back.clip_min;
    case kBack: return clip.front_back.clip_max;
    // Top is the maximum of its pair, so the minimum-first order of the other pairs does not hold
    // here. The slice switch in apply_clip_event groups Bottom with the minimum planes for the
    // same reason.
    case kTop: return clip.top_bottom.clip_max;
    case kBottom: return clip.top_bottom.clip_min;
    case kNear: return clip.near_far.clip_min;
    default: return clip.near_far.clip_max;
    }
}

// The model limit (or default distance) a reset puts plane `plane` back to.
double plane_limit(const view3d::ClipPlaneState& clip, std::int32_t plane) {
    // Must pair each plane with the same side as plane_value, or a reset would put a minimum at
    // the upper limit.
    switch (plane) {
    case kLeft: return clip.left_right.lower_limit;
    case kRight: return clip.left_right.upper_limit;
    case kFront: return clip.front_back.lower_limit;
    case kBack: return clip.front_back.upper_limit;
    case kTop: return clip.top_bottom.upper_limit;
    case kBottom: return clip.top_bottom.lower_limit;
    case kNear: return clip.near_far.lower_limit;
    default: return clip.near_far.upper_limit;
    }
}

// Left <-> Right, Front <-> Back, Top <-> Bottom, Near <-> Far.
std::int32_t opposite_plane(std::int32_t plane) { return plane % 2 == 0 ? plane + 1 : plane - 1; }

void apply_item_event(const MovieEvent& e, float t0, float t1) {
    if (!item_in_use(e.ItemIndex)) return;
    ThreeD_Graphic_Item& item = OpenGL_display_list::item_list()[static_cast<std::size_t>(e.ItemIndex)];
    if (e.ItemAction == kToggleVisibility) {
        set_item_shown(e.ItemIndex, item.Show == 0);
        return;
    }
    if (e.ItemAction != kTranslateItem) return;
    // With Param[3] at 1 the item is hidden in the frame that reaches the event's end, and that
    // frame adds no shift.
    if (e.Param[3] == 1.0f && e.EndTime <= t1) {
        set_item_shown(e.ItemIndex, false);
        return;
    }
    // A ramp outside 0..2 (only a file can hold one) plays as the Movie Maker
    // shows it: clamped to the nearest method.
    const int ramp = e.Param[1] < 0.0f ? kLinear : e.Param[1] > 2.0f ? kReciprocalPower : static_cast<int>(e.Param[1]);
    // The share of the whole move that falls in this frame. Over frames that tile the event
    // exactly the shares add up to 1, so the item ends up shifted by Param[2].
    double f = 1.0;
    if (ramp == kPower) {
        const double a = static_cast<double>(t0), b = static_cast<double>(t1);
        const double s = e.StartTime, t = e.EndTime;
        // The share follows the square of the movie time, so later frames move further. For an
        // event from 0 to 2 s, the frame from 1 to 1.5 s gets (2.25 - 1) / 4 = 0.3125 of the move,
        // where the linear method gives 0.25. The times count from the start of the movie, not of
        // the event.
        const double whole_span = t * t - s * s;
        f = whole_span != 0.0 ? (b * b - a * a) / whole_span : 1.0;
    } else if (ramp == kReciprocalPower) {
        // The square root makes early frames move furthest: for an event from 0 to 4 s, the first
        // second gets (1 - 0) / (2 - 0) = 0.5 of the move. The zero test covers an event whose
        // start and end coincide.
        const double whole_span = std::sqrt(static_cast<double>(e.EndTime)) - std::sqrt(static_cast<double>(e.StartTime));
        f = whole_span != 0.0 ? (std::sqrt(static_cast<double>(t1)) - std::sqrt(static_cast<double>(t0))) / whole_span : 1.0;
    } else {
        // An event of no duration makes its whole move in the frame that holds it.
        f = e.Duration > 0.0f ? static_cast<double>((t1 - t0) / e.Duration) : 1.0;
    }
    // The shift is added to what is already there, so each frame must be applied exactly once.
    // Only the first shift component takes part, which is why save_model_view keeps just that one.
    item.Shift[0] = static_cast<float>(item.Shift[0] + e.Param[2] * f);
}

void apply_clip_event(const MovieEvent& e, float t0, float t1) {
    const float p = e.Param[4];
    // A file can hold any number here. Fractions and values outside 0 to 7 are dropped before the
    // cast, so the plane functions never get an unknown plane.
    if (p != std::floor(p) || p < 0.0f || p > 7.0f) return;
    const std::int32_t plane = static_cast<std::int32_t>(p);
    const std::int32_t other = opposite_plane(plane);
    const float w = e.Param[6];
    view3d::ClipPlaneState& clip = view3d::clip_plane_state();
    // Param[5] is either an offset or the reset mark; Param[7] at 1 asks for a reset in the frame
    // that reaches the event's end. With a slice width the opposite plane was carried along, so it
    // goes back to its limit too.
    if (e.Param[5] == kResetPlane || (e.Param[7] == 1.0f && e.EndTime <= t1)) {
        plane_value(clip, plane) = plane_limit(clip, plane);
        if (w > 0.0f) plane_value(clip, other) = plane_limit(clip, other);
        return;
    }
    // The offset is spread evenly over the duration: an offset of 10 over 2 s moves the plane by
    // 0.5 in a frame of 0.1 s. An event of no duration makes the whole move in the one frame that
    // holds it.
    const double step = e.Duration > 0.0f ? static_cast<double>(e.Param[5] * (t1 - t0) / e.Duration) : e.Param[5];
    double& value = plane_value(clip, plane);
    value += step;
    // Without a slice width the opposite plane stays where it is. With one it is set from the
    // moved plane, not stepped itself, so the gap cannot drift: Left at 5 with width 3 puts Right
    // at 8.
    if (w <= 0.0f) return;
    // The opposite plane follows at the slice width: on the far side of a minimum
    // plane (Left, Front, Near; Bottom lies below Top), on the near side of a maximum.
    switch (plane) {
    case kLeft:
    case kFront:
    case kNear:
    case kBottom: plane_value(clip, other) = value + w; break;
    default: plane_value(clip, other) = value - w; break;
    }
}

bool active_in_frame(const MovieEvent& e, float t0, float t1) {
    // Intervals are half open: an event ending at 0.5 s is no longer active in the frame that
    // starts at 0.5 s. The first two tests ask whether the frame starts or ends within the event.
    // The third catches an event lying inside a single frame, including one of no duration, which
    // the others miss.
    return (e.StartTime <= t0 && t0 < e.EndTime) || (e.StartTime < t1 && t1 <= e.EndTime) ||
           (t0 <= e.StartTime && e.EndTime < t1);
}

} // namespace

// Both views start undefined, so a Translate event whose viewpoint was never set is refused by
// validate_movie_events rather than played towards a default view.
MovieEvent::MovieEvent() : View(undefined_view()) {
    ViewRate = undefined_view();
}

// Scale 0 and a null quaternion each fail view_defined on their own.
view3d::ViewRecord undefined_view() {
    view3d::ViewRecord view;
    view.scale = 0.0f;
    view.Rotation = {0.0, 0.0, 0.0, 0.0};
    return view;
}

// Playback needs both parts: a positive scale and a quaternion large enough to be made unit.
bool view_defined(const view3d::ViewRecord& view) {
    return view.scale > 0.0f && quaternion_size(view.Rotation) >= kLeastQuaternion;
}

// Checks the size only; the quaternion need not be unit length.
bool rotation_defined(const std::array<double, 4>& q) { return quaternion_size(q) >= kLeastQuaternion; }

// The one movie state, built on first use. Its address never changes, since reset_state assigns
// into it, but references to elements of movie_events break whenever that vector is resized or
// replaced.
State& state() {
    static State s;
    return s;
}

void reset_state() {
    // The tree belongs to a window, not to the movie, so its pointer is carried across the reset;
    // set_item_shown needs it to keep the check marks in step.
    VBTreeView* tree = state().model_tree;
    state() = State{};
    state().model_tree = tree;
}

// ---- the event list -----------------------------------------------------------------

void update_movie_event_times() {
    State& s = state();
    if (s.movie_event_count <= 0) {
        s.movie_event_count = 0;
        return;
    }
    std::vector<MovieEvent>& ev = s.movie_events;
    // Slot 0 is the edit buffer, hence the size less one. The smaller value wins, so a count
    // larger than the list cannot index past its end.
    const std::int32_t n = std::min<std::int32_t>(s.movie_event_count, static_cast<std::int32_t>(ev.size()) - 1);
    if (n < 1) return;
    if (n == 1) {
        // A single event has no neighbour to follow; it is only moved to the start of the movie.
        if (ev[1].StartTime > 0.0f) {
            ev[1].StartTime = 0.0f;
            ev[1].EndTime = ev[1].Duration;
        }
        s.movie_length = ev[1].EndTime;
        return;
    }
    // Moves the whole list so that the movie starts at 0. When the first event starts at 0
    // already, its EndTime is taken as stored, so code that changes its duration must keep EndTime
    // in step.
    if (ev[1].StartTime != 0.0f) {
        const float first = ev[1].StartTime;
        for (std::int32_t k = 1; k <= n; ++k) {
            ev[static_cast<std::size_t>(k)].StartTime -= first;
            ev[static_cast<std::size_t>(k)].EndTime = ev[static_cast<std::size_t>(k)].StartTime + ev[static_cast<std::size_t>(k)].Duration;
        }
    }
    // List order decides, not the stored starts: every event begins where the one before ends,
    // which closes gaps and overlaps. Starts 2, 5, 9 with durations 3, 2, 1 become 0, 3, 5, and
    // the movie is 6 s long. Events meant to run in order of time must therefore be sorted before
    // this.
    for (std::int32_t k = 2; k <= n; ++k) {
        MovieEvent& e = ev[static_cast<std::size_t>(k)];
        const float previous_end = ev[static_cast<std::size_t>(k - 1)].EndTime;
        if (e.StartTime != previous_end) e.StartTime = previous_end;
        e.EndTime = e.StartTime + e.Duration;
    }
    s.movie_length = ev[static_cast<std::size_t>(n)].EndTime;
}

void copy_movie_event(std::int32_t from, std::int32_t to, std::int32_t& status) {
    std::vector<MovieEvent>& ev = state().movie_events;
    try {
        // `status` is written only in this branch, so the caller sets it to 0 beforehand.
        if (from < 0 || static_cast<std::size_t>(from) >= ev.size() || to < 0) {
            tell("The event being copied does not exist");
            status = -1;
            return;
        }
        // Growing comes before the references are taken, because a resize can move the vector's
        // storage. movie_event_count is not changed here; a caller that appends an event raises it
        // itself.
        if (static_cast<std::size_t>(to) >= ev.size()) ev.resize(static_cast<std::size_t>(to) + 1);
        const MovieEvent& a = ev[static_cast<std::size_t>(from)];
        MovieEvent& b = ev[static_cast<std::size_t>(to)];
        if (&a == &b) return;
        // ViewRate and RatesReady are left out: they are worked out during playback from the view
        // at which the event takes over, and build_movie_frames clears RatesReady before it
        // starts.
        b.Description = a.Description;
        b.StartTime = a.StartTime;
        b.EndTime = a.EndTime;
        b.Duration = a.Duration;
        b.Mode = a.Mode;
        b.View = a.View;
        b.Rotation = a.Rotation;
        b.ItemIndex = a.ItemIndex;
        b.ItemPath = a.ItemPath;
        b.ItemAction = a.ItemAction;
        b.Param = a.Param;
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while copying the event defintion: ") + e.what());
    }
}

void validate_movie_events(std::int32_t& status) {
    State& s = state();
    status = 0;
    if (s.movie_event_count <= 0) {
        s.movie_event_count = 0;
        return;
    }
    // Every frame's view is built up from the initial one, so nothing can be played without it.
    if (!view_defined(s.movie_initial_view)) {
        tell("You have not defined the initial viewpoint yet");
        status = -1;
        return;
    }
    std::vector<MovieEvent>& ev = s.movie_events;
    const std::int32_t n = std::min<std::int32_t>(s.movie_event_count, static_cast<std::int32_t>(ev.size()) - 1);
    for (std::int32_t k = 1; k <= n; ++k) ev[static_cast<std::size_t>(k)].RatesReady = false;
    for (std::int32_t k = 1; k <= n; ++k) {
        const MovieEvent& e = ev[static_cast<std::size_t>(k)];
        if (e.Mode == kRotate && !rotation_defined(e.Rotation)) {
            tell("The rotation for event " + whole(k) + " has not been defined");
            status = -1;
            return;
        }
        if (e.Mode == kTranslate && !view_defined(e.View)) {
            tell("The viewpoint for event " + whole(k) + " has not been defined");
            status = -1;
            return;
        }
    }
    // A single event cannot overlap another.
    if (n == 1) return;
    // The view events (pause, rotate, translate) in order of start, ties in list order.
    std::vector<std::int32_t> order;
    // Only view events are compared, as they all drive the same view. Item and clipping events may
    // run alongside them. The test relies on pause, rotate and translate having the lowest mode
    // numbers.
    for (std::int32_t k = 1; k <= n; ++k)
        if (ev[static_cast<std::size_t>(k)].Mode <= kTranslate) order.push_back(k);
    // Sorting a list of indices leaves the events in place, so the message below names them by
    // their position in the list.
    std::stable_sort(order.begin(), order.end(), [&ev](std::int32_t a, std::int32_t b) {
        return ev[static_cast<std::size_t>(a)].StartTime < ev[static_cast<std::size_t>(b)].StartTime;
    });
    for (const std::int32_t k : order) {
        const float h = ev[static_cast<std::size_t>(k)].StartTime;
        const float m = ev[static_cast<std::size_t>(k)].EndTime;
        for (const std::int32_t i : order) {
            if (i == k) continue;
            const float start = ev[static_cast<std::size_t>(i)].StartTime;
            const float end = ev[static_cast<std::size_t>(i)].EndTime;
            // Events that merely touch do not overlap: 0 to 2 s and 2 to 4 s pass all three tests.
            // 0 to 3 s and 2 to 5 s fail, since 2 lies within the first interval. The first
            // problem found ends the check.
            const bool encloses = start <= h && end >= m;
            const bool starts_within = h <= start && start < m;
            const bool ends_within = h < end && end <= m;
            if (encloses || starts_within || ends_within) {
                tell("The time interval for event " + whole(i) + " overlaps with that for event " + whole(k));
                status = -1;
                return;
            }
        }
    }
}

// ---- files --------------------------------------------------------------------------

std::string item_tree_path(std::int32_t index) {
    if (!item_in_use(index)) return {};
    const auto& items = OpenGL_display_list::item_list();
    std::vector<std::string> names;
    std::int32_t at = index;
    // Climbs from the item to its root, so the names are gathered in reverse. A ChildOf below 1
    // marks a root, and a parent slot no longer in use ends the path early.
    for (int depth = 0; depth < kDeepestPath && item_in_use(at); ++depth) {
        const ThreeD_Graphic_Item& item = items[static_cast<std::size_t>(at)];
        names.push_back(trimmed_item_name(item));
        if (item.ChildOf < 1) break;
        at = item.ChildOf;
    }
    std::string path;
    // Joined from the root down: an item Bolt under Plate under Model gives Model\Plate\Bolt.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) path += '\\';
        path += *it;
    }
    return path;
}

std::int32_t find_item_by_path(const std::string& path) {
    // The comparison ignores case and outer blanks. When several items share a path the lowest
    // index wins, and -1 means none was found.
    const std::string wanted = upper(trimmed(path));
    const auto& items = OpenGL_display_list::item_list();
    for (std::size_t c = 1; c < items.size(); ++c) {
        if (items[c].ChildOf < 0) continue;
        if (upper(item_tree_path(static_cast<std::int32_t>(c))) == wanted) return static_cast<std::int32_t>(c);
    }
    return -1;
}

void read_movie_definitions(const std::string& path, std::int32_t& status) {
    State& s = state();
    // Failure is assumed from the start, so each early return reports it; only the end of a
    // complete load sets 0.
    status = -1;
    std::string text;
    try {
        // Binary mode hands over the bytes as they are; split_lines deals with both kinds of line
        // end.
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("the file " + path + " could not be opened");
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (in.bad()) throw std::runtime_error("the file " + path + " could not be read");
        text = buffer.str();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while reading the movie defintions: ") + e.what());
        return;
    }
    try {
        const std::vector<std::string> lines = split_lines(text);
        // The header, a count the lines present can hold, then every value checked
        // before anything of the movie in hand changes.
        if (lines.size() < static_cast<std::size_t>(kHeaderLines) ||
            lines[0].compare(0, kHeaderCompared, std::string(kFileHeader).substr(0, kHeaderCompared)) != 0) {
            tell(kBadFormat);
            return;
        }
        const auto count = integer_of(lines[1]);
        // Whole events only: 60 lines left at 28 per event make room for 2. Checking the count
        // against this keeps read_event inside the lines and stops a wild count from reserving
        // huge memory. Surplus lines at the end are ignored.
        const std::size_t room = (lines.size() - kHeaderLines) / kEventLines;
        if (!count || *count < 1 || static_cast<std::size_t>(*count) > room) {
            tell(kBadFormat);
            return;
        }
        // Starts from the present view, so a field the file does not hold keeps its current value.
        view3d::ViewRecord initial = s.movie_initial_view;
        if (!read_view(lines, 2, initial)) {
            tell(kBadFormat);
            return;
        }
        // The one element made here is slot 0, the edit buffer, so a load also replaces whatever
        // was being edited with a blank event.
        std::vector<MovieEvent> events(1);
        events.reserve(static_cast<std::size_t>(*count) + 1);
        for (std::int32_t k = 0; k < *count; ++k) {
            auto e = read_event(lines, kHeaderLines + static_cast<std::size_t>(k) * kEventLines);
            if (!e) {
                tell(kBadFormat);
                return;
            }
            events.push_back(std::move(*e));
        }
        // The items named by the events, found again by their tree paths.
        for (std::size_t k = 1; k < events.size(); ++k) {
            MovieEvent& e = events[k];
            // An event that names no item keeps the index -1 set by read_event.
            if (e.ItemPath.empty()) continue;
            e.ItemIndex = find_item_by_path(e.ItemPath);
            if (e.ItemIndex < 0)
                tell("Graphic Item " + e.ItemPath + " was not located in the current display list");
        }
        // Reached only once everything has parsed, so a bad file leaves the movie in hand
        // untouched. An item that was not located is reported but does not stop the load.
        // movie_length is not set here; update_movie_event_times does that before a run.
        s.movie_events = std::move(events);
        s.movie_event_count = *count;
        s.movie_initial_view = initial;
        status = 0;
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while reading the movie defintions: ") + e.what());
    }
}

std::string movie_definition_text() {
    const State& s = state();
    std::string out;
    const auto put = [&out](const std::string& line) { out += line + "\r\n"; };
    const std::int32_t n = std::max<std::int32_t>(
        0, std::min<std::int32_t>(s.movie_event_count, static_cast<std::int32_t>(s.movie_events.size()) - 1));
    put(kFileHeader);
    put(base::print_form(static_cast<double>(n)));
    put_view(out, s.movie_initial_view);
    for (std::int32_t k = 1; k <= n; ++k) {
        const MovieEvent& e = s.movie_events[static_cast<std::size_t>(k)];
        // The reader counts lines, so a description or path must contain no line break, or all
        // values after it would shift.
        put(base::utf8_to_cp1252(e.Description));
        put(base::print_form(e.StartTime) + base::print_form(e.EndTime) + base::print_form(e.Duration));
        put(base::print_form(static_cast<double>(e.Mode)));
        put_view(out, e.View);
        put(line_of({e.Rotation[0], e.Rotation[1], e.Rotation[2], e.Rotation[3]}));
        // Written to keep the line positions; on reading, the path on the next line decides which
        // item is meant.
        put(base::print_form(static_cast<double>(e.ItemIndex)));
        put(base::utf8_to_cp1252(e.ItemPath));
        put(base::print_form(static_cast<double>(e.ItemAction)));
        for (int p = 1; p <= kParamCount; ++p) put(single_line(e.Param[static_cast<std::size_t>(p)]));
    }
    return out;
}

bool write_movie_definitions(const std::string& path, std::string& error) {
    try {
        // The text is complete before the file is opened, so a failure while building it happens
        // before the target is touched. Errors go back to the caller as text and are not shown
        // here, unlike in read_movie_definitions.
        const std::string text = movie_definition_text();
        base::AtomicFile file(path);
        file.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
        file.commit();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// ---- playback -----------------------------------------------------------------------

std::int64_t movie_frame_count(double length, std::int32_t rate) {
    // Half a frame rounds to even: 2.5 s at 25 frames per second is 62.5, giving 62.
    const double frames = base::Round(length * static_cast<double>(rate));
    // Written as a negated test so that NaN is refused too. Both limits are checked before the
    // cast, and -1 tells the caller that the length cannot be used.
    if (!(frames >= 0.0) || frames > kMostFrames) return -1;
    return static_cast<std::int64_t>(frames);
}

void build_movie_frames(std::int32_t frame_count) {
    namespace U = Module_OpenGL_utils;
    State& s = state();
    const std::int32_t n_frames = std::max<std::int32_t>(frame_count, 0);
    const double rate = s.movie_frame_rate > 0 ? s.movie_frame_rate : kDefaultFrameRate;
    const double dt = 1.0 / rate;
    std::vector<MovieEvent>& ev = s.movie_events;
    const std::int32_t n_events = std::min<std::int32_t>(s.movie_event_count, static_cast<std::int32_t>(ev.size()) - 1);
    for (std::int32_t k = 1; k <= n_events; ++k) ev[static_cast<std::size_t>(k)].RatesReady = false;

    // The views follow the events step by step; each frame shows its view with the
    // quaternion made unit (a Translate moves the components linearly, and their
    // midway length would shrink the model).
    std::vector<view3d::ViewRecord> views(static_cast<std::size_t>(n_frames) + 1);
    // Entry 0 is the view before any event has acted, and entry i + 1 the view after step i, hence
    // one entry more than there are steps.
    views[0] = s.movie_initial_view;
    view3d::ViewRecord chain = s.movie_initial_view;
    for (std::int32_t i = 0; i < n_frames; ++i) {
        const double t0 = i / rate;
        const double t1 = (i + 1) / rate;
        view3d::ViewRecord next = chain;
        for (std::int32_t k = 1; k <= n_events; ++k) {
            MovieEvent& e = ev[static_cast<std::size_t>(k)];
            if (e.Mode != kRotate && e.Mode != kTranslate) continue;
            // An event whose start and end coincide is never active by this test, which keeps such
            // an event away from the divisions by its duration below.
            const bool active = (e.StartTime <= t0 && t0 < e.EndTime) || (e.StartTime < t1 && t1 <= e.EndTime);
            if (!active) continue;
            if (e.Mode == kRotate) {
                // A Rotate event's quaternion is the turn made per second, not the turn of the
                // whole event. 90 degrees at 25 frames per second gives steps of 3.6 degrees, and
                // an event of 2 s turns the view by 180.
                U::Quaternion rotation = e.Rotation;
                double angle = 0.0;
                U::Vector axis{};
                U::quaternion_to_axis_angle(rotation, angle, axis);
                U::Quaternion step{};
                U::axis_angle_to_quaternion(axis, angle * dt, step);
                U::Quaternion turned{};
                // Quaternion products depend on the order; with the factors swapped the view would
                // turn about different axes.
                U::multiply_quaternions(step, next.Rotation, turned, 0);
                next.Rotation = turned;
                continue;
            }
            // The rates are worked out once, in the first frame the event is active, from the view
            // the earlier events left. Working them out again each frame would divide the
            // shrinking remainder by the full duration, and the view would never reach its target.
            if (!e.RatesReady) {
                // The target is taken on the hemisphere of the view where the event
                // takes over: q and -q are the same turn, and the shorter way between
                // them never passes through a null quaternion.
                std::array<double, 4> target = e.View.Rotation;
                double dot = 0.0;
                for (int c = 0; c < 4; ++c) dot += target[static_cast<std::size_t>(c)] * chain.Rotation[static_cast<std::size_t>(c)];
                if (dot < 0.0)
                    for (double& c : target) c = -c;
                // Change per second: a scale going from 1 to 3 in 2 s has rate 1, which adds 0.04
                // per frame at 25 frames per second and arrives after 50 frames.
                const double d = e.Duration;
                e.ViewRate = chain;
                e.ViewRate.scale = static_cast<float>((e.View.scale - chain.scale) / d);
                e.ViewRate.PanX = static_cast<float>((e.View.PanX - chain.PanX) / d);
                e.ViewRate.PanY = static_cast<float>((e.View.PanY - chain.PanY) / d);
                e.ViewRate.PanZ = static_cast<float>((e.View.PanZ - chain.PanZ) / d);
                for (std::size_t c = 0; c < 4; ++c) e.ViewRate.Rotation[c] = (target[c] - chain.Rotation[c]) / d;
                e.RatesReady = true;
            }
            next.scale = static_cast<float>(next.scale + e.ViewRate.scale * dt);
            next.PanX = static_cast<float>(next.PanX + e.ViewRate.PanX * dt);
            next.PanY = static_cast<float>(next.PanY + e.ViewRate.PanY * dt);
            next.PanZ = static_cast<float>(next.PanZ + e.ViewRate.PanZ * dt);
            for (std::size_t c = 0; c < 4; ++c) next.Rotation[c] += e.ViewRate.Rotation[c] * dt;
        }
        // The chain keeps its raw quaternion and only the copy for display is made unit.
        // Normalising the chain itself would upset the linear steps, and the Translate would miss
        // its target.
        chain = next;
        view3d::ViewRecord shown = chain;
        // A quaternion close to null has no usable direction, so it is left as it is.
        if (rotation_defined(shown.Rotation)) U::normalise_quaternion(shown.Rotation);
        views[static_cast<std::size_t>(i) + 1] = shown;
    }
    // Replaced only when the whole table is ready, so running out of memory above leaves the old
    // table in place.
    s.movie_frame_views = std::move(views);
}

void apply_movie_events_at_frame(std::int32_t k) {
    State& s = state();
    if (s.movie_event_count <= 0) {
        s.movie_event_count = 0;
        return;
    }
    const double rate = s.movie_frame_rate > 0 ? s.movie_frame_rate : kDefaultFrameRate;
    // The frame covers the time from t0 to t1. The same rate as in build_movie_frames must be
    // used, or items and planes would run out of step with the views.
    const float t0 = static_cast<float>(k / rate);
    const float t1 = static_cast<float>((k + 1) / rate);
    const std::int32_t n = std::min<std::int32_t>(s.movie_event_count, static_cast<std::int32_t>(s.movie_events.size()) - 1);
    for (std::int32_t i = 1; i <= n; ++i) {
        const MovieEvent& e = s.movie_events[static_cast<std::size_t>(i)];
        // The other modes change only the view, which is already in the frame table.
        if (e.Mode != kModifyItem && e.Mode != kClippingPlane) continue;
        if (!active_in_frame(e, t0, t1)) continue;
        if (e.Mode == kModifyItem)
            apply_item_event(e, t0, t1);
        else
            apply_clip_event(e, t0, t1);
    }
    // The view is looked up, so any frame can be shown directly. The item and clip changes above
    // add to the present state and come out right only when frames are applied once each and in
    // order. A frame outside the table leaves the view alone.
    if (k >= 0 && static_cast<std::size_t>(k) < s.movie_frame_views.size())
        view3d::current_view() = s.movie_frame_views[static_cast<std::size_t>(k)];
}

// The frame to apply comes from the capture state, which playing and recording share.
void apply_movie_frame() { apply_movie_events_at_frame(view3d::animation_capture().frame_index); }

void set_item_shown(std::int32_t index, bool shown) {
    if (!item_in_use(index)) return;
    OpenGL_display_list::item_list()[static_cast<std::size_t>(index)].Show = shown ? program::kTrue : program::kFalse;
    VBTreeView* tree = state().model_tree;
    // The model changes even when no tree is attached; the tree only mirrors it.
    if (tree == nullptr) return;
    const std::int32_t node = OpenGL_treeview_list::node_of_item(*tree, index);
    // A node is touched only if it exists and its check mark differs from the wanted state.
    if (node > 0 && tree->NodeChecked(node) != shown) tree->setNodeChecked(node, shown);
}

void save_model_view() {
    SavedModelView& saved = state().saved_model_view;
    saved.saved = true;
    saved.view = view3d::current_view();
    saved.spin_quaternion = view3d::view_interaction().spin_quaternion;
    const auto& items = OpenGL_display_list::item_list();
    // Both lists follow the item list's slots, with slot 0 unused, so restore_model_view can
    // address them by item index.
    saved.item_shift.assign(items.size(), 0.0f);
    saved.item_shown.assign(items.size(), 0.0f);
    for (std::size_t i = 1; i < items.size(); ++i) {
        saved.item_shift[i] = items[i].Shift[0];
        saved.item_shown[i] = items[i].Show != 0 ? 1.0f : 0.0f;
    }
    const view3d::ClipPlaneState& clip = view3d::clip_plane_state();
    // The order is a contract with restore_model_view, which reads these values back by position.
    saved.clip = {clip.left_right.clip_min, clip.left_right.clip_max, clip.front_back.clip_min, clip.front_back.clip_max,
                  clip.top_bottom.clip_min, clip.top_bottom.clip_max, clip.near_far.clip_min, clip.near_far.clip_max};
}

void restore_model_view() {
    const SavedModelView& saved = state().saved_model_view;
    // Without a saved look there is nothing to go back to. The flag is not cleared here, so the
    // same look can be restored more than once.
    if (!saved.saved) return;
    view3d::current_view() = saved.view;
    view3d::view_interaction().spin_quaternion = saved.spin_quaternion;
    auto& items = OpenGL_display_list::item_list();
    // The item list may have grown or shrunk since the save; only slots present in both are
    // restored.
    const std::size_t n = std::min(items.size(), saved.item_shift.size());
    for (std::size_t i = 1; i < n; ++i) {
        if (items[i].ChildOf < 0) continue;
        items[i].Shift[0] = saved.item_shift[i];
        // Goes through set_item_shown so that the tree's check marks return along with the model.
        set_item_shown(static_cast<std::int32_t>(i), saved.item_shown[i] != 0.0f);
    }
    view3d::ClipPlaneState& clip = view3d::clip_plane_state();
    clip.left_right.clip_min = saved.clip[0];
    clip.left_right.clip_max = saved.clip[1];
    clip.front_back.clip_min = saved.clip[2];
    clip.front_back.clip_max = saved.clip[3];
    clip.top_bottom.clip_min = saved.clip[4];
    clip.top_bottom.clip_max = saved.clip[5];
    clip.near_far.clip_min = saved.clip[6];
    clip.near_far.clip_max = saved.clip[7];
}

void install_movie_hooks() {
    view3d::AnimationHooks& hooks = view3d::animation_hooks();
    // The hooks capture nothing and read the shared state when called, so installing them again
    // before each run does no harm.
    hooks.apply_movie_frame = [] { apply_movie_frame(); };
    hooks.restore_movie_view = [] { restore_model_view(); };
}

bool start_movie_run(std::int32_t index, const std::string& frames_per_second_text) {
    State& s = state();
    if (s.movie_event_count <= 0) {
        tell("There are no events defined");
        return false;
    }
    view3d::AnimationCapture& c = view3d::animation_capture();
    // Refuses without a message while a recording runs or the program is busy.
    if (c.avi_recording || program::state().busy_flag != program::kFalse) return false;
    const std::string fps = trimmed(frames_per_second_text);
    // Written as a negated test so that a value which fails the comparison is refused as well. The
    // upper limit keeps the cast below within 32 bits.
    if (fps.empty() || !base::IsNumeric(fps) || !(base::Val(fps) >= 1.0) || base::Val(fps) > 2147483647.0) {
        tell("The frame rate is invalid");
        return false;
    }
    s.movie_frame_rate = static_cast<std::int32_t>(base::Round(base::Val(fps)));
    // The order matters: this sets the event times and movie_length, which the validation and the
    // frame count then use.
    update_movie_event_times();
    std::int32_t status = 0;
    validate_movie_events(status);
    if (status != 0) return false;
    const std::int64_t frames = movie_frame_count(s.movie_length, s.movie_frame_rate);
    if (frames < 0) {
        tell("The length of the movie is too long");
        return false;
    }
    // Only a warning: below 16 frames, such as 0.5 s at 25 per second, the run still goes ahead.
    if (static_cast<double>(s.movie_length) * s.movie_frame_rate < 16.0)
        platform::ui().message_box("The length of the movie is too short", platform::vbExclamation, "");

    view3d::AnimationHooks& hooks = view3d::animation_hooks();
    // Index 1 records to a file; any other index just plays. When recording, the capture must have
    // been started successfully before the frames are built, since frame_count is read from it and
    // not set here.
    if (index == 1) {
        std::int32_t avi_status = -1;
        mAVIDecs::start_avi_capture(mAVIDecs::kMovieMode, avi_status, {}, nullptr);
        if (avi_status != 0) return false;
    } else {
        c.frame_count = static_cast<std::int32_t>(frames);
        c.frame_index = 0;
        c.extra_frames = 0;
        c.pause_frame = view3d::kDefaultPauseFrame;
        c.frames_per_second = s.movie_frame_rate;
    }
    try {
        build_movie_frames(c.frame_count);
    } catch (const std::bad_alloc&) {
        // The recording was already started above, so it has to be ended before giving up; the
        // frame table is dropped to release its memory.
        if (c.avi_recording) view3d::end_avi_capture(false);
        s.movie_frame_views.clear();
        tell("The length of the movie is too long");
        return false;
    }
    // Must come before the animation starts, because the first frame applied already changes the
    // view, shifts and clip planes that are to be restored.
    save_model_view();
    install_movie_hooks();
    c.movie_playing = true;
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.animating = true;
    vi.animation_paused = false;
    // Each hook may be unset, so it is tested before it is called.
    if (c.avi_recording && hooks.buttons) hooks.buttons(view3d::CaptureButtonRoles::Capturing);
    if (hooks.animate_caption) hooks.animate_caption("Stop");
    // Comes last, when the frame table, the saved look and the playing flags are all in place for
    // the animation to use.
    if (hooks.start_animation) hooks.start_animation();
    return true;
}

} // namespace Module_movie
