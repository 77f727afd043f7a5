// Headers of geographic elevation tiles, one square of latitude and longitude each:
//  - SRTM height files (".hgt", formats 16 and 17): no header; 1201 x 1201 or
//    3601 x 3601 big-endian 2-byte signed heights over one degree, rows from the
//    north; the south-western node is named by the file (N45E006.hgt); void -32768.
//  - DTED level 1 and 2 cells (".dt1", ".dt2", formats 16 and 17): an 80-byte User
//    Header Label ("UHL", origin longitude DDDMMSS and hemisphere at 5-12, origin
//    latitude at 13-20, longitude line count at 48-51, points per line at 52-55),
//    then the data set and accuracy records up to byte 3428; each longitude line is
//    a record of 8 lead bytes, the points from south to north and a 4-byte checksum.
//    Posts are signed magnitudes (a sign bit and 15 bits), as GDAL reads them: a
//    negative height is not a two's-complement integer. Void posts are FFFF, -32767.
//    Layout: MIL-PRF-89020B, "Digital Terrain Elevation Data".
//  - Geodysy binary tiles (format 25): 2500 x 2500 big-endian values over five
//    degrees, stored by columns; corner from the file name; no header.
#include "numlib/gridfile/ElevationTileHeader.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "base/ListDirected.h"
#include "numlib/gridfile/ByteRangeFile.h"
#include "numlib/gridfile/HeaderReaders.h"

namespace gridfile {

namespace {

constexpr int32_t kFormatSrtm3 = 16;
constexpr int32_t kFormatSrtm1 = 17;
constexpr int32_t kFormatGeodysy = 25;

// Storage senses: rows from the north (height files), columns from the west
// with each column from the south (DTED cells, Geodysy tiles).
constexpr int32_t kRowsFromNorth = -2;
constexpr int32_t kColumnsFromSouth = -1;

// SRTM height files.
constexpr int32_t kSrtm3Nodes = 1201;
constexpr int32_t kSrtm1Nodes = 3601;
constexpr int32_t kSrtmElementSize = -2;
constexpr double kSrtmDummy = -32768.0;
constexpr double kTileDegrees = 1.0;

// DTED User Header Label (0-based offsets).
constexpr int64_t kUhlBytesRead = 56;
constexpr std::string_view kUhlSentinel = "UHL";
constexpr size_t kUhlLongitude = 4;
constexpr size_t kUhlLongitudeHemisphere = 11;
constexpr size_t kUhlLatitude = 12;
constexpr size_t kUhlLatitudeHemisphere = 19;
constexpr size_t kUhlAngleWidth = 7;
constexpr size_t kUhlLineCount = 47;
constexpr size_t kUhlPointCount = 51;
constexpr size_t kUhlCountWidth = 4;
constexpr double kDtedDummy = -32767.0;
constexpr int32_t kDtedElementSize = -2;
constexpr int64_t kDtedValueBytes = 2;
constexpr int32_t kMinTileNodes = 2;
constexpr double kMaxLongitude = 180.0;
constexpr double kMaxLatitude = 90.0;

// Geodysy tiles.
constexpr double kGeodysySpacing = 0.002;
constexpr double kGeodysyDegrees = 5.0;
constexpr int32_t kGeodysyShortElement = -2;
constexpr double kGeodysyShortDummy = -32768.0;
constexpr double kGeodysyLongDummy = -2147483648.0;

struct Corner {
    double x = 0.0;
    double y = 0.0;
};

// One free-format (list-directed) number; nothing when the text holds none.
std::optional<double> free_format(std::string_view text) {
    try {
        base::ListDirectedReader reader(text);
        double value = std::nan("");
        reader.read(value);
        if (!std::isfinite(value)) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The south-western corner named by a tile's file name, e.g. N45E006 or S12W077.
// Only the file name counts (a "." or a letter in a folder name does not); SRTM
// names are read in any case and "_" ends the longitude, Geodysy names must use
// capitals.
std::optional<Corner> corner_from_name(const std::string& path, bool srtm) {
    const size_t separator = path.find_last_of("/\\");
    std::string name = path.substr(separator == std::string::npos ? 0 : separator + 1);
    if (srtm) {
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (const size_t dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    if (srtm) {
        for (char& c : name) {
            if (c == '_') c = ' ';
        }
    }
    if (name.empty()) return std::nullopt;
    const char hemisphere = name.front();
    const std::string text = name.substr(1);
    size_t letter = text.find('E');
    if (letter == std::string::npos) letter = text.find('W');
    if (letter == std::string::npos) return std::nullopt;
    const auto latitude = free_format(std::string_view(text).substr(0, letter));
    const auto longitude = free_format(std::string_view(text).substr(letter + 1));
    if (!latitude || !longitude) return std::nullopt;
    Corner corner;
    corner.y = hemisphere == 'S' ? -*latitude : *latitude;
    corner.x = text[letter] == 'W' ? -*longitude : *longitude;
    return corner;
}

// A DTED angle DDDMMSS in degrees (leading blanks count as zeros); nothing when
// the field is not seven digits of a valid angle up to `max_degrees`.
std::optional<double> dms_angle(std::string_view field, double max_degrees) {
    std::string digits(field);
    for (char& c : digits) {
        if (c != ' ') break;
        c = '0';
    }
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const int degrees = std::stoi(digits.substr(0, 3));
    const int minutes = std::stoi(digits.substr(3, 2));
    const int seconds = std::stoi(digits.substr(5, 2));
    constexpr int kSixty = 60;
    if (minutes >= kSixty || seconds >= kSixty) return std::nullopt;
    const double angle = degrees + minutes / 60.0 + seconds / 3600.0;
    if (angle > max_degrees) return std::nullopt;
    return angle;
}

std::optional<int32_t> count_field(std::string_view field) {
    try {
        base::ListDirectedReader reader(field);
        int32_t value = 0;
        reader.read(value);
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

int64_t size_of(const HeaderSource& source) {
    return source.file_size > 0 ? source.file_size : file_size_of(source.path);
}

// Extent and spacing of a one-degree tile whose corner and counts are set.
void complete_one_degree_tile(const GridHeaders& h) {
    h[x_max] = h[x_min] + kTileDegrees;
    h[y_max] = h[y_min] + kTileDegrees;
    h[z_base] = 0.0;
    h[z_multiplier] = 1.0;
    h[x_spacing] = (h[x_max] - h[x_min]) / (h[column_count] - 1);
    h[y_spacing] = (h[y_max] - h[y_min]) / (h[row_count] - 1);
}

int32_t read_geodysy(const HeaderSource& source, const GridHeaders& h) {
    const auto corner = corner_from_name(source.path, false);
    if (!corner) return kTileNoCorner;
    const int64_t value_bytes = h[element_size] < 0 ? -static_cast<int64_t>(h[element_size]) : h[element_size];
    if (!extent_fits(size_of(source), h[header_size], checked_product({h[column_count], h[row_count], value_bytes})))
        return kTileShortData;
    h[x_min] = corner->x;
    h[y_min] = corner->y;
    h[storage_sense] = kColumnsFromSouth;
    h[x_spacing] = kGeodysySpacing;
    h[y_spacing] = kGeodysySpacing;
    h[x_max] = h[x_min] + kGeodysyDegrees;
    h[y_max] = h[y_min] + kGeodysyDegrees;
    h[dummy_value] = h[element_size] == kGeodysyShortElement ? kGeodysyShortDummy : kGeodysyLongDummy;
    h[z_base] = 0.0;
    h[z_multiplier] = 1.0;
    return 0;
}

int32_t read_srtm(const HeaderSource& source, const GridHeaders& h) {
    const auto corner = corner_from_name(source.path, true);
    if (!corner) return kTileNoCorner;
    const int32_t nodes = h[format_code] == kFormatSrtm1   ? kSrtm1Nodes
                          : h[format_code] == kFormatSrtm3 ? kSrtm3Nodes
                                                           : 0;
    if (nodes == 0) return kTileBadHeader;
    if (!extent_fits(size_of(source), 0, checked_product({nodes, nodes, -kSrtmElementSize}))) return kTileShortData;
    h[x_min] = corner->x;
    h[y_min] = corner->y;
    h[column_count] = nodes;
    h[row_count] = nodes;
    h[element_size] = kSrtmElementSize;
    h[storage_sense] = kRowsFromNorth;
    h[element_kind] = kind_signed;
    h[dummy_value] = kSrtmDummy;
    complete_one_degree_tile(h);
    return 0;
}

int32_t read_dted(const HeaderSource& source, const GridHeaders& h) {
    ByteRangeFile file(source.path);
    const auto uhl = file.read(0, kUhlBytesRead);
    if (!uhl) return kTileBadHeader;
    const std::string_view label(reinterpret_cast<const char*>(uhl->data()), uhl->size());
    if (!label.starts_with(kUhlSentinel)) return kTileBadHeader;

    const auto longitude = dms_angle(label.substr(kUhlLongitude, kUhlAngleWidth), kMaxLongitude);
    const auto latitude = dms_angle(label.substr(kUhlLatitude, kUhlAngleWidth), kMaxLatitude);
    if (!longitude || !latitude) return kTileNoCorner;
    const auto lines = count_field(label.substr(kUhlLineCount, kUhlCountWidth));
    const auto points = count_field(label.substr(kUhlPointCount, kUhlCountWidth));
    if (!lines || !points || *lines < kMinTileNodes || *points < kMinTileNodes) return kTileBadHeader;

    // Every longitude line is a record: lead bytes, the points, trail bytes.
    const auto record = checked_product({*points, kDtedValueBytes});
    const auto data = record ? checked_product({*lines, *record + h[row_lead_bytes] + h[row_trail_bytes]})
                             : std::nullopt;
    if (!extent_fits(file.size(), h[header_size], data)) return kTileShortData;

    h[x_min] = label[kUhlLongitudeHemisphere] == 'W' ? -*longitude : *longitude;
    h[y_min] = label[kUhlLatitudeHemisphere] == 'S' ? -*latitude : *latitude;
    h[column_count] = *lines;
    h[row_count] = *points;
    h[element_size] = kDtedElementSize;
    h[storage_sense] = kColumnsFromSouth;
    h[element_kind] = kind_signed;
    h[dummy_value] = kDtedDummy;
    complete_one_degree_tile(h);
    return 0;
}

} // namespace

int32_t read_elevation_tile_header(const HeaderSource& source, const GridHeaders& h) {
    if (h[format_code] == kFormatGeodysy) return read_geodysy(source, h);
    // DTED cells come with the size of their header records; height files have none.
    if (h[header_size] != 0) return read_dted(source, h);
    return read_srtm(source, h);
}

} // namespace gridfile
