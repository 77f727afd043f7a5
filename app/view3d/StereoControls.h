#pragma once
// What the stereo strip of the main window does to the stereo settings: the eye
// separation and focal-plane sliders, the eyes painted and the glass colours.
//
// The focal slider maps its position p (0 to 64) quadratically onto the range from
// five times the near distance to the far distance of the projection:
//   focal distance = (p / 64)^2 x (far - 5 x near) + 5 x near
//   position of f  = round(64 x sqrt(|(f - 5 x near) / (far - 5 x near)|))
// When the far distance equals five times the near one the range is a single
// distance and its position is 0; positions are held to 0..64.
//
// The handlers return at once while the busy flag is set (the strip's own writes).
#include <cstdint>
#include <functional>

namespace view3d {

inline constexpr int kStereoSliderMax = 64;
inline constexpr double kFocalNearFactor = 5.0;

// Texts of the two combo boxes, by list index.
extern const char* const kStereoViewTexts[3];
extern const char* const kAnaglyphTexts[7];

double focal_distance_of_position(int position);
int focal_plane_position(double focal_distance);

// The eye-separation slider moved: the separation is its value (tenths of a
// degree); a repaint unless the animation runs (its loop repaints).
void Slider_eye_separation_Change(int value, const std::function<void()>& paint);
// The slider's position when it loses the focus: the separation rounded.
int Slider_eye_separation_LostFocus();
// The focal-plane slider moved.
void Slider_focal_plane_Change(int position, const std::function<void()>& paint);
// The focal distance made usable when the slider loses the focus (not positive:
// the view distance; at most a fifth of the near distance or beyond the far
// distance: half the far distance); returns the slider's position for it.
int Slider_focal_plane_LostFocus();
// The focal distance checked as above, without the slider.
void validate_focal_distance();

// Glass colours chosen: while stereo mode is on, red/blue and red/green glasses
// switch the colour desaturation on in mode 1, blue/red and green/red in mode 2;
// the other choices leave it as it is. No repaint. `turn_desaturation_on` compiles
// the items again with the glasses' colours (the view's context current).
void Combo_anaglyptic_Click(int index, const std::function<void(std::int32_t mode)>& turn_desaturation_on);
// Eyes painted chosen (0 both, 1 left, 2 right). No repaint.
void Combo_stereo_view_Click(int index);

} // namespace view3d
