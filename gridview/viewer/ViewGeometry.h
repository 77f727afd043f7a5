#pragma once
// ViewGeometry: the map-to-picture geometry of a GridViewer, headless. The view
// state says which map rectangle the picture shows (the visible window V), at
// what zoom of the whole extent E, and one pixel size P for both axes:
//   map x = px P + V.xmin,   map y = V.ymax - py P   (pixels from the top left)
//   px = (x - V.xmin) / P,   py = H - (y - V.ymin) / P
// After every fit V is W x H pixels wide and high, so both conversions agree.
// Windows and extents are (xmin, xmax, ymin, ymax) at [0..3]. A rectangle that
// is empty or not finite is never fitted to: the operations below then keep or
// reset the view as for an empty one, so nothing divides by zero.
#include <array>
#include <cstdint>
#include <optional>

namespace Tessaly {

using MapRect = std::array<double, 4>;  // xmin, xmax, ymin, ymax
inline constexpr int kXmin = 0, kXmax = 1, kYmin = 2, kYmax = 3;

// "No point" in the viewer's pixel records.
inline constexpr double kNoPoint = -99999.0;

struct ViewState {
    MapRect layout_extent{};        // E: the whole picture at zoom scale 1
    MapRect visible_window{};       // V: what the picture shows now
    double zoom_scale = 1.0;        // Z: 1 = E shown, above 1 zoomed in, 0 = reset at the next fit
    double pixel_size = 0.0;        // P: map units per pixel
    int32_t picture_width = 0;      // W, pixels of Picture_grid when last fitted or laid out
    int32_t picture_height = 0;     // H
    float picture_aspect = 1.0f;    // A = W / H (1 when H is not positive)
    double view_centre_x = 0.0;     // centre set by the last zoom, pan, layout or replay
    double view_centre_y = 0.0;
    double cursor_x = 0.0;          // last cursor map position
    double cursor_y = 0.0;
    float cursor_value = 0.0f;      // grid value read at the last press
};

// True for a rectangle of finite values with xmax > xmin and ymax > ymin.
bool usable_rect(const MapRect& r);

// Pixel and map conversions of the conventions above.
double map_x_of_pixel(const ViewState& v, double px);
double map_y_of_pixel(const ViewState& v, double py);
double pixel_x_of_map(const ViewState& v, double x);
double pixel_y_of_map(const ViewState& v, double y);

// A real pixel coordinate as a whole number, halves to even; values beyond
// +-1e9 are held there and NaN gives 0 (pixels that far lie off any picture).
int32_t round_pixel(double value);

// Fits the picture to `limits` (set_picture_layout_using_grid_limits): takes
// W and H from the picture's scale size when H is still 0; A := W / H (1 when
// H <= 0); data aspect c := width / height when both are positive, else 1;
// c > A: the width governs (P := width / W, margins above and below), else the
// height (ties included). E := the limits widened by the margins. V := E and
// Z := 1 unless Z is neither 0 nor 1 and V is usable. Limits that are not
// finite, or whose governing range gives no positive pixel size, change
// nothing: false.
bool set_picture_layout_using_grid_limits(ViewState& v, MapRect limits, int32_t scale_width, int32_t scale_height);

// Widens V on one axis to the picture aspect and sets P from it; with no
// picture aspect (or no picture) or an unusable V: Z := 1 and V := E, P kept.
void fit_visible_window(ViewState& v);

// The window part of zoom_to_scale: with scale > 1 the centre becomes
// (cx, cy) and V the extent's size divided by the scale, stretched to A around
// it; otherwise scale := 1 (written back), V := E and the centre E's middle.
// Then Z := scale and V is fitted. A scale or centre that is not finite counts
// as a scale of 1.
void zoom_to_scale_window(ViewState& v, double& scale, double cx, double cy);

// One wheel step at pixel (column, row): the new zoom (Z x 1.1 for delta <= 0,
// Z x 0.9 for delta > 0 but at least 1), the map point (mx, my) under the
// pointer, and the new centre: the point itself when `keep` is false; when it
// is true and the new zoom is above 1, the window's centre moved by P f
// (column - W/2, -(row - H/2)) with f = Z'/Z - 1 (so the point drifts a little,
// as it always has); at zoom 1 the centre does not matter.
struct WheelStep {
    double zoom = 1.0;
    double centre_x = 0.0, centre_y = 0.0;
    double map_x = 0.0, map_y = 0.0;
};
WheelStep wheel_step(const ViewState& v, bool keep, int32_t delta, int32_t column, int32_t row);

// ImageLimits let: false (nothing changed) for an unusable window; else
// V := window, fitted, and Z := E's width / V's width when that is positive.
bool apply_image_limits(ViewState& v, const MapRect& window);

// The window follows a new picture size at the same map scale: with P > 0 the
// centre becomes V's middle and V grows (or shrinks) by (SW - W) P / 2 on each
// side in x and (SH - H) P / 2 in y; then W := SW and H := SH.
void follow_picture_resize(ViewState& v, int32_t scale_width, int32_t scale_height);

// The block of the rendered bitmap that the visible window shows and where it
// lands on the picture (render_visible_image, steps 4 to 7). `nodes` holds the
// node limits and spacings R(1..6) = xmin, xmax, ymin, ymax, dx, dy of an
// nx x ny grid whose bitmap row 0 is the northern row. A reversed window is
// swapped in `v`; nothing (nullopt) for an empty window, one that does not
// overlap the nodes, or a block smaller than a pixel on the picture.
struct VisibleBlock {
    int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;         // columns and rows (rows from the south)
    double left = 0, right = 0, top = 0, bottom = 0;  // destination on the picture, pixels
};
std::optional<VisibleBlock> visible_block(ViewState& v, const std::array<double, 6>& nodes, int32_t nx,
                                          int32_t ny);

// The zoom a finished zoom box or click gives (handle_mouse_up, zoom modes):
// box w x h pixels, aw x ah map units, window W x H map units. Zoom in: a box
// over 8 pixels both ways gives min(W/aw, H/ah) Z, a click 2 Z unless it ends a
// quick action; zoom out: a box gives max(aw/W, ah/H) Z, a click Z/2 (1 at Z <= 2)
// unless a quick action; at most 100. nullopt: no zoom.
std::optional<double> zoom_box_scale(bool zoom_in, double w, double h, double aw, double ah, double window_w,
                                     double window_h, double zoom, bool quick_action);

// The coordinate display transform: grid (map) coordinates to the coordinates
// shown to the user, from two point pairs. Parameters in single precision,
// arithmetic in double.
struct CoordDisplayTransform {
    bool on = false;
    float rotation = 0.0f;  // R, degrees
    float kx = 1.0f, ky = 1.0f;
    float x0 = 0.0f, y0 = 0.0f;  // grid origin
    float s0 = 0.0f, t0 = 0.0f;  // display origin
    float sin_r = 0.0f, cos_r = 1.0f;
};

// DefineCoordDisplayTransformD: grid points (x1, y1), (x2, y2) shown as
// (s1, t1), (s2, t2). `grid_too_close` / `display_too_close` report the two
// refusals (points less than 1 apart, or not finite); then -1 and the
// transform is unchanged. Otherwise 0; the transform is on unless it maps
// every point to itself (a rotation below half a degree counts as none).
int32_t define_coord_display_transform(CoordDisplayTransform& t, double x1, double y1, double s1, double t1,
                                       double x2, double y2, double s2, double t2, bool& grid_too_close,
                                       bool& display_too_close);
// TransformCoordPointD: direction -1 display to grid, any other grid to
// display; unchanged while the transform is off.
void transform_coord_point(const CoordDisplayTransform& t, int32_t direction, double& x, double& y);

} // namespace Tessaly
