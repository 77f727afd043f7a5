#pragma once
// Module_GDI_decalres: the screen metrics that window layouts need in twips
// (1440 per inch), measured once at start-up.
//
// Where the values come from:
//   twips per pixel        1440 / the primary screen's logical dots per inch
//                          (15 at 96 dpi), across and down
//   caption height         QStyle::PM_TitleBarHeight
//   sizing frame           QStyle::PM_MdiSubWindowFrameWidth, for both the frame's
//                          height and its width
//   vertical scroll bar    QStyle::PM_ScrollBarExtent
// Without a QGuiApplication the screen counts as 96 dpi; without a QApplication
// (no style) the pixel sizes are the standard Windows metrics at 96 dpi: a
// caption of 23 pixels, a frame of 4 and a scroll bar of 17.
#include <cstdint>

namespace Module_GDI_decalres {

inline constexpr float kTwipsPerInch = 1440.0f;
inline constexpr float kDefaultDotsPerInch = 96.0f;
inline constexpr int32_t kDefaultCaptionPixels = 23;
inline constexpr int32_t kDefaultFramePixels = 4;
inline constexpr int32_t kDefaultVScrollPixels = 17;

// The shared screen metrics, 0 until init_screen_metrics runs.
struct State {
    float screen_twips_per_pixel_x = 0.0f;
    int32_t caption_height_twips = 0;
    int32_t frame_height_twips = 0;
    int32_t frame_width_twips = 0;
    int32_t vscroll_width_twips = 0;
};
State& state();
void reset_state();

// What the screen reports, in its own units.
struct ScreenPixelMetrics {
    float twips_per_pixel_x = 0.0f;
    float twips_per_pixel_y = 0.0f;
    int32_t caption_height = 0;  // pixels
    int32_t frame_height = 0;
    int32_t frame_width = 0;
    int32_t vscroll_width = 0;
};

// The metrics of the running screen and style (or the defaults above).
ScreenPixelMetrics query_screen_pixel_metrics();
// The metrics used when there is no screen: 96 dpi and the standard sizes.
ScreenPixelMetrics default_screen_pixel_metrics();

// Sets the shared values from `metrics`: each pixel size times the twips per pixel
// of its direction (across for widths, down for heights), rounded to the nearest
// integer, halves to even.
void apply_screen_metrics(const ScreenPixelMetrics& metrics);

// apply_screen_metrics(query_screen_pixel_metrics()). Called once at start-up.
void init_screen_metrics();

// The screen's twips per pixel across and down.
float twips_per_pixel_x();
float twips_per_pixel_y();

} // namespace Module_GDI_decalres
