#pragma once
// The cursor readout and the collaboration cursor of the main 3D view.
//
// display_coords shows the 3-D cursor's world position (after the model's point
// transform, which is written back into cursor_world) in panels 1 to 3 of the
// bottom status bar, writing a panel only when its text changes.
//
// The collaboration cursor draws on a still picture of the view: a crosshair that
// follows the pointer and, while a button is held, a band from the press point to
// the pointer (a line for band kind 1, else a rectangle). Every figure is drawn
// with the inverted exclusive-or of the pen, so drawing it again removes it.
#include <cstdint>

#include "app/view3d/ViewNavigation.h"

class QImage;

namespace view3d {

void display_coords(const ViewActions& actions);

inline constexpr float kBandUnset = -9999.0f;
inline constexpr int kCollaborationPenColour = 0x808000;  // packed RGB (red in the low byte)
inline constexpr int kCollaborationPenWidth = 2;
inline constexpr float kCrosshairArm = 10.0f;

struct CollaborationCursor {
    std::int16_t cursor_drawn = 0;
    float cursor_x = 0.0f, cursor_y = 0.0f;
    std::int16_t band_active = 0;
    std::int32_t band_kind = 0;
    float band_x0 = 0.0f, band_y0 = 0.0f;
    float band_x1 = 0.0f, band_y1 = 0.0f;
};

CollaborationCursor& collaboration_cursor();

// The still picture the cursor draws on; `show_picture` copies the view into
// it and shows it, when it is not shown yet (returns false when it was shown).
struct CollaborationPicture {
    QImage* image = nullptr;
    bool shown = false;
    std::function<void()> show_picture;  // copy the view into image, place and show it
    std::function<void()> changed;       // the picture was drawn on
};

void display_slave_cursor(float x, float y, CollaborationPicture& picture);
void set_slave_cursor_line_mode(std::int32_t action, CollaborationPicture& picture);

} // namespace view3d
