/*
 * Does the arithmetic of the locator: it scales the world ranges into a plan panel and a side
 * panel, finds which part of the baseline lies under the mouse, and changes the section as that
 * part is dragged. fit_locator must run first, since the conversions and hit tests use its scales.
 * A drag goes from plan_handle or side_handle to start_baseline_drag, which saves the starting
 * values, and then to drag_baseline for each mouse position. Changes to the endpoints end in
 * derive_baseline, so that length and azimuth agree with them. Screen distances are in twips, the
 * rest in world units.
 */
#include "app/sections/LocatorGeometry.h"

#include "app/foundation/GRAFUTIL.h"
#include "base/BasicNumbers.h"

#include <algorithm>
#include <cmath>

namespace sections {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansToDegrees = 57.29577951;
constexpr double kHandleReach = 100.0;  // twips
constexpr double kLineReach = 50.0;     // twips

// A range of 0 (or less) widened to 1 around its middle.
void widen(double& lo, double& hi) {
    // Also catches a reversed range: both 5 to 5 and 8 to 2 become 4.5 to 5.5. The divisions by
    // dx, dy and dz in fit_locator rely on this.
    if (!(hi > lo)) {
        const double mid = (lo + hi) / 2.0;
        lo = mid - 0.5;
        hi = mid + 0.5;
    }
}

double sgn(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

} // namespace

// W and H are the size of the plan panel and Hs the height of the side panel. The plan keeps one
// scale for both axes, while the side view may stretch its heights.
void fit_locator(LocatorState& s, const ModelBox& model, double W, double H, double Hs) {
    // Only x and y decide whether the model's ranges are taken over; z then comes along with them.
    // A bad z range alone is just widened.
    if (s.x_min >= s.x_max || s.y_min >= s.y_max) {
        s.x_min = model.x_min, s.x_max = model.x_max;
        s.y_min = model.y_min, s.y_max = model.y_max;
        s.z_min = model.z_min, s.z_max = model.z_max;
    }
    widen(s.x_min, s.x_max);
    widen(s.y_min, s.y_max);
    widen(s.z_min, s.z_max);
    const double dx = s.x_max - s.x_min, dy = s.y_max - s.y_min, dz = s.z_max - s.z_min;
    const double am = dx / dy;
    const double ap = H > 0.0 ? W / H : am;
    // The tighter direction gets a margin of 50 and the other is centred. For W 2000, H 1500 and a
    // world of 1000 by 500, am is 2 and ap 1.33, so mx is 50, my is (1500 - 1900 / 2) / 2 = 275,
    // and both scales are 1.9.
    if (am >= ap) {
        s.mx = 50.0f;
        s.my = static_cast<float>((H - (W - 100.0) / am) / 2.0);
    } else {
        s.my = 50.0f;
        s.mx = static_cast<float>((W - (H - 100.0) * am) / 2.0);
    }
    s.plan_width = static_cast<float>(W - 2.0 * s.mx);
    s.sx = static_cast<float>(s.plan_width / dx);
    s.plan_height = static_cast<float>(H - 2.0 * s.my);
    s.sy = static_cast<float>(s.plan_height / dy);
    s.mz = 150.0f;
    s.sz = s.sx;
    double h = dz * s.sx;
    // The plan's scale is kept if the section fits with 150 above and below and fills enough of
    // the panel. At scale 1.9 a dz of 200 gives h 380: with Hs 1000 that stays, but with Hs 1500
    // half the panel exceeds 680, so h becomes 1200 and sz 6.
    if (h + 300.0 > Hs || Hs / 2.0 > h + 300.0) {
        h = Hs - 300.0;
        s.sz = static_cast<float>(h / dz);
    }
    s.side_height = static_cast<float>(h);
}

// World y grows upward and twips grow downward, so y is measured from y_max.
std::array<double, 2> plan_twips(const LocatorState& s, double x, double y) {
    return {(x - s.x_min) * s.sx + s.mx, (s.y_max - y) * s.sy + s.my};
}
std::array<double, 2> side_twips(const LocatorState& s, double x, double z) {
    return {(x - s.x_min) * s.sx + s.mx, (s.z_max - z) * s.sz + s.mz};
}
// Undoes the x part of plan_twips. A scale of zero, as before any fit, gives the edge of the range
// instead of a division by zero; world_y and world_z do the same with their upper edge.
double world_x(const LocatorState& s, double tx) {
    return s.sx != 0.0f ? static_cast<float>((tx - s.mx) / s.sx + s.x_min) : static_cast<float>(s.x_min);
}
double world_y(const LocatorState& s, double ty) {
    return s.sy != 0.0f ? static_cast<float>(s.y_max - (ty - s.my) / s.sy) : static_cast<float>(s.y_max);
}
double world_z(const LocatorState& s, double tz) {
    return s.sz != 0.0f ? static_cast<float>(s.z_max - (tz - s.mz) / s.sz) : static_cast<float>(s.z_max);
}

// Degrees clockwise from the +y direction, from -180 to 180. For (1, 1) the result is 45, for (1,
// -1) it is 135, and for (-1, -1) the sum is 225, which the wrap turns into -135.
double azimuth_of(double dx, double dy) {
    // Keeps the division defined: (1, 0) comes out as 90 and (0, 0) as 0.
    if (dy == 0.0)
        dy = 1e-9;
    const double r = std::atan(std::fabs(dx) / std::fabs(dy));
    double a = sgn(dy) * (sgn(dx) * r - kPi / 2.0) + kPi / 2.0;
    if (a > kPi)
        a -= 2.0 * kPi;
    return a * kRadiansToDegrees;
}

// Must follow each change of the endpoints, because the hit tests and clip_baseline read Length.
// It also sets the inclination to 90, so a baseline edited here gives a vertical section.
void derive_baseline(SectionDefinition& s) {
    const double dx = s.X2 - s.X1, dy = s.Y2 - s.Y1;
    s.Length = std::sqrt(dx * dx + dy * dy);
    s.LineAzimuth = azimuth_of(dx, dy);
    s.LineInclination = 90.0;
    s.derive_values();
}

std::int32_t plan_handle(const LocatorState& st, const SectionDefinition& s, double x, double y) {
    if (!(s.Length > 0.0))
        return kHandleNone;
    // j is the signed distance from the line and l the distance along it from the start, both in
    // world units; multiplying by sx turns them into twips for the reach tests.
    const double j = (x - st.start_x) * s.DirY - (y - st.start_y) * s.DirX;
    const double l = (x - st.start_x) * s.DirX + (y - st.start_y) * s.DirY;
    const double sx = st.sx;
    // Away from the line only the slab edges can be hit, half of PlanWidth to either side. With sx
    // 0.5 and PlanWidth 400, a j of 210 is 105 twips from the line but 5 from the edge, so the
    // edge is taken.
    if (sx * std::fabs(j) > kLineReach) {
        if (0.0 < l && l < s.Length && sx * std::fabs(std::fabs(j) - s.PlanWidth / 2.0) <= kLineReach)
            return kHandleSlabEdge;
        return kHandleNone;
    }
    // The ends are tested before the line and reach a little beyond it. On a very short line the
    // start wins over the end.
    if (sx * std::fabs(l) <= kHandleReach)
        return kHandleStart;
    if (sx * std::fabs(s.Length - l) <= kHandleReach)
        return kHandleEnd;
    if (0.0 < l && l < s.Length)
        return kHandleLine;
    return kHandleNone;
}

std::int32_t side_handle(const LocatorState& st, const SectionDefinition& s, double x, double z, bool plan_open) {
    if (!(s.Length > 0.0))
        return kHandleNone;
    // A product of zero or less means the point lies between the two limits in either order, so a
    // line running from high x to low x works too.
    if (!((s.X2 - x) * (s.X1 - x) <= 0.0 && (s.Bottom - z) * (s.Top - z) <= 0.0))
        return kHandleNone;
    // The order settles the corners: the ends win over top and bottom, and those win over the slab
    // level. What remains inside moves the whole box.
    if (st.sx * std::fabs(s.X1 - x) <= kHandleReach)
        return kHandleStartX;
    if (st.sx * std::fabs(s.X2 - x) <= kHandleReach)
        return kHandleEndX;
    if (st.sz * std::fabs(s.Top - z) <= kHandleReach)
        return kHandleTop;
    if (st.sz * std::fabs(s.Bottom - z) <= kHandleReach)
        return kHandleBottom;
    if (plan_open && st.sz * std::fabs(s.PlanLevel - z) <= kHandleReach)
        return kHandleSlabLevel;
    return kHandleBox;
}

void start_baseline_drag(LocatorState& st, const SectionDefinition& s, std::int32_t handle, double a, double b) {
    st.handle = handle;
    st.baseline_drag = handle != kHandleNone;
    // Handles numbered 10 or more have z as their second coordinate, the others y, so b goes into
    // the matching slot. drag_baseline reads slot 1 for the line and slot 2 for the box, and a new
    // handle must keep to this numbering.
    st.reference = {a, handle >= 10 ? 0.0 : b, handle >= 10 ? b : 0.0};
    st.saved_start_x = s.X1, st.saved_start_y = s.Y1, st.saved_end_x = s.X2, st.saved_end_y = s.Y2;
    st.saved_top = s.Top, st.saved_bottom = s.Bottom;
}

void drag_baseline(const LocatorState& st, SectionDefinition& s, double a, double b) {
    switch (st.handle) {
    case kHandleStart:
        s.X1 = a, s.Y1 = b;
        break;
    case kHandleEnd:
        s.X2 = a, s.Y2 = b;
        break;
    case kHandleLine:
        // Positions are worked out from the saved start and not from the last move, so rounding
        // does not build up. With a saved X1 of 40 and a reference of 100, an a of 130 gives 70.
        s.X1 = a + st.saved_start_x - st.reference[0];
        s.Y1 = b + st.saved_start_y - st.reference[1];
        s.X2 = a + st.saved_end_x - st.reference[0];
        s.Y2 = b + st.saved_end_y - st.reference[1];
        break;
    case kHandleSlabEdge:
        // The slab is symmetrical about the line, so its width is twice the mouse's distance from
        // it. The endpoints stay put, hence the return without derive_baseline.
        s.PlanWidth = std::fabs(2.0 * ((a - st.start_x) * s.DirY - (b - st.start_y) * s.DirX));
        return;
    case kHandleStartX:
        s.X1 = a;
        break;
    case kHandleEndX:
        s.X2 = a;
        break;
    case kHandleTop:
        // A mouse position at or below the bottom is ignored, which keeps Top above Bottom; the
        // case below mirrors this.
        if (b > s.Bottom)
            s.Top = b;
        break;
    case kHandleBottom:
        if (b < s.Top)
            s.Bottom = b;
        break;
    case kHandleBox:
        s.X1 = a + st.saved_start_x - st.reference[0];
        s.X2 = a + st.saved_end_x - st.reference[0];
        s.Top = b + st.saved_top - st.reference[2];
        s.Bottom = b + st.saved_bottom - st.reference[2];
        break;
    case kHandleSlabLevel:
        if (s.Bottom <= b && b <= s.Top)
            s.PlanLevel = b;
        return;
    default:
        return;
    }
    derive_baseline(s);
}

bool digitised_baseline(SectionDefinition& s, const ModelBox& model, const std::array<double, 2>& p1,
                        const std::array<double, 2>& p2) {
    // Two points less than 10 units apart are refused before anything in s changes.
    if (std::hypot(p2[0] - p1[0], p2[1] - p1[1]) < 10.0)
        return false;
    s.X1 = p1[0], s.Y1 = p1[1], s.X2 = p2[0], s.Y2 = p2[1];
    s.Top = model.z_max;
    s.Bottom = model.z_min;
    derive_baseline(s);
    if (s.VerticalRatio < 0.01)
        s.VerticalRatio = 1.0;
    // Zoom 1 without pan shows the whole new section, so the visible size is taken from the
    // lengths just derived.
    s.Zoom = 1.0f, s.AlongOffset = 0.0f, s.UpOffset = 0.0f;
    s.VisibleLength = static_cast<float>(s.Length);
    s.VisibleHeight = static_cast<float>(s.SectionHeight);
    section_windows().section_defined = true;
    // The default of 50 applies only when neither side has a thickness; a one-sided slab is kept.
    if (s.LeftThickness <= 0.0 && s.RightThickness <= 0.0)
        s.LeftThickness = s.RightThickness = 50.0;
    if (s.SectionStep <= 0.0)
        s.SectionStep = 50.0;
    // The plan settings copy the thicknesses and the step, so they must come after the defaults
    // above.
    s.PlanLevel = s.Top, s.PlanUp = s.LeftThickness, s.PlanDown = s.RightThickness;
    s.PlanStep = s.SectionStep, s.PlanWidth = s.SectionHeight;
    return true;
}

// Lengthens the baseline as well as cutting it: both ends are pushed out by d and then clipped to
// the locator's range. With model and locator both 0 to 1000 in x, a line along x from 400 to 500
// becomes 0 to 1000. On failure s is unchanged.
bool clip_baseline(SectionDefinition& s, const LocatorState& st, const ModelBox& model) {
    if (!(s.Length > 0.0))
        return false;
    const double d = 2.0 * std::max(model.x_max - model.x_min, model.y_max - model.y_min);
    double x1 = s.X1 - d * s.DirX, y1 = s.Y1 - d * s.DirY;
    double x2 = s.X2 + d * s.DirX, y2 = s.Y2 + d * s.DirY;
    double z1 = st.z_min, z2 = st.z_max;
    std::int32_t f1 = 0, f2 = 0;
    const std::int32_t r = GRAFUTIL::clip_segment_to_box(x1, x2, y1, y2, z1, z2, st.x_min, st.x_max, st.y_min,
                                                         st.y_max, st.z_min, st.z_max, f1, f2);
    if (r < 0 || !(std::hypot(x2 - x1, y2 - y1) > 0.0))
        return false;
    s.X1 = x1, s.Y1 = y1, s.X2 = x2, s.Y2 = y2;
    // Only the clipped x and y are used; the heights come from the model.
    s.Top = model.z_max;
    s.Bottom = model.z_min;
    derive_baseline(s);
    return true;
}

// World file text in six lines: pixel width, two zero rotations, negative pixel height, then the
// centre of the top left pixel. With half_w 500, scale 2 and px 1000, the width is 500 and a pixel
// 0.5, so a viewer_x of 3000 gives 3000 - 250 + 0.25 = 2750.25. A zero scale or pixel count gives
// zero sizes instead of a division by zero.
std::string plan_world_file_text(std::int32_t px, std::int32_t py, double half_w, double half_h, double scale,
                                 double viewer_x, double viewer_y) {
    const double ww = scale != 0.0 ? 2.0 * half_w / scale : 0.0;
    const double hw = scale != 0.0 ? 2.0 * half_h / scale : 0.0;
    const double pw = px > 0 ? ww / px : 0.0;
    const double ph = py > 0 ? hw / py : 0.0;
    std::string out;
    for (const std::string& line :
         {base::Format(pw, "0.0000000"), std::string("0"), std::string("0"), base::Format(-ph, "0.0000000"),
          base::Format(viewer_x - ww / 2.0 + pw / 2.0, "0.0000000"),
          base::Format(viewer_y + hw / 2.0 - ph / 2.0, "0.0000000")})
        out += line + "\r\n";
    return out;
}

} // namespace sections
