// Module_Graph_Utils: vector to sun azimuth and inclination.
#include "gridview/viewer/Module_Graph_Utils.h"

#include <cmath>

namespace Module_Graph_Utils {
namespace {
constexpr float kRadiansPerDegree = 0.017453292f;  // the factor the designs use
constexpr float kLongestVector = 0.995f;            // a longer vector would give inclination 0
} // namespace

void vector_to_azimuth_inclination(float east, float north, float& azimuth, float& inclination) {
    float a = east;
    float b = north;
    const float length = std::sqrt(a * a + b * b);
    if (length >= 1.0f) {
        a = a / length * kLongestVector;
        b = b / length * kLongestVector;
    }
    const float l = std::sqrt(a * a + b * b);
    if (!(l > 0.0f)) {
        azimuth = 90.0f;
        return;
    }
    if (std::fabs(b) > 0.0f) {
        const float h = std::atan(a / std::fabs(b)) / kRadiansPerDegree;
        float az = b > 0.0f ? h : 180.0f - h;
        if (az < 0.0f) az += 360.0f;
        azimuth = az;
    } else {
        azimuth = a >= 0.0f ? 90.0f : 270.0f;
    }
    inclination = l >= 1.0f ? 0.0f : std::atan(std::sqrt(1.0f - l * l) / l) / kRadiansPerDegree;
}

} // namespace Module_Graph_Utils
