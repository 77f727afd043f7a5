/*
 * Turns window pixels into model positions and changes the view held in the caller's
 * SectionDefinition when the user pans, zooms or steps. AlongOffset and UpOffset are the view
 * centre's distance from the box centre in model units, and VisibleLength and VisibleHeight are
 * the extent on show. The click and rectangle zooms first move the centre using the old extent,
 * then scale the extent, then let clamp_or_reset bring the view back within the box. That order
 * matters, because the pixel position refers to the view as it was drawn.
 */
#include "app/sections/SectionWindowGeometry.h"

#include <algorithm>
#include <cmath>

#include "base/BasicNumbers.h"

namespace sections {

namespace {

constexpr double kLeastWidth = 200.0;
constexpr double kLeastHeight = 100.0;
constexpr double kClickZoom = 1.2;

// Callers also drop their 0.5 shift when the size is 0, so the whole term vanishes and the view
// centre remains.
double fraction_or_zero(double num, double den) { return den != 0.0 ? num / den : 0.0; }

// Clamps the pans into the box when zoomed in; otherwise back to the whole box.
// True when it went back to the whole box.
bool clamp_or_reset(SectionDefinition& sd) {
    // The size tests keep half_along and half_up from going negative; std::clamp needs a low bound
    // that is not above the high one. With Length 1000 and VisibleLength 400 the pan may run from
    // -300 to 300.
    if (sd.Zoom > 1.0f && sd.VisibleLength <= sd.Length && sd.VisibleHeight <= sd.SectionHeight) {
        const double half_along = sd.Length / 2.0 - sd.VisibleLength / 2.0;
        const double half_up = sd.SectionHeight / 2.0 - sd.VisibleHeight / 2.0;
        sd.AlongOffset = static_cast<float>(std::clamp<double>(sd.AlongOffset, -half_along, half_along));
        sd.UpOffset = static_cast<float>(std::clamp<double>(sd.UpOffset, -half_up, half_up));
        return false;
    }
    reset_to_whole_box(sd);
    return true;
}

// Limited before the cast, so a pan outside its range still gives a valid bar position.
std::int32_t bar_value(double v) { return static_cast<std::int32_t>(std::clamp(base::Round(v), 0.0, 256.0)); }

} // namespace

bool drawing_area_size(double W0, double H0, double e, double& w, double& h) {
    // Written as negated comparisons so that a NaN is refused too.
    if (!(W0 > 100.0) || !(H0 > 100.0) || !(e > 0.0) || !std::isfinite(e)) return false;
    // Keeps the area W0 x H0, not its sides: 800 x 600 with e = 3 gives h = 400 and w = 1200.
    h = std::sqrt(W0 * H0 / e);
    w = e * h;
    if (w < kLeastWidth) {
        h *= kLeastWidth / w;
        w = kLeastWidth;
    }
    // The factor is above 1, so w can only grow here and the least width set above still holds.
    if (h < kLeastHeight) {
        w *= kLeastHeight / h;
        h = kLeastHeight;
    }
    return std::isfinite(w) && std::isfinite(h);
}

bool section_can_be_laid_out(const SectionDefinition& sd) {
    return sd.Length > 0.0 && sd.VerticalRatio > 0.0 && sd.SectionHeight > 0.0;
}

void reset_to_whole_box(SectionDefinition& sd) {
    sd.Zoom = 1.0f;
    sd.AlongOffset = 0.0f;
    sd.UpOffset = 0.0f;
    sd.VisibleLength = static_cast<float>(sd.Length);
    sd.VisibleHeight = static_cast<float>(sd.SectionHeight);
}

std::array<double, 3> section_window_to_model(const SectionDefinition& sd, double width, double height, double x,
                                              double y, double offset) {
    // The fraction runs from -0.5 to 0.5 across the window. With width 800, x 600, VisibleLength
    // 400 and AlongOffset 50, a = 0.25 * 400 + 50 = 150. The height term is subtracted because y
    // runs downwards.
    const double a = (fraction_or_zero(x, width) - (width != 0.0 ? 0.5 : 0.0)) * sd.VisibleLength + sd.AlongOffset;
    const double u = sd.UpOffset - (fraction_or_zero(y, height) - (height != 0.0 ? 0.5 : 0.0)) * sd.VisibleHeight;
    // (-DirY, DirX) is the unit direction turned to the left: for a line along x, an offset of 10
    // adds 10 to y.
    return {a * sd.DirX + sd.CentreX - offset * sd.DirY, a * sd.DirY + sd.CentreY + offset * sd.DirX,
            u + sd.CentreZ};
}

std::array<double, 4> plan_window_to_model(const SectionDefinition& sd, double width, double height, double x,
                                           double y) {
    const double a = (fraction_or_zero(x, width) - (width != 0.0 ? 0.5 : 0.0)) * sd.VisibleLength + sd.AlongOffset;
    // The plan has no pan across the line, so it stays centred on it. PlanWidth 300 at Zoom 2
    // shows 150, and the top edge gives v = 75.
    const double across = sd.Zoom != 0.0f ? sd.PlanWidth / sd.Zoom : sd.PlanWidth;
    const double v = -(fraction_or_zero(y, height) - (height != 0.0 ? 0.5 : 0.0)) * across;
    return {a * sd.DirX + sd.CentreX - v * sd.DirY, a * sd.DirY + sd.CentreY + v * sd.DirX, sd.PlanLevel, v};
}

std::int32_t pan_bar_along(const SectionDefinition& sd) {
    const double range = sd.Length - sd.VisibleLength;
    // The pan runs over plus or minus half of range, which maps to 0..256. With Length 1000,
    // VisibleLength 600 and a pan of 100: 100 / 400 * 256 + 128 = 192.
    return bar_value(range != 0.0 ? sd.AlongOffset / range * 256.0 + 128.0 : 128.0);
}

std::int32_t pan_bar_up(const SectionDefinition& sd) {
    const double range = sd.SectionHeight - sd.VisibleHeight;
    // The sign is reversed because the bar's top, 0, stands for the highest view.
    return bar_value(range != 0.0 ? 128.0 - sd.UpOffset / range * 256.0 : 128.0);
}

double pan_along_of_bar(const SectionDefinition& sd, std::int32_t value) {
    // Rounding makes this an inexact inverse of pan_bar_along: with a range of 10, values 116 to
    // 140 all give 0.
    return base::Round((sd.Length - sd.VisibleLength) * (value - 128) / 256.0);
}

double pan_up_of_bar(const SectionDefinition& sd, std::int32_t value) {
    return base::Round((sd.SectionHeight - sd.VisibleHeight) * (128 - value) / 256.0);
}

bool pan_by_drag(SectionDefinition& sd, double start_along, double start_up, double dx, double dy, double width,
                 double height) {
    bool moved = false;
    // Measured from the pan at the drag's start, so dx must be the whole move since then, not the
    // move since the last event.
    const double along = start_along - fraction_or_zero(dx, width) * sd.VisibleLength;
    const double half_along = sd.Length / 2.0 - sd.VisibleLength / 2.0;
    // A pan past the limit is refused, not clamped, so the axis stays where it last was. Comparing
    // as float keeps rounding alone from counting as a move.
    if (along >= -half_along && along <= half_along && static_cast<float>(along) != sd.AlongOffset) {
        sd.AlongOffset = static_cast<float>(along);
        moved = true;
    }
    // Dragging down (dy > 0) shows what lies higher up.
    const double up = start_up - fraction_or_zero(-dy, height) * sd.VisibleHeight;
    const double half_up = sd.SectionHeight / 2.0 - sd.VisibleHeight / 2.0;
    if (up >= -half_up && up <= half_up && static_cast<float>(up) != sd.UpOffset) {
        sd.UpOffset = static_cast<float>(up);
        moved = true;
    }
    return moved;
}

ZoomOutcome zoom_by_click(SectionDefinition& sd, std::int32_t action, double x, double y, double width,
                          double height) {
    ZoomOutcome out;
    if (!(width > 0.0) || !(height > 0.0)) return out;
    // At Zoom 1 with Length 1000, a click at three quarters of the width pans to 250; the extent
    // then shrinks to 833.3 and the clamp cuts the pan to 83.3.
    sd.AlongOffset = static_cast<float>(sd.AlongOffset + (x / width - 0.5) * sd.VisibleLength);
    sd.UpOffset = static_cast<float>(sd.UpOffset - (y / height - 0.5) * sd.VisibleHeight);
    if (action == kActionZoomIn) {
        sd.Zoom = static_cast<float>(sd.Zoom * kClickZoom);
        sd.VisibleLength = static_cast<float>(sd.VisibleLength / kClickZoom);
        sd.VisibleHeight = static_cast<float>(sd.VisibleHeight / kClickZoom);
    } else {
        sd.Zoom = static_cast<float>(sd.Zoom / kClickZoom);
        sd.VisibleLength = static_cast<float>(sd.VisibleLength * kClickZoom);
        sd.VisibleHeight = static_cast<float>(sd.VisibleHeight * kClickZoom);
    }
    // Zooming goes on from click to click until the view falls back to the whole box.
    out.back_to_select = clamp_or_reset(sd);
    out.laid_out = true;
    return out;
}

ZoomOutcome zoom_by_rectangle(SectionDefinition& sd, std::int32_t action, double x0, double y0, double x1, double y1,
                              double width, double height) {
    ZoomOutcome out;
    if (!(width > 0.0) || !(height > 0.0)) return out;
    const double a = ((x0 + x1) / 2.0 / width - 0.5) * sd.VisibleLength + sd.AlongOffset;
    const double u = sd.UpOffset - ((y0 + y1) / 2.0 / height - 0.5) * sd.VisibleHeight;
    const double B = std::abs(x1 - x0) / width * sd.VisibleLength;
    const double E = std::abs(y0 - y1) / height * sd.VisibleHeight;
    // Tested before anything is written, so a refused rectangle leaves the view as it was.
    if (B < 1.0 || E < 1.0) return out;
    sd.AlongOffset = static_cast<float>(a);
    sd.UpOffset = static_cast<float>(u);
    const double fb = B / sd.VisibleLength, fe = E / sd.VisibleHeight;
    if (action == kActionZoomIn) {
        // The smaller fraction sets the zoom: half the width and a quarter of the height multiply
        // it by 4, while the extent becomes the rectangle itself.
        sd.Zoom = static_cast<float>(sd.Zoom / std::min(fb, fe));
        sd.VisibleLength = static_cast<float>(B);
        sd.VisibleHeight = static_cast<float>(E);
    } else {
        sd.Zoom = static_cast<float>(sd.Zoom * std::max(fb, fe));
        // Zooming out makes the old view fill the rectangle's share of the new one: with fractions
        // 0.5 and 0.25 the length doubles, the height grows fourfold and Zoom halves.
        sd.VisibleLength = static_cast<float>(static_cast<double>(sd.VisibleLength) * sd.VisibleLength / B);
        sd.VisibleHeight = static_cast<float>(static_cast<double>(sd.VisibleHeight) * sd.VisibleHeight / E);
    }
    out.back_to_select = true;
    clamp_or_reset(sd);
    out.laid_out = true;
    return out;
}

bool zoom_from_box(SectionDefinition& sd, double value, bool& reset) {
    reset = false;
    if (!std::isfinite(value)) return false;
    if (value < 1.0) {
        reset_to_whole_box(sd);
        reset = true;
    }
    // A value of 0 or less ends with the reset alone; 0.5 goes on from Zoom 1 and shows twice the
    // box each way.
    if (!(value > 0.0)) return reset;
    // Returns reset, not false, so that 0.9995 still has its reset laid out.
    if (std::abs(value - sd.Zoom) < 0.001) return reset;
    const double ratio = sd.Zoom / value;
    sd.VisibleLength = static_cast<float>(sd.VisibleLength * ratio);
    sd.VisibleHeight = static_cast<float>(sd.VisibleHeight * ratio);
    sd.Zoom = static_cast<float>(value);
    return true;
}

void step_section(SectionDefinition& sd, std::int32_t s) {
    // (DirY, -DirX) points to the right of the line: along x, a step of 10 with s = 1 lowers y by
    // 10. Both ends move alike, so length and direction hold.
    const float dx = static_cast<float>(sd.SectionStep) * static_cast<float>(sd.DirY) * static_cast<float>(s);
    const float dy = -static_cast<float>(sd.SectionStep) * static_cast<float>(sd.DirX) * static_cast<float>(s);
    sd.X1 += dx;
    sd.X2 += dx;
    sd.Y1 += dy;
    sd.Y2 += dy;
    // Taken from the moved ends, so the centre cannot drift away from the line.
    sd.CentreX = (sd.X1 + sd.X2) / 2.0;
    sd.CentreY = (sd.Y1 + sd.Y2) / 2.0;
}

} // namespace sections
