// Numeric, angle and byte-order routines of UTIL (see UTIL_numeric.h).
#include "common/foundation/UTIL_numeric.h"

#include "base/BasicNumbers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <string>

namespace UTIL {

namespace {

// The decimal values of pi that the angle routines use; results depend on them.
constexpr double kPi = 3.14159265358979;
constexpr double kHalfPi = 1.570796326794895;
constexpr double kTwoPi = 6.28318530717958;
// segment_direction converts radians to degrees with this shorter value of pi.
constexpr double kShortPi = 3.1415926;
// A vector_angle x component of exactly 0 is replaced by this.
constexpr double kZeroSubstitute = 1e-9;
// A unit north component below this makes a segment read as due east or west.
constexpr double kEastWestThreshold = 0.01;

constexpr float kColourFull = 255.0f;
constexpr float kInt16Min = -32768.0f;
constexpr float kInt16Max = 32767.0f;

constexpr double kMantissaNibbleScale = 16.0;
constexpr double kByteScale = 256.0;
constexpr int kExponentBias = 1023;
constexpr uint8_t kSignBit = 128;

double sign_of(double v) {
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

// Bits of a 4-byte value as 4 characters, most significant byte first.
std::string four_bytes_text(uint32_t bits) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) {
        text[i] = static_cast<char>((bits >> (24 - 8 * i)) & 0xFFu);
    }
    return text;
}


// True when every "," of a text that passed IsNumeric groups the integer digits
// in threes after a first group of one to three. IsNumeric allows a "," only
// between digits of the integer part, so the integer part is all that is looked at.
bool proper_thousands_groups(const std::string& text) {
    const auto first_digit = text.find_first_of("0123456789");
    if (first_digit == std::string::npos) return true;
    const auto end = text.find_first_not_of("0123456789,", first_digit);
    const std::string integer_part = text.substr(first_digit, end - first_digit);
    std::size_t group_start = 0;
    for (std::size_t comma = integer_part.find(','); comma != std::string::npos;
         comma = integer_part.find(',', group_start)) {
        const std::size_t group = comma - group_start;
        if (group_start == 0 ? (group < 1 || group > 3) : group != 3) return false;
        group_start = comma + 1;
    }
    return group_start == 0 || integer_part.size() - group_start == 3;
}

} // namespace

// ---- byte order ---------------------------------------------------------------

void reverse_byte_array(std::span<uint8_t> bytes) {
    std::reverse(bytes.begin(), bytes.end());
}

double swap_bytes_double(double value) {
    auto bytes = std::bit_cast<std::array<uint8_t, 8>>(value);
    reverse_byte_array(bytes);
    return std::bit_cast<double>(bytes);
}

int32_t swap_bytes_long(int32_t value) {
    auto bytes = std::bit_cast<std::array<uint8_t, 4>>(value);
    reverse_byte_array(bytes);
    return std::bit_cast<int32_t>(bytes);
}

void double_to_ieee_bytes(double value, IeeeImage& bytes, int32_t reverse_flag) {
    bytes.fill(0);
    if (value == 0) {
        // Zero of either sign: eight zero bytes.
    } else if (!std::isnormal(value)) {
        // Infinities, not-a-number and subnormal values cannot be built by the
        // normalising loop below: take their own bit image.
        const uint64_t bits = std::bit_cast<uint64_t>(value);
        for (int i = 0; i < 8; ++i) {
            bytes[i] = static_cast<uint8_t>((bits >> (56 - 8 * i)) & 0xFFu);
        }
    } else {
        if (value < 0) {
            bytes[0] = kSignBit;
        }
        double m = std::fabs(value);
        int e = kExponentBias;
        while (m < 1) {
            m *= 2;
            --e;
        }
        while (m >= 2) {
            m /= 2;
            ++e;
        }
        bytes[0] = static_cast<uint8_t>(bytes[0] + e / 16);
        bytes[1] = static_cast<uint8_t>((e % 16) * 16);
        double f = (m - 1) * kMantissaNibbleScale;
        double whole = std::floor(f);
        bytes[1] = static_cast<uint8_t>(bytes[1] + static_cast<int>(whole));
        f -= whole;
        for (int i = 2; i < 8; ++i) {
            f *= kByteScale;
            whole = std::floor(f);
            bytes[i] = static_cast<uint8_t>(whole);
            f -= whole;
        }
    }
    if (reverse_flag < 0) {
        reverse_byte_array(bytes);
    }
}

void put_doubles_as_ieee_bytes(int32_t order, const IeeeValues& values, IeeeColumns& columns,
                               int32_t reverse_flag) {
    for (size_t k = 0; k < values.size(); ++k) {
        IeeeImage image{};
        double_to_ieee_bytes(values[k], image, reverse_flag);
        if (order != 1) {
            reverse_byte_array(image);
        }
        columns[k] = image;
    }
}

std::string number_to_four_bytes_text(float value, float scale) {
    if (scale > 0) {
        // The product is single precision, as both factors are.
        const float product = value * scale;
        return four_bytes_text(static_cast<uint32_t>(base::CLng(product)));
    }
    return four_bytes_text(std::bit_cast<uint32_t>(value));
}

// ---- angles and geometry -----------------------------------------------------------

double vector_angle(double dy, double& dx) {
    if (dx == 0) {
        dx = kZeroSubstitute;
    }
    const double r = std::fabs(dy) / std::fabs(dx);
    const double s = sign_of(dy);
    const double t = sign_of(dx);
    double angle = t * (s * std::atan(r) - kHalfPi) + kHalfPi;
    if (angle > kPi) {
        angle -= kTwoPi;
    }
    return angle;
}

double vector_angle(double dy, double&& dx) {
    double local = dx;
    return vector_angle(dy, local);
}

void segment_direction(double x1, double y1, double x2, double y2, double& direction) {
    double dy = y1 - y2;
    double dx = x2 - x1;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) {
        direction = 0;
        return;
    }
    dy /= length;
    dx /= length;
    if (std::fabs(dy) < kEastWestThreshold) {
        direction = dx > 0 ? 90.0 : -90.0;
        return;
    }
    direction = 90 + vector_angle(dy, dx) * 180 / kShortPi;
    if (direction > 180) {
        direction -= 360;
    }
}

double mean_angle_degrees(float a, float b) {
    float sum = a + b;
    if (std::fabs(a) > 90 && std::fabs(b) > 90 && a * b < 0) {
        sum = a > 0 ? sum + 360.0f : sum - 360.0f;
    }
    double mean = static_cast<double>(sum) / 2;
    if (mean < -180) {
        mean += 360;
    } else if (mean > 180) {
        mean -= 360;
    }
    return mean;
}

double arc_sine(double x) {
    if (std::fabs(x) >= 1) {
        return x < 0 ? -kHalfPi : kHalfPi;
    }
    return std::atan(x / std::sqrt(1 - x * x));
}

double arc_cosine(double x) {
    if (x >= 1) {
        return 0;
    }
    if (x <= -1) {
        return kPi;
    }
    return kHalfPi + std::atan(-x / std::sqrt(1 - x * x));
}

double point_line_distance(double x1, double y1, double x2, double y2, double x0, double y0) {
    const double length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (length > 0) {
        return (y0 * x2 + x1 * y2 + y1 * x0 - y1 * x2 - y2 * x0 - y0 * x1) / length;
    }
    return std::sqrt((x0 - x1) * (x0 - x1) + (y0 - y1) * (y0 - y1));
}

// ---- numbers and values ------------------------------------------------------------

float log10_abs(double value) {
    if (value == 0) {
        return 0.0f;
    }
    return static_cast<float>(std::log10(std::fabs(value)));
}

double log2_abs(float value) {
    return std::log(std::fabs(static_cast<double>(value))) / std::log(2.0);
}

double max_of(double a, double b) {
    return a > b ? a : b;
}

double min_of(double a, double b) {
    return a < b ? a : b;
}

int32_t rgb_from_unit_floats(float red, float green, float blue) {
    auto component = [](float c) -> int32_t {
        const float product = c * kColourFull;
        const float n = std::nearbyint(product);
        if (!(n >= kInt16Min && n <= kInt16Max)) {
            return 0;
        }
        return std::clamp(static_cast<int32_t>(n), 0, 255);
    };
    return component(red) + 256 * component(green) + 65536 * component(blue);
}

std::string yes_no_of_long(int32_t value) {
    return value != 0 ? "Yes" : "No";
}

std::string yes_no_of_integer(int16_t value) {
    return value != 0 ? "Yes" : "No";
}

int32_t is_true_long(int32_t value) {
    return value != 0 ? -1 : 0;
}

int16_t is_true_integer(int16_t value) {
    return value != 0 ? 1 : 0;
}

bool is_true_text(const std::string& text) {
    if (text == "0") {
        return false;
    }
    return !base::text_equal_nocase(text, "NO") && !base::text_equal_nocase(text, "FALSE");
}

std::optional<double> typed_number(const std::string& text) {
    if (!base::IsNumeric(text) || !proper_thousands_groups(text)) return std::nullopt;
    try {
        return base::try_CDbl(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace UTIL
