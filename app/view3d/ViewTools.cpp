/*
 * Turns presses, drags and releases in the 3-D view into picks, measurements, digitising steps and
 * crosshair clicks. The handlers share the ViewInteraction record. For a pick or a digitising step
 * the pointer position is stored there first, because the ViewActions hooks are not passed it;
 * pick results are then read back from the same record. A measurement spans three calls:
 * tool_mouse_down anchors the start, rubber_line_move shows the line once the drag is long enough,
 * and tool_mouse_up picks the end and computes the result.
 */
#include "app/view3d/ViewTools.h"

#include <GL/gl.h>

#include <cmath>

#include "platform/Trace.h"
#include "app/scene/Form_3D_interp_state.h"
#include "app/scene/SectionState.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "common/foundation/UTIL_numeric.h"

namespace view3d {

namespace {

// Calling an empty std::function throws, so a hook that was left unset is skipped here.
void call(const std::function<void()>& f) {
    if (f) f();
}

// Writes panel `panel` (1..4) when its text changes, or always when `force`.
void set_status(int panel, const std::string& text, const ViewActions& actions, bool force = false) {
    // Panels count from 1 and slots from 0. The slot is filled before status_changed runs, since
    // that hook receives only the panel number and has to find the new text in status_text.
    std::string& slot = view_interaction().status_text[static_cast<std::size_t>(panel - 1)];
    if (!force && slot == text) return;
    slot = text;
    if (actions.status_changed) actions.status_changed(panel);
}

// Without a pick hook the result is 0, which the callers treat as a miss.
std::int32_t do_pick(const ViewActions& actions) { return actions.pick ? actions.pick() : 0; }

// Selects the tree node of an item's pick name; overlay names select nothing.
void select_picked_node(std::int32_t ipos, const ViewActions& actions) {
    const std::int32_t count = actions.tree_node_count ? actions.tree_node_count() : 0;
    // With 5 tree nodes, names 1001 to 1005 select nodes 1 to 5, while 1000 and 1006 select
    // nothing. A missing count hook gives 0 nodes, so no name passes.
    if (ipos > kItemNameBase && ipos <= kItemNameBase + count && actions.select_tree_node) {
        platform::trace_line("pick_display index: " + std::to_string(ipos - kItemNameBase));
        actions.select_tree_node(ipos - kItemNameBase);
        platform::trace_line("TreeView_display_list.SelectedNode ok");
    }
}

} // namespace

void tool_mouse_down(float x, float view_y, const ViewActions& actions, int button, int shift) {
    ViewInteraction& vi = view_interaction();
    vi.pick_x = x;
    vi.pick_y = view_y;
    if (vi.mouse_mode == kModeIdentify && sections::digitising_state().snap_holes_shown &&
        sections::section_windows().digitise_open) {
        if (actions.digitise_step) actions.digitise_step(button, shift);
        call(actions.paint_display);
        return;
    }
    platform::trace_line("Call pick_display");
    const std::int32_t ipos = do_pick(actions);
    set_status(1, base::Format(vi.pick_world[0], "0.00"), actions);
    set_status(2, base::Format(vi.pick_world[1], "0.00"), actions);
    set_status(3, base::Format(vi.pick_world[2], "0.00"), actions);
    platform::trace_line("pick_display coords: " + vi.status_text[0] + " " + vi.status_text[1] + " " +
                         vi.status_text[2]);
    // The coordinates were written before the result was tested, so a miss has to overwrite panels
    // 1 to 3 as well as blank panel 4.
    if (ipos < 1) {
        vi.marker_shown = false;
        set_status(1, "No Pick", actions);
        set_status(2, "", actions);
        set_status(3, "", actions);
        set_status(4, "", actions);
        call(actions.paint);
        return;
    }
    select_picked_node(ipos, actions);
    set_status(4, base::Format(vi.pick_window[2], "0.0000"), actions);
    platform::trace_line("pick_display depth coord: " + vi.status_text[3]);
    vi.marker_shown = true;
    vi.marker_kind = 1;
    vi.marker_display = vi.pick_object;
    vi.measure_start = vi.pick_world;
    // The order is x0, x1, y0, y1. Both ends start at the press, which makes the threshold test in
    // rubber_line_move measure from there.
    vi.rubber_line = {x, x, view_y, view_y};
    call(actions.paint);
}

void rubber_line_move(float x, float view_y, const ViewActions& actions) {
    ViewInteraction& vi = view_interaction();
    auto& line = vi.rubber_line;
    if (vi.rubber_line_shown) {
        platform::trace_line("remove the old line for distance digitising mode");
        call(actions.draw_rubber_line);  // the old line again: exclusive-or removes it
        // The free end may change only between the two draws: the erase needs exactly the
        // coordinates that were last drawn.
        line[1] = x;
        line[3] = view_y;
        call(actions.draw_rubber_line);
        return;
    }
    platform::trace_line("turn on distance digitising mode");
    // From a press at (100, 50), a move to (101, 51) sums to 2 and is ignored; (102, 51) sums to 3
    // and starts the line. The end is not updated on an ignored move, so small moves add up.
    if (std::fabs(line[3] - view_y) + std::fabs(line[1] - x) <= kRubberLineThreshold) return;
    vi.rubber_line_shown = true;
    line[1] = x;
    line[3] = view_y;
    call(actions.draw_rubber_line);
}

void tool_mouse_up(float x, float view_y, const ViewActions& actions) {
    ViewInteraction& vi = view_interaction();
    if (!vi.rubber_line_shown) return;  // the pick of the press stands
    vi.rubber_line_shown = false;
    vi.pick_x = x;
    vi.pick_y = view_y;
    const std::int32_t ipos = do_pick(actions);
    if (ipos > 0) {
        select_picked_node(ipos, actions);
        for (std::size_t i = 0; i < 3; ++i) vi.measure_vector[i] = vi.pick_world[i] - vi.measure_start[i];
        const double dx = vi.measure_vector[0], dy = vi.measure_vector[1], dz = vi.measure_vector[2];
        vi.measure_length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A shorter line leaves the marker and the status texts as the press set them, although
        // measure_vector and measure_length have already changed.
        if (vi.measure_length > kShortestMeasure) {
            vi.marker_kind = 2;
            vi.marker_shown = true;
            set_status(1, "Dist: " + base::Format(vi.measure_length, "0.0"), actions, true);
            const double h = std::sqrt(dx * dx + dy * dy);
            // A horizontal part under a thousandth of the length counts as vertical: at length
            // 100, h = 0.05 is below 0.1. Because the length exceeds kShortestMeasure, h is above
            // zero in this branch and dz / h is defined.
            if (h >= 0.001 * vi.measure_length) {
                // Clockwise from +y: the angle of (dy, dx) measured from the dy axis.
                vi.measure_azimuth = UTIL::vector_angle(dx, double{dy}) * kRadianDegrees;
                // Measured from the horizontal, positive upwards: (3, 4, 5) has h = 5 and gives 45
                // degrees.
                vi.measure_inclination = std::atan(dz / h) * kRadianDegrees;
            } else {
                vi.measure_azimuth = 0.0;
                vi.measure_inclination = 90.0;
            }
            set_status(2, "Azim: " + base::Format(vi.measure_azimuth, "0.00"), actions);
            set_status(3, "Incl: " + base::Format(vi.measure_inclination, "0.00"), actions);
            vi.marker_display = vi.pick_object;
        }
    }
    // Runs after a missed second pick too, because the rubber line is not erased by another
    // exclusive-or draw here.
    call(actions.paint_display);
}

bool digitising_click(int button, int shift, float x, float view_y, const ViewActions& actions) {
    ViewInteraction& vi = view_interaction();
    const sections::DigitisingState& ds = sections::digitising_state();
    // The equality test refuses Shift combined with another modifier.
    if (shift != kShiftMask || ds.digitising_active == 0 || ds.digitising_paused) return false;
    if (vi.mouse_mode == kModeSurfaceCoordinate || vi.mouse_mode == kModeIdentify) return false;
    vi.pick_x = x;
    vi.pick_y = view_y;
    if (actions.digitise_step) actions.digitise_step(button, shift);
    call(actions.paint_display);
    return true;
}

bool crosshair_click(int button, const ViewActions& actions) {
    ViewInteraction& vi = view_interaction();
    vi.marker_shown = true;
    vi.marker_display = vi.cursor_display;
    vi.pick_world = vi.cursor_world;
    // Every press toggles this, the right button included, so a right click on a free crosshair
    // also fixes it.
    vi.crosshair_fixed = !vi.crosshair_fixed;
    if (button != kRightButton) return false;
    // The feature editor, when open, is closed before it opens on the new feature.
    Form_3D_interp::State& editor = Form_3D_interp::state();
    if (editor.mode > Form_3D_interp::kClosed) editor.mode = Form_3D_interp::kClosed;
    editor.mode = Form_3D_interp::kFullEditor;
    call(actions.create_interpretation_feature);
    return true;
}

void draw_rubber_line_gl(const std::array<float, 4>& line, int view_width, int view_height) {
    glViewport(0, 0, view_width, view_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel with y growing upwards, so the y values from the top are flipped
    // below: in a view 600 high, y = 100 is drawn at 500.
    glOrtho(0.0, view_width, 0.0, view_height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    glDisable(GL_LIGHTING);
    // Under exclusive-or this colour flips only the blue bits, so the line looks yellow on white
    // and blue on black.
    glColor3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_LINES);
    glVertex2f(line[0], static_cast<float>(view_height) - line[2]);
    glVertex2f(line[1], static_cast<float>(view_height) - line[3]);
    glEnd();
    glFlush();
}

// Restores the depth test and the logic operation only; the viewport, matrices and lighting stay
// as draw_rubber_line_gl left them.
void end_rubber_line_gl() {
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_COLOR_LOGIC_OP);
}

} // namespace view3d
