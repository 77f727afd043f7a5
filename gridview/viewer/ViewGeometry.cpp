// ViewGeometry: fit, zoom, wheel, resize and block geometry of the viewer.
#include "gridview/viewer/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace Tessaly {
namespace {

// Works out which part of the map the viewer shows and at what scale, mostly by changing a
// ViewState. Zoom 1 stands for the layout extent, which the layout step derives from the grid
// limits; zooming takes a smaller window about a centre, and fit_visible_window then widens it to
// the picture's shape and sets pixel_size. The wheel and box functions only return a proposed
// scale or centre and leave the state alone. The last two functions are independent of the view
// and convert coordinates through a two-point transform.
constexpr double kMaxZoom = 100.0;
constexpr double kBoxThreshold = 8.0;        // pixels: a smaller box is a click
constexpr double kWheelIn = 1.1;
constexpr double kWheelOut = 0.9;
constexpr double kDegreesPerRadian = 57.29577951;
constexpr float kRadiansPerDegree = 0.017453292f;

bool finite4(const MapRect& r) {
    return std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]) && std::isfinite(r[3]);
}

// Fix: truncation toward zero, kept in double so that far values cannot overflow.
double fix(double value) {
    return std::trunc(value);
}

// Direction angle of a unit vector (u, v) as the transform definition takes
// it: -atan2(v, u) in degrees, with +180 for a vector along -x.
double direction_angle(double u, double v) {
    if (u > 0) return -std::atan(v / u) * kDegreesPerRadian;
    if (u == 0) return v > 0 ? -90.0 : 90.0;
    // atan cannot tell opposite quadrants apart, so vectors pointing left are built from 180. For
    // (-0.6, 0.8) the arctangent is -53.13 degrees, a is 126.87 and the result -126.87.
    const double a = 180.0 - std::fabs(std::atan(v / u) * kDegreesPerRadian);
    return v > 0 ? -a : a;
}

} // namespace

// Requires finite limits and a strictly positive size, so callers may divide by the width or
// height.
bool usable_rect(const MapRect& r) {
    return finite4(r) && r[kXmax] > r[kXmin] && r[kYmax] > r[kYmin];
}

double map_x_of_pixel(const ViewState& v, double px) {
    return px * v.pixel_size + v.visible_window[kXmin];
}

double map_y_of_pixel(const ViewState& v, double py) {
    return v.visible_window[kYmax] - py * v.pixel_size;
}

double pixel_x_of_map(const ViewState& v, double x) {
    return (x - v.visible_window[kXmin]) / v.pixel_size;
}

// Measures from the bottom edge, while map_y_of_pixel measures from the top. The two are inverses
// only while the window's height equals picture_height * pixel_size.
double pixel_y_of_map(const ViewState& v, double y) {
    return v.picture_height - (y - v.visible_window[kYmin]) / v.pixel_size;
}

// The clamp comes before the cast because converting an out-of-range double to int32_t is
// undefined. In the default rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives
// 4.
int32_t round_pixel(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLimit = 1e9;
    return static_cast<int32_t>(std::nearbyint(std::clamp(value, -kLimit, kLimit)));
}

bool set_picture_layout_using_grid_limits(ViewState& v, MapRect limits, int32_t scale_width, int32_t scale_height) {
    if (!finite4(limits)) return false;
    int32_t w = v.picture_width;
    int32_t h = v.picture_height;
    if (h == 0) {
        w = scale_width;
        h = scale_height;
    }
    const float aspect = h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    const double width = limits[kXmax] - limits[kXmin];
    const double height = limits[kYmax] - limits[kYmin];
    const float c = (width > 0 && height > 0) ? static_cast<float>(width / height) : 1.0f;
    double p = 0, d = 0, e = 0;
    // The axis that fills the picture sets the scale, and the other is padded by d or e pixels per
    // side. Limits of 1000 x 250 in a 400 x 200 picture give p 2.5 and d 50, so 125 map units are
    // added below and above.
    if (c > aspect) {
        p = width / w;
        if (!(p > 0) || !std::isfinite(p)) return false;
        d = (h - height / p) / 2.0;
    } else {
        p = height / h;
        if (!(p > 0) || !std::isfinite(p)) return false;
        e = (w - width / p) / 2.0;
    }
    // The state is written only from here on, so a failed layout leaves it unchanged.
    v.picture_width = w;
    v.picture_height = h;
    v.picture_aspect = aspect;
    v.pixel_size = p;
    v.layout_extent = {limits[kXmin] - e * p, limits[kXmax] + e * p, limits[kYmin] - d * p, limits[kYmax] + d * p};
    // Zoom 0 or 1 means the whole layout is on show, so the window follows the new extent. A
    // zoomed window is kept as long as it is usable.
    if ((v.zoom_scale == 0 || v.zoom_scale == 1) || !usable_rect(v.visible_window)) {
        v.visible_window = v.layout_extent;
        v.zoom_scale = 1;
    }
    return true;
}

void fit_visible_window(ViewState& v) {
    MapRect& w = v.visible_window;
    if (v.picture_aspect != 0 && v.picture_width > 0 && v.picture_height > 0 && usable_rect(w)) {
        const float a = static_cast<float>((w[kXmax] - w[kXmin]) / (w[kYmax] - w[kYmin]));
        // The window only grows, so what was asked for stays visible. A 100 x 100 window in a 400
        // x 200 picture gets pixel_size 0.5 and a pad of 100 pixels, or 50 map units, on the left
        // and right.
        if (a > v.picture_aspect) {
            v.pixel_size = (w[kXmax] - w[kXmin]) / v.picture_width;
            const double pad = (v.picture_height - v.picture_width / a) / 2.0;
            w[kYmin] -= pad * v.pixel_size;
            w[kYmax] += pad * v.pixel_size;
        } else {
            v.pixel_size = (w[kYmax] - w[kYmin]) / v.picture_height;
            const double pad = (v.picture_width - a * v.picture_height) / 2.0;
            w[kXmin] -= pad * v.pixel_size;
            w[kXmax] += pad * v.pixel_size;
        }
        return;
    }
    v.zoom_scale = 1;
    v.visible_window = v.layout_extent;
}

void zoom_to_scale_window(ViewState& v, double& scale, double cx, double cy) {
    const MapRect& e = v.layout_extent;
    if (scale > 1 && std::isfinite(scale) && std::isfinite(cx) && std::isfinite(cy)) {
        v.view_centre_x = cx;
        v.view_centre_y = cy;
        double w = (e[kXmax] - e[kXmin]) / scale;
        double h = (e[kYmax] - e[kYmin]) / scale;
        const double a = v.picture_aspect;
        // Extends the side that is too short for the picture's aspect. An aspect of 0 skips the
        // division.
        if (a * h > w) {
            w = a * h;
        } else if (a != 0) {
            h = w / a;
        }
        v.visible_window = {cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2};
    } else {
        // scale is also an output: the caller gets 1 back when its value was not above 1 or an
        // input was not finite.
        scale = 1;
        v.visible_window = e;
        v.view_centre_x = (e[kXmin] + e[kXmax]) / 2;
        v.view_centre_y = (e[kYmin] + e[kYmax]) / 2;
    }
    // Set before the fit, whose fallback for an unusable window puts the zoom back to 1.
    v.zoom_scale = scale;
    fit_visible_window(v);
}

WheelStep wheel_step(const ViewState& v, bool keep, int32_t delta, int32_t column, int32_t row) {
    WheelStep step;
    // A delta of zero or less zooms in. Zooming out stops at 1, the full layout.
    step.zoom = delta <= 0 ? v.zoom_scale * kWheelIn : v.zoom_scale * kWheelOut;
    if (delta > 0 && step.zoom < 1) step.zoom = 1;
    const MapRect& w = v.visible_window;
    const double p = v.pixel_size;
    step.map_x = column * p + w[kXmin];
    step.map_y = w[kYmax] - row * p;
    if (!keep) {
        step.centre_x = step.map_x;
        step.centre_y = step.map_y;
    } else if (step.zoom > 1) {
        // The centre shifts by the fraction f of the pointer's offset from the picture's middle.
        // Going from zoom 2 to 2.2 gives f 0.1, so a pointer 100 pixels to the right shifts it by
        // 10 pixels' worth of map units; zooming out shifts it the other way. zoom_scale cannot be
        // 0 here, since step.zoom is then a multiple of it above 1.
        const double f = step.zoom / v.zoom_scale - 1;
        step.centre_x = (w[kXmin] + w[kXmax]) / 2 + p * f * (column - v.picture_width / 2.0);
        step.centre_y = (w[kYmin] + w[kYmax]) / 2 - p * f * (row - v.picture_height / 2.0);
    } else {
        step.centre_x = (w[kXmin] + w[kXmax]) / 2;
        step.centre_y = (w[kYmin] + w[kYmax]) / 2;
    }
    return step;
}

bool apply_image_limits(ViewState& v, const MapRect& window) {
    if (!usable_rect(window)) return false;
    v.visible_window = window;
    fit_visible_window(v);
    const double fitted = v.visible_window[kXmax] - v.visible_window[kXmin];
    // The zoom is taken from the fitted width because the fit may have widened the window. A
    // layout 1000 wide with a fitted window of 250 gives zoom 4.
    if (fitted > 0) v.zoom_scale = (v.layout_extent[kXmax] - v.layout_extent[kXmin]) / fitted;
    return true;
}

void follow_picture_resize(ViewState& v, int32_t scale_width, int32_t scale_height) {
    if (v.pixel_size > 0) {
        MapRect& w = v.visible_window;
        v.view_centre_x = (w[kXmin] + w[kXmax]) / 2;
        v.view_centre_y = (w[kYmin] + w[kYmax]) / 2;
        // Half the size change goes to each side, so the centre and the map scale stay put.
        // Growing from 400 to 500 pixels at pixel_size 2 adds 100 map units left and right. This
        // must use the old picture size, which is replaced only afterwards.
        const double grow_x = (scale_width - v.picture_width) * v.pixel_size / 2;
        const double grow_y = (scale_height - v.picture_height) * v.pixel_size / 2;
        w[kXmin] -= grow_x;
        w[kXmax] += grow_x;
        w[kYmin] -= grow_y;
        w[kYmax] += grow_y;
    }
    v.picture_width = scale_width;
    v.picture_height = scale_height;
}

std::optional<VisibleBlock> visible_block(ViewState& v, const std::array<double, 6>& nodes, int32_t nx, int32_t ny) {
    MapRect& w = v.visible_window;
    if (!finite4(w) || !(v.pixel_size > 0)) return std::nullopt;
    if (w[kXmax] == w[kXmin] || w[kYmax] == w[kYmin]) return std::nullopt;
    // Reversed limits are put in order in the caller's state itself, not in a copy.
    if (w[kXmax] < w[kXmin]) std::swap(w[kXmin], w[kXmax]);
    if (w[kYmax] < w[kYmin]) std::swap(w[kYmin], w[kYmax]);
    const double xmin = nodes[0], xmax = nodes[1], ymin = nodes[2], ymax = nodes[3], dx = nodes[4], dy = nodes[5];
    if (!(dx > 0 && dy > 0 && nx > 0 && ny > 0) || !std::isfinite(dx) || !std::isfinite(dy)) return std::nullopt;
    if (!(xmin < w[kXmax] && xmax > w[kXmin] && ymin < w[kYmax] && ymax > w[kYmin])) return std::nullopt;

    // First and last cells whose extent reaches into the window, one axis.
    const auto cells = [](double low, double high, double first, double step, int32_t count, double& c0,
                          double& c1) {
        // A node sits in the middle of its cell, hence the half step. With first 0 and step 10, a
        // window from 12 to 37 gives c0 1 (covering 5 to 15) and c1 4 (covering 35 to 45), before
        // the clamp to the grid.
        c0 = fix((low - first + step / 2) / step);
        if (first + (c0 - 0.5) * step > low) c0 -= 1;
        c0 = std::max(c0, 0.0);
        c1 = fix((high - first + step / 2) / step);
        if (first + (c1 + 0.5) * step < high) c1 += 1;
        c1 = std::min(c1, static_cast<double>(count) - 1);
    };
    double c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    cells(w[kXmin], w[kXmax], xmin, dx, nx, c0, c1);
    cells(w[kYmin], w[kYmax], ymin, dy, ny, r0, r1);
    if (c0 > c1 || r0 > r1) return std::nullopt;

    VisibleBlock b;
    b.c0 = static_cast<int32_t>(c0);
    b.c1 = static_cast<int32_t>(c1);
    b.r0 = static_cast<int32_t>(r0);
    b.r1 = static_cast<int32_t>(r1);
    const double p = v.pixel_size;
    // The edges are those of whole cells, so they may lie outside the picture; a window starting
    // at 12 over a cell starting at 5 gives left -7 at pixel_size 1. Rows count upward in y, so r1
    // gives the top edge.
    b.left = (xmin + (c0 - 0.5) * dx - w[kXmin]) / p;
    b.right = (xmin + (c1 + 0.5) * dx - w[kXmin]) / p;
    b.bottom = v.picture_height - (ymin + (r0 - 0.5) * dy - w[kYmin]) / p;
    b.top = v.picture_height - (ymin + (r1 + 0.5) * dy - w[kYmin]) / p;
    if (!(b.right - b.left >= 1) || !(b.bottom - b.top >= 1)) return std::nullopt;
    return b;
}

std::optional<double> zoom_box_scale(bool zoom_in, double w, double h, double aw, double ah, double window_w,
                                     double window_h, double zoom, bool quick_action) {
    // Both sides must exceed the threshold, and fabs accepts a drag in either direction. Without a
    // box, a quick action yields no scale at all.
    const bool box = std::fabs(w) > kBoxThreshold && std::fabs(h) > kBoxThreshold;
    std::optional<double> scale;
    if (zoom_in) {
        if (box) {
            // The smaller ratio keeps the whole box in view. A window of 100 x 50 and a box of 20
            // x 25 give ratios 5 and 2, so zoom 1.5 becomes 3; zooming out uses the larger inverse
            // ratio, here 0.5.
            scale = std::min(window_w / aw, window_h / ah) * zoom;
        } else if (!quick_action) {
            scale = 2 * zoom;
        }
        if (scale && *scale > kMaxZoom) scale = kMaxZoom;
    } else {
        if (box) {
            scale = std::max(aw / window_w, ah / window_h) * zoom;
        } else if (!quick_action) {
            scale = zoom > 2 ? zoom / 2 : 1.0;
        }
    }
    return scale;
}

int32_t define_coord_display_transform(CoordDisplayTransform& t, double x1, double y1, double s1, double t1,
                                       double x2, double y2, double s2, double t2, bool& grid_too_close,
                                       bool& display_too_close) {
    const double lg = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
    const double lm = std::sqrt((s1 - s2) * (s1 - s2) + (t1 - t2) * (t1 - t2));
    // Each pair of points must lie at least 1 unit apart to give a usable direction and scale.
    // Both flags are set before the return, and t keeps its old contents on failure.
    grid_too_close = !(lg >= 1) || !std::isfinite(lg);
    display_too_close = !(lm >= 1) || !std::isfinite(lm);
    if (grid_too_close || display_too_close) return -1;
    const double g = direction_angle((x2 - x1) / lg, (y2 - y1) / lg);
    const double m = direction_angle((s2 - s1) / lm, (t2 - t1) / lm);
    CoordDisplayTransform n;
    // Mapping (0, 0)-(10, 0) onto (0, 0)-(0, 20) gives angles 0 and -90, so the rotation is -90
    // and the scale 2.
    n.rotation = static_cast<float>(m - g);
    n.kx = n.ky = static_cast<float>(lm / lg);
    n.x0 = static_cast<float>(x1);
    n.y0 = static_cast<float>(y1);
    n.s0 = static_cast<float>(s1);
    n.t0 = static_cast<float>(t1);
    n.cos_r = static_cast<float>(std::cos(n.rotation * kRadiansPerDegree));
    n.sin_r = static_cast<float>(std::sin(n.rotation * kRadiansPerDegree));
    const double whole_degrees = std::nearbyint(static_cast<double>(n.rotation));
    // The transform is switched on only if it changes something. Rotation is judged in whole
    // degrees, and a full turn counts as none.
    n.on = n.x0 != n.s0 || n.y0 != n.t0 || std::fabs(n.kx - 1.0f) > 1e-6f || std::fabs(n.ky - 1.0f) > 1e-6f ||
           std::fmod(whole_degrees, 360.0) != 0.0;
    t = n;
    return 0;
}

void transform_coord_point(const CoordDisplayTransform& t, int32_t direction, double& x, double& y) {
    if (!t.on) return;
    const double c = t.cos_r, s = t.sin_r;
    // Direction -1 goes from the second system back to the first: shift, turn back, then divide by
    // the scale. Other values go forward. The differences are stored first because y still needs
    // the old x.
    if (direction == -1) {
        const double dx = x - t.s0, dy = y - t.t0;
        x = t.x0 + (c * dx - s * dy) / t.kx;
        y = t.y0 + (s * dx + c * dy) / t.ky;
    } else {
        const double a = (x - t.x0) * t.kx, b = (y - t.y0) * t.ky;
        x = t.s0 + c * a + s * b;
        y = t.t0 - s * a + c * b;
    }
}

} // namespace Tessaly
