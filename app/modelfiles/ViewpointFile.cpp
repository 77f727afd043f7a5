// Viewpoint files: the view, clip planes and light direction.
#include "app/modelfiles/ViewpointFile.h"

#include <cmath>

#include "app/modelfiles/DisplayListFile.h"
#include "app/modelfiles/OpenGL_binary_models_clip.h"
#include "app/modelfiles/TextLines.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/ViewLighting.h"
#include "app/scene/ViewRecord.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

namespace modelfiles {

namespace {

constexpr float kSmallestScale = 0.0001f;
constexpr double kInclinationPeriod = 180.0;
constexpr double kAzimuthPeriod = 360.0;

// Four decimals limit what survives a round trip: a scale of 0.03 is written as 33.3333 and comes
// back as about 0.03000003.
std::string fixed4(double value) { return base::Format(value, "0.0000"); }

std::string pair_line(const view3d::ClipPair& pair) {
    return base::Trim(base::Str_round_trip(pair.clip_min)) + " " + base::Trim(base::Str_round_trip(pair.clip_max));
}

// The values of one line's fields.
template <std::size_t N>
std::array<double, N> values_of(std::string line) {
    // The line is passed by value, so taking tokens off it leaves the caller's string whole. The
    // result depends on the tokens being taken in order, the first into v[0].
    std::array<double, N> v{};
    for (double& value : v) value = leading_number(Module_QORVBUtils::next_token(line));
    return v;
}

// Whole degrees (halves to even) modulo the period, the sign kept.
float whole_degrees(float degrees, double period) {
    // std::fmod of an infinity is NaN, so values that are not finite become 0 before they get
    // there.
    if (!std::isfinite(degrees)) return 0.0f;
    // Rounding comes before the modulo, so 359.6 with period 360 becomes 360 and then 0, never a
    // full turn. With period 180, -190.4 becomes -190 and then -10; 2.5 becomes 2.
    return static_cast<float>(std::fmod(std::nearbyint(static_cast<double>(degrees)), period));
}

// Both clip values are computed anew from the slider positions and the former ones are
// overwritten: lower limit -50, step 0.5 and position 10 give -45. Step and positions must
// therefore be current for this axis before the call.
void onto_steps(view3d::ClipPair& pair) {
    pair.clip_min = pair.lower_limit + pair.min_position * static_cast<double>(pair.step);
    pair.clip_max = pair.lower_limit + pair.max_position * static_cast<double>(pair.step);
}

} // namespace

std::string viewpoint_text() {
    const view3d::ViewRecord& v = view3d::current_view();
    const view3d::ViewSize& size = view3d::view_size();
    const view3d::ClipPlaneState& clip = view3d::clip_plane_state();
    const view3d::ViewLighting& light = view3d::view_lighting();
    std::string text = std::string(kViewpointMarker) + " \r\n";
    text += std::to_string(size.view_width) + " " + std::to_string(size.view_height) + "\r\n";
    // The reciprocal is stored, so 0.02 is written as 50.0000. A scale of 0 is written as 0 to
    // avoid the division, and the reader maps that back to 0.
    text += fixed4(v.scale != 0.0f ? 1.0 / v.scale : 0.0) + "\r\n";
    text += fixed4(v.Distance) + " " + fixed4(v.PanX) + " " + fixed4(v.PanY) + " " + fixed4(v.PanZ) + "\r\n";
    text += fixed4(v.Rotation[0]) + " " + fixed4(v.Rotation[1]) + " " + fixed4(v.Rotation[2]) + " " +
            fixed4(v.Rotation[3]) + "\r\n";
    // The order left-right, front-back, top-bottom must match the pairs array in
    // read_viewpoint_file, since the lines carry no labels.
    text += pair_line(clip.left_right) + "\r\n";
    text += pair_line(clip.front_back) + "\r\n";
    text += pair_line(clip.top_bottom) + "\r\n";
    text += fixed4(light.LightDirectionInclination) + " " + fixed4(light.LightDirectionAzimuth) + "\r\n";
    return text;
}

void write_viewpoint_file(const std::string& path) { base::write_file_atomic(path, viewpoint_text()); }

void read_viewpoint_file(const std::string& path, std::int32_t& status) {
    TextLines lines(path);
    bool found = false;
    while (!lines.ended() && !found) found = lines.read().find(kViewpointMarker) != std::string::npos;
    if (!found || lines.ended()) {
        platform::ui().message_box(kWrongTextFormat, platform::vbOKOnly, "");
        status = -1;
        return;
    }
    // Success is set before any value is taken. A file that ends early still gives status 0, and
    // the values stored up to that point stay in the view.
    status = 0;
    view3d::ViewRecord& v = view3d::current_view();
    view3d::ClipPlaneState& clip = view3d::clip_plane_state();
    // Each line is taken only when another line follows it.
    lines.read();  // the view size: the view keeps its own
    if (lines.ended()) return;
    const std::string scale_line = lines.read();
    if (lines.ended()) return;
    const double reciprocal = values_of<1>(scale_line)[0];
    v.scale = reciprocal != 0.0 ? static_cast<float>(1.0 / reciprocal) : 0.0f;
    const std::string view_line = lines.read();
    if (lines.ended()) return;
    const auto view = values_of<4>(view_line);
    v.Distance = static_cast<float>(view[0]);
    v.PanX = static_cast<float>(view[1]);
    v.PanY = static_cast<float>(view[2]);
    v.PanZ = static_cast<float>(view[3]);
    const std::string rotation_line = lines.read();
    if (lines.ended()) return;
    const auto rotation = values_of<4>(rotation_line);
    v.Rotation = {rotation[0], rotation[1], rotation[2], rotation[3]};
    view3d::ClipPair* pairs[3] = {&clip.left_right, &clip.front_back, &clip.top_bottom};
    for (view3d::ClipPair* pair : pairs) {
        const std::string clip_line = lines.read();
        // When the file ends with this line its two values are dropped, while the pairs of the
        // earlier lines are already stored.
        if (lines.ended()) return;
        const auto limits = values_of<2>(clip_line);
        pair->clip_min = limits[0];
        pair->clip_max = limits[1];
    }
    const auto light = values_of<2>(lines.read());
    view3d::view_lighting().LightDirectionInclination = static_cast<float>(light[0]);
    view3d::view_lighting().LightDirectionAzimuth = static_cast<float>(light[1]);
    view3d::view_lighting().LightingApplied = 0;
}

void settle_viewpoint() {
    view3d::ViewLighting& light = view3d::view_lighting();
    light.LightDirectionInclination = whole_degrees(light.LightDirectionInclination, kInclinationPeriod);
    light.LightDirectionAzimuth = whole_degrees(light.LightDirectionAzimuth, kAzimuthPeriod);
    view3d::ClipPlaneState& clip = view3d::clip_plane_state();
    // Each axis has its step set just before onto_steps multiplies by it.
    OpenGL_binary_models::set_clip_step_y();
    onto_steps(clip.front_back);
    OpenGL_binary_models::set_clip_step_x();
    onto_steps(clip.left_right);
    OpenGL_binary_models::set_clip_step_z();
    onto_steps(clip.top_bottom);
    view3d::ViewRecord& v = view3d::current_view();
    // The negated comparison also catches NaN, which a plain "<=" test would let through.
    if (!(v.scale > kSmallestScale)) v.scale = 1.0f;
    clip.active_member = -1;
}

} // namespace modelfiles
