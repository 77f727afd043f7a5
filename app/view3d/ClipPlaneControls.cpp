/*
 * Keeps the strip's two sliders, their bound texts and the shared clip state in step. Choosing a
 * pair sets the active member and configures the strip; from then on the handlers find their pair
 * through that member, adjust the sliders so that they keep their distance, and store the
 * resulting positions and values. Slider moves derive the bounds from positions, while typed
 * bounds go the other way, through the pair's step routine. Changes to the strip are made inside a
 * busy scope that ends before the paint callback runs.
 */
#include "app/view3d/ClipPlaneControls.h"

#include <cmath>

#include "app/modelfiles/OpenGL_binary_models_clip.h"
#include "app/scene/SectionState.h"
#include "app/view3d/ClipSliders.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace view3d {

// Indexed by member code: the even entry of a pair belongs to its minimum slider, the odd one to
// its maximum slider.
const char* const kClipMemberTooltips[10] = {
    "Front limit",        "Back limit",          "Left limit",         "Right limit",         "Bottom limit",
    "Top limit",          "Near Clip Distance",  "Far Clip Distance",  "Section left limit",  "Section right limit",
};

namespace {

bool busy() { return program::state().busy_flag != program::kFalse; }

// An empty callback is skipped, because calling an empty std::function throws.
void call(const std::function<void()>& f) {
    if (f) f();
}

bool logarithmic(int pair_index) { return pair_index == kPairNearFar; }

// Both members of a pair give the same index: 6 and 7 give 3. The sign is tested before dividing
// because -1 / 2 is 0 in C++, which would pass for the front/back pair. The result -1 means that
// no pair is active.
int active_pair() {
    const std::int32_t member = clip_plane_state().active_member;
    return member >= 0 && member < 2 * kClipPairCount ? member / 2 : -1;
}

double value_of(int pair_index, std::int32_t position) {
    return clip_value_of_position(clip_pair(pair_index), logarithmic(pair_index), position);
}

// Both bounds taken from the sliders (snapped to the step grid) and shown.
void take_bounds_from_sliders(int pair_index, ClipStripControls& strip) {
    // Each position is stored before its value is derived, and the text is built from both.
    // Reading the sliders back means that the pair holds what the controls ended up with after the
    // handler's corrections.
    ClipPair& pair = clip_pair(pair_index);
    pair.max_position = strip.slider_value(kClipSliderMax);
    pair.clip_max = value_of(pair_index, pair.max_position);
    strip.set_bound_text(kClipSliderMax, clip_bound_text(pair, pair.max_position, pair.clip_max));
    pair.min_position = strip.slider_value(kClipSliderMin);
    pair.clip_min = value_of(pair_index, pair.min_position);
    strip.set_bound_text(kClipSliderMin, clip_bound_text(pair, pair.min_position, pair.clip_min));
}

// The trimmed text as a number, or nothing when it is empty or not numeric.
bool typed_value(const std::string& text, double& value) {
    const std::string trimmed = base::Trim(text);
    if (trimmed.empty() || !base::IsNumeric(trimmed)) return false;
    value = base::Val(trimmed);
    // An infinite or NaN result is refused too, so it cannot reach the pair's bounds.
    return std::isfinite(value);
}

// A typed bound is taken when it lies within the pair's limits (the section pair:
// within its current bounds, so typing only narrows the section slab).
bool typed_value_in_range(int pair_index, double value) {
    // Both ends are inclusive. With section bounds of 10 and 50, typing 60 is refused even where
    // the limits would allow it; the slider can still widen the slab.
    const ClipPair& pair = clip_pair(pair_index);
    if (pair_index == kPairSection) return value >= pair.clip_min && value <= pair.clip_max;
    return value >= pair.lower_limit && value <= pair.upper_limit;
}

} // namespace

// Returns a reference into the shared clip state, so writes through it persist. An index outside 0
// to 3 gives the section pair, so callers check the range first.
ClipPair& clip_pair(int pair_index) {
    ClipPlaneState& s = clip_plane_state();
    switch (pair_index) {
    case 0: return s.front_back;
    case 1: return s.left_right;
    case 2: return s.top_bottom;
    case 3: return s.near_far;
    default: return s.section;
    }
}

void run_clip_step_routine(int pair_index) {
    namespace M = OpenGL_binary_models;
    switch (pair_index) {
    case 0: M::set_clip_step_y(); break;
    case 1: M::set_clip_step_x(); break;
    case 2: M::set_clip_step_z(); break;
    case 3: M::set_clip_step_near_far(); break;
    case 4: {
        // The section pair's steps depend on the section line, so the current definition is copied
        // in on each call and a redrawn section is picked up.
        const sections::SectionDefinition& d = sections::section_definition();
        M::SectionLine line;
        line.x1 = d.X1;
        line.y1 = d.Y1;
        line.x2 = d.X2;
        line.y2 = d.Y2;
        line.dir_x = d.DirX;
        line.dir_y = d.DirY;
        line.length = d.Length;
        M::set_clip_step_section(line);
        break;
    }
    default: break;
    }
}

// With a step_count of 100, position 37 shows its value, while 0 and 100 show nothing.
std::string clip_bound_text(const ClipPair& pair, std::int32_t position, double value) {
    if (position > 0 && position < pair.step_count) return base::Format(value, "0");
    return "";
}

void set_clip_slider(ClipStripControls& strip) {
    const int p = active_pair();
    if (p >= 0) {
        // The routine has to run before the sliders are configured, since they take their range
        // and positions from the pair it updates.
        run_clip_step_routine(p);
        const ClipPair& pair = clip_pair(p);
        strip.configure_slider(kClipSliderMin, pair.step_count, pair.min_position, kClipMemberTooltips[2 * p]);
        strip.set_bound_text(kClipSliderMin, clip_bound_text(pair, pair.min_position, pair.clip_min));
        strip.configure_slider(kClipSliderMax, pair.step_count, pair.max_position, kClipMemberTooltips[2 * p + 1]);
        strip.set_bound_text(kClipSliderMax, clip_bound_text(pair, pair.max_position, pair.clip_max));
    }
    strip.show_clip_controls(true);
}

bool section_defined_or_say_so() {
    // A NaN length also fails this comparison and counts as undefined.
    if (sections::section_definition().Length > 0.0) return true;
    platform::ui().message_box(kNoSectionMessage, platform::vbOKOnly, "");
    return false;
}

bool choose_clip_pair(int pair_index, ClipStripControls& strip) {
    if (busy() || pair_index < 0 || pair_index >= kClipPairCount) return false;
    // Tested before anything is changed, so a refusal leaves the tie box, the active member and
    // the strip as they were.
    if (pair_index == kPairSection && !section_defined_or_say_so()) return false;
    strip.set_tie_checked(false);
    program::BusyScope scope;
    // The pair starts on its minimum member; moving a slider or typing a bound later switches to
    // the member concerned.
    clip_plane_state().active_member = 2 * pair_index;
    set_clip_slider(strip);
    return true;
}

// May rewrite the tie text, so the slider handlers call it inside their busy scope.
std::int32_t clip_tie_steps(ClipStripControls& strip) {
    if (!strip.tie_checked()) return 0;
    const std::string text = base::Trim(strip.tie_text());
    // The negated comparison also rejects NaN. Zero, negative numbers and fractions below 1 fall
    // back to the default, so an active tie is at least one step.
    if (text.empty() || !base::IsNumeric(text) || !(base::Val(text) >= 1.0)) {
        strip.set_tie_text(kDefaultTieText);
        return 2;
    }
    // The cap keeps the conversion to a 32-bit integer in range however large the typed number is.
    const double steps = base::Round(std::fmin(base::Val(text), 2147483647.0));
    return static_cast<std::int32_t>(steps);
}

// The maximum slider leads and the minimum follows it or blocks it, so that the slab keeps a
// thickness of at least one step.
void Slider_clip_max_Change(ClipStripControls& strip, const std::function<void()>& paint) {
    if (busy()) return;
    {
        program::BusyScope scope;
        const std::int32_t tie = clip_tie_steps(strip);
        const int p = active_pair();
        if (p >= 0) {
            clip_plane_state().active_member = 2 * p + 1;
            ClipPair& pair = clip_pair(p);
            // The tie drags the other slider along: a maximum of 10 with a tie of 3 puts the
            // minimum at 7. At the low end the gap is kept by pushing the maximum back up: a
            // maximum of 2 with a tie of 5 would need -3, so the minimum becomes 0 and the maximum
            // 5.
            if (tie > 0) {
                std::int32_t min_position = strip.slider_value(kClipSliderMax) - tie;
                if (min_position < 0) {
                    min_position = 0;
                    strip.set_slider_value(kClipSliderMax, tie);
                }
                pair.min_position = min_position;
                strip.set_slider_value(kClipSliderMin, min_position);
            } else if (strip.slider_value(kClipSliderMax) <= pair.min_position) {
                if (pair.min_position < pair.step_count) {
                    strip.set_slider_value(kClipSliderMax, pair.min_position + 1);
                } else {
                    strip.set_slider_value(kClipSliderMin, pair.step_count - 1);
                    strip.set_slider_value(kClipSliderMax, pair.step_count);
                }
            }
            take_bounds_from_sliders(p, strip);
        }
    }
    // Runs after the inner block has closed, so the busy scope is over when painting starts.
    call(paint);
}

// Mirrors the maximum handler, with the minimum leading.
void Slider_clip_min_Change(ClipStripControls& strip, const std::function<void()>& paint) {
    if (busy()) return;
    {
        program::BusyScope scope;
        const std::int32_t tie = clip_tie_steps(strip);
        const int p = active_pair();
        if (p >= 0) {
            clip_plane_state().active_member = 2 * p;
            ClipPair& pair = clip_pair(p);
            if (tie > 0) {
                std::int32_t max_position = strip.slider_value(kClipSliderMin) + tie;
                // With a step_count of 100, a minimum of 98 and a tie of 5, the maximum stops at
                // 100 and the minimum goes back to 95.
                if (max_position > pair.step_count) {
                    max_position = pair.step_count;
                    strip.set_slider_value(kClipSliderMin, pair.step_count - tie);
                }
                pair.max_position = max_position;
                strip.set_slider_value(kClipSliderMax, max_position);
            } else if (strip.slider_value(kClipSliderMin) >= pair.max_position) {
                // A maximum at 0 leaves no position below it, so the sliders are set to 0 and 1.
                // Otherwise the minimum stops one step below the maximum: 45 against 40 becomes
                // 39.
                if (pair.max_position < 1) {
                    strip.set_slider_value(kClipSliderMin, 0);
                    strip.set_slider_value(kClipSliderMax, 1);
                } else {
                    strip.set_slider_value(kClipSliderMin, pair.max_position - 1);
                }
            }
            take_bounds_from_sliders(p, strip);
        }
    }
    call(paint);
}

namespace {

// Unfinished text, such as an empty box, returns before any state changes. The typed text is left
// alone, since rewriting it would disturb the user's typing.
void typed_bound(ClipSlider which, ClipStripControls& strip, const std::function<void()>& paint) {
    if (busy()) return;
    double value = 0.0;
    if (!typed_value(strip.bound_text(which), value)) return;
    const int p = active_pair();
    if (p < 0) return;
    {
        program::BusyScope scope;
        // Typing in the near/far pair changes neither bounds nor sliders, but the repaint still
        // follows.
        if (p != kPairNearFar) {
            // Leaving here ends the busy scope and skips the repaint.
            if (!typed_value_in_range(p, value)) return;
            ClipPair& pair = clip_pair(p);
            if (which == kClipSliderMax) {
                clip_plane_state().active_member = 2 * p + 1;
                // The typed value is stored unsnapped, and the step routine then derives the
                // positions from it. The slider is set afterwards because it needs the new
                // position.
                pair.clip_max = value;
                run_clip_step_routine(p);
                strip.set_slider_value(kClipSliderMax, pair.max_position);
                // A bound that lands on or below the minimum's position shows one step above it,
                // but no further than step_count.
                if (strip.slider_value(kClipSliderMax) <= pair.min_position)
                    strip.set_slider_value(kClipSliderMax,
                                           pair.min_position + 1 > pair.step_count ? pair.step_count : pair.min_position + 1);
            } else {
                clip_plane_state().active_member = 2 * p;
                pair.clip_min = value;
                run_clip_step_routine(p);
                strip.set_slider_value(kClipSliderMin, pair.min_position);
                // The same separation from the other side: the slider shows one step below the
                // maximum.
                if (strip.slider_value(kClipSliderMin) >= pair.max_position)
                    strip.set_slider_value(kClipSliderMin, pair.max_position - 1);
            }
        }
    }
    call(paint);
}

} // namespace

void Text_clip_max_Change(ClipStripControls& strip, const std::function<void()>& paint) {
    typed_bound(kClipSliderMax, strip, paint);
}

void Text_clip_min_Change(ClipStripControls& strip, const std::function<void()>& paint) {
    typed_bound(kClipSliderMin, strip, paint);
}

} // namespace view3d
