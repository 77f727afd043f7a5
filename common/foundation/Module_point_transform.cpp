// The two-point coordinate transform and its .crd file (see Module_point_transform.h).
#include "common/foundation/Module_point_transform.h"

#include "base/FileBytes.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_text.h"
#include "platform/UiServices.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace Module_point_transform {

namespace {

namespace fs = std::filesystem;

// Degrees to radians as the preparation has always converted them.
constexpr double kDegreesToRadians = 0.017453292;
// Radians to degrees for the bearings of the two segments.
constexpr double kRadiansToDegrees = 57.29577951;

// Thresholds of the active test.
constexpr double kScaleTolerance = 1e-6;
constexpr double kAngleTolerance = 0.01;
constexpr double kElevationScaleTolerance = 0.0001;
constexpr double kFullTurn = 360;

// Point pairs closer than this cannot define a transform.
constexpr double kMinimumPairLength = 0.0001;
// The file reader asks for points at least this far apart.
constexpr double kMinimumFilePairDistance = 1;

// The field array of the file reader holds this many fields.
constexpr int32_t kMaxLineFields = 64;
// A coordinate transformation file is four short lines; anything much larger is
// not one, and is refused rather than read.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

const char* const kFileHeader = "     Station        Depth      East       North";
const char* const kLineEnd = "\r\n";

const char* const kDialogTitle = "Specify the name of Coordinate transformation file";
const char* const kDialogFilter = "Coordinate Files (*.crd)|*.crd|All files (*.*)|*.*";
const char* const kDialogInitialName = "*.crd";
const char* const kDefaultExtension = "crd";

// The module serves the main program and the grid viewer alike: its message
// boxes carry the title of whichever program hosts it (platform::program_title).
const char* const kGridPointsIdentical = "The start and end grid coordinates cannot be identical";
const char* const kMapPointsIdentical = "The start and end map coordinates cannot be identical";
const char* const kComputeErrorPrefix = "An error occurred while calculating the transform parameters: ";
const char* const kOverflowDescription = "Overflow";

double distance(double x1, double y1, double x2, double y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// Clockwise angle in degrees from the +x axis of a unit direction (cx, cy), in the
// range above -180 up to 180.
double bearing(double cx, double cy) {
    if (cx > 0) {
        return -std::atan(cy / cx) * kRadiansToDegrees;
    }
    if (cx < 0) {
        const double b = 180 - std::fabs(std::atan(cy / cx) * kRadiansToDegrees);
        return cy > 0 ? -b : b;
    }
    return cy > 0 ? -90 : 90;
}

// ---- reading ---------------------------------------------------------------------------

// The numbers of one point-pair line: exactly four fields are x, y, new x, new y;
// any other count skips a leading label or number and takes fields 2 to 5. Absent
// fields give 0. Empty when the line holds more fields than the reader's array.
struct PairLine {
    int32_t field_count = 0;
    double values[4] = {0, 0, 0, 0};
};

std::optional<PairLine> parse_pair_line(std::string line) {
    std::vector<std::string> fields(kMaxLineFields + 1);
    PairLine pair;
    UTIL::split_fields(pair.field_count, line, "", fields);
    if (pair.field_count > kMaxLineFields) {
        return std::nullopt;
    }
    const int32_t first = pair.field_count == 4 ? 1 : 2;
    for (int32_t i = 0; i < 4; ++i) {
        const size_t index = static_cast<size_t>(first + i);
        pair.values[i] = index < fields.size() ? base::Val(fields[index]) : 0;
        if (!std::isfinite(pair.values[i])) {
            return std::nullopt;
        }
    }
    return pair;
}

// The next number of a free-format input stream, as the Basic Input statement
// takes it: blanks, TABs, commas and line ends separate numbers. Empty at the end
// of the data or when the item is not a number.
std::optional<double> input_number(const std::string& data, size_t& position) {
    auto is_separator = [](char c) {
        return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n';
    };
    while (position < data.size() && is_separator(data[position])) {
        ++position;
    }
    const size_t start = position;
    while (position < data.size() && !is_separator(data[position])) {
        ++position;
    }
    if (start == position) {
        return std::nullopt;
    }
    const auto value = base::try_CDbl(std::string_view(data).substr(start, position - start));
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// What a .crd file holds; empty when the file cannot be read or is corrupt.
struct FileContents {
    PairLine first, second;
    double elevation_shift = 0;
    double elevation_scale = 1;
};

std::optional<FileContents> read_file_contents(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxFileBytes || ec) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return std::nullopt;
    }
    UTIL::read_text_line(in);  // the column header
    const auto first = parse_pair_line(UTIL::read_text_line(in));
    const auto second = parse_pair_line(UTIL::read_text_line(in));
    if (!first || !second || in.bad()) {
        return std::nullopt;
    }
    FileContents contents{*first, *second};
    // The elevation line follows only a second pair of exactly four numbers.
    if (second->field_count == 4) {
        const std::string rest{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) {
            return std::nullopt;
        }
        size_t position = 0;
        const auto shift = input_number(rest, position);
        const auto scale = shift ? input_number(rest, position) : std::nullopt;
        if (!shift || !scale) {
            return std::nullopt;
        }
        contents.elevation_shift = *shift;
        contents.elevation_scale = *scale;
    }
    return contents;
}

// ---- writing ---------------------------------------------------------------------------

std::string numbers_line(std::initializer_list<double> values) {
    std::string line;
    for (double v : values) {
        if (!line.empty()) {
            line += ' ';
        }
        line += base::CStr(v);
    }
    return line + kLineEnd;
}

std::string file_text(const PointTransform& t) {
    std::string text = std::string(kFileHeader) + kLineEnd;
    text += numbers_line({t.original_x_origin, t.original_y_origin, t.new_x_origin, t.new_y_origin});
    text += numbers_line({t.original_x2, t.original_y2, t.new_x2, t.new_y2});
    text += numbers_line({t.elevation_shift, t.elevation_scale});
    return text;
}

// Writes `bytes` as the file `path`: into a new file in the same folder first, then
// renamed over the old one, so that the old file stays whole until the new one is.
bool replace_file(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    const fs::path target(path);
    if (target.filename().empty() || fs::is_directory(target, ec)) {
        return false;
    }
    try {
        base::write_file_atomic(target, bytes);
    } catch (const base::FileError&) {
        return false;
    }
    return true;
}

} // namespace

void init_transform(PointTransform& transform) {
    // The record's default values are the identity.
    transform = PointTransform{};
}

void prepare_transform(PointTransform& t) {
    t.active = 0;
    t.cosine = std::cos(t.angle * kDegreesToRadians);
    t.sine = std::sin(t.angle * kDegreesToRadians);
    if (t.x_scale == 0) {
        t.x_scale = 1;
    }
    if (t.y_scale == 0) {
        t.y_scale = 1;
    }
    if (t.elevation_scale == 0) {
        t.elevation_scale = 1;
    }
    const bool changes = t.original_x_origin != t.new_x_origin || t.original_y_origin != t.new_y_origin ||
                         std::fabs(t.x_scale - 1) > kScaleTolerance ||
                         std::fabs(t.y_scale - 1) > kScaleTolerance ||
                         std::fabs(std::fmod(t.angle, kFullTurn)) > kAngleTolerance ||
                         t.elevation_shift != 0 ||
                         std::fabs(t.elevation_scale - 1) > kElevationScaleTolerance;
    if (changes) {
        t.active = -1;
    }
}

void compute_transform_from_points(double x1, double y1, double new_x1, double new_y1, double x2,
                                   double y2, double new_x2, double new_y2, double elevation_shift,
                                   double elevation_scale, PointTransform& transform,
                                   int32_t& result) {
    result = -1;
    const double original_length = distance(x1, y1, x2, y2);
    if (original_length < kMinimumPairLength) {
        return;
    }
    const double new_length = distance(new_x1, new_y1, new_x2, new_y2);
    if (new_length < kMinimumPairLength) {
        return;
    }
    const double g = bearing((x2 - x1) / original_length, (y2 - y1) / original_length);
    const double j = bearing((new_x2 - new_x1) / new_length, (new_y2 - new_y1) / new_length);
    const double angle = j - g;
    const double scale = new_length / original_length;

    // Coordinates beyond the range of doubles (or not numbers) cannot define a
    // transform; the arithmetic overflow is reported and nothing is changed.
    for (double v : {x1, y1, new_x1, new_y1, x2, y2, new_x2, new_y2, elevation_shift, elevation_scale,
                     original_length, new_length, angle, scale}) {
        if (!std::isfinite(v)) {
            platform::ui().message_box(std::string(kComputeErrorPrefix) + kOverflowDescription,
                                       platform::vbOKOnly, platform::program_title());
            return;
        }
    }

    transform.active = -1;
    transform.second_pair_defined = -1;
    transform.original_x_origin = x1;
    transform.original_y_origin = y1;
    transform.new_x_origin = new_x1;
    transform.new_y_origin = new_y1;
    transform.original_x2 = x2;
    transform.original_y2 = y2;
    transform.new_x2 = new_x2;
    transform.new_y2 = new_y2;
    transform.elevation_shift = elevation_shift;
    transform.elevation_scale = elevation_scale;
    transform.angle = angle;
    transform.x_scale = scale;
    transform.y_scale = scale;
    result = 0;
}

void invert_transform(int32_t kind, PointTransform& t) {
    if (kind == kByParameters) {
        t.angle = -t.angle;
        t.x_scale = t.x_scale == 0 ? 1 : 1 / t.x_scale;
        t.y_scale = t.y_scale == 0 ? 1 : 1 / t.y_scale;
    }
    std::swap(t.original_x_origin, t.new_x_origin);
    std::swap(t.original_y_origin, t.new_y_origin);
    std::swap(t.original_x2, t.new_x2);
    std::swap(t.original_y2, t.new_y2);
    if (t.elevation_scale != 0) {
        t.elevation_shift = -t.elevation_shift * t.elevation_scale;
        t.elevation_scale = 1 / t.elevation_scale;
    } else {
        t.elevation_shift = -t.elevation_shift;
        t.elevation_scale = 1;
    }
}

void apply_transform(const PointTransform& t, int32_t direction, double& x, double& y, double& z) {
    if (!(t.x_scale > 0) || !(t.y_scale > 0)) {
        return;
    }
    const bool has_height = z > kMissingHeightLimit;
    if (direction == kInverse) {
        const double dx = x - t.new_x_origin;
        const double dy = y - t.new_y_origin;
        x = t.original_x_origin + (dx * t.cosine - dy * t.sine) / t.x_scale;
        y = t.original_y_origin + (dx * t.sine + dy * t.cosine) / t.y_scale;
        // A zero elevation scale flattens every height: there is nothing to undo,
        // and dividing by it would turn heights into infinities.
        if (has_height && t.elevation_scale != 0) {
            z = z / t.elevation_scale - t.elevation_shift;
        }
    } else {
        const double u = t.x_scale * (x - t.original_x_origin);
        const double v = t.y_scale * (y - t.original_y_origin);
        x = u * t.cosine + v * t.sine + t.new_x_origin;
        y = -u * t.sine + v * t.cosine + t.new_y_origin;
        if (has_height) {
            z = (z + t.elevation_shift) * t.elevation_scale;
        }
    }
}

void read_transform_file(const std::string& path, PointTransform& transform, int32_t& result) {
    result = -1;
    std::optional<FileContents> contents;
    try {
        contents = read_file_contents(path);
    } catch (const std::exception&) {
        // A number beyond the range of doubles, or a failure of the stream: the
        // file is refused like an unreadable one.
        contents.reset();
    }
    if (!contents) {
        return;
    }
    const double* p1 = contents->first.values;
    const double* p2 = contents->second.values;
    if (distance(p1[0], p1[1], p2[0], p2[1]) < kMinimumFilePairDistance) {
        platform::ui().message_box(kGridPointsIdentical, platform::vbOKOnly, platform::program_title());
        return;
    }
    if (distance(p1[2], p1[3], p2[2], p2[3]) < kMinimumFilePairDistance) {
        platform::ui().message_box(kMapPointsIdentical, platform::vbOKOnly, platform::program_title());
        return;
    }
    compute_transform_from_points(p1[0], p1[1], p1[2], p1[3], p2[0], p2[1], p2[2], p2[3],
                                  contents->elevation_shift, contents->elevation_scale, transform, result);
}

void write_transform_file(const std::string& path, const PointTransform& transform, int32_t& result) {
    result = -1;
    if (replace_file(path, file_text(transform))) {
        result = 0;
    }
}

void choose_and_read_transform_file(PointTransform& transform, std::string& file_name, int32_t& result) {
    const Module_QORVBUtils::CurrentFolderGuard folder;
    result = 0;
    file_name = kDialogInitialName;
    int32_t filter_index_and_flag = 1;
    Module_API_utilities::open_file_dialog(file_name, kDialogFilter, kDialogTitle, false,
                                           filter_index_and_flag);
    if (filter_index_and_flag != 0) {
        result = -1;
        return;
    }
    read_transform_file(file_name, transform, result);
}

void choose_and_write_transform_file(const PointTransform& transform, std::string& file_name,
                                     int32_t& result) {
    const Module_QORVBUtils::CurrentFolderGuard folder;
    result = 0;
    file_name = kDialogInitialName;
    int32_t filter_index_and_flag = 1;
    Module_API_utilities::save_file_dialog(file_name, kDefaultExtension, kDialogFilter, kDialogTitle,
                                           filter_index_and_flag);
    if (filter_index_and_flag != 0) {
        result = -1;
        return;
    }
    write_transform_file(file_name, transform, result);
}

} // namespace Module_point_transform
