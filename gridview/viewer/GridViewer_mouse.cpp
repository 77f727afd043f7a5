// GridViewer: cursor modes, the picture's mouse events and their dispatchers
// (zoom box and click, pan, quick actions, overview pan), item selection by
// click, the value readout, and the measure, profile-editing and sun steps.
#include "gridview/viewer/GridViewer.h"

#include "gridview/viewer/CursorReadout.h"
#include "gridview/viewer/Grapher.h"
#include "gridview/viewer/ItemSelection.h"
#include "gridview/viewer/Module_Graph_Utils.h"
#include "gridview/viewer/PictureBox.h"

#include "base/BasicNumbers.h"
#include "common/foundation/UTIL_numeric.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolBar>

#include <cmath>

using namespace Tessaly;

namespace {

// A mode's own pointer, drawn in code (hot spot in the middle).
QCursor mode_cursor(const QString& key) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Two passes over the same shape: a 4.0 wide white one, then a 1.6 wide black one on top. The
    // white rim keeps the pointer visible on dark as well as light parts of the picture.
    for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 1.6}}) {
        QPen pen(colour);
        pen.setWidthF(width);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (key == "zoomin" || key == "zoomout") {
            p.drawEllipse(QPointF(14, 14), 8, 8);
            p.drawLine(QPointF(20, 20), QPointF(28, 28));
            p.drawLine(QPointF(10, 14), QPointF(18, 14));
            if (key == "zoomin") p.drawLine(QPointF(14, 10), QPointF(14, 18));
        } else if (key == "pan") {
            p.drawLine(16, 4, 16, 28);
            p.drawLine(4, 16, 28, 16);
            p.drawLine(16, 4, 12, 8);
            p.drawLine(16, 4, 20, 8);
            p.drawLine(16, 28, 12, 24);
            p.drawLine(16, 28, 20, 24);
            p.drawLine(4, 16, 8, 12);
            p.drawLine(4, 16, 8, 20);
            p.drawLine(28, 16, 24, 12);
            p.drawLine(28, 16, 24, 20);
        } else {  // measure, profile: a cross with a small mark
            p.drawLine(16, 6, 16, 26);
            p.drawLine(6, 16, 26, 16);
            if (key == "measure") p.drawRect(QRectF(20, 20, 9, 5));
            else p.drawPolyline(QPolygonF({QPointF(19, 28), QPointF(22, 22), QPointF(25, 25), QPointF(29, 19)}));
        }
    }
    return QCursor(pixmap, 16, 16);
}

std::string one_decimal(double value) {
    return base::Format(value, "0.0");
}

bool zoom_mode(int32_t mode) {
    return mode == GridViewer::CursorModeZoomin || mode == GridViewer::CursorModeZoomout;
}

} // namespace

// ---------------------------------------------------------------- status bar

void GridViewer::set_panel(int panel_number, const std::string& text) {
    // Panel numbers start at 1 while the array starts at 0, so panel 1 is status_panels_[0]. A
    // number outside 1 to kPanels is ignored.
    if (panel_number < 1 || panel_number > kPanels) return;
    status_panels_[static_cast<size_t>(panel_number - 1)]->setText(QString::fromStdString(text));
}

std::string GridViewer::panel(int panel_number) const {
    if (panel_number < 1 || panel_number > kPanels) return {};
    return status_panels_[static_cast<size_t>(panel_number - 1)]->text().toStdString();
}

// ---------------------------------------------------------------- toolbar and modes

void GridViewer::Toolbar_Kestrin_ButtonClick(const QString& key) {
    // The flag is shared with the picture's mouse events. The popup menu opened below runs its own
    // event loop, and events that arrive meanwhile are dropped instead of re-entering the viewer.
    if (picture_event_busy) return;
    picture_event_busy = true;
    int16_t code = 0;
    const char* keys[] = {"", "menu", "", "select", "zoomin", "zoomout", "pan", "measure", "profile", "digitise"};
    // The code is the key's index in the table: "pan" is at 6 and gives 6. Index 2 is skipped, and
    // an unknown key leaves 0, for which set_cursor_mode keeps the current mode.
    for (int16_t i = 1; i <= 9; ++i)
        if (key == keys[i] && i != 2) code = i;
    set_cursor_mode(true, code);
    raise_event(ToolbarClick, code, view_.zoom_scale, view_.cursor_x, view_.cursor_y, 0);
    picture_event_busy = false;
}

// Switches the mode in three steps: drop line and profile state that the new mode does not keep,
// set cursor_mode from the code, then bring pointer and toolbar buttons into line with it.
void GridViewer::set_cursor_mode(bool show_menu, int16_t code) {
    // A visible profile survives a change to zoom in, zoom out, pan or profile (4, 5, 6, 8), so
    // the user can navigate around it. Any other code takes it down, and without a visible profile
    // the block runs for every code.
    if (!(profile_shown && (code == 4 || code == 5 || code == 6 || code == 8))) {
        if (code == 7 || code == 8) rubber_.erase_rubber_shape(rubber_.rubber_kind, rubber_.rubber_shape, 0);
        // From measure to profile, the measured line and the cross at each of its ends (index 0
        // and index 2) are erased. This has to come before line_pixels is set to kNoPoint, because
        // erasing needs the old positions.
        if (code == 8 && cursor_mode == CursorModeMeasure) {
            rubber_.erase_rubber_shape(kRubberCross, rubber_.line_pixels, 0);
            rubber_.erase_rubber_shape(kRubberCross, rubber_.line_pixels, 2);
            rubber_.erase_rubber_shape(kRubberLine, rubber_.line_pixels, 0);
        }
        show_profile_panel(cursor_mode, 0, 0);
        profile_shown = false;
        profile_handle = 0;
        Graph_profile->setVisible(false);
        Picture_profile->setVisible(false);
        rubber_.line_pixels[0] = kNoPoint;
        rubber_.line_pixels[2] = kNoPoint;
    }
    quick_action = false;
    drag_started = false;
    QAction* menu_button = Toolbar_Kestrin->findChild<QAction*>("menu");
    if (code == 1) {
        if (show_menu) Toolbar_Kestrin->setEnabled(false);
        if (menu_button && menu_button->isChecked()) {
            if (menu_button) menu_button->setChecked(false);
            // exec returns only once the popup is closed, so the lines after it run when the user
            // has finished with the menu.
            mnuPopup->exec(QCursor::pos());
        }
        if (menu_button) menu_button->setChecked(false);
        Toolbar_Kestrin->setEnabled(true);
        code = 3;
    } else {
        switch (code) {
        case 3: cursor_mode = CursorModeSelect; break;
        case 4: cursor_mode = CursorModeZoomin; break;
        case 5: cursor_mode = CursorModeZoomout; break;
        case 6: cursor_mode = CursorModepan; break;
        case 7: cursor_mode = CursorModeMeasure; break;
        case 8: cursor_mode = CursorModeProfile; break;
        case 9: cursor_mode = CursorModeDigitise; break;
        default: break;
        }
    }
    set_pointer_for_mode();
    if (menu_button) menu_button->setChecked(false);
    const char* keys[] = {"select", "zoomin", "zoomout", "pan", "measure", "profile"};
    // The table starts at code 3, hence the offset: code 6 checks keys[3], "pan". Code 9 has no
    // entry, so digitise leaves all six buttons unchecked.
    for (int16_t i = 3; i <= 8; ++i)
        if (QAction* button = Toolbar_Kestrin->findChild<QAction*>(keys[i - 3])) button->setChecked(i == code);
    Toolbar_Kestrin->update();
}

void GridViewer::set_pointer_for_mode() {
    switch (cursor_mode) {
    case CursorModeZoomin: Picture_grid->setCursor(mode_cursor("zoomin")); break;
    case CursorModeZoomout: Picture_grid->setCursor(mode_cursor("zoomout")); break;
    case CursorModepan: Picture_grid->setCursor(mode_cursor("pan")); break;
    case CursorModeMeasure: Picture_grid->setCursor(mode_cursor("measure")); break;
    case CursorModeProfile: Picture_grid->setCursor(mode_cursor("profile")); break;
    // Select, digitise and the overview pan have no case here and share the plain cross. Code that
    // wants another pointer during such a mode sets it itself, as start_overview_pan does.
    default: Picture_grid->setCursor(Qt::CrossCursor); break;
    }
}

// ---------------------------------------------------------------- picture events

void GridViewer::Picture_grid_DblClick() {
    if (picture_event_busy) return;
    picture_event_busy = true;
    if (grid_.image_shown && cursor_mode == CursorModeSelect) {
        zoom_to_full_extent();
        raise_event(MouseDblClick, 0, view_.zoom_scale, view_.view_centre_x, view_.view_centre_y, 0);
    }
    grid_.mouse_busy = false;
    picture_event_busy = false;
}

void GridViewer::Picture_grid_MouseDown(int16_t button, int16_t shift, double x, double y) {
    if (picture_event_busy) return;
    picture_event_busy = true;
    // Adding 10 keeps this press apart from a plain one: button 1 becomes 11, which in select mode
    // matches neither item selection nor the quick actions and reaches sun_direction. In the zoom
    // and pan modes it still starts a drag.
    if (shift == 1 && colour_.SunIlluminated && !grid_.image_is_raster) button = static_cast<int16_t>(button + 10);
    // These are variables, not temporaries, because handle_mouse_down takes them by reference and
    // moves them to the centre of the overview box when an overview pan begins.
    int32_t px = round_pixel(x), py = round_pixel(y);
    handle_mouse_down(true, button, px, py);
    raise_event(MouseDown, button, view_.zoom_scale, view_.cursor_x, view_.cursor_y, view_.cursor_value);
    picture_event_busy = false;
}

void GridViewer::Picture_grid_MouseMove(int16_t button, int16_t, double x, double y) {
    if (picture_event_busy) return;
    picture_event_busy = true;
    handle_mouse_move(true, button, round_pixel(x), round_pixel(y));
    // The event is raised after the handler, so that listeners get the cursor position and zoom
    // scale this move produced.
    raise_event(MouseMove, button, view_.zoom_scale, view_.cursor_x, view_.cursor_y, 0);
    picture_event_busy = false;
}

void GridViewer::Picture_grid_MouseUp(int16_t button, int16_t, double x, double y) {
    if (picture_event_busy) return;
    picture_event_busy = true;
    handle_mouse_up(true, button, round_pixel(x), round_pixel(y));
    raise_event(MouseUp, button, view_.zoom_scale, view_.cursor_x, view_.cursor_y, 0);
    // Repeats the reset at the end of handle_mouse_up, which is skipped there while a profile is
    // visible or when that method returns early. Without it a temporary zoom or pan mode could
    // outlive the button.
    if (quick_action || cursor_mode == CursorOverViewPan) {
        cursor_mode = CursorModeSelect;
        quick_action = false;
        Picture_grid->setCursor(Qt::CrossCursor);
    }
    drag_started = false;
    // Drags draw with width 2. The width goes back to 1 here unless a measure or profile line is
    // still being drawn between two presses.
    if (!line_in_progress) window_surface_.draw_width = 1;
    picture_event_busy = false;
}

// ---------------------------------------------------------------- dispatchers

void GridViewer::handle_mouse_down(bool user_event, int16_t button, int32_t& x, int32_t& y) {
    // mouse_busy guards the dispatchers themselves, separately from picture_event_busy in the
    // event methods. Every return after it is set has to clear it, or later mouse input would be
    // ignored.
    if (!grid_.image_shown || grid_.mouse_busy) return;
    grid_.mouse_busy = true;
    // The map position comes first: the readout, the item selection and measure_profile_press all
    // read view_.cursor_x and cursor_y rather than the pixels.
    view_.cursor_x = map_x_of_pixel(view_, x);
    view_.cursor_y = map_y_of_pixel(view_, y);
    show_cursor_readout();
    // An item under the pointer takes precedence over a drag. When select_items_in_box accepts the
    // press, no zoom or pan is prepared.
    if (user_event && cursor_mode == CursorModeSelect && (button == 1 || button == 2) && store_.item_count() >= 1 &&
        select_items_in_box(button, x, y)) {
        grid_.mouse_busy = false;
        return;
    }
    if (cursor_mode == CursorModeMeasure || cursor_mode == CursorModeProfile) {
        if (button == 1) measure_profile_press(x, y);
    } else if ((cursor_mode == CursorModeSelect && (button == 1 || button == 2)) || zoom_mode(cursor_mode) ||
               cursor_mode == CursorModepan) {
        // In select mode the rubber shape stays as it is for now, since the press may turn out to
        // be a plain click. handle_mouse_move chooses between zoom box and pan at the first
        // movement.
        start_drag(cursor_mode, button, x, y);
        if (zoom_mode(cursor_mode)) {
            rubber_.rubber_kind = kRubberBox;
            rubber_.rubber_shape[2] = x;
            rubber_.rubber_shape[3] = y;
        } else if (cursor_mode == CursorModepan) {
            rubber_.rubber_kind = kRubberCross;
            rubber_.rubber_shape[0] = x;
            rubber_.rubber_shape[1] = y;
            Picture_grid->setCursor(mode_cursor("pan"));
        }
    } else if (view_.zoom_scale > 1 && button == 4) {
        // Button 4 on a zoomed view starts the overview pan: the whole layout is shown and a box
        // marking the current window is dragged across it.
        const MapRect& w = view_.visible_window;
        const MapRect& e = view_.layout_extent;
        view_.view_centre_x = (w[kXmin] + w[kXmax]) / 2;
        view_.view_centre_y = (w[kYmin] + w[kYmax]) / 2;
        // Finds the pixel where the window's centre will lie once the whole layout fills the
        // picture. With an extent from 0 to 1000, a centre at 250 and a picture 800 wide, px is
        // 200. For y the distance is taken from the top, as pixel rows grow downwards.
        const int32_t px =
            round_pixel((view_.view_centre_x - e[kXmin]) / (e[kXmax] - e[kXmin]) * view_.picture_width);
        const int32_t py =
            round_pixel((e[kYmax] - view_.view_centre_y) / (e[kYmax] - e[kYmin]) * view_.picture_height);
        // Moves the real pointer by the same offset, so that it sits in the middle of the box the
        // user is about to drag.
        if (user_event) QCursor::setPos(QCursor::pos() + QPoint(px - x, py - y));
        // start_overview_pan stores these as the last position. With the original press position,
        // the first move would make the box jump by the distance the pointer was moved.
        x = px;
        y = py;
        start_overview_pan(button, x, y);
    } else if (button == 11 && colour_.SunIlluminated && !grid_.image_is_raster) {
        sun_direction(x, y);
    }
    grid_.mouse_busy = false;
}

void GridViewer::start_drag(int32_t mode, int16_t button, int32_t x, int32_t y) {
    // Both drag_box and drag_extent are ordered x start, x end, y start, y end, whereas
    // rubber_shape is x, y, x, y. Both corners begin at the press point.
    drag_box = {static_cast<float>(x), static_cast<float>(x), static_cast<float>(y), static_cast<float>(y)};
    // Only remembers that a quick action is possible and with which button; cursor_mode stays on
    // select until the pointer moves.
    if ((button == 1 || button == 2) && mode == CursorModeSelect) {
        quick_action = true;
        quick_action_button = button;
    }
    if ((mode == CursorModeSelect && button == 1) || zoom_mode(mode)) {
        drag_started = false;
        // For a zoom, drag_extent holds the box corners in map units, both at the press point, so
        // a click without movement is a box of zero size.
        drag_extent[0] = drag_extent[1] = map_x_of_pixel(view_, x);
        drag_extent[2] = drag_extent[3] = map_y_of_pixel(view_, y);
    } else if (mode == CursorModepan || (mode == CursorModeSelect && button == 2)) {
        drag_started = false;
        // For a pan, drag_extent holds the window as it was at the press. Each move is computed
        // from this fixed start, so errors do not add up over a long drag.
        drag_extent = view_.visible_window;
    }
}

// The figure is combined with the pixels beneath it, so drawing the same box a second time removes
// it. Corners and draw_width must therefore be unchanged between the drawing and the erasing call.
void GridViewer::draw_drag_box() {
    overlay_.end();
    draw_not_xor_figure(window_surface_.image, kRubberBox, drag_box[0], drag_box[2], drag_box[1], drag_box[3],
                        window_surface_.draw_width);
    present_window_surface();
}

void GridViewer::start_overview_pan(int16_t, int32_t x, int32_t y) {
    // The view is about to be rewritten for the full extent; handle_mouse_up needs these two
    // values to return to the former zoom.
    saved_zoom_scale = view_.zoom_scale;
    saved_pixel_size = view_.pixel_size;
    overview_last_x = x;
    overview_last_y = y;
    const MapRect& e = view_.layout_extent;
    // A copy, unlike e: visible_window is overwritten below, while the box is still computed from
    // the old window.
    const MapRect w = view_.visible_window;
    // Size of the old window in pixels of the full view: a window 250 wide in an extent of 1000,
    // on a picture of 800, gives 200.
    const double bw = (w[kXmax] - w[kXmin]) / (e[kXmax] - e[kXmin]) * view_.picture_width;
    const double bh = (w[kYmax] - w[kYmin]) / (e[kYmax] - e[kYmin]) * view_.picture_height;
    const double cx = (w[kXmin] + w[kXmax]) / 2, cy = (w[kYmin] + w[kYmax]) / 2;
    view_.zoom_scale = 1;
    view_.visible_window = e;
    fit_visible_window(view_);
    repaint_view();
    // pixel_size is now that of the full view, set by fit_visible_window. With cx 250, a left edge
    // at 0, pixel_size 1.25 and bw 200, the box runs from 200 - 100 = 100 to 300.
    drag_box[0] = static_cast<float>((cx - e[kXmin]) / view_.pixel_size - bw / 2);
    drag_box[1] = static_cast<float>(drag_box[0] + bw);
    drag_box[2] = static_cast<float>((e[kYmax] - cy) / view_.pixel_size - bh / 2);
    drag_box[3] = static_cast<float>(drag_box[2] + bh);
    cursor_mode = CursorOverViewPan;
    drag_started = false;
    // The width has to be set before the first draw_drag_box, because handle_mouse_move erases
    // that box by drawing it again with the current width.
    window_surface_.draw_width = 2;
    Picture_grid->setCursor(mode_cursor("pan"));
    draw_drag_box();
}

void GridViewer::handle_mouse_move(bool, int16_t button, int32_t x, int32_t y) {
    if (!grid_.image_shown || grid_.mouse_busy) return;
    grid_.mouse_busy = true;
    view_.cursor_x = map_x_of_pixel(view_, x);
    view_.cursor_y = map_y_of_pixel(view_, y);
    const bool line_mode = cursor_mode == CursorModeMeasure || cursor_mode == CursorModeProfile;
    if (!line_mode) {
        set_panel(6, "");
        set_panel(7, "");
    }
    // With a coordinate transform on, panels 4 and 5 show the transformed position. A line in
    // progress overwrites them at the end of this method with the plain map position.
    if (coord_transform_.on) {
        double tx = view_.cursor_x, ty = view_.cursor_y;
        transform_coord_point(coord_transform_, 1, tx, ty);
        set_panel(4, one_decimal(tx));
        set_panel(5, one_decimal(ty));
    }
    bool handle_drag = false;
    // True means a handle of the profile line is being dragged and the move is used up; the drag
    // and hover steps below are then skipped.
    if (line_mode) handle_drag = measure_profile_move(button, x, y);
    if (!handle_drag) {
        if (cursor_mode == CursorOverViewPan) {
            const int32_t dx = x - overview_last_x, dy = y - overview_last_y;
            if (dx != 0 || dy != 0) {
                // Draws the box at its old place to erase it, shifts all four edges by the
                // pointer's step, and draws it again. A zero step is left out, as nothing would
                // change.
                draw_drag_box();
                drag_box[0] += static_cast<float>(dx);
                drag_box[1] += static_cast<float>(dx);
                drag_box[2] += static_cast<float>(dy);
                drag_box[3] += static_cast<float>(dy);
                draw_drag_box();
                overview_last_x = x;
                overview_last_y = y;
                drag_started = true;
            }
        }
        // drag_box[1] and [3] hold the pointer position of the last handled move, so a repeated
        // event on the same pixel does no work.
        const bool moved = static_cast<float>(x) != drag_box[1] || static_cast<float>(y) != drag_box[3];
        if ((quick_action || ((button == 1 || button == 2) && (zoom_mode(cursor_mode) || cursor_mode == CursorModepan))) &&
            moved) {
            // First movement of a quick action: button 1 becomes a zoom-in box, button 2 a pan.
            // The mode change is temporary, and the release puts select back.
            if (quick_action && !drag_started) {
                if (quick_action_button == 1) {
                    cursor_mode = CursorModeZoomin;
                    rubber_.rubber_kind = kRubberBox;
                    rubber_.rubber_shape[2] = rubber_.rubber_shape[0];
                    rubber_.rubber_shape[3] = rubber_.rubber_shape[1];
                } else {
                    cursor_mode = CursorModepan;
                    rubber_.rubber_kind = kRubberCross;
                }
            }
            if (zoom_mode(cursor_mode)) {
                if (!drag_started) {
                    window_surface_.draw_width = 2;
                    Picture_grid->setCursor(mode_cursor(cursor_mode == CursorModeZoomin ? "zoomin" : "zoomout"));
                    drag_started = true;
                }
                drag_box[1] = static_cast<float>(x);
                drag_box[3] = static_cast<float>(y);
            } else if (cursor_mode == CursorModepan) {
                drag_box[1] = static_cast<float>(x);
                drag_box[3] = static_cast<float>(y);
                // The window moves against the drag in x and with it in y, since map y grows
                // upwards, so the map follows the pointer. At pixel_size 5, a drag of 40 right and
                // 10 down lowers both x limits by 200 and raises both y limits by 50.
                const double mx = (drag_box[1] - drag_box[0]) * view_.pixel_size;
                const double my = (drag_box[3] - drag_box[2]) * view_.pixel_size;
                view_.visible_window = {drag_extent[0] - mx, drag_extent[1] - mx, drag_extent[2] + my,
                                        drag_extent[3] + my};
                // The first movement of a pan changes the pointer and the window limits; rendering
                // begins with the second.
                if (drag_started) {
                    fit_visible_window(view_);
                    render_visible_image();
                } else {
                    Picture_grid->setCursor(mode_cursor("pan"));
                    drag_started = true;
                }
            }
            overlay_.end();
            rubber_.move_rubber_shape(x, y);
            present_window_surface();
        }
        // Without a button, the rubber shape follows the pointer only inside the picture, edges
        // included.
        if (button == 0 && x >= 0 && x <= picture_scale_width() && y >= 0 && y <= picture_scale_height()) {
            overlay_.end();
            rubber_.move_rubber_shape(x, y);
            present_window_surface();
        }
    }
    if (!line_mode) {
        set_panel(6, "");
        set_panel(7, "");
    }
    // While a line is being drawn, panels 1 and 2 keep its start point and the moving end goes to
    // panels 4 and 5.
    if (line_in_progress) {
        set_panel(4, one_decimal(view_.cursor_x));
        set_panel(5, one_decimal(view_.cursor_y));
    } else {
        set_panel(1, one_decimal(view_.cursor_x));
        set_panel(2, one_decimal(view_.cursor_y));
    }
    grid_.mouse_busy = false;
}

void GridViewer::handle_mouse_up(bool user_event, int16_t button, int32_t x, int32_t y) {
    if (!grid_.image_shown || grid_.mouse_busy) return;
    grid_.mouse_busy = true;
    // drag_box[0] and [2] are still the press point, so this tells a real drag from a click.
    const bool released_elsewhere = static_cast<float>(x) != drag_box[0] || static_cast<float>(y) != drag_box[2];
    if (cursor_mode == CursorModepan || (cursor_mode == CursorModeSelect && button == 2 && released_elsewhere)) {
        // Moves during a pan call only render_visible_image; the graphics items are redrawn once,
        // at the release.
        redraw_graphics_items();
        if (!profile_shown) {
            overlay_.end();
            rubber_.erase_rubber_shape(rubber_.rubber_kind, rubber_.rubber_shape, 0);
            present_window_surface();
        }
    }
    if (cursor_mode == CursorOverViewPan) {
        const MapRect& e = view_.layout_extent;
        // Converts the box centre back to map units, which needs the full view's pixel_size and so
        // must happen before the saved one is restored. A box from 140 to 340 at 1.25 and a left
        // edge of 0 gives 240 * 1.25 = 300.
        const double cx = (drag_box[0] + drag_box[1]) / 2.0 * view_.pixel_size + e[kXmin];
        const double cy = e[kYmax] - (drag_box[2] + drag_box[3]) / 2.0 * view_.pixel_size;
        view_.pixel_size = saved_pixel_size;
        double scale = saved_zoom_scale;
        zoom_to_scale(user_event, scale, cx, cy);
    }
    if (zoom_mode(cursor_mode)) {
        // Taken before the corners are replaced below, so w and h describe the box of the last
        // handled move. They carry a sign, negative when the drag went left or up.
        const float w = drag_box[1] - drag_box[0], h = drag_box[3] - drag_box[2];
        if (cursor_mode == CursorModeZoomin || w != 0 || h != 0) draw_drag_box();
        drag_box[1] = static_cast<float>(x);
        drag_box[3] = static_cast<float>(y);
        drag_extent[1] = view_.cursor_x;
        drag_extent[3] = view_.cursor_y;
        const double aw = std::fabs(drag_extent[1] - drag_extent[0]);
        const double ah = std::fabs(drag_extent[3] - drag_extent[2]);
        const MapRect& v = view_.visible_window;
        const auto scale = zoom_box_scale(cursor_mode == CursorModeZoomin, w, h, aw, ah, v[kXmax] - v[kXmin],
                                          v[kYmax] - v[kYmin], view_.zoom_scale, quick_action);
        // An empty result means no zoom for this box. Otherwise the view is centred on the middle
        // of the two map corners, which for a plain click is the clicked point.
        if (scale) {
            double s = *scale;
            zoom_to_scale(user_event, s, (drag_extent[0] + drag_extent[1]) / 2, (drag_extent[2] + drag_extent[3]) / 2);
        }
    }
    drag_started = false;
    if (profile_shown) {
        profile_release(x, y);
    } else if (cursor_mode != CursorModeMeasure && cursor_mode != CursorModeProfile) {
        rubber_.rubber_shape[2] = kNoPoint;
        rubber_.rubber_shape[3] = kNoPoint;
    }
    // While a profile is visible the temporary mode is left in place here; Picture_grid_MouseUp
    // ends it after raising its event.
    if (!profile_shown && (quick_action || cursor_mode == CursorOverViewPan)) {
        cursor_mode = CursorModeSelect;
        quick_action = false;
        Picture_grid->setCursor(Qt::CrossCursor);
    }
    grid_.mouse_busy = false;
}

// ---------------------------------------------------------------- selection and readout

bool GridViewer::select_items_in_box(int16_t, int32_t, int32_t) {
    const auto candidate = nearest_selectable_point(store_, view_.cursor_x, view_.cursor_y);
    if (!candidate) return false;
    // The nearest point alone is not enough: it must also lie within a square around the cursor
    // sized by pixel_size. A miss returns false, and the press goes on as a possible drag.
    if (!within_selection_square(*candidate, view_.cursor_x, view_.cursor_y, view_.pixel_size)) return false;
    quick_action = false;
    drag_started = false;
    ItemSelection& s = store_.selection;
    // Handles the previous mark while its point is still stored; after the assignments below the
    // old position is gone.
    if (s.shown) draw_box(s.point_x, s.point_y, 8);
    s.shown = true;
    s.point_x = candidate->x;
    s.point_y = candidate->y;
    s.item = candidate->item;
    s.vertex = candidate->vertex;
    draw_box(s.point_x, s.point_y, 8);
    set_panel(4, base::Format_integer(s.item, "0"));
    set_panel(5, base::Format_integer(s.vertex, "0"));
    set_panel(6, "");
    set_panel(7, "");
    // Passes pointers into the stored selection, not copies, so the values a receiver sees through
    // them change with the next selection.
    emit PointSelected(&s.item, &s.vertex);
    return true;
}

void GridViewer::show_cursor_readout() {
    const Readout r = read_cursor_value(grid_, view_.cursor_x, view_.cursor_y);
    // A failed read leaves both value and panel untouched. A value that is not available updates
    // the panel text but keeps the previous cursor_value.
    if (r.kind == ReadoutKind::Failed) return;
    if (r.kind != ReadoutKind::NotAvailable) view_.cursor_value = r.value;
    set_panel(3, readout_text(r));
}

// ---------------------------------------------------------------- measure, profile editing, sun

void GridViewer::start_measure_line(int32_t x, int32_t y) {
    drag_box = {static_cast<float>(x), static_cast<float>(x), static_cast<float>(y), static_cast<float>(y)};
    view_.cursor_x = map_x_of_pixel(view_, x);
    view_.cursor_y = map_y_of_pixel(view_, y);
    drag_extent = {view_.cursor_x, view_.cursor_x, view_.cursor_y, view_.cursor_y};
    line_in_progress = true;
    // Panels 1 and 2 hold the cursor position of the last ordinary move; copying them makes the
    // line start with both ends on the same point and a length of 0.
    set_panel(4, panel(1));
    set_panel(5, panel(2));
    set_panel(6, "0");
    set_panel(7, "0");
}

// A line takes two presses: the first starts it, the second fixes it. With a visible profile, the
// first press may instead grab a handle of the existing line, which is then dragged and let go in
// profile_release.
void GridViewer::measure_profile_press(int32_t x, int32_t y) {
    overlay_.end();
    if (!line_in_progress) {
        if (cursor_mode == CursorModeProfile && profile_shown) {
            // The code tells what was grabbed: 0 nothing, 1 the first end, 2 the second end, 3 the
            // whole line. measure_profile_move relies on these values.
            profile_handle = profile_line_hit_test(profile_, view_.cursor_x, view_.cursor_y, view_.pixel_size).code;
            if (profile_handle > 0) {
                handle_last_pixel = {x, y};
                rubber_.erase_rubber_shape(kRubberCross, rubber_.rubber_shape, 0);
                profile_line_to_pixels();
            }
        }
        rubber_.erase_rubber_shape(kRubberCross, rubber_.line_pixels, 0);
        rubber_.erase_rubber_shape(kRubberCross, rubber_.line_pixels, 2);
        if (profile_shown && profile_handle > 0) {
            line_in_progress = true;
            // The profile's own ends sit at indexes 1 and 2. They are reordered into the x, x, y,
            // y layout so that the drag changes a copy and profile_ stays as it was until the
            // release.
            drag_extent = {profile_.profile_x[1], profile_.profile_x[2], profile_.profile_y[1], profile_.profile_y[2]};
            rubber_.rubber_kind = kRubberLine;
            rubber_.rubber_shape = rubber_.line_pixels;
        } else {
            // No handle was hit, so the old line is erased and a new one starts at the press
            // point.
            rubber_.erase_rubber_shape(kRubberLine, rubber_.line_pixels, 0);
            start_measure_line(x, y);
            rubber_.rubber_shape = {static_cast<double>(x), static_cast<double>(y), static_cast<double>(x),
                                    static_cast<double>(y)};
        }
    } else {
        show_profile_panel(cursor_mode, x, y);
        // Keeps the stretched shape as the finished line before rubber_shape is reused for the
        // cross at the pointer.
        rubber_.line_pixels = rubber_.rubber_shape;
        rubber_.rubber_kind = kRubberCross;
        rubber_.rubber_shape[0] = x;
        rubber_.rubber_shape[1] = y;
    }
    present_window_surface();
}

// Returns true only for a handle drag. In the other cases it updates the line's figures or the
// hover marker and lets handle_mouse_move carry on.
bool GridViewer::measure_profile_move(int16_t button, int32_t x, int32_t y) {
    overlay_.end();
    if (line_in_progress && profile_handle > 0) {
        const int32_t dx = x - handle_last_pixel[0], dy = y - handle_last_pixel[1];
        if (dx != 0 || dy != 0) {
            PixelQuad& lp = rubber_.line_pixels;
            // Must be erased before the ends move, as lp is changed in place.
            rubber_.erase_rubber_shape(kRubberLine, lp, 0);
            handle_last_pixel = {x, y};
            // Handle 1 moves the first end, 2 the second, and 3 passes both tests and shifts the
            // whole line. The map ends follow in step: at pixel_size 5, a step of 10 right and 4
            // up adds 50 to x and 20 to y.
            if (profile_handle != 2) {
                lp[0] += dx;
                lp[1] += dy;
                drag_extent[0] += dx * view_.pixel_size;
                drag_extent[2] -= dy * view_.pixel_size;
            }
            if (profile_handle != 1) {
                lp[2] += dx;
                lp[3] += dy;
                drag_extent[1] += dx * view_.pixel_size;
                drag_extent[3] -= dy * view_.pixel_size;
            }
            rubber_.draw_rubber_shape(kRubberLine, lp, 0);
            present_window_surface();
        }
        return true;
    }
    if (line_in_progress) {
        drag_box[1] = static_cast<float>(x);
        drag_box[3] = static_cast<float>(y);
        drag_extent[1] = view_.cursor_x;
        drag_extent[3] = view_.cursor_y;
        const double dx = drag_extent[1] - drag_extent[0], dy = drag_extent[3] - drag_extent[2];
        profile_.line_length = std::sqrt(dx * dx + dy * dy);
        if (profile_.line_length > 0) {
            // Unit vector along the line: a step of 30 by 40 has length 50 and gives 0.6 and 0.8.
            // The test above keeps a zero length out of the division.
            profile_.line_ux = dx / profile_.line_length;
            profile_.line_uy = dy / profile_.line_length;
            double direction = 0;
            UTIL::segment_direction(drag_extent[0], drag_extent[2], view_.cursor_x, view_.cursor_y, direction);
            profile_.line_direction = direction;
            set_panel(6, one_decimal(profile_.line_length));
            set_panel(7, one_decimal(profile_.line_direction));
        } else {
            // On its start point the line has no direction: the panels keep their texts.
            profile_.line_ux = 0;
            // Together with the 0 above this is still a vector of length 1, so the pair stays
            // usable without a real direction.
            profile_.line_uy = 1;
        }
    } else if (profile_shown && cursor_mode == CursorModeProfile) {
        const ProfileHit hit = profile_line_hit_test(profile_, view_.cursor_x, view_.cursor_y, view_.pixel_size);
        if (hit.code == 0) {
            Picture_grid->setCursor(QCursor(Qt::CrossCursor));
            set_pointer_for_mode();
        } else {
            Picture_grid->setCursor(hit.code == 3 ? Qt::SizeAllCursor : Qt::SizeHorCursor);
        }
        const double length = profile_.line_length;
        if (grid_.image_is_raster) {
            if (profile_marker_shown) {
                // Drawn again at its old place to remove it, before profile_marker receives the
                // new position.
                draw_profile_marker();
                profile_marker_shown = false;
            }
            const double sw = Picture_profile->width(), sh = Picture_profile->height();
            // Along and across use the same scale, the panel width over the line length, with the
            // line at mid-height. For a length of 200 and a width of 400, along 50 gives x 100 and
            // across 10 lies 20 below the middle. A zero length cannot pass the range test below.
            const double mx = sw * hit.along / length;
            const double my = sh / 2 + sw * hit.across / length;
            if (hit.along > 0 && hit.along < length && my > 0 && my < sh) {
                profile_marker = {static_cast<float>(mx), static_cast<float>(my)};
                draw_profile_marker();
                profile_marker_shown = true;
            }
        } else if (hit.along > 0 && hit.along < length && std::fabs(hit.across) < 10 * view_.pixel_size) {
            // Reached for a non-raster grid when the pointer is within 10 pixels of the line, 50
            // map units at pixel_size 5. The marker is a vertical line across the whole y axis at
            // that distance along the profile.
            Graph_profile->BeforeMarker();
            const double low = Graph_profile->yaxismin(), high = Graph_profile->yaxismax();
            Graph_profile->DrawMarkerLine(hit.along, low, hit.along, high, 0xFF0000, 2);
            Graph_profile->Redraw(0);
        }
    }
    // Hover moves without a button are drawn by handle_mouse_move after this returns false, so
    // handling them here too would move the shape twice.
    if (button != 0) {
        rubber_.move_rubber_shape(x, y);
        present_window_surface();
    }
    return false;
}

void GridViewer::profile_release(int32_t x, int32_t y) {
    overlay_.end();
    // A release in another mode, such as a zoom or pan over a visible profile, may have changed
    // the view, so the line's pixels are computed anew from its map position and drawn again.
    if (cursor_mode != CursorModeProfile) {
        profile_line_to_pixels();
        rubber_.draw_rubber_shape(kRubberLine, rubber_.rubber_shape, 0);
        rubber_.rubber_kind = kRubberCross;
    } else if (line_in_progress && profile_handle > 0) {
        line_in_progress = false;
        rubber_.rubber_kind = kRubberCross;
        // Only now does the dragged position in drag_extent become the profile line; until the
        // release the drag worked on screen pixels and this copy.
        define_profile_line(drag_extent, profile_, profile_handle);
        // The profile and its end crosses are rebuilt only if the new line yields at least one
        // point.
        if (profile_.profile_point_count > 0) {
            compute_profile();
            profile_line_to_pixels();
            profile_handle = 0;
            rubber_.draw_rubber_shape(kRubberCross, rubber_.line_pixels, 0);
            rubber_.draw_rubber_shape(kRubberCross, rubber_.line_pixels, 2);
            rubber_.rubber_shape[0] = x;  // a cross at the release, which the next hover moves
            rubber_.rubber_shape[1] = y;
            rubber_.draw_rubber_shape(kRubberCross, rubber_.rubber_shape, 0);
        }
    }
    present_window_surface();
}

void GridViewer::sun_direction(int32_t x, int32_t y) {
    // The press is taken as a vector from the picture's centre, with y turned to point upwards.
    const float w = static_cast<float>(view_.picture_width), h = static_cast<float>(view_.picture_height);
    float dx = static_cast<float>(x) - w / 2;
    float dy = h / 2 - static_cast<float>(y);
    const float side = std::min(w, h);
    // Scaling by the shorter side makes the result independent of the window's shape, with half
    // that side giving 2. On an 800 by 600 picture, a press at x 550, y 300 gives dx = 150 / 600 *
    // 4 = 1 and dy = 0.
    if (side > 0) {
        dx = dx / side * 4;
        dy = dy / side * 4;
    }
    Module_Graph_Utils::vector_to_azimuth_inclination(dx, dy, colour_.sun_azimuth, colour_.sun_inclination);
    set_panel(4, one_decimal(colour_.sun_azimuth));
    set_panel(5, one_decimal(colour_.sun_inclination));
    set_panel(6, "");
    set_panel(7, "");
    // Comes last so that it runs with the new azimuth and inclination already stored in colour_.
    LoadGrid_entry(false);
}
