#pragma once
// The arithmetic of the section, slave-section and plan windows, apart from the
// windows: the size of a drawing area for the section's aspect, window positions
// to model positions, the zoom by click and by rectangle, the pan limits and the
// pan bars, and the sideways step of the section. Positions are pixels of the
// drawing area, y down from its top.
#include "app/scene/SectionState.h"

#include <array>
#include <cstdint>

namespace sections {

// The window's mouse actions.
enum SectionMouseAction : std::int32_t {
    kActionNone = 0,     // digitising or identify clicks
    kActionZoomOut = 1,
    kActionZoomIn = 2,
    kActionPan = 3,
};

// A drawing area of the wanted aspect e (width over height) as large as the
// available W0 x H0: h = sqrt(W0 H0 / e), w = e h, then widened to at least 200
// and raised to at least 100 in proportion. False (nothing computed) when W0 or
// H0 is 100 or less, or e is not a positive finite number.
bool drawing_area_size(double W0, double H0, double e, double& w, double& h);

// True when the section can be laid out: length, vertical ratio and box height
// all above 0.
bool section_can_be_laid_out(const SectionDefinition& sd);

// Zoom 1, no pans, the whole box visible.
void reset_to_whole_box(SectionDefinition& sd);

// The model position under (x, y) in the section window (offset 0) or the slave
// window (offset = SlaveOffset, to the left of the line). A zero drawing size gives
// the view centre.
std::array<double, 3> section_window_to_model(const SectionDefinition& sd, double width, double height, double x,
                                              double y, double offset = 0.0);
// The plan window: x, y, z (the plan level) and v, the distance to the left of the line.
std::array<double, 4> plan_window_to_model(const SectionDefinition& sd, double width, double height, double x,
                                           double y);

// The pan bars' values (0 to 256) for the current pans; a view as large as the
// box puts the bar in the middle.
std::int32_t pan_bar_along(const SectionDefinition& sd);
std::int32_t pan_bar_up(const SectionDefinition& sd);
// The pans from the bars' values, whole numbers.
double pan_along_of_bar(const SectionDefinition& sd, std::int32_t value);
double pan_up_of_bar(const SectionDefinition& sd, std::int32_t value);

// A pan drag from the pans at its start by the mouse's move (dx right, dy down,
// pixels); each axis moves only where the new pan keeps the view inside the box.
// True when either pan changed.
bool pan_by_drag(SectionDefinition& sd, double start_along, double start_up, double dx, double dy, double width,
                 double height);

// What a zoom's mouse-up did.
struct ZoomOutcome {
    bool laid_out = false;      // the window is to be laid out again
    bool back_to_select = false;  // the action ended: Select pressed, the action released
};
// A click without a drag at (x, y): the view recentred there and zoomed by 1.2.
ZoomOutcome zoom_by_click(SectionDefinition& sd, std::int32_t action, double x, double y, double width,
                          double height);
// A rectangle between (x0, y0) and (x1, y1); one smaller than a model unit either
// way does nothing.
ZoomOutcome zoom_by_rectangle(SectionDefinition& sd, std::int32_t action, double x0, double y0, double x1, double y1,
                              double width, double height);

// The zoom typed into "Zoom" (below 1 resets to the whole box first). True when the
// window is to be laid out.
bool zoom_from_box(SectionDefinition& sd, double value, bool& reset);

// One step of the section (s = 1 to its right-hand side, towards the viewer; -1
// away): the line moves by Step across itself, in single precision as the
// windows step it.
void step_section(SectionDefinition& sd, std::int32_t s);

} // namespace sections
