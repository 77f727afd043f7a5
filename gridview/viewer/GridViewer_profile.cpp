// GridViewer: the profile display: the end of a profile line, the sampled
// profile in Graph_profile, the picture raster's strip in Picture_profile and
// the readouts of both panels.
#include "gridview/viewer/GridViewer.h"

#include "gridview/viewer/Grapher.h"
#include "gridview/viewer/Module_general_utils.h"
#include "gridview/viewer/PictureBox.h"

#include "base/BasicNumbers.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "common/foundation/UTIL_numeric.h"

#include <QPainter>
#include <QToolBar>

#include <cmath>

using namespace Tessaly;

namespace {

constexpr int32_t kAxisSteps = 8;
constexpr int32_t kMarkerBlue = 0xFF0000;


} // namespace

void GridViewer::profile_line_to_pixels() {
    const PixelQuad pixels_of_line = {pixel_x_of_map(view_, profile_.profile_x[1]),
                                      pixel_y_of_map(view_, profile_.profile_y[1]),
                                      pixel_x_of_map(view_, profile_.profile_x[2]),
                                      pixel_y_of_map(view_, profile_.profile_y[2])};
    rubber_.rubber_shape = pixels_of_line;
    rubber_.line_pixels = pixels_of_line;
}

void GridViewer::show_profile_panel(int32_t mode, int32_t x, int32_t y) {
    if (!line_in_progress) {
        cursor_mode = CursorModeSelect;
        drag_started = false;
        quick_action = false;
        return;
    }
    line_in_progress = false;
    drag_box[1] = static_cast<float>(x);
    drag_box[3] = static_cast<float>(y);
    view_.cursor_x = x * view_.pixel_size + view_.visible_window[kXmin];
    view_.cursor_y = view_.visible_window[kYmax] - view_.pixel_size * y;
    drag_extent[1] = view_.cursor_x;
    drag_extent[3] = view_.cursor_y;
    if (mode == CursorModeDigitise) {
        overlay_.end();
        draw_not_xor_segment(window_surface_.image, drag_box[0], drag_box[2], drag_box[1], drag_box[3],
                             window_surface_.draw_width);
        present_window_surface();
        return;
    }
    window_surface_.draw_width = draw_width_;
    if (mode != CursorModeProfile) return;
    const int toolbar_width = Toolbar_Kestrin->width();
    const int panel_height = twips_to_pixels(kProfilePanelTwips);
    const QRect panel(Picture_grid->x(), Picture_grid->height() - panel_height, width() - toolbar_width, panel_height);
    Graph_profile->setGeometry(panel);
    Picture_profile->setGeometry(panel);
    define_profile_line(drag_extent, profile_, profile_handle);
    if (profile_.profile_point_count >= 1) {
        compute_profile();
        profile_line_to_pixels();
        profile_shown = true;
        profile_handle = 0;
    }
}

void GridViewer::compute_profile() {
    for (int k = 1; k <= kPanels; ++k) set_panel(k, "");
    if (profile_.profile_point_count < 1) return;
    if (grid_.image_is_raster) {
        draw_raster_profile();
        return;
    }
    const double dx = grid_.R(5);
    if (!profile_sample_positions(profile_, dx, grid_.I(8), samples_)) return;
    if (grid_.temp_grid_file.empty()) return;
    sample_profile_values(grid_.temp_grid_file, grid_.int_header, grid_.real_header, samples_);
    const ProfileStatistics stats = profile_statistics(samples_.value);
    if (stats.count > 0) {
        set_panel(1, base::Format(stats.mean, "0.0000"));
        set_panel(2, base::Format(stats.minimum, "0.0000"));
        set_panel(3, base::Format(stats.maximum, "0.0000"));
    }
    const PlotTable table = profile_plot_table(samples_, dx);
    Graph_profile->settitle("");
    Graph_profile->setdatanull(-1e32);
    Graph_profile->setcharttype(0);
    Graph_profile->setmarkersize(0);
    Graph_profile->setzoomenabled(false);
    int32_t status = 0;
    Graph_profile->SetData(status, table.x, table.y);
    float step = 1, low = 0, high = 0;
    Module_general_utils::calculate_axis_step(0.0f, static_cast<float>(samples_.count() * dx), kAxisSteps, step, low,
                                              high);
    Graph_profile->setxaxismin(low);
    Graph_profile->setxaxismax(high);
    Graph_profile->setxaxisstep(step);
    if (stats.count > 0) {
        // The axis-step routine leaves its limits as they are for a range of no
        // width: start them empty, so that a constant profile is seen below and
        // not left on the distance axis's limits.
        low = high = 0;
        Module_general_utils::calculate_axis_step(stats.minimum, stats.maximum, kAxisSteps, step, low, high);
    } else {
        // No sample has a value: an empty value axis of 0 to 1.
        step = 1;
        low = 0;
        high = 1;
    }
    if (!(high > low)) {
        // A profile of one constant value: an axis of one step around it.
        low = stats.minimum - step;
        high = stats.maximum + step;
    }
    Graph_profile->setyaxismin(low);
    Graph_profile->setyaxismax(high);
    Graph_profile->setyaxisstep(step);
    Graph_profile->Draw();
    Graph_profile->Redraw(0);
    Graph_profile->setVisible(true);
    Graph_profile->raise();
}

// The picture raster's strip along the line: every pixel of Picture_profile
// shows the bitmap pixel under its map position (the line along the middle
// row, as far across as along), then the middle row is marked with the not-XOR
// pen. Only the visible strip is drawn from the mapped bitmap.
void GridViewer::draw_raster_profile() {
    Picture_profile->setVisible(true);
    Picture_profile->raise();
    const int sw = std::max(1, Picture_profile->width()), sh = std::max(1, Picture_profile->height());
    profile_surface_ = QImage(sw, sh, QImage::Format_RGB32);
    profile_surface_.fill(Qt::white);
    double direction = 0;
    UTIL::segment_direction(profile_.profile_x[1], profile_.profile_y[1], profile_.profile_x[2],
                            profile_.profile_y[2], direction);
    profile_.line_direction = direction;
    const double xmin = grid_.R(1), ymax = grid_.R(4), dx = grid_.R(5), dy = grid_.R(6);
    if (grid_.bitmap_dc && grid_.bitmap_dc->valid() && dx > 0 && dy > 0 && profile_.line_length > 0) {
        const QImage& rows = grid_.bitmap_dc->rows_image();
        // Picture_profile (u, v) -> map (mx, my) -> bitmap column and row from
        // the top -> the image's own row order.
        const double l = profile_.line_length, ux = profile_.line_ux, uy = profile_.line_uy;
        const double x1 = profile_.profile_x[1], y1 = profile_.profile_y[1];
        // map x = x1 + u (l/sw) ux + (v - sh/2)(l/sw) uy;  map y = y1 + u (l/sw) uy - (v - sh/2)(l/sw) ux
        const double k = l / sw;
        const double ax = k * ux, bx = k * uy, cx = x1 - sh / 2.0 * k * uy;
        const double ay = k * uy, by = -k * ux, cy = y1 + sh / 2.0 * k * ux;
        // column = (mx - (xmin - dx/2)) / dx, top row = (ymax + dy/2 - my) / dy
        const double col_u = ax / dx, col_v = bx / dx, col_0 = (cx - (xmin - dx / 2)) / dx;
        const double row_u = -ay / dy, row_v = -by / dy, row_0 = (ymax + dy / 2 - cy) / dy;
        QTransform to_image;
        if (grid_.bitmap_dc->bottom_up()) {
            const double h = rows.height();
            to_image = QTransform(col_u, -row_u, col_v, -row_v, col_0, h - row_0);
        } else {
            to_image = QTransform(col_u, row_u, col_v, row_v, col_0, row_0);
        }
        bool invertible = false;
        const QTransform to_profile = to_image.inverted(&invertible);
        if (invertible) {
            QPainter p(&profile_surface_);
            p.setTransform(to_profile);
            p.drawImage(QPointF(0, 0), rows);
        }
    }
    QPainter p(&profile_surface_);
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    QPen pen{QColor(Qt::black)};
    pen.setWidth(3);
    p.setPen(pen);
    p.drawLine(QPointF(0, sh / 2.0), QPointF(sw, sh / 2.0));
    p.end();
    Picture_profile->update();
    profile_marker_shown = false;
}

void GridViewer::draw_profile_marker() {
    if (profile_surface_.isNull()) return;
    QPainter p(&profile_surface_);
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    p.fillRect(QRectF(profile_marker[0] - 10, profile_marker[1] - 10, 20, 20), QColor(Qt::black));
    p.end();
    Picture_profile->update();
}

void GridViewer::Graph_profile_position(int32_t* flag, double* distance, double* value) {
    if (picture_event_busy || grid_.mouse_busy) return;
    if (!flag || *flag != 0 || !distance || !value) return;
    const GraphSamplePosition at = graph_position_to_sample(samples_, *distance, grid_.R(5));
    set_panel(6, "");
    set_panel(7, "");
    if (!at.inside) {
        set_panel(1, "");
        set_panel(2, "");
        set_panel(3, "");
        return;
    }
    const std::string pattern = grid_.coord_format.empty() ? "0.000" : grid_.coord_format;
    set_panel(1, base::Format(at.x, pattern));
    set_panel(2, base::Format(at.y, pattern));
    set_panel(3, base::Format(*value, "0.0000"));
    Picture_grid_MouseMove(0, 0, pixel_x_of_map(view_, at.x), pixel_y_of_map(view_, at.y));
}

void GridViewer::Picture_profile_MouseMove(int16_t, int16_t, double x, double y) {
    if (picture_event_busy || grid_.mouse_busy) return;
    const ProfilePosition at =
        profile_position_to_map(profile_, x, y, Picture_profile->width(), Picture_profile->height());
    set_panel(6, "");
    set_panel(7, "");
    if (at.along < 0 || at.along > profile_.line_length) {
        set_panel(1, "");
        set_panel(2, "");
        set_panel(3, "");
        return;
    }
    const std::string pattern = grid_.coord_format.empty() ? "0.000" : grid_.coord_format;
    set_panel(1, base::Format(at.map_x, pattern));
    set_panel(2, base::Format(at.map_y, pattern));
    set_panel(3, "");
    Picture_grid_MouseMove(0, 0, pixel_x_of_map(view_, at.map_x), pixel_y_of_map(view_, at.map_y));
}
