/*
 * Applies the stereo strip's input to the shared stereo settings and converts between slider
 * positions and focal distances. The Change handlers store the new value and repaint, while the
 * LostFocus functions return the position the slider should then show. The focal range is read
 * from the current near and far distances at each call, so the same position can mean another
 * distance once they change.
 */
#include "app/view3d/StereoControls.h"

#include <algorithm>
#include <cmath>

#include "app/scene/ClipPlaneState.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"

namespace view3d {

const char* const kStereoViewTexts[3] = {"Stereo", "Left", "Right"};
const char* const kAnaglyphTexts[7] = {"None", "Red/Blue", "Red/Green", "Red/Cyan", "Blue/Red", "Green/Red", "Cyan/Red"};

namespace {

bool busy() { return program::state().busy_flag != program::kFalse; }

double near_distance() { return clip_plane_state().near_far.clip_min; }
double far_distance() { return clip_plane_state().near_far.clip_max; }

void repaint_unless_animating(const std::function<void()>& paint) {
    if (!view_interaction().animating && paint) paint();
}

} // namespace

// With near 10 and far 850 the least distance is 50 and the span 800, so position 32 gives 0.25 x
// 800 + 50 = 250.
double focal_distance_of_position(int position) {
    const double p = static_cast<double>(position) / kStereoSliderMax;
    const double least = kFocalNearFactor * near_distance();
    return p * p * (far_distance() - least) + least;
}

// Inverse of focal_distance_of_position: in the same range 250 gives sqrt(200 / 800) x 64 = 32.
// The absolute value keeps the root real for distances below the least one, and a result that is
// not finite becomes 0.
int focal_plane_position(double focal_distance) {
    const double least = kFocalNearFactor * near_distance();
    const double span = far_distance() - least;
    if (span == 0.0 || !std::isfinite(span)) return 0;
    const double p = std::sqrt(std::fabs((focal_distance - least) / span)) * kStereoSliderMax;
    if (!std::isfinite(p)) return 0;
    return static_cast<int>(base::Round(std::clamp(p, 0.0, static_cast<double>(kStereoSliderMax))));
}

void Slider_eye_separation_Change(int value, const std::function<void()>& paint) {
    if (busy()) return;
    stereo_settings().eye_separation = static_cast<float>(value);
    repaint_unless_animating(paint);
}

int Slider_eye_separation_LostFocus() {
    // The clamp keeps the value within the range of int, so the cast below is defined.
    const double rounded = base::Round(std::clamp<double>(stereo_settings().eye_separation, -1e9, 1e9));
    return static_cast<int>(rounded);
}

void Slider_focal_plane_Change(int position, const std::function<void()>& paint) {
    if (busy()) return;
    stereo_settings().focal_distance = static_cast<float>(focal_distance_of_position(position));
    repaint_unless_animating(paint);
}

void validate_focal_distance() {
    StereoSettings& stereo = stereo_settings();
    // Written as a negated comparison so that a NaN is replaced too. The range test below then
    // also checks the view distance put in here.
    if (!(stereo.focal_distance > 0.0f)) stereo.focal_distance = current_view().Distance;
    if (stereo.focal_distance <= near_distance() / kFocalNearFactor || stereo.focal_distance > far_distance())
        stereo.focal_distance = static_cast<float>(far_distance() / 2.0);
}

int Slider_focal_plane_LostFocus() {
    validate_focal_distance();
    return focal_plane_position(stereo_settings().focal_distance);
}

void Combo_anaglyptic_Click(int index, const std::function<void(std::int32_t mode)>& turn_desaturation_on) {
    if (busy() || index < 0) return;
    StereoSettings& stereo = stereo_settings();
    // Stored before the stereo test, so a choice made with stereo off is kept although no
    // desaturation is switched on.
    stereo.anaglyph_mode = index;
    if (!stereo.stereo_on || !turn_desaturation_on) return;
    if (index == kAnaglyphRedBlue || index == kAnaglyphRedGreen) turn_desaturation_on(1);
    if (index == kAnaglyphBlueRed || index == kAnaglyphGreenRed) turn_desaturation_on(2);
}

void Combo_stereo_view_Click(int index) {
    if (busy() || index < 0) return;
    stereo_settings().stereo_view = index;
}

} // namespace view3d
