#pragma once
// OverlayDrawing: the overlay primitives of a GridViewer drawn onto a QImage
// surface (the back buffer, plainly, or the window surface with the not-XOR pen
// mix, where drawing a figure twice restores the pixels under it). Headless.
//
// Geometry: a map point (x, y) goes to the pixel (round((x - W.xmin) / P),
// round(H - (y - W.ymin) / P)), halves to even, for the visible window W, pixel
// size P and picture height H. Lines are clipped to W in map units
// (Cohen-Sutherland) and shapes whose extents miss W are skipped whole before
// anything becomes a pixel. Colours are 0x00BBGGRR; pens are solid; lines of
// width 1 leave out their last pixel (move-to/line-to drawing).
#include "gridview/viewer/ViewGeometry.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class QPainter;

namespace Tessaly {

// Outcode of a point against W widened by 0.001 on every side: 1 left, 2 right
// (else), plus 4 below, 8 above (else); 0 inside.
int32_t clip_outcode(double x, double y, const MapRect& w);
// Clips the segment to W (not widened): 0 accepted (end points moved onto the
// edges as needed, the moved flags set), -1 rejected.
int32_t clip_line_to_window(double& x1, double& y1, double& x2, double& y2, const MapRect& w, bool& first_moved,
                            bool& second_moved);
// Extent of the first n points (n >= 1).
void get_polyline_limits(int32_t n, std::span<const double> x, std::span<const double> y, double& xmin,
                         double& ymin, double& xmax, double& ymax);
// The marker half-size in map units: MarkerSize / Z for Z > 0, else MarkerSize, as a single.
float marker_half_size(int32_t marker_size, double zoom_scale);
// The four corners of draw_box's square (half-width bWid) around the map point.
std::array<QPoint, 4> draw_box_corners(const ViewState& view, double xp, double yp, int32_t box_width);
// QColor-ready red, green, blue of a 0x00BBGGRR colour.
QRgb rgb_of_colour(int32_t colour);

class OverlayPainter {
public:
    OverlayPainter();
    ~OverlayPainter();
    OverlayPainter(const OverlayPainter&) = delete;
    OverlayPainter& operator=(const OverlayPainter&) = delete;

    // The view the primitives map through; read at each call.
    void set_view(const ViewState* view) { view_ = view; }
    void set_draw_width(int32_t width) { draw_width_ = width; }
    void set_marker_size(int32_t size) { marker_size_ = size; }
    void set_font(const QFont& font) { font_ = font; }
    // The surface's vertical resolution in pixels per inch (the text height's R).
    void set_dpi(double dpi) { dpi_ = dpi; }

    // Makes `surface` the drawing target (not_xor: the window surface's pen
    // mix). A painter stays open on it between primitives; end() closes it and
    // must be called before the surface is copied or shown.
    void set_target(QImage* surface, bool not_xor);
    QImage* target() const { return target_; }
    bool target_is_not_xor() const { return not_xor_; }
    void end();

    void draw_clipped_line(double x1, double y1, double x2, double y2, int32_t colour, int32_t width);
    void draw_marker_symbol(double x, double y, int32_t marker, int32_t colour);
    void draw_marker_symbols(int32_t n, std::span<const double> x, std::span<const double> y, int32_t marker,
                             int32_t colour);
    void draw_polygon_shape(int32_t n, std::span<const double> x, std::span<const double> y, int32_t border,
                            int32_t fill, int32_t width);
    void draw_rectangle_shape(double x1, double y1, double x2, double y2, int32_t border, int32_t fill,
                              int32_t width);
    void draw_clipped_polyline(int32_t n, std::span<const double> x, std::span<const double> y, int32_t colour,
                               int32_t width);
    // Text from the left end of its base line, `angle` degrees anticlockwise,
    // character height round(size R / 72 P) pixels, in `colour`.
    void draw_text_string(double x, double y, float angle, float size, const std::string& text, int32_t colour);
    // The one-pixel black outline of draw_box; no fill.
    void draw_box(double xp, double yp, int32_t box_width);

private:
    QPainter* painter();
    QPoint pixel(double x, double y) const;
    bool extents_miss(int32_t n, std::span<const double> x, std::span<const double> y) const;
    void set_pen(int32_t colour, int32_t width);

    const ViewState* view_ = nullptr;
    int32_t draw_width_ = 1;
    int32_t marker_size_ = 5;
    QFont font_;
    double dpi_ = 96.0;
    QImage* target_ = nullptr;
    bool not_xor_ = false;
    std::unique_ptr<QPainter> painter_;
};

} // namespace Tessaly
