// Colour zone tables: a stretch read from a zone table (.zon), a colour scale or
// palette (.awc) or a binary histogram file, in place of the grid's own
// histogram equalisation.
//
//   .zon   "{ZONE ... RED GREEN BLUE}" (or CYN MAG YEL, BLK optional), then one
//          zone per line: its value and its colours; the last zone is replaced by
//          an extrapolation so the top zone is as wide as the one below
//   .awc   [AGSCOLORSCALE] with Minimum, Maximum, Logarithmic and Connections
//          "x,y:x,y..." (a not-a-knot cubic spline of up to 16 points), or
//          [INFORMATION] with a [palette] section of 255 three-line entries
//   other  binary, little-endian: int16 version 1, float low, float high, 4096
//          int32 table entries, then (when the file is 32778 bytes or more) 4096
//          int32 histogram counts
// Every zone gets the same share of the 4096 colour levels.
#include "common/georef/Module_image_utils.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "common/foundation/BlankTrim.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_text.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace Module_image_utils {

namespace {

using blank_trim::trim;

constexpr const char* kZonFormat = "This zon table does not the correct format";
constexpr const char* kAwcFormat = "This awc table does not the correct format";
constexpr const char* kBinaryFormat = "This histogram file is not the correct format for a non-raster file";
constexpr size_t kMaxZones = 64384;
constexpr int kMaxScalePoints = 16;
constexpr int kScaleZones = 255;
constexpr size_t kHistogramFileWithTable = 2 + 4 + 4 + 4 * kLevels;         // 16394
constexpr size_t kHistogramFileWithCounts = kHistogramFileWithTable + 4 * kLevels;  // 32778

// A rejection whose message has been shown.
struct Rejected {};

void reject(const char* text) {
    platform::ui().message_box(text, platform::vbOKOnly, "");
    throw Rejected{};
}

bool at_end(std::istream& in) { return in.peek() == std::char_traits<char>::eof(); }

// Trimmed lines until one is not empty; nothing at the end of the file.
std::optional<std::string> first_nonempty(std::istream& in) {
    while (!at_end(in)) {
        std::string line = trim(UTIL::read_text_line(in));
        if (!line.empty()) return line;
    }
    return std::nullopt;
}

void push_zone(std::vector<float>& zones, double value) {
    if (zones.size() >= kMaxZones) throw std::runtime_error("Subscript out of range: more than 64384 zones");
    zones.push_back(static_cast<float>(value));
}

// The histogram derived from the table (or the identity table when it does not rise).
void derive_histogram(LevelTable& table, LevelTable& histogram) {
    histogram[1] = 0;
    if (table[1] < table[kLevels]) {
        for (int k = 2; k <= kLevels; ++k) histogram[static_cast<size_t>(k)] = table[static_cast<size_t>(k)] - table[static_cast<size_t>(k - 1)];
    } else {
        for (int k = 1; k <= kLevels; ++k) {
            table[static_cast<size_t>(k)] = k;
            histogram[static_cast<size_t>(k)] = 1;
        }
    }
}

// Each zone takes the same share of the 4096 levels.
void equalise(const std::vector<float>& z, LevelTable& table, LevelTable& histogram, float& low, float& high) {
    const size_t n = z.size();
    low = z.front();
    high = z.back();
    const float level_step = static_cast<float>((static_cast<double>(high) - low) / 4095.01);
    size_t i = 0;  // 0-based zone index
    for (int k = 1; k <= kLevels; ++k) {
        const float value = static_cast<float>(z[0] + static_cast<double>(k - 1) * level_step);
        while (value > z[i + 1] && i + 1 < n - 1) ++i;
        const float width = z[i + 1] - z[i];
        // A level in a zone of no width takes the zone's lower level.
        const float fraction = width != 0.0f ? (value - z[i]) / width : 0.0f;
        const double level = (static_cast<double>(i) + fraction) * 4095.0 / static_cast<double>(n - 1) + 1.0;
        table[static_cast<size_t>(k)] = base::CLng(level);
    }
    derive_histogram(table, histogram);
}

void extrapolate_last(std::vector<float>& z) {
    const size_t n = z.size();
    const float before_last = n >= 3 ? z[n - 3] : 0.0f;
    z[n - 1] = 2 * z[n - 2] - before_last;
}

std::vector<float> read_zon(std::istream& in, const std::string& path) {
    const auto first = first_nonempty(in);
    if (!first || base::UCase(*first).find("ZON") == std::string::npos) reject(kZonFormat);
    const std::string upper = base::UCase(*first);
    std::string header = upper.size() >= 2 ? upper.substr(1, upper.size() - 2) : std::string();
    bool c1 = false, c2 = false, c3 = false;
    while (!trim(header).empty()) {
        const std::string field = Module_QORVBUtils::next_token(header);
        if (field == "CYN" || field == "RED") c1 = true;
        else if (field == "MAG" || field == "GREEN") c2 = true;
        else if (field == "YEL" || field == "BLUE") c3 = true;
    }
    if (!c1 || !c2 || !c3) reject(kZonFormat);
    std::vector<float> zones;
    while (const auto line = first_nonempty(in)) {
        std::string rest = *line;
        bool first_field = true;
        while (!trim(rest).empty()) {
            const std::string field = Module_QORVBUtils::next_token(rest);
            if (!base::IsNumeric(field)) reject(kZonFormat);
            if (first_field) push_zone(zones, base::Val(field));
            first_field = false;
        }
    }
    if (zones.size() < 2) reject(kZonFormat);
    extrapolate_last(zones);
    if (base::UCase(path).find("RESIST") != std::string::npos)
        for (float& v : zones) v = static_cast<float>(std::pow(10.0, static_cast<double>(v)));
    return zones;
}

std::vector<float> read_awc(std::istream& in) {
    const auto first = first_nonempty(in);
    if (!first) reject(kAwcFormat);
    const std::string upper = base::UCase(*first);
    std::vector<float> zones;
    if (upper.find("[INFORMATION]") != std::string::npos) {
        bool found = false;
        while (!at_end(in))
            if (trim(UTIL::read_text_line(in)) == "[palette]") {
                found = true;
                break;
            }
        if (!found) reject(kAwcFormat);
        for (int entry = 0; entry < kScaleZones; ++entry) {
            const std::string line = trim(UTIL::read_text_line(in));
            const auto eq = line.find('=');
            push_zone(zones, eq == std::string::npos ? 0.0 : base::Val(trim(line.substr(eq + 1))));
            UTIL::read_text_line(in);
            UTIL::read_text_line(in);
        }
    } else if (upper.find("[AGSCOLORSCALE]") != std::string::npos) {
        bool logarithmic = false;
        double minimum = 0.0, maximum = 1.0;
        std::string connections;
        bool found = false;
        while (!at_end(in)) {
            std::string line = trim(UTIL::read_text_line(in));
            if (line.find('=') == std::string::npos) continue;
            std::string value;
            const std::string key = UTIL::take_keyword_value("=", line, value);
            if (key == "Logarithmic") logarithmic = value == "1";
            else if (key == "Minimum" && base::IsNumeric(value)) minimum = base::Val(value);
            else if (key == "Maximum" && base::IsNumeric(value)) maximum = base::Val(value);
            else if (key == "Connections") {
                connections = value;
                found = true;
                break;
            }
        }
        if (!found || at_end(in) || trim(connections).empty()) reject(kAwcFormat);
        // The points are separated by ":"; a value without one is a single point
        // (its comma belongs to the point).
        std::vector<std::string> points;
        int32_t count = 0;
        if (connections.find(':') == std::string::npos) {
            points = {std::string(), trim(connections)};
            count = 1;
        } else {
            UTIL::split_fields(count, connections, ":", points);
        }
        if (count > kMaxScalePoints) throw std::runtime_error("Subscript out of range: more than 16 points");
        if (count < 2) reject(kAwcFormat);
        std::vector<double> tau(static_cast<size_t>(count)), c(static_cast<size_t>(4 * count));
        for (int i = 0; i < count; ++i) {
            const std::string& p = points[static_cast<size_t>(i + 1)];
            const auto comma = p.find(',');
            tau[static_cast<size_t>(i)] = base::Val(p.substr(0, comma));
            c[static_cast<size_t>(4 * i)] = comma == std::string::npos ? 0.0 : base::Val(p.substr(comma + 1));
        }
        const int32_t zero = 0;
        CUBSPL(&count, tau.data(), c.data(), &zero, &zero);
        const double lo = minimum == 0.0 ? 0.0 : std::log10(std::fabs(minimum));
        const double hi = maximum == 0.0 ? 0.0 : std::log10(std::fabs(maximum));
        for (int i = 1; i <= kScaleZones; ++i) {
            const double v = static_cast<double>(i - 1) / 254.0;
            const double d = CUBVAL(&count, tau.data(), c.data(), &v);
            push_zone(zones, logarithmic ? std::pow(10.0, lo + (hi - lo) * d) : minimum + (maximum - minimum) * d);
        }
    } else {
        reject(kAwcFormat);
    }
    extrapolate_last(zones);
    return zones;
}

void read_binary(const std::string& path, LevelTable& table, LevelTable& histogram, float& low, float& high,
                 int32_t& status) {
    const std::vector<uint8_t> bytes = base::read_file_bytes(path);
    base::ByteReader r(bytes, path);
    status = 0;
    if (r.i16() != 1) {
        status = -1;
        reject(kBinaryFormat);
    }
    low = r.f32();
    high = r.f32();
    for (int k = 1; k <= kLevels; ++k) table[static_cast<size_t>(k)] = r.i32();
    if (bytes.size() < kHistogramFileWithCounts) {
        derive_histogram(table, histogram);
        return;
    }
    int64_t sum = 0;
    for (int k = 1; k <= kLevels; ++k) {
        histogram[static_cast<size_t>(k)] = r.i32();
        sum += histogram[static_cast<size_t>(k)];
    }
    if (!(table[1] < table[kLevels])) {
        for (int k = 1; k <= kLevels; ++k) {
            table[static_cast<size_t>(k)] = k;
            histogram[static_cast<size_t>(k)] = 1;
        }
        sum = kLevels;
    }
    if (sum == 0)
        for (int k = 2; k <= kLevels; ++k) histogram[static_cast<size_t>(k)] = table[static_cast<size_t>(k)] - table[static_cast<size_t>(k - 1)];
}

} // namespace

void read_colour_zone_table(const std::string& path, LevelTable& table, LevelTable& histogram, float& low,
                            float& high, int32_t& status) {
    status = -1;
    const std::string native = Module_QORVBUtils::native_path(path);
    std::error_code ec;
    if (trim(native).empty() || !std::filesystem::is_regular_file(native, ec)) {
        platform::ui().message_box("The specified histogram file does not exist", platform::vbOKOnly, "");
        return;
    }
    const std::string kind = base::UCase(native.size() >= 3 ? native.substr(native.size() - 3) : native);
    try {
        if (kind == "AWC" || kind == "ZON") {
            std::ifstream in(native, std::ios::binary);
            if (!in) throw base::FileError(native, "cannot be opened");
            const std::vector<float> zones = kind == "ZON" ? read_zon(in, native) : read_awc(in);
            equalise(zones, table, histogram, low, high);
            status = 0;
        } else {
            read_binary(native, table, histogram, low, high, status);
        }
    } catch (const Rejected&) {
        status = -1;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while reading the histogram file: ") + e.what(),
                                   platform::vbOKOnly, "");
        status = -1;
    }
}

} // namespace Module_image_utils
