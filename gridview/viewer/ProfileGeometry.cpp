// ProfileGeometry: profile line, hit test, sample positions and sampling.
#include "gridview/viewer/ProfileGeometry.h"

#include "numlib/include/quantrel.h"

#include <cmath>

namespace Tessaly {
namespace {
// Turns a mouse drag into a directed profile line, finds which part of it the pointer touches, and
// samples a grid along it for a graph. A ProfileLine's end points, unit vector and length must be
// set together, since the hit test and the picture mapping use all three. Sampling goes in order:
// positions first, then values at those positions, then statistics and the plot table from the
// values. The last function goes back from a graph distance to a map position.
constexpr double kHandlePixels = 10.0;       // the line's handles reach this far across it
constexpr double kMaxCellsPerColumn = 15.0;  // longest profile, in cells per grid column
constexpr double kEndTolerance = 0.01;       // cells a last sample may lie beyond the end
} // namespace

void define_profile_line(const std::array<double, 4>& drag_extent, ProfileLine& line, int32_t& profile_handle) {
    const double x1 = drag_extent[0], x2 = drag_extent[1], y1 = drag_extent[2], y2 = drag_extent[3];
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    line.line_length = std::isfinite(length) ? length : 0.0;
    // The negated comparison also catches a NaN length. The old end points stay in the arrays, so
    // the count of 0 is what marks them as unusable.
    if (!(length > 0) || !std::isfinite(length)) {
        line.line_ux = 0;
        line.line_uy = 1;
        line.profile_point_count = 0;
        return;
    }
    line.line_ux = dx / length;
    line.line_uy = dy / length;
    line.profile_point_count = 2;
    line.profile_x[1] = x1;
    line.profile_y[1] = y1;
    line.profile_x[2] = x2;
    line.profile_y[2] = y2;
    // The larger component decides the direction. A drag from (4, 8) to (10, 0) has unit vector
    // (0.6, -0.8), so y decides, the ends swap and the vector becomes (-0.6, 0.8).
    const double main = std::fabs(line.line_uy) >= std::fabs(line.line_ux) ? line.line_uy : line.line_ux;
    if (main < 0) {
        std::swap(line.profile_x[1], line.profile_x[2]);
        std::swap(line.profile_y[1], line.profile_y[2]);
        line.line_ux = -line.line_ux;
        line.line_uy = -line.line_uy;
        // The handle number follows its end point, so a user dragging one end still holds the same
        // end after the swap.
        if (profile_handle == 1) {
            profile_handle = 2;
        } else if (profile_handle == 2) {
            profile_handle = 1;
        }
    }
}

ProfileHit profile_line_hit_test(const ProfileLine& line, double x, double y, double pixel_size) {
    ProfileHit hit;
    if (line.profile_point_count != 2) return hit;
    const double ex = x - line.profile_x[1], ey = y - line.profile_y[1];
    // The dot product gives the distance along the line and the cross product the signed distance
    // to its right. Both are in map units because the direction has length 1.
    hit.along = ex * line.line_ux + ey * line.line_uy;
    hit.across = ex * line.line_uy - ey * line.line_ux;
    // With pixel_size 0.5 and length 100, across must stay below 5 and each end zone is 10 long:
    // along 95 gives 2, -5 still gives 1, and 112 gives 0.
    if (std::fabs(hit.across) < kHandlePixels * pixel_size) {
        const double tenth = line.line_length / 10;
        if (std::fabs(hit.along) < tenth) {
            hit.code = 1;
        } else if (std::fabs(hit.along - line.line_length) < tenth) {
            hit.code = 2;
        } else if (hit.along > 0 && hit.along < line.line_length) {
            hit.code = 3;
        }
    }
    return hit;
}

ProfilePosition profile_position_to_map(const ProfileLine& line, double x, double y, double sw, double sh) {
    ProfilePosition p;
    p.along = x / sw * line.line_length;
    // Dividing by sw here too keeps one scale for both axes. For length 1000 in a 200 x 100
    // picture, the point (50, 70) has along 250 and across 100.
    p.across = (y - sh / 2) / sw * line.line_length;
    p.map_x = line.profile_x[1] + p.along * line.line_ux + p.across * line.line_uy;
    p.map_y = line.profile_y[1] + p.along * line.line_uy - p.across * line.line_ux;
    return p;
}

bool profile_sample_positions(const ProfileLine& line, double dx, int32_t nx, ProfileSamples& samples) {
    samples = ProfileSamples{};
    const int32_t points = std::min(line.profile_point_count, kMaxProfilePoints);
    if (points < 1 || !(dx > 0) || !std::isfinite(dx)) return false;
    double total = 0;
    std::array<double, kMaxProfilePoints + 1> segment{};
    for (int32_t i = 1; i < points; ++i) {
        const double ddx = line.profile_x[i + 1] - line.profile_x[i];
        const double ddy = line.profile_y[i + 1] - line.profile_y[i];
        segment[i] = std::sqrt(ddx * ddx + ddy * ddy);
        total += segment[i];
    }
    // This bound comes before the reserve and the loop, so a tiny dx cannot ask for an enormous
    // number of samples. It also rejects a NaN or infinite total.
    if (!std::isfinite(total) || total / dx > kMaxCellsPerColumn * nx) return false;
    const double expected = std::nearbyint(total / dx + 1);
    samples.x.reserve(static_cast<size_t>(expected) + 1);
    samples.y.reserve(static_cast<size_t>(expected) + 1);
    double s = 0;
    for (int32_t i = 1; i < points; ++i) {
        const double length = segment[i];
        if (length > 0) {
            const double ux = (line.profile_x[i + 1] - line.profile_x[i]) / length;
            const double uy = (line.profile_y[i + 1] - line.profile_y[i]) / length;
            // The tolerance keeps the end sample when repeated adding of dx lands slightly past
            // the length.
            while (s <= length + kEndTolerance * dx) {
                samples.x.push_back(line.profile_x[i] + s * ux);
                samples.y.push_back(line.profile_y[i] + s * uy);
                s += dx;
            }
        }
        // What is left of the step carries into the next segment. With dx 4 and two segments of
        // 10, s stops at 12, so the second segment starts sampling at 2.
        s -= length;
    }
    samples.value.assign(samples.x.size(), kNoValue);
    return true;
}

int32_t sample_profile_values(const std::string& grid_file, const std::array<int32_t, 17>& int_header,
                              const std::array<double, 22>& real_header, ProfileSamples& samples) {
    // The library writes through a raw pointer, so value must be as long as x and y before the
    // call.
    samples.value.assign(samples.x.size(), kNoValue);
    if (samples.x.empty()) return 0;
    const int32_t source = 0;  // read the nodes from the named file
    int32_t mode = 1;          // values as they are
    const int32_t n = samples.count();
    int32_t status = 0;
    GEO_CELL_INTERPOLATION(&source, grid_file.c_str(), static_cast<int32_t>(grid_file.size()), int_header.data(),
                           real_header.data(), nullptr, &mode, &n, samples.x.data(), samples.y.data(),
                           samples.value.data(), &status);
    return status;
}

ProfileStatistics profile_statistics(const std::vector<float>& values) {
    ProfileStatistics s;
    double sum = 0;
    for (const float v : values) {
        // Written as a negated test so that NaN is skipped along with the nulls.
        if (!(v > kNullLimit)) continue;
        ++s.count;
        sum += v;
        if (v < s.minimum) s.minimum = v;
        if (v > s.maximum) s.maximum = v;
    }
    if (s.count > 0) s.mean = sum / s.count;
    return s;
}

PlotTable profile_plot_table(const ProfileSamples& samples, double dx) {
    PlotTable t;
    const size_t n = samples.value.size();
    t.x.resize(n + 1);
    t.y.resize(n + 1);
    t.x[0] = 1;
    t.y[0] = 0;
    for (size_t i = 1; i <= n; ++i) {
        t.x[i] = static_cast<double>(i - 1) * dx;
        t.y[i] = samples.value[i - 1];
    }
    return t;
}

GraphSamplePosition graph_position_to_sample(const ProfileSamples& samples, double distance, double dx) {
    GraphSamplePosition p;
    if (!(dx > 0) || !std::isfinite(distance)) return p;
    double c = std::trunc(distance / dx) + 1;
    double f = distance - (c - 1) * dx;
    // trunc rounds toward zero, so a negative distance leaves a negative remainder. For -0.5 with
    // dx 1, c goes from 1 to 0, which the range check then rejects.
    if (f < 0) {
        f += dx;
        c -= 1;
    }
    if (f > dx) {
        f -= dx;
        c += 1;
    }
    const int32_t n = samples.count();
    if (c < 1 || c > n) return p;
    const auto i = static_cast<size_t>(c) - 1;
    p.inside = true;
    p.sample = static_cast<int32_t>(c);
    p.x = samples.x[i];
    p.y = samples.y[i];
    // The last sample has no successor to move toward, so the position stays on it.
    if (p.sample < n) {
        p.x += (samples.x[i + 1] - samples.x[i]) * f / dx;
        p.y += (samples.y[i + 1] - samples.y[i]) * f / dx;
    }
    return p;
}

} // namespace Tessaly
