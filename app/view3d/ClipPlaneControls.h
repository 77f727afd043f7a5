#pragma once
// What the clip-plane strip of the main window does to the clip state: choosing a
// pair, configuring the strip for it, the two sliders with the tie between them,
// the typed bounds and the resets. The handlers read and write the strip's
// controls through ClipStripControls, which the strip's sliders, text boxes and
// tie box implement.
//
// Every handler returns at once while the busy flag is set, and holds it while it
// writes to the strip, so that the notifications its own writes raise return at
// once. A slider's scroll and change notifications run the same handler.
#include <cstdint>
#include <functional>
#include <string>

#include "app/scene/ClipPlaneState.h"

namespace view3d {

enum ClipSlider : int { kClipSliderMin = 0, kClipSliderMax = 1 };

// The strip's controls as the handlers see them.
class ClipStripControls {
public:
    virtual ~ClipStripControls() = default;
    virtual int slider_value(ClipSlider which) const = 0;
    // Setting a value raises the slider's notification (which returns: busy).
    virtual void set_slider_value(ClipSlider which, int value) = 0;
    // Min 0, Max `maximum`, then Value `value`, and the slider's tooltip.
    virtual void configure_slider(ClipSlider which, int maximum, int value, const std::string& tooltip) = 0;
    virtual std::string bound_text(ClipSlider which) const = 0;
    virtual void set_bound_text(ClipSlider which, const std::string& text) = 0;
    virtual bool tie_checked() const = 0;
    virtual void set_tie_checked(bool checked) = 0;
    virtual std::string tie_text() const = 0;
    virtual void set_tie_text(const std::string& text) = 0;
    // Shows or hides the sliders, the text boxes, the tie box and the tie count.
    virtual void show_clip_controls(bool shown) = 0;
};

// Pairs by their index (the member code divided by 2): 0 front/back, 1 left/right,
// 2 top/bottom, 3 near/far, 4 section.
inline constexpr int kPairNearFar = 3;
inline constexpr int kPairSection = 4;
inline constexpr int kClipPairCount = 5;
ClipPair& clip_pair(int pair_index);

// Tooltips of the members 0..9.
extern const char* const kClipMemberTooltips[10];
inline constexpr const char* kDefaultTieText = "2";
inline constexpr const char* kNoSectionMessage = "The secton plane has not been defined";

// Runs the step routine of the pair (slider step, step count and positions).
void run_clip_step_routine(int pair_index);

// Configures the sliders, text boxes and tooltips for the pair of active_member and
// shows the strip; with no active member the strip is only shown.
void set_clip_slider(ClipStripControls& strip);

// Items 0..4 of the "&Clip Planes" menu: the pair chosen and the strip configured,
// without a repaint. The section pair needs a defined section; without one the
// message kNoSectionMessage is shown and false returned.
bool choose_clip_pair(int pair_index, ClipStripControls& strip);
// True when a section is defined (the menu's section items need one); otherwise
// the message is shown.
bool section_defined_or_say_so();

// A slider of the strip moved (its scroll or change notification).
void Slider_clip_max_Change(ClipStripControls& strip, const std::function<void()>& paint);
void Slider_clip_min_Change(ClipStripControls& strip, const std::function<void()>& paint);
// A bound typed into a text box (its change notification).
void Text_clip_max_Change(ClipStripControls& strip, const std::function<void()>& paint);
void Text_clip_min_Change(ClipStripControls& strip, const std::function<void()>& paint);

// The steps the tie holds between the two sliders: 0 when "Tie" is unchecked;
// otherwise the tie count, whose text is replaced by "2" unless it is a number of
// at least 1.
std::int32_t clip_tie_steps(ClipStripControls& strip);

// The text of a bound: its value as a whole number while its position lies inside
// the slider range, nothing on either end of it.
std::string clip_bound_text(const ClipPair& pair, std::int32_t position, double value);

} // namespace view3d
