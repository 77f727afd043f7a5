// Module_general_utils: axis steps, turned extents and small text routines.
#include "gridview/viewer/Module_general_utils.h"

#include "base/BasicNumbers.h"
#include "common/foundation/Module_QORVBUtils.h"

#include <array>
#include <cmath>

namespace Module_general_utils {
namespace {

constexpr double kDegreesPerRadian = 57.29577951;

// Steps the axis ends may move from the rounded multiples towards the range.
constexpr int kMostEndSteps = 64;

// Moving one member up the series 1, 1.2, 1.5, 2, 3, 5, 6, 8, 10 multiplies the
// step by these single-precision ratios in turn (4/3 and 5/3 as the singles
// 1.3333334 and 1.666667, which make 0..37 in 8 steps come out as 5.000001 to
// 40.000008, as plots always showed it); moving down divides.
constexpr std::array<float, 8> kUpRatios = {1.2f, 1.25f, 1.3333334f, 1.5f, 1.666667f, 1.2f, 1.3333334f, 1.25f};

// Nearest whole number, halves to even, in double precision.
double nearest(double value) {
    return std::nearbyint(value);
}

} // namespace

void calculate_axis_step(float minimum, float maximum, int32_t limit, float& step, float& axis_minimum,
                         float& axis_maximum) {
    step = 1.0f;
    if (!(maximum > minimum)) return;
    const float range = maximum - minimum;
    const double count_limit = limit;
    int member = 0;  // position of `step` in the series, 0 = a mantissa of 1
    const auto up = [&] {
        step = step * kUpRatios[static_cast<size_t>(member)];
        member = (member + 1) % 8;
    };
    // Grow while too many steps fit; a step that overflows ends the search.
    while (static_cast<double>(range) / step > count_limit && std::isfinite(step)) up();
    // Shrink while fewer steps fit and the next smaller member still fits.
    while (static_cast<double>(range) / step < count_limit) {
        const int below = (member + 7) % 8;
        const float smaller = step / kUpRatios[static_cast<size_t>(below)];
        if (!(smaller > 0.0f) || static_cast<double>(range) / smaller > count_limit) break;
        step = smaller;
        member = below;
    }
    // The rounded multiple lies within half a step (and the rounding of the
    // product) of the end, so a few steps reach it. A step below the spacing of
    // singles at the range's magnitude no longer moves the value: the walk has a
    // fixed number of steps, so it ends there too and stops where it is.
    float low = step * static_cast<float>(nearest(minimum / step));
    for (int walked = 0; walked < kMostEndSteps; ++walked) {
        if (!(low > minimum)) break;
        low -= step;
    }
    float high = step * static_cast<float>(nearest(maximum / step));
    for (int walked = 0; walked < kMostEndSteps; ++walked) {
        if (!(high < maximum)) break;
        high += step;
    }
    axis_minimum = low;
    axis_maximum = high;
}

void rotated_rectangle_extent(double x0, double x1, double y0, double y1, double dx, double dy, float angle,
                              double ax, double ay, double cx, double cy, double sx, double sy, bool snap,
                              double& xmin, double& xmax, double& ymin, double& ymax, int32_t& nx, int32_t& ny) {
    const float s = static_cast<float>(std::sin(angle / kDegreesPerRadian));
    const float c = static_cast<float>(std::cos(angle / kDegreesPerRadian));
    const std::array<std::array<double, 2>, 4> corners = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    bool first = true;
    for (const auto& corner : corners) {
        const double a = (corner[0] - cx) * sx;
        const double b = (corner[1] - cy) * sy;
        const double x = c * a + s * b + ax;
        const double y = -s * a + c * b + ay;
        if (first) {
            xmin = xmax = x;
            ymin = ymax = y;
            first = false;
        } else {
            if (x < xmin) xmin = x;
            if (x > xmax) xmax = x;
            if (y < ymin) ymin = y;
            if (y > ymax) ymax = y;
        }
    }
    if (dx > 0 && dy > 0) {
        if (snap) {
            xmin = std::floor((xmin - ax) / dx) * dx + ax;
            xmax = std::floor((xmax - ax) / dx) * dx + ax;
            ymin = std::floor((ymin - ay) / dy) * dy + ay;
            ymax = std::floor((ymax - ay) / dy) * dy + ay;
        }
        nx = base::CLng((xmax - xmin) / dx);
        ny = base::CLng((ymax - ymin) / dy);
    } else {
        nx = 0;
        ny = 0;
    }
}

std::string format_fixed_width(std::optional<double> value, int32_t width, int32_t decimals) {
    if (width < decimals + 1 || width <= 0 || decimals < 0 || !value) return {};
    std::string pattern = "0";
    if (decimals > 0) pattern = "0." + std::string(static_cast<size_t>(decimals), '0');
    std::string text = base::Format(static_cast<float>(std::fabs(*value)), pattern);
    if (*value < 0) text = "-" + text;
    const auto w = static_cast<size_t>(width);
    if (text.size() > w) return std::string(w, '*');
    return std::string(w - text.size(), ' ') + text;
}

std::string split_at_text(const std::string& separator, const std::string& text, std::string& rest) {
    const std::string t = base::Trim(text);
    const size_t k = separator.empty() ? std::string::npos : t.find(separator);
    if (k == std::string::npos) {
        rest.clear();
        return t;
    }
    rest = k + 1 < t.size() ? base::Trim(t.substr(k + 1)) : std::string();
    return k == 0 ? std::string() : base::Trim(t.substr(0, k));
}

int16_t red_of(int32_t colour) {
    return static_cast<int16_t>(colour & 255);
}

int16_t green_of(int32_t colour) {
    return static_cast<int16_t>((colour / 256) & 255);
}

int16_t blue_of(int32_t colour) {
    return static_cast<int16_t>((colour / 65536) & 255);
}

void trim_nul_string(std::string& text) {
    text = Module_QORVBUtils::trim_to_nul(text);
}

} // namespace Module_general_utils
