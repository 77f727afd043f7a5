#pragma once
// What the data side of a GridViewer needs of the control that holds it: one
// operation per need, named after the control's own operation. The GridViewer
// implements it; tests use a fake that records the calls. Headless: the only
// widget named here is the parent of the panels' dialogs, by pointer.
#include <array>
#include <cstdint>
#include <string>

class QWidget;

namespace Tessaly {

class ViewerDataHost {
public:
    // The panels that share the picture area.
    enum class Panel { colour_table, histogram, details };
    // The pointers of Picture_grid the data side sets.
    enum class Pointer { hourglass, crosshair };

    virtual ~ViewerDataHost() = default;

    // Repaints the view when the loaded flag is set (the control's Refresh).
    virtual void Refresh() = 0;
    // Renders the visible part of the bitmap and redraws the overlay.
    virtual void repaint_view() = 0;
    // Back to the plain image view: select mode, panels and profile hidden,
    // toolbar shown, then a new layout.
    virtual void show_image_view() = 0;
    // Zoom scale := 0, so that the next layout shows the whole picture.
    virtual void reset_zoom_scale() = 0;
    // Fits xmin, xmax, ymin, ymax into the picture (the picture extent).
    virtual void set_picture_layout_using_grid_limits(const std::array<double, 4>& limits) = 0;
    // Cursor mode by toolbar code (3 select ... 9 digitise).
    virtual void set_cursor_mode(bool from_user, int16_t code) = 0;
    // Releases the image surface, back buffer and background surface.
    virtual void release_memory_dcs() = 0;
    // Stops Timer_repaint.
    virtual void stop_repaint_timer() = 0;
    // Clears Picture_grid to white.
    virtual void clear_picture_grid() = 0;
    virtual void set_picture_pointer(Pointer pointer) = 0;
    // Hides the profile graph and picture and clears the shown and drag states.
    virtual void close_profile_display() = 0;
    // Sets both profile end points to the unset value -99999.
    virtual void forget_profile_line() = 0;
    // True while ClearAll runs.
    virtual bool clearing_all() const = 0;
    // A persisted property changed (its name as the container keeps it).
    virtual void PropertyChanged(const std::string& name) = 0;

    virtual bool panel_visible(Panel panel) const = 0;
    virtual void set_panel_visible(Panel panel, bool visible) = 0;
    // Opens the histogram panel ("Define Histogram"): toolbar hidden, panel laid
    // out for the control's size, histogram drawn, changed flag cleared, shown.
    virtual void open_histogram_panel() = 0;
    // The Image Details boxes' record changed: show it in the panel.
    virtual void details_boxes_changed() = 0;
    virtual void set_toolbar_visible(bool visible) = 0;
    // Text of status-bar panel 1..7.
    virtual void set_status_panel_text(int panel, const std::string& text) = 0;
    // True: ProgressBar shown (at 0) and StatusBar_coords hidden; false: the reverse.
    virtual void show_progress_bar(bool show) = 0;
    virtual void set_progress_value(int percent) = 0;
    // The widget that owns the panels' dialogs (the control).
    virtual QWidget* dialog_parent() = 0;
};

} // namespace Tessaly
